// Vectors, polygons and coordinate conversion: PLOTS, POLYFILL and
// CONVERT_COORD through one worker, the shared graphics keyword table,
// line drawing, the software polygon fill, and ERASE.
#include "dgraphics/plots/plots.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "compiler/interp/keywords.hpp"
#include "dgraphics/raster/clip_pol.hpp"
#include "dgraphics/coord/coord.hpp"
#include "dgraphics/raster/fill_span.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/raster/polyfill.hpp"
#include "geometry/maps.hpp"
#include "geometry/maps_draw.hpp"
#include "math/nr_driv.hpp"

namespace jix {
namespace {

using nrdrv::Temps;

// Routine bits of the keyword table (XYOUTS 0x2, DRAW_ROI 0x20 read it too).
constexpr int kPlots = 0x1;
// A bit does two jobs: it picks the table entries a routine accepts and, as the mask given to
// JIX_GrPlotsCommon, the branch that runs. The masks in the table are sums of these bits: COLOR
// has 0x77 = 0x40 + 0x20 + 0x10 + 0x4 + 0x2 + 0x1, so CONVERT_COORD (0x8) alone does not take it,
// and DATA has 0x7B, which leaves out ERASE (0x4).
constexpr int kText = 0x2;
constexpr int kErase = 0x4;
constexpr int kConvertCoord = 0x8;
constexpr int kPolyfill = 0x10;
constexpr int kDrawRoi = 0x20;
constexpr int kLabelPlots = 0x40;

// More vertices than this always take the software fill.
constexpr int kMaxSlotVertices = 16000;
// Polygons of up to this many vertices are converted on the stack.
constexpr int kLocalVertices = 8;

// The keyword variables: module-level, kept between calls (the entries
// flagged JIX_KW_ZERO are cleared before each call's keywords are read).
struct GrKeywords {
  float alignment;
  JIX_LONG channel;
  float size;  // CHARSIZE and SIZE
  float charthick;
  double clip[6];
  // Doubles as the given-flag of CLIP: JIX_GrKeywordT3DClip takes a count above 0 to mean that a
  // box was given.
  JIX_MEMINT n_clip;
  // The caller's variable, null when absent. It may be a scalar or an array; JIX_GrColorKeyword
  // sorts the two out.
  JIX_VPTR color;
  JIX_LONG continue_;
  JIX_LONG coord;  // DATA 0, DEVICE 1, NORMAL 2
  JIX_LONG double_;
  // Separates DOUBLE=0, which forces single precision, from no DOUBLE at all, where the argument
  // types decide.
  int double_given;
  JIX_LONG fill_pattern;
  JIX_LONG font;
  JIX_VPTR image_coord;
  int image_coord_given;
  JIX_LONG image_interp;
  double label_delta[2];
  JIX_MEMINT n_label_delta;
  JIX_VPTR label_excess;
  JIX_LONG linestyle;
  JIX_LONG line_fill;
  // Not cleared by keyword processing. JIX_GrPlotsCommon and gr_text_call set it to 1 first, so
  // clipping by the box has to be asked for with NOCLIP=0.
  JIX_LONG noclip;
  float orientation;
  // Needed because an ORIENTATION of 0 is meaningful: it still asks POLYFILL for a line fill, with
  // horizontal lines.
  int orientation_given;
  JIX_VPTR pattern;
  int pattern_given;
  JIX_LONG psym;
  float spacing;
  float symsize;
  JIX_LONG t3d;
  int t3d_given;
  JIX_LONG text_axes;
  float thick;
  int thick_given;
  JIX_LONG to_coord;  // TO_DATA 0, TO_DEVICE 1, TO_NORMAL 2
  JIX_LONG transparent;
  JIX_VPTR width;
  double z;
  int z_given;
};

// Lives at namespace scope because the table below stores the addresses of its members. Together
// with g_attr it is shared by the routines here, so a call that starts while another is still
// drawing would replace the first one's settings.
GrKeywords g_kw{};
JIX_GR_ATTR g_attr{};

// The per-point colours of an array COLOR (its LONG copy when it had to be
// converted) and their count.
JIX_VPTR g_color_copy = nullptr;
// Points either into the caller's own LONG array or into g_color_copy, so it must not be freed
// through this pointer and must not be used once CallScope has ended.
JIX_LONG *g_colors = nullptr;
JIX_MEMINT g_n_colors = 0;

// The PLOTS continuation: the last two converted points, used alternately.
struct Continuation {
  // Device coordinates as a rule, so a continued line may go on in another coordinate system;
  // under a map projection the data coordinates are kept instead, for the map code to draw the
  // segment.
  JIX_GR_POINT point[2];
  // False for a point that did not convert. A segment needs both flags, so a bad point breaks the
  // line on either side of it.
  bool valid[2];
  int newest;
};
Continuation g_cont{};

// Fewer than four values are not accepted, since a box needs two corners; up to six fit the array.
const JIX_KW_ARR_DESC kClipDesc = {g_kw.clip, 4, 6, &g_kw.n_clip};
const JIX_KW_ARR_DESC kLabelDeltaDesc = {g_kw.label_delta, 1, 2, &g_kw.n_label_delta};

constexpr int kZero = JIX_KW_ZERO;
// For entries that share one variable: it is cleared first and then receives the bits of the
// keywords given. With none given it stays 0, which stands for data coordinates.
constexpr int kExclusive = JIX_KW_ZERO | JIX_KW_VALUE;

#define KW(name, type, mask, flags, given, value) \
  { name, type, mask, flags, given, value }

// The shared graphics keyword table, sorted by name.
const JIX_KW_ITEM kGrKeywords[] = {
    KW("", 0, 0, 0, nullptr, nullptr),
    KW("ALIGNMENT", JIX_TYP_FLOAT, 0x2, kZero, nullptr, &g_kw.alignment),
    KW("CHANNEL", JIX_TYP_LONG, 0x4, 0, nullptr, &g_kw.channel),
    KW("CHARSIZE", JIX_TYP_FLOAT, 0x2, 0, nullptr, &g_kw.size),
    KW("CHARTHICK", JIX_TYP_FLOAT, 0x2, 0, nullptr, &g_kw.charthick),
    KW("CLIP", JIX_TYP_DOUBLE, 0x73, JIX_KW_ARRAY | kZero, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kClipDesc)),
    KW("COLOR", 0, 0x77, JIX_KW_VIN | kZero, nullptr, &g_kw.color),
    KW("CONTINUE", JIX_TYP_LONG, 0x1, kZero, nullptr, &g_kw.continue_),
    KW("DATA", JIX_TYP_LONG, 0x7B, kExclusive | JIX_COORD_DATA, nullptr, &g_kw.coord),
    KW("DEVICE", JIX_TYP_LONG, 0x7B, kExclusive | JIX_COORD_DEVICE, nullptr, &g_kw.coord),
    KW("DOUBLE", JIX_TYP_LONG, 0x8, 0, &g_kw.double_given, &g_kw.double_),
    KW("FILL_PATTERN", JIX_TYP_LONG, 0x30, kZero, nullptr, &g_kw.fill_pattern),
    KW("FONT", JIX_TYP_LONG, 0x2, 0, nullptr, &g_kw.font),
    KW("IMAGE_COORD", 0, 0x10, JIX_KW_VIN | kZero, &g_kw.image_coord_given, &g_kw.image_coord),
    KW("IMAGE_INTERP", JIX_TYP_LONG, 0x10, kZero, nullptr, &g_kw.image_interp),
    KW("LABEL_DELTA", JIX_TYP_DOUBLE, 0x40, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kLabelDeltaDesc)),
    KW("LABEL_EXCESS", 0, 0x40, JIX_KW_OUT | kZero, nullptr, &g_kw.label_excess),
    KW("LINESTYLE", JIX_TYP_LONG, 0x31, 0, nullptr, &g_kw.linestyle),
    KW("LINE_FILL", JIX_TYP_LONG, 0x30, kZero, nullptr, &g_kw.line_fill),
    KW("NOCLIP", JIX_TYP_LONG, 0x73, 0, nullptr, &g_kw.noclip),
    KW("NORMAL", JIX_TYP_LONG, 0x7B, kExclusive | JIX_COORD_NORMAL, nullptr, &g_kw.coord),
    KW("ORIENTATION", JIX_TYP_FLOAT, 0x32, kZero, &g_kw.orientation_given, &g_kw.orientation),
    KW("PATTERN", 0, 0x30, JIX_KW_VIN | kZero, &g_kw.pattern_given, &g_kw.pattern),
    KW("PSYM", JIX_TYP_LONG, 0x61, 0, nullptr, &g_kw.psym),
    KW("SIZE", JIX_TYP_FLOAT, 0x2, 0, nullptr, &g_kw.size),
    KW("SPACING", JIX_TYP_FLOAT, 0x30, kZero, nullptr, &g_kw.spacing),
    KW("SYMSIZE", JIX_TYP_FLOAT, 0x61, kZero, nullptr, &g_kw.symsize),
    KW("T3D", JIX_TYP_LONG, 0x7B, 0, &g_kw.t3d_given, &g_kw.t3d),
    KW("TEXT_AXES", JIX_TYP_LONG, 0x2, kZero, nullptr, &g_kw.text_axes),
    KW("THICK", JIX_TYP_FLOAT, 0x71, 0, &g_kw.thick_given, &g_kw.thick),
    KW("TO_DATA", JIX_TYP_LONG, 0x8, kExclusive | JIX_COORD_DATA, nullptr, &g_kw.to_coord),
    KW("TO_DEVICE", JIX_TYP_LONG, 0x8, kExclusive | JIX_COORD_DEVICE, nullptr, &g_kw.to_coord),
    KW("TO_NORMAL", JIX_TYP_LONG, 0x8, kExclusive | JIX_COORD_NORMAL, nullptr, &g_kw.to_coord),
    KW("TRANSPARENT", JIX_TYP_LONG, 0x10, kZero, nullptr, &g_kw.transparent),
    KW("WIDTH", 0, 0x2, JIX_KW_OUT | kZero, nullptr, &g_kw.width),
    KW("Z", JIX_TYP_DOUBLE, 0x5B, 0, &g_kw.z_given, &g_kw.z),
    KW(nullptr, 0, 0, 0, nullptr, nullptr),
};

