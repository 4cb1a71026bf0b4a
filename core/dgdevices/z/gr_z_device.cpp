// DEVICE keywords of the Z device: size, depth buffering, pixel depth,
// colour interpretation, write masks, graphics function and TrueType font.
#include <cstring>
#include <string>

#include "dgdevices/z/gr_z.hpp"
#include "dgdevices/fonts/tt_cache.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// The keyword values of one call, read by address.
struct ZKeywords {
  JIX_LONG char_size[2];
  JIX_MEMINT n_char_size;
  JIX_LONG close;
  JIX_LONG resolution[2];
  JIX_MEMINT n_resolution;
  int z_buffering_given;
  JIX_LONG z_buffering;
  JIX_VPTR get_pixel_depth;
  int pixel_depth_given;
  JIX_LONG pixel_depth;
  int decomposed_given;
  JIX_LONG decomposed;
  JIX_VPTR get_decomposed;
  int colors_given;
  JIX_LONG colors;
  JIX_VPTR get_write_mask;
  int write_mask_given;
  JIX_LONG write_mask;
  JIX_VPTR get_function;
  JIX_LONG function;
  int glyph_cache_given;
  JIX_LONG glyph_cache;
  int font_given;
  JIX_STRING font;
  JIX_LONG tt_font;
};
// The descriptors and the keyword table below hold addresses inside this one record, so it must
// stay at a fixed address, and its contents belong to the call in progress.
ZKeywords g_kw{};

const JIX_KW_ARR_DESC kCharSize = {g_kw.char_size, 2, 2, &g_kw.n_char_size};
const JIX_KW_ARR_DESC kResolution = {g_kw.resolution, 2, 2, &g_kw.n_resolution};

// CLOSE and SET_GRAPHICS_FUNCTION have no flag telling whether they were given: JIX_ZDevice takes
// a zero value as absent.
constexpr int kZero = JIX_KW_ZERO;
constexpr int kOut = JIX_KW_OUT | JIX_KW_ZERO;

// FONT and SET_FONT fill the same flag and string, so the code below handles them as one keyword.
const JIX_KW_ITEM kZKeywords[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"CLOSE", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.close},
    {"DECOMPOSED", JIX_TYP_LONG, 1, 0, &g_kw.decomposed_given, &g_kw.decomposed},
    {"FONT", JIX_TYP_STRING, 1, 0, &g_kw.font_given, &g_kw.font},
    {"GET_DECOMPOSED", 0, 1, kOut, nullptr, &g_kw.get_decomposed},
    {"GET_GRAPHICS_FUNCTION", 0, 1, kOut, nullptr, &g_kw.get_function},
    {"GET_PIXEL_DEPTH", 0, 1, kOut, nullptr, &g_kw.get_pixel_depth},
    {"GET_WRITE_MASK", 0, 1, kOut, nullptr, &g_kw.get_write_mask},
    {"GLYPH_CACHE", JIX_TYP_LONG, 1, 0, &g_kw.glyph_cache_given, &g_kw.glyph_cache},
    {"SET_CHARACTER_SIZE", JIX_TYP_LONG, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kCharSize)},
    {"SET_COLORS", JIX_TYP_LONG, 1, 0, &g_kw.colors_given, &g_kw.colors},
    {"SET_FONT", JIX_TYP_STRING, 1, 0, &g_kw.font_given, &g_kw.font},
    {"SET_GRAPHICS_FUNCTION", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.function},
    {"SET_PIXEL_DEPTH", JIX_TYP_LONG, 1, 0, &g_kw.pixel_depth_given, &g_kw.pixel_depth},
    {"SET_RESOLUTION", JIX_TYP_LONG, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kResolution)},
    {"SET_WRITE_MASK", JIX_TYP_LONG, 1, 0, &g_kw.write_mask_given, &g_kw.write_mask},
    {"TT_FONT", JIX_TYP_LONG, 1, 0, nullptr, &g_kw.tt_font},
    {"Z_BUFFERING", JIX_TYP_LONG, 1, 0, &g_kw.z_buffering_given, &g_kw.z_buffering},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

void store_long(JIX_VPTR v, JIX_LONG value) { JIX_StoreScalar(v, JIX_TYP_LONG, &value); }

void bad_value(const char *what) { JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, what); }

// The context is fetched on first use and kept in the state; JIX_ZResetSession clears the pointer,
// so the next font keyword fetches it again.
JIX_TT_FONT_CONTEXT *font_context(JIX_Z_STATE &z) {
  if (!z.tt_context) z.tt_context = JIX_ttFontContextGet(&z_device());
  return static_cast<JIX_TT_FONT_CONTEXT *>(z.tt_context);
}

}  // namespace
}  // namespace jix

