// What the property sheet's editors decide (see w_propsheet_edit.hpp).
#include "windows/propsheet/w_propsheet_edit.hpp"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "compiler/interp/call_by_name.hpp"
#include "windows/gui/w_metrics.hpp"

namespace jix::propsheet {
namespace {

// Turns what the user does in a property sheet's editors into row values, and works out where
// popups go. The number routines branch on is_integer: integer rows go through 64-bit values, the
// others through doubles. PropertyTrackRange and PropertyTrackStore are the two directions of a
// slider, from value to position and back. The popup routines pick a monitor with monitor_for and
// move or shrink the popup against its edges.
bool is_integer(const PROPERTY_INFO *row) { return row->prop_type == PROPTYPE_INTEGER; }

// 10 ^ floor(log10(span) - log10(5)) in steps of step, rounded up: a tenth
// to a fiftieth of the span.
std::int64_t page_size(double span, double step) {
  // Written as negations so that a NaN span or step also ends here with a page of 1.
  if (!(span > 0) || !(step > 0)) return 1;
  // A span of 1000 in steps of 10 gives floor(3 - 0.699) = 2, so 100 / 10 = 10 steps a page.
  const double page = std::pow(10.0, std::floor(std::log10(span) - 0.69897)) / step;
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(PropertyRoundNearInteger(page))));
}

struct MonitorBox {
  int left, top, right, bottom;  // right and bottom inclusive
};

bool holds(const winsys::Rect &g, int x, int y) {
  // The right and bottom edges are excluded, so a point on the border of two adjoining monitors
  // belongs to one of them.
  return x >= g.x && x < g.x + g.width && y >= g.y && y < g.y + g.height;
}

// The first monitor holding either point, else the primary one; false
// without monitors.
bool monitor_for(const std::vector<winsys::Monitor> &monitors, int primary, int x0, int y0, int x1, int y1,
                 MonitorBox *box) {
  if (monitors.empty()) return false;
  const winsys::Monitor *found = nullptr;
  for (const winsys::Monitor &m : monitors)
    if (holds(m.geometry, x0, y0) || holds(m.geometry, x1, y1)) {
      found = &m;
      break;
    }
  // The clamp makes an out-of-range primary index still name a monitor.
  if (!found) found = &monitors[static_cast<size_t>(std::clamp(primary, 0, static_cast<int>(monitors.size()) - 1))];
  const winsys::Rect &g = found->geometry;
  *box = {g.x, g.y, g.x + g.width - 1, g.y + g.height - 1};
  return true;
}

}  // namespace

std::string NumberDraw(PROPERTY_INFO *row) {
  if (!row) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "NumberDraw()");
  if (row->flags & PD_UNDEFINED) return "";
  char text[64];
  if (is_integer(row))
    std::snprintf(text, sizeof text, "%" PRId64, static_cast<std::int64_t>(PropertyInfoGetInteger(row)));
  else
    std::snprintf(text, sizeof text, "%.14g", PropertyInfoGetDouble(row));
  return text;
}

// Judges single characters: "1e--" passes key by key, and PropertyNumberCommit decides whether the
// whole text is a number.
bool PropertyNumberKeyPasses(std::uint32_t ch, bool control) {
  if (control) return true;
  // 8 is backspace. Zero is ruled out first because strchr would match it to the string's
  // terminator.
  return ch == 8 || (ch < 128 && ch != 0 && std::strchr("0123456789+-.dDeE", static_cast<int>(ch)) != nullptr);
}

bool PropertyNumberCommit(PROPERTY_INFO *row, const std::string &text) {
  const std::string t = text.substr(0, 127);
  // The value's own text, as shown (14 digits): the value stays as it is,
  // so a cell the user only passed through keeps every digit.
  if (!is_integer(row) && !(row->flags & PD_UNDEFINED) && t == NumberDraw(row)) return true;
  if (is_integer(row)) {
    JIX_LONG64 n = 0;
    // Text that does not parse leaves the row unchanged.
    if (!PropertyParseInteger(t.c_str(), &n)) return false;
    PropertyInfoSetInteger(row, n);
  } else {
    double x = 0;
    if (!PropertyParseDouble(t.c_str(), &x)) return false;
    PropertyInfoSetDouble(row, x);
  }
  return true;
}