#undef KW

// DATA, DEVICE and NORMAL (and the TO_ forms) exclude each other: given
// together, NORMAL wins over DEVICE.
int coord_code(JIX_LONG bits) { return (bits & JIX_COORD_NORMAL) ? JIX_COORD_NORMAL : static_cast<int>(bits); }

// Releases the keyword processing's texts and the converted COLOR when the
// routine leaves, however it leaves.
struct CallScope {
  // Must stay declared before free, which is built from it: members are initialised in order of
  // declaration.
  int kw_free = 0;
  KwFree free{kw_free};
  ~CallScope() {
    // A COLOR that was already LONG leaves g_color_copy null, because g_colors then points into
    // the caller's variable and there is nothing to delete.
    if (g_color_copy) JIX_Deltmp(g_color_copy);
    g_color_copy = nullptr;
    g_colors = nullptr;
    g_n_colors = 0;
  }
};

// Clears, as keyword processing does for the entries a routine accepts,
// the entries it does not accept: their given-flags and array counts, and
// the values flagged to be cleared and every variable pointer. So nothing
// of another routine's call (a variable long gone) is seen.
void clear_other_entries(int mask) {
  // Skips the empty marker entry at the front and stops at the null name that ends the table.
  for (const JIX_KW_ITEM *e = kGrKeywords + 1; e->keyword; ++e) {
    if (e->mask & mask) continue;
    if (e->specified) *static_cast<int *>(e->specified) = 0;
    const int kind = e->flags & JIX_KW_KIND_MASK;
    // The count pointer is followed without a test, so every array entry of this table needs one.
    if (kind == JIX_KW_ARRAY) {
      *static_cast<JIX_MEMINT *>(static_cast<const JIX_KW_ARR_DESC *>(e->value)->n) = 0;
    } else if (kind == JIX_KW_VIN || kind == JIX_KW_OUT) {
      *static_cast<JIX_VPTR *>(e->value) = nullptr;
    } else if (e->flags & JIX_KW_ZERO) {
      // The write must match the variable's width: a LONG zero stored in a double would clear only
      // part of it.
      if (e->type == JIX_TYP_DOUBLE)
        *static_cast<double *>(e->value) = 0;
      else if (e->type == JIX_TYP_FLOAT)
        *static_cast<float *>(e->value) = 0;
      else
        *static_cast<JIX_LONG *>(e->value) = 0;
    }
  }
}

// Reads the call's keywords; returns the positional arguments.
std::vector<JIX_VPTR> read_keywords(int argc, JIX_VPTR *argv, char *argk, int mask, CallScope &scope) {
  clear_other_entries(mask);
  // argc is an upper bound on the positional arguments, so the vector is sized by it, with at
  // least one slot, and then cut down to the number found.
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc > 0 ? argc : 1));
  int n = JIX_KWProcessByAddr(argc, argv, argk, kGrKeywords, plain.data(), mask, &scope.kw_free);
  plain.resize(static_cast<size_t>(n));
  return plain;
}

// The coordinate arguments of a call, converted.
struct Coords {
  // An entry may be the caller's own variable when no conversion was needed; collect_coords hands
  // only the others to temps.
  JIX_VPTR conv[3]{};
  // Counted in elements, not bytes; 0 for a scalar, which makes value() return the same number for
  // each point.
  int strides[3]{};
  void *data[3]{};
  int is_array[3]{};
  int n = 0;
  int precision = 1;

