// The HDF-EOS routines shared by swaths, grids and points: the argument
// conventions, the dimension-list reversal, files, structures and their
// attributes, and the EH utilities.
//
// Every EOS routine is a function that returns the library's result (−1 on
// failure) instead of raising a message; outputs are preset to zero before
// the library is called and keep that zero when the routine stops early.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// clang-format off
#include "hdf_common.hpp"  // HDF4's types, which the HDF-EOS2 header needs first
#include "HdfEosDef.h"
// clang-format on
#include "hdf_eos.hpp"
#include "hdf_routines.hpp"

// The grid's file, SD and vgroup ids: exported by the HDF-EOS library,
// though its header does not declare it.
extern "C" intn GDchkgdid(int32, char *, int32 *, int32 *, int32 *);

namespace jix_hdf {

// ---- Argument conventions ----------------------------------------------------

int32 eos_id(JIX_VPTR v) {
  // The array test comes before the type test, so an array of strings is reported as an array.
  // JIX_LongScalar is reached only by a scalar that is not a string, so a text such as "12" is
  // refused and not converted into an identifier.
  if (var_is_array(v)) raise_notscalar(v);
  if (v->type == JIX_TYP_STRING) raise_nostring(v);
  return JIX_LongScalar(v);
}

// eos_sound_id gives FAIL for an id whose structure must not be used. Callers pass that value on
// to the library in place of the id, so they need no test of their own and the refusal comes back
// as an ordinary −1 status.
int32 eos_structure_id(JIX_VPTR v) { return eos_sound_id(eos_id(v)); }

// The name comes back as a string of its own, which lets callers hand name.data() to library calls
// that take a non-const char pointer without exposing the caller's variable to them.
std::string eos_name(JIX_VPTR v) {
  if (var_is_array(v)) raise_notscalar(v);
  if (v->type != JIX_TYP_STRING) raise_reqstr(v);
  return hdf_get_string(v, "Supplied variable name must be a STRING");
}

// The variable is checked before it is written: an output must be a named variable, since a value
// stored into an expression would be lost. Calling this ahead of the library call is what gives an
// early return its zero of the right type.
void eos_preset(JIX_VPTR v, int type) {
  require_named(v);
  JIX_StoreScalarZero(v, type);
}

namespace {

// The table is a function-local static, so it is built once, on the first call, and then shared by
// the routines that take LENGTH. The offset ties the keyword to the field of LengthKeywords that
// receives it.
KwTable &length_table() {
  static KwTable table = KwTable().output("LENGTH", offsetof(LengthKeywords, length));
  return table;
}

}  // namespace

// The caller owns kw because the returned variable comes out of it and is still written after this
// function ends. The result is null when LENGTH was not given, so each use has to test it first.
JIX_VPTR eos_length_keyword(int argc, JIX_VPTR argv[], char *argk, JIX_VPTR plain[],
                            jixmod::Keywords<LengthKeywords> &kw) {
  kw.process(argc, argv, argk, length_table().items(), 1, plain);
  return kw.length;
}

// ---- Dimension order ---------------------------------------------------------

void eos_reverse_ints(int n, const int32 *src, int32 *dst) {
  // The source and destination must be different arrays. Reversing {1,2,3} in place would
  // overwrite the first element before it is read for the last one and give {3,2,3}. With n at 0
  // nothing is written.
  for (int i = 0; i < n; i++) dst[i] = src[n - 1 - i];
}

std::string eos_reverse_dimlist(const std::string &list) {
  // A list outside the limits would not fit the library's own name buffers.
  std::vector<std::string> names;
  // One flag gathers the refusals, so the overlong list, the overlong name and the excess name all
  // end in the same message below. A list that is too long skips the loop entirely.
  bool bad = list.size() > kEosMaxDimList;
  size_t i = 0;
  // Commas and blanks both separate names and runs of them count as one separator, so "XDim,
  // YDim,,Bands" holds three names. With the reversal below it becomes "Bands,YDim,XDim".
  while (!bad && i < list.size()) {
    while (i < list.size() && (list[i] == ',' || list[i] == ' ')) i++;
    size_t j = i;
    while (j < list.size() && list[j] != ',' && list[j] != ' ') j++;
    if (j > i) {
      // The count is tested before the new name is added, so a list of exactly kEosMaxRank names
      // passes and the next one sets bad. The loop condition then stops the scan.
      if (j - i > kEosMaxDimName || names.size() == kEosMaxRank) bad = true;
      names.emplace_back(list, i, j - i);
    }
    i = j;
  }
  // An empty list, or one made up of separators alone, is refused together with the lists that are
  // too long: a field needs at least one dimension.
  if (bad || names.empty()) hdf_raise(JIX_M_HDF_EOS_BADDIMLIST, MSG_LONGJMP, list.c_str());
  std::string out;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!out.empty()) out += ',';
    out += *it;
  }
  return out;
}

// Unlike the scan in eos_reverse_dimlist, this split keeps empty names and blanks: "a,,b" gives
// "a", "" and "b", and an empty list gives one empty name. The result therefore has one name more
// than the list has commas.
std::vector<std::string> eos_split_commas(const std::string &list) {
  std::vector<std::string> names;
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    names.emplace_back(list, start, comma == std::string::npos ? std::string::npos : comma - start);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return names;
}

std::string eos_reverse_dimlist_out(const std::string &list, int n) {
  std::vector<std::string> names = eos_split_commas(list);
  // The library's list must hold at least as many names as the field has dimensions, or names and
  // sizes could not be matched up. A list with more names than n is accepted and reversed whole.
  if (list.size() > kEosMaxDimList || static_cast<int>(names.size()) < n)
    hdf_raise(JIX_M_HDF_EOS_BADDIMLIST, MSG_LONGJMP, list.c_str());
  std::string out;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    // The separator depends on the position and not on whether out is empty, so an empty last name
    // still gets its comma: "a,b," becomes ",b,a". Testing out.empty() as eos_reverse_dimlist does
    // would drop it.
    if (it != names.rbegin()) out += ',';
    out += *it;
  }
  return out;
}

// The dims, start, stride and edge arrays run in the same order, while counts enters only through
// its product and may run in the other one, as it does for the data of eos_writefield. A null
// start or stride skips its test; edge must be present.
bool eos_check_subset(int n, const int32 *dims, const int32 *start, const int32 *stride, const int32 *edge,
                      const JIX_MEMINT *counts) {
  // The products are formed in 64 bits, the edges' saturating, so that
  // large edges cannot wrap past the check.
  constexpr int64_t kHuge = int64_t{1} << 62;
  int64_t have = 1, want = 1;
  for (int i = 0; i < n; i++) {
    if (start && (start[i] < 0 || start[i] >= dims[i])) return false;
    // A stride of 0 makes the HDF-EOS library read past a buffer of its
    // own: it is refused like a negative one.
    if (stride && stride[i] < 1) return false;
    // Refusing edges below 1 here also protects the division two lines on, which needs a divisor
    // that is not zero.
    if (edge[i] < 1) return false;
    have *= static_cast<int64_t>(counts[i]);
    // The test divides first so the product itself cannot overflow. Four edges of 65536 reach 2^48
    // after three steps; that is above 2^62 / 2^16 = 2^46, so want becomes 2^62, where a plain
    // product would have wrapped to 0 and passed.
    want = want > kHuge / edge[i] ? kHuge : want * edge[i];
  }
  // The buffer may be larger than the subset but not smaller: edges {10,5} need 50 elements, so
  // counts with a product of 60 pass and counts with a product of 40 fail.
  return have >= want;
}

bool eos_check_subset32(int n, const int32 *dims, const int32 *start, const int32 *stride, const int32 *edge,
                        const int32 *counts) {
  // The counts are widened to the element type that eos_check_subset takes. Both the loop and the
  // rank passed on stop at kEosMaxRank, the size of this array.
  JIX_MEMINT c[kEosMaxRank];
  for (int i = 0; i < n && i < kEosMaxRank; i++) c[i] = counts[i];
  return eos_check_subset(std::min(n, kEosMaxRank), dims, start, stride, edge, c);
}

namespace {

// The three interfaces, as the tables of the shared routines see them.
struct EosInterface {
  // The call types are those of the grid and point functions. A function pointer with const
  // parameters does not convert to them, so the swath calls that differ go through the small
  // wrappers below.
  int32 (*open)(char *, intn);
  intn (*close)(int32);
  int32 (*attach)(int32, char *);
  intn (*detach)(int32);
  int32 (*inq)(char *, char *, int32 *);
  intn (*attrinfo)(int32, char *, int32 *, int32 *);
  int32 (*inqattrs)(int32, char *, int32 *);
  intn (*readattr)(int32, char *, VOIDP);
  intn (*writeattr)(int32, char *, int32, int32, VOIDP);
  int read_preset;  // the JIX type READATTR presets its output to
  const char *kind;
  // The two kinds keep files and structures of the three interfaces apart in the registry.
  // hdf_eos_close_entry finds the right table by comparing an entry's kind with both of them.
  int file_kind, object_kind;  // in the registry of open identifiers
};

// The swath calls take const texts; the grid and point calls do not.
int32 sw_open(char *f, intn a) { return SWopen(f, a); }
int32 sw_attach(int32 f, char *n) { return SWattach(f, n); }
// Creation is not part of EosInterface, because making a grid takes its size and corners as well.
// This wrapper is passed to eos_attach directly.
int32 sw_create(int32 f, char *n) { return SWcreate(f, n); }
int32 sw_inq(char *file, char *list, int32 *len) { return SWinqswath(file, list, len); }
intn sw_attrinfo(int32 id, char *n, int32 *nt, int32 *c) { return SWattrinfo(id, n, nt, c); }
intn sw_readattr(int32 id, char *n, VOIDP d) { return SWreadattr(id, n, d); }
intn sw_writeattr(int32 id, char *n, int32 nt, int32 c, VOIDP d) { return SWwriteattr(id, n, nt, c, d); }

// The rows are filled by position, so a member added to EosInterface must be added at the same
// place in all three tables. Members of the same function type, such as close and detach, could be
// swapped without a compile error.
const EosInterface kSwath{sw_open,     SWclose,      sw_attach,    SWdetach, sw_inq,      sw_attrinfo, SWinqattrs,
                          sw_readattr, sw_writeattr, JIX_TYP_BYTE, "swath",  kOpenSwFile, kOpenSwath};
const EosInterface kGrid{GDopen,     GDclose,     GDattach,     GDdetach, GDinqgrid,   GDattrinfo, GDinqattrs,
                         GDreadattr, GDwriteattr, JIX_TYP_LONG, "grid",   kOpenGdFile, kOpenGrid};
const EosInterface kPoint{PTopen,     PTclose,     PTattach,     PTdetach, PTinqpoint,  PTattrinfo, PTinqattrs,
                          PTreadattr, PTwriteattr, JIX_TYP_LONG, "point",  kOpenPtFile, kOpenPoint};

struct OpenKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int create, rdwr, read;
};

// One body serves the three open routines; api decides which library function runs and under which
// kind the file is registered. The keyword table is static and shared by them, as their keywords
// are the same.
JIX_VPTR eos_open(int argc, JIX_VPTR argv[], char *argk, const EosInterface &api) {
  jixmod::Keywords<OpenKeywords> kw;
  using K = OpenKeywords;
  static KwTable table =
      KwTable().flag("CREATE", offsetof(K, create)).flag("RDWR", offsetof(K, rdwr)).flag("READ", offsetof(K, read));
  JIX_VPTR plain[1];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  // Each flag is reduced to 0 or 1 before the sum, so CREATE=5 counts once. Two or more set flags
  // raise; with none set the access falls through to DFACC_READ.
  if ((kw.create != 0) + (kw.rdwr != 0) + (kw.read != 0) > 1) hdf_raise(JIX_M_HDF_EXCLUSIVE_KEYWORDS, MSG_LONGJMP);
  intn access = kw.create ? DFACC_CREATE : kw.rdwr ? DFACC_RDWR : DFACC_READ;
  std::string name = eos_name(plain[0]);
  // A damaged file fails as a file the library cannot open.
  int32 fid = access != DFACC_CREATE && hdf_file_damaged(name.c_str()) ? -1 : eos_open_file(name, access, api.open);
  // A file is its own owner in the registry, hence fid twice; eos_attach records a structure with
  // the file's id in the second place. The call is made for a failed open too, with −1 as the id.
  hdf_note_open(fid, fid, api.file_kind);
  return JIX_GettmpLong(fid);
}

// A structure is created in, or attached from, a file whose metadata holds
// together (and holds it, when attached).
JIX_VPTR eos_attach(JIX_VPTR argv[], int32 (*call)(int32, char *), int kind, bool create) {
  int32 fid = JIX_LongScalar(argv[0]);
  // The name must be a string object that outlives the call: its address goes into the soundness
  // check, its buffer to the library, and its text to eos_note_structure afterwards.
  std::string name = eos_name(argv[1]);
  // When a structure is created the check gets no name, since the file cannot be expected to hold
  // it yet. If the metadata does not hold together, the library is not called and FAIL takes the
  // place of the id.
  int32 id = eos_metadata_sound(fid, kind, create ? nullptr : &name) ? call(fid, name.data()) : FAIL;
  hdf_note_open(id, fid, kind);
  eos_note_structure(id, name);
  return JIX_GettmpLong(id);
}

