# JIX_SANITIZER_PRELOAD: in a sanitized build, the sanitizers' run-time
# libraries joined for LD_PRELOAD, for a program of the machine that is not
# instrumented (the java launcher, the Python interpreter) and loads an
# instrumented library of ours; empty otherwise. The system's RPC library
# comes with them: the address sanitizer takes the real XDR routines that it
# intercepts when the process starts, and the core loaded later calls them
# (see the top folder's CMakeLists.txt).
set(JIX_SANITIZER_PRELOAD "")
if(JIX_SANITIZE)
  foreach(lib libasan.so libubsan.so)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${lib} OUTPUT_VARIABLE path
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND JIX_SANITIZER_PRELOAD ${path})
  endforeach()
  find_library(JIX_TIRPC_SHARED NAMES libtirpc.so.3 REQUIRED NO_CACHE)
  list(APPEND JIX_SANITIZER_PRELOAD ${JIX_TIRPC_SHARED})
  list(JOIN JIX_SANITIZER_PRELOAD ":" JIX_SANITIZER_PRELOAD)
endif()
