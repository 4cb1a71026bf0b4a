// The HDF module's entry point, its message block and routine tables, the
// type correspondences and argument helpers, the two type routines, and the
// H-level file routines (HDF_OPEN, HDF_CLOSE, HDF_ISHDF, HDF_NUMBER,
// HDF_NEWREF, HDF_DUPDD, HDF_DELDD, HDF_LIB_INFO).
//
// Behaviour kept as the routines have always had it:
// - HDF_SD_GETINFO reports a failing SDgetdatastrs with
//   JIX_M_HDF_SD_SETDATASTRS ("Unable to set ...") and a failing SDgetinfo
//   with JIX_M_HDF_SD_GETDATASTRS.
// - Message -14 is named JIX_M_HDF_DFAN_GETFJIXEN; the texts of the table
//   ("Unabel", "EGDE") stand as they are.
// The HDF4 library of the system is 4.2.15 and is built without szip:
// szip-compressed objects can be neither read nor written, and the SD
// compression codes of the module (0, 1, 3, 4) do not include it.
#include <cstdarg>
#include <cstring>

#include "hdf_common.hpp"
#include "hdf_routines.hpp"

namespace jix_hdf {

// Null until JIX_Load defines the block. hdf_raise and hdf_report both pass it on, so it has to be
// set before a routine can be called.
JIX_MSG_BLOCK hdf_msg_block = nullptr;

// The entries come from the include, each expanded to a name and format pair, so the order in
// hdf_messages.inc fixes the position of each message. The const_casts are there because the entry
// fields are plain char pointers; the texts are literals and must not be written to.
JIX_MSG_ENTRY hdf_messages[HDF_MESSAGE_COUNT] = {
#define HDF_MESSAGE(name, format) {const_cast<char *>(#name), const_cast<char *>(format)},
#include "hdf_messages.inc"
#undef HDF_MESSAGE
};

// The arguments after the action have to match the format of the message in number and type, since
// nothing checks them at compile time. Callers rely on this not returning: hdf_type_to_jix, for
// one, would otherwise go on to return -1 as a type.
void hdf_raise(int code, int action, ...) {
  va_list args;
  va_start(args, action);
  JIX_MessageFromBlockVa(hdf_msg_block, code, action, args);
  va_end(args);
  std::abort();  // an unwinding action never comes back
}

// The counterpart of hdf_raise for actions that hand control back, hence no abort at the end.
void hdf_report(int code, int action, ...) {
  va_list args;
  va_start(args, action);
  JIX_MessageFromBlockVa(hdf_msg_block, code, action, args);
  va_end(args);
}

// This helper and the raise_ functions below follow the pattern of hdf_raise: the message is
// issued with MSG_LONGJMP, and the abort keeps the caller from running on with a rejected argument
// should the call ever return.
void raise_noexpr(JIX_VPTR v) {
  JIX_MessageVE_NOEXPR(v, MSG_LONGJMP);
  std::abort();
}
void raise_notarray(JIX_VPTR v) {
  JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  std::abort();
}
void raise_notscalar(JIX_VPTR v) {
  JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
  std::abort();
}
void raise_nostring(JIX_VPTR v) {
  JIX_MessageVE_NOSTRING(v, MSG_LONGJMP);
  std::abort();
}
// The array test comes first, so a scalar string is reported as not being an array, and just
// string arrays reach the second message.
void require_data_array(JIX_VPTR v) {
  if (!var_is_array(v)) raise_notarray(v);
  if (v->type == JIX_TYP_STRING) raise_nostring(v);
}
void raise_reqstr(JIX_VPTR v) {
  JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
  std::abort();
}
void raise_struc_req(JIX_VPTR v) {
  JIX_MessageVE_STRUC_REQ(v, MSG_LONGJMP);
  std::abort();
}
void raise_badarrdnum() {
  JIX_Message_BADARRDNUM(MSG_LONGJMP);
  std::abort();
}
void raise_wrong_arg_count() {
  JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  std::abort();
}

// ---- Keyword tables ------------------------------------------------------

namespace {
// The keyword items have pointer fields, but the tables store byte offsets into the result struct
// there. The value is an offset in pointer form and must not be dereferenced.
void *off(size_t o) { return reinterpret_cast<void *>(o); }
}  // namespace

// The result is written as a JIX LONG, so the struct field at the offset has to be a 32-bit int.
// No "specified" field is kept, so a flag set to 0 reads the same as one that was left out.
KwTable &KwTable::flag(const char *name, size_t offset, int mask) {
  items_.push_back({name, JIX_TYP_LONG, mask, JIX_KW_ZERO, nullptr, off(offset)});
  return *this;
}
// The extra field at "specified" tells a value of 0 from an absent keyword. HDF_OPEN uses it for
// NUM_DD: num_dd is read only when num_dd_given is set.
KwTable &KwTable::value(const char *name, size_t specified, size_t offset, int mask) {
  items_.push_back({name, JIX_TYP_LONG, mask, JIX_KW_ZERO, off(specified), off(offset)});
  return *this;
}
// The field receives the caller's variable itself rather than a converted number, so the routine
// does its own type checks. It stays null when the keyword is absent, which HDF_NUMBER tests for
// TAG.
KwTable &KwTable::input(const char *name, size_t offset, int mask) {
  items_.push_back({name, 0, mask, JIX_KW_VIN | JIX_KW_ZERO, nullptr, off(offset)});
  return *this;
}
// The field receives the variable to be written to, or null when the caller did not ask for it.
// Test it before passing it to a store_ helper, because require_named dereferences it.
KwTable &KwTable::output(const char *name, size_t offset, int mask) {
  items_.push_back({name, 0, mask, JIX_KW_OUT | JIX_KW_ZERO, nullptr, off(offset)});
  return *this;
}
// The first call closes the table with the entry whose name is null, and later calls return the
// same array. Add keywords before that call: a later entry would land behind the terminator, and
// the growing vector could move the array away from pointers already handed out.
const JIX_KW_ITEM *KwTable::items() {
  if (!ended_) {
    items_.push_back({nullptr, 0, 0, 0, nullptr, nullptr});
    ended_ = true;
  }
  return items_.data();
}

// ---- Types -----------------------------------------------------------------

namespace {

// The JIX type of an HDF type without flag bits, or -1.
int plain_hdf_to_jix(int32 t) {
  // Several HDF types share one JIX type, so the mapping loses information. Type 0 counts as a
  // float, both character types become STRING, and signed and unsigned 8-bit integers both become
  // BYTE, so a stored int8 of -1 appears as 255.
  switch (t) {
    case 0:
    case DFNT_FLOAT32: return JIX_TYP_FLOAT;
    case DFNT_UCHAR8:
    case DFNT_CHAR8: return JIX_TYP_STRING;
    case DFNT_FLOAT64: return JIX_TYP_DOUBLE;
    case DFNT_INT8:
    case DFNT_UINT8: return JIX_TYP_BYTE;
    case DFNT_INT16: return JIX_TYP_INT;
    case DFNT_UINT16: return JIX_TYP_UINT;
    case DFNT_INT32: return JIX_TYP_LONG;
    case DFNT_UINT32: return JIX_TYP_ULONG;
    case DFNT_INT64: return JIX_TYP_LONG64;
    case DFNT_UINT64: return JIX_TYP_ULONG64;
    default: return -1;
  }
}

}  // namespace

int hdf_type_to_jix(int32 hdf_type) {
  // The mask drops all flag bits above the low twelve. A little-endian 32-bit integer, 0x4018,
  // becomes 0x18 = 24, which is DFNT_INT32, and gives LONG. The message below still shows the
  // unmasked value.
  int t = plain_hdf_to_jix(hdf_type & 0xFFF);
  if (t < 0) hdf_raise(JIX_M_HDF_UNSUPPORTED_HDF_DATATYPE, MSG_LONGJMP, static_cast<int>(hdf_type));
  return t;
}

int hdf_type_to_jix_bytes(int32 hdf_type) {
  // Here just the bit 0x1000 is cleared, unlike in hdf_type_to_jix: 0x1018 becomes 24 and gives
  // LONG, while 0x4018 keeps its high bit and raises.
  int t = plain_hdf_to_jix(hdf_type & ~0x1000);
  if (t < 0) hdf_raise(JIX_M_HDF_UNSUPPORTED_HDF_DATATYPE, MSG_LONGJMP, static_cast<int>(hdf_type));
  // Character data is treated as bytes, so the caller gets one element per character instead of a
  // string.
  return t == JIX_TYP_STRING ? JIX_TYP_BYTE : t;
}

// This is not an exact inverse of plain_hdf_to_jix. An INT8 becomes BYTE and comes back as UINT8,
// and a UCHAR8 becomes STRING and comes back as CHAR8. JIX types without an HDF counterpart, such
// as the complex ones, give 0 instead of raising.
int32 jix_type_to_hdf(int jix_type) {
  switch (jix_type) {
    case JIX_TYP_BYTE: return DFNT_UINT8;
    case JIX_TYP_INT: return DFNT_INT16;
    case JIX_TYP_LONG: return DFNT_INT32;
    case JIX_TYP_FLOAT: return DFNT_FLOAT32;
    case JIX_TYP_DOUBLE: return DFNT_FLOAT64;
    case JIX_TYP_STRING: return DFNT_CHAR8;
    case JIX_TYP_UINT: return DFNT_UINT16;
    case JIX_TYP_ULONG: return DFNT_UINT32;
    case JIX_TYP_LONG64: return DFNT_INT64;
    case JIX_TYP_ULONG64: return DFNT_UINT64;
    default: return 0;
  }
}

std::string hdf_type_name(int32 hdf_type) {
  // Indexed by the HDF type number, so the position of each entry matters: DFNT_INT8 stands at 20
  // and DFNT_INT32 at 24. A null marks a number without a name.
  static const char *const names[45] = {
      "DFNT_NONE",     "DFNT_VERSION", nullptr,        "DFNT_UCHAR8", "DFNT_CHAR8",  "DFNT_FLOAT32", "DFNT_FLOAT64",
      "DFNT_FLOAT128", nullptr,        nullptr,        nullptr,       nullptr,       nullptr,        nullptr,
      nullptr,         nullptr,        nullptr,        nullptr,       nullptr,       nullptr,        "DFNT_INT8",
      "DFNT_UINT8",    "DFNT_INT16",   "DFNT_UINT16",  "DFNT_INT32",  "DFNT_UINT32", "DFNT_INT64",   "DFNT_UINT64",
      "DFNT_INT128",   nullptr,        "DFNT_UINT128", nullptr,       nullptr,       nullptr,        nullptr,
      nullptr,         nullptr,        nullptr,        nullptr,       nullptr,       nullptr,        nullptr,
      "DFNT_CHAR16",   "DFNT_UCHAR16", nullptr};
  // After the mask the index cannot be negative, even for a negative type. Type 0x1018 gives
  // "DFNT_INT32", 8 falls in a gap and gives "UNDEFINED=8", and 45 or above lies past the table
  // and gives plain "UNDEFINED".
  int i = hdf_type & 0xFFF;
  if (i >= 45) return "UNDEFINED";
  if (names[i]) return names[i];
  return "UNDEFINED=" + std::to_string(i);
}

const char *jix_type_name(int jix_type) {
  switch (jix_type) {
    case JIX_TYP_BYTE: return "BYTE";
    case JIX_TYP_INT: return "INT";
    case JIX_TYP_LONG: return "LONG";
    case JIX_TYP_FLOAT: return "FLOAT";
    case JIX_TYP_DOUBLE: return "DOUBLE";
    case JIX_TYP_STRING: return "STRING";
    case JIX_TYP_UINT: return "UINT";
    case JIX_TYP_ULONG: return "ULONG";
    case JIX_TYP_LONG64: return "LONG64";
    case JIX_TYP_ULONG64: return "ULONG64";
    default: return "UNKNOWN";
  }
}

void hdf_store_jix_type_name(JIX_VPTR out, int jix_type) { hdf_store_string(jix_type_name(jix_type), out); }

// Several keywords may stand for one type, as INT, SHORT and DFNT_INT16 do. The position of a name
// is also its index in TypeFlags::set, so the same list has to be given to add_type_keywords and
// to hdf_type_from_keywords.
const TypeKeyword kSdTypeKeywords[kSdTypeKeywordCount] = {
    {"BYTE", DFNT_UINT8},           {"CHAR", DFNT_CHAR8},           {"DFNT_CHAR", DFNT_CHAR8},
    {"DFNT_FLOAT32", DFNT_FLOAT32}, {"DFNT_FLOAT64", DFNT_FLOAT64}, {"DFNT_INT16", DFNT_INT16},
    {"DFNT_INT32", DFNT_INT32},     {"DFNT_INT64", DFNT_INT64},     {"DFNT_INT8", DFNT_INT8},
    {"DFNT_UINT16", DFNT_UINT16},   {"DFNT_UINT32", DFNT_UINT32},   {"DFNT_UINT64", DFNT_UINT64},
    {"DFNT_UINT8", DFNT_UINT8},     {"DLONG", DFNT_INT64},          {"DOUBLE", DFNT_FLOAT64},
    {"DULONG", DFNT_UINT64},        {"FLOAT", DFNT_FLOAT32},        {"INT", DFNT_INT16},
    {"LONG", DFNT_INT32},           {"SHORT", DFNT_INT16},          {"STRING", DFNT_CHAR8},
    {"UINT", DFNT_UINT16},          {"ULONG", DFNT_UINT32},
};

// clang-format off
const TypeKeyword kVTypeKeywords[kVTypeKeywordCount] = {
    {"BYTE", DFNT_UINT8},         {"CHAR", DFNT_CHAR8},         {"DFNT_CHAR8", DFNT_CHAR8},
    {"DFNT_FLOAT32", DFNT_FLOAT32}, {"DFNT_FLOAT64", DFNT_FLOAT64}, {"DFNT_INT16", DFNT_INT16},
    {"DFNT_INT32", DFNT_INT32},   {"DFNT_INT64", DFNT_INT64},   {"DFNT_INT8", DFNT_INT8},
    {"DFNT_UCHAR8", DFNT_UCHAR8}, {"DFNT_UINT16", DFNT_UINT16}, {"DFNT_UINT32", DFNT_UINT32},
    {"DFNT_UINT64", DFNT_UINT64}, {"DFNT_UINT8", DFNT_UINT8},   {"DLONG", DFNT_INT64},
    {"DOUBLE", DFNT_FLOAT64},     {"DULONG", DFNT_UINT64},      {"FLOAT", DFNT_FLOAT32},
    {"INT", DFNT_INT16},          {"LONG", DFNT_INT32},         {"SHORT", DFNT_INT16},
    {"STRING", DFNT_CHAR8},       {"UINT", DFNT_UINT16},        {"ULONG", DFNT_UINT32},
};
// clang-format on

void add_type_keywords(KwTable &table, const TypeKeyword *list, int n, size_t flags_offset, int mask) {
  // Entry i writes to the i-th int of the flag array that starts at flags_offset. In the SD list
  // INT is entry 17, so with 4-byte ints its flag lies 68 bytes after the start.
  for (int i = 0; i < n; i++) table.flag(list[i].name, flags_offset + sizeof(int) * static_cast<size_t>(i), mask);
}

// With no flag set the default type is returned. The count is of keywords and not of distinct
// types, so INT together with SHORT raises although both mean DFNT_INT16.
int32 hdf_type_from_keywords(const TypeFlags &flags, const TypeKeyword *list, int n, int32 default_type) {
  int32 type = default_type;
  int count = 0;
  for (int i = 0; i < n; i++) {
    if (flags.set[i]) {
      type = list[i].type;
      count++;
    }
  }
  if (count > 1) hdf_raise(JIX_M_HDF_SD_TOOMANY_TYPES, MSG_LONGJMP);
  return type;
}

// ---- Arguments and outputs -----------------------------------------------

std::string string_text(JIX_VPTR v) {
  // A variable that is not a string gives an empty text rather than an error; callers that need a
  // string check the type beforehand. Of a string array just the first element is used.
  if (v->type != JIX_TYP_STRING) return {};
  const JIX_STRING *s = var_is_array(v) ? reinterpret_cast<const JIX_STRING *>(v->value.arr->data) : &v->value.str;
  // An empty JIX string may have a null text pointer, which std::string must not be given, so
  // length 0 is handled apart.
  return s->slen ? std::string(s->s, static_cast<size_t>(s->slen)) : std::string();
}

// A null text selects the filename wording, so callers asking for some other kind of string should
// pass their own message. A string array passes the test and yields its first element.
std::string hdf_get_string(JIX_VPTR v, const char *text) {
  JIX_VarEnsureSimple(v);
  if (v->type != JIX_TYP_STRING)
    hdf_raise(JIX_M_HDF_NAME_NOT_STRING, MSG_LONGJMP, text ? text : "Filename must be a STRING");
  return string_text(v);
}

// The check argument sets how strict the test is. With 0 the name is returned untested, for files
// that may not exist yet. With 1 a file that is not HDF raises. With 2 it gives a single blank,
// which the caller has to compare for, as HDF_OPEN does. For 1 and 2 a file that is HDF must also
// pass hdf_refuse_damaged.
std::string hdf_get_filename(JIX_VPTR v, int check) {
  JIX_VarEnsureSimple(v);
  if (v->type != JIX_TYP_STRING) hdf_raise(JIX_M_HDF_FILENAME_NOT_STRING, MSG_LONGJMP, JIX_VarName(v));
  std::string name = string_text(v);
  if (check == 1 && !Hishdf(name.c_str())) hdf_raise(JIX_M_HDF_FILENAME_INVALID, MSG_IO_LONGJMP, name.c_str());
  if (check == 2 && !Hishdf(name.c_str())) return " ";
  if (check) hdf_refuse_damaged(name);
  return name;
}

void hdf_refuse_damaged(const std::string &name) {
  if (hdf_file_damaged(name.c_str())) hdf_raise(JIX_M_HDF_FILENAME_INVALID, MSG_IO_LONGJMP, name.c_str());
}

// An expression or constant cannot carry a result back to the caller, so it is refused before
// anything is stored in it.
void require_named(JIX_VPTR v) {
  if (v->flags & (JIX_VAR_READONLY | JIX_VAR_TEMP)) raise_noexpr(v);
}

void hdf_store_string(const std::string &text, JIX_VPTR out) {
  require_named(out);
  // The text goes through a C string, so whatever follows an embedded NUL is dropped.
  JIX_VarCopy(JIX_StrToSTRING(text.c_str()), out);
}

void store_long(JIX_VPTR out, JIX_LONG value) {
  require_named(out);
  JIX_VarCopy(JIX_GettmpLong(value), out);
}

void store_value(JIX_VPTR out, JIX_VPTR value) {
  require_named(out);
  JIX_VarCopy(value, out);
}

void store_longs(JIX_VPTR out, int32 n, const int32 *values) {
  JIX_VPTR v;
  JIX_LONG *d = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, n, JIX_ARR_FILL_ZERO, &v));
  // Elements are assigned one at a time, so int32 and JIX_LONG need not be the same C type.
  for (int32 i = 0; i < n; i++) d[i] = values[i];
  store_value(out, v);
}

