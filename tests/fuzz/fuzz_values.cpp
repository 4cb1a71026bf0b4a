/*
 * Turns the fuzzer's bytes into test values and carries them into and out of the interpreter's
 * variables. Draws take bytes from the front of the input and see zeros once it is used up, so a
 * target may go on drawing from a short input. The setters build a temporary and copy it into a
 * named variable. The readers give pointers into the live data, which hold only while the variable
 * is unchanged.
 */
#include "fuzz_values.hpp"

#include "fuzz_common.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace jixfuzz {

// The first byte is the lowest: 01 then 02 gives 513. At most 8 bytes fit the result.
uint64_t Draw::bits(int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) {
    uint8_t b = 0;
    if (n_) {
      b = *p_++;
      --n_;
    }
    v |= static_cast<uint64_t>(b) << (8 * i);
  }
  return v;
}

// Both ends are included. Range 0 to 6 has a span of 7 and takes one byte: 200 gives 200 % 7 = 4.
// An empty or single-value range takes no input. For the full 64-bit range the span wraps to 0,
// and the drawn bits are used as they are.
int64_t Draw::range(int64_t lo, int64_t hi) {
  if (hi <= lo) return lo;
  uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
  int bytes = span <= 0x100 ? 1 : span <= 0x10000 ? 2 : span <= 0x100000000ull ? 4 : 8;
  uint64_t v = bits(bytes);
  return lo + static_cast<int64_t>(span ? v % span : v);
}

double Draw::real() {
  switch (range(0, 7)) {
    case 0: return static_cast<double>(range(-1000, 1000));
    case 1: return static_cast<double>(range(-1000000, 1000000)) / 1024.0;
    case 2: {
      static const double edges[] = {0.0,
                                     -0.0,
                                     1e300,
                                     -1e300,
                                     5e-324,
                                     std::numeric_limits<double>::max(),
                                     std::numeric_limits<double>::lowest(),
                                     std::numeric_limits<double>::min(),
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::quiet_NaN(),
                                     2147483647.0,
                                     -2147483648.0,
                                     4294967296.0,
                                     9007199254740993.0};
      return edges[range(0, sizeof edges / sizeof edges[0] - 1)];
    }
    // Five of the eight choices land here and take any bit pattern, NaNs included.
    default: {
      uint64_t b = bits(8);
      double d;
      std::memcpy(&d, &b, sizeof d);
      return d;
    }
  }
}

float Draw::real32() {
  if (range(0, 3) == 0) {
    uint32_t b = static_cast<uint32_t>(bits(4));
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
  }
  return static_cast<float>(static_cast<double>(range(-100000, 100000)) / 64.0);
}

std::string Draw::text(int max) {
  static const char kChars[] = "abcXYZ019 _-.,;:'\"<>&%#/\\~";
  int n = static_cast<int>(range(0, max));
  std::string s;
  // The 2 leaves out the closing zero of kChars as well as the step from size to last index.
  for (int i = 0; i < n; ++i) s += kChars[range(0, sizeof kChars - 2)];
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// data must hold as many bytes as the type and dims make up; the length copied comes from the new
// array, not from the caller.
void set_array(const char *name, int type, const std::vector<JIX_MEMINT> &dims, const void *data) {
  JIX_VPTR v = JIX_FindNamedVariable(name, 1);
  if (!v) std::abort();
  JIX_VPTR tmp = nullptr;
  char *dst = JIX_MakeTempArray(type, static_cast<int>(dims.size()), const_cast<JIX_MEMINT *>(dims.data()),
                                JIX_ARR_FILL_ZERO, &tmp);
  std::memcpy(dst, data, static_cast<size_t>(tmp->value.arr->arr_len));
  JIX_VarCopy(tmp, v);
}

void set_long(const char *name, JIX_LONG value) {
  JIX_VPTR v = JIX_FindNamedVariable(name, 1);
  if (!v) std::abort();
  JIX_VarCopy(JIX_GettmpLong(value), v);
}

void set_strings(const char *name, const std::vector<std::string> &texts) {
  JIX_VPTR v = JIX_FindNamedVariable(name, 1);
  if (!v || texts.empty()) std::abort();
  JIX_VPTR tmp = nullptr;
  auto *s = reinterpret_cast<JIX_STRING *>(
      JIX_MakeTempVector(JIX_TYP_STRING, static_cast<JIX_MEMINT>(texts.size()), JIX_ARR_FILL_ZERO, &tmp));
  for (size_t i = 0; i < texts.size(); ++i) JIX_StrStore(s + i, texts[i].c_str());
  JIX_VarCopy(tmp, v);
}

JIX_VPTR var(const char *name) {
  JIX_VPTR v = JIX_FindNamedVariable(name, 0);
  return v && v->type != JIX_TYP_UNDEF ? v : nullptr;
}

JIX_LONG long_of(const char *name, JIX_LONG fallback) {
  JIX_VPTR v = var(name);
  if (!v || (v->flags & (JIX_VAR_ARRAY | JIX_VAR_STRUCT)) || v->type == JIX_TYP_STRING) return fallback;
  return JIX_LongScalar(v);
}

// The count is cleared first, so a caller that compares it with a nonzero size stops before using
// the null result.
const char *data_of(JIX_VPTR v, JIX_MEMINT *n) {
  *n = 0;
  if (!v || v->type == JIX_TYP_UNDEF) return nullptr;
  char *data = nullptr;
  JIX_VarGetData(v, n, &data, 0);
  return data;
}

// v must be a structure, and i is not checked against its length. With elements of 48 bytes,
// element 2 and a tag at 8 give byte 104.
char *tag_of(JIX_VPTR v, JIX_MEMINT i, const char *tag) {
  JIX_MEMINT off = JIX_StructTagInfoByName(v->value.s.sdef, tag, MSG_LONGJMP, nullptr);
  return reinterpret_cast<char *>(v->value.s.arr->data) + i * v->value.s.arr->elt_len + off;
}

JIX_VPTR deref(JIX_HVID id) {
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  return hv && hv->var.type != JIX_TYP_UNDEF ? &hv->var : nullptr;
}

void traced(const std::string &statement) {
  static const bool trace = std::getenv("JIX_FUZZ_TRACE") != nullptr;
  if (trace) std::fprintf(stderr, "> %s\n", statement.c_str());
  run(statement);
}

void mismatch(const std::string &what) {
  std::fprintf(stderr, "jix fuzz: round trip differs: %s\n", what.c_str());
  std::abort();
}

}  // namespace jixfuzz
