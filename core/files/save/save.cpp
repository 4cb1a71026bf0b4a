// The SAVE/RESTORE engine (see files/save/save_format.hpp): writing and reading
// records, variable bodies with their array and structure descriptors, heap
// variables with identifier mapping, COMMON blocks and system variables.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "compiler/codegen/code_portable.hpp"
#include "compiler/interp/executive.hpp"
#include "compiler/interp/problk.hpp"
#include "compiler/codegen/compile_driver.hpp"
#include "compiler/codegen/symbols.hpp"
#include "files/streams/compress.hpp"
#include "files/streams/lun.hpp"
#include "files/save/save_format.hpp"
#include "files/save/savefile.hpp"
#include "files/formats/xdr.hpp"
#include "host/os.hpp"
#include "host/prefs.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/strings/string_text.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/heap/heap.hpp"
#include "runtime/heap/obj.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/structs/struct_routines.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/types.hpp"
#include "runtime/messages/unwind.hpp"

namespace jix {
namespace {

constexpr int32_t kFormatVersion = 12;
constexpr JIX_FILEINT kStreamBuffer = 64 << 10;
constexpr int kIdentLimit = 1000;
constexpr int kInfoLimit = 255;
constexpr UCHAR kRefsMask = JIX_VAR_ARRAY | JIX_VAR_FILE | JIX_VAR_STRUCT;
constexpr uint32_t kHeapFlagsDropped = JIX_HV_MARK | JIX_HV_DESTROYING | JIX_HV_STALE | JIX_HV_FREEMARK |
                                       JIX_HV_IN_INIT;

// The state of the one operation running.
struct Engine {
  int op = 0;
  bool reading = false;
  int unit = 0;
  JIX_SFILE *s = nullptr;
  bool compressed = false;
  bool promote64 = false;
  JIX_FILEINT rec_start = 0, next = 0;
  int32_t version = 0;
  int32_t seed1 = 0, seed2 = 0;
  int verbose = 0;
  bool relaxed = false;
  bool ignore_nosave = false;
  JIX_FILEINT file_size = 0;
  JIX_STRING *source_path = nullptr;           // restore: the file, as restored routines name it
  std::set<JIX_HVID> heap_set;                 // save: heap variables to write
  std::map<JIX_HVID, JIX_HEAPVAR *> hvid_map;  // restore: old identifier -> new
  std::set<JIX_HVID> filled;                   // restore: heap variables filled
  std::vector<JIX_HVID> objects;               // restore: restored objects, in order
  int variables_restored = 0;                  // restore: variable records restored
  std::set<JIX_STRUCT_DEF *> defs_done;        // named definitions written / checked
  RelaxedDefs relaxed_defs;                    // restore: the file's definitions of converted structures
  bool no_compile = false;
  JIX_SAVEFILE_STATE *sf = nullptr;  // JIX_SR_INDEX_FILE and JIX_SR_RESTORE_RECORD
  JIX_IDENT *struct_only = nullptr;
  // restore: the symbol the last variable record found, where the next
  // one's lookup begins when its name sorts after it (SAVE writes the
  // variables in name order); valid while the routine's symbols stay as
  // they were then.
  struct {
    PROBLK *routine = nullptr;
    uint32_t symbol = 0, sym_head = 0, free_syms = 0;
    int32_t data_len = 0;
  } last_symbol;
};
Engine *g_sr = nullptr;

Engine &E() { return *g_sr; }

// ---- Elements ----------------------------------------------------------------------

[[noreturn]] void raise(JIX_ERRSTATE *es) {
  JIX_MessageThrowErrstate(MSG_LONGJMP, es);
  JIX_Message(JIX_M_SR_BADMAGIC, MSG_LONGJMP);
  std::abort();
}

void element(int type, void *v) {
  LocalErrstate es(nullptr);
  if (!jix_sfile_xdr_plain[type](E().s, v, MSG_SUPPRESS, es.get())) raise(es.get());
}

void put_long(int32_t v) { element(JIX_TYP_LONG, &v); }
void put_ulong(uint32_t v) { element(JIX_TYP_ULONG, &v); }
void put_hyper(JIX_LONG64 v) { element(JIX_TYP_LONG64, &v); }
void put_byte(UCHAR v) { element(JIX_TYP_BYTE, &v); }
void put_short(int16_t v) { element(JIX_TYP_INT, &v); }
// One element of type code Code read into a T.
template <class T, int Code> T get_element() {
  T v{};
  element(Code, &v);
  return v;
}
int32_t get_long() { return get_element<int32_t, JIX_TYP_LONG>(); }
// n words read as n LONG elements are, at once.
void get_words(uint32_t *w, int n) {
  LocalErrstate es(nullptr);
  if (!JIX_SFileXdrWords(E().s, w, n, MSG_SUPPRESS, es.get())) raise(es.get());
}
uint32_t get_ulong() { return get_element<uint32_t, JIX_TYP_ULONG>(); }
JIX_LONG64 get_hyper() { return get_element<JIX_LONG64, JIX_TYP_LONG64>(); }
UCHAR get_byte() { return get_element<UCHAR, JIX_TYP_BYTE>(); }
int16_t get_short() { return get_element<int16_t, JIX_TYP_INT>(); }

void put_text(const char *text) {
  LocalErrstate es(nullptr);
  char *p = const_cast<char *>(text ? text : "");
  if (!JIX_SFileXdrCString(E().s, &p, 0xFFFFFFFFu, MSG_SUPPRESS, es.get())) raise(es.get());
}

// A text of at most limit bytes into buf (limit + 1 bytes), its end marked.
void get_text_into(char *buf, int limit) {
  LocalErrstate es(nullptr);
  buf[0] = '\0';
  if (!JIX_SFileXdrCString(E().s, &buf, static_cast<uint32_t>(limit), MSG_SUPPRESS, es.get())) raise(es.get());
}

std::string get_text(int limit) {
  std::string buf(static_cast<size_t>(limit) + 1, '\0');
  get_text_into(buf.data(), limit);
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

void put_ident(const JIX_IDENT *id) { put_text(id ? id->name : ""); }

[[noreturn]] void bad_item();

// The names a record holds: a COMMON block's is upper-cased; a system
// variable's is "!" and a name; a structure's may be (the definitions of
// the system variables' structures).
enum class Ident { kName, kCommonBlock, kSystemVariable, kStructure };

// A name read, null for the empty text. Any other text that is not a name
// of the language is a damaged record.
JIX_IDENT *get_ident(Ident kind = Ident::kName) {
  char text[kIdentLimit + 1];
  get_text_into(text, kIdentLimit);
  if (!text[0]) return nullptr;
  const bool sysvar = kind == Ident::kSystemVariable;
  const bool bang = text[0] == '!' && (sysvar || kind == Ident::kStructure);
  if ((sysvar && !bang) || !ident_is_name(text + (bang ? 1 : 0))) bad_item();
  return JIX_IdentHash(text, 0, kind == Ident::kCommonBlock ? JIX_IDENT_F_UPCASE : 0, MSG_LONGJMP, nullptr);
}

void put_string(JIX_STRING *str) {
  LocalErrstate es(nullptr);
  if (!JIX_SFileXdrString(E().s, str, MSG_SUPPRESS, es.get())) raise(es.get());
}

// A string element into a descriptor that owns its text (the caller frees it).
JIX_STRING get_string() {
  JIX_STRING text{};
  LocalErrstate es(nullptr);
  if (!JIX_SFileXdrString(E().s, &text, MSG_SUPPRESS, es.get())) {
    JIX_StrDelete(&text, 1);
    raise(es.get());
  }
  return text;
}

[[noreturn]] void bad_item() {
  JIX_Message(JIX_M_SR_BADMAGIC, MSG_LONGJMP);
  std::abort();
}

// Called once a record's data has been read and before anything made of it
// is kept: in a compressed file the record's zlib stream must end there, and
// zlib's check value at its end must match. A damaged record unwinds, also
// one whose stream holds more than its items (a record read as one of
// another type).
void check_record_whole() {
  Engine &e = E();
  if (!e.compressed || e.op == JIX_SR_INDEX_FILE) return;
  unsigned char more;
  LocalErrstate ended(nullptr);
  if (JIX_SFileZlibRead(&more, 1, 1, e.s, MSG_SUPPRESS, ended.get()) == 1) bad_item();
  LocalErrstate es(nullptr);
  if (!JIX_SFileZlibRecordEnd(e.s, 1, MSG_SUPPRESS, es.get())) raise(es.get());
}

// The same for a value read from the record, which a damaged record frees.
void check_record_whole(JIX_VPTR v) {
  try {
    check_record_whole();
  } catch (const MessageUnwind &) {
    JIX_Deltmp(v);
    throw;
  }
}

// The elements of a routine record, over the engine's stream.
class RecordStream final : public PortableStream {
 public:
  void put_long(int32_t v) override { jix::put_long(v); }
  void put_float(float v) override { element(JIX_TYP_FLOAT, &v); }
  void put_double(double v) override { element(JIX_TYP_DOUBLE, &v); }
  void put_hyper(JIX_LONG64 v) override { jix::put_hyper(v); }
  void put_text(const char *text) override { jix::put_text(text); }
  int32_t get_long() override { return jix::get_long(); }
  float get_float() override {
    float v = 0;
    element(JIX_TYP_FLOAT, &v);
    return v;
  }
  double get_double() override {
    double v = 0;
    element(JIX_TYP_DOUBLE, &v);
    return v;
  }
  JIX_LONG64 get_hyper() override { return jix::get_hyper(); }
  std::string get_text(int limit) override { return jix::get_text(limit); }
  [[noreturn]] void bad() override { bad_item(); }
  void whole() override { check_record_whole(); }
};

// ---- Record headers ----------------------------------------------------------------

void header_long(int32_t v) {
  LocalErrstate es(nullptr);
  int ok = E().compressed ? JIX_SFileXdrLongRaw(E().s, &v, MSG_SUPPRESS, es.get())
                          : jix_sfile_xdr_plain[JIX_TYP_LONG](E().s, &v, MSG_SUPPRESS, es.get());
  if (!ok) raise(es.get());
}

int32_t header_get_long() {
  int32_t v = 0;
  LocalErrstate es(nullptr);
  int ok = E().compressed ? JIX_SFileXdrLongRaw(E().s, &v, MSG_SUPPRESS, es.get())
                          : jix_sfile_xdr_plain[JIX_TYP_LONG](E().s, &v, MSG_SUPPRESS, es.get());
  if (!ok) raise(es.get());
  return v;
}

// The four words of a record header (five when the offsets are 64-bit).
void header_get_words(uint32_t *w, int n) {
  if (E().compressed) {
    for (int i = 0; i < n; ++i) w[i] = static_cast<uint32_t>(header_get_long());
    return;
  }
  get_words(w, n);
}

void write_header(int32_t type, JIX_FILEINT next) {
  header_long(type);
  header_long(static_cast<int32_t>(static_cast<uint64_t>(next) & 0xFFFFFFFFu));
  header_long(static_cast<int32_t>(static_cast<uint64_t>(next) >> 32));
  header_long(0);
}

void seek(JIX_FILEINT pos) {
  LocalErrstate es(nullptr);
  if (JIX_SFileSeek(E().s, pos, 0, MSG_SUPPRESS, es.get()) < 0) raise(es.get());
}

JIX_FILEINT tell() {
  LocalErrstate es(nullptr);
  JIX_FILEINT pos = JIX_SFileTell(E().s, MSG_SUPPRESS, es.get());
  if (pos < 0) raise(es.get());
  return pos;
}

void scramble_on(bool on) { JIX_SFileSetScramble(E().s, on ? 1 : 0, E().seed1, E().seed2); }

// Writes one record: a placeholder header, the body, then the header again
// with the real type and the next record's offset.
// An interrupt asked for while SAVE writes: the file being written is given
// up (the old one stays) and the interpreter stops at the next statement.
struct SaveInterrupted {};
// One asked for while RESTORE reads a value: the record is given up, what
// the records before it restored stays, and the rest is not read.
struct RestoreInterrupted {};

template <class Body> void write_record(int32_t type, Body body) {
  Engine &e = E();
  if (interrupt_pending()) throw SaveInterrupted{};
  e.rec_start = e.next;
  write_header(type == kRecEnd ? kRecEnd : kRecUnfinished, 0);
  if (type == kRecEnd) {
    e.next = tell();
    return;
  }
  const bool scrambled = type == kRecRoutine;
  if (scrambled) scramble_on(true);
  if (e.compressed) {
    LocalErrstate es(nullptr);
    if (!JIX_SFileZlibRecordStart(e.s, scrambled ? 2 : 1, 0, MSG_SUPPRESS, es.get())) raise(es.get());
  }
  body();
  // A large value's write stops part way at an interrupt.
  if (interrupt_pending()) throw SaveInterrupted{};
  if (e.compressed) {
    LocalErrstate es(nullptr);
    if (!JIX_SFileZlibRecordEnd(e.s, 0, MSG_SUPPRESS, es.get())) raise(es.get());
  }
  scramble_on(false);
  JIX_FILEINT end = tell();
  // The header's words as write_header gives them, filled in where they
  // still wait in the stream's buffer or written in place, the stream left
  // where it is; a stream that cannot is sought back and forth.
  uint32_t words[4] = {static_cast<uint32_t>(type), static_cast<uint32_t>(static_cast<uint64_t>(end) & 0xFFFFFFFFu),
                       static_cast<uint32_t>(static_cast<uint64_t>(end) >> 32), 0};
  for (uint32_t &w : words) w = __builtin_bswap32(w);
  LocalErrstate es(nullptr);
  const int put = e.compressed ? -1 : sfile_write_at(e.s, e.rec_start, words, sizeof words, MSG_SUPPRESS, es.get());
  if (put == 0) raise(es.get());
  if (put < 0) {
    seek(e.rec_start);
    write_header(type, end);
    seek(end);
  }
  e.next = end;
}

// ---- Descriptors and values --------------------------------------------------------

void write_array_desc(const JIX_ARRAY *a) {
  const bool wide = a->arr_len >= (static_cast<JIX_MEMINT>(1) << 31);
  put_long(wide ? kTagArrayDesc64 : kTagArrayDesc);
  auto size = [&](JIX_MEMINT v) {
    if (wide)
      put_hyper(v);
    else
      put_long(static_cast<int32_t>(v));
  };
  size(a->elt_len);
  size(a->arr_len);
  size(a->n_elts);
  put_byte(a->n_dim);
  put_byte(a->flags);
  // Only a file variable's descriptor holds a unit; other arrays never set
  // the field.
  put_short((a->flags & JIX_ARR_FILE) ? a->file_unit : int16_t{0});
  if (!wide) put_long(JIX_MAX_ARRAY_DIM);
  for (int i = 0; i < JIX_MAX_ARRAY_DIM; ++i) size(a->dim[i]);
  if (a->flags & JIX_ARR_FILE_OFFSET) put_hyper(a->offset);
}

struct ArrayDesc {
  JIX_MEMINT elt_len = 0, arr_len = 0, n_elts = 0;
  int n_dim = 0;
  UCHAR flags = 0;
  int16_t unit = 0;
  JIX_MEMINT dim[JIX_MAX_ARRAY_DIM] = {};
  JIX_FILEINT offset = 0;
};

ArrayDesc read_array_desc() {
  ArrayDesc d;
  int32_t tag = get_long();
  if (tag != kTagArrayDesc && tag != kTagArrayDesc64) bad_item();
  const bool wide = tag == kTagArrayDesc64;
  if (!wide) {
    // The sizes, the BYTE, BYTE and INT words and the dimensions' count
    // and lengths, as LONG elements, read at once.
    uint32_t w[7 + JIX_MAX_ARRAY_DIM];
    get_words(w, 7 + JIX_MAX_ARRAY_DIM);
    const auto size = [&](int i) -> JIX_MEMINT { return static_cast<int32_t>(w[i]); };
    d.elt_len = size(0);
    d.arr_len = size(1);
    d.n_elts = size(2);
    d.n_dim = static_cast<UCHAR>(w[3]);
    d.flags = static_cast<UCHAR>(static_cast<UCHAR>(w[4]) & ~JIX_ARR_SHM);
    d.unit = static_cast<int16_t>(w[5]);
    if (size(6) != JIX_MAX_ARRAY_DIM) bad_item();
    for (int i = 0; i < JIX_MAX_ARRAY_DIM; ++i) d.dim[i] = size(7 + i);
  } else {
    d.elt_len = get_hyper();
    d.arr_len = get_hyper();
    d.n_elts = get_hyper();
    d.n_dim = get_byte();
    d.flags = static_cast<UCHAR>(get_byte() & ~JIX_ARR_SHM);
    d.unit = get_short();
    for (auto &x : d.dim) x = get_hyper();
  }
  if (d.flags & JIX_ARR_FILE_OFFSET) d.offset = get_hyper();
  // The shape must describe the elements.
  if (d.n_dim < 1 || d.n_dim > JIX_MAX_ARRAY_DIM || d.n_elts < 1) bad_item();
  JIX_MEMINT product = 1;
  for (int i = 0; i < d.n_dim; ++i) {
    if (d.dim[i] < 1 || d.dim[i] > d.n_elts) bad_item();
    product *= d.dim[i];
    if (product > d.n_elts) bad_item();
  }
  if (product != d.n_elts) bad_item();
  return d;
}

void write_struct_desc(JIX_STRUCT_DEF *sdef);

void write_var_header(UCHAR type, UCHAR flags, JIX_VPTR v) {
  put_byte(type);
  put_byte(flags);
  if (flags & kRefsMask) write_array_desc(v->value.arr);
  if (flags & JIX_VAR_STRUCT) write_struct_desc(v->value.s.sdef);
}

// A bridge as messages name it: its description, else its class-name prefix.
const char *bridge_name(const JIX_OBJ_BRIDGE *bridge) {
  if (bridge->description && *bridge->description) return bridge->description;
  return bridge->prefix ? bridge->prefix->name : "";
}

void write_struct_desc(JIX_STRUCT_DEF *sdef) {
  Engine &e = E();
  put_long(9);
  put_ident(sdef->id);
  const bool ref = sdef->id && e.defs_done.count(sdef);
  const bool cls = sdef->object != nullptr;
  put_byte(static_cast<UCHAR>((sdef->flags & ~0x03) | (ref ? 1 : 0) | (cls ? 2 : 0)));
  put_long(sdef->ntags);
  put_long(0);
  if (ref) return;
  for (int t = 0; t < sdef->ntags; ++t) {
    const JIX_STRUCT_TAG &tag = sdef->tags[t];
    if (tag.offset > 0x7FFFFFFF) {
      put_long(-1);
      put_hyper(tag.offset);
    } else {
      put_long(static_cast<int32_t>(tag.offset));
    }
    put_byte(tag.var.type);
    put_byte(tag.var.flags);
  }
  for (int t = 0; t < sdef->ntags; ++t) put_ident(sdef->tags[t].id);
  for (int t = 0; t < sdef->ntags; ++t)
    if (sdef->tags[t].var.flags & kRefsMask) write_array_desc(sdef->tags[t].var.value.arr);
  for (int t = 0; t < sdef->ntags; ++t)
    if (sdef->tags[t].var.flags & JIX_VAR_STRUCT) write_struct_desc(sdef->tags[t].var.value.s.sdef);
  if (cls) {
    // A class served by an object bridge has no data of its own to save.
    if (auto *bridge = static_cast<JIX_OBJ_BRIDGE *>(obj_class_bridge(sdef->object)))
      JIX_Message(JIX_M_OBJ_BRIDGE_CNTSAVE, MSG_LONGJMP, bridge_name(bridge), sdef->id->name);
    // The class descriptor, then the definitions of its superclasses.
    std::vector<JIX_IDENT *> supers = obj_superclass_names(sdef->id);
    put_ident(sdef->id);
    put_long(static_cast<int32_t>(supers.size()));
    for (JIX_IDENT *s : supers) put_ident(s);
    for (JIX_IDENT *s : supers) {
      JIX_STRUCT_DEF *super_def = JIX_StructDefFind(s);
      if (!super_def) JIX_Message(JIX_M_STRUC_UNDEF, MSG_LONGJMP, s->name);
      write_struct_desc(super_def);
    }
  }
  if (sdef->id) e.defs_done.insert(sdef);
}

void transfer(JIX_VPTR v, bool input) {
  JIX_IO_REQUEST req{};
  req.count = 1;
  req.values = &v;
  req.unit = E().unit;
  req.flags = input ? (JIX_IO_F_EXPR_OK | JIX_IO_F_XDR | JIX_IO_F_INPUT | JIX_IO_MODE_XDR_READ)
                    : (JIX_IO_F_XDR | JIX_IO_F_OUTPUT | JIX_IO_MODE_XDR_WRITE);
  req.reraise = 1;
  JIX_IOTransfer(&req);
}

void write_var_body(JIX_VPTR v) {
  UCHAR flags = static_cast<UCHAR>(v->flags & ~(JIX_VAR_TEMP | JIX_VAR_READONLY));
  write_var_header(v->type, flags, v);
  if (v->type == JIX_TYP_UNDEF || (v->flags & JIX_VAR_FILE)) return;
  put_long(kTagVarData);
  transfer(v, false);
}

// Structure definitions read from a file, and made or checked against the
// session's.
struct TagRead {
  JIX_MEMINT offset;
  UCHAR type, flags;
  JIX_IDENT *name = nullptr;
  ArrayDesc arr;
  JIX_STRUCT_DEF *sdef = nullptr;     // the definition the file's data is read with
  JIX_STRUCT_DEF *convert = nullptr;  // the session's, when the data is converted into it
};

JIX_STRUCT_DEF *read_struct_desc(JIX_STRUCT_DEF **convert, bool define);

bool same_shape(const ArrayDesc &a, const JIX_VARIABLE &tag) {
  if (!(tag.flags & JIX_VAR_ARRAY)) return a.n_elts == 1;
  const JIX_ARRAY *t = tag.value.arr;
  if (t->n_elts != a.n_elts || t->n_dim != a.n_dim) return false;
  for (int i = 0; i < a.n_dim; ++i)
    if (t->dim[i] != a.dim[i]) return false;
  return true;
}

[[noreturn]] void struct_conflict(const char *name) {
  JIX_Message(JIX_M_STRUC_CONFD, MSG_INFO, name);
  JIX_Message(JIX_M_SR_STRABORT, MSG_LONGJMP, name);
  std::abort();
}

// A definition made from the tags read; with session set, nested structures
// take the session's definitions where the file's need conversion.
JIX_STRUCT_DEF *define_from_tags(JIX_IDENT *name, const std::vector<TagRead> &tags, bool session) {
  std::vector<std::string> tag_names(tags.size());
  std::vector<std::vector<JIX_MEMINT>> dims(tags.size());
  std::vector<JIX_STRUCT_TAG_DEF> defs(tags.size() + 1);
  for (size_t i = 0; i < tags.size(); ++i) {
    const TagRead &t = tags[i];
    tag_names[i] = t.name->name;
    defs[i].name = tag_names[i].data();
    if (t.flags & JIX_VAR_ARRAY) {
      dims[i].push_back(t.arr.n_dim);
      for (int d = 0; d < t.arr.n_dim; ++d) dims[i].push_back(t.arr.dim[d]);
      defs[i].dims = dims[i].data();
    }
    JIX_STRUCT_DEF *nested = session && t.convert ? t.convert : t.sdef;
    defs[i].type = nested ? static_cast<void *>(nested) : reinterpret_cast<void *>(static_cast<uintptr_t>(t.type));
  }
  defs[tags.size()] = JIX_STRUCT_TAG_DEF{};
  return JIX_MakeStruct(name ? name->name : nullptr, defs.data());
}

// A structure unknown to the session is defined by its NAME__DEFINE
// procedure when that is not compiled yet and its file is on the path.
JIX_STRUCT_DEF *define_by_procedure(JIX_IDENT *name) {
  std::string proc = name->name;
  for (char &ch : proc) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  proc += "__DEFINE";
  JIX_IDENT *id = JIX_IdentHash(proc.c_str(), 0, JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
  auto *compiled = id ? static_cast<PROBLK *>(JIX_RBtreeSearch_ID(user_procedures(), id)) : nullptr;
  if ((compiled && compiled->code_len > 0) || !JIX_CompSourceExists(proc.c_str())) return nullptr;
  return JIX_StructDefFindOrDefine(name);
}

// A definition that was declared without tags (named, no length yet) gets
// the tags read from the file: names, types and flags, descriptors, nested
// definitions, then its layout.
void complete_from_tags(JIX_STRUCT_DEF *def, const std::vector<TagRead> &tags) {
  size_t n_desc = 0;
  for (const TagRead &t : tags)
    if (t.flags & JIX_VAR_ARRAY) ++n_desc;
  JIX_ARRAY *desc = nullptr;
  if (n_desc) {
    desc = static_cast<JIX_ARRAY *>(JIX_MemAlloc(n_desc * sizeof(JIX_ARRAY), "structure definition", MSG_LONGJMP));
    std::memset(desc, 0, n_desc * sizeof(JIX_ARRAY));
    def->desc_block = desc;
  }
  for (size_t i = 0; i < tags.size(); ++i) {
    const TagRead &t = tags[i];
    JIX_STRUCT_TAG &tag = def->tags[i];
    tag.id = t.name;
    tag.offset = t.offset;
    tag.var = JIX_VARIABLE{};
    tag.var.type = t.type;
    tag.var.flags = t.flags;
    JIX_STRUCT_DEF *nested = t.convert ? t.convert : t.sdef;
    if (t.flags & JIX_VAR_ARRAY) {
      JIX_ARRAY *a = desc++;
      for (JIX_MEMINT &d : a->dim) d = 1;
      a->n_dim = static_cast<UCHAR>(t.arr.n_dim);
      for (int d = 0; d < t.arr.n_dim; ++d) a->dim[d] = t.arr.dim[d];
      a->n_elts = t.arr.n_elts;
      a->elt_len = nested ? nested->length : type_size(t.type);
      a->arr_len = a->elt_len * a->n_elts;
      a->guard = JIX_ARRAY_GUARD;
      tag.var.value.arr = a;
    }
    if (nested) {
      tag.var.value.s.sdef = nested;
      struct_def_add_ref(nested);
    }
  }
  JIX_StructDefLayout(def, 1);
}

// A class descriptor met for a session class of the same name: a different
// number of superclasses is an error, different superclass names are
// reported and the session's class is kept. Under relaxed rules the names
// read are ignored.
void check_class(JIX_IDENT *name, const std::vector<JIX_IDENT *> &supers) {
  if (E().relaxed || !JIX_ObjInsertDef(name, 0, nullptr, 0, MSG_RET)) return;
  std::vector<JIX_IDENT *> have = obj_superclass_names(name);
  if (have.size() != supers.size()) JIX_Message(JIX_M_SYMDEF, MSG_LONGJMP, name->name);
  if (have != supers) JIX_Message(JIX_M_SYMDEF, MSG_INFO, name->name);
}

// Reads a structure descriptor. With define off (a JIX_SAVEFILE object
// restoring one structure definition from a record) the descriptor is only
// passed over, unless it is the definition asked for; what is nested in
// that one is read with define on.
JIX_STRUCT_DEF *read_struct_desc(JIX_STRUCT_DEF **convert, bool define) {
  Engine &e = E();
  // A JIX_SAVEFILE object keeps them from one record to the next.
  auto &relaxed_defs = e.op == JIX_SR_RESTORE_RECORD ? e.sf->relaxed_defs : e.relaxed_defs;
  *convert = nullptr;
  if (get_long() != 9) bad_item();
  JIX_IDENT *name = get_ident(Ident::kStructure);
  UCHAR flags = get_byte();
  int32_t ntags = get_long();
  get_long();
  const char *shown = name ? name->name : "<Anonymous>";
  if (!define && name && name == e.struct_only) define = true;
  if (flags & 1) {
    if (!name) bad_item();
    if (!define) return nullptr;
    if (e.relaxed) {
      auto it = relaxed_defs.find(name);
      if (it != relaxed_defs.end()) {
        *convert = JIX_StructDefFind(name);
        return it->second;
      }
    }
    JIX_STRUCT_DEF *known = JIX_StructDefFind(name);
    // A single record restored for a JIX_SAVEFILE object finds the
    // definition restored before it.
    const bool checked = e.op == JIX_SR_RESTORE_RECORD || e.defs_done.count(known);
    if (!known || !checked || known->ntags != ntags || known->length == 0) struct_conflict(shown);
    return known;
  }
  if (ntags < 1 || ntags > 65535) bad_item();
  std::vector<TagRead> tags(static_cast<size_t>(ntags));
  for (auto &t : tags) {
    int32_t off = get_long();
    t.offset = off == -1 ? get_hyper() : off;
    t.type = get_byte();
    t.flags = get_byte();
    if (t.type > JIX_TYP_ULONG64 || t.type == JIX_TYP_UNDEF ||
        ((t.type == JIX_TYP_STRUCT) != ((t.flags & JIX_VAR_STRUCT) != 0)))
      bad_item();
  }
  for (auto &t : tags) {
    t.name = get_ident();
    if (!t.name) bad_item();
  }
  for (auto &t : tags)
    if (t.flags & kRefsMask) t.arr = read_array_desc();
  bool nested_convert = false;
  for (auto &t : tags)
    if (t.flags & JIX_VAR_STRUCT) {
      t.sdef = read_struct_desc(&t.convert, define);
      nested_convert |= t.convert != nullptr;
    }
  int n_supers = 0;
  std::vector<JIX_IDENT *> supers;
  if (flags & 2) {
    if (!name) bad_item();
    get_ident();
    n_supers = get_long();
    if (n_supers < 0 || n_supers > 1000) bad_item();
    for (int i = 0; i < n_supers; ++i) {
      supers.push_back(get_ident());
      if (!supers.back()) bad_item();
    }
    if (define) check_class(name, supers);
    JIX_STRUCT_DEF *ignored;
    for (int i = 0; i < n_supers; ++i) read_struct_desc(&ignored, define);
  }
  if (!define) return nullptr;
  // The class record: made when missing (an existing one was checked
  // above); a definition linked to another class conflicts.
  auto make_class = [&](JIX_STRUCT_DEF *def) {
    if (!(flags & 2)) return;
    JIX_OBJ_DEF *cls = JIX_ObjInsertDef(name, 0, nullptr, 0, MSG_RET);
    if (!cls) cls = JIX_ObjInsertDef(name, n_supers, supers.data(), 1, MSG_LONGJMP);
    if (def->object && def->object != cls)
      JIX_Message(JIX_M_CONF_STRUCT, MSG_LONGJMP, shown, obj_class_ident(cls)->name);
    def->object = cls;
  };

  JIX_STRUCT_DEF *existing = name ? JIX_StructDefFind(name) : nullptr;
  if (!existing && name && !e.no_compile) existing = define_by_procedure(name);
  if (existing && existing->length == 0 && !e.defs_done.count(existing)) {
    // Declared without tags: the file's tags complete it.
    if (existing->ntags != ntags) struct_conflict(shown);
    complete_from_tags(existing, tags);
    e.defs_done.insert(existing);
    make_class(existing);
    if (e.verbose > 1) JIX_Message(JIX_M_SR_RESTORE, MSG_INFO, "structure definition", shown);
    if (!nested_convert) return existing;
    JIX_STRUCT_DEF *file_def = define_from_tags(nullptr, tags, false);
    relaxed_defs.put(name, file_def);
    *convert = existing;
    return file_def;
  }
  if (existing) {
    if (!e.defs_done.count(existing)) {
      bool conflict = existing->ntags != ntags;
      if (conflict && !e.relaxed) struct_conflict(shown);
      bool names_differ = false;
      for (int i = 0; !conflict && i < ntags; ++i) {
        const TagRead &t = tags[static_cast<size_t>(i)];
        const JIX_STRUCT_TAG &have = existing->tags[i];
        if (have.var.type != t.type) {
          if (!e.relaxed) JIX_Message(JIX_M_SR_MISTAGTYP, MSG_LONGJMP, shown);
          conflict = true;
          break;
        }
        bool shape_ok = (t.flags & JIX_VAR_ARRAY) ? same_shape(t.arr, have.var) : !(have.var.flags & JIX_VAR_ARRAY);
        bool nested_ok = !t.sdef || (!t.convert && (t.sdef == have.var.value.s.sdef ||
                                                    JIX_StructDefEqual(t.sdef, have.var.value.s.sdef)));
        if (!shape_ok || !nested_ok) {
          // The tag whose shape or structure differs is named.
          if (!e.relaxed) JIX_Message(JIX_M_CONF_STRUCT, MSG_LONGJMP, shown, t.name->name);
          conflict = true;
        }
        if (have.id != t.name) {
          if (e.relaxed)
            conflict = true;
          else
            names_differ = true;
        }
      }
      e.defs_done.insert(existing);
      if (conflict) {
        // Read with the file's definition, converted into the session's.
        if (e.verbose) JIX_Message(JIX_M_SR_RSADONE, MSG_INFO, shown);
        JIX_STRUCT_DEF *file_def = define_from_tags(nullptr, tags, false);
        relaxed_defs.put(name, file_def);
        make_class(existing);
        *convert = existing;
        return file_def;
      }
      if (names_differ) JIX_Message(JIX_M_SR_MISTAGNAM, MSG_INFO, shown, shown);
    }
    make_class(existing);
    return existing;
  }
  // Defined from the file's tags; when a nested structure is converted, the
  // definition takes the session's nested ones and the data is converted.
  JIX_STRUCT_DEF *made = define_from_tags(name, tags, true);
  if (name)
    e.defs_done.insert(made);
  else
    relaxed_defs.unnamed.push_back(made);
  make_class(made);
  if (e.verbose > 1) JIX_Message(JIX_M_SR_RESTORE, MSG_INFO, "structure definition", shown);
  if (!nested_convert) return made;
  JIX_STRUCT_DEF *file_def = define_from_tags(nullptr, tags, false);
  if (name)
    relaxed_defs.put(name, file_def);
  else
    relaxed_defs.unnamed.push_back(file_def);
  *convert = made;
  return file_def;
}

// Replaces the writer's heap identifiers in a restored value by the new ones.
// For a JIX_SAVEFILE object the file's heap items give the new heap
// variables: one not made yet is made empty now and waits to be restored.
JIX_HVID savefile_heap_id(JIX_HVID stored) {
  JIX_SAVEFILE_STATE &sf = *E().sf;
  auto it = sf.heap.find(stored);
  if (it == sf.heap.end()) return 0;
  JIX_SAVEFILE_ITEM &item = it->second;
  if (!item.new_id || !JIX_HeapVarHashFind(item.new_id)) {
    JIX_HEAPVAR *hv = JIX_HeapVarNew(0, nullptr, JIX_HEAPVAR_NEW_COUNT0, MSG_LONGJMP);
    hv->flags |= (item.object ? JIX_HV_OBJ : JIX_HV_PTR) | JIX_HV_STALE;
    JIX_HeapVarUpdateCounts(hv);
    item.new_id = hv->hvid;
    item.restored = false;
    sf.pending.insert(sf.pending.begin(), stored);
  }
  return item.new_id;
}

void JIX_SR_update_heap_ptrs(int, JIX_MEMINT count, JIX_HVID *ids, JIX_VPTR *) {
  Engine &e = E();
  for (JIX_MEMINT i = 0; i < count; ++i) {
    if (ids[i] == 0) continue;
    if (e.op == JIX_SR_RESTORE_RECORD) {
      ids[i] = savefile_heap_id(ids[i]);
      if (ids[i]) JIX_HeapIncrRefCount(&ids[i], 1);
      continue;
    }
    auto it = e.hvid_map.find(ids[i]);
    ids[i] = it == e.hvid_map.end() ? 0 : it->second->hvid;
    if (ids[i]) JIX_HeapIncrRefCount(&ids[i], 1);
  }
}

bool holds_refs(JIX_VPTR v) {
  if (v->type == JIX_TYP_PTR || v->type == JIX_TYP_OBJREF) return true;
  return v->type == JIX_TYP_STRUCT && v->value.s.sdef->contains_refs;
}

// Minimal bytes on the file per element of a type: a bound on the memory a
// descriptor may ask for.
JIX_MEMINT min_file_bytes(int type) { return type == JIX_TYP_BYTE ? 1 : 4; }

// Reads a variable body into a new temporary.
JIX_VPTR read_var_body() {
  Engine &e = E();
  UCHAR type = get_byte();
  UCHAR flags = get_byte();
  if (type > JIX_TYP_ULONG64 || ((type == JIX_TYP_STRUCT) != ((flags & JIX_VAR_STRUCT) != 0))) bad_item();
  if ((flags & JIX_VAR_STRUCT) && !(flags & JIX_VAR_ARRAY)) bad_item();
  ArrayDesc arr;
  JIX_STRUCT_DEF *sdef = nullptr, *convert = nullptr;
  const bool has_arr = flags & kRefsMask;
  if (has_arr) arr = read_array_desc();
  if (flags & JIX_VAR_STRUCT) sdef = read_struct_desc(&convert, e.struct_only == nullptr);
  // Only the definitions were wanted from this record.
  if (e.struct_only) return nullptr;
  const bool file_var = flags & JIX_VAR_FILE;
  JIX_VPTR v;
  if (sdef) {
    JIX_MEMINT bound = (e.file_size + 64) * (e.compressed ? 1100 : 1);
    if (!file_var && arr.n_elts > bound / 4) bad_item();
    JIX_MakeTempStruct(sdef, arr.n_dim, arr.dim, &v, 1);
  } else {
    v = JIX_Gettmp();
    v->type = type;
    if (has_arr) {
      if (type == JIX_TYP_UNDEF) bad_item();
      JIX_MEMINT bound = (e.file_size + 64) * (e.compressed ? 1100 : 1);
      if (!file_var && arr.n_elts > bound / min_file_bytes(type)) {
        JIX_Deltmp(v);
        bad_item();
      }
      JIX_ARRAY *a = JIX_MakeArrayErrstate(arr.n_dim, arr.dim, file_var ? nullptr : v, type_size(type), 0,
                                           MSG_LONGJMP, nullptr);
      if (file_var) {
        v->value.arr = a;
        a->data = reinterpret_cast<UCHAR *>(arr.offset);
        a->file_unit = arr.unit;
        a->offset = arr.offset;
        a->flags |= JIX_ARR_FILE | (arr.flags & JIX_ARR_FILE_OFFSET);
      } else if (type == JIX_TYP_STRING || type_is_heap(type)) {
        // Strings and heap references are released when a read fails; the
        // numbers are read straight over the fresh block, and a failed read
        // clears what it did not reach.
        std::memset(a->data, 0, static_cast<size_t>(a->arr_len));
      }
      v->flags |= static_cast<UCHAR>(flags & (JIX_VAR_ARRAY | JIX_VAR_FILE));
    } else {
      std::memset(&v->value, 0, sizeof v->value);
      if (flags & JIX_VAR_NULL) v->flags |= JIX_VAR_NULL;
    }
  }
  if (flags & JIX_VAR_BOOLEAN) v->flags |= JIX_VAR_BOOLEAN;
  if (type == JIX_TYP_UNDEF || file_var) return v;
  try {
    if (get_long() != kTagVarData) bad_item();
    transfer(v, true);
  } catch (const MessageUnwind &) {
    JIX_Deltmp(v);
    throw;
  }
  // A large value's read stops part way at an interrupt.
  if (interrupt_pending()) {
    JIX_Deltmp(v);
    throw RestoreInterrupted{};
  }
  try {
    if (holds_refs(v)) JIX_HeapVarSearch(JIX_HEAP_KIND_PTR | JIX_HEAP_KIND_OBJ, v, nullptr, JIX_SR_update_heap_ptrs);
  } catch (const MessageUnwind &) {
    JIX_Deltmp(v);
    throw;
  }
  if (v->type == JIX_TYP_STRING && !(v->flags & JIX_VAR_ARRAY) && v->value.str.slen) v->flags |= JIX_VAR_DYNAMIC;
  if (convert) {
    // The value read with the file's definition, converted tag by tag into
    // the session's.
    JIX_VPTR out;
    JIX_MakeTempStruct(convert, arr.n_dim, arr.dim, &out, 1);
    try {
      JIX_StructAssignRelaxed(v, out, convert->id ? convert->id->name : "<Anonymous>", 0, 0, e.verbose > 1,
                              MSG_LONGJMP);
    } catch (const MessageUnwind &) {
      JIX_Deltmp(v);
      JIX_Deltmp(out);
      throw;
    }
    JIX_Deltmp(v);
    v = out;
  }
  return v;
}

// The names by which the main program knows a COMMON block's variables
// (null for one it does not name).
std::vector<JIX_IDENT *> main_names(PROBLK *main, JIX_COMMON_BLOCK *b) {
  std::vector<JIX_IDENT *> names(static_cast<size_t>(std::max(b->n_vars, 0)), nullptr);
  for_each_symbol(main, [&](uint32_t, JIX_SYMBOL *v) {
    if (v->common == b && v->slot != JIX_SYMBOL_NO_SLOT && v->slot / 24 < names.size())
      names[v->slot / 24] = v->name;
  });
  return names;
}

// ---- Saving -----------------------------------------------------------------------------

// Each heap variable reached is written once, unless it is kept out of
// SAVE files; the search goes on through it when its value can hold
// references (a work list: a linked list of any length costs no C stack).
bool collect(JIX_HEAPVAR *hv, void *) {
  Engine &e = E();
  return !(hv->flags & JIX_HV_NOSAVE) && e.heap_set.insert(hv->hvid).second && holds_refs(&hv->var);
}

void search_heap(JIX_VPTR v) {
  if (v && holds_refs(v)) heap_search_reachable(JIX_HEAP_KIND_PTR | JIX_HEAP_KIND_OBJ, v, nullptr, collect, nullptr);
}

std::string notice_text() {
  std::string stars(72, '*');
  std::string t = stars + "\n" + std::string(33, ' ') + "NOTICE\n" + stars + "\n";
  t += "This file was written by the SAVE procedure of JIX and holds data, and possibly compiled "
       "routines, of a JIX session. Its contents belong to the person or organisation that wrote it. "
       "Compiled routines stored here may be run only as their authors allow; restoring this file "
       "brings them into a session exactly as they were saved. The file format is portable between "
       "JIX versions for data; compiled routines need a compatible JIX version.\n";
  t += stars + "\n";
  if (t.size() < 946) t.insert(t.size() - stars.size() - 1, std::string(946 - t.size(), ' '));
  t.resize(946);
  return t;
}

bool sysvar_saved(const JIX_SYSVAR *sv) {
  if (sv->flags & JIX_SYSV_F_NOSAVE) return false;
  return !((sv->flags & JIX_SYSV_F_BUILTIN) && (sv->template_var.flags & JIX_VAR_READONLY));
}

struct SysvarItem {
  JIX_SYSVAR *sv;
  JIX_VPTR value;
};

int list_sysvar(JIX_IDENT *name, JIX_VPTR, void *, void *user) {
  JIX_SYSVAR *sv = JIX_SysvarLookup(name);
  if (sv && sysvar_saved(sv)) static_cast<std::vector<SysvarItem> *>(user)->push_back({sv, nullptr});
  return 1;
}

// The current values of the listed system variables, as temporaries freed
// when the list goes.
struct SysvarList {
  std::vector<SysvarItem> items;
  ~SysvarList() {
    for (auto &item : items)
      if (item.value) JIX_Deltmp(item.value);
  }
  void fetch() {
    for (auto &item : items) item.value = JIX_SysvarGet(item.sv);
  }
};

// Writes one routine record. Skipped: a routine without code, the main
// program, and one compiled with COMPILE_OPT NOSAVE unless it was named or
// IGNORE_NOSAVE was given.
void write_routine(PROBLK *r, bool named) {
  Engine &e = E();
  if (r->code_len == 0 || r == JIX_MainProgram()) return;
  if ((r->flags & JIX_PROBLK_F_NOSAVE) && !named && !e.ignore_nosave) return;
  write_record(kRecRoutine, [&] {
    RecordStream io;
    routine_write(r, io);
  });
  if (e.verbose)
    JIX_Message(JIX_M_SR_SAVE, MSG_INFO, (r->flags & JIX_PROBLK_F_FUNCTION) ? "function" : "procedure",
                r->name->name);
}

int collect_routine(JIX_IDENT *, void *value, void *data) {
  static_cast<std::vector<PROBLK *> *>(data)->push_back(static_cast<PROBLK *>(value));
  return 1;
}

// The routines named by the arguments, or every user procedure and then
// every user function.
void save_routines(JIX_SR_REQUEST *req) {
  if (req->argc == 0) {
    std::vector<PROBLK *> all;
    JIX_RBtreeTraverse_ID(user_procedures(), &all, collect_routine);
    JIX_RBtreeTraverse_ID(user_functions(), &all, collect_routine);
    for (PROBLK *r : all) write_routine(r, false);
    return;
  }
  for (int i = 0; i < req->argc; ++i) {
    JIX_VPTR v = req->argv[i];
    if (v->type != JIX_TYP_STRING || (v->flags & JIX_VAR_NOSCALAR_MASK)) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
    if (v->value.str.slen == 0) JIX_MessageVarError(JIX_M_NULLSTR, v, MSG_LONGJMP);
    std::string name(v->value.str.s, static_cast<size_t>(v->value.str.slen));
    JIX_IDENT *id = JIX_IdentHash(name.c_str(), 0, JIX_IDENT_F_UPCASE | JIX_IDENT_F_LOOKUP, MSG_LONGJMP, nullptr);
    PROBLK *r = id ? static_cast<PROBLK *>(JIX_RBtreeSearch_ID(user_procedures(), id)) : nullptr;
    if (!r && id) r = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(user_functions(), id));
    if (!r || r == JIX_MainProgram() || r->code_len == 0) {
      JIX_Message(JIX_M_SR_UNDEF, MSG_INFO, name.c_str());
      continue;
    }
    write_routine(r, true);
  }
}

void save_body(JIX_SR_REQUEST *req) {
  Engine &e = E();
  const int what = req->what;
  write_record(kRecTimestamp, [&] {
    for (int i = 0; i < 256; ++i) put_long(0);
    // The login and host names go into the file only when the user allows
    // personal details in data files; they also seed the routine scramble.
    JIX_USER_INFO info;
    JIX_GetUserInfo(&info);
    const bool personal = JIX_PrefValueJIX_DATAFILE_USER_COMMENTS() != 0;
    const char *user = personal ? info.logname : "<unknown>";
    const char *host = personal ? info.host : "<unknown>";
    put_text(info.date);
    put_text(user);
    put_text(host);
    sr_seeds(info.date, user, host, &e.seed1, &e.seed2);
  });
  write_record(kRecVersion, [&] {
    put_long(kFormatVersion);
    // The writer's platform and release, as !VERSION reports them.
    for (const JIX_STRING *s : {JIX_SysvVersionArch(), JIX_SysvVersionOS(), JIX_SysvVersionRelease()})
      put_text(s->slen > 0 ? std::string(s->s, static_cast<size_t>(s->slen)).c_str() : "");
  });
  if (what & (kSaveCommon | kSaveRoutines)) write_record(kRecNotice, [&] { put_text(notice_text().c_str()); });
  if (req->description.slen > 0) write_record(kRecDescription, [&] { put_string(&req->description); });

  PROBLK *main = JIX_MainProgram();
  if (what & kSaveCommon) {
    std::set<JIX_COMMON_BLOCK *> written;
    for_each_symbol(main, [&](uint32_t, JIX_SYMBOL *sym) {
      JIX_COMMON_BLOCK *b = sym->common;
      if (!b || !written.insert(b).second) return;
      write_record(kRecCommon, [&] {
        put_short(static_cast<int16_t>(b->n_vars));
        put_ident(b->name);
        for (JIX_IDENT *n : main_names(main, b)) put_ident(n);
      });
      if (e.verbose) JIX_Message(JIX_M_SR_SAVE, MSG_INFO, "common block", b->name->name);
    });
  }

  // What is saved: variables of the current scope or the arguments.
  JIX_FRAME *frame = JIX_CurrentFrame();
  struct Named {
    JIX_IDENT *name;
    JIX_VPTR v;
  };
  std::vector<Named> vars;
  if (what & kSaveVariables) {
    for_each_symbol(frame->routine, [&](uint32_t, JIX_SYMBOL *sym) {
      JIX_VPTR v = JIX_VarInfoVptrFromSymbol(sym, frame);
      // A variable holding !NULL holds no value: it goes the way of an
      // undefined one (a file has no variable record for it).
      if (v && v->type != JIX_TYP_UNDEF) vars.push_back({sym->name, v});
    });
  } else if (!(what & kSaveRoutines)) {
    for (int i = 0; i < req->argc; ++i) {
      JIX_VPTR v = req->argv[i];
      if (v->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) JIX_MessageVE_NOEXPR(v, MSG_LONGJMP);
      JIX_SYMBOL *sym = JIX_VarInfoSymbolFromVptr(v, frame);
      if (!sym) JIX_Message(JIX_M_SR_NONAMEVAR, MSG_LONGJMP, JIX_VarName(v));
      if (v->type == JIX_TYP_UNDEF) {
        JIX_Message(JIX_M_SR_UNDEF, MSG_INFO, sym->name->name);
        continue;
      }
      vars.push_back({sym->name, v});
    }
  }
  SysvarList listed;
  std::vector<SysvarItem> &sysvars = listed.items;
  if (what & kSaveSysvars) {
    JIX_SysvarTraverse(list_sysvar, &sysvars);
    listed.fetch();
  }
  for (auto &nv : vars) search_heap(nv.v);
  for (auto &item : sysvars) search_heap(item.value);

  if (!e.heap_set.empty()) {
    write_record(kRecHeapHeader, [&] {
      put_ulong(static_cast<uint32_t>(e.heap_set.size()));
      for (JIX_HVID id : e.heap_set) put_ulong(id);
    });
    for (JIX_HVID id : e.heap_set) {
      JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id);
      write_record(kRecHeapData, [&] {
        put_ulong(id);
        put_long(static_cast<int32_t>(hv->flags));
        write_var_body(&hv->var);
      });
      if (e.verbose > 1)
        JIX_Message(JIX_M_SR_SAVE, MSG_INFO, "heap variable", JIX_HeapVarName(id, (hv->flags & JIX_HV_PTR) != 0, 1));
    }
  }
  for (auto &nv : vars) {
    if (std::strncmp(nv.name->name, "_JIX_HIDDEN_WBV_", 16) == 0) continue;
    write_record(kRecVariable, [&] {
      put_ident(nv.name);
      write_var_body(nv.v);
    });
    if (e.verbose) JIX_Message(JIX_M_SR_SAVE, MSG_INFO, "variable", nv.name->name);
  }
  for (auto &item : sysvars) {
    write_record(kRecSysvar, [&] {
      put_ident(item.sv->name);
      put_byte(item.sv->template_var.type);
      put_byte(item.sv->template_var.flags);
      write_var_body(item.value);
    });
    if (e.verbose) JIX_Message(JIX_M_SR_SAVE, MSG_INFO, "system variable", item.sv->name->name);
  }
  if (what & kSaveRoutines) save_routines(req);
  write_record(kRecEnd, [] {});
}

// ---- Restoring -----------------------------------------------------------------------

void restore_common() {
  int16_t n = get_short();
  JIX_IDENT *name = get_ident(Ident::kCommonBlock);
  if (!name || n < 0) bad_item();
  std::vector<JIX_IDENT *> names(static_cast<size_t>(n));
  for (auto &id : names) id = get_ident();
  check_record_whole();
  JIX_COMMON_BLOCK *b = JIX_CommonBlockGet(name, n, 1);
  if (!b) JIX_Message(JIX_M_SR_RABORT, MSG_LONGJMP);
  PROBLK *main = JIX_MainProgram();
  // A variable of the block that the main program knows by another name
  // is not bound to the file's name too (writing one would change the
  // other): the file's name stays an ordinary variable.
  const std::vector<JIX_IDENT *> known = main_names(main, b);
  for (int i = 0; i < n; ++i) {
    JIX_IDENT *wanted = names[static_cast<size_t>(i)];
    if (!wanted) continue;
    if (JIX_IDENT *have = i < static_cast<int>(known.size()) ? known[static_cast<size_t>(i)] : nullptr;
        have && have != wanted) {
      JIX_Message(JIX_M_SR_ALIAS, MSG_INFO, wanted->name, name->name, have->name);
      continue;
    }
    uint32_t off = JIX_RoutineLookupVariable(wanted, main, 1, 1);
    if (!off) JIX_Message(JIX_M_SR_RABORT, MSG_LONGJMP);
    JIX_SYMBOL *sym = routine_symbol(main, off);
    const uint32_t slot = static_cast<uint32_t>(i) * 24;
    if (!sym->common && sym->slot == JIX_SYMBOL_NO_SLOT) {
      sym->common = b;
      sym->slot = slot;
    } else if (sym->common != b || sym->slot != slot) {
      JIX_Message(JIX_M_SYMDEF, MSG_LONGJMP, sym->name->name);
    }
  }
  if (E().verbose) JIX_Message(JIX_M_SR_RESTORE, MSG_INFO, "common block", name->name);
}

// SAVE writes no undefined variable or system variable: such a record is
// damage. The value read goes back before the error.
void refuse_undefined(JIX_VPTR v) {
  if (v->type != JIX_TYP_UNDEF) return;
  JIX_Deltmp(v);
  bad_item();
}

void restore_variable() {
  JIX_IDENT *name = get_ident();
  if (!name) bad_item();
  JIX_VPTR v = read_var_body();
  if (!v) return;
  refuse_undefined(v);
  check_record_whole(v);
  JIX_FRAME *frame = JIX_CurrentFrame();
  PROBLK *r = frame->routine;
  auto &last = E().last_symbol;
  uint32_t after = 0;
  if (last.routine == r && last.sym_head == r->sym_head && last.free_syms == r->free_syms &&
      last.data_len == r->data_len && std::strcmp(routine_symbol(r, last.symbol)->name->name, name->name) < 0)
    after = last.symbol;
  uint32_t off = routine_lookup_variable_after(name, r, after, 1, 1);
  if (!off) {
    JIX_Deltmp(v);
    JIX_Message(JIX_M_SR_RABORT, MSG_LONGJMP);
  }
  last = {r, off, r->sym_head, r->free_syms, r->data_len};
  JIX_SYMBOL *sym = routine_symbol(r, off);
  if (!sym->common && sym->slot == JIX_SYMBOL_NO_SLOT) JIX_RoutineAllocVarSlot(off, frame->routine);
  JIX_VPTR dst = JIX_VarInfoVptrFromSymbol(sym, frame);
  if (!dst) {
    JIX_Deltmp(v);
    JIX_Message(JIX_M_SR_RABORT, MSG_LONGJMP);
  }
  JIX_VarCopy(v, dst);
  ++E().variables_restored;
  if (E().verbose) JIX_Message(JIX_M_SR_RESTORE, MSG_INFO, "variable", name->name);
}

void restore_sysvar() {
  JIX_IDENT *name = get_ident(Ident::kSystemVariable);
  if (!name) bad_item();
  get_byte();
  UCHAR tflags = get_byte();
  JIX_VPTR v = read_var_body();
  if (!v) return;
  refuse_undefined(v);
  check_record_whole(v);
  JIX_SYSVAR *existing = JIX_SysvarLookup(name);
  if (existing && !sysvar_saved(existing)) {
    if (E().verbose) JIX_Message(JIX_M_SR_SYSVCON, MSG_INFO, name->name);
    JIX_Deltmp(v);
    return;
  }
  struct Free {
    JIX_VPTR v;
    ~Free() { JIX_Deltmp(v); }
  } guard{v};
  JIX_SysvarDefine(name->name, v, (tflags & JIX_VAR_READONLY) ? 1 : 0, nullptr);
  if (E().verbose) JIX_Message(JIX_M_SR_RESTORE, MSG_INFO, "system variable", name->name);
}

void restore_routine() {
  Engine &e = E();
  RecordStream io;
  RoutineHeader h = routine_read_header(io);
  RoutineReadOptions options;
  options.version = e.version;
  // A compressed record may expand to many times its stored length. A damaged
  // offset of the next record cannot make the record longer than the file.
  const int64_t span = std::min<int64_t>(static_cast<int64_t>(e.next - e.rec_start), e.file_size);
  options.budget = span * (e.compressed ? 1100 : 1);
  if (!e.source_path)
    e.source_path =
        JIX_StrConstIntern(e.s->name, static_cast<int32_t>(std::strlen(e.s->name)), 0, MSG_LONGJMP, nullptr);
  options.source_path = e.source_path;
  PROBLK *r = routine_read(h, io, options);
  if (e.verbose)
    JIX_Message(JIX_M_SR_RESTORE, MSG_INFO, (r->flags & JIX_PROBLK_F_FUNCTION) ? "function" : "procedure",
                r->name->name);
}

void restore_heap_header() {
  Engine &e = E();
  uint32_t n = get_ulong();
  if (n > static_cast<uint64_t>(e.file_size) / 4 + 1) bad_item();
  std::vector<JIX_HVID> ids(n);
  for (auto &id : ids) id = get_ulong();
  check_record_whole();
  JIX_HeapVarPreAlloc(n, MSG_LONGJMP);
  for (JIX_HVID id : ids) {
    if (e.hvid_map.count(id)) continue;
    JIX_HEAPVAR *hv = JIX_HeapVarNew(0, nullptr, JIX_HEAPVAR_NEW_COUNT0, MSG_LONGJMP);
    hv->flags |= JIX_HV_STALE;  // the restored mark, cleared by the class's restore step
    e.hvid_map[id] = hv;
  }
}

// A heap variable of a JIX_SAVEFILE object's file: fills the item's heap
// variable (made now when it has none) unless it was restored already.
void savefile_heap_data(JIX_HVID id, uint32_t flags) {
  Engine &e = E();
  auto it = e.sf->heap.find(id);
  if (it == e.sf->heap.end())
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "JIX_SAVEFILE object missing heapvar savefile object item");
  JIX_SAVEFILE_ITEM &item = it->second;
  if (item.restored && item.new_id && JIX_HeapVarHashFind(item.new_id)) return;
  JIX_VPTR v = read_var_body();
  if (!v) return;
  check_record_whole(v);
  JIX_HVID new_id = savefile_heap_id(id);
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(new_id);
  if (!hv) {
    JIX_Deltmp(v);
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "JIX_SAVEFILE expected heap variable not found");
  }
  if (v->type != JIX_TYP_UNDEF || (v->flags & JIX_VAR_NULL))
    JIX_VarCopy(v, &hv->var);
  else
    JIX_Deltmp(v);
  hv->flags = (hv->flags & (JIX_HV_PTR | JIX_HV_OBJ)) | (flags & ~static_cast<uint32_t>(JIX_HV_PTR | JIX_HV_OBJ)) |
              JIX_HV_STALE;
  item.restored = true;
}

