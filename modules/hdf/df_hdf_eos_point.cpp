// HDF-EOS point levels and records: levels, linkages, field and record
// inquiries, and records moved between levels and packed BYTE buffers.
#include <algorithm>
#include <cstdio>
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

namespace {

// Longest field list a level may have here. Level allocates one byte more for the ending NUL, and
// level_info turns away a longer list before the library writes it.
constexpr size_t kLevelListBytes = 33024;

// The names of a comma separated list; none for an empty list.
std::vector<std::string> split_names(const std::string &list) {
  // Callers take the number of names as the number of fields, so an empty list has to count as 0.
  // eos_pt_sizeof relies on this to raise its error for an empty request.
  if (list.empty()) return {};
  return eos_split_commas(list);
}

// The LONG values of an array argument.
std::vector<int32> long_values(JIX_VPTR v) {
  if (!var_is_array(v)) raise_notarray(v);
  JIX_VPTR l = JIX_VarTypeConvert(v, JIX_TYP_LONG);
  const JIX_LONG *p = reinterpret_cast<const JIX_LONG *>(l->value.arr->data);
  // The values are copied out before the converted variable is released, so the result holds no
  // pointer into it.
  std::vector<int32> out(p, p + var_count(l));
  free_converted(l, v);
  return out;
}

// Guards the arrays of kEosMaxLevelFields entries. Exactly that many fields pass, and so does a
// failing count of -1, which the caller has to test itself.
void too_many_fields(int32 n) {
  if (n > kEosMaxLevelFields)
    hdf_raise(JIX_M_HDF_VS_TOOMANYFIELDS, MSG_LONGJMP, static_cast<int>(n), kEosMaxLevelFields);
}

// A level's fields as the library describes them.
struct Level {
  // Zero-filled, so the list reads as an empty string if the library fails before writing
  // anything.
  std::vector<char> list = std::vector<char>(kLevelListBytes + 1, '\0');
  int32 types[kEosMaxLevelFields] = {}, orders[kEosMaxLevelFields] = {};
};

// Fills l for a level; false when the library fails.
bool level_info(int32 id, int32 level, Level &l) {
  int32 len = 0;
  // The count and the list length are asked for first because PTlevelinfo is given no sizes: it
  // writes into the room of l, and only these two tests show that the level fits.
  int32 n = PTnfields(id, level, &len);
  too_many_fields(n);
  if (n < 0 || len < 0 || static_cast<size_t>(len) > kLevelListBytes) return false;
  if (PTlevelinfo(id, level, l.list.data(), l.types, l.orders) < 0) return false;
  l.list[kLevelListBytes] = '\0';
  return true;
}

// The record size of the requested fields of a level.
int32 requested_size(const Level &l, const std::string &request) {
  // Only the first n entries get filled, n being the number of names requested, and only those are
  // summed.
  int32 types[kEosMaxLevelFields], orders[kEosMaxLevelFields];
  int n = eos_pt_match_fields(request, l.list.data(), l.types, l.orders, types, orders);
  return eos_pt_record_size(n, types, orders);
}

// Makes the zero-filled BYTE array that a read or extract fills, and hands back both the variable
// and its data pointer. Each dimension is at least 1, so 0 records of 12 bytes give a 1 by 12
// array of zeros instead of an empty one.
JIX_VPTR records_array(int32 nrec, int32 size, char **data) {
  int32 dims[2] = {std::max<int32>(nrec, 1), std::max<int32>(size, 1)};
  JIX_VPTR v;
  *data = hdf_make_temp_array(JIX_TYP_BYTE, 2, dims, JIX_ARR_FILL_ZERO, &v);
  return v;
}

// The bytes of a WRITELEVEL or UPDATELEVEL data argument, checked to hold
// nrec records of size bytes.
void *record_data(JIX_VPTR data, int fields, int32 nrec, int32 size) {
  require_data_array(data);
  // The product is taken in 64 bits: 100000 records of 30000 bytes need 3000000000, which an int32
  // can't hold. An array larger than needed is accepted.
  if (static_cast<int64_t>(data->value.arr->arr_len) < static_cast<int64_t>(nrec) * size)
    hdf_raise(JIX_M_HDF_DFPT_NODATA, MSG_LONGJMP, fields, static_cast<int>(nrec));
  // This points into the caller's own array, not a copy, so the variable has to stay in place
  // until the library call is over.
  return data->value.arr->data;
}

using LinkInfo = intn (*)(int32, int32, char *);

// Shared body of the two linkage inquiries, which differ only in the library routine passed as
// call. The name is stored whatever the status, so a failure that writes nothing gives an empty
// string.
JIX_VPTR link_info(JIX_VPTR argv[], LinkInfo call) {
  int32 id = eos_structure_id(argv[0]);
  int32 level = eos_id(argv[1]);
  eos_preset(argv[2], JIX_TYP_BYTE);
  char name[512] = {};
  intn status = call(id, level, name);
  name[511] = '\0';
  hdf_store_string(name, argv[2]);
  return JIX_GettmpLong(status);
}

using RecsCall = intn (*)(int32, int32, int32, int32 *, int32[]);

// Asks the library twice: with a null list for the number of records, then with a list of that
// size. Unlike selection_info and extract, it raises an error for an unknown selection or a
// failing count instead of returning -1.
JIX_VPTR selection_recs(JIX_VPTR argv[], RecsCall call, const char *what) {
  int32 id = eos_structure_id(argv[0]);
  int32 sel = eos_id(argv[1]);
  int32 level = eos_id(argv[2]);
  eos_preset(argv[3], JIX_TYP_LONG);
  eos_preset(argv[4], JIX_TYP_LONG);
  int32 n = 0;
  // The order of the tests matters: a selection id that was not noted for points stops here,
  // before it reaches the library.
  if (!eos_selection_made(kOpenPoint, sel) || call(id, sel, level, &n, nullptr) < 0 || n < 0)
    hdf_raise(JIX_M_HDF_DFEOS_BADINFO, MSG_LONGJMP, what);
  // At least one element, so that the second call gets a real pointer even for an empty selection;
  // a null one is what the counting call passes.
  std::vector<int32> recs(static_cast<size_t>(std::max<int32>(n, 1)), 0);
  intn status = call(id, sel, level, &n, recs.data());
  store_long(argv[3], n);
  if (n > 0) store_longs(argv[4], n, recs.data());
  return JIX_GettmpLong(status);
}

using InfoCall = intn (*)(int32, int32, int32, char *, int32 *);

JIX_VPTR selection_info(JIX_VPTR argv[], InfoCall call) {
  int32 id = eos_structure_id(argv[0]);
  int32 sel = eos_id(argv[1]);
  int32 level = eos_id(argv[2]);
  std::string fields = eos_name(argv[3]);
  eos_preset(argv[4], JIX_TYP_LONG);
  int32 size = 0;
  // An id that was never noted as a point selection gives FAIL and a stored size of 0, without a
  // library call.
  intn status = eos_selection_made(kOpenPoint, sel) ? call(id, sel, level, fields.data(), &size) : FAIL;
  store_long(argv[4], size);
  return JIX_GettmpLong(status);
}

using ExtractCall = intn (*)(int32, int32, int32, char *, VOIDP);

// Reads a selection's records in steps that depend on each other: recs gives their number,
// level_info and requested_size the bytes of each, and only then can the array be made for call to
// fill. The region flag changes nothing but how the level argument is read.
JIX_VPTR extract(JIX_VPTR argv[], bool region, RecsCall recs, ExtractCall call) {
  int32 id = eos_structure_id(argv[0]);
  int32 sel = eos_id(argv[1]);
  int32 level = region ? JIX_LongScalar(argv[2]) : eos_id(argv[2]);
  std::string fields = eos_name(argv[3]);
  eos_preset(argv[4], JIX_TYP_LONG);
  int32 nrec = 0;
  if (!eos_selection_made(kOpenPoint, sel) || recs(id, sel, level, &nrec, nullptr) < 0) return JIX_GettmpLong(-1);
  Level l;
  if (!level_info(id, level, l)) return JIX_GettmpLong(-1);
  int32 size = requested_size(l, fields);
  char *data;
  JIX_VPTR v = records_array(nrec, size, &data);
  intn status = call(id, sel, level, fields.data(), data);
  // Stored even when the call failed; bytes the library did not write are then zero. The earlier
  // returns of -1 store no array.
  store_value(argv[4], v);
  return JIX_GettmpLong(status);
}

}  // namespace

