// The single-file scientific data routines (DFSD). Beside the HDF library's
// own DFSD settings the module keeps one process-wide state: the number type
// and dimensions of the next data set, the slice dimensions, and the four
// string lengths of DFSD_SETINFO.
//
// Behaviour:
// - OFFSET and COUNT of DFSD_GETSLICE and COUNT of DFSD_PUTSLICE give at most
//   one value per dimension of the state; more than 8 values are refused
//   with the core's dimension-count message.
// - DFSD_PUTSLICE hands the slice's data to the library with the extent as
//   its dimensions: the data are contiguous, so the library never reads past
//   them.
// - The file named in a failing DFSD_PUTSLICE is the one given to
//   DFSD_STARTSLICE.
// - Data, scales and ranges are read as wide as any number type allows and
//   kept only when the data set's elements have the size of the state's
//   type, so a data set of a wider type than the state's is refused (the
//   read's message) instead of overrunning the output.
// - The text buffers of the readers are sized by the longest string length
//   ever set, so a CLEAR that restores the kept lengths to 255 leaves them
//   large enough for what the library still copies.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hdf_common.hpp"
#include "hdf_routines.hpp"

namespace jix_hdf {

namespace {

// The size of each dimension list in this file. Ranks are checked against it before they are
// copied into the state, as in long_list and DFSD_ADDDATA.
constexpr int kDfsdMaxRank = 8;
constexpr int kDefaultLength = 255;

// Later calls depend on what earlier ones left here: the writers convert to type and compare with
// dims, the readers size their outputs from both.
struct DfsdState {
  // An HDF number type; 0 means none was chosen, and state_jix_type then converts to FLOAT.
  int32 type = 0;
  int rank = 0;
  // Fastest dimension first, with entries from rank on left over from earlier calls and without
  // meaning. The HDF library wants the slowest first: a JIX array [10, 20, 30] is {30, 20, 10}
  // there.
  int32 dims[kDfsdMaxRank] = {};        // JIX order
  int32 slice_dims[kDfsdMaxRank] = {};  // HDF order
  // In the order LABEL, UNIT, FORMAT, COORDSYS, the same as kTextMust and the texts arrays below.
  int lengths[4] = {kDefaultLength, kDefaultLength, kDefaultLength, kDefaultLength};
  // Grows but is not lowered by CLEAR; TextBuffers takes its size from it.
  int longest = kDefaultLength;  // the largest length ever given
  std::string slice_file;
};

DfsdState &hdf_dfsd_state() {
  // Built on first use and kept until the process ends, so every routine here sees the same
  // object.
  static DfsdState state;
  return state;
}

// The JIX type that data of the state's type are converted to.
int state_jix_type(int32 type) {
  switch (type) {
    case 0:
    case DFNT_FLOAT32: return JIX_TYP_FLOAT;
    case DFNT_FLOAT64: return JIX_TYP_DOUBLE;
    case DFNT_UINT8: return JIX_TYP_BYTE;
    case DFNT_INT16: return JIX_TYP_INT;
    case DFNT_UINT16: return JIX_TYP_UINT;
    case DFNT_INT32: return JIX_TYP_LONG;
    case DFNT_UINT32: return JIX_TYP_ULONG;
    case DFNT_INT64: return JIX_TYP_LONG64;
    case DFNT_UINT64: return JIX_TYP_ULONG64;
    // Raises and does not return, which is why no return follows the switch.
    default: hdf_raise(JIX_M_HDF_UNSUPPORTED_HDF_DATATYPE, MSG_LONGJMP, static_cast<int>(type));
  }
}

// v converted by the state's type (v itself when it already has that type).
JIX_VPTR hdf_dfsd_convert(JIX_VPTR v) {
  int type = state_jix_type(hdf_dfsd_state().type);
  return v->type == type ? v : JIX_VarTypeConvert(v, type);
}

// The state's type taken from a file's number type.
void take_file_type(int32 nt) { hdf_dfsd_state().type = jix_type_to_hdf(hdf_type_to_jix_bytes(nt)); }

// The JIX type of data read.
int read_type() { return hdf_type_to_jix_bytes(hdf_dfsd_state().type); }

// A converted temporary released on every path.
struct Converted {
  JIX_VPTR original, value;
  explicit Converted(JIX_VPTR v) : original(v), value(hdf_dfsd_convert(v)) {}
  // Not copyable, because two holders of one temporary would both free it.
  Converted(const Converted &) = delete;
  Converted &operator=(const Converted &) = delete;
  ~Converted() { free_converted(value, original); }
  // Valid only while this object lives, since the address may lie inside the temporary.
  void *data() const { return hdf_data_address(value); }
};

// out must have room for the state's rank; callers pass lists of kDfsdMaxRank entries. Rank 3 with
// dims {10, 20, 30} gives {30, 20, 10}.
void reversed_state_dims(int32 *out) {
  DfsdState &s = hdf_dfsd_state();
  for (int i = 0; i < s.rank; i++) out[i] = s.dims[s.rank - 1 - i];
}

void set_state_dims(int rank, const int32 *jix_dims) {
  DfsdState &s = hdf_dfsd_state();
  // The state must be set first, because reversed_state_dims builds the library's list from it.
  // The caller makes sure that rank is at most kDfsdMaxRank.
  s.rank = rank;
  for (int i = 0; i < rank; i++) s.dims[i] = jix_dims[i];
  int32 hdf[kDfsdMaxRank];
  reversed_state_dims(hdf);
  if (DFSDsetdims(rank, hdf) < 0) hdf_raise(JIX_M_HDF_DFSD_SETDIMS, MSG_IO_LONGJMP);
}

// Reads the dimensions of the file's next data set into the state.
void read_file_dims(const std::string &file) {
  intn rank = 0;
  int32 sizes[kDfsdMaxRank] = {};
  // Given the list's capacity, the library does not write past sizes. The state is changed only
  // after this call has succeeded.
  if (DFSDgetdims(file.c_str(), &rank, sizes, kDfsdMaxRank) < 0)
    hdf_raise(JIX_M_HDF_DFSD_GETDIMS, MSG_IO_LONGJMP, file.c_str());
  DfsdState &s = hdf_dfsd_state();
  s.rank = rank;
  // The library's list has the slowest dimension first: {30, 20, 10} becomes dims {10, 20, 30}.
  for (int i = 0; i < rank; i++) s.dims[i] = sizes[rank - 1 - i];
}

// The LONG values of a keyword, at most 8.
std::vector<int32> long_list(JIX_VPTR v) {
  JIX_MEMINT n = var_count(v);
  // Checked before anything is converted or copied, so the lists built from the result fit the
  // arrays of 8.
  if (n > kDfsdMaxRank) raise_badarrdnum();
  JIX_VPTR l = v->type == JIX_TYP_LONG ? v : JIX_VarTypeConvert(v, JIX_TYP_LONG);
  const JIX_LONG *p = static_cast<const JIX_LONG *>(hdf_data_address(l));
  // Copied before the release below, since p may point into the converted temporary.
  std::vector<int32> out(p, p + n);
  free_converted(l, v);
  return out;
}

// Stores values (fastest first) into an HDF-order list of rank entries,
// from the last dimension backwards; at most rank values are used.
void store_backwards(const std::vector<int32> &values, int rank, int32 *list) {
  // With rank 3 and values {5, 6}, list[2] becomes 5, list[1] becomes 6 and list[0] keeps its
  // value. The caller must therefore fill the list with defaults first. Values beyond rank are
  // dropped.
  int n = std::min<int>(static_cast<int>(values.size()), rank);
  for (int i = 0; i < n; i++) list[rank - 1 - i] = values[static_cast<size_t>(i)];
}

// A text keyword's value.
const char *const kTextMust[4] = {"LABEL must be a STRING", "UNIT must be a STRING", "FORMAT must be a STRING",
                                  "COORDSYS must be a STRING"};

// Text buffers for the string readers.
struct TextBuffers {
  std::vector<char> b[4];
  TextBuffers() {
    // One byte more than the longest length, for the terminator: 256 bytes with the default of
    // 255. The size is fixed at construction, so the buffers must be made after any change of the
    // lengths.
    size_t n = static_cast<size_t>(hdf_dfsd_state().longest) + 1;
    for (auto &v : b) v.assign(n, '\0');
  }
  // The search stops before the last byte, so a text that fills its buffer without a terminator
  // still gives a bounded string.
  std::string text(int i) const { return std::string(b[i].data(), strnlen(b[i].data(), b[i].size() - 1)); }
};

JIX_VPTR int_scalar(int value) {
  JIX_VPTR v = JIX_Gettmp();
  v->type = JIX_TYP_INT;
  v->value.i = static_cast<JIX_INT>(value);
  return v;
}

// Reads n elements of elsize bytes into dest through read(buffer). The
// library writes elements of the data set's own number type, whatever the
// state's type is: they land in a buffer wide enough for any type, and only
// elements of the expected size are kept. -1 when the library fails or the
// data set's elements have another size.
constexpr int kWidest = 8;
template <class Read> int read_elements(void *dest, JIX_MEMINT n, int elsize, Read read) {
  std::vector<char> scratch;
  void *buffer = dest;
  // An element of 8 bytes is the widest there is, so such a read goes straight into dest. For a
  // 4-byte state type and n = 10 the scratch buffer has 80 bytes, enough even if the data set
  // turns out to hold FLOAT64.
  if (elsize < kWidest) {
    scratch.assign(static_cast<size_t>(n) * kWidest, '\0');
    buffer = scratch.data();
  }
  if (read(buffer) < 0) return -1;
  int32 nt = 0;
  // Asked after the read, when the library knows the number type of the data set it has just
  // delivered. In the example above a FLOAT64 set has size 8, not 4, so -1 is returned and dest is
  // untouched. Sizes are compared, not types: INT32 data pass for a FLOAT32 state.
  if (DFSDgetNT(&nt) < 0 || DFKNTsize(nt) != elsize) return -1;
  if (buffer != dest) std::memcpy(dest, buffer, static_cast<size_t>(n) * static_cast<size_t>(elsize));
  return 0;
}

// The library declares the name as a non-const char pointer, hence the cast.
intn readref_call(const char *file, uint16 ref) { return DFSDreadref(const_cast<char *>(file), ref); }

// The keywords of one dimension: given to DFSD_DIMSET, returned by DFSD_DIMGET.
struct DimKeywords {
  // The pointers are input values for DFSD_DIMSET and output variables for DFSD_DIMGET; a null one
  // means the keyword was not given.
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR format, label, scale, unit;
};

// The table of DimKeywords, its entries made by KwTable::input or KwTable::output.
KwTable dim_table(KwTable &(KwTable::*entry)(const char *, size_t, int)) {
  using K = DimKeywords;
  // One list of names and offsets serves both directions, so the two tables cannot drift apart.
  // The parentheses around table.*entry are needed because a call binds tighter than the member
  // pointer operator.
  KwTable table;
  (table.*entry)("FORMAT", offsetof(K, format), 1);
  (table.*entry)("LABEL", offsetof(K, label), 1);
  (table.*entry)("SCALE", offsetof(K, scale), 1);
  (table.*entry)("UNIT", offsetof(K, unit), 1);
  return table;
}

}  // namespace

// ---- Settings --------------------------------------------------------------

void hdf_dfsd_setinfo(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    // Entry i goes with kTypes[i] below, and type_at(i) ties a keyword to it: DOUBLE is entry 2
    // and so DFNT_FLOAT64. A change in one of the three must be made in the others.
    int type_flags[9];  // BYTE, DLONG, DOUBLE, DULONG, FLOAT, INT, LONG, UINT, ULONG
    int clear, restart;
    JIX_VPTR caldata, dims, range;
    JIX_VPTR texts[4];  // LABEL, UNIT, FORMAT, COORDSYS
    int len_given[4];
    JIX_LONG len[4];
  };
  jixmod::Keywords<K> kw;
  static const int32 kTypes[9] = {DFNT_UINT8, DFNT_INT64, DFNT_FLOAT64, DFNT_UINT64, DFNT_FLOAT32,
                                  DFNT_INT16, DFNT_INT32, DFNT_UINT16,  DFNT_UINT32};
  // These four give the byte offset of one array element inside K: the offset of the array plus i
  // elements.
  auto type_at = [](int i) { return offsetof(K, type_flags) + sizeof(int) * static_cast<size_t>(i); };
  auto text_at = [](int i) { return offsetof(K, texts) + sizeof(JIX_VPTR) * static_cast<size_t>(i); };
  auto given_at = [](int i) { return offsetof(K, len_given) + sizeof(int) * static_cast<size_t>(i); };
  auto len_at = [](int i) { return offsetof(K, len) + sizeof(JIX_LONG) * static_cast<size_t>(i); };
  static KwTable table = KwTable()
                             .flag("BYTE", type_at(0))
                             .input("CALDATA", offsetof(K, caldata))
                             .flag("CLEAR", offsetof(K, clear))
                             .input("COORDSYS", text_at(3))
                             .input("DIMS", offsetof(K, dims))
                             .flag("DLONG", type_at(1))
                             .flag("DOUBLE", type_at(2))
                             .flag("DULONG", type_at(3))
                             .flag("FLOAT", type_at(4))
                             .input("FORMAT", text_at(2))
                             .flag("INT", type_at(5))
                             .input("LABEL", text_at(0))
                             .value("LEN_COORDSYS", given_at(3), len_at(3))
                             .value("LEN_FORMAT", given_at(2), len_at(2))
                             .value("LEN_LABEL", given_at(0), len_at(0))
                             .value("LEN_UNIT", given_at(1), len_at(1))
                             .flag("LONG", type_at(6))
                             .input("RANGE", offsetof(K, range))
                             .flag("RESTART", offsetof(K, restart))
                             .flag("UINT", type_at(7))
                             .flag("ULONG", type_at(8))
                             .input("UNIT", text_at(1));
  kw.process(argc, argv, argk, table.items());
  DfsdState &s = hdf_dfsd_state();
  // The steps run in a fixed order whatever order the keywords have in the call. CLEAR comes
  // first, so that the other settings of the same call are applied to the cleared state and are
  // not wiped by it.
  if (kw.clear) {
    if (DFSDclear() < 0) hdf_raise(JIX_M_HDF_DFSD_CLEAR, MSG_IO_LONGJMP);
    // The library has gone back to its defaults, so the kept lengths, type and rank follow it. The
    // dims entries may stay, since a rank of 0 means none of them counts.
    std::fill(std::begin(s.lengths), std::end(s.lengths), kDefaultLength);
    s.type = 0;
    s.rank = 0;
  }
  if (kw.restart && DFSDrestart() < 0) hdf_raise(JIX_M_HDF_DFSD_RESTART, MSG_IO_LONGJMP);
  int n_types = 0;
  int32 type = 0;
  for (int i = 0; i < 9; i++)
    if (kw.type_flags[i]) {
      n_types++;
      type = kTypes[i];
    }
  // type holds the last flag found, which is meaningful only when exactly one was set; two flags
  // such as FLOAT and LONG are refused before the state changes.
  if (n_types > 1) hdf_raise(JIX_M_HDF_DFSD_SETINFO_BADTYPE, MSG_LONGJMP);
  if (n_types == 1) {
    // The state and the library must agree on the type. Converted uses the state's copy, so this
    // has to come before RANGE is handled below.
    s.type = type;
    DFSDsetNT(type);
  }
  if (kw.dims) {
    std::vector<int32> dims = long_list(kw.dims);
    // DIMS are given fastest first, as in a JIX array; set_state_dims reverses them for the
    // library. The number of values becomes the rank.
    set_state_dims(static_cast<int>(dims.size()), dims.data());
  }
  if (kw.range) {
    if (!var_is_array(kw.range)) raise_notarray(kw.range);
    if (kw.range->value.arr->n_elts != 2)
      hdf_raise(JIX_M_HDF_DFSD_SETINFO_BADRANGE, MSG_LONGJMP, JIX_VarName(kw.range));
    // Both values are converted to the state's type, because the library reads them as raw
    // elements of the data set's type.
    Converted r(kw.range);
    char *d = static_cast<char *>(r.data());
    // The library takes the maximum first, so element 0 of RANGE is the maximum and element 1 the
    // minimum. For FLOAT the second lies 4 bytes after the first.
    DFSDsetrange(d, d + JIX_TypeSizeFunc(r.value->type));
  }
  if (kw.len_given[0] || kw.len_given[1] || kw.len_given[2] || kw.len_given[3]) {
    // The library takes all four lengths in one call, so the ones not given are sent again with
    // their kept values. After LEN_LABEL=400 the lengths are 400, 255, 255, 255 and longest is
    // 400.
    for (int i = 0; i < 4; i++)
      if (kw.len_given[i]) {
        s.lengths[i] = kw.len[i];
        s.longest = std::max(s.longest, s.lengths[i]);
      }
    if (DFSDsetlengths(s.lengths[0], s.lengths[1], s.lengths[2], s.lengths[3]) < 0)
      hdf_raise(JIX_M_HDF_DFSD_SETLENGTHS, MSG_LONGJMP);
  }
  if (kw.texts[0] || kw.texts[1] || kw.texts[2] || kw.texts[3]) {
    // The library sets the four texts together as well, but they are not kept in the state: texts
    // that were not given are sent as empty strings.
    std::string t[4];
    for (int i = 0; i < 4; i++)
      if (kw.texts[i]) t[i] = hdf_get_string(kw.texts[i], kTextMust[i]);
    if (DFSDsetdatastrs(t[0].c_str(), t[1].c_str(), t[2].c_str(), t[3].c_str()) < 0)
      hdf_raise(JIX_M_HDF_DFSD_SETDATASTRS, MSG_IO_LONGJMP);
  }
  if (kw.caldata) {
    float64 v[4];
    int32 num_type;
    // Checks the CALDATA structure and takes it apart into the four numbers and the number type,
    // in the order DFSDsetcal expects them.
    calibration_values(kw.caldata, JIX_M_HDF_DFSD_SETCAL_BADSTR, v, &num_type);
    if (DFSDsetcal(v[0], v[1], v[2], v[3], num_type) < 0) hdf_raise(JIX_M_HDF_DFSD_SETCAL, MSG_IO_LONGJMP);
  }
}

