// Keyword processing of built-in routine calls: matching the keywords a call
// gives against a routine's table, storing their values into the routine's
// result record, and releasing what was kept for the routine's work.
#include "compiler/interp/keywords.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <unordered_set>
#include <utility>
#include <vector>

#include "jix_export.h"
#include "compiler/interp/frame.hpp"
#include "runtime/memory/process_lifetime.hpp"
#include "runtime/routines/scope.hpp"
#include "runtime/structs/structref.hpp"
#include "runtime/values/types.hpp"
#include "viz/scalar.hpp"
#include "viz/convert.hpp"

namespace jix {
namespace {

const char kKeptPurpose[] = "keyword string value";

void free_level(KeptLevel &level) {
  for (char *text : level.texts) JIX_MemFree(text, kKeptPurpose, MSG_RET);
  for (void *temp : level.temps) JIX_Deltmp(static_cast<JIX_VPTR>(temp));
  level.texts.clear();
  level.temps.clear();
}

// The values one processing keeps; released again unless handed to the
// cleanup stack, so that a processing that fails keeps nothing.
class KeptTexts {
 public:
  KeptTexts() = default;
  KeptTexts(const KeptTexts &) = delete;
  KeptTexts &operator=(const KeptTexts &) = delete;
  ~KeptTexts() { free_level(level_); }

  // A descriptor of s whose text is a copy owned by the keyword layer.
  JIX_STRING copy(const JIX_STRING &s) {
    JIX_STRING out{0, 0, nullptr};
    if (s.slen <= 0 || !s.s) return out;
    level_.texts.reserve(level_.texts.size() + 1);
    char *text = static_cast<char *>(JIX_MemAllocMSG_LONGJMP(static_cast<size_t>(s.slen) + 1, kKeptPurpose));
    std::memcpy(text, s.s, static_cast<size_t>(s.slen));
    text[s.slen] = '\0';
    level_.texts.push_back(text);
    out.slen = s.slen;
    out.s = text;
    return out;
  }

  // Takes over a temporary (freed with the level).
  void keep(JIX_VPTR temp) {
    try {
      level_.temps.push_back(temp);
    } catch (...) {
      JIX_Deltmp(temp);
      throw;
    }
  }

  void *last_temp() const { return level_.temps.back(); }

  bool empty() const { return level_.texts.empty() && level_.temps.empty(); }
  KeptLevel release() { return std::exchange(level_, {}); }

 private:
  KeptLevel level_;
};

// The entries of a table: a first entry named "" marks a sorted table.
struct Table {
  const JIX_KW_ITEM *begin = nullptr;
  const JIX_KW_ITEM *end = nullptr;
  bool sorted = false;
};

Table table_of(const JIX_KW_ITEM *items) {
  Table t;
  if (!items) return t;
  t.sorted = items->keyword && items->keyword[0] == '\0';
  t.begin = t.sorted ? items + 1 : items;
  t.end = t.begin;
  while (t.end->keyword) ++t.end;
  return t;
}

bool accepted(const JIX_KW_ITEM &e, int mask) { return (e.mask & mask) != 0; }

bool starts_with(const char *name, const std::string &prefix) {
  return std::strncmp(name, prefix.c_str(), prefix.size()) == 0;
}

const char *routine_name() {
  const char *name = JIX_SysRtnGetCurrentName();
  return name ? name : "";
}

// A sorted table is searched by bisection, so two entries out of order would
// leave keywords unknown to every caller with no other sign. Each sorted
// table's order is checked at its first use; a table out of order is refused
// at every call, naming the first entry out of place.
void check_order(const Table &t) {
  static std::mutex lock;
  static jix::ProcessLifetime<std::unordered_set<const JIX_KW_ITEM *>> in_order;
  if (!t.sorted) return;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (in_order->count(t.begin)) return;
  }
  for (const JIX_KW_ITEM *e = t.begin; e != t.end && e + 1 != t.end; ++e) {
    if (std::strcmp(e->keyword, e[1].keyword) < 0) continue;
    std::string text = std::string("the sorted keyword table of ") + routine_name() + " has " + e[1].keyword +
                       " after " + e->keyword;
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, text.c_str());
  }
  std::lock_guard<std::mutex> hold(lock);
  in_order->insert(t.begin);
}

