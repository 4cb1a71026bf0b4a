// The built-in system variables: the static table of 74 records in its order,
// the native records and storage they view, their initialisation, get and
// set callbacks, and the exported accessors of single variables.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "jix_export.h"
#include "compiler/devtools/rbuf.hpp"
#include "dgraphics/devtab.hpp"
#include "dgraphics/graphics.hpp"
#include "geometry/maps.hpp"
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

SysvPlot &g_plot = *JIX_PlotComAddr();
SysvAxis *const g_axis = &gr_axis(0);  // !X, !Y, !Z
SysvMagic g_magic{};
SysvMakeDll g_make_dll{};
SysvWarn g_warn{};
SysvValues g_values{};
SysvVersion g_version{};

JIX_LONG g_breakpoint_condition = 0;
JIX_LONG g_debug_process_events = 1;
JIX_STRING g_dir{}, g_dlm_path{}, g_help_path{}, g_path{}, g_prompt{};
JIX_INT g_edit_input = 0;
JIX_INT g_except = 0;
JIX_LONG g_journal = 0;
JIX_LONG g_quiet = 0;
JIX_LONG g_c = 0;
const double kDpi = 3.141592653589793;
const float kPi = 3.1415927f;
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
  JIX_VPTR s = value->type == JIX_TYP_STRING ? value : JIX_VarTypeConvert(value, JIX_TYP_STRING);
  std::string text;
  JIX_MEMINT n = (s->flags & JIX_VAR_ARRAY) ? s->value.arr->n_elts : 1;
  const JIX_STRING *e = (s->flags & JIX_VAR_ARRAY) ? reinterpret_cast<JIX_STRING *>(s->value.arr->data) : &s->value.str;
  for (JIX_MEMINT k = 0; k < n; ++k) {
    if (k) text += ' ';
    if (e[k].slen) text.append(e[k].s, static_cast<size_t>(e[k].slen));
  }
  if (s != value) JIX_Deltmp(s);
  return text;
}

void store_text(JIX_STRING &slot, const char *text) {
  JIX_STRING fresh{};
  JIX_StrStore(&fresh, text);
  JIX_StrDelete(&slot, 1);
  slot = fresh;
}

JIX_LONG value_long(JIX_VPTR value) {
  JIX_LONG v = 0;
  scalar_to(value, JIX_TYP_LONG, &v, nullptr);
  return v;
}
double value_double(JIX_VPTR value) {
  double v = 0;
  scalar_to(value, JIX_TYP_DOUBLE, &v, nullptr);
  return v;
}

JIX_VPTR put_int(JIX_VPTR tmp, JIX_INT v) {
  tmp->type = JIX_TYP_INT;
  tmp->value.i = v;
  return tmp;
}
JIX_VPTR put_float(JIX_VPTR tmp, float v) {
  tmp->type = JIX_TYP_FLOAT;
  tmp->value.f = v;
  return tmp;
}

// ---- Preference-backed variables --------------------------------------------------

void read_dir() { store_text(g_dir, JIX_PrefValueJIX_DIR()); }
void read_edit_input() { g_edit_input = static_cast<JIX_INT>(JIX_PrefValueJIX_EDIT_INPUT()); }
void read_except() { g_except = static_cast<JIX_INT>(JIX_PrefValueJIX_EXCEPT()); }
void read_help_path() {
  store_text(g_help_path, JIX_PrefValueJIX_HELP_PATH());
  JIX_FillPathSetHelpPath();
}
void read_more() { tout_sysv_more() = static_cast<int16_t>(JIX_PrefValueJIX_MORE()); }
void read_quiet() { g_quiet = JIX_PrefValueJIX_QUIET(); }
void read_dlm_path() { store_text(g_dlm_path, dlm_path().c_str()); }
void read_path() {
  store_text(g_path, JIX_PrefValueJIX_PATH());
  JIX_FillPathSetPath();  // the path text expanded into directories
  JIX_UicbPathChange(&g_path);
}
void read_prompt() {
  store_text(g_prompt, JIX_PrefValueJIX_PROMPT());
  JIX_UicbPromptChange(&g_prompt);
}
void read_msg_prefix() { error_state_set_prefix(JIX_PrefValueJIX_MSG_PREFIX()); }
void read_dlm_path_pref() {
  dlm_set_path(JIX_PrefValueJIX_DLM_PATH());
  read_dlm_path();
  JIX_DlmInit();
}

void fill_version();  // !VERSION's values, below

