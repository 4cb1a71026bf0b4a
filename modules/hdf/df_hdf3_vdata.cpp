// Vdatas of the VS interface (HDF_VD_* and their older HDF_VS* names), and
// the attributes of Vdatas, Vdata fields and Vgroups.
#include <algorithm>
#include <cstring>
#include <vector>

#include "hdf_common.hpp"
#include "hdf_routines.hpp"

namespace jix_hdf {

namespace {

// Field lists of the library fit in buffers of this size.
constexpr size_t kFieldListSize = 32768;
// Shared size of the fixed buffers for class, name and attribute name. The library calls that fill
// them get no length, so this must cover the longest name they can deliver, with its terminator.
constexpr size_t kNameSize = 256;

// Splits at commas only, without trimming: "a, b" gives "a" and " b". Empty pieces are kept, so
// "a," gives "a" and an empty string, and an empty list gives one empty string.
std::vector<std::string> split_fields(const std::string &list) {
  std::vector<std::string> out;
  size_t start = 0;
  // The test allows start to equal the length, which yields the empty piece after a trailing
  // comma. After the last piece start is the length plus 1, and the loop ends.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    out.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

// The position of the field in the comma-separated list.
int32 hdf_field_index(const std::string &name, const std::string &list) {
  // Only the part before the first comma is looked up, so a list such as "b,c" gives the position
  // of b.
  std::string wanted = name.substr(0, name.find(','));
  std::vector<std::string> fields = split_fields(list);
  for (size_t i = 0; i < fields.size(); i++)
    if (fields[i] == wanted) return static_cast<int32>(i);
  // Raises instead of returning -1, so callers can pass the result to the VF routines without a
  // test.
  hdf_raise(JIX_M_HDF_IE_NTI, MSG_LONGJMP);
}

// What hdf_vdata_record_layout works out for a choice of fields; the read sizes its result by it
// and the write checks the caller's data against it.
struct RecordLayout {
  int type;      // JIX type of the values
  int32 values;  // values per record
  bool mixed;    // fields of several types, taken as the record's bytes
};

// Adds up the orders of the chosen fields while they share one type: two FLOAT32 fields of orders
// 1 and 3 give 4 values. At the first differing type the record is described as bytes instead, so
// INT16 and FLOAT32 of order 1 give 6 bytes. Positions are looked up in full, which must be the
// list that VFfieldtype and VFfieldorder index.
RecordLayout hdf_vdata_record_layout(int32 vd, const std::string &fields, const std::string &full) {
  int32 first_type = -1;
  int32 values = 0;
  for (const std::string &f : split_fields(fields)) {
    int32 index = hdf_field_index(f, full);
    int32 type = VFfieldtype(vd, index);
    // A negative value means no field has been seen yet; the first field sets the type that the
    // others are compared with.
    if (first_type < 0) first_type = type;
    if (type != first_type) {
      // The notice is left out when the first field is already a byte type. It does not stop the
      // routine, which goes on with the byte layout.
      if (first_type != DFNT_UINT8) hdf_report(JIX_M_HDF_V_MIXED, kQuietInfo);
      // For a mixed record the number of values is its size in bytes, covering all the listed
      // fields and not just those visited so far.
      return {JIX_TYP_BYTE, VSsizeof(vd, const_cast<char *>(fields.c_str())), true};
    }
    values += VFfieldorder(vd, index);
  }
  return {hdf_type_to_jix_bytes(first_type), values, false};
}

int32 check_vdata(JIX_VPTR v) { return hdf_check_attached(v, kAttachVdata); }

// Returns the comma-separated field names, or raises if the library cannot give them.
std::string field_list(int32 vd) {
  std::vector<char> buffer(kFieldListSize, '\0');
  if (VSgetfields(vd, buffer.data()) < 0) hdf_raise(JIX_M_HDF_VS_GET_FIELDS, MSG_IO_LONGJMP);
  // Ensures a terminator within the buffer, as the conversion to a string reads up to the first
  // zero byte.
  buffer.back() = '\0';
  return buffer.data();
}

}  // namespace

JIX_VPTR hdf_vd_attach(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_GettmpLong(attach_common(argc, argv, argk, kAttachVdata));
}

void hdf_vd_detach(int, JIX_VPTR argv[], char *) {
  int32 vd = check_vdata(argv[0]);
  // Same order as in hdf_vg_detach: the registry forgets the identifier before the library
  // releases it.
  hdf_attach_remove(vd, kAttachVdata);
  VSdetach(vd);
}

void hdf_vd_define(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    // One flag per number type, in the order of the names and types arrays below. The three are
    // tied by position only, so a change to one needs the same change in the others.
    int types[9];
    int order_given;
    JIX_LONG order;
  };
  jixmod::Keywords<K> kw;
  static const char *const names[9] = {"BYTE", "DLONG", "DOUBLE", "DULONG", "FLOAT", "INT", "LONG", "UINT", "ULONG"};
  static const int32 types[9] = {DFNT_UINT8, DFNT_INT64, DFNT_FLOAT64, DFNT_UINT64, DFNT_FLOAT32,
                                 DFNT_INT16, DFNT_INT32, DFNT_UINT16,  DFNT_UINT32};
  static KwTable table = [] {
    KwTable t;
    // Each flag is directed to its own element by byte offset: types[2], for DOUBLE, lies two ints
    // after the start of the array.
    for (int i = 0; i < 9; i++) t.flag(names[i], offsetof(K, types) + sizeof(int) * static_cast<size_t>(i));
    t.value("ORDER", offsetof(K, order_given), offsetof(K, order));
    return t;
  }();
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  int32 vd = check_vdata(plain[0]);
  // FLOAT32 is the type used when no type keyword is set.
  int32 type = DFNT_FLOAT32;
  int set = 0;
  for (int i = 0; i < 9; i++) {
    if (kw.types[i]) {
      type = types[i];
      set++;
    }
  }
  // With several flags set the loop would simply keep the last one, so the count is used to refuse
  // the call.
  if (set > 1) hdf_raise(JIX_M_HDF_VS_FBADTYPE, MSG_LONGJMP);
  // The order is the number of values the field holds in each record, one unless ORDER is given.
  int32 order = kw.order_given ? kw.order : 1;
  std::string name = hdf_get_string(plain[1], "Name must be a STRING");
  if (VSfdefine(vd, name.c_str(), type, order) < 0) hdf_raise(JIX_M_HDF_VS_FDEFINE, MSG_IO_LONGJMP, name.c_str());
}

JIX_VPTR hdf_vd_fexist(int, JIX_VPTR argv[], char *) {
  int32 vd = check_vdata(argv[0]);
  std::string names = hdf_get_string(argv[1], "Field name must be a STRING");
  // The answer for a missing field is -1 and not 0, so a caller must compare it with 1 and not
  // just test for nonzero.
  return JIX_GettmpLong(VSfexist(vd, const_cast<char *>(names.c_str())) == 1 ? 1 : -1);
}

JIX_VPTR hdf_vd_find(int, JIX_VPTR argv[], char *) {
  int32 file = hdf_check_file_id(argv[0]);
  std::string name = hdf_get_string(argv[1], "VSname must be a STRING");
  // The library's answer is returned unchanged: the reference number, or 0 when no Vdata has that
  // name.
  return JIX_GettmpLong(VSfind(file, name.c_str()));
}

JIX_VPTR hdf_vd_getid(int, JIX_VPTR argv[], char *) {
  int32 file = hdf_check_file_id(argv[0]);
  return JIX_GettmpLong(VSgetid(file, JIX_LongScalar(argv[1])));
}

// There is no MAXSIZE here; the 0 makes hdf_lone_list count first and return all references.
JIX_VPTR hdf_vd_lone(int, JIX_VPTR argv[], char *) { return hdf_lone_list(argv[0], 0, VSlone); }

JIX_VPTR hdf_vd_isattr(int, JIX_VPTR argv[], char *) {
  int32 vd = check_vdata(argv[0]);
  return JIX_GettmpLong(VSisattr(vd) == TRUE ? 1 : 0);
}

// Each requested item is queried and stored on its own, so an error in a later one leaves the
// outputs stored before it in place.
void hdf_vd_get(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR cls, count, fields, interlace, name, nfields, ref, size, tag;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable()
                             .output("CLASS", offsetof(K, cls))
                             .output("COUNT", offsetof(K, count))
                             .output("FIELDS", offsetof(K, fields))
                             .output("INTERLACE", offsetof(K, interlace))
                             .output("NAME", offsetof(K, name))
                             .output("NFIELDS", offsetof(K, nfields))
                             .output("REF", offsetof(K, ref))
                             .output("SIZE", offsetof(K, size))
                             .output("TAG", offsetof(K, tag));
  JIX_VPTR plain[1];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  int32 vd = check_vdata(plain[0]);
  if (kw.cls) {
    require_named(kw.cls);
    // The zero fill makes a class that could not be read come out as an empty string, as the
    // result of VSgetclass is not tested.
    char text[kNameSize] = {};
    VSgetclass(vd, text);
    hdf_store_string(text, kw.cls);
  }
  if (kw.count) {
    require_named(kw.count);
    int32 n = 0;
    // VSinquire takes null for whatever is not wanted; the same call serves the interlace and the
    // size below with another slot filled.
    if (VSinquire(vd, &n, nullptr, nullptr, nullptr, nullptr) < 0) hdf_raise(JIX_M_HDF_VS_GET_COUNT, MSG_IO_LONGJMP);
    store_long(kw.count, n);
  }
  if (kw.fields) {
    require_named(kw.fields);
    hdf_store_string(field_list(vd), kw.fields);
  }
  if (kw.interlace) {
    require_named(kw.interlace);
    int32 il = 0;
    if (VSinquire(vd, nullptr, &il, nullptr, nullptr, nullptr) < 0)
      hdf_raise(JIX_M_HDF_VS_GET_INTERLACE, MSG_IO_LONGJMP);
    // 0 and 1 are the library's two interlace modes; another value is reported as "UNKNOWN" rather
    // than as an error.
    hdf_store_string(il == 0 ? "FULL_INTERLACE" : il == 1 ? "NO_INTERLACE" : "UNKNOWN", kw.interlace);
  }
  if (kw.name) {
    require_named(kw.name);
    char text[kNameSize] = {};
    if (VSgetname(vd, text) < 0) hdf_raise(JIX_M_HDF_VS_GET_NAME, MSG_IO_LONGJMP);
    hdf_store_string(text, kw.name);
  }
  if (kw.nfields) {
    require_named(kw.nfields);
    int32 n = VFnfields(vd);
    if (n < 0) hdf_raise(JIX_M_HDF_VS_GET_NFIELDS, MSG_IO_LONGJMP);
    store_long(kw.nfields, n);
  }
  if (kw.ref) store_long(kw.ref, VSQueryref(vd));
  if (kw.size) {
    require_named(kw.size);
    int32 s = 0;
    if (VSinquire(vd, nullptr, nullptr, nullptr, &s, nullptr) < 0) hdf_raise(JIX_M_HDF_VS_GET_SIZE, MSG_IO_LONGJMP);
    store_long(kw.size, s);
  }
  if (kw.tag) store_long(kw.tag, VSQuerytag(vd));
}

void hdf_vd_getinfo(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR hdf_type, name, order, size, type;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable()
                             .output("HDF_TYPE", offsetof(K, hdf_type))
                             .output("NAME", offsetof(K, name))
                             .output("ORDER", offsetof(K, order))
                             .output("SIZE", offsetof(K, size))
                             .output("TYPE", offsetof(K, type));
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  int32 vd = check_vdata(plain[0]);
  JIX_VPTR field = plain[1];
  int32 index;
  // The field may be given by name or by index. Both forms end in index, and the range test below
  // covers both.
  if (field->type == JIX_TYP_STRING) {
    std::string name = string_text(field);
    std::string full = field_list(vd);
    // Asked before hdf_field_index so that an unknown name is reported with the caller's variable;
    // the other routine would raise its general error.
    if (VSfexist(vd, const_cast<char *>(name.c_str())) != 1)
      hdf_raise(JIX_M_HDF_VS_FEXIST, MSG_IO_LONGJMP, JIX_VarName(field));
    index = hdf_field_index(name, full);
  } else {
    index = JIX_LongScalar(field);
  }
  // The library has no field below index 0 either.
  if (index < 0 || index >= VFnfields(vd)) hdf_raise(JIX_M_HDF_VS_FGET_INDEX, MSG_LONGJMP, index);
  if (kw.name) {
    const char *name = VFfieldname(vd, index);
    // A null name from the library is stored as an empty string, since a string cannot be built
    // from a null pointer.
    hdf_store_string(name ? name : "", kw.name);
  }
  if (kw.order) store_long(kw.order, VFfieldorder(vd, index));
  if (kw.size) store_long(kw.size, VFfieldesize(vd, index));
  if (kw.type) {
    require_named(kw.type);
    // TYPE tells the type the values have in the language, while HDF_TYPE below names the type
    // stored in the file.
    hdf_store_jix_type_name(kw.type, hdf_type_to_jix_bytes(VFfieldtype(vd, index)));
  }
  if (kw.hdf_type) hdf_store_string(hdf_type_name(VFfieldtype(vd, index)), kw.hdf_type);
}

void hdf_vd_seek(int, JIX_VPTR argv[], char *) {
  int32 vd = check_vdata(argv[0]);
  int32 record = JIX_LongScalar(argv[1]);
  // Moves the position from which hdf_vd_read with a positive NRECORDS starts; without one that
  // routine seeks to the first record itself.
  if (VSseek(vd, record) < 0) hdf_raise(JIX_M_HDF_VS_SEEK, MSG_IO_LONGJMP, record);
}

// ---- Reading, writing and settings -------------------------------------------

namespace {

// One bit per routine, so they can be combined in the shared keyword table.
constexpr int kMaskRead = 1, kMaskSet = 2, kMaskWrite = 4;

// Filled by the set, read and write routines alike; each sees only the keywords whose mask
// includes its bit.
struct VsKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR cls, fields, name;
  int full_interlace, no_interlace, nrecords_given;
  JIX_LONG nrecords;
};

// One table serves three routines. FULL_INTERLACE and NO_INTERLACE carry 1, 2 and 4 together, 7,
// and are open to all of them; NRECORDS carries 5, for reading and writing but not for
// hdf_vd_setinfo.
KwTable &vs_table() {
  using K = VsKeywords;
  static KwTable t =
      KwTable()
          .input("CLASS", offsetof(K, cls), kMaskSet)
          .input("FIELDS", offsetof(K, fields), kMaskRead)
          .flag("FULL_INTERLACE", offsetof(K, full_interlace), kMaskRead | kMaskSet | kMaskWrite)
          .input("NAME", offsetof(K, name), kMaskSet)
          .flag("NO_INTERLACE", offsetof(K, no_interlace), kMaskRead | kMaskSet | kMaskWrite)
          .value("NRECORDS", offsetof(K, nrecords_given), offsetof(K, nrecords), kMaskRead | kMaskWrite);
  return t;
}

}  // namespace

