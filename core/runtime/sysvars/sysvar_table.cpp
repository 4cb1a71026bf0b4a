// The built-in system variables: the table of 74 records in its order (the
// runtime's own blocks here, the graphics' registered by their owners), the
// native records and storage the runtime's own view, their initialisation,
// get and set callbacks, and the exported accessors of single variables.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <limits>
#include <span>
#include <string>

#include "jix_export.h"
#include "compiler/devtools/rbuf.hpp"
#include "export/jix_struct.h"
#include "host/dlm.hpp"
#include "host/make_dll.hpp"
#include "host/prefs.hpp"
#include "host/tpool.hpp"
#include "host/uicb.hpp"
#include "runtime/messages/error_state.hpp"
#include "runtime/messages/output.hpp"
#include "runtime/sysvars/sysvar.hpp"
#include "viz/scalar.hpp"

namespace jix {
namespace {

// ---- Storage --------------------------------------------------------------------

SysvMagic g_magic{};
// The table rows below hold the addresses of these objects, so a program's read or assignment of
// the variable works directly on this storage.
SysvMakeDll g_make_dll{};
SysvWarn g_warn{};
SysvValues g_values{};
SysvVersion g_version{};

JIX_LONG g_breakpoint_condition = 0;
JIX_LONG g_debug_process_events = 1;
// The text in these slots is allocated by JIX_StrStore and owned by the slot. Replace it through
// store_text, which frees the old text; a plain struct assignment would leak it.
JIX_STRING g_dir{}, g_dlm_path{}, g_help_path{}, g_path{}, g_prompt{};
JIX_INT g_edit_input = 0;
JIX_INT g_except = 0;
JIX_LONG g_journal = 0;
JIX_LONG g_quiet = 0;
JIX_LONG g_c = 0;
// These constants need storage because their rows take the address. sysvar_addr casts the const
// away, so the READONLY flag in their rows is what keeps assignments off them.
const double kDpi = 3.141592653589793;
const float kPi = 3.1415927f;
// The quotient is worked out in double and rounded to float once, at the end.
const float kDtor = static_cast<float>(3.141592653589793 / 180.0);
const float kRadeg = static_cast<float>(180.0 / 3.141592653589793);
const UCHAR kFalse = 0, kTrue = 1;

// Texts of the error-state fields that assignments give: the fields point at
// them and own nothing, as the message code expects.
std::string g_error_name_text;

constexpr char kRelease[] = "8.5.1";

// ---- Helpers ------------------------------------------------------------------

// The value as one string: its own copy of the text (arrays joined by blanks,
// as the conversion to STRING gives them) in *out.
std::string value_text(JIX_VPTR value) {
  // A STRING value is read in place; another type goes through a converted copy, which must be
  // released below.
  JIX_VPTR s = value->type == JIX_TYP_STRING ? value : JIX_VarTypeConvert(value, JIX_TYP_STRING);
  std::string text;
  // A scalar is treated as a list of one element, so that the loop serves both cases.
  JIX_MEMINT n = (s->flags & JIX_VAR_ARRAY) ? s->value.arr->n_elts : 1;
  const JIX_STRING *e = (s->flags & JIX_VAR_ARRAY) ? reinterpret_cast<JIX_STRING *>(s->value.arr->data)
                                                   : &s->value.str;
  for (JIX_MEMINT k = 0; k < n; ++k) {
    // The blank goes in before the second and later elements, even empty ones: 'a', '', 'b' gives
    // "a", two blanks, "b".
    if (k) text += ' ';
    if (e[k].slen) text.append(e[k].s, static_cast<size_t>(e[k].slen));
  }
  // The test keeps the caller's own variable from being deleted when no conversion was needed.
  if (s != value) JIX_Deltmp(s);
  return text;
}

// Replaces the text of a slot. The copy is made before the old text is freed, so text may point
// into the slot itself.
void store_text(JIX_STRING &slot, const char *text) {
  JIX_STRING fresh{};
  JIX_StrStore(&fresh, text);
  JIX_StrDelete(&slot, 1);
  slot = fresh;
}

// ---- Preference-backed variables --------------------------------------------------

void read_dir() { store_text(g_dir, JIX_PrefValueJIX_DIR()); }
// The read_ functions copy a preference into its variable. The init callbacks run them at start-up
// and reset and, for nearly all these variables, also register them to run when the preference is
// committed, which overwrites what the program had assigned.
void read_edit_input() { g_edit_input = static_cast<JIX_INT>(JIX_PrefValueJIX_EDIT_INPUT()); }
void read_except() { g_except = static_cast<JIX_INT>(JIX_PrefValueJIX_EXCEPT()); }
void read_help_path() {
  store_text(g_help_path, JIX_PrefValueJIX_HELP_PATH());
  JIX_FillPathSetHelpPath();
}
// The variable lives in the output code; the !MORE row points at the same 16-bit integer, so both
// see one value.
void read_more() { tout_sysv_more() = static_cast<int16_t>(JIX_PrefValueJIX_MORE()); }
void read_quiet() { g_quiet = JIX_PrefValueJIX_QUIET(); }
// Takes the text from dlm_path(), not from the preference, so the preference must already have
// been handed to dlm_set_path when this runs.
void read_dlm_path() { store_text(g_dlm_path, dlm_path().c_str()); }
void read_path() {
  store_text(g_path, JIX_PrefValueJIX_PATH());
  JIX_FillPathSetPath();  // the path text expanded into directories
  // The notification comes last, when the stored path is final.
  JIX_UicbPathChange(&g_path);
}
void read_prompt() {
  store_text(g_prompt, JIX_PrefValueJIX_PROMPT());
  JIX_UicbPromptChange(&g_prompt);
}
void read_msg_prefix() { error_state_set_prefix(JIX_PrefValueJIX_MSG_PREFIX()); }
// The order matters: the new path is set first, then !DLM_PATH is refreshed from what dlm_path()
// now reports, and JIX_DlmInit runs with both in agreement.
void read_dlm_path_pref() {
  dlm_set_path(JIX_PrefValueJIX_DLM_PATH());
  read_dlm_path();
  JIX_DlmInit();
}

void fill_version();  // !VERSION's values, below

// !MAKE_DLL shows the directory that make_dll_compile_directory derives from the preference, not
// the preference's own text.
void read_make_dll_directory() {
  store_text(g_make_dll.compile_directory,
             make_dll_compile_directory(JIX_PrefValueJIX_MAKE_DLL_COMPILE_DIRECTORY()).c_str());
}

// Reads the preference without registering a commit callback, unlike the init callbacks that
// follow.
void init_dir(JIX_SYSVAR *) { read_dir(); }
void init_make_dll(JIX_SYSVAR *) {
  // The default compile directory is named after the release, system and
  // architecture: !VERSION's values must be there first.
  fill_version();
  read_make_dll_directory();
  JIX_PrefRegCommitCBJIX_MAKE_DLL_COMPILE_DIRECTORY(read_make_dll_directory);
  store_text(g_make_dll.compiler_name, kMakeDllCompilerName);
  store_text(g_make_dll.cc, kMakeDllCC);
  store_text(g_make_dll.ld, kMakeDllLD);
}
void init_edit_input(JIX_SYSVAR *) {
  read_edit_input();
  JIX_PrefRegCommitCBJIX_EDIT_INPUT(read_edit_input);
}
void init_except(JIX_SYSVAR *) {
  read_except();
  JIX_PrefRegCommitCBJIX_EXCEPT(read_except);
}
void init_help_path(JIX_SYSVAR *) {
  read_help_path();
  JIX_PrefRegCommitCBJIX_HELP_PATH(read_help_path);
}
void init_more(JIX_SYSVAR *) {
  read_more();
  JIX_PrefRegCommitCBJIX_MORE(read_more);
}
void init_quiet(JIX_SYSVAR *) {
  read_quiet();
  JIX_PrefRegCommitCBJIX_QUIET(read_quiet);
}
void init_dlm_path(JIX_SYSVAR *) {
  read_dlm_path();
  // The callback registered here differs from the function run above: a later commit has a new
  // path to set and modules to initialise again, whereas start-up just shows the path already in
  // force.
  JIX_PrefRegCommitCBJIX_DLM_PATH(read_dlm_path_pref);
}
void init_path(JIX_SYSVAR *) {
  read_path();
  JIX_PrefRegCommitCBJIX_PATH(read_path);
}
void init_prompt(JIX_SYSVAR *) {
  read_prompt();
  JIX_PrefRegCommitCBJIX_PROMPT(read_prompt);
}
// At start-up an error already recorded (an unreadable preference file) is
// kept for the host to see; a session reset clears the state.
void init_error_state(JIX_SYSVAR *) {
  // False on the first call alone, so start-up skips the reset below and each later call performs
  // it.
  static bool started = false;
  if (started) JIX_MessageResetSysvErrorState();
  started = true;
  // The prefix is set after the reset, so that the reset cannot undo it.
  read_msg_prefix();
  JIX_PrefRegCommitCBJIX_MSG_PREFIX(read_msg_prefix);
}

// A set callback stores the value itself. Here it is clamped to 0 or 1: -3 gives 0 and 5 gives 1.
void set_debug_process_events(JIX_VPTR value) {
  JIX_LONG v = sysvar_value_long(value);
  g_debug_process_events = v < 0 ? 0 : v > 1 ? 1 : v;
}
void set_except(JIX_VPTR value) {
  JIX_LONG v = sysvar_value_long(value);
  // Clamped to 0..2 while still a LONG and narrowed afterwards: 65536 gives 2, where narrowing to
  // 16 bits first would have made it 0.
  g_except = static_cast<JIX_INT>(v < 0 ? 0 : v > 2 ? 2 : v);
}
// Stores the assigned text as it stands, then passes the same text to dlm_set_path before
// JIX_DlmInit runs.
void set_dlm_path(JIX_VPTR value) {
  std::string text = value_text(value);
  store_text(g_dlm_path, text.c_str());
  dlm_set_path(text);
  JIX_DlmInit();
}
// The assigned text is kept as given: unlike read_path, this does not call JIX_FillPathSetPath.
void set_path(JIX_VPTR value) {
  store_text(g_path, value_text(value).c_str());
  JIX_UicbPathChange(&g_path);
}
void set_prompt(JIX_VPTR value) {
  store_text(g_prompt, value_text(value).c_str());
  JIX_UicbPromptChange(&g_prompt);
}
// Does not write the field itself: error_state_set_prefix is the one way the prefix is set here,
// for assignments and for the preference alike.
void set_msg_prefix(JIX_VPTR value) { error_state_set_prefix(value_text(value).c_str()); }
void set_error_name(JIX_VPTR value) {
  // This assignment may move or overwrite the buffer that the name field points at, so the field
  // must be rebuilt straight afterwards, as the next lines do.
  g_error_name_text = value_text(value);
  JIX_STRING &f = error_state().fields.name;
  // Empty text becomes length 0 with a null pointer. The former text is not freed here, because
  // the field does not own it.
  f = JIX_STRING{static_cast<int32_t>(g_error_name_text.size()), 0,
                 g_error_name_text.empty() ? nullptr : g_error_name_text.data()};
}
// Lets an assignment to !NULL succeed without effect; its row has no storage to write to.
void set_ignored(JIX_VPTR) {}
// Marks the temporary it is given as !NULL and hands the same one back, so nothing new is
// allocated.
JIX_VPTR get_null(JIX_VPTR tmp) {
  tmp->flags |= JIX_VAR_NULL;
  return tmp;
}

// ---- Structure records -------------------------------------------------------------

void init_magic(JIX_SYSVAR *) {
  // Clears what a program may have left, since this also runs at a session reset. Window is the
  // one field that does not start at zero.
  g_magic = SysvMagic{};
  g_magic.window = -1;
}
// Turns the three switches off again at start-up and at reset. sysvar_warn() hands out this same
// record, so the change is seen there at once.
void init_warn(JIX_SYSVAR *) { g_warn = SysvWarn{}; }

// Callers pass literals or static arrays, whose text lasts as long as the program.
void static_text(JIX_STRING &s, const char *text) { JIX_StrStoreStatic(&s, 0, text, -1); }

// "Mmm dd yyyy" of the build.
const char *build_date() {
  // The standard macro pads a one-digit day with a blank, so the text is always 11 characters
  // long.
  static char date[] = __DATE__;
  return date;
}

// Runs twice in one pass over the table, from init_make_dll and again from init_version. It writes
// the same values both times, so the order of the two does not matter.
void fill_version() {
  static_text(g_version.arch, "x86_64");
  // The platform this build runs on: programs choose path separators and
  // shell commands by OS_FAMILY.
  static_text(g_version.os, "linux");
  static_text(g_version.os_family, "unix");
  static_text(g_version.os_name, "Linux");
  static_text(g_version.release, kRelease);
  static_text(g_version.build_date, build_date());
  g_version.memory_bits = 64;
  g_version.file_offset_bits = 64;
}
void init_version(JIX_SYSVAR *) { fill_version(); }

// Copies the bits with memcpy, because reading an integer through a float pointer would break the
// aliasing rules. The two types must have the same size.
template <class F, class U> F from_bits(U bits) {
  F f;
  static_assert(sizeof f == sizeof bits);
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void init_values(JIX_SYSVAR *) {
  // In a float, 0x7F800000 has the 8 exponent bits set and a zero fraction, which is positive
  // infinity. 0x7FC00000 also sets the top fraction bit, which makes a quiet NaN.
  g_values.f_infinity = from_bits<float>(0x7F800000u);
  g_values.f_nan = from_bits<float>(0x7FC00000u);
  // The same patterns for a double, which has 11 exponent bits: 0x7FF followed by zeros is
  // infinity, and 0x7FF8 sets the top fraction bit.
  g_values.d_infinity = from_bits<double>(0x7FF0000000000000ull);
  g_values.d_nan = from_bits<double>(0x7FF8000000000000ull);
  // The build's byte order and the NaN tests must agree with the machine.
  const uint32_t one = 1;
  UCHAR first;
  // Takes the byte of the integer 1 at the lowest address: 1 on a little-endian machine, 0 on a
  // big-endian one.
  std::memcpy(&first, &one, 1);
  if (first != 1) JIX_Message(JIX_M_INTERR, MSG_RET, "Setting of JIX_ENDIAN_BIG is wrong for this hardware");
  // Volatile makes the program load the value at run time, so that the NaN tests are not simply
  // folded by the compiler.
  volatile float f1 = 1.0f;
  volatile double d1 = 1.0;
  if (std::isnan(f1)) JIX_Message(JIX_M_INTERR, MSG_RET, "JIX_IS_FNAN reports 1.0 is NaN");
  if (std::isnan(d1)) JIX_Message(JIX_M_INTERR, MSG_RET, "JIX_IS_DNAN reports 1.0D is NaN");
  if (!std::isnan(g_values.f_nan)) JIX_Message(JIX_M_INTERR, MSG_RET, "JIX_IS_FNAN does not detect NaN");
  if (!std::isnan(g_values.d_nan)) JIX_Message(JIX_M_INTERR, MSG_RET, "JIX_IS_DNAN does not detect NaN");
}

// The row declares !SYSERROR as a plain LONG; this turns its template into an array of two LONGs
// laid over the sys_code field of the error state. The descriptor is static because the template
// keeps a pointer to it.
void init_syserror(JIX_SYSVAR *sv) {
  static JIX_ARRAY desc{};
  desc.elt_len = sizeof(JIX_LONG);
  desc.n_elts = 2;
  desc.arr_len = 2 * sizeof(JIX_LONG);
  desc.data = reinterpret_cast<UCHAR *>(error_state().fields.sys_code);
  desc.n_dim = 1;
  // The unused dimensions are set to 1, then the first one to the real count.
  for (auto &d : desc.dim) d = 1;
  desc.dim[0] = 2;
  desc.guard = JIX_ARRAY_GUARD;
  sv->template_var.flags |= JIX_VAR_ARRAY;
  sv->template_var.value.arr = &desc;
}

// The local date and time as "dd-Mmm-yyyy hh:mm:ss.00".
JIX_VPTR get_stime(JIX_VPTR) { return JIX_StrToSTRING(JIX_RbufTimestamp().c_str()); }

// ---- The table -------------------------------------------------------------------------

constexpr int16_t H = JIX_SYSV_F_HIDDEN, O = JIX_SYSV_F_OBSOLETE, N = JIX_SYSV_F_NOSAVE;
// Belongs in the var_flags column of a row; H, O and N belong in the flags column next to it. The
// two columns end up in different fields of the record.
constexpr UCHAR RO = JIX_VAR_READONLY;

// !ERROR_STATE and most of the older error variables are rows over this one record, so a change
// made through one name shows under the other.
ErrorStateFields &ef() { return error_state().fields; }

// The position of a row fixes its index in the table and the moment its init callback runs, so
// moving a row changes the start-up order. The array is static because the returned span points
// into it.
std::span<const SysvarRow> session_rows() {
  static const SysvarRow rows[] = {
      sysvar_scalar("!BREAKPOINT_CONDITION", JIX_TYP_LONG, 0, H, sysvar_addr(g_breakpoint_condition), nullptr,
                    nullptr, nullptr),
      sysvar_struct("!CPU", "!CPU", RO, N, const_cast<CpuState &>(cpu_state()), nullptr, nullptr),
      sysvar_scalar("!DEBUG_PROCESS_EVENTS", JIX_TYP_LONG, 0, 0, sysvar_addr(g_debug_process_events), nullptr,
                    nullptr, set_debug_process_events),
      sysvar_scalar("!DIR", JIX_TYP_STRING, 0, 0, sysvar_addr(g_dir), init_dir, nullptr, nullptr),
      sysvar_scalar("!DLM_PATH", JIX_TYP_STRING, 0, 0, sysvar_addr(g_dlm_path), init_dlm_path, nullptr,
                    set_dlm_path),
      sysvar_scalar("!DPI", JIX_TYP_DOUBLE, RO, 0, sysvar_addr(kDpi), nullptr, nullptr, nullptr),
      sysvar_scalar("!DTOR", JIX_TYP_FLOAT, RO, 0, sysvar_addr(kDtor), nullptr, nullptr, nullptr),
      sysvar_scalar("!EDIT_INPUT", JIX_TYP_INT, 0, 0, sysvar_addr(g_edit_input), init_edit_input, nullptr, nullptr),
      sysvar_struct("!ERROR_STATE", "!ERROR_STATE", 0, 0, ef(), init_error_state, nullptr),
      sysvar_scalar("!EXCEPT", JIX_TYP_INT, 0, 0, sysvar_addr(g_except), init_except, nullptr, set_except),
      sysvar_scalar("!FALSE", JIX_TYP_BYTE, RO | JIX_VAR_BOOLEAN, 0, sysvar_addr(kFalse), nullptr, nullptr, nullptr),
      sysvar_scalar("!HELP_PATH", JIX_TYP_STRING, 0, 0, sysvar_addr(g_help_path), init_help_path, nullptr, nullptr),
      sysvar_scalar("!JOURNAL", JIX_TYP_LONG, RO, 0, sysvar_addr(g_journal), nullptr, nullptr, nullptr),
      sysvar_struct("!MAGIC", "!MAGIC", 0, 0, g_magic, init_magic, nullptr),
      sysvar_struct("!MAKE_DLL", "!MAKE_DLL", 0, N, g_make_dll, init_make_dll, nullptr),
      sysvar_scalar("!MORE", JIX_TYP_INT, 0, 0, sysvar_addr(tout_sysv_more()), init_more, nullptr, nullptr),
      sysvar_scalar("!NULL", JIX_TYP_UNDEF, JIX_VAR_NULL, N, nullptr, nullptr, get_null, set_ignored),
      sysvar_scalar("!PATH", JIX_TYP_STRING, 0, 0, sysvar_addr(g_path), init_path, nullptr, set_path),
      sysvar_scalar("!PI", JIX_TYP_FLOAT, RO, 0, sysvar_addr(kPi), nullptr, nullptr, nullptr),
      sysvar_scalar("!PROMPT", JIX_TYP_STRING, 0, 0, sysvar_addr(g_prompt), init_prompt, nullptr, set_prompt),
      sysvar_scalar("!QUIET", JIX_TYP_LONG, 0, 0, sysvar_addr(g_quiet), init_quiet, nullptr, nullptr),
      sysvar_scalar("!RADEG", JIX_TYP_FLOAT, RO, 0, sysvar_addr(kRadeg), nullptr, nullptr, nullptr),
      sysvar_scalar("!TRUE", JIX_TYP_BYTE, RO | JIX_VAR_BOOLEAN, 0, sysvar_addr(kTrue), nullptr, nullptr, nullptr),
      sysvar_struct("!VALUES", "!VALUES", RO, 0, g_values, init_values, nullptr),
      sysvar_struct("!VERSION", "!VERSION", RO, 0, g_version, init_version, nullptr),
      sysvar_struct("!WARN", "!WARN", 0, 0, g_warn, init_warn, nullptr),
      sysvar_scalar("!C", JIX_TYP_LONG, 0, 0, sysvar_addr(g_c), nullptr, nullptr, nullptr),
      sysvar_struct("!COLOR", "!COLOR", RO, N, const_cast<SysvColor &>(sysv_color()), nullptr, nullptr),
      sysvar_struct("!CONST", "!CONST", RO, N, const_cast<SysvConst &>(sysv_const()), nullptr, nullptr),
  };
  return rows;
}

// These rows add no storage: they point into the error state. !ERR is the exception among them in
// that it uses the err member, which lies outside the fields that !ERROR_STATE shows.
std::span<const SysvarRow> error_rows() {
  static const SysvarRow rows[] = {
      sysvar_scalar("!ERR", JIX_TYP_LONG, 0, H | O, sysvar_addr(error_state().err), nullptr, nullptr, nullptr),
      sysvar_scalar("!ERROR", JIX_TYP_LONG, 0, H | O, sysvar_addr(ef().code), nullptr, nullptr, nullptr),
      sysvar_scalar("!ERROR_NAME", JIX_TYP_STRING, 0, H | O, sysvar_addr(ef().name), nullptr, nullptr,
                    set_error_name),
      sysvar_scalar("!ERR_STRING", JIX_TYP_STRING, RO, H | O, sysvar_addr(ef().msg), nullptr, nullptr, nullptr),
      sysvar_scalar("!MSG_PREFIX", JIX_TYP_STRING, 0, H | O, sysvar_addr(ef().msg_prefix), nullptr, nullptr,
                    set_msg_prefix),
      sysvar_scalar("!SYSERR_STRING", JIX_TYP_STRING, RO, H | O, sysvar_addr(ef().sys_msg), nullptr, nullptr,
                    nullptr),
      sysvar_scalar("!SYSERROR", JIX_TYP_LONG, 0, H | O, sysvar_addr(ef().sys_code), init_syserror, nullptr,
                    nullptr),
  };
  return rows;
}

// !STIME has no storage. Its get callback ignores the temporary it is offered and returns a new
// string made from the current time.
std::span<const SysvarRow> stime_rows() {
  static const SysvarRow rows[] = {
      sysvar_scalar("!STIME", JIX_TYP_STRING, RO, H | O | N | JIX_SYSV_F_GET_OWN, nullptr, nullptr, get_stime,
                    nullptr),
  };
  return rows;
}

// The blocks' rows in table order; the other areas fill theirs as the
// library loads (constant-initialised, so that no registration comes before).
constinit SysvarRows g_blocks[kSysvarBlocks] = {session_rows, nullptr, nullptr,    nullptr,
                                                error_rows,   nullptr, stime_rows, nullptr};

// Must equal the sum of the rows in the eight blocks. The three blocks filled here give 29 + 7 + 1
// = 37, so the registered ones must supply the other 37. Adding or removing a row means changing
// this number.
constexpr int kBuiltins = 74;
// Entry i here, entry i of g_struct_desc and row i of the assembled table belong to the same
// variable. The descriptors are used for structure rows alone.
JIX_SYSVAR g_records[kBuiltins];
JIX_ARRAY g_struct_desc[kBuiltins];
bool g_init_done = false;

// The whole table, assembled from the blocks at the first call; *count is
// kBuiltins only when every block is there and the rows fill it.
const SysvarRow *rows(int *count) {
  static SysvarRow table[kBuiltins];
  // Runs once, at the first call, and the result is kept: a block registered after that is not
  // picked up.
  static const int n = [] {
    int total = 0;
    for (SysvarRows block : g_blocks) {
      // With a block missing the count is -1, so loops over the table do nothing and
      // JIX_SysvarInitAll reports it.
      if (!block) return -1;
      for (const SysvarRow &row : block()) {
        // Surplus rows are counted but not stored: 75 rows give a count of 75 without writing past
        // the table, and the mismatch is then reported.
        if (total < kBuiltins) table[total] = row;
        ++total;
      }
    }
    return total;
  }();
  *count = n;
  return table;
}

}  // namespace

const SysvWarn &sysvar_warn() { return g_warn; }

// Keeps the function without calling it, so it can run while the library loads. A second
// registration for the same block replaces the first.
void sysvar_register_rows(SysvarBlock block, SysvarRows rows) { g_blocks[static_cast<int>(block)] = rows; }

JIX_LONG sysvar_value_long(JIX_VPTR value) {
  JIX_LONG v = 0;
  scalar_to(value, JIX_TYP_LONG, &v, nullptr);
  return v;
}

SysvMagic &sysv_magic() { return g_magic; }
const SysvMakeDll &sysv_make_dll() { return g_make_dll; }
// A reference to the storage behind !C, so what is written through it is what the program reads
// next.
JIX_LONG &sysv_c() { return g_c; }
JIX_SYSVAR *sysvar_builtin_table() { return g_records; }
int sysvar_builtin_count() { return kBuiltins; }

// Takes hold only after JIX_SysvarInitAll, because the first entry of the records sets both
// pointers from the rows. The new record must have the layout of the old one, which is not checked
// here. An unknown name changes nothing.
void sysvar_view_record(const char *name, void *record) {
  int n = 0;
  const SysvarRow *table = rows(&n);
  for (int i = 0; i < n; ++i)
    if (std::strcmp(table[i].name, name) == 0) {
      g_records[i].data = record;
      // The template reaches the record through this descriptor, so it must move together with the
      // data pointer; otherwise the two would show different records.
      g_struct_desc[i].data = static_cast<UCHAR *>(record);
      return;
    }
}

void sysvar_run_read_hook(JIX_SYSVAR *sv) {
  int n = 0;
  const SysvarRow *table = rows(&n);
  // The record carries just the flag; the hook itself stays in the row, found by the record's
  // position in g_records.
  const std::ptrdiff_t i = sv - g_records;
  if (i >= 0 && i < n && table[i].before_read) table[i].before_read();
}

// With first set, the records are built from their rows. On a reset they are kept as they are,
// including a record set by sysvar_view_record, and are only inserted and initialised again.
void sysvar_enter_builtins(bool first) {
  int n = 0;
  const SysvarRow *table = rows(&n);
  for (int i = 0; i < n; ++i) {
    JIX_SYSVAR &sv = g_records[i];
    if (first) {
      const SysvarRow &row = table[i];
      sv = JIX_SYSVAR{};
      sv.name = JIX_IdentHash(row.name, 0, JIX_IDENT_F_NOCOPY, MSG_EXIT, nullptr);
      // The built-in and read-hook flags are added here, so that rows need not state them and the
      // hook flag cannot disagree with the row.
      sv.flags = static_cast<int16_t>(row.flags | JIX_SYSV_F_BUILTIN | (row.before_read ? kSysvarReadHook : 0));
      sv.template_var.type = row.type;
      sv.template_var.flags = row.var_flags;
      sv.data = row.data;
      sv.init = row.init;
      sv.get = row.get;
      sv.set = row.set;
      // Must follow the assignment of the template flags above, since it adds the array and
      // structure bits to them.
      if (row.type == JIX_TYP_STRUCT) JIX_SysvarMakeStructVar(&sv, &row.structure, &g_struct_desc[i]);
    }
    sysvar_insert(&sv, MSG_EXIT);
    // Runs last, on a finished record, because a callback may alter the template, as init_syserror
    // does.
    if (sv.init) sv.init(&sv);
  }
}

}  // namespace jix

using namespace jix;

extern "C" {

// The template of a structure variable: a one-element array over the native
// record, with the definition made from the tag list or found by name. A
// definition whose layout is not the record's is refused loudly and the
// variable left without one.
void JIX_SysvarMakeStructVar(JIX_SYSVAR *sysvar, const JIX_SYSV_STRUCT_INIT *init, JIX_ARRAY *desc) {
  JIX_STRUCT_DEF *sdef = init->tags ? JIX_MakeStructInternal(init->name, init->flags | JIX_STRUCT_NAME_F_PERMANENT,
                                                             init->tags, MSG_EXIT)
                                    : JIX_StructGetNamedDefByStr(init->name);
  // Compares total lengths, not the offsets of single tags: two swapped tags of equal size would
  // pass.
  if (sdef && sdef->length != init->length) {
    JIX_Message(JIX_M_INTERR, MSG_RET,
                (std::string("the layout of structure ") + init->name + " does not match its record").c_str());
    sdef = nullptr;
  }
  *desc = JIX_ARRAY{};
  // One element, so the element length and the array length are the same: 3 and 3 for !WARN with
  // its three bytes.
  desc->elt_len = init->length;
  desc->arr_len = init->length;
  desc->n_elts = 1;
  desc->data = static_cast<UCHAR *>(init->record);
  desc->n_dim = 1;
  for (auto &d : desc->dim) d = 1;
  desc->guard = JIX_ARRAY_GUARD;
  sysvar->template_var.flags |= JIX_VAR_ARRAY | JIX_VAR_STRUCT;
  // The template keeps this pointer, so the descriptor must live as long as the variable.
  sysvar->template_var.value.s.arr = desc;
  sysvar->template_var.value.s.sdef = sdef;
  if (sdef) sdef->flags |= JIX_STRUCT_F_INSTANTIATED;
  sysvar->data = init->record;
}

void JIX_SysvarInitAll(void) {
  if (g_init_done) return;
  // Set before the work starts, so that a call made from an init callback returns at once instead
  // of entering the table again.
  g_init_done = true;
  int n = 0;
  // Called for the count alone, which also assembles the table.
  rows(&n);
  if (n != kBuiltins) JIX_Message(JIX_M_INTERR, MSG_EXIT, "the built-in system variable table is incomplete");
  sysvar_enter_builtins(true);
}

// The accessors that return pointers give the live storage, which is filled in by the init
// callbacks.
JIX_STRING *JIX_SysvVersionArch(void) { return &g_version.arch; }
JIX_STRING *JIX_SysvVersionOS(void) { return &g_version.os; }
JIX_STRING *JIX_SysvVersionOSFamily(void) { return &g_version.os_family; }
JIX_STRING *JIX_SysvVersionRelease(void) { return &g_version.release; }
const char *JIX_ProgramNameFunc(void) { return "JIX"; }
const char *JIX_ProgramNameLCFunc(void) { return "jix"; }
// The slot's address stays the same, but its text is freed whenever the variable is stored again,
// so callers should not hold on to the text pointer.
JIX_STRING *JIX_SysvDirFunc(void) { return &g_dir; }
JIX_LONG JIX_SysvErrCodeValue(void) { return error_state().err; }
int *JIX_SysvErrorStateExAddr(void) { return &error_state().reported; }
void *JIX_SysvErrorStateAddr(void) { return &error_state().fields; }
JIX_STRING *JIX_SysvErrStringFunc(void) { return &error_state().fields.msg; }
JIX_STRING *JIX_SysvSyserrStringFunc(void) { return &error_state().fields.sys_msg; }
JIX_LONG JIX_SysvErrorCodeValue(void) { return error_state().fields.code; }
JIX_LONG *JIX_SysvSyserrorCodesAddr(void) { return error_state().fields.sys_code; }

// 0 selects infinity and 1 NaN; another number is reported as an internal error. The fields are
// zero until init_values has run.
float JIX_SysvValuesGetFloat(int which) {
  if (which == 0) return g_values.f_infinity;
  if (which == 1) return g_values.f_nan;
  JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "unexpected type in JIX_SysvValuesGetFloat()");
  return 0;
}

double JIX_SysvValuesGetDouble(int which) {
  if (which == 0) return g_values.d_infinity;
  if (which == 1) return g_values.d_nan;
  JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "unexpected type in JIX_SysvValuesGetDouble()");
  return 0;
}

}  // extern "C"
