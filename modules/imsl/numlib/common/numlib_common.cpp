/*
 * Reads and checks a typed argument list for an exported routine, passes errors to the installed
 * callback, and tracks the heap blocks given to callers. Args, ExportCall and report all send
 * their messages through deliver, which updates the one Register behind reg() before it calls the
 * callback. ExportCall counts nesting in that register, so an outermost call starts with a cleared
 * error type. Args goes into a failed state at the first fault; its readers then still return
 * placeholder values, so callers must test ok() before they use what they read. Blocks follow a
 * separate path: alloc_block enters an address with its kind in a map, and free_block and is_block
 * consult that map.
 */
#include "numlib_common.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace jixnum {

Register &reg() {
  static Register r;
  return r;
}

namespace {

// max_type is a running maximum: a type 1 note after a type 5 error leaves it at 5. It is raised
// before the callback runs and also when no callback is installed, so n1rty can still tell what
// happened.
void deliver(int type, int64_t code, const char *routine, const char *text) {
  Register &r = reg();
  if (type > r.max_type) r.max_type = type;
  if (r.callback) r.callback(type, code, routine, text);
}

// The names carry their article because they are placed straight into messages of the form "must
// be %s, not %s".
const char *kind_name(int32_t k) {
  switch (k) {
    case JIXNUM_NONE: return "nothing";
    case JIXNUM_INT: return "an integer";
    case JIXNUM_PTR: return "an address";
    case JIXNUM_DBL: return "a double";
    case JIXNUM_FLT: return "a float";
    case JIXNUM_FUN: return "a function";
    case JIXNUM_TXT: return "a text";
  }
  return "an unknown word";
}

const char *type_name(int32_t t) {
  switch (t) {
    case JIXNUM_T_UNDEF: return "UNDEFINED";
    case JIXNUM_T_BYTE: return "BYTE";
    case JIXNUM_T_INT: return "INT";
    case JIXNUM_T_LONG: return "LONG";
    case JIXNUM_T_FLOAT: return "FLOAT";
    case JIXNUM_T_DOUBLE: return "DOUBLE";
    case JIXNUM_T_COMPLEX: return "COMPLEX";
    case JIXNUM_T_STRING: return "STRING";
    case JIXNUM_T_STRUCT: return "STRUCT";
    case JIXNUM_T_DCOMPLEX: return "DCOMPLEX";
    case JIXNUM_T_UINT: return "UINT";
    case JIXNUM_T_ULONG: return "ULONG";
    case JIXNUM_T_LONG64: return "LONG64";
    case JIXNUM_T_ULONG64: return "ULONG64";
  }
  return "unknown";
}

}  // namespace

// The message is cut to 255 characters plus the terminator. It lives in this stack frame, so a
// callback that wants to keep the text has to copy it before returning.
void report(int type, int64_t code, const char *routine, const char *fmt, ...) {
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  deliver(type, code, routine, text);
}

ExportCall::ExportCall(const char *routine) : routine_(routine) {
  Register &r = reg();
  // An export called from inside another finds depth at 1 or more and leaves max_type alone. An
  // error raised earlier in the outer call therefore survives the inner one.
  if (r.depth++ == 0) r.max_type = 0;
}

// max_type is left as it is, so the caller can ask for it through n1rty after the export has
// returned.
ExportCall::~ExportCall() { --reg().depth; }

void ExportCall::report_once(int type, int64_t code, const char *text) {
  for (int i = 0; i < nseen_; ++i)
    if (seen_[i][0] == type && seen_[i][1] == code) return;
  // seen_ has eight places, and this test keeps the write inside it. A new pair that finds no
  // place is still delivered below.
  if (nseen_ < 8) {
    seen_[nseen_][0] = type;
    seen_[nseen_][1] = code;
    ++nseen_;
  }
  deliver(type, code, routine_, text);
}

// ---- Args ----

Args::Args(const jixnum_list *list, const char *routine, int64_t nfixed_min, int64_t nfixed_max)
    : list_(list), routine_(routine) {
  // Clearing list_ makes word() and next_option() refuse later reads, so a list without words is
  // never dereferenced.
  if (!list || !list->w) {
    list_ = nullptr;
    fail(kNullPointer, "The argument list is missing.");
    return;
  }
  if (list->nfixed < nfixed_min || list->nfixed > nfixed_max) {
    if (nfixed_min == nfixed_max)
      fail(kMajorViolation, "%lld fixed arguments were given; %lld are required.",
           static_cast<long long>(list->nfixed), static_cast<long long>(nfixed_min));
    else
      fail(kMajorViolation, "%lld fixed arguments were given; %lld to %lld are required.",
           static_cast<long long>(list->nfixed), static_cast<long long>(nfixed_min),
           static_cast<long long>(nfixed_max));
    return;
  }
  // The length is tested first, so for a non-negative nfixed the index n - 1 is valid when the
  // last word is read. With nfixed = 2 the shortest accepted list has n = 3, where w[2] is the
  // integer 0.
  if (list->n < list->nfixed + 1 || list->w[list->n - 1].kind != JIXNUM_INT || list->w[list->n - 1].v.i != 0) {
    fail(kMajorViolation, "The option list does not end with 0.");
    return;
  }
  // Options begin right behind the fixed words.
  cursor_ = list->nfixed;
}