void restore_heap_data() {
  Engine &e = E();
  JIX_HVID id = get_ulong();
  auto flags = static_cast<uint32_t>(get_long()) & ~kHeapFlagsDropped;
  if (e.op == JIX_SR_RESTORE_RECORD) {
    savefile_heap_data(id, flags);
    return;
  }
  auto it = e.hvid_map.find(id);
  if (it == e.hvid_map.end() || e.filled.count(id)) bad_item();
  JIX_HEAPVAR *hv = it->second;
  JIX_VPTR v = read_var_body();
  if (!v) return;
  check_record_whole(v);
  if (v->type != JIX_TYP_UNDEF || (v->flags & JIX_VAR_NULL))
    JIX_VarCopy(v, &hv->var);
  else
    JIX_Deltmp(v);
  const bool had_kind = hv->flags & (JIX_HV_PTR | JIX_HV_OBJ);
  // The file's own marks are dropped; every restored heap variable carries
  // the restored mark until its class's restore step clears it.
  hv->flags = (hv->flags & (JIX_HV_PTR | JIX_HV_OBJ)) | flags | JIX_HV_STALE;
  if (!had_kind) JIX_HeapVarUpdateCounts(hv);
  e.filled.insert(id);
  if (hv->flags & JIX_HV_OBJ) e.objects.push_back(hv->hvid);
  if (e.verbose > 1) {
    std::string old_name = JIX_HeapVarName(id, (hv->flags & JIX_HV_PTR) != 0, 0);
    JIX_Message(JIX_M_SR_RESTOREAS, MSG_INFO, "heap variable", old_name.c_str(),
                JIX_HeapVarName(hv->hvid, (hv->flags & JIX_HV_PTR) != 0, 1));
  }
}