// The accepted entry that the keyword written by the caller names: an exact
// match, else the only accepted entry it abbreviates.
// With report clear, a name that matches nothing gives null instead of the
// error (tags of an _EXTRA structure that the routine does not take).
const JIX_KW_ITEM *find_entry(const Table &t, const char *written, int mask, bool report) {
  std::string key(written);
  for (char &c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  const JIX_KW_ITEM *first = t.begin;
  const JIX_KW_ITEM *last = t.end;
  if (t.sorted) {
    // Names that start with key stand together from the first name not less
    // than key; an exact match is that first name.
    first = std::lower_bound(t.begin, t.end, key, [](const JIX_KW_ITEM &e, const std::string &k) {
      return std::strcmp(e.keyword, k.c_str()) < 0;
    });
    last = first;
    while (last != t.end && starts_with(last->keyword, key)) ++last;
  }
  const JIX_KW_ITEM *found = nullptr;
  int matches = 0;
  for (const JIX_KW_ITEM *e = first; e != last; ++e) {
    if (!accepted(*e, mask) || !starts_with(e->keyword, key)) continue;
    if (e->keyword[key.size()] == '\0') return e;
    found = e;
    ++matches;
  }
  if (matches == 0 && !report) return nullptr;
  if (matches == 0) JIX_Message(JIX_M_KEYWORD_BAD, MSG_LONGJMP, written, routine_name());
  if (matches > 1) JIX_Message(JIX_M_KEYWORD_AMBIGUOUS, MSG_LONGJMP, written);
  return found;
}

void bad_entry(const JIX_KW_ITEM &e, const char *what) {
  std::string text = std::string("keyword table entry ") + e.keyword + " " + what;
  JIX_Message(JIX_M_INTERR, MSG_LONGJMP, text.c_str());
}

bool is_real_numeric(int type) {
  return is_numeric_type(type) && type != JIX_TYP_COMPLEX && type != JIX_TYP_DCOMPLEX;
}
bool is_integer(int type) { return is_real_numeric(type) && type != JIX_TYP_FLOAT && type != JIX_TYP_DOUBLE; }

// Checks the entry once, before anything is stored.
void check_entry(const JIX_KW_ITEM &e) {
  int kind = e.flags & JIX_KW_KIND_MASK;
  if (kind == JIX_KW_OUT || kind == JIX_KW_VIN) return;
  if (e.type != JIX_TYP_STRING && !is_real_numeric(e.type)) bad_entry(e, "has a type that keywords cannot take");
  if ((e.flags & JIX_KW_VALUE) && (kind != 0 || !is_integer(e.type)))
    bad_entry(e, "ORs bits into a value that is not an integer");
  if (kind == JIX_KW_ARRAY) {
    const auto *desc = static_cast<const JIX_KW_ARR_DESC *>(e.value);
    if (!desc || desc->n_min < 0 || desc->n_max < desc->n_min) bad_entry(e, "has a bad array descriptor");
  }
}

size_t value_size(const JIX_KW_ITEM &e) {
  int kind = e.flags & JIX_KW_KIND_MASK;
  if (kind == JIX_KW_OUT || kind == JIX_KW_VIN) return sizeof(JIX_VPTR);
  return static_cast<size_t>(type_size(e.type));
}

// A field of the result: base plus the entry's offset. With a null base the
// "offset" is the field's own address (tables whose entries hold addresses).
template <class T> T &field(char *base, const void *offset) {
  return *reinterpret_cast<T *>(reinterpret_cast<std::uintptr_t>(base) + reinterpret_cast<std::uintptr_t>(offset));
}

// Clears the "specified" word and array count and, with JIX_KW_ZERO, the
// value of an accepted entry.
void clear_entry(const JIX_KW_ITEM &e, char *base) {
  if (e.specified) field<int>(base, e.specified) = 0;
  if ((e.flags & JIX_KW_KIND_MASK) == JIX_KW_ARRAY) {
    const auto *desc = static_cast<const JIX_KW_ARR_DESC *>(e.value);
    if (desc->n) field<JIX_MEMINT>(base, desc->n) = 0;
    if (e.flags & JIX_KW_ZERO)
      std::memset(&field<char>(base, desc->data), 0, value_size(e) * static_cast<size_t>(desc->n_max));
  } else if (e.flags & JIX_KW_ZERO) {
    std::memset(&field<char>(base, e.value), 0, value_size(e));
  }
}

// The one string of a STRING scalar or one-element array.
const JIX_STRING &single_string(const JIX_VARIABLE *v, const char *written) {
  ValueElements el = value_elements(v, written);
  if (el.n != 1) JIX_Message(JIX_M_NOT1ELT, MSG_LONGJMP, written);
  if (el.type != JIX_TYP_STRING) JIX_Message(JIX_M_REQSTR, MSG_LONGJMP, written);
  return *static_cast<const JIX_STRING *>(el.data);
}

// Truth of a keyword value: a nonzero number, a non-empty string.
bool value_is_set(const JIX_VARIABLE *v, const char *written) {
  ValueElements el = value_elements(v, written);
  if (el.n != 1) JIX_Message(JIX_M_NOT1ELT, MSG_LONGJMP, written);
  if (el.type == JIX_TYP_STRING) return static_cast<const JIX_STRING *>(el.data)->slen != 0;
  double d;
  convert(el.data, &d, 1, el.type, JIX_TYP_DOUBLE, kConvertQuiet);
  return d != 0;
}

void or_bits(const JIX_KW_ITEM &e, char *base) {
  void *dst = &field<char>(base, e.value);
  JIX_LONG64 word;
  convert(dst, &word, 1, e.type, JIX_TYP_LONG64, kConvertQuiet);
  word |= e.flags & JIX_KW_VALUE_MASK;
  convert(&word, dst, 1, JIX_TYP_LONG64, e.type, kConvertQuiet);
}

void store_array(const JIX_KW_ITEM &e, JIX_VARIABLE *v, const char *written, char *base, KeptTexts &kept) {
  const auto *desc = static_cast<const JIX_KW_ARR_DESC *>(e.value);
  ValueElements el = value_elements(v, written);
  if (el.n < desc->n_min || el.n > desc->n_max) {
    if (desc->n_min == desc->n_max)
      JIX_Message(JIX_M_KEYWORD_NBADEQ, MSG_LONGJMP, written, static_cast<int>(desc->n_min));
    JIX_Message(JIX_M_KEYWORD_NBAD, MSG_LONGJMP, written, static_cast<int>(desc->n_min),
                static_cast<int>(desc->n_max));
  }
  void *dst = &field<char>(base, desc->data);
  if (e.type == JIX_TYP_STRING) {
    if (el.type != JIX_TYP_STRING) JIX_Message(JIX_M_REQSTR, MSG_LONGJMP, written);
    const auto *src = static_cast<const JIX_STRING *>(el.data);
    auto *out = static_cast<JIX_STRING *>(dst);
    for (JIX_MEMINT i = 0; i < el.n; ++i) out[i] = kept.copy(src[i]);
  } else {
    convert_elements(el, e.type, dst);
  }
  if (desc->n) field<JIX_MEMINT>(base, desc->n) = el.n;
}

void store(const JIX_KW_ITEM &e, JIX_VARIABLE *v, const char *written, char *base, KeptTexts &kept) {
  int kind = e.flags & JIX_KW_KIND_MASK;
  if (kind == JIX_KW_OUT || kind == JIX_KW_VIN) {
    field<JIX_VPTR>(base, e.value) = v;
  } else if (kind == JIX_KW_ARRAY) {
    store_array(e, v, written, base, kept);
  } else if (e.flags & JIX_KW_VALUE) {
    if (value_is_set(v, written)) or_bits(e, base);
  } else if (e.type == JIX_TYP_STRING) {
    field<JIX_STRING>(base, e.value) = kept.copy(single_string(v, written));
  } else {
    scalar_to(v, e.type, &field<char>(base, e.value), written);
  }
  if (e.specified) field<int>(base, e.specified) = 1;
}

// Both forms of keyword processing: fields at base + offset, or (null base)
// at the addresses the table holds; *free_flag tells whether JIX_KWFree must
// be called after the routine's work.
int process_keywords(int argc, JIX_VPTR *argv, char *argk, const JIX_KW_ITEM *table, JIX_VPTR *plain_args, int mask,
                     char *base, int *free_flag) {
  *free_flag = 0;
  Table t = table_of(table);
  check_order(t);
  for (const JIX_KW_ITEM *e = t.begin; e != t.end; ++e) {
    if (!accepted(*e, mask)) continue;
    check_entry(*e);
    clear_entry(*e, base);
  }

  KeptTexts kept;
  std::vector<const JIX_KW_ITEM *> given;
  int n_plain = 0;
  const char *p = argk;
  for (int i = 0; i < argc; ++i) {
    if (!p || *p == '\0') {
      if (plain_args) plain_args[n_plain] = argv[i];
      ++n_plain;
      if (p) ++p;
      continue;
    }
    const char *written = p;
    p += std::strlen(p) + 1;
    // _EXTRA ("0") and _STRICT_EXTRA ("00"): the tags of a structure are
    // keywords of their own; under _EXTRA those not taken are dropped.
    if (!std::strcmp(written, "0") || !std::strcmp(written, "00") || !strcasecmp(written, "_REF_EXTRA")) {
      JIX_VPTR v = argv[i];
      if (v->type == JIX_TYP_UNDEF) continue;
      const bool strict = written[1] == '0';
      if (v->type == JIX_TYP_STRING) {
        // Keyword names the calling routine received through _REF_EXTRA: the
        // variables passed for them, by reference.
        for (const RefExtraKeyword &k : ref_extra_named(current_frame(), v))
          if (const JIX_KW_ITEM *e = find_entry(t, k.name->name, mask, strict))
            store(*e, k.var, k.name->name, base, kept);
        continue;
      }
      if (v->type != JIX_TYP_STRUCT) JIX_MessageVarError(JIX_M_KEYWORD_BADEXTRA, v, MSG_LONGJMP);
      JIX_STRUCT_DEF *sdef = v->value.s.sdef;
      for (int k = 0; k < sdef->ntags; ++k) {
        JIX_IDENT *tag = sdef->tags[k].id;
        if (const JIX_KW_ITEM *e = find_entry(t, tag->name, mask, strict)) {
          // The tag's value is a temporary: a routine that takes the
          // keyword as a variable reads it until JIX_KWFree, the others
          // have copied what they need once it is stored.
          kept.keep(JIX_StructGetTagValue(v, tag));
          store(*e, static_cast<JIX_VPTR>(kept.last_temp()), tag->name, base, kept);
        }
      }
      continue;
    }
    const JIX_KW_ITEM &e = *find_entry(t, written, mask, true);
    if (std::find(given.begin(), given.end(), &e) != given.end())
      JIX_Message(JIX_M_KEYWORD_DUP, MSG_LONGJMP, written, routine_name());
    given.push_back(&e);
    store(e, argv[i], written, base, kept);
  }

  if (!kept.empty()) {
    g_kept_levels.reserve(g_kept_levels.size() + 1);
    g_kept_levels.push_back(kept.release());
    g_kept_count = g_kept_levels.size();
    *free_flag = 1;
  }
  return n_plain;
}

}  // namespace

