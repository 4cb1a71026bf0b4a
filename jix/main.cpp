// The jix command line: initialises the core from this program's own command
// line and runs the interactive executive (or the program files it is given).
#include "jix_export.h"

int main(int argc, char **argv) {
  JIX_Main(0, argc, argv);
  return 0;  // JIX_Main ends the process itself
}
