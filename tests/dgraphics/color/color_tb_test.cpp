// The colour-space kernels against Python's colorsys and numpy forms of the
// linear spaces on 65536 pseudo-random colours (color_convert_reference.py),
// their inverses as round trips, and TVLCT on a recording device, a device
// without a colour table and the NULL device.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "dgraphics/color/color_tb.hpp"
#include "dgraphics/graphics.hpp"
#include "runtime/messages/error_state.hpp"
#include "support/device.hpp"
#include "support/statements.hpp"

namespace {

// The reference colours: a 32-bit linear congruential generator from this
// seed, which color_convert_reference.py repeats.
constexpr unsigned kReferenceSeed = 20261219u;
// The script gets this count on its command line, and the fixture's SetUp compares it with the
// number of records read back, so generator and script have to agree on it.
constexpr int kReferenceColours = 65536;
// The bytes 0 to 9 hold one component each, 10 to 12 the YCbCr triple and 13 to 15 the RGB triple
// made from it: 16 in all. A new field changes this number, the Field enum and the script's output
// together.
constexpr int kReferenceBytesPerColour = 16;

using Colours = std::vector<std::array<UCHAR, 3>>;

// The colours of the reference, from its generator.
Colours reference_colours() {
  Colours out(kReferenceColours);
  unsigned state = kReferenceSeed;
  for (auto &c : out) {
    // Unsigned arithmetic wraps modulo 2^32, and that wrap is the generator's modulus; a signed
    // state would overflow with undefined behaviour.
    state = state * 1664525u + 1013904223u;
    // The low 8 bits of such a generator repeat after short periods, so they are dropped. A state
    // of 0x12345678 leaves 0x123456, which gives the colour {0x12, 0x34, 0x56}.
    const unsigned bits = state >> 8;
    c = {static_cast<UCHAR>(bits >> 16), static_cast<UCHAR>(bits >> 8), static_cast<UCHAR>(bits)};
  }
  return out;
}

// The expected bytes of the colours, from the reference script (numpy and
// colorsys), run into a file of this process's own.
std::vector<UCHAR> reference_bytes() {
  std::ostringstream name;
  // The process id keeps test processes that run at the same time from overwriting each other's
  // file.
  name << "jix_color_reference_" << ::getpid() << ".bin";
  const std::filesystem::path path = std::filesystem::temp_directory_path() / name.str();
  std::ostringstream cmd;
  cmd << "/usr/bin/python3 '" JIX_TEST_SOURCE_DIR "/dgraphics/color/color_convert_reference.py' '" << path.string()
      << "' " << kReferenceSeed << ' ' << kReferenceColours;
  std::vector<UCHAR> out;
  // A failing script gives an empty vector, hence a Reference of size 0, and the assertion in the
  // fixture's SetUp stops each case before it can index into it.
  if (std::system(cmd.str().c_str()) != 0) return out;
  std::ifstream f(path, std::ios::binary);
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return out;
}

// The reference bytes of colour n.
class Reference {
 public:
  Reference() : bytes_(reference_bytes()) {}
  // Whole records: the division drops an incomplete one at the end.
  size_t size() const { return bytes_.size() / kReferenceBytesPerColour; }
  // Record n starts at byte n * 16, so field 3 of colour 2 is byte 35. There is no range check; n
  // has to be below size() and field within 0 to 15.
  int at(size_t n, int field) const { return bytes_[n * kReferenceBytesPerColour + static_cast<size_t>(field)]; }