// Looks up each requested name in the level's list and copies its type and order, in the order of
// the request. For the level "Time,Lat,Lon" and the request "Lon,Foo" it returns 2, with the type
// and order of Lon first and -1 and 0 for Foo. The result counts the names requested, not those
// found. The output arrays need room for kEosMaxLevelFields entries.
int eos_pt_match_fields(const std::string &request, const std::string &level_list, const int32 *level_types,
                        const int32 *level_orders, int32 *types, int32 *orders) {
  std::vector<std::string> wanted = split_names(request);
  too_many_fields(static_cast<int32>(wanted.size()));
  std::vector<std::string> have = split_names(level_list);
  int n = static_cast<int>(wanted.size());
  for (int i = 0; i < n; i++) {
    // These values remain when the level has no field of that name; the match is exact, including
    // case.
    types[i] = -1;
    orders[i] = 0;
    // The second bound keeps j inside level_types and level_orders, which hold no more than
    // kEosMaxLevelFields entries even if the list names more.
    for (size_t j = 0; j < have.size() && j < static_cast<size_t>(kEosMaxLevelFields); j++)
      if (have[j] == wanted[i]) {
        types[i] = level_types[j];
        orders[i] = level_orders[j];
        break;
      }
  }
  return n;
}

// Adds up the bytes of one packed record. An order below 1 counts as one value for numbers but is
// an error for characters, where the order is the length of the text. A 4-byte integer of order 0,
// an 8-byte float of order 3 and a CHAR8 field of order 10 make 4 + 24 + 10 = 38.
int32 eos_pt_record_size(int n, const int32 *types, const int32 *orders) {
  int64_t size = 0;
  for (int i = 0; i < n; i++) {
    int32 nt = types[i];
    int32 order = orders[i];
    if (nt == DFNT_CHAR8 || nt == DFNT_UCHAR8) {
      if (order < 1) hdf_raise(JIX_M_HDF_EOS_MISC_BADLEN, MSG_LONGJMP);
      size += order;
      continue;
    }
    int type = hdf_type_to_jix(nt);
    size += static_cast<int64_t>(JIX_TypeSizeFunc(type)) * std::max<int32>(order, 1);
  }
  return static_cast<int32>(size);
}

