// Playing a metafile of the writer's own records onto a printer context
// (see gr_wmf_emf.hpp): a walker over the records that keeps the metafile's
// object table, its selected pen, brush and font, text colour, world
// transform and clip rectangle, and the saved states of SAVEDC.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dgdevices/metafile/gr_wmf_emf.hpp"
#include "dgdevices/printer/gr_wp.hpp"

namespace jix::emf {
namespace {

// Widths and dashes stay in logical units here; Player::pen turns them into printer pixels at
// drawing time, so a pen made before a window extent change is drawn at the scale in force when it
// is used.
struct Pen {
  bool null = false;
  double width = 1;
  Color color = 0;
  bool square = false;
  std::vector<double> dashes;  // logical units; empty: solid
};
// The defaults are the white brush: Brush{} is what select() gives for stock handle 0 and what a
// fresh State starts with. A null brush makes poly() and box() leave out the fill.
struct Brush {
  bool null = false;
  Color color = 0xFFFFFF;
  JIX_PRINTER_BRUSH pattern;  // with a pattern, its colours
};
struct Font {
  double height = 12;
  int weight = 400;
  int italic = 0;
  std::string face;
};
// One entry of the object table. kind tells which of the three members holds the definition; the
// other two keep their defaults and are not read by select().
struct Definition {
  enum { kPen, kBrush, kFont } kind;
  Pen pen;
  Brush brush;
  Font font;
};

// What SAVEDC keeps and RESTOREDC gives back.
struct State {
  Pen pen;
  Brush brush;
  Font font;
  Color text_color = 0;
  // The identity until a record sets it. Entries 0 to 3 are the linear part and 4 and 5 the shift,
  // in the order to_device() multiplies them.
  float xform[6] = {1, 0, 0, 1, 0, 0};
  // In printer pixels, mapped when the clip record was played, so a later change of transform or
  // extent does not move it. No value means no clipping.
  std::optional<JIX_PRINTER_RECT> clip;
  // The current position, also in printer pixels: a line after a transform change still starts
  // where the earlier move or line ended.
  JIX_PRINTER_POINT at{0, 0};
};

// The little-endian fields of one record.
class Fields {
 public:
  // Borrows the bytes without copying them, so the buffer must outlive this object. The readers
  // below do not check their offsets; has() must have covered the field first.
  Fields(const uint8_t *p, size_t n) : p_(p), n_(n) {}
  // The first test keeps n_ - at from wrapping below zero, and no sum is formed that could
  // overflow. With 100 bytes, at 96 and bytes 8, the second test compares 8 with 4 and fails.
  bool has(size_t at, size_t bytes) const { return at <= n_ && bytes <= n_ - at; }
  uint32_t u32(size_t at) const {
    uint32_t v = 0;
    // Built byte by byte from the highest down, so neither the host's byte order nor the alignment
    // of the field matters.
    for (int i = 3; i >= 0; --i) v = v << 8 | p_[at + static_cast<size_t>(i)];
    return v;
  }
  int32_t i32(size_t at) const { return static_cast<int32_t>(u32(at)); }
  // The two bytes are joined as an int and then narrowed, which gives the sign back: FF FF becomes
  // -1, where u16 gives 65535.
  int16_t i16(size_t at) const { return static_cast<int16_t>(p_[at] | p_[at + 1] << 8); }
  uint16_t u16(size_t at) const { return static_cast<uint16_t>(p_[at] | p_[at + 1] << 8); }
  float f32(size_t at) const {
    const uint32_t b = u32(at);
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
  }
  const uint8_t *data() const { return p_; }
  size_t size() const { return n_; }

