# Compares the C names that the shared library exports (nm -D --defined-only)
# with the list kept in the repository, so that an export cannot be dropped
# or added silently. Mangled C++ names (_Z...) and names reserved to the
# toolchain (__..., _edata, _end) are not part of the C interface and are not
# compared.
#   NM, LIBRARY, EXPECTED: the tool, the built library and the sorted list.
#   ALSO_EXPECT (optional): a name added to the expected list, which stands
#   for an export that the library lost; used to show that this is caught.
execute_process(
  COMMAND ${NM} -D --defined-only "${LIBRARY}"
  OUTPUT_VARIABLE nm_out
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY} (status ${rc})")
endif()
string(REPLACE "\n" ";" nm_lines "${nm_out}")
set(actual "")
foreach(line IN LISTS nm_lines)
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] +([^ ]+)$")
    set(name "${CMAKE_MATCH_1}")
    # _edata and _end are the linker's own (they show once Qt is linked).
    if(NOT name MATCHES "^_Z" AND NOT name MATCHES "^__" AND NOT name MATCHES "^_(edata|end)$")
      list(APPEND actual "${name}")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES actual)
list(SORT actual)

file(STRINGS "${EXPECTED}" expected)
list(FILTER expected EXCLUDE REGEX "^(#.*)?$")
set(sorted "${expected}")
list(SORT sorted)
if(NOT sorted STREQUAL expected)
  message(FATAL_ERROR "${EXPECTED} is not sorted (LC_ALL=C sort)")
endif()
if(DEFINED ALSO_EXPECT)
  list(APPEND expected "${ALSO_EXPECT}")
endif()

set(missing "${expected}")
list(REMOVE_ITEM missing ${actual})
set(extra "${actual}")
list(REMOVE_ITEM extra ${expected})
if(missing OR extra)
  list(JOIN missing "\n  " missing_text)
  list(JOIN extra "\n  " extra_text)
  message(FATAL_ERROR "exports of ${LIBRARY} differ from ${EXPECTED}\n"
                      "listed but not exported:\n  ${missing_text}\n"
                      "exported but not listed:\n  ${extra_text}")
endif()
