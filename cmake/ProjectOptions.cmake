# Compiler settings every target of the project shares.
#
# Texts are code page 932 byte strings throughout the program: the sources are UTF-8 and GCC
# converts every narrow literal to code page 932 while compiling.
set(PARVOLIN_CHARSET_FLAGS -finput-charset=UTF-8 -fexec-charset=CP932)

option(PARVOLIN_WERROR "Treat compiler warnings as errors" ON)

add_compile_options(-Wall -Wextra -Wpedantic ${PARVOLIN_CHARSET_FLAGS})
if(PARVOLIN_WERROR)
  add_compile_options(-Werror)
endif()

# Adds a GoogleTest executable made of the given sources, linked with the given libraries, and
# registers its cases with CTest.
function(parvolin_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
