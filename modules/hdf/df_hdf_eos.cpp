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

namespace jix_hdf {

// ---- Argument conventions ----------------------------------------------------

int32 eos_id(JIX_VPTR v) {
  if (is_array(v)) raise_notscalar(v);
  if (v->type == JIX_TYP_STRING) raise_nostring(v);
  return JIX_LongScalar(v);
}

std::string eos_name(JIX_VPTR v) {
  if (is_array(v)) raise_notscalar(v);
  if (v->type != JIX_TYP_STRING) raise_reqstr(v);
  return hdf_get_string(v, "Supplied variable name must be a STRING");
}

void eos_preset(JIX_VPTR v, int type) {
  require_named(v);
  JIX_StoreScalarZero(v, type);
}

// ---- Dimension order ---------------------------------------------------------

void eos_reverse_ints(int n, const int32 *src, int32 *dst) {
  for (int i = 0; i < n; i++) dst[i] = src[n - 1 - i];
}

std::string eos_reverse_dimlist(const std::string &list) {
  // A list outside the limits would not fit the library's own name buffers.
  std::vector<std::string> names;
  bool bad = list.size() > kEosMaxDimList;
  size_t i = 0;
  while (!bad && i < list.size()) {
    while (i < list.size() && (list[i] == ',' || list[i] == ' ')) i++;
    size_t j = i;
    while (j < list.size() && list[j] != ',' && list[j] != ' ') j++;
    if (j > i) {
      if (j - i > kEosMaxDimName || names.size() == kEosMaxRank) bad = true;
      names.emplace_back(list, i, j - i);
    }
    i = j;
  }
  if (bad || names.empty()) hdf_raise(JIX_M_HDF_EOS_BADDIMLIST, MSG_LONGJMP, list.c_str());
  std::string out;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!out.empty()) out += ',';
    out += *it;
  }
  return out;
}

std::string eos_reverse_dimlist_out(const std::string &list, int n) {
  std::vector<std::string> names;
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    names.emplace_back(list, start, comma == std::string::npos ? std::string::npos : comma - start);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (list.size() > kEosMaxDimList || static_cast<int>(names.size()) < n)
    hdf_raise(JIX_M_HDF_EOS_BADDIMLIST, MSG_LONGJMP, list.c_str());
  std::string out;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (it != names.rbegin()) out += ',';
    out += *it;
  }
  return out;
}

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
    if (edge[i] < 1) return false;
    have *= static_cast<int64_t>(counts[i]);
    want = want > kHuge / edge[i] ? kHuge : want * edge[i];
  }
  return have >= want;
}

bool eos_check_subset32(int n, const int32 *dims, const int32 *start, const int32 *stride, const int32 *edge,
                        const int32 *counts) {
  JIX_MEMINT c[kEosMaxRank];
  for (int i = 0; i < n && i < kEosMaxRank; i++) c[i] = counts[i];
  return eos_check_subset(std::min(n, kEosMaxRank), dims, start, stride, edge, c);
}

namespace {

// The three interfaces, as the tables of the shared routines see them.
struct EosInterface {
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
};

// The swath calls take const texts; the grid and point calls do not.
int32 sw_open(char *f, intn a) { return SWopen(f, a); }
int32 sw_attach(int32 f, char *n) { return SWattach(f, n); }
int32 sw_create(int32 f, char *n) { return SWcreate(f, n); }
int32 sw_inq(char *file, char *list, int32 *len) { return SWinqswath(file, list, len); }
intn sw_attrinfo(int32 id, char *n, int32 *nt, int32 *c) { return SWattrinfo(id, n, nt, c); }
intn sw_readattr(int32 id, char *n, VOIDP d) { return SWreadattr(id, n, d); }
intn sw_writeattr(int32 id, char *n, int32 nt, int32 c, VOIDP d) { return SWwriteattr(id, n, nt, c, d); }

const EosInterface kSwath{sw_open,    SWclose,     sw_attach,    SWdetach,     sw_inq,       sw_attrinfo,
                          SWinqattrs, sw_readattr, sw_writeattr, JIX_TYP_BYTE, "swath"};
const EosInterface kGrid{GDopen,     GDclose,    GDattach,    GDdetach,     GDinqgrid,   GDattrinfo,
                         GDinqattrs, GDreadattr, GDwriteattr, JIX_TYP_LONG, "grid"};
const EosInterface kPoint{PTopen,     PTclose,    PTattach,    PTdetach,     PTinqpoint,  PTattrinfo,
                          PTinqattrs, PTreadattr, PTwriteattr, JIX_TYP_LONG, "point"};

struct OpenKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int create, rdwr, read;
};

