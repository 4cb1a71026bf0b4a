// Variable names for messages, descriptions of unnamed values, lookup of
// variables by name, ISA and TYPENAME (see varnames.hpp).
#include "compiler/interp/varnames.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>

#include "compiler/interp/frame.hpp"
#include "compiler/codegen/symbols.hpp"
#include "files/formats/printf_translate.hpp"
#include "runtime/heap/obj.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/values/types.hpp"

namespace jix {
namespace {

// Turns a variable into text for messages and turns a name back into a variable, and answers the
// ISA and TYPENAME queries. Naming tries the symbols of a frame's routine, then the system
// variables, then the heap, while temporaries and read-only values are described by type and value
// instead. Both directions rest on one mapping from a symbol's slot to its storage in a frame, so
// a change to that mapping affects names and lookups alike. Finished names are copied into a small
// ring of shared static buffers, which callers neither own nor free.
char g_names[3][kVarNameBuffer];
// Index of the buffer handed out next; it runs 0, 1, 2 and back to 0, so the fourth name
// overwrites the first.
int g_next_name = 0;

char *put(const std::string &text) {
  char *b = JIX_VarNameBuffer();
  JIX_StrBase_strlcpy(b, text.c_str(), kVarNameBuffer);
  return b;
}

// "X (BLK)"; when the whole would not fit the buffer the longer name is
// shortened, at most by half its length at a time, until both fit 1119
// characters, and each shortened name is followed by "...".
std::string common_name(const char *var, const char *block) {
  // With both names cut, the longest result is 1119 characters of names, 6 of dots and 3 for " ("
  // and ")", which is 1128 and just leaves room for the terminating null.
  constexpr size_t kRoom = kVarNameBuffer - 1, kFit = 1119;
  size_t a = std::strlen(var), b = std::strlen(block);
  bool cut_a = false, cut_b = false;
  if (a + b + 3 > kRoom) {
    // For lengths 3000 and 10 the excess is 1891, but half of 3000 caps the first cut at 1500; the
    // second pass removes the remaining 391, leaving 1109 and 10.
    while (a + b > kFit) {
      size_t excess = a + b - kFit;
      // The reference and the flag are both settled before the subtraction, since shortening can
      // change which name is the longer one. On equal lengths the variable name is cut.
      size_t &longer = a >= b ? a : b;
      (a >= b ? cut_a : cut_b) = true;
      longer -= std::max<size_t>(1, std::min(excess, longer / 2));
    }
  }
  std::string out(var, a);
  if (cut_a) out += "...";
  out += " (";
  out.append(block, b);
  if (cut_b) out += "...";
  out += ')';
  return out;
}

// Formats through a stack buffer and returns a string, so the text outlives the buffer. The
// arguments must match the conversions in fmt, which is why callers cast them.
template <class... A> std::string formatted(const char *fmt, A... args) {
  char buf[128];
  format(buf, sizeof buf, fmt, args...);
  return buf;
}

// A FLOAT or DOUBLE part: the type's format when finite, else its fixed text.
std::string real_text(double x, bool dbl) {
  if (std::isfinite(x)) return formatted(type_info(dbl ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT).format, x);
  // The sign bit is read directly because a NaN compares false with everything, so a test such as
  // x < 0 would miss a negative one.
  bool neg = std::signbit(x);
  // The fixed texts are right-aligned, 16 characters wide for DOUBLE and 13 for FLOAT, with the
  // minus sign taking one of the leading blanks.
  if (std::isnan(x))
    return dbl ? (neg ? "            -NaN" : "             NaN") : (neg ? "         -NaN" : "          NaN");
  return dbl ? (neg ? "       -Infinity" : "        Infinity") : (neg ? "         -Inf" : "          Inf");
}

// "(re,im)", appended piece by piece: g++ 12 at -O3 reports a false -Wrestrict
// for a literal + std::string.
std::string complex_text(double re, double im, bool dbl) {
  std::string s(1, '(');
  s.append(real_text(re, dbl)).append(1, ',').append(real_text(im, dbl)).append(1, ')');
  return s;
}

// Gives the part between the parentheses in a description of a single value. It reads the union
// member that the type code selects, so it must not be called for arrays or files, which
// no_name_var handles before it gets here.
std::string scalar_text(const JIX_VARIABLE *v) {
  const JIX_ALLTYPES &x = v->value;
  const char *f = type_info(v->type).format;
  switch (v->type) {
    case JIX_TYP_BYTE: return formatted(f, static_cast<int>(x.c));
    case JIX_TYP_INT: return formatted(f, static_cast<int>(x.i));
    case JIX_TYP_LONG: return formatted(f, x.l);
    case JIX_TYP_UINT: return formatted(f, static_cast<unsigned>(x.ui));
    case JIX_TYP_ULONG: return formatted(f, x.ul);
    case JIX_TYP_LONG64: return formatted(f, x.l64);
    case JIX_TYP_ULONG64: return formatted(f, x.ul64);
    case JIX_TYP_FLOAT: return real_text(x.f, false);
    case JIX_TYP_DOUBLE: return real_text(x.d, true);
    case JIX_TYP_COMPLEX: return complex_text(x.cmp.r, x.cmp.i, false);
    case JIX_TYP_DCOMPLEX: return complex_text(x.dcmp.r, x.dcmp.i, true);
    case JIX_TYP_STRING: {
      // A negative length counts as empty. At most 20 characters are shown: a string of 20 appears
      // whole, one of 25 as its first 20 followed by "...".
      size_t n = x.str.slen > 0 ? static_cast<size_t>(x.str.slen) : 0;
      std::string out(1, '\'');
      out.append(x.str.s ? x.str.s : "", std::min<size_t>(n, 20));
      return out + (n > 20 ? "...'" : "'");
    }
    case JIX_TYP_PTR:
    case JIX_TYP_OBJREF: return JIX_HeapVarName(x.hvid, v->type == JIX_TYP_PTR, 1);
    default: return "";  // a scalar structure adds nothing
  }
}

// The variable a symbol designates in a frame; with create false an entry
// of the alternate local store that does not exist yet gives null.
JIX_VPTR designated(const JIX_SYMBOL *s, JIX_FRAME *f, bool create) {
  if (s->slot == JIX_SYMBOL_NO_SLOT) return nullptr;
  // The slot is a byte offset into an array of variables, so dividing by the size of a variable
  // gives the index used for every kind of storage below.
  uint32_t index = s->slot / sizeof(JIX_VARIABLE);
  if (s->common) return index < static_cast<uint32_t>(s->common->n_vars) ? &s->common->vars[index] : nullptr;
  // Parameters take the lowest indexes. One that the caller did not pass falls through to the
  // frame's own variable at the same index: with 3 parameters and 2 arguments, index 1 is args[1]
  // but index 2 is vars[2].
  if (index < static_cast<uint32_t>(f->routine->n_params) && index < static_cast<uint32_t>(f->n_args) && f->args)
    return f->args[index];
  if (index < static_cast<uint32_t>(f->n_vars)) return &f->vars[index];
  // The subtraction cannot wrap, because indexes below n_vars have already returned. With n_vars 5
  // and n_alt 2, indexes 5 and 6 exist and 7 gives null unless creation is allowed.
  if (!create && index - static_cast<uint32_t>(f->n_vars) >= static_cast<uint32_t>(f->n_alt)) return nullptr;
  return JIX_FrameAltLocal(s->slot, f);
}

// The given frame, else the current one (the frame at level 0); null before
// the frames exist.
JIX_FRAME *frame_or_current(JIX_FRAME *f) { return f ? f : current_frame(); }

// Passed through the tree walk's untyped data pointer: v is the address sought, and name stays
// null until the walk finds it.
struct SysvarSearch {
  JIX_VPTR v;
  const char *name;
};

const char *system_variable_name(JIX_VPTR v) {
  // Hidden variables come only with the visible built-in ones: with none
  // registered there is nothing to search (and no registry to make).
  if (JIX_SysvarTraverseNum() == 0) return nullptr;
  SysvarSearch search{v, nullptr};
  JIX_RBtreeTraverse_ID(builtin_tree(BuiltinTree::SystemVariables), &search,
                        [](JIX_IDENT *key, void *value, void *data) {
                          auto *s = static_cast<SysvarSearch *>(data);
                          // The match is by address, so a copy of a system variable's value is not
                          // given its name. Returning 1 goes on to the next entry, and 0 ends the
                          // walk once the name is stored.
                          if (&static_cast<JIX_SYSVAR *>(value)->template_var != s->v) return 1;
                          s->name = key->name;
                          return 0;
                        });
  return search.name;
}

// The main-level lookup and the current-scope lookup share this: the symbol
// of name in frame's routine (added when creating), given a slot, and the
// variable it designates there.
JIX_VPTR lookup_in(JIX_FRAME *f, const char *name, int create, int report) {
  if (!name || !f) return nullptr;
  // Names are folded to upper case, so lookup ignores case. Without create the identifier is only
  // looked up, and a name that is not known yet ends the search here.
  JIX_IDENT *id = JIX_IdentHash(name, 0, JIX_IDENT_F_UPCASE | (create ? 0 : JIX_IDENT_F_LOOKUP), MSG_RET, nullptr);
  if (!id) return nullptr;
  PROBLK *r = f->routine;
  uint32_t off = JIX_RoutineLookupVariable(id, r, create, report);
  if (!off) return nullptr;
  JIX_SYMBOL *s = routine_symbol(r, off);
  // A symbol may exist without storage. A plain lookup then gives null, while a creating one
  // allocates the slot and fetches the symbol again by its offset instead of relying on the
  // earlier pointer.
  if (s->slot == JIX_SYMBOL_NO_SLOT) {
    if (!create) return nullptr;
    JIX_RoutineAllocVarSlot(off, r);
    s = routine_symbol(r, off);
  }
  // Creation is allowed here even for a plain lookup, because a symbol that already has a slot may
  // lie in the alternate store without its entry having been made.
  return designated(s, f, true);
}

// ---- ISA and TYPENAME -----------------------------------------------------

bool is_numeric(int t) {
  switch (t) {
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
    case JIX_TYP_ULONG64: return true;
    default: return false;
  }
}

bool is_integer(int t) {
  switch (t) {
    case JIX_TYP_BYTE:
    case JIX_TYP_INT:
    case JIX_TYP_LONG:
    case JIX_TYP_UINT:
    case JIX_TYP_ULONG:
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: return true;
    default: return false;
  }
}

// A boolean is a BYTE carrying an extra flag, so it also counts as a number and as an integer in
// the tests above.
bool is_boolean(JIX_VPTR v) { return v->type == JIX_TYP_BYTE && (v->flags & JIX_VAR_BOOLEAN); }

JIX_MEMINT elements(JIX_VPTR v) { return (v->flags & JIX_VAR_ARRAY) ? v->value.arr->n_elts : 1; }

// The first heap identifier of a POINTER or OBJREF value.
JIX_HVID first_hvid(JIX_VPTR v) {
  // An array is read through its data pointer without a length check, so the caller must know it
  // has at least one element; designated_object makes sure of that first.
  return (v->flags & JIX_VAR_ARRAY) ? *reinterpret_cast<const JIX_HVID *>(v->value.arr->data) : v->value.hvid;
}

// The object a one-element OBJREF designates when it is a class instance,
// or null.
JIX_HEAPVAR *designated_object(JIX_VPTR v) {
  if (v->type != JIX_TYP_OBJREF || elements(v) != 1) return nullptr;
  JIX_HVID id = first_hvid(v);
  // Identifier 0 is the null reference and is not looked up. A reference whose heap variable is
  // gone also ends as null.
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  return hv && obj_class_name(hv) ? hv : nullptr;
}

const char *struct_name(JIX_VPTR v) {
  const JIX_STRUCT_DEF *d = v->value.s.sdef;
  // A structure without a definition or without a name gets a fixed text, so the result is never
  // null.
  return d && d->id ? d->id->name : "ANONYMOUS";
}

// Unwinds with the message naming the conflicting keywords.
void exclusive(const char *which) { JIX_Message(JIX_M_KEYWORD_EXCLUSIVE, MSG_LONGJMP, which); }

bool name_is(const std::string &given, const char *name) {
  // Lengths are compared first, so a prefix does not match: "INT" is not "INTEGER". Case is
  // ignored.
  return given.size() == std::strlen(name) && strncasecmp(given.c_str(), name, given.size()) == 0;
}

// Step 6 of ISA: the type-name argument.
int isa_by_name(JIX_VPTR v, JIX_VPTR name_arg) {
  if (name_arg->type != JIX_TYP_STRING) JIX_Message(JIX_M_REQSTR, MSG_LONGJMP, JIX_VarName(name_arg));
  // For an array of names only the first element is used.
  const JIX_STRING &s = (name_arg->flags & JIX_VAR_ARRAY)
                            ? *reinterpret_cast<JIX_STRING *>(name_arg->value.arr->data)
                            : name_arg->value.str;
  if (s.slen <= 0) return 0;
  std::string given(s.s, static_cast<size_t>(s.slen));
  // The plain type name is tried first for every type, so "STRUCT" matches any structure whatever
  // its own name is.
  if (name_is(given, type_info(v->type).name)) return 1;
  if (v->type == JIX_TYP_STRUCT) return name_is(given, struct_name(v));
  if (v->type == JIX_TYP_OBJREF) {
    JIX_HEAPVAR *hv = designated_object(v);
    // The class test takes the object's class definition and covers more than an exact name only
    // as far as JIX_ObjContainsClassByStr does; a reference to no class instance answers 0.
    return hv ? JIX_ObjContainsClassByStr(hv->var.value.s.sdef->object, given.c_str(),
                                          static_cast<int>(given.size()), 1, MSG_RET)
              : 0;
  }
  // Structures and object references have returned by now. For a LONG, "jix_long" leaves "long"
  // and matches its type, "JIX_NUMBER" and "JIX_INTEGER" match by group, and "JIX_VARIABLE"
  // matches even an undefined value.
  if (given.size() > 4 && strncasecmp(given.c_str(), "JIX_", 4) == 0) {
    std::string rest = given.substr(4);
    if (v->type != JIX_TYP_UNDEF && name_is(rest, type_info(v->type).name)) return 1;
    if (name_is(rest, "VARIABLE")) return 1;
    if (name_is(rest, "NUMBER")) return is_numeric(v->type);
    if (name_is(rest, "INTEGER")) return is_integer(v->type);
    return 0;
  }
  return name_is(given, "BOOLEAN") && is_boolean(v);
}

}  // namespace

char *no_name_var(JIX_VPTR v) {
  // The type code selects an entry of the type table, so it is checked before type_info is used; a
  // bad code unwinds and does not return.
  if (!type_code_valid(v->type)) {
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Bad variable type encountered in no_name_var()");
  }
  std::string out = "<";
  out += type_info(v->type).padded_name;
  if (v->type == JIX_TYP_UNDEF) return put(out + ">");
  if (v->flags & JIX_VAR_NOSCALAR_MASK) {
    // The file flag is tested before the array flag, so a file variable is never read through its
    // array descriptor. Other non-scalars get the type name alone.
    if (v->flags & JIX_VAR_FILE) {
      out += " File";
    } else if (v->flags & JIX_VAR_ARRAY) {
      const JIX_ARRAY *a = v->value.arr;
      out += " Array[";
      for (int d = 0; d < a->n_dim; ++d)
        out += formatted(d ? ", %I64d" : "%I64d", static_cast<JIX_LONG64>(a->dim[d]));
      out += "]";
    }
    return put(out + ">");
  }
  return put(out + "(" + scalar_text(v) + ")>");
}

// Works as a chain of filters. NULL answers alone; NUMBER, ARRAY, SCALAR and FILE can only turn
// the answer to false and otherwise let it go on; then a kind keyword or the type name decides.
// For a FLOAT array, /NUMBER with /ARRAY passes both filters and reaches the final true.
JIX_VPTR fn_isa(int argc, JIX_VPTR argv[], char *argk) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    int array, boolean, complex, file, flt, integer, null, number, scalar, string;
  } kw;
  using K = decltype(kw);
  // Keywords that are not given are set to zero, so every field can be tested afterwards. The
  // entry with a null name ends the table.
  static const JIX_KW_ITEM kw_pars[] = {
      {"ARRAY", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, array)},
      {"BOOLEAN", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, boolean)},
      {"COMPLEX", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, complex)},
      {"FILE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, file)},
      {"FLOAT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, flt)},
      {"INTEGER", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, integer)},
      {"NULL", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, null)},
      {"NUMBER", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, number)},
      {"SCALAR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, scalar)},
      {"STRING", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(K, string)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR plain[2] = {nullptr, nullptr};
  int n = JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain, 1, &kw);
  // Done before the first test, since several paths below return early or unwind through
  // exclusive.
  if (kw._jix_kw_free) JIX_KWFree();  // the flags hold no kept values
  JIX_VPTR v = plain[0];
  auto result = [](bool yes) { return JIX_GettmpByte(yes ? 1 : 0); };

  if (kw.null) {
    if (kw.array || kw.boolean || kw.complex || kw.file || kw.flt || kw.integer || kw.number || kw.scalar ||
        kw.string)
      exclusive("NULL and all others");
    return result(v->flags & JIX_VAR_NULL);
  }
  if (kw.number) {
    if (kw.string) exclusive("NUMBER and STRING");
    if (!is_numeric(v->type)) return result(false);
  }
  if (kw.array || kw.scalar) {
    if (kw.array && kw.scalar) exclusive("ARRAY and SCALAR");
    if (v->type == JIX_TYP_UNDEF) return result(false);
    // An object that overloads operators is judged by the size it reports, not by the flags of its
    // reference, so one scalar reference can count as an array.
    if (v->type == JIX_TYP_OBJREF && !(v->flags & JIX_VAR_ARRAY) && JIX_OperIsOverloadObject(v)) {
      JIX_ARRAY size;
      bool array = JIX_ObjOverloadSize(v, &size) != 0;
      if (kw.array ? !array : array) return result(false);
    } else if (kw.array ? !(v->flags & JIX_VAR_ARRAY) : (v->flags & JIX_VAR_NOSCALAR_MASK) != 0) {
      return result(false);
    }
  }
  if (kw.file && !(v->flags & JIX_VAR_FILE)) return result(false);
  // Each flag is reduced to 0 or 1 before adding, so a keyword given as 5 still counts once.
  int kinds = (kw.boolean != 0) + (kw.complex != 0) + (kw.flt != 0) + (kw.integer != 0) + (kw.string != 0);
  if (kinds > 1) exclusive("BOOLEAN, COMPLEX, FLOAT, INTEGER, and STRING");
  if (kw.boolean) return result(is_boolean(v));
  if (kw.complex) return result(v->type == JIX_TYP_COMPLEX || v->type == JIX_TYP_DCOMPLEX);
  if (kw.flt) return result(v->type == JIX_TYP_FLOAT || v->type == JIX_TYP_DOUBLE);
  if (kw.integer) return result(is_integer(v->type));
  if (kw.string) return result(v->type == JIX_TYP_STRING);
  // Reached only without a kind keyword. It comes before the test for undefined values, so the
  // type name can still match one.
  if (n >= 2) return result(isa_by_name(v, plain[1]));
  if (v->type == JIX_TYP_UNDEF) return result(false);
  // Without a deciding keyword or name, a scalar pointer or object reference is true only while
  // its heap variable exists; /SCALAR asks about shape alone and skips this.
  if (type_is_heap(v->type) && !(v->flags & JIX_VAR_ARRAY) && !kw.scalar) {
    JIX_HVID id = v->value.hvid;
    JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
    if (!hv) return result(false);
  }
  return result(true);
}

