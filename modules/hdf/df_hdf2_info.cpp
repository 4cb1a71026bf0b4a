// SD data-set information (HDF_SD_GETINFO, HDF_SD_SETINFO), SD attributes
// (HDF_SD_ATTRFIND, HDF_SD_ATTRINFO, HDF_SD_ATTRSET) and dimensions
// (HDF_SD_DIMGETID, HDF_SD_DIMGET, HDF_SD_DIMSET).
//
// A character data set keeps its range and fill value as BYTE values (the
// raw characters), as its data are read and written.
#include <array>
#include <cstring>
#include <utility>

#include "export/jix_unwind.hpp"
#include "hdf_common.hpp"
#include "hdf_routines.hpp"

namespace jix_hdf {

namespace {

// The size includes the terminator, so texts come back with at most 255 characters.
constexpr int kTextLength = 256;

// The JIX type that holds a data set's range and fill value.
int value_type(int32 hdf_type) {
  int t = hdf_type_to_jix(hdf_type);
  // Both the get and the set routine take their type from here, which keeps a range or fill value
  // that was read acceptable for writing back.
  return t == JIX_TYP_STRING ? JIX_TYP_BYTE : t;
}

// A text keyword's value ("" for an empty string).
std::string keyword_text(JIX_VPTR v, const char *text) { return hdf_get_string(v, text); }

// The text outputs and inputs of data sets and dimensions, in the order
// LABEL, UNIT, FORMAT, COORDSYS (null where absent; dimensions have no
// COORDSYS).
constexpr int kTextCount = 4;
using TextVars = std::array<JIX_VPTR, kTextCount>;

// Reads the texts asked for through get(buffers) (the library call, a null
// buffer for each text not asked for) and stores them; when the call fails,
// code is reported quietly and the texts are empty.
template <class Get> void store_texts(const TextVars &out, int code, Get get) {
  // The outputs are checked before the library call, so a bad one stops the routine before another
  // has been stored.
  for (JIX_VPTR v : out)
    if (v) require_named(v);
  char text[kTextCount][kTextLength] = {};
  char *buffers[kTextCount];
  for (int i = 0; i < kTextCount; i++) buffers[i] = out[i] ? text[i] : nullptr;
  if (get(buffers) < 0) {
    hdf_report(code, kQuietInfo);
    // Clearing the first character discards whatever a failed call may have left in the buffers,
    // and the outputs then become empty strings.
    for (char *t : text) t[0] = '\0';
  }
  // Guarantees a terminator even if the library filled a buffer to its full length;
  // hdf_store_string would otherwise read past the end.
  for (char *t : text) t[kTextLength - 1] = '\0';
  for (int i = 0; i < kTextCount; i++)
    if (out[i]) hdf_store_string(text[i], out[i]);
}

// Hands the texts given to set(texts) (a null text for each not given) and
// returns what it returns.
template <class Set> int set_texts(const TextVars &in, Set set) {
  // Indexed like TextVars, so the order LABEL, UNIT, FORMAT, COORDSYS has to be the same here and
  // in the callers' lists.
  static const char *const must[kTextCount] = {"LABEL must be a STRING", "UNIT must be a STRING",
                                               "FORMAT must be a STRING", "COORDSYS must be a STRING"};
  std::string text[kTextCount];
  const char *texts[kTextCount] = {};
  for (int i = 0; i < kTextCount; i++)
    if (in[i]) text[i] = keyword_text(in[i], must[i]);
  // The pointers refer into text, which is not changed after this and lives until set has
  // returned. set must therefore not keep them.
  for (int i = 0; i < kTextCount; i++)
    if (in[i]) texts[i] = text[i].c_str();
  return set(texts);
}

}  // namespace

// The calibration record as the program sees it.
static JIX_STRUCT_DEF *calibration_def() {
  // The tag order is a contract: calibration_value and calibration_values address the fields by
  // index, 0 to 3 for the doubles and 4 for NUM_TYPE. It is also the order in which SDgetcal and
  // SDsetcal take their arguments.
  static JIX_STRUCT_TAG_DEF tags[] = {
      {const_cast<char *>("CAL"), nullptr, reinterpret_cast<void *>(JIX_TYP_DOUBLE), 0},
      {const_cast<char *>("CAL_ERR"), nullptr, reinterpret_cast<void *>(JIX_TYP_DOUBLE), 0},
      {const_cast<char *>("OFFSET"), nullptr, reinterpret_cast<void *>(JIX_TYP_DOUBLE), 0},
      {const_cast<char *>("OFFSET_ERR"), nullptr, reinterpret_cast<void *>(JIX_TYP_DOUBLE), 0},
      {const_cast<char *>("NUM_TYPE"), nullptr, reinterpret_cast<void *>(JIX_TYP_LONG), 0},
      {nullptr, nullptr, nullptr, 0},
  };
  // The caller receives a reference to the definition and has to release it, as calibration_value
  // does on both its paths.
  return JIX_MakeStruct(nullptr, tags);
}

// values holds four entries in tag order. With filled false nothing is copied and the newly made
// record is returned as it is, so the caller gets a structure in either case.
JIX_VPTR calibration_value(const float64 *values, int32 num_type, bool filled) {
  JIX_STRUCT_DEF *sdef = calibration_def();
  JIX_VPTR v;
  char *d;
  // A message raised during the allocation would skip the release below and leak the definition,
  // so the reference is dropped here before the message travels on.
  try {
    d = JIX_MakeTempStructVector(sdef, 1, &v, 1);
  } catch (const jix::MessageUnwind &) {
    JIX_StructDefRelease(sdef, MSG_SUPPRESS, nullptr);
    throw;
  }
  JIX_StructDefRelease(sdef, MSG_LONGJMP, nullptr);  // the value holds its own reference
  if (filled) {
    JIX_VPTR tmpl;
    // sdef may still be used after its release because v keeps it alive. The offsets are asked for
    // by index, so no assumption is made about padding between the fields.
    for (int i = 0; i < 4; i++)
      std::memcpy(d + JIX_StructTagInfoByIndex(sdef, i, MSG_LONGJMP, &tmpl), &values[i], sizeof(double));
    std::memcpy(d + JIX_StructTagInfoByIndex(sdef, 4, MSG_LONGJMP, &tmpl), &num_type, sizeof(int32));
  }
  return v;
}

// Accepts a structure by layout, not by tag names: exactly five scalar fields, four DOUBLE and
// then one LONG. Anything else raises bad_message with the variable's name, before values or
// num_type is written.
void calibration_values(JIX_VPTR c, int bad_message, float64 *values, int32 *num_type) {
  if (c->type != JIX_TYP_STRUCT) raise_struc_req(c);
  JIX_STRUCT_DEF *sdef = c->value.s.sdef;
  bool good = JIX_StructNumTags(sdef) == 5;
  JIX_MEMINT offsets[5] = {};
  // The loop ends at the first field that does not fit, since good is part of its condition; with
  // a wrong number of tags it does not run at all.
  for (int i = 0; good && i < 5; i++) {
    JIX_VPTR tmpl = nullptr;
    offsets[i] = JIX_StructTagInfoByIndex(sdef, i, MSG_LONGJMP, &tmpl);
    good = tmpl && !(tmpl->flags & JIX_VAR_NOSCALAR_MASK) && tmpl->type == (i < 4 ? JIX_TYP_DOUBLE : JIX_TYP_LONG);
  }
  if (!good) hdf_raise(bad_message, MSG_LONGJMP, JIX_VarName(c));
  // Only the first record is read when the variable is an array of structures. The fields are
  // copied bytewise, so their alignment does not matter.
  const UCHAR *d = c->value.s.arr->data;
  for (int i = 0; i < 4; i++) std::memcpy(&values[i], d + offsets[i], sizeof(double));
  JIX_LONG nt;
  std::memcpy(&nt, d + offsets[4], sizeof(JIX_LONG));
  *num_type = nt;
}

namespace {

// Swaps the two elements so that element 0 is the larger.
template <class T> void order_range(void *data) {
  T *v = static_cast<T *>(data);
  // The comparison uses T, so the caller has to pick the type the data really have. The bytes 200
  // and 100 are in order as UCHAR, but read as signed values 200 would be -56 and the two would be
  // swapped.
  if (v[0] < v[1]) std::swap(v[0], v[1]);
}

}  // namespace

// Handles the outputs independently of one another. Where range, texts, fill value or calibration
// cannot be read, the failure is only reported quietly and the routine goes on, so one absent item
// does not cost the program the others.
void hdf_sd_getinfo(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR caldata, coordsys, dims, fill, format, hdf_type, label, name, natts, ndims, range, type, unit,
        noreverse;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable()
                             .output("CALDATA", offsetof(K, caldata))
                             .output("COORDSYS", offsetof(K, coordsys))
                             .output("DIMS", offsetof(K, dims))
                             .output("FILL", offsetof(K, fill))
                             .output("FORMAT", offsetof(K, format))
                             .output("HDF_TYPE", offsetof(K, hdf_type))
                             .output("LABEL", offsetof(K, label))
                             .output("NAME", offsetof(K, name))
                             .output("NATTS", offsetof(K, natts))
                             .output("NDIMS", offsetof(K, ndims))
                             .input("NOREVERSE", offsetof(K, noreverse))
                             .output("RANGE", offsetof(K, range))
                             .output("TYPE", offsetof(K, type))
                             .output("UNIT", offsetof(K, unit));
  JIX_VPTR plain[1];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  int32 id = JIX_LongScalar(plain[0]);
  SdInfo info = sd_info(id);
  const int type = hdf_type_to_jix(info.type);
  if (kw.natts) store_long(kw.natts, info.n_attrs);
  if (kw.ndims) store_long(kw.ndims, info.rank);
  if (kw.dims) {
    require_named(kw.dims);
    // One dimension is returned as a scalar, not as a vector of one, and rank 0 gives 0.
    if (info.rank <= 1) {
      store_long(kw.dims, info.rank == 1 ? info.dims[0] : 0);
    } else {
      JIX_VPTR v;
      auto *d = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, info.rank, JIX_ARR_FILL_NONE, &v));
      // info.dims is in HDF order. {30,20,10} is returned as [10,20,30], the order HDF_SD_CREATE
      // takes, or unchanged with NOREVERSE.
      for (int i = 0; i < info.rank; i++) d[i] = kw.noreverse ? info.dims[i] : info.dims[info.rank - 1 - i];
      store_value(kw.dims, v);
    }
  }
  if (kw.hdf_type) hdf_store_string(hdf_type_name(info.type), kw.hdf_type);
  if (kw.type) hdf_store_jix_type_name(kw.type, type);
  if (kw.range) {
    require_named(kw.range);
    JIX_VPTR v;
    char *d = JIX_MakeTempVector(value_type(info.type), 2, JIX_ARR_FILL_ZERO, &v);
    // The library takes the maximum first and the minimum second. Passing the second element for
    // the maximum makes the result [minimum, maximum].
    if (SDgetrange(id, d + v->value.arr->elt_len, d) < 0) {
      JIX_Deltmp(v);
      hdf_report(JIX_M_HDF_SD_GETRANGE, kQuietInfo);
      // Without a range the output becomes undefined, so the program can tell this from a range of
      // zeros.
      JIX_Delvar(kw.range);
    } else {
      store_value(kw.range, v);
    }
  }
  if (kw.name) hdf_store_string(info.name, kw.name);
  if (kw.label || kw.unit || kw.format || kw.coordsys) {
    // The list has to follow the TextVars order, because b[0] to b[3] are handed on by position.
    store_texts({kw.label, kw.unit, kw.format, kw.coordsys}, JIX_M_HDF_SD_SETDATASTRS,
                [&](char **b) { return SDgetdatastrs(id, b[0], b[1], b[2], b[3], kTextLength); });
  }
  if (kw.fill) {
    require_named(kw.fill);
    // The library writes the fill value straight into the value union of a scalar, whose type was
    // chosen to match. Clearing the union first leaves no stale bytes beside a short value such as
    // a BYTE.
    JIX_VPTR v = JIX_Gettmp();
    v->type = static_cast<UCHAR>(value_type(info.type));
    std::memset(&v->value, 0, sizeof(v->value));
    if (SDgetfillvalue(id, &v->value) < 0) {
      JIX_Deltmp(v);
      hdf_report(JIX_M_HDF_SD_GETFILL, kQuietInfo);
      JIX_Delvar(kw.fill);
    } else {
      store_value(kw.fill, v);
    }
  }
  if (kw.caldata) {
    require_named(kw.caldata);
    float64 values[4] = {};
    int32 num_type = 0;
    // Unlike range and fill, a missing calibration still gives the program a record, only one
    // without values copied into it.
    bool filled = SDgetcal(id, &values[0], &values[1], &values[2], &values[3], &num_type) >= 0;
    if (!filled) hdf_report(JIX_M_HDF_SD_GETCAL, kQuietInfo);
    JIX_VPTR v = calibration_value(values, num_type, filled);
    store_value(kw.caldata, v);
  }
}

