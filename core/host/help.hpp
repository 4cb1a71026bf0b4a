// Online help. This system has no help viewer of its own: ONLINE_HELP hands
// the topic to the host when the host registered a help-topic callback, and
// otherwise says plainly that help is not available rather than returning as
// if help had been shown.
#pragma once

#include "jix_export.h"

namespace jix {

// ONLINE_HELP [, topic]: the host's help-topic callback with the topic (""
// when none); without one, raises "This facility is not available on this
// platform." (MSG_LONGJMP).
void online_help(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