// The close and detach routines: what closed leaves the registry.
JIX_VPTR eos_close(JIX_VPTR arg, const EosInterface &api) {
  int32 fid = JIX_LongScalar(arg);
  intn status = eos_close_file(fid, api.close);
  // The entries are removed when the close succeeded, and also when the registry has no file for
  // this id under this kind. A close that failed on a registered file keeps its entries, so the
  // file can still be closed later.
  if (status != FAIL || hdf_open_file_of(fid, api.file_kind) == FAIL) hdf_eos_remove_file(fid);
  return JIX_GettmpLong(status);
}
// A structure whose metadata no longer holds together is not detached
// (the library would parse it) and is let go: the program's end does not
// detach it either.
JIX_VPTR eos_detach(JIX_VPTR arg, const EosInterface &api) {
  int32 id = eos_id(arg);
  // The soundness and the owning file are looked up before the detach, while the id still refers
  // to an attached structure. Asked afterwards, the library could no longer tell.
  const bool sound = eos_sound_id(id) != FAIL;
  const int32 file = eos_file_of(id);
  intn status = FAIL;
  if (sound) {
    // The watch lives only in this block, so its destructor runs right after the detach and before
    // the status is weighed and the file is checked below.
    EosWriteWatch watch(id);
    status = api.detach(id);
  }
  // A structure that is let go without a detach is removed like a detached one, together with its
  // regions and periods. If a sound structure fails to detach, both records stay so that another
  // attempt can be made.
  if (status != FAIL || !sound) {
    hdf_attach_remove(id, api.object_kind);
    eos_forget_selections(api.object_kind, id);
  }
  // The structure's writes into a file being updated: what failed is not
  // kept, and the detach says so.
  if (status != FAIL && !eos_update_sound(file, eos_structure_name(id) + " in ")) status = FAIL;
  return JIX_GettmpLong(status);
}

// The list routines: query(list, &len) is the library call for a file name
// or a structure id. A failed first query raises for points and returns −1
// (outputs at their presets) for the others.
template <class Query>
JIX_VPTR eos_list(JIX_VPTR list_out, JIX_VPTR length, bool raise_on_fail, const char *what, Query query) {
  // The presets precede the query so that a failing query leaves a zero in the list variable.
  // LENGTH is only checked for being a named variable here and keeps its old value when the first
  // query fails.
  eos_preset(list_out, JIX_TYP_BYTE);
  if (length) require_named(length);
  int32 len = 0;  // the library leaves it unset when it fails
  // Two calls are needed: with a null list the library reports just the count and the length, and
  // the second call fills a buffer of that size.
  int32 n = query(nullptr, &len);
  if (n < 0 || len < 0) {
    if (raise_on_fail) hdf_raise(JIX_M_HDF_DFEOS_BADINFO, MSG_LONGJMP, what);
    return JIX_GettmpLong(-1);
  }
  if (len == 0) {
    n = 0;
    hdf_store_string("", list_out);
  } else {
    // One byte more than the reported length leaves room for the terminator. For a length of 11
    // the buffer has 12 bytes and the terminator goes to index 11.
    std::vector<char> buf(static_cast<size_t>(len) + 1, '\0');
    n = query(buf.data(), &len);
    // The second query may change len, so the index is clamped to the buffer at both ends: a
    // larger value lands on the last byte and a negative one on the first.
    buf[static_cast<size_t>(std::max<int32>(0, std::min<int32>(len, static_cast<int32>(buf.size()) - 1)))] = '\0';
    hdf_store_string(buf.data(), list_out);
  }
  if (length) store_long(length, len);
  return JIX_GettmpLong(n);
}

JIX_VPTR eos_inq(int argc, JIX_VPTR argv[], char *argk, const EosInterface &api, bool raise_on_fail) {
  JIX_VPTR plain[2];
  jixmod::Keywords<LengthKeywords> kw;
  JIX_VPTR length = eos_length_keyword(argc, argv, argk, plain, kw);
  std::string file = eos_name(plain[0]);
  // A damaged file answers the query with −1 without reaching the library and so takes the same
  // path as a failed call: a message for points and a status of −1 for swaths and grids.
  return eos_list(plain[1], length, raise_on_fail, api.kind, [&](char *list, int32 *len) {
    return hdf_file_damaged(file.c_str()) ? -1 : api.inq(file.data(), list, len);
  });
}

JIX_VPTR eos_inqattrs(int argc, JIX_VPTR argv[], char *argk, const EosInterface &api, bool raise_on_fail) {
  JIX_VPTR plain[2];
  jixmod::Keywords<LengthKeywords> kw;
  // The keywords are sorted out first because that step fills plain; the id and the output
  // variable are read from plain, not from argv, whose positions shift when keywords are present.
  JIX_VPTR length = eos_length_keyword(argc, argv, argk, plain, kw);
  int32 id = eos_structure_id(plain[0]);
  return eos_list(plain[1], length, raise_on_fail, "attribute",
                  [&](char *list, int32 *len) { return api.inqattrs(id, list, len); });
}

JIX_VPTR eos_attrinfo(JIX_VPTR argv[], const EosInterface &api) {
  int32 id = eos_structure_id(argv[0]);
  std::string name = eos_name(argv[1]);
  eos_preset(argv[2], JIX_TYP_LONG);
  eos_preset(argv[3], JIX_TYP_LONG);
  int32 nt = 0, count = 0;
  intn status = api.attrinfo(id, name.data(), &nt, &count);
  // The outputs are written only on success; otherwise the type and the count both stay at the
  // LONG zero of the presets.
  if (status >= 0) {
    store_long(argv[2], nt);
    store_long(argv[3], count);
  }
  return JIX_GettmpLong(status);
}

// Bytes per element for the types eos_data_type can yield here. Types without a case of their own,
// such as LONG and FLOAT, count as 4 bytes.
int element_size(int jix_type) {
  switch (jix_type) {
    case JIX_TYP_BYTE: return 1;
    case JIX_TYP_INT:
    case JIX_TYP_UINT: return 2;
    case JIX_TYP_DOUBLE:
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: return 8;
    default: return 4;
  }
}

JIX_VPTR eos_readattr(JIX_VPTR argv[], const EosInterface &api) {
  int32 id = eos_structure_id(argv[0]);
  std::string name = eos_name(argv[1]);
  eos_preset(argv[2], api.read_preset);
  int32 nt = 0, bytes = 0;
  // The library reports the attribute's size in bytes, not in elements, so it has to be divided by
  // the element size before the array can be made. A failure here leaves the output at its preset.
  if (api.attrinfo(id, name.data(), &nt, &bytes) < 0) return JIX_GettmpLong(-1);
  int type = eos_data_type(nt);
  bool text = nt == DFNT_CHAR8 || nt == DFNT_UCHAR8;
  // Sixteen bytes of a DOUBLE attribute make 16 / 8 = 2 elements. The lower bound of 1 covers an
  // attribute reported as empty, for which a vector of no elements could not be made.
  JIX_MEMINT n = std::max<JIX_MEMINT>(1, bytes / element_size(type));
  JIX_VPTR v;
  char *data = JIX_MakeTempVector(type, n, JIX_ARR_FILL_ZERO, &v);
  intn status = api.readattr(id, name.data(), data);
  // Text is read as bytes and turned into a string afterwards, so the library writes into plain
  // array memory. The byte vector is deleted once the string has replaced it.
  if (text) {
    JIX_VPTR s = JIX_CvtByteToString(v);
    JIX_Deltmp(v);
    v = s;
  }
  // The variable is stored whatever the read returned, so after a failed read the caller finds the
  // zero-filled vector, or the string made from it, together with the failing status.
  store_value(argv[2], v);
  return JIX_GettmpLong(status);
}

struct WriteAttrKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int count_given;
  JIX_LONG count;
  int type_given;
  JIX_LONG hdf_type;
};

JIX_VPTR eos_writeattr(int argc, JIX_VPTR argv[], char *argk, const EosInterface &api) {
  jixmod::Keywords<WriteAttrKeywords> kw;
  using K = WriteAttrKeywords;
  static KwTable table = KwTable()
                             .value("COUNT", offsetof(K, count_given), offsetof(K, count))
                             .value("HDF_TYPE", offsetof(K, type_given), offsetof(K, hdf_type));
  JIX_VPTR plain[3];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  int32 id = eos_structure_id(plain[0]);
  std::string name = eos_name(plain[1]);
  JIX_VPTR data = plain[2];
  int32 nt;
  int type;
  // The value is tested and not the given flag, so HDF_TYPE=0 acts as if the keyword were absent
  // and the number type follows from the data.
  if (kw.hdf_type) {
    nt = static_cast<int32>(kw.hdf_type);
    type = hdf_type_to_jix(nt);
  } else {
    nt = jix_type_to_hdf(data->type);
    type = data->type;
  }
  JIX_VPTR converted;
  // Both type and nt are fixed before the conversion, because the library reads the buffer
  // according to nt. String data goes through JIX_CvtByte, which gives the characters as bytes
  // that can be passed by address.
  if (type == JIX_TYP_STRING) {
    JIX_VPTR one[1] = {data};
    converted = JIX_CvtByte(1, one);
  } else {
    converted = JIX_VarTypeConvert(data, type);
  }
  JIX_MEMINT n = 0;
  char *address = nullptr;
  JIX_VarGetData(converted, &n, &address, 1);
  // COUNT can shorten the attribute but not lengthen it: with 10 values, COUNT=4 writes 4 and
  // COUNT=50 writes 10, so the library does not read past the data. COUNT=0 means all values.
  JIX_MEMINT count = kw.count ? std::min<JIX_MEMINT>(kw.count, n) : n;
  intn status =
      eos_watched(id, [&] { return api.writeattr(id, name.data(), nt, static_cast<int32>(count), address); });
  free_converted(converted, data);
  return JIX_GettmpLong(status);
}

}  // namespace

// Character types become BYTE, since a buffer handed to the library must be flat memory and a
// STRING element is not. Routines that want text, like eos_readattr, convert it after the read.
int eos_data_type(int32 nt) {
  int type = hdf_type_to_jix(nt);
  return type == JIX_TYP_STRING ? JIX_TYP_BYTE : type;
}

// ---- Files and structures ------------------------------------------------------

JIX_VPTR eos_sw_open(int argc, JIX_VPTR argv[], char *argk) { return eos_open(argc, argv, argk, kSwath); }
// The routines from here on are thin entry points for the interpreter. Each picks a table or a
// library function, and the argument handling stays in the shared body, so a change there reaches
// swaths, grids and points alike.
JIX_VPTR eos_gd_open(int argc, JIX_VPTR argv[], char *argk) { return eos_open(argc, argv, argk, kGrid); }
JIX_VPTR eos_pt_open(int argc, JIX_VPTR argv[], char *argk) { return eos_open(argc, argv, argk, kPoint); }

JIX_VPTR eos_sw_close(int, JIX_VPTR argv[], char *) { return eos_close(argv[0], kSwath); }
JIX_VPTR eos_gd_close(int, JIX_VPTR argv[], char *) { return eos_close(argv[0], kGrid); }
JIX_VPTR eos_pt_close(int, JIX_VPTR argv[], char *) { return eos_close(argv[0], kPoint); }

JIX_VPTR eos_sw_create(int, JIX_VPTR argv[], char *) { return eos_attach(argv, sw_create, kOpenSwath, true); }
// PTcreate and the attach calls of grids and points already have the signature eos_attach takes;
// the two swath calls go through their wrappers.
JIX_VPTR eos_pt_create(int, JIX_VPTR argv[], char *) { return eos_attach(argv, PTcreate, kOpenPoint, true); }
JIX_VPTR eos_sw_attach(int, JIX_VPTR argv[], char *) { return eos_attach(argv, sw_attach, kOpenSwath, false); }
JIX_VPTR eos_gd_attach(int, JIX_VPTR argv[], char *) { return eos_attach(argv, GDattach, kOpenGrid, false); }
JIX_VPTR eos_pt_attach(int, JIX_VPTR argv[], char *) { return eos_attach(argv, PTattach, kOpenPoint, false); }

// A corner point of a grid: an array of at least two values, as DOUBLE;
// false when it is shorter.
bool eos_corner(JIX_VPTR v, float64 out[2]) {
  if (!var_is_array(v)) raise_notarray(v);
  if (var_count(v) < 2) return false;
  // The conversion may produce a temporary, so the two numbers are copied out before it is
  // released. Further elements of a longer array are ignored.
  JIX_VPTR d = JIX_VarTypeConvert(v, JIX_TYP_DOUBLE);
  const double *p = reinterpret_cast<const double *>(d->value.arr->data);
  out[0] = p[0];
  out[1] = p[1];
  free_converted(d, v);
  return true;
}

JIX_VPTR eos_gd_create(int, JIX_VPTR argv[], char *) {
  int32 fid = JIX_LongScalar(argv[0]);
  std::string name = eos_name(argv[1]);
  int32 xdim = JIX_LongScalar(argv[2]);
  int32 ydim = JIX_LongScalar(argv[3]);
  float64 upleft[2], lowright[2];
  // Both corners are read before the library is asked for anything. An array with fewer than two
  // values ends the routine with −1, so no grid with an undefined corner is created.
  if (!eos_corner(argv[4], upleft) || !eos_corner(argv[5], lowright)) return JIX_GettmpLong(-1);
  int32 id = eos_metadata_sound(fid, kOpenGrid, nullptr) ? GDcreate(fid, name.data(), xdim, ydim, upleft, lowright)
                                                         : FAIL;
  hdf_note_open(id, fid, kOpenGrid);
  eos_note_structure(id, name);
  return JIX_GettmpLong(id);
}

