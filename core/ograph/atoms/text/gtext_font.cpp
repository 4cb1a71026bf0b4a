// The text atom's side of its fonts: the facts the layout reads, the shared
// default font and the selection of a font in a device context.
#include "ograph/atoms/text/gtext_font.hpp"

#include "ograph/atoms/text/gfont.hpp"
#include "ograph/scene/graphic_internal.hpp"

namespace jix {

// Reads the font fields the text layout needs, builds the default font and selects a font with its
// size in a device context. The facts start at the defaults and are overwritten just for a font
// object, so null or an object of another class yields 12 points, no Hershey and thickness 1.
TextFontFacts text_font_facts(JIX_HEAPVAR *font) {
  TextFontFacts f;
  if (!font || !(font->flags & JIX_HV_OBJ) || !gr_has_class(font, kPredef_JIXGRFONT)) return f;
  const GrFontView *v = gr_font_part(font);
  f.size = v->size;
  f.hershey = v->hershey;
  f.thick = v->thick;
  return f;
}

JIX_HVID text_default_font_new() {
  JIX_HEAPVAR *font = JIX_grFontCreateDefault(0);
  if (!font) return 0;
  const JIX_HVID id = font->hvid;
  GrFontSetKw kw{};
  kw.name.s = const_cast<char *>("Helvetica");
  kw.name.slen = 9;
  kw.name_given = 1;
  kw.size = 12.0f;
  kw.size_given = 1;
  kw.substitute.s = const_cast<char *>("Hershey");
  kw.substitute.slen = 7;
  kw.substitute_given = 1;
  JIX_ERRSTATE es{};
  int ok = 0;
  try {
    ok = JIX_grFontInit(font, 1, nullptr, &kw, MSG_SUPPRESS, &es);
  } catch (...) {
    ok = 0;
  }
  if (!ok) {
    // The failed init may already have removed the object, so the identifier must still resolve
    // before the delete.
    if (JIX_HeapVarHashFind(id)) JIX_HeapVarDelete(id, nullptr, 0);
    return 0;
  }
  return JIX_HeapVarHashFind(id) ? id : 0;
}

bool text_font_realize(JIX_HEAPVAR *font, JIX_DS_TABLE *table, JIX_DS_CONTEXT *ctx, int texture) {
  if (!font || !table || !ctx) return false;
  // Copied before the realize call, so the size is at hand without reading the font object again.
  const TextFontFacts facts = text_font_facts(font);
  if (!JIX_grFontRealize(font, table, ctx, texture)) return false;
  return table->SetFontSize && table->SetFontSize(ctx, facts.size) != 0;
}

}  // namespace jix
