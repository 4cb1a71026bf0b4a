// The PDF writer of vector output: the steps of the primitive walk as page
// operations of libharu. Shaded triangles are gathered into runs, each run
// one free-form triangle-mesh shading; images go through the PDF support's
// conversion. The calls' results are not looked at here: the document's
// error handler records what fails, and the PDF destination raises it once
// the drawing has returned.
#include "ograph/render/mesa/vector/mesa_vector_pdf.hpp"

#include <cmath>
#include <cstring>
#include <string>

#include "dgdevices/fonts/tt_lookup.hpp"
#include "ograph/dest/pdf/gpdf_support.hpp"
#include "ograph/render/mesa/vector/mesa_vector_ps.hpp"
#include "ograph/render/mesa/vector/mesa_vector_walk.hpp"

namespace jix {

constexpr HPDF_STATUS kInvalidFontName = 0x102F;
constexpr HPDF_STATUS kCannotEmbed = 0x105D;

namespace {

using Rgb = VectorRgb;
constexpr int kMaxTextChars = 249;

// The unit vector from a to b (zero for a segment of no length).
void unit_vector(const float *a, const float *b, float &ux, float &uy) {
  const float dx = b[0] - a[0], dy = b[1] - a[1], len = std::sqrt(dx * dx + dy * dy);
  ux = len > 0 ? dx / len : 0.0f;
  uy = len > 0 ? dy / len : 0.0f;
}

class PdfOut {
 public:
  PdfOut(JIX_DS_CONTEXT *ctx, HPDF_Doc doc, HPDF_Page page, int action, JIX_ERRSTATE *errstate)
      : ctx_(ctx), doc_(doc), page_(page), action_(action), errstate_(errstate) {}
  ~PdfOut() {
    if (shade_.data) JIX_MemFree(shade_.data, "shaded polygon buffer", MSG_RET);
  }
  PdfOut(const PdfOut &) = delete;
  PdfOut &operator=(const PdfOut &) = delete;

  VectorWalkState st;

  bool ok() const { return true; }
  bool begin() {
    float x = static_cast<float>(ctx_->vector.x_resolution * 72 / 2540);
    float y = static_cast<float>(ctx_->vector.y_resolution * 72 / 2540);
    if (std::fabs(x - 1) < 0.001f) x = 1;
    if (std::fabs(y - 1) < 0.001f) y = 1;
    if (x != 1 || y != 1) HPDF_Page_Concat(page_, x, 0, 0, y, 0, 0);
    return true;
  }
  bool color(const Rgb &c) {
    HPDF_Page_SetRGBFill(page_, c.r, c.g, c.b);
    HPDF_Page_SetRGBStroke(page_, c.r, c.g, c.b);
    return true;
  }

  bool view_begin(int x0, int y0, int x1, int y1) {
    HPDF_Page_GSave(page_);
    rect_path(x0, y0, x1, y1);
    HPDF_Page_Clip(page_);
    HPDF_Page_EndPath(page_);
    return true;
  }
  bool view_end() {
    HPDF_Page_GRestore(page_);
    return true;
  }
  bool erase(int x0, int y0, int x1, int y1) {
    rect_path(x0, y0, x1, y1);
    HPDF_Page_Fill(page_);
    return true;
  }
  bool point(float x, float y, float radius) {
    HPDF_Page_Circle(page_, x, y, radius);
    HPDF_Page_Fill(page_);
    return true;
  }

