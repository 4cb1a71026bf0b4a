# The build folder is a distribution folder, and installing copies it:
#
#   bin/             the programs (jix, jixrt, jix_opserver, jix_engine) and
#                    the client libraries that start them
#   bin/bin.x86_64/  the core libjix.so, the bridge layer, the extension
#                    modules with their .dlm descriptions and what they read
#   lib/             the system's own .pro routines (on the default !PATH)
#   resource/        fonts, colour tables, the bridges' jars
#
# The core takes the folder above bin/bin.x86_64 as its built-in JIX_DIR, so
# a program run from the build or from an installation finds its modules
# and files with nothing set. Every program and library of bin/ and
# bin/bin.x86_64/ finds the others relative to its own folder ($ORIGIN), in
# the build as after installing, so the files are installed as built.
set(JIX_PROGRAM_OUTPUT_DIR ${CMAKE_BINARY_DIR}/bin)
set(JIX_LIBRARY_OUTPUT_DIR ${CMAKE_BINARY_DIR}/bin/bin.x86_64)
set(JIX_PRO_LIBRARY_DIR ${CMAKE_BINARY_DIR}/lib)
file(MAKE_DIRECTORY ${JIX_LIBRARY_OUTPUT_DIR} ${JIX_PRO_LIBRARY_DIR} ${CMAKE_BINARY_DIR}/resource)

# jix_distribution_pro(FILE...): routines of the system, copied into lib/.
function(jix_distribution_pro)
  foreach(file ${ARGN})
    get_filename_component(name ${file} NAME)
    configure_file(${file} ${JIX_PRO_LIBRARY_DIR}/${name} COPYONLY)
  endforeach()
endfunction()

# Every target defined in dir and the folders below it.
function(jix_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    jix_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The target `distribution`: everything a user runs (the programs, the core
# and its back ends, the modules, bridges, fonts and routines), none of the
# test programs and benchmarks, which only the whole build makes.
function(jix_distribution_target)
  add_custom_target(distribution)
  jix_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(source_dir ${t} SOURCE_DIR)
    get_target_property(excluded ${t} EXCLUDE_FROM_ALL)
    if(type STREQUAL "INTERFACE_LIBRARY" OR t STREQUAL "distribution" OR excluded
       OR source_dir MATCHES "^${CMAKE_SOURCE_DIR}/(tests|benchmarks)(/|$)")
      continue()
    endif()
    add_dependencies(distribution ${t})
  endforeach()
endfunction()

# Called once every folder is added: the programs and libraries built into
# the two folders get their relative run paths and install rules, and the
# other files of the distribution folders are installed beside them.
function(jix_distribution_install)
  jix_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      get_target_property(dir ${t} RUNTIME_OUTPUT_DIRECTORY)
    elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      get_target_property(dir ${t} LIBRARY_OUTPUT_DIRECTORY)
    else()
      continue()
    endif()
    if(dir STREQUAL JIX_PROGRAM_OUTPUT_DIR)
      set(rpath "$ORIGIN;$ORIGIN/bin.x86_64")
      set(destination bin)
    elseif(dir STREQUAL JIX_LIBRARY_OUTPUT_DIR)
      set(rpath "$ORIGIN")
      set(destination bin/bin.x86_64)
    else()
      continue()
    endif()
    set_target_properties(${t} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "${rpath}")
    install(TARGETS ${t} RUNTIME DESTINATION ${destination} LIBRARY DESTINATION ${destination})
  endforeach()
  jix_distribution_target()
  install(DIRECTORY ${JIX_LIBRARY_OUTPUT_DIR}/ DESTINATION bin/bin.x86_64
    PATTERN "*.so" EXCLUDE PATTERN "*.so.*" EXCLUDE)
  install(DIRECTORY ${JIX_PRO_LIBRARY_DIR}/ DESTINATION lib)
  # The resource folders are also the build folders of their generators.
  install(DIRECTORY ${CMAKE_BINARY_DIR}/resource/ DESTINATION resource
    PATTERN "CMakeFiles" EXCLUDE PATTERN "*.cmake" EXCLUDE)
endfunction()