JIX_VPTR eos_open(int argc, JIX_VPTR argv[], char *argk, const EosInterface &api) {
  OpenKeywords kw{};
  using K = OpenKeywords;
  static KwTable table =
      KwTable().flag("CREATE", offsetof(K, create)).flag("RDWR", offsetof(K, rdwr)).flag("READ", offsetof(K, read));
  JIX_VPTR plain[1];
  process_keywords(argc, argv, argk, table, plain, kw);
  free_keywords(kw);
  if ((kw.create != 0) + (kw.rdwr != 0) + (kw.read != 0) > 1) hdf_raise(JIX_M_HDF_EXCLUSIVE_KEYWORDS, MSG_LONGJMP);
  intn access = kw.create ? DFACC_CREATE : kw.rdwr ? DFACC_RDWR : DFACC_READ;
  std::string name = eos_name(plain[0]);
  return JIX_GettmpLong(api.open(name.data(), access));
}

JIX_VPTR eos_attach(JIX_VPTR argv[], int32 (*call)(int32, char *)) {
  int32 fid = JIX_LongScalar(argv[0]);
  std::string name = eos_name(argv[1]);
  return JIX_GettmpLong(call(fid, name.data()));
}

struct LengthKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR length;
};

KwTable &length_table() {
  static KwTable table = KwTable().output("LENGTH", offsetof(LengthKeywords, length));
  return table;
}

// The list routines: query(list, &len) is the library call for a file name
// or a structure id. A failed first query raises for points and returns −1
// (outputs at their presets) for the others.
template <class Query>
JIX_VPTR eos_list(JIX_VPTR list_out, const LengthKeywords &kw, bool raise_on_fail, const char *what, Query query) {
  eos_preset(list_out, JIX_TYP_BYTE);
  if (kw.length) require_named(kw.length);
  int32 len = 0;  // the library leaves it unset when it fails
  int32 n = query(nullptr, &len);
  if (n < 0 || len < 0) {
    if (raise_on_fail) hdf_raise(JIX_M_HDF_DFEOS_BADINFO, MSG_LONGJMP, what);
    return JIX_GettmpLong(-1);
  }
  if (len == 0) {
    n = 0;
    hdf_store_string("", list_out);
  } else {
    std::vector<char> buf(static_cast<size_t>(len) + 1, '\0');
    n = query(buf.data(), &len);
    buf[static_cast<size_t>(std::max<int32>(0, std::min<int32>(len, static_cast<int32>(buf.size()) - 1)))] = '\0';
    hdf_store_string(buf.data(), list_out);
  }
  if (kw.length) store_long(kw.length, len);
  return JIX_GettmpLong(n);
}

JIX_VPTR eos_inq(int argc, JIX_VPTR argv[], char *argk, const EosInterface &api, bool raise_on_fail) {
  LengthKeywords kw{};
  JIX_VPTR plain[2];
  process_keywords(argc, argv, argk, length_table(), plain, kw);
  free_keywords(kw);
  std::string file = eos_name(plain[0]);
  return eos_list(plain[1], kw, raise_on_fail, api.kind,
                  [&](char *list, int32 *len) { return api.inq(file.data(), list, len); });
}

JIX_VPTR eos_inqattrs(int argc, JIX_VPTR argv[], char *argk, const EosInterface &api, bool raise_on_fail) {
  LengthKeywords kw{};
  JIX_VPTR plain[2];
  process_keywords(argc, argv, argk, length_table(), plain, kw);
  free_keywords(kw);
  int32 id = eos_id(plain[0]);
  return eos_list(plain[1], kw, raise_on_fail, "attribute",
                  [&](char *list, int32 *len) { return api.inqattrs(id, list, len); });
}