// Applies the range, then the texts, the fill value and the calibration. An error raised on the
// way leaves the earlier settings made, as each has already gone to the library.
void hdf_sd_setinfo(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR caldata, coordsys, fill, format, label, range, unit;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable()
                             .input("CALDATA", offsetof(K, caldata))
                             .input("COORDSYS", offsetof(K, coordsys))
                             .input("FILL", offsetof(K, fill))
                             .input("FORMAT", offsetof(K, format))
                             .input("LABEL", offsetof(K, label))
                             .input("RANGE", offsetof(K, range))
                             .input("UNIT", offsetof(K, unit));
  JIX_VPTR plain[1];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  int32 id = JIX_LongScalar(plain[0]);
  SdInfo info = sd_info(id);
  const int type = value_type(info.type);
  if (kw.range) {
    // The array and its length are checked before the conversion, because the code below swaps and
    // passes exactly two elements.
    if (!var_is_array(kw.range)) raise_notarray(kw.range);
    if (kw.range->value.arr->n_elts != 2)
      hdf_raise(JIX_M_HDF_SD_SETINFO_BADRANGE, MSG_LONGJMP, JIX_VarName(kw.range));
    // The range of a character data set is given by its characters.
    JIX_VPTR r = hdf_type_to_jix(info.type) == JIX_TYP_STRING && kw.range->type == JIX_TYP_STRING
                     ? JIX_CvtByte(1, &kw.range)
                     : JIX_VarTypeConvert(kw.range, type);
    void *d = r->value.arr->data;
    // type comes from value_type, so character data arrive here as BYTE. Signed and unsigned types
    // need separate cases, as the larger of two values depends on how their bits are read.
    switch (type) {
      case JIX_TYP_BYTE: order_range<UCHAR>(d); break;
      case JIX_TYP_INT: order_range<JIX_INT>(d); break;
      case JIX_TYP_LONG: order_range<JIX_LONG>(d); break;
      case JIX_TYP_FLOAT: order_range<float>(d); break;
      case JIX_TYP_DOUBLE: order_range<double>(d); break;
      case JIX_TYP_UINT: order_range<JIX_UINT>(d); break;
      case JIX_TYP_ULONG: order_range<JIX_ULONG>(d); break;
      case JIX_TYP_LONG64: order_range<JIX_LONG64>(d); break;
      case JIX_TYP_ULONG64: order_range<JIX_ULONG64>(d); break;
      // The converted copy is released first, since control does not come back after the raise.
      default: free_converted(r, kw.range); hdf_raise(JIX_M_HDF_SD_SETINFO_RANGE_BADTYPE, MSG_LONGJMP, type);
    }
    char *bytes = static_cast<char *>(d);
    // After the ordering, element 0 is the maximum, which the library expects first. A RANGE of
    // [3,9] is passed as 9 and 3, and HDF_SD_GETINFO returns it as [3,9].
    int status = SDsetrange(id, bytes, bytes + r->value.arr->elt_len);
    // The status is kept so that the copy can be released before an error is raised; the fill
    // value below follows the same pattern.
    free_converted(r, kw.range);
    if (status < 0) hdf_raise(JIX_M_HDF_SD_SETINFO_RANGE, MSG_IO_LONGJMP);
  }
  if (kw.label || kw.unit || kw.format || kw.coordsys) {
    if (set_texts({kw.label, kw.unit, kw.format, kw.coordsys},
                  [&](const char **t) { return SDsetdatastrs(id, t[0], t[1], t[2], t[3]); }) < 0)
      hdf_raise(JIX_M_HDF_SD_SETDATASTRS, MSG_IO_LONGJMP);
  }
  if (kw.fill) {
    // A string is refused even for a character data set, whose fill value has to be given as a
    // number and is converted to BYTE.
    if (kw.fill->type == JIX_TYP_STRING) raise_nostring(kw.fill);
    if (var_is_array(kw.fill)) raise_notscalar(kw.fill);
    JIX_VPTR f = JIX_VarTypeConvert(kw.fill, type);
    int status = SDsetfillvalue(id, hdf_data_address(f));
    free_converted(f, kw.fill);
    if (status < 0) hdf_raise(JIX_M_HDF_SD_SETFILL, MSG_IO_LONGJMP, JIX_VarName(kw.fill));
  }
  if (kw.caldata) {
    double v[4];
    int32 num_type;
    // Raises if the record has the wrong layout, so v and num_type are set whenever the next line
    // runs.
    calibration_values(kw.caldata, JIX_M_HDF_SD_SETCAL_BADSTR, v, &num_type);
    if (SDsetcal(id, v[0], v[1], v[2], v[3], num_type) < 0) hdf_raise(JIX_M_HDF_SD_SETCAL, MSG_IO_LONGJMP);
  }
}