// No record where one should be. For a JIX_SAVEFILE object the index saw
// one there: the file may have changed since.
[[noreturn]] void unexpected_record() {
  Engine &e = E();
  if (e.op == JIX_SR_RESTORE_RECORD && JIX_FileModTime(e.sf->file_name.c_str()) != e.sf->file_time)
    JIX_Message(JIX_M_SR_MTIMECNG, MSG_INFO, e.sf->file_name.c_str());
  bad_item();
}

// Reads one record header, which the stream stands at (at: the callers know
// where that is); false at END (or an unfinished record).
bool read_header(int32_t &type, JIX_FILEINT at) {
  Engine &e = E();
  e.rec_start = at;
  uint32_t w[5];
  header_get_words(w, e.promote64 ? 5 : 4);
  type = static_cast<int32_t>(w[0]);
  // 64-bit offsets: high word first; else the low word first.
  const uint64_t next_bits = e.promote64 ? (uint64_t{w[1]} << 32) | w[2] : (uint64_t{w[2]} << 32) | w[1];
  const auto next = static_cast<JIX_FILEINT>(next_bits);
  e.next = next;
  // The END record leads nowhere: one that does is a record whose type was
  // damaged, and the records after it are read.
  if (type == kRecEnd) {
    if (next != 0) unexpected_record();
    return false;
  }
  if (type == kRecUnfinished) {
    JIX_Message(JIX_M_SR_TRUNC, MSG_INFO, e.s->name);
    return false;
  }
  // A record's successor lies after it; anything else would loop. One that
  // lies beyond the end of the file marks a file cut inside this record:
  // its body is read as far as it goes, and the stream reports the end.
  JIX_FILEINT header_len = e.promote64 ? 20 : 16;
  if (next < e.rec_start + header_len) unexpected_record();
  // Routine bodies of format version 7 on are scrambled (their compressed
  // bytes in compressed files of version 9 on).
  const bool scrambled = type == kRecRoutine && e.version >= 7;
  if (scrambled) JIX_SFileSetScramble(e.s, 1, e.seed1, e.seed2);
  if (e.compressed) {
    const int mode = (scrambled && e.version >= 9) ? 2 : 1;
    LocalErrstate es(nullptr);
    if (!JIX_SFileZlibRecordStart(e.s, mode, next - e.rec_start - header_len, MSG_SUPPRESS, es.get()))
      raise(es.get());
    // A record is known whole before any of it is used, where its bytes fit
    // in the buffer: the definitions of its structures are made as they are
    // read, and an index keeps what the start of each record says.
    if (!zlib_record_check(e.s, MSG_SUPPRESS, es.get())) raise(es.get());
  }
  return true;
}