JIX_VPTR eos_gd_defproj(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  int32 proj = JIX_LongScalar(argv[1]);
  int32 zone = JIX_LongScalar(argv[2]);
  int32 sphere = JIX_LongScalar(argv[3]);
  // Geographic, UTM and state-plane grids take no parameters.
  float64 parms[13] = {};
  // The fifth argument is looked at only for projection codes other than 0, 1 and 2, so for those
  // three it may be a scalar or any other value. The library still receives the 13 zeros.
  if (proj != 0 && proj != 1 && proj != 2) {
    JIX_VPTR v = argv[4];
    if (!var_is_array(v)) raise_notarray(v);
    JIX_VPTR d = JIX_VarTypeConvert(v, JIX_TYP_DOUBLE);
    const double *p = reinterpret_cast<const double *>(d->value.arr->data);
    // At most 13 values are copied, the size of parms. A shorter array is completed with zeros:
    // five values fill parms[0] to parms[4], and the remaining eight stay 0.
    JIX_MEMINT n = std::min<JIX_MEMINT>(var_count(d), 13);
    std::copy(p, p + n, parms);
    free_converted(d, v);
  }
  return JIX_GettmpLong(GDdefproj(id, proj, zone, sphere, parms));
}

JIX_VPTR eos_sw_detach(int, JIX_VPTR argv[], char *) { return eos_detach(argv[0], kSwath); }
JIX_VPTR eos_gd_detach(int, JIX_VPTR argv[], char *) { return eos_detach(argv[0], kGrid); }
JIX_VPTR eos_pt_detach(int, JIX_VPTR argv[], char *) { return eos_detach(argv[0], kPoint); }

// Closes one registry entry by its kind, which is either a file kind or a structure kind of
// exactly one table. The selections of a detached structure are dropped with it, as in eos_detach.
void hdf_eos_close_entry(int32 id, int kind) {
  for (const EosInterface *api : {&kSwath, &kGrid, &kPoint}) {
    if (kind == api->file_kind) eos_close_file(id, api->close);
    if (kind == api->object_kind) {
      api->detach(id);
      eos_forget_selections(kind, id);
    }
  }
}

JIX_VPTR eos_sw_inqswath(int argc, JIX_VPTR argv[], char *argk) { return eos_inq(argc, argv, argk, kSwath, false); }
JIX_VPTR eos_gd_inqgrid(int argc, JIX_VPTR argv[], char *argk) { return eos_inq(argc, argv, argk, kGrid, false); }
JIX_VPTR eos_pt_inqpoint(int argc, JIX_VPTR argv[], char *argk) { return eos_inq(argc, argv, argk, kPoint, true); }

// ---- Attributes ------------------------------------------------------------------

JIX_VPTR eos_sw_attrinfo(int, JIX_VPTR argv[], char *) { return eos_attrinfo(argv, kSwath); }
JIX_VPTR eos_gd_attrinfo(int, JIX_VPTR argv[], char *) { return eos_attrinfo(argv, kGrid); }
JIX_VPTR eos_pt_attrinfo(int, JIX_VPTR argv[], char *) { return eos_attrinfo(argv, kPoint); }

JIX_VPTR eos_sw_inqattrs(int argc, JIX_VPTR argv[], char *argk) {
  return eos_inqattrs(argc, argv, argk, kSwath, false);
}
JIX_VPTR eos_gd_inqattrs(int argc, JIX_VPTR argv[], char *argk) {
  return eos_inqattrs(argc, argv, argk, kGrid, false);
}
JIX_VPTR eos_pt_inqattrs(int argc, JIX_VPTR argv[], char *argk) {
  return eos_inqattrs(argc, argv, argk, kPoint, true);
}

JIX_VPTR eos_sw_readattr(int, JIX_VPTR argv[], char *) { return eos_readattr(argv, kSwath); }
JIX_VPTR eos_gd_readattr(int, JIX_VPTR argv[], char *) { return eos_readattr(argv, kGrid); }
JIX_VPTR eos_pt_readattr(int, JIX_VPTR argv[], char *) { return eos_readattr(argv, kPoint); }

JIX_VPTR eos_sw_writeattr(int argc, JIX_VPTR argv[], char *argk) { return eos_writeattr(argc, argv, argk, kSwath); }
JIX_VPTR eos_gd_writeattr(int argc, JIX_VPTR argv[], char *argk) { return eos_writeattr(argc, argv, argk, kGrid); }
JIX_VPTR eos_pt_writeattr(int argc, JIX_VPTR argv[], char *argk) { return eos_writeattr(argc, argv, argk, kPoint); }

// ---- Dimensions ----------------------------------------------------------------

JIX_VPTR eos_sw_defdim(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  std::string name = eos_name(argv[1]);
  return JIX_GettmpLong(SWdefdim(id, name.data(), JIX_LongScalar(argv[2])));
}
JIX_VPTR eos_gd_defdim(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  std::string name = eos_name(argv[1]);
  return JIX_GettmpLong(GDdefdim(id, name.data(), JIX_LongScalar(argv[2])));
}
JIX_VPTR eos_sw_diminfo(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  std::string name = eos_name(argv[1]);
  return JIX_GettmpLong(SWdiminfo(id, name.data()));
}
JIX_VPTR eos_gd_diminfo(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  std::string name = eos_name(argv[1]);
  return JIX_GettmpLong(GDdiminfo(id, name.data()));
}

// ---- Fields ----------------------------------------------------------------------

namespace {

struct MergeKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int merge;
};

using DefField = intn (*)(int32, const char *, const char *, int32, int32);

// The field definitions of swaths and grids differ only in the library function, since
// SWdefdatafield, SWdefgeofield and GDdeffield share one signature. The number type is an HDF code
// and is passed on as given.
JIX_VPTR eos_deffield(int argc, JIX_VPTR argv[], char *argk, DefField call) {
  jixmod::Keywords<MergeKeywords> kw;
  static KwTable table = KwTable().flag("MERGE", offsetof(MergeKeywords, merge));
  JIX_VPTR plain[4];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  int32 id = eos_structure_id(plain[0]);
  std::string field = eos_name(plain[1]);
  std::string dims = eos_name(plain[2]);
  int32 nt = JIX_LongScalar(plain[3]);
  // The caller lists dimensions in JIX order, fastest first, and the library wants the slowest
  // first: "XDim,YDim,Bands" is handed over as "Bands,YDim,XDim". A bad list raises here, before
  // the library changes the structure.
  std::string reversed = eos_reverse_dimlist(dims);
  return JIX_GettmpLong(call(id, field.c_str(), reversed.c_str(), nt, kw.merge ? HDFE_AUTOMERGE : HDFE_NOMERGE));
}

intn gd_writefieldmeta(int32 id, const char *field, const char *dims, int32 nt) {
  // GDwritefieldmeta takes non-const texts, so it gets copies. This gives the grid call the const
  // signature of the two swath calls and lets eos_writemeta serve all three.
  std::string f(field), d(dims);
  return GDwritefieldmeta(id, f.data(), d.data(), nt);
}

JIX_VPTR eos_writemeta(JIX_VPTR argv[], intn (*call)(int32, const char *, const char *, int32)) {
  int32 id = eos_structure_id(argv[0]);
  std::string field = eos_name(argv[1]);
  std::string dims = eos_name(argv[2]);
  int32 nt = JIX_LongScalar(argv[3]);
  std::string reversed = eos_reverse_dimlist(dims);
  // The call writes to the file, so it runs inside eos_watched like the attribute, field and tile
  // writes. The list is reversed beforehand, so a malformed list raises outside the watch.
  return JIX_GettmpLong(eos_watched(id, [&] { return call(id, field.c_str(), reversed.c_str(), nt); }));
}

using FieldInfo = intn (*)(int32, const char *, int32 *, int32[], int32 *, char *);

JIX_VPTR eos_fieldinfo(JIX_VPTR argv[], FieldInfo call) {
  int32 id = eos_structure_id(argv[0]);
  std::string field = eos_name(argv[1]);
  eos_preset(argv[2], JIX_TYP_LONG);
  eos_preset(argv[3], JIX_TYP_LONG);
  eos_preset(argv[4], JIX_TYP_LONG);
  eos_preset(argv[5], JIX_TYP_BYTE);
  // Shape, type and list start at zero, and the list buffer has a spare byte that is terminated
  // again after the call, so the text has an end even if the library fills the buffer.
  int32 rank = 0, nt = 0;
  int32 dims[kEosMaxRank] = {};
  char list[kEosMaxDimList + 1] = {};
  intn status = call(id, field.c_str(), &rank, dims, &nt, list);
  if (status != 0) return JIX_GettmpLong(status);
  list[kEosMaxDimList] = '\0';
  // The rank is checked before it is used: the reversal reads that many elements of dims, and the
  // array made below needs at least one element.
  if (rank < 1 || rank > kEosMaxRank) raise_badarrdnum();
  std::string names = eos_reverse_dimlist_out(list, rank);
  store_long(argv[2], rank);
  JIX_VPTR v;
  int32 *d = reinterpret_cast<int32 *>(JIX_MakeTempVector(JIX_TYP_LONG, rank, JIX_ARR_FILL_ZERO, &v));
  // Sizes and names are reversed together so that they still match. HDF dimensions {3,100,200}
  // named "Bands,YDim,XDim" come back as [200,100,3] and "XDim,YDim,Bands".
  eos_reverse_ints(rank, dims, d);
  store_value(argv[3], v);
  store_long(argv[4], nt);
  hdf_store_string(names, argv[5]);
  return JIX_GettmpLong(status);
}

// START, STRIDE and EDGE of a field call: the caller's variables.
struct SlabKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  // Each of these is null when its keyword is not given. make_slab relies on that to tell an
  // absent START or STRIDE from one that merely holds the default values.
  JIX_VPTR start, stride, edge;
};

KwTable &slab_table() {
  using K = SlabKeywords;
  static KwTable table = KwTable()
                             .input("EDGE", offsetof(K, edge))
                             .input("START", offsetof(K, start))
                             .input("STRIDE", offsetof(K, stride));
  return table;
}

// The first min(rank, 8, given) values of a keyword in JIX order over a list
// of rank fill values; the number taken.
int slab_values(JIX_VPTR v, int rank, int32 *jix_order) {
  if (!v) return 0;
  JIX_VPTR l = JIX_VarTypeConvert(v, JIX_TYP_LONG);
  // A scalar is accepted like an array of one element, so START=10 sets the first JIX dimension
  // and leaves the rest at the fill value the caller put there.
  const JIX_LONG *p = var_is_array(l) ? reinterpret_cast<const JIX_LONG *>(l->value.arr->data) : &l->value.l;
  int n = static_cast<int>(std::min<JIX_MEMINT>(var_count(l), rank));
  for (int i = 0; i < n; i++) jix_order[i] = p[i];
  free_converted(l, v);
  return n;
}

// The HDF-order hyperslab of a call; sizes (HDF order) give the default
// edges, which also fill the dimensions EDGE leaves out.
struct Slab {
  int32 start[kEosMaxRank], stride[kEosMaxRank], edge[kEosMaxRank];
  bool has_start, has_stride;
};

// Keywords arrive in JIX order and may be shorter than the rank. They are therefore laid over a
// filled list in JIX order first and reversed afterwards; reversing a short list directly would
// put its values on the wrong dimensions.
Slab make_slab(const SlabKeywords &kw, int rank, const int32 *sizes) {
  Slab s{};
  int32 j[kEosMaxRank];
  std::fill(j, j + kEosMaxRank, 0);
  s.has_start = kw.start != nullptr;
  slab_values(kw.start, rank, j);
  eos_reverse_ints(rank, j, s.start);
  // Missing strides are 1, while missing starts are 0. The scratch list is refilled because it
  // still holds the starts.
  std::fill(j, j + kEosMaxRank, 1);
  s.has_stride = kw.stride != nullptr;
  slab_values(kw.stride, rank, j);
  eos_reverse_ints(rank, j, s.stride);
  int32 defaults[kEosMaxRank];
  for (int i = 0; i < rank; i++) {
    int32 st = s.start[i], t = s.stride[i];
    // Rounds up to count every element the stride touches: size 50, start 10 and stride 2 give (50
    // - 10 + 1) / 2 = 20, the elements 10, 12 up to 48. A stride of 0 or less takes the other
    // branch to avoid the division; eos_check_subset refuses it later.
    defaults[i] = t > 0 ? (sizes[i] - st + t - 1) / t : sizes[i] - st;
  }
  eos_reverse_ints(rank, defaults, j);
  // EDGE is laid over the defaults, again in JIX order. With defaults [20,100], EDGE=[5] yields
  // [5,100], which is {100,5} in HDF order.
  slab_values(kw.edge, rank, j);
  eos_reverse_ints(rank, j, s.edge);
  return s;
}

