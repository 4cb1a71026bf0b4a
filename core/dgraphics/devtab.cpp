// The device table: the built-in device records with their initial values,
// their registration in the device tree, and the tree of the loadable driver
// libraries found at start-up. (The Device Services tables of object
// graphics are in ograph/render/ds/ds_table.cpp.)
#include "dgraphics/devtab.hpp"

#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "dgdevices/plotter/gr_cgm.hpp"
#include "dgdevices/plotter/gr_hpgl.hpp"
#include "dgdevices/plotter/gr_pcl.hpp"
#include "dgdevices/ps/gr_ps.hpp"
#include "dgdevices/printer/gr_wp.hpp"
#include "dgdevices/metafile/gr_wmf.hpp"
#include "dgdevices/z/gr_z.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/driver_search.hpp"
#include "runtime/names/rbtree.hpp"

namespace jix {
// The screen device's record, its font and its display facts
// (dgdevices/window/gr_win.cpp).
JIX_DEVICE &win_device();
void win_device_chosen();
void win_display_needed();
namespace {

// A record with the values it starts with: visible size = total size, both
// directions alike, no window, no unit, no slots.
// In flags the JIX_D_* bits are named; the bare ones have no name, being
// only published to programs.
constexpr JIX_DEVICE device(const char *name, JIX_LONG x_size, JIX_LONG y_size, JIX_LONG x_ch, JIX_LONG y_ch,
                            float px_cm, JIX_LONG colors, JIX_LONG fill_dist, JIX_LONG flags, float aspect) {
  // Value initialisation clears the whole record, so a slot that the table below doesn't assign
  // stays null. JIX_DeviceTreeInsert depends on this when it tests init before calling it.
  JIX_DEVICE d{};
  // The string descriptor points straight at the literal, with its const cast away, so the name
  // must not be written to or freed. The length leaves out the terminating null: "PS" gives 2.
  d.name = JIX_STRING{static_cast<int32_t>(std::char_traits<char>::length(name)), 0, const_cast<char *>(name)};
  d.x_size = d.x_vsize = x_size;
  d.y_size = d.y_vsize = y_size;
  d.x_ch_size = x_ch;
  d.y_ch_size = y_ch;
  d.x_px_cm = d.y_px_cm = px_cm;
  d.n_colors = d.table_size = colors;
  d.fill_dist = fill_dist;
  d.window = -1;
  d.flags = flags;
  d.zoom[0] = d.zoom[1] = 1;
  d.aspect = aspect;
  return d;
}

// The sizes and the resolution start at -1, which is no real measure. The init slot runs when the
// record enters the device tree, while the font waits for gr_device_chosen.
JIX_DEVICE g_metafile = [] {
  JIX_DEVICE d =
      device("METAFILE", -1, -1, -1, -1, -1, 256, 1, JIX_D_TRUETYPE | JIX_D_WHITE_BACKGROUND | 0x34, 1.0f);
  d.draw = JIX_METAFILEDraw;
  d.text = JIX_METAFILEText;
  d.erase = JIX_METAFILEErase;
  d.polyfill = JIX_METAFILEPolyfill;
  // The leave_graphics slot passes an int that JIX_METAFILEEmpty doesn't take, so a lambda without
  // captures drops it and still converts to a plain function pointer.
  d.leave_graphics = [](int) { JIX_METAFILEEmpty(); };
  d.empty = JIX_METAFILEEmpty;
  d.load_colors = JIX_METAFILELoadColors;
  d.pixels = JIX_METAFILEPixels;
  d.device = JIX_METAFILEDevice;
  d.help = JIX_METAFILEHelp;
  d.init = JIX_METAFILEInit;
  return d;
}();
JIX_DEVICE g_hp = [] {
  JIX_DEVICE d = device("HP", 7112, 5080, 88, 141, 400, 9, 6,
                        JIX_D_PEN | JIX_D_WHITE_BACKGROUND | 0x10 | JIX_D_ANGLE_TEXT, 1.4f);
  d.draw = JIX_HPDraw;
  d.text = JIX_HPText;
  d.erase = JIX_HPErase;
  d.leave_graphics = JIX_HPLeaveGraphics;
  d.empty = JIX_HPEmpty;
  d.device = JIX_HPDevice;
  d.help = JIX_HPHelp;
  return d;
}();
JIX_DEVICE g_ps = [] {
  JIX_DEVICE d = device("PS", 17780, 12700, 222, 352, 1000, 256, 1,
                        JIX_D_TRUETYPE | JIX_D_EMBEDDED_FORMAT | JIX_D_WHITE_BACKGROUND | 0x34 | JIX_D_ANGLE_TEXT |
                            JIX_D_SCALABLE_PIXELS,
                        1.4f);
  d.draw = JIX_PSDraw;
  d.text = JIX_PSText;
  d.erase = JIX_PSErase;
  d.polyfill = JIX_PSPolyfill;
  d.empty = JIX_PSEmpty;
  d.load_colors = JIX_PSLoadColors;
  d.pixels = JIX_PSPixels;
  d.device = JIX_PSDevice;
  d.help = JIX_PSHelp;
  d.init = JIX_PSInit;
  d.reset_session = JIX_PSResetSession;
  return d;
}();
JIX_DEVICE g_z = [] {
  JIX_DEVICE d = device(
      "Z", 640, 480, 8, 12, 26, 256, 1,
      JIX_D_TRUETYPE | JIX_D_DEPTH | JIX_D_WORD_PIXELS | JIX_D_EMBEDDED_FORMAT | 0x400 | JIX_D_READ_PIXELS | 0x3C,
      1.3333334f);
  d.draw = JIX_ZDraw;
  d.erase = JIX_ZErase;
  d.polyfill = JIX_ZPolyfill;
  d.load_colors = JIX_ZLoadColors;
  d.pixels = JIX_ZPixels;
  d.device = JIX_ZDevice;
  d.help = JIX_ZHelp;
  d.reset_session = JIX_ZResetSession;
  return d;
}();
// 118.11024 pixels per cm is 300 per inch, so 2100 by 1500 pixels make 7 by 5 inches, the 17.78 by
// 12.7 cm of HP and PS.
JIX_DEVICE g_pcl = [] {
  JIX_DEVICE d = device("PCL", 2100, 1500, 26, 42, 118.11024f, 256, 1, 0x43C, 1.4f);
  d.draw = JIX_PCLDraw;
  d.erase = JIX_PCLErase;
  d.polyfill = JIX_PCLPolyfill;
  d.empty = JIX_PCLEmpty;
  d.load_colors = JIX_PCLLoadColors;
  d.pixels = JIX_PCLPixels;
  d.device = JIX_PCLDevice;
  d.help = JIX_PCLHelp;
  return d;
}();
JIX_DEVICE g_cgm = [] {
  JIX_DEVICE d =
      device("CGM", 32768, 32768, 546, 728, 678, 256, 1, 0x3C | JIX_D_ANGLE_TEXT | JIX_D_SCALABLE_PIXELS, 1.0f);
  d.draw = JIX_CGMDraw;
  d.text = JIX_CGMText;
  d.erase = JIX_CGMErase;
  d.polyfill = JIX_CGMPolyfill;
  d.empty = JIX_CGMEmpty;
  d.load_colors = JIX_CGMLoadColors;
  d.pixels = JIX_CGMPixels;
  d.device = JIX_CGMDevice;
  d.help = JIX_CGMHelp;
  return d;
}();
JIX_DEVICE g_null = [] {
  JIX_DEVICE d = device("NULL", 1000, 1000, 8, 13, 13, 256, 1, 0x10, 1.0f);
  d.draw = JIX_NULLDraw;
  d.erase = JIX_NULLErase;
  return d;
}();
// This record is left out of kBuiltin, so JIX_DeviceTableInit doesn't enter it and its init slot
// doesn't run at start-up. Other code reaches it through gr_printer_device.
JIX_DEVICE g_printer = [] {
  JIX_DEVICE d = device("PRINTER", -1, -1, -1, -1, -1, 256, 1, JIX_D_TRUETYPE | JIX_D_WHITE_BACKGROUND | 0x34, 1.0f);
  d.draw = JIX_PRINTERDraw;
  d.text = JIX_PRINTERText;
  d.erase = JIX_PRINTERErase;
  d.polyfill = JIX_PRINTERPolyfill;
  d.leave_graphics = JIX_PRINTERLeaveGraphics;
  d.empty = JIX_PRINTEREmpty;
  d.load_colors = JIX_PRINTERLoadColors;
  d.pixels = JIX_PRINTERPixels;
  d.device = JIX_PRINTERDevice;
  d.help = JIX_PRINTERHelp;
  d.init = JIX_PRINTERInit;
  d.reset_session = JIX_PRINTERResetSession;
  return d;
}();

// The built-in table in registration order; the screen device first.
JIX_DEVICE *const kBuiltin[] = {&win_device(), &g_metafile, &g_hp, &g_ps, &g_z, &g_pcl, &g_cgm, &g_null};

bool g_built = false;

// The paths of the loadable drivers: kept for the life of the process, the
// tree points into them.
std::deque<std::string> g_driver_paths;

}  // namespace

JIX_DEVICE &gr_null_device() { return g_null; }
JIX_DEVICE &gr_printer_device() { return g_printer; }
bool gr_tables_built() { return g_built; }

// Devices are told apart by the address of their record, not by name. For a record other than
// these two there is nothing to do.
void gr_device_chosen(JIX_DEVICE *dev) {
  if (dev == &win_device())
    win_device_chosen();
  else if (dev == &g_metafile)
    metafile_measure_font();
}
void gr_device_read(JIX_DEVICE *dev) {
  if (dev == &win_device()) win_display_needed();
}
JIX_RBTREE *gr_device_tree() { return builtin_tree(BuiltinTree::GR1GraphicsDevices); }
JIX_RBTREE *gr_loadable_tree() { return builtin_tree(BuiltinTree::LoadableGR1GraphicsDevices); }

JIX_DEVICE *gr_device_lookup(const char *name) {
  return static_cast<JIX_DEVICE *>(JIX_RBtreeSearchByName(gr_device_tree(), name));
}
const char *gr_loadable_lookup(const char *name) {
  return static_cast<const char *>(JIX_RBtreeSearchByName(gr_loadable_tree(), name));
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_NULLDraw(JIX_GR_POINT *, JIX_GR_POINT *, JIX_GR_ATTR *) {}
void JIX_NULLErase(JIX_GR_ATTR *) {}

// The tree keeps the pointer to dev itself, which gr_device_lookup later hands back, so the record
// must outlive the tree. An empty name or a failed identifier gives 0 before the tree is touched.
// The init slot runs after the insertion and depends on its result, so a record that was not
// entered is not initialised.
int JIX_DeviceTreeInsert(JIX_DEVICE *dev, int ident_flags, int action) {
  if (!dev->name.slen) return 0;
  JIX_IDENT *id = JIX_IdentHash(dev->name.s, dev->name.slen, ident_flags, action, nullptr);
  if (!id) return 0;
  int entered = JIX_RBtreeInsert_ID(gr_device_tree(), id, dev, nullptr, action, nullptr);
  if (entered && dev->init) dev->init();
  return entered;
}

// The built-in devices go in first, so an added device meets a complete tree whichever call comes
// first in the session.
int JIX_AddDevice(JIX_DEVICE *dev, int action) {
  JIX_DeviceTableInit();
  return JIX_DeviceTreeInsert(dev, JIX_IDENT_F_UPCASE, action);
}

void JIX_LoadableDriverAdd(const char *path) {
  const char *base = nullptr;
  // Leaves base just after the last separator: "/a/drivers/foo.so" gives "foo.so". Without a
  // separator base stays null, and after a trailing one it points at the terminating null; both
  // paths are dropped below.
  for (const char *p = path; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
  if (!base || !*base) return;
  const char *dot = std::strrchr(base, '.');
  // The last dot ends the name: "foo.so" has length 3 and is entered as FOO, and "a.b.so" keeps
  // "a.b". A base name that starts with its only dot has length 0 and is ignored.
  int32_t len = static_cast<int32_t>(dot ? dot - base : static_cast<std::ptrdiff_t>(std::strlen(base)));
  if (len <= 0) return;
  JIX_IDENT *id = JIX_IdentHash(base, len, JIX_IDENT_F_UPCASE, MSG_RET, nullptr);
  if (!id) return;
  // The tree stores a bare character pointer, so the path is copied into g_driver_paths first. A
  // deque keeps its elements in place when it grows at the end; in a vector, growth would move the
  // strings and could leave earlier pointers dangling.
  g_driver_paths.emplace_back(path);
  JIX_RBtreeInsert_ID(gr_loadable_tree(), id, g_driver_paths.back().data(), nullptr, MSG_RET, nullptr);
}

void JIX_DeviceTableInit(void) {
  if (g_built) return;
  // The trees have to be set up before the insertions below, and before the driver search, which
  // calls back into JIX_LoadableDriverAdd.
  JIX_RBtreeInitAll();
  // The built-in names are upper-case literals that last as long as the process, so their
  // identifiers need neither a copy nor a case change.
  for (JIX_DEVICE *dev : kBuiltin) JIX_DeviceTreeInsert(dev, JIX_IDENT_F_NOCOPY, MSG_EXIT);
  JIX_FillPathFindGrDrivers();
  // Set last, so gr_tables_built answers true only after both trees are filled. Until then a
  // nested call would start the build again, so init slots must not call JIX_AddDevice.
  g_built = true;
}

}  // extern "C"