// ---- Indexing for a JIX_SAVEFILE object --------------------------------------------

// Passes over a structure descriptor, entering each full named definition
// as a structure item; the named structures met go to needs.
void scan_struct_desc(std::vector<std::string> &needs) {
  Engine &e = E();
  if (get_long() != 9) bad_item();
  JIX_IDENT *name = get_ident(Ident::kStructure);
  UCHAR flags = get_byte();
  int32_t ntags = get_long();
  get_long();
  if (name) needs.push_back(name->name);
  if (flags & 1) return;
  if (ntags < 1 || ntags > 65535) bad_item();
  std::vector<UCHAR> tag_flags(static_cast<size_t>(ntags));
  for (auto &f : tag_flags) {
    if (get_long() == -1) get_hyper();
    get_byte();
    f = get_byte();
  }
  for (int i = 0; i < ntags; ++i) get_ident();
  for (UCHAR f : tag_flags)
    if (f & kRefsMask) read_array_desc();
  std::vector<std::string> own;
  std::vector<std::string> &inner = name ? own : needs;
  for (UCHAR f : tag_flags)
    if (f & JIX_VAR_STRUCT) scan_struct_desc(inner);
  if (flags & 2) {
    get_ident();
    int32_t n = get_long();
    if (n < 0 || n > 1000) bad_item();
    for (int i = 0; i < n; ++i) get_ident();
    for (int i = 0; i < n; ++i) scan_struct_desc(inner);
  }
  if (name) {
    auto &tree = e.sf->named[kSfStructdef];
    e.sf->made[kSfStructdef] = true;
    if (!tree.count(name->name)) {
      JIX_SAVEFILE_ITEM item;
      item.offset = e.rec_start;
      item.names.assign(own.begin(), own.end());
      tree.emplace(name->name, std::move(item));
    }
  }
}

