# JIX_SANITIZER_PRELOAD: in a sanitized build, the sanitizers' run-time
# libraries joined for LD_PRELOAD, for a program of the machine that is not
# instrumented (the java launcher, the Python interpreter) and loads an
# instrumented library of ours; empty otherwise.
set(JIX_SANITIZER_PRELOAD "")
if(JIX_SANITIZE)
  foreach(lib libasan.so libubsan.so)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${lib} OUTPUT_VARIABLE path
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND JIX_SANITIZER_PRELOAD ${path})
  endforeach()
  list(JOIN JIX_SANITIZER_PRELOAD ":" JIX_SANITIZER_PRELOAD)
endif()