void read_make_dll_directory() {
  store_text(g_make_dll.compile_directory,
             make_dll_compile_directory(JIX_PrefValueJIX_MAKE_DLL_COMPILE_DIRECTORY()).c_str());
}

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
  static bool started = false;
  if (started) JIX_MessageResetSysvErrorState();
  started = true;
  read_msg_prefix();
  JIX_PrefRegCommitCBJIX_MSG_PREFIX(read_msg_prefix);
}

void set_debug_process_events(JIX_VPTR value) {
  JIX_LONG v = value_long(value);
  g_debug_process_events = v < 0 ? 0 : v > 1 ? 1 : v;
}
void set_except(JIX_VPTR value) {
  JIX_LONG v = value_long(value);
  g_except = static_cast<JIX_INT>(v < 0 ? 0 : v > 2 ? 2 : v);
}
void set_dlm_path(JIX_VPTR value) {
  std::string text = value_text(value);
  store_text(g_dlm_path, text.c_str());
  dlm_set_path(text);
  JIX_DlmInit();
}
void set_path(JIX_VPTR value) {
  store_text(g_path, value_text(value).c_str());
  JIX_UicbPathChange(&g_path);
}
void set_prompt(JIX_VPTR value) {
  store_text(g_prompt, value_text(value).c_str());
  JIX_UicbPromptChange(&g_prompt);
}
void set_msg_prefix(JIX_VPTR value) { error_state_set_prefix(value_text(value).c_str()); }
void set_error_name(JIX_VPTR value) {
  g_error_name_text = value_text(value);
  JIX_STRING &f = error_state().fields.name;
  f = JIX_STRING{static_cast<int32_t>(g_error_name_text.size()), 0,
                 g_error_name_text.empty() ? nullptr : g_error_name_text.data()};
}
void set_ignored(JIX_VPTR) {}
JIX_VPTR get_null(JIX_VPTR tmp) {
  tmp->flags |= JIX_VAR_NULL;
  return tmp;
}

// ---- Structure records -------------------------------------------------------------

void init_magic(JIX_SYSVAR *) {
  g_magic = SysvMagic{};
  g_magic.window = -1;
}
void init_warn(JIX_SYSVAR *) { g_warn = SysvWarn{}; }

void static_text(JIX_STRING &s, const char *text) { JIX_StrStoreStatic(&s, 0, text, -1); }

// "Mmm dd yyyy" of the build.
const char *build_date() {
  static char date[] = __DATE__;
  return date;
}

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

