// The enhanced-metafile writer (see gr_wmf_emf.hpp). Every record is a
// type and a size (both 32-bit) followed by its fields, little-endian, its
// size a multiple of 4.
#include "dgdevices/metafile/gr_wmf_emf.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace jix::emf {
namespace {

enum class Kind { kPen, kBrush, kFont };

// What a selection needs to write the object's creation record later, in whichever metafile first
// selects it. The handle index is left out because each metafile gives the object a slot of its
// own.
struct Definition {
  Kind kind;
  RecordType type;
  std::vector<uint8_t> fields;  // the creation record's fields after the handle index
};

// Ids start at 1, so 0 is free to mean no object; select() returns it for an id not in the table.
// Deleting an object does not give its id back to the counter.
struct Objects {
  std::map<Object, Definition> table;
  Object next = 1;
};
Objects &objects() {
  static Objects o;
  return o;
}

// Shifts the value out byte by byte, so the result is little-endian whatever the host's order:
// 0x464D4520 becomes 20 45 4D 46, which reads " EMF".
void put32(std::vector<uint8_t> &b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(std::vector<uint8_t> &b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void puti(std::vector<uint8_t> &b, int32_t v) { put32(b, static_cast<uint32_t>(v)); }
void pad4(std::vector<uint8_t> &b) {
  while (b.size() % 4) b.push_back(0);
}
// Overwrites four bytes already in the buffer, for sizes and offsets known only once the rest is
// built. The caller must have put a placeholder at this position; the range is not checked.
void set32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The 40-byte bitmap header followed by the colour table.
std::vector<uint8_t> bitmap_info(const Dib &dib) {
  std::vector<uint8_t> b;
  put32(b, 40);
  puti(b, dib.width);
  puti(b, dib.height);
  // The number of planes, which is 1 in every bitmap header of this kind.
  put16(b, 1);
  put16(b, dib.bits);
  put32(b, 0);  // no compression
  put32(b, static_cast<uint32_t>(dib.rows.size()));
  puti(b, 0);
  puti(b, 0);
  // Entries of the colour table, four bytes each: a 1024-byte palette gives 256, and the header
  // with its table is then 1064 bytes. An empty palette gives 0.
  put32(b, static_cast<uint32_t>(dib.palette.size() / 4));
  put32(b, 0);
  b.insert(b.end(), dib.palette.begin(), dib.palette.end());
  return b;
}

Kind kind_of_stock(Object o) {
  const uint32_t n = o & ~kStock;
  if (n <= 6) return Kind::kBrush;
  if (n <= 9) return Kind::kPen;
  return Kind::kFont;
}

Object add_object(Kind kind, RecordType type, std::vector<uint8_t> fields) {
  Objects &o = objects();
  const Object id = o.next++;
  o.table.emplace(id, Definition{kind, type, std::move(fields)});
  return id;
}

}  // namespace

// One record being built: its type, then its fields.
class Metafile::Record {
 public:
  // Leaves a zero where the size belongs, at byte 4; finish() fills it in. A record without
  // fields, such as the one of save_dc(), is therefore 8 bytes long.
  explicit Record(uint32_t type) {
    put32(b, type);
    put32(b, 0);
  }
  Record &u32(uint32_t v) {
    put32(b, v);
    return *this;
  }
  Record &i32(int32_t v) {
    puti(b, v);
    return *this;
  }
  Record &point(Point p) { return i32(p.x).i32(p.y); }
  Record &rect(int32_t l, int32_t t, int32_t r, int32_t bottom) { return i32(l).i32(t).i32(r).i32(bottom); }
  Record &bytes(const std::vector<uint8_t> &v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  size_t size() const { return b.size(); }
  // The bytes with the size in place.
  const std::vector<uint8_t> &finish() {
    // Padding comes before the size is taken, so the size counts the padding and leads a reader
    // exactly to the next record.
    pad4(b);
    set32(b, 4, static_cast<uint32_t>(b.size()));
    return b;
  }
  std::vector<uint8_t> b;
};

// Rounds the row's bits up to whole 32-bit words: 5 pixels of 8 bits are 40 bits, (40 + 31) / 32 =
// 2 words, 8 bytes. The width must not be negative, as it is converted to an unsigned type first.
size_t dib_row_bytes(int32_t width, int bits) {
  return (static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32 * 4;
}

Object create_pen(uint32_t style, int32_t width, Color color) {
  std::vector<uint8_t> f;
  put32(f, style);
  puti(f, width);
  puti(f, 0);
  put32(f, color);
  return add_object(Kind::kPen, kCreatePen, std::move(f));
}

Object create_ext_pen(uint32_t style, int32_t width, Color color, const std::vector<uint32_t> &user_style) {
  std::vector<uint8_t> f;
  // No brush bitmap: its offsets and sizes are 0.
  for (int i = 0; i < 4; i++) put32(f, 0);
  put32(f, style);
  puti(f, width);
  put32(f, 0);  // solid brush
  put32(f, color);
  put32(f, 0);  // no hatch
  put32(f, static_cast<uint32_t>(user_style.size()));
  for (uint32_t v : user_style) put32(f, v);
  return add_object(Kind::kPen, kExtCreatePen, std::move(f));
}

Object create_solid_brush(Color color) {
  std::vector<uint8_t> f;
  put32(f, 0);  // solid
  put32(f, color);
  put32(f, 0);
  return add_object(Kind::kBrush, kCreateBrushIndirect, std::move(f));
}

Object create_pattern_brush(const Dib &dib) {
  // Usage, then the offsets and sizes of the bitmap header and of the bits
  // from the record's start: 32 bytes of fields precede the header.
  const std::vector<uint8_t> info = bitmap_info(dib);
  std::vector<uint8_t> f;
  put32(f, kDibRgbColors);
  put32(f, 32);
  put32(f, static_cast<uint32_t>(info.size()));
  // The rows follow the header and its colour table directly. With 256 palette entries the table
  // ends at 32 + 1064 = 1096, which is the offset written here.
  put32(f, static_cast<uint32_t>(32 + info.size()));
  put32(f, static_cast<uint32_t>(dib.rows.size()));
  f.insert(f.end(), info.begin(), info.end());
  f.insert(f.end(), dib.rows.begin(), dib.rows.end());
  return add_object(Kind::kBrush, kCreateDIBPatternBrushPt, std::move(f));
}

Object create_font(const LogFont &font) {
  std::vector<uint8_t> f;
  // A negative height asks for the height of the characters themselves; a positive one would mean
  // the whole cell, internal leading included.
  puti(f, -font.height);
  puti(f, 0);  // width: the face's own
  puti(f, 0);  // escapement
  puti(f, 0);  // orientation
  puti(f, font.weight);
  // Italic, underline, strike-out, character set (ANSI), output, clipping
  // and quality precision (defaults), pitch and family (default).
  const uint8_t flags[8] = {font.italic, 0, 0, 0, 0, 0, 0, 0};
  f.insert(f.end(), flags, flags + 8);
  // The face name is a fixed field of 32 UTF-16 units. At most 31 characters are copied, so the
  // last unit is always the terminating zero, and shorter names are filled up with zeros.
  for (size_t i = 0; i < 32; i++) {
    const uint16_t c = i < 31 && i < font.face.size() ? static_cast<unsigned char>(font.face[i]) : 0;
    put16(f, c);
  }
  return add_object(Kind::kFont, kExtCreateFontIndirectW, std::move(f));
}

// Touches only the process-wide table. An open metafile that has recorded the object learns of the
// deletion through forget(), which works from its own map and so may be called before or after
// this.
bool delete_object(Object object) {
  if (object & kStock) return false;
  return objects().table.erase(object) > 0;
}

size_t object_count() { return objects().table.size(); }

// A metafile never closed makes no file: the file it would have replaced
// stays as it was.
Metafile::~Metafile() = default;

bool Metafile::create(const std::string &path, int32_t frame_w, int32_t frame_h, int32_t width_px, int32_t height_px,
                      const std::string &application, const std::string &title) {
  // Dropping the old file object first means a recording still open is abandoned, not written. If
  // opening the new file then fails, is_open() is false.
  file_.reset();
  in_memory_ = path.empty();
  bytes_.clear();
  if (!in_memory_) {
    // Written beside the file it replaces, put in its place by close().
    auto f = std::make_unique<jix::ReplacingFile>();
    if (f->open(path.c_str()) < 0) return false;
    file_ = std::move(f);
  }
  body_.clear();
  records_ = 0;
  frame_w_ = frame_w;
  frame_h_ = frame_h;
  width_px_ = width_px;
  height_px_ = height_px;
  // Both texts are widened byte by byte to UTF-16, each ended by a zero, with one more zero
  // closing the list: "ab" and "c" give 2 + 1 + 1 + 1 + 1 = 6 units.
  description_.clear();
  for (char c : application) description_ += static_cast<char16_t>(static_cast<unsigned char>(c));
  description_ += u'\0';
  for (char c : title) description_ += static_cast<char16_t>(static_cast<unsigned char>(c));
  description_ += u'\0';
  description_ += u'\0';
  recorded_.clear();
  // Slot 0 is taken from the start, so the first object recorded gets slot 1. The selections below
  // are those a reader starts with, so select() can return a valid previous object from the first
  // call on.
  slots_.assign(1, true);
  pen_ = kBlackPen;
  brush_ = kWhiteBrush;
  font_ = kSystemFont;
  return true;
}

// The header is built last because it holds totals: the bytes, the records and the size of the
// handle table. They are known only after the end record has been added to the body.
bool Metafile::close() {
  if (!is_open()) return true;
  Record eof(kEof);
  eof.u32(0).u32(16).u32(20);  // no palette; its offset; the record's size
  add(eof);

  std::vector<uint8_t> h;
  put32(h, kHeader);
  put32(h, 0);
  // Bounds (pixels, inclusive) and frame (0.01 mm) of the picture.
  puti(h, 0);
  puti(h, 0);
  puti(h, width_px_ - 1);
  puti(h, height_px_ - 1);
  puti(h, 0);
  puti(h, 0);
  puti(h, frame_w_);
  puti(h, frame_h_);
  put32(h, 0x464D4520u);  // the signature " EMF"
  put32(h, 0x10000u);
  const size_t bytes_at = h.size();
  put32(h, 0);
  // The end record was counted by add() above; the 1 is for the header, which never passes through
  // add().
  put32(h, static_cast<uint32_t>(records_ + 1));
  // The table never shrinks, so its length is the largest number of slots in use at one time, slot
  // 0 included. The field has 16 bits, hence the cap.
  put16(h, static_cast<uint16_t>(std::min<size_t>(slots_.size(), 0xFFFF)));
  put16(h, 0);
  put32(h, static_cast<uint32_t>(description_.size()));
  const size_t offset_at = h.size();
  put32(h, 0);
  put32(h, 0);  // palette entries
  puti(h, kScreen.width_px);
  puti(h, kScreen.height_px);
  puti(h, kScreen.width_mm);
  puti(h, kScreen.height_mm);
  put32(h, 0);  // no pixel format
  put32(h, 0);
  put32(h, 0);  // no OpenGL records
  puti(h, kScreen.width_mm * 1000);
  puti(h, kScreen.height_mm * 1000);
  // The description starts right after the fixed fields, so the present length of the header is
  // its offset. Adding a field above moves it along without further change.
  set32(h, offset_at, static_cast<uint32_t>(h.size()));
  for (char16_t c : description_) put16(h, static_cast<uint16_t>(c));
  pad4(h);
  set32(h, 4, static_cast<uint32_t>(h.size()));
  set32(h, bytes_at, static_cast<uint32_t>(h.size() + body_.size()));

  if (in_memory_) {
    in_memory_ = false;
    bytes_ = std::move(h);
    bytes_.insert(bytes_.end(), body_.begin(), body_.end());
    body_.clear();
    body_.shrink_to_fit();
    recorded_.clear();
    return true;
  }
  // Taking the file out of the member closes the metafile whatever happens next. The commit runs
  // only if both writes succeeded.
  std::unique_ptr<jix::ReplacingFile> f = std::move(file_);
  // A file not written whole is removed (with f) and the old one stays.
  const bool ok = f->write(h.data(), h.size()) && f->write(body_.data(), body_.size()) && f->commit();
  body_.clear();
  body_.shrink_to_fit();
  recorded_.clear();
  return ok;
}

void Metafile::add(Record &r) {
  const std::vector<uint8_t> &b = r.finish();
  body_.insert(body_.end(), b.begin(), b.end());
  records_++;
}

// Hands out the lowest slot released by forget() before growing the table. With slots 1 to 3 in
// use and 2 forgotten, the next new object gets 2, and the one after it 4.
uint32_t Metafile::free_slot() {
  for (size_t i = 1; i < slots_.size(); i++)
    if (!slots_[i]) {
      slots_[i] = true;
      return static_cast<uint32_t>(i);
    }
  slots_.push_back(true);
  return static_cast<uint32_t>(slots_.size() - 1);
}

Object Metafile::select(Object object) {
  Kind kind;
  uint32_t handle;
  if (object & kStock) {
    kind = kind_of_stock(object);
    handle = object;
  } else {
    auto def = objects().table.find(object);
    // An unknown id records nothing and leaves the selection alone. Passing the returned 0 back to
    // select() is harmless for the same reason, since 0 is never an id.
    if (def == objects().table.end()) return 0;
    kind = def->second.kind;
    auto seen = recorded_.find(object);
    if (seen == recorded_.end()) {
      // The creation record must precede the selection that refers to it. Object 12 of the process
      // may be the first one here: its creation carries index 1, and so does each selection until
      // it is forgotten.
      const uint32_t index = free_slot();
      Record create(def->second.type);
      create.u32(index).bytes(def->second.fields);
      add(create);
      seen = recorded_.emplace(object, Recorded{index}).first;
    }
    handle = seen->second.index;
  }
  Record r(kSelectObject);
  r.u32(handle);
  add(r);
  Object &slot = kind == Kind::kPen ? pen_ : (kind == Kind::kBrush ? brush_ : font_);
  const Object previous = slot;
  slot = object;
  return previous;
}

// Objects never selected here, stock objects among them, have no slot and record nothing. If the
// object still exists in the process-wide table, selecting it again records a new creation.
void Metafile::forget(Object object) {
  auto seen = recorded_.find(object);
  if (seen == recorded_.end()) return;
  Record r(kDeleteObject);
  r.u32(seen->second.index);
  add(r);
  slots_[seen->second.index] = false;
  recorded_.erase(seen);
}

void Metafile::move_to(Point p) {
  Record r(kMoveToEx);
  r.point(p);
  add(r);
}

// Draws from the position left by the move_to() or line_to() before it, with the pen selected at
// that moment.
void Metafile::line_to(Point p) {
  Record r(kLineTo);
  r.point(p);
  add(r);
}

namespace {
// The inclusive bounds of points: left, top, right, bottom.
struct Box {
  // Starts inverted so that the first point sets all four sides. The callers return before this
  // for an empty list, so the inverted box never reaches a record.
  int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
};
Box box_of(const std::vector<Point> &points) {
  Box x;
  for (const Point &p : points) {
    x.l = std::min(x.l, p.x);
    x.t = std::min(x.t, p.y);
    x.r = std::max(x.r, p.x);
    x.b = std::max(x.b, p.y);
  }
  return x;
}
}  // namespace

void Metafile::polyline(const std::vector<Point> &points) {
  if (points.empty()) return;
  const Box x = box_of(points);
  Record r(kPolyline);
  r.rect(x.l, x.t, x.r, x.b).u32(static_cast<uint32_t>(points.size()));
  for (const Point &p : points) r.point(p);
  add(r);
}

bool Metafile::polygon(const std::vector<Point> &points) {
  if (points.size() < 2) return false;
  const Box x = box_of(points);
  Record r(kPolygon);
  r.rect(x.l, x.t, x.r, x.b).u32(static_cast<uint32_t>(points.size()));
  for (const Point &p : points) r.point(p);
  add(r);
  return true;
}

void Metafile::set_pixel(Point p, Color color) {
  Record r(kSetPixelV);
  r.point(p).u32(color);
  add(r);
}

void Metafile::set_bk_color(Color color) {
  Record r(kSetBkColor);
  r.u32(color);
  add(r);
}

void Metafile::set_text_color(Color color) {
  Record r(kSetTextColor);
  r.u32(color);
  add(r);
}

void Metafile::set_text_align(uint32_t align) {
  Record r(kSetTextAlign);
  r.u32(align);
  add(r);
}

void Metafile::fill_rect(int32_t left, int32_t top, int32_t right, int32_t bottom, Object brush) {
  // A rectangle drawn without outline leaves out its right column and its
  // bottom row: the box is one pixel larger than the area filled.
  const Object old_brush = select(brush);
  const Object old_pen = select(kNullPen);
  Record r(kRectangle);
  r.rect(left, top, right + 1, bottom + 1);
  add(r);
  select(old_pen);
  select(old_brush);
}

bool Metafile::stretch_dibits(Point dest, int32_t dest_w, int32_t dest_h, int32_t src_w, int32_t src_h,
                              const Dib &dib, uint32_t rop) {
  if (dest_w <= 0 || dest_h <= 0 || src_w <= 0 || src_h <= 0) return false;
  // The far corner is a 32-bit coordinate of the record too.
  if (int64_t{dest.x} + dest_w - 1 > INT32_MAX || int64_t{dest.y} + dest_h - 1 > INT32_MAX) return false;
  const std::vector<uint8_t> info = bitmap_info(dib);
  constexpr uint32_t kFields = 80;  // the record up to the bitmap header
  Record r(kStretchDIBits);
  r.rect(dest.x, dest.y, dest.x + dest_w - 1, dest.y + dest_h - 1);
  // The source always begins at 0, 0 of the bitmap. Its height is passed separately and must be
  // positive, even when the bitmap's own height is negative for rows top down.
  r.point(dest).i32(0).i32(0).i32(src_w).i32(src_h);
  r.u32(kFields).u32(static_cast<uint32_t>(info.size()));
  r.u32(static_cast<uint32_t>(kFields + info.size())).u32(static_cast<uint32_t>(dib.rows.size()));
  r.u32(kDibRgbColors).u32(rop).i32(dest_w).i32(dest_h);
  r.bytes(info).bytes(dib.rows);
  add(r);
  return true;
}

// The bounds reach from ascent above p.y to descent below it, which fits text aligned on the
// baseline; the alignment is not recorded here but by set_text_align(). The text must be a valid
// zero-terminated string.
void Metafile::text_out(Point p, const char *text, const std::vector<int32_t> &advances, int32_t ascent,
                        int32_t descent) {
  const std::string s(text);
  const uint32_t n = static_cast<uint32_t>(s.size());
  int32_t width = 0;
  for (int32_t a : advances) width += a;
  constexpr uint32_t kString = 76;  // the fixed fields before the string
  // Two bytes a character, rounded up to 4 as pad4() does below; the two must agree, or the offset
  // of the advances would be wrong. Three characters take 6 bytes, padded to 8, so the advances
  // start at 76 + 8 = 84.
  const uint32_t string_bytes = (2 * n + 3) / 4 * 4;
  Record r(kExtTextOutW);
  r.rect(p.x, p.y - ascent, p.x + width, p.y + descent);
  r.u32(1);                               // compatible graphics mode
  r.u32(0).u32(0);                        // no scale factors
  r.point(p).u32(n).u32(kString).u32(0);  // no options
  r.rect(0, 0, -1, -1);                   // no clipping rectangle
  r.u32(kString + string_bytes);
  std::vector<uint8_t> chars;
  for (char c : s) put16(chars, static_cast<unsigned char>(c));
  pad4(chars);
  r.bytes(chars);
  // A reader expects one advance for each character, so missing ones are written as 0 and surplus
  // ones are left out.
  for (uint32_t i = 0; i < n; i++) r.i32(i < advances.size() ? advances[i] : 0);
  add(r);
}

void Metafile::ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Record r(kEllipse);
  r.rect(left, top, right, bottom);
  add(r);
}

namespace {
// Limits the value instead of letting it wrap: 40000 becomes 32767, where a plain conversion would
// give -25536 and throw the point to the other side.
int16_t short_of(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }
}  // namespace

void Metafile::polyline16(const std::vector<Point> &points) {
  if (points.empty()) return;
  // The bounds keep their 32-bit form in this record, and they are taken from the points before
  // these are limited.
  const Box x = box_of(points);
  Record r(kPolyline16);
  r.rect(x.l, x.t, x.r, x.b).u32(static_cast<uint32_t>(points.size()));
  for (const Point &p : points) {
    put16(r.b, static_cast<uint16_t>(short_of(p.x)));
    put16(r.b, static_cast<uint16_t>(short_of(p.y)));
  }
  add(r);
}

bool Metafile::polygon16(const std::vector<Point> &points) {
  if (points.size() < 2) return false;
  const Box x = box_of(points);
  Record r(kPolygon16);
  r.rect(x.l, x.t, x.r, x.b).u32(static_cast<uint32_t>(points.size()));
  for (const Point &p : points) {
    put16(r.b, static_cast<uint16_t>(short_of(p.x)));
    put16(r.b, static_cast<uint16_t>(short_of(p.y)));
  }
  add(r);
  return true;
}

// The window and viewport extents count only in a mode that lets them be set, such as
// kMapAnisotropic, so the mode has to be recorded before them.
void Metafile::set_map_mode(uint32_t mode) {
  Record r(kSetMapMode);
  r.u32(mode);
  add(r);
}

void Metafile::set_window_ext(int32_t cx, int32_t cy) {
  Record r(kSetWindowExtEx);
  r.i32(cx).i32(cy);
  add(r);
}

void Metafile::set_viewport_ext(int32_t cx, int32_t cy) {
  Record r(kSetViewportExtEx);
  r.i32(cx).i32(cy);
  add(r);
}

void Metafile::set_world_transform(const float xform[6]) {
  Record r(kSetWorldTransform);
  for (int i = 0; i < 6; i++) {
    uint32_t bits;
    // The record holds the float's own bit pattern, not a converted number: 1.0f is written as
    // 0x3F800000.
    std::memcpy(&bits, &xform[i], 4);
    r.u32(bits);
  }
  add(r);
}

void Metafile::set_bk_mode(uint32_t mode) {
  Record r(kSetBkMode);
  r.u32(mode);
  add(r);
}

void Metafile::set_graphics_mode(uint32_t mode) {
  Record r(kSetGraphicsMode);
  r.u32(mode);
  add(r);
}

void Metafile::save_dc() {
  Record r(kSaveDC);
  add(r);
}

// The rectangle can only narrow the clip region in force. To widen it again, go back with
// restore_dc() to a save_dc() made before.
void Metafile::intersect_clip_rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Record r(kIntersectClipRect);
  r.rect(left, top, right, bottom);
  add(r);
}

void Metafile::restore_dc() {
  Record r(kRestoreDC);
  // Relative to the current level: -1 means the most recent save. The nesting is not tracked here,
  // so the caller must pair each restore with a save.
  r.i32(-1);
  add(r);
  // The reader goes back to the objects selected at the save; select the
  // current ones again so that both agree.
  const Object pen = pen_, brush = brush_, font = font_;
  select(pen);
  select(brush);
  select(font);
}

}  // namespace jix::emf