 private:
  const uint8_t *p_;
  size_t n_;
};

// Drops the top byte, which is not part of the three colour components: 0x020000FF becomes
// 0x0000FF.
uint32_t printer_color(Color c) { return c & 0xFFFFFFu; }

// The pixels of the bitmap whose header is at info and whose rows are at
// bits, cut to the source rectangle (x, y from the bitmap's lower left for
// rows bottom up, as the records count them); false when the fields do not
// describe a bitmap inside the record.
bool decode_dib(const Fields &f, uint32_t info, uint32_t info_size, uint32_t bits, uint32_t bits_size, int32_t sx,
                int32_t sy, int32_t sw, int32_t sh, JIX_PRINTER_IMAGE *out) {
  // Bounds both blocks before anything in them is read. From here on, offsets below info_size and
  // bits_size need no further check against the record.
  if (info_size < 40 || !f.has(info, info_size) || !f.has(bits, bits_size)) return false;
  const int32_t w = f.i32(info + 4), h_signed = f.i32(info + 8);
  const uint16_t depth = f.u16(info + 14);
  // INT32_MIN is refused because its absolute value does not fit an int32_t, and the next line
  // takes that value. A negative height is otherwise valid and means rows stored top down.
  if (w <= 0 || h_signed == 0 || h_signed == INT32_MIN || (depth != 8 && depth != 24 && depth != 32)) return false;
  const int32_t h = std::abs(h_signed);
  const size_t row = dib_row_bytes(w, depth);
  // Dividing instead of multiplying h by row keeps a large height from overflowing the test.
  if (static_cast<size_t>(h) > bits_size / row) return false;
  uint32_t colours = f.u32(info + 32);
  // A count of zero stands for the full table of an 8-bit bitmap. Such a table needs info_size to
  // be at least 40 + 4 * 256 = 1064, which the check on the colour count enforces.
  if (depth == 8 && colours == 0) colours = 256;
  if (depth != 8) colours = 0;
  if (colours > 256 || (info_size - 40) / 4 < colours) return false;
  // Written as sx > w - sw rather than sx + sw > w, since the sum could overflow. If sw exceeds w,
  // the right side is negative and sx, already known not to be, fails the test. This also bounds
  // the pixel allocation by the bitmap's own size.
  if (sx < 0 || sy < 0 || sw <= 0 || sh <= 0 || sx > w - sw || sy > h - sh) return false;
  out->width = sw;
  out->height = sh;
  out->pixels.assign(static_cast<size_t>(sw) * static_cast<size_t>(sh), 0);
  const bool bottom_up = h_signed > 0;
  for (int32_t y = 0; y < sh; ++y) {
    // Row y of the picture from its top.
    const int32_t from_bottom = sy + (sh - 1 - y);
    // With h = 10, sy = 2 and sh = 4, the top output row y = 0 has from_bottom = 5: stored row 5
    // when rows run bottom up, row 10 - 1 - 5 = 4 when they run top down. The output itself is top
    // down in both cases.
    const int32_t stored = bottom_up ? from_bottom : h - 1 - from_bottom;
    const uint8_t *r = f.data() + bits + static_cast<size_t>(stored) * row;
    for (int32_t x = 0; x < sw; ++x) {
      uint8_t b, g, red;
      if (depth == 8) {
        // An index past the colour table is pulled back to the last entry. With 16 colours, pixel
        // value 200 reads entry 15 instead of bytes behind the table.
        const uint8_t index = std::min<uint32_t>(r[sx + x], colours ? colours - 1 : 0);
        const size_t at = info + 40 + 4u * index;
        b = f.data()[at];
        g = f.data()[at + 1];
        red = f.data()[at + 2];
      } else {
        const uint8_t *px = r + static_cast<size_t>(sx + x) * (depth / 8);
        b = px[0];
        g = px[1];
        red = px[2];
      }
      // Stored bytes come blue first, but the printer image wants red in the lowest byte: red
      // 0x12, green 0x34, blue 0x56 gives 0x563412.
      out->pixels[static_cast<size_t>(y) * static_cast<size_t>(sw) + static_cast<size_t>(x)] =
          static_cast<uint32_t>(red) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
    }
  }
  return true;
}

// Holds the printer context by reference, so the context must outlive the player. Records must
// arrive in file order, since most of them only change the state that later drawing records read.
class Player {
 public:
  Player(JIX_PRINTER_CONTEXT &dc, const JIX_PRINTER_RECT &out, int32_t ext_w, int32_t ext_h)
      : dc_(dc), out_(out), ext_w_(ext_w), ext_h_(ext_h) {
    // Gives a valid scale from the picture's bounds at once, so records that draw before any
    // window extent record are already mapped onto the output rectangle.
    scale();
  }