template <class F, class U> F from_bits(U bits) {
  F f;
  static_assert(sizeof f == sizeof bits);
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void init_values(JIX_SYSVAR *) {
  g_values.f_infinity = from_bits<float>(0x7F800000u);
  g_values.f_nan = from_bits<float>(0x7FC00000u);
  g_values.d_infinity = from_bits<double>(0x7FF0000000000000ull);
  g_values.d_nan = from_bits<double>(0x7FF8000000000000ull);
  // The build's byte order and the NaN tests must agree with the machine.
  const uint32_t one = 1;
  UCHAR first;
  std::memcpy(&first, &one, 1);
  if (first != 1) JIX_Message(JIX_M_INTERR, MSG_RET, "Setting of JIX_ENDIAN_BIG is wrong for this hardware");
  volatile float f1 = 1.0f;
  volatile double d1 = 1.0;
  if (std::isnan(f1)) JIX_Message(JIX_M_INTERR, MSG_RET, "JIX_IS_FNAN reports 1.0 is NaN");
  if (std::isnan(d1)) JIX_Message(JIX_M_INTERR, MSG_RET, "JIX_IS_DNAN reports 1.0D is NaN");
  if (!std::isnan(g_values.f_nan)) JIX_Message(JIX_M_INTERR, MSG_RET, "JIX_IS_FNAN does not detect NaN");
  if (!std::isnan(g_values.d_nan)) JIX_Message(JIX_M_INTERR, MSG_RET, "JIX_IS_DNAN does not detect NaN");
}

void init_syserror(JIX_SYSVAR *sv) {
  static JIX_ARRAY desc{};
  desc.elt_len = sizeof(JIX_LONG);
  desc.n_elts = 2;
  desc.arr_len = 2 * sizeof(JIX_LONG);
  desc.data = reinterpret_cast<UCHAR *>(error_state().fields.sys_code);
  desc.n_dim = 1;
  for (auto &d : desc.dim) d = 1;
  desc.dim[0] = 2;
  desc.guard = JIX_ARRAY_GUARD;
  sv->template_var.flags |= JIX_VAR_ARRAY;
  sv->template_var.value.arr = &desc;
}

// ---- Computed graphics aliases -------------------------------------------------------

JIX_VPTR get_fancy(JIX_VPTR tmp) {
  double c = g_plot.charsize == 0 ? 1.0 : g_plot.charsize;
  return put_int(tmp, static_cast<JIX_INT>(std::trunc(5.0 * c - 4.0 + 0.5)));
}
void set_fancy(JIX_VPTR value) {
  JIX_LONG v = value_long(value);
  g_plot.charsize = v ? static_cast<float>(v + 4) / 5.0f : 0.0f;
  g_plot.font = v ? -1 : 0;
}
JIX_VPTR get_grid(JIX_VPTR tmp) { return put_int(tmp, g_plot.ticklen >= 1.0f ? 1 : 0); }
void set_grid(JIX_VPTR value) { g_plot.ticklen = value_long(value) ? 1.0f : 0.02f; }
JIX_VPTR get_ncolor(JIX_VPTR tmp) { return put_int(tmp, static_cast<JIX_INT>(gr_device_view().n_colors)); }
JIX_VPTR get_window(JIX_VPTR tmp) { return put_int(tmp, static_cast<JIX_INT>(gr_device_view().window)); }

// !SC1..!SC4: a corner of the plot position in device units.
template <int Corner> JIX_VPTR get_sc(JIX_VPTR tmp) {
  const float *pos = g_plot.position;
  bool x = Corner < 2;
  bool set = x ? pos[2] != 0 : pos[3] != 0;
  int at = x ? (Corner == 0 ? 0 : 2) : (Corner == 2 ? 1 : 3);
  const float *window = x ? g_axis[0].window : g_axis[1].window;
  double v = set ? pos[at] : window[Corner % 2];
  return put_float(tmp, static_cast<float>(v * (x ? gr_device_view().x_vsize : gr_device_view().y_vsize)));
}
template <int Corner> void set_sc(JIX_VPTR value) {
  bool x = Corner < 2;
  int at = x ? (Corner == 0 ? 0 : 2) : (Corner == 2 ? 1 : 3);
  g_plot.position[at] = static_cast<float>(value_double(value) / (x ? gr_device_view().x_vsize : gr_device_view().y_vsize));
}

JIX_VPTR get_type(JIX_VPTR tmp) {
  const SysvAxis &x = g_axis[0], &y = g_axis[1];
  int bits = (x.type & 1) | (y.type & 1) << 1 | (x.style & 1) << 2 | (y.style & 1) << 3 |
             (g_plot.ticklen >= 1.0f) << 4 | ((x.style >> 2) & 1) << 5 | ((y.style >> 2) & 1) << 6 |
             (g_plot.ticklen < 0) << 7;
  return put_int(tmp, static_cast<JIX_INT>(bits));
}
void set_type(JIX_VPTR value) {
  JIX_LONG v = value_long(value);
  SysvAxis &x = g_axis[0], &y = g_axis[1];
  x.type = (x.type & ~1) | (v & 1);
  y.type = (y.type & ~1) | ((v >> 1) & 1);
  x.style = (x.style & ~5) | ((v >> 2) & 1) | (((v >> 5) & 1) << 2);
  y.style = (y.style & ~5) | ((v >> 3) & 1) | (((v >> 6) & 1) << 2);
  g_plot.ticklen = (v & 0x10) ? 1.0f : (v & 0x80) ? -0.02f : 0.02f;
}

// The local date and time as "dd-Mmm-yyyy hh:mm:ss.00".
JIX_VPTR get_stime(JIX_VPTR) { return JIX_StrToSTRING(JIX_RbufTimestamp().c_str()); }

// ---- The table -------------------------------------------------------------------------

constexpr int16_t H = JIX_SYSV_F_HIDDEN, O = JIX_SYSV_F_OBSOLETE, N = JIX_SYSV_F_NOSAVE;

// A row: the record fields and, for a structure variable, its structure.
struct Row {
  const char *name;
  UCHAR type;
  UCHAR var_flags;  // JIX_VAR_READONLY, JIX_VAR_BOOLEAN, JIX_VAR_NULL
  int16_t flags;
  void *data;
  JIX_SYSVAR_INIT_CB init;
  JIX_SYSVAR_GET_CB get;
  JIX_SYSVAR_SET_CB set;
  JIX_SYSV_STRUCT_INIT structure;  // structure variables
};

constexpr UCHAR RO = JIX_VAR_READONLY;

template <class T> void *addr(T &v) { return const_cast<void *>(static_cast<const void *>(&v)); }

// Tag lists of the structures defined here.
JIX_MEMINT kD2[] = {1, 2}, kD4[] = {1, 4}, kD5[] = {1, 5}, kD6[] = {1, 6}, kD7[] = {1, 7}, kD10[] = {1, 10},
           kD16[] = {1, 16}, kD60[] = {1, 60}, kD4x4[] = {2, 4, 4}, kD8x12[] = {2, 8, 12};
#define T(name, type, dims) {const_cast<char *>(name), dims, reinterpret_cast<void *>(type), 0}
#define TEND {nullptr, nullptr, nullptr, 0}
JIX_STRUCT_TAG_DEF kDeviceTags[] = {
    T("NAME", JIX_TYP_STRING, nullptr), T("X_SIZE", JIX_TYP_LONG, nullptr), T("Y_SIZE", JIX_TYP_LONG, nullptr),
    T("X_VSIZE", JIX_TYP_LONG, nullptr), T("Y_VSIZE", JIX_TYP_LONG, nullptr),
    T("X_CH_SIZE", JIX_TYP_LONG, nullptr), T("Y_CH_SIZE", JIX_TYP_LONG, nullptr),
    T("X_PX_CM", JIX_TYP_FLOAT, nullptr), T("Y_PX_CM", JIX_TYP_FLOAT, nullptr),
    T("N_COLORS", JIX_TYP_LONG, nullptr), T("TABLE_SIZE", JIX_TYP_LONG, nullptr),
    T("FILL_DIST", JIX_TYP_LONG, nullptr), T("WINDOW", JIX_TYP_LONG, nullptr), T("UNIT", JIX_TYP_LONG, nullptr),
    T("FLAGS", JIX_TYP_LONG, nullptr), T("ORIGIN", JIX_TYP_LONG, kD2), T("ZOOM", JIX_TYP_LONG, kD2), TEND};
JIX_STRUCT_TAG_DEF kPlotTags[] = {
    T("BACKGROUND", JIX_TYP_LONG, nullptr), T("CHARSIZE", JIX_TYP_FLOAT, nullptr),
    T("CHARTHICK", JIX_TYP_FLOAT, nullptr), T("CLIP", JIX_TYP_LONG, kD6), T("COLOR", JIX_TYP_LONG, nullptr),
    T("FONT", JIX_TYP_LONG, nullptr), T("LINESTYLE", JIX_TYP_LONG, nullptr), T("MULTI", JIX_TYP_LONG, kD5),
    T("NOCLIP", JIX_TYP_LONG, nullptr), T("NOERASE", JIX_TYP_LONG, nullptr), T("NSUM", JIX_TYP_LONG, nullptr),
    T("POSITION", JIX_TYP_FLOAT, kD4), T("PSYM", JIX_TYP_LONG, nullptr), T("REGION", JIX_TYP_FLOAT, kD4),
    T("SUBTITLE", JIX_TYP_STRING, nullptr), T("SYMSIZE", JIX_TYP_FLOAT, nullptr), T("T", JIX_TYP_DOUBLE, kD4x4),
    T("T3D", JIX_TYP_LONG, nullptr), T("THICK", JIX_TYP_FLOAT, nullptr), T("TITLE", JIX_TYP_STRING, nullptr),
    T("TICKLEN", JIX_TYP_FLOAT, nullptr), T("CHANNEL", JIX_TYP_LONG, nullptr), TEND};
JIX_STRUCT_TAG_DEF kAxisTags[] = {
    T("TITLE", JIX_TYP_STRING, nullptr), T("TYPE", JIX_TYP_LONG, nullptr), T("STYLE", JIX_TYP_LONG, nullptr),
    T("TICKS", JIX_TYP_LONG, nullptr), T("TICKLEN", JIX_TYP_FLOAT, nullptr), T("THICK", JIX_TYP_FLOAT, nullptr),
    T("RANGE", JIX_TYP_DOUBLE, kD2), T("CRANGE", JIX_TYP_DOUBLE, kD2), T("S", JIX_TYP_DOUBLE, kD2),
    T("MARGIN", JIX_TYP_FLOAT, kD2), T("OMARGIN", JIX_TYP_FLOAT, kD2), T("WINDOW", JIX_TYP_FLOAT, kD2),
    T("REGION", JIX_TYP_FLOAT, kD2), T("CHARSIZE", JIX_TYP_FLOAT, nullptr), T("MINOR", JIX_TYP_LONG, nullptr),
    T("TICKV", JIX_TYP_DOUBLE, kD60), T("TICKNAME", JIX_TYP_STRING, kD60), T("GRIDSTYLE", JIX_TYP_LONG, nullptr),
    T("TICKFORMAT", JIX_TYP_STRING, kD10), T("TICKINTERVAL", JIX_TYP_DOUBLE, nullptr),
    T("TICKLAYOUT", JIX_TYP_LONG, nullptr), T("TICKUNITS", JIX_TYP_STRING, kD10), TEND};
JIX_STRUCT_TAG_DEF kMapTags[] = {
    T("PROJECTION", JIX_TYP_LONG, nullptr), T("SIMPLE", JIX_TYP_LONG, nullptr),
    T("FILL_METHOD", JIX_TYP_LONG, nullptr), T("UP_FLAGS", JIX_TYP_LONG, nullptr),
    T("UP_NAME", JIX_TYP_STRING, nullptr), T("P0LON", JIX_TYP_DOUBLE, nullptr), T("P0LAT", JIX_TYP_DOUBLE, nullptr),
    T("U0", JIX_TYP_DOUBLE, nullptr), T("V0", JIX_TYP_DOUBLE, nullptr), T("SINO", JIX_TYP_DOUBLE, nullptr),
    T("COSO", JIX_TYP_DOUBLE, nullptr), T("ROTATION", JIX_TYP_DOUBLE, nullptr), T("SINR", JIX_TYP_DOUBLE, nullptr),
    T("COSR", JIX_TYP_DOUBLE, nullptr), T("A", JIX_TYP_DOUBLE, nullptr), T("E2", JIX_TYP_DOUBLE, nullptr),
    T("UV", JIX_TYP_DOUBLE, kD2), T("POLE", JIX_TYP_DOUBLE, kD7), T("UV_BOX", JIX_TYP_DOUBLE, kD4),
    T("LL_BOX", JIX_TYP_DOUBLE, kD4), T("SEGMENT_LENGTH", JIX_TYP_DOUBLE, nullptr), T("P", JIX_TYP_DOUBLE, kD16),
    T("PIPELINE", JIX_TYP_DOUBLE, kD8x12), TEND};
#undef T
#undef TEND

#define SCALAR(name, type, vf, fl, data, init, get, set) \
  Row{name, type, vf, fl, data, init, get, set, {}}
#define STRUCTV(name, sname, vf, fl, rec, init, tags) STRUCTL(name, sname, vf, fl, rec, sizeof(rec), init, tags)
// A record whose structure is its head only (working fields follow the tags).
#define STRUCTL(name, sname, vf, fl, rec, length, init, tags) \
  Row{name, JIX_TYP_STRUCT, vf, fl, addr(rec), init, nullptr, nullptr, {sname, 0, addr(rec), length, tags}}

ErrorStateFields &ef() { return error_state().fields; }

const Row *rows(int *count) {
  static const Row table[] = {
      SCALAR("!BREAKPOINT_CONDITION", JIX_TYP_LONG, 0, H, addr(g_breakpoint_condition), nullptr, nullptr, nullptr),
      STRUCTV("!CPU", "!CPU", RO, N, const_cast<CpuState &>(cpu_state()), nullptr, nullptr),
      SCALAR("!DEBUG_PROCESS_EVENTS", JIX_TYP_LONG, 0, 0, addr(g_debug_process_events), nullptr, nullptr,
             set_debug_process_events),
      SCALAR("!DIR", JIX_TYP_STRING, 0, 0, addr(g_dir), init_dir, nullptr, nullptr),
      SCALAR("!DLM_PATH", JIX_TYP_STRING, 0, 0, addr(g_dlm_path), init_dlm_path, nullptr, set_dlm_path),
      SCALAR("!DPI", JIX_TYP_DOUBLE, RO, 0, addr(kDpi), nullptr, nullptr, nullptr),
      SCALAR("!DTOR", JIX_TYP_FLOAT, RO, 0, addr(kDtor), nullptr, nullptr, nullptr),
      SCALAR("!EDIT_INPUT", JIX_TYP_INT, 0, 0, addr(g_edit_input), init_edit_input, nullptr, nullptr),
      STRUCTV("!ERROR_STATE", "!ERROR_STATE", 0, 0, ef(), init_error_state, nullptr),
      SCALAR("!EXCEPT", JIX_TYP_INT, 0, 0, addr(g_except), init_except, nullptr, set_except),
      SCALAR("!FALSE", JIX_TYP_BYTE, RO | JIX_VAR_BOOLEAN, 0, addr(kFalse), nullptr, nullptr, nullptr),
      SCALAR("!HELP_PATH", JIX_TYP_STRING, 0, 0, addr(g_help_path), init_help_path, nullptr, nullptr),
      SCALAR("!JOURNAL", JIX_TYP_LONG, RO, 0, addr(g_journal), nullptr, nullptr, nullptr),
      STRUCTV("!MAGIC", "!MAGIC", 0, 0, g_magic, init_magic, nullptr),
      STRUCTV("!MAKE_DLL", "!MAKE_DLL", 0, N, g_make_dll, init_make_dll, nullptr),
      SCALAR("!MORE", JIX_TYP_INT, 0, 0, addr(tout_sysv_more()), init_more, nullptr, nullptr),
      SCALAR("!NULL", JIX_TYP_UNDEF, JIX_VAR_NULL, N, nullptr, nullptr, get_null, set_ignored),
      SCALAR("!PATH", JIX_TYP_STRING, 0, 0, addr(g_path), init_path, nullptr, set_path),
      SCALAR("!PI", JIX_TYP_FLOAT, RO, 0, addr(kPi), nullptr, nullptr, nullptr),
      SCALAR("!PROMPT", JIX_TYP_STRING, 0, 0, addr(g_prompt), init_prompt, nullptr, set_prompt),
      SCALAR("!QUIET", JIX_TYP_LONG, 0, 0, addr(g_quiet), init_quiet, nullptr, nullptr),
      SCALAR("!RADEG", JIX_TYP_FLOAT, RO, 0, addr(kRadeg), nullptr, nullptr, nullptr),
      SCALAR("!TRUE", JIX_TYP_BYTE, RO | JIX_VAR_BOOLEAN, 0, addr(kTrue), nullptr, nullptr, nullptr),
      STRUCTV("!VALUES", "!VALUES", RO, 0, g_values, init_values, nullptr),
      STRUCTV("!VERSION", "!VERSION", RO, 0, g_version, init_version, nullptr),
      STRUCTV("!WARN", "!WARN", 0, 0, g_warn, init_warn, nullptr),
      SCALAR("!C", JIX_TYP_LONG, 0, 0, addr(g_c), nullptr, nullptr, nullptr),
      STRUCTV("!COLOR", "!COLOR", RO, N, const_cast<SysvColor &>(sysv_color()), nullptr, nullptr),
      STRUCTV("!CONST", "!CONST", RO, N, const_cast<SysvConst &>(sysv_const()), nullptr, nullptr),
      STRUCTL("!D", "!DEVICE", RO, 0, gr_null_device(), offsetof(JIX_DEVICE, aspect), nullptr, kDeviceTags),
      STRUCTV("!MAP", "!MAP", 0, 0, map_sysv_record(), nullptr, kMapTags),
      STRUCTV("!MOUSE", "!MOUSE", 0, 0, gr_mouse(), nullptr, nullptr),
      SCALAR("!ORDER", JIX_TYP_LONG, 0, 0, addr(gr_order()), nullptr, nullptr, nullptr),
      STRUCTV("!P", "!PLT", 0, 0, g_plot, nullptr, kPlotTags),
      STRUCTL("!X", "!AXIS", 0, 0, g_axis[0], offsetof(JIX_AXIS, tick_get), nullptr, kAxisTags),
      STRUCTL("!Y", "!AXIS", 0, 0, g_axis[1], offsetof(JIX_AXIS, tick_get), nullptr, kAxisTags),
      STRUCTL("!Z", "!AXIS", 0, 0, g_axis[2], offsetof(JIX_AXIS, tick_get), nullptr, kAxisTags),
      SCALAR("!ERR", JIX_TYP_LONG, 0, H | O, addr(error_state().err), nullptr, nullptr, nullptr),
      SCALAR("!ERROR", JIX_TYP_LONG, 0, H | O, addr(ef().code), nullptr, nullptr, nullptr),
      SCALAR("!ERROR_NAME", JIX_TYP_STRING, 0, H | O, addr(ef().name), nullptr, nullptr, set_error_name),
      SCALAR("!ERR_STRING", JIX_TYP_STRING, RO, H | O, addr(ef().msg), nullptr, nullptr, nullptr),
      SCALAR("!MSG_PREFIX", JIX_TYP_STRING, 0, H | O, addr(ef().msg_prefix), nullptr, nullptr, set_msg_prefix),
      SCALAR("!SYSERR_STRING", JIX_TYP_STRING, RO, H | O, addr(ef().sys_msg), nullptr, nullptr, nullptr),
      SCALAR("!SYSERROR", JIX_TYP_LONG, 0, H | O, addr(ef().sys_code), init_syserror, nullptr, nullptr),
      SCALAR("!CXMAX", JIX_TYP_DOUBLE, 0, H | O | N, addr(g_axis[0].crange[1]), nullptr, nullptr, nullptr),
      SCALAR("!CXMIN", JIX_TYP_DOUBLE, 0, H | O | N, addr(g_axis[0].crange[0]), nullptr, nullptr, nullptr),
      SCALAR("!CYMAX", JIX_TYP_DOUBLE, 0, H | O | N, addr(g_axis[1].crange[1]), nullptr, nullptr, nullptr),
      SCALAR("!CYMIN", JIX_TYP_DOUBLE, 0, H | O | N, addr(g_axis[1].crange[0]), nullptr, nullptr, nullptr),
      SCALAR("!FANCY", JIX_TYP_INT, 0, H | O | N, nullptr, nullptr, get_fancy, set_fancy),
      SCALAR("!GRID", JIX_TYP_INT, 0, H | O | N, nullptr, nullptr, get_grid, set_grid),
      SCALAR("!IGNORE", JIX_TYP_LONG, 0, H | O | N, addr(g_plot.noclip), nullptr, nullptr, nullptr),
      SCALAR("!LINETYPE", JIX_TYP_LONG, 0, H | O | N, addr(g_plot.linestyle), nullptr, nullptr, nullptr),
      SCALAR("!MTITLE", JIX_TYP_STRING, 0, H | O | N, addr(g_plot.title), nullptr, nullptr, nullptr),
      SCALAR("!NCOLOR", JIX_TYP_INT, RO, H | O | N, nullptr, nullptr, get_ncolor, nullptr),
      SCALAR("!NOERAS", JIX_TYP_LONG, 0, H | O | N, addr(g_plot.noerase), nullptr, nullptr, nullptr),
      SCALAR("!NSUM", JIX_TYP_LONG, 0, H | O | N, addr(g_plot.nsum), nullptr, nullptr, nullptr),
      SCALAR("!PSYM", JIX_TYP_LONG, 0, H | O | N, addr(g_plot.psym), nullptr, nullptr, nullptr),
      SCALAR("!SC1", JIX_TYP_FLOAT, 0, H | O | N, nullptr, nullptr, get_sc<0>, set_sc<0>),
      SCALAR("!SC2", JIX_TYP_FLOAT, 0, H | O | N, nullptr, nullptr, get_sc<1>, set_sc<1>),
      SCALAR("!SC3", JIX_TYP_FLOAT, 0, H | O | N, nullptr, nullptr, get_sc<2>, set_sc<2>),
      SCALAR("!SC4", JIX_TYP_FLOAT, 0, H | O | N, nullptr, nullptr, get_sc<3>, set_sc<3>),
      SCALAR("!STIME", JIX_TYP_STRING, RO, H | O | N | JIX_SYSV_F_GET_OWN, nullptr, nullptr, get_stime, nullptr),
      SCALAR("!TYPE", JIX_TYP_INT, 0, H | O | N, nullptr, nullptr, get_type, set_type),
      SCALAR("!WINDOW", JIX_TYP_INT, RO, H | O | N, nullptr, nullptr, get_window, nullptr),
      SCALAR("!XMAX", JIX_TYP_DOUBLE, 0, H | O | N, addr(g_axis[0].range[1]), nullptr, nullptr, nullptr),
      SCALAR("!XMIN", JIX_TYP_DOUBLE, 0, H | O | N, addr(g_axis[0].range[0]), nullptr, nullptr, nullptr),
      SCALAR("!XS", JIX_TYP_DOUBLE, 0, H | O | N, addr(g_axis[0].s[1]), nullptr, nullptr, nullptr),
      SCALAR("!XTICKS", JIX_TYP_LONG, 0, H | O | N, addr(g_axis[0].ticks), nullptr, nullptr, nullptr),
      SCALAR("!XTITLE", JIX_TYP_STRING, 0, H | O | N, addr(g_axis[0].title), nullptr, nullptr, nullptr),
      SCALAR("!YMAX", JIX_TYP_DOUBLE, 0, H | O | N, addr(g_axis[1].range[1]), nullptr, nullptr, nullptr),
      SCALAR("!YMIN", JIX_TYP_DOUBLE, 0, H | O | N, addr(g_axis[1].range[0]), nullptr, nullptr, nullptr),
      SCALAR("!YS", JIX_TYP_DOUBLE, 0, H | O | N, addr(g_axis[1].s[1]), nullptr, nullptr, nullptr),
      SCALAR("!YTICKS", JIX_TYP_LONG, 0, H | O | N, addr(g_axis[1].ticks), nullptr, nullptr, nullptr),
      SCALAR("!YTITLE", JIX_TYP_STRING, 0, H | O | N, addr(g_axis[1].title), nullptr, nullptr, nullptr),
  };
  *count = static_cast<int>(sizeof table / sizeof table[0]);
  return table;
}

constexpr int kBuiltins = 74;
JIX_SYSVAR g_records[kBuiltins];
JIX_ARRAY g_struct_desc[kBuiltins];
bool g_init_done = false;

}  // namespace

