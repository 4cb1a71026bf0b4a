// The model: the transform node of a graphics tree. A graphics container of
// atoms and further models with a 4 x 4 transform (row vectors, translation
// in elements 12-14) and optional render state for its subtree: clip planes,
// depth-test overrides, a lighting mode, a selection name and a mode that
// draws only one child. DRAW pushes all of it on the destination's device
// context around the children.
#pragma once

#include "ograph/scene/container.hpp"

namespace jix {

// The JIXGRMODEL part of an instance (from JIXGRMODEL_TOP on).
struct GrModelView {
  JIX_LONG64 top;        // JIXGRMODEL_TOP
  JIX_INT version;       // JIXGRMODELVERSION
  JIX_LONG modelflags;   // MODELFLAGS
  JIX_HVID clip_planes;  // pointer: DOUBLE[4 N], or 0
  JIX_LONG depth_test_disable;
  JIX_LONG depth_test_function;
  JIX_LONG depth_write_disable;
  JIX_LONG active_position;
  double transform[16];
  JIX_LONG64 bottom;  // JIXGRMODEL_BOTTOM
};

// MODELFLAGS bits.
inline constexpr JIX_LONG kModelSelectTarget = 0x8;
inline constexpr JIX_LONG kModelRenderActive = 0x10;  // RENDER_METHOD 1
inline constexpr int kModelLightShift = 8;            // bits 8-11: 2 - LIGHTING
inline constexpr JIX_LONG kModelLightMask = 0xF00;
inline constexpr JIX_LONG kModelInitialFlags = 4;

// The model part of an object whose class inherits JIXgrModel.
GrModelView *gr_model_part(JIX_HEAPVAR *obj);

// Brings a model read back from a SAVE file up to date (nothing for one
// without the restored mark). Outside cleanup, a model of a version below
// 620 that has property descriptors gains the two it lacked.
void gr_model_fix_up(JIX_HEAPVAR *obj, bool cleanup);

// Methods (argv[0] is the model).
JIX_VPTR gr_model_init(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR gr_model_getctm(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR gr_model_getxyzrange(int argc, JIX_VPTR argv[], char *argk);
void gr_model_cleanup(int argc, JIX_VPTR argv[], char *argk);
void gr_model_setproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_model_getproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_model_reset(int argc, JIX_VPTR argv[], char *argk);
void gr_model_rotate(int argc, JIX_VPTR argv[], char *argk);
void gr_model_scale(int argc, JIX_VPTR argv[], char *argk);
void gr_model_translate(int argc, JIX_VPTR argv[], char *argk);
void gr_model_add(int argc, JIX_VPTR argv[], char *argk);
void gr_model_draw(int argc, JIX_VPTR argv[], char *argk);
void gr_model_drawself(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

// The exported range function is declared in export/jix_ogmodel.h.