void Args::fail(int64_t code, const char *fmt, ...) {
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  // only the first fault of a list is told
  if (ok_) deliver(JIXNUM_ERR_TERMINAL, code, routine_, text);
  // Nothing sets ok_ back to true, so one fault marks the whole list as refused, and later faults,
  // often consequences of the first, stay silent.
  ok_ = false;
}

// The bound is n, not nfixed, because the same reader serves fixed words and option values.
// Indexes count from 0 while messages count from 1: i = 2 is reported as argument 3.
const jixnum_word *Args::word(int64_t i) {
  if (!list_ || i < 0 || i >= list_->n) {
    fail(kMajorViolation, "Argument %lld is missing from the list.", static_cast<long long>(i + 1));
    return nullptr;
  }
  return &list_->w[i];
}

namespace {

// Word i when it is of the kind wanted (a text or a function also set);
// otherwise a failure and null. what names the kind in the message.
const jixnum_word *word_of_kind(Args &args, int64_t i, int32_t kind, const char *what) {
  const jixnum_word *w = args.word(i);
  if (!w) return nullptr;
  // The kind is compared before a member of v is read, since it tells which member is the valid
  // one.
  bool fits = w->kind == kind;
  if (fits && kind == JIXNUM_TXT) fits = w->v.s != nullptr;
  if (fits && kind == JIXNUM_FUN) fits = w->v.fn != nullptr;
  if (!fits) {
    args.fail(kMajorViolation, "Argument %lld must be %s, not %s.", static_cast<long long>(i + 1), what,
              kind_name(w->kind));
    return nullptr;
  }
  return w;
}

}  // namespace

// The kind must match the precision exactly; a double word is refused in a single-precision export
// instead of being converted. NaN comes back on failure.
double Args::real(int64_t i, bool single) {
  const int32_t want = single ? JIXNUM_FLT : JIXNUM_DBL;
  const jixnum_word *w = word_of_kind(*this, i, want, kind_name(want));
  if (!w) return NAN;
  return single ? static_cast<double>(w->v.f) : w->v.d;
}

// A failed read gives 0, which is also a valid value, so ok() is what tells the two apart.
int64_t Args::integer(int64_t i) {
  const jixnum_word *w = word_of_kind(*this, i, JIXNUM_INT, "an integer");
  return w ? w->v.i : 0;
}

const char *Args::text(int64_t i) {
  const jixnum_word *w = word_of_kind(*this, i, JIXNUM_TXT, "a text");
  return w ? w->v.s : nullptr;
}

jixnum_fn Args::function(int64_t i) {
  const jixnum_word *w = word_of_kind(*this, i, JIXNUM_FUN, "a function");
  return w ? w->v.fn : nullptr;
}

// Checks run from the address to the type to the length, and the first that fails decides the
// error code. count is in elements: need = 6 with count = 5 is refused, while extra elements are
// accepted.
void *Args::array(int64_t i, int32_t type, int64_t need, const char *what) {
  const jixnum_word *w = word(i);
  if (!w) return nullptr;
  if (w->kind != JIXNUM_PTR) {
    fail(kMajorViolation, "Argument %lld (%s) must be an address, not %s.", static_cast<long long>(i + 1), what,
         kind_name(w->kind));
    return nullptr;
  }
  if (!w->v.p) {
    fail(kNullPointer, "Argument %lld (%s) is a null address.", static_cast<long long>(i + 1), what);
    return nullptr;
  }
  if (w->type != type) {
    fail(kLengthOfVectors, "Argument %lld (%s) must be of type %s, not %s.", static_cast<long long>(i + 1), what,
         type_name(type), type_name(w->type));
    return nullptr;
  }
  if (w->count < need) {
    fail(kLengthOfVectors, "Argument %lld (%s) holds %lld elements; %lld are needed.", static_cast<long long>(i + 1),
         what, static_cast<long long>(w->count), static_cast<long long>(need));
    return nullptr;
  }
  return w->v.p;
}

int64_t Args::next_option() {
  if (!ok_ || !list_) return 0;
  const jixnum_word *w = word(cursor_);
  if (!w) return 0;
  if (w->kind != JIXNUM_INT) {
    fail(kMajorViolation, "Word %lld must be an option code, not %s.", static_cast<long long>(cursor_ + 1),
         kind_name(w->kind));
    return 0;
  }
  // The cursor stays on the ending 0, so further calls keep returning 0 and do not run off the
  // list.
  if (w->v.i != 0) ++cursor_;
  return w->v.i;
}

