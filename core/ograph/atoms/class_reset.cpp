// The session-reset registrations of the contour, polyline and plot classes
// (the font and text classes register their own, in gfont.cpp and
// gtext.cpp). None of these classes keeps state of its own across a session
// yet, so each registers nothing; a class that comes to keep such state sets
// its function here with JIX_ObjSetSessionResetFunc.
#include "ograph/scene/classes.hpp"

extern "C" {

void JIX_igContourRegisterReset(void) {}
void JIX_igPolylineRegisterReset(void) {}
void JIX_igPlotRegisterReset(void) {}

}  // extern "C"