// ---- Attributes ----------------------------------------------------------------

JIX_VPTR hdf_sd_attrfind(int, JIX_VPTR argv[], char *) {
  std::string name = hdf_get_string(argv[1], "Attribute must be a STRING");
  int32 index = SDfindattr(JIX_LongScalar(argv[0]), name.c_str());
  // A missing attribute is an answer, not an error: it is reported quietly and the negative index
  // is returned for the program to test.
  if (index < 0) hdf_report(JIX_M_HDF_SD_ATTR_NOFIND, kQuietInfo, name.c_str());
  return JIX_GettmpLong(index);
}

void hdf_sd_attrinfo(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<AttrInfoKeywords> kw;
  JIX_VPTR plain[2];
  kw.process(argc, argv, argk, attr_info_table().items(), 1, plain);
  int32 id = JIX_LongScalar(plain[0]);
  int32 index = JIX_LongScalar(plain[1]);
  // One more than the library's longest name, to leave room for the terminator.
  char name[H4_MAX_NC_NAME + 1] = {};
  int32 nt = 0, count = 0;
  if (SDattrinfo(id, index, name, &nt, &count) < 0) hdf_raise(JIX_M_HDF_SD_ATTRINFO, MSG_IO_LONGJMP);
  store_attr_info({kw.name, kw.count, kw.type, kw.hdf_type}, name, nt, count);
  if (kw.data) {
    require_named(kw.data);
    // The first lambda reads the values into the buffer it is given; the second is the failure
    // action and raises the message for this interface.
    JIX_VPTR v = read_attribute(
        nt, count, 0, [&](void *d) { return SDreadattr(id, index, d); },
        [] { hdf_raise(JIX_M_HDF_SD_READATTR, MSG_IO_LONGJMP); });
    store_value(kw.data, v);
  }
}

