// Calling a language function back from numerical code. A driver fills a
// callback record for the function it was given by name, makes it current
// for the duration of its numerical routine and hands the routine a thunk
// that calls JIX_EzCallback with plain native data. Records nest: a language
// function may itself call a driver, which makes its own record current and
// puts the previous one back.
#include <cstring>
#include <exception>
#include <vector>

#include "compiler/codegen/compile_driver.hpp"
#include "compiler/interp/problk.hpp"
#include "jix_export.h"
#include "runtime/routines/ezcall_callback.hpp"
#include "runtime/memory/tmpvar.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/values/types.hpp"

namespace {

JIX_EZ_CALLBACK *g_current = nullptr;

// Type codes a callback argument may have: the numeric types.
bool argument_type_allowed(int t) {
  return (t >= JIX_TYP_BYTE && t <= JIX_TYP_COMPLEX) || t == JIX_TYP_DCOMPLEX ||
         (t >= JIX_TYP_UINT && t <= JIX_TYP_ULONG64);
}

// The variables one call makes, deleted when the call ends however it ends
// (an error in the language function unwinds through here).
class CallTemps {
 public:
  CallTemps() = default;
  CallTemps(const CallTemps &) = delete;
  CallTemps &operator=(const CallTemps &) = delete;
  ~CallTemps() {
    for (JIX_VPTR v : held_) JIX_Deltmp(v);
  }
  JIX_VPTR own(JIX_VPTR v) {
    held_.push_back(v);
    return v;
  }
  void drop(JIX_VPTR v) {
    for (auto it = held_.begin(); it != held_.end(); ++it)
      if (*it == v) {
        held_.erase(it);
        JIX_Deltmp(v);
        return;
      }
  }

 private:
  std::vector<JIX_VPTR> held_;
};

// The arguments of one call. They are variables of this call rather than
// temporaries: the interpreter takes over a temporary argument (and frees
// it), while these stay the caller's to release, however the call ends. A
// scalar is a read-only copy, which the function receives as its own copy;
// an array refers to the caller's data, which the function sees and may
// change in place.
class CallArgs {
 public:
  CallArgs(int argc, const JIX_EZ_CALLBACK_ARG *args)
      : vars_(static_cast<size_t>(argc)), ptrs_(static_cast<size_t>(argc)) {
    for (int i = 0; i < argc; ++i) {
      JIX_VARIABLE &v = vars_[static_cast<size_t>(i)];
      const JIX_EZ_CALLBACK_ARG &a = args[i];
      ptrs_[static_cast<size_t>(i)] = &v;
      if (a.n_dim == 0) {
        v.type = a.type;
        std::memcpy(&v.value, a.data, static_cast<size_t>(jix::type_size(a.type)));
        v.flags = JIX_VAR_READONLY;
      } else {
        JIX_MEMINT one = a.dim;
        JIX_MEMINT *dims = a.n_dim == 1 ? &one : a.dims;
        JIX_VarCopy(JIX_ImportArray(a.n_dim, dims, a.type, static_cast<UCHAR *>(a.data), nullptr, nullptr), &v);
      }
    }
  }
  CallArgs(const CallArgs &) = delete;
  CallArgs &operator=(const CallArgs &) = delete;
  ~CallArgs() {
    for (JIX_VARIABLE &v : vars_) {
      v.flags &= static_cast<UCHAR>(~JIX_VAR_READONLY);
      JIX_Delvar(&v);
    }
  }
  JIX_VPTR *argv() { return ptrs_.data(); }

 private:
  std::vector<JIX_VARIABLE> vars_;
  std::vector<JIX_VPTR> ptrs_;
};

// The routine is looked up on the first call; one that is not compiled yet
// is compiled from its program file on the path, as a call from the
// language would do.
void resolve(JIX_EZ_CALLBACK *cb) {
  if (cb->routine || !cb->name) return;
  JIX_RBTREE *tree = cb->is_function ? jix::user_functions() : jix::user_procedures();
  auto *r = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(tree, cb->name));
  if (!r || r->code_len == 0) {
    r = JIX_RoutineGetOrCreate(cb->name, tree);
    if (!jix::JIX_CompileLibraryRoutine(r, cb->is_function != 0)) return;
  }
  if (r->code_len > 0) cb->routine = r;
}

}  // namespace