// Each field takes one type and one order: the lists are as long as the
// field list.
JIX_VPTR eos_pt_deflevel(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  std::string name = eos_name(argv[1]);
  std::string fields = eos_name(argv[2]);
  std::vector<int32> t = long_values(argv[3]);
  std::vector<int32> o = long_values(argv[4]);
  size_t n = split_names(fields).size();
  too_many_fields(static_cast<int32>(n));
  // Sized by the field names, not by the caller's arrays, and zero-filled. Three names with two
  // types leave the third type 0, and surplus values beyond the vector are dropped, so the library
  // finds an entry for every field.
  std::vector<int32> types(std::max<size_t>(n, 8), 0), orders(std::max<size_t>(n, 8), 0);
  std::copy_n(t.begin(), std::min(t.size(), types.size()), types.begin());
  std::copy_n(o.begin(), std::min(o.size(), orders.size()), orders.begin());
  return JIX_GettmpLong(PTdeflevel(id, name.data(), fields.data(), types.data(), orders.data()));
}

JIX_VPTR eos_pt_deflinkage(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  std::string parent = eos_name(argv[1]);
  std::string child = eos_name(argv[2]);
  std::string link = eos_name(argv[3]);
  return JIX_GettmpLong(PTdeflinkage(id, parent.data(), child.data(), link.data()));
}

JIX_VPTR eos_pt_bcklinkinfo(int, JIX_VPTR argv[], char *) { return link_info(argv, PTbcklinkinfo); }
JIX_VPTR eos_pt_fwdlinkinfo(int, JIX_VPTR argv[], char *) { return link_info(argv, PTfwdlinkinfo); }

JIX_VPTR eos_pt_nlevels(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpLong(PTnlevels(eos_structure_id(argv[0])));
}

JIX_VPTR eos_pt_levelindx(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  std::string name = eos_name(argv[1]);
  return JIX_GettmpLong(PTlevelindx(id, name.data()));
}

