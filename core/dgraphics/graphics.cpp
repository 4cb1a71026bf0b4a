// The graphics state and its life cycle, device selection, the
// leave-graphics hook, and the routines that act on the current device as a
// whole (SET_PLOT, DEVICE, the window routines, EMPTY).
#include "dgraphics/graphics.hpp"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dgdevices/fonts/tt_cache.hpp"
#include "dgdevices/printer/gr_wp.hpp"
#include "dgraphics/devtab.hpp"
#include "geometry/maps.hpp"
#include "host/dlink.hpp"
#include "host/prefs.hpp"
#include "runtime/messages/message.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/sysvars/sysvar.hpp"
#include "windows/layer/winsys.hpp"

namespace jix {
namespace {

JIX_PLOT_COM g_plot{};
JIX_AXIS g_axis[3]{};
JIX_MOUSE g_mouse{};
JIX_LONG g_order = 0;
UCHAR g_color_map[768]{};

JIX_DEVICE *g_current = nullptr;
JIX_D_INT g_pending_hook = nullptr;
// A message hands the terminal back from a graphics state first; the hook
// stays armed.
[[maybe_unused]] const bool g_leaves_for_messages =
    (message_set_leave_graphics([] { JIX_GrLeaveGraphics(1); }), true);
// The records registered from driver libraries, by the name they were
// asked for: they go with their libraries.
std::vector<std::string> g_loaded_drivers;
// The start-up device was chosen for a display that has not been asked yet
// (an X server DISPLAY names): until the first use confirms it, the fields
// of !P it set, to tell them from what the program set since.
bool g_start_unconfirmed = false;
// The current device is the one start-up took because no display was
// reachable; a device the program chooses clears it.
bool g_start_fallback = false;
struct StartPlot {
  JIX_LONG color, background, clip[6];
} g_start_plot{};

constexpr int kColors = 256;

void free_axis_strings(JIX_AXIS &a) {
  JIX_StrDelete(&a.title, 1);
  JIX_StrDelete(a.tickname, 60);
  JIX_StrDelete(a.tickformat, 10);
  JIX_StrDelete(a.tickunits, 10);
}

// Empties every record of the graphics state, the texts they own included.
void clear_state() {
  JIX_MAP &map = map_sysv_record();
  JIX_StrDelete(&map.up_name, 1);
  map = JIX_MAP{};
  g_mouse = JIX_MOUSE{};
  g_order = 0;
  JIX_StrDelete(&g_plot.title, 1);
  JIX_StrDelete(&g_plot.subtitle, 1);
  g_plot = JIX_PLOT_COM{};
  for (JIX_AXIS &a : g_axis) {
    free_axis_strings(a);
    a = JIX_AXIS{};
  }
  g_current = nullptr;
  sysvar_view_record("!D", &gr_null_device());
}

void color_ramp() {
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < kColors; ++i) g_color_map[c * kColors + i] = static_cast<UCHAR>(i);
}

void plot_defaults() {
  g_axis[0].margin[0] = 10;
  g_axis[0].margin[1] = 3;
  g_axis[1].margin[0] = 4;
  g_axis[1].margin[1] = 2;
  for (JIX_AXIS &a : g_axis) {
    a.s[0] = 0;
    a.s[1] = 1;
  }
  g_plot.ticklen = 0.02f;
  g_plot.font = -1;
  for (int i = 0; i < 16; ++i) g_plot.t[i] = i % 5 == 0 ? 1.0 : 0.0;
}

void make_current(JIX_DEVICE *dev) {
  g_start_unconfirmed = false;
  g_start_fallback = false;
  gr_device_chosen(dev);
  g_current = dev;
  sysvar_view_record("!D", dev);
  if (dev->flags & JIX_D_WHITE_BACKGROUND) {
    g_plot.background = dev->n_colors - 1;
    g_plot.color = 0;
  } else {
    g_plot.color = dev->n_colors - 1;
    g_plot.background = 0;
  }
  dev->aspect = static_cast<float>(dev->x_vsize) / static_cast<float>(dev->y_vsize);
  g_plot.clip[0] = g_plot.clip[1] = 0;
  g_plot.clip[2] = dev->x_vsize - 1;
  g_plot.clip[3] = dev->y_vsize - 1;
}

// The colour map stretched or shrunk in place from old_n to new_n entries
// per table, each entry taking the old entry its position maps to.
void interpolate_color_map(int old_n, int new_n) {
  if (new_n <= 0 || old_n <= 0) return;
  float ratio = new_n > 1 ? static_cast<float>(old_n - 1) / static_cast<float>(new_n - 1) : 0.0f;
  new_n = std::min(new_n, kColors);
  auto move = [&](int i) {
    int from = static_cast<int>(std::trunc(static_cast<double>(i) * static_cast<double>(ratio)));
    from = std::clamp(from, 0, kColors - 1);
    for (int c = 0; c < 3; ++c) g_color_map[c * kColors + i] = g_color_map[c * kColors + from];
  };
  if (old_n < new_n)
    for (int i = new_n - 1; i >= 0; --i) move(i);
  else
    for (int i = 0; i < new_n; ++i) move(i);
}

void select_preferred(const char *preferred) {
  if (preferred && *preferred && !JIX_SetPlotSelect(preferred, MSG_RET)) {
    JIX_Message(JIX_M_SETPLOT_NO_DEV, MSG_RET, preferred);
    JIX_SetPlotSelect("NULL", MSG_RET);
  }
}

// The first use of a start-up device chosen for a display not yet asked:
// when that display does not answer, the preference's device is taken, as
// start-up would have done, keeping what the program set in !P meanwhile.
void confirm_start_device() {
  g_start_unconfirmed = false;
  if (g_current != gr_device_lookup("WIN") || winsys::display_available()) return;
  const JIX_PLOT_COM was = g_plot;
  select_preferred(JIX_PrefValueJIX_DEVICE());
  g_start_fallback = true;
  if (was.color != g_start_plot.color) g_plot.color = was.color;
  if (was.background != g_start_plot.background) g_plot.background = was.background;
  for (int i = 0; i < 6; ++i)
    if (was.clip[i] != g_start_plot.clip[i]) g_plot.clip[i] = was.clip[i];
}

inline void settle_device() {
  if (g_start_unconfirmed) [[unlikely]]
    confirm_start_device();
}

// -538, with a line naming the device and, when start-up took it for want of
// a display, why no display was reachable.
[[noreturn]] void no_device_routine() {
  if (!g_current) JIX_Message(JIX_M_NOROUTINE, MSG_LONGJMP);
  std::string note = "The graphics device is " + std::string(g_current->name.s, g_current->name.slen);
  if (g_start_fallback) note += ", as no display is reachable (" + winsys::no_display_reason() + ")";
  note += ".";
  message_with_note(note.c_str(), JIX_M_NOROUTINE, MSG_LONGJMP);
  std::abort();  // an unwinding message does not return
}

// A routine that only forwards to one slot of the current device: the slot,
// or -538 when the device has none.
template <class Slot> Slot device_slot(Slot JIX_DEVICE::*slot) {
  settle_device();
  Slot s = g_current ? g_current->*slot : nullptr;
  if (!s) no_device_routine();
  JIX_GrArmLeaveGraphics();
  return s;
}

void copy_window_to_magic() {
  SysvMagic &m = sysv_magic();
  if (!m.embed) return;
  m.window = g_current->window;
  m.type = 0;
  m.xsize = g_current->x_size;
  m.ysize = g_current->y_size;
}

// Frees the temporary a non-string argument was converted into (a string
// argument comes back as itself).
struct TmpScope {
  JIX_VPTR arg;
  JIX_VPTR tmp = nullptr;
  ~TmpScope() {
    if (tmp && tmp != arg) JIX_Deltmp(tmp);
  }
};

struct SetPlotKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG copy;
  JIX_LONG interpolate;
};

