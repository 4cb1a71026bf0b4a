// The jix command line: reads its options, initialises the core and runs the
// interactive executive with the remaining arguments as batch files, a
// runtime SAVE file (-rt), or one statement (-e). Text of the core goes to
// this process's standard output and standard error. At a terminal lines
// are read with the console line editor; from files and pipes line by line
// as they come.
#include <cstdio>

#include "jix_export.h"
#include "line_input.hpp"

namespace {

void console_output(int flags, char *buf, int n) {
  if (jix::console::ConsoleOutputForCore((flags & JIX_TOUT_F_STDERR) != 0, buf, n, (flags & JIX_TOUT_F_NLPOST) != 0))
    return;
  FILE *stream = (flags & JIX_TOUT_F_STDERR) ? stderr : stdout;
  std::fwrite(buf, 1, static_cast<size_t>(n), stream);
  if (flags & JIX_TOUT_F_NLPOST) std::fputc('\n', stream);
  std::fflush(stream);
}

int refuse(const char *text) {
  std::fprintf(stderr, "%s\n", text);
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  uint32_t options = 0;
  const char *runtime_file = nullptr;
  const char *statement = nullptr;
  if (const char *error = JIX_CmdLineProcess(&argc, argv, &options, &runtime_file, &statement)) return refuse(error);
  if (const char *error = JIX_CmdLineCheckUnknown(argc, argv)) return refuse(error);

  JIX_ToutPush(console_output);
  jix::console::InstallConsoleLineInput();
  if (runtime_file) JIX_Runtime(options, &argc, argv, runtime_file);
  if (statement) JIX_ExecuteCommandFromCmdLine(options, statement);
  JIX_Main(options, argc, argv);  // ends the process
}