void PropertyNumberStep(PROPERTY_INFO *row, bool up, bool first) {
  auto &num = row->value.u.num;
  if (is_integer(row)) {
    JIX_LONG64 step = 1;
    PropertyInfoGetIntRange(row, nullptr, nullptr, &step);
    PropertyInfoSetInteger(row, PropertyInfoGetInteger(row) + (up ? step : -step));
    return;
  }
  double step = 1;
  PropertyInfoGetRange(row, nullptr, nullptr, &step);
  // The first step of a spin records the starting value; later steps count from it, so the caller
  // must pass first anew for each spin. Integer rows ignore it.
  if (first) {
    num.spin_start = PropertyInfoGetDouble(row);
    num.spin_count = 0;
  }
  num.spin_count += up ? 1 : -1;
  // Computed from the start and not added to the last value, so rounding errors do not pile up:
  // ten steps of 0.1 from 0 give 1, where repeated adding gives 0.9999999999999999.
  PropertyInfoSetDouble(row, num.spin_start + num.spin_count * step);
}

namespace {
// Temporaries given back however the call ends.
struct Temporaries {
  std::vector<JIX_VPTR> held;
  ~Temporaries() {
    for (JIX_VPTR v : held)
      if (v && (v->flags & JIX_VAR_TEMP)) JIX_Deltmp(v);
  }
};
}  // namespace

bool PropertyColorPick(PROPERTY_INFO *row, int x, int y, JIX_LONG top_base) {
  Temporaries t;
  // Held before the call, so the destructor gives them back even if the call leaves by an
  // exception.
  t.held = {JIX_GettmpLong(x), JIX_GettmpLong(y), JIX_GettmpLong(top_base)};
  JIX_VPTR result = jix::call_function_by_name("PROPSHEET_COLORPICKER", 3, t.held.data());
  t.held.push_back(result);
  if (!result || !(result->flags & JIX_VAR_ARRAY) || result->value.arr->n_elts != 3) return false;
  // The elements' values, whatever their type: red, green, blue.
  JIX_VPTR rgb = result->type == JIX_TYP_LONG ? result : JIX_VarTypeConvert(result, JIX_TYP_LONG);
  // Held only when the conversion made another variable; otherwise the result would be given back
  // twice.
  if (rgb != result) t.held.push_back(rgb);
  const auto *d = reinterpret_cast<const JIX_LONG *>(rgb->value.arr->data);
  // Red goes in the low byte: 255, 128, 0 is stored as 0x0080FF. Only the low 8 bits of each
  // element count, so 256 becomes 0.
  PropertyInfoSetColor(row, static_cast<uint32_t>(d[0] & 0xFF) | static_cast<uint32_t>(d[1] & 0xFF) << 8 |
                                static_cast<uint32_t>(d[2] & 0xFF) << 16);
  PropSheetQueueChangeEvent(row);
  return true;
}

TrackRange PropertyTrackRange(PROPERTY_INFO *row) {
  TrackRange t;
  const bool undefined = (row->flags & PD_UNDEFINED) != 0;
  if (is_integer(row)) {
    JIX_LONG64 min = 0, max = 0, step = 1;
    PropertyInfoGetIntRange(row, &min, &max, &step);
    // An undefined value puts the slider near the middle, on a whole step: 0 to 10 in steps of 3
    // gives ceil(10 / 6) * 3 = 6. The row itself stays undefined.
    const JIX_LONG64 value =
        undefined ? min + static_cast<JIX_LONG64>(std::ceil(static_cast<double>(max - min) / (2.0 * step))) * step
                  : PropertyInfoGetInteger(row);
    t.maximum = PropertyIntegerToTrackPos(min, max, step, max);
    t.position = PropertyIntegerToTrackPos(min, max, step, value);
    t.page = page_size(static_cast<double>(max - min), static_cast<double>(step));
    return t;
  }
  double min = 0, max = 0, step = 1;
  PropertyInfoGetRange(row, &min, &max, &step);
  const double value = undefined ? min + std::ceil((max - min) / (2 * step)) * step : PropertyInfoGetDouble(row);
  t.maximum = PropertyNumberToTrackPos(min, max, step, max);
  t.position = PropertyNumberToTrackPos(min, max, step, value);
  t.page = page_size(max - min, step);
  return t;
}

// Reads the row's range again, so the position is taken against the range in force now.
void PropertyTrackStore(PROPERTY_INFO *row, std::int64_t position) {
  if (is_integer(row)) {
    JIX_LONG64 min = 0, max = 0, step = 1;
    PropertyInfoGetIntRange(row, &min, &max, &step);
    PropertyInfoSetInteger(row, PropertyIntegerFromTrack(min, max, step, position));
    return;
  }
  double min = 0, max = 0, step = 1;
  PropertyInfoGetRange(row, &min, &max, &step);
  PropertyInfoSetDouble(row, PropertyNumberFromTrack(min, max, step, static_cast<int32_t>(position)));
}

