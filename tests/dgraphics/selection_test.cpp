// Choosing the device of a session as a user does: the preference at
// start-up, and a loadable driver selected by name, whose leave-graphics
// hook runs once before each command line read after something armed it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

// Runs the program with the given environment words and arguments, the
// input text on standard input, where no display answers (the start-up
// device is then the Z buffer) and no device is preferred; what it wrote to
// both streams (standard error at the end when split). A message runs the
// hook with 1 and leaves it armed; PRINT at the terminal runs it with 0
// before it writes.
std::string run_program(const std::string &env, const std::string &arguments, const std::string &input,
                        bool stderr_apart = false) {
  const std::string err_file = "/tmp/jix_selection_err_" + std::to_string(::getpid());
  const std::string command = "printf '" + input +
                              "' | env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u JIX_WINDOW_SYSTEM "
                              "-u JIX_DEVICE " +
                              env + " '" + JIX_TEST_PROGRAM + "' " + arguments +
                              (stderr_apart ? " 2>" + err_file : " 2>&1");
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  if (stderr_apart) {
    out += "--- stderr\n";
    if (FILE *f = std::fopen(err_file.c_str(), "r")) {
      while (size_t n = fread(buf, 1, sizeof buf, f)) out.append(buf, n);
      std::fclose(f);
    }
    std::remove(err_file.c_str());
  }
  return out;
}

TEST(DeviceSelection, StartUpIsSilentWithTheZDevice) {
  EXPECT_EQ(run_program("", "-quiet", "print, !d.name\\n"), "Z\n");
}

TEST(DeviceSelection, PreferenceChoosesTheStartUpDevice) {
  EXPECT_EQ(run_program("JIX_DEVICE=ps", "-quiet", "print, !d.name\\n"), "PS\n");
  EXPECT_EQ(run_program("", "-quiet -JIX_DEVICE cgm", "print, !d.name\\n"), "CGM\n");
}

TEST(DeviceSelection, ResetSessionReturnsToTheStartUpState) {
  const std::string input =
      "set_plot, \"ps\"\n"
      "!p.font = 1\n"
      "!x.margin = [1, 1]\n"
      "!order = 1\n"
      ".reset_session\n"
      "print, !d.name, !p.font, !x.margin, !order\n";
  EXPECT_EQ(run_program("", "-quiet", input), "Z          -1      10.0000      3.00000\n           0\n");
}

TEST(DeviceSelection, UnknownPreferredDeviceFallsBackToNull) {
  EXPECT_EQ(run_program("JIX_DEVICE=NOSUCH", "-quiet", "print, !d.name\\n", true),
            "NULL\n--- stderr\n% Graphics device not available: NOSUCH.\n");
}

TEST(DeviceSelection, LoadableDriverHookRunsOncePerCommandLine) {
  const std::string input =
      "set_plot, \"recdev\"\\n"
      "print, !d.name, !d.x_size\\n"
      "empty\\n"
      "x = 1\\n"
      "y = 2\\n"
      "empty & x = undefined_qq + 1\\n"
      "z = 3\\n"
      "empty & print, 1\\n"
      "z = 4\\n";
  EXPECT_EQ(run_program(std::string("JIX_DIR=") + JIX_TEST_DIST_DIR, "-quiet", input, true),
            "RECDEV         400\n"
            "       1\n"
            "--- stderr\n"
            "init 0\n"
            "empty 0\n"
            "leave 0\n"
            "empty 0\n"
            "leave 1\n"
            "% Variable is undefined: UNDEFINED_QQ.\n"
            "% Execution halted at: $MAIN$          \n"
            "leave 0\n"
            "empty 0\n"
            "leave 0\n");
}

// A full reset unloads the driver's library: its record goes too, and it is
// loaded again when asked for.
TEST(DeviceSelection, FullResetDropsTheDriverWithItsLibrary) {
  const std::string input =
      "set_plot, \"recdev\"\n"
      ".full_reset_session\n"
      "print, !d.name\n"
      "help, /device\n"
      "set_plot, \"recdev\"\n"
      "print, !d.name\n"
      ".full_reset_session\n"
      "print, !d.name\n";
  EXPECT_EQ(run_program(std::string("JIX_DIR=") + JIX_TEST_DIST_DIR, "-quiet", input, true),
            "Z\n"
            "Available Graphics Devices: CGM HP METAFILE NULL PCL PS WIN Z\n"
            "Loadable Graphics Devices: RECDEV\n"
            "Current graphics device: Z\n"
            "\tResolution: 640 x 480\n"
            "\tBuffers allocated: None (0 bytes).\tZ Buffering: On.\n"
            "\tGraphics function: 3 (Copy), Write Mask: 255 (0xff).\n"
            "\tCurrent TrueType Font: <default>\n"
            "RECDEV\n"
            "Z\n"
            "--- stderr\n"
            "init 0\n"
            "init 0\n");
}

}  // namespace