  // Element i * stride of a component. For a (3, n) array the strides are 3 and data[1] starts one
  // element in, so the y of point 2 is element 6 from there, the eighth number of the array. The
  // product is formed as JIX_MEMINT so that a large index cannot overflow an int.
  double value(int c, int i) const {
    const JIX_MEMINT k = static_cast<JIX_MEMINT>(i) * strides[c];
    return precision == 1 ? static_cast<const double *>(data[c])[k] : static_cast<const float *>(data[c])[k];
  }
  // Point i, its z the Z keyword's value when there is no z argument.
  JIX_GR_POINT point(int i) const {
    JIX_GR_POINT p{};
    const double z = data[2] ? value(2, i) : g_kw.z;
    // Only the member that matches the precision is filled, so whoever receives the point must be
    // told the same precision or it reads the wrong one.
    if (precision == 1) {
      p.d = {value(0, i), value(1, i), z, 1.0};
    } else {
      p.f = {static_cast<float>(value(0, i)), static_cast<float>(value(1, i)), static_cast<float>(z), 1.0f};
    }
    return p;
  }
};

// The precision of CONVERT_COORD: the DOUBLE keyword, else double when an
// argument is DOUBLE.
int convert_precision(const std::vector<JIX_VPTR> &args) {
  // An explicit DOUBLE wins over the argument types: DOUBLE=0 with DOUBLE arguments gives a FLOAT
  // result.
  if (g_kw.double_given) return g_kw.double_ != 0;
  for (JIX_VPTR v : args)
    if (v->type == JIX_TYP_DOUBLE) return 1;
  return 0;
}

// Reads the converted arguments, the copies held by temps.
void collect_coords(const std::vector<JIX_VPTR> &args, Coords &c, Temps &temps) {
  const int type = c.precision == 1 ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT;
  const int types[3] = {type, type, type};
  // The hand-over sits in a destructor so that it also happens when the stack unwinds out of
  // JIX_GrCoordArgs with only some arguments converted; the entries not reached are still null. A
  // conv entry equal to its argument is the caller's variable and must not be owned.
  struct Own {
    const std::vector<JIX_VPTR> &args;
    Coords &c;
    Temps &temps;
    ~Own() {
      for (size_t i = 0; i < args.size() && i < 3; ++i)
        if (c.conv[i] && c.conv[i] != args[i]) temps.own(c.conv[i]);
    }
  } own{args, c, temps};
  c.n = JIX_GrCoordArgs(static_cast<int>(args.size()), const_cast<JIX_VPTR *>(args.data()), types, c.conv, c.strides,
                        c.data, c.is_array);
}

// The device's name is s.
bool device_named(const JIX_DEVICE &dev, const char *s) {
  // The length is compared first, so memcmp stays within both texts and a name that merely begins
  // with s does not match.
  return dev.name.slen == static_cast<int32_t>(std::strlen(s)) && std::memcmp(dev.name.s, s, dev.name.slen) == 0;
}

// Axis type 3 marks a map projection, and only data coordinates go through it. Ask after
// g_kw.coord has been reduced by coord_code and g_attr has been loaded.
bool map_mode() { return g_kw.coord == JIX_COORD_DATA && g_attr.x_axis && g_attr.x_axis->type == 3; }

// ---- Polygons -------------------------------------------------------------------------

// The fill record of a POLYFILL call (its pattern and texture data held by
// temps); returns whether a line fill was asked for.
bool fill_record(JIX_GR_POLY_ATTR &poly, int n, Temps &temps) {
  JIX_DEVICE &dev = gr_device_view();
  poly = JIX_GR_POLY_ATTR{};
  poly.attr = &g_attr;
  poly.style = JIX_GR_FILL_SOLID;
  poly.fill.lines.a.fill_pattern = g_kw.fill_pattern;
  // Vertex colours are only the starting choice: a line fill or a pattern below replaces the
  // style, although the colours stay in the record.
  if (g_colors) {
    poly.style = JIX_GR_FILL_VERTEX_COLORS;
    poly.colors = g_colors;
  }
  // SPACING or ORIENTATION implies a line fill even without LINE_FILL, and a line fill takes
  // precedence over PATTERN.
  const bool lines = g_kw.line_fill != 0 || g_kw.spacing != 0 || g_kw.orientation_given;
  if (lines) {
    poly.style = JIX_GR_FILL_LINES;
    // SPACING is multiplied by the pixels per centimetre: 0.25 at 40 gives 10 pixels. Without it
    // the lines lie a hundredth of the window width apart, 6 pixels for a width of 640. A window
    // narrower than 100 pixels would give 0, so the next line raises that to 1.
    JIX_LONG spacing = g_kw.spacing != 0 ? gr_int_held(g_kw.spacing * dev.x_px_cm) : dev.x_vsize / 100;
    poly.fill.lines.spacing = spacing != 0 ? spacing : 1;
    // Degrees to radians: 90 becomes about 1.5708.
    poly.fill.lines.a.angle = static_cast<float>(g_kw.orientation * 0.017453292);
  } else if (g_kw.pattern_given) {
    // Reading value.arr relies on JIX_GrPlotsCommon having refused a PATTERN that is not an array.
    JIX_VPTR pattern = nrdrv::converted(g_kw.pattern, JIX_TYP_BYTE, temps);
    const JIX_ARRAY *a = pattern->value.arr;
    poly.style = JIX_GR_FILL_PATTERN;
    poly.fill.pattern = a->data;
    poly.channels = 1;
    // Only the Z device takes a colour pattern: [3, 16, 8] gives width 16, height 8 and 3
    // channels. Otherwise the first two dimensions are the size, and a vector counts as one row.
    if (device_named(dev, "Z") && a->n_dim == 3) {
      if (a->dim[0] != 3) JIX_Message(JIX_M_ARRAY_BADDIMS, MSG_LONGJMP, "[3,m,n]", JIX_VarName(g_kw.pattern));
      poly.geom.size.width = static_cast<JIX_LONG>(a->dim[1]);
      poly.geom.size.height = static_cast<JIX_LONG>(a->dim[2]);
      poly.channels = 3;
    } else {
      poly.geom.size.width = static_cast<JIX_LONG>(a->dim[0]);
      poly.geom.size.height = a->n_dim > 1 ? static_cast<JIX_LONG>(a->dim[1]) : 1;
    }
    if (g_kw.image_coord_given && !map_mode()) {
      JIX_VPTR tc = g_kw.image_coord;
      // Each vertex needs a pair of texture coordinates, so a polygon of 4 vertices needs at least
      // 8 elements. Extra elements are ignored, as only the first 2 * n are copied.
      const JIX_MEMINT have = (tc->flags & JIX_VAR_ARRAY) ? tc->value.arr->n_elts : 1;
      if (!(tc->flags & JIX_VAR_ARRAY) || have < 2 * static_cast<JIX_MEMINT>(n))
        JIX_Message(JIX_M_TOOFEWELTS, MSG_LONGJMP, JIX_VarName(tc));
      JIX_VPTR f = nrdrv::converted(tc, JIX_TYP_FLOAT, temps);
      poly.tex_coords = nrdrv::scratch<float>(2 * static_cast<JIX_MEMINT>(n), temps);
      std::memcpy(poly.tex_coords, f->value.arr->data, sizeof(float) * 2 * static_cast<size_t>(n));
      poly.style = JIX_GR_FILL_TEXTURE;
      poly.interp = static_cast<UCHAR>(g_kw.image_interp != 0);
      poly.transparent = static_cast<UCHAR>(g_kw.transparent);
    }
  }
  return lines;
}