std::array<GlyphPoint, 3> PropertyButtonGlyph(int w, int h, int glyph) {
  // Corner offsets of the triangles pointing up, down, left and right, with y growing downwards.
  static constexpr int kOffsets[4][3][2] = {{{0, -1}, {2, 1}, {-2, 1}},
                                            {{0, 1}, {-2, -1}, {2, -1}},
                                            {{-1, 0}, {1, -2}, {1, 2}},
                                            {{1, 0}, {-1, 2}, {-1, -2}}};
  // The offsets count in tenths of the width: a 20 x 20 button with glyph 0 gets the corners
  // (10,8), (14,12) and (6,12).
  const int u = w / 10, c = w / 2, m = h / 2;
  const auto &o = kOffsets[std::clamp(glyph, 0, 3)];
  return {GlyphPoint{c + u * o[0][0], m + u * o[0][1]}, GlyphPoint{c + u * o[1][0], m + u * o[1][1]},
          GlyphPoint{c + u * o[2][0], m + u * o[2][1]}};
}

PopupRect PropertyPopupKeepOnMonitor(const PopupRect &editor, PopupRect popup,
                                     const std::vector<winsys::Monitor> &monitors, int primary) {
  // Only the size of the popup passed in is used; its place comes from the editor, right edges
  // aligned and just below it.
  const int width = popup.width(), height = popup.height();
  popup = {editor.right - width, editor.bottom, editor.right, editor.bottom + height};
  MonitorBox mon{};
  if (!monitor_for(monitors, primary, editor.left, editor.top, editor.right, editor.bottom, &mon)) return popup;
  // Moves above only when it overflows below and there is more room above. On a monitor ending at
  // 1079, an editor at 1000..1020 has 59 below and 1000 above, so a popup 200 high goes to
  // 800..1000.
  if (popup.bottom > mon.bottom && editor.top - mon.top > mon.bottom - editor.bottom) {
    popup.bottom = editor.top;
    popup.top = editor.top - height;
  }
  if (popup.left < mon.left) {
    popup.left = mon.left;
    popup.right = mon.left + width;
  }
  return popup;
}

ListPopupSize PropertyListPopupSize(const ListPopupFacts &f, double rows) {
  ListPopupSize s;
  // Without content the result stays unsized, which makes PropertyListPopupPlace return at once.
  if (f.content_width <= 0) return s;
  const double shown = std::min(rows, static_cast<double>(f.items));
  // At least one pixel wider than the popup, with content counted up to 30 average characters:
  // popup 120, character 7 and content 300 give max(121, 210) = 210.
  s.list_width = std::max(f.popup.width() + 1, std::min(30 * f.ave_char_width, f.content_width));
  s.list_height = static_cast<int>(shown * f.item_height);
  // With fewer rows than items a vertical scroll bar takes some width. If the content no longer
  // fits beside it, the list also gets a horizontal bar and the height for it.
  if (rows < f.items && s.list_width - JIX_WinGetSystemMetrics(SM_CXVSCROLL) < f.content_width) {
    s.list_height += JIX_WinGetSystemMetrics(SM_CYHSCROLL);
    s.horizontal_extent = f.content_width;
  }
  s.outer_width = s.list_width + f.frame_width;
  s.outer_height = s.list_height + f.frame_height;
  s.x = f.popup.right - s.outer_width;
  s.y = f.popup.top;
  s.sized = true;
  return s;
}

ListPopupSize PropertyListPopupPlace(const ListPopupFacts &f, double rows, int row_height,
                                     const std::vector<winsys::Monitor> &monitors, int primary,
                                     std::vector<double> *tried) {
  const auto size = [&](double r) {
    // Records each row count measured, in order, when the caller asks for them.
    if (tried) tried->push_back(r);
    return PropertyListPopupSize(f, r);
  };
  ListPopupSize s = size(rows);
  MonitorBox mon{};
  if (!s.sized || !monitor_for(monitors, primary, s.x, s.y, s.x + s.outer_width - 1, s.y + s.outer_height - 1, &mon))
    return s;
  if (s.y + s.outer_height > mon.bottom) {
    // The popup starts at the bottom of the editor's row, so the row's top lies one row height
    // higher.
    const int editor_top = s.y - row_height;
    const int above = editor_top - mon.top, below = mon.bottom - s.y;
    if (below > above) {
      // Drops one row at a time until the list fits, trying no count under 3 even if that is still
      // too tall. With 20-pixel rows, no frame or bars and 70 pixels below, 5 rows shrink to 3.
      for (double r = rows; s.outer_height > below && r >= 3; r -= 1) s = size(r);
    } else {
      for (double r = rows; s.outer_height > above && r >= 3; r -= 1) s = size(r);
      // Set after the loop, because each new size puts s.y back at the popup's top and the final
      // height is needed.
      s.y = editor_top - s.outer_height;
    }
  }
  // Comes last because each resize recomputes s.x from the right edge.
  s.x = std::max(s.x, mon.left);
  return s;
}

}  // namespace jix::propsheet
