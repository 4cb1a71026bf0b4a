// The routine frame every procedure of the module runs: entering the
// routine-name ring, reading the positional arguments by a declarative table
// (present flags, required arguments, companions of options), building the
// typed list of an export, the error guard around calls that evaluate user
// functions, the per-call contexts that the thunks read, and the check.
#pragma once

#include <exception>
#include <initializer_list>
#include <string>
#include <vector>

#include "imsl_module.hpp"

namespace imsl {

// How an argument from position 2 on is read.
enum class Arg : uint8_t {
  Value,    // integer: the first element converted by its type (64-bit)
  Value32,  // integer read as 32 bits
  Real,     // the first element converted to the routine's precision
  Address,  // passed as its data address (arrays, outputs)
  Name,     // a user-function or routine name (string)
  Flag,     // only its presence matters
};

struct ArgSpec {
  Arg kind;
  bool required;
  int companion_of = -1;  // an option argument: this one must be defined when that one is
};

constexpr ArgSpec req(Arg kind) { return {kind, true, -1}; }
constexpr ArgSpec opt(Arg kind) { return {kind, false, -1}; }
constexpr ArgSpec companion(Arg kind, int of) { return {kind, false, of}; }

// The typed word list of one export call: fixed words, then options, then 0.
class CallList {
 public:
  CallList &add(jixnum_word w) {
    words_.push_back(w);
    return *this;
  }
  CallList &integer(int64_t i) { return add(jixnum_int(i)); }
  // A real value: single precision for code 4 fixed words, double otherwise.
  CallList &real(double v, bool single) { return add(single ? jixnum_flt(static_cast<float>(v)) : jixnum_dbl(v)); }
  // Everything added from now on is the option list.
  CallList &options() {
    fixed_ = static_cast<int64_t>(words_.size());
    options_started_ = true;
    return *this;
  }
  CallList &option(int64_t code) { return integer(code); }
  void abort_flag(volatile int32_t *flag) { abort_ = flag; }
  // The finished list (the ending 0 added once).
  const jixnum_list *list();
  void clear() {
    words_.clear();
    options_started_ = false;
    fixed_ = 0;
    ended_ = false;
  }

 private:
  std::vector<jixnum_word> words_;
  int64_t fixed_ = 0;
  bool options_started_ = false;
  bool ended_ = false;
  volatile int32_t *abort_ = nullptr;
  jixnum_list list_{};
};

// One positional argument as the frame read it.
struct ArgData {
  JIX_VPTR var = nullptr;
  bool present = false;
  char *data = nullptr;
  JIX_MEMINT count = 0;
  int type = 0;
};

class Frame;

// Up to this many user-function identifiers and counts per call.
constexpr int kContextSlots = 6;

// What the thunks of one procedure call read: the identifiers of its user
// functions and its counts, resolved at the call's start, the abort flag
// the library watches, and the error a thunk kept.
struct CallContext {
  JIX_IDENT *function[kContextSlots] = {};
  int64_t count[kContextSlots] = {};
  volatile int32_t abort = 0;
  std::exception_ptr error;
  CallContext *outer = nullptr;
};

// The innermost context (null when no procedure that calls back is running).
CallContext *current_context();

// A module-wide user-function identifier: a procedure replaces it with a
// non-empty string argument; otherwise the identifier of an earlier call
// stays (null before the first one).
struct FunctionSlot {
  JIX_IDENT *ident = nullptr;
  JIX_IDENT *resolve(JIX_VPTR name_arg);
  // Replaces the identifier with the text of name_arg whatever it is (an
  // argument that is not a string stops with the core's message).
  JIX_IDENT *replace(JIX_VPTR name_arg);
};

// A block one of the libraries allocated and handed out through a pointer
// slot (a record, a matrix, a model), given back to that library on every
// way out.
class LibraryBlock {
 public:
  explicit LibraryBlock(int lib) : lib_(lib) {}
  ~LibraryBlock() { release(); }
  LibraryBlock(const LibraryBlock &) = delete;
  LibraryBlock &operator=(const LibraryBlock &) = delete;
  void set(void *p) { p_ = p; }
  void *get() const { return p_; }
  const unsigned char *bytes() const { return static_cast<const unsigned char *>(p_); }
  bool made() const { return p_ != nullptr; }
  void **slot() { return &p_; }
  // The slot as the word of the option through which the library hands the
  // block out.
  jixnum_word slot_word() { return jixnum_ptr(&p_, JIXNUM_T_UNDEF, 1); }
  // Frees the block now (nothing when none was made).
  void release();

