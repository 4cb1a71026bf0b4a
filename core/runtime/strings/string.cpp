// String descriptors: storing, duplicating, resizing, comparing and freeing
// the texts of JIX_STRING, and the language-independent text helpers (case
// conversion, permanent copies).
//
// A descriptor owns its text when stype and slen are both nonzero; everything
// here keeps that rule, so a value can always be freed by freeing exactly the
// owning descriptors it holds.
#include "jix_export.h"
#include "runtime/strings/string.hpp"
#include "runtime/strings/string_text.hpp"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace jix {
namespace {

const char *const kStoringFixed = "storing fixed string";
const char *const kToStore = "to store string";
const char *const kToDuplicate = "to duplicate string";
const char *const kEnsuring = "ensuring string length";
const char *const kFreeing = "freeing string memory";

bool owns_text(const JIX_STRING &d) { return d.slen != 0 && d.stype != 0; }

void set_empty(JIX_STRING &d) {
  d.slen = 0;
  d.stype = 0;
  d.s = nullptr;
}

// An owned block for a text of length bytes and its terminator. A length the
// descriptor cannot hold (above 2147483647) is refused like memory the system
// does not have, so that no caller ever gets a wrapped-around length.
char *alloc_text(size_t length, const char *purpose, int action, JIX_ERRSTATE *errstate) {
  if (length > static_cast<size_t>(INT32_MAX)) {
    JIX_MessageSyscode2(JIX_M_CNTGETMEM, JIX_MSG_SYSCODE_ERRNO, ENOMEM, action, errstate, purpose);
    return nullptr;
  }
  return static_cast<char *>(JIX_MemAllocErrstate(length + 1, purpose, action, errstate));
}

// An owned copy of text in d (empty for null or ""), d's old value ignored.
bool store_copy(JIX_STRING &d, const char *text, const char *purpose, int action, JIX_ERRSTATE *errstate) {
  size_t length = text ? std::strlen(text) : 0;
  if (length == 0) {
    set_empty(d);
    return true;
  }
  char *block = alloc_text(length, purpose, action, errstate);
  if (!block) return false;
  std::memcpy(block, text, length + 1);
  d.slen = static_cast<int32_t>(length);
  d.stype = 1;
  d.s = block;
  return true;
}

// Duplicates the owned texts of d[0..n-1]. Allocations report into errstate
// silently; on a failure descriptors i..n-1 are emptied (they still point at
// texts owned elsewhere) and the error is thrown with the caller's action.
bool dup_texts(JIX_STRING *d, JIX_MEMINT n, const char *purpose, int action, JIX_ERRSTATE *errstate) {
  for (JIX_MEMINT i = 0; i < n; i++) {
    if (!owns_text(d[i])) continue;
    char *block = alloc_text(static_cast<size_t>(d[i].slen), purpose, MSG_SUPPRESS, errstate);
    if (!block) {
      for (JIX_MEMINT j = i; j < n; j++) set_empty(d[j]);
      JIX_MessageThrowErrstate(action, errstate);
      return false;
    }
    std::memcpy(block, d[i].s, static_cast<size_t>(d[i].slen));
    block[d[i].slen] = '\0';
    d[i].s = block;
    d[i].stype = 1;
  }
  return true;
}

// Resizes d for the caller to write length bytes. The new block is had
// before the old one is let go, so a refused allocation leaves d as it was.
bool ensure_length(JIX_STRING &d, int length, const char *purpose, int action, JIX_ERRSTATE *errstate) {
  if (length <= 0) {
    if (d.slen != 0) {
      if (d.stype != 0) JIX_MemFree(d.s, kFreeing, MSG_LONGJMP);
      set_empty(d);
    }
    return true;
  }
  if (d.slen < length || d.stype == 0) {
    char *block = alloc_text(static_cast<size_t>(length), purpose, action, errstate);
    if (!block) return false;
    if (owns_text(d)) JIX_MemFree(d.s, kFreeing, MSG_LONGJMP);
    d.s = block;
    d.stype = 1;
  }
  d.slen = length;
  return true;
}

// Case conversion by the C library's classification of its current locale,
// byte by byte; dst may be src.
template <bool Upper> void map_case(char *dst, const char *src) {
  for (;; dst++, src++) {
    int c = static_cast<unsigned char>(*src);
    if (Upper ? std::islower(c) : std::isupper(c)) c = Upper ? std::toupper(c) : std::tolower(c);
    *dst = static_cast<char>(c);
    if (c == 0) break;
  }
}

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

std::string upper_text(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace jix

using jix::string_cstr;

extern "C" {

void JIX_StrStore(JIX_STRING *d, const char *text) {
  jix::store_copy(*d, text, jix::kStoringFixed, MSG_LONGJMP, nullptr);
}

int JIX_StrStoreErrstate(JIX_STRING *d, int free_old, const char *text, const char *purpose, int action,
                         JIX_ERRSTATE *errstate) {
  JIX_STRING fresh;
  if (!jix::store_copy(fresh, text, purpose ? purpose : jix::kToStore, action, errstate)) return 0;
  if (free_old && jix::owns_text(*d) && !JIX_StrDeleteErrstate(d, 1, action, errstate)) {
    JIX_StrDelete(&fresh, 1);
    return 0;
  }
  *d = fresh;
  return 1;
}

void JIX_StrStoreStatic(JIX_STRING *d, int free_old, const char *text, int length) {
  if (free_old) JIX_StrDelete(d, 1);
  if (length < 0) {
    size_t own = text ? std::strlen(text) : 0;
    length = own > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(own);
  }
  if (length == 0 || !text) {
    jix::set_empty(*d);
    return;
  }
  d->slen = length;
  d->stype = 0;
  d->s = const_cast<char *>(text);
}

void JIX_StrFromIdent(JIX_STRING *d, const JIX_IDENT *ident) { JIX_StrStoreStatic(d, 0, ident->name, ident->len); }

void JIX_StrDup(JIX_STRING *d, JIX_MEMINT n) {
  JIX_ERRSTATE local;
  local.global_code = 0;
  jix::dup_texts(d, n, jix::kToDuplicate, MSG_LONGJMP, &local);
}

int JIX_StrDupErrstate(JIX_STRING *d, JIX_MEMINT n, const char *purpose, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local;
  if (!errstate) {
    local.global_code = 0;
    errstate = &local;
  }
  return jix::dup_texts(d, n, purpose ? purpose : jix::kToDuplicate, action, errstate) ? 1 : 0;
}

void JIX_StrDelete(JIX_STRING *d, JIX_MEMINT n) {
  for (JIX_MEMINT i = 0; i < n; i++) {
    if (!jix::owns_text(d[i])) continue;
    JIX_MemFree(d[i].s, jix::kFreeing, MSG_LONGJMP);
    jix::set_empty(d[i]);
  }
}

int JIX_StrDeleteErrstate(JIX_STRING *d, JIX_MEMINT n, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local;
  local.global_code = 0;
  bool failed = false;
  for (JIX_MEMINT i = 0; i < n; i++) {
    if (!jix::owns_text(d[i])) continue;
    if (!JIX_MemFreeErrstate(d[i].s, jix::kFreeing, MSG_SUPPRESS, &local)) failed = true;
    jix::set_empty(d[i]);  // emptied even when the free failed: nothing is freed twice
  }
  if (!failed) return 1;
  if (errstate) *errstate = local;
  JIX_MessageThrowErrstate(action, &local);
  return 0;
}

int JIX_StrAnyDynamic(const JIX_STRING *d, JIX_MEMINT n) {
  for (JIX_MEMINT i = 0; i < n; i++)
    if (d[i].stype != 0) return 1;
  return 0;
}

void JIX_StrEnsureLength(JIX_STRING *d, int length) {
  jix::ensure_length(*d, length, jix::kEnsuring, MSG_LONGJMP, nullptr);
}

int JIX_StrEnsureLengthErrstate(JIX_STRING *d, int length, const char *purpose, int action, JIX_ERRSTATE *errstate) {
  return jix::ensure_length(*d, length, purpose ? purpose : jix::kEnsuring, action, errstate) ? 1 : 0;
}

int JIX_StrCmp(const JIX_STRING *a, const JIX_STRING *b) {
  // strcmp compares as unsigned bytes and stops at the first zero byte.
  return jix::sign(std::strcmp(string_cstr(*a), string_cstr(*b)));
}

int JIX_StrCmpFoldCase(const JIX_STRING *a, const JIX_STRING *b) {
  return strcasecmp(string_cstr(*a), string_cstr(*b));
}

void JIX_StrArraySort(JIX_STRING *d, JIX_MEMINT n) {
  if (n < 2) return;
  std::qsort(d, static_cast<size_t>(n), sizeof *d, [](const void *a, const void *b) {
    return JIX_StrCmp(static_cast<const JIX_STRING *>(a), static_cast<const JIX_STRING *>(b));
  });
}

JIX_VPTR JIX_StrToSTRING(const char *text) {
  JIX_VPTR v = JIX_Gettmp();
  v->type = JIX_TYP_STRING;
  v->flags |= JIX_VAR_DYNAMIC;
  JIX_StrStore(&v->value.str, text);
  return v;
}

void JIX_StrUpCase(char *dst, const char *src) { jix::map_case<true>(dst, src); }

void JIX_StrDownCase(char *dst, const char *src) { jix::map_case<false>(dst, src); }

char *JIX_StrDupPerm(const char *src, const char *purpose, int action) {
  size_t n = std::strlen(src) + 1;
  auto *copy = static_cast<char *>(JIX_MemAllocPermErrstate(n, purpose, action, nullptr));
  if (copy) std::memcpy(copy, src, n);
  return copy;
}

}  // extern "C"

JIX_VPTR jix::string_list_tmp(const std::vector<std::string> &items) {
  if (items.empty()) return JIX_StrToSTRING("");
  JIX_VPTR out = nullptr;
  auto *d = reinterpret_cast<JIX_STRING *>(
      JIX_MakeTempVector(JIX_TYP_STRING, static_cast<JIX_MEMINT>(items.size()), JIX_ARR_FILL_ZERO, &out));
  for (size_t i = 0; i < items.size(); ++i) JIX_StrStore(&d[i], items[i].c_str());
  return out;
}
