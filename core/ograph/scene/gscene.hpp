// The scene: the root of a whole picture on a destination. It erases the
// destination unless an opaque view covers it, then draws its members
// (views, view groups and plain containers).
#pragma once

#include "ograph/scene/container.hpp"

namespace jix {

// The JIXGRSCENE part of an instance (from JIXGRSCENE_TOP on).
struct GrSceneView {
  JIX_LONG64 top;        // JIXGRSCENE_TOP
  JIX_INT version;       // JIXGRSCENEVERSION
  JIX_HVID color;        // pointer: the erase colour, or 0
  JIX_LONG transparent;  // nonzero: never erase
  JIX_LONG64 bottom;     // JIXGRSCENE_BOTTOM
};

GrSceneView *gr_scene_part(JIX_HEAPVAR *obj);

// The scene's erase decision on a destination (whose device context is
// ctx): whether the scene erases the destination and whether the depth
// buffer is cleared with it.
struct GrSceneErase {
  bool erase;
  bool clear_depth;
};
GrSceneErase gr_scene_erase_decision(JIX_HEAPVAR *scene, JIX_GR_SRCDEST_DATA *sd, const JIX_DS_CONTEXT *ctx);

// Methods (argv[0] is the scene).
JIX_VPTR gr_scene_init(int argc, JIX_VPTR argv[], char *argk);
void gr_scene_cleanup(int argc, JIX_VPTR argv[], char *argk);
void gr_scene_setproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_scene_getproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_scene_add(int argc, JIX_VPTR argv[], char *argk);
void gr_scene_draw(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