// The failure also stops the caller's option loop, because next_option() returns 0 once ok_ is
// false.
void Args::unknown_option(int64_t code) {
  fail(kUnknownOption, "The option code %lld is not known to this routine.", static_cast<long long>(code));
}

// ---- error options and the register ----

jixnum_value error_options(const jixnum_list *list, const char *routine, int64_t print_code, int64_t stop_code,
                           int64_t callback_code) {
  Args a(list, routine, 0, 0);
  Register &r = reg();
  // Each option takes effect as soon as it is read. When a later one fails, the earlier settings
  // stay, and a callback installed earlier in the same list already receives that failure.
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code == print_code || code == stop_code) {
      int64_t type = a.integer(a.cursor());
      int64_t setting = a.integer(a.cursor() + 1);
      a.skip(2);
      if (!a.ok()) break;
      // The type is used as an index into arrays of eight entries, so this check has to come
      // before the store; entry 0 is not reachable from here.
      if (type < 1 || type > 7) {
        a.fail(kInvalidOptionValue, "The error type %lld of option %lld must lie in 1 to 7.",
               static_cast<long long>(type), static_cast<long long>(code));
        break;
      }
      (code == print_code ? r.print_setting : r.stop_setting)[type] = setting;
    } else if (code == callback_code) {
      jixnum_fn fn = a.function(a.cursor());
      a.skip(1);
      if (!a.ok()) break;
      r.callback = reinterpret_cast<jixnum_error_cb>(fn);
    } else {
      a.unknown_option(code);
    }
  }
  return jixnum_none();
}

jixnum_value n1rty(const jixnum_list *list, const char *routine) {
  Args a(list, routine, 1, 1);
  int64_t which = a.integer(0);
  if (!a.ok()) return jixnum_int(0);
  // A selector other than 1 yields 0. No ExportCall is made here, since that would clear the very
  // value being asked for.
  return jixnum_int(which == 1 ? reg().max_type : 0);
}

jixnum_value e1psh(const jixnum_list *list, const char *routine) {
  Args a(list, routine, 1, 1);
  a.text(0);
  // This is a flag, not a count: after two pushes the first e1pop clears the register and the
  // second leaves it alone.
  reg().pushed = true;
  return jixnum_none();
}

jixnum_value e1pop(const jixnum_list *list, const char *routine) {
  Args a(list, routine, 1, 1);
  a.text(0);
  Register &r = reg();
  if (r.pushed) {
    r.max_type = 0;
    r.pushed = false;
  }
  return jixnum_none();
}

// ---- blocks ----

namespace {

std::unordered_map<void *, BlockKind> &blocks() {
  static std::unordered_map<void *, BlockKind> b;
  return b;
}

}  // namespace

void *alloc_block(std::size_t bytes, BlockKind kind) {
  // A request for 0 bytes still gets one byte, so null means failure and nothing else. The
  // contents are not initialised.
  void *p = std::malloc(bytes ? bytes : 1);
  if (p) blocks()[p] = kind;
  return p;
}

jixnum_value free_block(const jixnum_list *list, const char *routine, BlockKind kind) {
  Args a(list, routine, 1, 1);
  const jixnum_word *w = a.word(0);
  if (!a.ok() || !w) return jixnum_none();
  if (w->kind != JIXNUM_PTR) {
    a.fail(kMajorViolation, "Argument 1 must be an address, not %s.", kind_name(w->kind));
    return jixnum_none();
  }
  // Freeing a null address is accepted and does nothing, as with free().
  if (!w->v.p) return jixnum_none();
  auto it = blocks().find(w->v.p);
  // The address is looked up, not dereferenced, so a foreign pointer, an already freed block or a
  // block of the other kind ends in an error and not in free().
  if (it == blocks().end() || it->second != kind) {
    a.fail(kMajorViolation, "The block to free was not handed out by this library as %s.",
           kind == BlockKind::memory ? "allocated memory" : "a symbolic factor");
    return jixnum_none();
  }
  // The entry must go along with the block, because malloc may hand out the same address again
  // later, perhaps for the other kind.
  blocks().erase(it);
  std::free(w->v.p);
  return jixnum_none();
}

// The const_cast merely matches the key type of the map; p is not dereferenced. Null gives false,
// as alloc_block enters no null address.
bool is_block(const void *p, BlockKind kind) {
  auto it = blocks().find(const_cast<void *>(p));
  return it != blocks().end() && it->second == kind;
}

jixnum_value unavailable(const jixnum_list *, const char *routine) {
  ExportCall call(routine);
  call.report_once(JIXNUM_ERR_TERMINAL, kMajorViolation,
                   "This routine is not available in this build of the library.");
  return jixnum_none();
}

}  // namespace jixnum