SysvPlot &sysv_plot() { return g_plot; }
SysvAxis &sysv_axis(int which) { return g_axis[which]; }
SysvDevice &sysv_device() { return gr_device_view(); }
SysvMagic &sysv_magic() { return g_magic; }
const SysvMakeDll &sysv_make_dll() { return g_make_dll; }
JIX_LONG &sysv_c() { return g_c; }
JIX_SYSVAR *sysvar_builtin_table() { return g_records; }
int sysvar_builtin_count() { return kBuiltins; }

void sysvar_view_record(const char *name, void *record) {
  int n = 0;
  const Row *table = rows(&n);
  for (int i = 0; i < n; ++i)
    if (std::strcmp(table[i].name, name) == 0) {
      g_records[i].data = record;
      g_struct_desc[i].data = static_cast<UCHAR *>(record);
      return;
    }
}

void sysvar_enter_builtins(bool first) {
  int n = 0;
  const Row *table = rows(&n);
  for (int i = 0; i < n; ++i) {
    JIX_SYSVAR &sv = g_records[i];
    if (first) {
      const Row &row = table[i];
      sv = JIX_SYSVAR{};
      sv.name = JIX_IdentHash(row.name, 0, JIX_IDENT_F_NOCOPY, MSG_EXIT, nullptr);
      sv.flags = static_cast<int16_t>(row.flags | JIX_SYSV_F_BUILTIN);
      sv.template_var.type = row.type;
      sv.template_var.flags = row.var_flags;
      sv.data = row.data;
      sv.init = row.init;
      sv.get = row.get;
      sv.set = row.set;
      if (row.type == JIX_TYP_STRUCT) JIX_SysvarMakeStructVar(&sv, &row.structure, &g_struct_desc[i]);
    }
    sysvar_insert(&sv, MSG_EXIT);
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
  JIX_STRUCT_DEF *sdef =
      init->tags ? JIX_MakeStructInternal(init->name, init->flags | JIX_STRUCT_NAME_F_PERMANENT, init->tags, MSG_EXIT)
                 : JIX_StructGetNamedDefByStr(init->name);
  if (sdef && sdef->length != init->length) {
    JIX_Message(JIX_M_INTERR, MSG_RET,
                (std::string("the layout of structure ") + init->name + " does not match its record").c_str());
    sdef = nullptr;
  }
  *desc = JIX_ARRAY{};
  desc->elt_len = init->length;
  desc->arr_len = init->length;
  desc->n_elts = 1;
  desc->data = static_cast<UCHAR *>(init->record);
  desc->n_dim = 1;
  for (auto &d : desc->dim) d = 1;
  desc->guard = JIX_ARRAY_GUARD;
  sysvar->template_var.flags |= JIX_VAR_ARRAY | JIX_VAR_STRUCT;
  sysvar->template_var.value.s.arr = desc;
  sysvar->template_var.value.s.sdef = sdef;
  if (sdef) sdef->flags |= JIX_STRUCT_F_INSTANTIATED;
  sysvar->data = init->record;
}

void JIX_SysvarInitAll(void) {
  if (g_init_done) return;
  g_init_done = true;
  int n = 0;
  rows(&n);
  if (n != kBuiltins) JIX_Message(JIX_M_INTERR, MSG_EXIT, "the built-in system variable table is incomplete");
  sysvar_enter_builtins(true);
}

JIX_STRING *JIX_SysvVersionArch(void) { return &g_version.arch; }
JIX_STRING *JIX_SysvVersionOS(void) { return &g_version.os; }
JIX_STRING *JIX_SysvVersionOSFamily(void) { return &g_version.os_family; }
JIX_STRING *JIX_SysvVersionRelease(void) { return &g_version.release; }
const char *JIX_ProgramNameFunc(void) { return "JIX"; }
const char *JIX_ProgramNameLCFunc(void) { return "jix"; }
JIX_STRING *JIX_SysvDirFunc(void) { return &g_dir; }
JIX_LONG JIX_SysvErrCodeValue(void) { return error_state().err; }
int *JIX_SysvErrorStateExAddr(void) { return &error_state().reported; }
void *JIX_SysvErrorStateAddr(void) { return &error_state().fields; }
JIX_STRING *JIX_SysvErrStringFunc(void) { return &error_state().fields.msg; }
JIX_STRING *JIX_SysvSyserrStringFunc(void) { return &error_state().fields.sys_msg; }
JIX_LONG JIX_SysvErrorCodeValue(void) { return error_state().fields.code; }
JIX_LONG *JIX_SysvSyserrorCodesAddr(void) { return error_state().fields.sys_code; }
JIX_LONG JIX_SysvOrderValue(void) { return gr_order(); }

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
