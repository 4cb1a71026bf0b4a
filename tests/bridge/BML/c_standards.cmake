# Builds a C client against the distribution folder's include/ in each
# standard given, with the compiler's strictest conformance, runs each and
# requires the same output from all: the headers compile as every such
# client's standard asks and describe the same layout in each.
#   -DCC=compiler -DINCLUDE=folder -DSOURCE=file.c -DWORK=folder -DSTANDARDS=c99,c11
string(REPLACE "," ";" STANDARDS "${STANDARDS}")
file(MAKE_DIRECTORY ${WORK})
set(first "")
foreach(standard IN LISTS STANDARDS)
  set(program ${WORK}/c_client_${standard})
  execute_process(COMMAND ${CC} -std=${standard} -pedantic-errors -Wall -Wextra -Werror -I${INCLUDE} ${SOURCE}
                          -o ${program}
                  RESULT_VARIABLE built ERROR_VARIABLE errors OUTPUT_VARIABLE errors)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "-std=${standard}: the client does not compile:\n${errors}")
  endif()
  execute_process(COMMAND ${program} RESULT_VARIABLE ran OUTPUT_VARIABLE output)
  if(NOT ran EQUAL 0 OR output STREQUAL "")
    message(FATAL_ERROR "-std=${standard}: the client failed (${ran})")
  endif()
  if(first STREQUAL "")
    set(first ${standard})
    set(expected "${output}")
  elseif(NOT output STREQUAL expected)
    message(FATAL_ERROR "-std=${standard} lays the records out otherwise than -std=${first}:\n${output}\n"
                        "against\n${expected}")
  endif()
endforeach()
message(STATUS "the same layout in ${STANDARDS}:\n${expected}")
