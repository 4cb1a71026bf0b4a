// JIXgrWindow, the destination of an on-screen window: its geometry in a
// unit of measure (size, location, a virtual canvas with its visible part,
// zoom), title, cursor, the choice of driver ("WINDOW" or "MESA") and the
// event methods the interactive-tools window overrides; REGISTER_CURSOR.
#pragma once

#include <string>

#include "ograph/dest/gdest.hpp"

namespace jix {

// WINDOWFLAGS.
inline constexpr JIX_LONG kWindowPixmap = 0x2;
inline constexpr JIX_LONG kWindowDrawWidget = 0x4;
inline constexpr JIX_LONG kWindowRealized = 0x8;
inline constexpr JIX_LONG kWindowInitialised = 0x10;
inline constexpr JIX_LONG kWindowVsyncValue = 0x10000;
inline constexpr JIX_LONG kWindowVsyncGiven = 0x20000;

// Change flags of the geometry.
inline constexpr int kChangeWidth = 0x100, kChangeHeight = 0x200, kChangeX = 0x400, kChangeY = 0x800,
                     kChangeVirtualX = 0x1000, kChangeVirtualY = 0x2000, kChangeVisibleX = 0x4000,
                     kChangeVisibleY = 0x8000;

// The window's own part of the object (from JIXGRWINDOW_TOP), in tag order.
struct GrWindowData {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_LONG windowflags;
  double current_zoom;
  float dimensions[2];
  JIX_STRING displayname;
  JIX_LONG index;
  float location[2];
  float minimum_virtual_dimensions[2];
  float original_virtual_dimensions[2];
  JIX_LONG renderer;
  JIX_LONG retain;
  float screendimensions[2];
  JIX_HVID self;
  JIX_STRING title;
  JIX_LONG units;
  float virtual_dimensions[2];
  float visible_location[2];
  double zoom_base;
  JIX_INT zoom_nstep;
  JIX_LONG64 external_window;
  JIX_LONG64 next;
  JIX_LONG64 parent;
  JIX_LONG64 bottom;
};
GrWindowData *gr_window_data(JIX_HEAPVAR *obj);

// The setting record of INIT and SETPROPERTY.
struct WindowSetKw {
  SrcDestSetKw sd;
  float dimensions[2];
  JIX_MEMINT dimensions_n;
  JIX_STRING display_name;
  int display_name_given;
  JIX_LONG64 external_window;
  int external_window_given;
  float location[2];
  JIX_MEMINT location_n;
  float minimum_virtual_dimensions[2];
  JIX_MEMINT minimum_virtual_dimensions_n;
  JIX_LONG no_realize;
  int no_realize_given;
  JIX_LONG pixmap;
  int pixmap_given;
  JIX_LONG renderer;
  int renderer_given;
  JIX_LONG retain;
  int retain_given;
  JIX_STRING title;
  int title_given;
  JIX_LONG units;
  int units_given;
  float virtual_dimensions[2];
  JIX_MEMINT virtual_dimensions_n;
  float visible_location[2];
  JIX_MEMINT visible_location_n;
  JIX_LONG vsync;
  int vsync_given;
  JIX_LONG x_synchronize;
  int x_synchronize_given;
  float zoom_base;
  int zoom_base_given;
};

// The getting record of GETPROPERTY.
struct WindowGetKw {
  SrcDestGetKw sd;
  JIX_VPTR current_zoom, dimensions, display_name, location, minimum_virtual_dimensions, pixmap, renderer, retain,
      screen_dimensions, title, units, viewport_dimensions, virtual_dimensions, visible_location, vsync, zoom_base,
      zoom_nstep;
};

// The tag positions of the ALL structure: the base class's ten (in
// kSrcDestAllTags' order), then CURRENT_ZOOM, DIMENSIONS, DISPLAY_NAME,
// LOCATION, MINIMUM_VIRTUAL_DIMENSIONS, RENDERER, RETAIN, SCREEN_DIMENSIONS,
// TITLE, UNITS, VIRTUAL_DIMENSIONS, VISIBLE_LOCATION, ZOOM_BASE, ZOOM_NSTEP.
inline constexpr int kWindowAllTags[24] = {1, 10, 0, 5,  6,  7,  11, 12, 13, 15, 2,  3,
                                           4, 8,  9, 14, 16, 17, 18, 19, 20, 21, 22, 23};

// The number of zoom steps of a zoom factor: ln(zoom) / ln(base) rounded
// half away from zero (0 for a zoom of 1).
int window_zoom_steps(double zoom, double base);

// The keyword table of INIT and SETPROPERTY (masks kItMaskInit and
// kItMaskSet), for subclasses that process the keywords themselves.
const JIX_KW_ITEM *window_set_keywords();

// The methods (argv[0] is the object).
JIX_VPTR window_init(int argc, JIX_VPTR argv[], char *argk);
void window_cleanup(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR window_restore(int argc, JIX_VPTR argv[], char *argk);
void window_setproperty(int argc, JIX_VPTR argv[], char *argk);
void window_getproperty(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR window_getdimensions(int argc, JIX_VPTR argv[], char *argk);
void window_setcurrentzoom(int argc, JIX_VPTR argv[], char *argk);
void window_zoomin(int argc, JIX_VPTR argv[], char *argk);
void window_zoomout(int argc, JIX_VPTR argv[], char *argk);
void window_iconify(int argc, JIX_VPTR argv[], char *argk);
void window_show(int argc, JIX_VPTR argv[], char *argk);
void window_setcurrentcursor(int argc, JIX_VPTR argv[], char *argk);
void window_onexpose(int argc, JIX_VPTR argv[], char *argk);
void window_onresize(int argc, JIX_VPTR argv[], char *argk);
void window_on_nothing(int argc, JIX_VPTR argv[], char *argk);
// REGISTER_CURSOR, name, image [, MASK=, HOTSPOT=, /OVERWRITE].
void register_cursor(int argc, JIX_VPTR argv[], char *argk);
// The text picture of a 16 x 16 cursor REGISTER_CURSOR tells the host:
// ' ' outside the mask, '.' in the mask only, '#' in image and mask, '$' at
// line hot_line, column hot_column.
std::string cursor_picture(const JIX_INT image[16], const JIX_INT *mask, int hot_line, int hot_column);

}  // namespace jix

extern "C" {

int JIX_igWindowCreate(JIX_HEAPVAR *obj, jix::WindowSetKw *kw, int argc, JIX_VPTR *argv, int action,
                       JIX_ERRSTATE *errstate);
int JIX_igWindowRealize(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
int JIX_igWindowDestroy(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
// (Re)builds the device: with driver null the driver of the current tags
// (the destination's RESTORE); then its settings from the tags, the
// resolution and the largest size; realizes when asked and not told to skip.
int JIX_igWindowUpdateGeometry(JIX_HEAPVAR *obj, const char *driver, int use_name, int realize, int skip_realize,
                               int action, JIX_ERRSTATE *errstate);
void JIX_igWindowSetProperty(JIX_HEAPVAR *obj, jix::WindowSetKw *kw, int init, int *error_flag, int action,
                             JIX_ERRSTATE *errstate);
void JIX_igWindowGetProperty(JIX_HEAPVAR *obj, jix::WindowGetKw *kw, JIX_VPTR all, const int *tags, int action,
                             JIX_ERRSTATE *errstate);
// A new window object of the class (JIXgrWindow without a name) for a draw
// widget (WINDOWFLAGS 0x4), INIT not run yet; null for a class that does not
// inherit JIXgrWindow.
JIX_HEAPVAR *JIX_igWindowNewObject(const char *class_name);
int JIX_igWindowApplyGeometry(JIX_HEAPVAR *obj, int changes, int action, JIX_ERRSTATE *errstate);
const char *JIX_igWindowDriverName(JIX_LONG renderer);
// The smallest window number from 32 that no stand-alone window uses.
JIX_LONG JIX_igWindowNextIndex(void);
void JIX_igWindowApplyZoom(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
void JIX_igWindowSetTagDims(JIX_MEMINT *dims);
void JIX_igWindowRegisterProperties(JIX_HEAPVAR *obj);

}  // extern "C"
