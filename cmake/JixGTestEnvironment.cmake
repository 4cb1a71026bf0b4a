# jix_gtest_environment(<target> <entry>...)
#
# Gives every test that gtest_discover_tests() found in <target> the
# ENVIRONMENT_MODIFICATION entries given (e.g. "DISPLAY=unset:").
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
endfunction()
