// JIXgrText: the text atom. One or more strings, a location for each, a font
// and the directions that place and orient the strings in data space. The
// axis, contour and polyline atoms build their label texts through the
// plain routines below, filling the same keyword record the methods fill.
#pragma once

#include "jix_export.h"
#include "ograph/atoms/gatom_methods.hpp"
#include "ograph/atoms/text/text_orient.hpp"
#include "ograph/scene/graphic.hpp"

namespace jix {

// TEXTFLAGS bits.
inline constexpr JIX_LONG kTextSharedFont = 0x1;     // FONT is the shared default font
inline constexpr JIX_LONG kTextOnGlass = 0x2;        // faces the viewer, keeps its screen size
inline constexpr JIX_LONG kTextAutoDims = 0x4;       // CHAR_DIMENSIONS are automatic (per point)
inline constexpr JIX_LONG kTextRecompute = 0x10;     // RECOMPUTE_DIMENSIONS 1 or 2
inline constexpr JIX_LONG kTextRecomputeCtm = 0x20;  // RECOMPUTE_DIMENSIONS 2
inline constexpr JIX_LONG kTextCtmValid = 0x40;      // RECOMP_CTM holds a computed transform
inline constexpr JIX_LONG kTextFormatting = 0x100;   // ENABLE_FORMATTING
inline constexpr JIX_LONG kTextHideLast = 0x200;     // the last string is laid out, not drawn
inline constexpr JIX_LONG kTextFillBackground = 0x400;
inline constexpr JIX_LONG kTextKerning = 0x800;

inline constexpr JIX_INT kTextVersion = 851;

// The JIXGRTEXT part of an instance (from JIXGRTEXT_TOP on).
struct GrTextView {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_LONG textflags;
  float alignment;
  float baseline[3];
  double char_dimensions[2];
  double recomp_ctm[16];
  JIX_HVID font;
  JIX_HVID locations;  // DOUBLE [2 or 3] or [2 or 3, n]
  JIX_HVID strings;    // STRING scalar or vector
  JIX_HVID subparent;
  float updir[3];
  float vertical_alignment;
  JIX_HVID fill_color;
  JIX_LONG render_mode;  // 0 texture, 1 triangles
  JIX_LONG selection_start;
  JIX_LONG selection_length;
  JIX_LONG draw_cursor;
  JIX_LONG64 bottom;
};

// The text keyword record (INIT and SETPROPERTY). The graphic keywords come
// first and go to the graphic base unchanged. Vectors of three: the third
// element is 0 when two are given (the count tells how many were given).
struct GrTextSetKw {
  GrGraphicSetKw g;
  float alignment;
  int alignment_given;
  float baseline[3];
  JIX_MEMINT baseline_n;
  double char_dimensions[2];
  JIX_MEMINT char_dimensions_n;
  JIX_LONG draw_cursor;
  int draw_cursor_given;
  JIX_LONG enable_formatting;
  int enable_formatting_given;
  JIX_LONG fill_background;
  int fill_background_given;
  JIX_VPTR fill_color;  // the caller's variable
  int fill_color_given;
  JIX_HVID font;  // atoms building a text set these two
  int font_given;
  JIX_VPTR font_var;  // the FONT keyword's variable
  int font_var_given;
  JIX_LONG kerning;
  int kerning_given;
  JIX_VPTR locations;  // the caller's variable
  int locations_given;
  JIX_LONG onglass;
  int onglass_given;
  JIX_LONG recompute_dimensions;
  int recompute_dimensions_given;
  JIX_LONG render_method;
  int render_method_given;
  JIX_LONG selection_length;
  int selection_length_given;
  JIX_LONG selection_start;
  int selection_start_given;
  JIX_VPTR strings;  // the caller's variable
  int strings_given;
  float updir[3];
  JIX_MEMINT updir_n;
  float vertical_alignment;
  int vertical_alignment_given;
};

// The GETPROPERTY record: output variables.
struct GrTextGetKw {
  GrGraphicGetKw g;
  JIX_VPTR alignment, baseline, char_dimensions, draw_cursor, enable_formatting, fill_background, fill_color, font,
      kerning, locations, onglass, recompute_dimensions, render_method, selection_length, selection_start, strings,
      updir, vertical_alignment;
};

// The indices of the ALL structure's tags; JIX_igTextGetProperty fills the
// text's own, the graphic fills those named in g.
struct GrTextAllTags {
  GrGraphicAllTags g;
  int alignment, baseline, char_dimensions, draw_cursor, enable_formatting, fill_background, fill_color, font,
      kerning, locations, onglass, recompute_dimensions, render_method, selection_length, selection_start, strings,
      updir, vertical_alignment;
};

// The text part of an object whose class is or inherits JIXgrText.
GrTextView *gr_text_part(JIX_HEAPVAR *obj);
bool gr_is_text(JIX_HEAPVAR *obj);

// The keyword tables (terminated) of INIT/SETPROPERTY and GETPROPERTY.
const JIX_KW_ITEM *gr_text_set_table();
const JIX_KW_ITEM *gr_text_get_table();

// Methods (argv[0] is the text).
void gr_text_getproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_text_drawself(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR gr_text_getindexatcoord(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR gr_text_getindexrelativeto(int argc, JIX_VPTR argv[], char *argk);

// JIX_igTextGetFont and JIX_igTextReleaseFont of a text's heap record (null:
// none), without the search for the record of the instance data.
JIX_HEAPVAR *gr_text_font(JIX_HEAPVAR *text);
void gr_text_release_font(JIX_HEAPVAR *text);

// The text cache record kept in a destination's cache under the text's
// identifier: one device text record per string.
struct TextCacheRecord {
  int count;
  JIX_ULONG font_key;
  float font_size;
  float texture_size;
  JIX_DS_DESTROY_FN destroy;
  int texture_mode;
  // The FreeType library generation the items were rendered under; a record
  // from an older generation holds glyphs of faces that no longer exist.
  uint32_t ft_generation;
  void **items;  // count pointers, right after the record
};

}  // namespace jix

struct _jix_gr_cache_entry;

extern "C" {

void JIX_igTextRegisterReset(void);
void JIX_igTextSessionReset(void);
// A new text object (instance all zeros, no INIT), or null.
JIX_HEAPVAR *JIX_igTextNew(void);
// 1, or 0 after the half-made object was cleaned up and the error raised
// with action.
int JIX_igTextInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, jix::GrTextSetKw *kw, int action,
                   JIX_ERRSTATE *errstate);
void JIX_igTextSetProperty(JIX_HEAPVAR *obj, jix::GrTextSetKw *kw, int init, int unused, int *error_flag, int action,
                           JIX_ERRSTATE *errstate);
void JIX_igTextGetProperty(JIX_HEAPVAR *obj, jix::GrTextGetKw *kw, JIX_VPTR all, const jix::GrTextAllTags *tags,
                           int action, JIX_ERRSTATE *errstate);
int JIX_igTextCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
int JIX_igTextRestore(JIX_HEAPVAR *obj, int cleanup, int action, JIX_ERRSTATE *errstate);
void JIX_igTextRegisterProperties(JIX_HEAPVAR *obj);
void JIX_igTextSetSubParent(JIX_HEAPVAR *obj, JIX_HVID owner);
// The first string of the STRINGS heap variable and the count (1 for a
// scalar); null and 0 for none.
JIX_STRING *JIX_igTextGetStrings(JIX_HVID strings, JIX_MEMINT *count);
JIX_MEMINT JIX_igTextGetStringCount(JIX_HEAPVAR *obj);
void JIX_igTextGetLocations(JIX_HVID locations, JIX_MEMINT index, JIX_MEMINT *count, int *per_location,
                            double **location);
void JIX_igTextSetString(JIX_HEAPVAR *obj, const JIX_STRING *value, JIX_MEMINT index);
void JIX_igTextSetLocation(JIX_HEAPVAR *obj, const double *values, int n, JIX_MEMINT index);
// The font the layout uses (the text's own, or the shared default font),
// or null. The instance is a text's instance data: it is looked up among
// all heap records, so code that holds the record calls gr_text_font.
JIX_HEAPVAR *JIX_igTextGetFont(JIX_VPTR instance);
void JIX_igTextReleaseFont(JIX_VPTR instance);

// Layout and drawing.
int JIX_igTextCacheDestroy(JIX_DS_CONTEXT *ctx, void *record, int action, JIX_ERRSTATE *errstate);
struct _jix_gr_cache_entry *JIX_igTextLayout(JIX_HEAPVAR *text, JIX_HEAPVAR *dest, JIX_HEAPVAR *view, double dims[2],
                                             int index, int *recomputed, int action, JIX_ERRSTATE *errstate);
// Thousandths of a centimetre per point on the display in x and y
// (2540/72 x logical dots per inch / 72).
void JIX_igDisplayPointScale(float *x, float *y);
// View-volume coordinates of count normalized device points of the view on
// the destination (kind 2: x, y in, 4 values out per point; kind 3: x, y, z
// in, 6 out; near point then far point). width, height and depth (may be
// null) receive the view volume's extents.
void JIX_igViewUnprojectNDC(JIX_GR_SRCDEST_DATA *dest, const JIX_GR_VIEW_DATA *view, const float *points, int kind,
                            int count, double *result, double *width, double *height, double *depth);

// Label geometry (the direction routines are in text_orient.hpp).
// The anchor of label `index` and the 8 corners of its box padded by
// padding x the text height (entry as JIX_igTextLayout returned it, or null).
void JIX_igTextLabelPlacement(JIX_HEAPVAR *text, JIX_MEMINT index, struct _jix_gr_cache_entry *entry,
                              const double char_dims[2], JIX_GR_SRCDEST_DATA *dest, double location[3],
                              double padding, double box[24]);

// The labels of a contour: one text object whose strings are the labels, or
// an array of text objects holding one label each.
typedef struct {
  int is_array;
  JIX_LONG64 object_count;
  const JIX_HVID *objects;
  JIX_LONG64 label_count;
  JIX_LONG64 string_count;
  JIX_STRING *strings;
} JIX_LABEL_LIST;
int JIX_igLabelListInit(JIX_VPTR labels, JIX_LABEL_LIST *list);
JIX_STRING *JIX_igLabelListGetString(JIX_VPTR labels, const JIX_LABEL_LIST *list, JIX_LONG64 index);

}  // extern "C"

namespace jix {

// The set-property step as the methods call it (its ignored integer 0).
inline void gr_text_set_step(JIX_HEAPVAR *obj, GrTextSetKw *kw, int init, int *error_flag, int action,
                             JIX_ERRSTATE *errstate) {
  JIX_igTextSetProperty(obj, kw, init, 0, error_flag, action, errstate);
}

// INIT, SETPROPERTY and CLEANUP of the class, and the object of its other methods.
using TextMethods = AtomMethods<GrTextSetKw, gr_text_set_table, JIX_igTextInit, gr_text_set_step, JIX_igTextRestore,
                                JIX_igTextCleanup>;

}  // namespace jix
