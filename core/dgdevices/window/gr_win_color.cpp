// The WIN device's colour model: colour values to colour references, the
// sixteen graphics functions, the write mask and colour channels, and the
// primitives every WIN drawing operation is made of.
#include <algorithm>

#include "dgdevices/window/gr_win.hpp"

// Turns colour values into colour references and applies the current graphics function, and where
// it is in force the write mask, to everything drawn. An operation gets its reference from
// JIX_WINColorRef and passes it to win_primitive, which draws once by the function's two-operand
// code or, in masked mode, in the steps of a mask plan. Erasing and block transfers make the same
// choice with code of their own. The shared device state supplies function, mask and decomposed
// flag, so a WinChannelMask must be in place before the mode is tested. The graphics function
// number indexes both this table and kMaskPlans, whose rows must stay in the same order.
const JIX_WIN_FUNCTION JIX_WINFunctions[16] = {
    {"clear", jix::kRop2Black, 0x000042u, 0x0A0329u},
    {"and", jix::kRop2MaskPen, 0x8800C6u, 0x8A0E06u},
    {"andReverse", jix::kRop2MaskPenNot, 0x440328u, 0x4A0789u},
    {"copy", jix::kRop2CopyPen, 0xCC0020u, 0xCA0749u},
    {"andInverted", jix::kRop2MaskNotPen, 0x220326u, 0x2A0CC9u},
    {"noop", jix::kRop2Nop, 0xAA0029u, 0xAA0029u},
    {"xor", jix::kRop2XorPen, 0x660046u, 0x6A01E9u},
    {"or", jix::kRop2MergePen, 0xEE0086u, 0xEA02E9u},
    {"nor", jix::kRop2NotMergePen, 0x1100A6u, 0x1A06C5u},
    {"equiv", jix::kRop2NotXorPen, 0x990066u, 0x9A0709u},
    {"invert", jix::kRop2Not, 0x550009u, 0x5A0049u},
    {"orReverse", jix::kRop2MergePenNot, 0xDD0228u, 0xDA1CE9u},
    {"copyInverted", jix::kRop2NotCopyPen, 0x330008u, 0x3A0644u},
    {"orInverted", jix::kRop2MergeNotPen, 0xBB0226u, 0xBA0B09u},
    {"nand", jix::kRop2NotMaskPen, 0x7700E6u, 0x7A1E29u},
    {"set", jix::kRop2White, 0xFF0062u, 0xFA0089u},
};

