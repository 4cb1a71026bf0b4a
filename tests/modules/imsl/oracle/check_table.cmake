# Runs a script that writes a reference table (with ARG when given) and fails
# when what it writes today differs from the stored table.
# -DPYTHON=<interpreter> -DSCRIPT=<script> [-DARG=<argument>] -DTABLE=<stored table> -DOUT=<new table>
execute_process(COMMAND ${PYTHON} ${SCRIPT} ${ARG} OUTPUT_FILE ${OUT} RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${TABLE} RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "${TABLE} is not what ${SCRIPT} writes now (see ${OUT})")
endif()