using FieldIo = intn (*)(int32, const char *, int32[], int32[], int32[], VOIDP);

// What a field read or write starts from: its keywords and plain
// arguments, the id and field name, and the field's shape and type as the
// library reports them.
struct FieldCall {
  // The keyword object sits beside the data it yields, so the START, STRIDE and EDGE variables
  // stay available for as long as the read or write holds its FieldCall.
  jixmod::Keywords<SlabKeywords> kw;
  JIX_VPTR plain[3];
  int32 id = 0;
  std::string field;
  int32 rank = 0, nt = 0;
  int32 dims[kEosMaxRank] = {};
};

// Fills c from the arguments; false when the library does not know the field.
bool open_field(int argc, JIX_VPTR argv[], char *argk, FieldInfo info, FieldCall &c) {
  c.kw.process(argc, argv, argk, slab_table().items(), 1, c.plain);
  c.id = eos_structure_id(c.plain[0]);
  c.field = eos_name(c.plain[1]);
  char list[kEosMaxDimList + 1] = {};
  // The shape and type asked for here steer the rest of the transfer: default edges, the subset
  // check, the array's type and the conversion of the data. An unknown field ends in −1 without a
  // message.
  if (info(c.id, c.field.c_str(), &c.rank, c.dims, &c.nt, list) < 0) return false;
  if (c.rank < 1 || c.rank > kEosMaxRank) raise_badarrdnum();
  return true;
}

JIX_VPTR eos_readfield(int argc, JIX_VPTR argv[], char *argk, FieldInfo info, FieldIo read) {
  FieldCall c;
  if (!open_field(argc, argv, argk, info, c)) return JIX_GettmpLong(-1);
  Slab s = make_slab(c.kw, c.rank, c.dims);
  JIX_MEMINT counts[kEosMaxRank];
  // A read has no buffer of the caller to measure, so the edges serve as the counts too. What the
  // check contributes is the test of start, stride and edge.
  for (int i = 0; i < c.rank; i++) counts[i] = s.edge[i];
  if (!eos_check_subset(c.rank, c.dims, s.has_start ? s.start : nullptr, s.has_stride ? s.stride : nullptr, s.edge,
                        counts))
    hdf_raise(JIX_M_HDF_DFGD_BADSUBRECT, MSG_LONGJMP);
  require_named(c.plain[2]);
  int32 jdims[kEosMaxRank];
  // The result takes its shape from the edges, reversed into JIX order: HDF edges {100,5} make an
  // array of 5 by 100.
  eos_reverse_ints(c.rank, s.edge, jdims);
  JIX_VPTR v;
  // The array is made with the type the field has in the file, because the library copies elements
  // in that type. It starts as zeros, which is what the caller gets if the read fails, since it is
  // stored in either case.
  char *data = hdf_make_temp_array(eos_data_type(c.nt), c.rank, jdims, JIX_ARR_FILL_ZERO, &v);
  intn status =
      read(c.id, c.field.c_str(), s.has_start ? s.start : nullptr, s.has_stride ? s.stride : nullptr, s.edge, data);
  store_value(c.plain[2], v);
  return JIX_GettmpLong(status);
}

JIX_VPTR eos_writefield(int argc, JIX_VPTR argv[], char *argk, FieldInfo info, FieldIo write) {
  FieldCall c;
  if (!open_field(argc, argv, argk, info, c)) return JIX_GettmpLong(-1);
  JIX_VPTR data = c.plain[2];
  require_data_array(data);
  int n_dim = data->value.arr->n_dim;
  // The data must have as many dimensions as the field, so a single plane of a three-dimensional
  // field needs a trailing or leading dimension of 1 to be written. The check also keeps the loop
  // below within the array's dimensions.
  if (n_dim != c.rank) hdf_raise(JIX_M_HDF_DFGR_BADDIM, MSG_LONGJMP, "Data", n_dim, static_cast<int>(c.rank));
  int32 jsizes[kEosMaxRank], sizes[kEosMaxRank];
  for (int i = 0; i < c.rank; i++) jsizes[i] = static_cast<int32>(data->value.arr->dim[i]);
  eos_reverse_ints(c.rank, jsizes, sizes);
  // The sizes passed here are those of the data, so without START, STRIDE and EDGE the block
  // written is exactly as large as the array given.
  Slab s = make_slab(c.kw, c.rank, sizes);
  if (!eos_check_subset(c.rank, c.dims, s.has_start ? s.start : nullptr, s.has_stride ? s.stride : nullptr, s.edge,
                        data->value.arr->dim))
    hdf_raise(JIX_M_HDF_DFGD_BADSUBRECT, MSG_LONGJMP);
  // The library takes the buffer to be of the field's own type. Passing, say, LONG data for a
  // 2-byte field unconverted would write the wrong numbers, so the conversion must precede the
  // write.
  JIX_VPTR converted = JIX_VarTypeConvert(data, eos_data_type(c.nt));
  intn status = eos_watched(c.id, [&] {
    return write(c.id, c.field.c_str(), s.has_start ? s.start : nullptr, s.has_stride ? s.stride : nullptr, s.edge,
                 converted->value.arr->data);
  });
  free_converted(converted, data);
  return JIX_GettmpLong(status);
}

}  // namespace

// The fieldinfo function passed along must belong to the same interface as the read or write
// function, since both are called with the same structure id.
JIX_VPTR eos_sw_readfield(int argc, JIX_VPTR argv[], char *argk) {
  return eos_readfield(argc, argv, argk, SWfieldinfo, SWreadfield);
}
JIX_VPTR eos_gd_readfield(int argc, JIX_VPTR argv[], char *argk) {
  return eos_readfield(argc, argv, argk, GDfieldinfo, GDreadfield);
}
JIX_VPTR eos_sw_writefield(int argc, JIX_VPTR argv[], char *argk) {
  return eos_writefield(argc, argv, argk, SWfieldinfo, SWwritefield);
}
JIX_VPTR eos_gd_writefield(int argc, JIX_VPTR argv[], char *argk) {
  return eos_writefield(argc, argv, argk, GDfieldinfo, GDwritefield);
}

JIX_VPTR eos_sw_defdatafield(int argc, JIX_VPTR argv[], char *argk) {
  return eos_deffield(argc, argv, argk, SWdefdatafield);
}
JIX_VPTR eos_sw_defgeofield(int argc, JIX_VPTR argv[], char *argk) {
  return eos_deffield(argc, argv, argk, SWdefgeofield);
}
JIX_VPTR eos_gd_deffield(int argc, JIX_VPTR argv[], char *argk) {
  return eos_deffield(argc, argv, argk, GDdeffield);
}
JIX_VPTR eos_sw_writedatameta(int, JIX_VPTR argv[], char *) { return eos_writemeta(argv, SWwritedatameta); }
JIX_VPTR eos_sw_writegeometa(int, JIX_VPTR argv[], char *) { return eos_writemeta(argv, SWwritegeometa); }
JIX_VPTR eos_gd_writefieldmeta(int, JIX_VPTR argv[], char *) { return eos_writemeta(argv, gd_writefieldmeta); }
JIX_VPTR eos_sw_fieldinfo(int, JIX_VPTR argv[], char *) { return eos_fieldinfo(argv, SWfieldinfo); }
JIX_VPTR eos_gd_fieldinfo(int, JIX_VPTR argv[], char *) { return eos_fieldinfo(argv, GDfieldinfo); }

// ---- Fill values -----------------------------------------------------------------

namespace {

using FillCall = intn (*)(int32, const char *, VOIDP);

// The grid library takes the field name as a non-const text. The copy gives this function the same
// FillCall signature as SWsetfillvalue.
intn gd_setfillvalue(int32 id, const char *field, VOIDP value) {
  std::string f(field);
  return GDsetfillvalue(id, f.data(), value);
}
intn gd_getfillvalue(int32 id, const char *field, VOIDP value) {
  std::string f(field);
  return GDgetfillvalue(id, f.data(), value);
}

// The field's number type, or false when the library does not know it.
bool field_type(int32 id, const std::string &field, FieldInfo info, int32 *nt) {
  int32 rank = 0, dims[kEosMaxRank] = {};
  char list[kEosMaxDimList + 1] = {};
  return info(id, field.c_str(), &rank, dims, nt, list) >= 0;
}

// The value is converted to the field's type first: the library reads as
// many bytes as that type needs.
JIX_VPTR eos_setfillvalue(JIX_VPTR argv[], FieldInfo info, FillCall set) {
  int32 id = eos_structure_id(argv[0]);
  std::string field = eos_name(argv[1]);
  JIX_VPTR value = argv[2];
  if (var_is_array(value)) raise_notscalar(value);
  int32 nt = 0;
  // The type must be known before anything is converted, so an unknown field returns −1 without
  // the set call being made.
  if (!field_type(id, field, info, &nt)) return JIX_GettmpLong(-1);
  JIX_VPTR converted;
  // Text fields take their value through JIX_CvtByte, like the text data of eos_writeattr; other
  // fields get a numeric conversion to their own type. For a DFNT_FLOAT64 field a LONG value 5 is
  // widened to 8 bytes this way.
  if (nt == DFNT_CHAR8 || nt == DFNT_UCHAR8) {
    JIX_VPTR one[1] = {value};
    converted = JIX_CvtByte(1, one);
  } else {
    converted = JIX_VarTypeConvert(value, eos_data_type(nt));
  }
  intn status = set(id, field.c_str(), hdf_data_address(converted));
  free_converted(converted, value);
  return JIX_GettmpLong(status);
}

JIX_VPTR eos_getfillvalue(JIX_VPTR argv[], FieldInfo info, FillCall get) {
  int32 id = eos_structure_id(argv[0]);
  std::string field = eos_name(argv[1]);
  eos_preset(argv[2], JIX_TYP_LONG);
  int32 nt = 0;
  if (!field_type(id, field, info, &nt)) return JIX_GettmpLong(-1);
  int type = eos_data_type(nt);
  // The library writes straight into the value of a scalar temporary. This works because
  // eos_data_type does not return STRING, so the value is a plain number stored in place.
  JIX_VPTR v = JIX_Gettmp();
  v->type = static_cast<UCHAR>(type);
  // The whole value is cleared, whatever its type, so a field without a fill value yields 0
  // together with the library's failing status.
  std::memset(&v->value, 0, sizeof v->value);
  intn status = get(id, field.c_str(), &v->value);
  store_value(argv[2], v);
  return JIX_GettmpLong(status);
}

}  // namespace

JIX_VPTR eos_sw_setfillvalue(int, JIX_VPTR argv[], char *) {
  return eos_setfillvalue(argv, SWfieldinfo, SWsetfillvalue);
}
JIX_VPTR eos_gd_setfillvalue(int, JIX_VPTR argv[], char *) {
  return eos_setfillvalue(argv, GDfieldinfo, gd_setfillvalue);
}
JIX_VPTR eos_sw_getfillvalue(int, JIX_VPTR argv[], char *) {
  return eos_getfillvalue(argv, SWfieldinfo, SWgetfillvalue);
}
JIX_VPTR eos_gd_getfillvalue(int, JIX_VPTR argv[], char *) {
  return eos_getfillvalue(argv, GDfieldinfo, gd_getfillvalue);
}

// ---- Compression -----------------------------------------------------------------

void eos_check_compression(int32 code, const intn *parms) {
  // The codes from HDFE_COMP_NONE to HDFE_COMP_SKPHUFF pass whatever their parameters are. Deflate
  // also needs a level from 1 to 9 in the first one; as omitted parameters are 0, deflate without
  // a level raises.
  bool ok = (code >= HDFE_COMP_NONE && code <= HDFE_COMP_SKPHUFF) ||
            (code == HDFE_COMP_DEFLATE && parms[0] >= 1 && parms[0] <= 9);
  if (!ok) hdf_raise(JIX_M_HDF_DFGD_BADCOMP, MSG_LONGJMP);
}

namespace {

constexpr int kCompParms = 5;

JIX_VPTR eos_defcomp(int argc, JIX_VPTR argv[], intn (*call)(int32, int32, intn[])) {
  int32 id = eos_structure_id(argv[0]);
  int32 code = JIX_LongScalar(argv[1]);
  intn parms[kCompParms] = {};
  if (argc > 2) {
    JIX_VPTR v = argv[2];
    if (!var_is_array(v)) raise_notarray(v);
    JIX_VPTR l = JIX_VarTypeConvert(v, JIX_TYP_LONG);
    const JIX_LONG *p = reinterpret_cast<const JIX_LONG *>(l->value.arr->data);
    // At most kCompParms values are taken, the size of parms, and a shorter array leaves the rest
    // at zero.
    JIX_MEMINT n = std::min<JIX_MEMINT>(var_count(l), kCompParms);
    for (JIX_MEMINT i = 0; i < n; i++) parms[i] = static_cast<intn>(p[i]);
    free_converted(l, v);
  }
  // The check stands after the parameters are read because the deflate level is one of them, and
  // before the library call, so a refused code changes nothing in the structure.
  eos_check_compression(code, parms);
  return JIX_GettmpLong(call(id, code, parms));
}

JIX_VPTR eos_compinfo(JIX_VPTR argv[], intn (*call)(int32, const char *, int32 *, intn[])) {
  int32 id = eos_structure_id(argv[0]);
  std::string field = eos_name(argv[1]);
  eos_preset(argv[2], JIX_TYP_LONG);
  eos_preset(argv[3], JIX_TYP_LONG);
  int32 code = 0;
  intn parms[kCompParms] = {};
  intn status = call(id, field.c_str(), &code, parms);
  // Code and parameters are stored without looking at the status. They start at zero, so a failed
  // call that sets nothing reports zeros beside its −1.
  store_long(argv[2], code);
  JIX_VPTR v;
  JIX_LONG *d = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, kCompParms, JIX_ARR_FILL_ZERO, &v));
  for (int i = 0; i < kCompParms; i++) d[i] = parms[i];
  store_value(argv[3], v);
  return JIX_GettmpLong(status);
}

}  // namespace