  // One record; false when its fields run past its end.
  bool record(uint32_t type, const Fields &f) {
    // Field offsets count from the start of the record, whose first 8 bytes are its type and size;
    // hence the checks from offset 8. Returning false makes play() stop, while a record that is
    // sound but has nothing to draw returns true.
    switch (type) {
      case kSetWindowExtEx:
        if (!f.has(8, 8)) return false;
        ext_w_ = f.i32(8);
        ext_h_ = f.i32(12);
        // The scale is derived from the extents and must be recomputed with them. Clip and current
        // position are already in printer pixels and stay put.
        scale();
        return true;
      case kCreatePen:
        if (!f.has(8, 20)) return false;
        {
          Definition d{Definition::kPen, {}, {}, {}};
          const uint32_t style = f.u32(12);
          d.pen.null = (style & 0xF) == kPenNull;
          // A width of 0 or less becomes one logical unit, so the pen still leaves a mark after
          // scaling.
          d.pen.width = std::max(1, f.i32(16));
          d.pen.color = f.u32(24);
          // Assigning replaces a definition already stored under the same handle. A pen selected
          // earlier is not affected, because select() copies it into the state.
          objects_[f.u32(8)] = d;
        }
        return true;
      case kExtCreatePen:
        if (!f.has(8, 44)) return false;
        {
          Definition d{Definition::kPen, {}, {}, {}};
          const uint32_t style = f.u32(28);
          d.pen.null = (style & 0xF) == kPenNull;
          d.pen.square = (style & 0xF00) == kPenEndcapSquare;
          d.pen.width = std::max(1, f.i32(32));
          d.pen.color = f.u32(40);
          const uint32_t n = f.u32(48);
          // The 44 bytes checked above end at offset 52, so the subtraction cannot wrap. Without
          // this bound a large count would read dashes past the record.
          if (n > (f.size() - 52) / 4) return false;
          // Dash lengths are taken for the user style alone; other styles leave the list empty and
          // so draw solid.
          if ((style & 0xF) == kPenUserStyle)
            for (uint32_t i = 0; i < n; ++i) d.pen.dashes.push_back(f.u32(52 + 4 * i));
          objects_[f.u32(8)] = d;
        }
        return true;
      case kCreateBrushIndirect:
        if (!f.has(8, 16)) return false;
        {
          Definition d{Definition::kBrush, {}, {}, {}};
          d.brush.null = f.u32(12) == 1;  // a hollow brush
          d.brush.color = f.u32(16);
          objects_[f.u32(8)] = d;
        }
        return true;
      case kCreateDIBPatternBrushPt:
        if (!f.has(8, 24)) return false;
        {
          Definition d{Definition::kBrush, {}, {}, {}};
          JIX_PRINTER_IMAGE image;
          const uint32_t info = f.u32(16), info_size = f.u32(20), bits = f.u32(24), bits_size = f.u32(28);
          // Width and height are read here, ahead of decode_dib and its own checks, because the
          // whole bitmap is asked for as the source rectangle.
          if (!f.has(info, 12)) return false;
          const int32_t w = f.i32(info + 4), h = std::abs(f.i32(info + 8));
          if (!decode_dib(f, info, info_size, bits, bits_size, 0, 0, w, h, &image)) return false;
          d.brush.pattern.width = image.width;
          d.brush.pattern.height = image.height;
          d.brush.pattern.pattern = std::move(image.pixels);
          objects_[f.u32(8)] = d;
        }
        return true;
      case kExtCreateFontIndirectW:
        // The face name is 32 units of 16 bits from offset 40, ending at 104, which is exactly 8 +
        // 24 + 8 + 64.
        if (!f.has(8, 24 + 8 + 64)) return false;
        {
          Definition d{Definition::kFont, {}, {}, {}};
          // Height may be given with either sign; only its size is kept.
          d.font.height = std::abs(f.i32(12));
          d.font.weight = f.i32(28);
          d.font.italic = f.data()[32] ? 1 : 0;
          for (size_t i = 0; i < 32; ++i) {
            const uint16_t c = f.u16(40 + 2 * i);
            // The name ends at its first zero or after 32 units, so a name that fills the field
            // needs no terminator.
            if (!c) break;
            d.font.face += static_cast<char>(c < 0x80 ? c : '?');
          }
          objects_[f.u32(8)] = d;
        }
        return true;
      case kDeleteObject:
        if (!f.has(8, 4)) return false;
        // The state holds copies, so deleting a selected object leaves the pen, brush or font in
        // use as it was. An unknown handle is ignored.
        objects_.erase(f.u32(8));
        return true;
      case kSelectObject:
        if (!f.has(8, 4)) return false;
        select(f.u32(8));
        return true;
      case kSetTextColor:
        if (!f.has(8, 4)) return false;
        state_.text_color = f.u32(8);
        return true;
      case kSetWorldTransform:
        if (!f.has(8, 24)) return false;
        for (int i = 0; i < 6; ++i) state_.xform[i] = f.f32(8 + 4 * static_cast<size_t>(i));
        return true;
      case kSaveDC: saved_.push_back(state_); return true;
      case kRestoreDC: {
        if (!f.has(8, 4)) return false;
        const int32_t n = f.i32(8);
        // Negative: that many states back; positive: the n-th state saved.
        const int64_t keep = n < 0 ? static_cast<int64_t>(saved_.size()) + n : static_cast<int64_t>(n) - 1;
        // With three states saved, -1 gives index 2, the latest, and +1 gives index 0, the first.
        // A number outside the stack changes nothing and does not stop playback.
        if (keep < 0 || keep >= static_cast<int64_t>(saved_.size())) return true;
        state_ = saved_[static_cast<size_t>(keep)];
        // Drops the restored state together with those saved after it, so a state can be restored
        // once. It must come after the copy above, which reads the entry being dropped.
        saved_.resize(static_cast<size_t>(keep));
        // The printer context keeps its own clip, so it has to be told the restored one; pen,
        // brush and transform are passed or applied with each drawing call instead.
        dc_.set_clip(state_.clip ? &*state_.clip : nullptr);
        return true;
      }
      case kIntersectClipRect: {
        if (!f.has(8, 16)) return false;
        JIX_PRINTER_RECT r = device_rect(f.i32(8), f.i32(12), f.i32(16), f.i32(20));
        if (state_.clip) {
          r.left = std::max(r.left, state_.clip->left);
          r.top = std::max(r.top, state_.clip->top);
          r.right = std::min(r.right, state_.clip->right);
          r.bottom = std::min(r.bottom, state_.clip->bottom);
        }
        // Two rectangles that do not meet give right < left. Raising right to left turns that into
        // an empty rectangle instead of an inverted one: 50..100 cut with 0..20 becomes 50..50.
        r.right = std::max(r.right, r.left);
        r.bottom = std::max(r.bottom, r.top);
        state_.clip = r;
        dc_.set_clip(&r);
        return true;
      }
      case kPolyline:
      case kPolygon:
      case kPolyline16:
      case kPolygon16: return poly(type, f);
      case kMoveToEx:
        if (!f.has(8, 8)) return false;
        state_.at = map(f.i32(8), f.i32(12));
        return true;
      case kLineTo: {
        if (!f.has(8, 8)) return false;
        const JIX_PRINTER_POINT p[2] = {state_.at, map(f.i32(8), f.i32(12))};
        // A null pen draws nothing, but the current position still moves to the end of the line
        // below.
        if (!state_.pen.null) dc_.stroke(p, 2, pen());
        state_.at = p[1];
        return true;
      }
      case kSetPixelV:
        if (!f.has(8, 12)) return false;
        dc_.set_pixel(map(f.i32(8), f.i32(12)), printer_color(f.u32(16)));
        return true;
      case kRectangle:
      case kEllipse:
        if (!f.has(8, 16)) return false;
        box(type, f.i32(8), f.i32(12), f.i32(16), f.i32(20));
        return true;
      case kStretchDIBits: return bitmap(f);
      case kExtTextOutW: return text(f);
      default:
        // Modes and colours the printer context has no use for.
        return true;
    }
  }