// The polygon of the points filled with the fill record by fill.
void fill_points(const Coords &c, JIX_GR_POLY_ATTR &poly, JIX_D_POLYFILL fill, Temps &temps) {
  JIX_DEVICE &dev = gr_device_view();
  const auto vertex = [&c](int i, JIX_GR_POINT &p) { p = c.point(i); };
  // The map fill takes whole longitude and latitude arrays instead of a vertex callback, so the
  // points are copied out; temps keeps the arrays until the call is over.
  if (map_mode()) {
    double *lon = nrdrv::scratch<double>(c.n, temps);
    double *lat = nrdrv::scratch<double>(c.n, temps);
    for (int i = 0; i < c.n; ++i) {
      lon[i] = c.value(0, i);
      lat[i] = c.value(1, i);
    }
    const double z = c.point(0).d.z;
    JIX_MapPolyfill(lon, lat, &z, c.n, &poly, fill, 1);
  } else {
    // Depths are carried along only for a device that has a depth buffer, and 1/w only when a
    // pattern was given.
    gr_fill_polygon(c.n, vertex, g_kw.coord, c.precision, &poly, fill, (dev.flags & JIX_D_DEPTH) != 0,
                    g_kw.pattern_given != 0);
  }
  JIX_ExceptClearFPE(0);
}

void polyfill_points(const Coords &c, Temps &temps) {
  if (c.n < 2) JIX_Message(JIX_M_POLYFILL_BADN, MSG_LONGJMP);
  JIX_DEVICE &dev = gr_device_view();
  JIX_GR_POLY_ATTR poly;
  const bool lines = fill_record(poly, c.n, temps);
  JIX_D_POLYFILL fill = dev.polyfill;
  // The device's own fill gives way to the software one when it is missing, when lines are wanted
  // that it cannot draw, or when there are too many vertices: 16000 still go to the device, 16001
  // do not.
  if (!fill || (lines && !(dev.flags & JIX_D_LINE_FILL)) || c.n > kMaxSlotVertices) fill = JIX_PolyfillSoftware;
  fill_points(c, poly, fill, temps);
}

// ---- Vectors, symbols and conversion --------------------------------------------------

// The symbol size of a call with a non-zero PSYM, in normal x units.
double symbol_size() {
  JIX_PLOT_COM *plot = JIX_PlotComAddr();
  // SYMSIZE is cleared at each call, so 0 means absent and an explicit SYMSIZE=0 falls back as
  // well: first to the plot default, then to 1.
  const double sym = g_kw.symsize != 0 ? g_kw.symsize : (plot->symsize != 0 ? plot->symsize : 1.0);
  // Half a character width, since the shapes reach from -1 to 1. With characters 8 pixels wide in
  // a window of 800, size 1 gives 8 * 0.5 / 800 = 0.005, a symbol 0.01 of the window wide.
  return sym * gr_device_view().x_ch_size * 0.5 / gr_device_view().x_vsize;
}

// lines_too: connecting vectors also between points that have symbols (a
// polyline region).
void plot_points(const Coords &c, int mask, bool lines_too = false) {
  JIX_PLOT_COM *plot = JIX_PlotComAddr();
  JIX_LONG psym = g_kw.psym;
  // A bad symbol number equal to the plot default is reported and the points are drawn without
  // symbols. A bad number that differs from the default gets as far as JIX_PlotSymbol, which
  // refuses the call.
  if ((mask & (kPlots | kLabelPlots)) && psym == plot->psym && !gr_psym_known(psym)) {
    JIX_Message(JIX_M_PLOT_PSYMBAD, MSG_RET);
    psym = 0;
  }
  const double size = psym != 0 ? symbol_size() : 0;
  // Without CONTINUE the remembered points are dropped, so the first point of this call starts a
  // new line.
  if (!g_kw.continue_) g_cont.valid[0] = g_cont.valid[1] = false;
  const bool map = map_mode();
  for (int i = 0; i < c.n; ++i) {
    // A segment takes the colour of the point it ends at, since the colour is set before the line
    // from the previous point is drawn.
    if (g_colors) g_attr.color = g_colors[i];
    JIX_GR_POINT p = c.point(i);
    if (psym != 0) JIX_PlotSymbol(&p, psym, size, g_kw.coord, c.precision, &g_attr, nullptr);
    // Positive numbers draw symbols alone; 0 and negative numbers go on to the line, the negative
    // ones after their symbol.
    if (psym >= 1 && !lines_too) continue;
    // Writes over the older point and keeps the newest as the start of the segment. For points A,
    // B, C, D where B does not convert, its slot is marked invalid, so A-B and B-C are skipped and
    // only C-D is drawn.
    const int slot = 1 - g_cont.newest;
    if (map) {
      g_cont.point[slot] = p;
      g_cont.valid[slot] = true;
    } else {
      g_cont.valid[slot] =
          JIX_GrConvertCoord(&p, g_kw.coord, &g_cont.point[slot], JIX_COORD_IDEVICE, c.precision, &g_attr) != 0;
    }
    if (g_cont.valid[0] && g_cont.valid[1])
      JIX_GrDrawLine(&g_cont.point[g_cont.newest], &g_cont.point[slot], &g_attr,
                     map ? JIX_COORD_DATA : JIX_COORD_IDEVICE, c.precision);
    g_cont.newest = slot;
  }
}

// ---- Regions and labelled paths ---------------------------------------------------------

// The coordinates of a vertex run.
Coords run_coords(const GrVertexRun &run) {
  Coords c;
  c.n = run.n;
  c.precision = run.precision;
  const size_t elt = run.precision == 1 ? sizeof(double) : sizeof(float);
  // The run holds its x, y and z next to each other, so component k starts k elements in and all
  // three step by the run's stride. The cast drops const only because Coords also holds converted
  // data; the points are just read from it.
  for (int k = 0; k < 3; ++k) {
    c.data[k] = const_cast<char *>(static_cast<const char *>(run.data)) + k * elt;
    c.strides[k] = run.stride;
    c.is_array[k] = 1;
  }
  return c;
}

