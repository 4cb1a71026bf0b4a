// The printer context of the print server's default destination: its
// paper from the server (or the destination's options), pages drawn with
// cairo into a PDF document held in memory, and the document sent as one
// job or written to a file when it ends.
#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "dgdevices/printer/print_handles.hpp"
#include "dgdevices/printer/gr_wp.hpp"
#include "files/replace_file.hpp"

// Frees the names and values as well as the array. The count must match the array, which is why
// both change together in set.
JIX_PRINTER_SETTINGS::~JIX_PRINTER_SETTINGS() { cupsFreeOptions(num_options, options); }

// Returns null when the option is absent. The pointer belongs to the option list, so it must not
// be kept across a set of the same name or past the life of the settings.
const char *JIX_PRINTER_SETTINGS::get(const char *name) const { return cupsGetOption(name, num_options, options); }

// cupsAddOption replaces the value of a name that is already there, so a name occurs once. It may
// also move the array, which is why it gets the address of options and its return value becomes
// the new count.
void JIX_PRINTER_SETTINGS::set(const char *name, const char *value) {
  num_options = cupsAddOption(name, value, num_options, &options);
}

// In IPP, 4 is landscape and 5 is reverse landscape. Both are treated the same here, and an absent
// option counts as portrait.
bool JIX_PRINTER_SETTINGS::landscape() const {
  const char *o = get("orientation-requested");
  return o && (std::strcmp(o, "4") == 0 || std::strcmp(o, "5") == 0);
}

namespace jix {
namespace {

// The size of a printer pixel in PDF points, of which there are 72 to the inch. start_page scales
// by it, so that the drawing methods can work in printer pixels.
constexpr double kPointsPerPixel = 72.0 / JIX_PRINTER_DPI;
constexpr const char *kFallbackMedia = "na_letter_8.5x11in";

using Surface = CairoSurfacePtr;

// The paper of a media name: the server's description when it has one,
// else the standard size of the name with no margins.
bool media_by_name(cups_dest_t *dest, cups_dinfo_t *info, const char *name, cups_size_t *size) {
  // Only this path can yield margins. It needs the destination's info, so a caller that passes
  // null goes straight to the standard sizes.
  if (info && cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest, info, name, CUPS_MEDIA_FLAGS_DEFAULT, size))
    return true;
  // The name may be in any of three spellings, tried in turn: the PWG self-describing name, the
  // older IPP name and the PPD name. An unknown name leaves *size untouched.
  pwg_media_t *m = pwgMediaForPWG(name);
  if (!m) m = pwgMediaForLegacy(name);
  if (!m) m = pwgMediaForPPD(name);
  if (!m) return false;
  *size = cups_size_t{};
  // The PWG name is stored whichever spelling was given, so that reset can compare two papers by
  // name.
  std::snprintf(size->media, sizeof size->media, "%s", m->pwg);
  // Both structures hold hundredths of millimetres, so no conversion is needed: US letter is 21590
  // by 27940.
  size->width = m->width;
  size->length = m->length;
  return true;
}

// Colours hold red in the low byte, then green, then blue: 0x0000FF is pure red and 0xFF0000 pure
// blue.
void set_color(cairo_t *cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, (rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0);
}

// Colours as cairo's native-endian ARGB words, opaque.
uint32_t argb(uint32_t rgb) { return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

// A cairo image of colours (rows from the top).
Surface image_surface(const uint32_t *colors, int width, int height) {
  // The caller must supply width * height colours. A size that cairo refuses gives an error
  // surface rather than null, hence the status check.
  Surface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  // cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards.
  // Without the latter it could go on using what it had cached of the image.
  cairo_surface_flush(s.get());
  unsigned char *data = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < height; ++y) {
    // The target advances by cairo's stride in bytes, the source by width in colours. The casts
    // keep the products out of int arithmetic.
    auto *row = reinterpret_cast<uint32_t *>(data + static_cast<std::ptrdiff_t>(y) * stride);
    const uint32_t *src = colors + static_cast<std::ptrdiff_t>(y) * width;
    for (int x = 0; x < width; ++x) row[x] = argb(src[x]);
  }
  cairo_surface_mark_dirty(s.get());
  return s;
}

// Holds one destination and at most one open document. Calls nest as start_document, start_page,
// drawing, end_page, end_document. Drawing outside a page is ignored or returns false, while the
// current position and the clip are remembered whether or not a page is open.
class CupsContext final : public JIX_PRINTER_CONTEXT {
 public:
  CupsContext(CupsDestPtr dest, CupsInfoPtr info) : dest_(std::move(dest)), info_(std::move(info)) {}