void hdf_vd_setinfo(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<VsKeywords> kw;
  JIX_VPTR plain[1];
  kw.process(argc, argv, argk, vs_table().items(), kMaskSet, plain);
  int32 vd = check_vdata(plain[0]);
  // The temporary string lives until the end of the whole statement, so its c_str() is valid
  // during the call. Keeping that pointer for a later statement would not be.
  if (kw.cls) VSsetclass(vd, hdf_get_string(kw.cls, "Class name must be a STRING").c_str());
  if (kw.name) VSsetname(vd, hdf_get_string(kw.name, "Name must be a STRING").c_str());
  if (kw.full_interlace && VSsetinterlace(vd, FULL_INTERLACE) < 0) hdf_raise(JIX_M_HDF_VS_SET_FULL, MSG_IO_LONGJMP);
  // Runs after the FULL_INTERLACE request, so NO_INTERLACE prevails when both are set, as it does
  // in reading and writing.
  if (kw.no_interlace && VSsetinterlace(vd, NO_INTERLACE) < 0) hdf_raise(JIX_M_HDF_VS_SET_NONE, MSG_IO_LONGJMP);
}

// Reads records of all or some fields into the second argument and returns how many the library
// delivered. The fields must be selected with VSsetfields before VSread, and the type and shape of
// the result follow from the record layout and the record count.
JIX_VPTR hdf_vd_read(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<VsKeywords> kw;
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, vs_table().items(), kMaskRead, plain);
  int32 vd = check_vdata(plain[0]);
  JIX_VPTR out = plain[1];
  require_named(out);
  int32 n = kw.nrecords_given ? kw.nrecords : 0;
  // Without a positive NRECORDS everything is read: the count comes from the Vdata, and the
  // position goes back to the first record. With one, reading starts at the current position, so
  // successive calls can walk through the records.
  if (n < 1) {
    if (VSinquire(vd, &n, nullptr, nullptr, nullptr, nullptr) < 0) hdf_raise(JIX_M_HDF_VS_GET_COUNT, MSG_IO_LONGJMP);
    if (VSseek(vd, 0) < 0) hdf_raise(JIX_M_HDF_VS_SEEK_FIRST, MSG_IO_LONGJMP);
  }
  int32 interlace = kw.no_interlace ? NO_INTERLACE : FULL_INTERLACE;
  // Serves both as the default choice and as the list in which the layout finds each field's
  // position, even when FIELDS names only some of them.
  std::string full = field_list(vd);
  std::string fields = full;
  if (kw.fields) {
    fields = hdf_get_string(kw.fields, "FIELDS must be a STRING");
    // A list cut to the buffer could end in another field's name: refuse it.
    if (fields.size() >= kFieldListSize) hdf_raise(JIX_M_HDF_VS_SET_FIELDS, MSG_LONGJMP, fields.c_str());
  }
  if (VSsetfields(vd, fields.c_str()) < 0) hdf_raise(JIX_M_HDF_VS_SET_FIELDS, MSG_IO_LONGJMP, fields.c_str());
  RecordLayout layout = hdf_vdata_record_layout(vd, fields, full);
  // Values per record, or bytes per record if the field types are mixed.
  const int32 c = layout.values;
  JIX_VPTR result;
  void *buffer;
  // One value in one record gives a scalar, read directly into the temporary's value.
  if (c == 1 && n == 1) {
    result = JIX_Gettmp();
    result->type = static_cast<UCHAR>(layout.type);
    // The library fills only as many bytes as the type has, so the rest of the value is cleared
    // first.
    std::memset(&result->value, 0, sizeof(result->value));
    buffer = &result->value;
  } else {
    int32 dims[2];
    int n_dim = 1;
    if (c == 1) {
      dims[0] = n;
    } else if (n == 1) {
      dims[0] = c;
    } else {
      n_dim = 2;
      // With 3 values in each of 10 records the result is 3 by 10 under full interlace, where a
      // record's values lie together, and 10 by 3 without, where all the records of one value lie
      // together.
      dims[0] = interlace == FULL_INTERLACE ? c : n;
      dims[1] = interlace == FULL_INTERLACE ? n : c;
    }
    // An array that already has the right type and shape is filled in place, which spares a new
    // allocation and a copy when a program reads in a loop.
    if (var_is_array(out) && out->type == layout.type && out->value.arr->n_dim == n_dim &&
        !hdf_dims_differ(n_dim, out->value.arr->dim, dims)) {
      result = out;
      buffer = out->value.arr->data;
    } else {
      // Replaces the old value before the new array is made, so the variable holds -1 if
      // allocation or reading then fails.
      store_long(out, -1);
      buffer = hdf_make_temp_array(layout.type, n_dim, dims, JIX_ARR_FILL_NONE, &result);
    }
  }
  int32 read = VSread(vd, static_cast<uint8 *>(buffer), n, interlace);
  if (read < 0) {
    // The temporary must go before the error is raised, since hdf_raise does not return. An array
    // of the caller's filled in place is not ours to delete.
    if (result != out) JIX_Deltmp(result);
    hdf_raise(JIX_M_HDF_VS_READ, MSG_IO_LONGJMP, vd);
  }
  if (result != out) JIX_VarCopy(result, out);
  return JIX_GettmpLong(read);
}