void hdf_sd_attrset(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    TypeFlags types;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = [] {
    KwTable t;
    add_type_keywords(t, kSdTypeKeywords, kSdTypeKeywordCount, offsetof(K, types));
    return t;
  }();
  JIX_VPTR plain[4];
  int n = kw.process(argc, argv, argk, table.items(), 1, plain);
  int32 id = JIX_LongScalar(plain[0]);
  std::string name = hdf_get_string(plain[1], "Attribute Name must be a STRING");
  JIX_VPTR values = plain[2];
  // Without a type keyword the attribute takes the HDF type that corresponds to the value's own
  // type.
  int32 hdf_type =
      hdf_type_from_keywords(kw.types, kSdTypeKeywords, kSdTypeKeywordCount, jix_type_to_hdf(values->type));
  const int type = hdf_type_to_jix(hdf_type);
  // A string attribute is one run of characters, so an array is refused if either the value or the
  // requested type is a string. The scalar string case below can therefore rely on value.str.
  if ((values->type == JIX_TYP_STRING || type == JIX_TYP_STRING) && var_is_array(values))
    hdf_raise(JIX_M_HDF_SD_ATTR_NOTSTRINGS, MSG_LONGJMP);
  int32 count = n >= 4 ? JIX_LongScalar(plain[3]) : static_cast<int32>(var_count(values));
  JIX_VPTR data;
  JIX_MEMINT supplied;
  if (values->type == JIX_TYP_STRING && type == JIX_TYP_STRING) {
    data = JIX_CvtString(1, &values, nullptr);
    // For text the length replaces a count the program may have given: 'hello' is written with
    // count 5 even if 3 was passed.
    count = data->value.str.slen;
    supplied = count;
  } else {
    // A string given with a numeric type keyword is converted like any
    // other value: its text is not count numbers of that type.
    data = JIX_VarTypeConvert(values, type);
    // A converted string holds as many values as it has characters; other data are counted by
    // elements.
    supplied = data->type == JIX_TYP_STRING ? data->value.str.slen : var_count(data);
  }
  // The library reads count values from the converted data: never more than
  // it holds.
  if (count > supplied) {
    free_converted(data, values);
    hdf_raise(JIX_M_HDF_SD_TOOMUCH, MSG_LONGJMP, count);
  }
  int status = SDsetattr(id, name.c_str(), hdf_type, count, hdf_data_address(data));
  free_converted(data, values);
  if (status < 0) hdf_raise(JIX_M_HDF_SD_SETATTR, MSG_IO_LONGJMP);
}