const JIX_KW_ITEM kSetPlotKw[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"COPY", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SetPlotKw, copy)},
    {"INTERPOLATE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SetPlotKw, interpolate)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

}  // namespace

JIX_DEVICE *gr_current_device() {
  settle_device();
  return g_current;
}
JIX_DEVICE &gr_device_view() {
  settle_device();
  return g_current ? *g_current : gr_null_device();
}
void gr_device_settled() { settle_device(); }
void gr_device_wanted() {
  settle_device();
  if (g_current) gr_device_read(g_current);
}
JIX_AXIS &gr_axis(int which) { return g_axis[which]; }
JIX_MOUSE &gr_mouse() { return g_mouse; }
JIX_LONG &gr_order() { return g_order; }

void pro_set_plot(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<SetPlotKw> k;
  JIX_VPTR plain[1] = {};
  JIX_KWProcessByOffset(argc, argv, argk, kSetPlotKw, plain, 1, &k.kw);
  JIX_GrLeaveGraphics(0);
  const int old_n = g_current ? g_current->table_size : 0;
  TmpScope t{plain[0]};
  const JIX_STRING *s = JIX_VarGet1EltStringDesc(plain[0], &t.tmp, 0);
  std::string name = s && s->slen ? std::string(s->s, static_cast<size_t>(s->slen)) : std::string();
  if (!JIX_SetPlotSelect(name.c_str(), MSG_LONGJMP)) JIX_Message(JIX_M_SETPLOT_NO_DEV, MSG_LONGJMP, name.c_str());
  if (g_current->flags & JIX_D_TRUETYPE) JIX_ttSelectDeviceFont(g_current, 0);
  const int new_n = g_current->table_size;
  if (k.kw.interpolate && new_n != old_n) interpolate_color_map(old_n, new_n);
  if ((k.kw.copy || k.kw.interpolate) && g_current->load_colors) g_current->load_colors(0, new_n);
}

