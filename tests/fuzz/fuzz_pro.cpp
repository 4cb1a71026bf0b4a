// Program text: the input is compiled as a program file (its routines and
// its main program) and, when it compiles, run with a time limit; its first
// line is also run as a statement handed to the executive. Only built-in
// routines without effects outside the session are enabled. Compiling must
// never crash; running must end in a message, not a fault.
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  jixfuzz::init(true);
  static const std::string path = jixfuzz::scratch_path(".pro");
  jixfuzz::write_file(path, data, size);
  jixfuzz::run_bounded(".run '" + path + "'", 100);
  std::string first, rest;
  jixfuzz::split(data, size, '\n', first, rest);
  if (!first.empty() && first[0] != '.' && first[0] != '$' && first[0] != '@') jixfuzz::run_bounded(first, 100);
  return 0;
}