  // Nothing is stored until every check has passed, so a false return leaves the paper, the
  // orientation and the job options as they were.
  bool reset(const JIX_PRINTER_SETTINGS *settings) override {
    cups_size_t size{};
    const char *media = settings ? settings->get("media") : nullptr;
    if (media) {
      if (!media_by_name(dest_.get(), info_.get(), media, &size)) return false;
    } else if (!default_media(&size)) {
      return false;
    }
    const bool landscape = settings && settings->landscape();
    // An open page keeps its paper: only the job's options may change.
    if (page_open_ && (landscape != landscape_ || std::strcmp(size.media, size_.media) != 0 ||
                       size.width != size_.width || size.length != size_.length))
      return false;
    // A change made between pages of an open document takes effect at the next start_page, which
    // sets the page size again.
    size_ = size;
    landscape_ = landscape;
    // Null settings choose the default paper in portrait but keep the job options of an earlier
    // reset. Otherwise the options are replaced as a whole, as copies that do not depend on the
    // caller's settings. The orientation is left out because the PDF pages themselves are already
    // made wide or tall.
    if (settings) {
      options_.clear();
      for (int i = 0; i < settings->num_options; ++i)
        if (std::strcmp(settings->options[i].name, "orientation-requested") != 0)
          options_.emplace_back(settings->options[i].name, settings->options[i].value);
    }
    return true;
  }

  const char *media_name() const { return size_.media; }

  // Lengths are in hundredths of millimetres, 2540 to the inch. US letter without margins is 8.5
  // inches wide, so width_px is 8.5 * JIX_PRINTER_DPI, cut to a whole number.
  JIX_PRINTER_CAPS caps() const override {
    // The printable area in hundredths of millimetres, turned with the page.
    double w = size_.width - size_.left - size_.right;
    double h = size_.length - size_.top - size_.bottom;
    if (landscape_) std::swap(w, h);
    JIX_PRINTER_CAPS c;
    c.width_px = static_cast<int32_t>(w / 2540.0 * JIX_PRINTER_DPI);
    c.height_px = static_cast<int32_t>(h / 2540.0 * JIX_PRINTER_DPI);
    // Turned, the paper's bottom margin lies at the left of the page and its left margin at the
    // top. start_page makes the same choice, and the two must agree or the reported offsets would
    // not match where drawing lands.
    c.offset_x_px = static_cast<int32_t>((landscape_ ? size_.bottom : size_.left) / 2540.0 * JIX_PRINTER_DPI);
    c.offset_y_px = static_cast<int32_t>((landscape_ ? size_.left : size_.top) / 2540.0 * JIX_PRINTER_DPI);
    // Computed from the truncated pixel counts rather than from the paper, so that pixels and
    // millimetres describe the same area.
    c.width_mm = c.width_px * 25.4 / JIX_PRINTER_DPI;
    c.height_mm = c.height_px * 25.4 / JIX_PRINTER_DPI;
    return c;
  }