// Writes a value as records of the listed fields. Values of a single type are converted to it
// first and their shape is checked; for mixed types the value's bytes are written as they stand.
// In both cases the data must cover count records before VSwrite sees it, as that call is told no
// buffer length.
void hdf_vd_write(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<VsKeywords> kw;
  JIX_VPTR plain[3];
  kw.process(argc, argv, argk, vs_table().items(), kMaskWrite, plain);
  int32 vd = check_vdata(plain[0]);
  int32 interlace = kw.no_interlace ? NO_INTERLACE : FULL_INTERLACE;
  std::string fields = hdf_get_string(plain[1], "Fields specification must be a STRING");
  if (VSsetfields(vd, fields.c_str()) < 0) hdf_raise(JIX_M_HDF_VS_SET_FIELDS, MSG_IO_LONGJMP, JIX_VarName(plain[1]));
  // The record size: never below what one record of the listed fields takes,
  // which is what the library reads per record.
  int32 s = 0;
  VSinquire(vd, nullptr, nullptr, nullptr, &s, nullptr);
  s = std::max(s, VSsizeof(vd, const_cast<char *>(fields.c_str())));
  if (s < 1) hdf_raise(JIX_M_HDF_VS_GET_SIZE, MSG_IO_LONGJMP);
  // The listed fields also serve as the full list: after VSsetfields above, positions are counted
  // within that selection.
  RecordLayout layout = hdf_vdata_record_layout(vd, fields, fields);
  JIX_VPTR value = plain[2];
  int32 count = kw.nrecords_given ? kw.nrecords : 0;
  JIX_VPTR data = value;
  if (layout.mixed) {
    int b = hdf_var_byte_size(value);
    // Without NRECORDS the count is the number of whole records in the value: 60 bytes at 6 bytes
    // a record make 10. Fewer than 6 bytes make 0, which the next test refuses.
    if (count < 1) count = s > 0 ? b / s : 0;
    // The product is taken in JIX_MEMINT, so a large NRECORDS does not overflow 32 bits and slip
    // past the size test.
    if (count == 0 || b < static_cast<JIX_MEMINT>(count) * s)
      hdf_raise(JIX_M_HDF_VS_WRITE_TOOMUCH, MSG_LONGJMP, std::max(count, 1), JIX_VarName(value));
  } else {
    const int t = layout.type;
    const int32 c = layout.values;
    // The value is brought to the fields' type before its size is measured, so the byte counts
    // below are those of the data actually written.
    switch (t) {
      case JIX_TYP_BYTE: data = JIX_CvtByte(1, &value); break;
      case JIX_TYP_INT:
      case JIX_TYP_LONG:
      case JIX_TYP_FLOAT:
      case JIX_TYP_DOUBLE:
      case JIX_TYP_UINT:
      case JIX_TYP_ULONG:
      case JIX_TYP_LONG64:
      case JIX_TYP_ULONG64: data = JIX_VarTypeConvert(value, t); break;
      default: hdf_raise(JIX_M_HDF_UNSUPPORTED_JIX_DATATYPE, MSG_LONGJMP, t);
    }
    int b = hdf_var_byte_size(data);
    // Less than one record is refused in its own right, before any count is considered.
    if (b < s) {
      // Needed before every raise from here on, because hdf_raise does not return and the
      // converted copy would be left behind.
      free_converted(data, value);
      hdf_raise(JIX_M_HDF_VS_WRITE_TOOLITTLE, MSG_LONGJMP, JIX_VarName(value));
    }
    if (count >= 1 && b < static_cast<JIX_MEMINT>(count) * s) {
      free_converted(data, value);
      hdf_raise(JIX_M_HDF_VS_WRITE_TOOMUCH, MSG_LONGJMP, count, JIX_VarName(value));
    }
    // Whole records only: 96 bytes at 12 bytes a record make 8.
    if (count < 1) count = b / s;
    // A single value in a single record needs no shape check; everything else must be laid out as
    // hdf_vd_read would return it.
    if (c > 1 || count > 1) {
      const int n_dim = var_is_array(data) ? data->value.arr->n_dim : 0;
      int code = 0;
      if (c > 1) {
        // Several values per record need two dimensions for two or more records and one dimension
        // for a single record. With 3 values and 10 records under full interlace, the first
        // dimension must be 3.
        if (n_dim != (count >= 2 ? 2 : 1))
          code = JIX_M_HDF_VS_WRITE_MISMATCH;
        else if (data->value.arr->dim[interlace == FULL_INTERLACE ? 0 : 1] != c)
          code = JIX_M_HDF_VS_WRITE_MAJOR;
      } else if (n_dim != 1 || data->value.arr->n_elts > count) {
        code = JIX_M_HDF_VS_WRITE_MISMATCH;
      }
      // The checks above only note the code, so the converted copy is freed in one place. The
      // message for a wrong dimension takes no variable name, hence the separate call.
      if (code) {
        free_converted(data, value);
        if (code == JIX_M_HDF_VS_WRITE_MAJOR) hdf_raise(code, MSG_LONGJMP);
        hdf_raise(code, MSG_LONGJMP, JIX_VarName(value));
      }
    }
  }
  int32 status = VSwrite(vd, static_cast<const uint8 *>(hdf_data_address(data)), count, interlace);
  // The copy is released between the write and the test of its status, so it is freed on failure
  // as well.
  free_converted(data, value);
  if (status < 0) hdf_raise(JIX_M_HDF_VS_WRITE, MSG_IO_LONGJMP, JIX_VarName(value));
}

