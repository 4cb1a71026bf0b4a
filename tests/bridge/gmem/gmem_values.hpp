// Values for the shared-memory tests: variables that own their array
// descriptor and data, segment names of this process, and the set-up of
// the library with the real client library or its stand-in.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "jix_gmem.h"

namespace gmemtest {

// A variable with its own array descriptor and data.
struct Value {
  JIX_VARIABLE v{};
  JIX_ARRAY a{};
  std::vector<unsigned char> data;
  std::vector<std::string> texts;
  std::vector<JIX_STRING> strings;
};

template <class T> std::unique_ptr<Value> scalar(int type, T value) {
  auto out = std::make_unique<Value>();
  out->v.type = static_cast<UCHAR>(type);
  std::memcpy(&out->v.value, &value, sizeof value);
  return out;
}

inline std::unique_ptr<Value> undefined() { return std::make_unique<Value>(); }

inline std::unique_ptr<Value> text(const std::string &s) {
  auto out = std::make_unique<Value>();
  out->texts = {s};
  out->v.type = JIX_TYP_STRING;
  out->v.value.str =
      JIX_STRING{static_cast<int32_t>(s.size()), 0, out->texts[0].empty() ? nullptr : out->texts[0].data()};
  return out;
}

// An array of the elements with the dimensions (first fastest).
template <class T>
std::unique_ptr<Value> array(int type, const std::vector<JIX_MEMINT> &dims, const std::vector<T> &elements) {
  auto out = std::make_unique<Value>();
  out->data.resize(elements.size() * sizeof(T));
  std::memcpy(out->data.data(), elements.data(), out->data.size());
  out->a.elt_len = sizeof(T);
  out->a.arr_len = static_cast<JIX_MEMINT>(out->data.size());
  out->a.n_elts = static_cast<JIX_MEMINT>(elements.size());
  out->a.data = out->data.data();
  out->a.n_dim = static_cast<UCHAR>(dims.size());
  for (int i = 0; i < JIX_MAX_ARRAY_DIM; i++) out->a.dim[i] = i < static_cast<int>(dims.size()) ? dims[i] : 1;
  out->a.guard = JIX_ARRAY_GUARD;
  out->v.type = static_cast<UCHAR>(type);
  out->v.flags = JIX_VAR_ARRAY | JIX_VAR_DYNAMIC;
  out->v.value.arr = &out->a;
  return out;
}

inline std::unique_ptr<Value> strings(const std::vector<std::string> &elements) {
  auto out = std::make_unique<Value>();
  out->texts = elements;
  for (std::string &s : out->texts)
    out->strings.push_back(JIX_STRING{static_cast<int32_t>(s.size()), 0, s.empty() ? nullptr : s.data()});
  out->a.elt_len = sizeof(JIX_STRING);
  out->a.n_elts = static_cast<JIX_MEMINT>(elements.size());
  out->a.arr_len = out->a.n_elts * out->a.elt_len;
  out->a.data = reinterpret_cast<UCHAR *>(out->strings.data());
  out->a.n_dim = 1;
  for (JIX_MEMINT &d : out->a.dim) d = 1;
  out->a.dim[0] = out->a.n_elts;
  out->a.guard = JIX_ARRAY_GUARD;
  out->v.type = JIX_TYP_STRING;
  out->v.flags = JIX_VAR_ARRAY | JIX_VAR_DYNAMIC;
  out->v.value.arr = &out->a;
  return out;
}

// A segment name of this process, so that tests running at once never
// meet in one object.
inline std::string name(const std::string &stem) { return stem + "_" + std::to_string(getpid()); }

// The object under /dev/shm that holds a segment of that name.
inline std::string object_path(const std::string &segment) { return "/dev/shm/jixgmem." + segment; }

// The library with the client library of the build (or a stand-in of
// one) from its folder.
inline int initialize(const char *directory) {
  JIX_GMEM_INIT_OPTIONS o{JIX_GMEM_INIT_DIRECTORY, directory};
  return JIX_GMEM_Initialize(&o);
}

inline std::string string_of(const JIX_STRING &s) {
  return s.slen > 0 && s.s ? std::string(s.s, static_cast<size_t>(s.slen)) : std::string();
}

}  // namespace gmemtest
