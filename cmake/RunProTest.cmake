# Runs one language-level test: JIX JIX_ARGS SRC, standard input empty,
# and compares standard output followed by standard error with EXPECTED.
if(NOT EXISTS "${EXPECTED}")
  message(FATAL_ERROR "expected output file missing: ${EXPECTED}")
endif()
execute_process(
  COMMAND ${JIX} ${JIX_ARGS} ${SRC}
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE rc
  TIMEOUT 50)
set(actual "${out}${err}")
file(READ "${EXPECTED}" expected)
if(NOT actual STREQUAL expected)
  get_filename_component(stem "${SRC}" NAME)
  set(actual_file "${CMAKE_CURRENT_BINARY_DIR}/${stem}.actual")
  file(WRITE "${actual_file}" "${actual}")
  execute_process(COMMAND diff -u "${EXPECTED}" "${actual_file}" OUTPUT_VARIABLE d)
  message(FATAL_ERROR "output differs from ${EXPECTED} (exit status ${rc}):\n${d}")
endif()