// A conversion may hand back its argument unchanged. Deleting that would take away the caller's
// own variable, so a result is freed only if it is a different variable and a temporary.
void free_converted(JIX_VPTR converted, JIX_VPTR original) {
  if (converted && converted != original && (converted->flags & JIX_VAR_TEMP)) JIX_Deltmp(converted);
}

// Returns a zeroed text buffer that the library can fill, with the string variable that holds it
// in out. A length below 1 is treated as 1, so there is always a buffer to point to.
char *hdf_make_string_buffer(int length, JIX_VPTR *out) {
  JIX_VPTR v = JIX_Gettmp();
  v->type = JIX_TYP_STRING;
  v->flags |= JIX_VAR_DYNAMIC;  // the temporary owns its text
  // The descriptor is emptied before JIX_StrEnsureLength sees it, so that no leftover content of
  // the temporary is taken for an existing text.
  v->value.str = JIX_STRING{0, 0, nullptr};
  JIX_StrEnsureLength(&v->value.str, length < 1 ? 1 : length);
  // The extra byte is the terminator: for length 10, 11 bytes are cleared, so a library call that
  // writes 10 characters without a NUL still leaves a terminated string.
  std::memset(v->value.str.s, 0, static_cast<size_t>(length < 1 ? 1 : length) + 1);
  *out = v;
  return v->value.str.s;
}

