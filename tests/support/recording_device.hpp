// A recording fake graphics device: it keeps what the drawing code hands to
// its slots, in integer device units, both as records of each kind and as
// one ordered log of text lines. RecorderOptions choose its size, its
// characters, its flags and the slots it offers; each device is known by
// its name. By default its square visible area is 1000000 units wide, so a
// device coordinate is exactly a normal coordinate times 1000000, and it has
// a text slot (device font, any angle) that reports a text's width as its
// character count times the character width times the size.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "dgraphics/graphics.hpp"
#include "jix_export.h"
#include "support/device.hpp"

namespace jixtest {

struct RecordedLine {
  JIX_LONG x0, y0, x1, y1;
  JIX_LONG color;
  float thick;
  JIX_LONG linestyle;
};

struct RecordedText {
  JIX_LONG x, y;
  JIX_LONG color;
  float thick;
  float size, orientation, alignment;
  std::string text;
};

// One call of the polyfill slot.
struct RecordedFill {
  JIX_LONG style;
  JIX_LONG color;
  JIX_LONG spacing;  // line fills only
  std::vector<int> x, y;
  std::vector<JIX_LONG> colors;  // empty without per-vertex colours
  std::vector<double> z;         // empty without per-vertex z
};

// One call of the pixels slot. A read is answered with 1, 2, 3, ... in
// bytes, or 0, -1, -2, ... in words.
struct RecordedTransfer {
  int x, y, width, height, write;
  JIX_GR_TV_ATTR tv;
  std::vector<int> data;  // the elements written (bytes or words)
};

// The elements of a transfer: up to the last one its strides reach.
inline JIX_MEMINT transfer_elements(int width, int height, const JIX_GR_TV_ATTR &tv) {
  const JIX_MEMINT last = static_cast<JIX_MEMINT>(height - 1) * tv.line_stride +
                          static_cast<JIX_MEMINT>(width - 1) * tv.pixel_stride + (tv.true_ ? 2 * tv.true_ : 0);
  return last + 1;
}

// What the recording devices of this process have received, in order.
// Every slot call also adds a line to log:
//   draw X0,Y0 X1,Y1 cCOLOR[ tTHICK][ dashed]
//   text X,Y cCOLOR oORIENTATION aALIGNMENTx10 'TEXT'
//   erase cCOLOR chCHANNEL
//   polyfill styleS cCOLOR[ spacingS] X,Y ...[ colorsFIRST]
//   pixels X,Y nWIDTH pFIRST
//   leave KEEP
//   cursor CODE
struct Recording {
  std::vector<RecordedLine> lines;
  std::vector<RecordedText> texts;
  std::vector<RecordedFill> fills;
  std::vector<RecordedTransfer> transfers;
  std::vector<int> cursor_codes;
  JIX_MOUSE mouse_reply{};  // what a cursor code that reads the mouse returns
  std::vector<std::string> log;
  void clear() {
    lines.clear();
    texts.clear();
    fills.clear();
    transfers.clear();
    cursor_codes.clear();
    log.clear();
  }
  // The log without the leave-graphics calls, which messages and output
  // make too.
  std::vector<std::string> drawing_log() const {
    std::vector<std::string> out;
    for (const std::string &c : log)
      if (c.rfind("leave", 0) != 0) out.push_back(c);
    return out;
  }
};

inline Recording &recording() {
  static Recording r;
  return r;
}

constexpr JIX_LONG kRecorderSize = 1000000;
constexpr JIX_LONG kRecorderCharWidth = 8000, kRecorderCharHeight = 12000;

// The slots a recording device offers.
enum RecorderSlot : unsigned {
  kRecordDraw = 1u << 0,
  kRecordText = 1u << 1,
  kRecordErase = 1u << 2,
  kRecordLeave = 1u << 3,
  kRecordPolyfill = 1u << 4,
  kRecordPixels = 1u << 5,
  kRecordCursor = 1u << 6,
};

struct RecorderOptions {
  JIX_LONG x_size = kRecorderSize, y_size = kRecorderSize;
  JIX_LONG x_ch_size = kRecorderCharWidth, y_ch_size = kRecorderCharHeight;
  JIX_LONG px_cm = 40000;
  JIX_LONG flags = JIX_D_ANGLE_TEXT;
  float aspect = 0;  // left 0 unless given
  unsigned slots = kRecordDraw | kRecordText | kRecordErase | kRecordLeave;
  // The width the text slot reports: characters times text_char_width,
  // times the text size too when text_width_by_size.
  double text_char_width = kRecorderCharWidth;
  bool text_width_by_size = true;
};

// The options of a device of x_size x y_size units, characters of x_ch_size
// x y_ch_size and px_cm units to the centimetre, with no flags and the slots.
inline RecorderOptions recorder_of_size(JIX_LONG x_size, JIX_LONG y_size, JIX_LONG x_ch_size, JIX_LONG y_ch_size,
                                        JIX_LONG px_cm, unsigned slots) {
  RecorderOptions o;
  o.x_size = x_size;
  o.y_size = y_size;
  o.x_ch_size = x_ch_size;
  o.y_ch_size = y_ch_size;
  o.px_cm = px_cm;
  o.flags = 0;
  o.slots = slots;
  return o;
}

namespace recorder_detail {

struct Entry {
  std::string name;
  RecorderOptions options;
  JIX_DEVICE device{};
};

// The recording devices by name. The device table keeps the records'
// addresses: a deque does not move them.
inline std::deque<Entry> &entries() {
  static std::deque<Entry> e;
  return e;
}

inline Entry &entry(const char *name) {
  for (Entry &e : entries())
    if (e.name == name) return e;
  entries().push_back(Entry{name, {}, {}});
  return entries().back();
}

// The options of the current device (the defaults when it is not one of
// the recording devices).
inline RecorderOptions current_options() {
  const JIX_DEVICE *d = jix::gr_current_device();
  if (d && d->name.s)
    for (const Entry &e : entries())
      if (e.name == d->name.s) return e.options;
  return {};
}

inline std::string point(const JIX_GR_POINT *p) { return std::to_string(p->i.x) + "," + std::to_string(p->i.y); }

inline void draw(JIX_GR_POINT *a, JIX_GR_POINT *b, JIX_GR_ATTR *attr) {
  recording().lines.push_back({a->i.x, a->i.y, b->i.x, b->i.y, attr->color, attr->thick, attr->linestyle});
  std::string s = "draw ";
  s += point(a);
  s += ' ';
  s += point(b);
  s += " c";
  s += std::to_string(attr->color);
  if (attr->thick != 0) {
    s += " t";
    s += std::to_string(static_cast<int>(attr->thick));
  }
  if (attr->linestyle) s += " dashed";
  recording().log.push_back(s);
}

inline int text(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *ta, char *text) {
  recording().texts.push_back(
      {at->i.x, at->i.y, attr->color, attr->thick, ta->size, ta->orientation, ta->alignment, text});
  std::string s = "text ";
  s += point(at);
  s += " c";
  s += std::to_string(attr->color);
  s += " o";
  s += std::to_string(static_cast<int>(ta->orientation));
  s += " a";
  s += std::to_string(static_cast<int>(ta->alignment * 10));
  s += " '";
  s += text;
  s += "'";
  recording().log.push_back(s);
  const RecorderOptions o = current_options();
  return static_cast<int>(static_cast<double>(std::strlen(text)) * o.text_char_width *
                          (o.text_width_by_size ? ta->size : 1.0));
}

inline void erase(JIX_GR_ATTR *attr) {
  std::string s = "erase c";
  s += std::to_string(attr->color);
  s += " ch";
  s += std::to_string(attr->channel);
  recording().log.push_back(s);
}

inline void polyfill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly) {
  RecordedFill f{poly->style, poly->attr->color, 0, std::vector<int>(x, x + n), std::vector<int>(y, y + n), {}, {}};
  std::string s = "polyfill style";
  s += std::to_string(poly->style);
  s += " c";
  s += std::to_string(poly->attr->color);
  // Appended piece by piece: g++ 12 at -O3 misreads the copies of
  // literal + string as overlapping.
  const auto add = [&s](const char *label, long value) {
    s += label;
    s += std::to_string(value);
  };
  if (poly->style == JIX_GR_FILL_LINES) {
    f.spacing = poly->fill.lines.spacing;
    add(" spacing", poly->fill.lines.spacing);
  }
  for (int i = 0; i < n; ++i) {
    add(" ", x[i]);
    add(",", y[i]);
  }
  if (poly->colors) {
    add(" colors", poly->colors[0]);
    f.colors.assign(poly->colors, poly->colors + n);
  }
  if (poly->z)
    for (int i = 0; i < n; ++i)
      f.z.push_back(poly->z_double ? static_cast<const double *>(poly->z)[i]
                                   : static_cast<const float *>(poly->z)[i]);
  recording().fills.push_back(std::move(f));
  recording().log.push_back(s);
}

inline void pixels(UCHAR *data, int x, int y, int width, int height, int write, JIX_GR_TV_ATTR *tv) {
  RecordedTransfer t{x, y, width, height, write, *tv, {}};
  const JIX_MEMINT n = transfer_elements(width, height, *tv);
  for (JIX_MEMINT i = 0; i < n; ++i) {
    if (write)
      t.data.push_back(tv->words == 2 ? reinterpret_cast<int16_t *>(data)[i] : data[i]);
    else if (tv->words == 2)
      reinterpret_cast<int16_t *>(data)[i] = static_cast<int16_t>(-i);
    else
      data[i] = static_cast<UCHAR>(i + 1);
  }
  std::string s = "pixels ";
  s += std::to_string(x);
  s += ',';
  s += std::to_string(y);
  s += " n";
  s += std::to_string(width);
  s += " p";
  s += std::to_string(t.data.empty() ? 0 : t.data[0]);
  recording().transfers.push_back(std::move(t));
  recording().log.push_back(s);
}

// A log line of a label and a number, built in pieces: g++ 12 at -O3
// misreads the copies of literal + string as overlapping.
inline std::string labelled(const char *label, long value) {
  std::string s = label;
  s += std::to_string(value);
  return s;
}

inline void leave(int keep) { recording().log.push_back(labelled("leave ", keep)); }

inline void cursor(int code, JIX_MOUSE *mouse) {
  recording().cursor_codes.push_back(code);
  recording().log.push_back(labelled("cursor ", code));
  if (code == 2 || code == 3 || (code >= 6 && code <= 8)) *mouse = recording().mouse_reply;
}

}  // namespace recorder_detail