// The start of a variable body: type, flags, shape and structure.
void scan_var_header(JIX_SAVEFILE_ITEM &item) {
  item.type = get_byte();
  item.flags = get_byte();
  if (item.flags & kRefsMask) {
    ArrayDesc d = read_array_desc();
    item.n_dim = d.n_dim;
    for (int i = 0; i < d.n_dim; ++i) item.dim[i] = d.dim[i];
  }
  if (item.flags & JIX_VAR_STRUCT) {
    std::vector<std::string> needs;
    scan_struct_desc(needs);
    if (!needs.empty()) item.struct_name = needs.front();
    item.names.assign(needs.begin(), needs.end());
  }
}

void add_item(int kind, const std::string &key, JIX_SAVEFILE_ITEM item) {
  Engine &e = E();
  e.sf->made[static_cast<size_t>(kind)] = true;
  auto &tree = e.sf->named[static_cast<size_t>(kind)];
  // A second item of one kind and name is refused; the first stays.
  if (!tree.emplace(key, std::move(item)).second) bad_item();
}

// The text of a descriptor read from the file, which it then frees.
std::string take_text(JIX_STRING &text) {
  std::string t = text.slen > 0 ? std::string(text.s, static_cast<size_t>(text.slen)) : "";
  JIX_StrDelete(&text, 1);
  return t;
}

