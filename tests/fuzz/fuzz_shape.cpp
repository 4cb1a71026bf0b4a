// Shapefiles read through the module's JIXffShape class: the input holds
// the three files of one shapefile, the main file (.shp) and its index
// (.shx) each preceded by its length as a 4-byte little-endian number, the
// attribute table (.dbf) the rest. They are opened read-only (and the table
// alone), and every reader is asked for what it holds: the properties, every
// entity with its attributes, every attribute record, the attribute
// structure, single entities by index, and the entities destroyed again. A
// damaged file must end in a message or a closed object, never anything
// else. The module is linked in and loaded once, as the module loader would.
#include <cstring>
#include <string>

#include "fuzz_common.hpp"

extern "C" int JIX_Load(void);

namespace {

// The next part of the input: its length from 4 bytes (cut to what is left).
std::string take_part(const uint8_t *&data, size_t &size) {
  uint32_t n = 0;
  for (int i = 0; i < 4 && size > 0; ++i, ++data, --size) n |= static_cast<uint32_t>(*data) << (8 * i);
  size_t len = n < size ? n : size;
  std::string part(reinterpret_cast<const char *>(data), len);
  data += len;
  size -= len;
  return part;
}

void write(const std::string &path, const std::string &bytes) {
  jixfuzz::write_file(path, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  jixfuzz::init(false);
  static const bool loaded = JIX_Load() != 0;
  if (!loaded) __builtin_trap();
  static const std::string base = jixfuzz::scratch_path("_shape");
  const std::string shp = take_part(data, size), shx = take_part(data, size);
  write(base + ".shp", shp);
  write(base + ".shx", shx);
  jixfuzz::write_file(base + ".dbf", data, size);
  jixfuzz::set_string("FUZZ_BASE", base);
  jixfuzz::run("fuzz_o = obj_new('JIXffShape', fuzz_base)");
  jixfuzz::run(
      "fuzz_o->getproperty, entity_type=fuzz_t, n_entities=fuzz_n, n_records=fuzz_r, n_attributes=fuzz_a, "
      "is_open=fuzz_v, dbf_only=fuzz_v, filename=fuzz_v");
  jixfuzz::run("fuzz_o->getproperty, attribute_names=fuzz_v");
  jixfuzz::run("fuzz_o->getproperty, attribute_info=fuzz_v");
  jixfuzz::run_bounded("fuzz_e = fuzz_o->getentity(/all, /attributes)", 3000);
  jixfuzz::run("if size(fuzz_e, /type) eq 8 then fuzz_o->destroyentity, fuzz_e");
  jixfuzz::run("fuzz_e = fuzz_o->getentity()");
  jixfuzz::run("if size(fuzz_e, /type) eq 8 then fuzz_o->destroyentity, fuzz_e");
  jixfuzz::run("if n_elements(fuzz_n) then fuzz_e = fuzz_o->getentity([0, fuzz_n - 1] > 0, /attributes)");
  jixfuzz::run("if size(fuzz_e, /type) eq 8 then fuzz_o->destroyentity, fuzz_e");
  jixfuzz::run_bounded("fuzz_v = fuzz_o->getattributes(/all)", 3000);
  jixfuzz::run("fuzz_v = fuzz_o->getattributes(0)");
  jixfuzz::run("fuzz_v = fuzz_o->getattributes(/attribute_structure)");
  jixfuzz::run("fuzz_o->close");
  // The table alone.
  jixfuzz::run("fuzz_ok = fuzz_o->open(fuzz_base, /dbf_only)");
  jixfuzz::run("fuzz_o->getproperty, n_records=fuzz_r, attribute_info=fuzz_v");
  jixfuzz::run_bounded("fuzz_v = fuzz_o->getattributes(/all)", 3000);
  jixfuzz::run("obj_destroy, fuzz_o");
  jixfuzz::run("heap_gc");
  jixfuzz::run("delvar, fuzz_o, fuzz_e, fuzz_v, fuzz_t, fuzz_n, fuzz_r, fuzz_a, fuzz_ok");
  return 0;
}
