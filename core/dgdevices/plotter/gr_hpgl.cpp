// The HP device: vectors as an absolute pen-up move followed by relative
// pen-down runs, labels for text, optional plotter polygon fills, pens by
// colour index and line types by linestyle, the optional plotter on/off and
// flow-control escapes, the file, the DEVICE keywords and HELP.
#include "dgdevices/plotter/gr_hpgl.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "dgdevices/device_file.hpp"
#include "dgraphics/devtab.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/strings/string_text.hpp"

namespace jix {
namespace {

constexpr const char *kDefaultFile = "jix.hp";
constexpr int kMaxSegments = 100;
constexpr double kUnitsPerCm = 400.0;
constexpr double kUnitsPerInch = 1016.0;
constexpr double kDegrees = 57.29577951308232;

// Output modes of the file's text (JIX_Pout flags).
constexpr int kCommand = JIX_POUT_F_NOSP;
constexpr int kLine = JIX_POUT_F_SL | JIX_POUT_F_EL;
constexpr int kOpenLine = JIX_POUT_F_SL;
constexpr int kGlued = JIX_POUT_F_NOSP | JIX_POUT_F_NOBREAK;
constexpr int kClosing = JIX_POUT_F_NOSP | JIX_POUT_F_EL;

constexpr const char *kPlotterOn = "\033.Y;";
constexpr const char *kPlotterOff = "\033.Z";
constexpr const char *kXonXoff = "\033.I81;;17:\033.N;19:";

// The line patterns of linestyles 0 .. 5.
constexpr const char *kLineTypes[6] = {"", "1,.5", "2,1.5", "4,4", "6,4", "3,1.6"};
// The EJECT values as HELP shows them: 1 advances the sheet at each page
// end, 2 puts the plotter in not-ready state before each later page.
constexpr const char *kEjectLabels[3] = {"No action", "Sheet feeder", "Place plotter offline"};

JIX_HP_STATE g_hp = hp_default_state();

JIX_POUT_CNTL *out() { return &g_hp.out; }

void plotter_on_escape() {
  if (g_hp.on_off && !g_hp.plotter_on) {
    JIX_Pout(out(), kLine, nullptr, kPlotterOn);
    g_hp.plotter_on = 1;
  }
}

void char_size(float f) {
  if (f == g_hp.cur_char_size) return;
  g_hp.cur_char_size = f;
  const JIX_DEVICE &d = hp_device();
  JIX_Pout(out(), kCommand, "SI%7.4f,%7.4f;", d.x_ch_size / kUnitsPerCm * 0.65 * f,
           d.y_ch_size / kUnitsPerCm * 0.7 * f);
}

void begin_page() {
  if (!g_hp.file_open) JIX_HPOpenFile(kDefaultFile);
  plotter_on_escape();
  if (g_hp.page_started) return;
  g_hp.page_started = 1;
  if (g_hp.xon_xoff) JIX_Pout(out(), kLine, nullptr, kXonXoff);
  if (g_hp.page > 1 && g_hp.eject == 2) JIX_Pout(out(), kCommand, "NR;");
  JIX_Pout(out(), kOpenLine, "DF;");
  g_hp.page_marked = 0;
  g_hp.segments = -1;
  JIX_Pout(out(), kCommand, "RO%d;IP;IW;", g_hp.landscape ? 0 : 90);
  char_size(1.0f);
}

// The start of every drawing slot.
void plotter_on_check() {
  if (!g_hp.file_open || !g_hp.page_started)
    begin_page();
  else
    plotter_on_escape();
}

void end_run() {
  if (g_hp.segments >= 0) {
    JIX_Pout(out(), kGlued, ";");
    g_hp.segments = -1;
  }
}

JIX_LONG pen_of(JIX_LONG color) { return std::clamp<JIX_LONG>(color, 0, 8); }
JIX_LONG linestyle_of(JIX_LONG style) { return style >= 0 && style <= 5 ? style : 0; }

void set_pen(JIX_LONG color) {
  const JIX_LONG c = pen_of(color);
  if (c == g_hp.cur_pen) return;
  g_hp.cur_pen = c;
  JIX_Pout(out(), kCommand, "SP%d;", c == 0 ? 1 : c);
}

void set_linestyle(JIX_LONG style) {
  const JIX_LONG s = linestyle_of(style);
  if (s == g_hp.cur_linestyle) return;
  g_hp.cur_linestyle = s;
  JIX_Pout(out(), kCommand, "LT%s;", kLineTypes[s]);
}

// A pen-up move to a device point, in absolute plotter coordinates.
void move_to(JIX_LONG x, JIX_LONG y) {
  JIX_Pout(out(), kCommand, "PA;PU%d,%d;", x + g_hp.x_offset, y + g_hp.y_offset);
}

// The text a label shows: control bytes are left out, since the plotter
// would act on them inside the label (a carriage return, a line feed, a
// terminator that ends the label early and turns the rest into commands).
std::string label_of(const char *text) {
  std::string t(text);
  std::erase_if(t, [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
  return t;
}

// Writes the label's text, which must not be broken by a line end either,
// then its terminator.
void label_text(const std::string &t) {
  const int32_t width = g_hp.out.width;
  g_hp.out.width = 0;
  struct Restore {
    int32_t width;
    ~Restore() { g_hp.out.width = width; }
  } restore{width};
  JIX_Pout(out(), kGlued, nullptr, t.c_str());
  JIX_Pout(out(), kClosing | JIX_POUT_F_NOBREAK, "\003");
}

// ---- DEVICE keywords ---------------------------------------------------------

struct HpKeywords {
  JIX_LONG close_file;
  int eject_given;
  JIX_LONG eject;
  int filename_given;
  JIX_STRING filename;
  JIX_LONG page_flags;  // INCHES 4, LANDSCAPE 2, PORTRAIT 1
  int output_given;
  JIX_STRING output;
  int on_off_given;
  JIX_LONG on_off;
  int polyfill_given;
  JIX_LONG polyfill;
  JIX_LONG char_size[2];
  JIX_MEMINT n_char_size;
  int xoffset_given;
  float xoffset;
  int xon_xoff_given;
  JIX_LONG xon_xoff;
  int xsize_given;
  float xsize;
  int yoffset_given;
  float yoffset;
  int ysize_given;
  float ysize;
};
HpKeywords g_kw{};

constexpr JIX_LONG kInches = 4, kLandscape = 2, kPortrait = 1;

const JIX_KW_ARR_DESC kCharSize = {g_kw.char_size, 2, 2, &g_kw.n_char_size};

constexpr int kZero = JIX_KW_ZERO;
constexpr int kPageFlag = JIX_KW_ZERO | JIX_KW_VALUE;

const JIX_KW_ITEM kHpKeywords[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"CLOSE_FILE", JIX_TYP_LONG, 1, kZero, nullptr, &g_kw.close_file},
    {"EJECT", JIX_TYP_LONG, 1, kZero, &g_kw.eject_given, &g_kw.eject},
    {"FILENAME", JIX_TYP_STRING, 1, 0, &g_kw.filename_given, &g_kw.filename},
    {"INCHES", JIX_TYP_LONG, 1, kPageFlag | kInches, nullptr, &g_kw.page_flags},
    {"LANDSCAPE", JIX_TYP_LONG, 1, kPageFlag | kLandscape, nullptr, &g_kw.page_flags},
    {"OUTPUT", JIX_TYP_STRING, 1, 0, &g_kw.output_given, &g_kw.output},
    {"PLOTTER_ON_OFF", JIX_TYP_LONG, 1, kZero, &g_kw.on_off_given, &g_kw.on_off},
    {"POLYFILL", JIX_TYP_LONG, 1, kZero, &g_kw.polyfill_given, &g_kw.polyfill},
    {"PORTRAIT", JIX_TYP_LONG, 1, kPageFlag | kPortrait, nullptr, &g_kw.page_flags},
    {"SET_CHARACTER_SIZE", JIX_TYP_LONG, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kCharSize)},
    {"XOFFSET", JIX_TYP_FLOAT, 1, 0, &g_kw.xoffset_given, &g_kw.xoffset},
    {"XON_XOFF", JIX_TYP_LONG, 1, kZero, &g_kw.xon_xoff_given, &g_kw.xon_xoff},
    {"XSIZE", JIX_TYP_FLOAT, 1, 0, &g_kw.xsize_given, &g_kw.xsize},
    {"YOFFSET", JIX_TYP_FLOAT, 1, 0, &g_kw.yoffset_given, &g_kw.yoffset},
    {"YSIZE", JIX_TYP_FLOAT, 1, 0, &g_kw.ysize_given, &g_kw.ysize},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

void set_size(JIX_LONG x, JIX_LONG y, bool set_x = true, bool set_y = true) {
  JIX_DEVICE &d = hp_device();
  if (set_x) g_hp.x_size = d.x_size = d.x_vsize = x;
  if (set_y) g_hp.y_size = d.y_size = d.y_vsize = y;
}

// Lengths beyond any plotter: a point plus the offset stays within the
// integer range below this.
constexpr double kMostUnits = 1 << 28;
// How far beyond the page vectors and polygons reach (device_file.hpp):
// with a size and an offset each within kMostUnits, every point written,
// and every move between two, stays well within the integers.
constexpr int64_t kReach = int64_t{1} << 26;

// A length in plotter units, truncated; lengths beyond any plotter (or not
// a number) are held at the bound.
JIX_LONG plotter_units(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<JIX_LONG>(std::clamp(v, -kMostUnits, kMostUnits));
}

void page_keywords() {
  if (g_kw.page_flags & kPortrait) {
    g_hp.landscape = 0;
    g_hp.x_offset = 127;
    g_hp.y_offset = 4572;
    set_size(7112, 5080);
  }
  if (g_kw.page_flags & kLandscape) {
    g_hp.landscape = 1;
    g_hp.x_offset = 254;
    g_hp.y_offset = 508;
    set_size(9652, 7112);
  }
  const double units = (g_kw.page_flags & kInches) ? kUnitsPerInch : kUnitsPerCm;
  const auto to_units = [units](float v) { return plotter_units(units * v); };
  if (g_kw.xoffset_given) g_hp.x_offset = to_units(g_kw.xoffset);
  if (g_kw.yoffset_given) g_hp.y_offset = to_units(g_kw.yoffset);
  // A size of no plotter unit, or past any plotter, is refused and the
  // page keeps its size.
  const auto size = [units](float v, const char *name, bool x) {
    if (!device_size_fits(units * v, kMostUnits)) return JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_RET, name);
    const JIX_LONG u = plotter_units(units * v);
    set_size(u, u, x, !x);
  };
  if (g_kw.xsize_given) size(g_kw.xsize, "XSIZE", true);
  if (g_kw.ysize_given) size(g_kw.ysize, "YSIZE", false);
}

}  // namespace

JIX_HP_STATE hp_default_state() {
  JIX_HP_STATE s{};
  s.xon_xoff = 1;
  s.page = 1;
  s.x_offset = 127;
  s.y_offset = 4572;
  s.x_size = 7112;
  s.y_size = 5080;
  s.segments = -1;
  s.cur_linestyle = -1;
  s.cur_pen = -1;
  s.cur_char_size = -1.0f;
  s.out = JIX_POUT_CNTL{-100, 0, 75, nullptr, 0, 120};
  return s;
}

JIX_HP_STATE &hp_state() { return g_hp; }
JIX_DEVICE &hp_device() {
  static JIX_DEVICE *d = nullptr;
  if (!d) d = gr_device_lookup("HP");
  if (!d) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "HP device not registered");
  return *d;
}

}  // namespace jix