void hdf_dfsd_dimset(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<DimKeywords> kw;
  static KwTable table = dim_table(&KwTable::input);
  JIX_VPTR plain[1];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  // The JIX dimension counts from 0 with the fastest first, the library's from 1 with the slowest
  // first. With rank 3, dimension 0 becomes 3 and dimension 2 becomes 1. The rank must therefore
  // have been set by an earlier call.
  int dim = hdf_dfsd_state().rank - JIX_LongScalar(plain[0]);
  // The library takes the three texts of a dimension in one call, so giving one of the keywords
  // sends all three.
  if (kw.format || kw.label || kw.unit) {
    std::string label = kw.label ? hdf_get_string(kw.label, kTextMust[0]) : "";
    std::string unit = kw.unit ? hdf_get_string(kw.unit, kTextMust[1]) : "";
    std::string format = kw.format ? hdf_get_string(kw.format, kTextMust[2]) : "";
    if (DFSDsetdimstrs(dim, label.c_str(), unit.c_str(), format.c_str()) < 0)
      hdf_raise(JIX_M_HDF_DFSD_SETDIMSTRS, MSG_IO_LONGJMP);
  }
  if (kw.scale) {
    // The scale has to have the data set's number type, so it is converted like the data.
    Converted scale(kw.scale);
    if (DFSDsetdimscale(dim, static_cast<int32>(var_count(scale.value)), scale.data()) < 0)
      hdf_raise(JIX_M_HDF_DFSD_SETDIMSCALE, MSG_IO_LONGJMP);
  }
}