// Gets the name in two calls, the first with a null buffer for its length. If that one fails, the
// result is -1 and neither the name nor the length is stored.
JIX_VPTR eos_pt_getlevelname(int argc, JIX_VPTR argv[], char *argk) {
  JIX_VPTR plain[3];
  jixmod::Keywords<LengthKeywords> kw;
  JIX_VPTR length = eos_length_keyword(argc, argv, argk, plain, kw);
  int32 id = eos_structure_id(plain[0]);
  int32 level = eos_id(plain[1]);
  eos_preset(plain[2], JIX_TYP_BYTE);
  if (length) require_named(length);
  int32 len = 0;
  if (PTgetlevelname(id, level, nullptr, &len) < 0 || len < 0) return JIX_GettmpLong(-1);
  intn status = 0;
  // An empty name needs no second call; status keeps its 0.
  if (len == 0) {
    hdf_store_string("", plain[2]);
  } else {
    std::vector<char> name(static_cast<size_t>(len) + 1, '\0');
    status = PTgetlevelname(id, level, name.data(), &len);
    // The second call writes len again, so the position of the NUL is held inside the buffer. A
    // length of 6 gives 7 bytes and a NUL at index 6.
    name[std::min<size_t>(static_cast<size_t>(std::max<int32>(len, 0)), name.size() - 1)] = '\0';
    hdf_store_string(name.data(), plain[2]);
  }
  if (length) store_long(length, len);
  return JIX_GettmpLong(status);
}

JIX_VPTR eos_pt_nfields(int argc, JIX_VPTR argv[], char *argk) {
  JIX_VPTR plain[2];
  jixmod::Keywords<LengthKeywords> kw;
  JIX_VPTR length = eos_length_keyword(argc, argv, argk, plain, kw);
  int32 id = eos_structure_id(plain[0]);
  int32 level = eos_id(plain[1]);
  if (length) require_named(length);
  int32 len = 0;
  int32 n = PTnfields(id, level, &len);
  // A failing inquiry stores a length of 0, while the -1 itself goes back as the result.
  if (length) store_long(length, n < 0 ? 0 : len);
  return JIX_GettmpLong(n);
}

JIX_VPTR eos_pt_levelinfo(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  int32 level = eos_id(argv[1]);
  eos_preset(argv[2], JIX_TYP_BYTE);
  eos_preset(argv[3], JIX_TYP_LONG);
  eos_preset(argv[4], JIX_TYP_LONG);
  int32 len = 0;
  int32 n = PTnfields(id, level, &len);
  too_many_fields(n);
  // Takes both a failing count and a level without fields, so an unknown level raises an error
  // here, where the routines that go through level_info return -1.
  if (n < 1) JIX_Message(JIX_M_BADARRDIM, MSG_LONGJMP);
  Level l;
  int32 status = PTlevelinfo(id, level, l.list.data(), l.types, l.orders);
  l.list[kLevelListBytes] = '\0';
  hdf_store_string(l.list.data(), argv[2]);
  store_longs(argv[3], n, l.types);
  store_longs(argv[4], n, l.orders);
  return JIX_GettmpLong(status);
}

JIX_VPTR eos_pt_nrecs(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  return JIX_GettmpLong(PTnrecs(id, eos_id(argv[1])));
}

JIX_VPTR eos_pt_sizeof(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  std::string fields = eos_name(argv[1]);
  eos_preset(argv[2], JIX_TYP_LONG);
  size_t n = split_names(fields).size();
  if (n < 1) hdf_raise(JIX_M_HDF_DFPT_NOLEVELS, MSG_LONGJMP, static_cast<int>(id));
  too_many_fields(static_cast<int32>(n));
  // One element for each requested name, which PTsizeof fills with the level of that field.
  std::vector<int32> levels(n, 0);
  int32 size = PTsizeof(id, fields.c_str(), levels.data());
  store_longs(argv[2], static_cast<int32>(n), levels.data());
  return JIX_GettmpLong(size);
}

// ---- The linkage of the levels --------------------------------------------