// min_count applies to numeric types alone: a count of 0 with min_count 1 gives a vector of one
// zero. Text uses count as it is, because hdf_make_string_buffer has its own minimum. An
// unsupported type raises before anything is allocated.
void *attribute_buffer(int32 nt, int32 count, int32 min_count, JIX_VPTR *out) {
  int type = hdf_type_to_jix(nt);
  if (type == JIX_TYP_STRING) return hdf_make_string_buffer(count, out);
  return JIX_MakeTempVector(type, count < min_count ? min_count : count, JIX_ARR_FILL_ZERO, out);
}

KwTable &attr_info_table() {
  using K = AttrInfoKeywords;
  // Built once and shared by its callers. The offsets are relative to AttrInfoKeywords, so the
  // routine has to process its keywords into that struct.
  static KwTable table = KwTable()
                             .output("COUNT", offsetof(K, count))
                             .output("DATA", offsetof(K, data))
                             .output("HDF_TYPE", offsetof(K, hdf_type))
                             .output("NAME", offsetof(K, name))
                             .output("TYPE", offsetof(K, type));
  return table;
}

// Fills the descriptive outputs that were asked for; the attribute's data is not handled here. An
// unsupported type raises only when TYPE is requested, and by then NAME and COUNT have already
// been stored.
void store_attr_info(const AttrInfoOutputs &out, const char *name, int32 nt, int32 count) {
  if (out.name) hdf_store_string(name, out.name);
  if (out.count) store_long(out.count, count);
  if (out.type) hdf_store_jix_type_name(out.type, hdf_type_to_jix(nt));
  if (out.hdf_type) hdf_store_string(hdf_type_name(nt), out.hdf_type);
}