 private:
  std::vector<UCHAR> bytes_;
};

// Fields of a reference record.
enum Field {
  // The enumerators are byte offsets into a record, so their order is the script's output order.
  // Hue is stored once and serves both HSV and HLS, while each of these has a saturation of its
  // own.
  kHue,
  kSatHsv,
  kSatHls,
  // One luma byte serves YUV, YIQ and YPbPr, which differ in their other two components.
  kY,
  kU,
  kV,
  kI,
  kQ,
  kPb,
  kPr,
  // First of three consecutive bytes (10, 11, 12), read as kYcc + k; this is why the next
  // enumerator is set to 13 explicitly.
  kYcc,
  kYccBack = 13,
};

// Planar components of n colours.
template <class T> struct Planes {
  explicit Planes(size_t n) : c{std::vector<T>(n), std::vector<T>(n), std::vector<T>(n)} {}
  std::array<std::vector<T>, 3> c;
  // The pointers are taken afresh at each call, because a Planes is returned by value and pointers
  // kept from before a copy would lead to the old object's vectors. The result points into this
  // object and is good while it lives and its vectors are not resized.
  const void *const *in() {
    for (int k = 0; k < 3; ++k) ptr[k] = c[static_cast<size_t>(k)].data();
    return ptr;
  }
  void *const *out() {
    for (int k = 0; k < 3; ++k) ptr[k] = c[static_cast<size_t>(k)].data();
    return ptr;
  }
  // Shared by in() and out(), and without a value until one of them has run.
  void *ptr[3];
};

// Turns the interleaved triples into one vector per component, the layout the kernels and the
// exported conversions read.
Planes<UCHAR> planes_of(const Colours &colours) {
  Planes<UCHAR> p(colours.size());
  for (size_t n = 0; n < colours.size(); ++n)
    for (size_t k = 0; k < 3; ++k) p.c[k][n] = colours[n][k];
  return p;
}

// Runs one conversion over whole planes. The kernel takes untyped pointers, so the compiler cannot
// check In and Out: they have to be the element types that this code reads and writes, UCHAR to
// float for kRgbToYuv and float to UCHAR for kYuvToRgb.
template <class In, class Out> Planes<Out> run(int code, Planes<In> &in) {
  const size_t n = in.c[0].size();
  Planes<Out> out(n);
  jix::color_conversion(code).kernel(in.in(), out.out(), jix::ColorWalk{static_cast<JIX_MEMINT>(n), 1, 1, 0});
  return out;
}

// Counts the colours whose scaled value lies more than 1 from the reference.
struct Misses {
  int count = 0;
  std::string first;
  void check(double got, int expected, size_t n, const char *what) {
    // The limit is inclusive, which leaves room for the rounding of the reference to whole bytes.
    // A NaN fails the comparison and so counts as a miss.
    if (std::fabs(got - expected) <= 1.0) return;
    // Just the first miss is put into words; a broken kernel then gives one readable failure
    // instead of up to 65536 per component.
    if (!count++)
      first = std::string(what) + " of colour " + std::to_string(n) + ": " + std::to_string(got) + ", expected " +
              std::to_string(expected);
  }
};

class ColorReferenceTest : public ::testing::Test {
 protected:
  // The colours and the script's output are made once for the suite, since starting Python for
  // each case would be slow. The cases share them through const references and must not depend on
  // one another.
  static void SetUpTestSuite() {
    colours_ = new Colours(reference_colours());
    reference_ = new Reference();
  }
  static void TearDownTestSuite() {
    delete colours_;
    delete reference_;
  }
  // Every case reads the whole table: without it (the script failed) none runs.
  void SetUp() override { ASSERT_EQ(reference().size(), colours().size()) << "the reference script failed"; }
  static const Colours &colours() { return *colours_; }
  static const Reference &reference() { return *reference_; }