std::vector<KeptLevel> g_kept_levels;
std::size_t g_kept_count = 0;

void kw_release_to(std::size_t depth) {
  while (g_kept_levels.size() > depth) {
    free_level(g_kept_levels.back());
    g_kept_levels.pop_back();
    g_kept_count = g_kept_levels.size();
  }
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_EXPORT int JIX_KWProcessByOffset(int argc, JIX_VPTR *argv, char *argk, const JIX_KW_ITEM *table,
                                     JIX_VPTR *plain_args, int mask, void *result) {
  char *base = static_cast<char *>(result);
  return process_keywords(argc, argv, argk, table, plain_args, mask, base, &field<int>(base, nullptr));
}

JIX_EXPORT int JIX_KWProcessByAddr(int argc, JIX_VPTR *argv, char *argk, const JIX_KW_ITEM *table,
                                   JIX_VPTR *plain_args, int mask, int *free_flag) {
  int ignored = 0;
  return process_keywords(argc, argv, argk, table, plain_args, mask, nullptr, free_flag ? free_flag : &ignored);
}

JIX_EXPORT void JIX_KWFree(void) {
  if (g_kept_levels.empty()) {
    JIX_Message(JIX_M_INTERR, MSG_RET, "JIX_KWFree() bad nesting");
    return;
  }
  kw_release_to(g_kept_levels.size() - 1);
}

JIX_EXPORT const char *JIX_KWNameAsWritten(int argc, const char *argk, const char *keyword) {
  // The longest name written that abbreviates keyword: an exact match, or the
  // abbreviation that did not resolve to a shorter name written out in full.
  if (!argk || !keyword) return nullptr;
  const char *best = nullptr;
  size_t best_len = 0;
  const char *p = argk;
  for (int i = 0; i < argc; ++i) {
    size_t len = std::strlen(p);
    if (len > best_len && len <= std::strlen(keyword) && strncasecmp(p, keyword, len) == 0) {
      best = p;
      best_len = len;
    }
    p += len + 1;
  }
  return best;
}

}  // extern "C"