void pro_device(int argc, JIX_VPTR argv[], char *argk) {
  settle_device();
  if (!g_current) JIX_Message(JIX_M_NOGRAPHICS, MSG_LONGJMP);
  if (!g_current->device) return;
  JIX_GrArmLeaveGraphics();
  g_current->device(argc, argv, argk);
}

void pro_window(int argc, JIX_VPTR argv[], char *argk) {
  device_slot (&JIX_DEVICE::window_rtn)(argc, argv, argk);
  copy_window_to_magic();
}

void pro_wdelete(int argc, JIX_VPTR argv[], char *argk) { device_slot (&JIX_DEVICE::wdelete)(argc, argv, argk); }
void pro_wshow(int argc, JIX_VPTR argv[], char *argk) { device_slot (&JIX_DEVICE::wshow)(argc, argv, argk); }

void pro_wset(int argc, JIX_VPTR argv[], char *) {
  JIX_D_ROUTINE wset = device_slot(&JIX_DEVICE::wset);
  if (argc > 0) {
    wset(argc, argv, nullptr);
    return;
  }
  JIX_VARIABLE zero{};
  zero.type = JIX_TYP_LONG;
  zero.flags = JIX_VAR_READONLY;
  JIX_VPTR one[1] = {&zero};
  wset(1, one, nullptr);
}

JIX_VPTR fun_wmenu(int argc, JIX_VPTR argv[], char *argk) {
  return device_slot(&JIX_DEVICE::wmenu)(argc, argv, argk);
}

