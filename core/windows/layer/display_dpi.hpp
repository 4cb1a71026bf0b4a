// The display's logical resolution, for sizing text in points on screen.
#pragma once

extern "C" {

// Logical dots per inch of the display in x and y: 96 x 96 unless the
// window layer has an X display open, then its "Xft.dpi" resource (96 when
// that is absent or not a positive number). Read once per process.
void JIX_WinDisplayDpi(double *x, double *y);

}  // extern "C"

namespace jix::winsys {

// The "Xft.dpi" resource of an X display, or 0 when it has none.
double x_resource_dpi(void *display);
// Forgets the value read, so that the next call reads again (for tests).
void display_dpi_forget();

}  // namespace jix::winsys