// ---- Attributes ------------------------------------------------------------------

namespace {

// The field argument of the Vdata attribute routines: -1 is the Vdata itself.
int32 hdf_vdata_field_arg(int32 vd, JIX_VPTR v) {
  int32 index;
  if (v->type == JIX_TYP_STRING) {
    std::string name = string_text(v);
    // A name is resolved by the library; index is set by this call and is not used if it fails.
    if (VSfindex(vd, name.c_str(), &index) < 0) hdf_raise(JIX_M_HDF_VS_FEXIST, MSG_LONGJMP, JIX_VarName(v));
  } else {
    index = JIX_LongScalar(v);
  }
  // With this and the next test a Vdata of three fields accepts -1 to 2: -1 passes on purpose, and
  // anything lower is reported as a field that does not exist.
  if (index >= VFnfields(vd)) hdf_raise(JIX_M_HDF_VS_FGET_INDEX, MSG_LONGJMP, index);
  if (index < -1) hdf_raise(JIX_M_HDF_VS_FEXIST, MSG_LONGJMP, JIX_VarName(v));
  return index;
}

bool is_char_type(int32 t) { return t == DFNT_CHAR8 || t == DFNT_UCHAR8; }

struct AttrKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  TypeFlags types;
};

// The type keywords are added from the list shared with hdf_type_from_keywords, so the flags
// parsed here are the ones it reads. The table is built on the first call and then kept.
KwTable &attr_table() {
  static KwTable t = [] {
    KwTable k;
    add_type_keywords(k, kVTypeKeywords, kVTypeKeywordCount, offsetof(AttrKeywords, types));
    return k;
  }();
  return t;
}

