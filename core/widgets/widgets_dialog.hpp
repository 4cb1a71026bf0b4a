// The dialog routines, the widget-resource routines and
// WIDGET_DISPLAYCONTEXTMENU (widgets_dialog.cpp), registered with the other
// widget routines (widgets_table.cpp).
#pragma once

#include "jix_export.h"

namespace jix {

JIX_VPTR dialog_message(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR dialog_pickfile(int argc, JIX_VPTR argv[], char *argk);
// With a printer object (JIXgrPrinter) as argument they work on its printer,
// else on the PRINTER device; LONG nonzero when confirmed.
JIX_VPTR dialog_printersetup(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR dialog_printjob(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR widget_get_resource(int argc, JIX_VPTR argv[], char *argk);
void widget_set_resource(int argc, JIX_VPTR argv[], char *argk);
// The shared argument check of the two resource routines: raises -675 for
// every name once the widget and the name are valid.
void widget_resource_args(int argc, JIX_VPTR argv[], char *argk);
void widget_displaycontextmenu(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
