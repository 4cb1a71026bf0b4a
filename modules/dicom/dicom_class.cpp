// The JIXffDICOM class: INIT and READ fill the object's element list, the
// GET methods select records of it, DUMPELEMENTS prints it; and the module's
// load.
#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dicom_module.hpp"
#include "runtime/strings/string_text.hpp"

namespace jixdicom {

// Keeps a DICOM file's elements as an array of records in a heap variable owned by the object, and
// answers the GET methods by filtering that array. INIT and READ go through read_into, which has
// FFDicomReadFile build the list and store_list attach it to the instance; RESET, CLEANUP and a
// new READ take it down with FFDicomFreeList. The GET methods turn their arguments into a
// Selection, which FFDicomSelect applies to each record. Methods reach their instance through
// find_self and the offsets in g_inst and g_element, so load must have filled these before a
// method runs.
jixmod::MessageBlock g_block;

namespace {

// A bit in the heap variable's flags. find_self clears it when it sees it, so the stored handle is
// zeroed once per mark.
constexpr uint32_t kRestoredMark = 0x10;

// The single entry has index 0 and so is raised with code 0; its text is whatever string the
// caller passes.
JIX_MSG_ENTRY g_entries[] = {
    {const_cast<char *>("JIX_M_DICOM_ERROR"), const_cast<char *>("%N%s")},
};

// Offsets of the instance tags from JIXFFDICOM_TOP.
struct InstanceLayout {
  // load fills this by position, so the order of the members must match the initialiser there.
  JIX_MEMINT version, flags, elements, preamble, handle;
} g_inst;

// A view of the object's data, not a copy: base points at the JIXFFDICOM_TOP tag and the accessors
// return references into the heap variable, so assignments change the object at once, even through
// a const Instance. It is usable only while that heap variable exists. The type each accessor
// casts to must match the tag's type in load.
struct Instance {
  char *base;
  JIX_HEAPVAR *hv;
  JIX_INT &version() const { return *reinterpret_cast<JIX_INT *>(base + g_inst.version); }
  JIX_INT &flags() const { return *reinterpret_cast<JIX_INT *>(base + g_inst.flags); }
  JIX_HVID &elements() const { return *reinterpret_cast<JIX_HVID *>(base + g_inst.elements); }
  unsigned char *preamble() const { return reinterpret_cast<unsigned char *>(base + g_inst.preamble); }
  JIX_LONG64 &handle() const { return *reinterpret_cast<JIX_LONG64 *>(base + g_inst.handle); }
};

// Resolves SELF to its instance data. Anything but a scalar object reference becomes identifier 0
// and takes the same error as an object that has gone; that message raises, so hv is not null
// below it.
Instance find_self(JIX_VPTR self, bool init) {
  JIX_HVID id = self->type == JIX_TYP_OBJREF && !(self->flags & JIX_VAR_ARRAY) ? self->value.hvid : 0;
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  if (!hv) JIX_Message(JIX_M_OBJREF_BAD, MSG_LONGJMP, JIX_HeapVarName(id, 0, 1));
  // Looked up in the object's own structure at each call, because a subclass may place other tags
  // ahead of the included JIXFFDICOM part. The offsets in g_inst count from this tag and hold
  // wherever it lies.
  JIX_MEMINT top = JIX_StructTagInfoByName(hv->var.value.s.sdef, "JIXFFDICOM_TOP", MSG_LONGJMP, nullptr);
  Instance in{reinterpret_cast<char *>(hv->var.value.s.arr->data) + top, hv};
  // A handle value is meaningless in a new instance or one carrying the mark, so it is zeroed
  // before a method can see it.
  if (init || (hv->flags & kRestoredMark)) {
    hv->flags &= ~kRestoredMark;
    in.handle() = 0;
  }
  return in;
}

// The list's heap variable's array, or null when there is none.
JIX_ARRAY *list_of(const Instance &in) {
  if (!in.elements()) return nullptr;
  // The identifier may outlive its variable, and the variable may hold something other than a
  // structure; both count as no list.
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(in.elements());
  if (!hv || !(hv->var.flags & JIX_VAR_STRUCT)) return nullptr;
  return hv->var.value.s.arr;
}

// The record size comes from the array itself. The index is not checked: callers keep it in 0 to
// n_elts - 1.
char *rec(JIX_ARRAY *a, JIX_MEMINT i) { return reinterpret_cast<char *>(a->data) + i * a->elt_len; }
JIX_LONG lfield(const char *r, JIX_MEMINT off) { return *reinterpret_cast<const JIX_LONG *>(r + off); }
const JIX_STRING &sfield(const char *r, JIX_MEMINT off) { return *reinterpret_cast<const JIX_STRING *>(r + off); }
JIX_HVID vfield(const char *r) { return *reinterpret_cast<const JIX_HVID *>(r + g_element.value); }
using jix::string_text;

// Deletes the value variables before the list, since their identifiers are stored in its records.
// A value that is already gone is skipped. Pointers given out by GETVALUE with NO_COPY refer to
// these same variables and dangle afterwards; the copies it gives out otherwise live on.
void FFDicomFreeList(const Instance &in) {
  if (JIX_ARRAY *a = list_of(in)) {
    for (JIX_MEMINT i = 0; i < a->n_elts; ++i) {
      JIX_HVID v = vfield(rec(a, i));
      if (v && JIX_HeapVarHashFind(v)) JIX_HeapVarDelete(v, nullptr, 0);
    }
    JIX_HeapVarDelete(in.elements(), nullptr, 0);
  }
  // Cleared even when no list was found, so a stale identifier does not stay in the object.
  in.elements() = 0;
}

// Takes over list: the temporary goes back to the pool whether or not the heap variable could be
// made, so the caller must not touch it again. The old identifier is overwritten without being
// freed, which is why dicom_read calls FFDicomFreeList first. Reference counting is off, so the
// list stays until it is deleted explicitly.
void store_list(const Instance &in, JIX_VPTR list) {
  JIX_HEAPVAR *hv = nullptr;
  try {
    hv = JIX_HeapVarNew(JIX_TYP_PTR, list, JIX_HEAPVAR_NEW_STEAL | JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP);
  } catch (...) {
    JIX_Deltmp(list);
    throw;
  }
  JIX_Deltmp(list);
  in.elements() = hv ? hv->hvid : 0;
}

std::string string_value(JIX_VPTR v) {
  // conv owns a variable only when the conversion made a new one; a string argument comes back as
  // v itself and must not be released here.
  jixmod::Temp conv = jixmod::Temp::if_temp(JIX_VarTypeConvert(v, JIX_TYP_STRING), v);
  JIX_VPTR s = conv.get() ? conv.get() : v;
  if (s->flags & JIX_VAR_ARRAY) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
  // Returns a copy of the text, because conv is released on return.
  return string_text(s->value.str);
}

// ---- INIT and READ --------------------------------------------------------------

struct InitKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int debug_given, verbose_given, endian_given;
  JIX_LONG debug, verbose, endian;
};
// This table and kReadKw fill the same record. Keywords zeroes it first, so the fields a table
// does not name read as not given.
const JIX_KW_ITEM kInitKw[] = {
    {"DEBUG", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(InitKw, debug_given), JIX_KW_OFFSET(InitKw, debug)},
    {"VERBOSE", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(InitKw, verbose_given), JIX_KW_OFFSET(InitKw, verbose)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};
const JIX_KW_ITEM kReadKw[] = {
    {"ENDIAN", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(InitKw, endian_given), JIX_KW_OFFSET(InitKw, endian)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// Reads the file into the instance, using the debug, verbose and byte-order bits already in flags,
// so these must be set before the call. On failure elements is left as it was, which is 0 for both
// callers.
bool read_into(const Instance &in, JIX_VPTR name) {
  std::string path = string_value(name);
  int f = in.flags();
  JIX_VPTR list = FFDicomReadFile(path.c_str(), in.preamble(), f & 0x1, f & 0x2, f);
  if (!list) return false;
  store_list(in, list);
  return true;
}

JIX_VPTR dicom_init(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<InitKw> kw;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  int n = kw.process(argc, argv, argk, kInitKw, 1, plain);
  Instance in = find_self(plain[0], true);
  in.version() = 1;
  in.flags() = 0;
  in.handle() = 0;
  // The fields are set before any file is read, since read_into uses flags and a failed read
  // leaves elements as it stands here.
  in.elements() = 0;
  std::memset(in.preamble(), 0, 128);
  if (kw.debug_given && kw.debug) in.flags() |= 0x1;
  if (kw.verbose_given && kw.verbose) in.flags() |= 0x2;
  // n counts SELF, so 2 means that a file name was given.
  if (n > 1) {
    in.flags() |= kImplicitLittle;
    // The result is not passed on: INIT returns 1 even when the file gave no list, and the
    // selecting GET methods then answer -1.
    read_into(in, plain[1]);
  }
  return JIX_GettmpLong(1);
}

JIX_VPTR dicom_read(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<InitKw> kw;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  kw.process(argc, argv, argk, kReadKw, 1, plain);
  Instance in = find_self(plain[0], false);
  // The old list goes before the new file is opened, so after a failed READ the object is empty
  // and does not show the previous file.
  FFDicomFreeList(in);
  std::memset(in.preamble(), 0, 128);
  // ENDIAN 2, 3 and 4 choose the other encodings; 1, any other value and a missing keyword all
  // mean implicit little endian.
  int bit = !kw.endian_given ? kImplicitLittle
            : kw.endian == 2 ? kExplicitLittle
            : kw.endian == 3 ? kImplicitBig
            : kw.endian == 4 ? kExplicitBig
                             : kImplicitLittle;
  // Keeps only the debug and verbose bits given to INIT and replaces the byte order of the last
  // read; otherwise two order bits could be set at once.
  in.flags() = (in.flags() & 0x3) | bit;
  return JIX_GettmpLong(read_into(in, plain[1]) ? 1 : 0);
}

// Empties the object but keeps its version and flags, so a later READ still honours DEBUG and
// VERBOSE from INIT.
void dicom_reset(int, JIX_VPTR argv[], char *) {
  Instance in = find_self(argv[0], false);
  FFDicomFreeList(in);
  std::memset(in.preamble(), 0, 128);
}

void dicom_cleanup(int, JIX_VPTR argv[], char *) { FFDicomFreeList(find_self(argv[0], false)); }

JIX_VPTR dicom_getpreamble(int, JIX_VPTR argv[], char *) {
  Instance in = find_self(argv[0], false);
  JIX_VPTR out = nullptr;
  char *data = JIX_MakeTempVector(JIX_TYP_BYTE, 128, JIX_ARR_FILL_ZERO, &out);
  // Returns a copy, so a later READ or RESET does not change an array the program already holds.
  std::memcpy(data, in.preamble(), 128);
  return out;
}

// ---- Selection -------------------------------------------------------------------

enum class Field { Group, Element, Length, Vr, Description, Value, Reference, Parent, Children };

// Shared by the GET methods and the parent and children queries. The strings belong to the keyword
// processing, so dicom_get copies them into the Selection.
struct SelectKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int reference_given, no_copy_given, nullptr_given, description_given, vr_given, item_given;
  JIX_VPTR reference;
  JIX_LONG no_copy, null_ptr, item;
  JIX_STRING description, vr;
};
// The third column is matched against the Mask of dicom_get: REFERENCE (7) is accepted with masks
// 1, 2 and 4, NO_COPY and NULLPTR only with 2 (GETVALUE), DESCRIPTION and VR only with 4
// (GETREFERENCE).
const JIX_KW_ITEM kSelectKw[] = {
    {"DESCRIPTION", JIX_TYP_STRING, 4, 0, JIX_KW_OFFSET(SelectKw, description_given),
     JIX_KW_OFFSET(SelectKw, description)},
    {"NO_COPY", JIX_TYP_LONG, 2, 0, JIX_KW_OFFSET(SelectKw, no_copy_given), JIX_KW_OFFSET(SelectKw, no_copy)},
    {"NULLPTR", JIX_TYP_LONG, 2, 0, JIX_KW_OFFSET(SelectKw, nullptr_given), JIX_KW_OFFSET(SelectKw, null_ptr)},
    {"REFERENCE", 0, 7, JIX_KW_VIN | JIX_KW_ZERO, JIX_KW_OFFSET(SelectKw, reference_given),
     JIX_KW_OFFSET(SelectKw, reference)},
    {"VR", JIX_TYP_STRING, 4, 0, JIX_KW_OFFSET(SelectKw, vr_given), JIX_KW_OFFSET(SelectKw, vr)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};
const JIX_KW_ITEM kItemKw[] = {
    {"ITEM", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(SelectKw, item_given), JIX_KW_OFFSET(SelectKw, item)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// The tests to apply. A value counts only when its given flag is set, so group 0 can be asked for
// and differs from no group at all.
struct Selection {
  bool group_given = false, element_given = false, refs_given = false, item = false, no_copy = false;
  JIX_LONG group = 0, element = 0;
  std::vector<JIX_LONG> refs;
  bool description_given = false, vr_given = false;
  std::string description, vr;
};

// Copies the values out, since the converted variable is released on return.
std::vector<JIX_LONG> longs_of(JIX_VPTR v) {
  jixmod::Temp conv = jixmod::Temp::if_temp(JIX_VarTypeConvert(v, JIX_TYP_LONG), v);
  JIX_VPTR l = conv.get() ? conv.get() : v;
  JIX_MEMINT n = 0;
  char *data = nullptr;
  JIX_VarGetData(l, &n, &data, 0);
  const auto *p = reinterpret_cast<const JIX_LONG *>(data);
  return std::vector<JIX_LONG>(p, p + n);
}

JIX_LONG scalar_long(JIX_VPTR v) {
  if (v->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
  return JIX_LongScalar(v);
}

std::string upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 would be where char is signed.
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Collects the indices of the records that pass every given test, then builds one result element
// per index. A record's index is its reference, the number GETREFERENCE returns and the other
// methods accept. Results follow record order, not the order asked for: references [7, 3, 3] give
// two elements, first for record 3, then for record 7.
JIX_VPTR FFDicomSelect(const Instance &in, const Selection &s, Field field) {
  JIX_ARRAY *a = list_of(in);
  // No list and no match both give the scalar LONG -1, even where the field would be strings or
  // pointers, so callers can tell this from a result array.
  if (!a) return JIX_GettmpLong(-1);
  const ElementLayout &L = g_element;
  std::string want_d = upper(s.description), want_vr = upper(s.vr);
  std::vector<JIX_MEMINT> picked;
  for (JIX_MEMINT i = 0; i < a->n_elts; ++i) {
    const char *r = rec(a, i);
    if (s.group_given && lfield(r, L.group) != s.group) continue;
    if (s.element_given && lfield(r, L.element) != s.element) continue;
    if (s.refs_given) {
      // For children the reference names the parent, so it is compared with the record's stored
      // ITEM or SEQUENCE index; for the other fields it names the record itself.
      if (field == Field::Children) {
        if (s.refs.empty() || lfield(r, s.item ? L.item : L.sequence) != s.refs[0]) continue;
      } else if (std::find(s.refs.begin(), s.refs.end(), static_cast<JIX_LONG>(i)) == s.refs.end()) {
        continue;
      }
    }
    // The description matches on any part, the VR only as a whole, both without regard to case:
    // "name" finds "Patient's Name", while "s" does not find "SH".
    if (s.description_given && upper(string_text(sfield(r, L.description))).find(want_d) == std::string::npos)
      continue;
    if (s.vr_given && upper(string_text(sfield(r, L.vr))) != want_vr) continue;
    picked.push_back(i);
  }
  if (picked.empty()) return JIX_GettmpLong(-1);
  JIX_MEMINT n = static_cast<JIX_MEMINT>(picked.size());
  JIX_VPTR out = nullptr;
  int type = field == Field::Vr || field == Field::Description ? JIX_TYP_STRING
             : field == Field::Value                           ? JIX_TYP_PTR
                                                               : JIX_TYP_LONG;
  char *data = JIX_MakeTempVector(type, n, JIX_ARR_FILL_ZERO, &out);
  // Owns the result while it is filled, so an error from a string store or a value copy releases
  // it; release() hands it to the caller at the end.
  jixmod::Temp hold(out);
  for (JIX_MEMINT k = 0; k < n; ++k) {
    const char *r = rec(a, picked[k]);
    switch (field) {
      case Field::Group: reinterpret_cast<JIX_LONG *>(data)[k] = lfield(r, L.group); break;
      case Field::Element: reinterpret_cast<JIX_LONG *>(data)[k] = lfield(r, L.element); break;
      case Field::Length: reinterpret_cast<JIX_LONG *>(data)[k] = lfield(r, L.length); break;
      case Field::Reference:
      case Field::Children: reinterpret_cast<JIX_LONG *>(data)[k] = static_cast<JIX_LONG>(picked[k]); break;
      case Field::Parent: reinterpret_cast<JIX_LONG *>(data)[k] = lfield(r, s.item ? L.item : L.sequence); break;
      case Field::Vr:
      case Field::Description:
        JIX_StrStore(reinterpret_cast<JIX_STRING *>(data) + k,
                     string_text(sfield(r, field == Field::Vr ? L.vr : L.description)).c_str());
        break;
      case Field::Value: {
        JIX_HVID v = vfield(r);
        JIX_HEAPVAR *hv = v ? JIX_HeapVarHashFind(v) : nullptr;
        // Stays 0, a null pointer, when the element has no value, so the result keeps one entry
        // per picked record.
        JIX_HVID id = 0;
        if (hv && s.no_copy) {
          // The result array becomes one more holder of the object's own value, hence one more
          // reference. Changes made through this pointer are seen by later GETVALUE calls.
          JIX_HeapIncrRefCount(&v, 1);
          id = v;
        } else if (hv) {
          JIX_VPTR copy = JIX_Gettmp();
          JIX_VarCopy(&hv->var, copy);
          JIX_HEAPVAR *nv = nullptr;
          try {
            // Unlike the list in store_list, the copy keeps reference counting on, since it
            // belongs to the program and not to the object.
            nv = JIX_HeapVarNew(JIX_TYP_PTR, copy, JIX_HEAPVAR_NEW_STEAL, MSG_LONGJMP);
          } catch (...) {
            // The temporary must be returned on the error path as well as on the normal one below.
            JIX_Deltmp(copy);
            throw;
          }
          JIX_Deltmp(copy);
          id = nv ? nv->hvid : 0;
        }
        reinterpret_cast<JIX_HVID *>(data)[k] = id;
        break;
      }
    }
  }
  return hold.release();
}

// The body of the plain GET methods: F picks the field returned, Mask the keywords accepted. The
// positional arguments after SELF are group and element, and element can only be given together
// with group.
template <Field F, int Mask> JIX_VPTR dicom_get(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<SelectKw> kw;
  JIX_VPTR plain[3] = {nullptr, nullptr, nullptr};
  int n = kw.process(argc, argv, argk, kSelectKw, Mask, plain);
  Instance in = find_self(plain[0], false);
  Selection s;
  if (kw.reference_given && kw.reference) {
    s.refs = longs_of(kw.reference);
    s.refs_given = true;
  }
  s.no_copy = kw.no_copy_given && kw.no_copy;
  if (kw.description_given) {
    s.description_given = true;
    s.description = string_text(kw.description);
  }
  if (kw.vr_given) {
    s.vr_given = true;
    s.vr = string_text(kw.vr);
  }
  if (n > 1) {
    s.group = scalar_long(plain[1]);
    s.group_given = true;
  }
  if (n > 2) {
    s.element = scalar_long(plain[2]);
    s.element_given = true;
  }
  return FFDicomSelect(in, s, F);
}

// GETPARENT and GETCHILDREN. ITEM selects which stored index links a record to its parent, ITEM
// when set and SEQUENCE otherwise. GETPARENT accepts several references and returns the parent
// index stored in each record; GETCHILDREN takes one scalar parent and returns the indices of the
// records that point to it.
template <Field F> JIX_VPTR dicom_family(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<SelectKw> kw;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  kw.process(argc, argv, argk, kItemKw, 1, plain);
  Instance in = find_self(plain[0], false);
  Selection s;
  s.item = kw.item_given && kw.item;
  s.refs_given = true;
  if (F == Field::Children)
    s.refs = {scalar_long(plain[1])};
  else
    s.refs = longs_of(plain[1]);
  return FFDicomSelect(in, s, F);
}

// ---- DUMPELEMENTS -----------------------------------------------------------------

std::string dump_line(JIX_MEMINT i, const char *r) {
  const ElementLayout &L = g_element;
  char head[2048];
  // The index is padded to 4 places, group and element are 4 hex digits, and VR and description
  // are cut at 2 and 59 characters: record 5 might start "   5 : (0010,0020) : LO : Patient ID :
  // 8".
  std::snprintf(head, sizeof head, "%4" PRId64 " : (%.4X,%.4X) : %.2s : %.59s : %ld", static_cast<int64_t>(i),
                static_cast<unsigned>(lfield(r, L.group)), static_cast<unsigned>(lfield(r, L.element)),
                string_text(sfield(r, L.vr)).c_str(), string_text(sfield(r, L.description)).c_str(),
                static_cast<long>(lfield(r, L.length)));
  std::string line = head;
  JIX_HVID v = vfield(r);
  JIX_HEAPVAR *hv = v ? JIX_HeapVarHashFind(v) : nullptr;
  // With a null pointer, a deleted variable or an undefined value the line ends after the length.
  if (!hv || hv->var.type == JIX_TYP_UNDEF) return line;
  JIX_VPTR var = &hv->var;
  if (var->type == JIX_TYP_STRING) {
    JIX_MEMINT n = 0;
    char *data = nullptr;
    JIX_VarGetData(var, &n, &data, 0);
    // Only the first string of an array is shown.
    std::string t = n ? string_text(*reinterpret_cast<JIX_STRING *>(data)) : std::string();
    // A string of 80 characters or more is replaced by " ..." and not cut; one of 79 is printed
    // whole.
    line += t.size() >= 80 ? std::string(" ...") : " : " + t;
    return line.substr(0, 2047);
  }
  line += " : ";
  JIX_MEMINT n = 0;
  char *data = nullptr;
  JIX_VarGetData(var, &n, &data, 0);
  JIX_MEMINT k = 0;
  char buf[64];
  // The length is tested before a number is added, so the line can run past 75: at 74 characters
  // "512 " still goes on and makes 78.
  for (; line.size() < 75 && k < n; ++k) {
    switch (var->type) {
      case JIX_TYP_BYTE: std::snprintf(buf, sizeof buf, "%d ", reinterpret_cast<UCHAR *>(data)[k]); break;
      case JIX_TYP_INT: std::snprintf(buf, sizeof buf, "%d ", reinterpret_cast<JIX_INT *>(data)[k]); break;
      case JIX_TYP_LONG:
        std::snprintf(buf, sizeof buf, "%d ", static_cast<int>(reinterpret_cast<JIX_LONG *>(data)[k]));
        break;
      case JIX_TYP_FLOAT: std::snprintf(buf, sizeof buf, "%f ", reinterpret_cast<float *>(data)[k]); break;
      case JIX_TYP_DOUBLE: std::snprintf(buf, sizeof buf, "%f ", reinterpret_cast<double *>(data)[k]); break;
      case JIX_TYP_UINT: std::snprintf(buf, sizeof buf, "%u ", reinterpret_cast<JIX_UINT *>(data)[k]); break;
      case JIX_TYP_ULONG:
        std::snprintf(buf, sizeof buf, "%u ", static_cast<unsigned>(reinterpret_cast<JIX_ULONG *>(data)[k]));
        break;
      // A type without a format here ends the line after the separator, with no numbers.
      default: return line.substr(0, 2047);
    }
    line += buf;
  }
  // Marks that the line filled up before the values ran out.
  if (k < n) line += "...";
  return line.substr(0, 2047);
}

// Prints one line per record, to the named file or, without a name, to unit -1. An object without
// a list prints nothing, though a named file is still opened.
void dicom_dump(int argc, JIX_VPTR argv[], char *) {
  Instance in = find_self(argv[0], false);
  JIX_VARIABLE unit{};
  unit.type = JIX_TYP_LONG;
  unit.value.l = -1;
  jixmod::Temp name;
  bool to_file = argc > 1;
  if (to_file) {
    name = jixmod::Temp(JIX_StrToSTRING(string_value(argv[1]).c_str()));
    // The unit number is written into unit, which then serves the open, the prints and the
    // release.
    JIX_VPTR u = &unit;
    JIX_FileGetUnit(1, &u);
    JIX_VPTR open_args[2] = {&unit, name.get()};
    JIX_FileOpen(2, open_args, nullptr, JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW | JIX_FILE_ACCESS_R, 0, 1, 0);
  }
  // Releases the unit on every way out from here, including an unwind out of JIX_PrintF. It does
  // nothing for unit -1, which was not obtained here.
  struct FreeUnit {
    JIX_VARIABLE *u;
    bool on;
    ~FreeUnit() {
      if (on) {
        JIX_VPTR p = u;
        JIX_FileFreeUnit(1, &p);
      }
    }
  } free_unit{&unit, to_file};
  if (JIX_ARRAY *a = list_of(in)) {
    for (JIX_MEMINT i = 0; i < a->n_elts; ++i) {
      jixmod::Temp text(JIX_StrToSTRING(dump_line(i, rec(a, i)).c_str()));
      JIX_VPTR pargs[2] = {&unit, text.get()};
      JIX_PrintF(2, pargs, nullptr);
    }
  }
}

// ---- Tables and load ----------------------------------------------------------------

JIX_SYSFUN_DEF2 g_functions[] = {
    jixmod::routine(dicom_init, "JIXFFDICOM::INIT", 1, 2, jixmod::kKeywords),
    jixmod::routine(dicom_read, "JIXFFDICOM::READ", 2, 2, jixmod::kKeywords),
    jixmod::routine(dicom_getpreamble, "JIXFFDICOM::GETPREAMBLE", 1, 1),
    jixmod::routine(dicom_get<Field::Group, 1>, "JIXFFDICOM::GETGROUP", 1, 3, jixmod::kKeywords),
    jixmod::routine(dicom_get<Field::Element, 1>, "JIXFFDICOM::GETELEMENT", 1, 3, jixmod::kKeywords),
    jixmod::routine(dicom_get<Field::Length, 1>, "JIXFFDICOM::GETLENGTH", 1, 3, jixmod::kKeywords),
    jixmod::routine(dicom_get<Field::Vr, 1>, "JIXFFDICOM::GETVR", 1, 3, jixmod::kKeywords),
    jixmod::routine(dicom_get<Field::Description, 1>, "JIXFFDICOM::GETDESCRIPTION", 1, 3, jixmod::kKeywords),
    jixmod::routine(dicom_get<Field::Value, 2>, "JIXFFDICOM::GETVALUE", 1, 3, jixmod::kKeywords),
    jixmod::routine(dicom_get<Field::Reference, 4>, "JIXFFDICOM::GETREFERENCE", 1, 3, jixmod::kKeywords),
    jixmod::routine(dicom_family<Field::Parent>, "JIXFFDICOM::GETPARENT", 2, 2, jixmod::kKeywords),
    jixmod::routine(dicom_family<Field::Children>, "JIXFFDICOM::GETCHILDREN", 2, 2, jixmod::kKeywords),
};
// Argument counts include SELF, so RESET takes nothing else and DUMPELEMENTS may take a file name.
// The number of entries here and in g_functions is written out in load and must be changed with
// them.
JIX_SYSFUN_DEF2 g_procedures[] = {
    jixmod::routine(dicom_reset, "JIXFFDICOM::RESET", 1, 1),
    jixmod::routine(dicom_cleanup, "JIXFFDICOM::CLEANUP", 1, 1),
    jixmod::routine(dicom_dump, "JIXFFDICOM::DUMPELEMENTS", 1, 2),
};

// Defines both structures, records their tag offsets, then registers the message block and the
// routines. The routines come last, so no method can be called before the offsets and g_block are
// ready. Returns 0 when the block or a table is refused.
int load() {
  using jixmod::end_of_tags;
  using jixmod::tag;
  JIX_STRUCT_TAG_DEF inst_tags[] = {tag("JIXFFDICOM_TOP", JIX_TYP_LONG64),    tag("JIXFFDICOMVERSION", JIX_TYP_INT),
                                    tag("DICOMFLAGS", JIX_TYP_INT),           tag("DICOMELEMENTS", JIX_TYP_PTR),
                                    tag("DICOMPREAMBLE", JIX_TYP_BYTE),       tag("DICOMHANDLE", JIX_TYP_LONG64),
                                    tag("JIXFFDICOM_BOTTOM", JIX_TYP_LONG64), end_of_tags()};
  static JIX_MEMINT preamble_dims[] = {1, 128};
  // Index 4 is DICOMPREAMBLE, so a tag inserted before it must move this index. The dimensions are
  // one dimension of 128, the size that the methods clear and copy.
  inst_tags[4].dims = preamble_dims;
  JIX_STRUCT_DEF *inst = jixmod::define_class("JIXFFDICOM", inst_tags);
  const char *top = "JIXFFDICOM_TOP";
  // Counted from JIXFFDICOM_TOP and not from the start of the structure, to match the base that
  // find_self computes.
  g_inst = {jixmod::tag_offset(inst, top, "JIXFFDICOMVERSION"), jixmod::tag_offset(inst, top, "DICOMFLAGS"),
            jixmod::tag_offset(inst, top, "DICOMELEMENTS"), jixmod::tag_offset(inst, top, "DICOMPREAMBLE"),
            jixmod::tag_offset(inst, top, "DICOMHANDLE")};
  // The tag types must agree with the casts in lfield, sfield and vfield, which read the records
  // through these offsets without a check.
  JIX_STRUCT_TAG_DEF elt_tags[] = {
      tag("GROUP", JIX_TYP_LONG), tag("ELEMENT", JIX_TYP_LONG),  tag("DESCRIPTION", JIX_TYP_STRING),
      tag("VR", JIX_TYP_STRING),  tag("LENGTH", JIX_TYP_LONG),   tag("VALUE", JIX_TYP_PTR),
      tag("ITEM", JIX_TYP_LONG),  tag("SEQUENCE", JIX_TYP_LONG), end_of_tags()};
  JIX_STRUCT_DEF *elt = JIX_MakeStructInternal(const_cast<char *>("JIXFFDICOMELEMENT"), 0, elt_tags, MSG_LONGJMP);
  ElementLayout &L = g_element;
  L.sdef = elt;
  L.group = jixmod::tag_offset(elt, nullptr, "GROUP");
  L.element = jixmod::tag_offset(elt, nullptr, "ELEMENT");
  L.description = jixmod::tag_offset(elt, nullptr, "DESCRIPTION");
  L.vr = jixmod::tag_offset(elt, nullptr, "VR");
  L.length = jixmod::tag_offset(elt, nullptr, "LENGTH");
  L.value = jixmod::tag_offset(elt, nullptr, "VALUE");
  L.item = jixmod::tag_offset(elt, nullptr, "ITEM");
  L.sequence = jixmod::tag_offset(elt, nullptr, "SEQUENCE");
  if (!g_block.define("JIX_MBLK_DICOM", g_entries, 1)) return 0;
  return jixmod::register_routines(g_functions, 2 + 10, g_procedures, 3);
}

}  // namespace
}  // namespace jixdicom

// The entry point the core calls. A definition that fails raises the core's unwind; it is caught
// here and becomes 0, so it does not leave through the C interface. The load is counted first, so
// a failed one counts too.
extern "C" JIX_EXPORT int JIX_Load(void) {
  jixmod::note_load();
  try {
    return jixdicom::load();
  } catch (const jix::MessageUnwind &) {
    return 0;
  }
}