// A recording device named name (a string that outlives the device) with
// the options.
inline JIX_DEVICE make_recording_device(const char *name, const RecorderOptions &o = {}) {
  namespace rd = recorder_detail;
  rd::entry(name).options = o;
  JIX_DEVICE d{};
  d.name = JIX_STRING{static_cast<int32_t>(std::strlen(name)), 0, const_cast<char *>(name)};
  d.x_size = d.x_vsize = o.x_size;
  d.y_size = d.y_vsize = o.y_size;
  d.x_ch_size = o.x_ch_size;
  d.y_ch_size = o.y_ch_size;
  d.x_px_cm = d.y_px_cm = o.px_cm;
  d.n_colors = d.table_size = 256;
  d.fill_dist = 1;
  d.window = -1;
  d.flags = o.flags;
  d.aspect = o.aspect;
  if (o.slots & kRecordDraw) d.draw = rd::draw;
  if (o.slots & kRecordText) d.text = rd::text;
  if (o.slots & kRecordErase) d.erase = rd::erase;
  if (o.slots & kRecordLeave) d.leave_graphics = rd::leave;
  if (o.slots & kRecordPolyfill) d.polyfill = rd::polyfill;
  if (o.slots & kRecordPixels) d.pixels = rd::pixels;
  if (o.slots & kRecordCursor) d.cursor = rd::cursor;
  return d;
}

// The recording device named name, entered in the device table once per
// process and made afresh with the options at every call (tests may change
// its record); null when it cannot be entered.
inline JIX_DEVICE *recording_device(const char *name, const RecorderOptions &options = {}) {
  recorder_detail::Entry &e = recorder_detail::entry(name);
  e.device = make_recording_device(e.name.c_str(), options);
  return add_device_once(e.device) ? &e.device : nullptr;
}

// The record of the recording device named name as it stands, for a test
// to change a slot or a flag.
inline JIX_DEVICE &recorder_record(const char *name) { return recorder_detail::entry(name).device; }

// Makes the recording device named name, made afresh with the options, the
// current device; false when it cannot be.
inline bool select_recording_device(const char *name, const RecorderOptions &options = {}) {
  return recording_device(name, options) && JIX_SetPlotSelect(name, MSG_RET);
}

}  // namespace jixtest