// ---- Whole data sets ---------------------------------------------------------

void hdf_dfsd_adddata(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    int overwrite, set_dims, set_type;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable()
                             .flag("OVERWRITE", offsetof(K, overwrite))
                             .flag("SET_DIMS", offsetof(K, set_dims))
                             .flag("SET_TYPE", offsetof(K, set_type));
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  std::string file = hdf_get_filename(plain[0], 1);
  JIX_VPTR data = plain[1];
  if (!var_is_array(data)) raise_notarray(data);
  DfsdState &s = hdf_dfsd_state();
  if (kw.set_type) {
    // A STRING is given 0 without asking the mapping, so it shares the refusal of types that have
    // no HDF counterpart.
    int32 t = data->type == JIX_TYP_STRING ? 0 : jix_type_to_hdf(data->type);
    if (t == 0) hdf_raise(JIX_M_HDF_UNSUPPORTED_DATATYPE_NAMED, MSG_LONGJMP, data->type, JIX_VarName(data));
    s.type = t;
    DFSDsetNT(t);
  }
  // Must follow SET_TYPE, because the conversion reads the state's type. With SET_TYPE the state
  // has just taken the data's own type.
  Converted c(data);
  const JIX_ARRAY *a = c.value->value.arr;
  if (kw.set_dims) {
    // Checked before d is filled, since d has room for 8 dimensions.
    if (a->n_dim > kDfsdMaxRank) raise_badarrdnum();
    int32 d[kDfsdMaxRank];
    hdf_dims_to_int32(a->n_dim, a->dim, d);
    set_state_dims(a->n_dim, d);
  }
  // The rank is compared first, so the dimension lists are compared only when they have the same
  // length. After SET_DIMS the two agree by construction; without it the data must fit the
  // dimensions set earlier.
  if (a->n_dim != s.rank || hdf_dims_differ(s.rank, a->dim, s.dims))
    hdf_raise(JIX_M_HDF_DFSD_ADDDATA_DIM_MISMATCH, MSG_LONGJMP, file.c_str(), JIX_VarName(data));
  int32 hdf[kDfsdMaxRank];
  reversed_state_dims(hdf);
  // DFSDputdata starts the file anew, DFSDadddata appends to what is there. Both get the reversed
  // dimensions and the data unchanged, as the memory layout is the same.
  int status = kw.overwrite ? DFSDputdata(file.c_str(), s.rank, hdf, a->data)
                            : DFSDadddata(file.c_str(), s.rank, hdf, a->data);
  if (status < 0) hdf_raise(JIX_M_HDF_DFSD_ADDDATA, MSG_IO_LONGJMP, file.c_str());
}