// Writes an attribute of a Vdata field (vd, field) or of a Vgroup (vg).
void set_attribute(bool vdata, int32 id, int32 field, const std::string &name, JIX_VPTR values, JIX_VPTR count_arg,
                   const TypeFlags &flags) {
  // A type keyword decides the stored type; without one it follows from the type of the values.
  int32 hdf_type = hdf_type_from_keywords(flags, kVTypeKeywords, kVTypeKeywordCount, jix_type_to_hdf(values->type));
  const int type = hdf_type_to_jix(hdf_type);
  const bool character = is_char_type(hdf_type);
  const int nostrarr = vdata ? JIX_M_HDF_VS_ATTR_NOSTRARR : JIX_M_HDF_VG_ATTR_NOSTRARR;
  // An attribute holds one run of characters, so an array of strings is refused, and so is an
  // array of more than one dimension under a character type.
  if (values->type == JIX_TYP_STRING && var_is_array(values)) hdf_raise(nostrarr, MSG_LONGJMP);
  if (character && var_is_array(values) && values->value.arr->n_dim > 1) hdf_raise(nostrarr, MSG_LONGJMP);
  // Text is written as text only under a character type; a string given for
  // a numeric type is converted like any other value.
  const bool as_text = values->type == JIX_TYP_STRING && (character || hdf_type == 0);
  // How many items the value can supply: characters for text, elements for the rest.
  JIX_MEMINT holds = as_text ? values->value.str.slen : var_count(values);
  int32 count = static_cast<int32>(holds);
  // Only Vdata attributes take an explicit count. It may be lower than what the value holds, so 4
  // of 10 elements writes the first four, but 11 is refused because the library would read past
  // the data.
  if (vdata && count_arg) {
    count = JIX_LongScalar(count_arg);
    if (count < 0) hdf_raise(JIX_M_HDF_VS_ATTR_NEGCOUNT, MSG_LONGJMP);
    if (count > holds) hdf_raise(JIX_M_HDF_VS_ATTR_BADCOUNT, MSG_LONGJMP);
  }
  JIX_VPTR data;
  if (as_text) {
    data = values;
  } else if (character) {
    // The characters are the values' bytes (values modulo 256).
    data = values->type == JIX_TYP_BYTE ? values : JIX_CvtByte(1, &values);
  } else {
    // A type that corresponds to strings is written from bytes, as converting numbers to strings
    // would produce their printed form.
    data = JIX_VarTypeConvert(values, type == JIX_TYP_STRING ? JIX_TYP_BYTE : type);
  }
  // Vgroups have no fields, so field is used only in the Vdata call.
  int status = vdata ? VSsetattr(id, field, name.c_str(), hdf_type, count, hdf_data_address(data))
                     : Vsetattr(id, name.c_str(), hdf_type, count, hdf_data_address(data));
  // Released before the status is looked at, because both raises below leave the function for
  // good.
  free_converted(data, values);
  if (status < 0) {
    if (vdata) hdf_raise(JIX_M_HDF_VS_SETATTR, MSG_IO_LONGJMP);
    hdf_raise(JIX_M_HDF_VG_ATTRSET, MSG_IO_LONGJMP, name.c_str());
  }
}

}  // namespace

