# JIX_C_STANDARDS_COMPILERS: the compilers a header-standards test
# (BML/c_standards.cmake) builds its client with, as its -D arguments: the
# tree's C and C++ compilers, and Debian's clang 14 beside them, with the
# C++ standards a client may use.
find_program(JIX_CLANG_C NAMES clang-14 clang)
find_program(JIX_CLANG_CXX NAMES clang++-14 clang++)
set(JIX_C_STANDARDS_COMPILERS -DCC=${CMAKE_C_COMPILER} -DCXX=${CMAKE_CXX_COMPILER} -DCC2=${JIX_CLANG_C}
  -DCXX2=${JIX_CLANG_CXX} -DCXX_STANDARDS=c++11,c++17,c++20)
