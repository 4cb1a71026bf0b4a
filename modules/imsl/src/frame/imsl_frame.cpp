// The routine frame (imsl_frame.hpp).
#include "imsl_frame.hpp"

#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <stdexcept>

namespace imsl {
namespace {

// Head of a linked stack of contexts. Each ContextScope puts its own context here and keeps the
// previous one in outer, so when a user function runs another routine of the module, the inner
// thunks read the inner context.
CallContext *g_context = nullptr;

const char *type_name(int type) {
  switch (type) {
    case JIX_TYP_BYTE: return "BYTE";
    case JIX_TYP_INT: return "INT";
    case JIX_TYP_LONG: return "LONG";
    case JIX_TYP_FLOAT: return "FLOAT";
    case JIX_TYP_DOUBLE: return "DOUBLE";
    case JIX_TYP_COMPLEX: return "COMPLEX";
    case JIX_TYP_STRING: return "STRING";
    case JIX_TYP_STRUCT: return "STRUCT";
    case JIX_TYP_DCOMPLEX: return "DCOMPLEX";
    case JIX_TYP_UINT: return "UINT";
    case JIX_TYP_ULONG: return "ULONG";
    case JIX_TYP_LONG64: return "LONG64";
    case JIX_TYP_ULONG64: return "ULONG64";
    default: return "UNDEFINED";
  }
}

// Converts by truncation toward zero, so 2.9 gives 2 and -2.9 gives -2. NaN gives 0 and values
// outside the 64-bit range are clamped, because the plain cast is undefined for them. The upper
// bound is 2^63 itself, since the largest int64_t has no exact double; hence >= and not >.
int64_t to_int64(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

// Copies the bytes out instead of dereferencing a cast pointer, so p needs neither the alignment
// nor the declared type of T.
template <class T> T load(const char *p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// For an array the element length comes from its descriptor; anything else uses the size of its
// type code. Frame::read and Frame::pointer turn element counts into bytes with it.
JIX_MEMINT element_size(const ArgData &a) {
  if (a.var && (a.var->flags & JIX_VAR_ARRAY) && a.var->value.arr) return a.var->value.arr->elt_len;
  return JIX_TypeSizeFunc(a.type);
}

}  // namespace

CallContext *current_context() { return g_context; }

ContextScope::ContextScope() {
  context_.outer = g_context;
  g_context = &context_;
}

// Restores the context saved at construction, so scopes must end in the reverse order of their
// creation, which automatic variables guarantee.
ContextScope::~ContextScope() { g_context = context_.outer; }

// Looks up a new identifier just for a scalar string with text in it. A null, non-string, array or
// empty argument leaves ident as it was, so the result can be null if nothing was set before.
JIX_IDENT *FunctionSlot::resolve(JIX_VPTR name_arg) {
  if (name_arg && name_arg->type == JIX_TYP_STRING && !(name_arg->flags & JIX_VAR_NOSCALAR_MASK) &&
      name_arg->value.str.slen > 0) {
    // The string is copied by its stored length so that the lookup gets zero-terminated text.
    const std::string text(name_arg->value.str.s, static_cast<size_t>(name_arg->value.str.slen));
    ident = JIX_IdentHash(text.c_str(), 0, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
  }
  return ident;
}

JIX_IDENT *FunctionSlot::replace(JIX_VPTR name_arg) {
  ident = JIX_IdentHash(JIX_VarGetString(name_arg), 0, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
  return ident;
}

const jixnum_list *CallList::list() {
  if (!ended_) {
    // Without a call to options() every word so far counts as fixed, and this must be measured
    // before the ending 0 goes in. Three words and no options give nfixed 3 and n 4; two fixed
    // words, options(), a code and its value give nfixed 2 and n 5.
    if (!options_started_) fixed_ = static_cast<int64_t>(words_.size());
    words_.push_back(jixnum_int(0));
    ended_ = true;
  }
  // Refreshed on every call, because the vector may have moved. The result points into this object
  // and is valid until the list is changed or destroyed.
  list_.w = words_.data();
  list_.n = static_cast<int64_t>(words_.size());
  list_.nfixed = fixed_;
  list_.abort_flag = abort_;
  return &list_;
}

Frame::Frame(const char *name, int argc, JIX_VPTR argv[], const ArgSpec *specs, int n_specs)
    : name_(name ? name : "") {
  if (name) enter(name);
  // an error while reading (an undefined precision or status variable is
  // the core's error) must not leave the routine's name on the ring
  try {
    // If a constructor throws, the destructor does not run, so the handler below has to step the
    // ring back itself. If refuse() already did so, entered_ is false and leave_now() does
    // nothing.
    read(argc, argv, specs, n_specs);
  } catch (...) {
    leave_now();
    throw;
  }
}

Frame::Frame(EnterLater later, int argc, JIX_VPTR argv[], const ArgSpec *specs, int n_specs)
    : name_(later.label ? later.label : "") {
  read(argc, argv, specs, n_specs);
}

// The ring is stepped back here just when neither check() nor leave_now() has done it already;
// both clear entered_.
Frame::~Frame() {
  if (watching_) JIX_ArgWatchEnd(watch_);
  if (entered_) JIX_ImslLeave();
}

void Frame::enter(const char *name) {
  // An empty name is still entered on the ring, but messages keep the label given at construction.
  if (name && *name) name_ = name;
  JIX_ImslEnter(name ? name : "");
  entered_ = true;
}

void frame_leave_on_error(Frame &frame) { frame.leave_now(); }

void Frame::read(int argc, JIX_VPTR argv[], const ArgSpec *specs, int n_specs) {
  // args_ has room for 64 arguments; further ones are not read.
  argc_ = argc < 64 ? argc : 64;
  // Arguments 0 and 1 are read without the undefined-type test that the later ones get, so an
  // undefined variable here reaches the core's own error.
  for (int k = 0; k < argc_ && k < 2; ++k) {
    ArgData &a = args_[k];
    a.var = argv[k];
    JIX_VarGetData(a.var, &a.count, &a.data, 0);
    a.type = a.var->type;
    a.present = true;
  }
  // value() needs the present flag, data and count, so this has to follow the loop above. The
  // precision in turn decides how real() rounds.
  if (argc_ > 0) precision_ = static_cast<int>(value(0));
  if (argc_ > 1) {
    status_ = args_[1].data;
    status_bytes_ = args_[1].count * element_size(args_[1]);
  }
  for (int k = 2; k < argc_; ++k) {
    ArgData &a = args_[k];
    a.var = argv[k];
    if (a.var && a.var->type != JIX_TYP_UNDEF) {
      a.present = true;
      a.type = a.var->type;
      JIX_VarGetData(a.var, &a.count, &a.data, 0);
    }
  }
  // Arguments beyond the count are not given either (their specs still
  // count: a companion of a given option must be there).
  for (int k = 2; k - 2 < n_specs && k < 64; ++k) {
    const ArgSpec &s = specs[k - 2];
    // A companion is needed as soon as its option is given, even if the call ends before it. With
    // argument 5 a companion of 4, a call with five arguments (0 to 4) and a defined argument 4 is
    // refused because 5 is absent.
    const bool needed = s.required || (s.companion_of >= 0 && given(s.companion_of));
    if (needed && !given(k)) refuse("argument " + std::to_string(k) + " must be defined");
  }
  // Room is sufficient: the status plus at most 62 Address arguments. The watch starts as the last
  // step of reading, so a refusal above leaves no watch open for a destructor that will not run.
  JIX_VPTR held[64];
  int n_held = 0;
  if (argc_ > 1) held[n_held++] = args_[1].var;
  for (int k = 2; k < argc_ && k - 2 < n_specs; ++k)
    if (args_[k].present && specs[k - 2].kind == Arg::Address) held[n_held++] = args_[k].var;
  watch_ = JIX_ArgWatchBegin(n_held, held);
  watching_ = true;
}

// An argument that is not given or has no elements reads as 0, so callers that must tell absence
// from zero use given(). For complex types just the first component is read.
int64_t Frame::value(int k) const {
  const ArgData &a = args_[k];
  if (!a.present || !a.data || a.count < 1) return 0;
  switch (a.type) {
    case JIX_TYP_BYTE: return load<uint8_t>(a.data);
    case JIX_TYP_INT: return load<int16_t>(a.data);
    case JIX_TYP_UINT: return load<uint16_t>(a.data);
    case JIX_TYP_LONG: return load<int32_t>(a.data);
    case JIX_TYP_ULONG: return load<uint32_t>(a.data);
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: return load<int64_t>(a.data);
    case JIX_TYP_FLOAT:
    case JIX_TYP_COMPLEX: return to_int64(load<float>(a.data));
    case JIX_TYP_DOUBLE:
    case JIX_TYP_DCOMPLEX: return to_int64(load<double>(a.data));
    case JIX_TYP_STRING: return JIX_MEMINTScalar(a.var);
    // The cast is needed because refuse() changes the ring state while reading is const.
    default: const_cast<Frame *>(this)->refuse("argument " + std::to_string(k) + " must be a number");
  }
}

double Frame::real(int k) const {
  const ArgData &a = args_[k];
  if (!a.present || !a.data || a.count < 1) return 0;
  double d = 0;
  switch (a.type) {
    case JIX_TYP_FLOAT:
    case JIX_TYP_COMPLEX: d = load<float>(a.data); break;
    case JIX_TYP_DOUBLE:
    case JIX_TYP_DCOMPLEX: d = load<double>(a.data); break;
    case JIX_TYP_BYTE:
    case JIX_TYP_INT:
    case JIX_TYP_UINT:
    case JIX_TYP_LONG:
    case JIX_TYP_ULONG:
    case JIX_TYP_LONG64: d = static_cast<double>(value(k)); break;
    // Loaded as unsigned here instead of through value(), which would give the largest value,
    // 18446744073709551615, as -1.
    case JIX_TYP_ULONG64: d = static_cast<double>(load<uint64_t>(a.data)); break;
    case JIX_TYP_STRING: d = JIX_DoubleScalar(a.var); break;
    default: const_cast<Frame *>(this)->refuse("argument " + std::to_string(k) + " must be a number");
  }
  // In single precision the value is rounded through float, so a double 0.1 becomes about
  // 0.100000001490116, the same number a float argument would have given.
  return single() ? static_cast<double>(static_cast<float>(d)) : d;
}

std::string Frame::text(int k) const {
  const ArgData &a = args_[k];
  if (!a.present) return {};
  const char *s = JIX_VarGetString(a.var);
  return s ? s : "";
}

// An argument that is not given becomes a null pointer word. Otherwise first counts elements, not
// bytes: with ten DOUBLE elements and first 4, the address moves 32 bytes and the word states 6
// remaining elements. The caller keeps first within the count.
jixnum_word Frame::pointer(int k, JIX_MEMINT first) const {
  const ArgData &a = args_[k];
  if (!a.present) return jixnum_ptr(nullptr, JIXNUM_T_UNDEF, 0);
  return jixnum_ptr(a.data + first * element_size(a), a.type, a.count - first);
}

void Frame::store_real(int k, const jixnum_value &v) const {
  const ArgData &a = args_[k];
  if (!a.present || !a.data || a.count < 1) return;
  double d;
  switch (v.kind) {
    case JIXNUM_FLT: d = v.v.f; break;
    case JIXNUM_DBL: d = v.v.d; break;
    case JIXNUM_INT: d = static_cast<double>(v.v.i); break;
    default: return;  // nothing came back: the output keeps what it held
  }
  // The value is written in the argument's own type, whatever kind came back; an argument that is
  // neither FLOAT nor DOUBLE keeps its content.
  if (a.type == JIX_TYP_FLOAT) {
    const float f = static_cast<float>(d);
    std::memcpy(a.data, &f, sizeof f);
  } else if (a.type == JIX_TYP_DOUBLE) {
    std::memcpy(a.data, &d, sizeof d);
  }
}

void Frame::leave_now() {
  if (entered_) {
    // Cleared before the call, which makes a second leave_now() or the destructor harmless.
    entered_ = false;
    JIX_ImslLeave();
  }
}

void Frame::refuse(const std::string &text) {
  // Must come before the message, because control does not come back from it.
  leave_now();
  const std::string message = (name_.empty() ? std::string("MATHSTAT") : name_) + ": " + text;
  JIX_MessageFromBlock(JIX_ImslMsgBlock, JIX_M_IMSL_ERROR, MSG_LONGJMP, message.c_str());
  throw std::logic_error("unreachable");  // MSG_LONGJMP does not return
}

void Frame::require_type(int k, int type) {
  // An argument that is not given passes; whether it must be there is decided by the specs in
  // read().
  if (args_[k].present && args_[k].type != type)
    refuse("argument " + std::to_string(k) + " must be of type " + type_name(type));
}

void Frame::require_elements(int k, int64_t n, int64_t per) {
  if (n <= 0) return;
  const ArgData &a = args_[k];
  const int64_t have = a.present ? a.count : 0;
  // Dividing avoids the overflow that n * per could cause. With 10 elements and per 3, 10 / 3 is
  // 3, so n = 3 passes and n = 4 is refused. An absent argument counts as 0 elements.
  if (per > 0 && n > have / per) refuse("argument " + std::to_string(k) + " has fewer elements than the count asks");
}

void Frame::check(int library) {
  int64_t code = 0;
  int64_t scratch = 0;
  void *status = status_;
  // A status variable of fewer than 8 bytes, such as a 4-byte LONG, is zeroed here and the check
  // gets the scratch word instead, so it cannot write past the variable's end.
  if (status_ && status_bytes_ < static_cast<JIX_MEMINT>(sizeof scratch)) {
    std::memset(status_, 0, static_cast<size_t>(status_bytes_));
    status = &scratch;
  }
  const bool leave = entered_;
  // Stepping the ring back is handed to the check through its last argument. Clearing the flag
  // first keeps the destructor from doing it again, also when the check raises an error.
  entered_ = false;
  JIX_ImslCheckError(library, &code, status, leave ? 1 : 0);
}

namespace {

// Builds the argument variables of one user-routine call and releases what
// it made on success (on an error the callback's temporaries level does).
class UserCall {
 public:
  explicit UserCall(bool is_function) { call_.is_function = is_function ? 1 : 0; }
  void add(const UserArg &a) {
    JIX_VPTR v;
    if (a.array) {
      JIX_MEMINT dim[1] = {a.n};
      // The array variable refers to the caller's memory, so that memory has to outlive the call.
      v = JIX_ImportArray(1, dim, a.type, static_cast<UCHAR *>(const_cast<void *>(a.data)), nullptr, nullptr);
      temps_.push_back(v);
    } else {
      if (a.temporary) {
        v = JIX_Gettmp();
        temps_.push_back(v);
      } else {
        stack_.emplace_back();
        v = &stack_.back();
      }
      v->type = static_cast<UCHAR>(a.type);
      // Copies as many bytes as the type code says, so a.data must point to a value of exactly
      // that type.
      std::memcpy(&v->value, a.data, static_cast<size_t>(JIX_TypeSizeFunc(a.type)));
    }
    argv_.push_back(v);
  }
  JIX_VPTR add_output() {
    stack_.emplace_back();
    argv_.push_back(&stack_.back());
    outputs_.push_back(&stack_.back());
    return &stack_.back();
  }
  void run(int slot) {
    CallContext *ctx = current_context();
    call_.name = ctx ? ctx->function[slot] : nullptr;
    if (!call_.name) {
      const std::string message = std::string(ring_current()) + ": no user-supplied routine given";
      JIX_MessageFromBlock(JIX_ImslMsgBlock, JIX_M_IMSL_ERROR, MSG_LONGJMP, message.c_str());
    }
    call_.argc = static_cast<int32_t>(argv_.size());
    // Taken after all add() and add_output() calls, since a later push_back could move the array.
    call_.argv = argv_.data();
    JIX_InterpCallFromSysproc(&call_);  // checks the watched variables
  }
  JIX_VPTR result() const { return call_.result; }
  // Releases the argument temporaries and the outputs' dynamic parts.
  void release() {
    for (JIX_VPTR v : temps_)
      if (v->flags & JIX_VAR_TEMP) JIX_Deltmp(v);
    // Emptying both lists leaves the destructor nothing to free a second time; it finds outputs
    // just when an error skipped release().
    temps_.clear();
    for (JIX_VPTR v : outputs_)
      if (v->flags & JIX_VAR_DYNAMIC) JIX_Delvar(v);
    outputs_.clear();
  }
  ~UserCall() {
    // On an error the level's release has freed the temporaries; an output
    // that owns memory is still ours.
    for (JIX_VPTR v : outputs_)
      if (v->flags & JIX_VAR_DYNAMIC) JIX_Delvar(v);
  }

 private:
  JIX_SYSPROC_CALL call_{};
  std::vector<JIX_VPTR> argv_;
  std::vector<JIX_VPTR> temps_;
  std::vector<JIX_VPTR> outputs_;
  // argv_ and outputs_ hold pointers to these elements. Appending to a deque does not move
  // existing elements, as a vector would.
  std::deque<JIX_VARIABLE> stack_;  // stable addresses
};

// Converts v to `type`, checks it holds n elements, copies them to out and
// frees the converted copy.
void copy_values(JIX_VPTR v, int type, int64_t n, void *out) {
  // The conversion may hand back v itself, so the copy is freed below just when it is a different
  // variable; v stays with the caller.
  JIX_VPTR c = JIX_VarTypeConvert(v, type);
  JIX_MEMINT cn = 0;
  char *cd = nullptr;
  JIX_VarGetData(c, &cn, &cd, 0);
  // The count must match exactly, so both 3 and 5 elements are errors where 4 are expected.
  // Checking before the copy protects out.
  if (cn != n) JIX_MessageFromBlock(JIX_ImslMsgBlock, JIX_M_IMSL_WRGNUMELEM, MSG_LONGJMP);
  std::memcpy(out, cd, static_cast<size_t>(n) * static_cast<size_t>(JIX_TypeSizeFunc(type)));
  if (c != v && (c->flags & JIX_VAR_TEMP)) JIX_Deltmp(c);
}

}  // namespace

double user_function_scalar(int slot, std::initializer_list<UserArg> args, int type) {
  // Assigned as the last step of the callback, so any failure, or a call already being abandoned,
  // returns 0.
  double result = 0;
  run_callback([&] {
    UserCall call(true);
    for (const UserArg &a : args) call.add(a);
    call.run(slot);
    JIX_VPTR r = call.result();
    const double v = JIX_DoubleScalar(r);
    if (r->flags & JIX_VAR_TEMP) JIX_Deltmp(r);
    call.release();
    result = type == JIX_TYP_FLOAT ? static_cast<double>(static_cast<float>(v)) : v;
  });
  return result;
}

void user_function_vector(int slot, std::initializer_list<UserArg> args, void *result, int64_t n, int type) {
  // With nothing to compute the user routine is not called at all.
  if (n <= 0) return;
  const bool ok = run_callback([&] {
    UserCall call(true);
    for (const UserArg &a : args) call.add(a);
    call.run(slot);
    JIX_VPTR r = call.result();
    copy_values(r, type, n, result);
    if (r->flags & JIX_VAR_TEMP) JIX_Deltmp(r);
    call.release();
  });
  // The library still reads the result before it stops, so a failed call gives it zeros and not
  // leftover memory.
  if (!ok) std::memset(result, 0, static_cast<size_t>(n) * static_cast<size_t>(JIX_TypeSizeFunc(type)));
}

bool user_procedure(int slot, std::initializer_list<UserArg> args, std::initializer_list<UserOut> outs) {
  return run_callback([&] {
    UserCall call(false);
    for (const UserArg &a : args) call.add(a);
    std::vector<JIX_VPTR> vars;
    for (size_t i = 0; i < outs.size(); ++i) vars.push_back(call.add_output());
    call.run(slot);
    size_t i = 0;
    for (const UserOut &o : outs) {
      JIX_VPTR v = vars[i++];
      // Raised inside the callback, so the error is kept in the context like one from the user's
      // own code. Outputs before this one have already been copied by then, so a caller must look
      // at the returned flag before using them.
      if (v->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(v, MSG_LONGJMP);
      copy_values(v, o.type, o.n, o.data);
    }
    call.release();
  });
}

double scalar_thunk(int slot, double x, int type) {
  if (type == JIX_TYP_FLOAT) {
    // The argument is copied byte by byte by its type, so x must really be narrowed to a float;
    // pointing at the double would pass the wrong bytes.
    const float f = static_cast<float>(x);
    return user_function_scalar(slot, {UserArg::scalar(&f, type)}, type);
  }
  return user_function_scalar(slot, {UserArg::scalar(&x, type)}, type);
}

void vector_thunk(int slot, void *x, int64_t n, void *result, int type) {
  user_function_vector(slot, {UserArg::vector(x, n, type)}, result, n, type);
}

jixnum_value guarded_export(Frame &frame, ContextScope &scope, jixnum_export fn, CallList &list) {
  // Must precede list.list(), which copies the flag's address into the finished list.
  list.abort_flag(&scope.context().abort);
  jixnum_value v = jixnum_none();
  guarded_call(
      frame, scope.context(), [&] { v = JIX_ImslCall(fn, list.list()); }, [] {});
  return v;
}

void LibraryBlock::release() {
  if (!p_) return;
  const jixnum_word w[] = {jixnum_ptr(p_, JIXNUM_T_UNDEF, -1), jixnum_int(0)};
  const jixnum_list l{w, 2, 1, nullptr};
  // Cleared before the freeing call, so an explicit release followed by the destructor frees the
  // block once. The word list above already holds the address.
  p_ = nullptr;
  if (lib_ == JIX_IMSL_LIB_MATH) {
    imsl_free_allocated_memory(&l);
  } else {
    imsls_free_allocated_memory(&l);
  }
}

}  // namespace imsl
