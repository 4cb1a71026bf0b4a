# Builds a C client against the distribution folder's include/ in each
# standard given, with the compiler's strictest conformance, runs each and
# requires the same output from all: the headers compile as every such
# client's standard asks and describe the same layout in each. With CXX and
# CXX_STANDARDS the same source is also built as C++ in those standards, and
# must print the same.
#   -DCC=compiler -DINCLUDE=folder -DSOURCE=file.c -DWORK=folder -DSTANDARDS=c99,c11
#   [-DCXX=compiler -DCXX_STANDARDS=c++11,c++20]
string(REPLACE "," ";" STANDARDS "${STANDARDS}")
set(builds "")
foreach(standard IN LISTS STANDARDS)
  list(APPEND builds "${standard}")
endforeach()
if(DEFINED CXX)
  string(REPLACE "," ";" CXX_STANDARDS "${CXX_STANDARDS}")
  foreach(standard IN LISTS CXX_STANDARDS)
    list(APPEND builds "${standard}")
  endforeach()
endif()
file(MAKE_DIRECTORY ${WORK})
set(first "")
foreach(standard IN LISTS builds)
  string(MAKE_C_IDENTIFIER "${standard}" leaf)
  set(program ${WORK}/c_client_${leaf})
  if(standard MATCHES "^c\\+\\+")
    set(compile ${CXX} -x c++)
  else()
    set(compile ${CC})
  endif()
  execute_process(COMMAND ${compile} -std=${standard} -pedantic-errors -Wall -Wextra -Werror -I${INCLUDE}
                          ${SOURCE} -o ${program}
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
message(STATUS "the same layout in ${builds}:\n${expected}")
