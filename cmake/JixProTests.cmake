# jix_add_pro_tests(DIR JIX_PROGRAM)
# Registers one CTest test per .pro file found below DIR that has its expected
# output FILE.out beside it; a .pro file without one is a routine that the
# tests compile from the path (a method file, a __DEFINE procedure). The test runs
#   JIX_PROGRAM -quiet FILE.pro
# in the file's folder, with standard input empty, and compares what it wrote
# on standard output and standard error with FILE.out, where a file below DIR
# reads as <pro>/... (see RunProTest.cmake).
function(jix_add_pro_tests dir program)
  file(GLOB_RECURSE pro_files CONFIGURE_DEPENDS ${dir}/*.pro)
  set(tmp_dir ${CMAKE_BINARY_DIR}/pro-tmp)
  file(MAKE_DIRECTORY ${tmp_dir})
  foreach(pro ${pro_files})
    get_filename_component(stem ${pro} NAME_WE)
    get_filename_component(folder ${pro} DIRECTORY)
    get_filename_component(file_name ${pro} NAME)
    if(NOT EXISTS ${folder}/${stem}.out)
      continue()
    endif()
    file(RELATIVE_PATH rel ${dir} ${folder})
    if(rel STREQUAL "")
      set(name "pro.${stem}")
    else()
      string(REPLACE "/" "." rel_dotted "${rel}")
      set(name "pro.${rel_dotted}.${stem}")
    endif()
    # The conversions of the Python bridge nest as deep as the data on the
    # thread's stack: under the sanitizers, whose frames are larger, the
    # stack grows as far as the depth the cases send needs.
    set(stack_limit "")
    if(JIX_SANITIZE AND rel MATCHES "^bridge/python")
      set(stack_limit -DSTACK_LIMIT=65536)
    endif()
    add_test(NAME ${name}
      COMMAND ${CMAKE_COMMAND} -DJIX=${program} -DJIX_ARGS=-quiet ${stack_limit}
              -DSRC=${file_name} -DEXPECTED=${folder}/${stem}.out -DPRO_ROOT=${dir}
              -P ${CMAKE_SOURCE_DIR}/cmake/RunProTest.cmake
      WORKING_DIRECTORY ${folder})
    # No print server is reachable from a test: the printer device's
    # output does not depend on the machine's own printers. Files a test
    # makes in the temporary directory stay in this build's own. The
    # extension modules and the system's routines are found as a user
    # finds them, through the distribution folder the program lies in.
    # The screen device's, the widgets' and the object-graphics windows'
    # cases run on the headless window system (the palette/ folder on its
    # 8-bit palette display).
    set(window_env "")
    if(rel MATCHES "^dgdevices/win/palette")
      set(window_env ";JIX_WINDOW_SYSTEM=headless8")
    elseif(rel MATCHES "^dgdevices/win" OR rel MATCHES "^widgets" OR rel MATCHES "^ograph/dest/window")
      set(window_env ";JIX_WINDOW_SYSTEM=headless")
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT 60
      ENVIRONMENT "CUPS_SERVER=${CMAKE_BINARY_DIR}/no-print-server.sock;JIX_TMPDIR=${tmp_dir}${window_env}"
      # No display of the machine is reached: without the headless window
      # system the start-up device is Z. The embedded Python uses the
      # system interpreter's own paths.
      ENVIRONMENT_MODIFICATION "DISPLAY=unset:;WAYLAND_DISPLAY=unset:;QT_QPA_PLATFORM=unset:;PYTHONHOME=unset:;PYTHONPATH=unset:;JIX_DIR=unset:;JIX_PATH=unset:;JIX_DLM_PATH=unset:")
  endforeach()
endfunction()
