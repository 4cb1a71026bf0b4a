// The FreeType library, its use count and the face cache; character size,
// character maps and string extents; the font-change callback of the string
// walker. ftRenderText lives in ftglyph_render.cpp.
#include "ograph/atoms/text/ftglyph.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <strings.h>

#include <cmath>
#include <cstring>
#include <string>

#include "dgdevices/fonts/tt_lookup.hpp"
#include "files/streams/lun.hpp"
#include "jix_export.h"
#include "ograph/atoms/text/ftglyph_state.hpp"

namespace jix::ft {
namespace {

// The FreeType 2.4 series' error list.
struct ErrorText {
  int code;
  const char *text;
};
constexpr ErrorText kErrors[] = {
    {0x00, "no error"},
    {0x01, "cannot open resource"},
    {0x02, "unknown file format"},
    {0x03, "broken file"},
    {0x04, "invalid FreeType version"},
    {0x05, "module version is too low"},
    {0x06, "invalid argument"},
    {0x07, "unimplemented feature"},
    {0x08, "broken table"},
    {0x09, "broken offset within table"},
    {0x0A, "array allocation size too large"},
    {0x10, "invalid glyph index"},
    {0x11, "invalid character code"},
    {0x12, "unsupported glyph image format"},
    {0x13, "cannot render this glyph format"},
    {0x14, "invalid outline"},
    {0x15, "invalid composite glyph"},
    {0x16, "too many hints"},
    {0x17, "invalid pixel size"},
    {0x20, "invalid object handle"},
    {0x21, "invalid library handle"},
    {0x22, "invalid module handle"},
    {0x23, "invalid face handle"},
    {0x24, "invalid size handle"},
    {0x25, "invalid glyph slot handle"},
    {0x26, "invalid charmap handle"},
    {0x27, "invalid cache manager handle"},
    {0x28, "invalid stream handle"},
    {0x30, "too many modules"},
    {0x31, "too many extensions"},
    {0x40, "out of memory"},
    {0x41, "unlisted object"},
    {0x51, "cannot open stream"},
    {0x52, "invalid stream seek"},
    {0x53, "invalid stream skip"},
    {0x54, "invalid stream read"},
    {0x55, "invalid stream operation"},
    {0x56, "invalid frame operation"},
    {0x57, "nested frame access"},
    {0x58, "invalid frame read"},
    {0x60, "raster uninitialized"},
    {0x61, "raster corrupted"},
    {0x62, "raster overflow"},
    {0x63, "negative height while rastering"},
    {0x70, "too many registered caches"},
    {0x80, "invalid opcode"},
    {0x81, "too few arguments"},
    {0x82, "stack overflow"},
    {0x83, "code overflow"},
    {0x84, "bad argument"},
    {0x85, "division by zero"},
    {0x86, "invalid reference"},
    {0x87, "found debug opcode"},
    {0x88, "found ENDF opcode in execution stream"},
    {0x89, "nested DEFS"},
    {0x8A, "invalid code range"},
    {0x8B, "execution context too long"},
    {0x8C, "too many function definitions"},
    {0x8D, "too many instruction definitions"},
    {0x8E, "SFNT font table missing"},
    {0x8F, "horizontal header (hhea) table missing"},
    {0x90, "locations (loca) table missing"},
    {0x91, "name table missing"},
    {0x92, "character map (cmap) table missing"},
    {0x93, "horizontal metrics (hmtx) table missing"},
    {0x94, "PostScript (post) table missing"},
    {0x95, "invalid horizontal metrics"},
    {0x96, "invalid character map (cmap) format"},
    {0x97, "invalid ppem value"},
    {0x98, "invalid vertical metrics"},
    {0x99, "could not find context"},
    {0x9A, "invalid PostScript (post) table format"},
    {0x9B, "invalid PostScript (post) table"},
    {0xA0, "opcode syntax error"},
    {0xA1, "argument stack underflow"},
    {0xA2, "ignore"},
    {0xA3, "no Unicode glyph name found"},
    {0xB0, "`STARTFONT' field missing"},
    {0xB1, "`FONT' field missing"},
    {0xB2, "`SIZE' field missing"},
    {0xB3, "`FONTBOUNDINGBOX' field missing"},
    {0xB4, "`CHARS' field missing"},
    {0xB5, "`STARTCHAR' field missing"},
    {0xB6, "`ENCODING' field missing"},
    {0xB7, "`BBX' field missing"},
    {0xB8, "`BBX' too big"},
    {0xB9, "Font header corrupted or missing fields"},
    {0xBA, "Font glyphs corrupted or missing fields"},
};
static_assert(sizeof kErrors / sizeof kErrors[0] == 88);

// One cached face ("faceNode"); nodes come from a link-node pool.
struct FaceNode {
  FaceNode *next;
  char *name;  // "node fontname", as the caller spelled it
  FT_Face face;
  FT_Encoding encoding;  // of the map selected when the face was opened
  float size_factor;
};

// The one FreeType instance and what hangs on it. handle is null while the library is closed; the
// face list is emptied before handle is cleared, so no node outlives the instance that made its
// face.
struct Library {
  FT_Library handle = nullptr;
  int uses = 0;
  FaceNode *faces = nullptr;
  JIX_LINKNODE_POOL pool{};
  // Goes up by one at each close, so a caller that kept the old value can tell that its stored
  // faces are gone.
  uint32_t generation = 0;
};

Library g_lib;

// The font-number table of the font commands !3 to !20.
constexpr const char *kCommandFonts[] = {
    "Helvetica",  "Helvetica Bold",    "Helvetica Italic", "Helvetica Bold Italic",
    "Times",      "Times Italic",      "Symbol",           "DejaVuSans",
    "Courier",    "Courier Italic",    "Courier Bold",     "Courier Bold Italic",
    "Times Bold", "Times Bold Italic", "Helvetica",        "Helvetica",
    "Helvetica",  "Helvetica"};
// JIX_FTFontCommandFace indexes with command - 3 for commands 3 to 20 and relies on these 18
// entries.
static_assert(sizeof kCommandFonts / sizeof kCommandFonts[0] == 18);

FaceNode *node_of(FT_Face face) {
  for (FaceNode *n = g_lib.faces; n; n = n->next)
    if (n->face == face) return n;
  return nullptr;
}

// Closes every cached face, returning the nodes to the pool.
void close_faces() {
  FaceNode *n = g_lib.faces;
  g_lib.faces = nullptr;
  while (n) {
    // next and face are read before the node goes back to the pool, which may reuse its memory.
    FaceNode *next = n->next;
    FT_Face face = n->face;
    JIX_MemFree(n->name, "node fontname", MSG_INFO);
    JIX_LinkNodeFree(&g_lib.pool, n, sizeof(FaceNode));
    if (face) FT_Done_Face(face);
    n = next;
  }
}

// Leaves through MSG_LONGJMP, so callers put their own state in order before calling it.
void library_failure(FT_Error err) {
  JIX_Message(JIX_M_FT_LIB, MSG_LONGJMP, static_cast<int>(err), JIX_FTErrorText(err));
}

}  // namespace

// The name is copied before the close, so the result does not depend on the stream. A unit without
// a stream or a name gives an empty path and is closed all the same.
std::string take_unit_path(int unit) {
  std::string path;
  if (JIX_FILE_UNIT *rec = unit_record(unit); rec && rec->stream)
    if (const char *name = JIX_SFileGetName(rec->stream)) path = name;
  JIX_ERRSTATE es{};
  JIX_FileCloseUnit(unit, JIX_FILE_CLOSE_RELEASE, nullptr, MSG_SUPPRESS, &es);
  return path;
}

// Index 0 is FreeType's missing glyph. Symbol fonts often keep their characters at 0xF000 and up,
// so a miss is tried again there: code 0x61 becomes 0xF061. If that fails too, the result is 0,
// which still loads the font's missing-glyph shape.
FT_UInt glyph_index(FT_Face face, uint32_t code) {
  FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0) index = FT_Get_Char_Index(face, code | 0xF000u);
  return index;
}

