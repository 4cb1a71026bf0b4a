// Loaded fonts, size groups and the process-wide glyph cache (see
// tt_cache.hpp).
#include "dgdevices/fonts/tt_cache.hpp"

#include <cstring>

#include "dgdevices/fonts/tt_file.hpp"
#include "dgdevices/fonts/tt_glyph.hpp"
#include "dgdevices/fonts/tt_lookup.hpp"
#include "files/streams/lun.hpp"

namespace jix {
namespace {

// Finds or loads a font by name, picks a size group in it and turns character codes into cached
// glyph outlines. A font has to be chosen and sized before a glyph is asked for, because the
// lookup works in the font's current size group. Characters and glyphs are listed per size group,
// while one least-recently-used list with one limit links glyphs across fonts and sizes. A cached
// glyph is thus in two lists at once, and eviction must detach it from both and from the
// characters that point to it.
constexpr JIX_MEMINT kGlyphsPerBlock = 256;
constexpr JIX_MEMINT kCharsPerBlock = 256;

// The cache list runs from the least recently used glyph (head) to the most
// recently used (tail) by lru_next. The use counter has 64 bits: stamps
// never wrap, so the list stays in least-recently-used order.
struct GlyphCache {
  JIX_TT_GLYPH *head = nullptr;
  JIX_TT_GLYPH *tail = nullptr;
  // Must change together with the list, since the limit test reads this count and does not walk
  // the list.
  int count = 0;
  int limit = 256;
  JIX_LONG64 counter = 0;
};
GlyphCache g_cache;

JIX_TT_FONT *g_fonts = nullptr;

// The list has single links, so the predecessor is found by walking from the head. The count stays
// as it is because stamp() puts the glyph straight back.
void cache_unlink(JIX_TT_GLYPH *g) {
  JIX_TT_GLYPH *prev = nullptr;
  for (JIX_TT_GLYPH *p = g_cache.head; p && p != g; p = p->lru_next) prev = p;
  if (prev)
    prev->lru_next = g->lru_next;
  else if (g_cache.head == g)
    g_cache.head = g->lru_next;
  else
    return;  // not in the list
  if (g_cache.tail == g) g_cache.tail = prev;
  g->lru_next = nullptr;
}

// After the glyph whose stamp is the last one not greater than g's.
void cache_insert(JIX_TT_GLYPH *g) {
  g->lru_next = nullptr;
  if (!g_cache.head) {
    g_cache.head = g_cache.tail = g;
    return;
  }
  // The usual case: a stamp just taken from the rising counter is the highest, so the glyph is
  // appended without a walk.
  if (g_cache.tail->stamp <= g->stamp) {
    g_cache.tail->lru_next = g;
    g_cache.tail = g;
    return;
  }
  JIX_TT_GLYPH *prev = nullptr;
  JIX_TT_GLYPH *p = g_cache.head;
  while (p && p->stamp <= g->stamp) {
    prev = p;
    p = p->lru_next;
  }
  g->lru_next = p;
  if (prev)
    prev->lru_next = g;
  else
    g_cache.head = g;
}

// Marks g as just used and restores the list order. With stamps 4, 5, 6 and the counter at 7,
// using the glyph stamped 5 gives it 7; its successor has 6, so it moves to the tail and the list
// reads 4, 6, 7. The tail glyph has no successor and stays in place.
void stamp(JIX_TT_GLYPH *g) {
  g->stamp = g_cache.counter++;
  if (g->lru_next && g->lru_next->stamp < g->stamp) {
    cache_unlink(g);
    cache_insert(g);
  }
}

void evict_one() {
  JIX_TT_GLYPH *g = g_cache.head;
  if (!g) return;
  g_cache.head = g->lru_next;
  if (g_cache.tail == g) g_cache.tail = nullptr;
  g->lru_next = nullptr;
  g_cache.count--;
  // The victim may belong to another font or size than the glyph being made, so its own group is
  // used from here on.
  JIX_TT_SIZE_GROUP *group = g->group;
  // Several codes can share one glyph, so the whole list is searched. The characters stay and keep
  // their glyph index, which lets a later request rebuild the glyph without mapping the code
  // again.
  for (JIX_TT_CHAR *c = group->chars; c; c = c->next)
    if (c->glyph == g) c->glyph = nullptr;
  JIX_TT_GLYPH **link = &group->glyphs;
  while (*link && *link != g) link = &(*link)->next;
  if (*link) *link = g->next;
  // The geometry goes first, while the node that refers to it is still valid.
  JIX_triGlyphGeometryFree(g, MSG_RET, nullptr);
  JIX_LinkNodeFree(&group->glyph_pool, g, sizeof(JIX_TT_GLYPH));
}

// Reads n bytes of the unit into buf.
bool read_unit(int unit, void *buf, JIX_MEMINT n) {
  JIX_FILE_UNIT *rec = unit_record(unit);
  if (!rec || !rec->stream) return false;
  JIX_ERRSTATE es{};
  // A short read counts as failure, so a truncated font is not accepted.
  return JIX_SFileRead(buf, 1, n, rec->stream, MSG_SUPPRESS, &es) == n;
}

void close_unit(int unit) {
  JIX_ERRSTATE es{};
  JIX_FileCloseUnit(unit, JIX_FILE_CLOSE_RELEASE, nullptr, MSG_SUPPRESS, &es);
}

// Loads the font file of name under the interned id: null when it cannot
// be found or read.
JIX_TT_FONT *load_font(const char *name, JIX_IDENT *id) {
  int unit = JIX_FILE_UNIT_NONE;
  float scales[2] = {1.0f, 1.0f};
  uint32_t face = 0;
  if (!JIX_ttLocateFont(name, &unit, scales, &face)) return nullptr;
  const JIX_FILEINT size = JIX_FileUnitSize(unit);
  // The upper bound keeps the size within a signed 32-bit integer; an empty file is refused too.
  if (size <= 0 || size > 0x7fffffff) {
    close_unit(unit);
    return nullptr;
  }
  // Descriptor and file bytes share one block, with the data starting right after the descriptor,
  // so a single free releases both.
  auto *font = static_cast<JIX_TT_FONT *>(
      JIX_MemAlloc(sizeof(JIX_TT_FONT) + static_cast<size_t>(size), "Font descriptor", MSG_RET));
  if (!font) {
    close_unit(unit);
    return nullptr;
  }
  std::memset(font, 0, sizeof(JIX_TT_FONT));
  font->name = id;
  font->data = reinterpret_cast<uint8_t *>(font + 1);
  font->data_size = static_cast<uint32_t>(size);
  font->face = face;
  font->scale[0] = scales[0];
  font->scale[1] = scales[1];
  const bool ok = read_unit(unit, font->data, static_cast<JIX_MEMINT>(size));
  close_unit(unit);
  if (!ok) {
    JIX_MemFree(font, "Font descriptor", MSG_RET);
    return nullptr;
  }
  // Linked only after a complete read, so searches of the list never meet a half-loaded font.
  font->next = g_fonts;
  g_fonts = font;
  return font;
}

}  // namespace

int tt_glyph_cache_limit() { return g_cache.limit; }
int tt_glyph_cache_count() { return g_cache.count; }
JIX_TT_GLYPH *tt_glyph_cache_oldest() { return g_cache.head; }
JIX_TT_FONT *tt_loaded_fonts() { return g_fonts; }

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_ttCacheSizeCommit(void) {
  const JIX_LONG n = JIX_PrefValueJIX_GR_TTCACHESIZE();
  JIX_ttSetCacheSize(nullptr, n > 0x7fffffff ? 0x7fffffff : static_cast<int>(n));
}

void JIX_ttSetCacheSize(JIX_TT_FONT_CONTEXT *, int glyphs) { g_cache.limit = glyphs < 1 ? 1 : glyphs; }

int JIX_ttSetFont(JIX_TT_FONT_CONTEXT *context, const char *name) {
  if (!context || !name) return 0;
  JIX_TT_FONT *font = nullptr;
  // Names are upcased and interned, so fonts are compared by identifier pointer. If the lookup
  // finds no identifier, no loaded font can bear the name, and the list search is skipped.
  JIX_IDENT *id = JIX_IdentHash(name, 0, JIX_IDENT_F_UPCASE | JIX_IDENT_F_LOOKUP, MSG_SUPPRESS, nullptr);
  if (id) {
    if (context->font && context->font->name == id) {
      font = context->font;
    } else {
      for (JIX_TT_FONT *f = g_fonts; f && !font; f = f->next)
        if (f->name == id) font = f;
    }
  } else {
    id = JIX_IdentHash(name, 0, JIX_IDENT_F_UPCASE, MSG_RET, nullptr);
    if (!id) return 0;
  }
  if (!font) font = load_font(name, id);
  // On failure the context keeps the font it had.
  if (!font) return 0;
  context->font = font;
  return 1;
}

void JIX_tt_SetFontSize(JIX_TT_FONT_CONTEXT *context, float size) {
  if (!context) return;
  if (!context->font && !JIX_ttSetFont(context, "Helvetica")) return;
  JIX_TT_FONT *font = context->font;
  // Groups are kept in ascending size, and only an exactly equal size is reused. With groups 8 and
  // 12 and a request for 10, the walk stops at the link to 12 and the new group goes between them.
  JIX_TT_SIZE_GROUP **link = &font->groups;
  for (; *link && (*link)->size <= size; link = &(*link)->next)
    if ((*link)->size == size) {
      font->current = *link;
      return;
    }
  auto *group =
      static_cast<JIX_TT_SIZE_GROUP *>(JIX_MemAlloc(sizeof(JIX_TT_SIZE_GROUP), "Font scale group", MSG_RET));
  if (!group) return;
  std::memset(group, 0, sizeof *group);
  group->size = size;
  group->unit = 1.0f;
  group->next = *link;
  *link = group;
  // The current size belongs to the font, so contexts that share a font share its size as well.
  font->current = group;
}

// Returns the glyph of code in the font's current size, building it on a miss. The cache keeps
// ownership, and a later call that evicts may free the glyph. The triangulate flag matters only
// while building; a hit returns the glyph as it stands.
JIX_TT_GLYPH *JIX_tt_GetGlyph(JIX_TT_FONT *font, uint32_t code, int triangulate, int action,
                              JIX_ERRSTATE *errstate) {
  if (!font || !font->current) return nullptr;
  JIX_TT_SIZE_GROUP *group = font->current;
  JIX_TT_CHAR *ch = nullptr;
  for (JIX_TT_CHAR *c = group->chars; c && !ch; c = c->next)
    if (c->code == code) ch = c;
  uint32_t index = 0;
  if (ch) {
    if (ch->glyph) {
      stamp(ch->glyph);
      return ch->glyph;
    }
    index = ch->glyph_index;
  } else {
    const int32_t mapped = JIX_ttCharToGlyphIndex(font->data, font->data_size, font->face, code);
    if (mapped < 0) {
      JIX_Message(JIX_M_BAD_FONTFORMAT, MSG_RET, "glyph table", "TrueType");
      return nullptr;
    }
    index = static_cast<uint32_t>(mapped);
    // Two codes may map to the same glyph index; the new character then shares the glyph already
    // built.
    JIX_TT_CHAR *same = nullptr;
    for (JIX_TT_CHAR *c = group->chars; c && !same; c = c->next)
      if (c->glyph_index == index) same = c;
    ch = static_cast<JIX_TT_CHAR *>(JIX_LinkNodeAlloc(&group->char_pool, kCharsPerBlock, sizeof(JIX_TT_CHAR),
                                                      "TrueType Characters", action, errstate));
    if (!ch) return nullptr;
    ch->code = code;
    ch->glyph_index = index;
    ch->glyph = nullptr;
    ch->next = group->chars;
    group->chars = ch;
    if (same && same->glyph) {
      ch->glyph = same->glyph;
      stamp(ch->glyph);
      return ch->glyph;
    }
  }
  // Room is made before the new glyph is linked, so the eviction cannot pick it. With limit and
  // count both 256, the count drops to 255 and returns to 256 below.
  if (g_cache.count >= g_cache.limit) evict_one();
  auto *g = static_cast<JIX_TT_GLYPH *>(JIX_LinkNodeAlloc(&group->glyph_pool, kGlyphsPerBlock, sizeof(JIX_TT_GLYPH),
                                                          "TrueType Glyph", action, errstate));
  if (!g) return nullptr;
  std::memset(g, 0, sizeof *g);
  g->glyph_index = index;
  // The stamp must be set before cache_insert(), which places the glyph by it.
  g->stamp = g_cache.counter++;
  g->group = group;
  g->next = group->glyphs;
  group->glyphs = g;
  cache_insert(g);
  g_cache.count++;
  // Only the low 16 bits are kept: 0x1F600 is stored as 0xF600, which reads as -2560. Lookups use
  // the character's full code instead.
  g->code = static_cast<int16_t>(code & 0xffff);
  int32_t *counts = nullptr;
  g->contours = JIX_ttBuildGlyph(font, index, group, &counts, action, errstate);
  // A glyph without contours stays cached, so the next request for it is a hit and does not build
  // again.
  if (g->contours) {
    if (triangulate) g->triangles = JIX_triTriangulate(g->contours, counts, action, errstate);
    JIX_triContourCountsFree(counts);
  }
  // Attaches the glyph to each character with this index, including those whose pointer an earlier
  // eviction cleared.
  for (JIX_TT_CHAR *c = group->chars; c; c = c->next)
    if (c->glyph_index == index) c->glyph = g;
  return g;
}

}  // extern "C"