GrPathCall path_call(std::vector<JIX_VPTR> &args) {
  GrPathCall call{};
  call.args = args;
  call.attr = &g_attr;
  call.coord = static_cast<int>(g_kw.coord);
  call.map = map_mode();
  call.psym = g_kw.psym;
  // Tells whether the number equals the plot default. It cannot show whether PSYM was typed,
  // because the default was loaded into g_kw.psym before the keywords were read.
  call.psym_is_default = g_kw.psym == JIX_PlotComAddr()->psym;
  call.symbol_size = symbol_size();
  call.z = g_kw.z;
  return call;
}

void draw_roi(std::vector<JIX_VPTR> &args, Temps &temps) {
  GrPathCall call = path_call(args);
  JIX_GR_POLY_ATTR poly;
  // The vertex count is not known yet, so 0 is passed. Only the texture branch uses it, and
  // DRAW_ROI does not accept IMAGE_COORD, so that branch is not entered.
  fill_record(poly, 0, temps);
  call.poly = &poly;
  // plot_points reads its symbol and continuation from g_kw, so both are set for each run;
  // clearing continue_ keeps one run from being joined to the last. Array colours start again at
  // element 0 for each run, which is why the count is checked against the run and not a total.
  call.vectors = [](const GrVertexRun &run, JIX_LONG psym, bool lines) {
    const Coords c = run_coords(run);
    if (g_colors && g_n_colors < c.n) JIX_Message(JIX_M_TOOFEWELTS, MSG_LONGJMP, JIX_VarName(g_kw.color));
    g_kw.psym = psym;
    g_kw.continue_ = 0;
    plot_points(c, kDrawRoi, lines);
  };
  // Borrows poly and temps, which live in this function and its caller, so the callbacks must not
  // be kept after gr_draw_roi returns.
  call.polygon = [&poly, &temps](const GrVertexRun &run, JIX_D_POLYFILL fill) {
    if (run.n < 2) JIX_Message(JIX_M_POLYFILL_BADN, MSG_LONGJMP);
    fill_points(run_coords(run), poly, fill, temps);
  };
  gr_draw_roi(call);
}

void label_plots(std::vector<JIX_VPTR> &args, const Coords &c) {
  GrPathCall call = path_call(args);
  for (int k = 0; k < 3; ++k) {
    // The cast holds because JIX_GrPlotsCommon reads the coordinates of this routine in double
    // precision; a change of precision there must be matched here.
    call.xyz[k] = static_cast<const double *>(c.data[k]);
    call.strides[k] = c.strides[k];
  }
  call.n = c.n;
  call.label_delta = g_kw.label_delta;
  call.n_label_delta = g_kw.n_label_delta;
  call.label_excess = g_kw.label_excess;
  gr_label_plots(call);
}

JIX_VPTR convert_points(const Coords &c, Temps &temps) {
  JIX_MEMINT dims[2] = {3, c.n};
  JIX_VPTR result = nullptr;
  char *data =
      JIX_MakeTempArray(c.precision == 1 ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT, 2, dims, JIX_ARR_FILL_NONE, &result);
  // Owned by temps while the points are converted, so that the array is not lost if the loop is
  // left early; release() at the end gives it up to the caller.
  temps.own(result);
  const int to = coord_code(g_kw.to_coord);
  for (int i = 0; i < c.n; ++i) {
    JIX_GR_POINT p = c.point(i);
    // The point is converted in place and the outcome is not tested: each input point keeps its
    // row in the result, so rows and points stay in step.
    JIX_GrConvertCoord(&p, g_kw.coord, &p, to, c.precision, &g_attr);
    if (c.precision == 1) {
      double *out = reinterpret_cast<double *>(data) + 3 * static_cast<JIX_MEMINT>(i);
      out[0] = p.d.x;
      out[1] = p.d.y;
      out[2] = p.d.z;
    } else {
      float *out = reinterpret_cast<float *>(data) + 3 * static_cast<JIX_MEMINT>(i);
      out[0] = p.f.x;
      out[1] = p.f.y;
      out[2] = p.f.z;
    }
  }
  return temps.release(result);
}

}  // namespace