SdInfo sd_info(int32 id) {
  SdInfo info;
  if (SDgetinfo(id, info.name, &info.rank, info.dims, &info.type, &info.n_attrs) < 0)
    hdf_raise(JIX_M_HDF_SD_GETDATASTRS, MSG_IO_LONGJMP);
  return info;
}

char *hdf_make_temp_array(int type, int n_dim, const int32 *dims, int init, JIX_VPTR *out) {
  // This check has to come before the loop, as d has room for just JIX_MAX_ARRAY_DIM entries. The
  // dimensions are widened and passed on in the order given; a caller that needs them reversed
  // does that itself.
  if (n_dim < 1 || n_dim > JIX_MAX_ARRAY_DIM) raise_badarrdnum();
  JIX_MEMINT d[JIX_MAX_ARRAY_DIM];
  for (int i = 0; i < n_dim; i++) d[i] = dims[i];
  return JIX_MakeTempArray(type, n_dim, d, init, out);
}

// For a scalar number the address points into the variable itself, so it is valid no longer than
// the variable. For a string array it is the address of the string descriptors and not of text. An
// empty scalar string and types not listed give null.
void *hdf_data_address(JIX_VPTR v) {
  if (var_is_array(v)) return v->value.arr->data;
  switch (v->type) {
    case JIX_TYP_STRING: return v->value.str.slen ? v->value.str.s : nullptr;
    case JIX_TYP_BYTE:
    case JIX_TYP_INT:
    case JIX_TYP_LONG:
    case JIX_TYP_FLOAT:
    case JIX_TYP_DOUBLE:
    case JIX_TYP_COMPLEX:
    case JIX_TYP_DCOMPLEX:
    case JIX_TYP_UINT:
    case JIX_TYP_ULONG:
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: return &v->value;
    default: return nullptr;
  }
}