using jix::g_hp;
using jix::g_kw;
using jix::out;

extern "C" {

void JIX_HPDraw(JIX_GR_POINT *p0, JIX_GR_POINT *p1, JIX_GR_ATTR *attr) {
  if (!jix::DeviceReach(jix::hp_device(), jix::kReach).clip_line(p0, p1)) return;
  jix::plotter_on_check();
  if (g_hp.segments >= 0 &&
      (g_hp.segments >= jix::kMaxSegments || jix::linestyle_of(attr->linestyle) != g_hp.cur_linestyle ||
       jix::pen_of(attr->color) != g_hp.cur_pen))
    jix::end_run();
  jix::set_linestyle(attr->linestyle);
  jix::set_pen(attr->color);

  const JIX_GR_POINT *start = p0, *end = p1;
  bool move = true;
  if (g_hp.segments >= 0) {
    if (g_hp.cur_x == p0->i.x && g_hp.cur_y == p0->i.y) {
      move = false;
    } else if (g_hp.cur_x == p1->i.x && g_hp.cur_y == p1->i.y) {
      start = p1;
      end = p0;
      move = false;
    }
  }
  if (move) {
    jix::end_run();
    JIX_Pout(out(), jix::kCommand, "PA;PU%d,%d;PR;PD", start->i.x + g_hp.x_offset, start->i.y + g_hp.y_offset);
    g_hp.segments = 0;
    g_hp.cur_x = start->i.x;
    g_hp.cur_y = start->i.y;
  }
  if (end->i.x != g_hp.cur_x || end->i.y != g_hp.cur_y) {
    JIX_Pout(out(), jix::kCommand, "%s%d,%d", g_hp.segments > 0 ? "," : "", end->i.x - g_hp.cur_x,
             end->i.y - g_hp.cur_y);
    g_hp.segments++;
    g_hp.cur_x = end->i.x;
    g_hp.cur_y = end->i.y;
  }
  g_hp.page_marked = 1;
}

int JIX_HPText(JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *text_attr, char *text) {
  jix::plotter_on_check();
  const float s = text_attr->size;
  const std::string label = jix::label_of(text);
  const size_t n = label.size();
  // An empty text has no width (not a negative one).
  const double w = n ? std::fabs(s) * (static_cast<double>(n) - 0.75) * jix::hp_device().x_ch_size : 0.0;
  const int width = static_cast<int>(w);
  if (s <= 0) return width;
  jix::end_run();
  jix::set_pen(attr->color);
  jix::char_size(s);
  const float a = text_attr->orientation;
  const double c = std::cos(a / jix::kDegrees), sn = std::sin(a / jix::kDegrees);
  if (a != g_hp.cur_direction) {
    g_hp.cur_direction = a;
    JIX_Pout(out(), jix::kCommand, "DI%5.2f,%5.2f;", c, sn);
  }
  const int d = static_cast<int>(text_attr->alignment * width);
  jix::move_to(at->i.x - static_cast<int>(d * c), at->i.y - static_cast<int>(d * sn));
  JIX_Pout(out(), jix::kCommand, "LB");
  jix::label_text(label);
  g_hp.page_marked = 1;
  return width;
}

void JIX_HPPolyfill(int *x, int *y, int n, JIX_GR_POLY_ATTR *poly) {
  jix::plotter_on_check();
  jix::end_run();
  // A polygon needs a first edge; with fewer points there is nothing to fill.
  if (n < 2) return;
  jix::DeviceReach reach(jix::hp_device(), jix::kReach);
  if (!reach.clip_polygon(n, x, y) || n < 2) return;
  const JIX_GR_ATTR *attr = poly->attr;
  jix::set_pen(attr ? attr->color : 0);
  jix::set_linestyle(attr ? attr->linestyle : 0);
  if (poly->style == JIX_GR_FILL_LINES)
    // The angle is held as a float: its degrees are of float precision too.
    JIX_Pout(out(), jix::kCommand, "FT3,%d,%f;", poly->fill.lines.spacing,
             static_cast<double>(static_cast<float>(poly->fill.lines.a.angle * jix::kDegrees)));
  else
    JIX_Pout(out(), jix::kCommand, "FT1");
  JIX_Pout(out(), jix::kCommand, "PA;PU%d,%d;PM0;", x[0] + g_hp.x_offset, y[0] + g_hp.y_offset);
  JIX_Pout(out(), jix::kCommand, "PR;PD%d,%d", x[1] - x[0], y[1] - y[0]);
  for (int i = 2; i < n; i++) JIX_Pout(out(), jix::kCommand, ",%d,%d", x[i] - x[i - 1], y[i] - y[i - 1]);
  JIX_Pout(out(), jix::kGlued, ";");
  JIX_Pout(out(), jix::kCommand, "PM2;FP;");
  g_hp.page_marked = 1;
  g_hp.cur_x = x[n - 1];
  g_hp.cur_y = y[n - 1];
}

void JIX_HPErase(JIX_GR_ATTR *) {
  if (g_hp.file_open && g_hp.page_started && g_hp.page_marked) {
    jix::plotter_on_check();
    jix::end_run();
    JIX_Pout(out(), jix::kClosing, "SP0;");
    if (g_hp.eject == 1) JIX_Pout(out(), jix::kClosing, "AF;");
    g_hp.page++;
  }
  g_hp.page_marked = 0;
  g_hp.page_started = 0;
  g_hp.cur_linestyle = -1;
  g_hp.cur_pen = -1;
  g_hp.cur_char_size = -1.0f;
  g_hp.cur_direction = 0.0f;
}

void JIX_HPLeaveGraphics(int) {
  jix::end_run();
  if (g_hp.on_off && g_hp.file_open && g_hp.plotter_on) {
    JIX_Pout(out(), jix::kLine, nullptr, jix::kPlotterOff);
    g_hp.plotter_on = 0;
  }
}

void JIX_HPEmpty(void) {
  if (g_hp.file_open) JIX_FileFlushUnit(static_cast<int>(g_hp.unit));
}

void JIX_HPOpenFile(const char *name) {
  // The unit of the file open (or of one whose successor could not be
  // opened) is used again; else a free one is taken.
  if (g_hp.file_open) JIX_HPCloseFile(0);
  int unit = g_hp.unit != 0 ? static_cast<int>(g_hp.unit) : -100;
  JIX_ExitRegister(JIX_HPExitHandler);
  unit = jix::device_file_open(jix::hp_device(), unit, name, MSG_IO_LONGJMP);
  g_hp.unit = unit;
  g_hp.out.unit = unit;
  g_hp.out.curcol = 0;
  g_hp.file_open = 1;
  g_hp.page_marked = 0;
  g_hp.page_started = 0;
}

void JIX_HPCloseFile(int final) {
  if (!g_hp.file_open) return;
  if (g_hp.page_started) JIX_HPErase(nullptr);
  if (g_hp.on_off && g_hp.plotter_on) {
    JIX_Pout(out(), jix::kLine, nullptr, jix::kPlotterOff);
    g_hp.plotter_on = 0;
  }
  const int unit = static_cast<int>(g_hp.unit);
  g_hp.file_open = 0;
  g_hp.page = 1;
  g_hp.out.curcol = 0;
  if (final) g_hp.unit = 0;
  jix::device_file_close(jix::hp_device(), unit, final, MSG_LONGJMP);
}

void JIX_HPExitHandler(void) { JIX_HPCloseFile(1); }

void JIX_HPDevice(int argc, JIX_VPTR *argv, char *argk) {
  jix::KwFreeScope scope;
  g_kw.filename = g_kw.output = JIX_STRING{};
  JIX_KWProcessByAddr(argc, argv, argk, jix::kHpKeywords, nullptr, 1, &scope.kw_free);
  JIX_DEVICE &d = jix::hp_device();
  if (g_kw.n_char_size == 2) {
    d.x_ch_size = g_kw.char_size[0];
    d.y_ch_size = g_kw.char_size[1];
  }
  if (g_kw.close_file && g_hp.file_open) JIX_HPCloseFile(1);
  if (g_kw.filename_given) JIX_HPOpenFile(jix::string_text(g_kw.filename).c_str());
  if (g_kw.polyfill_given) {
    if (g_kw.polyfill) {
      d.polyfill = JIX_HPPolyfill;
      d.flags |= jix::kHpFillFlags;
    } else {
      d.polyfill = nullptr;
      d.flags &= ~jix::kHpFillFlags;
    }
  }
  if (g_kw.eject_given) g_hp.eject = (g_kw.eject == 1 || g_kw.eject == 2) ? g_kw.eject : 0;
  if (g_kw.on_off_given) g_hp.on_off = g_kw.on_off != 0;
  if (g_kw.xon_xoff_given) g_hp.xon_xoff = g_kw.xon_xoff != 0;
  jix::page_keywords();
  d.aspect = static_cast<float>(d.x_vsize) / static_cast<float>(d.y_vsize);
  if (g_kw.output_given) {
    jix::plotter_on_check();
    JIX_Pout(out(), jix::kLine, nullptr, jix::string_text(g_kw.output).c_str());
  }
}

void JIX_HPHelp(int, JIX_VPTR *) {
  const char *file = "<none>";
  JIX_FILE_STAT st{};
  if (g_hp.file_open) {
    JIX_FileStat(static_cast<int>(g_hp.unit), &st);
    if (st.name) file = st.name;
  }
  constexpr int kNl = JIX_TOUT_F_NLPOST;
  const JIX_DEVICE &d = jix::hp_device();
  JIX_ToutPrintf(kNl, "    File: %s", file);
  JIX_ToutPrintf(kNl, "    Current Page: %d", g_hp.page);
  JIX_ToutPrintf(kNl, "    Orientation: %s", g_hp.landscape ? "Landscape" : "Portrait");
  JIX_ToutPrintf(kNl, "    Erase: %s.", jix::kEjectLabels[std::clamp<JIX_LONG>(g_hp.eject, 0, 2)]);
  JIX_ToutPrintf(kNl, "    Polygon Filling: %s.", d.polyfill == JIX_HPPolyfill ? "Hardware" : "Software");
  JIX_ToutPrintf(kNl, "    Turn plotter logically on/off: %s", g_hp.on_off ? "Yes" : "No");
  JIX_ToutPrintf(kNl, "    Specify xon/xoff flow control: %s", g_hp.xon_xoff ? "Yes" : "No");
  JIX_ToutPrintf(kNl, "    Offset (X,Y): (%g,%g) cm., (%g,%g) in.", g_hp.x_offset / jix::kUnitsPerCm,
                 g_hp.y_offset / jix::kUnitsPerCm, g_hp.x_offset / jix::kUnitsPerInch,
                 g_hp.y_offset / jix::kUnitsPerInch);
  JIX_ToutPrintf(kNl, "    Size (X,Y): (%g,%g) cm., (%g,%g) in.", g_hp.x_size / jix::kUnitsPerCm,
                 g_hp.y_size / jix::kUnitsPerCm, g_hp.x_size / jix::kUnitsPerInch, g_hp.y_size / jix::kUnitsPerInch);
}

}  // extern "C"