namespace jix {
namespace {

// The brush a context held before JIX_WINSelectBlitRop put the mask brush
// in, and whether one is held.
RasterBrush g_blit_saved;
bool g_blit_saved_held = false;

// Clamped because the result indexes two tables of sixteen rows: a function of 20 acts as 15
// (set), a negative one as 0 (clear).
int current_function() { return std::clamp(win_state().function, 0, 15); }

// What the graphics function does through the write mask, as up to two
// drawings of a colour by a two-operand code.
enum class MaskColour { kMask, kColour, kColourAndMask, kNotColourAndMask, kColourOrNotMask, kNotColourOrNotMask };
// One drawing over the whole shape: the colour is computed from the drawing colour and the mask,
// then combined with the picture by rop2.
struct MaskStep {
  MaskColour colour;
  int rop2;
};
// The steps run in order, the second working on the picture the first one left. With one step, the
// second entry is not read.
struct MaskPlan {
  int steps;  // 0: nothing; -1: not available through the mask
  MaskStep step[2];
};
// Each plan leaves picture bits outside the mask as they were. Copy, with colour 0x123456, mask
// 0x00FF00 and a pixel of 0xABCDEF: the first step clears the masked bits, giving 0xAB00EF, and
// the second merges in 0x003400, giving 0xAB34EF. For orReverse the inversion has to come first,
// since the function is the colour or the inverted picture.
constexpr MaskPlan kMaskPlans[16] = {
    {1, {{MaskColour::kMask, kRop2MaskNotPen}, {}}},                                              // clear
    {1, {{MaskColour::kColourOrNotMask, kRop2MaskPen}, {}}},                                      // and
    {-1, {}},                                                                                     // andReverse
    {2, {{MaskColour::kMask, kRop2MaskNotPen}, {MaskColour::kColourAndMask, kRop2MergePen}}},     // copy
    {1, {{MaskColour::kNotColourOrNotMask, kRop2MaskPen}, {}}},                                   // andInverted
    {0, {}},                                                                                      // noop
    {-1, {}},                                                                                     // xor
    {1, {{MaskColour::kColourAndMask, kRop2MergePen}, {}}},                                       // or
    {-1, {}},                                                                                     // nor
    {-1, {}},                                                                                     // equiv
    {1, {{MaskColour::kMask, kRop2XorPen}, {}}},                                                  // invert
    {2, {{MaskColour::kMask, kRop2XorPen}, {MaskColour::kColourAndMask, kRop2MergePen}}},         // orReverse
    {2, {{MaskColour::kMask, kRop2MaskNotPen}, {MaskColour::kNotColourAndMask, kRop2MergePen}}},  // copyInverted
    {1, {{MaskColour::kNotColourAndMask, kRop2MergePen}, {}}},                                    // orInverted
    {-1, {}},                                                                                     // nand
    {1, {{MaskColour::kMask, kRop2MergePen}, {}}},                                                // set
};

// An and-step needs ones outside the mask and an or- or xor-step needs zeros there, for those bits
// to survive; hence the OrNotMask and AndMask forms. Complements are cut to 24 bits so that the
// top byte of the colour reference stays zero.
uint32_t mask_colour(MaskColour which, uint32_t c, uint32_t m) {
  switch (which) {
    case MaskColour::kMask: return m;
    case MaskColour::kColour: return c;
    case MaskColour::kColourAndMask: return c & m;
    case MaskColour::kNotColourAndMask: return ~c & m & 0xFFFFFF;
    case MaskColour::kColourOrNotMask: return (c & m) | (~m & 0xFFFFFF);
    case MaskColour::kNotColourOrNotMask: return (~c & m & 0xFFFFFF) | (~m & 0xFFFFFF);
  }
  return c;
}

}  // namespace

bool win_masked_mode() {
  const JIX_WIN_STATE &s = win_state();
  // Only the low 24 bits count, so a mask of 0xFFFFFFFF is unmasked too.
  return s.true_color && s.decomposed && (s.write_mask & 0xFFFFFF) != 0xFFFFFF;
}

// For any other channel, or without decomposition, the object stays inactive and the write mask
// already set remains in force.
WinChannelMask::WinChannelMask(JIX_LONG channel) {
  JIX_WIN_STATE &s = win_state();
  if (!s.decomposed || channel < 1 || channel > 3) return;
  active_ = true;
  saved_mask_ = s.write_mask;
  saved_brush_ = std::move(s.mask_brush);
  // Mask and brush are replaced together because primitives read the mask while block transfers
  // use the brush. The old values must already be saved, as this call overwrites the mask through
  // the pointer.
  s.mask_brush = JIX_WINChannelBrush(static_cast<int>(channel), &s.write_mask);
}

// Puts back what the constructor found, so nested objects must end in reverse order of their
// creation, as scopes do.
WinChannelMask::~WinChannelMask() {
  if (!active_) return;
  JIX_WIN_STATE &s = win_state();
  s.write_mask = saved_mask_;
  s.mask_brush = std::move(saved_brush_);
}

void win_primitive(int kind, JIX_WIN_DC dc, JIX_WIN_COLORREF ref, const JIX_WIN_PRIM_ARGS &args) {
  if (win_masked_mode())
    JIX_WINMaskedPrimitive(kind, dc, ref, args);
  else
    JIX_WINRasterPrimitive(kind, dc, ref, JIX_WINFunctions[current_function()].rop2, args);
}

}  // namespace jix

using namespace jix;

extern "C" {

// Decomposed, the value is the colour itself. Otherwise its low byte picks an entry of the colour
// table, stored as 256 reds, then greens, then blues: 0x105 reads entry 5, at offsets 5, 261 and
// 517.
JIX_WIN_COLORREF JIX_WINColorRef(JIX_ULONG value) {
  const JIX_WIN_STATE &s = win_state();
  if (s.true_color) {
    if (s.decomposed) return value & 0xFFFFFF;
    const UCHAR *map = JIX_ColorMapAddr();
    const JIX_ULONG i = value & 0xFF;
    return win_rgb(map[i], map[256 + i], map[512 + i]);
  }
  // On a palette display values past the table take its last entry. A negative colour cast to
  // unsigned is large and ends there too; the inner max keeps an empty table at index 0.
  const JIX_ULONG top = static_cast<JIX_ULONG>(std::max<JIX_LONG>(win_device().table_size - 1, 0));
  return win_palette_index(static_cast<uint32_t>(std::min(value, top)));
}

JIX_WIN_COLORREF JIX_WINMaskColor(JIX_ULONG mask) {
  const JIX_WIN_STATE &s = win_state();
  // Here the low byte is a grey level and not a table index, so a mask of 0xFF gives white
  // whatever colours are loaded.
  if (s.true_color && !s.decomposed) {
    const uint32_t g = static_cast<uint32_t>(mask & 0xFF);
    return win_rgb(g, g, g);
  }
  return JIX_WINColorRef(mask);
}

// Gives the masked routines real colour bits to combine, as and and or on palette indices would
// not give the masked colour. Other references pass unchanged, and an index beyond the palette
// takes the last entry.
JIX_WIN_COLORREF JIX_WINPaletteIndexToRGB(JIX_WIN_COLORREF ref) {
  if (!win_is_palette_index(ref)) return ref;
  const RasterPalette &pal = win_state().palette;
  const int i = static_cast<int>(ref & 0xFFFF);
  return pal.rgb(std::min(i, pal.size() - 1));
}

}  // extern "C"

