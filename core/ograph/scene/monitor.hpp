// JIXsysMonitorInfo and the monitor enumeration behind it: how many monitors
// the desktop has, which one is primary, where each lies, its work area and
// how fine its pixels are. The enumeration asks the window system every time
// (nothing is cached); the class keeps the result of its last refresh in
// four pointer heap variables.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "jix_export.h"

namespace jix {

// The result of one enumeration. The four variables are temporaries that
// belong to the caller (JIX_MonitorInfoFree, or moved elsewhere); with a
// count of 0 they are all null.
struct JIX_MONITOR_INFO {
  int32_t count;
  int32_t primary;       // -1 when none was found
  int32_t extended;      // 1 when the desktop spans two or more monitors
  JIX_VPTR names;        // STRING [count], empty strings
  JIX_VPTR rectangles;   // LONG [4, count]: x, y, width, height
  JIX_VPTR work_areas;   // LONG [4, count]: the same without panels
  JIX_VPTR resolutions;  // DOUBLE [2, count]: centimetres per pixel in x, y
};

// Fills info; 1, or 0 after raising the error state with the action when a
// variable cannot be made (those made so far are freed).
int JIX_MonitorInfoGet(const char *display_name, JIX_MONITOR_INFO *info, int action, JIX_ERRSTATE *errstate);
// Frees those of the four variables that are not null.
void JIX_MonitorInfoFree(JIX_MONITOR_INFO *info);

// The object's refresh: its heap variables replaced by a new enumeration
// (MSG_LONGJMP on failure).
void JIX_igMonitorInfoRefresh(JIX_HEAPVAR *obj);
// The refresh of an object read back by RESTORE, which also clears the mark.
void JIX_igMonitorInfoRestore(JIX_HEAPVAR *obj);

// What the window system reports: the monitor count and the display devices
// in enumeration order (one column each, at most count of them are used).
struct MonitorDevice {
  int x = 0, y = 0, width = 0, height = 0;  // desktop pixels
  int work_x = 0, work_y = 0, work_width = 0, work_height = 0;
  double dpi_x = 96, dpi_y = 96;  // logical dots per inch
  bool primary = false;
};
struct MonitorSnapshot {
  int count = 0;
  std::vector<MonitorDevice> devices;
};
using MonitorSource = std::function<MonitorSnapshot()>;
// Replaces the window system as the source of the enumeration (tests); an
// empty function restores it.
void monitor_source_for_test(MonitorSource source);

// Methods (argv[0] is the object).
JIX_VPTR sys_monitorinfo_init(int argc, JIX_VPTR argv[], char *argk);
void sys_monitorinfo_setproperty(int argc, JIX_VPTR argv[], char *argk);
void sys_monitorinfo_getproperty(int argc, JIX_VPTR argv[], char *argk);
void sys_monitorinfo_cleanup(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR sys_monitorinfo_getnumberofmonitors(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR sys_monitorinfo_getprimarymonitorindex(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR sys_monitorinfo_isextendeddesktop(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR sys_monitorinfo_getmonitornames(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR sys_monitorinfo_getrectangles(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR sys_monitorinfo_getresolutions(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
