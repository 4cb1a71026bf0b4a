// The system variables of direct graphics: !D (the current device's
// record), !MOUSE, !ORDER, !P, !X, !Y and !Z over the graphics state, the
// structures they view, and the obsolete aliases of their fields, some of
// them computed. Their rows join the runtime's built-in table when the
// library loads.
#include <cmath>
#include <cstddef>
#include <span>

#include "dgraphics/devtab.hpp"
#include "dgraphics/graphics.hpp"
#include "jix_export.h"
#include "runtime/sysvars/sysvar.hpp"
#include "viz/scalar.hpp"

namespace jix {
namespace {

// Presents the live graphics state as system variables without keeping a second copy of it. A row
// either points at a field or structure of that state or computes its value through a getter and
// setter pair. The row functions below gather these into tables, and g_registered hands the
// functions to the runtime while the library loads. The accessors at the end give other code the
// same state, so a change made by a program and one made by the graphics code meet in the same
// storage.
SysvPlot &g_plot = *JIX_PlotComAddr();
// Taken as the start of an array: g_axis[1] and g_axis[2] are reached by indexing from axis 0, so
// the three axis records must lie next to one another.
SysvAxis *const g_axis = &gr_axis(0);  // !X, !Y, !Z

// The result starts at 0 and scalar_to writes the converted number over it.
double value_double(JIX_VPTR value) {
  double v = 0;
  scalar_to(value, JIX_TYP_DOUBLE, &v, nullptr);
  return v;
}

// Getters fill the temporary handed to them and return that same one. Type and value have to be
// set together, as the type tells the reader which member of the value holds the number.
JIX_VPTR put_int(JIX_VPTR tmp, JIX_INT v) {
  tmp->type = JIX_TYP_INT;
  tmp->value.i = v;
  return tmp;
}
JIX_VPTR put_float(JIX_VPTR tmp, float v) {
  tmp->type = JIX_TYP_FLOAT;
  tmp->value.f = v;
  return tmp;
}

// ---- Computed aliases --------------------------------------------------------------

JIX_VPTR get_fancy(JIX_VPTR tmp) {
  // A character size of 0 stands for the default and counts as 1, so it reads as 5 * 1 - 4 = 1.
  // The added 0.5 rounds before the truncation: a size of 1.4, stored inexactly as a float, still
  // reads as 3.
  double c = g_plot.charsize == 0 ? 1.0 : g_plot.charsize;
  return put_int(tmp, static_cast<JIX_INT>(std::trunc(5.0 * c - 4.0 + 0.5)));
}
void set_fancy(JIX_VPTR value) {
  // The inverse of get_fancy for values above 0: 3 gives (3 + 4) / 5 = 1.4. Zero is a case of its
  // own that stores size 0, the default, and therefore reads back as 1. The font changes with it,
  // to -1 for a nonzero value and 0 for zero.
  JIX_LONG v = sysvar_value_long(value);
  g_plot.charsize = v ? static_cast<float>(v + 4) / 5.0f : 0.0f;
  g_plot.font = v ? -1 : 0;
}
// There is no separate grid switch: a tick length of 1 or more is the grid. Setting the alias to 0
// therefore replaces whatever tick length was in force with 0.02.
JIX_VPTR get_grid(JIX_VPTR tmp) { return put_int(tmp, g_plot.ticklen >= 1.0f ? 1 : 0); }
void set_grid(JIX_VPTR value) { g_plot.ticklen = sysvar_value_long(value) ? 1.0f : 0.02f; }
// Both this and get_window ask for the device view at the time of the read, so the answer follows
// a change of device.
JIX_VPTR get_ncolor(JIX_VPTR tmp) { return put_int(tmp, static_cast<JIX_INT>(gr_device_view().n_colors)); }
JIX_VPTR get_window(JIX_VPTR tmp) { return put_int(tmp, static_cast<JIX_INT>(gr_device_view().window)); }

// !SC1..!SC4: a corner of the plot position in device units.
template <int Corner> JIX_VPTR get_sc(JIX_VPTR tmp) {
  // The position holds x0, y0, x1, y1, so corners 0 to 3 (left, right, bottom, top) map to
  // elements 0, 2, 1, 3. A zero right or top element means that no position is set for that axis,
  // and both of its corners then come from the axis window. With a visible width of 640, a
  // position[2] of 0.9 makes !SC2 read 576.
  const float *pos = g_plot.position;
  bool x = Corner < 2;
  bool set = x ? pos[2] != 0 : pos[3] != 0;
  int at = x ? (Corner == 0 ? 0 : 2) : (Corner == 2 ? 1 : 3);
  const float *window = x ? g_axis[0].window : g_axis[1].window;
  double v = set ? pos[at] : window[Corner % 2];
  return put_float(tmp, static_cast<float>(v * (x ? gr_device_view().x_vsize : gr_device_view().y_vsize)));
}
// Divides by the visible size to get back to a fraction: 320 on a width of 640 stores 0.5. Setting
// !SC1 or !SC3 alone doesn't show on reading while the right or top element is still 0, because
// get_sc then goes on reporting the axis window.
template <int Corner> void set_sc(JIX_VPTR value) {
  bool x = Corner < 2;
  int at = x ? (Corner == 0 ? 0 : 2) : (Corner == 2 ? 1 : 3);
  g_plot.position[at] =
      static_cast<float>(value_double(value) / (x ? gr_device_view().x_vsize : gr_device_view().y_vsize));
}

// Packs eight switches into one number: bits 0 and 1 are the type bits of x and y, bits 2 and 3
// the lowest style bits, bit 4 the grid, bits 5 and 6 the style bits of value 4, and bit 7 a
// negative tick length. An x type of 1, a y style of 1 and a tick length of 1 give 1 + 8 + 16 =
// 25.
JIX_VPTR get_type(JIX_VPTR tmp) {
  const SysvAxis &x = g_axis[0], &y = g_axis[1];
  int bits = (x.type & 1) | (y.type & 1) << 1 | (x.style & 1) << 2 | (y.style & 1) << 3 |
             (g_plot.ticklen >= 1.0f) << 4 | ((x.style >> 2) & 1) << 5 | ((y.style >> 2) & 1) << 6 |
             (g_plot.ticklen < 0) << 7;
  return put_int(tmp, static_cast<JIX_INT>(bits));
}
// Unpacks the bits in the layout of get_type, so the two must change together. The value 36 has
// bits 2 and 5 set and gives the x style 1 + 4 = 5.
void set_type(JIX_VPTR value) {
  JIX_LONG v = sysvar_value_long(value);
  SysvAxis &x = g_axis[0], &y = g_axis[1];
  x.type = (x.type & ~1) | (v & 1);
  y.type = (y.type & ~1) | ((v >> 1) & 1);
  // The mask ~5 clears just the style bits of values 1 and 4, the two that this alias carries. The
  // other style bits keep what !X.STYLE and !Y.STYLE gave them.
  x.style = (x.style & ~5) | ((v >> 2) & 1) | (((v >> 5) & 1) << 2);
  y.style = (y.style & ~5) | ((v >> 3) & 1) | (((v >> 6) & 1) << 2);
  // The tick length is rewritten on any assignment, even one meant for the axis types. Bit 4 wins
  // over bit 7, so 0x90 stores 1.0 and reads back as 0x10.
  g_plot.ticklen = (v & 0x10) ? 1.0f : (v & 0x80) ? -0.02f : 0.02f;
}

// ---- The rows ----------------------------------------------------------------------

constexpr int16_t H = JIX_SYSV_F_HIDDEN, O = JIX_SYSV_F_OBSOLETE, N = JIX_SYSV_F_NOSAVE;
// Rows with this flag and a getter, !NCOLOR and !WINDOW, pass a null setter.
constexpr UCHAR RO = JIX_VAR_READONLY;

// Tag lists of the structures defined here.
JIX_MEMINT kD2[] = {1, 2}, kD4[] = {1, 4}, kD5[] = {1, 5}, kD6[] = {1, 6}, kD10[] = {1, 10}, kD60[] = {1, 60},
           kD4x4[] = {2, 4, 4};
// The tags carry no offsets, so their order, types and dimensions must follow the fields of the
// record they view. A dimension list starts with the number of dimensions: {1, 2} is a vector of
// two, {2, 4, 4} a 4 by 4 array. The empty entry ends the list.
JIX_STRUCT_TAG_DEF kDeviceTags[] = {sysvar_tag("NAME", JIX_TYP_STRING),     sysvar_tag("X_SIZE", JIX_TYP_LONG),
                                    sysvar_tag("Y_SIZE", JIX_TYP_LONG),     sysvar_tag("X_VSIZE", JIX_TYP_LONG),
                                    sysvar_tag("Y_VSIZE", JIX_TYP_LONG),    sysvar_tag("X_CH_SIZE", JIX_TYP_LONG),
                                    sysvar_tag("Y_CH_SIZE", JIX_TYP_LONG),  sysvar_tag("X_PX_CM", JIX_TYP_FLOAT),
                                    sysvar_tag("Y_PX_CM", JIX_TYP_FLOAT),   sysvar_tag("N_COLORS", JIX_TYP_LONG),
                                    sysvar_tag("TABLE_SIZE", JIX_TYP_LONG), sysvar_tag("FILL_DIST", JIX_TYP_LONG),
                                    sysvar_tag("WINDOW", JIX_TYP_LONG),     sysvar_tag("UNIT", JIX_TYP_LONG),
                                    sysvar_tag("FLAGS", JIX_TYP_LONG),      sysvar_tag("ORIGIN", JIX_TYP_LONG, kD2),
                                    sysvar_tag("ZOOM", JIX_TYP_LONG, kD2),  {}};
// Must match the plot state in the same way. Several aliases below address its fields directly, so
// a field that moves or changes type affects both the tag here and the type given in the alias
// row.
JIX_STRUCT_TAG_DEF kPlotTags[] = {sysvar_tag("BACKGROUND", JIX_TYP_LONG),
                                  sysvar_tag("CHARSIZE", JIX_TYP_FLOAT),
                                  sysvar_tag("CHARTHICK", JIX_TYP_FLOAT),
                                  sysvar_tag("CLIP", JIX_TYP_LONG, kD6),
                                  sysvar_tag("COLOR", JIX_TYP_LONG),
                                  sysvar_tag("FONT", JIX_TYP_LONG),
                                  sysvar_tag("LINESTYLE", JIX_TYP_LONG),
                                  sysvar_tag("MULTI", JIX_TYP_LONG, kD5),
                                  sysvar_tag("NOCLIP", JIX_TYP_LONG),
                                  sysvar_tag("NOERASE", JIX_TYP_LONG),
                                  sysvar_tag("NSUM", JIX_TYP_LONG),
                                  sysvar_tag("POSITION", JIX_TYP_FLOAT, kD4),
                                  sysvar_tag("PSYM", JIX_TYP_LONG),
                                  sysvar_tag("REGION", JIX_TYP_FLOAT, kD4),
                                  sysvar_tag("SUBTITLE", JIX_TYP_STRING),
                                  sysvar_tag("SYMSIZE", JIX_TYP_FLOAT),
                                  sysvar_tag("T", JIX_TYP_DOUBLE, kD4x4),
                                  sysvar_tag("T3D", JIX_TYP_LONG),
                                  sysvar_tag("THICK", JIX_TYP_FLOAT),
                                  sysvar_tag("TITLE", JIX_TYP_STRING),
                                  sysvar_tag("TICKLEN", JIX_TYP_FLOAT),
                                  sysvar_tag("CHANNEL", JIX_TYP_LONG),
                                  {}};
// One list serves !X, !Y and !Z, as the three rows share the structure !AXIS. The fields from
// tick_get onwards have no tag, and the rows pass the offset of tick_get to mark where the visible
// part ends.
JIX_STRUCT_TAG_DEF kAxisTags[] = {sysvar_tag("TITLE", JIX_TYP_STRING),
                                  sysvar_tag("TYPE", JIX_TYP_LONG),
                                  sysvar_tag("STYLE", JIX_TYP_LONG),
                                  sysvar_tag("TICKS", JIX_TYP_LONG),
                                  sysvar_tag("TICKLEN", JIX_TYP_FLOAT),
                                  sysvar_tag("THICK", JIX_TYP_FLOAT),
                                  sysvar_tag("RANGE", JIX_TYP_DOUBLE, kD2),
                                  sysvar_tag("CRANGE", JIX_TYP_DOUBLE, kD2),
                                  sysvar_tag("S", JIX_TYP_DOUBLE, kD2),
                                  sysvar_tag("MARGIN", JIX_TYP_FLOAT, kD2),
                                  sysvar_tag("OMARGIN", JIX_TYP_FLOAT, kD2),
                                  sysvar_tag("WINDOW", JIX_TYP_FLOAT, kD2),
                                  sysvar_tag("REGION", JIX_TYP_FLOAT, kD2),
                                  sysvar_tag("CHARSIZE", JIX_TYP_FLOAT),
                                  sysvar_tag("MINOR", JIX_TYP_LONG),
                                  sysvar_tag("TICKV", JIX_TYP_DOUBLE, kD60),
                                  sysvar_tag("TICKNAME", JIX_TYP_STRING, kD60),
                                  sysvar_tag("GRIDSTYLE", JIX_TYP_LONG),
                                  sysvar_tag("TICKFORMAT", JIX_TYP_STRING, kD10),
                                  sysvar_tag("TICKINTERVAL", JIX_TYP_DOUBLE),
                                  sysvar_tag("TICKLAYOUT", JIX_TYP_LONG),
                                  sysvar_tag("TICKUNITS", JIX_TYP_STRING, kD10),
                                  {}};

// The table is a local static, built on the first call and kept, so the returned span stays valid.
// The row starts on the NULL device's record, and its visible part stops before aspect, which has
// no tag.
std::span<const SysvarRow> device_rows() {
  static const SysvarRow rows[] = {[] {
    SysvarRow d =
        sysvar_struct("!D", "!DEVICE", RO, 0, gr_null_device(), nullptr, kDeviceTags, offsetof(JIX_DEVICE, aspect));
    // The hook is a field of the finished row, hence the lambda that builds the row, sets it and
    // returns it.
    d.before_read = gr_device_wanted;
    return d;
  }()};
  return rows;
}

// These variables hold the actual state and carry none of the hidden, obsolete or no-save flags of
// the aliases. !MOUSE passes no tag list, since its structure isn't defined here.
std::span<const SysvarRow> state_rows() {
  static const SysvarRow rows[] = {
      sysvar_struct("!MOUSE", "!MOUSE", 0, 0, gr_mouse(), nullptr, nullptr),
      sysvar_scalar("!ORDER", JIX_TYP_LONG, 0, 0, sysvar_addr(gr_order()), nullptr, nullptr, nullptr),
      [] {
        // Start-up set its colours and clip for the start-up device, which
        // may not be confirmed yet (gr_device_settled).
        SysvarRow p = sysvar_struct("!P", "!PLT", 0, 0, g_plot, nullptr, kPlotTags);
        p.before_read = gr_device_settled;
        return p;
      }(),
      sysvar_struct("!X", "!AXIS", 0, 0, g_axis[0], nullptr, kAxisTags, offsetof(JIX_AXIS, tick_get)),
      sysvar_struct("!Y", "!AXIS", 0, 0, g_axis[1], nullptr, kAxisTags, offsetof(JIX_AXIS, tick_get)),
      sysvar_struct("!Z", "!AXIS", 0, 0, g_axis[2], nullptr, kAxisTags, offsetof(JIX_AXIS, tick_get)),
  };
  return rows;
}

// The aliases own no storage. A row with an address shares the field itself, so assigning !PSYM
// changes !P.PSYM at once, and its type must be the field's own. A row without an address goes
// through its getter and setter.
std::span<const SysvarRow> alias_rows() {
  static const SysvarRow rows[] = {
      sysvar_scalar("!CXMAX", JIX_TYP_DOUBLE, 0, H | O | N, sysvar_addr(g_axis[0].crange[1]), nullptr, nullptr,
                    nullptr),
      sysvar_scalar("!CXMIN", JIX_TYP_DOUBLE, 0, H | O | N, sysvar_addr(g_axis[0].crange[0]), nullptr, nullptr,
                    nullptr),
      sysvar_scalar("!CYMAX", JIX_TYP_DOUBLE, 0, H | O | N, sysvar_addr(g_axis[1].crange[1]), nullptr, nullptr,
                    nullptr),
      sysvar_scalar("!CYMIN", JIX_TYP_DOUBLE, 0, H | O | N, sysvar_addr(g_axis[1].crange[0]), nullptr, nullptr,
                    nullptr),
      sysvar_scalar("!FANCY", JIX_TYP_INT, 0, H | O | N, nullptr, nullptr, get_fancy, set_fancy),
      sysvar_scalar("!GRID", JIX_TYP_INT, 0, H | O | N, nullptr, nullptr, get_grid, set_grid),
      sysvar_scalar("!IGNORE", JIX_TYP_LONG, 0, H | O | N, sysvar_addr(g_plot.noclip), nullptr, nullptr, nullptr),
      sysvar_scalar("!LINETYPE", JIX_TYP_LONG, 0, H | O | N, sysvar_addr(g_plot.linestyle), nullptr, nullptr,
                    nullptr),
      sysvar_scalar("!MTITLE", JIX_TYP_STRING, 0, H | O | N, sysvar_addr(g_plot.title), nullptr, nullptr, nullptr),
      sysvar_scalar("!NCOLOR", JIX_TYP_INT, RO, H | O | N, nullptr, nullptr, get_ncolor, nullptr),
      sysvar_scalar("!NOERAS", JIX_TYP_LONG, 0, H | O | N, sysvar_addr(g_plot.noerase), nullptr, nullptr, nullptr),
      sysvar_scalar("!NSUM", JIX_TYP_LONG, 0, H | O | N, sysvar_addr(g_plot.nsum), nullptr, nullptr, nullptr),
      sysvar_scalar("!PSYM", JIX_TYP_LONG, 0, H | O | N, sysvar_addr(g_plot.psym), nullptr, nullptr, nullptr),
      sysvar_scalar("!SC1", JIX_TYP_FLOAT, 0, H | O | N, nullptr, nullptr, get_sc<0>, set_sc<0>),
      sysvar_scalar("!SC2", JIX_TYP_FLOAT, 0, H | O | N, nullptr, nullptr, get_sc<1>, set_sc<1>),
      sysvar_scalar("!SC3", JIX_TYP_FLOAT, 0, H | O | N, nullptr, nullptr, get_sc<2>, set_sc<2>),
      sysvar_scalar("!SC4", JIX_TYP_FLOAT, 0, H | O | N, nullptr, nullptr, get_sc<3>, set_sc<3>),
  };
  return rows;
}

// The ranges differ from those of the table above: !XMAX and !XMIN view RANGE, while !CXMAX and
// !CXMIN view CRANGE. !XS and !YS reach the second element of S.
std::span<const SysvarRow> more_alias_rows() {
  static const SysvarRow rows[] = {
      sysvar_scalar("!TYPE", JIX_TYP_INT, 0, H | O | N, nullptr, nullptr, get_type, set_type),
      sysvar_scalar("!WINDOW", JIX_TYP_INT, RO, H | O | N, nullptr, nullptr, get_window, nullptr),
      sysvar_scalar("!XMAX", JIX_TYP_DOUBLE, 0, H | O | N, sysvar_addr(g_axis[0].range[1]), nullptr, nullptr,
                    nullptr),
      sysvar_scalar("!XMIN", JIX_TYP_DOUBLE, 0, H | O | N, sysvar_addr(g_axis[0].range[0]), nullptr, nullptr,
                    nullptr),
      sysvar_scalar("!XS", JIX_TYP_DOUBLE, 0, H | O | N, sysvar_addr(g_axis[0].s[1]), nullptr, nullptr, nullptr),
      sysvar_scalar("!XTICKS", JIX_TYP_LONG, 0, H | O | N, sysvar_addr(g_axis[0].ticks), nullptr, nullptr, nullptr),
      sysvar_scalar("!XTITLE", JIX_TYP_STRING, 0, H | O | N, sysvar_addr(g_axis[0].title), nullptr, nullptr,
                    nullptr),
      sysvar_scalar("!YMAX", JIX_TYP_DOUBLE, 0, H | O | N, sysvar_addr(g_axis[1].range[1]), nullptr, nullptr,
                    nullptr),
      sysvar_scalar("!YMIN", JIX_TYP_DOUBLE, 0, H | O | N, sysvar_addr(g_axis[1].range[0]), nullptr, nullptr,
                    nullptr),
      sysvar_scalar("!YS", JIX_TYP_DOUBLE, 0, H | O | N, sysvar_addr(g_axis[1].s[1]), nullptr, nullptr, nullptr),
      sysvar_scalar("!YTICKS", JIX_TYP_LONG, 0, H | O | N, sysvar_addr(g_axis[1].ticks), nullptr, nullptr, nullptr),
      sysvar_scalar("!YTITLE", JIX_TYP_STRING, 0, H | O | N, sysvar_addr(g_axis[1].title), nullptr, nullptr,
                    nullptr),
  };
  return rows;
}

// The variable exists for its initialiser, which runs while the library loads. It stands after
// g_plot and g_axis because objects of one source file are initialised in the order of their
// definition, and the row functions use both.
[[maybe_unused]] const bool g_registered = [] {
  sysvar_register_rows(SysvarBlock::Device, device_rows);
  sysvar_register_rows(SysvarBlock::Graphics, state_rows);
  sysvar_register_rows(SysvarBlock::GraphicsAliases, alias_rows);
  sysvar_register_rows(SysvarBlock::MoreGraphicsAliases, more_alias_rows);
  return true;
}();

}  // namespace

SysvPlot &sysv_plot() { return g_plot; }
// The index is 0 for x, 1 for y and 2 for z, and the reference leads to the live axis record.
SysvAxis &sysv_axis(int which) { return g_axis[which]; }
// Asks for the view on each call; a reference kept by the caller need not follow a later change of
// device.
SysvDevice &sysv_device() { return gr_device_view(); }

}  // namespace jix

// Returns the current value of !ORDER, so a caller has to ask again after a program assigns it.
extern "C" JIX_LONG JIX_SysvOrderValue(void) { return jix::gr_order(); }
