// The session-reset registration of the contour class, which keeps no state
// of its own across a session yet (the other atom classes register theirs
// in their own files).
#include "ograph/scene/classes.hpp"

extern "C" {

void JIX_igContourRegisterReset(void) {}

}  // extern "C"
