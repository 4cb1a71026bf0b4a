// Statements and value marshalling: client values become statement text or
// array transfers on generated names, and results and output arguments come
// back into client value records.
#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "bml.hpp"
#include "bml_text.hpp"

namespace bml {

namespace {

constexpr const char *kTypeNames[] = {"JIX_TYP_UNDEF",  "JIX_TYP_BYTE",     "JIX_TYP_INT",     "JIX_TYP_LONG",
                                      "JIX_TYP_FLOAT",  "JIX_TYP_DOUBLE",   "JIX_TYP_COMPLEX", "JIX_TYP_STRING",
                                      "JIX_TYP_STRUCT", "JIX_TYP_DCOMPLEX", "JIX_TYP_PTR",     "JIX_TYP_OBJREF",
                                      "JIX_TYP_UINT",   "JIX_TYP_ULONG",    "JIX_TYP_LONG64",  "JIX_TYP_ULONG64"};
constexpr const char *kTypeDescriptions[] = {"unknown",        "byte",           "integer", "long",
                                             "float",          "double",         "complex", "string",
                                             "JIX structure",  "double complex", "unknown", "object reference",
                                             "unsigned short", "unsigned long",  "long64",  "unsigned long64"};

int32_t float_bits(float f) {
  int32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}
int64_t double_bits(double d) {
  int64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}

// 32-bit and 64-bit literals of the language; the smallest value of each has
// none of its own (its magnitude does not fit), so it is written as a
// difference.
std::string int32_literal(int32_t v) {
  if (v == INT32_MIN) return "(-2147483647L - 1)";
  return FormatText("%dL", static_cast<int>(v));
}
std::string int64_literal(int64_t v) {
  if (v == INT64_MIN) return "(-9223372036854775807LL - 1)";
  return FormatText("%" PRId64 "LL", v);
}

// A scalar as the language's conversion of an integer literal.
template <class T> std::string converted(const char *function, T value) {
  return FormatText("%s(%d)", function, static_cast<int>(value));
}

// A floating value to the bit, as its pattern converted back.
std::string exact(float f) { return "FLOAT(" + int32_literal(float_bits(f)) + ",0)"; }
std::string exact(double d) { return "DOUBLE(" + int64_literal(double_bits(d)) + ",0)"; }

template <class T> std::string exact_pair(const char *function, T re, T im) {
  return std::string(function) + "(" + exact(re) + "," + exact(im) + ")";
}

// Copies n texts, each into a fresh block of alloc(bytes) with its end
// mark; stops at the first block refused and returns how many were copied.
// For the core an empty text has no block (it frees only texts with one), so
// core_empty gives empty texts none; the client gets a block for every text.
template <class Alloc>
int64_t copy_texts(JIX_STRING *dst, const JIX_STRING *src, int64_t n, bool core_empty, Alloc alloc) {
  for (int64_t i = 0; i < n; ++i) {
    const int32_t len = src[i].slen > 0 && src[i].s ? src[i].slen : 0;
    if (len == 0 && core_empty) {
      dst[i].slen = 0;
      dst[i].stype = 0;
      dst[i].s = nullptr;
      continue;
    }
    auto *text = static_cast<char *>(alloc(len + 1));
    if (!text) return i;
    if (len) std::memcpy(text, src[i].s, static_cast<size_t>(len));
    text[len] = 0;
    dst[i].slen = len;
    dst[i].stype = 1;
    dst[i].s = text;
  }
  return n;
}

// A client's name of a variable without the blanks around it, or empty when
// it is not a variable's name as the language writes it (a system variable
// with its '!'). The name goes into statements, out of process always: any
// other text could run as statements of its own.
std::string variable_name(const char *name) {
  const auto c = [](char ch) { return static_cast<unsigned char>(ch); };
  const auto blank = [](char ch) { return ch == ' ' || ch == '\t'; };
  while (blank(*name)) ++name;
  const char *p = name;
  if (*p == '!') ++p;
  if (!(std::isalpha(c(*p)) || *p == '_')) return {};
  for (++p; std::isalnum(c(*p)) || *p == '_' || *p == '$'; ++p) {
  }
  const char *end = p;
  while (blank(*p)) ++p;
  return *p ? std::string() : std::string(name, end);
}

std::string undefined_text(const char *name) {
  std::string text = FormatText("Undefined variable: '%s'", name);
  if (text.size() > 1023) text.resize(1023);
  return text;
}

// Bytes of one element of each type as the core keeps it (0: none fixed).
constexpr JIX_MEMINT kElementBytes[] = {0, 1, 2, 4, 4, 8, 8, sizeof(JIX_STRING), 0, 16, 4, 4, 2, 4, 8, 8};

// What is wrong with a text of a client's record: a negative length, a
// length without text, or text shorter than its length (it ends where its
// length says, or later); null when nothing is.
const char *text_fault(const JIX_STRING &s) {
  if (s.slen < 0) return "Length is negative";
  if (s.slen == 0) return nullptr;
  if (!s.s) return "Internal JIX string pointer is NULL";
  if (strnlen(s.s, static_cast<size_t>(s.slen)) < static_cast<size_t>(s.slen))
    return "Text is shorter than its length";
  return nullptr;
}

// What is wrong with a client's value record, or empty when nothing is:
// its type code must be one of a value (1 to 15), and every byte the
// session reads of it must lie in what the record says it has. An array
// needs its data, one to eight positive dimensions and at least their
// product's elements of data; a text of a scalar or of an array element
// passes text_fault. Values that no session can be given as such (a
// structure or pointer scalar, an array of structures or pointers) are
// refused as the same type. The same check serves both kinds of session.
std::string record_fault(const JIX_VARIABLE &v, const char *name) {
  if (v.type == JIX_TYP_UNDEF)
    return FormatText("Type error.  Type code 0 (undefined) holds no value for variable: '%s'.", name);
  if (v.type > JIX_TYP_ULONG64)
    return FormatText("Type error.  Type code %d is not a JIX data type for variable: '%s'.", v.type, name);
  if (v.type == JIX_TYP_STRUCT || v.type == JIX_TYP_PTR || (v.flags & JIX_VAR_STRUCT))
    return FormatText("Unsupported parameter type: %s", TypeCodeName(v.flags & JIX_VAR_STRUCT ? 8 : v.type));
  if (!(v.flags & JIX_VAR_ARRAY)) {
    if (v.type != JIX_TYP_STRING) return {};
    const char *fault = text_fault(v.value.str);
    return fault ? FormatText("String error.  %s for string variable: '%s'.", fault, name) : std::string();
  }
  const JIX_ARRAY *a = v.value.arr;
  if (!a || !a->data) return FormatText("Array error.  Data pointer is NULL for array variable: '%s'.", name);
  uint64_t count = 1;
  bool dims_ok = a->n_dim >= 1 && a->n_dim <= JIX_MAX_ARRAY_DIM;
  for (int i = 0; dims_ok && i < a->n_dim; ++i)
    dims_ok = a->dim[i] >= 1 && !__builtin_mul_overflow(count, static_cast<uint64_t>(a->dim[i]), &count);
  if (!dims_ok) return FormatText("Array error.  Dimensions are invalid for array variable: '%s'.", name);
  const JIX_MEMINT element = std::max(kElementBytes[v.type], a->elt_len);
  uint64_t needed = 0;
  if (element < 0 || __builtin_mul_overflow(count, static_cast<uint64_t>(element), &needed) || a->arr_len < 0 ||
      static_cast<uint64_t>(a->arr_len) < needed)
    return FormatText("Array error.  Data is shorter than its dimensions for array variable: '%s'.", name);
  if (v.type == JIX_TYP_STRING) {
    const auto *strings = reinterpret_cast<const JIX_STRING *>(a->data);
    for (uint64_t i = 0; i < count; ++i)
      if (const char *fault = text_fault(strings[i]))
        return FormatText("String error.  %s in string array variable: '%s'.", fault, name);
  }
  return {};
}

bool skip_blanks_is_bang(const char *name) {
  while (*name == ' ' || *name == '\t') ++name;
  return *name == '!';
}

}  // namespace

const char *TypeCodeName(int type) { return type >= 0 && type <= 15 ? kTypeNames[type] : "JIX_TYP_UNDEF"; }
const char *TypeDescription(int type) { return type >= 0 && type <= 15 ? kTypeDescriptions[type] : "unknown"; }

int32_t CJixBml::run_statement(int32_t cookie, const char *statement, int32_t mode) {
  if (!EnsureInitialized()) return -1;
  if (!statement) {
    SetLastError(-1, kMsgArgs);
    return -1;
  }
  if (!*statement) return 0;
  if (std::strlen(statement) >= static_cast<size_t>(kStatementSize)) {
    SetLastError(-1, kMsgLength);
    return -1;
  }
  WrapperRef w = session_wrapper_of(cookie);
  if (!w) return -1;
  SessionCall call(sessions_, w);
  if (call.Busy()) return Busy();
  if (TraceLevel() >= 2) TraceText("[%s] ExecuteString: ", w->session_name ? w->session_name.get() : "-", statement);
  const int32_t r = w->access->ExecuteString(statement, mode, nullptr);
  if (r == 0) return 0;
  if (r == -2002) {
    SetLastError(-2002, "Command aborted.");
    return -2002;
  }
  return FetchSessionError(cookie);
}

int32_t CJixBml::ExecuteString(int32_t cookie, const char *statement, void *) {
  return run_statement(cookie, statement, 1);
}
int32_t CJixBml::SilentExecuteString(int32_t cookie, const char *statement, void *) {
  return run_statement(cookie, statement, 0);
}

int CJixBml::AssignValue(int32_t cookie, const char *name, JIX_VARIABLE *v, int32_t flags) {
  if (!name || !v) return 0;
  if (const std::string fault = record_fault(*v, name); !fault.empty()) {
    SetLastError(-1, fault.c_str());
    return 0;
  }
  if (v->flags & JIX_VAR_ARRAY) return AssignArray(cookie, name, v, flags);
  std::string expr;
  std::string statement;
  switch (v->type) {
    case JIX_TYP_BYTE: expr = converted("BYTE", v->value.c); break;
    case JIX_TYP_INT: expr = converted("FIX", v->value.i); break;
    case JIX_TYP_LONG: expr = converted("LONG", v->value.l); break;
    case JIX_TYP_FLOAT: expr = exact(v->value.f); break;
    case JIX_TYP_DOUBLE: expr = exact(v->value.d); break;
    case JIX_TYP_COMPLEX:
      statement = std::string(name) + " = " + exact_pair("COMPLEX", v->value.cmp.r, v->value.cmp.i);
      break;
    case JIX_TYP_DCOMPLEX:
      statement = std::string(name) + " = " + exact_pair("DCOMPLEX", v->value.dcmp.r, v->value.dcmp.i);
      break;
    case JIX_TYP_OBJREF: expr = FormatText("OBJ_VALID(%d, /CAST)", static_cast<int>(v->value.hvid)); break;
    case JIX_TYP_UINT: expr = converted("UINT", v->value.ui); break;
    case JIX_TYP_ULONG: expr = converted("ULONG", v->value.l); break;
    case JIX_TYP_LONG64:
      // With the suffix, so that no value's literal overflows.
      expr = "LONG64" +
             (v->value.l64 == INT64_MIN ? int64_literal(v->value.l64) : "(" + int64_literal(v->value.l64) + ")");
      break;
    case JIX_TYP_ULONG64: expr = FormatText("ULONG64(%" PRIu64 "ULL)", static_cast<uint64_t>(v->value.ul64)); break;
    case JIX_TYP_STRING: {
      const JIX_STRING &s = v->value.str;
      if (s.slen == 0) {
        expr = "''";
        break;
      }
      const size_t len = static_cast<size_t>(s.slen);
      size_t quotes = 0;
      for (size_t i = 0; i < len; ++i) quotes += s.s[i] == '\'';
      if (std::strlen(name) + quotes + len >= 32763) {
        SetLastError(-1, kMsgLength);
        return 0;
      }
      statement.reserve(std::strlen(name) + len + quotes + 8);
      statement = name;
      statement += " = '";
      for (size_t i = 0; i < len; ++i) {
        statement += s.s[i];
        if (s.s[i] == '\'') statement += '\'';
      }
      statement += '\'';
      break;
    }
    default: SetLastError(-1, FormatText("Unsupported parameter type: %s", TypeCodeName(v->type)).c_str()); return 0;
  }
  if (statement.empty()) {
    if (std::strlen(name) + expr.size() + 4 > static_cast<size_t>(kStatementSize)) {
      SetLastError(-1, kMsgLength);
      return 0;
    }
    statement = std::string(name) + " = " + expr;
  }
  return ExecuteString(cookie, statement.c_str(), nullptr) == 0 ? 1 : 0;
}

int CJixBml::AssignArray(int32_t cookie, const char *name, JIX_VARIABLE *v, int32_t flags) {
  if (!name || !v || !(v->flags & JIX_VAR_ARRAY) || !v->value.arr) return 0;
  WrapperRef w = session_wrapper_of(cookie);
  if (!w) return 0;
  JIX_VARIABLE pass = *v;
  JIX_ARRAY copy{};
  if (w->in_process == 1 && v->type == JIX_TYP_STRING) {
    const JIX_ARRAY *arr = v->value.arr;
    int64_t n = 1;
    for (int i = 0; i < arr->n_dim; ++i) n *= arr->dim[i];
    auto *block = static_cast<JIX_STRING *>(AllocateMemory(cookie, static_cast<uint64_t>(arr->arr_len)));
    if (!block) return 0;
    const auto *src = reinterpret_cast<const JIX_STRING *>(arr->data);
    const int64_t copied =
        copy_texts(block, src, n, true, [&](int32_t bytes) { return w->access->AllocateMemory(bytes); });
    if (copied < n) {
      for (int64_t k = 0; k < copied; ++k) w->access->FreeMemory(block[k].s);
      return 0;
    }
    copy = *arr;
    copy.data = reinterpret_cast<UCHAR *>(block);
    pass.value.arr = &copy;
  }
  if (w->access->SetVariable(name, &pass, (flags & JIX_BML_ARG_COPY) ? 1 : 0)) return 1;
  FetchSessionError(cookie);
  return 0;
}

int CJixBml::AppendArguments(int32_t cookie, int32_t *first, char *statement, int capacity, int function_form,
                             int32_t count, JIX_VARIABLE **argv, int32_t *argf, int leading_comma) {
  if (!statement || capacity < 0 || (count > 0 && (!argv || !argf))) {
    SetLastError(-1, kMsgArgs);
    return 0;
  }
  auto append = [&](const char *text) {
    const size_t used = std::strlen(statement);
    const size_t n = std::strlen(text);
    if (used + n >= static_cast<size_t>(capacity)) return false;
    std::memcpy(statement + used, text, n + 1);
    return true;
  };
  for (int32_t i = 0; i < count; ++i) {
    JIX_VARIABLE *v = argv[i];
    if (!v || v->type == 0 || argf[i] == 0) {
      SetLastError(-1, kMsgArgs);
      return 0;
    }
    char temp[64];
    GenerateVariableName(temp, sizeof temp, 0, nullptr);
    if (!AssignValue(cookie, temp, v, argf[i])) {
      SetLastError(-1, "Failed to create JIX method parameter.");
      return 0;
    }
    int32_t position = -1;
    const int t = TrackVariable(cookie, &position, temp, i, v->type == JIX_TYP_OBJREF, (argf[i] & 0x2) ? 1 : 0,
                                v->type, v->flags);
    if (t != 1 || position < 0) {
      SetLastError(-1, kMsgTrack);
      return 0;
    }
    if (i == 0 && first) *first = position;
    if (!(i == 0 && function_form && !leading_comma))
      if (!append(", ")) {
        SetLastError(-1, kMsgLength);
        return 0;
      }
    if (!append(temp)) {
      SetLastError(-1, kMsgLength);
      return 0;
    }
  }
  if (function_form && !append(")")) {
    SetLastError(-1, kMsgLength);
    return 0;
  }
  return 1;
}

JIX_VARIABLE *CJixBml::ReadVariable(int32_t cookie, const char *name) {
  if (!name) return nullptr;
  WrapperRef w = session_wrapper_of(cookie);
  if (!w) return nullptr;
  const CBmlConfig *config = w->access->Options();
  const int32_t control = config ? config->control : 0;
  if (w->in_process == 1 && control == 1 && skip_blanks_is_bang(name)) {
    SetLastError(-1, "System variables are not allowed to be retrieved.");
    return nullptr;
  }
  JIX_VARIABLE *v = w->access->GetVariable(name, 0, control == 2 ? 1 : 0);
  if (v && v->type != 0) return v;
  BmlErrorState *es = w->access->GetErrorState();
  if (es && es->code < 0 && es->msg.slen > 0 && es->msg.s) {
    SetLastError(-1, std::string(es->msg.s, static_cast<size_t>(es->msg.slen)).c_str());
  } else {
    SetLastError(-1, undefined_text(name).c_str());
  }
  return nullptr;
}

int CJixBml::ReadResultVariable(int32_t cookie, const char *name, JIX_VARIABLE **out) {
  if (!name || !out) return 0;
  ReuseGivenBack(cookie);
  JIX_VARIABLE *v = ReadVariable(cookie, name);
  if (!v || v->type == 0) return 0;
  if (TrackVariable(cookie, nullptr, name, 0, v->type == JIX_TYP_OBJREF, 1, v->type, v->flags) != 1) {
    SetLastError(-1, kMsgTrack);
    return 0;
  }
  *out = HandOut(cookie, v);
  return *out ? 1 : 0;
}

// The client gives back the text and array blocks of a record it was handed
// and then clears the record: it gets a copy of the session's record, which
// the transaction keeps until its end, never the session's own (clearing that
// would undefine the variable and lose its storage). What the copy points at
// stays valid until then (the access keeps it).
JIX_VARIABLE *CJixBml::HandOut(int32_t cookie, JIX_VARIABLE *source) {
  BmlLockHold hold(lock_);
  CBmlTransaction *t = transaction_of(cookie);
  if (!t) return nullptr;
  JIX_VARIABLE *handed = t->HandOut(*source);
  if (CBmlWrapper *w = FindWrapper(table_, cookie); w && w->access) w->access->KeepHandedOut(source, handed);
  return handed;
}

// Before a value is read: once the client has given back every value the
// transaction handed out, none of them can be held any more, and the copies
// the access keeps for them go at once instead of at EndTransaction (a
// client that reads the same variable in a long loop and gives each value
// back stays flat); the records are used again.
void CJixBml::ReuseGivenBack(int32_t cookie) {
  BmlLockHold hold(lock_);
  CBmlWrapper *w = FindWrapper(table_, cookie);
  if (!w || !w->access || !w->transaction || !w->transaction->AllGivenBack()) return;
  w->access->ReleaseTemporaries();
  w->transaction->ReuseRecords();
}

int CJixBml::CopyBackOutputs(int32_t cookie, int32_t first, const char *method, int32_t count, JIX_VARIABLE **argv) {
  if (count == 0) return 1;
  WrapperRef w = Find(cookie);
  if (!w || !w->transaction) {
    SetLastError(-1, kMsgCookie);
    return 0;
  }
  const CBmlConfig *config = w->access ? w->access->Options() : nullptr;
  const bool strict = config && config->strict_params.on() && config->strict_params.value == 1;
  for (int32_t k = 0; k < count; ++k) {
    TrackedVariable *entry = nullptr;
    {
      BmlLockHold hold(lock_);
      if (!w->transaction->TrackedVariableAt(first + k, &entry, nullptr)) return 0;
    }
    if (!entry->is_output) continue;
    const TrackedVariable rec = {entry->name, entry->arg_index, entry->is_object, entry->is_output,
                                 entry->type, entry->flags,     entry->minus_one, {},
                                 nullptr};
    const std::string name = entry->name;
    JIX_VARIABLE *v = ReadVariable(cookie, name.c_str());
    if (!v) return 0;
    const int number = rec.arg_index + 1;
    const char *m = method ? method : "";
    if (strict) {
      if ((v->flags & JIX_VAR_NOSCALAR_MASK) != (rec.flags & JIX_VAR_NOSCALAR_MASK)) {
        SetLastError(-1,
                     FormatText("Parameter %d on method %s() changed from scalar type '%s' to Array|File|Struct, or "
                                "vice-versa.",
                                number, m, TypeDescription(rec.type))
                         .c_str());
        return 0;
      }
      bool ok;
      if (rec.type < 1 || rec.type > 15 || rec.type == JIX_TYP_PTR)
        ok = false;
      else if (rec.type == JIX_TYP_STRING || rec.type == JIX_TYP_OBJREF)
        ok = v->type == rec.type;
      else
        ok = v->type != 0 && v->type != JIX_TYP_STRING && v->type != JIX_TYP_STRUCT && v->type != JIX_TYP_PTR &&
             v->type != JIX_TYP_OBJREF;
      if (!ok) {
        SetLastError(-1, FormatText("Parameter %d on method %s() changed type from '%s' to '%s'.", number, m,
                                    TypeDescription(rec.type), TypeDescription(v->type))
                             .c_str());
        return 0;
      }
    }
    if (rec.arg_index < 0 || rec.arg_index >= count || !argv[rec.arg_index]) return 0;
    if (!CopyBackValue(cookie, argv[rec.arg_index], v, rec)) return 0;
  }
  return 1;
}

int CJixBml::CopyBackValue(int32_t cookie, JIX_VARIABLE *client, JIX_VARIABLE *session,
                           const TrackedVariable &entry) {
  if (session->flags & JIX_VAR_ARRAY) {
    WrapperRef w = Find(cookie);
    const JIX_ARRAY *sarr = session->value.arr;
    const bool client_array = (client->flags & JIX_VAR_ARRAY) && client->value.arr;
    if (w && w->in_process == 1 && client_array && session->type != JIX_TYP_STRING &&
        IsReleasedByCore(cookie, client->value.arr->data) == 0 && sarr->data == client->value.arr->data)
      return 1;  // the core wrote into the client's own buffer
    if (!client_array) {
      SetLastError(-1,
                   FormatText("Parameter %d on method changed from scalar to array.", entry.arg_index + 1).c_str());
      return 0;
    }
    JIX_ARRAY *carr = client->value.arr;
    if (client->type == JIX_TYP_STRING) {
      const auto *texts = reinterpret_cast<JIX_STRING *>(carr->data);
      for (int64_t i = 0; i < carr->n_elts; ++i)
        if (texts[i].s) ReleaseMemory(cookie, texts[i].s);
    }
    ReleaseMemory(cookie, carr->data);
    auto *block = static_cast<UCHAR *>(AllocateMemory(cookie, static_cast<uint64_t>(sarr->arr_len)));
    if (!block) return 0;
    client->flags = JIX_VAR_ARRAY | JIX_VAR_DYNAMIC;
    client->type = session->type;
    std::memcpy(carr, sarr, sizeof(JIX_ARRAY));
    carr->data = block;
    if (session->type == JIX_TYP_STRING) {
      const auto *src = reinterpret_cast<const JIX_STRING *>(sarr->data);
      auto *dst = reinterpret_cast<JIX_STRING *>(block);
      if (copy_texts(dst, src, sarr->n_elts, false, [&](int32_t bytes) {
            return AllocateMemory(cookie, static_cast<uint64_t>(bytes));
          }) < sarr->n_elts)
        return 0;
    } else {
      std::memcpy(block, sarr->data, static_cast<size_t>(sarr->arr_len));
    }
    return 1;
  }
  const int t = session->type;
  if (t < 1 || t > 15 || t == JIX_TYP_STRUCT || t == JIX_TYP_PTR) {
    SetLastError(-1, FormatText("Unsupported parameter type: %s", TypeCodeName(t)).c_str());
    return 0;
  }
  if (t == JIX_TYP_STRING) {
    const bool no_text = client->type != JIX_TYP_STRING || client->value.str.slen <= 0 || !client->value.str.s;
    if (no_text || (client->flags & JIX_VAR_DYNAMIC)) {
      if (client->type == JIX_TYP_STRING && client->value.str.s) ReleaseMemory(cookie, client->value.str.s);
      *client = *session;  // the text points into the session's string until EndTransaction
      if (CBmlTransaction *t = transaction_of(cookie)) t->keeps_outside = true;
      client->flags = static_cast<UCHAR>(client->flags & ~JIX_VAR_DYNAMIC);
      return 1;
    }
    SetLastError(-1, FormatText("Expecting parameter %d to be marked as dynamic.", entry.arg_index + 1).c_str());
    return 0;
  }
  if (t == JIX_TYP_OBJREF) {
    SetLastError(-1, "Output OBJ Refs not supported yet...");
    return 0;
  }
  if (client->flags & JIX_VAR_DYNAMIC) {
    SetLastError(-1, "Scalar variable is marked Dynamic.");
    return 0;
  }
  *client = *session;
  return 1;
}

int32_t CJixBml::SetJIXVariable(int32_t cookie, const char *name, JIX_VARIABLE *value) {
  if (!EnsureInitialized()) return -1;
  const std::string checked = name ? variable_name(name) : std::string();
  if (cookie <= 0 || checked.empty() || !value) {
    SetLastError(-1, kMsgArgs);
    return -1;
  }
  WrapperRef w = session_wrapper_of(cookie);
  if (!w) return -1;
  SessionCall call(sessions_, w);
  if (call.Busy()) return Busy();
  const CBmlConfig *config = w->access->Options();
  if (config && config->restricts_types() &&
      (value->type == 0 || value->type == JIX_TYP_STRUCT || value->type == JIX_TYP_PTR ||
       value->type == JIX_TYP_OBJREF)) {
    SetLastError(-1, FormatText("Unsupported parameter type: %s", TypeCodeName(value->type)).c_str());
    return -1;
  }
  if (!config || config->control != 4) {
    const int32_t r = SilentExecuteString(cookie, "RETALL", nullptr);
    if (r != 0) return r;
  }
  return AssignValue(cookie, checked.c_str(), value, JIX_BML_ARG_COPY) ? 0 : LastErrorCode();
}

JIX_VARIABLE *CJixBml::GetJIXVariable(int32_t cookie, const char *name) {
  if (!EnsureInitialized()) return nullptr;
  if (cookie <= 0 || !name) {
    SetLastError(-1, kMsgArgs);
    return nullptr;
  }
  WrapperRef w = session_wrapper_of(cookie);
  if (!w) return nullptr;
  const std::string checked = variable_name(name);
  if (checked.empty()) {
    SetLastError(-1, undefined_text(name).c_str());
    return nullptr;
  }
  SessionCall call(sessions_, w);
  if (call.Busy()) return Busy(), nullptr;
  const CBmlConfig *config = w->access->Options();
  if (!config || config->control != 4)
    if (SilentExecuteString(cookie, "RETALL", nullptr) != 0) return nullptr;
  ReuseGivenBack(cookie);
  JIX_VARIABLE *v = ReadVariable(cookie, checked.c_str());
  if (!v) return nullptr;
  if (config && config->restricts_types() && v->type == JIX_TYP_OBJREF) {
    SetLastError(-1, FormatText("Unsupported parameter type: %s", "JIX_TYP_OBJREF").c_str());
    return nullptr;
  }
  return HandOut(cookie, v);
}

// The wrapper names its new object only once the object is made: a refused
// creation leaves it naming the object it had, and drops what the refused
// statement may have made under the new name.
int32_t CJixBml::CreateObject(int32_t cookie, int32_t argc, JIX_VARIABLE **argv, int32_t *argf, int32_t,
                              uint32_t window, const char *extra) {
  if (!EnsureInitialized()) return -1;
  WrapperRef w = wrapper_of(cookie);
  if (!w) return -1;
  SessionCall call(sessions_, w);
  if (call.Busy()) return Busy();
  if (StartJIXInstance(cookie) != 0) return -1;
  char var[128];
  GenerateVariableName(var, sizeof var, 1, w.get());
  if (!w->class_name) {
    SetLastError(-1, "Unexpected error occurred.");
    return -1;
  }
  char *st = w->statement.get();
  std::memset(st, 0, kStatementSize);
  if (static_cast<int32_t>(window) <= 0)
    std::snprintf(st, kStatementSize, "%s = OBJ_NEW('%s'", var, w->class_name.get());
  else if (extra && *extra)
    std::snprintf(st, kStatementSize, "%s = OBJ_NEW('%s', EXTERNAL_WINDOW=%lu, %s", var, w->class_name.get(),
                  static_cast<unsigned long>(window), extra);
  else
    std::snprintf(st, kStatementSize, "%s = OBJ_NEW('%s', EXTERNAL_WINDOW=%lu", var, w->class_name.get(),
                  static_cast<unsigned long>(window));
  if (!AppendArguments(cookie, nullptr, st, kStatementSize, 1, argc, argv, argf, 1)) return LastErrorCode();
  const std::string statement = st;
  const auto refused = [&](int32_t code) {
    const std::string text = GetLastError(nullptr);
    DeleteVariable(cookie, var);
    SetLastError(code, text.c_str());
    return code;
  };
  if (ExecuteString(cookie, statement.c_str(), nullptr) != 0) return refused(LastErrorCode());
  JIX_VARIABLE *v = ReadVariable(cookie, var);
  if (!v) return refused(LastErrorCode());
  if (v->type != JIX_TYP_OBJREF) {
    SetLastError(
        -1, FormatText("Error getting JIX obj variable.  Expecting obj type, but got '%s'", TypeCodeName(v->type))
                .c_str());
    return refused(-1);
  }
  const JIX_HVID hvid = v->value.hvid;
  if (!SetVariableName(*w, var)) {
    SetLastError(-1, "Error setting internal wrapper tracking information.");
    return refused(-1);
  }
  w->hvid = hvid;
  if (TraceLevel() >= 1) {
    const std::string cls = w->class_name.get();
    const std::string p =
        FormatText("print, 'Object <%s> created using file: ',(routine_info('%s::init',/source,/func)).path",
                   cls.c_str(), cls.c_str());
    SilentExecuteString(cookie, p.c_str(), nullptr);
  }
  return 0;
}

int32_t CJixBml::CallMethod(int32_t cookie, const char *method, int32_t argc, JIX_VARIABLE **argv, int32_t *argf,
                            JIX_VARIABLE **result) {
  if (!EnsureInitialized()) return -1;
  if (cookie <= 0 || !method || (argc > 0 && !argv)) {
    SetLastError(-1, kMsgArgs);
    return -1;
  }
  WrapperRef w = wrapper_of(cookie);
  if (!w) return -1;
  SessionCall call(sessions_, w);
  if (call.Busy()) return Busy();
  const char *obj = w->object_variable ? w->object_variable.get() : "";
  char *st = w->statement.get();
  std::memset(st, 0, kStatementSize);
  char result_name[128] = {};
  if (result) {
    GenerateVariableName(result_name, sizeof result_name, 0, w.get());
    std::snprintf(st, kStatementSize, "%s = %s->%s(", result_name, obj, method);
  } else {
    std::snprintf(st, kStatementSize, "%s->%s", obj, method);
  }
  int32_t first = 0;
  if (!AppendArguments(cookie, &first, st, kStatementSize, result ? 1 : 0, argc, argv, argf, 0))
    return LastErrorCode();
  const std::string statement = st;
  if (SilentExecuteString(cookie, statement.c_str(), nullptr) != 0) return LastErrorCode();
  if (result && !ReadResultVariable(cookie, result_name, result)) return LastErrorCode();
  if (!CopyBackOutputs(cookie, first, method, argc, argv)) return LastErrorCode();
  return 0;
}

int32_t CJixBml::SetProperty(int32_t cookie, const char *property, int32_t count, JIX_VARIABLE **values,
                             int32_t *flags) {
  if (!EnsureInitialized()) return -1;
  if (cookie <= 0 || !property || count != 1 || !values || !flags) {
    SetLastError(-1, kMsgArgs);
    return -1;
  }
  WrapperRef w = wrapper_of(cookie);
  if (!w) return -1;
  SessionCall call(sessions_, w);
  if (call.Busy()) return Busy();
  char var[128];
  GenerateVariableName(var, sizeof var, 0, w.get());
  JIX_VARIABLE *v = values[0];
  if (!v || !AssignValue(cookie, var, v, flags[0])) return v ? LastErrorCode() : (SetLastError(-1, kMsgArgs), -1);
  if (TrackVariable(cookie, nullptr, var, 0, v->type == JIX_TYP_OBJREF, (flags[0] & 0x2) ? 1 : 0, v->type,
                    v->flags) != 1) {
    SetLastError(-1, kMsgTrack);
    return -1;
  }
  const std::string statement =
      FormatText("%s->SetProperty, %s=%s", w->object_variable ? w->object_variable.get() : "", property, var);
  if (ExecuteString(cookie, statement.c_str(), nullptr) != 0) return LastErrorCode();
  return 0;
}

JIX_VARIABLE *CJixBml::GetProperty(int32_t cookie, const char *property) {
  if (!EnsureInitialized()) return nullptr;
  if (cookie <= 0 || !property) {
    SetLastError(-1, kMsgArgs);
    return nullptr;
  }
  WrapperRef w = wrapper_of(cookie);
  if (!w) return nullptr;
  SessionCall call(sessions_, w);
  if (call.Busy()) return Busy(), nullptr;
  char var[128];
  GenerateVariableName(var, sizeof var, 0, w.get());
  const std::string statement =
      FormatText("%s->GetProperty, %s=%s", w->object_variable ? w->object_variable.get() : "", property, var);
  JIX_VARIABLE *out = nullptr;
  if (ExecuteString(cookie, statement.c_str(), nullptr) == 0 && ReadResultVariable(cookie, var, &out)) return out;
  SetLastError(-1, "Property does not exist or failure in retrieving property value.");
  return nullptr;
}

int32_t CJixBml::DestroyObject(int32_t cookie) {
  WrapperRef w = Find(cookie);
  if (w && w->object_variable) {
    SessionCall call(sessions_, w);
    if (call.Busy()) return Busy();
    const std::string n = w->object_variable.get();
    const std::string statement = FormatText("OBJ_DESTROY, %s & DELVAR, %s", n.c_str(), n.c_str());
    SilentExecuteString(cookie, statement.c_str(), nullptr);
    ClearVariableName(*w);
  }
  return 0;
}

int32_t CJixBml::AttachObject(int32_t cookie, const char *name, JIX_HVID hvid) {
  if (!EnsureInitialized()) return -1;
  if (cookie <= 0) {
    SetLastError(-1, kMsgCookie);
    return -1;
  }
  if (!name || !*name) {
    SetLastError(-1, "Object name is NULL.");
    return -1;
  }
  if (hvid == 0) {
    SetLastError(-1, "Hvid is invalid.");
    return -1;
  }
  WrapperRef w = session_wrapper_of(cookie);
  if (!w) return -1;
  SessionCall call(sessions_, w);
  if (call.Busy()) return Busy();
  const int32_t r = w->access->AttachObjectVariable(name, hvid);
  if (r == 0) return 0;
  if (r == -1 && std::strlen(name) + 32 > 512) {
    SetLastError(-1, w->access->ErrorText());
    return -1;
  }
  return FetchSessionError(cookie);
}

}  // namespace bml
