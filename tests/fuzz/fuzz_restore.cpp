// SAVE files: the input is written to a file and read back by RESTORE and
// through a JIX_SAVEFILE object (its index, its contents, restoring items by
// name). A damaged file must end in a message. What a run restored is
// removed by a session reset, so that one input does not build on another.
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  jixfuzz::init(false);
  static const std::string path = jixfuzz::scratch_path(".sav");
  jixfuzz::write_file(path, data, size);
  jixfuzz::set_string("FUZZ_FILE", path);
  jixfuzz::run("RESTORE, fuzz_file");
  jixfuzz::run(".reset_session");
  jixfuzz::set_string("FUZZ_FILE", path);
  jixfuzz::run("RESTORE, FILENAME=fuzz_file, /RELAXED_STRUCTURE_ASSIGNMENT, /NO_COMPILE");
  jixfuzz::run(".reset_session");
  jixfuzz::set_string("FUZZ_FILE", path);
  // The names of this block are not likely names of restored variables.
  jixfuzz::run("fz_o = OBJ_NEW('JIX_SAVEFILE', fuzz_file) & fz_c = fz_o->CONTENTS() & fz_n = fz_o->NAMES()");
  // Each kind's items restored one by one; a routine's code is kept as it
  // is in the file, not compiled.
  const std::string kinds[] = {"",
                               ", /PROCEDURE, /NO_COMPILE",
                               ", /FUNCTION, /NO_COMPILE",
                               ", /STRUCTURE_DEFINITION",
                               ", /POINTER_HEAPVAR",
                               ", /OBJECT_HEAPVAR",
                               ", /SYSTEM_VARIABLE"};
  for (const std::string &kind : kinds) {
    const std::string names_kind = kind.substr(0, kind.find(", /NO_COMPILE"));
    jixfuzz::run("fz_n = fz_o->NAMES(COUNT=fz_k" + names_kind + ")");
    jixfuzz::run("FOR fz_i = 0, fz_k - 1 DO fz_o->RESTORE, fz_n[fz_i]" + kind);
  }
  jixfuzz::run("fz_n = fz_o->NAMES(/COMMON_BLOCK)");
  jixfuzz::run("fz_n = fz_o->NAMES() & fz_s = fz_o->SIZE(fz_n[0]) & OBJ_DESTROY, fz_o");
  jixfuzz::run(".reset_session");
  return 0;
}
