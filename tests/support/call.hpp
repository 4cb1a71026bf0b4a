// Calling a built-in routine from a test as the interpreter does: the
// argument vector holds the positional arguments and then the keyword values;
// the keyword block holds one zero byte per positional argument and then the
// keyword names, zero-terminated, in the order of their values.
//
//   jixtest::Call call("ASSOC");
//   call.arg(call.own(JIX_GettmpLong(1))).arg(&structure).kw("PACKED", call.own(JIX_GettmpInt(1)));
//   JIX_VPTR result = call.fun(assoc);
//
// The Call deletes, when it goes, the temporaries it was given with own(), a
// temporary result, and the keyword values a routine left pending when it
// was unwound by an error.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "compiler/interp/keywords.hpp"
#include "jix_export.h"
#include "runtime/messages/error_state.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/messages/unwind.hpp"

namespace jixtest {

// ---- Plain values: variables over the test's own storage that own nothing,
// for routines that only read their arguments. ----

template <class T> JIX_VARIABLE scalar(UCHAR type, T value) {
  static_assert(sizeof(T) <= sizeof(JIX_ALLTYPES));
  JIX_VARIABLE v{};
  v.type = type;
  std::memcpy(&v.value, &value, sizeof(T));
  return v;
}

inline JIX_VARIABLE string_scalar(const char *text) {
  JIX_VARIABLE v{};
  v.type = JIX_TYP_STRING;
  v.value.str.slen = static_cast<int32_t>(std::strlen(text));
  v.value.str.s = v.value.str.slen ? const_cast<char *>(text) : nullptr;
  return v;
}

// A one-dimensional array of n elements of elt_len bytes at data.
class ArrayValue {
 public:
  ArrayValue(UCHAR type, void *data, JIX_MEMINT n, JIX_MEMINT elt_len) : arr_{} {
    arr_.elt_len = elt_len;
    arr_.n_elts = n;
    arr_.arr_len = n * elt_len;
    arr_.data = static_cast<UCHAR *>(data);
    arr_.n_dim = 1;
    for (auto &d : arr_.dim) d = 1;
    arr_.dim[0] = n;
    arr_.guard = JIX_ARRAY_GUARD;
    var_.type = type;
    var_.flags = JIX_VAR_ARRAY;
    var_.value.arr = &arr_;
  }
  ArrayValue(const ArrayValue &) = delete;
  ArrayValue &operator=(const ArrayValue &) = delete;
  JIX_VPTR var() { return &var_; }

 private:
  JIX_ARRAY arr_;
  JIX_VARIABLE var_{};
};

// Strings as JIX_STRING descriptors over the given texts.
inline std::vector<JIX_STRING> strings(std::initializer_list<const char *> texts) {
  std::vector<JIX_STRING> out;
  for (const char *t : texts) {
    auto len = static_cast<int32_t>(std::strlen(t));
    out.push_back(JIX_STRING{len, 0, len ? const_cast<char *>(t) : nullptr});
  }
  return out;
}

// A named variable of the test's own, for a routine's outputs; freed when
// it goes.
struct Named {
  JIX_VARIABLE var{};
  Named() = default;
  Named(const Named &) = delete;
  Named &operator=(const Named &) = delete;
  ~Named() { JIX_Delvar(&var); }
  JIX_VPTR get() { return &var; }
  double scalar() { return JIX_DoubleScalar(&var); }
};

// ---- Calls ----

// The code of the last error message reported (the CODE of !ERROR_STATE).
inline int last_message_code() { return jix::error_state_code(); }

// The code of the message that f raises with MSG_LONGJMP; 0 when f returns.
template <class F> int raised_code(F &&f) {
  try {
    f();
  } catch (const jix::MessageUnwind &) {
    return last_message_code();
  }
  return 0;
}

class Call {
 public:
  // routine: the name the call runs under (the current built-in routine).
  explicit Call(const char *routine = "TEST_ROUTINE") : name_(routine), kw_depth_(jix::kw_pending_levels()) {
    record_.name = name_.data();
    record_.arg_max = JIX_SYSFUN_UNLIMITED;
    record_.flags = JIX_SYSFUN_DEF_F_KEYWORDS;
  }
  Call(const Call &) = delete;
  Call &operator=(const Call &) = delete;
  ~Call() {
    // Keyword values of a routine unwound before its JIX_KWFree.
    jix::kw_release_to(kw_depth_);
    for (JIX_VPTR v : owned_) JIX_Deltmp(v);
  }

