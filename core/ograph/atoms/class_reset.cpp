// The session-reset registrations of the contour, polyline, plot, text and
// font classes. None of these classes keeps state of its own across a session
// yet, so each registers nothing; a class that comes to keep such state sets
// its function here with JIX_ObjSetSessionResetFunc.
#include "ograph/scene/classes.hpp"

extern "C" {

void JIX_igContourRegisterReset(void) {}
void JIX_igPolylineRegisterReset(void) {}
void JIX_igPlotRegisterReset(void) {}
void JIX_igTextRegisterReset(void) {}
void JIX_grFontRegisterReset(void) {}

}  // extern "C"