JIX_VPTR eos_attrinfo(JIX_VPTR argv[], const EosInterface &api) {
  int32 id = eos_id(argv[0]);
  std::string name = eos_name(argv[1]);
  eos_preset(argv[2], JIX_TYP_LONG);
  eos_preset(argv[3], JIX_TYP_LONG);
  int32 nt = 0, count = 0;
  intn status = api.attrinfo(id, name.data(), &nt, &count);
  if (status >= 0) {
    store_long(argv[2], nt);
    store_long(argv[3], count);
  }
  return JIX_GettmpLong(status);
}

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
  int32 id = eos_id(argv[0]);
  std::string name = eos_name(argv[1]);
  eos_preset(argv[2], api.read_preset);
  int32 nt = 0, bytes = 0;
  if (api.attrinfo(id, name.data(), &nt, &bytes) < 0) return JIX_GettmpLong(-1);
  int type = eos_data_type(nt);
  bool text = nt == DFNT_CHAR8 || nt == DFNT_UCHAR8;
  JIX_MEMINT n = std::max<JIX_MEMINT>(1, bytes / element_size(type));
  JIX_VPTR v;
  char *data = JIX_MakeTempVector(type, n, JIX_ARR_FILL_ZERO, &v);
  intn status = api.readattr(id, name.data(), data);
  if (text) {
    JIX_VPTR s = JIX_CvtByteToString(v);
    JIX_Deltmp(v);
    v = s;
  }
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
  WriteAttrKeywords kw{};
  using K = WriteAttrKeywords;
  static KwTable table = KwTable()
                             .value("COUNT", offsetof(K, count_given), offsetof(K, count))
                             .value("HDF_TYPE", offsetof(K, type_given), offsetof(K, hdf_type));
  JIX_VPTR plain[3];
  process_keywords(argc, argv, argk, table, plain, kw);
  free_keywords(kw);
  int32 id = eos_id(plain[0]);
  std::string name = eos_name(plain[1]);
  JIX_VPTR data = plain[2];
  int32 nt;
  int type;
  if (kw.hdf_type) {
    nt = static_cast<int32>(kw.hdf_type);
    type = hdf_type_to_jix(nt);
  } else {
    nt = jix_type_to_hdf(data->type);
    type = data->type;
  }
  JIX_VPTR converted;
  if (type == JIX_TYP_STRING) {
    JIX_VPTR one[1] = {data};
    converted = JIX_CvtByte(1, one);
  } else {
    converted = JIX_VarTypeConvert(data, type);
  }
  JIX_MEMINT n = 0;
  char *address = nullptr;
  JIX_VarGetData(converted, &n, &address, 1);
  JIX_MEMINT count = kw.count ? std::min<JIX_MEMINT>(kw.count, n) : n;
  intn status = api.writeattr(id, name.data(), nt, static_cast<int32>(count), address);
  free_converted(converted, data);
  return JIX_GettmpLong(status);
}

}  // namespace

int eos_data_type(int32 nt) {
  int type = hdf_type_to_jix(nt);
  return type == JIX_TYP_STRING ? JIX_TYP_BYTE : type;
}

// ---- Files and structures ------------------------------------------------------

JIX_VPTR eos_sw_open(int argc, JIX_VPTR argv[], char *argk) { return eos_open(argc, argv, argk, kSwath); }
JIX_VPTR eos_gd_open(int argc, JIX_VPTR argv[], char *argk) { return eos_open(argc, argv, argk, kGrid); }
JIX_VPTR eos_pt_open(int argc, JIX_VPTR argv[], char *argk) { return eos_open(argc, argv, argk, kPoint); }

JIX_VPTR eos_sw_close(int, JIX_VPTR argv[], char *) { return JIX_GettmpLong(SWclose(JIX_LongScalar(argv[0]))); }
JIX_VPTR eos_gd_close(int, JIX_VPTR argv[], char *) { return JIX_GettmpLong(GDclose(JIX_LongScalar(argv[0]))); }
JIX_VPTR eos_pt_close(int, JIX_VPTR argv[], char *) { return JIX_GettmpLong(PTclose(JIX_LongScalar(argv[0]))); }

JIX_VPTR eos_sw_create(int, JIX_VPTR argv[], char *) { return eos_attach(argv, sw_create); }
JIX_VPTR eos_pt_create(int, JIX_VPTR argv[], char *) { return eos_attach(argv, PTcreate); }
JIX_VPTR eos_sw_attach(int, JIX_VPTR argv[], char *) { return eos_attach(argv, sw_attach); }
JIX_VPTR eos_gd_attach(int, JIX_VPTR argv[], char *) { return eos_attach(argv, GDattach); }
JIX_VPTR eos_pt_attach(int, JIX_VPTR argv[], char *) { return eos_attach(argv, PTattach); }