// A scalar string counts its terminator, so "abc" gives 4, while an empty one gives 0, in step
// with the null from hdf_data_address. String arrays give 0 as well, since their text does not lie
// in the array's own data.
int hdf_var_byte_size(JIX_VPTR v) {
  if (var_is_array(v)) return v->type == JIX_TYP_STRING ? 0 : static_cast<int>(v->value.arr->arr_len);
  switch (v->type) {
    case JIX_TYP_BYTE: return 1;
    case JIX_TYP_INT: return 2;
    case JIX_TYP_LONG:
    case JIX_TYP_FLOAT:
    case JIX_TYP_UINT:
    case JIX_TYP_ULONG: return 4;
    case JIX_TYP_DOUBLE:
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: return 8;
    case JIX_TYP_STRING: return v->value.str.slen ? v->value.str.slen + 1 : 0;
    default: return 0;
  }
}

// Both arrays must hold at least n entries; with n of 0 nothing is compared and the result is
// false.
bool hdf_dims_differ(int n, const JIX_MEMINT *dims64, const int32 *dims32) {
  for (int i = 0; i < n; i++)
    if (dims64[i] != dims32[i]) return true;
  return false;
}

// The values are narrowed without a test, so the caller has to know that each dimension fits in 32
// bits.
void hdf_dims_to_int32(int n, const JIX_MEMINT *dims64, int32 *dims32) {
  for (int i = 0; i < n; i++) dims32[i] = static_cast<int32>(dims64[i]);
}