void pro_empty(int, JIX_VPTR[], char *) {
  settle_device();
  JIX_GrArmLeaveGraphics();
  if (g_current && g_current->empty) g_current->empty();
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_PLOT_COM *JIX_PlotComAddr(void) { return &g_plot; }
UCHAR *JIX_ColorMapAddr(void) { return g_color_map; }

void JIX_GraphicsInit(int clear) {
  if (clear) clear_state();
  color_ramp();
  JIX_DeviceTableInit();
  const char *preferred = JIX_PrefValueJIX_DEVICE();
  // The start-up device: the screen device where a display is reachable
  // (the window system's display test, which starts no toolkit), else the
  // preference's default Z; a JIX_DEVICE the user gave always wins. An X
  // display is not asked now: a session that draws nothing never connects,
  // and the first use of the device confirms the choice.
  bool unconfirmed = false;
  bool fallback = false;
  if (const JIX_PREF *pref = pref_find("JIX_DEVICE"); pref && pref->current == 0 && gr_device_lookup("WIN")) {
    unconfirmed = winsys::display_test_pending();
    if (unconfirmed || winsys::display_available())
      preferred = "WIN";
    else
      fallback = true;
  }
  select_preferred(preferred);
  g_start_fallback = fallback;
  plot_defaults();
  g_start_unconfirmed = unconfirmed;
  g_start_plot = StartPlot{g_plot.color, g_plot.background, {}};
  std::copy(std::begin(g_plot.clip), std::end(g_plot.clip), g_start_plot.clip);
}

void JIX_GraphicsResetSession(void) {
  gr_each_device([](JIX_DEVICE *dev) {
    if (dev->reset_session) dev->reset_session();
  });
  JIX_GraphicsInit(1);
}

void JIX_GrArmLeaveGraphics(void) { g_pending_hook = g_current ? g_current->leave_graphics : nullptr; }

void JIX_GrLeaveGraphics(int keep) {
  JIX_D_INT hook = g_pending_hook;
  if (!keep) g_pending_hook = nullptr;
  if (hook) hook(keep);
}

void JIX_GraphicsNoop(void) {}

int JIX_SetPlotSelect(const char *name, int action) {
  std::string key(name, strnlen(name, 1000));
  JIX_DEVICE *dev = gr_device_lookup(key.c_str());
  if (!dev) {
    if (const char *path = gr_loadable_lookup(key.c_str())) {
      std::string entry = key.substr(0, 59) + "_dev";
      for (char &c : entry) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      auto *record = static_cast<JIX_DEVICE *>(
          JIX_DLinkGetSymbol(JIX_DLINK_USAGE_LINKIMAGE, 0, path, entry.c_str(), action, nullptr));
      if (record && JIX_GrAddLibraryDevice(record, action)) dev = gr_device_lookup(key.c_str());
    }
  }
  bool added = false;
  if (!dev && strcasecmp(key.c_str(), "printer") == 0) {
    JIX_AddDevice(&gr_printer_device(), MSG_EXIT);
    dev = gr_device_lookup(key.c_str());
    added = true;
  }
  if (!dev) return 0;
  // The printer is opened when first asked for, and asked again while it
  // has none; without one the current device stays.
  if (dev == &gr_printer_device() && !printer_ready() && (added || !printer_open())) {
    JIX_Message(JIX_M_GR1_PRT_OPENERR, action);
    return 0;
  }
  make_current(dev);
  return 1;
}

int JIX_GrAddLibraryDevice(JIX_DEVICE *dev, int action) {
  if (!JIX_AddDevice(dev, action)) return 0;
  std::string name(dev->name.s ? dev->name.s : "", static_cast<size_t>(dev->name.slen));
  for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  g_loaded_drivers.push_back(name);
  return 1;
}

void JIX_GrForgetLoadedDrivers(void) {
  for (const std::string &name : g_loaded_drivers) {
    JIX_DEVICE *dev = gr_device_lookup(name.c_str());
    if (!dev) continue;
    if (dev == g_current) {
      JIX_GrLeaveGraphics(0);
      make_current(gr_device_lookup("NULL"));
    }
    JIX_RBtreeInsert_ID(gr_device_tree(), JIX_IdentHash(name.c_str(), 0, JIX_IDENT_F_UPCASE, MSG_EXIT, nullptr),
                        nullptr, nullptr, MSG_EXIT, nullptr);
  }
  g_loaded_drivers.clear();
}

void JIX_GrEnsureWindow(int update_magic) {
  settle_device();
  if (!g_current) return;
  if (g_current->window < 0 && g_current->window_rtn) g_current->window_rtn(0, nullptr, nullptr);
  if (update_magic) copy_window_to_magic();
}

void JIX_GrEraseDevice(JIX_GR_ATTR *attr) { device_slot (&JIX_DEVICE::erase)(attr); }

void JIX_GrHelpDevice(int argc, JIX_VPTR *argv) {
  settle_device();
  if (!g_current) JIX_Message(JIX_M_NOGRAPHICS, MSG_LONGJMP);
  auto list = [](const char *title, JIX_RBTREE *tree) {
    std::string line = title;
    JIX_RBtreeTraverse_ID(tree, &line, [](JIX_IDENT *id, void *value, void *data) -> int {
      if (value) *static_cast<std::string *>(data) += std::string(" ") + id->name;
      return 1;
    });
    JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "%s", line.c_str());
  };
  list("Available Graphics Devices:", gr_device_tree());
  if (JIX_RBtreeNumEntries(gr_loadable_tree())) list("Loadable Graphics Devices:", gr_loadable_tree());
  JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "Current graphics device: %.*s", static_cast<int>(g_current->name.slen),
                 g_current->name.s);
  if (g_current->help) g_current->help(argc, argv);
}

}  // extern "C"
