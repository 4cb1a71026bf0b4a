// The headless window system's test procedure (registered by HELP,
// /ENABLE_TEST_SYSRTNS).
#pragma once

#include "jix_export.h"

namespace jix {

// WIN_TEST_EVENT, kind, index, x, y [, detail [, state [, delay]]]
void pro_win_test_event(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

namespace jix {

// WIDGET_TEST_INJECT, id, kind [, a [, b [, c]]]: acts on widget id as the
// window system or the user would (see test_routines.cpp).
void pro_widget_test_inject(int argc, JIX_VPTR argv[], char *argk);
// WIDGET_TEST_NATIVE(id): a structure of the widget's record fields and the
// facts of its headless window.
JIX_VPTR fn_widget_test_native(int argc, JIX_VPTR argv[], char *argk);
// WIDGET_TEST_DIALOG, kind [, a [, b]]: scripts the answers of the next
// dialogs and reads back what the last one showed.
void pro_widget_test_dialog(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