 private:
  JIX_PRINTER_CONTEXT &dc_;
  JIX_PRINTER_RECT out_;
  int32_t ext_w_, ext_h_;
  double sx_ = 1, sy_ = 1;
  std::map<uint32_t, Definition> objects_;
  State state_;
  std::vector<State> saved_;

  // Printer pixels per logical unit on each axis. An output 600 wide over an extent of 200 gives
  // 3. An extent of zero or less gives 1, which avoids dividing by zero and mirroring.
  void scale() {
    sx_ = ext_w_ > 0 ? static_cast<double>(out_.right - out_.left) / ext_w_ : 1;
    sy_ = ext_h_ > 0 ? static_cast<double>(out_.bottom - out_.top) / ext_h_ : 1;
  }

  // Logical units after the world transform, in printer pixels.
  void to_device(double x, double y, double *dx, double *dy) const {
    const float *m = state_.xform;
    const double lx = x * m[0] + y * m[2] + m[4], ly = x * m[1] + y * m[3] + m[5];
    *dx = out_.left + lx * sx_;
    *dy = out_.top + ly * sy_;
  }
  // Rounds to the nearest pixel rather than truncating, so edges shared by neighbouring shapes
  // land on the same pixel.
  JIX_PRINTER_POINT map(double x, double y) const {
    double dx, dy;
    to_device(x, y, &dx, &dy);
    return {static_cast<int32_t>(std::lround(dx)), static_cast<int32_t>(std::lround(dy))};
  }
  // Sorts the mapped corners, because a transform with a negative factor can swap them; callers
  // rely on left <= right and top <= bottom.
  JIX_PRINTER_RECT device_rect(int32_t l, int32_t t, int32_t r, int32_t b) const {
    const JIX_PRINTER_POINT a = map(l, t), z = map(r, b);
    return {std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)};
  }

