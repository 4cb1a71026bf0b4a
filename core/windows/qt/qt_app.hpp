// The project's Qt application object, seen from code that does not include
// Qt: the display test, whether the object exists and on which thread.
#pragma once

#include <string>

namespace jix::winsys {

// True when Qt could start a platform here, decided without starting it:
// QT_QPA_PLATFORM names a platform plugin present in Qt's plugin
// directories, or (no QT_QPA_PLATFORM) DISPLAY names an X server that
// answers a connection. A plugin named xcb needs the answering server too.
bool qt_display_test();
// True while qt_display_test has not run and would connect to an X server:
// its answer is not known without that connection.
bool qt_display_test_pending();
// Why qt_display_test() is false, as a clause for a message ("DISPLAY is
// not set"); empty when it is true.
std::string qt_no_display_reason();
// True once the QApplication has been made.
bool qt_application_made();
// True on the thread that made it.
bool qt_on_application_thread();

// Qt keeps its run-time files in the folder XDG_RUNTIME_DIR names and warns
// on the terminal when none is named. When the variable is unset or empty,
// a folder of the user's own with mode 0700 under base (the temporary
// folder when null) is made or taken and the variable set to it: first
// base/jix-runtime-UID; when that exists but is no folder of this user (or
// a link), a new base/jix-runtime-UID-XXXXXX. The folder named, or "" when
// the variable was set already or no folder could be had.
std::string qt_give_runtime_dir(const char *base);

}  // namespace jix::winsys
