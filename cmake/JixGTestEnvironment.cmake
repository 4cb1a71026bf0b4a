# jix_gtest_environment(<target> <entry>...)
#
# Gives every test that gtest_discover_tests() found in <target> the
# ENVIRONMENT_MODIFICATION entries given (e.g. "DISPLAY=unset:"), and the
# program the same environment when it starts (support/own_process.hpp),
# so that it passes run whole as it passes under CTest.
#
# Passed through gtest_discover_tests(... PROPERTIES ...), a list value loses
# its separators on the way to set_tests_properties() and only its first entry
# is applied.  Here the whole list is set once the tests are known: a file
# that ctest includes after the discovered tests sets it on the names the
# discovery left in <target>_TESTS (its default TEST_LIST), so call this after
# gtest_discover_tests(<target> ...) without a TEST_LIST of its own.
function(jix_gtest_environment TARGET)
  list(JOIN ARGN ";" entries)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_environment.cmake")
  file(WRITE "${script}"
    "if(${TARGET}_TESTS)\n"
    "  set_tests_properties(\${${TARGET}_TESTS} PROPERTIES\n"
    "    ENVIRONMENT_MODIFICATION [==[${entries}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_environment.cpp")
  string(CONCAT text
    "// The environment the tests of ${TARGET} assume, as CTest gives it to them\n"
    "// (made by jix_gtest_environment()); the program takes it when it starts.\n"
    "namespace jixtest {\n"
    "bool register_environment(const char *entries);\n"
    "}\n"
    "[[maybe_unused]] static const bool jix_environment_registered =\n"
    "    jixtest::register_environment(R\"jixenv(${entries})jixenv\");\n")
  file(CONFIGURE OUTPUT "${source}" CONTENT "${text}" @ONLY)
  target_sources(${TARGET} PRIVATE "${source}")
endfunction()