  JIX_PRINTER_PEN pen() const {
    JIX_PRINTER_PEN p;
    p.rgb = printer_color(state_.pen.color);
    // A pen has one width for both directions, so the mean of the two scales is used: with scales
    // 3 and 1, a width of 2 becomes 4. Dashes take the same factor and keep their proportion to
    // the width.
    const double s = (sx_ + sy_) / 2;
    p.width = state_.pen.width * s;
    p.square_caps = state_.pen.square;
    for (double d : state_.pen.dashes) p.dashes.push_back(d * s);
    return p;
  }
  JIX_PRINTER_BRUSH brush() const {
    JIX_PRINTER_BRUSH b = state_.brush.pattern;
    b.rgb = printer_color(state_.brush.color);
    return b;
  }

  // Stock objects are told by the kStock bit and need no entry in the table. An unknown handle
  // leaves the present selection in place.
  void select(uint32_t handle) {
    if (handle & kStock) {
      switch (handle & ~kStock) {
        case 0:  // white brush
          state_.brush = Brush{};
          break;
        case 4:  // black brush
          state_.brush = Brush{false, 0, {}};
          break;
        case 5:  // hollow brush
          state_.brush = Brush{true, 0, {}};
          break;
        case 6:  // white pen
          state_.pen = Pen{false, 1, 0xFFFFFF, false, {}};
          break;
        case 7:  // black pen
          state_.pen = Pen{};
          break;
        case 8:  // null pen
          state_.pen = Pen{true, 1, 0, false, {}};
          break;
        default:  // the stock fonts
          if ((handle & ~kStock) >= 10) state_.font = Font{};
          break;
      }
      return;
    }
    auto it = objects_.find(handle);
    if (it == objects_.end()) return;
    switch (it->second.kind) {
      case Definition::kPen: state_.pen = it->second.pen; break;
      case Definition::kBrush: state_.brush = it->second.brush; break;
      case Definition::kFont: state_.font = it->second.font; break;
    }
  }