void hdf_dfsd_getinfo(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR caldata, coordsys, dims, format, hdf_type, label, lastref, nsds, range, type, unit;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable()
                             .output("CALDATA", offsetof(K, caldata))
                             .output("COORDSYS", offsetof(K, coordsys))
                             .output("DIMS", offsetof(K, dims))
                             .output("FORMAT", offsetof(K, format))
                             .output("HDF_TYPE", offsetof(K, hdf_type))
                             .output("LABEL", offsetof(K, label))
                             .output("LASTREF", offsetof(K, lastref))
                             .output("NSDS", offsetof(K, nsds))
                             .output("RANGE", offsetof(K, range))
                             .output("TYPE", offsetof(K, type))
                             .output("UNIT", offsetof(K, unit));
  JIX_VPTR plain[1];
  int n = kw.process(argc, argv, argk, table.items(), 1, plain);
  // All outputs are checked before the library is asked for anything, so a bad one does not leave
  // some keywords stored or the library moved to another data set.
  for (JIX_VPTR v : {kw.caldata, kw.coordsys, kw.dims, kw.format, kw.hdf_type, kw.label, kw.lastref, kw.nsds,
                     kw.range, kw.type, kw.unit})
    if (v) require_named(v);
  // The file name is optional: only DIMS and NSDS need it, the rest describes the library's
  // current data set.
  bool has_file = n > 0;
  std::string file = has_file ? hdf_get_filename(plain[0], 1) : std::string();
  DfsdState &s = hdf_dfsd_state();
  if (kw.dims) {
    if (!has_file) hdf_raise(JIX_M_HDF_NO_FILENAME, MSG_LONGJMP);
    // Done before the other queries because it moves the library to the file's next data set;
    // type, range, texts and calibration asked for in the same call then belong to that one.
    read_file_dims(file);
    // A single dimension is returned as a scalar LONG, not as an array of one element.
    if (s.rank == 1)
      store_long(kw.dims, s.dims[0]);
    else
      store_longs(kw.dims, s.rank, s.dims);
  }
  if (kw.hdf_type || kw.type) {
    int32 nt = 0;
    DFSDgetNT(&nt);
    if (kw.hdf_type) hdf_store_string(hdf_type_name(nt), kw.hdf_type);
    if (kw.type) hdf_store_jix_type_name(kw.type, hdf_type_to_jix_bytes(nt));
    // Asking for a type also changes the state, so RANGE below and later reads use the file's
    // type.
    take_file_type(nt);
  }
  if (kw.range) {
    JIX_VPTR r;
    char *d = JIX_MakeTempVector(read_type(), 2, JIX_ARR_FILL_ZERO, &r);
    const int size = JIX_TypeSizeFunc(r->type);
    // Read as wide as any type; kept when the data set's type has the size.
    char wide[2][kWidest] = {};
    DFSDgetrange(wide[0], wide[1]);
    int32 nt = 0;
    // If the sizes differ, the two values stay 0 instead of holding parts of wider numbers.
    // DFSDgetrange delivers the maximum first, the order DFSD_SETINFO takes.
    if (DFSDgetNT(&nt) >= 0 && DFKNTsize(nt) == size) {
      std::memcpy(d, wide[0], static_cast<size_t>(size));
      std::memcpy(d + size, wide[1], static_cast<size_t>(size));
    }
    store_value(kw.range, r);
  }
  // The order of the library's arguments, which is also that of the buffers, so index i stands for
  // the same text in both.
  JIX_VPTR texts[4] = {kw.label, kw.unit, kw.format, kw.coordsys};
  if (texts[0] || texts[1] || texts[2] || texts[3]) {
    TextBuffers b;
    if (DFSDgetdatastrs(b.b[0].data(), b.b[1].data(), b.b[2].data(), b.b[3].data()) < 0)
      hdf_raise(JIX_M_HDF_DFSD_GETDATASTRS, MSG_IO_LONGJMP);
    for (int i = 0; i < 4; i++)
      if (texts[i]) hdf_store_string(b.text(i), texts[i]);
  }
  if (kw.nsds) {
    if (!has_file) hdf_raise(JIX_M_HDF_NO_FILENAME, MSG_LONGJMP);
    // The count is stored as the library returns it, so a failure shows as a negative number and
    // not as a message.
    store_value(kw.nsds, int_scalar(DFSDndatasets(const_cast<char *>(file.c_str()))));
  }
  if (kw.lastref) store_value(kw.lastref, int_scalar(DFSDlastref()));
  if (kw.caldata) {
    float64 v[4] = {};
    int32 num_type = 0;
    if (DFSDgetcal(&v[0], &v[1], &v[2], &v[3], &num_type) < 0) hdf_raise(JIX_M_HDF_DFSD_GETCAL, MSG_IO_LONGJMP);
    store_value(kw.caldata, calibration_value(v, num_type, true));
  }
}

