// The PDF drawing support: page images, shaded triangle meshes, font
// encodings, error names and the standard fonts' metrics.
//
// The library has no shading objects: a shading is a stream object made
// with its object layer, entered in the page's resources and painted with
// "sh" written into the page's content stream.
#include "ograph/dest/pdf/gpdf_support.hpp"

#include <hpdf_fontdef.h>
#include <hpdf_pages.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "dgdevices/fonts/tt_cache.hpp"

namespace jix {
namespace {

#include "ograph/pdf_std_font_widths.inc"

// One row of kStdFonts. Heights, depths and the box are in thousandths of an em, so users divide
// by 1000, and descent is negative below the baseline.
struct StdFont {
  const char *name;
  // Ends with an entry whose unicode is 0xFFFF; the width search in JIX_PdfStdFontMetrics has no
  // other stop.
  const JIX_PDF_CHAR_WIDTH *widths;
  bool symbolic;
  int16_t ascent, descent;
  uint16_t x_height, cap_height;
  float bbox[4];  // left, bottom, right, top
};

// The metrics of the standard fonts' AFM files, in 1/1000 em.
const StdFont kStdFonts[13] = {
    {"COURIER", kWidths0, false, 629, -157, 426, 562, {-23, -250, 715, 805}},
    {"COURIER*BOLD", kWidths1, false, 629, -157, 439, 562, {-113, -250, 749, 801}},
    {"COURIER*ITALIC", kWidths2, false, 629, -157, 426, 562, {-27, -250, 849, 805}},
    {"COURIER*BOLD*ITALIC", kWidths3, false, 629, -157, 439, 562, {-57, -250, 869, 801}},
    {"HELVETICA", kWidths4, false, 718, -207, 523, 718, {-166, -225, 1000, 931}},
    {"HELVETICA*BOLD", kWidths5, false, 718, -207, 532, 718, {-170, -228, 1003, 962}},
    {"HELVETICA*ITALIC", kWidths6, false, 718, -207, 532, 718, {-170, -225, 1116, 931}},
    {"HELVETICA*BOLD*ITALIC", kWidths7, false, 718, -207, 532, 718, {-174, -228, 1114, 962}},
    {"TIMES", kWidths8, false, 683, -217, 450, 662, {-168, -218, 1000, 898}},
    {"TIMES*BOLD", kWidths9, false, 683, -217, 461, 676, {-168, -218, 1000, 935}},
    {"TIMES*ITALIC", kWidths10, false, 683, -217, 441, 653, {-169, -217, 1010, 883}},
    {"TIMES*BOLD*ITALIC", kWidths11, false, 683, -217, 462, 669, {-200, -218, 996, 921}},
    {"SYMBOL", kWidths12, true, 0, 0, 0, 0, {-180, -293, 1090, 1010}},
};

// Pairs a library status code with its printable name. The codes have gaps (nothing at 0x1006, for
// instance), so the table is searched by code and cannot be indexed.
struct ErrorName {
  JIX_ULONG code;
  const char *name;
};

// clang-format off
const ErrorName kErrorNames[] = {
    {0x1001, "ARRAY_COUNT_ERR"}, {0x1002, "ARRAY_ITEM_NOT_FOUND"}, {0x1003, "ARRAY_ITEM_UNEXPECTED_TYPE"},
    {0x1004, "BINARY_LENGTH_ERR"}, {0x1005, "CANNOT_GET_PALLET"}, {0x1007, "DICT_COUNT_ERR"},
    {0x1008, "DICT_ITEM_NOT_FOUND"}, {0x1009, "DICT_ITEM_UNEXPECTED_TYPE"}, {0x100A, "DICT_STREAM_LENGTH_NOT_FOUND"},
    {0x100B, "DOC_ENCRYPTDICT_NOT_FOUND"}, {0x100C, "DOC_INVALID_OBJECT"}, {0x100E, "DUPLICATE_REGISTRATION"},
    {0x100F, "EXCEED_JWW_CODE_NUM_LIMIT"}, {0x1011, "ENCRYPT_INVALID_PASSWORD"}, {0x1013, "ERR_UNKNOWN_CLASS"},
    {0x1014, "EXCEED_GSTATE_LIMIT"}, {0x1015, "FAILD_TO_ALLOC_MEM"}, {0x1016, "FILE_IO_ERROR"},
    {0x1017, "FILE_OPEN_ERROR"}, {0x1019, "FONT_EXISTS"}, {0x101A, "FONT_INVALID_WIDTHS_TABLE"},
    {0x101B, "INVALID_AFM_HEADER"}, {0x101C, "INVALID_ANNOTATION"}, {0x101E, "INVALID_BIT_PER_COMPONENT"},
    {0x101F, "INVALID_CHAR_MATRICS_DATA"}, {0x1020, "INVALID_COLOR_SPACE"}, {0x1021, "INVALID_COMPRESSION_MODE"},
    {0x1022, "INVALID_DATE_TIME"}, {0x1023, "INVALID_DESTINATION"}, {0x1025, "INVALID_DOCUMENT"},
    {0x1026, "INVALID_DOCUMENT_STATE"}, {0x1027, "INVALID_ENCODER"}, {0x1028, "INVALID_ENCODER_TYPE"},
    {0x102B, "INVALID_ENCODING_NAME"}, {0x102C, "INVALID_ENCRYPT_KEY_LEN"}, {0x102D, "INVALID_FONTDEF_DATA"},
    {0x102E, "INVALID_FONTDEF_TYPE"}, {0x102F, "INVALID_FONT_NAME"}, {0x1030, "INVALID_IMAGE"},
    {0x1031, "INVALID_JPEG_DATA"}, {0x1032, "INVALID_N_DATA"}, {0x1033, "INVALID_OBJECT"},
    {0x1034, "INVALID_OBJ_ID"}, {0x1035, "INVALID_OPERATION"}, {0x1036, "INVALID_OUTLINE"},
    {0x1037, "INVALID_PAGE"}, {0x1038, "INVALID_PAGES"}, {0x1039, "INVALID_PARAMETER"},
    {0x103B, "INVALID_PNG_IMAGE"}, {0x103C, "INVALID_STREAM"}, {0x103D, "MISSING_FILE_NAME_ENTRY"},
    {0x103F, "INVALID_TTC_FILE"}, {0x1040, "INVALID_TTC_INDEX"}, {0x1041, "INVALID_WX_DATA"},
    {0x1042, "ITEM_NOT_FOUND"}, {0x1043, "LIBPNG_ERROR"}, {0x1044, "NAME_INVALID_VALUE"},
    {0x1045, "NAME_OUT_OF_RANGE"}, {0x1048, "PAGE_INVALID_PARAM_COUNT"}, {0x1049, "PAGES_MISSING_KIDS_ENTRY"},
    {0x104A, "PAGE_CANNOT_FIND_OBJECT"}, {0x104B, "PAGE_CANNOT_GET_ROOT_PAGES"},
    {0x104C, "PAGE_CANNOT_RESTORE_GSTATE"}, {0x104D, "PAGE_CANNOT_SET_PARENT"}, {0x104E, "PAGE_FONT_NOT_FOUND"},
    {0x104F, "PAGE_INVALID_FONT"}, {0x1050, "PAGE_INVALID_FONT_SIZE"}, {0x1051, "PAGE_INVALID_GMODE"},
    {0x1052, "PAGE_INVALID_INDEX"}, {0x1053, "PAGE_INVALID_ROTATE_VALUE"}, {0x1054, "PAGE_INVALID_SIZE"},
    {0x1055, "PAGE_INVALID_XOBJECT"}, {0x1056, "PAGE_OUT_OF_RANGE"}, {0x1057, "REAL_OUT_OF_RANGE"},
    {0x1058, "STREAM_EOF"}, {0x1059, "STREAM_READLN_CONTINUE"}, {0x105B, "STRING_OUT_OF_RANGE"},
    {0x105C, "THIS_FUNC_WAS_SKIPPED"}, {0x105D, "TTF_CANNOT_EMBEDDING_FONT"}, {0x105E, "TTF_INVALID_CMAP"},
    {0x105F, "TTF_INVALID_FOMAT"}, {0x1060, "TTF_MISSING_TABLE"}, {0x1061, "UNSUPPORTED_FONT_TYPE"},
    {0x1062, "UNSUPPORTED_FUNC"}, {0x1063, "UNSUPPORTED_JPEG_FORMAT"}, {0x1064, "UNSUPPORTED_TYPE1_FONT"},
    {0x1065, "XREF_COUNT_ERR"}, {0x1066, "ZLIB_ERROR"}, {0x1067, "INVALID_PAGE_INDEX"},
    {0x1068, "INVALID_URI"}, {0x1069, "PAGE_LAYOUT_OUT_OF_RANGE"}, {0x1070, "PAGE_MODE_OUT_OF_RANGE"},
    {0x1071, "PAGE_NUM_STYLE_OUT_OF_RANGE"}, {0x1072, "ANNOT_INVALID_ICON"}, {0x1073, "ANNOT_INVALID_BORDER_STYLE"},
    {0x1074, "PAGE_INVALID_DIRECTION"}, {0x1075, "INVALID_FONT"}, {0x1076, "PAGE_INSUFFICIENT_SPACE"},
    {0x1077, "PAGE_INVALID_DISPLAY_TIME"}, {0x1078, "PAGE_INVALID_TRANSITION_TIME"},
    {0x1079, "INVALID_PAGE_SLIDESHOW_TYPE"}, {0x1080, "EXT_GSTATE_OUT_OF_RANGE"}, {0x1081, "INVALID_EXT_GSTATE"},
    {0x1082, "EXT_GSTATE_READ_ONLY"}, {0x1083, "INVALID_U3D_DATA"}, {0x1084, "INVALID_SHADING"},
    {0x1085, "INVALID_BIT_PER_FLAG"}, {0x1086, "INVALID_BIT_PER_COORDINATE"},
};
// clang-format on
static_assert(sizeof kErrorNames / sizeof kErrorNames[0] == 108, "the library's 108 error codes");

// The first error the handler recorded since the last raise.
HPDF_STATUS g_pending = 0;

// OpenGL's pixel format values, which JIX_PdfConvertImage compares with an image's vector_format.
constexpr int kGlColorIndex = 0x1900, kGlRgb = 0x1907, kGlRgba = 0x1908, kGlLuminance = 0x1909,
              kGlLuminanceAlpha = 0x190A;

// A block of the given purpose, freed with it however the function ends.
class Block {
 public:
  // A request for zero bytes still allocates one, so an image without pixels gets a valid pointer.
  // The zero fill matters for the transparency mask, where only the bits of hidden pixels are set
  // later.
  Block(size_t bytes, const char *purpose) : purpose_(purpose) {
    p_ = static_cast<UCHAR *>(JIX_MemAllocErrstate(bytes ? bytes : 1, purpose, MSG_LONGJMP, nullptr));
    std::memset(p_, 0, bytes ? bytes : 1);
  }
  ~Block() { JIX_MemFree(p_, purpose_, MSG_RET); }
  // A copy would free the same memory twice, so each block has exactly one owner.
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
  UCHAR *get() const { return p_; }