float size_factor_of(FT_Face face) {
  const FaceNode *n = node_of(face);
  return n ? n->size_factor : 0.0f;
}

int cached_face_count() {
  int k = 0;
  for (FaceNode *n = g_lib.faces; n; n = n->next) ++k;
  return k;
}

float cached_size_factor(void *face) { return size_factor_of(static_cast<FT_Face>(face)); }

int error_text_count() { return static_cast<int>(sizeof kErrors / sizeof kErrors[0]); }
int error_code_at(int i) { return kErrors[i].code; }

}  // namespace jix::ft

using namespace jix::ft;

extern "C" {

// The first call opens FreeType, later ones only raise the count, and each needs its own
// JIX_FTRelease. A failure jumps out before handle or uses change, so a later call can try again.
int JIX_FTInit(void) {
  if (!g_lib.handle) {
    FT_Library lib = nullptr;
    if (FT_Error err = FT_Init_FreeType(&lib)) library_failure(err);
    g_lib.handle = lib;
    g_lib.uses = 0;
  }
  ++g_lib.uses;
  return 1;
}

int JIX_FTRelease(void) {
  if (g_lib.uses > 0) --g_lib.uses;
  if (g_lib.handle && g_lib.uses == 0) {
    // The faces go first, because FT_Done_FreeType destroys faces that are still open and would
    // leave the nodes with dead pointers. The handle is cleared and the generation raised before
    // the call that can fail, so even then the state reads as closed and the next JIX_FTInit
    // starts afresh.
    close_faces();
    FT_Library lib = g_lib.handle;
    g_lib.handle = nullptr;
    ++g_lib.generation;
    if (FT_Error err = FT_Done_FreeType(lib)) library_failure(err);
  }
  return 1;
}

// With the count at 0 the release skips its decrement and closes an open library at once, however
// many users are left.
int JIX_FTShutdown(void) {
  g_lib.uses = 0;
  return JIX_FTRelease();
}

uint32_t JIX_FTGeneration(void) { return g_lib.generation; }
int JIX_FTUseCount(void) { return g_lib.uses; }
int JIX_FTIsOpen(void) { return g_lib.handle != nullptr; }

// Only the low byte is compared, since FreeType builds can put a module number above it: 0x0155 is
// looked up as 0x55. The search skips entry 0, whose text is the answer for 0 and for codes that
// are not listed.
const char *JIX_FTErrorText(int code) {
  const int low = code & 0xFF;
  for (size_t i = 1; i < sizeof kErrors / sizeof kErrors[0]; ++i)
    if (kErrors[i].code == low) return kErrors[i].text;
  return kErrors[0].text;
}

// Returns the cached face for name, or locates, opens and caches it. The lookup ignores case, so
// "times" finds a face opened as "Times". Null comes back for a null name, a font that is not
// located or a file FreeType rejects. The face remains the cache's property, so callers must not
// close it.
void *JIX_FTOpenFace(const char *name) {
  if (!g_lib.handle) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "FreeType lib not initialized");
  if (!name) return nullptr;
  for (FaceNode *n = g_lib.faces; n; n = n->next)
    if (n->face && strcasecmp(n->name, name) == 0) return n->face;

  int unit = JIX_FILE_UNIT_NONE;
  float scales[2] = {1.0f, 1.0f};
  uint32_t index = 0;
  if (!JIX_ttLocateFont(name, &unit, scales, &index)) return nullptr;
  // The whole path, however long: a cut one would name another file.
  const std::string path = take_unit_path(unit);

  FT_Face face = nullptr;
  if (FT_Error err = FT_New_Face(g_lib.handle, path.c_str(), static_cast<FT_Long>(index), &face)) {
    JIX_Message(JIX_M_FT_NEW_FACE, MSG_RET, path.c_str(), static_cast<int>(err), JIX_FTErrorText(err));
    return nullptr;
  }
  FT_Set_Transform(face, nullptr, nullptr);
  FT_Load_Char(face, 'a', FT_LOAD_FORCE_AUTOHINT);

  JIX_ERRSTATE es{};
  auto *node =
      static_cast<FaceNode *>(JIX_LinkNodeAlloc(&g_lib.pool, 1, sizeof(FaceNode), "faceNode", MSG_SUPPRESS, &es));
  char *copy = nullptr;
  if (node) {
    const size_t len = std::strlen(name);
    copy = static_cast<char *>(JIX_MemAllocErrstate(len + 1, "node fontname", MSG_SUPPRESS, &es));
    if (copy) std::memcpy(copy, name, len + 1);
  }
  // Face and node are given back before the error is thrown, since nothing after a longjmp runs
  // here. The node is not linked in yet, so the cache itself is unchanged.
  if (!node || !copy) {
    FT_Done_Face(face);
    if (node) JIX_LinkNodeFree(&g_lib.pool, node, sizeof(FaceNode));
    JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
    return nullptr;
  }
  // FreeType selects a Unicode map by itself when the font has one; other fonts get their first
  // map. The encoding kept below lets JIX_FTSelectCharmap return to this choice.
  if (!face->charmap && face->num_charmaps > 0) FT_Set_Charmap(face, face->charmaps[0]);
  node->name = copy;
  node->face = face;
  node->encoding = face->charmap ? face->charmap->encoding : FT_ENCODING_NONE;
  // JIX_FTStringExtent divides its results by this factor.
  node->size_factor = scales[1];
  node->next = g_lib.faces;
  g_lib.faces = node;
  return face;
}