JIX_VPTR eos_sw_defcomp(int argc, JIX_VPTR argv[], char *) { return eos_defcomp(argc, argv, SWdefcomp); }
JIX_VPTR eos_gd_defcomp(int argc, JIX_VPTR argv[], char *) { return eos_defcomp(argc, argv, GDdefcomp); }
JIX_VPTR eos_sw_compinfo(int, JIX_VPTR argv[], char *) { return eos_compinfo(argv, SWcompinfo); }
JIX_VPTR eos_gd_compinfo(int, JIX_VPTR argv[], char *) { return eos_compinfo(argv, GDcompinfo); }

// ---- Entries and lists -------------------------------------------------------------

namespace {

JIX_VPTR eos_nentries(int argc, JIX_VPTR argv[], char *argk, bool grid) {
  JIX_VPTR plain[2];
  jixmod::Keywords<LengthKeywords> kw;
  JIX_VPTR length = eos_length_keyword(argc, argv, argk, plain, kw);
  int32 id = eos_structure_id(plain[0]);
  int32 code = JIX_LongScalar(plain[1]);
  if (length) require_named(length);
  // The library leaves the length unset when it fails: 0 is stored then.
  int32 len = 0;
  int32 n = -1;
  // Swaths pass any code on, while grids are asked only for dimensions and data fields. Other
  // codes leave n at −1 for a grid, without a call.
  if (!grid)
    n = SWnentries(id, code, &len);
  else if (code == HDFE_NENTDIM || code == HDFE_NENTDFLD)
    n = GDnentries(id, code, &len);
  if (n < 0) len = 0;
  if (length) store_long(length, len);
  return JIX_GettmpLong(n);
}

// The names' count and total length of an entry code; a failure raises.
int32 entry_count(int32 id, int32 code, bool grid, const char *what, int32 *len) {
  *len = 0;
  // The length has been zeroed first because the library may leave it unset. Callers size their
  // text buffers from it, so the negative value is also cut to 0 below.
  int32 n = grid ? GDnentries(id, code, len) : SWnentries(id, code, len);
  if (n < 0) hdf_raise(JIX_M_HDF_DFEOS_BADINFO, MSG_LONGJMP, what);
  if (*len < 0) *len = 0;
  return n;
}

// A DOUBLE vector of n elements.
void store_doubles(JIX_VPTR out, int n, const float64 *values) {
  JIX_VPTR v;
  double *d = reinterpret_cast<double *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, n, JIX_ARR_FILL_ZERO, &v));
  for (int i = 0; i < n; i++) d[i] = values[i];
  store_value(out, v);
}

void store_minus_one(JIX_VPTR out) { store_long(out, -1); }

JIX_VPTR eos_inqdims(JIX_VPTR argv[], bool grid) {
  int32 id = eos_structure_id(argv[0]);
  eos_preset(argv[1], JIX_TYP_BYTE);
  eos_preset(argv[2], JIX_TYP_LONG);
  int32 len = 0;
  int32 n = entry_count(id, HDFE_NENTDIM, grid, "dimension", &len);
  // A grid without dimensions returns 0 with both outputs at their numeric presets. A swath goes
  // on to the next test and gets an empty string and −1 instead, so the two interfaces differ in
  // what the caller sees.
  if (grid && n < 1) return JIX_GettmpLong(0);
  if (len == 0 || n == 0) {
    hdf_store_string("", argv[1]);
    store_minus_one(argv[2]);
    return JIX_GettmpLong(0);
  }
  // The buffers are sized from the entry count and length asked for just before: len plus a
  // terminator for the names, and one size per dimension. The list is terminated again after the
  // call.
  std::vector<char> list(static_cast<size_t>(len) + 1, '\0');
  std::vector<int32> dims(static_cast<size_t>(n), 0);
  int32 result = grid ? GDinqdims(id, list.data(), dims.data()) : SWinqdims(id, list.data(), dims.data());
  list[static_cast<size_t>(len)] = '\0';
  hdf_store_string(list.data(), argv[1]);
  store_longs(argv[2], n, dims.data());
  return JIX_GettmpLong(result);
}

using InqFields = int32 (*)(int32, char *, int32[], int32[]);

// The code and the call have to name the same kind of field, because the buffers are sized from
// the entries of code and filled by call. HDFE_NENTGFLD goes with SWinqgeofields, for example.
JIX_VPTR eos_inqfields(JIX_VPTR argv[], bool grid, int32 code, InqFields call) {
  int32 id = eos_structure_id(argv[0]);
  eos_preset(argv[1], JIX_TYP_BYTE);
  eos_preset(argv[2], JIX_TYP_LONG);
  eos_preset(argv[3], JIX_TYP_LONG);
  int32 len = 0;
  int32 n = entry_count(id, code, grid, "field", &len);
  if (len == 0 || n == 0) {
    hdf_store_string("", argv[1]);
    // With no fields, the swath routines put −1 into the ranks and types, while the grid routine
    // leaves them at the preset 0. The list is an empty string for both.
    if (!grid) {
      store_minus_one(argv[2]);
      store_minus_one(argv[3]);
    }
    return JIX_GettmpLong(0);
  }
  std::vector<char> list(static_cast<size_t>(len) + 1, '\0');
  // The ranks and types get one element per field. They are stored with the count from
  // entry_count, not with the result of the call, so their length does not depend on whether the
  // call succeeds.
  std::vector<int32> ranks(static_cast<size_t>(n), 0), types(static_cast<size_t>(n), 0);
  int32 result = call(id, list.data(), ranks.data(), types.data());
  list[static_cast<size_t>(len)] = '\0';
  hdf_store_string(list.data(), argv[1]);
  store_longs(argv[2], n, ranks.data());
  store_longs(argv[3], n, types.data());
  return JIX_GettmpLong(result);
}

}  // namespace

JIX_VPTR eos_sw_nentries(int argc, JIX_VPTR argv[], char *argk) { return eos_nentries(argc, argv, argk, false); }
JIX_VPTR eos_gd_nentries(int argc, JIX_VPTR argv[], char *argk) { return eos_nentries(argc, argv, argk, true); }
JIX_VPTR eos_sw_inqdims(int, JIX_VPTR argv[], char *) { return eos_inqdims(argv, false); }
JIX_VPTR eos_gd_inqdims(int, JIX_VPTR argv[], char *) { return eos_inqdims(argv, true); }
JIX_VPTR eos_sw_inqdatafields(int, JIX_VPTR argv[], char *) {
  return eos_inqfields(argv, false, HDFE_NENTDFLD, SWinqdatafields);
}
JIX_VPTR eos_sw_inqgeofields(int, JIX_VPTR argv[], char *) {
  return eos_inqfields(argv, false, HDFE_NENTGFLD, SWinqgeofields);
}
JIX_VPTR eos_gd_inqfields(int, JIX_VPTR argv[], char *) {
  return eos_inqfields(argv, true, HDFE_NENTDFLD, GDinqfields);
}

// ---- Regions and periods ---------------------------------------------------------

namespace {

// A region or period id the library handed out and has not freed; the
// library is not asked of any other.
bool region_id_ok(int kind, int32 id) { return eos_selection_made(kind, id); }

// A vertical subset starts a region (HDFE_NOPREVSUB) or narrows one.
bool previous_ok(int kind, int32 id) { return id == HDFE_NOPREVSUB || region_id_ok(kind, id); }

// A vertical range: the DOUBLE values of an array argument.
std::vector<float64> range_values(JIX_VPTR v, int *n_dim) {
  if (!var_is_array(v)) raise_notarray(v);
  *n_dim = v->value.arr->n_dim;
  JIX_VPTR d = JIX_VarTypeConvert(v, JIX_TYP_DOUBLE);
  const double *p = reinterpret_cast<const double *>(d->value.arr->data);
  // The values are copied so the converted variable can be released here and the caller may pass
  // the vector to the library as writable memory. The number of dimensions is taken from the
  // original array.
  std::vector<float64> out(p, p + var_count(d));
  free_converted(d, v);
  return out;
}

using BoxCall = int32 (*)(int32, float64[], float64[]);

JIX_VPTR eos_defbox(JIX_VPTR argv[], BoxCall call, int kind) {
  int32 id = eos_structure_id(argv[0]);
  float64 lon[2], lat[2];
  if (!eos_corner(argv[1], lon) || !eos_corner(argv[2], lat)) return JIX_GettmpLong(-1);
  // Each new selection passes through eos_note_selection with its structure. That record is what
  // region_id_ok consults later, so an id returned without it would be refused by the other
  // routines.
  return JIX_GettmpLong(eos_note_selection(kind, id, call(id, lon, lat)));
}

int32 pt_defvrtregion(int32 id, int32 region, const char *obj, float64 range[]) {
  std::string o(obj);
  return PTdefvrtregion(id, region, o.data(), range);
}

// The selection's shape: number type, rank, HDF-order dimensions, bytes.
struct Selection {
  int32 nt = 0, rank = 0, size = 0;
  int32 dims[kEosMaxRank] = {};
};

void store_selection(JIX_VPTR argv[], const Selection &s) {
  // The argv passed here already starts at the first of the four outputs, so indexes 0 to 3 are
  // the number type, rank, dimensions and size.
  store_long(argv[0], s.nt);
  store_long(argv[1], s.rank);
  if (s.rank < 0 || s.rank > kEosMaxRank) raise_badarrdnum();
  int32 j[kEosMaxRank];
  eos_reverse_ints(s.rank, s.dims, j);
  // For a rank of 0 the dimensions keep their preset, as no vector of zero elements can be stored.
  if (s.rank > 0) store_longs(argv[2], s.rank, j);
  store_long(argv[3], s.size);
}

using SwInfoCall = intn (*)(int32, int32, const char *, int32 *, int32 *, int32[], int32 *);

JIX_VPTR eos_sw_selinfo(JIX_VPTR argv[], SwInfoCall call) {
  int32 id = eos_structure_id(argv[0]);
  int32 sel = eos_id(argv[1]);
  std::string field = eos_name(argv[2]);
  for (int i = 3; i < 7; i++) eos_preset(argv[i], JIX_TYP_LONG);
  Selection s;
  // Regions and periods of swaths share one registry kind, so the same test serves SWregioninfo
  // and SWperiodinfo. An id that is not registered gives FAIL without a library call, and the four
  // outputs stay 0.
  intn status = region_id_ok(kOpenSwath, sel) ? call(id, sel, field.c_str(), &s.nt, &s.rank, s.dims, &s.size) : FAIL;
  if (status < 0) return JIX_GettmpLong(status);
  store_selection(argv + 3, s);
  return JIX_GettmpLong(status);
}

// The extracted part as a zero-filled array of the selection's shape.
char *selection_array(const Selection &s, JIX_VPTR *out) {
  if (s.rank < 1 || s.rank > kEosMaxRank) raise_badarrdnum();
  int32 j[kEosMaxRank];
  eos_reverse_ints(s.rank, s.dims, j);
  // Callers get the shape in JIX order and the memory in the field's type. The address goes to a
  // SelectionBuffer, which decides whether the library writes into it directly.
  return hdf_make_temp_array(eos_data_type(s.nt), s.rank, j, JIX_ARR_FILL_ZERO, out);
}

// The bytes of a whole field: no selection of it can be larger. 0 when the
// library does not know the field.
size_t field_bytes(int32 id, const std::string &field, FieldInfo info) {
  int32 rank = 0, nt = 0, dims[kEosMaxRank] = {};
  char list[kEosMaxDimList + 1] = {};
  if (info(id, field.c_str(), &rank, dims, &nt, list) < 0 || rank < 1 || rank > kEosMaxRank) return 0;
  int32 size = DFKNTsize(nt);
  // A number type whose size the library cannot tell counts as 1 byte. A field of 10 by 20 values
  // of 4 bytes gives 800.
  size_t bytes = size > 0 ? static_cast<size_t>(size) : 1;
  for (int i = 0; i < rank; i++) bytes *= static_cast<size_t>(std::max<int32>(dims[i], 0));
  return bytes;
}

// Where an extraction writes. The library may write the whole box of a
// region narrowed by a vertical range while reporting the narrowed shape,
// so it writes into room for the whole field and the reported part is
// copied into the result.
class SelectionBuffer {
 public:
  SelectionBuffer(size_t field_bytes, char *data, JIX_VPTR array)
      : data_(data), bytes_(static_cast<size_t>(hdf_var_byte_size(array))) {
    // The scratch memory exists only when the whole field is larger than the result. For a field
    // of 800 bytes and a selection of 200, the library writes into the 800 and deliver copies the
    // first 200; a selection of the whole field is written in place.
    if (field_bytes > bytes_) scratch_.assign(field_bytes, 0);
  }
  // Whether scratch_ is empty is the one sign of which way was chosen; get and deliver both go by
  // it, so they cannot disagree.
  void *get() { return scratch_.empty() ? static_cast<void *>(data_) : scratch_.data(); }
  void deliver() {
    if (!scratch_.empty()) std::memcpy(data_, scratch_.data(), bytes_);
  }

