// The common dialogs behind window-system slots 30 and 31: the message box
// and the file and directory choosers, shown through the native-window
// layer. While a dialog is up the busy cursor is off; it comes back on every
// way out when it was on.
#pragma once

#include <vector>

#include "jix_export.h"
#include "windows/winsys.hpp"

// Slot 30: the name of the button pressed ("OK", "Cancel", "Yes", "No") as
// a temporary, or null when the box could not be shown.
JIX_VPTR JIX_WSI_DialogMessage(DIALOG_MESSAGE_ARGS *args);
// Slot 31: the chosen path (several: one a line) as a temporary, or null
// when the user cancelled; -676 when no dialog can be shown. GET_PATH
// receives the directory with a final '/' (empty after a cancel); the
// filter index the one the user left selected.
JIX_VPTR JIX_WSI_DialogPickfile(DIALOG_PICKFILE_ARGS *args);
// The directory chooser and the file dialog of slot 31.
JIX_VPTR PickDirectoryDialog(DIALOG_PICKFILE_ARGS *args);
JIX_VPTR PickFileDialog(DIALOG_PICKFILE_ARGS *args);
// The filters offered for FILTER (null: none): a scalar or vector gives all
// of them joined with ";", then each alone when there are several, then
// "*.*" unless one of them is "*.*"; an [N, 2] array gives one per row,
// the name from its second column.
std::vector<jix::winsys::FileFilter> PickfileBuildFilter(JIX_VPTR filter);
