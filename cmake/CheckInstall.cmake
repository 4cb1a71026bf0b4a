# Installs the build folder BUILD into a fresh folder PREFIX and runs
# PREFIX/bin/jix -quiet SRC there (standard input empty): standard output and
# standard error together must equal EXPECTED, and the program must take
# PREFIX as its distribution folder. The folder is removed afterwards.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
  OUTPUT_QUIET ERROR_VARIABLE install_err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${install_err}")
endif()
execute_process(COMMAND "${PREFIX}/bin/jix" -quiet "${SRC}"
  WORKING_DIRECTORY "${PREFIX}" INPUT_FILE /dev/null
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 50)
file(WRITE "${PREFIX}/dir.pro" "print, !dir\nend\n")
execute_process(COMMAND "${PREFIX}/bin/jix" -quiet "${PREFIX}/dir.pro"
  WORKING_DIRECTORY "${PREFIX}" INPUT_FILE /dev/null OUTPUT_VARIABLE dir TIMEOUT 50)
file(REMOVE_RECURSE "${PREFIX}")
file(READ "${EXPECTED}" expected)
if(NOT "${out}${err}" STREQUAL expected)
  message(FATAL_ERROR "the installed jix printed (exit status ${rc}):\n${out}${err}\nexpected:\n${expected}")
endif()
if(NOT dir STREQUAL "${PREFIX}\n")
  message(FATAL_ERROR "the installed jix's !DIR is '${dir}', not ${PREFIX}")
endif()