JIX_VPTR fn_typename(int, JIX_VPTR argv[], char *) {
  JIX_VPTR v = argv[0];
  const char *name = type_info(type_code_valid(v->type) ? v->type : 0).name;
  // Only a single structure gives its own name; an array of several gives the type name, and the
  // same holds for object references.
  if (v->type == JIX_TYP_STRUCT && elements(v) == 1) {
    name = struct_name(v);
  } else if (JIX_HEAPVAR *hv = designated_object(v)) {
    name = obj_class_name(hv);
  }
  return JIX_StrToSTRING(name);
}

}  // namespace jix

using namespace jix;

extern "C" {

char *JIX_VarNameBuffer(void) {
  char *b = g_names[g_next_name];
  g_next_name = (g_next_name + 1) % 3;
  return b;
}

char *JIX_VarName(JIX_VPTR v) { return JIX_VarNameInFrame(v, nullptr); }

char *JIX_VarNameInFrame(JIX_VPTR v, JIX_FRAME *frame) {
  // Temporaries and read-only values belong to no symbol, so the searches below are skipped for
  // them.
  if (v->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) return no_name_var(v);
  JIX_FRAME *f = frame_or_current(frame);
  if (f) {
    if (JIX_SYMBOL *s = JIX_VarInfoSymbolFromVptr(v, f))
      return put(s->common ? common_name(s->name->name, s->common->name->name) : std::string(s->name->name));
  }
  // The symbols of the frame have been tried by now; the heap comes last, and a value found
  // nowhere still gets a text, so the result is not null.
  if (const char *name = system_variable_name(v)) return put(name);
  if (JIX_HEAPVAR *hv = JIX_HeapVarFromVar(v))
    return put(JIX_HeapVarName(hv->hvid, (hv->flags & JIX_HV_PTR) != 0, 1));
  return put("<No name>");
}

JIX_SYMBOL *JIX_VarInfoSymbolFromVptr(JIX_VPTR v, JIX_FRAME *frame) {
  if (v->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) return nullptr;
  JIX_FRAME *f = frame_or_current(frame);
  if (!f || !f->routine) return nullptr;
  JIX_SYMBOL *found = nullptr;
  // Symbols are chained by offset, with 0 as the end of the chain.
  for (uint32_t at = f->routine->sym_head; at != 0 && !found;) {
    JIX_SYMBOL *s = routine_symbol(f->routine, at);
    // Passing false keeps this search from creating entries in the alternate store just to compare
    // their addresses.
    if (designated(s, f, false) == v) found = s;
    at = s->next;
  }
  return found;
}

JIX_VPTR JIX_VarInfoVptrFromSymbol(JIX_SYMBOL *symbol, JIX_FRAME *frame) {
  return designated(symbol, frame_or_current(frame), true);
}

// Searches the main program's frame whatever routine is running, whereas JIX_FindNamedVariable
// uses the current frame.
JIX_VPTR JIX_GetVarAddr1(const char *name, int create) { return lookup_in(main_frame(), name, create, 1); }

JIX_VPTR JIX_GetVarAddr(const char *name) { return JIX_GetVarAddr1(name, 0); }

JIX_VPTR JIX_FindNamedVariable(const char *name, int create) {
  JIX_CompilerResetTables(false);
  return lookup_in(current_frame(), name, create, 0);
}

}  // extern "C"
