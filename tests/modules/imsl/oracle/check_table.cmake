# Runs a script that writes a reference table (with ARG when given) and fails
# when what it writes today differs from the stored table by more than one
# machine's numerical libraries differ from another's (compare_table.py).
# -DPYTHON=<interpreter> -DSCRIPT=<script> [-DARG=<argument>] -DTABLE=<stored table> -DOUT=<new table>
execute_process(COMMAND ${PYTHON} ${SCRIPT} ${ARG} OUTPUT_FILE ${OUT} RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} failed (${rc})")
endif()
get_filename_component(here ${CMAKE_CURRENT_LIST_FILE} DIRECTORY)
execute_process(COMMAND ${PYTHON} ${here}/compare_table.py ${OUT} ${TABLE} RESULT_VARIABLE diff
  OUTPUT_VARIABLE why)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "${TABLE} is not what ${SCRIPT} writes now (see ${OUT}): ${why}")
endif()