// Works in three steps: the vertices are converted to device integers, leaving out those without a
// position; the rest is clipped to the attribute's box; and the result goes to fill with its
// depths, 1/w, colours and texture coordinates. Coordinates are kept as one block of x followed by
// one block of y. The record's arrays are replaced for the duration of the fill and put back at
// the end.
void gr_fill_polygon(int n, const std::function<void(int, JIX_GR_POINT &)> &vertex, int code, int precision,
                     JIX_GR_POLY_ATTR *poly, JIX_D_POLYFILL fill, bool keep_z, bool keep_inv_w, int min_vertices) {
  Temps temps;
  int32_t local_xy[2 * kLocalVertices];
  float local_z[kLocalVertices];
  float local_w[kLocalVertices];
  const bool local = n <= kLocalVertices;
  // Room for n x values and then n y values.
  int32_t *xy = local ? local_xy : nrdrv::scratch<int32_t>(2 * static_cast<JIX_MEMINT>(n), temps);
  float *z = !keep_z ? nullptr : (local ? local_z : nrdrv::scratch<float>(n, temps));
  float *w = !keep_inv_w ? nullptr : (local ? local_w : nrdrv::scratch<float>(n, temps));
  // A vertex without a device position (a NaN coordinate, a point the map
  // cannot project) is left out; one pinned to an axis end is kept.
  constexpr int32_t kUnset = INT32_MIN;  // never a rounded device coordinate
  // The per-vertex colours follow their vertices.
  JIX_LONG *const colors = poly->colors;
  JIX_LONG local_colors[kLocalVertices];
  JIX_LONG *kept = !colors ? nullptr : (local ? local_colors : nrdrv::scratch<JIX_LONG>(n, temps));
  // So do the texture coordinates, {u, v} a vertex.
  float *const tex = poly->tex_coords;
  float local_tex[2 * kLocalVertices];
  float *tex_kept = !tex ? nullptr
                         : (local ? local_tex : nrdrv::scratch<float>(2 * static_cast<JIX_MEMINT>(n), temps));
  int m = 0;
  for (int i = 0; i < n; ++i) {
    JIX_GR_POINT p{};
    vertex(i, p);
    if (code != JIX_COORD_IDEVICE) {
      // The input is copied because the marker and the result are both written to p. The marker
      // shows whether a device position was stored; the return value alone does not decide whether
      // the vertex is kept.
      const JIX_GR_POINT in = p;
      p.i.x = kUnset;
      JIX_GrConvertCoord(&in, code, &p, JIX_COORD_IDEVICE, precision, poly->attr);
      if (p.i.x == kUnset) continue;
    }
    xy[m] = p.i.x;
    xy[n + m] = p.i.y;
    if (z) z[m] = p.i.z;
    if (w) w[m] = 1.0f / p.i.w;
    if (kept) kept[m] = colors[i];
    if (tex_kept) {
      tex_kept[2 * m] = tex[2 * i];
      tex_kept[2 * m + 1] = tex[2 * i + 1];
    }
    m++;
  }
  // Closes the gap that skipped vertices leave between the blocks: with n = 5 and m = 4 the y
  // values at 5 to 8 move to 4 to 7. The ranges can overlap, hence memmove.
  if (m < n) std::memmove(xy + m, xy + n, sizeof(int32_t) * static_cast<size_t>(m));
  if (kept) poly->colors = kept;
  if (tex_kept) poly->tex_coords = tex_kept;
  int32_t *px = xy;
  if (const JIX_LONG *clip = poly->attr->clip) {
    // Nothing lies inside a box with reversed bounds, as for lines (the
    // polygon clipper alone would take one reversed in both axes for the
    // box turned round).
    if (clip[0] > clip[2] || clip[1] > clip[3]) m = 0;
    const int before = m;
    // Taken before the first clipping so that the passes below start from the same polygon,
    // whatever clipping does to xy.
    const std::vector<int32_t> unclipped(xy, xy + 2 * m);
    JIX_VPTR scratch = nullptr;
    JIX_VPTR z_scratch = nullptr;
    if (z)
      JIX_GrClipPolygonValues(&m, &scratch, &z_scratch, xy, z, 0, clip);
    else
      JIX_GrClipPolygon(&m, &scratch, xy, clip);
    // A null scratch means the result is still in xy. In either place the y values begin at
    // element m, as the call to fill expects.
    if (scratch) px = reinterpret_cast<int32_t *>(temps.own(scratch)->value.arr->data);
    if (z_scratch) z = reinterpret_cast<float *>(temps.own(z_scratch)->value.arr->data);
    // The colours, 1/w and texture coordinates of the vertices ride along: a
    // copy of the polygon is clipped with each, which makes the same
    // vertices again.
    if (m > 0 && (poly->colors || w || tex_kept)) {
      // Clips a fresh copy of the polygon with one number per vertex, so new vertices on the box
      // edge get values for their positions. Integer values are rounded: 10.6 becomes 11. If the
      // pass yields another number of vertices than the first, the values cannot be matched up and
      // each vertex takes the first given value.
      const auto carried = [&](const auto *given) {
        using T = std::remove_cv_t<std::remove_pointer_t<decltype(given)>>;
        std::vector<int32_t> copy(unclipped);
        std::vector<double> values(given, given + before);
        int count = before;
        JIX_VPTR shape = nullptr, grown = nullptr;
        JIX_GrClipPolygonValues(&count, &shape, &grown, copy.data(), values.data(), 1, clip);
        if (shape) temps.own(shape);
        const double *v = grown ? reinterpret_cast<const double *>(temps.own(grown)->value.arr->data)
                                : values.data();
        T *out = nrdrv::scratch<T>(m, temps);
        for (int i = 0; i < m; ++i) {
          if (count != m)
            out[i] = given[0];
          else if constexpr (std::is_integral_v<T>)
            out[i] = static_cast<T>(std::lround(v[i]));
          else
            out[i] = static_cast<T>(v[i]);
        }
        return out;
      };
      if (poly->colors) poly->colors = carried(poly->colors);
      if (w) w = carried(w);
      if (tex_kept) {
        // carried() handles one value per vertex, so the {u, v} pairs are split, clipped
        // separately and interleaved again.
        std::vector<float> u(static_cast<size_t>(before)), v(static_cast<size_t>(before));
        for (int i = 0; i < before; ++i) {
          u[static_cast<size_t>(i)] = tex_kept[2 * i];
          v[static_cast<size_t>(i)] = tex_kept[2 * i + 1];
        }
        const float *cu = carried(u.data());
        const float *cv = carried(v.data());
        float *both = nrdrv::scratch<float>(2 * static_cast<JIX_MEMINT>(m), temps);
        for (int i = 0; i < m; ++i) {
          both[2 * i] = cu[i];
          both[2 * i + 1] = cv[i];
        }
        poly->tex_coords = both;
      }
    }
  }
  poly->z = z;
  poly->z_double = 0;
  poly->inv_w = w;
  // More than min_vertices must remain: with 2, as the filled user symbol passes, a triangle is
  // the least that is drawn.
  if (m > min_vertices) fill(px, px + m, m, poly);
  // These arrays are locals or belong to temps and end with this function. Putting back the
  // colours and texture coordinates lets a caller use the same record for its next polygon, as
  // DRAW_ROI does.
  poly->z = nullptr;
  poly->inv_w = nullptr;
  poly->colors = colors;
  poly->tex_coords = tex;
}

// The entry points differ only in the routine bit they pass on; of these, CONVERT_COORD alone has
// a result to return.
void pro_plots(int argc, JIX_VPTR argv[], char *argk) { JIX_GrPlotsCommon(argc, argv, argk, kPlots); }
void pro_polyfill(int argc, JIX_VPTR argv[], char *argk) { JIX_GrPlotsCommon(argc, argv, argk, kPolyfill); }
JIX_VPTR fun_convert_coord(int argc, JIX_VPTR argv[], char *argk) {
  return JIX_GrPlotsCommon(argc, argv, argk, kConvertCoord);
}
void pro_draw_roi(int argc, JIX_VPTR argv[], char *argk) { JIX_GrPlotsCommon(argc, argv, argk, kDrawRoi); }
void pro_label_plots(int argc, JIX_VPTR argv[], char *argk) { JIX_GrPlotsCommon(argc, argv, argk, kLabelPlots); }

// Sets the defaults, reads the keywords over them and hands the result to body as one record. The
// colours and the processed keyword texts are released when scope ends, so body must not keep
// pointers from the record.
void gr_text_call(int argc, JIX_VPTR *argv, char *argk, const std::function<void(GrTextCall &)> &body) {
  JIX_GrArmLeaveGraphics();
  JIX_GrEnsureWindow(1);
  JIX_PLOT_COM *plot = JIX_PlotComAddr();
  JIX_GrAttrFromPlotCom(&g_attr, plot);
  // These entries are not cleared by keyword processing, so the plot defaults must be stored
  // before read_keywords; loaded afterwards, they would overwrite what the call gave.
  g_kw.size = plot->charsize;
  g_kw.font = plot->font;
  g_kw.charthick = plot->charthick;
  g_kw.noclip = 1;
  g_kw.z = gr_plot_zvalue();
  CallScope scope;
  GrTextCall call{};
  call.args = read_keywords(argc, argv, argk, kText, scope);
  g_kw.coord = coord_code(g_kw.coord);
  // Text takes its line thickness from CHARTHICK, not from the plot's general thickness.
  g_attr.thick = g_kw.charthick;
  JIX_GrColorKeyword();
  JIX_GrKeywordT3DClip();
  call.size = g_kw.size;
  call.charthick = g_kw.charthick;
  call.font = g_kw.font;
  call.orientation = g_kw.orientation;
  call.alignment = g_kw.alignment;
  call.text_axes = g_kw.text_axes;
  call.coord = static_cast<int>(g_kw.coord);
  call.z = g_kw.z;
  call.width = g_kw.width;
  call.attr = &g_attr;
  call.color = g_kw.color;
  call.colors = g_colors;
  call.n_colors = g_n_colors;
  body(call);
}

