// The view: a viewport on a destination with a view volume, an eye and a
// projection; its members are models. DRAW erases the viewport, sets up the
// projection and the eye's model-view start on the destination's device
// context and draws the models twice, a light pass and the main pass.
#pragma once

#include "ograph/scene/container.hpp"

namespace jix {

// The JIXGRVIEW part of an instance (from JIXGRVIEW_TOP on).
using GrViewView = JIX_GR_VIEW_DATA;

bool gr_is_view(JIX_HEAPVAR *obj);
// The view part of an object whose class inherits JIXgrView.
GrViewView *gr_view_part(JIX_HEAPVAR *obj);

// Methods (argv[0] is the view).
JIX_VPTR gr_view_init(int argc, JIX_VPTR argv[], char *argk);
void gr_view_cleanup(int argc, JIX_VPTR argv[], char *argk);
void gr_view_setproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_view_getproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_view_add(int argc, JIX_VPTR argv[], char *argk);
void gr_view_draw(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

// The exported view functions are declared in export/jix_ogview.h.