 private:
  char *data_;
  size_t bytes_;
  std::vector<char> scratch_;
};

using SwExtractCall = intn (*)(int32, int32, const char *, int32, VOIDP);

JIX_VPTR eos_sw_extract(JIX_VPTR argv[], SwInfoCall info, SwExtractCall extract, bool period) {
  int32 id = eos_structure_id(argv[0]);
  int32 sel = eos_id(argv[1]);
  std::string field = eos_name(argv[2]);
  int32 external = JIX_LongScalar(argv[3]);
  // The preset type differs between periods and regions, and it is what the caller sees when a
  // region cannot be extracted. A successful extraction replaces it with an array of the field's
  // type.
  eos_preset(argv[4], period ? JIX_TYP_DOUBLE : JIX_TYP_LONG);
  if (!period && !region_id_ok(kOpenSwath, sel)) return JIX_GettmpLong(-1);
  Selection s;
  if (!region_id_ok(kOpenSwath, sel) || info(id, sel, field.c_str(), &s.nt, &s.rank, s.dims, &s.size) < 0) {
    // Failures part here: an unknown period or one without information raises a message, while a
    // region returns −1. The unknown region has already returned above, before this test.
    if (period) hdf_raise(JIX_M_HDF_DFEOS_BADINFO, MSG_LONGJMP, "period");
    return JIX_GettmpLong(-1);
  }
  JIX_VPTR v;
  char *data = selection_array(s, &v);
  SelectionBuffer buffer(field_bytes(id, field, SWfieldinfo), data, v);
  intn status = extract(id, sel, field.c_str(), external, buffer.get());
  // The copy must follow the extraction and precede store_value, since data belongs to the
  // temporary that is handed over there. It is made for a failed extraction too, where untouched
  // bytes are zeros.
  buffer.deliver();
  store_value(argv[4], v);
  return JIX_GettmpLong(status);
}

intn gd_regioninfo(int32 id, int32 region, const std::string &field, Selection &s, float64 *ul, float64 *lr) {
  // The registry is asked first, so both grid routines that use this function refuse an unknown
  // region without calling the library. The name is copied because GDregioninfo takes a non-const
  // text.
  if (!region_id_ok(kOpenGrid, region)) return FAIL;
  std::string f(field);
  return GDregioninfo(id, region, f.data(), &s.nt, &s.rank, s.dims, &s.size, ul, lr);
}

}  // namespace

JIX_VPTR eos_sw_defboxregion(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  float64 lon[2], lat[2];
  if (!eos_corner(argv[1], lon) || !eos_corner(argv[2], lat)) return JIX_GettmpLong(-1);
  // The mode is the one argument that keeps this routine apart from eos_defbox, which serves the
  // grid and point calls that have none.
  int32 mode = JIX_LongScalar(argv[3]);
  return JIX_GettmpLong(eos_note_selection(kOpenSwath, id, SWdefboxregion(id, lon, lat, mode)));
}
JIX_VPTR eos_gd_defboxregion(int, JIX_VPTR argv[], char *) { return eos_defbox(argv, GDdefboxregion, kOpenGrid); }
JIX_VPTR eos_pt_defboxregion(int, JIX_VPTR argv[], char *) { return eos_defbox(argv, PTdefboxregion, kOpenPoint); }

namespace {

// The arguments of the vertical subsetters: the structure, the region, the
// field or dimension, and the range with its number of dimensions.
struct VerticalRange {
  int32 id, region;
  std::string obj;
  // Members are initialised in the order they are declared, so n_dim must stay ahead of range:
  // range_values writes the number of dimensions into it. Declared after range, it would be set
  // back to 0 by its own initialiser.
  int n_dim = 0;
  std::vector<float64> range;
  explicit VerticalRange(JIX_VPTR argv[])
      : id(eos_structure_id(argv[0])),
        region(eos_id(argv[1])),
        obj(eos_name(argv[2])),
        range(range_values(argv[3], &n_dim)) {}
};

}  // namespace

// Every vertical range must hold the two values the library reads.
JIX_VPTR eos_sw_defvrtregion(int, JIX_VPTR argv[], char *) {
  VerticalRange a(argv);
  // Swaths insist on a one-dimensional range, while grids and points accept any shape with at
  // least two values. A region that is neither HDFE_NOPREVSUB nor registered is refused before the
  // library sees it.
  if (a.n_dim != 1 || a.range.size() < 2 || !previous_ok(kOpenSwath, a.region)) return JIX_GettmpLong(-1);
  return JIX_GettmpLong(
      eos_note_selection(kOpenSwath, a.id, SWdefvrtregion(a.id, a.region, a.obj.c_str(), a.range.data())));
}
JIX_VPTR eos_gd_defvrtregion(int, JIX_VPTR argv[], char *) {
  VerticalRange a(argv);
  if (a.range.size() < 2 || !previous_ok(kOpenGrid, a.region)) return JIX_GettmpLong(-1);
  return JIX_GettmpLong(
      eos_note_selection(kOpenGrid, a.id, GDdefvrtregion(a.id, a.region, a.obj.c_str(), a.range.data())));
}
JIX_VPTR eos_pt_defvrtregion(int, JIX_VPTR argv[], char *) {
  VerticalRange a(argv);
  if (a.range.size() < 2 || !previous_ok(kOpenPoint, a.region)) return JIX_GettmpLong(-1);
  // Only the first two values are handed over, in an array of their own; any others in the
  // argument are ignored.
  float64 pair[2] = {a.range[0], a.range[1]};
  return JIX_GettmpLong(eos_note_selection(kOpenPoint, a.id, pt_defvrtregion(a.id, a.region, a.obj.c_str(), pair)));
}

JIX_VPTR eos_sw_deftimeperiod(int argc, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  float64 start = JIX_DoubleScalar(argv[1]);
  float64 stop = JIX_DoubleScalar(argv[2]);
  // The mode is optional, so argc has to be tested before argv[3] is read. Without it the swath
  // period uses HDFE_MIDPOINT.
  int32 mode = argc > 3 ? JIX_LongScalar(argv[3]) : HDFE_MIDPOINT;
  return JIX_GettmpLong(eos_note_selection(kOpenSwath, id, SWdeftimeperiod(id, start, stop, mode)));
}
JIX_VPTR eos_gd_deftimeperiod(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  int32 period = eos_id(argv[1]);
  float64 start = JIX_DoubleScalar(argv[2]), stop = JIX_DoubleScalar(argv[3]);
  // A grid period may build on an earlier selection, like a vertical region, so its id is checked
  // in the same way. The swath and point periods take no such id.
  if (!previous_ok(kOpenGrid, period)) return JIX_GettmpLong(-1);
  return JIX_GettmpLong(eos_note_selection(kOpenGrid, id, GDdeftimeperiod(id, period, start, stop)));
}
JIX_VPTR eos_pt_deftimeperiod(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  float64 start = JIX_DoubleScalar(argv[1]), stop = JIX_DoubleScalar(argv[2]);
  return JIX_GettmpLong(eos_note_selection(kOpenPoint, id, PTdeftimeperiod(id, start, stop)));
}

namespace {

// The copy belongs to the structure of the region it copies.
JIX_VPTR eos_dupregion(JIX_VPTR arg, int kind, int32 (*call)(int32)) {
  int32 region = eos_id(arg);
  // The check must come first, because the owning structure is then looked up from the region.
  // Registering the copy under that structure means it is forgotten along with the original when
  // the structure is detached.
  if (!region_id_ok(kind, region)) return JIX_GettmpLong(-1);
  return JIX_GettmpLong(eos_note_selection(kind, eos_selection_structure(kind, region), call(region)));
}

}  // namespace

JIX_VPTR eos_sw_dupregion(int, JIX_VPTR argv[], char *) { return eos_dupregion(argv[0], kOpenSwath, SWdupregion); }
JIX_VPTR eos_gd_dupregion(int, JIX_VPTR argv[], char *) { return eos_dupregion(argv[0], kOpenGrid, GDdupregion); }

JIX_VPTR eos_sw_regioninfo(int, JIX_VPTR argv[], char *) { return eos_sw_selinfo(argv, SWregioninfo); }
JIX_VPTR eos_sw_periodinfo(int, JIX_VPTR argv[], char *) { return eos_sw_selinfo(argv, SWperiodinfo); }

JIX_VPTR eos_gd_regioninfo(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  int32 region = eos_id(argv[1]);
  std::string field = eos_name(argv[2]);
  for (int i = 3; i < 7; i++) eos_preset(argv[i], JIX_TYP_LONG);
  eos_preset(argv[7], JIX_TYP_DOUBLE);
  eos_preset(argv[8], JIX_TYP_DOUBLE);
  float64 ul[2] = {}, lr[2] = {};
  Selection s;
  intn status = gd_regioninfo(id, region, field, s, ul, lr);
  // A failure leaves all six outputs at their presets, and so does a region that was refused
  // without a library call.
  if (status < 0) return JIX_GettmpLong(status);
  store_selection(argv + 3, s);
  // The upper left corner goes to argv[7] and the lower right one to argv[8], each as a vector of
  // two DOUBLE values.
  for (int i = 0; i < 2; i++) {
    const float64 *corner = i == 0 ? ul : lr;
    JIX_VPTR v;
    float64 *d = reinterpret_cast<float64 *>(JIX_MakeTempVector(JIX_TYP_DOUBLE, 2, JIX_ARR_FILL_ZERO, &v));
    d[0] = corner[0];
    d[1] = corner[1];
    store_value(argv[7 + i], v);
  }
  return JIX_GettmpLong(status);
}

JIX_VPTR eos_sw_extractregion(int, JIX_VPTR argv[], char *) {
  return eos_sw_extract(argv, SWregioninfo, SWextractregion, false);
}
JIX_VPTR eos_sw_extractperiod(int, JIX_VPTR argv[], char *) {
  return eos_sw_extract(argv, SWperiodinfo, SWextractperiod, true);
}
JIX_VPTR eos_gd_extractregion(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  int32 region = eos_id(argv[1]);
  std::string field = eos_name(argv[2]);
  eos_preset(argv[3], JIX_TYP_LONG);
  Selection s;
  float64 ul[2], lr[2];
  // The corners are asked for because the call needs somewhere to put them; the extraction uses
  // only the type, rank and dimensions in s.
  if (gd_regioninfo(id, region, field, s, ul, lr) < 0) return JIX_GettmpLong(-1);
  JIX_VPTR v;
  char *data = selection_array(s, &v);
  SelectionBuffer buffer(field_bytes(id, field, GDfieldinfo), data, v);
  std::string f(field);
  intn status = GDextractregion(id, region, f.data(), buffer.get());
  // Delivered before store_value for the same reason as in eos_sw_extract: the array's memory is
  // still known through data at this point.
  buffer.deliver();
  store_value(argv[3], v);
  return JIX_GettmpLong(status);
}

// ---- Dimension maps --------------------------------------------------------------

namespace {

// The first arguments of the swath dimension map routines: the swath id,
// the geolocation dimension and the data dimension.
struct DimMapArgs {
  // The id and both names are read in the order of the arguments, so the first wrong argument is
  // the one reported.
  int32 id;
  std::string geo, data;
  explicit DimMapArgs(JIX_VPTR argv[])
      : id(eos_structure_id(argv[0])), geo(eos_name(argv[1])), data(eos_name(argv[2])) {}
};

}  // namespace

JIX_VPTR eos_sw_defdimmap(int, JIX_VPTR argv[], char *) {
  const DimMapArgs a(argv);
  return JIX_GettmpLong(
      SWdefdimmap(a.id, a.geo.c_str(), a.data.c_str(), JIX_LongScalar(argv[3]), JIX_LongScalar(argv[4])));
}

// The library reads one index per element of the geolocation dimension: a
// shorter array is refused.
JIX_VPTR eos_sw_defidxmap(int, JIX_VPTR argv[], char *) {
  const DimMapArgs a(argv);
  JIX_VPTR index = argv[3];
  if (!var_is_array(index)) raise_notarray(index);
  if (index->value.arr->n_dim != 1) return JIX_GettmpLong(-1);
  // The size of the geolocation dimension sets how many indices are needed. If the swath does not
  // know the dimension the result is negative, and the routine ends before the array is compared
  // with it.
  int32 n = SWdiminfo(a.id, a.geo.c_str());
  if (n < 0 || var_count(index) < n) return JIX_GettmpLong(-1);
  JIX_VPTR l = JIX_VarTypeConvert(index, JIX_TYP_LONG);
  // An array longer than the dimension is accepted and its extra values are not used: for a
  // dimension of 100, an index of 120 elements passes and one of 99 does not.
  intn status = SWdefidxmap(a.id, a.geo.c_str(), a.data.c_str(), reinterpret_cast<int32 *>(l->value.arr->data));
  free_converted(l, index);
  return JIX_GettmpLong(status);
}

