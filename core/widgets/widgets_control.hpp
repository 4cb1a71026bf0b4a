// WIDGET_CONTROL: one parse of its 134 keywords into a record, then a fixed
// sequence of steps, each acting when its keyword was given, so that the
// keywords take effect in that order and never in the caller's. Main
// thread only; the whole call runs under the widget lock.
#pragma once

#include "jix_export.h"

// WIDGET_CONTROL [, Widget_ID].
void JIX_widget_control(int argc, JIX_VPTR argv[], char *argk);

namespace jix {

// The default widget font name (DEFAULT_FONT; wid_cre.cpp).
void widget_set_default_font(const char *name);

}  // namespace jix
