// JIXgrVRML, the destination that writes a view as a VRML 2.0 world: a
// file name, the world's title and information, and a size in a unit of
// measure over the destination base. DRAW opens the file, writes the header
// and lets the VRML driver write the view; reading back, picking, selecting,
// erasing and tile queries are refused.
#pragma once

#include "ograph/dest/gdest.hpp"

namespace jix {

// The setting record of INIT and SETPROPERTY.
struct VrmlSetKw {
  SrcDestSetKw sd;
  float dimensions[2];
  JIX_MEMINT dimensions_n;
  double resolution[2];
  JIX_MEMINT resolution_n;
  JIX_LONG units;
  int units_given;
  JIX_STRING filename;
  int filename_given;
  JIX_STRING worldinfo;
  int worldinfo_given;
  JIX_STRING worldtitle;
  int worldtitle_given;
};

// The getting record of GETPROPERTY.
struct VrmlGetKw {
  SrcDestGetKw sd;
  JIX_VPTR dimensions, filename, screen_dimensions, units, worldinfo, worldtitle;
};

// The tag positions of the ALL structure: the base class's ten in
// kSrcDestAllTags' order, then DIMENSIONS, FILENAME, SCREEN_DIMENSIONS,
// UNITS, WORLDINFO and WORLDTITLE.
inline constexpr int kVrmlAllTags[16] = {1, 7, 0, 4, 5, 6, 8, 9, 10, 11, 2, 3, 12, 13, 14, 15};

// The class's own part of the object (from JIXGRVRML_TOP).
struct GrVrmlData {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_LONG units;
  float dimensions[2];
  JIX_STRING filename;
  JIX_STRING worldinfo;
  JIX_STRING worldtitle;
  JIX_LONG64 bottom;
};
GrVrmlData *gr_vrml_data(JIX_HEAPVAR *obj);

// The text of a title or information string inside the quotes of a VRML
// string: a quote and a backslash are escaped, nothing else changes.
std::string vrml_quoted(const JIX_STRING &s);

JIX_VPTR vrml_init(int argc, JIX_VPTR argv[], char *argk);
void vrml_cleanup(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR vrml_restore(int argc, JIX_VPTR argv[], char *argk);
void vrml_setproperty(int argc, JIX_VPTR argv[], char *argk);
void vrml_getproperty(int argc, JIX_VPTR argv[], char *argk);
// DRAW [, view]: the file FILENAME, replaced.
void vrml_draw(int argc, JIX_VPTR argv[], char *argk);
// Refused with -906.
JIX_VPTR vrml_read(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR vrml_pickdata(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR vrml_select(int argc, JIX_VPTR argv[], char *argk);
void vrml_erase(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR vrml_queryrequiredtiles(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

// INIT's work: the base part with the VRML driver, the defaults (640 x 480
// pixels, 72 pixels per inch, "jix.wrl", "JIX VRML file"), the keywords,
// then the target. 1, or 0 after the object was cleaned up and the error
// raised with action.
int JIX_igVRMLInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, jix::VrmlSetKw *kw, int action,
                   JIX_ERRSTATE *errstate);
// Destroys the target and the strings, then the base part. 1.
int JIX_igVRMLCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
// Makes the device again (unless skip_base) and the target of DIMENSIONS
// (unless skip_target), clamped to 1600 x 1200. 1, or 0.
int JIX_igVRMLRestore(JIX_HEAPVAR *obj, int skip_base, int skip_target, int action, JIX_ERRSTATE *errstate);
// RESOLUTION, UNITS, DIMENSIONS, FILENAME, WORLDINFO and WORLDTITLE, then
// (unless initialising) the base's properties; errors are collected and
// the last raised with action.
void JIX_igVRMLSetProperty(JIX_HEAPVAR *obj, jix::VrmlSetKw *kw, int initialising, int *error_flag, int action,
                           JIX_ERRSTATE *errstate);
void JIX_igVRMLGetProperty(JIX_HEAPVAR *obj, jix::VrmlGetKw *kw, JIX_VPTR all, const int *tags, int action,
                           JIX_ERRSTATE *errstate);
// dims holds three dimension records of two entries: RESOLUTION,
// DIMENSIONS, SCREEN_DIMENSIONS; each becomes one dimension of 2.
void JIX_igVRMLAllTags(JIX_HEAPVAR *obj, JIX_MEMINT *dims, int *tags, JIX_STRUCT_TAG_DEF *taglist);

}  // extern "C"
