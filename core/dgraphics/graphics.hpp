// Direct graphics: the graphics state (!P, !X, !Y, !Z, !MOUSE, !ORDER, the
// colour map), the current device and its selection, the leave-graphics
// hook, and the routines that act on the current device as a whole.
#pragma once

#include "jix_export.h"

extern "C" {

// Start-up (clear 0) and session reset (clear 1) of direct graphics: with
// clear the records are emptied first; then the colour map becomes the
// ramp, the device tables are built, the preferred device (JIX_DEVICE)
// becomes current (NULL after -463 when it is unknown) and the plot and
// axis defaults are set.
void JIX_GraphicsInit(int clear);
// Resets every registered device that can, then JIX_GraphicsInit(1).
void JIX_GraphicsResetSession(void);
// Stores the current device's leave_graphics slot as the pending hook.
void JIX_GrArmLeaveGraphics(void);
// Runs the pending leave-graphics hook, if any, with keep; with 0 it also
// disarms it.
void JIX_GrLeaveGraphics(int keep);
// Nothing: the end of an I/O transfer that asks for a graphics pause.
void JIX_GraphicsNoop(void);

// Makes the device of that name (any case) current; a loadable driver or
// the PRINTER record is registered first when asked for. 1 when a device
// became current, 0 when there is none of that name (a failure to load a
// driver is reported with action).
int JIX_SetPlotSelect(const char *name, int action);
// Drops the devices registered from driver libraries (before the libraries
// are unloaded); NULL becomes current when one of them was.
void JIX_GrForgetLoadedDrivers(void);
// Registers a device record that lives in a shareable library, to be
// dropped with the other drivers' devices when the libraries are unloaded.
// 1, or 0 when it could not be entered (reported with action).
int JIX_GrAddLibraryDevice(JIX_DEVICE *dev, int action);
// Opens the default window of a window device that has none; with
// update_magic also copies it into !MAGIC when that is embedded.
void JIX_GrEnsureWindow(int update_magic);
// Clears the current device to attr's colour through its erase slot; -538
// when the device has none.
void JIX_GrEraseDevice(JIX_GR_ATTR *attr);
// HELP, /DEVICE: the registered and loadable devices, the current one and
// its own report; -537 when no device is current.
void JIX_GrHelpDevice(int argc, JIX_VPTR *argv);

}  // extern "C"

namespace jix {

// The current device, or null before the first selection.
JIX_DEVICE *gr_current_device();
// The record !D views: the current device, or the NULL device before one.
JIX_DEVICE &gr_device_view();
// Before !D is read: the current device fills what it takes from the
// display (asked at the first need, not at start-up).
void gr_device_wanted();
// Before !P is read or set: the start-up device is confirmed (the X
// display asked) when that has not been done, so that !P holds what it
// set for the device that stays.
void gr_device_settled();
JIX_AXIS &gr_axis(int which);  // 0 !X, 1 !Y, 2 !Z
JIX_MOUSE &gr_mouse();
JIX_LONG &gr_order();
// The records of the graphics system variables (dgraphics/gr_sysvars.cpp):
// !P, !X, !Y, !Z and the one !D views.
JIX_PLOT_COM &sysv_plot();
JIX_AXIS &sysv_axis(int which);  // 0 !X, 1 !Y, 2 !Z
JIX_DEVICE &sysv_device();

// The routines.
void pro_set_plot(int argc, JIX_VPTR argv[], char *argk);
void pro_device(int argc, JIX_VPTR argv[], char *argk);
void pro_window(int argc, JIX_VPTR argv[], char *argk);
void pro_wdelete(int argc, JIX_VPTR argv[], char *argk);
void pro_wshow(int argc, JIX_VPTR argv[], char *argk);
void pro_wset(int argc, JIX_VPTR argv[], char *argk);
void pro_empty(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fun_wmenu(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