RasterBrush JIX_WINSolidBrush(JIX_WIN_COLORREF ref) { return RasterBrush::solid(ref); }

RasterBrush JIX_WINChannelBrush(int channel, uint32_t *mask) {
  // Channel 2 gives 0xFF shifted by 8, or 0xFF00; channels outside 1..3 are clamped to the
  // nearest.
  const uint32_t m = 0xFFu << (8 * (std::clamp(channel, 1, 3) - 1));
  if (mask) *mask = m;
  return JIX_WINSolidBrush(JIX_WINMaskColor(m));
}

// Calls come in pairs, select before the transfer and deselect after it, on the same context:
// there is a single place for the saved brush. Deselecting when nothing is held changes nothing,
// so the pair also works outside masked mode.
void JIX_WINSelectBlitRop(JIX_WIN_DC dc, uint32_t *code, int select) {
  if (!dc) return;
  if (!select) {
    if (g_blit_saved_held) dc->select_brush(std::move(g_blit_saved));
    g_blit_saved_held = false;
    return;
  }
  const JIX_WIN_FUNCTION &f = JIX_WINFunctions[current_function()];
  if (win_masked_mode()) {
    if (code) *code = f.masked_rop3;
    RasterBrush old = dc->select_brush(win_state().mask_brush);
    // A repeated select would get the mask brush back as the old one, so only the first brush is
    // kept.
    if (!g_blit_saved_held) g_blit_saved = std::move(old);
    g_blit_saved_held = true;
  } else if (code) {
    *code = f.rop3;
  }
}

// The code is a parameter because the steps of a mask plan use codes other than the current
// function's. The context gets its previous code and pen back at the end.
void JIX_WINRasterPrimitive(int kind, JIX_WIN_DC dc, JIX_WIN_COLORREF ref, int rop2, const JIX_WIN_PRIM_ARGS &args) {
  if (!dc) return;
  const JIX_WIN_STATE &s = win_state();
  const int old_rop2 = dc->set_rop2(rop2);
  switch (kind) {
    case JIX_WIN_PRIM_PIXEL:
      // One pixel by the code, so that a single point follows the graphics
      // function and the write mask as lines do.
      raster_fill_rect(*dc, RasterRect{args.x, args.y, args.x + 1, args.y + 1}, RasterBrush::solid(ref));
      break;
    case JIX_WIN_PRIM_LINE:
    case JIX_WIN_PRIM_POLYLINE: {
      // The thickness is 0 until the first context set-up, so the pen is at least one pixel wide.
      RasterPen old = dc->select_pen(RasterPen{RasterPen::kSolid, std::max(s.thickness, 1), ref});
      if (kind == JIX_WIN_PRIM_LINE)
        raster_line_to(*dc, args.x, args.y);
      else if (args.points)
        raster_polyline(*dc, args.points, args.count);
      dc->select_pen(old);
      break;
    }
    case JIX_WIN_PRIM_RECT:
    case JIX_WIN_PRIM_REGION: {
      // Without decomposition a plain colour is turned into a palette-relative reference for
      // fills; palette indices and decomposed colours are used as they are.
      const uint32_t brush_ref = (!s.decomposed && !win_is_palette_index(ref)) ? win_palette_rgb(ref) : ref;
      const RasterBrush brush = JIX_WINSolidBrush(brush_ref);
      if (kind == JIX_WIN_PRIM_RECT)
        raster_fill_rect(*dc, args.rect, brush);
      else if (args.region)
        raster_fill_region(*dc, *args.region, brush);
      break;
    }
    default: break;
  }
  dc->set_rop2(old_rop2);
}

void JIX_WINMaskedPrimitive(int kind, JIX_WIN_DC dc, JIX_WIN_COLORREF ref, const JIX_WIN_PRIM_ARGS &args) {
  const JIX_WIN_STATE &s = win_state();
  const int f = current_function();
  const MaskPlan &plan = kMaskPlans[f];
  // These functions have no plan: after the message the shape is drawn by the ordinary code,
  // changing bits outside the mask as well.
  if (plan.steps < 0) {
    JIX_Message(JIX_M_WIN_NOWRITEMASK, MSG_RET);
    JIX_WINRasterPrimitive(kind, dc, ref, JIX_WINFunctions[f].rop2, args);
    return;
  }
  const uint32_t c = JIX_WINPaletteIndexToRGB(ref) & 0xFFFFFF;
  const uint32_t m = JIX_WINPaletteIndexToRGB(JIX_WINMaskColor(s.write_mask)) & 0xFFFFFF;
  // Each drawing of a line starts where the line does.
  const RasterPoint start = dc ? dc->position() : RasterPoint{};
  // For noop the plan has no steps and nothing is drawn.
  for (int i = 0; i < plan.steps; ++i) {
    if (dc) dc->move_to(start.x, start.y);
    JIX_WINRasterPrimitive(kind, dc, mask_colour(plan.step[i].colour, c, m), plan.step[i].rop2, args);
  }
}