int32 hdf_check_file_id(JIX_VPTR v) {
  int32 id = JIX_LongScalar(v);
  // Counting the objects of all tags serves as a probe: Hnumber returns -1 for an id that is not
  // an open file, while an empty but valid file returns a count of 0 or more and passes.
  if (Hnumber(id, DFTAG_WILDCARD) == -1) hdf_raise(JIX_M_HDF_BADFILEID, MSG_IO_LONGJMP, JIX_VarName(v), id);
  return id;
}

// ---- The type routines -----------------------------------------------------

JIX_VPTR hdf_hdf2jixtype(int, JIX_VPTR argv[], char *) {
  // Works like hdf_type_to_jix_bytes in clearing just the bit 0x1000, but keeps STRING for
  // character types and answers 0 for an unknown type instead of raising, so a program can use it
  // to test a type.
  int32 t = JIX_LongScalar(argv[0]) & ~0x1000;
  int j = plain_hdf_to_jix(t);
  return JIX_GettmpLong(j < 0 ? 0 : j);
}

JIX_VPTR hdf_jix2hdftype(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpLong(jix_type_to_hdf(JIX_LongScalar(argv[0])));
}

// ---- Files, tags and versions ---------------------------------------------

JIX_VPTR hdf_open(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    int all, create, rdwr, read, write, num_dd_given;
    JIX_LONG num_dd;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable()
                             .flag("ALL", offsetof(K, all))
                             .flag("CREATE", offsetof(K, create))
                             .value("NUM_DD", offsetof(K, num_dd_given), offsetof(K, num_dd))
                             .flag("RDWR", offsetof(K, rdwr))
                             .flag("READ", offsetof(K, read))
                             .flag("WRITE", offsetof(K, write));
  JIX_VPTR plain[1];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  // The defaults are read access and check 2, so a file that is not HDF leads to a return value of
  // -1 and not to an error.
  intn access = DFACC_READ;
  int check = 2;
  int16 n_dd = 0;
  // The keywords are applied in rising priority. WRITE alone gives DFACC_WRITE, READ with WRITE
  // gives DFACC_RDWR, RDWR overrides both, CREATE overrides those, and ALL wins over everything.
  if (kw.write) access = kw.read ? DFACC_RDWR : DFACC_WRITE;
  if (kw.rdwr) access = DFACC_RDWR;
  if (kw.create) {
    // The file may not exist yet, so its name must not be tested for being HDF. ALL drops the test
    // for the same reason.
    check = 0;
    access = DFACC_CREATE;
  }
  if (kw.all) {
    check = 0;
    access = DFACC_ALL;
  }
  // Without NUM_DD the count stays 0, which leaves the size of the descriptor blocks to the
  // library's default.
  if (kw.num_dd_given) n_dd = static_cast<int16>(kw.num_dd);
  std::string name = hdf_get_filename(plain[0], check);
  // The single blank is the mark that hdf_get_filename returns under check 2 for a file that is
  // not HDF.
  if (name == " ") return JIX_GettmpLong(-1);
  int32 file = Hopen(name.c_str(), access, n_dd);
  // The vgroup and vdata calls need this before they can work on the file; hdf_close undoes it
  // with Vend.
  Vstart(file);
  hdf_note_open(file, file, kOpenHFile);
  return JIX_GettmpLong(file);
}