namespace {

// The values of one 32-bit integer field of order 1 of every record of an
// attached vdata; false when the field is not so or cannot be read.
bool vdata_ints(int32 vdata, const char *field, std::vector<int32> &out) {
  int32 at = 0;
  // The type and order must match exactly because the values are read straight into int32
  // elements: one value of 4 bytes per record is what makes n elements enough room.
  if (VSfindex(vdata, field, &at) == FAIL || VFfieldtype(vdata, at) != DFNT_INT32 || VFfieldorder(vdata, at) != 1)
    return false;
  const int32 n = VSelts(vdata);
  if (n < 0) return false;
  out.assign(static_cast<size_t>(n), 0);
  // A vdata without records is a valid, empty result, not a failure.
  if (n == 0) return true;
  // The seek back to record 0 is needed because link_sound reads BEGIN and then EXTENT from the
  // same vdata, and the first read leaves the position at its end.
  if (VSseek(vdata, 0) == FAIL || VSsetfields(vdata, field) == FAIL) return false;
  // With a single field selected the values lie next to each other. A short read counts as a
  // failure.
  return VSread(vdata, reinterpret_cast<uint8 *>(out.data()), n, FULL_INTERLACE) == n;
}

// One vdata of a point's Linkage vgroup against the record counts of its
// levels: a back pointer ("BCKPOINTER:child->parent") names a parent
// record for each child record, a forward pointer ("FWDPOINTER:parent->
// child") the first and the count of a parent record's children; the
// library follows them as record numbers without a bound.
bool link_sound(int32 point, int32 vdata) {
  char name[VSNAMELENMAX + 1] = {};
  if (VSgetname(vdata, name) == FAIL) return false;
  int from = -1, to = -1;
  char kind[11] = {};
  // "BCKPOINTER:1->0" gives the kind BCKPOINTER, from 1 and to 0. Both kinds are 10 letters long,
  // which with the NUL fills kind exactly; keep the width in the format and the array size in
  // step.
  if (std::sscanf(name, "%10[A-Z]:%d->%d", kind, &from, &to) != 3) return true;  // not a pointer of the levels
  const int32 levels = PTnlevels(point);
  // This also refuses the file when PTnlevels fails, since no level number is below -1.
  if (from < 0 || from >= levels || to < 0 || to >= levels) return false;
  const int32 n_from = PTnrecs(point, from), n_to = PTnrecs(point, to);
  if (n_from < 0 || n_to < 0) return false;
  if (std::strcmp(kind, "BCKPOINTER") == 0) {
    std::vector<int32> parents;
    // There may be fewer pointers than records in the level they start from, but not more.
    if (!vdata_ints(vdata, "BCKPOINTER", parents) || static_cast<int64_t>(parents.size()) > n_from) return false;
    // With 5 parent records the pointers 0 to 4 pass and 5 does not.
    return std::all_of(parents.begin(), parents.end(), [n_to](int32 p) { return p >= 0 && p < n_to; });
  }
  if (std::strcmp(kind, "FWDPOINTER") == 0) {
    std::vector<int32> begins, extents;
    if (!vdata_ints(vdata, "BEGIN", begins) || !vdata_ints(vdata, "EXTENT", extents) ||
        begins.size() != extents.size() || static_cast<int64_t>(begins.size()) > n_from)
      return false;
    for (size_t i = 0; i < begins.size(); i++) {
      const int64_t b = begins[i], e = extents[i];
      // A begin of -1 with an extent of 0 is accepted as a parent without children; any other
      // negative value is refused. With 10 child records, begin 7 and extent 3 end at 10 and pass,
      // while 8 and 3 reach 11 and fail. The sum is made in 64 bits, so large values can't wrap
      // round to a small one.
      if (e < 0 || (b < 0 && !(b == -1 && e == 0)) || b + e > n_to) return false;
    }
  }
  return true;
}

// Whether the pointers between the levels of an attached point hold
// together: every vdata of the point's Linkage vgroup, found under the
// point's own vgroup (other points of the file have vdatas of the same
// names).
bool point_links_sound(int32 point) {
  const std::string point_name = eos_structure_name(point);
  int32 hdf_file = 0, sd_id = 0;
  const int32 file = hdf_open_file_of(point, kOpenPoint);
  // The name is the one eos_note_structure recorded for this id. Without it, or without the file,
  // the point's vgroup can't be looked up, and the answer is true with no pointer examined.
  if (point_name.empty() || file == FAIL || EHidinfo(file, &hdf_file, &sd_id) != 0) return true;
  // The vgroups of a reference: attached for reading, detached on every way out.
  struct Vgroup {
    int32 id;
    // The id is FAIL when the attach fails, so test it before using the other methods. Don't copy
    // an object of this type: both destructors would detach the same id.
    Vgroup(int32 f, int32 ref) : id(Vattach(f, ref, "r")) {}
    ~Vgroup() {
      if (id != FAIL) Vdetach(id);
    }
    // A failure gives an empty string, which matches none of the names compared below.
    std::string name() const {
      char n[VGNAMELENMAX + 1] = {};
      return Vgetname(id, n) == FAIL ? std::string() : std::string(n);
    }
    std::string cls() const {
      char c[VGNAMELENMAX + 1] = {};
      return Vgetclass(id, c) == FAIL ? std::string() : std::string(c);
    }
    // The references of its members of tag.
    std::vector<int32> members(int32 tag) const {
      const int32 n = Vntagrefs(id);
      std::vector<int32> tags(static_cast<size_t>(std::max<int32>(n, 0))), refs(tags.size());
      // All n pairs of tag and reference must arrive; otherwise the vgroup counts as having no
      // members.
      if (n <= 0 || Vgettagrefs(id, tags.data(), refs.data(), n) != n) return {};
      std::vector<int32> out;
      for (size_t i = 0; i < tags.size(); i++)
        if (tags[i] == tag) out.push_back(refs[i]);
      return out;
    }
  };
  // Vgetid starts from -1 and then gives the vgroup after ref, until FAIL ends the walk over the
  // file.
  for (int32 ref = Vgetid(hdf_file, -1); ref != FAIL; ref = Vgetid(hdf_file, ref)) {
    Vgroup v(hdf_file, ref);
    // Both name and class must fit, since a vgroup of another kind may carry the same name.
    if (v.id == FAIL || v.name() != point_name || v.cls() != "POINT") continue;
    for (int32 member : v.members(DFTAG_VG)) {
      Vgroup links(hdf_file, member);
      if (links.id == FAIL || links.name() != "Linkage Vgroup") continue;
      for (int32 vref : links.members(DFTAG_VH)) {
        const int32 vdata = VSattach(hdf_file, vref, "r");
        if (vdata == FAIL) return false;
        // The result is kept so that the vdata is detached before either way out; unlike Vgroup,
        // it has no destructor to do so.
        const bool sound = link_sound(point, vdata);
        VSdetach(vdata);
        if (!sound) return false;
      }
    }
    // The first vgroup that fits decides, and the rest of the file is not searched.
    return true;
  }
  return true;
}

}  // namespace

