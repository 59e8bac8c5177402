# What only the project's owner can decide, in one place: the package's maintainer, the licence,
# and the addresses that the software centre shows. Until the owner fills them in they are
# placeholders of the right form, so that the package and the metainfo pass their validators; the
# README lists them under "Before a release". Each can also be given at configuration time
# (-DPARVOLIN_MAINTAINER=...).
set(PARVOLIN_MAINTAINER "The Parvolin maintainers <maintainers@parvolin.github.io>"
  CACHE STRING "The package's maintainer, as name <address>")
# An SPDX expression. LicenseRef-proprietary says that no licence has been granted yet.
set(PARVOLIN_LICENSE "LicenseRef-proprietary" CACHE STRING "The programs' licence (SPDX)")
set(PARVOLIN_HOMEPAGE "https://parvolin.github.io/" CACHE STRING "The project's home page")
set(PARVOLIN_SCREENSHOTS_URL "${PARVOLIN_HOMEPAGE}screenshots/" CACHE STRING
  "Where the pictures of dist/screenshots are published (ends with /)")
set(PARVOLIN_BUG_TRACKER "https://github.com/parvolin/parvolin/issues" CACHE STRING "Where users report bugs")