namespace jix {

EzTempScope::EzTempScope() : exceptions_(std::uncaught_exceptions()) { JIX_TmpvarPushLevel(&node_); }

EzTempScope::~EzTempScope() {
  if (std::uncaught_exceptions() > exceptions_) {
    // Unwinding: what the level holds (scratch of the numerical routine,
    // variables of an interrupted call) is freed now.
    JIX_TmpvarControl(JIX_TMPVAR_CTL_RELEASE);
    JIX_TmpvarPopLevel(&node_);
  } else {
    tmpvar_join_and_pop(&node_);
  }
}

}  // namespace jix

extern "C" {

void JIX_EzCallbackInit(int argc, JIX_VPTR name, JIX_EZ_CALLBACK *cb) {
  JIX_IDENT *id = JIX_VarGetIdent(name, 0);
  *cb = JIX_EZ_CALLBACK{};
  cb->is_function = 1;
  cb->argc = argc;
  cb->name = id;
}

JIX_EZ_CALLBACK *JIX_EzCallbackCurrent(void) { return g_current; }

JIX_EZ_CALLBACK *JIX_EzCallbackSetCurrent(JIX_EZ_CALLBACK *cb) {
  JIX_EZ_CALLBACK *prev = g_current;
  g_current = cb;
  return prev;
}

void JIX_EzCallback(JIX_EZ_CALLBACK_RESULT *result, int argc, JIX_EZ_CALLBACK_ARG args[]) {
  JIX_EZ_CALLBACK *cb = g_current;
  if (!cb) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "no current callback in JIX_EzCallback");
  if (argc != cb->argc)
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "# of arguments does not agree with callback in JIX_EzCallback");
  for (int i = 0; i < argc; ++i)
    if (!argument_type_allowed(args[i].type))
      JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "unexpected argument type in JIX_ExCallback");

  CallArgs call_args(argc, args);
  CallTemps temps;

  // The record is the caller's; this call's vector is set for its duration
  // only, and the record's fields are put back on the way out.
  JIX_VPTR *saved_argv = cb->argv;
  struct Restore {
    JIX_EZ_CALLBACK *cb;
    JIX_VPTR *argv;
    ~Restore() {
      cb->argv = argv;
      cb->argk = nullptr;
    }
  } restore{cb, saved_argv};
  cb->argv = call_args.argv();
  cb->argk = nullptr;
  cb->result = nullptr;
  resolve(cb);
  JIX_InterpCallFromSysproc(cb);

  JIX_VPTR got = cb->result;
  cb->result = nullptr;
  if (!got) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "no result from callback in JIX_EzCallback");
  if (got->flags & JIX_VAR_TEMP) temps.own(got);
  JIX_VPTR value = JIX_VarTypeConvert(got, result->type);
  if (value != got) {
    temps.own(value);
    if (got->flags & JIX_VAR_TEMP) temps.drop(got);
  }
  JIX_MEMINT n = 0;
  char *data = nullptr;
  JIX_VarGetData(value, &n, &data, 1);
  if (n != result->n_elts)
    JIX_Message(JIX_M_CBTOUSRRTN_RSLTNELTS, MSG_LONGJMP, cb->name ? cb->name->name : "", static_cast<int>(n),
                static_cast<int>(result->n_elts));
  std::memcpy(result->data, data, static_cast<size_t>(n * jix::type_size(result->type)));
}

float JIX_EzCallbackFloat(float x) {
  float y = 0;
  jix::ez_call(&y, 1, {jix::ez_scalar(&x)});
  return y;
}

double JIX_EzCallbackDouble(double x) {
  double y = 0;
  jix::ez_call(&y, 1, {jix::ez_scalar(&x)});
  return y;
}

}  // extern "C"