  bool poly(uint32_t type, const Fields &f) {
    // The points begin at offset 28, right behind the count, so this check also keeps the
    // subtraction below from wrapping.
    if (!f.has(24, 4)) return false;
    const uint32_t n = f.u32(24);
    const bool shorts = type == kPolyline16 || type == kPolygon16;
    const size_t each = shorts ? 4 : 8;
    // Tested before reserve(), so a count the record cannot hold neither allocates memory for
    // itself nor reads past the end.
    if (n > (f.size() - 28) / each) return false;
    std::vector<JIX_PRINTER_POINT> points;
    points.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
      const size_t at = 28 + each * i;
      points.push_back(shorts ? map(f.i16(at), f.i16(at + 2)) : map(f.i32(at), f.i32(at + 4)));
    }
    const bool closed = type == kPolygon || type == kPolygon16;
    // The fill goes first so that the outline lies on top of it. Fewer than three points enclose
    // no area.
    if (closed && !state_.brush.null && points.size() >= 3)
      dc_.fill_polygon(points.data(), static_cast<int>(points.size()), brush());
    if (!state_.pen.null && points.size() >= 2) {
      // The start is repeated after the fill, which takes the corners alone; the stroke needs it
      // to draw the closing edge.
      if (closed) points.push_back(points.front());
      dc_.stroke(points.data(), static_cast<int>(points.size()), pen());
    }
    return true;
  }

  // A rectangle or ellipse: without a pen its box reaches one pixel less
  // to the right and at the bottom.
  void box(uint32_t type, int32_t l, int32_t t, int32_t r, int32_t b) {
    if (state_.pen.null) {
      --r;
      --b;
    }
    const JIX_PRINTER_RECT d = device_rect(l, t, r, b);
    if (!state_.brush.null && d.right > d.left && d.bottom > d.top) {
      if (type == kEllipse) {
        dc_.fill_ellipse(d, brush());
      } else {
        const JIX_PRINTER_POINT corners[4] = {
            {d.left, d.top}, {d.right, d.top}, {d.right, d.bottom}, {d.left, d.bottom}};
        dc_.fill_polygon(corners, 4, brush());
      }
    }
    if (!state_.pen.null && type == kRectangle) {
      const JIX_PRINTER_POINT edge[5] = {
          {d.left, d.top}, {d.right, d.top}, {d.right, d.bottom}, {d.left, d.bottom}, {d.left, d.top}};
      dc_.stroke(edge, 5, pen());
    }
  }

  bool bitmap(const Fields &f) {
    if (!f.has(24, 56)) return false;
    const int32_t x = f.i32(24), y = f.i32(28), sx = f.i32(32), sy = f.i32(36), sw = f.i32(40), sh = f.i32(44);
    const int32_t w = f.i32(72), h = f.i32(76);
    // An empty target draws nothing and is no error, so it is accepted before the bitmap is
    // decoded.
    if (w <= 0 || h <= 0) return true;
    JIX_PRINTER_IMAGE image;
    if (!decode_dib(f, f.u32(48), f.u32(52), f.u32(56), f.u32(60), sx, sy, sw, sh, &image)) return false;
    const JIX_PRINTER_RECT d = device_rect(x, y, x + w, y + h);
    if (d.right > d.left && d.bottom > d.top)
      dc_.stretch_image(image, d.left, d.top, d.right - d.left, d.bottom - d.top);
    return true;
  }