JIX_VPTR eos_sw_mapinfo(int, JIX_VPTR argv[], char *) {
  const DimMapArgs a(argv);
  eos_preset(argv[3], JIX_TYP_LONG);
  eos_preset(argv[4], JIX_TYP_LONG);
  int32 offset = 0, increment = 0;
  intn status = SWmapinfo(a.id, a.geo.c_str(), a.data.c_str(), &offset, &increment);
  // Both values are stored even when the library reports a failure; since they start at 0, a map
  // that is not found normally reads as 0 and 0 with a failing status.
  store_long(argv[3], offset);
  store_long(argv[4], increment);
  return JIX_GettmpLong(status);
}

JIX_VPTR eos_sw_idxmapinfo(int, JIX_VPTR argv[], char *) {
  const DimMapArgs a(argv);
  eos_preset(argv[3], JIX_TYP_LONG);
  int32 n = SWdiminfo(a.id, a.geo.c_str());
  if (n < 0) return JIX_GettmpLong(-1);
  // The vector has at least one element so that the library gets a real address even for a
  // dimension of size 0. In that case nothing is stored and the output keeps its preset.
  std::vector<int32> index(static_cast<size_t>(std::max<int32>(n, 1)), 0);
  int32 result = SWidxmapinfo(a.id, a.geo.c_str(), a.data.c_str(), index.data());
  if (n > 0) store_longs(argv[3], n, index.data());
  return JIX_GettmpLong(result);
}

// The library counts maps only when it is given buffers to write them to:
// the count comes from the entries, with the length of their list.
size_t map_list_room(int32 len) { return static_cast<size_t>(len) + 1; }

JIX_VPTR eos_sw_inqmaps(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  eos_preset(argv[1], JIX_TYP_BYTE);
  eos_preset(argv[2], JIX_TYP_LONG);
  eos_preset(argv[3], JIX_TYP_LONG);
  int32 len = 0;
  int32 m = entry_count(id, HDFE_NENTMAP, false, "dimension map", &len);
  // Without maps the swath inquiry is not made. The caller gets an empty list and −1 in the number
  // outputs, the same answer eos_inqdims gives for a swath without dimensions.
  if (m == 0) {
    hdf_store_string("", argv[1]);
    store_minus_one(argv[2]);
    store_minus_one(argv[3]);
    return JIX_GettmpLong(0);
  }
  std::vector<char> list(map_list_room(len), '\0');
  std::vector<int32> offset(static_cast<size_t>(m), 0), increment(static_cast<size_t>(m), 0);
  // The count m from the entries sizes both vectors, and the result of this call is returned as
  // the routine's value without being used as a length.
  int32 result = SWinqmaps(id, list.data(), offset.data(), increment.data());
  list.back() = '\0';
  hdf_store_string(list.data(), argv[1]);
  store_longs(argv[2], m, offset.data());
  store_longs(argv[3], m, increment.data());
  return JIX_GettmpLong(result);
}

JIX_VPTR eos_sw_inqidxmaps(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  eos_preset(argv[1], JIX_TYP_BYTE);
  eos_preset(argv[2], JIX_TYP_LONG);
  int32 len = 0;
  int32 m = entry_count(id, HDFE_NENTIMAP, false, "index map", &len);
  if (m == 0) {
    hdf_store_string("", argv[1]);
    store_minus_one(argv[2]);
    return JIX_GettmpLong(0);
  }
  std::vector<char> list(map_list_room(len), '\0');
  std::vector<int32> sizes(static_cast<size_t>(m), 0);
  // Index maps have a size per map in place of an offset and an increment, so there is a single
  // vector to fill.
  int32 result = SWinqidxmaps(id, list.data(), sizes.data());
  list.back() = '\0';
  hdf_store_string(list.data(), argv[1]);
  store_longs(argv[2], m, sizes.data());
  return JIX_GettmpLong(result);
}

// ---- Grid extent, projection, origin and registration -------------------------------

JIX_VPTR eos_gd_gridinfo(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  eos_preset(argv[1], JIX_TYP_LONG);
  eos_preset(argv[2], JIX_TYP_LONG);
  eos_preset(argv[3], JIX_TYP_DOUBLE);
  eos_preset(argv[4], JIX_TYP_DOUBLE);
  int32 x = 0, y = 0;
  float64 ul[2] = {}, lr[2] = {};
  // The locals start at zero and are stored whatever the status is, so after a failure the corner
  // outputs are vectors of two elements and no longer the scalar presets.
  intn status = GDgridinfo(id, &x, &y, ul, lr);
  store_long(argv[1], x);
  store_long(argv[2], y);
  store_doubles(argv[3], 2, ul);
  store_doubles(argv[4], 2, lr);
  return JIX_GettmpLong(status);
}

JIX_VPTR eos_gd_projinfo(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  for (int i = 1; i < 4; i++) eos_preset(argv[i], JIX_TYP_LONG);
  eos_preset(argv[4], JIX_TYP_DOUBLE);
  int32 proj = 0, zone = 0, sphere = 0;
  float64 parms[13] = {};
  intn status = GDprojinfo(id, &proj, &zone, &sphere, parms);
  store_long(argv[1], proj);
  store_long(argv[2], zone);
  store_long(argv[3], sphere);
  // All 13 parameters are returned for every projection, including those for which eos_gd_defproj
  // passes zeros.
  store_doubles(argv[4], 13, parms);
  return JIX_GettmpLong(status);
}

JIX_VPTR eos_gd_deforigin(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  return JIX_GettmpLong(GDdeforigin(id, JIX_LongScalar(argv[1])));
}
JIX_VPTR eos_gd_defpixreg(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  return JIX_GettmpLong(GDdefpixreg(id, JIX_LongScalar(argv[1])));
}

namespace {

JIX_VPTR eos_code_info(JIX_VPTR argv[], intn (*call)(int32, int32 *)) {
  int32 id = eos_structure_id(argv[0]);
  JIX_StoreScalarZero(argv[1], JIX_TYP_LONG);
  int32 code = 0;
  intn status = call(id, &code);
  // The code is stored only on success, so a failing call leaves the LONG zero. As 0 can also be a
  // stored value, callers need the status to tell the two apart.
  if (status >= 0) store_long(argv[1], code);
  return JIX_GettmpLong(status);
}

}  // namespace

JIX_VPTR eos_gd_origininfo(int, JIX_VPTR argv[], char *) { return eos_code_info(argv, GDorigininfo); }
JIX_VPTR eos_gd_pixreginfo(int, JIX_VPTR argv[], char *) { return eos_code_info(argv, GDpixreginfo); }

// ---- Tiles ---------------------------------------------------------------------------

namespace {

// The first values (at most 8) of an array argument as LONG; the count.
int long_list(JIX_VPTR v, int32 *out) {
  if (!var_is_array(v)) raise_notarray(v);
  JIX_VPTR l = JIX_VarTypeConvert(v, JIX_TYP_LONG);
  const JIX_LONG *p = reinterpret_cast<const JIX_LONG *>(l->value.arr->data);
  // The cut at kEosMaxRank protects out, which the callers declare with that size. The count
  // returned tells them how many elements were really given.
  int n = static_cast<int>(std::min<JIX_MEMINT>(var_count(l), kEosMaxRank));
  for (int i = 0; i < n; i++) out[i] = p[i];
  free_converted(l, v);
  return n;
}

struct Tiling {
  int32 code = 0, rank = 0;
  int32 dims[kEosMaxRank] = {};  // HDF order
};

bool tile_info(int32 id, const std::string &field, Tiling &t) {
  std::string f(field);
  if (GDtileinfo(id, f.data(), &t.code, &t.rank, t.dims) < 0) return false;
  // A rank of 0 is allowed here, unlike for a field, because a field without tiles has no tile
  // dimensions. A rank beyond the arrays raises before anyone reverses the dimensions.
  if (t.rank < 0 || t.rank > kEosMaxRank) raise_badarrdnum();
  return true;
}

// What a tile transfer needs: the field's tiling and shape, and the tile's
// coordinates in HDF order. False when the transfer cannot go ahead (the
// library is not asked then).
struct TileCall {
  int32 id = 0;
  std::string field;
  Tiling tiling;
  int32 coords[kEosMaxRank] = {};
  int32 rank = 0, nt = 0;
};

}  // namespace

JIX_VPTR eos_gd_deftile(int argc, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  int32 code = JIX_LongScalar(argv[1]);
  // The rank and the dimensions are optional, so argc guards both. A rank above kEosMaxRank is cut
  // to it.
  int32 rank = argc > 2 ? std::min<int32>(JIX_LongScalar(argv[2]), kEosMaxRank) : 0;
  int32 jdims[kEosMaxRank] = {};
  int n = 0;
  // The smaller of the rank and the number of values counts: rank 2 with [100,200,4] uses the
  // first two, and rank 3 with [100,200] becomes a tiling of rank 2. The reversal below covers
  // just these n values and gives {200,100}.
  if (argc > 3) n = std::min<int>(long_list(argv[3], jdims), std::max<int32>(rank, 0));
  // Code 0 stands for no tiling, as in tile_info's users, so any rank and dimensions given with it
  // are dropped.
  if (code == 0) return JIX_GettmpLong(GDdeftile(id, 0, 0, nullptr));
  // The library reads one tile dimension per rank.
  if (rank > 0 && n == 0) return JIX_GettmpLong(-1);
  int32 dims[kEosMaxRank] = {};
  eos_reverse_ints(n, jdims, dims);
  return JIX_GettmpLong(GDdeftile(id, code, n, dims));
}

JIX_VPTR eos_gd_tileinfo(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  std::string field = eos_name(argv[1]);
  for (int i = 2; i < 5; i++) eos_preset(argv[i], JIX_TYP_LONG);
  Tiling t;
  if (!tile_info(id, field, t)) return JIX_GettmpLong(-1);
  store_long(argv[2], t.code);
  store_long(argv[3], t.rank);
  // An untiled field is a valid answer: the status is 0, the code and rank are stored, and the
  // dimensions keep the preset 0.
  if (t.code != 0 && t.rank > 0) {
    int32 j[kEosMaxRank];
    eos_reverse_ints(t.rank, t.dims, j);
    store_longs(argv[4], t.rank, j);
  }
  return JIX_GettmpLong(0);
}

JIX_VPTR eos_gd_settilecache(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  std::string field = eos_name(argv[1]);
  return JIX_GettmpLong(GDsettilecache(id, field.data(), JIX_LongScalar(argv[2]), 0));
}

namespace {

// Fills c for a tile transfer; false (with the not-tiled message when
// reading) when there is nothing to transfer.
bool open_tile(JIX_VPTR argv[], bool reading, TileCall &c) {
  c.id = eos_structure_id(argv[0]);
  c.field = eos_name(argv[1]);
  int32 jcoords[kEosMaxRank] = {};
  int n = long_list(argv[2], jcoords);
  // The output is preset before any test that can return false, so an unreadable tile leaves a
  // LONG zero. When writing, argv[3] is the caller's data and must not be touched.
  if (reading) eos_preset(argv[3], JIX_TYP_LONG);
  if (!tile_info(c.id, c.field, c.tiling)) return false;
  if (c.tiling.code == 0) {
    // Reading an untiled field reports a message and then returns −1; writing to one returns −1
    // without it. The field's information is not asked for in either case.
    if (reading) hdf_report(JIX_M_HDF_EOS_FIELDNOTTILED, kQuietInfo, c.field.c_str());
    return false;
  }
  int32 dims[kEosMaxRank] = {};
  char list[kEosMaxDimList + 1] = {};
  if (GDfieldinfo(c.id, c.field.data(), &c.rank, dims, &c.nt, list) < 0) return false;
  // The library reads one coordinate per tile dimension.
  if (n < c.tiling.rank || c.rank != c.tiling.rank) return false;
  // Extra coordinates are left out before the reversal, not after it: for two tile dimensions,
  // [4,7,9] becomes {7,4}. Reversing all three would have put 9 first.
  eos_reverse_ints(c.tiling.rank, jcoords, c.coords);
  return true;
}

}  // namespace

JIX_VPTR eos_gd_readtile(int, JIX_VPTR argv[], char *) {
  TileCall c;
  if (!open_tile(argv, true, c)) return JIX_GettmpLong(-1);
  int32 j[kEosMaxRank];
  eos_reverse_ints(c.tiling.rank, c.tiling.dims, j);
  JIX_VPTR v;
  // The array has the shape of a full tile in JIX order, whichever tile is asked for, because the
  // library delivers whole tiles.
  char *data = hdf_make_temp_array(eos_data_type(c.nt), c.tiling.rank, j, JIX_ARR_FILL_ZERO, &v);
  intn status = GDreadtile(c.id, c.field.data(), c.coords, data);
  store_value(argv[3], v);
  return JIX_GettmpLong(status);
}