void hdf_close(int, JIX_VPTR argv[], char *) {
  int32 file = hdf_check_file_id(argv[0]);
  // Vend has to come while the file is still open, so it precedes Hclose. The bookkeeping for the
  // file is removed last, so if Hclose fails and raises, the file stays recorded.
  Vend(file);
  if (Hclose(file) < 0) hdf_raise(JIX_M_HDF_CLOSE_DEFAULT, MSG_IO_LONGJMP, JIX_VarName(argv[0]));
  hdf_attach_remove_file(file);
}

JIX_VPTR hdf_ishdf(int, JIX_VPTR argv[], char *) {
  // Check 0 keeps a missing or foreign file from raising, so the routine can answer 0 for it. A
  // name that is not a string still raises.
  std::string name = hdf_get_filename(argv[0], 0);
  return JIX_GettmpLong(Hishdf(name.c_str()));
}

JIX_VPTR hdf_number(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR tag;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable().input("TAG", offsetof(K, tag));
  JIX_VPTR plain[1];
  kw.process(argc, argv, argk, table.items(), 1, plain);
  int32 file = hdf_check_file_id(plain[0]);
  // Tag 0 is the HDF wildcard, so the count covers every object unless TAG narrows it.
  int32 tag = 0;
  if (kw.tag) {
    // A scalar "*" leaves the wildcard in place. Other values, including an array holding "*", go
    // through JIX_LongScalar.
    if (!(kw.tag->type == JIX_TYP_STRING && !var_is_array(kw.tag) && string_text(kw.tag) == "*"))
      tag = JIX_LongScalar(kw.tag);
  }
  return JIX_GettmpLong(Hnumber(file, static_cast<uint16>(tag)));
}

JIX_VPTR hdf_newref(int, JIX_VPTR argv[], char *) {
  int32 file = hdf_check_file_id(argv[0]);
  // The library returns 0 when it can supply no new reference number; that 0 is passed on without
  // raising.
  return JIX_GettmpLong(Hnewref(file));
}

void hdf_dupdd(int, JIX_VPTR argv[], char *) {
  int32 file = hdf_check_file_id(argv[0]);
  // The new tag and reference come first and the existing pair after them, the same order as
  // Hdupdd takes. Afterwards both pairs describe the same data in the file. Tags and references
  // are unsigned 16-bit numbers in HDF, hence the casts.
  auto tag = static_cast<uint16>(JIX_LongScalar(argv[1]));
  auto ref = static_cast<uint16>(JIX_LongScalar(argv[2]));
  auto old_tag = static_cast<uint16>(JIX_LongScalar(argv[3]));
  auto old_ref = static_cast<uint16>(JIX_LongScalar(argv[4]));
  if (Hdupdd(file, tag, ref, old_tag, old_ref) < 0) hdf_raise(JIX_M_HDF_H_DUPDD, MSG_IO_LONGJMP);
}

void hdf_deldd(int, JIX_VPTR argv[], char *) {
  int32 file = hdf_check_file_id(argv[0]);
  auto tag = static_cast<uint16>(JIX_LongScalar(argv[1]));
  auto ref = static_cast<uint16>(JIX_LongScalar(argv[2]));
  // The descriptor of this tag and reference is removed from the file, so a pair that does not
  // exist makes the call fail and raises.
  if (Hdeldd(file, tag, ref) < 0) hdf_raise(JIX_M_HDF_H_DELDD, MSG_IO_LONGJMP);
}

