// The common dialogs behind window-system slots 30 to 33: the message box,
// the file and directory choosers, the printer set-up dialog and "New Print
// Job", shown through the native-window layer. While a dialog is up the busy cursor is off; it comes back on every
// way out when it was on.
#pragma once

#include <vector>

#include "dgdevices/printer/gr_wp.hpp"
#include "jix_export.h"
#include "windows/layer/winsys.hpp"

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

// Slot 32: the printer set-up dialog on the printer context of a printer
// object (a JIX_PRINTER_DS_CONTEXT) or, for null, on the PRINTER device.
// 1 when the user confirmed and the printer took the choice, else 0 (also
// when no dialog can be shown).
int JIX_WSI_DialogPrinterSetup(void *printer_context, DIALOG_PRINT_ARGS *args);
// Slot 33: "New Print Job" for the same printers; 1 when a number of copies
// was confirmed and stored in the printer's settings, else 0. No printer:
// -701 and -902 reported; the dialog cannot be shown: -701 raised.
int JIX_WSI_DialogPrintJob(void *printer_context, DIALOG_PRINT_ARGS *args);
// The OK check of "New Print Job": the number typed (0 .. 999), or -1 with
// the warning for more than 999 or a text that is not a number.
int PrintJobDlgProc(const std::string &typed, std::string *warning);

// A printer's settings as the dialogs show them, and back: the destination
// of names, copies, orientation, colour mode and paper of settings (either
// may be null) and the output file (null: none); and new settings and names
// with the choice, the other options of the old settings kept.
jix::winsys::PrintSettings print_settings_of(const JIX_PRINTER_SETTINGS *settings, const JIX_PRINTER_NAMES *names,
                                             const char *file);
void print_settings_apply(const jix::winsys::PrintSettings &chosen, const JIX_PRINTER_SETTINGS *old,
                          std::unique_ptr<JIX_PRINTER_SETTINGS> *settings,
                          std::unique_ptr<JIX_PRINTER_NAMES> *names);
