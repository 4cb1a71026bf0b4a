// The front end's numbered settings and wait conditions. A front end that
// loads the core exchanges state with it by selector: the accelerator table
// of its main window (0), the line-reading state (1), the terminal size (2),
// the wait and event word (3), the registry base key and its length (18,
// 19), whether a window belongs to the widget system (27), and two requests:
// end the session (36) and show a help topic (42), and the development
// environment's settings groups (13, 15, 16, 23, 33, 34, 35, 38), kept in a
// settings file of the user's "pref" directory. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "jix_export.h"

extern "C" {

// The GUI layer's wait and event word: 0x1 waiting for widget input, 0x4,
// 0x8 waiting for graphics input, 0x10 waiting for a command line, 0x20 the
// graphics message loop runs, 0x40 events queued, 0x80, 0x100 a graphics
// destination holds its device context.
extern JIX_ULONG JIX_WinEventFlags;

// JIX_GetValue, JIX_SetValue and JIX_SetWait are exported (jix_services.h).
// 0: the GUI layer keeps no queue of command lines.
int JIX_WinCommandPending(void);
// The registry base key of the development environment's settings,
// SOFTWARE\<maker>\JIX\jix_ and the release made into a path part.
const char *JIX_WinRegBaseKey(void);

// The settings store, a group and a value name at a time; missing values are
// stored with their defaults as they are read. A text longer than the buffer
// comes back cut to it and stays stored whole. The setters answer 1 when
// written.
int JIX_WinRegGetString(const char *group, const char *name, const char *def, char *buffer, int size);
std::uint32_t JIX_WinRegGetDword(const char *group, const char *name, std::uint32_t def);
int JIX_WinRegSetString(const char *group, const char *name, const char *text);
int JIX_WinRegSetDword(const char *group, const char *name, std::uint32_t value);

// The group readers (null for a null record) and writers (0 for a null
// record); the file-list pair names its group.
JIX_WinMainWindowSettings *JIX_WinGetMainWindowSettings(JIX_WinMainWindowSettings *r);
int JIX_WinSetMainWindowSettings(const JIX_WinMainWindowSettings *r);
JIX_WinPaneSizes *JIX_WinGetCommandInputSettings(JIX_WinPaneSizes *r);
int JIX_WinSetCommandInputSettings(const JIX_WinPaneSizes *r);
JIX_WinPaneSizes *JIX_WinGetOutputLogSettings(JIX_WinPaneSizes *r);
int JIX_WinSetOutputLogSettings(const JIX_WinPaneSizes *r);
JIX_WinPaneSizes *JIX_WinGetProjectSettings(JIX_WinPaneSizes *r);
int JIX_WinSetProjectSettings(const JIX_WinPaneSizes *r);
JIX_WinVariableWatchSettings *JIX_WinGetVariableWatchSettings(JIX_WinVariableWatchSettings *r);
int JIX_WinSetVariableWatchSettings(const JIX_WinVariableWatchSettings *r);
JIX_WinFileList *JIX_WinGetFileListSettings(JIX_WinFileList *r, const char *group);
int JIX_WinSetFileListSettings(const JIX_WinFileList *r, const char *group);
JIX_WinBreakpointList *JIX_WinGetBreakpointSettings(JIX_WinBreakpointList *r);
int JIX_WinSetBreakpointSettings(const JIX_WinBreakpointList *r);

// name made a full path into out (size bytes): with search the program file
// found for it (name + ".pro", then name, in the working directory, given
// with its full path, then along !PATH), else name itself; ext is appended
// unless the last component has a '.' and holds ext's text without regard
// to case. 0 (out empty) for a null or empty name, else 1. The worker of
// JIX_GetFullFilePath.
int JIX_WinResolveFilePath(const char *name, char *out, int size, const char *ext, int search);

}  // extern "C"

inline constexpr int kGuiStateSetting = 3;
inline constexpr JIX_ULONG kGuiStateContextAcquired = 0x100;

namespace jix {

// The user's "pref" application directory (made when missing) into dir;
// false when it cannot be had (with action MSG_LONGJMP the failure unwinds).
bool macro_pref_dir(std::string &dir, int action);
// The macro records of the file at path, in file order (null when it holds
// none); a file that cannot be opened is reported with action.
JIX_WIN_MACRO_PREF *macro_file_read(const char *path, int action, JIX_ERRSTATE *es);
// WDE_IMPORT_MACROS, file [, /RETAIN_CURRENT].
void pro_wde_import_macros(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