  // Only one document can be open at a time. An empty or null file means that the document goes to
  // the print server when it ends.
  bool start_document(const char *name, const char *file) override {
    if (surface_) return false;
    pdf_.clear();
    document_name_ = name && *name ? name : JIX_PRINTER_DOCUMENT_NAME;
    file_ = file ? file : "";
    // cairo hands the PDF to collect with this object as its closure, so the context must stay at
    // the same address while the surface exists.
    Surface s(cairo_pdf_surface_create_for_stream(collect, this, page_width_pt(), page_height_pt()));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return false;
    // Moved into the member only after the status check, so a surface that could not be made does
    // not count as an open document.
    surface_ = std::move(s);
    cr_.reset(cairo_create(surface_.get()));
    return cairo_status(cr_.get()) == CAIRO_STATUS_SUCCESS;
  }

  // The document is closed whatever the outcome: after a failure the context has no surface, and
  // start_document can be called again.
  bool end_document() override {
    if (!surface_) return false;
    // The drawing context goes first. Finishing the surface then writes the rest of the PDF
    // through collect, so pdf_ is complete only after this call and must not be taken earlier.
    cr_.reset();
    cairo_surface_finish(surface_.get());
    // Read before the surface is released. An error during any page shows up here, and a document
    // that failed is neither sent nor written.
    const bool made = cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS;
    surface_.reset();
    page_open_ = false;
    std::string pdf = std::move(pdf_);
    pdf_.clear();
    if (!made) return false;
    return file_.empty() ? submit(pdf) : write_file(pdf);
  }

  bool start_page() override {
    if (!cr_ || page_open_) return false;
    // The size must be set before anything is drawn on the page, as cairo applies it to the
    // current page.
    cairo_pdf_surface_set_size(surface_.get(), page_width_pt(), page_height_pt());
    // The matrix outlives a page, so it is built anew. Without this the offset and scale would
    // pile up from page to page.
    cairo_identity_matrix(cr_.get());
    // Printer pixels from the printable area's corner; integer positions
    // are pixel centres.
    double left = size_.left, top = size_.top;
    if (landscape_) {
      left = size_.bottom;
      top = size_.left;
    }
    // The margins are converted to points because this shift comes before the scale. After the
    // scale the units are printer pixels, so the 0.5 that follows is half a pixel.
    cairo_translate(cr_.get(), left * 72.0 / 2540.0, top * 72.0 / 2540.0);
    cairo_scale(cr_.get(), kPointsPerPixel, kPointsPerPixel);
    cairo_translate(cr_.get(), 0.5, 0.5);
    // These hold for polyline and line_to. The methods that choose other line settings save and
    // restore the state around them.
    cairo_set_line_cap(cr_.get(), CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr_.get(), CAIRO_LINE_JOIN_ROUND);
    page_open_ = true;
    // Comes after the matrix is set, because the clip rectangle is in printer pixels. A clip set
    // before the page was opened takes effect here.
    apply_clip();
    return true;
  }

  bool end_page() override {
    if (!cr_ || !page_open_) return false;
    // Clears only cairo's clip. The rectangle in clip_ stays and is applied again to the next
    // page.
    cairo_reset_clip(cr_.get());
    cairo_show_page(cr_.get());
    page_open_ = false;
    return cairo_status(cr_.get()) == CAIRO_STATUS_SUCCESS;
  }

  void polyline(const JIX_PRINTER_POINT *p, int n, uint32_t rgb, int width) override {
    if (!drawing() || n < 2) return;
    cairo_t *cr = cr_.get();
    cairo_new_path(cr);
    cairo_move_to(cr, p[0].x, p[0].y);
    for (int i = 1; i < n; ++i) cairo_line_to(cr, p[i].x, p[i].y);
    stroke(rgb, width);
  }

  // Only remembers the position. line_to draws from it, and it is kept here rather than in cairo's
  // path, since the other drawing methods start new paths.
  void move_to(JIX_PRINTER_POINT p) override { at_ = p; }