void index_record(int32_t type) {
  Engine &e = E();
  JIX_SAVEFILE_STATE &sf = *e.sf;
  JIX_SAVEFILE_ITEM item;
  item.offset = e.rec_start;
  switch (type) {
    case kRecCommon: {
      int16_t n = get_short();
      JIX_IDENT *name = get_ident(Ident::kCommonBlock);
      if (!name || n < 0) bad_item();
      for (int i = 0; i < n; ++i) {
        JIX_IDENT *v = get_ident();
        item.names.push_back(v ? v->name : "");
      }
      add_item(kSfCommon, name->name, std::move(item));
      break;
    }
    case kRecVariable: {
      JIX_IDENT *name = get_ident();
      if (!name) bad_item();
      scan_var_header(item);
      add_item(kSfVariable, name->name, std::move(item));
      break;
    }
    case kRecSysvar: {
      JIX_IDENT *name = get_ident(Ident::kSystemVariable);
      if (!name) bad_item();
      get_byte();
      get_byte();
      scan_var_header(item);
      JIX_SYSVAR *existing = JIX_SysvarLookup(name);
      if (!existing || sysvar_saved(existing)) add_item(kSfSysvar, name->name, std::move(item));
      break;
    }
    case kRecRoutine: {
      RecordStream io;
      RoutineHeader h = routine_read_header(io);
      add_item((h.flags & JIX_PROBLK_F_FUNCTION) ? kSfFunction : kSfProcedure, h.name->name, std::move(item));
      break;
    }
    case kRecHeapData: {
      JIX_HVID id = get_ulong();
      auto flags = static_cast<uint32_t>(get_long());
      scan_var_header(item);
      if (flags & JIX_HV_PTR)
        ++sf.pointer_count;
      else
        item.object = (flags & JIX_HV_OBJ) != 0;
      sf.made[kSfHeap] = true;
      if (!sf.heap.emplace(id, std::move(item)).second) bad_item();
      break;
    }
    case kRecTimestamp: {
      for (int i = 0; i < 256; ++i) get_long();
      sf.date = get_text(kInfoLimit);
      sf.user = get_text(kInfoLimit);
      sf.host = get_text(kInfoLimit);
      sr_seeds(sf.date.c_str(), sf.user.c_str(), sf.host.c_str(), &e.seed1, &e.seed2);
      break;
    }
    case kRecVersion:
      e.version = get_long();
      sf.arch = get_text(kInfoLimit);
      sf.os = get_text(kInfoLimit);
      sf.release = get_text(kInfoLimit);
      break;
    case kRecDescription: {
      JIX_STRING text = get_string();
      sf.description = take_text(text);
      JIX_StrDelete(&text, 1);
      break;
    }
    case kRecPromote64: e.promote64 = true; break;
    case kRecNotice:
    case kRecHeapHeader: break;
    case kRecReserved: JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "unimplemented RESTORE function"); break;
    case kRecOldRoutine: JIX_Message(JIX_M_SR_PRO_BADVER, MSG_LONGJMP); break;
    default: bad_item();
  }
}

