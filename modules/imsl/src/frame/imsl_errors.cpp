// The error glue: which module routine is running (a ring of ten names),
// the one-time set-up of both libraries' error handling, the callbacks that
// turn library messages into the module's messages, and the check that ends
// every procedure.
#include <cfenv>
#include <cstring>

#include "imsl_module.hpp"

namespace imsl {
namespace {

#include "imsl_error_tables.inc"

constexpr int kRingSlots = 10;
constexpr size_t kSlotLength = 16;

char g_ring[kRingSlots][kSlotLength];
int64_t g_ring_index = 0;
// A serious error (type 4, 5 or 7) reported through the callback while the
// routine of that slot runs. The libraries clear their register at the
// start of every call, so a procedure that calls an export once per element
// would otherwise lose an error of an earlier element at its check.
bool g_serious[kRingSlots];
bool g_set_up = false;
int64_t g_last_error_code = 0;
JIX_ERRSTATE g_errstate;

const char *const kSeverity[8] = {nullptr,       "Note",           "Alert",   "Warning",
                                  "Fatal error", "Terminal error", "Warning", "Fatal error"};

const ErrorRow *find_row(int64_t code, int library) {
  size_t n = 0;
  const ErrorRow *rows = error_table(library, &n);
  for (size_t i = 0; i < n; ++i)
    if (rows[i].library_code == code) return &rows[i];
  return nullptr;
}

}  // namespace

const ErrorRow *error_table(int library, size_t *rows) {
  if (library == JIX_IMSL_LIB_MATH) {
    *rows = sizeof kMathErrors / sizeof kMathErrors[0];
    return kMathErrors;
  }
  *rows = sizeof kStatErrors / sizeof kStatErrors[0];
  return kStatErrors;
}

int64_t ring_index() { return g_ring_index; }
const char *ring_slot(int slot) { return g_ring[slot]; }
const char *ring_current() { return g_ring[g_ring_index]; }
bool libraries_set_up() { return g_set_up; }
bool serious_error_pending() { return g_serious[g_ring_index]; }
int64_t &last_error_code() { return g_last_error_code; }

}  // namespace imsl

using namespace imsl;

namespace {

// One library's error options at the first call: types 1 and 2 printed, 4
// and 5 not stopping, every message through the module's callback.
void set_up_library(jixnum_value (*options)(const jixnum_list *), int64_t print, int64_t stop, int64_t callback,
                    jixnum_fn fn) {
  const jixnum_word words[] = {jixnum_int(print),    jixnum_int(1),  jixnum_int(1),  //
                               jixnum_int(print),    jixnum_int(2),  jixnum_int(1),  //
                               jixnum_int(stop),     jixnum_int(4),  jixnum_int(0),  //
                               jixnum_int(stop),     jixnum_int(5),  jixnum_int(0),  //
                               jixnum_int(callback), jixnum_fun(fn), jixnum_int(0)};
  const jixnum_list list{words, static_cast<int64_t>(sizeof words / sizeof words[0]), 0, nullptr};
  options(&list);
}

}  // namespace

void JIX_ImslEnterName(const char *name) {
  g_ring_index = g_ring_index + 1 == kRingSlots ? 0 : g_ring_index + 1;
  JIX_StrBase_strlcpy(g_ring[g_ring_index], name ? name : "", kSlotLength);
  g_serious[g_ring_index] = false;
}

int JIX_ImslEnter(const char *name) {
  JIX_ImslEnterName(name);
  if (g_set_up) return 0;
  g_last_error_code = 0;
  set_up_library(imsl_20306, 10188, 10190, 10195, reinterpret_cast<jixnum_fn>(&JIX_ImslErrorCallbackMath));
  set_up_library(imsls_20228, 14520, 14530, 11420, reinterpret_cast<jixnum_fn>(&JIX_ImslErrorCallbackStat));
  g_set_up = true;
  return 0;
}

void JIX_ImslLeave() { g_ring_index = g_ring_index == 0 ? kRingSlots - 1 : g_ring_index - 1; }

const char *JIX_ImslErrorName(int64_t code, int library) {
  const ErrorRow *row = find_row(code, library);
  return row ? row->name : "<unknown error>";
}

