// The front end's numbered settings and wait conditions (w_commnd.hpp).
#include "windows/devenv/w_commnd.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "compiler/interp/executive.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "widgets/wid_olh.hpp"
#include "windows/devenv/w_dde.hpp"
#include "jix_export.h"
#include "files/paths/app_user_dir.hpp"
#include "host/help.hpp"
#include "runtime/messages/unwind.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/layer/winsys.hpp"

JIX_ULONG JIX_WinEventFlags = 0;

namespace {

// The numbers are the interface to the front end, so a constant can be renamed but not renumbered.
// Selectors 18, 19 and 27 can only be read, and 36 and 42 only set; the opposite call answers 0
// for them.
enum Selector : int {
  kAccelTable = 0,
  kLineState = 1,
  kTermSize = 2,
  kEventFlags = kGuiStateSetting,
  kMainWindow = 13,
  kOutputLog = 15,
  kCommandInput = 16,
  kBaseKey = 18,
  kBaseKeyLength = 19,
  kVariableWatch = 23,
  kWidgetWindow = 27,
  kRecentFiles = 33,
  kProjectFiles = 34,
  kProject = 35,
  kEndSession = 36,
  kBreakpoints = 38,
  kHelpTopic = 42,
};

// The accelerator table the graphics message loop applies to the front
// end's main window: the front end's handle, kept as it is.
void *g_accel_table = nullptr;

// A temporary freed on every way out, an unwinding one included.
struct Temporary {
  JIX_VPTR v;
  ~Temporary() { JIX_Deltmp(v); }
};

// Copies bytes instead of assigning through a cast pointer, so the caller's buffer needs no
// particular alignment. It writes sizeof value bytes without knowing the room, which the caller
// must provide.
template <class T> void put(void *out, const T &value) { std::memcpy(out, &value, sizeof value); }

template <class T> T take(const void *in) {
  T value;
  std::memcpy(&value, in, sizeof value);
  return value;
}

// EXIT with NO_CONFIRM, then the interrupt for the case that it returns.
// The request EXIT unwinds with stops here: the front end's caller is C,
// and the interrupt takes the running program down to the executive, which
// sees the session ending.
void end_session() {
  try {
    Temporary yes{JIX_GettmpLong(1)};
    JIX_VPTR argv[] = {yes.v};
    // The written zero byte and the literal's own terminator leave two at the end: the first ends
    // the keyword's name, the second the list of keywords. argv[0] is the value of that keyword.
    char argk[] = "NO_CONFIRM\0";
    jix::exit_routine(1, argv, argk);
  } catch (...) {
  }
  JIX_BailOut(1);
}

// ONLINE_HELP with the topic; it reports its own errors.
void help_topic(const char *topic) {
  try {
    Temporary text{JIX_StrToSTRING(topic)};
    JIX_VPTR argv[] = {text.v};
    char argk[] = "";
    jix::online_help(1, argv, argk);
  } catch (const jix::MessageUnwind &) {
  }
}

// A settings group read into the caller's record, or its record written.
template <class R> int read_group(void *out, R *(*reader)(R *)) {
  // The record starts uninitialised, so a reader has to fill all of it before its bytes are copied
  // out. Its result needs no test, because a reader answers null for a null record and here it
  // gets the address of a local one.
  R record;
  reader(&record);
  put(out, record);
  return 1;
}
template <class R> int write_group(const void *in, int (*writer)(const R *)) {
  const R record = take<R>(in);
  return writer(&record) ? 1 : 0;
}
int read_files(void *out, const char *group) {
  JIX_WinFileList list;
  JIX_WinGetFileListSettings(&list, group);
  put(out, list);
  return 1;
}
int write_files(const void *in, const char *group) {
  const auto list = take<JIX_WinFileList>(in);
  return JIX_WinSetFileListSettings(&list, group) ? 1 : 0;
}

}  // namespace