  bool text(const Fields &f) {
    if (!f.has(36, 40)) return false;
    const int32_t x = f.i32(36), y = f.i32(40);
    const uint32_t n = f.u32(44), at = f.u32(48);
    // The first test bounds n before it is doubled, so the product cannot overflow even where
    // size_t has 32 bits.
    if (n > f.size() / 2 || !f.has(at, 2 * static_cast<size_t>(n))) return false;
    std::string utf8;
    for (uint32_t i = 0; i < n; ++i) {
      const uint16_t c = f.u16(at + 2 * i);
      if (c < 0x80) {
        utf8 += static_cast<char>(c);
      } else if (c < 0x800) {
        utf8 += static_cast<char>(0xC0 | c >> 6);
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        utf8 += static_cast<char>(0xE0 | c >> 12);
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    // An empty string would mark nothing, so the font and matrix are not set up for it.
    if (utf8.empty()) return true;
    double dx, dy;
    to_device(x, y, &dx, &dy);
    const float *m = state_.xform;
    // The linear part of the transform with the output scale folded in: entries that feed x take
    // sx_, those that feed y take sy_. The font height therefore stays in logical units; scaling
    // it here as well would enlarge the text twice. The shift is already in dx and dy.
    const double matrix[4] = {m[0] * sx_, m[1] * sy_, m[2] * sx_, m[3] * sy_};
    JIX_PRINTER_FONT font;
    font.face = state_.font.face;
    font.height = state_.font.height;
    font.weight = state_.font.weight;
    font.italic = state_.font.italic;
    dc_.text_matrix(font, dx, dy, matrix, utf8, printer_color(state_.text_color));
    return true;
  }
};

}  // namespace

// Returns false for a header it rejects, with nothing drawn, and also when a later record is
// malformed; what was drawn before that record stays on the context.
bool play(const std::vector<uint8_t> &bytes, JIX_PRINTER_CONTEXT &dc, const JIX_PRINTER_RECT &out) {
  const Fields whole(bytes.data(), bytes.size());
  if (!whole.has(0, 88) || whole.u32(0) != kHeader || whole.u32(40) != 0x464D4520u) return false;
  const uint32_t header_size = whole.u32(4);
  // A longer header is accepted and skipped by its own size, since the first record follows at
  // header_size.
  if (header_size < 88 || header_size % 4 || !whole.has(0, header_size)) return false;
  // The picture's logical size until a window extent is set: its bounds.
  Player player(dc, out, whole.i32(16) - whole.i32(8) + 1, whole.i32(20) - whole.i32(12) + 1);
  size_t at = header_size;
  bool ok = true;
  while (at < bytes.size()) {
    if (!whole.has(at, 8)) {
      ok = false;
      break;
    }
    const uint32_t type = whole.u32(at), size = whole.u32(at + 4);
    // The minimum of 8 guarantees that the walk moves forward; a size of 0 would loop forever on
    // the same record.
    if (size < 8 || size % 4 || !whole.has(at, size)) {
      ok = false;
      break;
    }
    if (type == kEof) break;
    // The record gets a view of its own bytes only, so an offset inside it cannot reach into the
    // next record even though the file goes on.
    if (!player.record(type, Fields(bytes.data() + at, size))) {
      ok = false;
      break;
    }
    at += size;
  }
  // Reached after a failed record too, so the picture's clip does not stay in force for what the
  // caller draws next.
  dc.set_clip(nullptr);
  return ok;
}

}  // namespace jix::emf
