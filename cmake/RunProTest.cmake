# Runs one language-level test: JIX JIX_ARGS SRC, standard input empty,
# and compares standard output followed by standard error with EXPECTED.
# With FILE_SIZE_LIMIT (KiB) the program runs under that file-size limit,
# with SIGXFSZ at its default action (ending the process): the program
# ignores it itself, so that a write beyond the limit fails as on a full
# disk. The output then ends with a line giving the exit status, the temporary folder
# (JIX_TMPDIR) reads as <tmp>, and in both texts each line break is taken
# out with the indentation after it: a message naming a file in that folder
# is wrapped where the folder's length puts it, and a line it wraps may start
# without indentation.
if(NOT EXISTS "${EXPECTED}")
  message(FATAL_ERROR "expected output file missing: ${EXPECTED}")
endif()
set(command ${JIX} ${JIX_ARGS} ${SRC})
if(DEFINED FILE_SIZE_LIMIT)
  set(command /bin/sh -c "ulimit -f ${FILE_SIZE_LIMIT} && exec env --default-signal=XFSZ \"$0\" \"$@\"" ${command})
endif()
# With MEMORY_LIMIT (KiB) the program runs under that address-space limit,
# and the output ends with the exit status as above.
if(DEFINED MEMORY_LIMIT)
  set(command /bin/sh -c "ulimit -v ${MEMORY_LIMIT} && exec \"$0\" \"$@\"" ${command})
endif()
# With STACK_LIMIT (KiB) the program's main thread may grow its stack that
# far.
if(DEFINED STACK_LIMIT)
  set(command /bin/sh -c "ulimit -s ${STACK_LIMIT} && exec \"$0\" \"$@\"" ${command})
endif()
# The program runs with an empty home folder of its own: the preferences
# (~/.jix/jix.pref) and the history of the user who runs the tests reach no
# case.
set(home_base "$ENV{JIX_TMPDIR}")
if(home_base STREQUAL "")
  set(home_base "/tmp")
endif()
string(MD5 case_id "${CMAKE_CURRENT_BINARY_DIR}/${SRC};${EXPECTED}")
set(home "${home_base}/home-${case_id}")
file(REMOVE_RECURSE "${home}")
file(MAKE_DIRECTORY "${home}")
set(ENV{HOME} "${home}")
execute_process(
  COMMAND ${command}
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE rc
  TIMEOUT 50)
file(REMOVE_RECURSE "${home}")
set(actual "${out}${err}")
file(READ "${EXPECTED}" expected)
if(DEFINED MEMORY_LIMIT AND NOT DEFINED FILE_SIZE_LIMIT)
  string(APPEND actual "exit status ${rc}\n")
endif()
if(DEFINED FILE_SIZE_LIMIT)
  string(APPEND actual "exit status ${rc}\n")
  string(REGEX REPLACE "\n *" "" actual "${actual}")
  string(REGEX REPLACE "\n *" "" expected "${expected}")
  if(NOT "$ENV{JIX_TMPDIR}" STREQUAL "")
    string(REPLACE "$ENV{JIX_TMPDIR}" "<tmp>" actual "${actual}")
  endif()
endif()
# With PRO_ROOT (the folder of the .pro cases), an output that names a file
# below it reads it as <pro>/...: routines record their files' full names,
# and the cases run wherever the tree is checked out. A message, a HELP
# listing or a PRINT of an array naming such a file breaks its lines where
# the folder's length puts it (within the file name too), so such an output
# is compared with its blanks and line breaks taken out, in both texts (the
# .actual file keeps its lines).
set(shown "${actual}")
if(DEFINED PRO_ROOT)
  string(REGEX REPLACE "[ \n]+" "" flat "${actual}")
  string(REGEX REPLACE "[ \n]+" "" flat_root "${PRO_ROOT}")
  string(FIND "${flat}" "${flat_root}/" at)
  if(at GREATER -1)
    string(REPLACE "${PRO_ROOT}/" "<pro>/" shown "${actual}")
    string(REPLACE "${flat_root}/" "<pro>/" actual "${flat}")
    string(REGEX REPLACE "[ \n]+" "" expected "${expected}")
  endif()
endif()
if(NOT actual STREQUAL expected)
  get_filename_component(stem "${SRC}" NAME)
  set(actual_file "${CMAKE_CURRENT_BINARY_DIR}/${stem}.actual")
  file(WRITE "${actual_file}" "${shown}")
  execute_process(COMMAND diff -u "${EXPECTED}" "${actual_file}" OUTPUT_VARIABLE d)
  message(FATAL_ERROR "output differs from ${EXPECTED} (exit status ${rc}):\n${d}")
endif()