  bool line_width(float w) {
    HPDF_Page_SetLineWidth(page_, w);
    return true;
  }
  bool dash_solid() {
    HPDF_Page_SetDash(page_, nullptr, 0, 0);
    return true;
  }
  bool dash(const DashArray &d) {
    // The library takes at most 8 entries; a pattern of 16 bits has no more.
    HPDF_UINT16 runs[8] = {};
    HPDF_UINT n = 0;
    for (int r : d.runs)
      if (n < 8) runs[n++] = static_cast<HPDF_UINT16>(r);
    HPDF_Page_SetDash(page_, runs, n, static_cast<HPDF_UINT>(d.phase));
    return true;
  }
  // The ends of a line are drawn out by half its width, as square caps.
  bool line_begin(const float *a, const float *b) {
    float ux, uy;
    unit_vector(a, b, ux, uy);
    const float h = half_width();
    HPDF_Page_MoveTo(page_, a[0] - ux * h, a[1] - uy * h);
    return true;
  }
  bool line_to(const float *b) {
    HPDF_Page_LineTo(page_, b[0], b[1]);
    return true;
  }
  bool shade_step(float x, float y, const Rgb &c) {
    HPDF_Page_LineTo(page_, x, y);
    HPDF_Page_Stroke(page_);
    color(c);
    HPDF_Page_MoveTo(page_, x, y);
    return true;
  }
  bool color_break(const float *a, const Rgb &c) {
    HPDF_Page_Stroke(page_);
    color(c);
    HPDF_Page_MoveTo(page_, a[0], a[1]);
    return true;
  }
  bool line_end(const float *a, const float *b) {
    float ux, uy;
    unit_vector(a, b, ux, uy);
    if (ux != 0 || uy != 0) {
      const float h = half_width();
      HPDF_Page_LineTo(page_, b[0] + ux * h, b[1] + uy * h);
    }
    HPDF_Page_Stroke(page_);
    return true;
  }

  // Every triangle joins the run of shaded triangles; an unshaded one takes
  // its third corner's colour at all three corners.
  bool triangle(const float *const p[3], const FeedbackColor c[3], bool shaded) {
    const FeedbackColor &k0 = shaded ? c[0] : c[2], &k1 = shaded ? c[1] : c[2];
    JIX_PdfAddShadedPolygon(&shade_, p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1], k0.r, k0.g, k0.b, k1.r,
                            k1.g, k1.b, c[2].r, c[2].g, c[2].b, action_, errstate_);
    return true;
  }
  bool polygon_run_end() {
    JIX_PdfWriteShadedPolygons(doc_, page_, &shade_, action_, errstate_);
    st.current = Rgb{};
    st.width = 0;
    return true;
  }

  bool font(const std::string &name) {
    font_ = JIX_MesaPdfFont(doc_, name.c_str());
    HPDF_Page_SetFontAndSize(page_, font_, st.font_scale * st.font_size);
    return true;
  }
  bool text_piece(const char *chars, int32_t length, float X, float Y, float a, float b, float c, float d,
                  bool transformed) {
    const std::string text(chars, static_cast<size_t>(std::min<int32_t>(length, kMaxTextChars)));
    HPDF_Page_BeginText(page_);
    if (transformed) HPDF_Page_SetTextMatrix(page_, a, b, c, d, 0, 0);
    HPDF_Page_TextOut(page_, X, Y, text.c_str());
    HPDF_Page_EndText(page_);
    return true;
  }

  bool image(const JIX_GR_IMAGE_CACHE &img, const float *vx) {
    if (HPDF_Image image = JIX_PdfConvertImage(doc_, &img))
      HPDF_Page_DrawImage(page_, image, vx[0], vx[1], img.vector_width, img.vector_height);
    return true;
  }

 private:
  float half_width() const { return st.width > 0 ? st.width / 2 : 0.0f; }
  void rect_path(int x0, int y0, int x1, int y1) {
    HPDF_Page_MoveTo(page_, static_cast<float>(x0), static_cast<float>(y0));
    HPDF_Page_LineTo(page_, static_cast<float>(x1), static_cast<float>(y0));
    HPDF_Page_LineTo(page_, static_cast<float>(x1), static_cast<float>(y1));
    HPDF_Page_LineTo(page_, static_cast<float>(x0), static_cast<float>(y1));
    HPDF_Page_ClosePath(page_);
  }