JIX_VPTR eos_gd_writetile(int, JIX_VPTR argv[], char *) {
  TileCall c;
  if (!open_tile(argv, false, c)) return JIX_GettmpLong(-1);
  JIX_VPTR data = argv[3];
  if (!var_is_array(data)) raise_notarray(data);
  int n_dim = data->value.arr->n_dim;
  // open_tile has already made the field's rank equal to the tiling's, so after this check the
  // loop below stays within the tile dimensions in j.
  if (n_dim != c.rank) hdf_raise(JIX_M_HDF_DFGR_BADDIM, MSG_LONGJMP, "Data", n_dim, static_cast<int>(c.rank));
  int32 j[kEosMaxRank];
  eos_reverse_ints(c.tiling.rank, c.tiling.dims, j);
  // Unlike a field write, a tile write accepts no smaller or larger array: each dimension must
  // match the tile. For HDF tile dimensions {200,100} the data has to be 100 by 200.
  for (int i = 0; i < n_dim; i++)
    if (data->value.arr->dim[i] != j[i])
      hdf_raise(JIX_M_HDF_DFGD_BADDIM, MSG_LONGJMP, "Data", i, static_cast<int>(data->value.arr->dim[i]),
                static_cast<int>(j[i]));
  // The shape is checked on the caller's array before the conversion is made, so a refused array
  // costs no temporary. The tile is written in the field's own type.
  JIX_VPTR converted = JIX_VarTypeConvert(data, eos_data_type(c.nt));
  intn status =
      eos_watched(c.id, [&] { return GDwritetile(c.id, c.field.data(), c.coords, converted->value.arr->data); });
  free_converted(converted, data);
  return JIX_GettmpLong(status);
}

// ---- Pixels --------------------------------------------------------------------------

namespace {

std::vector<float64> double_values(JIX_VPTR v) {
  if (!var_is_array(v)) raise_notarray(v);
  JIX_VPTR d = JIX_VarTypeConvert(v, JIX_TYP_DOUBLE);
  const double *p = reinterpret_cast<const double *>(d->value.arr->data);
  // The copy outlives the converted variable and gives the library writable memory. Its size is
  // the number of elements whatever the array's shape, and the pixel routines compare it with the
  // count the caller states.
  std::vector<float64> out(p, p + var_count(d));
  free_converted(d, v);
  return out;
}

std::vector<int32> long_values(JIX_VPTR v) {
  if (!var_is_array(v)) raise_notarray(v);
  JIX_VPTR l = JIX_VarTypeConvert(v, JIX_TYP_LONG);
  const JIX_LONG *p = reinterpret_cast<const JIX_LONG *>(l->value.arr->data);
  std::vector<int32> out(p, p + var_count(l));
  free_converted(l, v);
  return out;
}

// A field read at pixels: its number type, and the values the library
// delivers per pixel (the product of its dimensions besides XDim and YDim).
// False when the library does not know the field; a field without XDim and
// YDim raises.
bool pixel_field(int32 id, const std::string &field, int32 *nt, size_t *per_pixel) {
  int32 rank = 0, dims[kEosMaxRank] = {};
  char list[kEosMaxDimList + 1] = {};
  std::string f(field);
  if (GDfieldinfo(id, f.data(), &rank, dims, nt, list) < 0) return false;
  list[kEosMaxDimList] = '\0';
  bool has_x = false, has_y = false;
  size_t per = 1;
  std::string names(list);
  size_t start = 0;
  // The loop walks the names and the sizes side by side, with i as the index into dims, so both
  // must stay in the library's order. For "Bands,YDim,XDim" with {3,100,200} it leaves 3 values
  // per pixel; for "YDim,XDim" it leaves 1.
  for (int i = 0; start <= names.size(); i++) {
    size_t comma = names.find(',', start);
    std::string name = names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // The two grid dimensions are recognised by their exact names and left out of the product.
    // Other dimensions multiply it, with sizes below 1 counted as 1 so the product cannot drop to
    // 0.
    if (name == "XDim")
      has_x = true;
    else if (name == "YDim")
      has_y = true;
    else if (i < rank && i < kEosMaxRank)
      per *= static_cast<size_t>(std::max<int32>(dims[i], 1));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (!has_x || !has_y) hdf_raise(JIX_M_HDF_DFEOS_NOXYDIM, MSG_LONGJMP, "field", field.c_str());
  *per_pixel = per;
  return true;
}

}  // namespace

JIX_VPTR eos_gd_getpixels(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  int32 nlonlat = JIX_LongScalar(argv[1]);
  std::vector<float64> lon = double_values(argv[2]);
  std::vector<float64> lat = double_values(argv[3]);
  eos_preset(argv[4], JIX_TYP_LONG);
  eos_preset(argv[5], JIX_TYP_LONG);
  // The smallest of the stated count and the two array lengths is used, so neither array is read
  // past its end: a count of 10 with 4 longitudes and 6 latitudes gives 4. A negative count
  // becomes 0 and returns −1.
  int32 n = static_cast<int32>(
      std::min<size_t>({static_cast<size_t>(std::max<int32>(nlonlat, 0)), lon.size(), lat.size()}));
  if (n < 1) return JIX_GettmpLong(-1);
  std::vector<int32> row(static_cast<size_t>(n), 0), col(static_cast<size_t>(n), 0);
  intn status = GDgetpixels(id, n, lon.data(), lat.data(), row.data(), col.data());
  // Rows and columns are stored whatever the status is, and hold zeros wherever the library wrote
  // nothing.
  store_longs(argv[4], n, row.data());
  store_longs(argv[5], n, col.data());
  return JIX_GettmpLong(status);
}

JIX_VPTR eos_gd_getpixvalues(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  int32 npixels = JIX_LongScalar(argv[1]);
  std::vector<int32> row = long_values(argv[2]);
  std::vector<int32> col = long_values(argv[3]);
  std::string field = eos_name(argv[4]);
  eos_preset(argv[5], JIX_TYP_LONG);
  int32 n = static_cast<int32>(
      std::min<size_t>({static_cast<size_t>(std::max<int32>(npixels, 0)), row.size(), col.size()}));
  int32 nt = 0;
  size_t per = 1;
  // The field is examined before the count is tested, so a field without XDim and YDim raises even
  // when there are no pixels to read.
  if (!pixel_field(id, field, &nt, &per)) return JIX_GettmpLong(-1);
  if (n < 1) return JIX_GettmpLong(-1);
  JIX_VPTR v;
  // The result is one flat vector with room for all values of each pixel: 3 bands at 4 pixels make
  // 12 elements, in the field's type.
  char *data = JIX_MakeTempVector(eos_data_type(nt), static_cast<JIX_MEMINT>(per) * n, JIX_ARR_FILL_ZERO, &v);
  int32 result = GDgetpixvalues(id, n, row.data(), col.data(), field.data(), data);
  store_value(argv[5], v);
  return JIX_GettmpLong(result);
}

JIX_VPTR eos_gd_interpolate(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  int32 ninterp = JIX_LongScalar(argv[1]);
  std::vector<float64> lon = double_values(argv[2]);
  std::vector<float64> lat = double_values(argv[3]);
  std::string field = hdf_get_string(argv[4], "Supplied variable name must be a STRING");
  eos_preset(argv[5], JIX_TYP_DOUBLE);
  int32 n = static_cast<int32>(
      std::min<size_t>({static_cast<size_t>(std::max<int32>(ninterp, 0)), lon.size(), lat.size()}));
  int32 nt = 0;
  size_t per = 1;
  if (!pixel_field(id, field, &nt, &per)) return JIX_GettmpLong(-1);
  if (n < 1) return JIX_GettmpLong(-1);
  JIX_VPTR v;
  // Interpolated values are delivered as DOUBLE for any field type, so nt plays no part in the
  // allocation and only the number of values per pixel matters.
  float64 *data = reinterpret_cast<float64 *>(
      JIX_MakeTempVector(JIX_TYP_DOUBLE, static_cast<JIX_MEMINT>(per) * n, JIX_ARR_FILL_ZERO, &v));
  int32 status = GDinterpolate(id, n, lon.data(), lat.data(), field.data(), data);
  store_value(argv[5], v);
  return JIX_GettmpLong(status);
}

// ---- Block offsets ---------------------------------------------------------------------

namespace {

// The number of block offsets a grid holds, in its "_BLKSOM:<grid name>"
// attribute (looked for among the grid's and the file's attributes); -1 when
// it holds none.
int32 som_offset_count(int32 id) {
  int32 fid = 0, sd_id = 0, vgroup = 0;
  char routine[] = "EOS_GD_BLKSOMOFFSET";
  // The grid's id must be turned into the SD and vgroup ids first: the vgroup gives the grid's
  // name, which is part of the attribute's name, and the SD id reaches the file's attributes.
  if (GDchkgdid(id, routine, &fid, &sd_id, &vgroup) != 0) return -1;
  char grid[VGNAMELENMAX + 1] = {};
  if (Vgetname(vgroup, grid) < 0) return -1;
  std::string name = std::string("_BLKSOM:") + grid;
  int32 count = -1, nt = 0, n = 0;
  // The two sources count differently. GDattrinfo reports bytes, so 40 bytes are 10 offsets of 4
  // bytes each, while SDattrinfo reports the number of values and is used as it is.
  if (GDattrinfo(id, name.data(), &nt, &n) >= 0) count = n / 4;
  int32 index = SDfindattr(sd_id, name.c_str());
  char attr[H4_MAX_NC_NAME + 1] = {};
  // If both places hold the attribute the larger count wins, because the caller's room has to
  // suffice for either. If neither does, count is still −1 and the comparison in
  // eos_gd_blksomoffset lets the call go ahead.
  if (index >= 0 && SDattrinfo(sd_id, index, attr, &nt, &n) >= 0) count = std::max(count, n);
  return count;
}

}  // namespace

JIX_VPTR eos_gd_blksomoffset(int, JIX_VPTR argv[], char *) {
  int32 id = eos_sound_id(JIX_LongScalar(argv[0]));
  JIX_VPTR offset = argv[1];
  std::string code = hdf_get_string(argv[2], "Supplied code must be a STRING");
  // The first character alone decides the direction, in lower case. A code beginning with 'w' is
  // passed on unchanged, and anything else, an empty string included, becomes "r".
  bool writing = !code.empty() && code[0] == 'w';
  std::string passed = writing ? code : std::string("r");
  JIX_VPTR f = JIX_VarTypeConvert(offset, JIX_TYP_FLOAT);
  JIX_MEMINT count = var_count(f);
  // Reading stores every offset the grid holds.
  if (!writing && som_offset_count(id) > count) {
    // The converted variable is released on this early exit as well. The test applies to reading
    // only, since in a write the library reads from the array and count limits it.
    free_converted(f, offset);
    return JIX_GettmpLong(-1);
  }
  float32 *data = reinterpret_cast<float32 *>(hdf_data_address(f));
  intn status = GDblkSOMoffset(id, data, static_cast<int32>(count), passed.data());
  free_converted(f, offset);
  return JIX_GettmpLong(status);
}

// ---- Utilities -------------------------------------------------------------------

JIX_VPTR eos_eh_convang(int, JIX_VPTR argv[], char *) {
  double angle = JIX_DoubleScalar(argv[0]);
  intn code = static_cast<intn>(JIX_LongScalar(argv[1]));
  return JIX_GettmpDouble(EHconvAng(angle, code));
}

JIX_VPTR eos_eh_getversion(int, JIX_VPTR argv[], char *) {
  int32 fid = JIX_LongScalar(argv[0]);
  // The output is zeroed before the first library call, so each of the −1 returns below leaves it
  // as a BYTE zero. It becomes a string only when the whole chain succeeds.
  JIX_StoreScalarZero(argv[1], JIX_TYP_BYTE);
  int32 hdf_fid = 0, sd_id = 0;
  uint8 access = 0;
  if (EHchkfid(fid, "EHgetversion", &hdf_fid, &sd_id, &access) != 0) return JIX_GettmpLong(-1);
  // The version is kept as a file attribute, so the EOS file id is first exchanged for the SD id,
  // then the attribute is found by name, measured and read. Each step needs the result of the one
  // before.
  int32 index = SDfindattr(sd_id, "HDFEOSVersion");
  if (index < 0) return JIX_GettmpLong(-1);
  char attr_name[H4_MAX_NC_NAME + 1] = {};
  int32 nt = 0, count = 0;
  if (SDattrinfo(sd_id, index, attr_name, &nt, &count) < 0 || count < 0) return JIX_GettmpLong(-1);
  // The attribute's count need not include a terminating zero, so the buffer has one byte more and
  // the terminator is set explicitly after the read.
  std::vector<char> text(static_cast<size_t>(count) + 1, '\0');
  if (SDreadattr(sd_id, index, text.data()) < 0) return JIX_GettmpLong(-1);
  text[static_cast<size_t>(count)] = '\0';
  hdf_store_string(text.data(), argv[1]);
  return JIX_GettmpLong(0);
}

JIX_VPTR eos_eh_idinfo(int, JIX_VPTR argv[], char *) {
  int32 fid = JIX_LongScalar(argv[0]);
  JIX_StoreScalarZero(argv[1], JIX_TYP_LONG);
  JIX_StoreScalarZero(argv[2], JIX_TYP_LONG);
  int32 hdf_fid = 0, sd_id = 0;
  intn status = EHidinfo(fid, &hdf_fid, &sd_id);
  // Both ids are stored regardless of the status, and both are 0 if the library set neither, so
  // the status is what tells whether they can be used.
  store_long(argv[1], hdf_fid);
  store_long(argv[2], sd_id);
  return JIX_GettmpLong(status);
}

}  // namespace jix_hdf