// A corner point of a grid: an array of at least two values, as DOUBLE;
// false when it is shorter.
bool eos_corner(JIX_VPTR v, float64 out[2]) {
  if (!is_array(v)) raise_notarray(v);
  if (element_count(v) < 2) return false;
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
  if (!eos_corner(argv[4], upleft) || !eos_corner(argv[5], lowright)) return JIX_GettmpLong(-1);
  return JIX_GettmpLong(GDcreate(fid, name.data(), xdim, ydim, upleft, lowright));
}

JIX_VPTR eos_gd_defproj(int, JIX_VPTR argv[], char *) {
  int32 id = eos_id(argv[0]);
  int32 proj = JIX_LongScalar(argv[1]);
  int32 zone = JIX_LongScalar(argv[2]);
  int32 sphere = JIX_LongScalar(argv[3]);
  // Geographic, UTM and state-plane grids take no parameters.
  float64 parms[13] = {};
  if (proj != 0 && proj != 1 && proj != 2) {
    JIX_VPTR v = argv[4];
    if (!is_array(v)) raise_notarray(v);
    JIX_VPTR d = JIX_VarTypeConvert(v, JIX_TYP_DOUBLE);
    const double *p = reinterpret_cast<const double *>(d->value.arr->data);
    JIX_MEMINT n = std::min<JIX_MEMINT>(element_count(d), 13);
    std::copy(p, p + n, parms);
    free_converted(d, v);
  }
  return JIX_GettmpLong(GDdefproj(id, proj, zone, sphere, parms));
}

JIX_VPTR eos_sw_detach(int, JIX_VPTR argv[], char *) { return JIX_GettmpLong(SWdetach(eos_id(argv[0]))); }
JIX_VPTR eos_gd_detach(int, JIX_VPTR argv[], char *) { return JIX_GettmpLong(GDdetach(eos_id(argv[0]))); }
JIX_VPTR eos_pt_detach(int, JIX_VPTR argv[], char *) { return JIX_GettmpLong(PTdetach(eos_id(argv[0]))); }

JIX_VPTR eos_sw_inqswath(int argc, JIX_VPTR argv[], char *argk) { return eos_inq(argc, argv, argk, kSwath, false); }
JIX_VPTR eos_gd_inqgrid(int argc, JIX_VPTR argv[], char *argk) { return eos_inq(argc, argv, argk, kGrid, false); }
JIX_VPTR eos_pt_inqpoint(int argc, JIX_VPTR argv[], char *argk) { return eos_inq(argc, argv, argk, kPoint, true); }

// ---- Attributes ------------------------------------------------------------------

JIX_VPTR eos_sw_attrinfo(int, JIX_VPTR argv[], char *) { return eos_attrinfo(argv, kSwath); }
JIX_VPTR eos_gd_attrinfo(int, JIX_VPTR argv[], char *) { return eos_attrinfo(argv, kGrid); }
JIX_VPTR eos_pt_attrinfo(int, JIX_VPTR argv[], char *) { return eos_attrinfo(argv, kPoint); }

JIX_VPTR eos_sw_inqattrs(int argc, JIX_VPTR argv[], char *argk) { return eos_inqattrs(argc, argv, argk, kSwath, false); }
JIX_VPTR eos_gd_inqattrs(int argc, JIX_VPTR argv[], char *argk) { return eos_inqattrs(argc, argv, argk, kGrid, false); }
JIX_VPTR eos_pt_inqattrs(int argc, JIX_VPTR argv[], char *argk) { return eos_inqattrs(argc, argv, argk, kPoint, true); }

JIX_VPTR eos_sw_readattr(int, JIX_VPTR argv[], char *) { return eos_readattr(argv, kSwath); }
JIX_VPTR eos_gd_readattr(int, JIX_VPTR argv[], char *) { return eos_readattr(argv, kGrid); }
JIX_VPTR eos_pt_readattr(int, JIX_VPTR argv[], char *) { return eos_readattr(argv, kPoint); }