 private:
  UCHAR *p_;
  const char *purpose_;
};

}  // namespace

// Turns an error kept by JIX_PdfErrorHandler into a message that leaves by a long jump; does
// nothing when no error is pending.
void pdf_raise_pending() {
  if (!g_pending) return;
  const HPDF_STATUS code = g_pending;
  // Cleared before the message, because MSG_LONGJMP does not come back here and a code left behind
  // would be raised again after some later, successful call.
  g_pending = 0;
  JIX_Message(JIX_M_PDF_GENERIC, MSG_LONGJMP, JIX_PdfErrorName(code));
}

}  // namespace jix

using namespace jix;

extern "C" {

// The result is a string constant, also for a code that is not in the table, so callers neither
// free it nor test it for null.
const char *JIX_PdfErrorName(JIX_ULONG code) {
  for (const ErrorName &e : kErrorNames)
    if (e.code == code) return e.name;
  return "Unknown error";
}

// The library calls this in the middle of its own work, so the error is only noted here and raised
// later by pdf_raise_pending.
void JIX_PdfErrorHandler(HPDF_STATUS error, HPDF_STATUS, void *user_data) {
  // The library keeps refusing work on a document that is in an error state; the reset makes it
  // usable again. This needs the document itself to be registered as the user data.
  if (user_data) HPDF_ResetError(static_cast<HPDF_Doc>(user_data));
  // If 0x1017 is followed by 0x1025 before the next raise, FILE_OPEN_ERROR is the one reported.
  if (!g_pending) g_pending = error;
}

// Makes an image from four-byte pixels read back from the screen. The fourth byte is dropped and
// the rows are turned over, since the source starts with the bottom row and PDF image data with
// the top one. A negative width or height counts as zero.
HPDF_Image JIX_PdfLoadReadImage(HPDF_Doc doc, const UCHAR *pixels, int, int width, int height) {
  const size_t w = width > 0 ? static_cast<size_t>(width) : 0, h = height > 0 ? static_cast<size_t>(height) : 0;
  Block rgb(w * h * 3, "PDF converted image");
  for (size_t y = 0; y < h; ++y) {
    const UCHAR *src = pixels + y * w * 4;
    // With w = 2 and h = 3, source row 0 goes to byte 12, the last row of the output, and source
    // row 2 to byte 0.
    UCHAR *dst = rgb.get() + (h - 1 - y) * w * 3;
    for (size_t x = 0; x < w; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
  }
  return pdf_call([&] {
    return HPDF_LoadRawImageFromMem(doc, rgb.get(), static_cast<HPDF_UINT>(w), static_cast<HPDF_UINT>(h),
                                    HPDF_CS_DEVICE_RGB, 8);
  });
}

// Converts a cached picture to an 8-bit grey or RGB image, turned top row first, and hangs a
// one-bit mask on it when the format has alpha. Indexed pixels are looked up in the picture's own
// colour tables. An unknown format gives null before anything is allocated.
HPDF_Image JIX_PdfConvertImage(HPDF_Doc doc, const JIX_GR_IMAGE_CACHE *img) {
  const int format = img->vector_format;
  const bool grey = format == kGlLuminance || format == kGlLuminanceAlpha;
  const bool alpha = format == kGlRgba || format == kGlLuminanceAlpha;
  int in_bytes = 0;
  switch (format) {
    case kGlColorIndex:
    case kGlLuminance: in_bytes = 1; break;
    case kGlLuminanceAlpha: in_bytes = 2; break;
    case kGlRgb: in_bytes = 3; break;
    case kGlRgba: in_bytes = 4; break;
    default: return nullptr;
  }
  const size_t w = img->vector_columns > 0 ? static_cast<size_t>(img->vector_columns) : 0;
  const size_t h = img->vector_rows > 0 ? static_cast<size_t>(img->vector_rows) : 0;
  // Mask rows are padded to whole bytes: w = 10 needs 2 bytes a row, w = 16 also 2, w = 17 needs
  // 3.
  const size_t out_bytes = grey ? 1 : 3, mask_row = (w + 7) / 8;
  Block out(w * h * out_bytes, "PDF converted image");
  std::unique_ptr<Block> mask;
  if (alpha) mask = std::make_unique<Block>(mask_row * h, "PDF converted mask");
  const JIX_ULONG write_mask = static_cast<JIX_ULONG>(img->channel_mask);
  // One byte per channel to AND with the colour: red from the third byte of the mask, green from
  // the second, blue from the lowest. Any bit set in a byte keeps the whole channel, so 0x00FF00
  // leaves only green. Grey pictures are not filtered.
  const UCHAR keep[3] = {static_cast<UCHAR>((write_mask & 0xFF0000) ? 0xFF : 0),
                         static_cast<UCHAR>((write_mask & 0xFF00) ? 0xFF : 0),
                         static_cast<UCHAR>((write_mask & 0xFF) ? 0xFF : 0)};
  for (size_t y = 0; y < h; ++y) {
    const UCHAR *src = img->vector_pixels + y * w * static_cast<size_t>(in_bytes);
    // Used for both the colours and the mask, which have to be turned over alike to stay aligned.
    const size_t row = h - 1 - y;
    UCHAR *dst = out.get() + row * w * out_bytes;
    for (size_t x = 0; x < w; ++x) {
      const UCHAR *p = src + x * static_cast<size_t>(in_bytes);
      UCHAR a = 255;
      if (grey) {
        dst[x] = p[0];
        if (format == kGlLuminanceAlpha) a = p[1];
      } else {
        UCHAR rgb[3];
        if (format == kGlColorIndex) {
          rgb[0] = img->vector_red[p[0]];
          rgb[1] = img->vector_green[p[0]];
          rgb[2] = img->vector_blue[p[0]];
        } else {
          std::memcpy(rgb, p, 3);
          if (format == kGlRgba) a = p[3];
        }
        for (int k = 0; k < 3; ++k) dst[3 * x + static_cast<size_t>(k)] = rgb[k] & keep[k];
      }
      // A set bit hides the pixel, so alpha becomes all or nothing: 128 is hidden, 129 is painted.
      // Bits run from the high end of each byte; x = 10 sets 0x20 in the row's second byte.
      if (mask && a <= 128) mask->get()[row * mask_row + x / 8] |= static_cast<UCHAR>(0x80 >> (x % 8));
    }
  }
  HPDF_Image image = pdf_call([&] {
    return HPDF_LoadRawImageFromMem(doc, out.get(), static_cast<HPDF_UINT>(w), static_cast<HPDF_UINT>(h),
                                    grey ? HPDF_CS_DEVICE_GRAY : HPDF_CS_DEVICE_RGB, 8);
  });
  // The mask is a second image attached to the first. If it cannot be made, the picture is still
  // returned, fully opaque.
  if (image && mask) {
    HPDF_Image stencil = pdf_call([&] {
      // Loaded with the padded width so that the size the library works out from width and height
      // equals mask_row * h bytes.
      return HPDF_LoadRawImageFromMem(doc, mask->get(), static_cast<HPDF_UINT>(mask_row * 8),
                                      static_cast<HPDF_UINT>(h), HPDF_CS_DEVICE_GRAY, 1);
    });
    if (stencil) {
      // Puts the true width back over the padded one: for w = 10 the mask is loaded as 16 wide and
      // then declared as 10. PDF rows are padded to bytes anyway, so the data still fits.
      pdf_call([&] { return HPDF_Dict_AddNumber(stencil, "Width", static_cast<HPDF_INT32>(w)); });
      pdf_call([&] { return HPDF_Image_SetMaskImage(image, stencil); });
    }
  }
  return image;
}

// Appends one triangle to the buffer that JIX_PdfWriteShadedPolygons later paints and frees. The
// first call allocates the buffer, so a new one must have null data. Capacity and length count
// floats, not triangles or bytes.
void JIX_PdfAddShadedPolygon(JIX_PDF_SHADE_BUFFER *buf, float x1, float y1, float x2, float y2, float x3, float y3,
                             float r1, float g1, float b1, float r2, float g2, float b2, float r3, float g3,
                             float b3, int action, JIX_ERRSTATE *errstate) {
  constexpr int32_t kTriangle = 15, kFirst = 2048;
  if (!buf->data) {
    auto *data = static_cast<float *>(
        JIX_MemAllocErrstate(kFirst * sizeof(float), "shaded polygon buffer", action, errstate));
    if (!data) return;
    buf->data = data;
    buf->capacity = kFirst;
    buf->length = 0;
  } else if (buf->capacity < buf->length + kTriangle) {
    const int32_t capacity = buf->capacity * 2;
    auto *data = static_cast<float *>(JIX_MemReallocErrstate(
        buf->data, static_cast<size_t>(capacity) * sizeof(float), "shaded polygon buffer", action, errstate));
    if (!data) return;  // the buffer keeps what it had
    buf->data = data;
    buf->capacity = capacity;
  }
  // The order x, y, r, g, b for each corner is what the writer relies on when it steps through the
  // buffer five floats at a time.
  const float t[kTriangle] = {x1, y1, r1, g1, b1, x2, y2, r2, g2, b2, x3, y3, r3, g3, b3};
  std::memcpy(buf->data + buf->length, t, sizeof t);
  buf->length += kTriangle;
}

// Paints all the collected triangles as one mesh and empties the buffer. Corners are packed
// relative to their bounding box, and a matrix set just before painting stretches the result back
// to page coordinates.
void JIX_PdfWriteShadedPolygons(HPDF_Doc doc, HPDF_Page page, JIX_PDF_SHADE_BUFFER *buf, int action,
                                JIX_ERRSTATE *errstate) {
  if (!buf->data) return;
  // Runs on every return, early ones included, so the triangles are gone even when nothing was
  // painted and the next one added starts a new buffer.
  struct Reset {
    JIX_PDF_SHADE_BUFFER *buf;
    ~Reset() {
      JIX_MemFree(buf->data, "shaded polygon buffer", MSG_RET);
      buf->data = nullptr;
      buf->capacity = buf->length = 0;
    }
  } reset{buf};
  if (buf->length == 0) return;
  const int32_t n = buf->length / 5;
  float x0 = 1e37f, y0 = 1e37f, x1 = 1e-37f, y1 = 1e-37f;
  for (int32_t i = 0; i < n; ++i) {
    const float *v = buf->data + 5 * i;
    x0 = std::min(x0, v[0]);
    y0 = std::min(y0, v[1]);
    x1 = std::max(x1, v[0]);
    y1 = std::max(y1, v[1]);
  }
  const float dx = x1 - x0, dy = y1 - y0;
  // Triangles that all share one x or one y cover no area: nothing to paint.
  if (!(dx > 0) || !(dy > 0)) return;
  // Ten bytes a corner: one for the flag, three each for x and y, and one for each colour
  // component. The bit counts written into the dictionary below must agree with this.
  auto *packed = static_cast<UCHAR *>(
      JIX_MemAllocErrstate(static_cast<size_t>(n) * 10, "packed shaded polygon buffer", action, errstate));
  if (!packed) return;
  struct FreePacked {
    UCHAR *p;
    ~FreePacked() { JIX_MemFree(p, "packed shaded polygon buffer", MSG_RET); }
  } free_packed{packed};
  for (int32_t i = 0; i < n; ++i) {
    const float *v = buf->data + 5 * i;
    UCHAR *o = packed + 10 * i;
    // Scales the box to the full 24-bit range. With x0 = 100 and dx = 200, x = 150 gives 0.25 *
    // 16777215, cut to 4194303 and stored high byte first as 3F FF FF. dx and dy are divisors,
    // hence the test for zero extent above.
    const auto x = static_cast<uint32_t>((v[0] - x0) / dx * 16777215.0);
    const auto y = static_cast<uint32_t>((v[1] - y0) / dy * 16777215.0);
    // Flag 0 starts a new triangle, so no corner is shared with the triangle before.
    o[0] = 0;
    o[1] = static_cast<UCHAR>(x >> 16);
    o[2] = static_cast<UCHAR>(x >> 8);
    o[3] = static_cast<UCHAR>(x);
    o[4] = static_cast<UCHAR>(y >> 16);
    o[5] = static_cast<UCHAR>(y >> 8);
    o[6] = static_cast<UCHAR>(y);
    // Colours are expected from 0 to 1; the fraction is cut off, so 0.5 becomes 127.
    for (int k = 0; k < 3; ++k) o[7 + k] = static_cast<UCHAR>(static_cast<int>(255.0f * v[2 + k]));
  }
  // The shading: a stream object of the document.
  HPDF_Dict shading = pdf_call([&] { return HPDF_DictStream_New(doc->mmgr, doc->xref); });
  if (!shading) return;
  // Type 4 is the free-form triangle mesh, which blends the corner colours across each triangle.
  pdf_call([&] { return HPDF_Dict_AddNumber(shading, "ShadingType", 4); });
  pdf_call([&] { return HPDF_Dict_AddName(shading, "ColorSpace", "DeviceRGB"); });
  pdf_call([&] { return HPDF_Dict_AddNumber(shading, "BitsPerCoordinate", 24); });
  pdf_call([&] { return HPDF_Dict_AddNumber(shading, "BitsPerComponent", 8); });
  pdf_call([&] { return HPDF_Dict_AddNumber(shading, "BitsPerFlag", 8); });
  HPDF_Array decode = pdf_call([&] { return HPDF_Array_New(doc->mmgr); });
  if (!decode) return;
  pdf_call([&] { return HPDF_Dict_Add(shading, "Decode", decode); });
  // Five pairs of 0 and 1, for x, y and the three colours: the coordinates decode to the unit
  // square, not to page units.
  for (int i = 0; i < 5; ++i) {
    pdf_call([&] { return HPDF_Array_AddNumber(decode, 0); });
    pdf_call([&] { return HPDF_Array_AddNumber(decode, 1); });
  }
  // The mesh is compressed only when the document compresses its images.
  if (doc->compression_mode & HPDF_COMP_IMAGE) shading->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
  pdf_call([&] { return HPDF_Stream_Write(shading->stream, packed, static_cast<HPDF_UINT>(n) * 10); });
  // Entered in the page's resources under a name of its own.
  HPDF_Dict resources = static_cast<HPDF_Dict>(
      pdf_call([&] { return HPDF_Page_GetInheritableItem(page, "Resources", HPDF_OCLASS_DICT); }));
  if (!resources) return;
  auto shadings = static_cast<HPDF_Dict>(HPDF_Dict_GetItem(resources, "Shading", HPDF_OCLASS_DICT));
  // The first shading entered in these resources finds no such dictionary and creates it; later
  // ones join it.
  if (!shadings) {
    shadings = pdf_call([&] { return HPDF_Dict_New(doc->mmgr); });
    if (!shadings) return;
    pdf_call([&] { return HPDF_Dict_Add(resources, "Shading", shadings); });
  }
  char name[32];
  // Numbered by the entries already there: Sh1 in an empty dictionary, Sh3 after two. The names
  // stay distinct as long as no entry is removed.
  std::snprintf(name, sizeof name, "Sh%u", static_cast<unsigned>(shadings->list->count + 1));
  pdf_call([&] { return HPDF_Dict_Add(shadings, name, shading); });
  // The saved state keeps the matrix below from affecting whatever is drawn next; it must be
  // paired with the restore at the end.
  pdf_call([&] { return HPDF_Page_GSave(page); });
  // Maps the unit square onto the bounding box: the 0.25 of the example above becomes 0.25 * 200 +
  // 100 = 150 again.
  pdf_call([&] { return HPDF_Page_Concat(page, dx, 0, 0, dy, x0, y0); });
  auto *attr = static_cast<HPDF_PageAttr>(page->attr);
  char op[48];
  std::snprintf(op, sizeof op, "/%s sh\012", name);
  pdf_call([&] { return HPDF_Stream_WriteStr(attr->stream, op); });
  pdf_call([&] { return HPDF_Page_GRestore(page); });
}

// Chooses the encoding name to ask for along with a font. Null, for Symbol, means that the font's
// built-in encoding applies; a missing font name is treated as Latin text.
const char *JIX_PdfFontEncoding(HPDF_Doc doc, const char *font_name) {
  if (!font_name) return "WinAnsiEncoding";
  if (std::strcmp(font_name, "Symbol") == 0) return nullptr;
  for (const char *prefix : {"MS-Mincyo", "MS-PMincyo", "MS-Gothic", "MS-PGothic"}) {
    // Only the start of the name is compared, so styled variants such as a name with ",Bold" after
    // it match too.
    if (std::strncmp(font_name, prefix, std::strlen(prefix)) != 0) continue;
    constexpr const char *kJapanese = "90msp-RKSJ-H";
    // The Japanese encodings have to be registered once for each document, and a failed lookup
    // shows that this has not happened yet.
    if (doc && !HPDF_GetEncoder(doc, kJapanese)) {
      // The failed lookup is expected here, so its error is wiped from the document and from the
      // pending code; otherwise it would be raised as a real failure later.
      HPDF_ResetError(doc);
      g_pending = 0;
      HPDF_UseJPEncodings(doc);
    }
    return kJapanese;
  }
  return "WinAnsiEncoding";
}

// Measures text in a standard font for a size of 1, so the caller scales by the font size. The
// name must match the table exactly, in capitals. Returns 0 with extent untouched for other fonts,
// and 1 otherwise; extent needs room for eight floats.
int JIX_PdfStdFontMetrics(const char *name, const char *text, int length, float *extent) {
  if (!name) return 0;
  const StdFont *font = nullptr;
  for (const StdFont &f : kStdFonts)
    if (std::strcmp(f.name, name) == 0) font = &f;
  if (!font) return 0;
  extent[0] = font->ascent / 1000.0f;
  extent[1] = font->descent / 1000.0f;
  extent[3] = font->bbox[0] / 1000.0f;
  extent[4] = font->bbox[0] / 1000.0f;
  extent[6] = font->bbox[3] / 1000.0f;
  extent[7] = font->bbox[1] / 1000.0f;
  // Without text the ascent and descent are still reported, but the width is zero.
  if (length <= 0 || !text) {
    extent[2] = extent[4] = extent[5] = extent[6] = extent[7] = 0.0f;
    return 1;
  }
  long sum = 0;
  int pos = 0;
  // The walker moves pos on and returns a negative value at the end of the text. A character
  // missing from the font's table adds no width.
  for (int c; (c = JIX_tt_WalkString(nullptr, text, length, &pos)) >= 0;)
    for (const JIX_PDF_CHAR_WIDTH *w = font->widths; w->unicode != 0xFFFF; ++w)
      if (w->unicode == c) {
        sum += w->width;
        break;
      }
  // Two characters of width 600 add up to 1200 and give 1.2.
  extent[2] = extent[5] = static_cast<float>(sum / 1000.0);
  return 1;
}

}  // extern "C"
