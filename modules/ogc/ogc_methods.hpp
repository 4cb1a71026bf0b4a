// What the request methods of both client classes share: keyword tables
// and the checks of their values, and the builder of the anonymous
// structures that hand a parsed model to the program.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "ogc_class.hpp"
#include "ogc_module.hpp"

namespace jixogc {

// ---- Keywords ------------------------------------------------------------------

struct Kw {
  JIX_KW_RESULT_FIRST_FIELD;
  int given[8];
  JIX_VPTR value[8];
};

// A table of input keywords (names sorted) with an optional output one.
inline std::vector<JIX_KW_ITEM> Table(std::initializer_list<const char *> names, const char *output = nullptr) {
  std::vector<const char *> all(names);
  if (output) all.push_back(output);
  std::sort(all.begin(), all.end(), [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
  std::vector<JIX_KW_ITEM> t;
  for (size_t i = 0; i < all.size(); i++) {
    int kind = output && std::strcmp(all[i], output) == 0 ? JIX_KW_OUT : JIX_KW_VIN;
    t.push_back(JIX_KW_ITEM{all[i], 0, 1, kind | JIX_KW_ZERO,
                            reinterpret_cast<void *>(offsetof(Kw, given) + sizeof(int) * i),
                            reinterpret_cast<void *>(offsetof(Kw, value) + sizeof(JIX_VPTR) * i)});
  }
  t.push_back(JIX_KW_ITEM{nullptr, 0, 0, 0, nullptr, nullptr});
  return t;
}

// The variable of a keyword given to the call, null when absent.
inline JIX_VPTR Given(const Kw &kw, const std::vector<JIX_KW_ITEM> &t, const char *name) {
  for (size_t i = 0; t[i].keyword; i++)
    if (std::strcmp(t[i].keyword, name) == 0) return kw.given[i] ? kw.value[i] : nullptr;
  return nullptr;
}

inline std::string StringOf(const JIX_STRING &s) {
  return s.slen ? std::string(s.s, static_cast<size_t>(s.slen)) : std::string();
}

// The text of a string argument (its first element for an array); any
// other type is refused with the core's string-required error.
inline std::string RequiredString(JIX_VPTR v) {
  if (v->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
  return (v->flags & JIX_VAR_ARRAY) ? StringOf(*reinterpret_cast<JIX_STRING *>(v->value.arr->data))
                                    : StringOf(v->value.str);
}

// A scalar converted to LONG (not to a 16-bit integer: 40000 stays 40000).
inline long ScalarLong(JIX_VPTR v) {
  if (v->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
  jixmod::Temp conv = jixmod::Temp::if_temp(JIX_VarTypeConvert(v, JIX_TYP_LONG), v);
  return static_cast<long>((conv.get() ? conv.get() : v)->value.l);
}

// FROM_FILE: a string naming an existing file.
inline std::string FromFile(JIX_VPTR v) {
  std::string path = RequiredString(v);
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    g_block.fail(M_OGC_ERRS2, "Error: Passed in FROM_FILE does not exist: ", path.c_str());
  return path;
}

// FROM_URL: a string that is not empty.
inline std::string FromUrl(JIX_VPTR v) {
  std::string url = RequiredString(v);
  if (url.empty()) OgcFail("Error: Passed in FROM_URL is empty.");
  return url;
}

// VALIDATION_MODE and SCHEMA_CHECKING: 0 to 2, 0 when absent.
inline int Mode(JIX_VPTR v, const char *refusal) {
  if (!v) return 0;
  long m = ScalarLong(v);
  if (m < 0 || m > 2) OgcFail(refusal);
  return static_cast<int>(m);
}

// An output COUNT keyword (nothing when it was not given).
inline void SetCount(JIX_VPTR out, long n) {
  if (!out) return;
  JIX_LONG l = static_cast<JIX_LONG>(n);
  JIX_StoreScalar(out, JIX_TYP_LONG, &l);
}

// The elements of a value converted to strings; when the value was not of
// string type the blanks the conversion put in front are skipped.
inline std::vector<std::string> TextsOf(JIX_VPTR v) {
  JIX_VPTR cv[1] = {v};
  jixmod::Temp conv = jixmod::Temp::if_temp(JIX_CvtString(1, cv, nullptr), v);
  JIX_VPTR sv = conv.get() ? conv.get() : v;
  JIX_MEMINT n = 1;
  JIX_STRING *e = &sv->value.str;
  if (sv->flags & JIX_VAR_ARRAY) {
    n = sv->value.arr->n_elts;
    e = reinterpret_cast<JIX_STRING *>(sv->value.arr->data);
  }
  std::vector<std::string> out;
  for (JIX_MEMINT i = 0; i < n; i++) {
    std::string t = StringOf(e[i]);
    if (v->type != JIX_TYP_STRING) {
      size_t k = t.find_first_not_of(' ');
      t = k == std::string::npos ? std::string() : t.substr(k);
    }
    out.push_back(t);
  }
  return out;
}

// ---- Anonymous structures ---------------------------------------------------------

// The definitions made for one result: each value holds its own
// reference, the one of the maker is given back when the result is built.
class Defs {
 public:
  Defs() = default;
  Defs(const Defs &) = delete;
  Defs &operator=(const Defs &) = delete;
  ~Defs() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) JIX_StructDefRelease(*it, MSG_SUPPRESS, nullptr);
  }
  JIX_STRUCT_DEF *Keep(JIX_STRUCT_DEF *d) {
    made_.push_back(d);
    return d;
  }

 private:
  std::vector<JIX_STRUCT_DEF *> made_;
};

// The tags of one structure definition; dims live as long as the builder.
class Layout {
 public:
  void Text(const char *name) {
    Add(name, 0, reinterpret_cast<void *>(static_cast<intptr_t>(JIX_TYP_STRING)), false);
  }
  // A string array of n, a plain string when n is 0.
  void Texts(const char *name, int n) {
    Add(name, n, reinterpret_cast<void *>(static_cast<intptr_t>(JIX_TYP_STRING)), false);
  }
  // An array of n of the structure, one structure when n is 0 (always an
  // array when asArray).
  void Structs(const char *name, int n, JIX_STRUCT_DEF *sub, bool asArray = false) { Add(name, n, sub, asArray); }
  JIX_STRUCT_DEF *Make(Defs &defs) {
    std::vector<JIX_STRUCT_TAG_DEF> tags = tags_;
    tags.push_back(JIX_STRUCT_TAG_DEF{nullptr, nullptr, nullptr, 0});
    return defs.Keep(JIX_MakeStruct(nullptr, tags.data()));
  }
  // A structure of plain string tags.
  static JIX_STRUCT_DEF *OfTexts(Defs &defs, std::initializer_list<const char *> names) {
    Layout l;
    for (const char *n : names) l.Text(n);
    return l.Make(defs);
  }

 private:
  void Add(const char *name, int n, void *type, bool asArray) {
    JIX_MEMINT *dims = nullptr;
    if (n > 0 || asArray) {
      dims_.push_back({1, std::max(n, 1)});
      dims = dims_.back().data();
    }
    tags_.push_back(JIX_STRUCT_TAG_DEF{const_cast<char *>(name), dims, type, 0});
  }
  std::vector<JIX_STRUCT_TAG_DEF> tags_;
  std::deque<std::array<JIX_MEMINT, 2>> dims_;
};

// Writing into one element of a structure.
struct Element {
  JIX_STRUCT_DEF *sdef;
  char *base;
  char *At(int tag) const { return base + sdef->tags[tag].offset; }
  void Text(int tag, const std::string &text) const {
    if (!text.empty()) JIX_StrStore(reinterpret_cast<JIX_STRING *>(At(tag)), text.c_str());
  }
  // Element j of a string-array tag.
  void TextAt(int tag, size_t j, const std::string &text) const {
    if (!text.empty()) JIX_StrStore(reinterpret_cast<JIX_STRING *>(At(tag)) + j, text.c_str());
  }
  void Number(int tag, long n) const { Text(tag, std::to_string(n)); }
  // The items of a list, from the first element of the tag on.
  void Texts(int tag, const OgcTextList &list) const { Texts(tag, list.get(), -1); }
  // At most limit items (all for -1) of the chain starting at first.
  void Texts(int tag, const OgcTextItem *first, long limit) const {
    auto *s = reinterpret_cast<JIX_STRING *>(At(tag));
    long j = 0;
    for (const OgcTextItem *i = first; i && (limit < 0 || j < limit); i = i->next.get(), j++)
      if (!i->text.empty()) JIX_StrStore(&s[j], i->text.c_str());
  }
  Element Sub(int tag, JIX_STRUCT_DEF *sub, size_t j) const {
    return Element{sub, At(tag) + static_cast<JIX_MEMINT>(j) * sub->length};
  }
};

}  // namespace jixogc
