// JIXgrLight: the graphic atom that lights a scene (ambient, positional,
// directional or spot). It draws nothing itself: in a view's light pass its
// DRAWSELF builds one device light per destination through the table's
// Create...Light slots, keeps it in the destination's graphics cache under
// its own identifier and switches it on.
#pragma once

#include "ograph/scene/graphic.hpp"

namespace jix {

// TYPE values.
inline constexpr JIX_LONG kLightAmbient = 0;
inline constexpr JIX_LONG kLightPositional = 1;
inline constexpr JIX_LONG kLightDirectional = 2;
inline constexpr JIX_LONG kLightSpot = 3;

// The JIXGRLIGHT part of an instance (from JIXGRLIGHT_TOP on).
struct GrLightView {
  JIX_LONG64 top;
  JIX_INT version;
  float attenuation[3];  // constant, linear, quadratic
  float coneangle;       // degrees, the full cone
  float direction[3];    // spot direction
  float focus;           // spot exponent
  float intensity;
  double location[3];
  JIX_LONG type;         // kLight*
  JIX_LONG light_index;  // -1..7
  JIX_LONG64 bottom;
};

// The setting record of INIT and SETPROPERTY.
struct GrLightSetKw {
  GrGraphicSetKw g;
  float attenuation[3];
  JIX_MEMINT attenuation_n;
  float coneangle;
  int coneangle_given;
  float direction[3];
  JIX_MEMINT direction_n;
  float focus;
  int focus_given;
  float intensity;
  int intensity_given;
  JIX_LONG light_index;
  int light_index_given;
  double location[3];
  JIX_MEMINT location_n;
  JIX_LONG type;
  int type_given;
};

// The light part of an object whose class is or inherits JIXgrLight.
GrLightView *gr_light_part(JIX_HEAPVAR *obj);

// Methods (argv[0] is the light; DRAWSELF: destination, view).
JIX_VPTR gr_light_init(int argc, JIX_VPTR argv[], char *argk);
void gr_light_setproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_light_getproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_light_cleanup(int argc, JIX_VPTR argv[], char *argk);
void gr_light_drawself(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

// The light keywords of a setting record (not the graphic ones). A refused
// LIGHT_INDEX or TYPE is recorded in errstate (an earlier refusal is issued
// as information first) and the old value kept; any accepted light keyword
// or a given COLOR marks the light dirty. 1, or 0 when a value was refused.
int JIX_igLightSetProperty(JIX_HEAPVAR *light, jix::GrLightSetKw *kw, int init, JIX_ERRSTATE *errstate);
// The upgrade of a light restored from a file (heap flag 0x10): lights of
// class version below 700 get LIGHT_INDEX -1, then the graphic part is
// upgraded and the flag cleared. 1, or 0 when the graphic upgrade failed.
int JIX_igLightRestore(JIX_HEAPVAR *light, JIX_ERRSTATE *errstate);
// The body of CLEANUP: the restore step, the light's device lights in every
// destination, the graphic part. 1 when all three succeeded.
int JIX_igLightCleanup(JIX_HEAPVAR *light, int action, JIX_ERRSTATE *errstate);

}  // extern "C"