JIX_VPTR hdf_vd_nattrs(int argc, JIX_VPTR argv[], char *) {
  int32 vd = check_vdata(argv[0]);
  // Without a second argument the attributes of the Vdata itself are counted and not those of a
  // field.
  int32 field = argc >= 2 ? hdf_vdata_field_arg(vd, argv[1]) : _HDF_VDATA;
  return JIX_GettmpLong(VSfnattrs(vd, field));
}

JIX_VPTR hdf_vd_attrfind(int, JIX_VPTR argv[], char *) {
  int32 vd = check_vdata(argv[0]);
  int32 field = hdf_vdata_field_arg(vd, argv[1]);
  std::string name = hdf_get_string(argv[2], "Attribute name must be a STRING");
  int32 index = VSfindattr(vd, field, name.c_str());
  // A missing attribute raises an error here, whereas hdf_vg_attrfind hands the library's negative
  // result back to the program.
  if (index < 0) hdf_raise(JIX_M_HDF_VS_ATTR_NOTFOUND, MSG_LONGJMP, name.c_str());
  return JIX_GettmpLong(index);
}

void hdf_vd_attrinfo(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<AttrInfoKeywords> kw;
  JIX_VPTR plain[3];
  kw.process(argc, argv, argk, attr_info_table().items(), 1, plain);
  int32 vd = check_vdata(plain[0]);
  int32 field = hdf_vdata_field_arg(vd, plain[1]);
  JIX_VPTR attr = plain[2];
  int32 index;
  if (attr->type == JIX_TYP_STRING) {
    JIX_VarEnsureSimple(attr);
    // A name that is not found gives a negative index, which the test for index < 0 below reports
    // with the caller's variable.
    index = VSfindattr(vd, field, string_text(attr).c_str());
  } else {
    index = JIX_LongScalar(attr);
  }
  // The limit is the number of attributes of the chosen field, or of the Vdata itself for field
  // -1, so the same index can be valid for one and not for another.
  if (index >= VSfnattrs(vd, field)) hdf_raise(JIX_M_HDF_VS_ATTRINDEX, MSG_LONGJMP, index);
  if (index < 0) hdf_raise(JIX_M_HDF_VS_ATTREXIST, MSG_LONGJMP, JIX_VarName(attr));
  char name[kNameSize] = {};
  int32 nt = 0, count = 0, size = 0;
  if (VSattrinfo(vd, field, index, name, &nt, &count, &size) < 0) hdf_raise(JIX_M_HDF_VS_ATTRINFO, MSG_LONGJMP);
  // All requested outputs are checked before the first is stored, so a bad one cannot leave the
  // others half updated.
  for (JIX_VPTR v : {kw.name, kw.count, kw.type, kw.hdf_type, kw.data})
    if (v) require_named(v);
  store_attr_info({kw.name, kw.count, kw.type, kw.hdf_type}, name, nt, count);
  if (kw.data) {
    // read_attribute gets the type and count found above and two callbacks: one that fetches the
    // values into the buffer it is given, and one that raises when that fails.
    JIX_VPTR v = read_attribute(
        nt, count, 1, [&](void *d) { return VSgetattr(vd, field, index, d); },
        [] { hdf_raise(JIX_M_HDF_VS_READATTR, MSG_IO_LONGJMP); });
    store_value(kw.data, v);
  }
}

