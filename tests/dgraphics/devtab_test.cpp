// The device table: the built-in records as start-up registers them, the
// registration of further records, the loadable driver names and the
// Device Services tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dgraphics/devtab.hpp"
#include "dgraphics/graphics.hpp"
#include "ograph/render/ds/ds_table.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::StatementTest;

std::string name_of(const JIX_DEVICE &d) { return std::string(d.name.s, static_cast<size_t>(d.name.slen)); }

class DeviceTable : public StatementTest {};

struct Initial {
  const char *name;
  JIX_LONG x_size, y_size, x_ch, y_ch;
  float px_cm;
  JIX_LONG colors, fill_dist, flags;
  float aspect;
};

TEST_F(DeviceTable, BuiltinRecordsStartWithTheirValues) {
  const Initial table[] = {
      {"HP", 7112, 5080, 88, 141, 400, 9, 6, 0x2212, 1.4f},
      {"PS", 17780, 12700, 222, 352, 1000, 256, 1, 0x41237, 1.4f},
      {"Z", 640, 480, 8, 12, 26, 256, 1, 0x654BC, 1.3333334f},
      {"PCL", 2100, 1500, 26, 42, 118.11024f, 256, 1, 0x43C, 1.4f},
      {"CGM", 32768, 32768, 546, 728, 678, 256, 1, 0x3F, 1.0f},
      {"NULL", 1000, 1000, 8, 13, 13, 256, 1, 0x10, 1.0f},
  };
  for (const Initial &e : table) {
    SCOPED_TRACE(e.name);
    JIX_DEVICE *d = jix::gr_device_lookup(e.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(name_of(*d), e.name);
    EXPECT_EQ(d->x_size, e.x_size);
    EXPECT_EQ(d->y_size, e.y_size);
    EXPECT_EQ(d->x_vsize, e.x_size);
    EXPECT_EQ(d->y_vsize, e.y_size);
    EXPECT_EQ(d->x_ch_size, e.x_ch);
    EXPECT_EQ(d->y_ch_size, e.y_ch);
    EXPECT_FLOAT_EQ(d->x_px_cm, e.px_cm);
    EXPECT_FLOAT_EQ(d->y_px_cm, e.px_cm);
    EXPECT_EQ(d->n_colors, e.colors);
    EXPECT_EQ(d->table_size, e.colors);
    EXPECT_EQ(d->fill_dist, e.fill_dist);
    EXPECT_EQ(d->flags, e.flags);
    EXPECT_EQ(d->window, -1);
    EXPECT_EQ(d->unit, 0);
    EXPECT_EQ(d->origin[0], 0);
    EXPECT_EQ(d->origin[1], 0);
    EXPECT_EQ(d->zoom[0], 1);
    EXPECT_EQ(d->zoom[1], 1);
  }
  // The metafile device takes its sizes from the reference screen at init:
  // 37 pixels to the centimetre over 17.78 x 12.7 cm.
  JIX_DEVICE *metafile = jix::gr_device_lookup("METAFILE");
  ASSERT_NE(metafile, nullptr);
  EXPECT_EQ(metafile->x_size, 657);
  EXPECT_EQ(metafile->y_size, 469);
  EXPECT_EQ(metafile->n_colors, 256);
  EXPECT_EQ(metafile->flags, 0x40234);
  // The screen device WIN is registered too.
  JIX_DEVICE *win = jix::gr_device_lookup("WIN");
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(win->flags, 0x501BC);
  EXPECT_EQ(win->window, -1);
  // The NULL device accepts vectors and erases, and has nothing else.
  JIX_DEVICE &null = jix::gr_null_device();
  EXPECT_EQ(null.draw, JIX_NULLDraw);
  EXPECT_EQ(null.erase, JIX_NULLErase);
  EXPECT_EQ(null.text, nullptr);
  EXPECT_EQ(null.device, nullptr);
  EXPECT_EQ(null.window_rtn, nullptr);
}

// A record that counts its init calls.
int g_init_calls = 0;
JIX_DEVICE make_fake(const char *name) {
  JIX_DEVICE d{};
  d.name = JIX_STRING{static_cast<int32_t>(std::char_traits<char>::length(name)), 0, const_cast<char *>(name)};
  d.x_size = d.x_vsize = 100;
  d.y_size = d.y_vsize = 50;
  d.n_colors = d.table_size = 16;
  d.window = -1;
  d.init = [] { ++g_init_calls; };
  return d;
}

TEST_F(DeviceTable, AddDeviceRegistersUpperCasedAndReplacesByName) {
  static JIX_DEVICE fake = make_fake("fakedev");
  g_init_calls = 0;
  EXPECT_TRUE(JIX_AddDevice(&fake, MSG_RET));
  EXPECT_EQ(g_init_calls, 1);
  EXPECT_EQ(jix::gr_device_lookup("FAKEDEV"), &fake);
  EXPECT_EQ(jix::gr_device_lookup("FakeDev"), &fake);

  // A second record of a built-in name replaces it; its init runs too.
  JIX_DEVICE *ps = jix::gr_device_lookup("PS");
  static JIX_DEVICE other_ps = make_fake("PS");
  EXPECT_TRUE(JIX_AddDevice(&other_ps, MSG_RET));
  EXPECT_EQ(g_init_calls, 2);
  EXPECT_EQ(jix::gr_device_lookup("ps"), &other_ps);
  run("set_plot, 'ps'");
  EXPECT_EQ(run("print, !d.x_size, !d.n_colors"), "         100          16\n");
  JIX_AddDevice(ps, MSG_RET);
  run("set_plot, 'z'");
  EXPECT_EQ(jix::gr_device_lookup("PS"), ps);
  // A nameless record is not entered.
  static JIX_DEVICE nameless = make_fake("");
  EXPECT_FALSE(JIX_AddDevice(&nameless, MSG_RET));
}

TEST_F(DeviceTable, LoadableDriversAreKeptUnderTheirBaseNames) {
  struct Case {
    const char *path;
    const char *name;  // null: not recorded
  };
  const Case cases[] = {
      {"/opt/drivers/mydev.so", "MYDEV"},           {"C:yourdev.so", "YOURDEV"}, {"d\\win\\thirddev.so", "THIRDDEV"},
      {"/x/y/name.with.dots.so", "NAME.WITH.DOTS"}, {"baredev.so", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    JIX_LoadableDriverAdd(c.path);
    if (c.name) {
      const char *path = jix::gr_loadable_lookup(c.name);
      ASSERT_NE(path, nullptr);
      EXPECT_STREQ(path, c.path);
    }
  }
  EXPECT_EQ(jix::gr_loadable_lookup("BAREDEV"), nullptr);
  // HELP lists them apart from the registered devices.
  std::string help = run("help, /device");
  EXPECT_NE(help.find("Loadable Graphics Devices: MYDEV NAME.WITH.DOTS THIRDDEV YOURDEV\n"), std::string::npos)
      << help;
  // A driver whose library cannot be loaded is reported, and nothing changes.
  const std::string before = run("print, !d.name");
  std::string out = run("set_plot, 'mydev'");
  EXPECT_NE(out.find("mydev.so"), std::string::npos) << out;
  EXPECT_EQ(out.find("Graphics device not available"), std::string::npos) << out;
  EXPECT_EQ(run("print, !d.name"), before);
}

TEST_F(DeviceTable, DeviceServicesTablesAreFoundInAnyCase) {
  JIX_DS_TABLE *base = JIX_DSTableFind("device_services");
  ASSERT_NE(base, nullptr);
  EXPECT_STREQ(base->name, "DEVICE_SERVICES");
  for (int n = 0; n < JIX_DS_SLOT_COUNT; n++) EXPECT_NE(jix::ds_slot_get(base, n), nullptr) << n;
  EXPECT_EQ(JIX_DSTableFind("NO_SUCH_DRIVER"), nullptr);

  static JIX_DS_TABLE mine{};
  JIX_DSMakeDefaultTable(&mine);
  mine.name = "MYDS";
  EXPECT_TRUE(JIX_DSTableRegister(&mine, MSG_RET));
  EXPECT_EQ(JIX_DSTableFind("myds"), &mine);
}

}  // namespace