JIX_VPTR eos_pt_getrecnums(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  int32 in_level = eos_id(argv[1]);
  int32 out_level = JIX_LongScalar(argv[2]);
  int32 in_n = JIX_LongScalar(argv[3]);
  std::vector<int32> in_recs = long_values(argv[4]);
  eos_preset(argv[5], JIX_TYP_LONG);
  eos_preset(argv[6], JIX_TYP_LONG);
  // The count can't exceed the record numbers given: 10 with an array of 4 becomes 4. Numbers
  // beyond the count are neither checked nor used.
  in_n = std::min<int32>(in_n, static_cast<int32>(in_recs.size()));
  // The library takes the record numbers given, and those the levels'
  // pointers hold, without a bound: each is checked against its level.
  const int32 levels = PTnlevels(id);
  // A failing PTnlevels ends here too, as does every refusal below, with -1 and nothing stored in
  // the outputs.
  if (in_level < 0 || in_level >= levels || out_level < 0 || out_level >= levels) return JIX_GettmpLong(-1);
  int32 m = PTnrecs(id, out_level), n_in = PTnrecs(id, in_level);
  const bool given_sound = std::all_of(in_recs.begin(), in_recs.begin() + std::max<int32>(in_n, 0),
                                       [n_in](int32 r) { return r >= 0 && r < n_in; });
  // The pointer check comes last because it reads the linkage vdatas from the file; the cheaper
  // tests can spare it.
  if (m < 1 || n_in < 1 || !given_sound || !point_links_sound(id)) return JIX_GettmpLong(-1);
  // Room for one entry per record of the output level.
  std::vector<int32> out(static_cast<size_t>(m), 0);
  int32 k = 0;
  intn status = PTgetrecnums(id, in_level, out_level, in_n, in_recs.data(), &k, out.data());
  store_long(argv[5], k);
  // The count is stored in any case, the list only on success and when it is not empty, and never
  // more entries than out holds.
  if (status != -1 && k > 0) store_longs(argv[6], std::min(k, m), out.data());
  return JIX_GettmpLong(status);
}