void hdf_vd_attrset(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<AttrKeywords> kw;
  JIX_VPTR plain[5];
  int n = kw.process(argc, argv, argk, attr_table().items(), 1, plain);
  int32 vd = check_vdata(plain[0]);
  int32 field = hdf_vdata_field_arg(vd, plain[1]);
  std::string name = hdf_get_string(plain[2], "Attribute name must be a STRING");
  // The count argument is optional; a null tells set_attribute to write everything the value
  // holds.
  set_attribute(true, vd, field, name, plain[3], n >= 5 ? plain[4] : nullptr, kw.types);
}

JIX_VPTR hdf_vg_attrfind(int, JIX_VPTR argv[], char *) {
  int32 vg = hdf_check_attached(argv[0], kAttachVgroup);
  std::string name = hdf_get_string(argv[1], "Attribute name must be a STRING");
  return JIX_GettmpLong(Vfindattr(vg, name.c_str()));
}

void hdf_vg_attrinfo(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR count, hdf_type, name, size, type;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable()
                             .output("COUNT", offsetof(K, count))
                             .output("HDF_TYPE", offsetof(K, hdf_type))
                             .output("NAME", offsetof(K, name))
                             .output("SIZE", offsetof(K, size))
                             .output("TYPE", offsetof(K, type));
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  int32 vg = hdf_check_attached(plain[0], kAttachVgroup);
  char name[kNameSize] = {};
  int32 nt = 0, count = 0, size = 0;
  // One query supplies all the keywords, so a bad index raises an error even when no output was
  // asked for.
  if (Vattrinfo(vg, JIX_LongScalar(plain[1]), name, &nt, &count, &size) < 0)
    hdf_raise(JIX_M_HDF_VG_ATTRINFO, MSG_IO_LONGJMP, JIX_VarName(plain[0]));
  if (kw.count) store_long(kw.count, count);
  if (kw.name) hdf_store_string(name, kw.name);
  if (kw.size) store_long(kw.size, size);
  if (kw.hdf_type) hdf_store_string(hdf_type_name(nt), kw.hdf_type);
  if (kw.type) hdf_store_jix_type_name(kw.type, hdf_type_to_jix(nt));
}

