// HDF files written by the module from drawn values and read back: the input
// draws SD data sets (number type, rank, dimensions, every bit pattern of
// the values, a block written again at a drawn START and COUNT), attributes
// of the file and of the data sets (numbers of each type and texts), Vdatas
// of one field (type, order, records) and general raster images. The files
// are closed, and everything the module accepted must read back as written:
// through the module (HDF_SD_GETDATA, HDF_SD_ATTRINFO, HDF_VD_READ,
// HDF_GR_READIMAGE) and, for the data sets, through the HDF library's own
// SD calls, byte for byte.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_common.hpp"
#include "fuzz_values.hpp"
#include "runtime/strings/string_text.hpp"
#include "mfhdf.h"

// Provided by the module linked into this binary; a nonzero return means it loaded.
extern "C" int JIX_Load(void);

namespace {

using jixfuzz::Draw;
using jixfuzz::mismatch;

// Number types the module writes and the JIX type of their values.
struct NumberType {
  // The number type given to the file, which keeps apart types that share one JIX type: INT8 and
  // UINT8 are both BYTE in the language.
  int32 hdf;
  int jix;
  int size;
  const char *vd_keyword;  // the type keyword of HDF_VD_DEFINE
};
// Other code picks entries by position, so the order matters: draws that start at 1 leave out
// INT8, which has no keyword for HDF_VD_DEFINE, and the image draw uses entries 1 to 4.
const NumberType kTypes[] = {
    {DFNT_INT8, JIX_TYP_BYTE, 1, nullptr},     {DFNT_UINT8, JIX_TYP_BYTE, 1, "byte"},
    {DFNT_INT16, JIX_TYP_INT, 2, "int"},       {DFNT_UINT16, JIX_TYP_UINT, 2, "uint"},
    {DFNT_INT32, JIX_TYP_LONG, 4, "long"},     {DFNT_UINT32, JIX_TYP_ULONG, 4, "ulong"},
    {DFNT_FLOAT32, JIX_TYP_FLOAT, 4, "float"}, {DFNT_FLOAT64, JIX_TYP_DOUBLE, 8, "double"},
};

// Values of the type, drawn bit by bit (so every NaN and extreme) or small.
std::vector<uint8_t> draw_values(Draw &in, const NumberType &t, size_t n) {
  std::vector<uint8_t> out(n * static_cast<size_t>(t.size));
  const bool small = in.chance(2);
  for (size_t i = 0; i < n; ++i) {
    // A small value is sign-extended to 64 bits and its low bytes are kept, which relies on a
    // little-endian host. For -3 a 2-byte type gets 0xFFFD, which reads as 65533 when unsigned.
    uint64_t v = small ? static_cast<uint64_t>(in.range(-3, 3)) : in.bits(t.size);
    if (small && t.jix == JIX_TYP_FLOAT) {
      // The integer must become a real float before its bytes are taken; copied directly, the bits
      // of 3 would be a tiny denormal instead of 3.0. The float fills the first 4 bytes of v, the
      // ones copied out below.
      float f = static_cast<float>(static_cast<int64_t>(v));
      std::memcpy(&v, &f, 4);
    } else if (small && t.jix == JIX_TYP_DOUBLE) {
      double d = static_cast<double>(static_cast<int64_t>(v));
      std::memcpy(&v, &d, 8);
    }
    std::memcpy(out.data() + i * static_cast<size_t>(t.size), &v, static_cast<size_t>(t.size));
  }
  return out;
}

// The bytes of a variable's elements.
std::vector<uint8_t> bytes_of(JIX_VPTR v, int size) {
  // data_of sets n to the element count, so size must be the element size of the variable's own
  // type. Callers compare the type first, and || stops there on a difference. A variable without
  // data gives an empty vector, which never equals expected values, as those hold at least one
  // element.
  JIX_MEMINT n = 0;
  const char *d = jixfuzz::data_of(v, &n);
  return d ? std::vector<uint8_t>(d, d + n * size) : std::vector<uint8_t>();
}

struct DataSet {
  std::string name;
  // Points into the static table kTypes, so copies of the struct stay valid.
  const NumberType *type;
  std::vector<JIX_MEMINT> dims;  // the language's order, fastest first
  // What the whole data set must hold at the end, including a block written later.
  std::vector<uint8_t> values;
};

struct Attribute {
  std::string owner;  // "fuzz_sd" or a data set's variable
  std::string name;
  const NumberType *type = nullptr;  // null: a text
  std::vector<uint8_t> values;
  std::string text;
};

}  // namespace