  void line_to(JIX_PRINTER_POINT p, uint32_t rgb, int width) override {
    if (drawing()) {
      cairo_new_path(cr_.get());
      cairo_move_to(cr_.get(), at_.x, at_.y);
      cairo_line_to(cr_.get(), p.x, p.y);
      stroke(rgb, width);
    }
    // The position advances even when nothing was drawn, so a run of calls stays connected.
    at_ = p;
  }

  void set_pixel(JIX_PRINTER_POINT p, uint32_t rgb) override {
    if (!drawing()) return;
    cairo_new_path(cr_.get());
    // Integer positions are pixel centres, so the square from p - 0.5 to p + 0.5 covers exactly
    // one pixel.
    cairo_rectangle(cr_.get(), p.x - 0.5, p.y - 0.5, 1, 1);
    set_color(cr_.get(), rgb);
    cairo_fill(cr_.get());
  }

  bool fill_polygon(const JIX_PRINTER_POINT *p, int n, const JIX_PRINTER_BRUSH &brush) override {
    if (!drawing() || n < 3) return false;
    cairo_t *cr = cr_.get();
    cairo_save(cr);
    cairo_new_path(cr);
    // Pixel corners, so that a polygon covers the pixels its edges enclose.
    cairo_translate(cr, -0.5, -0.5);
    cairo_move_to(cr, p[0].x, p[0].y);
    for (int i = 1; i < n; ++i) cairo_line_to(cr, p[i].x, p[i].y);
    cairo_close_path(cr);
    // Parts that the outline encloses twice stay empty, as in the middle of a five-pointed star
    // drawn in one stroke.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    if (brush.pattern.empty()) {
      set_color(cr, brush.rgb);
    } else {
      // One pattern cell covers one printer pixel. The source is set under the page's matrix, so
      // the tiles are counted from the corner of the printable area and not from the polygon, and
      // neighbouring polygons with the same pattern join without a seam.
      Surface tile = image_surface(brush.pattern.data(), brush.width, brush.height);
      if (!tile) {
        cairo_restore(cr);
        return false;
      }
      CairoPatternPtr pattern(cairo_pattern_create_for_surface(tile.get()));
      cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
      // Keeps the cells as hard-edged blocks instead of blending neighbours. stretch_image does
      // the same for enlarged pixels.
      cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_NEAREST);
      cairo_set_source(cr, pattern.get());
    }
    cairo_fill(cr);
    cairo_restore(cr);
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  }

  bool stretch_image(const JIX_PRINTER_IMAGE &image, int left, int top, int w, int h) override {
    // Also protects the divisions below, which would fail on an image of no width or height.
    if (!drawing() || image.width <= 0 || image.height <= 0 || w <= 0 || h <= 0) return false;
    Surface s = image_surface(image.pixels.data(), image.width, image.height);
    if (!s) return false;
    cairo_t *cr = cr_.get();
    cairo_save(cr);
    cairo_new_path(cr);
    // The half pixel moves the image's corner from a pixel centre to that pixel's corner, so the
    // image covers pixels left to left + w - 1.
    cairo_translate(cr, left - 0.5, top - 0.5);
    // The image ends where its pixels end: no clip of its own, which the
    // PDF surface writes rounded to whole points and which then cut a
    // strip of up to a point off the images of a banded picture.
    cairo_scale(cr, static_cast<double>(w) / image.width, static_cast<double>(h) / image.height);
    cairo_set_source_surface(cr, s.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  }

  double text_width(const JIX_PRINTER_FONT &font, const std::string &text) override {
    // Measured on a scratch surface when no page is open.
    Surface scratch;
    CairoPtr own;
    cairo_t *cr = cr_.get();
    if (!cr) {
      scratch.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
      own.reset(cairo_create(scratch.get()));
      cr = own.get();
    }
    cairo_save(cr);
    // With the page's offset and scale out of the way, the result is in the units of font.height,
    // printer pixels, on the page and on the scratch surface alike.
    cairo_identity_matrix(cr);
    select_font(cr, font);
    cairo_text_extents_t e{};
    cairo_text_extents(cr, text.c_str(), &e);
    cairo_restore(cr);
    // The advance, not the width of the ink, so leading and trailing spaces count.
    return e.x_advance;
  }

  void text(const JIX_PRINTER_FONT &font, int x, int y, const std::string &text, uint32_t rgb) override {
    if (!drawing()) return;
    cairo_t *cr = cr_.get();
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_translate(cr, -0.5, -0.5);
    select_font(cr, font);
    set_color(cr, rgb);
    // cairo puts the start of the baseline at this point, so y is the baseline and not the top of
    // the text.
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
  }

  // The rectangle is copied, so the caller's need not outlive the call. Null removes the clip.
  void set_clip(const JIX_PRINTER_RECT *clip) override {
    if (!clip) {
      clip_.reset();
    } else {
      clip_ = std::make_unique<JIX_PRINTER_RECT>(*clip);
    }
    apply_clip();
  }

  void stroke(const JIX_PRINTER_POINT *p, int n, const JIX_PRINTER_PEN &pen) override {
    if (!drawing() || n < 2) return;
    cairo_t *cr = cr_.get();
    // The dashes, caps and width of this pen are undone by the restore, so later lines do not
    // inherit them.
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, p[0].x, p[0].y);
    for (int i = 1; i < n; ++i) cairo_line_to(cr, p[i].x, p[i].y);
    set_color(cr, pen.rgb);
    // Lines are at least one printer pixel wide. Width and dash lengths are both in printer
    // pixels.
    cairo_set_line_width(cr, pen.width < 1 ? 1 : pen.width);
    cairo_set_line_cap(cr, pen.square_caps ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, pen.square_caps ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
    // cairo refuses a pattern whose lengths are all 0 (nothing is drawn).
    double total = 0;
    for (double d : pen.dashes) total += d;
    if (!pen.dashes.empty() && total > 0)
      cairo_set_dash(cr, pen.dashes.data(), static_cast<int>(pen.dashes.size()), 0);
    cairo_stroke(cr);
    cairo_restore(cr);
  }

  bool fill_ellipse(const JIX_PRINTER_RECT &box, const JIX_PRINTER_BRUSH &brush) override {
    const double w = box.right - box.left, h = box.bottom - box.top;
    if (!drawing() || w <= 0 || h <= 0) return false;
    cairo_t *cr = cr_.get();
    cairo_save(cr);
    cairo_new_path(cr);
    // A unit circle is moved and stretched to fit the box. A box from (10, 0) to (30, 10) gives
    // the centre (19.5, 4.5) and radii of 10 and 5.
    cairo_translate(cr, box.left - 0.5 + w / 2, box.top - 0.5 + h / 2);
    cairo_scale(cr, w / 2, h / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // cairo's path is not part of the saved state, so the ellipse survives this restore and is
    // filled below under the page's own matrix.
    cairo_restore(cr);
    cairo_save(cr);
    set_color(cr, brush.rgb);
    cairo_fill(cr);
    cairo_restore(cr);
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  }

  void text_matrix(const JIX_PRINTER_FONT &font, double x, double y, const double m[4], const std::string &text,
                   uint32_t rgb) override {
    if (!drawing()) return;
    cairo_t *cr = cr_.get();
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_translate(cr, x - 0.5, y - 0.5);
    cairo_matrix_t turn;
    // The order is cairo's: m[0] and m[1] are where the x axis goes, m[2] and m[3] where the y
    // axis goes. With {0, -1, 1, 0} the text runs up the page.
    cairo_matrix_init(&turn, m[0], m[1], m[2], m[3], 0, 0);
    // A matrix that flattens the text to a line draws nothing.
    if (cairo_matrix_invert(&turn) != CAIRO_STATUS_SUCCESS) {
      cairo_restore(cr);
      return;
    }
    // The successful inversion above overwrote the matrix, so it is set again. The test comes
    // first because applying a matrix without an inverse would put the cairo context into an error
    // state, which it keeps.
    cairo_matrix_init(&turn, m[0], m[1], m[2], m[3], 0, 0);
    cairo_transform(cr, &turn);
    select_font(cr, font);
    set_color(cr, rgb);
    cairo_move_to(cr, 0, 0);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
  }

 private:
  CupsDestPtr dest_;
  CupsInfoPtr info_;
  std::vector<std::pair<std::string, std::string>> options_;  // of the job
  cups_size_t size_{};
  bool landscape_ = false;
  Surface surface_;
  CairoPtr cr_;
  bool page_open_ = false;
  std::string pdf_;
  std::string file_;
  JIX_PRINTER_POINT at_{0, 0};
  std::string document_name_;
  std::unique_ptr<JIX_PRINTER_RECT> clip_;

  // A context alone is not enough: cr_ exists from start_document on, but the page's matrix and
  // clip are set by start_page.
  bool drawing() const { return cr_ && page_open_; }

  // The clip rectangle on the page's matrix (integer positions are pixel
  // centres, so the pixels' own edges are half a pixel out).
  void apply_clip() {
    if (!cr_) return;
    cairo_reset_clip(cr_.get());
    if (!clip_) return;
    cairo_new_path(cr_.get());
    cairo_rectangle(cr_.get(), clip_->left - 0.5, clip_->top - 0.5, clip_->right - clip_->left,
                    clip_->bottom - clip_->top);
    cairo_clip(cr_.get());
  }

  // US letter gives 21590 * 72 / 2540 = 612 by 792 points, and 792 by 612 when turned.
  double page_width_pt() const { return (landscape_ ? size_.length : size_.width) * 72.0 / 2540.0; }
  double page_height_pt() const { return (landscape_ ? size_.width : size_.length) * 72.0 / 2540.0; }

  // Strokes and uses up cairo's current path, so the caller must have built it just before.
  void stroke(uint32_t rgb, int width) {
    set_color(cr_.get(), rgb);
    cairo_set_line_width(cr_.get(), width < 1 ? 1 : width);
    cairo_stroke(cr_.get());
  }

  // cairo's simple font interface knows two weights, so numeric weights are split at 600. A height
  // of zero or less becomes 1, since a size of 0 cannot be drawn with.
  static void select_font(cairo_t *cr, const JIX_PRINTER_FONT &font) {
    cairo_select_font_face(cr, font.face.empty() ? "sans-serif" : font.face.c_str(),
                           font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           font.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, font.height > 0 ? font.height : 1);
  }

  // Called by cairo many times, with consecutive pieces of the PDF, up to and during
  // cairo_surface_finish.
  static cairo_status_t collect(void *closure, const unsigned char *data, unsigned int length) {
    static_cast<CupsContext *>(closure)->pdf_.append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
  }

  // The destination's default paper: the server's, else its media option,
  // else US letter.
  bool default_media(cups_size_t *size) {
    if (info_ &&
        cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest_.get(), info_.get(), CUPS_MEDIA_FLAGS_DEFAULT, size))
      return true;
    const char *media = cupsGetOption("media", dest_->num_options, dest_->options);
    if (media && media_by_name(dest_.get(), info_.get(), media, size)) return true;
    // The null info skips the server, so the fallback has the full standard size and no margins.
    return media_by_name(dest_.get(), nullptr, kFallbackMedia, size);
  }

  // Written beside the file it replaces, put in its place once whole.
  bool write_file(const std::string &pdf) const {
    jix::ReplacingFile f;
    // The chain stops at the first failure, so commit runs only after the whole document was
    // written.
    return f.open(file_.c_str()) >= 0 && f.write(pdf.data(), pdf.size()) && f.commit();
  }

  bool submit(const std::string &pdf) {
    // The context may have been made while the server gave no description. It is asked again here,
    // and the answer is kept for later jobs.
    if (!info_) info_.reset(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest_.get()));
    if (!info_) return false;
    cups_option_t *opts = nullptr;
    int n = 0;
    for (const auto &[name, value] : options_) n = cupsAddOption(name.c_str(), value.c_str(), n, &opts);
    int job = 0;
    const ipp_status_t created =
        cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest_.get(), info_.get(), &job, document_name_.c_str(), n, opts);
    // Done before the result is looked at, so the list is freed on failure too.
    cupsFreeOptions(n, opts);
    // The statuses up to OK_CONFLICTING are successes in which the server may have ignored or
    // replaced some options. The job number is checked as well, since the calls below need it.
    if (created > IPP_STATUS_OK_CONFLICTING || job <= 0) return false;
    if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest_.get(), info_.get(), job, document_name_.c_str(),
                              CUPS_FORMAT_PDF, 0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
      // The job already exists on the server. Without the cancel it would remain there with no
      // document.
      cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest_.get(), job);
      return false;
    }
    const bool written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data(), pdf.size()) == HTTP_STATUS_CONTINUE;
    // Called even after a failed write, because it ends the request on the shared connection and
    // reads the server's reply. Hence the two results are combined only afterwards.
    const bool finished = cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest_.get(), info_.get()) <=
                          IPP_STATUS_OK_CONFLICTING;
    return written && finished;
  }
};

}  // namespace

