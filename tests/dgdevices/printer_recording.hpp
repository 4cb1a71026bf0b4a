// A printer context that records what it is asked to do, one line per
// call, for the tests of the printer device, the metafile player and the
// PRINTER driver.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dgdevices/printer/gr_wp.hpp"

namespace jixtest {

// Turns calls on a printer context into plain text lines that a test can compare. The test owns a
// ContextLog and the context holds only a reference to it, so the log must outlive the context.
// Control runs the other way through the same log: its flags and page size are read at the time of
// each call, so a test can change them midway. The small formatters fix the spelling of points,
// colours and numbers on which expected lines depend.
inline std::string at_point(JIX_PRINTER_POINT p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// The pieces appended in turn (g++ 12 at -O3 misreads literal + string in
// loops as overlapping copies).
template <class... T> std::string cat(const T &...parts) {
  // The comma fold appends from left to right. Numbers must come in as text: s += 65 would append
  // the character 'A'.
  std::string s;
  ((s += parts), ...);
  return s;
}

// Pads to six digits, so 0xFF gives "0000FF".
inline std::string hex(uint32_t rgb) {
  char b[16];
  std::snprintf(b, sizeof b, "%06X", rgb);
  return b;
}

// What a recording context has been asked to do, one line per call.
struct ContextLog {
  std::vector<std::string> calls;
  std::vector<JIX_PRINTER_BRUSH> brushes;
  std::vector<JIX_PRINTER_IMAGE> images;
  int resets = 0;
  // The page and fill flags make a call return false after its line is recorded; fail_reset
  // returns before any line is written.
  bool fail_end_page = false, fail_start_page = false, fail_reset = false, fail_fill = false;
  bool stretch = true;
  int width_px = 4800, height_px = 6000;  // 8 x 10 inches
  // Empties the recordings only: the reset count, the failure flags and the page size stay as they
  // are.
  void clear() {
    calls.clear();
    brushes.clear();
    images.clear();
  }
  // The calls that draw, without documents and pages.
  std::vector<std::string> drawing() const {
    std::vector<std::string> out;
    // The words are looked for anywhere in a line, quoted text included; reset and clip lines are
    // kept.
    for (const std::string &c : calls)
      if (c.find("document") == std::string::npos && c.find("page") == std::string::npos) out.push_back(c);
    return out;
  }
};

class RecordingContext final : public JIX_PRINTER_CONTEXT {
 public:
  explicit RecordingContext(ContextLog &log) : log_(log) {}
  JIX_PRINTER_CAPS caps() const override {
    JIX_PRINTER_CAPS c;
    // Landscape swaps the sides: 4800 x 6000 becomes 6000 x 4800.
    c.width_px = landscape_ ? log_.height_px : log_.width_px;
    c.height_px = landscape_ ? log_.width_px : log_.height_px;
    // The resolution is 600 pixels per inch, so 4800 pixels are 203.2 mm.
    c.width_mm = c.width_px * 25.4 / 600;
    c.height_mm = c.height_px * 25.4 / 600;
    c.stretch_images = log_.stretch;
    return c;
  }
  bool reset(const JIX_PRINTER_SETTINGS *settings) override {
    ++log_.resets;
    // A failed reset is counted but keeps the previous orientation.
    if (log_.fail_reset) return false;
    // Null settings mean portrait.
    landscape_ = settings && settings->landscape();
    log_.calls.push_back(cat("reset ", landscape_ ? "landscape" : "portrait"));
    return true;
  }
  bool start_document(const char *name, const char *file) override {
    // A null file adds nothing, not even the space; appending a null pointer to a string would be
    // undefined.
    log_.calls.push_back(cat("start_document ", name, file ? " " : "", file ? file : ""));
    return true;
  }
  bool end_document() override {
    log_.calls.push_back("end_document");
    return true;
  }
  bool start_page() override {
    log_.calls.push_back("start_page");
    return !log_.fail_start_page;
  }
  bool end_page() override {
    log_.calls.push_back("end_page");
    return !log_.fail_end_page;
  }
  void polyline(const JIX_PRINTER_POINT *p, int n, uint32_t rgb, int width) override {
    std::string s = "polyline";
    for (int i = 0; i < n; ++i) s += cat(" ", at_point(p[i]));
    // Two points give, for example, "polyline 0,0 10,5 cFF0000 w3".
    log_.calls.push_back(cat(s, " c", hex(rgb), " w", std::to_string(width)));
  }
  void move_to(JIX_PRINTER_POINT p) override { log_.calls.push_back(cat("move ", at_point(p))); }
  void line_to(JIX_PRINTER_POINT p, uint32_t, int) override { log_.calls.push_back(cat("line ", at_point(p))); }
  void set_pixel(JIX_PRINTER_POINT p, uint32_t rgb) override {
    log_.calls.push_back(cat("pixel ", at_point(p), " c", hex(rgb)));
  }
  bool fill_polygon(const JIX_PRINTER_POINT *p, int n, const JIX_PRINTER_BRUSH &brush) override {
    std::string s = "fill";
    for (int i = 0; i < n; ++i) s += cat(" ", at_point(p[i]));
    log_.calls.push_back(brush.pattern.empty() ? cat(s, " c", hex(brush.rgb)) : cat(s, " pattern"));
    // Kept even when the fill is told to fail, so brushes and "fill" lines stay in step; the line
    // itself says only "pattern" for a patterned brush.
    log_.brushes.push_back(brush);
    return !log_.fail_fill;
  }
  bool stretch_image(const JIX_PRINTER_IMAGE &image, int left, int top, int w, int h) override {
    log_.calls.push_back(cat("image ", std::to_string(left), ",", std::to_string(top), " ", std::to_string(w), "x",
                             std::to_string(h)));
    log_.images.push_back(image);
    return true;
  }
  // Every character is 10 printer pixels wide.
  double text_width(const JIX_PRINTER_FONT &, const std::string &text) override { return 10.0 * text.size(); }
  void text(const JIX_PRINTER_FONT &, int x, int y, const std::string &text, uint32_t) override {
    log_.calls.push_back(cat("text ", std::to_string(x), ",", std::to_string(y), " '", text, "'"));
  }
  void set_clip(const JIX_PRINTER_RECT *clip) override {
    log_.calls.push_back(clip ? cat("clip ", rect(*clip)) : std::string("clip none"));
  }
  void stroke(const JIX_PRINTER_POINT *p, int n, const JIX_PRINTER_PEN &pen) override {
    std::string s = "stroke";
    for (int i = 0; i < n; ++i) s += cat(" ", at_point(p[i]));
    s += cat(" c", hex(pen.rgb), " w", number(pen.width), pen.square_caps ? " square" : "");
    // A solid pen leaves this part out; dashes of 3 and 1.5 add " dashes 3 1.5".
    if (!pen.dashes.empty()) {
      s += " dashes";
      for (double d : pen.dashes) s += cat(" ", number(d));
    }
    log_.calls.push_back(s);
  }
  bool fill_ellipse(const JIX_PRINTER_RECT &box, const JIX_PRINTER_BRUSH &brush) override {
    // Unlike polygons, ellipses neither store their brush nor heed fail_fill.
    log_.calls.push_back(cat("ellipse ", rect(box), " c", hex(brush.rgb)));
    return true;
  }
  void text_matrix(const JIX_PRINTER_FONT &font, double x, double y, const double m[4], const std::string &text,
                   uint32_t rgb) override {
    // Starts with "text " as the plain call does; the font and the bracketed matrix after the
    // string tell the two apart.
    log_.calls.push_back(cat("text ", number(x), ",", number(y), " '", text, "' ", font.face, " ",
                             number(font.height), " w", std::to_string(font.weight), font.italic ? " italic" : "",
                             " [", number(m[0]), " ", number(m[1]), " ", number(m[2]), " ", number(m[3]), "] c",
                             hex(rgb)));
  }
  static std::string number(double v) {
    char b[32];
    // Six significant digits without trailing zeros: 2.0 gives "2" and 1234567 gives
    // "1.23457e+06".
    std::snprintf(b, sizeof b, "%g", v);
    return b;
  }
  static std::string rect(const JIX_PRINTER_RECT &r) {
    return cat(std::to_string(r.left), ",", std::to_string(r.top), "-", std::to_string(r.right), ",",
               std::to_string(r.bottom));
  }

 private:
  ContextLog &log_;
  // Belongs to the context, not the log, so a new context on the same log starts in portrait.
  bool landscape_ = false;
};

}  // namespace jixtest
