// Values for the subscript, gather and assignment tests: named (not
// temporary) arrays that messages can name, a value stack as the interpreter
// builds it, and readers of results.
#pragma once

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "compiler/interp/frame.hpp"
#include "jix_export.h"
#include "viz/gather.hpp"

namespace subtest {

// A named array variable of element type T, freed when it goes.
template <class T> class Named {
 public:
  Named(int type, std::vector<JIX_MEMINT> dims, const std::vector<T> &values) {
    v_.type = static_cast<UCHAR>(type);
    JIX_MakeArray(static_cast<int>(dims.size()), dims.data(), &v_, sizeof(T));
    if (!values.empty()) std::memcpy(v_.value.arr->data, values.data(), sizeof(T) * values.size());
  }
  ~Named() { JIX_Delvar(&v_); }
  Named(const Named &) = delete;
  Named &operator=(const Named &) = delete;
  JIX_VPTR get() { return &v_; }
  T *data() { return reinterpret_cast<T *>(v_.value.arr->data); }

 private:
  JIX_VARIABLE v_{};
};

// 0, 1, ..., n - 1 as T.
template <class T> std::vector<T> iota(JIX_MEMINT n) {
  std::vector<T> out;
  for (JIX_MEMINT i = 0; i < n; ++i) out.push_back(static_cast<T>(i));
  return out;
}

// The interpreter's value stack: values in source order; top() is the last.
class Stack {
 public:
  // A value below the list, which a list without values has on top.
  Stack() : vals_{below_.get()} {}
  Stack &push(JIX_VPTR v) {
    vals_.push_back(v);
    return *this;
  }
  // A named LONG64 scalar.
  Stack &value(JIX_LONG64 x) {
    auto v = std::make_shared<JIX_VARIABLE>();
    v->type = JIX_TYP_LONG64;
    v->value.l64 = x;
    own_.push_back(v);
    return push(v.get());
  }
  JIX_VPTR *top() { return &vals_.back(); }
  int size() const { return static_cast<int>(vals_.size()) - 1; }

 private:
  std::vector<std::shared_ptr<JIX_VARIABLE>> own_;  // shared: copies of a stack see the same values
  std::shared_ptr<JIX_VARIABLE> below_ = std::make_shared<JIX_VARIABLE>();
  std::vector<JIX_VPTR> vals_;
};

// The mask of a list of form codes, first subscript in the highest bits.
inline int mask_of(std::initializer_list<int> forms) {
  int m = 0;
  for (int f : forms) m = m * 8 + f;
  return m;
}

template <class T> std::vector<T> values(JIX_VPTR v) {
  const jix::VarData d = jix::var_data(v);
  const T *p = reinterpret_cast<const T *>(d.data);
  return std::vector<T>(p, p + d.n);
}

inline std::vector<JIX_MEMINT> dims(JIX_VPTR v) {
  if (!(v->flags & JIX_VAR_ARRAY)) return {};
  const JIX_ARRAY *a = v->value.arr;
  return std::vector<JIX_MEMINT>(a->dim, a->dim + a->n_dim);
}

// A LONG file variable (the shape of an ASSOC variable) with no unit.
class FileVar {
 public:
  FileVar() {
    arr_.n_elts = 1;
    var_.type = JIX_TYP_LONG;
    var_.flags = JIX_VAR_FILE | JIX_VAR_ARRAY;
    var_.value.arr = &arr_;
  }
  FileVar(const FileVar &) = delete;
  FileVar &operator=(const FileVar &) = delete;
  JIX_VPTR get() { return &var_; }

 private:
  JIX_ARRAY arr_{};
  JIX_VARIABLE var_{};
};

// Runs its scope as a routine compiled with STRICTARRSUBS: a frame of such
// a routine is the current one meanwhile.
struct StrictScope {
  StrictScope() : saved_(jix::current_frame()) {
    routine_.flags = JIX_COMPILE_OPT_STRICTARRSUBS;
    frame_.routine = &routine_;
    frame_.caller = saved_;
    jix::current_frame() = &frame_;
  }
  ~StrictScope() { jix::current_frame() = saved_; }
  StrictScope(const StrictScope &) = delete;
  StrictScope &operator=(const StrictScope &) = delete;

 private:
  JIX_FRAME *saved_;
  PROBLK routine_{};
  JIX_FRAME frame_{};
};

// Temporaries checked out at the current level.
inline int temporaries() { return JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP); }

}  // namespace subtest
