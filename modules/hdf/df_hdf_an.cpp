// The multi-file annotation routines (AN): each wraps one AN call, its
// arguments read as LONGs (tags and references as 16-bit values), and
// returns the library's result unchanged.
//
// Behaviour where the library's count or length fails:
// - HDF_AN_ANNLIST with a count of 0 returns 0 and stores the LONG -1.
// - HDF_AN_READANN of an annotation whose length cannot be had returns -1
//   and stores the empty STRING.
#include <cstring>
#include <vector>

#include "hdf_common.hpp"
#include "hdf_raster.hpp"
#include "hdf_routines.hpp"

namespace jix_hdf {

namespace {

int32 long_arg(JIX_VPTR v) { return JIX_LongScalar(v); }
// The cast keeps the low 16 bits, so 65537 becomes 1 and -1 becomes 65535; no range error is
// raised here.
uint16 tag_arg(JIX_VPTR v) { return static_cast<uint16>(JIX_LongScalar(v)); }
ann_type type_arg(JIX_VPTR v) { return static_cast<ann_type>(JIX_LongScalar(v)); }

// Presets the outputs: LONG 0 for counts, UINT 0 for tags and references.
void preset_longs(JIX_VPTR argv[], int from, int to) {
  // The whole range is checked before the first store, so a refused later argument does not leave
  // earlier ones already overwritten.
  for (int i = from; i < to; i++) require_named(argv[i]);
  for (int i = from; i < to; i++) store_long(argv[i], 0);
}
void preset_uints(JIX_VPTR argv[], int from, int to) {
  for (int i = from; i < to; i++) require_named(argv[i]);
  for (int i = from; i < to; i++) store_value(argv[i], raster_uint(0));
}

// Filled through the offsets in length_table(); length means something only when length_given is
// nonzero.
struct LengthKeyword {
  JIX_KW_RESULT_FIRST_FIELD;
  int length_given;
  JIX_LONG length;
};

KwTable &length_table() {
  // Built on the first call and shared by the read and write routines afterwards.
  static KwTable table =
      KwTable().value("LENGTH", offsetof(LengthKeyword, length_given), offsetof(LengthKeyword, length));
  return table;
}

// Reads the LENGTH keyword and returns the annotation id that leads the arguments.
int32 annotation_args(int argc, JIX_VPTR argv[], char *argk, JIX_VPTR plain[2],
                      jixmod::Keywords<LengthKeyword> &kw) {
  // This fills plain with the positional arguments, so it must run before plain[0] is read. The
  // caller owns kw because it still needs LENGTH afterwards.
  kw.process(argc, argv, argk, length_table().items(), 1, plain);
  return long_arg(plain[0]);
}

// LENGTH, when given and positive, caps a count of characters.
int32 capped_length(const LengthKeyword &kw, int32 n) {
  // With n = 10, a LENGTH of 4 gives 4, while 0, -3 or 20 gives 10. The cast loses nothing, since
  // the value is below an int32.
  return kw.length_given && kw.length > 0 && kw.length < n ? static_cast<int32>(kw.length) : n;
}

}  // namespace

JIX_VPTR hdf_an_start(int, JIX_VPTR argv[], char *) {
  int32 file = long_arg(argv[0]);
  int32 id = ANstart(file);
  // Noted under the same kind that hdf_an_end removes, together with the file it belongs to.
  hdf_note_open(id, file, kOpenAnInterface);
  return JIX_GettmpLong(id);
}

void hdf_an_end(int, JIX_VPTR argv[], char *) {
  int32 id = long_arg(argv[0]);
  // The error leaves the routine before the removal below, so an interface that failed to close
  // stays noted.
  if (ANend(id) < 0) hdf_raise(JIX_M_HDF_AN_END, MSG_IO_LONGJMP, static_cast<int>(id));
  hdf_attach_remove(id, kOpenAnInterface);
}

JIX_VPTR hdf_an_fileinfo(int, JIX_VPTR argv[], char *) {
  int32 id = long_arg(argv[0]);
  preset_longs(argv, 1, 5);
  int32 counts[4] = {};
  intn status = ANfileinfo(id, &counts[0], &counts[1], &counts[2], &counts[3]);
  // The order is file labels, file descriptions, data labels, data descriptions. The counts are
  // stored whatever the status, so values the library did not set arrive as 0.
  for (int i = 0; i < 4; i++) store_long(argv[i + 1], counts[i]);
  return JIX_GettmpLong(status);
}

JIX_VPTR hdf_an_numann(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpLong(ANnumann(long_arg(argv[0]), type_arg(argv[1]), tag_arg(argv[2]), tag_arg(argv[3])));
}

JIX_VPTR hdf_an_annlist(int, JIX_VPTR argv[], char *) {
  int32 id = long_arg(argv[0]);
  ann_type type = type_arg(argv[1]);
  uint16 tag = tag_arg(argv[2]), ref = tag_arg(argv[3]);
  JIX_VPTR out = argv[4];
  require_named(out);
  intn n = ANnumann(id, type, tag, ref);
  // -2 tells a failed count from the -1 of a failed ANannlist; the output variable is not stored
  // to on this path.
  if (n < 0) return JIX_GettmpLong(-2);
  if (n == 0) {
    store_long(out, -1);
    return JIX_GettmpLong(0);
  }
  // ANannlist takes no capacity, so the room must come from ANnumann called with the same type,
  // tag and reference.
  std::vector<int32> list(static_cast<size_t>(n), 0);
  intn status = ANannlist(id, type, tag, ref, list.data());
  store_longs(out, n, list.data());
  return JIX_GettmpLong(status);
}

JIX_VPTR hdf_an_select(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpLong(ANselect(long_arg(argv[0]), long_arg(argv[1]), type_arg(argv[2])));
}

JIX_VPTR hdf_an_create(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpLong(ANcreate(long_arg(argv[0]), tag_arg(argv[1]), tag_arg(argv[2]), type_arg(argv[3])));
}

// A file annotation belongs to no data object, so unlike hdf_an_create it takes no tag or
// reference.
JIX_VPTR hdf_an_createf(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpLong(ANcreatef(long_arg(argv[0]), type_arg(argv[1])));
}

JIX_VPTR hdf_an_annlen(int, JIX_VPTR argv[], char *) { return JIX_GettmpLong(ANannlen(long_arg(argv[0]))); }

JIX_VPTR hdf_an_readann(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<LengthKeyword> kw;
  JIX_VPTR plain[2];
  int32 id = annotation_args(argc, argv, argk, plain, kw);
  JIX_VPTR out = plain[1];
  require_named(out);
  JIX_VPTR zero = JIX_Gettmp();
  zero->type = JIX_TYP_BYTE;
  zero->value.c = 0;
  // A placeholder: both paths below replace this BYTE 0 with a STRING.
  store_value(out, zero);
  int32 len = ANannlen(id);
  if (len < 0) {
    hdf_store_string("", out);
    return JIX_GettmpLong(-1);
  }
  // One extra byte for the terminator: a stored length of 10 with LENGTH=4 gives n = 5 and at most
  // 4 characters.
  int32 n = capped_length(kw, len) + 1;
  std::vector<char> buf(static_cast<size_t>(n), '\0');
  int32 status = ANreadann(id, buf.data(), n);
  // The library can fill all n bytes of a description, so the last one is forced to NUL before the
  // buffer is taken as a C string.
  buf[static_cast<size_t>(n) - 1] = '\0';
  hdf_store_string(buf.data(), out);
  return JIX_GettmpLong(status);
}

JIX_VPTR hdf_an_writeann(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<LengthKeyword> kw;
  JIX_VPTR plain[2];
  int32 id = annotation_args(argc, argv, argk, plain, kw);
  JIX_VPTR text_arg = plain[1];
  // Tested before the type, so an array of strings is reported as not scalar.
  if (var_is_array(text_arg)) raise_notscalar(text_arg);
  if (text_arg->type != JIX_TYP_STRING) raise_reqstr(text_arg);
  std::string text = hdf_get_string(text_arg, "Supplied variable name must be a STRING");
  // LENGTH can only shorten: "hello" with LENGTH=3 writes "hel", and a larger value never reads
  // past the text. No terminator is counted.
  int32 length = capped_length(kw, static_cast<int32>(text.size()));
  int32 status = ANwriteann(id, text.data(), length);
  return JIX_GettmpLong(status);
}

void hdf_an_endaccess(int, JIX_VPTR argv[], char *) {
  int32 id = long_arg(argv[0]);
  // A procedure has no status to return, so failure is raised as an error.
  if (ANendaccess(id) < 0) hdf_raise(JIX_M_HDF_AN_ENDACCESS, MSG_IO_LONGJMP, static_cast<int>(id));
}

JIX_VPTR hdf_an_get_tagref(int, JIX_VPTR argv[], char *) {
  int32 id = long_arg(argv[0]), index = long_arg(argv[1]);
  ann_type type = type_arg(argv[2]);
  // The inputs are read first, so a variable passed both as input and output still supplies its
  // value.
  preset_uints(argv, 3, 5);
  uint16 tag = 0, ref = 0;
  int32 status = ANget_tagref(id, index, type, &tag, &ref);
  store_value(argv[3], raster_uint(tag));
  store_value(argv[4], raster_uint(ref));
  return JIX_GettmpLong(status);
}

JIX_VPTR hdf_an_id2tagref(int, JIX_VPTR argv[], char *) {
  int32 id = long_arg(argv[0]);
  preset_uints(argv, 1, 3);
  uint16 tag = 0, ref = 0;
  int32 status = ANid2tagref(id, &tag, &ref);
  // Stored even on failure, where the caller sees 0 unless the library set the value; the status
  // tells the two apart.
  store_value(argv[1], raster_uint(tag));
  store_value(argv[2], raster_uint(ref));
  return JIX_GettmpLong(status);
}

JIX_VPTR hdf_an_tagref2id(int, JIX_VPTR argv[], char *) {
  return JIX_GettmpLong(ANtagref2id(long_arg(argv[0]), tag_arg(argv[1]), tag_arg(argv[2])));
}

JIX_VPTR hdf_an_atype2tag(int, JIX_VPTR argv[], char *) { return raster_uint(ANatype2tag(type_arg(argv[0]))); }

JIX_VPTR hdf_an_tag2atype(int, JIX_VPTR argv[], char *) {
  // The enum is narrowed to an unsigned 16-bit value, so the library's undefined type, -1, reaches
  // the caller as 65535.
  return raster_uint(static_cast<uint16>(static_cast<int>(ANtag2atype(tag_arg(argv[0]))) & 0xFFFF));
}

}  // namespace jix_hdf