  JIX_DS_CONTEXT *ctx_;
  HPDF_Doc doc_;
  HPDF_Page page_;
  int action_;
  JIX_ERRSTATE *errstate_;
  JIX_PDF_SHADE_BUFFER shade_{};
  HPDF_Font font_ = nullptr;
};

bool is_collection(const std::string &path) {
  return path.find(".ttc") != std::string::npos || path.find(".TTC") != std::string::npos;
}

// The name under which a TrueType file's font is (or now is) in the
// document; empty with the document's error set when the file fails.
std::string load_truetype(HPDF_Doc doc, const std::string &path, uint32_t index, bool embed) {
  const bool ttc = is_collection(path);
  std::string name;
  if (HPDF_Stream stream = HPDF_FileReader_New(doc->mmgr, path.c_str())) {
    HPDF_FontDef def = ttc ? HPDF_TTFontDef_Load2(doc->mmgr, stream, index, HPDF_FALSE)
                           : HPDF_TTFontDef_Load(doc->mmgr, stream, HPDF_FALSE);
    if (def) {
      if (HPDF_Doc_FindFontDef(doc, def->base_font)) name = def->base_font;
      HPDF_FontDef_Free(def);
    }
  }
  if (name.empty() && HPDF_GetError(doc) == HPDF_OK) {
    const HPDF_BOOL e = embed ? HPDF_TRUE : HPDF_FALSE;
    const char *loaded = ttc ? HPDF_LoadTTFontFromFile2(doc, path.c_str(), index, e)
                             : HPDF_LoadTTFontFromFile(doc, path.c_str(), e);
    if (loaded) name = loaded;
  }
  return name;
}

}  // namespace

int write_pdf_primitives(JIX_DS_CONTEXT *ctx, const JIX_FEEDBACK_KEY *keys, int32_t count, int action,
                         JIX_ERRSTATE *errstate) {
  auto doc = static_cast<HPDF_Doc>(ctx->vector.pdf);
  HPDF_Page page = doc ? HPDF_GetCurrentPage(doc) : nullptr;
  PdfOut out(ctx, doc, page, action, errstate);
  FeedbackWalk<PdfOut> walk(ctx, out, errstate);
  if (!walk.palette()) return 0;
  if (page) walk.run(keys, count);
  return 1;
}

}  // namespace jix

extern "C" {

HPDF_Font JIX_MesaPdfFont(HPDF_Doc doc, const char *font_name) {
  // Errors are polled from here until the handler is back.
  HPDF_SetErrorHandler(doc, nullptr);
  char ps[81];
  JIX_MesaPSFontName(font_name, ps);
  HPDF_Font font = HPDF_GetFont(doc, ps, JIX_PdfFontEncoding(doc, ps));
  if (!font && HPDF_GetError(doc) == jix::kInvalidFontName) {
    HPDF_ResetError(doc);
    char path[1025] = {};
    uint32_t index = 0;
    if (JIX_ttLocateFontFile(font_name, path, sizeof path, &index)) {
      std::string name = jix::load_truetype(doc, path, index, true);
      const HPDF_STATUS error = HPDF_GetError(doc);
      if (error == jix::kCannotEmbed) {
        HPDF_ResetError(doc);
        JIX_Message(JIX_M_PDF_CANTEMBED, MSG_INFO | MSG_ATTR_QUIET, font_name);
        name = jix::load_truetype(doc, path, index, false);
      } else if (error != HPDF_OK) {
        HPDF_ResetError(doc);
        JIX_Message(JIX_M_PDF_GENERIC, MSG_RET, JIX_PdfErrorName(error));
        name.clear();
      }
      if (!name.empty()) font = HPDF_GetFont(doc, name.c_str(), JIX_PdfFontEncoding(doc, name.c_str()));
    }
  }
  HPDF_ResetError(doc);
  HPDF_SetErrorHandler(doc, JIX_PdfErrorHandler);
  if (!font) font = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
  return font;
}

}  // extern "C"
