// The enhanced-metafile writer of the METAFILE device: a small drawing
// context that records each drawing call as one little-endian EMF record
// and writes header, records and end record when it is closed. Drawing
// objects (pens, brushes, fonts) live in one process-wide table, as a
// window system keeps them; a metafile records an object's creation the
// first time it is selected into it and its deletion when it is deleted.
// Main thread only.
#ifndef JIX_DGDEVICES_GR_WMF_EMF_HPP
#define JIX_DGDEVICES_GR_WMF_EMF_HPP

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/replace_file.hpp"

class JIX_PRINTER_CONTEXT;
struct JIX_PRINTER_RECT;

namespace jix::emf {

using Color = uint32_t;   // 0x00BBGGRR
using Object = uint32_t;  // a drawing object; stock objects have the high bit

constexpr Object kStock = 0x80000000u;
constexpr Object kWhiteBrush = kStock | 0;
constexpr Object kBlackPen = kStock | 7;
constexpr Object kNullPen = kStock | 8;
constexpr Object kSystemFont = kStock | 13;
constexpr Object kDeviceDefaultFont = kStock | 14;

// Pen styles.
constexpr uint32_t kPenSolid = 0;
constexpr uint32_t kPenNull = 5;
constexpr uint32_t kPenUserStyle = 7;
constexpr uint32_t kPenEndcapSquare = 0x100;
constexpr uint32_t kPenGeometric = 0x10000;
// Mapping, background and graphics modes.
constexpr uint32_t kMapAnisotropic = 8;
constexpr uint32_t kBkTransparent = 1;
constexpr uint32_t kBkOpaque = 2;
constexpr uint32_t kGraphicsCompatible = 1;
constexpr uint32_t kGraphicsAdvanced = 2;
// Text alignment: the reference point is on the baseline.
constexpr uint32_t kAlignBaseline = 24;
// Colour uses of bitmaps, and the copying raster operation.
constexpr uint32_t kDibRgbColors = 0;
constexpr uint32_t kSrcCopy = 0x00CC0020u;

// Record types.
enum RecordType : uint32_t {
  kHeader = 1,
  kPolygon = 3,
  kPolyline = 4,
  kSetWindowExtEx = 9,
  kSetViewportExtEx = 11,
  kEof = 14,
  kSetPixelV = 15,
  kSetMapMode = 17,
  kSetBkMode = 18,
  kSetTextAlign = 22,
  kSetTextColor = 24,
  kSetBkColor = 25,
  kMoveToEx = 27,
  kIntersectClipRect = 30,
  kSaveDC = 33,
  kRestoreDC = 34,
  kSetWorldTransform = 35,
  kSelectObject = 37,
  kCreatePen = 38,
  kCreateBrushIndirect = 39,
  kDeleteObject = 40,
  kEllipse = 42,
  kRectangle = 43,
  kLineTo = 54,
  kSetGraphicsMode = 67,
  kStretchDIBits = 81,
  kExtCreateFontIndirectW = 82,
  kExtTextOutW = 84,
  kPolygon16 = 86,
  kPolyline16 = 87,
  kCreateDIBPatternBrushPt = 94,
  kExtCreatePen = 95,
};

struct Point {
  int32_t x, y;
  bool operator==(const Point &) const = default;
};

// A device-independent bitmap: the 40-byte header's fields, the colour
// table (blue, green, red, 0 per entry) and the rows, each padded to a
// multiple of 4 bytes. A negative height means rows top down.
struct Dib {
  int32_t width = 0, height = 0;
  uint16_t bits = 8;
  std::vector<uint8_t> palette;
  std::vector<uint8_t> rows;
};
// The bytes of one padded row of a bitmap width pixels wide.
size_t dib_row_bytes(int32_t width, int bits);

// A font as the metafile describes it.
struct LogFont {
  int32_t height = 0;  // character height in pixels (written negative)
  int32_t weight = 400;
  uint8_t italic = 0;
  std::string face;
};

// The object table. Creating never fails; deleting a stock object or an
// unknown one does nothing and returns false.
Object create_pen(uint32_t style, int32_t width, Color color);
// A pen of the extended kind (style with kPenGeometric, end caps, and
// kPenUserStyle with the lengths of its dashes and gaps in user_style).
Object create_ext_pen(uint32_t style, int32_t width, Color color, const std::vector<uint32_t> &user_style);
Object create_solid_brush(Color color);
Object create_pattern_brush(const Dib &dib);
Object create_font(const LogFont &font);
bool delete_object(Object object);
// The objects that exist (for checks).
size_t object_count();

// The reference device of the metafiles: a 96-dpi screen.
struct ReferenceDevice {
  int32_t width_px = 1920, height_px = 1080;
  int32_t width_mm = 508, height_mm = 286;
};
constexpr ReferenceDevice kScreen{};

class Metafile {
 public:
  Metafile() = default;
  Metafile(const Metafile &) = delete;
  Metafile &operator=(const Metafile &) = delete;
  ~Metafile();