 private:
  static Colours *colours_;
  static Reference *reference_;
};
Colours *ColorReferenceTest::colours_ = nullptr;
Reference *ColorReferenceTest::reference_ = nullptr;

// The exported conversions, through the RGB_HSV and RGB_HLS kernels.
TEST_F(ColorReferenceTest, HsvAndHlsAgreeWithColorsys) {
  auto rgb = planes_of(colours());
  const size_t n = colours().size();
  Planes<float> hsv(n), hls(n);
  // HSV planes hold hue, saturation, value; HLS planes hold hue, lightness, saturation. Saturation
  // is therefore plane 1 in the first and plane 2 in the second.
  JIX_RgbToHsv(rgb.c[0].data(), rgb.c[1].data(), rgb.c[2].data(), hsv.c[0].data(), hsv.c[1].data(), hsv.c[2].data(),
               static_cast<int>(n));
  JIX_RgbToHls(rgb.c[0].data(), rgb.c[1].data(), rgb.c[2].data(), hls.c[0].data(), hls.c[1].data(), hls.c[2].data(),
               static_cast<int>(n));
  Misses m;
  int inexact = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto &c = colours()[i];
    const int mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
    // Hue in degrees is brought to the byte scale of the reference: 120 becomes 85.
    m.check(hsv.c[0][i] * 255.0 / 360.0, reference().at(i, kHue), i, "HSV hue");
    m.check(hsv.c[1][i] * 255.0, reference().at(i, kSatHsv), i, "HSV saturation");
    m.check(hls.c[0][i] * 255.0 / 360.0, reference().at(i, kHue), i, "HLS hue");
    m.check(hls.c[2][i] * 255.0, reference().at(i, kSatHls), i, "HLS saturation");
    // Value and lightness have no reference byte and are compared exactly, as max / 255 and (max +
    // min) / 510. Pure red gives 1 and 0.5. A kernel that rounds in another way fails here even
    // when it is off by one float step.
    if (hsv.c[2][i] != static_cast<float>(mx) / 255.0f || hls.c[1][i] != static_cast<float>(mx + mn) / 510.0f)
      ++inexact;
    // The hue range is half open: 360 has to come out as 0.
    if (hsv.c[0][i] < 0 || hsv.c[0][i] >= 360) ++inexact;
  }
  EXPECT_EQ(m.count, 0) << m.first;
  EXPECT_EQ(inexact, 0);
}

TEST_F(ColorReferenceTest, LinearSpacesAgreeWithTheMatrices) {
  struct Case {
    int code;
    Field second, third;
  };
  // Each space names the record fields of its second and third components; the first is kY for all
  // three.
  const Case cases[] = {{jix::kRgbToYuv, kU, kV}, {jix::kRgbToYiq, kI, kQ}, {jix::kRgbToYpbpr, kPb, kPr}};
  auto rgb = planes_of(colours());
  for (const Case &c : cases) {
    SCOPED_TRACE(jix::color_conversion(c.code).keyword);
    auto out = run<UCHAR, float>(c.code, rgb);
    Misses m;
    for (size_t i = 0; i < colours().size(); ++i) {
      m.check(out.c[0][i] * 255.0, reference().at(i, kY), i, "Y");
      // These components are signed, so they are stored around 128 with a factor of 200: 0 becomes
      // 128, -0.5 becomes 28 and 0.5 becomes 228. The script has to use the same scale.
      m.check(out.c[1][i] * 200.0 + 128, reference().at(i, c.second), i, "second component");
      m.check(out.c[2][i] * 200.0 + 128, reference().at(i, c.third), i, "third component");
    }
    EXPECT_EQ(m.count, 0) << m.first;
  }
}

TEST_F(ColorReferenceTest, YcbcrBothWays) {
  auto rgb = planes_of(colours());
  auto ycc = run<UCHAR, UCHAR>(jix::kRgbToYcbcr, rgb);
  // The inverse runs on the reference's YCbCr bytes, so that its check does
  // not depend on the forward one.
  Planes<UCHAR> ref_ycc(colours().size());
  for (size_t i = 0; i < colours().size(); ++i)
    for (size_t k = 0; k < 3; ++k)
      ref_ycc.c[k][i] = static_cast<UCHAR>(reference().at(i, kYcc + static_cast<int>(k)));
  auto back = run<UCHAR, UCHAR>(jix::kYcbcrToRgb, ref_ycc);
  Misses forward, inverse;
  for (size_t i = 0; i < colours().size(); ++i)
    for (size_t k = 0; k < 3; ++k) {
      forward.check(ycc.c[k][i], reference().at(i, kYcc + static_cast<int>(k)), i, "YCbCr");
      // The expected value is the RGB triple of the reference record, not the colour started from,
      // because rounding YCbCr to bytes already loses some colours.
      inverse.check(back.c[k][i], reference().at(i, kYccBack + static_cast<int>(k)), i, "RGB");
    }
  EXPECT_EQ(forward.count, 0) << forward.first;
  EXPECT_EQ(inverse.count, 0) << inverse.first;
}