JIX_VPTR eos_sw_writeattr(int argc, JIX_VPTR argv[], char *argk) { return eos_writeattr(argc, argv, argk, kSwath); }
JIX_VPTR eos_gd_writeattr(int argc, JIX_VPTR argv[], char *argk) { return eos_writeattr(argc, argv, argk, kGrid); }
JIX_VPTR eos_pt_writeattr(int argc, JIX_VPTR argv[], char *argk) { return eos_writeattr(argc, argv, argk, kPoint); }

// ---- Dimensions ----------------------------------------------------------------

JIX_VPTR eos_sw_defdim(int, JIX_VPTR argv[], char *) {
  int32 id = eos_id(argv[0]);
  std::string name = eos_name(argv[1]);
  return JIX_GettmpLong(SWdefdim(id, name.data(), JIX_LongScalar(argv[2])));
}
JIX_VPTR eos_gd_defdim(int, JIX_VPTR argv[], char *) {
  int32 id = eos_id(argv[0]);
  std::string name = eos_name(argv[1]);
  return JIX_GettmpLong(GDdefdim(id, name.data(), JIX_LongScalar(argv[2])));
}
JIX_VPTR eos_sw_diminfo(int, JIX_VPTR argv[], char *) {
  int32 id = eos_id(argv[0]);
  std::string name = eos_name(argv[1]);
  return JIX_GettmpLong(SWdiminfo(id, name.data()));
}
JIX_VPTR eos_gd_diminfo(int, JIX_VPTR argv[], char *) {
  int32 id = eos_id(argv[0]);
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

JIX_VPTR eos_deffield(int argc, JIX_VPTR argv[], char *argk, DefField call) {
  MergeKeywords kw{};
  static KwTable table = KwTable().flag("MERGE", offsetof(MergeKeywords, merge));
  JIX_VPTR plain[4];
  process_keywords(argc, argv, argk, table, plain, kw);
  free_keywords(kw);
  int32 id = eos_id(plain[0]);
  std::string field = eos_name(plain[1]);
  std::string dims = eos_name(plain[2]);
  int32 nt = JIX_LongScalar(plain[3]);
  std::string reversed = eos_reverse_dimlist(dims);
  return JIX_GettmpLong(call(id, field.c_str(), reversed.c_str(), nt, kw.merge ? HDFE_AUTOMERGE : HDFE_NOMERGE));
}

intn gd_writefieldmeta(int32 id, const char *field, const char *dims, int32 nt) {
  std::string f(field), d(dims);
  return GDwritefieldmeta(id, f.data(), d.data(), nt);
}

JIX_VPTR eos_writemeta(JIX_VPTR argv[], intn (*call)(int32, const char *, const char *, int32)) {
  int32 id = eos_id(argv[0]);
  std::string field = eos_name(argv[1]);
  std::string dims = eos_name(argv[2]);
  int32 nt = JIX_LongScalar(argv[3]);
  std::string reversed = eos_reverse_dimlist(dims);
  return JIX_GettmpLong(call(id, field.c_str(), reversed.c_str(), nt));
}

using FieldInfo = intn (*)(int32, const char *, int32 *, int32[], int32 *, char *);

JIX_VPTR eos_fieldinfo(JIX_VPTR argv[], FieldInfo call) {
  int32 id = eos_id(argv[0]);
  std::string field = eos_name(argv[1]);
  eos_preset(argv[2], JIX_TYP_LONG);
  eos_preset(argv[3], JIX_TYP_LONG);
  eos_preset(argv[4], JIX_TYP_LONG);
  eos_preset(argv[5], JIX_TYP_BYTE);
  int32 rank = 0, nt = 0;
  int32 dims[kEosMaxRank] = {};
  char list[kEosMaxDimList + 1] = {};
  intn status = call(id, field.c_str(), &rank, dims, &nt, list);
  if (status != 0) return JIX_GettmpLong(status);
  list[kEosMaxDimList] = '\0';
  if (rank < 1 || rank > kEosMaxRank) raise_badarrdnum();
  std::string names = eos_reverse_dimlist_out(list, rank);
  store_long(argv[2], rank);
  JIX_VPTR v;
  int32 *d = reinterpret_cast<int32 *>(JIX_MakeTempVector(JIX_TYP_LONG, rank, JIX_ARR_FILL_ZERO, &v));
  eos_reverse_ints(rank, dims, d);
  store_value(argv[3], v);
  store_long(argv[4], nt);
  hdf_store_string(names, argv[5]);
  return JIX_GettmpLong(status);
}

// START, STRIDE and EDGE of a field call: the caller's variables.
struct SlabKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR start, stride, edge;
};

