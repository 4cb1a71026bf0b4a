// The project's Qt application object, seen from code that does not include
// Qt: the display test, whether the object exists and on which thread.
#pragma once

namespace jix::winsys {

// True when Qt could start a platform here, decided without starting it:
// QT_QPA_PLATFORM names a platform plugin present in Qt's plugin
// directories, or (no QT_QPA_PLATFORM) DISPLAY names an X server that
// answers a connection. A plugin named xcb needs the answering server too.
bool qt_display_test();
// True once the QApplication has been made.
bool qt_application_made();
// True on the thread that made it.
bool qt_on_application_thread();

}  // namespace jix::winsys