// The float spaces back to RGB give every colour again.
TEST_F(ColorReferenceTest, InversesGiveTheColoursBack) {
  // Each pair is a forward conversion and its inverse. The float planes of the first feed the
  // second directly, so an error in either shows up here.
  const std::pair<int, int> pairs[] = {{jix::kRgbToHls, jix::kHlsToRgb},
                                       {jix::kRgbToHsv, jix::kHsvToRgb},
                                       {jix::kRgbToYuv, jix::kYuvToRgb},
                                       {jix::kRgbToYiq, jix::kYiqToRgb},
                                       {jix::kRgbToYpbpr, jix::kYpbprToRgb}};
  auto rgb = planes_of(colours());
  for (auto [to, from] : pairs) {
    SCOPED_TRACE(jix::color_conversion(from).keyword);
    auto mid = run<UCHAR, float>(to, rgb);
    auto back = run<float, UCHAR>(from, mid);
    Misses m;
    // Through Misses, a component may come back one step away from where it started.
    for (size_t i = 0; i < colours().size(); ++i)
      for (size_t k = 0; k < 3; ++k) m.check(back.c[k][i], colours()[i][k], i, "component");
    EXPECT_EQ(m.count, 0) << m.first;
  }
}

// Out-of-range inputs give the nearest byte, never a wrapped one.
TEST(ColorKernelTest, ByteResultsAreHeldToTheByteRange) {
  struct Case {
    int code;
    std::array<float, 3> in;
    std::array<int, 3> rgb;
  };
  const float nan = std::nanf("");
  const float inf = HUGE_VALF;
  // Scaling by a power of two changes just the exponent, so the product is exact in a float.
  const float kFarHue = std::ldexp(360.0f, 80);  // a whole number of turns
  // The cases go beyond 0 and 255 on both sides. In the YPbPr one, blue equals Y, and 0.5 * 255 =
  // 127.5 is expected as 128, while red and green are held to 255 and 0. With an infinite U, green
  // falls to 0 and blue rises to 255.
  const Case cases[] = {
      {jix::kHsvToRgb, {0, 1, 2}, {255, 0, 0}},         // 510 would keep 254
      {jix::kHsvToRgb, {0, 0, 1.5f}, {255, 255, 255}},  // grey
      {jix::kHsvToRgb, {0, 1, -1}, {0, 0, 0}},
      {jix::kHsvToRgb, {120, 2, 1}, {0, 255, 0}},      // p = -255
      {jix::kHsvToRgb, {kFarHue, 1, 1}, {255, 0, 0}},  // many turns out: no endless loop
      {jix::kHsvToRgb, {nan, 1, 1}, {255, 0, 0}},      // counts as 0
      {jix::kHlsToRgb, {0, 1.5f, 0}, {255, 255, 255}},
      {jix::kHlsToRgb, {0, 1, 1}, {255, 255, 255}},
      {jix::kHlsToRgb, {480, 0.5f, 1}, {0, 255, 0}},
      {jix::kHlsToRgb, {-240, 0.5f, 1}, {0, 255, 0}},
      {jix::kHlsToRgb, {kFarHue, 0.5f, 1}, {0, 0, 0}},  // the three hues round to one
      {jix::kYuvToRgb, {2, 0, 0}, {255, 255, 255}},
      {jix::kYiqToRgb, {-1, 0, 0}, {0, 0, 0}},
      {jix::kYpbprToRgb, {0.5f, 0, 1}, {255, 0, 128}},
      {jix::kYuvToRgb, {0.5f, inf, 0}, {128, 0, 255}},  // red does not use U
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(jix::color_conversion(c.code).keyword) + " of " + std::to_string(c.in[0]) + ", " +
                 std::to_string(c.in[1]) + ", " + std::to_string(c.in[2]));
    float in[3] = {c.in[0], c.in[1], c.in[2]};
    UCHAR out[3] = {};
    const void *const src[3] = {&in[0], &in[1], &in[2]};
    void *const dst[3] = {&out[0], &out[1], &out[2]};
    jix::color_conversion(c.code).kernel(src, dst, jix::ColorWalk{1, 1, 1, 0});
    // The extra parentheses keep the preprocessor from splitting the macro argument at the commas
    // inside the braces.
    EXPECT_EQ((std::array<int, 3>{out[0], out[1], out[2]}), c.rgb);
  }
}

