// TrueType text on direct-graphics devices (see tt_text.hpp).
#include "dgdevices/fonts/tt_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dgdevices/fonts/hershey_format.hpp"
#include "dgdevices/text_matrix.hpp"
#include "dgdevices/fonts/tt_cache.hpp"
#include "dgdevices/fonts/tt_file.hpp"
#include "dgraphics/coord/coord.hpp"
#include "dgraphics/graphics.hpp"

namespace jix {
namespace {

constexpr const char *kTrueType = "TrueType";
constexpr const char *kPurpose = "tt_gr1Text";
// The formatter takes a 16-bit length: longer strings are laid out over
// their first 65535 bytes.
constexpr size_t kMaxTextBytes = 65535;

using namespace textmat;

// The formatter's copy of the string, freed on every way out of a pass.
struct FormatPass {
  JIX_HERSH_FORMAT_STATE state{};
  FormatPass() = default;
  FormatPass(const FormatPass &) = delete;
  FormatPass &operator=(const FormatPass &) = delete;
  ~FormatPass() { JIX_hersh_FormatFree(&state, kPurpose); }
};

// The walker's code page for one run, set back to 0 however the run ends.
struct CodePageScope {
  // Remembers whether the constructor changed the page, so a run with neither flag leaves the
  // walker's setting alone on exit.
  bool set = false;
  explicit CodePageScope(uint8_t flags) {
    // The codes flag wins when a run carries both flags, since the symbol flag is tested only in
    // the else branch.
    if (flags & JIX_HERSH_RUN_CODES) {
      JIX_tt_SetCodePage(nullptr, 1);
      set = true;
    } else if (flags & JIX_HERSH_RUN_SYMBOL) {
      JIX_tt_SetCodePage(nullptr, -1);
      set = true;
    }
  }
  CodePageScope(const CodePageScope &) = delete;
  CodePageScope &operator=(const CodePageScope &) = delete;
  ~CodePageScope() {
    if (set) JIX_tt_SetCodePage(nullptr, 0);
  }
};

const char *font_name(const JIX_TT_FONT *font) {
  // Each link of the chain may be null and the name may be empty; messages then still get a
  // printable string.
  return font && font->name && font->name->name && *font->name->name ? font->name->name : "<unknown>";
}

// 16.16 fixed point to double: 98304 becomes 1.5.
double fixed(int32_t v) { return v / 65536.0; }

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

// Sums the glyph metrics as doubles in em units and scales them once at the end. The result is
// built in a local and copied out last, which is why an early return leaves the caller's extent
// untouched.
void JIX_ttStringExtent(JIX_TT_FONT_CONTEXT *, JIX_TT_FONT *font, const char *text, int length, int scale_choice,
                        JIX_TT_EXTENT *extent) {
  if (!font || !font->current) {
    JIX_Message(JIX_M_BAD_FONTSTATUS, MSG_RET, kTrueType);
    return;
  }
  const JIX_TT_SIZE_GROUP *group = font->current;
  const float scale = font->scale[scale_choice ? 1 : 0];
  // A scale of 0 counts as 1, so the division is always defined; with unit 1 and scale 2, an
  // advance of 0.6 em is reported as 0.3.
  const double k = group->unit / (scale != 0 ? scale : 1.0f);
  const bool space_only = length == 0;
  // An empty run still needs a real glyph to read ascent and descent from, so a space stands in;
  // the caller's text pointer is not read in this case.
  if (space_only) {
    text = " ";
    length = 1;
  }
  double asc = 0, desc = 0, width = 0, lb = 0, xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  bool first = true;
  int pos = 0;
  for (int code; (code = JIX_tt_WalkString(nullptr, text, length, &pos)) >= 0;) {
    JIX_TT_GLYPH *glyph = JIX_tt_GetGlyph(font, static_cast<uint32_t>(code), 1, MSG_RET, nullptr);
    if (!glyph) return;
    JIX_TT_METRICS m{};
    if (JIX_tt_GetGlyphMetrics(font->data, font->data_size, font->face, glyph->glyph_index, 0, &m) != 0) {
      JIX_Message(JIX_M_NO_FONTMETRICS, MSG_RET, font_name(font));
      return;
    }
    // Ascent, descent and left bearing come from the first glyph alone. It also seeds the bounds,
    // which would otherwise be pulled towards 0.
    if (first) {
      asc = fixed(m.ascent);
      desc = fixed(m.descent);
      lb = fixed(m.left_bearing);
      width = fixed(m.advance);
      xmin = fixed(m.x_min);
      xmax = fixed(m.x_max);
      ymin = fixed(m.y_min);
      ymax = fixed(m.y_max);
      first = false;
    } else {
      // The bounds are taken before the advance is added, because a glyph sits at the pen position
      // it starts from. After an advance of 0.6, a second glyph with x_min -0.05 reaches back to
      // 0.55.
      xmin = std::min(xmin, width + fixed(m.x_min));
      xmax = std::max(xmax, width + fixed(m.x_max));
      ymin = std::min(ymin, fixed(m.y_min));
      ymax = std::max(ymax, fixed(m.y_max));
      width += fixed(m.advance);
    }
  }
  JIX_TT_EXTENT e{};
  e.ascent = static_cast<float>(asc * k);
  e.descent = static_cast<float>(desc * k);
  if (!space_only) {
    e.width = static_cast<float>(width * k);
    e.left_bearing = static_cast<float>(lb * k);
    e.x_min = static_cast<float>(xmin * k);
    e.x_max = static_cast<float>(xmax * k);
    e.y_max = static_cast<float>(ymax * k);
    e.y_min = static_cast<float>(ymin * k);
  }
  *extent = e;
}

// Works in up to two passes over the same string: one that only measures, needed for a negative
// size or for alignment, and one that draws. Both read the font again from the context for each
// run, as a formatting command may have switched it.
double tt_gr1Text(float *position, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *text_attr, const char *string) {
  JIX_DEVICE &dev = gr_device_view();
  JIX_TT_FONT_CONTEXT *ctx = tt_current_context();
  // A context serves one device, identified by its key. A missing or foreign one is selected anew,
  // then tested again because the selection may not have succeeded.
  if (!ctx || ctx->key != &dev) {
    JIX_ttSelectDeviceFont(&dev, 1);
    ctx = tt_current_context();
  }
  if (!ctx || ctx->key != &dev) {
    JIX_Message(JIX_M_BAD_FONTSTATUS, MSG_RET, kTrueType);
    return 0;
  }
  if (!ctx->font) {
    if (!JIX_ttSetFont(ctx, "Helvetica")) return 0;
    JIX_tt_SetFontSize(ctx, static_cast<float>(dev.x_ch_size));
    if (!ctx->font) {
      JIX_Message(JIX_M_BAD_FONTSTATUS, MSG_RET, kTrueType);
      return 0;
    }
  }
  JIX_TT_FONT_STATE fstate{ctx->font, ctx->font, ctx, 0};
  const float ch = static_cast<float>(dev.x_ch_size);
  const bool draw = text_attr->size >= 0;
  // Factor from character-size units to normal units: size 2 with 10-pixel characters on a
  // 500-pixel wide view gives 0.04. A zero view width gives 0 instead of a division by zero.
  const double s = dev.x_vsize ? std::fabs(text_attr->size) * ch / static_cast<double>(dev.x_vsize) : 0.0;
  const bool depth = (dev.flags & JIX_D_DEPTH) != 0;
  const int len = static_cast<int>(std::min(std::strlen(string), kMaxTextBytes));

  double width = 0;
  // Drawing with alignment 0 needs no width beforehand; the drawing pass finds it from its own
  // pen.
  if (!draw || text_attr->alignment != 0) {
    FormatPass pass;
    JIX_hersh_FormatInit(&pass.state, string, len, &fstate, JIX_ttFormatFontCallback, JIX_HERSH_OPT_COMMANDS, 1,
                         MSG_LONGJMP, nullptr);
    JIX_HERSH_TEXT_RUN run{};
    while (JIX_hersh_FormatNext(&pass.state, &run, 0)) {
      CodePageScope page(run.flags);
      JIX_tt_SetFontSize(ctx, ch);
      if (!ctx->font || !ctx->font->current) {
        JIX_Message(JIX_M_BAD_FONTSTATUS, MSG_RET, kTrueType);
        return 0;
      }
      JIX_TT_EXTENT ext{};
      JIX_ttStringExtent(ctx, ctx->font, run.text, run.length, 0, &ext);
      // Hands the end of the run back to the formatter as its current x; after the last run it is
      // the width of the whole string.
      pass.state.x = run.x + static_cast<double>(ext.width) * run.size;
    }
    width = pass.state.x;
  }
  if (!draw) return width * s;

  // Each mul puts the new step on the left, so steps apply in the order written: align, scale,
  // rotate, text plane, aspect, position. The alignment shift comes first because width is still
  // in character-size units; width 4 with alignment 0.5 shifts by -2.
  Mat m = identity();
  if (text_attr->alignment != 0) m = mul(shift(-(width * text_attr->alignment), 0, 0), m);
  m = mul(scale(s, s, 1), m);
  m = mul(rotate_z(text_attr->orientation), m);
  m = mul(text_plane(text_attr->text_axes), m);
  // An aspect of 0 means it is derived from the view: 640 by 512 gives 1.25. It is applied after
  // the rotation, so that turned text keeps its shape on a view that is not square.
  float aspect = dev.aspect;
  if (aspect == 0) aspect = dev.y_vsize ? static_cast<float>(dev.x_vsize) / static_cast<float>(dev.y_vsize) : 1.0f;
  m = mul(scale(1, aspect, 1), m);
  m = mul(shift(position[0], position[1], position[2]), m);

  // The measuring pass may have ended in another font. Without this reset the string would be
  // drawn starting in that font and no longer fit the width used for alignment.
  ctx->font = fstate.initial;
  fstate.current = fstate.initial;
  fstate.command = 0;
  FormatPass pass;
  JIX_hersh_FormatInit(&pass.state, string, len, &fstate, JIX_ttFormatFontCallback, JIX_HERSH_OPT_COMMANDS, 1,
                       MSG_LONGJMP, nullptr);
  JIX_HERSH_TEXT_RUN run{};
  double pen = 0;
  float zeros[3] = {0.0f, 0.0f, 0.0f};
  while (JIX_hersh_FormatNext(&pass.state, &run, 0)) {
    CodePageScope page(run.flags);
    JIX_tt_SetFontSize(ctx, ch);
    JIX_TT_FONT *font = ctx->font;
    if (!font || !font->current) {
      JIX_Message(JIX_M_BAD_FONTSTATUS, MSG_RET, kTrueType);
      return 0;
    }
    const JIX_TT_SIZE_GROUP *group = font->current;
    // k1 scales metrics, which are in ems; k2 scales outline points, which are laid out at the
    // group's size and so need the further division. With k1 at 1 and size 48, a point at x 24
    // lands at 0.5.
    const double k1 = group->unit / (font->scale[0] != 0 ? font->scale[0] : 1.0f);
    const double k2 = group->size != 0 ? k1 / group->size : 0.0;
    pen = run.x;
    int pos = 0;
    for (int code; (code = JIX_tt_WalkString(ctx, run.text, run.length, &pos)) >= 0;) {
      const double g = run.size * k2;
      // The glyph is scaled about its own origin, then moved to the pen, then taken through the
      // string's transformation.
      const Mat gm = mul(m, mul(shift(pen, run.y, 0), scale(g, g, 1)));
      JIX_TT_GLYPH *glyph = JIX_tt_GetGlyph(font, static_cast<uint32_t>(code), 1, MSG_RET, nullptr);
      // Glyphs filled before an error stay on the device, although the returned width is 0.
      if (!glyph) return 0;
      JIX_TT_METRICS met{};
      if (JIX_tt_GetGlyphMetrics(font->data, font->data_size, font->face, glyph->glyph_index, 0, &met) != 0) {
        JIX_Message(JIX_M_NO_FONTMETRICS, MSG_RET, font_name(font));
        return 0;
      }
      // A glyph without triangles, such as a blank, skips the filling but still moves the pen
      // below.
      if (glyph->code != 0 && glyph->triangles && glyph->contours && glyph->triangles->n_lists > 0 &&
          glyph->triangles->lists && glyph->triangles->lists[0] && dev.polyfill) {
        const JIX_LONG *list = glyph->triangles->lists[0];
        // Triangles take four entries each: one that is skipped here, then three point indices. A
        // length of 8 gives two triangles, the second read from entries 5 to 7.
        const int n = (glyph->triangles->lengths[0] + 3) / 4;
        const JIX_TRI_POINT *pts = glyph->contours->points;
        for (int t = 0; t < n; ++t) {
          int xs[3], ys[3];
          bool ok = true;
          for (int v = 0; v < 3; ++v) {
            const JIX_LONG i = list[4 * t + 1 + v];
            // An index outside the contour points drops this triangle only; the rest of the glyph
            // is still filled.
            if (i < 0 || i >= glyph->contours->n_points) {
              ok = false;
              break;
            }
            const double px = pts[i].x, py = pts[i].y;
            JIX_GR_POINT p{};
            p.f.x = static_cast<float>(gm.m[0] * px + gm.m[1] * py + gm.m[3]);
            p.f.y = static_cast<float>(gm.m[4] * px + gm.m[5] * py + gm.m[7]);
            p.f.z = static_cast<float>(gm.m[8] * px + gm.m[9] * py + gm.m[11]);
            p.f.w = 1.0f;
            JIX_GR_POINT d{};
            // The polyfill slot takes integer device coordinates, so every vertex is converted on
            // its own; one failed conversion drops the triangle.
            if (!JIX_GrConvertCoord(&p, JIX_COORD_NORMAL, &d, JIX_COORD_IDEVICE, 0, attr)) ok = false;
            xs[v] = static_cast<int>(d.i.x);
            ys[v] = static_cast<int>(d.i.y);
          }
          if (!ok) continue;
          JIX_GR_POLY_ATTR poly{};
          poly.style = JIX_GR_FILL_SOLID;
          poly.attr = attr;
          // All vertices share the zero array as their z; the transformed z only takes part in the
          // coordinate conversion.
          if (depth) poly.z = zeros;
          dev.polyfill(xs, ys, 3, &poly);
        }
      }
      pen += fixed(met.advance) * k1 * run.size;
    }
    pass.state.x = pen;
  }
  return pen * s;
}

}  // extern "C"