JIX_VPTR hdf_vg_attrget(int, JIX_VPTR argv[], char *) {
  int32 vg = hdf_check_attached(argv[0], kAttachVgroup);
  int32 index = JIX_LongScalar(argv[1]);
  char name[kNameSize] = {};
  int32 nt = 0, count = 0, size = 0;
  // Asked first because the type and count are needed to read the values; the name and size are
  // required by the call but not used here.
  if (Vattrinfo(vg, index, name, &nt, &count, &size) < 0)
    hdf_raise(JIX_M_HDF_VG_ATTRGET, MSG_IO_LONGJMP, JIX_VarName(argv[0]));
  return read_attribute(
      nt, count, 1, [&](void *d) { return Vgetattr(vg, index, d); },
      [&] { hdf_raise(JIX_M_HDF_VG_ATTRGET, MSG_IO_LONGJMP, JIX_VarName(argv[0])); });
}

void hdf_vg_attrset(int, JIX_VPTR argv[], char *) {
  int32 vg = hdf_check_attached(argv[0], kAttachVgroup);
  std::string name = hdf_get_string(argv[1], "Attribute name must be a STRING");
  TypeFlags none{};
  // This routine has no type keywords, so the cleared flags make the stored type follow from the
  // values. The -1 only fills the field argument, which is unused for Vgroups.
  set_attribute(false, vg, -1, name, argv[2], nullptr, none);
}

}  // namespace jix_hdf
