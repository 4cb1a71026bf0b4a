// The set-up around a plotting routine's keywords and drawing, and the page
// layout of a new plot: the !P.MULTI countdown, the character size, and
// each axis's WINDOW and REGION with the clip box they give.
#include "dgraphics/plots/plot.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "dgraphics/coord/coord.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/text.hpp"

namespace jix {
namespace {

// Which axis, and which end of it, each of the six position values (and
// !P.CLIP entries) belongs to: x0, y0, x1, y1, z0, z1.
constexpr int kAxisOf[6] = {0, 1, 0, 1, 2, 2};
constexpr int kEndOf[6] = {0, 0, 1, 1, 0, 1};

// Window and region values past this are pulled back inside the page. The
// float values are compared in double: a window given as 1.001 lies past it.
constexpr double kPageLimit = 1.001;
constexpr float kPageEdge = 0.99999f;
// Added to both ends of a cell's x and y window.
constexpr double kCellEpsilon = 5e-6;
// The most columns, rows or layers of a page: a cell is then already far
// below a device pixel, and the cells of a page (at most 2^30) keep within
// the LONG of !P.MULTI[0].
constexpr JIX_LONG kMostCells = 1024;

// The margin of end e of axis a, in normal units: outward from the window
// (negative at the lower end).
double outward_margin(const JIX_PLOT_STATE &s, int a, int e) {
  const double m = s.char_size[a] * s.axis[a].margin[e];
  return e == 0 ? -m : m;
}

// Steps 1 to 3: the page countdown; erases a new page unless no-erase.
int count_down_page(JIX_PLOT_STATE &s) {
  JIX_PLOT_COM &plot = s.plot;
  JIX_PLOT_COM &sys = *JIX_PlotComAddr();
  for (int i = 1; i <= 3; ++i) plot.multi[i] = std::clamp(plot.multi[i], 1, kMostCells);
  const int n_cells = plot.multi[1] * plot.multi[2] * plot.multi[3];
  const bool noerase = (s.plot_flags & JIX_PLOT_NOERASE) != 0;
  if (sys.multi[0] <= 0 || sys.multi[0] > n_cells) {
    plot.multi[0] = n_cells;
    if (!noerase) {
      JIX_GR_ATTR erase{};
      erase.color = plot.background;
      erase.channel = plot.channel;
      JIX_GrEraseDevice(&erase);
      sys.multi[0] = n_cells;
    }
  }
  if (!noerase) --sys.multi[0];
  return n_cells;
}

// Step 4: the character size in normal units.
void set_char_size(JIX_PLOT_STATE &s, const JIX_DEVICE &d) {
  JIX_PLOT_COM &plot = s.plot;
  if (plot.charsize <= 0) plot.charsize = 1.0f;
  if (plot.multi[1] > 2 || plot.multi[2] > 2) plot.charsize /= 2;
  s.char_size[0] = static_cast<float>(d.x_ch_size) * plot.charsize / static_cast<float>(d.x_vsize);
  s.char_size[1] = static_cast<float>(d.y_ch_size) * plot.charsize / static_cast<float>(d.y_vsize);
  s.char_size[2] = 0;
}

// Step 5: the position !P.POSITION or !P.REGION gives when POSITION does not.
void implicit_position(JIX_PLOT_STATE &s) {
  const JIX_PLOT_COM &plot = s.plot;
  if (plot.position[0] != plot.position[2]) {
    for (int k = 0; k < 4; ++k) s.position[k] = plot.position[k];
  } else if (plot.region[0] != plot.region[2]) {
    for (int k = 0; k < 4; ++k)
      s.position[k] = static_cast<float>(plot.region[k] - outward_margin(s, kAxisOf[k], kEndOf[k]));
  } else {
    return;
  }
  s.position_given = 1;
  s.n_position = 4;
}

// Step 6: the window the position gives, and the region around it.
void window_from_position(JIX_PLOT_STATE &s, const JIX_DEVICE &d) {
  if (s.coord_system == JIX_COORD_DEVICE)
    for (int k = 0; k < 4; ++k) s.position[k] /= static_cast<float>(kAxisOf[k] == 0 ? d.x_vsize : d.y_vsize);
  if (s.n_position < 5) s.position[4] = s.zvalue_given ? s.zvalue : 0.0f;
  if (s.n_position < 6) s.position[5] = s.zvalue_given ? s.zvalue : 1.0f;
  for (int k = 0; k < 6; ++k) {
    JIX_AXIS &axis = s.axis[kAxisOf[k]];
    const int e = kEndOf[k];
    axis.window[e] = s.position[k];
    axis.region[e] = static_cast<float>(s.position[k] + outward_margin(s, kAxisOf[k], e));
  }
}

// Step 7: the window of the plot's cell of the page.
void window_from_cell(JIX_PLOT_STATE &s, int n_cells) {
  const JIX_LONG *multi = s.plot.multi;
  double span[3], start[3];
  for (int i = 0; i < 3; ++i) {
    const JIX_AXIS &axis = s.axis[i];
    span[i] = (1.0 - s.char_size[i] * (axis.omargin[0] + axis.omargin[1])) / multi[i + 1];
    start[i] = s.char_size[i] * axis.omargin[0];
  }
  const int n = n_cells - multi[0];
  int column, row;
  if (multi[4] == 0) {
    column = n % multi[1];
    row = (n / multi[1]) % multi[2];
  } else {
    row = n % multi[2];
    column = (n / multi[2]) % multi[1];
  }
  const int layer = n / (multi[1] * multi[2]);
  start[0] += span[0] * column;
  start[1] += span[1] * (multi[2] - 1 - row);
  start[2] += layer * span[2];
  if (start[2] != 0)
    s.zvalue = static_cast<float>(s.zvalue + start[2]);
  else
    start[2] = s.zvalue;
  for (int i = 0; i < 3; ++i) {
    JIX_AXIS &axis = s.axis[i];
    const double eps = i < 2 ? kCellEpsilon : 0.0;
    axis.region[0] = static_cast<float>(start[i]);
    axis.region[1] = static_cast<float>(start[i] + span[i]);
    axis.window[0] = static_cast<float>(axis.region[0] - outward_margin(s, i, 0) + eps);
    axis.window[1] = static_cast<float>(axis.region[1] - outward_margin(s, i, 1) + eps);
  }
}

// A window or region value held on the page; one that is not a number (from
// margins or a page of no size) counts as 0.
float on_page(float v) {
  if (std::isnan(v) || v < 0) return 0;
  if (v > kPageLimit) return kPageEdge;
  return v;
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

void JIX_PlotSetup(int phase, int new_plot, int ensure_window) {
  JIX_PLOT_STATE &s = plot_state();
  switch (phase) {
    case JIX_PLOT_SETUP_BEFORE_KEYWORDS:
      s.plot_flags = JIX_PlotComAddr()->noerase ? JIX_PLOT_NOERASE : 0;
      for (int i = 0; i < 3; ++i) s.axis[i] = gr_axis(i);
      JIX_GrArmLeaveGraphics();
      if (ensure_window) JIX_GrEnsureWindow(1);
      s.plot = *JIX_PlotComAddr();
      if (new_plot) s.zvalue = 0;
      break;
    case JIX_PLOT_SETUP_AFTER_KEYWORDS:
      JIX_GrAttrFromPlotCom(&s.attr, &s.plot);
      s.attr.thick = 1.0f;
      s.attr.linestyle = 0;
      if (!new_plot)
        for (int i = 0; i < 3; ++i)
          if (!s.log_given[i]) s.axis[i].type = gr_axis(i).type;
      s.attr.x_axis = &s.axis[0];
      s.attr.y_axis = &s.axis[1];
      s.attr.z_axis = &s.axis[2];
      break;
    case JIX_PLOT_SETUP_AFTER_DRAWING:
      for (int i = 0; i < 3; ++i) {
        const JIX_AXIS &from = s.axis[i];
        JIX_AXIS &to = gr_axis(i);
        to.type = from.type;
        for (int e = 0; e < 2; ++e) {
          to.crange[e] = from.crange[e];
          to.s[e] = from.s[e];
          to.window[e] = from.window[e];
          to.region[e] = from.region[e];
        }
      }
      break;
    default: break;
  }
}

void JIX_PlotLayout(void) {
  JIX_PLOT_STATE &s = plot_state();
  if (s.position_given && s.n_position < 4) JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, "POSITION");
  const JIX_DEVICE &d = gr_device_view();
  const int n_cells = count_down_page(s);
  set_char_size(s, d);
  if (!s.position_given) implicit_position(s);
  if (s.position_given)
    window_from_position(s, d);
  else
    window_from_cell(s, n_cells);

  for (JIX_AXIS &axis : s.axis)
    for (int e = 0; e < 2; ++e) {
      axis.region[e] = on_page(axis.region[e]);
      axis.window[e] = on_page(axis.window[e]);
    }

  JIX_PLOT_COM &sys = *JIX_PlotComAddr();
  for (int k = 0; k < 6; ++k) {
    const int a = kAxisOf[k];
    const double scale = a == 0 ? d.x_vsize : a == 1 ? d.y_vsize : 1000.0;
    const JIX_LONG v = gr_int_held(s.axis[a].window[kEndOf[k]] * scale);
    sys.clip[k] = v;
    s.plot.clip[k] = v;
  }
}

void JIX_PlotTitles(int three_d) {
  JIX_PLOT_STATE &s = plot_state();
  JIX_GR_ATTR attr = s.attr;
  attr.clip = nullptr;
  attr.thick = s.plot.charthick;
  JIX_GR_TEXT_ATTR ta{};
  ta.font = s.plot.font;
  ta.text_axes = three_d ? 1 : 0;
  ta.alignment = 0.5f;
  const float x = (s.axis[0].window[0] + s.axis[0].window[1]) / 2;
  const float ch = s.char_size[1];
  // Draws a title centred at (x, y, z); the text is copied, for the text
  // primitive cuts it at its line breaks.
  const auto draw = [&](const JIX_STRING &title, float y, float z, float size) {
    std::string text(title.s, static_cast<size_t>(title.slen));
    JIX_GR_POINT at{};
    at.f = {x, y, z, 1.0f};
    ta.size = size;
    JIX_GraphText(&at, &attr, &ta, text.data());
  };
  const auto breaks = [](const JIX_STRING &text) {
    const std::string t(text.s ? text.s : "", static_cast<size_t>(text.slen));
    return static_cast<float>(JIX_GrCountLineBreaks(t.c_str(), nullptr));
  };
  if (s.plot.title.slen > 0)
    draw(s.plot.title, s.axis[1].window[1] + 1.5f * ch * (0.4f + breaks(s.plot.title)), three_d ? 1.0f : s.zvalue,
         1.25f * s.plot.charsize);
  // Below the X title's lines, when it has any.
  if (s.plot.subtitle.slen > 0)
    draw(s.plot.subtitle, s.axis[1].window[0] - 4 * ch - ch * breaks(s.axis[0].title), three_d ? 0.0f : s.zvalue,
         s.plot.charsize);
}

}  // extern "C"