void pro_erase(int argc, JIX_VPTR argv[], char *argk) {
  JIX_PLOT_COM *plot = JIX_PlotComAddr();
  g_attr.color = plot->background;
  g_attr.channel = plot->channel;
  JIX_GrArmLeaveGraphics();
  JIX_GrEnsureWindow(1);
  // CHANNEL keeps its variable when absent, so the plot default is stored before the keywords are
  // read and the attribute takes whichever value is left.
  g_kw.channel = plot->channel;
  CallScope scope;
  std::vector<JIX_VPTR> args = read_keywords(argc, argv, argk, kErase, scope);
  // A positional colour comes before COLOR, and with neither the background set at the top
  // remains.
  if (!args.empty())
    g_attr.color = JIX_LongScalar(args[0]);
  else if (g_kw.color)
    g_attr.color = JIX_LongScalar(g_kw.color);
  g_attr.channel = g_kw.channel;
  JIX_GrEraseDevice(&g_attr);
}

// Prepares the fill record of a software fill of the n integer vertices:
// solid fills become dense line fills of zero thickness and style, line
// fills draw through the draw slot with the vertices rotated by the fill
// angle, patterns write through the pixels slot (-538 without the slot).
// Sets the spacing of the lines; false for a style that draws nothing.
bool gr_prepare_software_fill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly, int *spacing_out) {
  JIX_DEVICE &dev = gr_device_view();
  int spacing = 1;
  switch (poly->style) {
    case JIX_GR_FILL_SOLID:
      poly->fill.lines.spacing = dev.fill_dist;
      poly->fill.lines.a.angle = 0;
      poly->geom.dir.cos = poly->geom.dir.sin = 0;
      // This writes to the caller's attribute, which stays changed after the fill; a caller that
      // still needs its thickness or line style must pass a copy.
      poly->attr->thick = 0;
      poly->attr->linestyle = 0;
      [[fallthrough]];
    case JIX_GR_FILL_LINES: {
      if (!dev.draw) JIX_Message(JIX_M_NOROUTINE, MSG_LONGJMP);
      poly->func = reinterpret_cast<void (*)(void)>(dev.draw);
      const float angle = poly->fill.lines.a.angle;
      if (angle != 0) {
        // Cosine and sine are never both 0, so that pair means not worked out yet. A record used
        // for several polygons works them out once.
        if (poly->geom.dir.cos == 0 && poly->geom.dir.sin == 0) {
          poly->geom.dir.cos = std::cos(angle);
          poly->geom.dir.sin = std::sin(angle);
        }
        // Turns the caller's vertices in place, after which the slanted lines are plain rows to
        // the scan. The arrays no longer hold the original positions.
        for (int i = 0; i < n; ++i) gr_fill_rotate(x[i], y[i], poly->geom.dir.cos, poly->geom.dir.sin, &x[i], &y[i]);
      }
      spacing = poly->fill.lines.spacing;
      break;
    }
    case JIX_GR_FILL_PATTERN:
      if (!dev.pixels) JIX_Message(JIX_M_NOROUTINE, MSG_LONGJMP);
      poly->func = reinterpret_cast<void (*)(void)>(dev.pixels);
      break;
    default: return false;
  }
  *spacing_out = spacing;
  return true;
}