  // Creates the file (replacing one of that name) for a picture of frame
  // width x height in 0.01 mm and a pixel area width_px x height_px; the
  // description holds the two texts. False (errno set) when the file cannot
  // be made. An empty path makes the metafile in memory: close() then
  // leaves its bytes in bytes().
  bool create(const std::string &path, int32_t frame_w, int32_t frame_h, int32_t width_px, int32_t height_px,
              const std::string &application, const std::string &title);
  // Writes the header, the records and the end record and closes the file;
  // false (errno set) when writing fails. The metafile is closed either way.
  bool close();
  bool is_open() const { return file_ != nullptr || in_memory_; }
  // The whole metafile made in memory, after close().
  const std::vector<uint8_t> &bytes() const { return bytes_; }
  size_t record_count() const { return records_; }

  // Selects the object, recording its creation first when this metafile
  // has not seen it; the object of the same kind selected before.
  Object select(Object object);
  // Records the deletion of an object this metafile has seen.
  void forget(Object object);

  void move_to(Point p);
  void line_to(Point p);
  void polyline(const std::vector<Point> &points);
  // False (nothing recorded) for fewer than two points.
  bool polygon(const std::vector<Point> &points);
  void set_pixel(Point p, Color color);
  void set_bk_color(Color color);
  void set_text_color(Color color);
  void set_text_align(uint32_t align);
  // Fills the rectangle's pixels left <= x < right, top <= y < bottom with
  // the brush (a rectangle without outline).
  void fill_rect(int32_t left, int32_t top, int32_t right, int32_t bottom, Object brush);
  // False for an empty source or destination.
  bool stretch_dibits(Point dest, int32_t dest_w, int32_t dest_h, int32_t src_w, int32_t src_h, const Dib &dib,
                      uint32_t rop);
  // Text (Latin-1 bytes) at p with the advance of each character.
  void text_out(Point p, const char *text, const std::vector<int32_t> &advances, int32_t ascent, int32_t descent);
  // An ellipse filled with the brush and outlined with the pen, inside the
  // box (right and bottom outside it).
  void ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // The 16-bit forms of polyline and polygon (coordinates cut to 16 bits).
  void polyline16(const std::vector<Point> &points);
  bool polygon16(const std::vector<Point> &points);
  void set_map_mode(uint32_t mode);
  void set_window_ext(int32_t cx, int32_t cy);
  void set_viewport_ext(int32_t cx, int32_t cy);
  // eM11, eM12, eM21, eM22, eDx, eDy.
  void set_world_transform(const float xform[6]);
  void set_bk_mode(uint32_t mode);
  void set_graphics_mode(uint32_t mode);
  // The clip rectangle, kept between save_dc and restore_dc; after the
  // restore the objects selected now are selected again.
  void save_dc();
  void intersect_clip_rect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void restore_dc();

 private:
  struct Recorded {
    uint32_t index;  // its slot in the metafile's handle table
  };
  class Record;
  void add(Record &r);
  uint32_t free_slot();

  std::unique_ptr<jix::ReplacingFile> file_;
  bool in_memory_ = false;
  std::vector<uint8_t> bytes_;  // the closed metafile made in memory
  std::vector<uint8_t> body_;   // the records after the header
  size_t records_ = 0;
  int32_t frame_w_ = 0, frame_h_ = 0, width_px_ = 0, height_px_ = 0;
  std::u16string description_;
  std::map<Object, Recorded> recorded_;
  std::vector<bool> slots_{true};  // slot 0 is the metafile itself
  Object pen_ = kBlackPen, brush_ = kWhiteBrush, font_ = kSystemFont;
};

// Plays a metafile of this writer's records onto a printer context, its
// logical units (the window extent, else the header's bounds) stretched
// over out: pens, brushes and fonts, lines, polygons, rectangles, ellipses,
// pixels, text with its world transform, bitmaps and the clip rectangle.
// False when the bytes are no metafile or a record runs past the end (what
// came before it is drawn).
bool play(const std::vector<uint8_t> &bytes, JIX_PRINTER_CONTEXT &dc, const JIX_PRINTER_RECT &out);

}  // namespace jix::emf

#endif  // JIX_DGDEVICES_GR_WMF_EMF_HPP