 private:
  int lib_;
  void *p_ = nullptr;
};

class Frame {
 public:
  // Enters the ring with name first (the usual order) unless name is null;
  // then reads argument 0 and 1 and every further argument by specs
  // (specs[k - 2] describes argument k).
  Frame(const char *name, int argc, JIX_VPTR argv[], const ArgSpec *specs, int n_specs);
  // For procedures whose recorded name comes from an argument: reads first,
  // the caller enters later; messages until then name `label`.
  struct EnterLater {
    const char *label;
  };
  Frame(EnterLater later, int argc, JIX_VPTR argv[], const ArgSpec *specs, int n_specs);
  ~Frame();
  Frame(const Frame &) = delete;
  Frame &operator=(const Frame &) = delete;

  // For procedures whose name comes from an argument: enter after reading.
  void enter(const char *name);

  int precision() const { return precision_; }
  bool single() const { return precision_ != 5; }
  int argc() const { return argc_; }
  bool given(int k) const { return k < argc_ && args_[k].present; }
  const ArgData &arg(int k) const { return args_[k]; }
  int64_t value(int k) const;
  double real(int k) const;
  std::string text(int k) const;
  // A pointer word for argument k from element `first` on.
  jixnum_word pointer(int k, JIX_MEMINT first = 0) const;
  // Stores a scalar result of the routine's precision into argument k.
  void store_real(int k, const jixnum_value &v) const;

  // Refuses the call with JIX_M_IMSL_ERROR "<recorded name>: <text>.",
  // stepping the ring back first.
  [[noreturn]] void refuse(const std::string &text);
  // Refuses argument k unless its type is `type` ("must be of type ...").
  void require_type(int k, int type);
  // Refuses a count n larger than what argument k holds from element first
  // on (in units of `per` elements).
  void require_elements(int k, int64_t n, int64_t per = 1);

  // Steps the ring back now (the error guard's path); nothing is left to undo.
  void leave_now();

  // The check of the library: status 0, ring back, serious errors raised.
  void check(int library);

 private:
  void read(int argc, JIX_VPTR argv[], const ArgSpec *specs, int n_specs);

  std::string name_;
  bool entered_ = false;
  int argc_ = 0;
  int precision_ = 0;
  ArgData args_[64];
  char *status_ = nullptr;
  JIX_MEMINT status_bytes_ = 0;
  // The core's watch over the variables whose data the library works on
  // (the status, the Address arguments), from the reading on: a user
  // function that re-makes, frees or retypes one stops the call with an
  // error before the library touches the old data again.
  bool watching_ = false;
  size_t watch_ = 0;
};

// Pushes a per-call context for the procedure's thunks and pops it on every
// path out.
class ContextScope {
 public:
  ContextScope();
  ~ContextScope();
  ContextScope(const ContextScope &) = delete;
  ContextScope &operator=(const ContextScope &) = delete;
  CallContext &context() { return context_; }