extern "C" {

// Does the copy plan's two steps as block transfers: a one-pixel image is stretched over the whole
// target, first clearing the masked bits by and, then setting the colour's bits by or. The
// graphics function plays no part.
void JIX_WINMaskedErase(JIX_WIN_DC dc, JIX_WIN_COLORREF ref) {
  if (!dc || !dc->image()) return;
  const JIX_WIN_STATE &s = win_state();
  const uint32_t m = JIX_WINPaletteIndexToRGB(JIX_WINMaskColor(s.write_mask)) & 0xFFFFFF;
  const uint32_t c = JIX_WINPaletteIndexToRGB(ref) & 0xFFFFFF;
  RasterImage one(1, 1, dc->image()->format());
  RasterContext mem;
  mem.select_image(&one);
  // The target's palette is needed before resolve, which turns the colours into pixel values for
  // the one-pixel image.
  mem.select_palette(dc->palette());
  RasterImage &img = *dc->image();
  one.store(0, 0, mem.resolve(~m & 0xFFFFFF));
  raster_stretch_blt(*dc, 0, 0, img.width(), img.height(), &mem, 0, 0, 1, 1, kRopSrcAnd);
  one.store(0, 0, mem.resolve(m & c));
  raster_stretch_blt(*dc, 0, 0, img.width(), img.height(), &mem, 0, 0, 1, 1, kRopSrcPaint);
  // Takes the image out of the context before both locals are destroyed.
  mem.select_image(nullptr);
}

void JIX_WINErase(JIX_GR_ATTR *attr) {
  // Lines still gathered belong to the picture being erased; drawn later, they would appear on top
  // of the cleared one.
  win_flush_lines();
  JIX_DEVICE &d = win_device();
  // With no current window the device's window routine is called first, so that the target read
  // below is the one it leaves.
  if (d.window < 0) d.window_rtn(0, nullptr, nullptr);
  JIX_WIN_STATE &s = win_state();
  const JIX_LONG colour = attr ? attr->color : JIX_PlotComAddr()->background;
  const JIX_LONG channel = attr ? attr->channel : 0;
  // Lives until the return, so the mode test below sees the channel's mask: on a decomposed
  // true-colour display, channel 1 erases red alone.
  WinChannelMask channel_mask(channel);
  const JIX_WIN_COLORREF ref = JIX_WINColorRef(static_cast<JIX_ULONG>(colour));
  JIX_WIN_DC dc = s.target;
  if (!dc) return;
  if (win_masked_mode()) {
    JIX_WINMaskedErase(dc, ref);
  } else {
    // An erase stores the colour itself, so the copy code replaces whatever the context was
    // drawing with.
    const int old = dc->set_rop2(kRop2CopyPen);
    raster_fill_rect(*dc, RasterRect{0, 0, d.x_size, d.y_size}, JIX_WINSolidBrush(ref));
    dc->set_rop2(old);
  }
}

void JIX_WINLoadColors(int first, int count) {
  win_flush_lines();
  JIX_WIN_STATE &s = win_state();
  // Cuts the range at the table's end: with 256 entries, first 250 and count 10, six are loaded. A
  // negative first would enlarge the difference and is rejected separately.
  const int n = std::min(win_device().table_size - first, count);
  if (n <= 0 || first < 0) return;
  const UCHAR *map = JIX_ColorMapAddr();
  std::vector<RasterPaletteEntry> entries(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // The index is masked to a byte below, keeping reads inside each 256-byte section of the
    // colour map.
    const int k = first + i;
    entries[static_cast<size_t>(i)] =
        RasterPaletteEntry{map[k & 0xFF], map[256 + (k & 0xFF)], map[512 + (k & 0xFF)], kRasterPaletteAnimate};
  }
  // Done on true-colour displays too, so that the logical palette follows the colour table there
  // as well.
  s.palette.animate(first, n, entries.data());
  // A palette display shows the new colours at once, in every window.
  if (s.true_color) return;
  std::vector<uint32_t> rgb(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) rgb[static_cast<size_t>(i)] = win_ref_to_pixel(s.palette.rgb(first + i));
  winsys::set_display_palette(first, n, rgb.data());
}

}  // extern "C"
