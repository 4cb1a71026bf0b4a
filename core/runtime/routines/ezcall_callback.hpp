// Calling a language function from numerical code, for C++ drivers: a scope
// that makes a callback record current and restores the previous one however
// it is left, and typed descriptors for JIX_EzCallback.
//
//   jix::EzCallbackScope cb(1, argv[0]);          // F(X): one argument
//   double x = 0.5, y;
//   jix::ez_call(&y, 1, {jix::ez_scalar(&x)});    // y = F(0.5)
//
// An error raised by the language function unwinds as jix::MessageUnwind
// through the numerical routine; the scope's destructor puts the previous
// record back and frees every temporary made while it lived (the routine's
// scratch vectors among them); on a normal exit those temporaries are kept
// and handed to the enclosing level.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "jix_export.h"

namespace jix {

// A level of temporaries for the length of a scope. Left by an exception,
// every temporary made in the level is deleted; left normally, they move to
// the enclosing level. Levels nest: scopes must end in the reverse order of
// their start, as stack objects do.
class EzTempScope {
 public:
  EzTempScope();
  EzTempScope(const EzTempScope &) = delete;
  EzTempScope &operator=(const EzTempScope &) = delete;
  ~EzTempScope();

 private:
  JIX_TMPVAR_NODE node_{};
  int exceptions_;
};

// Makes rec the current callback record for the length of a scope.
class EzCurrentCallback {
 public:
  explicit EzCurrentCallback(JIX_EZ_CALLBACK *rec) : prev_(JIX_EzCallbackSetCurrent(rec)) {}
  EzCurrentCallback(const EzCurrentCallback &) = delete;
  EzCurrentCallback &operator=(const EzCurrentCallback &) = delete;
  ~EzCurrentCallback() { JIX_EzCallbackSetCurrent(prev_); }

 private:
  JIX_EZ_CALLBACK *prev_;
};

class EzCallbackScope {
 public:
  // The record for the function named by the string variable name, with
  // argc arguments and the driver's context word; current until the scope
  // ends unless make_current is false. A bad name raises before anything
  // changes.
  EzCallbackScope(int argc, JIX_VPTR name, void *context = nullptr, bool make_current = true)
      : rec_(init(argc, name, context)), current_(make_current ? &rec_ : JIX_EzCallbackCurrent()) {}
  EzCallbackScope(const EzCallbackScope &) = delete;
  EzCallbackScope &operator=(const EzCallbackScope &) = delete;
  JIX_EZ_CALLBACK &record() { return rec_; }

 private:
  static JIX_EZ_CALLBACK init(int argc, JIX_VPTR name, void *context) {
    JIX_EZ_CALLBACK r{};
    JIX_EzCallbackInit(argc, name, &r);
    r.user = context;
    return r;
  }
  JIX_EZ_CALLBACK rec_;
  EzTempScope temps_;
  EzCurrentCallback current_;
};

// Type code of a C element type.
template <class T> constexpr UCHAR ez_type_code();
template <> constexpr UCHAR ez_type_code<float>() { return JIX_TYP_FLOAT; }
template <> constexpr UCHAR ez_type_code<double>() { return JIX_TYP_DOUBLE; }
template <> constexpr UCHAR ez_type_code<JIX_LONG>() { return JIX_TYP_LONG; }
template <> constexpr UCHAR ez_type_code<JIX_LONG64>() { return JIX_TYP_LONG64; }

// A scalar argument: a copy of *x.
template <class T> JIX_EZ_CALLBACK_ARG ez_scalar(T *x) {
  JIX_EZ_CALLBACK_ARG a{};
  a.type = ez_type_code<T>();
  a.data = x;
  return a;
}
// A vector argument over n elements at x (0-based), not copied: the
// function sees and may change the caller's data.
template <class T> JIX_EZ_CALLBACK_ARG ez_vector(T *x, JIX_MEMINT n) {
  JIX_EZ_CALLBACK_ARG a{};
  a.type = ez_type_code<T>();
  a.n_dim = 1;
  a.dim = n;
  a.data = x;
  return a;
}

// Calls the current record's function with args; its result, converted to
// T, must have n elements and is stored at out (0-based).
template <class T> void ez_call(T *out, JIX_MEMINT n, std::initializer_list<JIX_EZ_CALLBACK_ARG> args) {
  JIX_EZ_CALLBACK_RESULT r{};
  r.type = ez_type_code<T>();
  r.n_elts = n;
  r.data = out;
  JIX_EZ_CALLBACK_ARG a[8];
  int argc = 0;
  for (const JIX_EZ_CALLBACK_ARG &x : args)
    if (argc < 8) a[argc++] = x;
  JIX_EzCallback(&r, argc, a);
}

}  // namespace jix