// ---- TVLCT -------------------------------------------------------------

struct Load {
  // One call of a device's load_colors slot: the first table entry and the number of entries.
  int first, count;
  bool operator==(const Load &) const = default;
};
// The slots are plain function pointers made from lambdas without captures, so they cannot carry a
// log of their own. The three test devices share this one, and a test clears it before counting
// loads.
std::vector<Load> &loads() {
  static std::vector<Load> log;
  return log;
}

// The device keeps the pointer to name without copying the characters, so name has to outlive it;
// the callers pass literals. Slots not assigned here stay null through the value initialisation.
JIX_DEVICE make_table_device(const char *name, int table_size) {
  JIX_DEVICE d{};
  d.name = JIX_STRING{static_cast<int>(std::char_traits<char>::length(name)), 0, const_cast<char *>(name)};
  d.x_size = d.x_vsize = 100;
  d.y_size = d.y_vsize = 100;
  d.x_ch_size = 8;
  d.y_ch_size = 12;
  d.x_px_cm = d.y_px_cm = 40;
  d.n_colors = 256;
  d.table_size = table_size;
  d.fill_dist = 1;
  d.window = -1;
  d.draw = [](JIX_GR_POINT *, JIX_GR_POINT *, JIX_GR_ATTR *) {};
  d.erase = [](JIX_GR_ATTR *) {};
  // Records the call and copies no colours; the tests read the colours from the colour map
  // instead.
  d.load_colors = [](int first, int count) { loads().push_back({first, count}); };
  return d;
}

JIX_DEVICE &colour_device() {
  static JIX_DEVICE d = make_table_device("LUTREC", 256);
  return d;
}
// It has a load_colors slot although its table size is 0, so an empty log shows that TVLCT did not
// call the slot, not that there was none.
JIX_DEVICE &tableless_device() {
  static JIX_DEVICE d = make_table_device("NOLUTREC", 0);
  return d;
}
JIX_DEVICE &true_colour_device() {
  static JIX_DEVICE d = make_table_device("BIGLUTREC", 16777216);
  return d;
}

class TvlctTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    ASSERT_TRUE(jixtest::add_device_once(colour_device()));
    ASSERT_TRUE(jixtest::add_device_once(tableless_device()));
    ASSERT_TRUE(jixtest::add_device_once(true_colour_device()));
    ASSERT_TRUE(JIX_SetPlotSelect("LUTREC", MSG_RET));
    ramp();
    // Cleared last, so that a load made while the device is selected is not counted as the test's
    // own.
    loads().clear();
  }
  void TearDown() override {
    // The colour map outlives the test, so the ramp is put back for whatever runs next.
    ramp();
    JIX_SetPlotSelect("NULL", MSG_RET);
  }
  // The map is three planes of 256 bytes, red, green and blue. Entry i becomes the grey {i, i, i},
  // so an entry that a statement left alone can be told by its number.
  static void ramp() {
    UCHAR *map = JIX_ColorMapAddr();
    for (int i = 0; i < 768; ++i) map[i] = static_cast<UCHAR>(i % 256);
  }
  static std::array<int, 3> entry(int i) {
    const UCHAR *map = JIX_ColorMapAddr();
    return {map[i], map[256 + i], map[512 + i]};
  }
  // The code of the message the statement raised, 0 for none.
  static int code_of(const char *statement) {
    // Clears the error state first; otherwise an earlier statement's code would be returned for
    // one that succeeded.
    run("message, /reset");
    run(statement);
    return jix::error_state_code();
  }
};