void restore_record(int32_t type, JIX_SR_REQUEST *req) {
  Engine &e = E();
  switch (type) {
    case kRecCommon: restore_common(); break;
    case kRecVariable: restore_variable(); break;
    case kRecSysvar: restore_sysvar(); break;
    case kRecReserved: JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "unimplemented RESTORE function"); break;
    case kRecTimestamp: {
      for (int i = 0; i < 256; ++i) get_long();
      std::string date = get_text(kInfoLimit), user = get_text(kInfoLimit), host = get_text(kInfoLimit);
      check_record_whole();
      sr_seeds(date.c_str(), user.c_str(), host.c_str(), &e.seed1, &e.seed2);
      if (e.verbose) JIX_Message(JIX_M_SR_READINFO, MSG_INFO, user.c_str(), host.c_str(), date.c_str());
      break;
    }
    case kRecOldRoutine: JIX_Message(JIX_M_SR_PRO_BADVER, MSG_LONGJMP); break;
    case kRecRoutine: restore_routine(); break;
    case kRecVersion: {
      const int32_t version = get_long();
      std::string arch = get_text(kInfoLimit), os = get_text(kInfoLimit), release = get_text(kInfoLimit);
      check_record_whole();
      e.version = version;
      if (e.verbose) JIX_Message(JIX_M_SR_READJIXINFO, MSG_INFO, "JIX", release.c_str(), os.c_str(), arch.c_str());
      break;
    }
    case kRecHeapHeader: restore_heap_header(); break;
    case kRecHeapData: restore_heap_data(); break;
    case kRecPromote64: e.promote64 = true; break;
    case kRecNotice: get_text(kInfoLimit); break;
    case kRecDescription: {
      JIX_STRING text = get_string();
      try {
        check_record_whole();
      } catch (const MessageUnwind &) {
        JIX_StrDelete(&text, 1);
        throw;
      }
      if (e.verbose) JIX_Message(JIX_M_SR_USERDESC, MSG_INFO, text.slen ? text.s : "");
      if (req->description_out) {
        JIX_VPTR d = JIX_Gettmp();
        d->type = JIX_TYP_STRING;
        d->value.str = text;
        if (text.slen) d->flags |= JIX_VAR_DYNAMIC;
        JIX_VarCopy(d, req->description_out);
      } else {
        JIX_StrDelete(&text, 1);
      }
      break;
    }
    default: unexpected_record();
  }
}

// Ends the reading of a record: with drain its zlib stream is read to its
// end (a damaged record unwinds), without it the stream is left where it
// stands (a record given up, or one only indexed).
void end_record_read(bool drain) {
  Engine &e = E();
  bool whole = true;
  LocalErrstate es(nullptr);
  if (e.compressed) whole = JIX_SFileZlibRecordEnd(e.s, drain ? 1 : 0, MSG_SUPPRESS, es.get()) != 0;
  JIX_SFileSetScramble(e.s, 0, 0, 0);
  if (drain && !whole) raise(es.get());
}

// ---- Opening -------------------------------------------------------------------------

constexpr size_t kPathRoom = 1025;  // a path the streams take, and its end

// A file written (access with New) is written beside the file it replaces,
// which stays as it was until the whole new file is written.
int open_unit(const char *name, int access, int flags, int action) {
  JIX_FILE_OPEN_ARGS args{};
  args.access = access;
  args.flags = flags;
  args.expand_type = 1;
  args.get_lun = 1;
  // Records are read and written in few system calls, their headers
  // filled in while they wait in the buffer (a compressed stream's buffer
  // also holds a record whole for its check).
  args.bufsize = kStreamBuffer;
  LocalErrstate es(nullptr);
  const uint32_t options = (access & JIX_FILE_ACCESS_NEW) ? kSFileOptReplace : 0;
  int unit = unit_open(name, &args, options, MSG_SUPPRESS, es.get());
  if (unit < 0 || unit == JIX_FILE_UNIT_NONE) {
    // The unit is the engine's, none the user opened: a file that cannot be
    // opened is named alone.
    if (const JIX_ERRSTATE *e = es.get(); e->global_code == JIX_M_CNTOPNFIL) {
      char path[kPathRoom];
      JIX_StrBase_strbcopy(path, name, sizeof path);
      JIX_FilePathExpand(path, MSG_SUPPRESS);
      char file[JIX_MSG_FILENAME_LEN];
      JIX_MessageFileName(JIX_M_CNTOPNFIL, JIX_MSG_FILE_NOUNIT, path, file);
      JIX_MessageSyscode2(JIX_M_CNTOPNFIL, e->sys_code_type, e->sys_code, action, nullptr, file);
      return -1;
    }
    JIX_MessageThrowErrstate(action, es.get());
    return -1;
  }
  return unit;
}

// Closes the engine's unit; a file being written is dropped (the file it
// would have replaced stays).
void close_unit(int unit) {
  if (unit <= 0) return;
  if (JIX_FILE_UNIT *u = unit_record(unit); u && u->stream) sfile_abandon(u->stream);
  JIX_ERRSTATE es{};
  JIX_FileCloseUnit(unit, JIX_FILE_CLOSE_FORCE | JIX_FILE_CLOSE_RELEASE, nullptr, MSG_SUPPRESS, &es);
}

// Closes the unit of a SAVE that wrote all its records: its last bytes
// written and the new file put in place of the old. A failure is reported
// once, with the action, and nothing is replaced.
void finish_save_unit(int unit, int action) {
  JIX_SFILE *s = unit_record(unit)->stream;
  LocalErrstate es(nullptr);
  if (!JIX_SFileFlush(s, MSG_SUPPRESS, es.get())) {
    close_unit(unit);
    JIX_MessageThrowErrstate(action, es.get());
    return;
  }
  if (!JIX_FileCloseUnit(unit, JIX_FILE_CLOSE_RELEASE, nullptr, MSG_SUPPRESS, es.get()) || es.has_error())
    JIX_MessageThrowErrstate(action, es.get());
}

const char *signature_name(uint32_t sig) {
  switch (sig) {
    case kSaveSignature: return "Portable (XDR)";
    case kSaveSignatureCompressed: return "Portable (XDR) compressed";
    case 0x53520005u: return "VMS only";
    case 0x03003CD9u:
    case 0x21000300u: return "Version 1";
    default: return "<unknown>";
  }
}

// Operation 3: the one record at the request's offset, read as RESTORE
// reads it, on the unit the object keeps open.
void restore_one(JIX_SR_REQUEST *req) {
  Engine &e = E();
  JIX_SAVEFILE_STATE &sf = *e.sf;
  JIX_FILE_UNIT *u = sf.unit > 0 ? unit_record(sf.unit) : nullptr;
  if (!u || !u->stream) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "JIX_SAVEFILE object lacks open save file");
  e.unit = sf.unit;
  e.s = u->stream;
  e.compressed = (u->flags & JIX_FILE_F_COMPRESS) != 0;
  e.version = sf.version;
  e.relaxed = sf.relaxed;
  e.promote64 = sf.promote64;
  e.seed1 = sf.seed1;
  e.seed2 = sf.seed2;
  e.file_size = JIX_FileUnitSize(e.unit);
  e.struct_only = req->struct_only;
  seek(req->record_offset);
  try {
    int32_t type;
    if (read_header(type, req->record_offset)) restore_record(type, req);
  } catch (const MessageUnwind &) {
    end_record_read(false);
    throw;
  } catch (const RestoreInterrupted &) {
    // Nothing of the record is kept; the interpreter stops at the next
    // statement.
  }
  end_record_read(false);
}

}  // namespace

void sr_seeds(const char *date, const char *user, const char *host, int32_t *seed1, int32_t *seed2) {
  uint32_t h1 = 2166136261u, h2 = 0x9E3779B9u;
  for (const char *text : {date, user, host}) {
    for (const char *p = text; *p; ++p) {
      h1 = (h1 ^ static_cast<UCHAR>(*p)) * 16777619u;
      h2 = (h2 ^ static_cast<UCHAR>(*p)) * 0x01000193u + 0x7F4A7C15u;
    }
    h1 = (h1 ^ 0xFF) * 16777619u;
  }
  *seed1 = static_cast<int32_t>(h1 & 0x7FFFFFFF);
  *seed2 = static_cast<int32_t>(h2 & 0x7FFFFFFF);
}

}  // namespace jix

using namespace jix;