// At 72 dpi a point is one pixel, so size is in pixels, passed on in 1/64 units: 12.5 becomes 800.
// The size stays with the shared face, so it has to be set before measuring or rendering.
int JIX_FTSetCharSize(void *face_in, float size, int, int) {
  auto face = static_cast<FT_Face>(face_in);
  const auto s = static_cast<FT_F26Dot6>(size * 64.0f);
  if (FT_Error err = FT_Set_Char_Size(face, s, s, 72, 72))
    JIX_Message(JIX_M_FT_SET_CHAR_SIZE, MSG_LONGJMP, static_cast<int>(err), JIX_FTErrorText(err));
  return 1;
}

// Mode 1 asks for the Unicode map. Other values go back to the map the face had when it was
// opened, which is on record only for a cached face.
int JIX_FTSelectCharmap(void *face_in, int mode) {
  auto face = static_cast<FT_Face>(face_in);
  FT_Encoding enc = FT_ENCODING_UNICODE;
  if (mode != 1) {
    const FaceNode *n = node_of(face);
    if (!n) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Cannot find face");
    enc = n->encoding;
  }
  if (FT_Error err = FT_Select_Charmap(face, enc)) {
    JIX_Message(JIX_M_FT_SELECT_CHARMAP, MSG_RET, static_cast<unsigned>(enc), static_cast<int>(err),
                JIX_FTErrorText(err));
    return 0;
  }
  return 1;
}