void hdf_dfsd_dimget(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<DimKeywords> kw;
  static KwTable table = dim_table(&KwTable::output);
  JIX_VPTR plain[1];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  DfsdState &s = hdf_dfsd_state();
  JIX_LONG number = JIX_LongScalar(plain[0]);
  int dim = s.rank - number;
  // Tested here because number also indexes the state's dims below. With rank 3, number 3 gives
  // dim 0 and number -1 gives dim 4; both are refused. With rank 0 every number is refused.
  if (dim < 1 || dim > s.rank) hdf_raise(JIX_M_HDF_DFSD_DIMGET_BADDIM, MSG_LONGJMP, static_cast<int>(number));
  JIX_VPTR texts[3] = {kw.label, kw.unit, kw.format};
  if (texts[0] || texts[1] || texts[2]) {
    TextBuffers b;
    if (DFSDgetdimstrs(dim, b.b[0].data(), b.b[1].data(), b.b[2].data()) < 0)
      hdf_raise(JIX_M_HDF_DFSD_GETDIMSTRS, MSG_IO_LONGJMP);
    for (int i = 0; i < 3; i++)
      if (texts[i]) hdf_store_string(b.text(i), texts[i]);
  }
  if (kw.scale) {
    require_named(kw.scale);
    // Taken from the state, so the dimensions must have been read or set before. number is in JIX
    // order like dims, while dim is the library's number for the same dimension.
    int32 size = s.dims[number];
    JIX_VPTR v;
    char *d = JIX_MakeTempVector(read_type(), size, JIX_ARR_FILL_ZERO, &v);
    if (read_elements(d, size, JIX_TypeSizeFunc(v->type), [&](void *b) { return DFSDgetdimscale(dim, size, b); }) <
        0) {
      JIX_Deltmp(v);
      hdf_raise(JIX_M_HDF_DFSD_GETDIMSCALE, MSG_IO_LONGJMP);
    }
    store_value(kw.scale, v);
  }
}