extern "C" void JIX_SRExec(JIX_SR_REQUEST *req) {
  Engine engine;
  Engine *outer = g_sr;
  g_sr = &engine;
  struct Restore {
    Engine *outer;
    ~Restore() { g_sr = outer; }
  } restore_outer{outer};
  Engine &e = engine;
  e.op = req->operation;
  e.reading = e.op != JIX_SR_SAVE;
  e.verbose = req->verbose;
  e.relaxed = req->relaxed != 0;
  e.no_compile = req->no_compile != 0;
  const int action = req->long_jump ? MSG_LONGJMP : MSG_RET;
  const int file_action = req->long_jump ? MSG_IO_LONGJMP : MSG_RET;
  if (e.op < JIX_SR_SAVE || e.op > JIX_SR_RESTORE_RECORD) {
    JIX_Message(JIX_M_INTERR, action, "unexpected op in JIX_SRExec()");
    return;
  }
  if (e.op >= JIX_SR_INDEX_FILE) {
    e.sf = savefile_state(req->object);
    if (!e.sf) {
      JIX_Message(JIX_M_INTERR, action, "JIX_Savefile object lacks internal state");
      return;
    }
  }
  if (e.op == JIX_SR_RESTORE_RECORD) {
    try {
      restore_one(req);
    } catch (const MessageUnwind &) {
      if (req->long_jump) throw;
    }
    return;
  }
  std::string name = req->file_name && *req->file_name ? req->file_name : "jixsave.dat";
  int what = req->what;
  if (!e.reading) {
    if ((what & kSaveRoutines) && (what & ~kSaveRoutines)) {
      JIX_Message(JIX_M_KEYWORD_CONFLICT, action);
      return;
    }
    if (what == 0 && req->argc == 0) what = kSaveVariables;
    req->what = what;
    e.compressed = req->compress != 0;
    e.ignore_nosave = req->ignore_nosave != 0;
  }
  if (e.reading && req->restored_objects) {
    JIX_HVID zero = 0;
    JIX_StoreScalar(req->restored_objects, JIX_TYP_OBJREF, &zero);
  }
  if (e.reading && req->description_out) {
    JIX_VPTR empty = JIX_StrToSTRING("");
    JIX_VarCopy(empty, req->description_out);
  }

  const int base_flags = JIX_FILE_F_XDR | JIX_FILE_F_SR;
  e.unit = e.reading ? open_unit(name.c_str(), JIX_FILE_ACCESS_R, base_flags, file_action)
                     : open_unit(name.c_str(), JIX_FILE_ACCESS_R | JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW,
                                 base_flags | (e.compressed ? JIX_FILE_F_COMPRESS : 0), file_action);
  if (e.unit < 0) return;
  e.s = unit_record(e.unit)->stream;

  bool failed = false;
  MessageUnwind caught{};
  try {
    if (e.reading) {
      // Records are found by their offsets: a file that cannot be sought
      // (a pipe, a FIFO) is refused here, as SAVE refuses one, rather than
      // read as a damaged file.
      seek(0);
      e.file_size = JIX_FileUnitSize(e.unit);
      uint32_t sig = 0;
      LocalErrstate es(nullptr);
      if (!jix_sfile_xdr_plain[JIX_TYP_ULONG](e.s, &sig, MSG_SUPPRESS, es.get())) sig = 0;
      if (sig != kSaveSignature && sig != kSaveSignatureCompressed) {
        int code = (sig == 0x53520005u || sig == 0x03003CD9u || sig == 0x21000300u) ? JIX_M_SR_VMSONLYFILE
                   : (sig >> 16) == 0x5352u                                         ? JIX_M_SR_BADVERSION
                                                                                    : JIX_M_SR_BADSAVFIL;
        if (sig == 0x03003CD9u || sig == 0x21000300u) code = JIX_M_SR_VMSONLYFILE;
        std::string shown = e.s->name;
        close_unit(e.unit);
        JIX_Message(code, action, shown.c_str());
        return;
      }
      if (sig == kSaveSignatureCompressed) {
        close_unit(e.unit);
        e.unit = open_unit(name.c_str(), JIX_FILE_ACCESS_R, base_flags | JIX_FILE_F_COMPRESS, file_action);
        if (e.unit < 0) return;
        e.s = unit_record(e.unit)->stream;
        e.compressed = true;
        uint32_t again = 0;
        if (!JIX_SFileXdrLongRaw(e.s, &again, MSG_SUPPRESS, es.get())) raise(es.get());
      }
      if (e.verbose) JIX_Message(JIX_M_SR_TYPE, MSG_INFO, signature_name(sig));
      if (e.sf) {
        e.sf->file_type = signature_name(sig);
        e.sf->file_name = name;
      }
    } else {
      uint32_t sig = e.compressed ? kSaveSignatureCompressed : kSaveSignature;
      LocalErrstate es(nullptr);
      int ok = e.compressed ? JIX_SFileXdrLongRaw(e.s, &sig, MSG_SUPPRESS, es.get())
                            : jix_sfile_xdr_plain[JIX_TYP_ULONG](e.s, &sig, MSG_SUPPRESS, es.get());
      if (!ok) raise(es.get());
      if (e.verbose) JIX_Message(JIX_M_SR_TYPE, MSG_INFO, signature_name(sig));
    }
    e.next = tell();
  } catch (const MessageUnwind &) {
    close_unit(e.unit);
    if (req->long_jump) throw;
    return;
  }

  if (!e.reading) {
    try {
      save_body(req);
    } catch (const MessageUnwind &u) {
      failed = true;
      caught = u;
    } catch (const SaveInterrupted &) {
      close_unit(e.unit);
      return;
    }
  } else {
    int errors = 0;
    JIX_FILEINT last_bad = -1;
    bool interrupted = false;
    for (;;) {
      bool at_end = false;
      try {
        for (;;) {
          int32_t type;
          // An interrupt ends a RESTORE between records: what is restored
          // stays, the interpreter stops at the next statement.
          if (e.op != JIX_SR_INDEX_FILE && interrupt_pending()) {
            interrupted = at_end = true;
            break;
          }
          if (!read_header(type, e.next)) {
            at_end = true;
            break;
          }
          if (e.op == JIX_SR_INDEX_FILE) {
            index_record(type);
            end_record_read(false);
          } else {
            restore_record(type, req);
            check_record_whole();
            end_record_read(true);
          }
          seek(e.next);
        }
      } catch (const MessageUnwind &u) {
        failed = true;
        caught = u;
      } catch (const RestoreInterrupted &) {
        interrupted = at_end = true;
      }
      if (at_end) {
        failed = false;
        break;
      }
      // Recovery: go on with the next record, unless this one failed before,
      // too many did, or the file ends.
      JIX_FILEINT bad = e.rec_start;
      end_record_read(false);
      // A file cut while it is read ends where it now ends: its size is
      // asked again, so that the cut is reported once.
      e.file_size = JIX_FileUnitSize(e.unit);
      if (bad == last_bad || errors >= 30 || e.next <= bad || e.next >= e.file_size) break;
      last_bad = bad;
      ++errors;
      try {
        seek(e.next);
      } catch (const MessageUnwind &u) {
        caught = u;
        break;
      }
    }
    if (req->restored_objects && !e.objects.empty()) {
      JIX_VPTR objs;
      auto *ids = reinterpret_cast<JIX_HVID *>(
          JIX_MakeTempVector(JIX_TYP_OBJREF, static_cast<JIX_MEMINT>(e.objects.size()), JIX_ARR_FILL_ZERO, &objs));
      for (size_t i = 0; i < e.objects.size(); ++i) ids[i] = e.objects[i];
      JIX_HeapIncrRefCount(ids, static_cast<JIX_MEMINT>(e.objects.size()));
      JIX_VarCopy(objs, req->restored_objects);
    }
    for (auto &[old_id, hv] : e.hvid_map)
      if (!e.filled.count(old_id)) JIX_HeapVarDelete(hv->hvid, nullptr, 0);
    if (interrupted && e.op == JIX_SR_RESTORE) {
      const int n = e.variables_restored;
      const std::string text = "Interrupted after restoring " + std::to_string(n) +
                               (n == 1 ? " variable." : " variables.");
      JIX_Message(JIX_M_NAMED_GENERIC, MSG_INFO, text.c_str());
    }
  }
  if (e.op == JIX_SR_INDEX_FILE && !failed) {
    // The unit stays open, and may not be closed, for the object's life.
    JIX_SAVEFILE_STATE &sf = *e.sf;
    JIX_FileSetClose(e.unit, 0);
    sf.unit = e.unit;
    sf.version = e.version;
    sf.relaxed = e.relaxed;
    sf.promote64 = e.promote64;
    sf.seed1 = e.seed1;
    sf.seed2 = e.seed2;
    sf.file_time = JIX_FileModTime(name.c_str());
    return;
  }
  if (!e.reading && !failed) {
    finish_save_unit(e.unit, file_action);
    return;
  }
  close_unit(e.unit);
  if (failed && req->long_jump) throw caught;
}

// ---- The procedures ------------------------------------------------------------------------

namespace jix {
namespace {

struct SaveKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG all, common, compress;
  int desc_given;
  JIX_STRING description;
  int file_given;
  JIX_STRING filename;
  JIX_LONG ignore_nosave, routines, sysvars, variables, verbose, xdr;
};
const JIX_KW_ITEM kSaveKw[] = {
    {"ALL", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SaveKw, all)},
    {"COMMON", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SaveKw, common)},
    {"COMPRESS", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SaveKw, compress)},
    {"DESCRIPTION", JIX_TYP_STRING, 1, JIX_KW_ZERO, JIX_KW_OFFSET(SaveKw, desc_given),
     JIX_KW_OFFSET(SaveKw, description)},
    {"FILENAME", JIX_TYP_STRING, 1, JIX_KW_ZERO, JIX_KW_OFFSET(SaveKw, file_given), JIX_KW_OFFSET(SaveKw, filename)},
    {"IGNORE_NOSAVE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SaveKw, ignore_nosave)},
    {"ROUTINES", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SaveKw, routines)},
    {"SYSTEM_VARIABLES", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SaveKw, sysvars)},
    {"VARIABLES", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SaveKw, variables)},
    {"VERBOSE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SaveKw, verbose)},
    {"XDR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SaveKw, xdr)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

struct RestoreKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR description;
  int file_given;
  JIX_STRING filename;
  JIX_LONG no_compile, relaxed;
  JIX_VPTR restored_objects;
  JIX_LONG verbose;
};
const JIX_KW_ITEM kRestoreKw[] = {
    {"DESCRIPTION", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(RestoreKw, description)},
    {"FILENAME", JIX_TYP_STRING, 1, JIX_KW_ZERO, JIX_KW_OFFSET(RestoreKw, file_given),
     JIX_KW_OFFSET(RestoreKw, filename)},
    {"NO_COMPILE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(RestoreKw, no_compile)},
    {"RELAXED_STRUCTURE_ASSIGNMENT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(RestoreKw, relaxed)},
    {"RESTORED_OBJECTS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(RestoreKw, restored_objects)},
    {"VERBOSE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(RestoreKw, verbose)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

}  // namespace

void sr_save(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<SaveKw> k;
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc) + 1);
  int n = JIX_KWProcessByOffset(argc, argv, argk, kSaveKw, plain.data(), 1, &k.kw);
  JIX_SR_REQUEST req{};
  req.operation = JIX_SR_SAVE;
  std::string file = k.kw.file_given ? string_text(k.kw.filename) : "";
  req.file_name = file.c_str();
  req.long_jump = 1;
  req.verbose = k.kw.verbose;
  req.what = (k.kw.common ? kSaveCommon : 0) | (k.kw.variables ? kSaveVariables : 0) |
             (k.kw.sysvars ? kSaveSysvars : 0) | (k.kw.routines ? kSaveRoutines : 0) |
             (k.kw.all ? kSaveCommon | kSaveVariables | kSaveSysvars : 0);
  if (k.kw.desc_given) req.description = k.kw.description;
  req.compress = k.kw.compress;
  req.ignore_nosave = k.kw.ignore_nosave;
  req.argc = n;
  req.argv = plain.data();
  JIX_SRExec(&req);
}

void sr_restore(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<RestoreKw> k;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  int n = JIX_KWProcessByOffset(argc, argv, argk, kRestoreKw, plain, 1, &k.kw);
  std::string file;
  if (n > 0) {
    JIX_VPTR f = plain[0];
    if (f->type != JIX_TYP_STRING || (f->flags & JIX_VAR_NOSCALAR_MASK)) JIX_MessageVE_REQSTR(f, MSG_LONGJMP);
    file = string_text(f->value.str);
  } else if (k.kw.file_given) {
    file = string_text(k.kw.filename);
  }
  JIX_SR_REQUEST req{};
  req.operation = JIX_SR_RESTORE;
  req.file_name = file.c_str();
  req.long_jump = 1;
  req.verbose = k.kw.verbose;
  req.relaxed = k.kw.relaxed;
  req.no_compile = k.kw.no_compile;
  req.restored_objects = k.kw.restored_objects;
  req.description_out = k.kw.description;
  JIX_SRExec(&req);
}

}  // namespace jix