KwTable &slab_table() {
  using K = SlabKeywords;
  static KwTable table =
      KwTable().input("EDGE", offsetof(K, edge)).input("START", offsetof(K, start)).input("STRIDE", offsetof(K, stride));
  return table;
}

// The first min(rank, 8, given) values of a keyword in JIX order over a list
// of rank fill values; the number taken.
int slab_values(JIX_VPTR v, int rank, int32 *jix_order) {
  if (!v) return 0;
  JIX_VPTR l = JIX_VarTypeConvert(v, JIX_TYP_LONG);
  const JIX_LONG *p = is_array(l) ? reinterpret_cast<const JIX_LONG *>(l->value.arr->data) : &l->value.l;
  int n = static_cast<int>(std::min<JIX_MEMINT>(element_count(l), rank));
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

Slab make_slab(const SlabKeywords &kw, int rank, const int32 *sizes) {
  Slab s{};
  int32 j[kEosMaxRank];
  std::fill(j, j + kEosMaxRank, 0);
  s.has_start = kw.start != nullptr;
  slab_values(kw.start, rank, j);
  eos_reverse_ints(rank, j, s.start);
  std::fill(j, j + kEosMaxRank, 1);
  s.has_stride = kw.stride != nullptr;
  slab_values(kw.stride, rank, j);
  eos_reverse_ints(rank, j, s.stride);
  int32 defaults[kEosMaxRank];
  for (int i = 0; i < rank; i++) {
    int32 st = s.start[i], t = s.stride[i];
    defaults[i] = t > 0 ? (sizes[i] - st + t - 1) / t : sizes[i] - st;
  }
  eos_reverse_ints(rank, defaults, j);
  slab_values(kw.edge, rank, j);
  eos_reverse_ints(rank, j, s.edge);
  return s;
}

using FieldIo = intn (*)(int32, const char *, int32[], int32[], int32[], VOIDP);

// What a field read or write starts from: its keywords and plain
// arguments, the id and field name, and the field's shape and type as the
// library reports them.
struct FieldCall {
  SlabKeywords kw{};
  JIX_VPTR plain[3];
  int32 id = 0;
  std::string field;
  int32 rank = 0, nt = 0;
  int32 dims[kEosMaxRank] = {};
};

// Fills c from the arguments; false when the library does not know the field.
bool open_field(int argc, JIX_VPTR argv[], char *argk, FieldInfo info, FieldCall &c) {
  process_keywords(argc, argv, argk, slab_table(), c.plain, c.kw);
  free_keywords(c.kw);
  c.id = eos_id(c.plain[0]);
  c.field = eos_name(c.plain[1]);
  char list[kEosMaxDimList + 1] = {};
  if (info(c.id, c.field.c_str(), &c.rank, c.dims, &c.nt, list) < 0) return false;
  if (c.rank < 1 || c.rank > kEosMaxRank) raise_badarrdnum();
  return true;
}

JIX_VPTR eos_readfield(int argc, JIX_VPTR argv[], char *argk, FieldInfo info, FieldIo read) {
  FieldCall c;
  if (!open_field(argc, argv, argk, info, c)) return JIX_GettmpLong(-1);
  Slab s = make_slab(c.kw, c.rank, c.dims);
  JIX_MEMINT counts[kEosMaxRank];
  for (int i = 0; i < c.rank; i++) counts[i] = s.edge[i];
  if (!eos_check_subset(c.rank, c.dims, s.has_start ? s.start : nullptr, s.has_stride ? s.stride : nullptr, s.edge,
                        counts))
    hdf_raise(JIX_M_HDF_DFGD_BADSUBRECT, MSG_LONGJMP);
  require_named(c.plain[2]);
  int32 jdims[kEosMaxRank];
  eos_reverse_ints(c.rank, s.edge, jdims);
  JIX_VPTR v;
  char *data = hdf_make_temp_array(eos_data_type(c.nt), c.rank, jdims, JIX_ARR_FILL_ZERO, &v);
  intn status = read(c.id, c.field.c_str(), s.has_start ? s.start : nullptr, s.has_stride ? s.stride : nullptr, s.edge, data);
  store_value(c.plain[2], v);
  return JIX_GettmpLong(status);
}

JIX_VPTR eos_writefield(int argc, JIX_VPTR argv[], char *argk, FieldInfo info, FieldIo write) {
  FieldCall c;
  if (!open_field(argc, argv, argk, info, c)) return JIX_GettmpLong(-1);
  JIX_VPTR data = c.plain[2];
  if (!is_array(data)) raise_notarray(data);
  if (data->type == JIX_TYP_STRING) raise_nostring(data);
  int n_dim = data->value.arr->n_dim;
  if (n_dim != c.rank) hdf_raise(JIX_M_HDF_DFGR_BADDIM, MSG_LONGJMP, "Data", n_dim, static_cast<int>(c.rank));
  int32 jsizes[kEosMaxRank], sizes[kEosMaxRank];
  for (int i = 0; i < c.rank; i++) jsizes[i] = static_cast<int32>(data->value.arr->dim[i]);
  eos_reverse_ints(c.rank, jsizes, sizes);
  Slab s = make_slab(c.kw, c.rank, sizes);
  if (!eos_check_subset(c.rank, c.dims, s.has_start ? s.start : nullptr, s.has_stride ? s.stride : nullptr, s.edge,
                        data->value.arr->dim))
    hdf_raise(JIX_M_HDF_DFGD_BADSUBRECT, MSG_LONGJMP);
  JIX_VPTR converted = JIX_VarTypeConvert(data, eos_data_type(c.nt));
  intn status = write(c.id, c.field.c_str(), s.has_start ? s.start : nullptr, s.has_stride ? s.stride : nullptr, s.edge,
                      converted->value.arr->data);
  free_converted(converted, data);
  return JIX_GettmpLong(status);
}

}  // namespace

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
JIX_VPTR eos_gd_deffield(int argc, JIX_VPTR argv[], char *argk) { return eos_deffield(argc, argv, argk, GDdeffield); }
JIX_VPTR eos_sw_writedatameta(int, JIX_VPTR argv[], char *) { return eos_writemeta(argv, SWwritedatameta); }
JIX_VPTR eos_sw_writegeometa(int, JIX_VPTR argv[], char *) { return eos_writemeta(argv, SWwritegeometa); }
JIX_VPTR eos_gd_writefieldmeta(int, JIX_VPTR argv[], char *) { return eos_writemeta(argv, gd_writefieldmeta); }
JIX_VPTR eos_sw_fieldinfo(int, JIX_VPTR argv[], char *) { return eos_fieldinfo(argv, SWfieldinfo); }
JIX_VPTR eos_gd_fieldinfo(int, JIX_VPTR argv[], char *) { return eos_fieldinfo(argv, GDfieldinfo); }