TEST_F(TvlctTest, LoadsTheEntriesThatFit) {
  struct Case {
    const char *statement;
    Load load;
  };
  // The start is held to 0 .. 255 and the count to the room left: from 250 there are 256 - 250 = 6
  // entries, and from 999, held to 255, there is 1. A start of -5 becomes 0 without dropping any
  // of the 10 colours. Vectors of unequal length load as many as the shortest has, here 5.
  const Case cases[] = {
      {"tvlct, bindgen(300), bindgen(300), bindgen(300)", {0, 256}},
      {"tvlct, bindgen(300), bindgen(300), bindgen(300), 250", {250, 6}},
      {"tvlct, bindgen(10), bindgen(10), bindgen(10), -5", {0, 10}},
      {"tvlct, bindgen(10), bindgen(10), bindgen(10), 999", {255, 1}},
      {"tvlct, bindgen(10), bindgen(20), bindgen(5)", {0, 5}},
      {"tvlct, 7, 8, 9, 20", {20, 1}},
      {"tvlct, bytarr(40, 3), 3", {3, 40}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.statement);
    loads().clear();
    EXPECT_EQ(code_of(c.statement), 0) << jixtest::captured();
    // Comparing the whole log also checks that the statement made a single load call.
    EXPECT_EQ(loads(), (std::vector<Load>{c.load}));
  }
}

TEST_F(TvlctTest, CopiesTheBytesIntoTheMap) {
  run("tvlct, [10, 11], [20, 21], [30, 31], 100");
  // Entries 99 and 102, on either side of the two loaded, still hold the ramp, so nothing was
  // written outside the range.
  EXPECT_EQ(entry(99), (std::array<int, 3>{99, 99, 99}));
  EXPECT_EQ(entry(100), (std::array<int, 3>{10, 20, 30}));
  EXPECT_EQ(entry(101), (std::array<int, 3>{11, 21, 31}));
  EXPECT_EQ(entry(102), (std::array<int, 3>{102, 102, 102}));
  // One [n, 3] argument: its columns are red, green and blue.
  run("tvlct, [[1, 2], [3, 4], [5, 6]]");
  EXPECT_EQ(entry(0), (std::array<int, 3>{1, 3, 5}));
  EXPECT_EQ(entry(1), (std::array<int, 3>{2, 4, 6}));
}

TEST_F(TvlctTest, HsvAndHlsColours) {
  struct Case {
    const char *statement;
    std::array<int, 3> rgb;
  };
  // The case with both keywords tells them apart: 240, 1, 1 is blue as HSV, but as HLS a lightness
  // of 1 would give white.
  const Case cases[] = {
      {"tvlct, 0, 1, 1, 5, /hsv", {255, 0, 0}},
      {"tvlct, 120, 0.5, 1, 5, /hls", {0, 255, 0}},
      {"tvlct, 240, 1, 1, 5, /hsv, /hls", {0, 0, 255}},  // as HSV
      {"tvlct, [[240], [1], [1]], 5, /hsv", {0, 0, 255}},
      {"tvlct, 0, 1, 2, 5, /hsv", {255, 0, 0}},  // value 2: held to 255
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.statement);
    loads().clear();
    EXPECT_EQ(code_of(c.statement), 0) << jixtest::captured();
    EXPECT_EQ(entry(5), c.rgb);
    EXPECT_EQ(loads(), (std::vector<Load>{Load{5, 1}}));
  }
}

