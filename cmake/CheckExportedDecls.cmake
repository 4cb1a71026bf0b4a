# Checks that every C name the shared library exports (the list kept in the
# repository) is declared with JIX_EXPORT in the exported headers, so that a
# module that includes only jix_export.h can call it, and that those headers
# read as plain C.
#
# The header is run through the C preprocessor, so that comments are gone and
# declarations made by macros (the typed red-black tree forms, for instance)
# are seen as written out. Every declaration that carries JIX_EXPORT's
# expansion names one function or object: the identifier before its
# parameter list, or for an object the last identifier (before any array
# bounds).
#   CC, INCLUDE_DIR, HEADER: the C compiler, the include folder, jix_export.h.
#   EXPECTED: the sorted list of exported names.
#   ALSO_EXPECT (optional): a name added to the expected list, which stands
#   for an export whose declaration was lost; used to show that this is caught.

# Names the library defines under another library's own names: their
# declarations are the system headers' (finite: math.h; p_error, GCTP's error
# report, which the core receives: gctp/proj.h), not ours.
set(system_declared finite p_error)

# Runs the C compiler on the header with the options given; what it prints
# goes to out_var, and a failure stops the check with failure_text and the
# compiler's messages.
function(run_c_compiler out_var failure_text)
  execute_process(COMMAND ${CC} ${ARGN} -x c -I${INCLUDE_DIR} ${HEADER}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${failure_text} (status ${status}):\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

run_c_compiler(unused "${HEADER} does not compile as C" -std=c11 -pedantic-errors -Wall -Werror -fsyntax-only)
# Each typedef is given once: C11 allows a second, identical one, C99 refuses
# it, and a client compiled as C99 would stop there.
execute_process(COMMAND ${CC} -std=c99 -Wpedantic -fsyntax-only -x c -I${INCLUDE_DIR} ${HEADER}
                OUTPUT_QUIET ERROR_VARIABLE c99_messages)
if(c99_messages MATCHES "[^\n]*redefinition of typedef[^\n]*")
  message(FATAL_ERROR "${HEADER} gives a typedef twice, which C99 refuses:\n${CMAKE_MATCH_0}")
endif()
run_c_compiler(text "${CC} could not preprocess ${HEADER}" -E -P)

# One line; square brackets become '<' and '>', which CMake's list handling
# would otherwise take as grouping.
string(REPLACE "\n" " " text "${text}")
string(REPLACE "[" "<" text "${text}")
string(REPLACE "]" ">" text "${text}")

set(export_attr "__attribute__ *\\( *\\( *visibility *\\( *\"default\" *\\) *\\) *\\)")
string(REGEX MATCHALL "${export_attr}[^;{}]*" decls "${text}")
set(declared "")
foreach(decl IN LISTS decls)
  # Drop the attributes (JIX_EXPORT, JIX_NORETURN, ...): none holds a name.
  string(REGEX REPLACE "__attribute__ *\\( *\\([^()]*(\\([^()]*\\))?[^()]*\\) *\\)" " " decl " ${decl}")
  # A function: the first identifier followed by its parameter list, which
  # skips the "(*" of a function returning a pointer to an array or function.
  if(decl MATCHES "([A-Za-z_][A-Za-z0-9_]*) *\\( *[^* ]")
    list(APPEND declared "${CMAKE_MATCH_1}")
  elseif(decl MATCHES "([A-Za-z_][A-Za-z0-9_]*) *(<[^>]*> *)*$")
    list(APPEND declared "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(LENGTH decls n_decls)
if(n_decls EQUAL 0)
  message(FATAL_ERROR "no declaration of ${HEADER} carries JIX_EXPORT as this check expects it expanded")
endif()

file(STRINGS "${EXPECTED}" expected)
list(FILTER expected EXCLUDE REGEX "^(#.*)?$")
if(DEFINED ALSO_EXPECT)
  list(APPEND expected "${ALSO_EXPECT}")
endif()

set(undeclared "${expected}")
list(REMOVE_ITEM undeclared ${declared} ${system_declared})
if(undeclared)
  list(JOIN undeclared "\n  " undeclared_text)
  message(FATAL_ERROR "exported but not declared with JIX_EXPORT in the exported headers:\n"
                      "  ${undeclared_text}")
endif()