// ---- Utilities -------------------------------------------------------------------

JIX_VPTR eos_eh_convang(int, JIX_VPTR argv[], char *) {
  double angle = JIX_DoubleScalar(argv[0]);
  intn code = static_cast<intn>(JIX_LongScalar(argv[1]));
  return JIX_GettmpDouble(EHconvAng(angle, code));
}

JIX_VPTR eos_eh_getversion(int, JIX_VPTR argv[], char *) {
  int32 fid = JIX_LongScalar(argv[0]);
  JIX_StoreScalarZero(argv[1], JIX_TYP_BYTE);
  int32 hdf_fid = 0, sd_id = 0;
  uint8 access = 0;
  if (EHchkfid(fid, "EHgetversion", &hdf_fid, &sd_id, &access) != 0) return JIX_GettmpLong(-1);
  int32 index = SDfindattr(sd_id, "HDFEOSVersion");
  if (index < 0) return JIX_GettmpLong(-1);
  char attr_name[H4_MAX_NC_NAME + 1] = {};
  int32 nt = 0, count = 0;
  if (SDattrinfo(sd_id, index, attr_name, &nt, &count) < 0 || count < 0) return JIX_GettmpLong(-1);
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
  store_long(argv[1], hdf_fid);
  store_long(argv[2], sd_id);
  return JIX_GettmpLong(status);
}

}  // namespace jix_hdf