// Gives the range of rows worth scanning, so that a polygon reaching far outside the device does
// not cost a pass over each of its rows. For an angled fill the direction must already be set, so
// gr_prepare_software_fill comes first.
void gr_software_fill_rows(const JIX_GR_POLY_ATTR &poly, int64_t &low, int64_t &high) {
  const JIX_DEVICE &dev = gr_device_view();
  const double w = dev.x_size, h = dev.y_size;
  if (poly.style == JIX_GR_FILL_PATTERN) {
    low = 0;
    high = int64_t{dev.y_size} - 1;
    return;
  }
  // For a device of 640 by 480 the margin is 2 * 640 + 1 = 1281, so y runs from -1281 to 1761.
  // Without rotation the rows end up as -1282 to 1762, after the extra row on either side.
  const double margin = 2 * std::max(w, h) + 1;
  const double x0 = -margin, x1 = w + margin, y0 = -margin, y1 = h + margin;
  double c = 1, s = 0;
  if (poly.style == JIX_GR_FILL_LINES && poly.fill.lines.a.angle != 0.0f) {
    c = poly.geom.dir.cos;
    s = poly.geom.dir.sin;
  }
  // The rotated frame's y of the box's corners (as gr_fill_rotate turns
  // the vertices).
  double lo = INFINITY, hi = -INFINITY;
  // The rotated y is linear in x and y, so its extremes over the box lie at the corners and four
  // values are enough.
  for (double cx : {x0, x1})
    for (double cy : {y0, y1}) {
      const double v = cy * c - cx * s;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  low = static_cast<int64_t>(std::floor(lo)) - 1;
  high = static_cast<int64_t>(std::ceil(hi)) + 1;
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_GrColorKeyword(void) {
  JIX_VPTR color = g_kw.color;
  // Without COLOR the colour loaded from the plot defaults stands.
  if (!color) return;
  if (!(color->flags & JIX_VAR_ARRAY)) {
    g_attr.color = JIX_LongScalar(color);
    return;
  }
  JIX_VPTR longs = JIX_VarTypeConvert(color, JIX_TYP_LONG);
  // Conversion returns the same variable when it is already LONG. Only a separate copy is noted
  // for deletion; noting the caller's variable would delete it when the call ends.
  if (longs != color) g_color_copy = longs;
  g_colors = reinterpret_cast<JIX_LONG *>(longs->value.arr->data);
  g_n_colors = longs->value.arr->n_elts;
}

void JIX_GrKeywordT3DClip(void) {
  // Without T3D the transform from the plot defaults stays; T3D=0 switches it off.
  if (g_kw.t3d_given) g_attr.transform = g_kw.t3d ? JIX_PlotComAddr()->t : nullptr;
  JIX_GrAttrSetClip(g_kw.noclip != 0, g_kw.n_clip > 0, g_kw.clip, coord_code(g_kw.coord), &g_attr);
}

int JIX_GrCoordArgs(int argc, JIX_VPTR *argv, const int *types, JIX_VPTR *conv, int *strides, void **data,
                    int *is_array) {
  for (int c = 0; c < 3; ++c) {
    strides[c] = 0;
    data[c] = nullptr;
    is_array[c] = 0;
  }
  // One argument holds whole points. A (3, 10) array gives three components that start one element
  // apart, strides of 3 and 10 points; a vector of 2 or 3 elements is a single point. With two
  // rows data[2] stays null, and the Z keyword supplies the height.
  if (argc == 1) {
    JIX_VPTR v = argv[0];
    const JIX_ARRAY *a = (v->flags & JIX_VAR_ARRAY) ? v->value.arr : nullptr;
    if (!a || a->n_dim > 2 || (a->dim[0] != 2 && a->dim[0] != 3)) JIX_Message(JIX_M_PLOTS_BADDIM, MSG_LONGJMP);
    conv[0] = JIX_VarTypeConvert(v, types[0]);
    const int dims = static_cast<int>(a->dim[0]);
    const size_t elt = types[0] == JIX_TYP_DOUBLE ? sizeof(double) : sizeof(float);
    char *base = reinterpret_cast<char *>(conv[0]->value.arr->data);
    for (int c = 0; c < dims; ++c) {
      data[c] = base + c * elt;
      strides[c] = dims;
      is_array[c] = 1;
    }
    return a->n_dim == 1 ? 1 : static_cast<int>(a->dim[1]);
  }
  JIX_MEMINT n = -1;
  for (int i = 0; i < argc && i < 3; ++i) {
    conv[i] = JIX_VarTypeConvert(argv[i], types[i]);
    JIX_MEMINT count = 1;
    char *d = nullptr;
    JIX_VarGetData(conv[i], &count, &d, 1);
    data[i] = d;
    if (conv[i]->flags & JIX_VAR_ARRAY) {
      is_array[i] = 1;
      strides[i] = 1;
      // The shortest array sets the number of points, and scalars repeat through their stride of
      // 0: x of 10, y of 7 and a scalar z make 7 points. Scalars alone make one point.
      if (n < 0 || count < n) n = count;
    }
  }
  // The points are counted in int from here on, so a larger count is refused before it is
  // narrowed.
  if (n > 0x7fffffff) JIX_MessageVE_NOMEMINT64(argv[0], MSG_LONGJMP);
  return n < 0 ? 1 : static_cast<int>(n);
}

JIX_VPTR JIX_GrPlotsCommon(int argc, JIX_VPTR *argv, char *argk, int mask) {
  JIX_DEVICE &dev = gr_device_view();
  JIX_GrArmLeaveGraphics();
  if (mask == kConvertCoord) {
    // Conversion only reports a closed window and goes on, whereas the drawing routines ensure
    // that there is one.
    if (dev.window_rtn && dev.window == -1) JIX_Message(JIX_M_WINDOW_CLOSED, MSG_RET);
  } else {
    JIX_GrEnsureWindow(1);
  }
  JIX_PLOT_COM *plot = JIX_PlotComAddr();
  JIX_GrAttrFromPlotCom(&g_attr, plot);
  // Defaults for the entries that keyword processing leaves alone when absent; they have to be
  // stored before read_keywords.
  g_kw.noclip = 1;
  g_kw.z = gr_plot_zvalue();
  g_kw.psym = plot->psym;
  g_kw.linestyle = plot->linestyle;
  CallScope scope;
  std::vector<JIX_VPTR> args = read_keywords(argc, argv, argk, mask, scope);
  // Reduced to one code before the clip box, the map test and the conversions read it, as none of
  // them expects combined bits.
  g_kw.coord = coord_code(g_kw.coord);
  g_attr.linestyle = g_kw.linestyle;
  if (g_kw.thick_given) g_attr.thick = g_kw.thick;
  JIX_GrColorKeyword();
  JIX_GrKeywordT3DClip();
  Temps temps;
  // Checked here because fill_record reads the pattern's array without testing it.
  if (g_kw.pattern_given && !(g_kw.pattern->flags & JIX_VAR_ARRAY))
    JIX_MessageVE_NOTARRAY(g_kw.pattern, MSG_LONGJMP);

  if (mask == kDrawRoi) {
    draw_roi(args, temps);
    return nullptr;
  }

  Coords c;
  c.precision = mask == kConvertCoord ? convert_precision(args) : 1;
  collect_coords(args, c, temps);
  // plot_points indexes the colours by point, so a shorter array would be read past its end.
  if (g_colors && g_n_colors < c.n) JIX_Message(JIX_M_TOOFEWELTS, MSG_LONGJMP, JIX_VarName(g_kw.color));

  if (mask == kConvertCoord) return convert_points(c, temps);
  if (mask == kLabelPlots) {
    label_plots(args, c);
    return nullptr;
  }
  if (mask == kPolyfill)
    polyfill_points(c, temps);
  else
    plot_points(c, mask);
  return nullptr;
}

void JIX_GrDrawLine(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr, int code, int precision) {
  // A straight line in longitude and latitude is generally curved or split on a map, so the map
  // code draws the whole segment instead of joining two converted ends.
  if (code == JIX_COORD_DATA && attr->x_axis && attr->x_axis->type == 3) {
    JIX_MapDrawSegment(from, to, attr, precision, &map_sysv_record());
    return;
  }
  // Clipping works on copies: plot_points passes its remembered points, which have to stay as they
  // are for the next segment.
  JIX_GR_POINT a = *from;
  JIX_GR_POINT b = *to;
  if (code != JIX_COORD_IDEVICE) {
    // If either end has no device position, the segment is dropped without a message.
    if (!JIX_GrConvertCoord(from, code, &a, JIX_COORD_IDEVICE, precision, attr)) return;
    if (!JIX_GrConvertCoord(to, code, &b, JIX_COORD_IDEVICE, precision, attr)) return;
  }
  JIX_GR_POINT *pa = &a;
  JIX_GR_POINT *pb = &b;
  // A null box means no clipping; otherwise a segment with nothing inside the box ends here.
  if (attr->clip && !JIX_GrClipLine(&pa, &pb, attr->clip)) return;
  JIX_D_DRAW draw = gr_device_view().draw;
  if (!draw) JIX_Message(JIX_M_NOROUTINE, MSG_LONGJMP);
  draw(pa, pb, attr);
}

// Can stand in for a device's polyfill slot. It may rotate x and y in place, so the arrays should
// not be used for positions afterwards.
void JIX_PolyfillSoftware(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly) {
  int spacing = 1;
  if (!jix::gr_prepare_software_fill(x, y, n, poly, &spacing)) return;
  int64_t low = 0, high = 0;
  // Comes after the preparation, which works out the cosine and sine that the row limits use.
  gr_software_fill_rows(*poly, low, high);
  gr_fill_span_begin();
  polyfill_scan_rows(x, y, n, spacing, low, high, gr_fill_span, poly);
}

}  // extern "C"
