# g++ before 14 computes pairs of FLOAT (the two parts of a COMPLEX, two
# coordinates) in the low half of a vector register without clearing its
# upper half; whatever the register held there before is computed too, and
# a NaN or an infinity among those lanes raises a floating-point exception
# that the program then reports ("Floating illegal operand") for a
# computation that had none. In the sources given here such pairs stay
# scalar: jix_scalar_float_pairs(sources) for pairs in straight-line code
# and in the short loops after a vectorized one, jix_scalar_float_pairs(LOOPS
# sources) for those also vectorized as whole loops (the loops' other vectors
# go with them). scripts/stale_lanes_check.py finds the instructions that
# read such lanes in a built library; the test build.no_stale_vector_lanes
# runs it on the core.
function(jix_scalar_float_pairs)
  set(options -fno-tree-slp-vectorize --param=vect-epilogues-nomask=0)
  set(sources ${ARGN})
  if(ARGV0 STREQUAL "LOOPS")
    list(APPEND options -fno-tree-loop-vectorize)
    list(REMOVE_AT sources 0)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 14)
    set_property(SOURCE ${sources} APPEND PROPERTY COMPILE_OPTIONS ${options})
  endif()
endfunction()