void hdf_dfsd_getdata(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    int get_dims, get_type;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable().flag("GET_DIMS", offsetof(K, get_dims)).flag("GET_TYPE", offsetof(K, get_type));
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  std::string file = hdf_get_filename(plain[0], 1);
  JIX_VPTR out = plain[1];
  require_named(out);
  // Dimensions before type: reading the dimensions moves the library to the next data set, and
  // DFSDgetNT then reports the type of that one. Without the two keywords the state of earlier
  // calls decides the output's type and shape.
  if (kw.get_dims) read_file_dims(file);
  if (kw.get_type) {
    int32 nt = 0;
    DFSDgetNT(&nt);
    take_file_type(nt);
  }
  DfsdState &s = hdf_dfsd_state();
  int type = read_type();
  void *data;
  JIX_VPTR temp = nullptr;
  // An output that already has the right type and shape is filled in place, which saves an
  // allocation. The rank test comes before hdf_dims_differ, which compares s.rank entries.
  if (out->type == type && var_is_array(out) && out->value.arr->n_dim == s.rank &&
      !hdf_dims_differ(s.rank, out->value.arr->dim, s.dims)) {
    data = out->value.arr->data;
  } else {
    // The old value is replaced before the new array is made, so a failed read leaves the scalar
    // -1 in the output.
    store_long(out, -1);
    data = hdf_make_temp_array(type, s.rank, s.dims, JIX_ARR_FILL_NONE, &temp);
  }
  int32 hdf[kDfsdMaxRank];
  reversed_state_dims(hdf);
  JIX_MEMINT n = 1;
  // The element count of the whole data set, which read_elements needs for the size of its buffer.
  // Dimensions {10, 20} make 200.
  for (int i = 0; i < s.rank; i++) n *= s.dims[i];
  if (read_elements(data, n, JIX_TypeSizeFunc(type),
                    [&](void *b) { return DFSDgetdata(file.c_str(), s.rank, hdf, b); }) < 0) {
    if (temp) JIX_Deltmp(temp);
    hdf_raise(JIX_M_HDF_DFSD_GETDATA, MSG_IO_LONGJMP, file.c_str());
  }
  if (temp) store_value(out, temp);
}