void hdf_lib_info(int argc, JIX_VPTR argv[], char *argk) {
  struct K {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR major, minor, release, version;
  };
  jixmod::Keywords<K> kw;
  static KwTable table = KwTable()
                             .output("MAJOR", offsetof(K, major))
                             .output("MINOR", offsetof(K, minor))
                             .output("RELEASE", offsetof(K, release))
                             .output("VERSION", offsetof(K, version));
  JIX_VPTR plain[1];
  // n is the number of positional arguments. With a file id the version recorded in that file is
  // reported, without one the version of the library in use.
  int n = kw.process(argc, argv, argk, table.items(), 1, plain);
  uint32 major = 0, minor = 0, release = 0;
  char version[81] = {};  // the library writes at most 80 characters
  if (n == 1) {
    int32 file = hdf_check_file_id(plain[0]);
    if (Hgetfileversion(file, &major, &minor, &release, version) < 0)
      hdf_raise(JIX_M_HDF_H_FILEVERSION, MSG_IO_LONGJMP);
  } else if (Hgetlibversion(&major, &minor, &release, version) < 0) {
    hdf_raise(JIX_M_HDF_H_LIBVERSION, MSG_IO_LONGJMP);
  }
  // Ensures a terminator even if all 80 characters were used, since hdf_store_string reads up to
  // the first NUL.
  version[80] = '\0';
  if (kw.major) store_long(kw.major, static_cast<JIX_LONG>(major));
  if (kw.minor) store_long(kw.minor, static_cast<JIX_LONG>(minor));
  if (kw.release) store_long(kw.release, static_cast<JIX_LONG>(release));
  if (kw.version) hdf_store_string(version, kw.version);
}

// ---- Registration ----------------------------------------------------------

namespace {

// Brings implementations of different signatures to the one pointer type the tables hold. The cast
// hides a mismatch from the compiler, so a routine that returns a JIX_VPTR must be listed as
// HDF_FUNCTION and one that returns nothing as HDF_PROCEDURE.
template <class R> JIX_SYSRTN_GENERIC code(R r) { return reinterpret_cast<JIX_SYSRTN_GENERIC>(r); }

// The same list is included twice. Here the procedure macro expands to nothing, so just the
// functions remain; the next table does the reverse. A new routine therefore needs a single line
// in hdf_routines.inc.
JIX_SYSFUN_DEF2 hdf_functions[] = {
#define HDF_FUNCTION(name, impl, lo, hi, flags) {code(impl), const_cast<char *>(name), lo, hi, flags, nullptr},
#define HDF_PROCEDURE(name, impl, lo, hi, flags)
#include "hdf_routines.inc"
#undef HDF_FUNCTION
#undef HDF_PROCEDURE
};
JIX_SYSFUN_DEF2 hdf_procedures[] = {
#define HDF_FUNCTION(name, impl, lo, hi, flags)
#define HDF_PROCEDURE(name, impl, lo, hi, flags) {code(impl), const_cast<char *>(name), lo, hi, flags, nullptr},
#include "hdf_routines.inc"
#undef HDF_FUNCTION
#undef HDF_PROCEDURE
};
// The two routine counts are repeated as literals in JIX_Load. When a routine is added or removed,
// the build stops here until the number is changed, and the registration call has to be changed
// with it.
static_assert(sizeof(hdf_functions) / sizeof(hdf_functions[0]) == 229);
static_assert(sizeof(hdf_procedures) / sizeof(hdf_procedures[0]) == 129);
static_assert(HDF_MESSAGE_COUNT == 220);

}  // namespace

}  // namespace jix_hdf

namespace jix_hdf {
namespace {

// The library is unloaded at a full session reset and at the end of the
// process. The HDF library has no exit handler of its own (HDdont_atexit),
// so what the program left open is closed first, as its closing routines
// would: nothing written stays unwritten. A plain session reset leaves the
// files open; they are closed here later.
struct CloseAtUnload {
  CloseAtUnload() = default;
  // Copying is ruled out because destroying a copy would close all open files in the middle of a
  // session.
  CloseAtUnload(const CloseAtUnload &) = delete;
  CloseAtUnload &operator=(const CloseAtUnload &) = delete;
  ~CloseAtUnload() { hdf_close_all_open(); }
} g_close_at_unload;

}  // namespace
}  // namespace jix_hdf

// Returns 1 on success and 0 as soon as one step fails. The message block is defined before the
// routines are registered, so a routine that can be called can also report its errors.
extern "C" JIX_EXPORT int JIX_Load(void) {
  using namespace jix_hdf;
  // This has to precede other HDF calls, because the library installs its exit handler when it
  // first starts up. The closing is left to g_close_at_unload.
  HDdont_atexit();
  hdf_msg_block = JIX_MessageDefineBlock("JIX_MBLK_HDF", HDF_MESSAGE_COUNT, hdf_messages);
  if (!hdf_msg_block) return 0;
  // The second argument is 1 for functions and 0 for procedures, and the third must equal the
  // table size asserted above.
  if (!JIX_SysRtnAdd(hdf_functions, 1, 229)) return 0;
  if (!JIX_SysRtnAdd(hdf_procedures, 0, 129)) return 0;
  return 1;
}