 private:
  CallContext context_;
};

// The error guard around an export call that evaluates user functions:
// runs call(); a user function's error kept by a thunk, or an error raised
// while the guard is current, restores the error-jump environment, runs
// release(), steps the ring back and passes the error on. On success the
// caller goes on to its check.
template <class Call, class Release>
void guarded_call(Frame &frame, CallContext &ctx, Call &&call, Release &&release);

// An export call under the error guard with nothing of the caller's to
// release, the list watching the context's abort flag: gives the export's
// value (the caller goes on to its check).
jixnum_value guarded_export(Frame &frame, ContextScope &scope, jixnum_export fn, CallList &list);

// Runs a user-routine callback: own temporaries level, nothing escapes.
// Returns false (and keeps the error in the context, sets its abort flag)
// when the callback failed or the call is already being abandoned.
template <class F> bool run_callback(F &&body);

// One argument of a user-routine call: a scalar of `type` read from data
// (on the stack, or a core temporary when `temporary`), or a vector of n
// elements of `type` wrapped without copying.
struct UserArg {
  const void *data;
  int64_t n;
  int type;
  bool array;
  bool temporary;
  static UserArg scalar(const void *data, int type) { return {data, 1, type, false, false}; }
  static UserArg temp_scalar(const void *data, int type) { return {data, 1, type, false, true}; }
  static UserArg vector(const void *data, int64_t n, int type) { return {data, n, type, true, false}; }
};

// One output of a user procedure: n elements of `type` copied to data.
struct UserOut {
  void *data;
  int64_t n;
  int type;
};

// The thunks over the innermost context's user routine in slot `slot`; each
// runs under run_callback (on an error: the harmless value, the error kept,
// the library told to stop).
// Several arguments, one scalar result (scalar and array-argument thunks).
double user_function_scalar(int slot, std::initializer_list<UserArg> args, int type);
// Several arguments, n results of `type` into result (vector thunks); a
// result of another element count raises JIX_M_IMSL_WRGNUMELEM.
void user_function_vector(int slot, std::initializer_list<UserArg> args, void *result, int64_t n, int type);
// A user procedure: the arguments, then outputs that start undefined; each
// output must be defined afterwards and is converted and copied out; the
// outputs' memory is released. False when the call failed.
bool user_procedure(int slot, std::initializer_list<UserArg> args, std::initializer_list<UserOut> outs);
// Scalar: f(x) with x of the thunk's precision (JIX_TYP_FLOAT or DOUBLE).
double scalar_thunk(int slot, double x, int type);
// Vector: f(x[0..n-1]) into result[0..n-1] (n elements of `type`).
void vector_thunk(int slot, void *x, int64_t n, void *result, int type);

// How an optional argument that is given enters the option list after its
// code.
enum class Pass : uint8_t {
  Address,  // the argument's data address
  Switch,   // nothing: the code alone
  Value,    // the argument's integer value
};

// One line of a procedure's table of optional arguments.
struct GivenOption {
  int arg;
  int64_t code;
  Pass pass = Pass::Address;
};

// Appends, in the table's order, the option of every argument given.
inline void add_given(const Frame &f, CallList &list, std::initializer_list<GivenOption> table) {
  for (const GivenOption &o : table) {
    if (!f.given(o.arg)) continue;
    list.option(o.code);
    if (o.pass == Pass::Address)
      list.add(f.pointer(o.arg));
    else if (o.pass == Pass::Value)
      list.integer(f.value(o.arg));
  }
}

// ---- templates ----------------------------------------------------------

void frame_leave_on_error(Frame &frame);

template <class Call, class Release>
void guarded_call(Frame &frame, CallContext &ctx, Call &&call, Release &&release) {
  JIX_ERROR_TRAP *saved = JIX_MessageGJE();
  try {
    call();
  } catch (...) {
    JIX_MessageSJE(saved);
    release();
    frame_leave_on_error(frame);
    throw;
  }
  JIX_MessageSJE(saved);
  if (ctx.error) {
    release();
    frame_leave_on_error(frame);
    std::exception_ptr error = ctx.error;
    ctx.error = nullptr;
    std::rethrow_exception(error);
  }
}

template <class F> bool run_callback(F &&body) {
  CallContext *ctx = current_context();
  if (ctx && (ctx->abort || ctx->error)) return false;
  JIX_TMPVAR_NODE level{};
  JIX_TmpvarPushLevel(&level);
  try {
    body();
  } catch (...) {
    JIX_TmpvarControl(JIX_TMPVAR_CTL_RELEASE);
    JIX_TmpvarPopLevel(&level);
    if (!ctx) throw;
    ctx->error = std::current_exception();
    ctx->abort = 1;
    return false;
  }
  JIX_TmpvarPopLevel(&level);
  return true;
}

}  // namespace imsl
