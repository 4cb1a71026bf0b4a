# Runs make_sf_reference.py (with ARG when given) and fails when what it
# writes today differs from the stored TABLE.
# -DPYTHON=... -DSCRIPT=... -DARG=... -DTABLE=... -DOUT=...
execute_process(COMMAND ${PYTHON} ${SCRIPT} ${ARG} OUTPUT_FILE ${OUT} RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${TABLE} RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "${TABLE} is not what ${SCRIPT} writes today (see ${OUT})")
endif()