// Measures at the size last set on the face. extent needs room for eight floats: ascent, descent,
// advance width, first bearing, then left, right, top and bottom of the ink. ftRenderText reads
// the last four in the same order from a text record.
void JIX_FTStringExtent(void *face_in, const char *string, int length, int kerning, float *extent) {
  auto face = static_cast<FT_Face>(face_in);
  const bool empty = length <= 0 || !string;
  // An empty string is measured as one blank, because ascent and descent are picked up only when a
  // glyph loads. The other six values are set to 0 at the end.
  if (empty) {
    string = " ";
    length = 1;
  }
  const bool kern = kerning && FT_HAS_KERNING(face);
  float ascent = 0, descent = 0, first_bearing = 0, pen = 0, left = 0, right = 0, top = 0, bottom = 0;
  bool first = true;
  FT_UInt previous = 0;
  int pos = 0;
  for (;;) {
    const int code = JIX_tt_WalkString(nullptr, string, length, &pos);
    if (code < 0) break;
    const FT_UInt index = glyph_index(face, static_cast<uint32_t>(code));
    if (FT_Error err = FT_Load_Glyph(face, index, FT_LOAD_DEFAULT)) {
      JIX_Message(JIX_M_FT_GLYPH, MSG_RET, static_cast<int>(index), static_cast<int>(err), JIX_FTErrorText(err));
      continue;
    }
    const FT_Glyph_Metrics &m = face->glyph->metrics;
    const float bx = m.horiBearingX / 64.0f, by = m.horiBearingY / 64.0f;
    const float w = m.width / 64.0f, h = m.height / 64.0f, adv = m.horiAdvance / 64.0f;
    if (first) {
      ascent = face->size->metrics.ascender / 64.0f;
      descent = face->size->metrics.descender / 64.0f;
      first_bearing = bx;
      pen = adv;
      // The box starts from the first glyph and not from 0, so a positive bearing or ink wholly
      // above the baseline keeps its true left and bottom.
      left = bx;
      right = bx + w;
      bottom = by - h;
      top = by;
      first = false;
    } else {
      const float x = pen + bx;
      left = std::fmin(left, x);
      right = std::fmax(right, x + w);
      bottom = std::fmin(bottom, by - h);
      top = std::fmax(top, by);
      pen += adv;
    }
    if (kern && previous) {
      FT_Vector delta{};
      FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta);
      right += delta.x / 64.0f;
      pen += delta.x / 64.0f;
    }
    previous = index;
  }
  // A trailing blank has no ink but moves the pen, so the right edge is taken at least as far as
  // the pen.
  right = std::fmax(right, pen);
  const float factor = size_factor_of(face);
  // A factor of 2 halves the values; a face outside the cache has factor 0 and is left unscaled.
  const float s = factor > 0 ? 1.0f / factor : 1.0f;
  extent[0] = ascent * s;
  extent[1] = descent * s;
  if (empty) {
    for (int i = 2; i < 8; ++i) extent[i] = 0.0f;
    return;
  }
  extent[2] = pen * s;
  extent[3] = first_bearing * s;
  // The margins are added after the scaling, so they do not vary with the factor.
  extent[4] = left * s - 1.0f;
  extent[5] = right * s + 1.0f;
  extent[6] = top * s + 2.0f;
  extent[7] = bottom * s;
}

// Command 0 returns to the text's own face, 3 to 20 open a font of the table, and others change
// nothing. Command 8 reads entry 5, "Times Italic". Repeated commands find the face in the cache.
// current_face becomes null when the font cannot be opened.
void JIX_FTFontCommandFace(void *state_in, uint16_t command) {
  auto *state = static_cast<JIX_FT_FONT_STATE *>(state_in);
  if (command == 0) {
    state->current_face = state->text_face;
  } else if (command >= 3 && command <= 20) {
    state->current_face = JIX_FTOpenFace(kCommandFonts[command - 3]);
  }
}

void JIX_FTFormatFontCallback(void *state, uint16_t command) { JIX_FTFontCommandFace(state, command); }

}  // extern "C"
