# Compiler settings every target of the project shares.
#
# Texts are code page 932 byte strings throughout the program: the sources are UTF-8, and GCC
# converts the narrow literals of every target that holds the program's texts to code page 932
# while compiling (parvolin_code_page_932_texts). The other targets keep UTF-8, as Qt's headers
# need: the standard <chrono> they bring holds a literal ("\u00b5s") that code page 932 cannot
# represent.
set(PARVOLIN_CHARSET_FLAGS -finput-charset=UTF-8 -fexec-charset=CP932)

# Two builds for the test command besides the ordinary one. PARVOLIN_SANITIZE builds everything
# with AddressSanitizer and UndefinedBehaviorSanitizer, so the whole suite runs under them once.
# PARVOLIN_FUZZ builds only the platform and the libFuzzer targets of fuzz/, with clang, the
# sanitizers on as well; every sanitizer report ends the run that made it.
option(PARVOLIN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(PARVOLIN_FUZZ "Build only the fuzz targets (needs clang)" OFF)
set(PARVOLIN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
if(PARVOLIN_SANITIZE OR PARVOLIN_FUZZ)
  add_compile_options(${PARVOLIN_SANITIZER_FLAGS})
  add_link_options(${PARVOLIN_SANITIZER_FLAGS})
endif()
if(PARVOLIN_SANITIZE)
  # After the build type's flags, so these win. Unoptimised, the instrumented build takes 40% less
  # time than at -O1, far more than its slower tests give back; a report needs only line tables.
  add_compile_options(-O0 -g1)
endif()
if(PARVOLIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PARVOLIN_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  # Clang converts no literal to code page 932. The fuzzed code keeps its rules in ASCII bytes and
  # byte values; only its messages are Japanese, and no fuzz target reads a message, so in this
  # build the literals stay UTF-8.
  set(PARVOLIN_CHARSET_FLAGS)
endif()

# The test command turns warnings into errors; a user's build only shows them, since other compiler
# versions and optimisation levels warn differently (GCC 12 at -O3 warns falsely inside
# std::string).
option(PARVOLIN_WERROR "Treat compiler warnings as errors" OFF)

add_compile_options(-Wall -Wextra -Wpedantic)
if(PARVOLIN_WERROR)
  add_compile_options(-Werror)
endif()

# The target's narrow literals become code page 932, the program's texts.
function(parvolin_code_page_932_texts target)
  target_compile_options(${target} PRIVATE ${PARVOLIN_CHARSET_FLAGS})
endfunction()

# The labels a test carries, so that a run can pick its kind of tests: unit (parts of the program in
# the test's own process), program (the built executables), xserver (a real X server), dosbox (the
# DOS build in DOSBox), package (the installed layout), fuzz (the fuzz targets).
set(PARVOLIN_TEST_LABELS unit program xserver dosbox package fuzz)

# Adds a GoogleTest executable made of the given sources, linked with the given libraries, and
# registers its cases with CTest, each with the given LABEL (one of PARVOLIN_TEST_LABELS) and test
# properties (ENVIRONMENT, TIMEOUT ...). NO_MAIN leaves main() to the sources. Its literals are
# code page 932, as the program's texts are, unless UTF8_TEXTS says they are UTF-8 (tests that
# include Qt). A parameterised case is named by its name generator alone: the value GoogleTest
# prints for a parameter struct is its bytes, which change from build to build.
# Every test sees the program in Japanese, whatever the machine's locale: their expectations are the
# Japanese texts. A test of the English texts chooses English itself.
set(PARVOLIN_TEST_LANGUAGE ENVIRONMENT_MODIFICATION PARVOLIN_LANGUAGE=set:ja)

function(parvolin_add_test name)
  cmake_parse_arguments(ARG "NO_MAIN;UTF8_TEXTS" "LABEL" "SOURCES;LIBRARIES;PROPERTIES" ${ARGN})
  if(NOT ARG_LABEL IN_LIST PARVOLIN_TEST_LABELS)
    message(FATAL_ERROR "test ${name}: LABEL must be one of ${PARVOLIN_TEST_LABELS}, not '${ARG_LABEL}'")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(NOT ARG_UTF8_TEXTS)
    parvolin_code_page_932_texts(${name})
  endif()
  if(ARG_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main GTest::gmock)
  endif()
  target_link_libraries(${name} PRIVATE test_identity)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES LABELS ${ARG_LABEL} ${PARVOLIN_TEST_LANGUAGE} ${ARG_PROPERTIES})
endfunction()