// Returns null without touching *settings or *names when there is no default destination or no
// usable paper.
JIX_PRINTER_CONTEXT_PTR printer_default_context(std::unique_ptr<JIX_PRINTER_SETTINGS> *settings,
                                                std::unique_ptr<JIX_PRINTER_NAMES> *names) {
  CupsDestPtr dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
  if (!dest) return nullptr;
  CupsInfoPtr info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
  auto s = std::make_unique<JIX_PRINTER_SETTINGS>();
  auto nm = std::make_unique<JIX_PRINTER_NAMES>();
  nm->name = dest->name ? dest->name : "";
  nm->instance = dest->instance ? dest->instance : "";
  // Only these options are taken over. They must be read before dest is moved into the context
  // below.
  for (const char *key : {"media", "orientation-requested", "copies", "print-quality", "print-color-mode"})
    if (const char *v = cupsGetOption(key, dest->num_options, dest->options)) s->set(key, v);
  auto ctx = std::make_unique<CupsContext>(std::move(dest), std::move(info));
  // The device starts in portrait whatever the destination's orientation.
  JIX_PRINTER_SETTINGS portrait;
  // The orientation is left out of this copy only. The settings handed to the caller still hold
  // it, and it takes effect when they are passed to reset.
  for (int i = 0; i < s->num_options; ++i)
    if (std::strcmp(s->options[i].name, "orientation-requested") != 0)
      portrait.set(s->options[i].name, s->options[i].value);
  if (!ctx->reset(&portrait)) return nullptr;
  // The settings name the paper the context found.
  if (!s->get("media")) s->set("media", ctx->media_name());
  *settings = std::move(s);
  *names = std::move(nm);
  return ctx;
}

// An empty name means the default destination. Unlike printer_default_context, this one follows
// the orientation in the settings. Null settings give the default paper, portrait and no job
// options.
JIX_PRINTER_CONTEXT_PTR printer_destination_context(const std::string &name, const JIX_PRINTER_SETTINGS *settings) {
  CupsDestPtr dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.empty() ? nullptr : name.c_str(), nullptr));
  if (!dest) return nullptr;
  CupsInfoPtr info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
  auto ctx = std::make_unique<CupsContext>(std::move(dest), std::move(info));
  if (!ctx->reset(settings)) return nullptr;
  return ctx;
}

}  // namespace jix