void hdf_dfsd_readref(int, JIX_VPTR argv[], char *) {
  std::string file = hdf_get_filename(argv[0], 1);
  int32 ref = JIX_LongScalar(argv[1]);
  // Positions the library, so that the data set with this reference is the one the next read
  // delivers.
  if (readref_call(file.c_str(), static_cast<uint16>(ref)) < 0)
    hdf_raise(JIX_M_HDF_DFSD_REFNO_NOT_FOUND, MSG_IO_LONGJMP, static_cast<int>(ref), JIX_VarName(argv[1]),
              file.c_str());
}

// ---- Slices ------------------------------------------------------------------

void hdf_dfsd_startslice(int, JIX_VPTR argv[], char *) {
  std::string file = hdf_get_filename(argv[0], 1);
  if (DFSDstartslice(file.c_str()) < 0) hdf_raise(JIX_M_HDF_DFSD_STARTSLICE, MSG_IO_LONGJMP, JIX_VarName(argv[0]));
  // Recorded only after the library has accepted the start; DFSD_ENDSLICE removes the entry again.
  hdf_note_open(kDfsdSliceId, 0, kOpenDfsdSlice);
  DfsdState &s = hdf_dfsd_state();
  reversed_state_dims(s.slice_dims);
  // Kept because DFSD_PUTSLICE gets no file name, yet its failure message must show one.
  s.slice_file = file;
}