// ---- Dimensions ------------------------------------------------------------------

JIX_VPTR hdf_sd_dimgetid(int, JIX_VPTR argv[], char *) {
  int32 id = JIX_LongScalar(argv[0]);
  SdInfo info = sd_info(id);
  int32 number = JIX_LongScalar(argv[1]);
  // Both limits are tested on the program's number, before it is mirrored. For rank 3, the number
  // -1 would otherwise turn into HDF dimension 3, one past the last.
  if (number < 0) hdf_raise(JIX_M_HDF_SDDIM_NEG, MSG_LONGJMP, number);
  if (number > info.rank - 1) hdf_raise(JIX_M_HDF_SDDIM_REV, MSG_LONGJMP, number, info.rank - 1);
  // The program counts dimensions in JIX order, so the number is mirrored: for rank 3, dimension 0
  // is HDF dimension 2.
  int32 dim = SDgetdimid(id, info.rank - 1 - number);
  if (dim < 0) hdf_raise(JIX_M_HDF_SD_BADID, MSG_LONGJMP);
  return JIX_GettmpLong(dim);
}

void hdf_sd_dimget(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR compatibility, count, format, label, name, nattr, scale, type, unit;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable()
                             .output("COMPATIBILITY", offsetof(K, compatibility))
                             .output("COUNT", offsetof(K, count))
                             .output("FORMAT", offsetof(K, format))
                             .output("LABEL", offsetof(K, label))
                             .output("NAME", offsetof(K, name))
                             .output("NATTR", offsetof(K, nattr))
                             .output("SCALE", offsetof(K, scale))
                             .output("TYPE", offsetof(K, type))
                             .output("UNIT", offsetof(K, unit));
  JIX_VPTR plain[1];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  int32 dim = JIX_LongScalar(plain[0]);
  char name[H4_MAX_NC_NAME + 1] = {};
  int32 size = 0, nt = 0, nattr = 0;
  // The name is requested only if the program wants it; the library accepts a null pointer for it.
  if (SDdiminfo(dim, kw.name ? name : nullptr, &size, &nt, &nattr) < 0)
    hdf_raise(JIX_M_HDF_SD_GETDIMINFO, MSG_IO_LONGJMP);
  // A number type of 0 means that the dimension has no scale, so there is no HDF type to
  // translate.
  const int type = nt ? hdf_type_to_jix(nt) : 0;
  if (kw.name) hdf_store_string(name, kw.name);
  if (kw.count) store_long(kw.count, size);
  if (kw.nattr) store_long(kw.nattr, nattr);
  if (kw.label || kw.unit || kw.format) {
    // The fourth entry is null because dimensions have no COORDSYS, and b[3] is not passed on.
    store_texts({kw.label, kw.unit, kw.format, nullptr}, JIX_M_HDF_SD_GETDIMSTRS,
                [&](char **b) { return SDgetdimstrs(dim, b[0], b[1], b[2], kTextLength); });
  }
  if (kw.compatibility) {
    require_named(kw.compatibility);
    intn mode = SDisdimval_bwcomp(dim);
    // A failed query is handed to the program as the text FAIL without a message; only a mode
    // outside the three known values is reported below.
    const char *text = mode == SD_DIMVAL_BW_COMP     ? "BW_COMP"
                       : mode == SD_DIMVAL_BW_INCOMP ? "BW_INCOMP"
                       : mode == -1                  ? "FAIL"
                                                     : "UNKNOWN";
    hdf_store_string(text, kw.compatibility);
    if (mode != SD_DIMVAL_BW_COMP && mode != SD_DIMVAL_BW_INCOMP && mode != -1)
      hdf_report(JIX_M_HDF_SD_BWCOMP, kQuietInfo);
  }
  if (kw.type) hdf_store_jix_type_name(kw.type, type);
  if (kw.scale) {
    require_named(kw.scale);
    if (nt == 0) {
      hdf_report(JIX_M_HDF_SCALE_NF, kQuietInfo);
    } else {
      JIX_VPTR v = nullptr;
      bool ok = false;
      // A size below 1 leaves v null and ok false, so no empty vector is requested and the program
      // gets the same -1 as after a failed read.
      if (size >= 1) {
        void *d = JIX_MakeTempVector(type == JIX_TYP_STRING ? JIX_TYP_BYTE : type, size, JIX_ARR_FILL_ZERO, &v);
        ok = SDgetdimscale(dim, d) >= 0;
      }
      if (ok) {
        store_value(kw.scale, v);
      } else {
        // v exists only if the allocation was reached, hence the test before it is deleted.
        if (v) JIX_Deltmp(v);
        hdf_report(JIX_M_HDF_SCALE_NF, kQuietInfo);
        store_long(kw.scale, -1);
      }
    }
  }
}

