// JIXgrFont: the font attribute object of object graphics. A font names a
// TrueType family (or a vector font, "Hershey*n"), a size in points, a
// substitute tried when the name cannot be selected and a stroke thickness.
// Texts refer to one through FONT; axes and other atoms read SIZE and
// HERSHEY directly. Every initialised font holds one use of the FreeType
// library.
#pragma once

#include "jix_export.h"

namespace jix {

// FONTFLAGS bits.
inline constexpr JIX_LONG kFontChanged = 0x1;          // set at INIT and when a font keyword is given
inline constexpr JIX_LONG kFontChoiceMask = 0xC;       // what the last realisation selected:
inline constexpr JIX_LONG kFontChoseName = 0x4;        //   NAME
inline constexpr JIX_LONG kFontChoseSubstitute = 0x8;  // SUBSTITUTE
inline constexpr JIX_LONG kFontChoseBuiltin = 0xC;     // the built-in "Helvetica"

inline constexpr JIX_INT kFontVersion = 851;

// The JIXGRFONT part of an instance (from JIXGRFONT_TOP on).
struct GrFontView {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_LONG fontflags;
  JIX_LONG hershey;
  JIX_STRING name;
  float size;
  JIX_STRING substitute;
  float thick;
  JIX_LONG id;
  JIX_HVID uvalue;
  JIX_LONG64 bottom;
};

// The font keyword record (INIT and SETPROPERTY; JIX_igTextGetFont fills it
// directly).
struct GrFontSetKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_STRING name;
  int name_given;
  float size;
  int size_given;
  JIX_STRING substitute;
  int substitute_given;
  float thick;
  int thick_given;
  JIX_VPTR uvalue;
  int uvalue_given;
};

// The GETPROPERTY record: output variables.
struct GrFontGetKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR all, name, size, substitute, thick, uvalue;
};

// The font part of an object whose class is JIXgrFont.
GrFontView *gr_font_part(JIX_HEAPVAR *obj);

// The keyword tables (terminated) of INIT/SETPROPERTY and GETPROPERTY.
const JIX_KW_ITEM *gr_font_set_table();
const JIX_KW_ITEM *gr_font_get_table();

// Methods (argv[0] is the font).
JIX_VPTR gr_font_init(int argc, JIX_VPTR argv[], char *argk);
void gr_font_setproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_font_getproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_font_cleanup(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

void JIX_grFontRegisterReset(void);
// Shuts the FreeType library down whatever its use count.
void JIX_grFontSessionReset(JIX_HEAPVAR *unused);
// A new font object; with init set it is initialised (null when that
// fails).
JIX_HEAPVAR *JIX_grFontCreateDefault(int init);
// 1, or 0 after cleaning up and raising the error with action.
int JIX_grFontInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, jix::GrFontSetKw *kw, int action,
                   JIX_ERRSTATE *errstate);
void JIX_grFontSetProperty(JIX_HEAPVAR *obj, jix::GrFontSetKw *kw, int init, int *error_flag, int action,
                           JIX_ERRSTATE *errstate);
// all is the ALL output or null.
void JIX_grFontGetProperty(JIX_HEAPVAR *obj, jix::GrFontGetKw *kw, JIX_VPTR all, int action, JIX_ERRSTATE *errstate);
// 0 when the destination caches of the font cannot be destroyed, else 1.
int JIX_grFontCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
// The fix-up of a font read back from a SAVE file (nothing for others); 1.
int JIX_grFontRestore(JIX_HEAPVAR *obj, int cleanup, int action, JIX_ERRSTATE *errstate);
// Selects the font in the context: NAME, else SUBSTITUTE, else
// "Helvetica"; 1 when one was selected.
int JIX_grFontRealize(JIX_HEAPVAR *font, JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx, int texture);

}  // extern "C"