void hdf_dfsd_putslice(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR count;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable().input("COUNT", offsetof(K, count));
  JIX_VPTR plain[1];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  DfsdState &s = hdf_dfsd_state();
  int32 extent[kDfsdMaxRank];
  // Dimensions that neither COUNT nor the data's shape covers have an extent of 1. A scalar
  // without COUNT is therefore written as one element.
  std::fill(std::begin(extent), std::end(extent), 1);
  Converted c(plain[0]);
  JIX_MEMINT n = var_count(c.value);
  if (kw.count) {
    // With rank 3, COUNT=[10, 5] gives the extent {1, 5, 10}.
    store_backwards(long_list(kw.count), s.rank, extent);
    int64_t product = 1;
    for (int i = 0; i < s.rank; i++) product *= extent[i];
    // The data may have more elements than the extent but not fewer, because the library would
    // read past their end. The extent {1, 5, 10} needs 50 elements. The product is formed in 64
    // bits, wider than the factors.
    if (n < product) hdf_raise(JIX_M_HDF_DFSD_PUTSLICE_MISMATCH, MSG_LONGJMP);
  } else if (var_is_array(c.value)) {
    const JIX_ARRAY *a = c.value->value.arr;
    // An array of fewer dimensions than the state is fine, its missing slow ones count as 1. One
    // with more could not be placed and is refused.
    if (a->n_dim > s.rank) hdf_raise(JIX_M_HDF_DFSD_PUTSLICE_TOOMUCH, MSG_LONGJMP, JIX_VarName(plain[0]));
    std::vector<int32> dims(static_cast<size_t>(a->n_dim));
    hdf_dims_to_int32(a->n_dim, a->dim, dims.data());
    store_backwards(dims, s.rank, extent);
  }
  // The data are contiguous in the extent's shape.
  if (DFSDputslice(extent, c.data(), extent) < 0)
    hdf_raise(JIX_M_HDF_DFSD_PUTSLICE, MSG_IO_LONGJMP, s.slice_file.c_str());
}

void hdf_dfsd_endslice(int, JIX_VPTR[], char *) {
  // Removed before the library call, so the entry is gone even when ending the slice fails.
  hdf_attach_remove(kDfsdSliceId, kOpenDfsdSlice);
  if (DFSDendslice() < 0) hdf_raise(JIX_M_HDF_DFSD_ENDSLICE, MSG_IO_LONGJMP);
}

void hdf_dfsd_getslice(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR count, offset;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable().input("COUNT", offsetof(K, count)).input("OFFSET", offsetof(K, offset));
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  std::string file = hdf_get_filename(plain[0], 1);
  JIX_VPTR out = plain[1];
  require_named(out);
  DfsdState &s = hdf_dfsd_state();
  // start is zeroed, so dimensions that OFFSET leaves out begin at their first element.
  int32 sizes[kDfsdMaxRank], start[kDfsdMaxRank] = {}, extent[kDfsdMaxRank];
  reversed_state_dims(sizes);
  if (kw.offset) store_backwards(long_list(kw.offset), s.rank, start);
  // The default extent runs from the offset to the end of each dimension, so it has to be computed
  // after OFFSET and before COUNT. With sizes {30, 20} and OFFSET=[5], start is {0, 5} and extent
  // {30, 15}; COUNT=[4] then makes it {30, 4}.
  for (int i = 0; i < s.rank; i++) extent[i] = sizes[i] - start[i];
  if (kw.count) store_backwards(long_list(kw.count), s.rank, extent);
  int32 jix_dims[kDfsdMaxRank], first[kDfsdMaxRank];
  // The output array takes the extent in JIX order, {30, 4} becoming [4, 30]. The library counts
  // positions from 1, so the offsets {0, 5} are passed as {1, 6}.
  for (int i = 0; i < s.rank; i++) {
    jix_dims[i] = extent[s.rank - 1 - i];
    first[i] = start[i] + 1;
  }
  JIX_VPTR temp;
  void *data = hdf_make_temp_array(read_type(), s.rank, jix_dims, JIX_ARR_FILL_NONE, &temp);
  // Taken from the array just made, so the count given to read_elements matches its size.
  JIX_MEMINT n = temp->value.arr->n_elts;
  if (read_elements(data, n, JIX_TypeSizeFunc(temp->type),
                    [&](void *b) { return DFSDgetslice(file.c_str(), first, extent, b, extent); }) < 0) {
    JIX_Deltmp(temp);
    hdf_raise(JIX_M_HDF_DFSD_GETSLICE, MSG_IO_LONGJMP, file.c_str());
  }
  // The output variable is changed only here, so a failed read leaves its old value.
  store_value(out, temp);
}

}  // namespace jix_hdf