// The settings are applied in the order compatibility, name, texts, scale. An error raised by a
// later one does not undo those already made.
void hdf_sd_dimset(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    int bw_incomp_given;
    JIX_LONG bw_incomp;
    JIX_VPTR format, label, name, scale, unit;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable()
                             .value("BW_INCOMP", offsetof(K, bw_incomp_given), offsetof(K, bw_incomp))
                             .input("FORMAT", offsetof(K, format))
                             .input("LABEL", offsetof(K, label))
                             .input("NAME", offsetof(K, name))
                             .input("SCALE", offsetof(K, scale))
                             .input("UNIT", offsetof(K, unit));
  JIX_VPTR plain[1];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  int32 dim = JIX_LongScalar(plain[0]);
  if (kw.bw_incomp_given) {
    bool incompatible = kw.bw_incomp != 0;
    // A refusal is only reported quietly, so the other settings are still applied.
    if (SDsetdimval_comp(dim, incompatible ? SD_DIMVAL_BW_INCOMP : SD_DIMVAL_BW_COMP) == -1)
      hdf_report(incompatible ? JIX_M_HDF_SD_COMP_INCOMP : JIX_M_HDF_SD_COMP_COMP, kQuietInfo);
  }
  if (kw.name) {
    std::string name = keyword_text(kw.name, "NAME must be a STRING");
    if (SDsetdimname(dim, name.c_str()) < 0) hdf_raise(JIX_M_HDF_SD_SETDIMNAME, MSG_IO_LONGJMP, name.c_str());
  }
  if (kw.label || kw.unit || kw.format) {
    if (set_texts({kw.label, kw.unit, kw.format, nullptr},
                  [&](const char **t) { return SDsetdimstrs(dim, t[0], t[1], t[2]); }) < 0)
      hdf_raise(JIX_M_HDF_SD_SETDIMSTRS, MSG_IO_LONGJMP);
  }
  if (kw.scale) {
    JIX_VPTR s = kw.scale;
    if (s->type == JIX_TYP_STRING) raise_nostring(s);
    if (!var_is_array(s)) raise_notarray(s);
    int32 size = 0, nt = 0, nattr = 0;
    // The size and type are asked for here because the library needs both for the scale; the name
    // is not needed and is passed as null.
    if (SDdiminfo(dim, nullptr, &size, &nt, &nattr) < 0) hdf_raise(JIX_M_HDF_SD_GETDIMINFO, MSG_IO_LONGJMP);
    JIX_MEMINT n = s->value.arr->n_elts;
    // A scale needs one value for each position along the dimension. With 5 values for a size of
    // 6, nothing is written and the mismatch is reported as information, without raising an error.
    if (n != size) {
      hdf_report(JIX_M_HDF_SC_SZ_MM, MSG_INFO, static_cast<int>(n), size);
    } else {
      // A dimension without a scale reports type 0, which the library
      // writes as DFNT_FLOAT32: the values are converted to FLOAT then.
      const int type = nt ? hdf_type_to_jix(nt) : JIX_TYP_FLOAT;
      JIX_VPTR c = JIX_VarTypeConvert(s, type == JIX_TYP_STRING ? JIX_TYP_BYTE : type);
      int status = SDsetdimscale(dim, size, nt, hdf_data_address(c));
      // The library has taken the values by now, so a converted copy can go before the status is
      // looked at.
      free_converted(c, s);
      if (status < 0) hdf_raise(JIX_M_HDF_SD_SETDIMSCALE, MSG_IO_LONGJMP);
    }
  }
}

}  // namespace jix_hdf