extern "C" {

// size is looked at for the base key alone. For the other selectors out must already have room for
// the whole value or settings record.
int JIX_GetValue(int selector, void *out, int size) {
  if (!out) return 0;
  switch (selector) {
    case kAccelTable: put(out, g_accel_table); return 1;
    case kLineState: put(out, *JIX_RlineGetState()); return 1;
    case kTermSize: {
      // Two 32-bit values, lines first: a terminal of 24 lines and 80 columns comes out as 24, 80
      // in eight bytes. JIX_SetValue reads them in the same order.
      const std::int32_t lines_columns[2] = {JIX_FileTermLines(), JIX_FileTermColumns()};
      put(out, lines_columns);
      return 1;
    }
    case kEventFlags: put(out, JIX_WinEventFlags); return 1;
    case kBaseKey:
      if (size < 1) return 0;
      JIX_StrBase_strlcpy(static_cast<char *>(out), JIX_WinRegBaseKey(), static_cast<size_t>(size));
      return 1;
    // The length leaves out the terminator, so a buffer for selector 18 needs one byte more, or
    // the key comes back cut.
    case kBaseKeyLength: put(out, static_cast<std::int32_t>(std::strlen(JIX_WinRegBaseKey()))); return 1;
    case kWidgetWindow:
      // Here out is read as well as written: the caller puts a window into it, which stays there
      // when the widget system knows it and is replaced by kNoWindow otherwise. The answer is 1 in
      // both cases.
      if (!JIX_WinPropFind(take<jix::winsys::WindowId>(out), 0)) put(out, jix::winsys::kNoWindow);
      return 1;
    case kMainWindow: return read_group(out, JIX_WinGetMainWindowSettings);
    case kOutputLog: return read_group(out, JIX_WinGetOutputLogSettings);
    case kCommandInput: return read_group(out, JIX_WinGetCommandInputSettings);
    case kVariableWatch: return read_group(out, JIX_WinGetVariableWatchSettings);
    case kProject: return read_group(out, JIX_WinGetProjectSettings);
    case kBreakpoints: return read_group(out, JIX_WinGetBreakpointSettings);
    case kRecentFiles: return read_files(out, "Recent Files");
    case kProjectFiles: return read_files(out, "Project Files");
    default: return 0;
  }
}

int JIX_SetValue(int selector, const void *in) {
  if (!in) return 0;
  switch (selector) {
    case kAccelTable: g_accel_table = take<void *>(in); return 1;
    case kLineState: *JIX_RlineGetState() = take<int>(in); return 1;
    case kTermSize: {
      const auto lines_columns = take<std::array<std::int32_t, 2>>(in);
      JIX_FileTermSetSize(lines_columns[0], lines_columns[1]);
      return 1;
    }
    case kEventFlags: JIX_WinEventFlags = take<JIX_ULONG>(in); return 1;
    case kEndSession: end_session(); return 1;
    case kHelpTopic: help_topic(static_cast<const char *>(in)); return 1;
    case kMainWindow: return write_group(in, JIX_WinSetMainWindowSettings);
    case kOutputLog: return write_group(in, JIX_WinSetOutputLogSettings);
    case kCommandInput: return write_group(in, JIX_WinSetCommandInputSettings);
    case kVariableWatch: return write_group(in, JIX_WinSetVariableWatchSettings);
    case kProject: return write_group(in, JIX_WinSetProjectSettings);
    case kBreakpoints: return write_group(in, JIX_WinSetBreakpointSettings);
    case kRecentFiles: return write_files(in, "Recent Files");
    case kProjectFiles: return write_files(in, "Project Files");
    default: return 0;
  }
}

// Switches one wait condition and answers its previous state as the bit itself, not as 1. With the
// word at 0x14, switching type 3 off clears 0x4, leaves 0x10, wakes the pump and returns 4. An
// unknown type returns 0, the same answer as for a condition that was off.
int JIX_SetWait(int type, int on) {
  JIX_ULONG bit = 0;
  switch (type) {
    case 1: bit = 0x10; break;
    case 2: bit = 0x1; break;
    case 3: bit = 0x4; break;
    default: return 0;
  }
  const JIX_ULONG was = JIX_WinEventFlags & bit;
  if (on)
    JIX_WinEventFlags |= bit;
  else
    JIX_WinEventFlags &= ~bit;
  // A wait of the pump for the bit looks at it again.
  if (!on && was) jix::winsys::wake();
  return static_cast<int>(was);
}

int JIX_WinCommandPending(void) { return 0; }

const char *JIX_WinRegBaseKey(void) {
  // Built once, on the first call, so the returned pointer stays valid and the same key comes back
  // for the rest of the run.
  static const std::string key = [] {
    std::string k = "SOFTWARE\\Talwen\\JIX\\jix_";
    const JIX_STRING *release = JIX_SysvVersionRelease();
    // The prefix takes 24 characters, so 1000 of the 1024 are left for the release part.
    size_t left = 1024 - k.size();
    jix::JIX_AppUserDirAppendPart(
        k, release && release->slen ? std::string(release->s, release->slen) : std::string(), false, left);
    return k;
  }();
  return key.c_str();
}

}  // extern "C"

namespace jix {
namespace {

// The two numbers after a name are the fewest and the most arguments: DDE_GETTOPICS takes exactly
// one, DDE_REQUEST exactly three.
JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(fn_dde_getservers), const_cast<char *>("DDE_GETSERVERS"), 0, 0, 0, nullptr},
    {rtn_code(fn_dde_gettopics), const_cast<char *>("DDE_GETTOPICS"), 1, 1, 0, nullptr},
    {rtn_code(fn_dde_getitems), const_cast<char *>("DDE_GETITEMS"), 1, 1, 0, nullptr},
    {rtn_code(fn_dde_request), const_cast<char *>("DDE_REQUEST"), 3, 3, 0, nullptr},
};
JIX_SYSFUN_DEF2 g_procedures[] = {
    {rtn_code(pro_dde_execute), const_cast<char *>("DDE_EXECUTE"), 3, 3, 0, nullptr},
    {rtn_code(pro_widget_olh), const_cast<char *>("WIDGET_OLH"), 0, 1, 0, nullptr},
    {rtn_code(pro_wde_import_macros), const_cast<char *>("WDE_IMPORT_MACROS"), 1, 1, kRtnKeywords, nullptr},
};

}  // namespace

RoutineTable gui_layer_routine_table() { return {g_functions, g_procedures}; }

}  // namespace jix
