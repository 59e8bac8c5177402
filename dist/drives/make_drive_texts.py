#!/usr/bin/env python3
"""Turns the drives' description (ja.txt, en.txt) into the --help texts' section and the manual
pages' section, so that the help and the pages tell the same story.

The description is plain text: lines of a paragraph, a blank line between paragraphs, "* WORD  TEXT"
for a term and what it means, and lines indented by four blanks for an example shown as it stands.

  make_drive_texts.py help ja.txt drive_help.h [MACRO]
      a C++ header defining PARVOLIN_DRIVE_HELP (or MACRO), the section as a string literal
      (UTF-8; the program's targets compile it to code page 932)
  make_drive_texts.py man ja.txt page.1 out.1
      page.1 with its line '.\\" @DRIVES@' replaced by the section in roff; a Japanese page takes
      the full-width forms of the help's half-width katakana
"""
import re
import sys
import unicodedata

MARKER = '.\\" @DRIVES@'
TERM = re.compile(r"^\* (\S+) +(.*)$")


def blocks(path):
    """Yields ("text", lines), ("term", word, text) and ("example", line) in order."""
    paragraph = []
    with open(path, encoding="utf-8") as source:
        for line in source.read().splitlines():
            term = TERM.match(line)
            if line.strip() and not term and not line.startswith("    "):
                paragraph.append(line)
                continue
            if paragraph:
                yield ("text", paragraph)
                paragraph = []
            if term:
                yield ("term", term.group(1), term.group(2))
            elif line.strip():
                yield ("example", line.strip())
            else:
                yield ("break",)
    if paragraph:
        yield ("text", paragraph)


def help_lines(path):
    width = max(len(block[1]) for block in blocks(path) if block[0] == "term")
    for block in blocks(path):
        if block[0] == "text":
            yield from ("  " + line for line in block[1])
        elif block[0] == "term":
            yield "    " + block[1].ljust(width) + "  " + block[2]
        elif block[0] == "example":
            yield "      " + block[1]
        else:
            yield ""


def c_literal(line):
    return '"' + line.replace("\\", "\\\\").replace('"', '\\"') + '\\n"'


def roff(line, japanese):
    if japanese:
        line = unicodedata.normalize("NFKC", line)
    line = line.replace("\\", "\\e")
    # A line that starts with a dot or a quote would be a request.
    return "\\&" + line if line[:1] in (".", "'") else line


def man_lines(path, japanese):
    yield ".PP"
    for block in blocks(path):
        if block[0] == "text":
            yield from (roff(line, japanese) for line in block[1])
        elif block[0] == "term":
            yield from (".TP", ".B " + block[1], roff(block[2], japanese))
        elif block[0] == "example":
            yield from (".PP", ".nf", roff(block[1], japanese), ".fi")
        else:
            yield ".PP"


def main(arguments):
    if arguments[:1] == ["help"] and len(arguments) in (3, 4):
        macro = arguments[3] if len(arguments) == 4 else "PARVOLIN_DRIVE_HELP"
        with open(arguments[2], "w", encoding="utf-8") as out:
            out.write("// Made by dist/drives/make_drive_texts.py from " + arguments[1].split("/")[-1] + ".\n")
            out.write("#pragma once\n\n#define " + macro + " \\\n")
            out.write(" \\\n".join("    " + c_literal(line) for line in help_lines(arguments[1])) + "\n")
        return 0
    if arguments[:1] == ["man"] and len(arguments) == 4:
        japanese = arguments[1].endswith("ja.txt")
        with open(arguments[2], encoding="utf-8") as page:
            text = page.read().splitlines()
        if text.count(MARKER) != 1:
            sys.exit(arguments[2] + ": needs one line " + MARKER)
        at = text.index(MARKER)
        text[at:at + 1] = man_lines(arguments[1], japanese)
        with open(arguments[3], "w", encoding="utf-8") as out:
            out.write("\n".join(text) + "\n")
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