int64_t JIX_ImslErrorCode(int64_t code, int library) {
  const ErrorRow *row = find_row(code, library);
  return row ? row->module_code : -1;
}

void JIX_ImslReportError(int64_t type, int64_t code, const char *, const char *text, int library) {
  // The severity table ends at 7; anything else is not a message.
  if (type < 1 || type > 7) return;
  const ErrorRow *row = find_row(code, library);
  const char *name = row ? row->name : "<unknown error>";
  const char *message = text ? text : "";
  if (type == 4 || type == 5 || type == 7) g_serious[g_ring_index] = true;
  if (type > 3) {
    JIX_MessageSyscode2FromBlock(JIX_ImslMsgBlock, JIX_M_IMSL_LIBRARYERROR, 0, 0, MSG_SUPPRESS, &g_errstate,
                                 ring_current(), kSeverity[type], name, message);
  } else {
    JIX_MessageFromBlock(JIX_ImslMsgBlock, JIX_M_IMSL_LIBRARYERROR, MSG_INFO | MSG_ATTR_QUIET, ring_current(),
                         kSeverity[type], name, message);
  }
  g_last_error_code = row ? row->module_code : -1;
}

extern "C" void JIX_ImslErrorCallbackMath(int64_t type, int64_t code, const char *routine, const char *text) {
  JIX_ImslReportError(type, code, routine, text, JIX_IMSL_LIB_MATH);
}

extern "C" void JIX_ImslErrorCallbackStat(int64_t type, int64_t code, const char *routine, const char *text) {
  JIX_ImslReportError(type, code, routine, text, JIX_IMSL_LIB_STAT);
}

int64_t JIX_ImslCheckError(int library, int64_t *code_out, void *status_data, int leave) {
  const jixnum_word one[] = {jixnum_int(1), jixnum_int(0)};
  const jixnum_list one_list{one, 2, 1, nullptr};
  const jixnum_value answer = library == JIX_IMSL_LIB_MATH ? imsl_n1rty(&one_list) : imsls_n1rty(&one_list);
  const int64_t type = answer.kind == JIXNUM_INT ? answer.v.i : 0;
  bool raise = false;
  const bool pending = g_serious[g_ring_index];
  g_serious[g_ring_index] = false;
  if ((type < 1 || type > 7) && !pending) {
    g_last_error_code = 0;
  } else if (type == 4 || type == 5 || type == 7 || pending) {
    const jixnum_word blank[] = {jixnum_txt(" "), jixnum_int(0)};
    const jixnum_list blank_list{blank, 2, 1, nullptr};
    if (library == JIX_IMSL_LIB_MATH) {
      imsl_e1psh(&blank_list);
      imsl_e1pop(&blank_list);
    } else {
      imsls_e1psh(&blank_list);
      imsls_e1pop(&blank_list);
    }
    raise = true;
  }
  if (code_out) *code_out = g_last_error_code;
  if (status_data) {
    const int64_t zero = 0;
    std::memcpy(status_data, &zero, sizeof zero);
  }
  if (leave) JIX_ImslLeave();
  if (raise) JIX_MessageThrowErrstate(MSG_LONGJMP, &g_errstate);
  return 0;
}

// The libraries' own floating-point exceptions (an underflow inside a series,
// an overflow they detect and report) are theirs: the flags the interpreter
// sees after the call are those it had before.
jixnum_value JIX_ImslCall(jixnum_export fn, const jixnum_list *list) {
  std::fenv_t env;
  std::feholdexcept(&env);
  const jixnum_value v = fn(list);
  std::fesetenv(&env);
  return v;
}

int64_t JIX_ImslCallArgs(jixnum_export fn, const jixnum_list *list) {
  const jixnum_value v = JIX_ImslCall(fn, list);
  return v.kind == JIXNUM_INT ? v.v.i : 0;
}

void *JIX_ImslCallArgsPointer(jixnum_export fn, const jixnum_list *list) {
  const jixnum_value v = JIX_ImslCall(fn, list);
  return v.kind == JIXNUM_PTR ? v.v.p : nullptr;
}