TEST_F(TvlctTest, GetReadsFromTheStart) {
  run("tvlct, [1, 2], [3, 4], [5, 6], 100");
  loads().clear();
  // From 100 to the end there are 256 - 100 = 156 entries. The first two are those just loaded and
  // the third, 102, is still the ramp. The numbers come back as the stored RGB bytes, so HSV does
  // not affect reading.
  EXPECT_EQ(run("tvlct, r, g, b, 100, /get, /hsv & help, r, g, b & print, r[0:2], g[0:2], b[0:2]"),
            "R               BYTE      = Array[156]\n"
            "G               BYTE      = Array[156]\n"
            "B               BYTE      = Array[156]\n"
            "   1   2 102\n   3   4 102\n   5   6 102\n");
  // A single variable receives an [n, 3] array, here with n = 256 - 254 = 2.
  EXPECT_EQ(run("tvlct, v, 254, /get & help, v & print, v"),
            "V               BYTE      = Array[2, 3]\n"
            " 254 255\n 254 255\n 254 255\n");
  // Reading must not load the device's table.
  EXPECT_TRUE(loads().empty());
}

TEST_F(TvlctTest, Refusals) {
  EXPECT_EQ(code_of("tvlct, 5"), JIX_M_NOTARRAY);
  EXPECT_EQ(code_of("tvlct, bytarr(256, 4)"), JIX_M_ARRAY_2DDIMMISMATCH);
  EXPECT_NE(jixtest::captured().find("Array must have dimensions of (1, 3)"), std::string::npos)
      << jixtest::captured();
  // 768 values would fill the map exactly, but without a second dimension of 3 they are refused as
  // well.
  EXPECT_EQ(code_of("tvlct, bytarr(768)"), JIX_M_ARRAY_2DDIMMISMATCH);
  EXPECT_TRUE(loads().empty());
  EXPECT_EQ(entry(0), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(TvlctTest, NothingOnADeviceWithoutATable) {
  ASSERT_TRUE(JIX_SetPlotSelect("NOLUTREC", MSG_RET));
  // The last statement is the one refused with JIX_M_NOTARRAY on a device with a table. A code of
  // 0 here shows that the arguments are not even checked.
  EXPECT_EQ(code_of("r9 = 1 & tvlct, [9], [9], [9] & tvlct, r9, g9, b9, /get & tvlct, 5"), 0) << jixtest::captured();
  // Reading leaves its output variables as they were: r9 keeps its INT and g9 stays undefined.
  EXPECT_EQ(run("help, r9, g9"), "R9              INT       =        1\nG9              UNDEFINED = <Undefined>\n");
  // A load that had gone through would have left {9, 9, 9}.
  EXPECT_EQ(entry(0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_TRUE(loads().empty());
}

// A device table larger than the colour map: the map's 256 entries.
TEST_F(TvlctTest, AtMostTheColourMap) {
  ASSERT_TRUE(JIX_SetPlotSelect("BIGLUTREC", MSG_RET));
  // The second statement's start of 9999 is held to the map's last entry, 255, not to the device's
  // far larger table, and so replaces the colour that the first statement put there.
  EXPECT_EQ(code_of("tvlct, indgen(300), indgen(300), indgen(300) & tvlct, [1], [2], [3], 9999"), 0);
  EXPECT_EQ(loads(), (std::vector<Load>{{0, 256}, {255, 1}}));
  EXPECT_EQ(entry(255), (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(run("tvlct, r8, g8, b8, /get & print, n_elements(r8)"), "         256\n");
}

// The NULL device has a table but no load_colors slot: the map changes, then
// -538; reading works.
TEST_F(TvlctTest, NullDeviceLoadsTheMapThenRefuses) {
  ASSERT_TRUE(JIX_SetPlotSelect("NULL", MSG_RET));
  EXPECT_EQ(code_of("tvlct, [9], [8], [7], 3"), JIX_M_NOROUTINE);
  // The refusal does not undo the change: the new colour is in the map although the statement
  // raised an error.
  EXPECT_EQ(entry(3), (std::array<int, 3>{9, 8, 7}));
  EXPECT_EQ(code_of("tvlct, r, g, b, 3, /get"), 0);
  // The variables come from the statement before; from entry 3 there are 256 - 3 = 253 values.
  EXPECT_EQ(run("print, r[0], g[0], b[0], n_elements(r)"), "   9   8   7         253\n");
}

}  // namespace
