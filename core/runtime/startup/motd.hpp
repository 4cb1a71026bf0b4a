// The message of the day: the texts of help/motd below the distribution
// directory, shown on standard error at start-up.
#pragma once

namespace jix {

// Shows "motd.txt", then the file named after the OS field of !VERSION, each
// line as read (at most 199 characters, without its line end); a file that
// cannot be opened is skipped silently.
void motd_show();

}  // namespace jix