extern "C" void JIX_ZDevice(int argc, JIX_VPTR *argv, char *argk) {
  using jix::g_kw;
  jix::KwFreeScope scope;
  g_kw.font = JIX_STRING{};
  JIX_KWProcessByAddr(argc, argv, argk, jix::kZKeywords, nullptr, 1, &scope.kw_free);
  // z_state() also writes out the gathered column, so vectors already drawn land under the old
  // function, masks and size before anything below changes them.
  JIX_Z_STATE &z = jix::z_state();
  JIX_DEVICE &d = jix::z_device();

  if (g_kw.n_char_size == 2) {
    d.x_ch_size = g_kw.char_size[0];
    d.y_ch_size = g_kw.char_size[1];
  }
  // Closing alone leaves the buffers unallocated until something needs them, but a new size or
  // depth-buffering setting in the same call allocates them again below.
  if (g_kw.close) JIX_ZFreeBuffers();
  bool remake = false;
  if (g_kw.n_resolution == 2 && (g_kw.resolution[0] != d.x_size || g_kw.resolution[1] != d.y_size)) {
    JIX_LONG x = g_kw.resolution[0], y = g_kw.resolution[1];
    // Checked before the buffers are freed, so a bad size does not itself cost the picture;
    // keywords handled above have already taken effect.
    if (x < 2 || y < 2) jix::bad_value("Resolution");
    JIX_ZFreeBuffers();
    d.x_size = d.x_vsize = x;
    d.y_size = d.y_vsize = y;
    // The clip box is inclusive: a width of 800 gives 0 .. 799.
    z.clip[0] = z.clip[1] = 0;
    z.clip[2] = x - 1;
    z.clip[3] = y - 1;
    d.aspect = static_cast<float>(x) / static_cast<float>(y);
    remake = true;
  }
  if (g_kw.z_buffering_given) {
    UCHAR off = g_kw.z_buffering ? 0 : 1;
    if (off != z.depth_off) {
      // The picture goes too, because JIX_ZAllocBuffers returns at once while pixels is set and
      // would not add a depth buffer to an existing picture.
      JIX_ZFreeBuffers();
      z.depth_off = off;
      remake = true;
    }
    if (off)
      d.flags &= ~JIX_D_DEPTH;
    else
      d.flags |= JIX_D_DEPTH;
  }
  // Answered before SET_PIXEL_DEPTH is applied, so a call with both gets the old depth. Write mask
  // and function work likewise, while GET_DECOMPOSED reports the new setting.
  if (g_kw.get_pixel_depth) {
    JIX_INT bits = static_cast<JIX_INT>(8 * z.bytes_per_pixel);
    JIX_StoreScalar(g_kw.get_pixel_depth, JIX_TYP_INT, &bits);
  }
  if (g_kw.pixel_depth_given) {
    if (g_kw.pixel_depth != 8 && g_kw.pixel_depth != 24) jix::bad_value("PIXEL_SIZE");
    JIX_LONG bpp = g_kw.pixel_depth == 8 ? 1 : 3;
    if (bpp != z.bytes_per_pixel) {
      // A picture is made again only if there was one; after a change of size above, pixels is
      // already null and the remake below does the allocation.
      bool had = z.pixels != nullptr;
      JIX_ZFreeBuffers();
      z.bytes_per_pixel = bpp;
      d.n_colors = bpp == 1 ? 256 : 16777216;
      // Each pixel depth keeps its own masks, so the shortcut may change with the depth: Copy with
      // an 8-bit mask of 0x0F has it off, and full 24-bit masks turn it on.
      jix::z_recompute_plain_store();
      if (had) JIX_ZAllocBuffers();
    }
  }
  // Left until size, depth buffering and pixel depth are all settled: 800 x 600 at 24 bits is
  // allocated once, as 1440000 bytes.
  if (remake) {
    JIX_ZFreeBuffers();
    JIX_ZAllocBuffers();
  }
  if (g_kw.decomposed_given) z.decomposed = g_kw.decomposed != 0;
  if (g_kw.get_decomposed) jix::store_long(g_kw.get_decomposed, z.decomposed);
  if (g_kw.colors_given && g_kw.colors) {
    if (g_kw.colors < 2 || g_kw.colors > 256) jix::bad_value("Number of colors");
    d.table_size = g_kw.colors;
  }
  if (g_kw.get_write_mask) {
    // Red is the low byte: masks 0xFF, 0x0F, 0x00 read as 0x000FFF.
    JIX_LONG m = z.bytes_per_pixel == 1 ? z.mask : z.rgb_mask[0] | z.rgb_mask[1] << 8 | z.rgb_mask[2] << 16;
    jix::store_long(g_kw.get_write_mask, m);
  }
  if (g_kw.write_mask_given) {
    auto m = static_cast<JIX_ULONG>(g_kw.write_mask);
    if (z.bytes_per_pixel == 1) {
      z.mask = static_cast<UCHAR>(m);
      z.mask_not = static_cast<UCHAR>(~m);
    } else {
      for (int k = 0; k < 3; k++) {
        z.rgb_mask[k] = static_cast<UCHAR>(m >> (8 * k));
        z.rgb_mask_not[k] = static_cast<UCHAR>(~z.rgb_mask[k]);
      }
    }
    // Writers skip the masks while plain_store is set, so a stale value would make them ignore the
    // new mask.
    jix::z_recompute_plain_store();
  }
  if (g_kw.get_function) jix::store_long(g_kw.get_function, jix::kZFunctionCode[z.function]);
  if (g_kw.function) {
    // Turns the user's code into the internal number that indexes the tables: 6 is found at index
    // 3, Xor.
    int f = -1;
    for (int i = 0; i < 4; i++)
      if (jix::kZFunctionCode[i] == g_kw.function) f = i;
    if (f < 0) jix::bad_value("Graphics Function must be (1,3,6,7)");
    z.function = f;
    jix::z_recompute_plain_store();
  }
  if (g_kw.glyph_cache_given) JIX_ttSetCacheSize(jix::font_context(z), static_cast<int>(g_kw.glyph_cache));
  if (g_kw.font_given) {
    JIX_TT_FONT_CONTEXT *ctx = jix::font_context(z);
    if (g_kw.font.slen == 0) JIX_Message(JIX_M_CNTLDFONT, MSG_LONGJMP, "");
    std::string name(g_kw.font.s, static_cast<size_t>(g_kw.font.slen));
    if (!JIX_ttSetFont(ctx, name.c_str())) JIX_Message(JIX_M_CNTLDFONT, MSG_LONGJMP, name.c_str());
    // Recorded only once the font has been accepted, so a failed request leaves the name shown by
    // HELP unchanged.
    JIX_StrStoreErrstate(&z.tt_font, 1, name.c_str(), nullptr, MSG_LONGJMP, nullptr);
  }
}