  // A temporary that the Call deletes when it goes.
  JIX_VPTR own(JIX_VPTR temporary) {
    owned_.push_back(temporary);
    return temporary;
  }

  Call &arg(JIX_VPTR value) {
    positional_.push_back(value);
    return *this;
  }
  Call &kw(const char *name, JIX_VPTR value) {
    keywords_.emplace_back(name, value);
    return *this;
  }

  int argc() const { return static_cast<int>(positional_.size() + keywords_.size()); }
  JIX_VPTR *argv() {
    layout();
    return argv_.data();
  }
  char *argk() {
    layout();
    return argk_.data();
  }

  // Runs the routine with (argc, argv, argk) while it is the current built-in
  // routine. A temporary result that is not one of the arguments belongs to
  // the Call.
  JIX_VPTR fun(JIX_SYSRTN_FUN routine) {
    layout();
    Current current(&record_);
    JIX_VPTR result = routine(argc(), argv_.data(), argk_.data());
    if (result && (result->flags & JIX_VAR_TEMP) && std::find(argv_.begin(), argv_.end(), result) == argv_.end())
      own(result);
    return result;
  }
  void pro(JIX_SYSRTN_PRO routine) {
    layout();
    Current current(&record_);
    routine(argc(), argv_.data(), argk_.data());
  }

 private:
  // The current built-in routine for the length of a call.
  struct Current {
    JIX_SYSFUN_DEF2 *previous;
    explicit Current(const JIX_SYSFUN_DEF2 *record) : previous(jix::current_sysrtn()) {
      jix::set_current_sysrtn(record);
    }
    ~Current() { jix::set_current_sysrtn(previous); }
    Current(const Current &) = delete;
    Current &operator=(const Current &) = delete;
  };

  void layout() {
    argv_.assign(positional_.begin(), positional_.end());
    argk_.assign(positional_.size(), '\0');
    for (const auto &[name, value] : keywords_) {
      argv_.push_back(value);
      argk_.insert(argk_.end(), name.begin(), name.end());
      argk_.push_back('\0');
    }
    argk_.push_back('\0');  // entries after the last argument are ignored
  }

  JIX_SYSFUN_DEF2 record_{};
  std::string name_;
  std::vector<JIX_VPTR> positional_;
  std::vector<std::pair<std::string, JIX_VPTR>> keywords_;
  std::vector<JIX_VPTR> argv_;
  std::vector<char> argk_;
  std::vector<JIX_VPTR> owned_;
  std::size_t kw_depth_;
};

// ---- Temporaries: vectors made as the interpreter makes them, for a Call
// to own. ----

// A temporary vector of the type holding the values.
template <class T> JIX_VPTR vector_of(int type, const std::vector<T> &values) {
  JIX_VPTR v = nullptr;
  auto *d =
      reinterpret_cast<T *>(JIX_MakeTempVector(type, static_cast<JIX_MEMINT>(values.size()), JIX_ARR_FILL_NONE, &v));
  std::copy(values.begin(), values.end(), d);
  return v;
}
inline JIX_VPTR floats(const std::vector<float> &v) { return vector_of(JIX_TYP_FLOAT, v); }
inline JIX_VPTR longs(const std::vector<JIX_LONG> &v) { return vector_of(JIX_TYP_LONG, v); }

}  // namespace jixtest