// Each thing written is also kept in C++ as a record of its expected bytes. The writing half fills
// these records, both files are closed, and the reading half compares against them, first through
// the module and then, for the data sets, through the SD calls.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  jixfuzz::init(false);
  static const bool loaded = JIX_Load() != 0;
  if (!loaded) __builtin_trap();
  static const std::string sd_file = jixfuzz::scratch_path("_sd.hdf"), h_file = jixfuzz::scratch_path("_v.hdf");
  // The paths are the same for every input in this process, so files left by the previous one are
  // removed first.
  std::remove(sd_file.c_str());
  std::remove(h_file.c_str());
  // Every choice below comes from this one stream, so adding, removing or reordering a draw
  // changes what a stored input means.
  Draw in(data, size);
  jixfuzz::set_string("FUZZ_SD_FILE", sd_file);
  jixfuzz::set_string("FUZZ_H_FILE", h_file);

  // ---- SD data sets and attributes.
  jixfuzz::traced("fuzz_sd = hdf_sd_start(fuzz_sd_file, /create)");
  std::vector<DataSet> sets;
  std::vector<Attribute> attrs;
  // Zero data sets is a valid case: the file is still created, and any attributes then go to the
  // file itself.
  const int n_sets = static_cast<int>(in.range(0, 3));
  for (int k = 0; k < n_sets; ++k) {
    DataSet s;
    s.name = "set" + std::to_string(k);
    s.type = &kTypes[in.range(0, 7)];
    const int rank = static_cast<int>(in.range(1, 3));
    size_t n = 1;
    for (int r = 0; r < rank; ++r) {
      s.dims.push_back(in.range(1, 6));
      n *= static_cast<size_t>(s.dims.back());
    }
    s.values = draw_values(in, *s.type, n);
    // The language array is of type LONG, so the dimensions are narrowed to JIX_LONG rather than
    // passing the JIX_MEMINT buffer under the wrong type.
    const std::vector<JIX_LONG> dims(s.dims.begin(), s.dims.end());
    jixfuzz::set_array("FUZZ_DIMS", JIX_TYP_LONG, {rank}, dims.data());
    jixfuzz::set_array("FUZZ_X", s.type->jix, s.dims, s.values.data());
    const std::string id = "fuzz_s" + std::to_string(k);
    // The flag is cleared at the start of the line and set at its end, so it reads 1 only when
    // both the create and the write before it got through.
    jixfuzz::traced("fuzz_ok = 0 & " + id + " = hdf_sd_create(fuzz_sd, '" + s.name + "', fuzz_dims, hdf_type=" +
                    std::to_string(s.type->hdf) + ") & hdf_sd_adddata, " + id + ", fuzz_x & fuzz_ok = 1");
    if (!jixfuzz::long_of("FUZZ_OK", 0)) mismatch("data set " + s.name + " refused");
    // A block written again: START and COUNT in the language's order.
    if (in.chance(2)) {
      std::vector<JIX_MEMINT> start, count;
      size_t m = 1;
      for (JIX_MEMINT d : s.dims) {
        // Start is drawn first and count is limited by what remains, so the block stays inside the
        // data set: with d = 5 and start 3, count is 1 or 2.
        start.push_back(in.range(0, d - 1));
        count.push_back(in.range(1, d - start.back()));
        m *= static_cast<size_t>(count.back());
      }
      std::vector<uint8_t> block = draw_values(in, *s.type, m);
      jixfuzz::set_array("FUZZ_START", JIX_TYP_LONG, {static_cast<JIX_MEMINT>(start.size())},
                         std::vector<JIX_LONG>(start.begin(), start.end()).data());
      jixfuzz::set_array("FUZZ_COUNT", JIX_TYP_LONG, {static_cast<JIX_MEMINT>(count.size())},
                         std::vector<JIX_LONG>(count.begin(), count.end()).data());
      jixfuzz::set_array("FUZZ_X", s.type->jix, count, block.data());
      jixfuzz::traced("fuzz_ok = 0 & hdf_sd_adddata, " + id +
                      ", fuzz_x, start=fuzz_start, count=fuzz_count & fuzz_ok = 1");
      // A block that is not accepted is no mismatch here, but the expected values then stay as
      // they were, so the file must still hold the old data.
      if (jixfuzz::long_of("FUZZ_OK", 0)) {
        // Element j of the block (fastest first) lands at start + its index.
        for (size_t j = 0; j < m; ++j) {
          // Splits j into one index per dimension and builds the offset in the full array. With
          // dims {4, 3}, start {1, 1}, count {2, 2} and j = 3, the indices are 1 and 1, so at =
          // (1+1)*1 + (1+1)*4 = 10.
          size_t rest = j, at = 0, stride = 1;
          for (size_t r = 0; r < s.dims.size(); ++r) {
            size_t idx = rest % static_cast<size_t>(count[r]);
            rest /= static_cast<size_t>(count[r]);
            at += (static_cast<size_t>(start[r]) + idx) * stride;
            stride *= static_cast<size_t>(s.dims[r]);
          }
          std::memcpy(s.values.data() + at * s.type->size, block.data() + j * s.type->size,
                      static_cast<size_t>(s.type->size));
        }
      }
    }
    sets.push_back(s);
  }
  const int n_attrs = static_cast<int>(in.range(0, 4));
  for (int k = 0; k < n_attrs; ++k) {
    Attribute a;
    // The empty test comes first, so no data set number is drawn from the range 0 to -1.
    a.owner = sets.empty() || in.chance(2) ? "fuzz_sd" : "fuzz_s" + std::to_string(in.range(0, n_sets - 1));
    a.name = "attr" + std::to_string(k);
    if (in.chance(3)) {
      a.text = in.text(40);
      if (a.text.empty()) a.text = "t";
      jixfuzz::set_string("FUZZ_X", a.text);
    } else {
      a.type = &kTypes[in.range(1, 7)];  // INT8 has no JIX type of its own
      const int n = static_cast<int>(in.range(1, 6));
      a.values = draw_values(in, *a.type, static_cast<size_t>(n));
      jixfuzz::set_array("FUZZ_X", a.type->jix, {n}, a.values.data());
    }
    jixfuzz::traced("fuzz_ok = 0 & hdf_sd_attrset, " + a.owner + ", '" + a.name + "', fuzz_x & fuzz_ok = 1");
    if (!jixfuzz::long_of("FUZZ_OK", 0)) mismatch("attribute " + a.name + " refused");
    attrs.push_back(a);
  }
  // The data sets stay open until here because attributes may be set on them; they are released
  // before the file is ended.
  for (int k = 0; k < n_sets; ++k) jixfuzz::traced("hdf_sd_endaccess, fuzz_s" + std::to_string(k));
  jixfuzz::traced("hdf_sd_end, fuzz_sd");

  // ---- Vdatas and an image in an HDF file.
  struct Vdata {
    const NumberType *type;
    // Order is the number of values in one record, so values holds order * records elements, one
    // record after another.
    int order, records;
    std::vector<uint8_t> values;
  };
  std::vector<Vdata> vdatas;
  struct Image {
    const NumberType *type;
    int ncomp, width, height;
    std::vector<uint8_t> values;
  };
  std::vector<Image> images;
  jixfuzz::traced("fuzz_h = hdf_open(fuzz_h_file, /create)");
  const int n_vdatas = static_cast<int>(in.range(0, 2));
  for (int k = 0; k < n_vdatas; ++k) {
    Vdata v;
    v.type = &kTypes[in.range(1, 7)];
    v.order = static_cast<int>(in.range(1, 4));
    v.records = static_cast<int>(in.range(1, 8));
    v.values = draw_values(in, *v.type, static_cast<size_t>(v.order * v.records));
    // A single value per record is passed as a plain vector; otherwise order is the first, fastest
    // dimension, so the values of a record lie together.
    jixfuzz::set_array(
        "FUZZ_X", v.type->jix,
        v.order == 1 ? std::vector<JIX_MEMINT>{v.records} : std::vector<JIX_MEMINT>{v.order, v.records},
        v.values.data());
    // Attaching with -1 makes a new Vdata. Its name carries k, by which the reading half finds it
    // again.
    jixfuzz::traced("fuzz_ok = 0 & fuzz_v = hdf_vd_attach(fuzz_h, -1, /write) & hdf_vd_setinfo, fuzz_v, name='vd" +
                    std::to_string(k) + "' & hdf_vd_define, fuzz_v, 'f', /" + v.type->vd_keyword +
                    ", order=" + std::to_string(v.order) + " & hdf_vd_write, fuzz_v, 'f', fuzz_x & fuzz_ok = 1");
    if (!jixfuzz::long_of("FUZZ_OK", 0)) mismatch("vdata " + std::to_string(k) + " refused");
    jixfuzz::traced("hdf_vd_detach, fuzz_v");
    vdatas.push_back(v);
  }
  if (in.chance(2)) {
    Image g;
    static const int kImageTypes[] = {1, 2, 3, 4};  // UINT8, INT16, UINT16, INT32
    g.type = &kTypes[kImageTypes[in.range(0, 3)]];
    g.ncomp = static_cast<int>(in.range(1, 3));
    g.width = static_cast<int>(in.range(1, 7));
    g.height = static_cast<int>(in.range(2, 7));  // a height of 1 would drop the last dimension
    g.values = draw_values(in, *g.type, static_cast<size_t>(g.ncomp * g.width * g.height));
    jixfuzz::set_array("FUZZ_X", g.type->jix,
                       g.ncomp == 1 ? std::vector<JIX_MEMINT>{g.width, g.height}
                                    : std::vector<JIX_MEMINT>{g.ncomp, g.width, g.height},
                       g.values.data());
    // HDF_GR_WRITEIMAGE is a function with a status, so the flag takes the result of comparing it
    // with 0: a nonzero status counts as a refusal, just like a line that stops early.
    jixfuzz::traced("fuzz_ok = 0 & fuzz_gr = hdf_gr_start(fuzz_h) & fuzz_ri = hdf_gr_create(fuzz_gr, 'img', " +
                    std::to_string(g.ncomp) + ", " + std::to_string(g.type->hdf) + ", 0, [" +
                    std::to_string(g.width) + ", " + std::to_string(g.height) +
                    "]) & fuzz_ok = hdf_gr_writeimage(fuzz_ri, fuzz_x) eq 0");
    if (!jixfuzz::long_of("FUZZ_OK", 0)) mismatch("image refused");
    jixfuzz::traced("hdf_gr_endaccess, fuzz_ri & hdf_gr_end, fuzz_gr");
    images.push_back(g);
  }
  jixfuzz::traced("hdf_close, fuzz_h");

  // ---- Read back through the module.
  jixfuzz::traced("fuzz_sd = hdf_sd_start(fuzz_sd_file, /read)");
  for (size_t k = 0; k < sets.size(); ++k) {
    const DataSet &s = sets[k];
    // fuzz_y is reset first, so a read that fails cannot leave the previous data set's array to be
    // compared.
    jixfuzz::traced("fuzz_y = 0 & fuzz_s = hdf_sd_select(fuzz_sd, hdf_sd_nametoindex(fuzz_sd, '" + s.name +
                    "')) & hdf_sd_getdata, fuzz_s, fuzz_y & hdf_sd_endaccess, fuzz_s");
    JIX_VPTR y = jixfuzz::var("FUZZ_Y");
    // Only type and bytes are compared here; rank and dimensions are checked later by the SD
    // calls.
    if (!y || y->type != s.type->jix || bytes_of(y, s.type->size) != s.values)
      mismatch("data set " + s.name + " through the module");
  }
  for (const Attribute &a : attrs) {
    const std::string owner = a.owner == "fuzz_sd" ? "fuzz_sd" : "fuzz_s";
    // The variables used for writing are closed by now, so the data set is selected again by name:
    // owner "fuzz_s1" loses its first six characters and gives 'set1'.
    const std::string select = a.owner == "fuzz_sd"
                                   ? std::string()
                                   : "fuzz_s = hdf_sd_select(fuzz_sd, hdf_sd_nametoindex(fuzz_sd, 'set" +
                                         a.owner.substr(6) + "')) & ";
    jixfuzz::traced("fuzz_y = 0 & " + select + "hdf_sd_attrinfo, " + owner + ", hdf_sd_attrfind(" + owner + ", '" +
                    a.name + "'), data=fuzz_y");
    if (!select.empty()) jixfuzz::traced("hdf_sd_endaccess, fuzz_s");
    JIX_VPTR y = jixfuzz::var("FUZZ_Y");
    // A text must come back as one string. The count is tested before d is read as a JIX_STRING.
    if (!a.type) {
      JIX_MEMINT n = 0;
      const char *d = jixfuzz::data_of(y, &n);
      if (!y || y->type != JIX_TYP_STRING || n != 1 ||
          jix::string_text(*reinterpret_cast<const JIX_STRING *>(d)) != a.text)
        mismatch("text attribute " + a.name);
    } else if (!y || y->type != a.type->jix || bytes_of(y, a.type->size) != a.values) {
      mismatch("attribute " + a.name);
    }
  }
  jixfuzz::traced("hdf_sd_end, fuzz_sd");
  jixfuzz::traced("fuzz_h = hdf_open(fuzz_h_file, /read)");
  for (size_t k = 0; k < vdatas.size(); ++k) {
    const Vdata &v = vdatas[k];
    jixfuzz::traced("fuzz_y = 0 & fuzz_v = hdf_vd_attach(fuzz_h, hdf_vd_find(fuzz_h, 'vd" + std::to_string(k) +
                    "')) & fuzz_n = hdf_vd_read(fuzz_v, fuzz_y) & hdf_vd_detach, fuzz_v");
    JIX_VPTR y = jixfuzz::var("FUZZ_Y");
    // The record count returned must match too; the default of -1 can never equal it, as 1 to 8
    // records are written.
    if (jixfuzz::long_of("FUZZ_N", -1) != v.records || !y || y->type != v.type->jix ||
        bytes_of(y, v.type->size) != v.values)
      mismatch("vdata " + std::to_string(k));
  }
  for (const Image &g : images) {
    // At most one image is written per input, so index 0 is the one to select.
    jixfuzz::traced(
        "fuzz_y = 0 & fuzz_gr = hdf_gr_start(fuzz_h) & fuzz_ri = hdf_gr_select(fuzz_gr, 0) & "
        "fuzz_n = hdf_gr_readimage(fuzz_ri, fuzz_y) & hdf_gr_endaccess, fuzz_ri & hdf_gr_end, fuzz_gr");
    JIX_VPTR y = jixfuzz::var("FUZZ_Y");
    if (!y || y->type != g.type->jix || bytes_of(y, g.type->size) != g.values) mismatch("image");
  }
  jixfuzz::traced("hdf_close, fuzz_h");

  // ---- The data sets through the library's own calls.
  int32 sd = SDstart(sd_file.c_str(), DFACC_READ);
  if (sd < 0) mismatch("the SD file does not open");
  for (const DataSet &s : sets) {
    // A name that is not found gives a negative index, which SDselect rejects, so the id test
    // below covers both calls.
    int32 index = SDnametoindex(sd, s.name.c_str());
    int32 id = SDselect(sd, index);
    char name[H4_MAX_NC_NAME] = {};
    int32 rank = 0, dims[H4_MAX_VAR_DIMS] = {}, type = 0, n_attrs = 0;
    if (id < 0 || SDgetinfo(id, name, &rank, dims, &type, &n_attrs) < 0)
      mismatch("data set " + s.name + " by SD calls");
    // This comes before the loop, which indexes s.dims by the file's rank. The type test also
    // tells INT8 from UINT8, which the module's own read cannot.
    if (rank != static_cast<int32>(s.dims.size()) || type != s.type->hdf)
      mismatch("data set " + s.name + " rank or type");
    // The SD library lists the slowest dimension first, so the order is reversed: {4, 3} in the
    // language is {3, 4} here. The bytes themselves lie in the same order in both.
    for (int32 r = 0; r < rank; ++r)
      if (dims[r] != s.dims[static_cast<size_t>(rank - 1 - r)]) mismatch("data set " + s.name + " dimensions");
    // Starting at zero with no stride and the full dimensions as edges reads the whole data set.
    // The buffer is sized from the expected values, which fits because type and dimensions were
    // compared above.
    std::vector<int32> start(static_cast<size_t>(rank), 0);
    std::vector<uint8_t> back(s.values.size());
    if (SDreaddata(id, start.data(), nullptr, dims, back.data()) < 0 || back != s.values)
      mismatch("data set " + s.name + " values by SD calls");
    SDendaccess(id);
  }
  SDend(sd);
  jixfuzz::traced("delvar, fuzz_sd, fuzz_s, fuzz_h, fuzz_v, fuzz_x, fuzz_y, fuzz_gr, fuzz_ri, fuzz_n");
  return 0;
}
