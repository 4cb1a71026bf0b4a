// DICOM files: the input is written to a file and opened by a JIXffDICOM
// object (as a file with preamble and meta information, then as a bare data
// set), read once more with an explicit byte order, and every accessor is
// asked for what it holds: groups, elements, lengths, VRs, descriptions,
// values (pixel frames included), references, parents, children, the
// preamble and the listing. A damaged file must end in a message or an
// empty object, never anything else. The module is linked in and loaded
// once, as the module loader would.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_common.hpp"

extern "C" int JIX_Load(void);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  jixfuzz::init(false);
  static const bool loaded = JIX_Load() != 0;
  if (!loaded) __builtin_trap();
  static const std::string path = jixfuzz::scratch_path(".dcm");
  jixfuzz::write_file(path, data, size);
  jixfuzz::set_string("FUZZ_FILE", path);
  // Verbose and debug output on for some inputs, so that the condition
  // dumps and the listing of the walk run too.
  const char *init = size % 3 == 0 ? "fuzz_o = obj_new('JIXffDICOM', fuzz_file, /verbose, /debug)"
                                   : "fuzz_o = obj_new('JIXffDICOM', fuzz_file)";
  jixfuzz::run(init);
  jixfuzz::run("fuzz_v = fuzz_o->GetGroup()");
  jixfuzz::run("fuzz_v = fuzz_o->GetElement()");
  jixfuzz::run("fuzz_v = fuzz_o->GetLength()");
  jixfuzz::run("fuzz_v = fuzz_o->GetVR()");
  jixfuzz::run("fuzz_v = fuzz_o->GetDescription()");
  jixfuzz::run("fuzz_v = fuzz_o->GetReference()");
  jixfuzz::run("fuzz_v = fuzz_o->GetValue()");
  jixfuzz::run("fuzz_v = fuzz_o->GetValue('7fe0'x, '10'x)");
  jixfuzz::run("fuzz_v = fuzz_o->GetValue(16, 16)");
  jixfuzz::run("fuzz_v = fuzz_o->GetReference(vr='SQ')");
  jixfuzz::run("fuzz_v = fuzz_o->GetChildren(fuzz_v[0])");
  jixfuzz::run("fuzz_v = fuzz_o->GetChildren(0, /item)");
  jixfuzz::run("fuzz_v = fuzz_o->GetParent(1)");
  jixfuzz::run("fuzz_v = fuzz_o->GetParent([1, 2], /item)");
  jixfuzz::run("fuzz_v = fuzz_o->GetPreamble()");
  jixfuzz::run("fuzz_o->DumpElements");
  // JIX_FUZZ_DICOM_SKIP_ENDIAN (digits) leaves those byte orders out, so
  // that a campaign can look past a fault already known in one of them.
  const std::string endian = std::to_string(size % 5);
  const char *skip = std::getenv("JIX_FUZZ_DICOM_SKIP_ENDIAN");
  if (!skip || !std::strchr(skip, endian[0]))
    jixfuzz::run("fuzz_v = fuzz_o->Read(fuzz_file, endian=" + endian + ")");
  jixfuzz::run("fuzz_v = fuzz_o->GetValue()");
  jixfuzz::run("fuzz_v = fuzz_o->GetLength()");
  jixfuzz::run("fuzz_o->Reset");
  jixfuzz::run("fuzz_v = fuzz_o->GetGroup()");
  jixfuzz::run("obj_destroy, fuzz_o");
  jixfuzz::run("heap_gc");
  jixfuzz::run("delvar, fuzz_o, fuzz_v");
  return 0;
}