JIX_VPTR eos_pt_writelevel(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  int32 level = eos_id(argv[1]);
  int32 nrec = eos_id(argv[2]);
  Level l;
  if (!level_info(id, level, l)) return JIX_GettmpLong(-1);
  std::string list(l.list.data());
  // A write takes whole records, so the size covers every field of the level in the level's own
  // order, and types and orders can be used without matching names.
  int fields = static_cast<int>(split_names(list).size());
  int32 size = eos_pt_record_size(fields, l.types, l.orders);
  void *data = record_data(argv[3], fields, nrec, size);
  return JIX_GettmpLong(eos_watched(id, [&] { return PTwritelevel(id, level, nrec, data); }));
}

JIX_VPTR eos_pt_readlevel(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  int32 level = eos_id(argv[1]);
  std::string fields = eos_name(argv[2]);
  int32 nrec = JIX_LongScalar(argv[3]);
  std::vector<int32> recs = long_values(argv[4]);
  eos_preset(argv[5], JIX_TYP_BYTE);
  // Limits the count to the record numbers given, since the library reads that many entries of
  // recs.
  nrec = std::min<int32>(nrec, static_cast<int32>(recs.size()));
  Level l;
  if (!level_info(id, level, l)) return JIX_GettmpLong(-1);
  // Only the requested fields count towards the record size, so the array is packed in the order
  // of the request, not of the level.
  int32 size = requested_size(l, fields);
  char *data;
  JIX_VPTR v = records_array(nrec, size, &data);
  intn status = PTreadlevel(id, level, fields.c_str(), nrec, recs.data(), data);
  store_value(argv[5], v);
  return JIX_GettmpLong(status);
}

JIX_VPTR eos_pt_updatelevel(int, JIX_VPTR argv[], char *) {
  int32 id = eos_structure_id(argv[0]);
  int32 level = eos_id(argv[1]);
  std::string fields = eos_name(argv[2]);
  int32 nrec = JIX_LongScalar(argv[3]);
  std::vector<int32> recs = long_values(argv[4]);
  nrec = std::min<int32>(nrec, static_cast<int32>(recs.size()));
  Level l;
  if (!level_info(id, level, l)) return JIX_GettmpLong(-1);
  int32 size = requested_size(l, fields);
  // Used only in the error raised when the data is too short; the size itself comes from
  // requested_size.
  int n = static_cast<int>(split_names(fields).size());
  void *data = record_data(argv[5], n, nrec, size);
  return JIX_GettmpLong(
      eos_watched(id, [&] { return PTupdatelevel(id, level, fields.data(), nrec, recs.data(), data); }));
}

JIX_VPTR eos_pt_regioninfo(int, JIX_VPTR argv[], char *) { return selection_info(argv, PTregioninfo); }
JIX_VPTR eos_pt_periodinfo(int, JIX_VPTR argv[], char *) { return selection_info(argv, PTperiodinfo); }
// The last argument is only the word that selection_recs puts in its error.
JIX_VPTR eos_pt_regionrecs(int, JIX_VPTR argv[], char *) { return selection_recs(argv, PTregionrecs, "region"); }
JIX_VPTR eos_pt_periodrecs(int, JIX_VPTR argv[], char *) { return selection_recs(argv, PTperiodrecs, "period"); }
JIX_VPTR eos_pt_extractregion(int, JIX_VPTR argv[], char *) {
  // The counting routine and the extracting one must be of the same kind, as the count from the
  // first sizes the buffer that the second fills.
  return extract(argv, true, PTregionrecs, PTextractregion);
}
JIX_VPTR eos_pt_extractperiod(int, JIX_VPTR argv[], char *) {
  return extract(argv, false, PTperiodrecs, PTextractperiod);
}

}  // namespace jix_hdf
