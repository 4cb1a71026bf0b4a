// The view group: views drawn together on one destination, without an erase
// of its own. It may hold other objects too, which it keeps but does not
// draw. The member walk here is shared with the scene.
#pragma once

#include <vector>

#include "ograph/scene/container.hpp"

namespace jix {

// The JIXGRVIEWGROUP part of an instance (from JIXGRVIEWGROUP_TOP on).
struct GrViewGroupView {
  JIX_LONG64 top;     // JIXGRVIEWGROUP_TOP
  JIX_INT version;    // JIXGRVIEWGROUPVERSION
  JIX_LONG64 bottom;  // JIXGRVIEWGROUP_BOTTOM
};

bool gr_is_viewgroup(JIX_HEAPVAR *obj);
GrViewGroupView *gr_viewgroup_part(JIX_HEAPVAR *obj);

// The members of a graphics container that take part in a draw, in
// container order: the object exists, its node's component bit is set and
// its HIDE is 0. *missing is set when a member's object no longer exists.
std::vector<JIX_HVID> gr_drawn_members(JIX_HEAPVAR *container, bool *missing);

// The destination object an argument names, which must be a JIXgrSrcDest
// (else -572 is raised with "1" and "JIXgrSrcDest").
JIX_HEAPVAR *gr_destination_arg(JIX_VPTR arg);

// Methods (argv[0] is the view group).
JIX_VPTR gr_viewgroup_init(int argc, JIX_VPTR argv[], char *argk);
void gr_viewgroup_cleanup(int argc, JIX_VPTR argv[], char *argk);
void gr_viewgroup_add(int argc, JIX_VPTR argv[], char *argk);
void gr_viewgroup_draw(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
