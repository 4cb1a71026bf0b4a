// Direct-graphics calls: the input is read as a stream of choices that make
// a short program of graphics statements (device selection and DEVICE
// keywords, PLOT, OPLOT, AXIS, CONTOUR, SURFACE, SHADE_SURF, PLOTS,
// POLYFILL, POLYFILLV, XYOUTS, TV, TVSCL, TVRD, ERASE, USERSYM, POLYSHADE,
// VOXEL_PROJ, the colour routines and the !P, !X, !Y and !Z fields) with
// random keywords, types, shapes and extreme values, drawn into the Z
// buffer and the file devices. Each statement runs with a time limit; every
// one must end in a picture or a message, never a fault or an endless run.
//
// JIX_FUZZ_PRINT=1 writes each statement to standard error before it runs,
// and the milliseconds it took after, which turns a finding into a program
// to run by hand.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dgdevices/plotter/gr_cgm.hpp"
#include "dgdevices/plotter/gr_hpgl.hpp"
#include "dgdevices/plotter/gr_pcl.hpp"
#include "dgdevices/metafile/gr_wmf.hpp"
#include "dgraphics/devtab.hpp"
#include "dgraphics/graphics.hpp"
#include "fuzz_common.hpp"

namespace {

// The input as a stream of choices; past its end every choice is 0.
class Choices {
 public:
  // Keeps pointers into the caller's buffer and copies nothing, so the buffer must outlive this
  // object.
  Choices(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
  bool done() const { return p_ >= end_; }
  // Past the end the pointer stays put and 0 comes back, so an input that stops in the middle of a
  // statement still completes it, each later switch taking its case 0.
  uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
  // Low byte first whatever the host's byte order: the bytes 1, 2, 0, 0 give 513.
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(byte()) << (8 * i);
    return v;
  }
  // 0 .. n - 1.
  size_t pick(size_t n) { return n ? byte() % n : 0; }
  // Spends one byte, so a table of more than 256 names would have entries that are never reached.
  // It also takes a braced list written in the call, as value and other do; the pointer returned
  // stays good because it is to a literal.
  template <size_t N> const char *one(const char *const (&names)[N]) { return names[pick(N)]; }

 private:
  const uint8_t *p_;
  const uint8_t *end_;
};

// A name listed twice is about twice as likely: Z and PS each hold two of the nine places.
const char *const kDevices[] = {"Z", "PS", "CGM", "HP", "PCL", "METAFILE", "NULL", "Z", "PS"};
// The devices that set_plot notes down, so that their files can be closed when the input is
// finished.
const char *const kFileDevices[] = {"PS", "CGM", "HP", "PCL", "METAFILE"};

// Values at the ends of the ranges the routines convert to.
// clang-format off
const char *const kExtremes[] = {
    "0",          "1",           "-1",          "2",            "3",           "8",          "9",
    "10",         "-8",          "-9",          "255",          "256",         "-256",       "32767",
    "-32768",     "65535",       "65536",       "2147483647L",  "-2147483647L-1", "2147483647L", "0.5",
    "1e-30",      "1e10",        "-1e10",       "1e30",         "-1e30",       "1e38",       "-3e38",
    "1d300",      "-1d300",      "!values.f_nan", "!values.f_infinity", "-!values.f_infinity",
    "!values.d_nan", "9223372036854775807LL", "-9223372036854775807LL-1", "18446744073709551615ULL",
    "4294967295UL", "255B",      "-32768S",     "65535U",       "5e8",          "-5e8",        "1e6",
    "-1e6",       "0.0001",      "100",         "1000",         "60",           "59",          "61",
    "1d-300",     "complex(1,2)", "dcomplex(!values.d_nan, 1)",
};
// clang-format on

// Strings with the vector fonts' embedded commands, and some that are not.
// clang-format off
const char *const kStrings[] = {
    "",        "abc",       "!3abc!N",   "!Uup!Ndown!Dlow", "!Z(00e9,263a)", "!!",    "!",     "!E!E!E!E!E!Ex",
    "!I!I!I!I!I!Ix", "!A!B!C!R!S!X", "!20!Ka", "!Z(",       "!Z(ffffffff)", "12:34", "%d",    "(I5)",
    "(F1000.3)", "!M!7!8!9!10", "!Lx!Ly",   "!Cab!Q",   "Helvetica",  "Times*Bold", "*",      "!z(41)",
};
// clang-format on

const char *const kFileNames[] = {"f1.out", "f2.out", "f1.out"};

// Shared by plot and contour_or_surface, whatever the routine drawn, so a call may well carry a
// keyword its routine does not take. A message is a good outcome there.
const char *const kPlotKeywords[] = {
    "BACKGROUND", "CHANNEL",     "CHARSIZE",      "CHARTHICK",     "CLIP",
    "COLOR",      "DATA",        "DEVICE",        "FONT",          "ISOTROPIC",
    "LINESTYLE",  "MAX_VALUE",   "MIN_VALUE",     "NOCLIP",        "NODATA",
    "NOERASE",    "NORMAL",      "NSUM",          "POLAR",         "POSITION",
    "PSYM",       "SUBTITLE",    "SYMSIZE",       "T3D",           "THICK",
    "TICKLEN",    "TITLE",       "YNOZERO",       "ZVALUE",        "XCHARSIZE",
    "XGRIDSTYLE", "XLOG",        "XMARGIN",       "XMINOR",        "XRANGE",
    "XSTYLE",     "XTHICK",      "XTICKFORMAT",   "XTICKINTERVAL", "XTICKLAYOUT",
    "XTICKLEN",   "XTICKNAME",   "XTICKS",        "XTICKUNITS",    "XTICKV",
    "XTICK_GET",  "XTITLE",      "XTYPE",         "YCHARSIZE",     "YGRIDSTYLE",
    "YLOG",       "YMARGIN",     "YMINOR",        "YRANGE",        "YSTYLE",
    "YTHICK",     "YTICKFORMAT", "YTICKINTERVAL", "YTICKLAYOUT",   "YTICKLEN",
    "YTICKNAME",  "YTICKS",      "YTICKUNITS",    "YTICKV",        "YTICK_GET",
    "YTITLE",     "YTYPE",       "ZCHARSIZE",     "ZGRIDSTYLE",    "ZLOG",
    "ZMARGIN",    "ZMINOR",      "ZRANGE",        "ZSTYLE",        "ZTHICK",
    "ZTICKS",     "ZTICKV",      "ZTITLE",        "ZTICKLEN",      "AX",
    "AZ",         "BOTTOM",      "HORIZONTAL",    "LEGO",          "LOWER_ONLY",
    "UPPER_ONLY", "SAVE",        "SHADES",        "SKIRT",         "PIXELS",
    "IMAGE",      "ZAXIS",       "XAXIS",         "YAXIS",
};
// Added on top of the shared plot keywords, and only for CONTOUR.
const char *const kContourKeywords[] = {
    "C_ANNOTATION", "C_CHARSIZE", "C_CHARTHICK",   "C_COLORS", "C_LABELS",         "C_LINESTYLE", "C_ORIENTATION",
    "C_SPACING",    "C_THICK",    "CELL_FILL",     "CLOSED",   "DOWNHILL",         "FILL",        "FOLLOW",
    "IRREGULAR",    "LEVELS",     "NLEVELS",       "OVERPLOT", "PATH_DATA_COORDS", "PATH_DOUBLE", "PATH_INFO",
    "PATH_XY",      "SPLINE",     "TRIANGULATION", "ZAXIS",    "ISOTROPIC",        "MAX_VALUE",   "MIN_VALUE",
};
// Drawn from by plots for all its routines, and by ERASE in other.
const char *const kGrKeywords[] = {
    "ALIGNMENT",   "CHANNEL",      "CHARSIZE",  "CHARTHICK",    "CLIP",        "COLOR",       "CONTINUE",
    "DATA",        "DEVICE",       "DOUBLE",    "FILL_PATTERN", "FONT",        "IMAGE_COORD", "IMAGE_INTERP",
    "LABEL_DELTA", "LABEL_EXCESS", "LINESTYLE", "LINE_FILL",    "NOCLIP",      "NORMAL",      "ORIENTATION",
    "PATTERN",     "PSYM",         "SIZE",      "SPACING",      "SYMSIZE",     "T3D",         "TEXT_AXES",
    "THICK",       "TO_DATA",      "TO_DEVICE", "TO_NORMAL",    "TRANSPARENT", "WIDTH",       "Z",
};
const char *const kTvKeywords[] = {
    "CENTIMETERS", "CHANNEL", "DATA", "DEVICE", "INCHES", "NAN",   "NORMAL", "ORDER",
    "T3D",         "TOP",     "TRUE", "WORDS",  "XSIZE",  "YSIZE", "Z",      "TPOOL_NOTHREAD",
};
// clang-format off
const char *const kDeviceKeywords[] = {
    // Z
    "CLOSE", "DECOMPOSED", "SET_CHARACTER_SIZE", "SET_COLORS", "SET_GRAPHICS_FUNCTION", "SET_PIXEL_DEPTH",
    "SET_RESOLUTION", "SET_WRITE_MASK", "Z_BUFFERING", "GET_DECOMPOSED", "GET_PIXEL_DEPTH", "GLYPH_CACHE",
    "SET_FONT", "TT_FONT",
    // PS
    "BITS_PER_PIXEL", "BOLD", "CMYK", "COLOR", "ENCAPSULATED", "FONT_INDEX", "FONT_SIZE", "INCHES", "ISOLATIN1",
    "LANDSCAPE", "LANGUAGE_LEVEL", "PORTRAIT", "PREVIEW", "PRE_DEPTH", "PRE_RESOLUTION", "PRE_XSIZE",
    "PRE_YSIZE", "SCALE_FACTOR", "XOFFSET", "XSIZE", "YOFFSET", "YSIZE", "HELVETICA", "TIMES", "USER_FONT",
    "COURIER", "SYMBOL", "ITALIC",
    // CGM, HP, PCL, METAFILE
    "BINARY", "COLORS", "ENCODING", "NCAR", "TEXT", "EJECT", "PLOTTER_ON_OFF", "POLYFILL", "XON_XOFF",
    "FLOYD", "OPTIMIZE", "ORDERED", "PIXELS", "RESOLUTION", "THRESHOLD", "SET_COLORMAP", "INDEX_COLOR",
    "TRUE_COLOR", "GET_FONTNAMES", "GET_FONTNUM", "GET_CURRENT_FONT", "FONT",
};
// clang-format on
// clang-format off
const char *const kOutputKeywords[] = {
    "XTICK_GET", "YTICK_GET", "ZTICK_GET", "IMAGE", "PATH_INFO", "PATH_XY", "LABEL_EXCESS", "WIDTH",
    "GET_DECOMPOSED", "GET_PIXEL_DEPTH", "GET_FONTNAMES", "GET_FONTNUM", "GET_CURRENT_FONT", "ZBUFFER",
    "ZPIXELS", "GET_TRANSLATION", "ERROR", "GET_WRITE_MASK", "GET_GRAPHICS_FUNCTION",
};
// clang-format on
const char *const kPlotTags[] = {
    "BACKGROUND", "CHARSIZE", "CHARTHICK", "CLIP",    "COLOR",  "FONT",     "LINESTYLE", "MULTI", "NOCLIP",
    "NOERASE",    "NSUM",     "POSITION",  "PSYM",    "REGION", "SUBTITLE", "SYMSIZE",   "T",     "T3D",
    "THICK",      "TITLE",    "TICKLEN",   "CHANNEL", "MULTI",  "PSYM",     "T",
};
// The field names for !x, !y and !z alike; system_field draws the axis separately.
const char *const kAxisTags[] = {
    "TITLE",    "TYPE",      "STYLE",      "TICKS",        "TICKLEN",    "THICK",     "RANGE", "CRANGE",
    "S",        "MARGIN",    "OMARGIN",    "WINDOW",       "REGION",     "CHARSIZE",  "MINOR", "TICKV",
    "TICKNAME", "GRIDSTYLE", "TICKFORMAT", "TICKINTERVAL", "TICKLAYOUT", "TICKUNITS",
};

// Tells which keywords hand something back to the caller. keyword gives these a named variable, as
// a constant or an expression has no place to store a result.
bool is_output(const char *name) {
  for (const char *o : kOutputKeywords)
    if (std::strcmp(o, name) == 0) return true;
  return false;
}

// Turns choices into statement text and runs nothing itself. Each call of statement reads on from
// where the last one stopped in the shared stream, so the same bytes mean different things at
// different places.
class Program {
 public:
  explicit Program(Choices &in) : in_(in) {}

  std::string statement();
  std::string set_plot();
  const std::set<std::string> &file_devices() const { return used_; }

 private:
  std::string number();
  std::string scalar();
  std::string string_literal();
  std::string vector();
  std::string image();
  std::string image_side();
  std::string value();
  std::string keyword(const char *name);
  template <size_t N> std::string keywords(const char *const (&names)[N], int most);
  std::string device();
  std::string plot();
  std::string contour_or_surface();
  std::string plots();
  std::string polyfillv();
  std::string tv();
  std::string system_field();
  std::string other();

  // A reference, so that all the methods advance one stream; the Choices object must outlive the
  // program.
  Choices &in_;
  // A set, so a device selected several times is closed once.
  std::set<std::string> used_;
  // Counts on through all statements of the input, so output variables go round from o0 to o3 and
  // the fifth output overwrites o0.
  int outputs_ = 0;
};

// A quote inside the text is doubled, or it would end the literal early: it's becomes 'it''s'.
std::string quoted(const std::string &text) {
  std::string q = "'";
  for (char c : text) {
    if (c == '\'') q += '\'';
    q += c;
  }
  return q + "'";
}

// Returns the text of an expression, not always a plain literal. Callers paste it into larger
// expressions as it stands.
std::string Program::number() {
  char buf[64];
  switch (in_.pick(6)) {
    case 0:
    // Two of the six cases lead here, so about a third of all numbers come from the extremes.
    case 1: return kExtremes[in_.pick(std::size(kExtremes))];
    // The byte is read as signed, which gives small numbers of both signs: 200 becomes -56.
    case 2: return std::to_string(static_cast<int>(static_cast<int8_t>(in_.byte())));
    case 3: {
      const int32_t v = static_cast<int32_t>(in_.u32());
      // The smallest value cannot be written directly: the minus applies to 2147483648L, which
      // does not fit a 32-bit integer. Hence the subtraction.
      return v == INT32_MIN ? "(-2147483647L-1)" : std::to_string(v) + "L";
    }
    case 4: {
      // Takes the four bytes as the bit pattern of a float, which reaches denormals and the far
      // ends of the range. NaN and the infinities have no literal form and are written as system
      // variables.
      const uint32_t bits = in_.u32();
      float f;
      std::memcpy(&f, &bits, sizeof f);
      if (std::isnan(f)) return "!values.f_nan";
      if (std::isinf(f)) return f > 0 ? "!values.f_infinity" : "-!values.f_infinity";
      // Nine significant digits are enough to bring back exactly the same float.
      std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
      std::string s = buf;
      // %.9g prints 3.0 as 3, which would be read as an integer, so it is made 3.0. A result such
      // as 1e+10 already has its e and is left alone.
      if (s.find_first_of(".e") == std::string::npos) s += ".0";
      return "(" + s + ")";
    }
    // Steps of a sixteenth from -8 up to just under 8: byte 136 gives 0.500.
    default: std::snprintf(buf, sizeof buf, "%.3f", (in_.byte() - 128) / 16.0); return buf;
  }
}

std::string Program::scalar() {
  const std::string n = number();
  // Half the draws leave the number in its own type. The others convert it first, so that a
  // routine also meets what an extreme turns into as a byte, a short, a double or a 64-bit
  // integer.
  switch (in_.pick(8)) {
    case 0: return "byte(" + n + ")";
    case 1: return "fix(" + n + ")";
    case 2: return "double(" + n + ")";
    case 3: return "long64(" + n + ")";
    default: return n;
  }
}

std::string Program::string_literal() {
  // Two draws in three use the table. The rest build up to 11 printable characters, codes 32 to
  // 126; a quote may be among them, which quoted takes care of.
  if (in_.pick(3)) return quoted(in_.one(kStrings));
  std::string text;
  for (size_t i = 0, n = in_.pick(12); i < n; i++) {
    char c = static_cast<char>(32 + in_.pick(95));
    text += c;
  }
  return quoted(text);
}

std::string Program::vector() {
  // Drawn before the form is chosen, so the literal forms, case 0 and the default, spend this byte
  // without using it.
  const size_t n = 1 + in_.pick(40);
  const std::string count = std::to_string(n);
  switch (in_.pick(9)) {
    case 0: {
      std::string v = "[";
      for (size_t i = 0, m = 1 + in_.pick(8); i < m; i++) v += (i ? "," : "") + number();
      return v + "]";
    }
    case 1: return "findgen(" + count + ")";
    case 2: return "findgen(" + count + ")*" + number() + "+" + number();
    case 3: return "randomu(" + std::to_string(in_.byte()) + "," + count + ")*" + number();
    case 4: return "replicate(" + number() + "," + count + ")";
    // Puts one stray number, often an extreme, in the middle of ordinary data. This is the longest
    // form: 40 + 1 + 9 = 50 elements.
    case 5: return "[findgen(" + count + "), " + number() + ", findgen(" + std::to_string(1 + in_.pick(9)) + ")]";
    case 6: return "sin(findgen(" + count + ")/" + std::to_string(1 + in_.pick(7)) + ")*" + number();
    // The divisor is 1 to 9 and never 0, so the values repeat in short cycles and contain many
    // equal neighbours.
    case 7: return "lindgen(" + count + ") mod " + std::to_string(1 + in_.pick(9));
    default: return "[" + number() + "]";
  }
}

std::string Program::image() {
  // Sides of 1 to 48 keep a single drawing cheap; the largest array made here is 3 by 48 by 48, or
  // 6912 elements.
  const std::string nx = std::to_string(1 + in_.pick(48)), ny = std::to_string(1 + in_.pick(48));
  switch (in_.pick(8)) {
    case 0: return "findgen(" + nx + "," + ny + ")";
    case 1: return "bindgen(" + nx + "," + ny + ")";
    case 2: return "randomu(" + std::to_string(in_.byte()) + "," + nx + "," + ny + ")*" + number();
    case 3: return "sin(findgen(" + nx + "," + ny + ")/7)*" + number() + "+" + number();
    // Three values per pixel with the colour dimension first; the default case has it last.
    // Routines that want two dimensions get these as well.
    case 4: return "byte(findgen(3," + nx + "," + ny + "))";
    case 5: return "replicate(" + number() + "," + nx + "," + ny + ")";
    case 6: return "reform(findgen(" + nx + "*" + ny + ")," + nx + "," + ny + ")*" + number();
    default: return "findgen(" + nx + "," + ny + ",3)";
  }
}

// The side of an image a routine makes (its default, the device's size, is
// millions of pixels on a plotter): small, or one that must be refused.
std::string Program::image_side() {
  static const char *const kRefused[] = {"0", "-1", "-2147483647L-1", "!values.f_nan", "1e30", "'a'"};
  // Seven draws in eight give a side of 1 to 96, the eighth one from the refused list. When the
  // input has run out the result is "0".
  return in_.pick(8) ? std::to_string(1 + in_.pick(96)) : in_.one(kRefused);
}

// Out of twelve draws, four give a scalar, three a vector, two a plain number, and one each a
// string, an image and something odd. The keyword it is meant for plays no part, so wrong types
// and shapes are common.
std::string Program::value() {
  switch (in_.pick(12)) {
    case 0:
    case 1:
    case 2:
    case 3: return scalar();
    case 4:
    case 5:
    case 6: return vector();
    case 7: return string_literal();
    case 8: return image();
    case 9:
      // Values of kinds that few keywords expect. undefined_v is not assigned by any generated
      // statement, while o1 may hold the result of an earlier one, which lets outputs flow back in
      // as inputs.
      return in_.one({"!null", "{a:1}", "ptr_new(1)", "obj_new()", "undefined_v", "[[1,2],[3,4]]", "[1,2,3,4,5,6]",
                      "['a','b']", "lindgen(2,2,2,2)", "o1"});
    default: return number();
  }
}

std::string Program::keyword(const char *name) {
  // Tested first, so an output keyword never reaches the random values below.
  if (is_output(name)) return std::string(",") + name + "=o" + std::to_string(outputs_++ % 4);
  if (!std::strcmp(name, "FILENAME") || !std::strcmp(name, "OUTPUT") || !std::strcmp(name, "PATH_FILENAME"))
    return std::string(",") + name + "='" + in_.one(kFileNames) + "'";
  // Each contour level costs its own pass over the grid: a thousand
  // million of them take hours, as asked.
  if (!std::strcmp(name, "NLEVELS")) return std::string(",") + name + "=" + image_side();
  // One draw in four uses the slash form, which sets the keyword to 1; the rest assign a value of
  // any kind.
  switch (in_.pick(4)) {
    case 0: return std::string(",/") + name;
    default: return std::string(",") + name + "=" + value();
  }
}

template <size_t N> std::string Program::keywords(const char *const (&names)[N], int most) {
  std::string s;
  // The count, 0 to most, is drawn once at the start of the loop. Names are drawn with no memory
  // of earlier ones, so a call may give the same keyword twice. Each piece brings its own leading
  // comma.
  for (size_t i = 0, n = in_.pick(static_cast<size_t>(most) + 1); i < n; i++) s += keyword(names[in_.pick(N)]);
  return s;
}

// A file device is noted when the text is made, before the statement runs, so it is closed at the
// end even if the selection fails.
std::string Program::set_plot() {
  const char *name = in_.one(kDevices);
  for (const char *f : kFileDevices)
    if (!std::strcmp(f, name)) used_.insert(name);
  return std::string("set_plot, '") + name + "'";
}

std::string Program::device() {
  std::string s = "device";
  s += keywords(kDeviceKeywords, 4);
  // The file name is written here and comes from kFileNames alone, never from value, so that
  // random text does not decide where output goes.
  if (!in_.pick(8)) s += ",filename='" + std::string(in_.one(kFileNames)) + "'";
  if (!in_.pick(10)) s += ",/close_file";
  return s;
}

std::string Program::plot() {
  static const char *const kRoutines[] = {"plot", "oplot", "axis", "plot_io", "plot_oo", "plot"};
  const char *r = in_.one(kRoutines);
  std::string s = r;
  // AXIS gets 0 to 2 scalars. The other routines get one vector, and a second when this is 1 or 2;
  // the two lengths are drawn apart, so they often differ.
  const size_t args = in_.pick(3);
  if (std::strcmp(r, "axis") == 0) {
    for (size_t i = 0; i < args; i++) s += ", " + scalar();
  } else {
    s += ", " + vector();
    if (args) s += ", " + vector();
  }
  return s + keywords(kPlotKeywords, 5);
}

std::string Program::contour_or_surface() {
  static const char *const kRoutines[] = {"contour", "surface", "shade_surf", "contour"};
  const char *r = in_.one(kRoutines);
  std::string s = std::string(r) + ", " + image();
  // A quarter of the calls pass coordinate vectors, whose lengths have no tie to the sides of the
  // image.
  if (!in_.pick(4)) s += ", " + vector() + ", " + vector();
  s += keywords(kPlotKeywords, 3);
  // The first letter stands for the routine: contour is the only name in the table that starts
  // with c. A new entry with that letter would get these keywords too.
  if (r[0] == 'c') s += keywords(kContourKeywords, 4);
  return s;
}

std::string Program::plots() {
  static const char *const kRoutines[] = {"plots",       "polyfill",          "xyouts", "plots", "polyfill",
                                          "label_plots", "o1 = convert_coord"};
  const char *r = in_.one(kRoutines);
  std::string s = r;
  // The entry that starts with o is an assignment from a function, so its arguments and keywords
  // go in parentheses. At least one argument is written, which gives the keywords' leading comma
  // something to follow.
  const bool call = r[0] == 'o';
  s += call ? "(" : ", ";
  const size_t args = 1 + in_.pick(3);
  for (size_t i = 0; i < args; i++) s += (i ? ", " : "") + (in_.pick(3) ? vector() : scalar());
  // XYOUTS takes its text after the coordinates.
  if (r[0] == 'x') s += ", " + string_literal();
  s += keywords(kGrKeywords, 5);
  return s + (call ? ")" : "");
}

// The array POLYFILLV scans has its lines walked (a few thousand million
// take a minute): its sides stay below a hundred thousand, or are refused.
std::string Program::polyfillv() {
  const auto side = [this] {
    // The largest side is 1 + 255 * 255 + 255 * 128 = 97666, under the limit given above. One draw
    // in four uses image_side instead.
    return in_.pick(4) ? std::to_string(1 + in_.pick(256) * in_.pick(256) + in_.pick(256) * 128) : image_side();
  };
  std::string s = "o1 = polyfillv(" + vector() + ", " + vector() + ", " + side() + ", " + side();
  if (in_.pick(2)) s += ", 1";
  return s + ")";
}

std::string Program::tv() {
  static const char *const kRoutines[] = {"tv", "tvscl", "tv", "o1 = tvrd"};
  const char *r = in_.one(kRoutines);
  std::string s = r;
  // Only the TVRD entry starts with o. It reads pixels back and so takes no image, just up to four
  // scalars.
  if (r[0] == 'o') {
    s += "(";
    for (size_t i = 0, n = in_.pick(5); i < n; i++) s += (i ? ", " : "") + scalar();
    return s + keywords(kTvKeywords, 2) + ")";
  }
  // Three draws in four show an image; the fourth passes whatever value gives, to try arguments
  // that are not pictures.
  s += ", " + (in_.pick(4) ? image() : value());
  for (size_t i = 0, n = in_.pick(4); i < n; i++) s += ", " + scalar();
  return s + keywords(kTvKeywords, 4);
}

// The assignment stays in force for the later statements of the same input, so one bad field can
// affect several plots.
std::string Program::system_field() {
  if (in_.pick(2)) return std::string("!p.") + in_.one(kPlotTags) + " = " + value();
  static const char *const kAxes[] = {"!x.", "!y.", "!z."};
  return std::string(in_.one(kAxes)) + in_.one(kAxisTags) + " = " + value();
}

std::string Program::other() {
  switch (in_.pick(12)) {
    case 0: return "erase" + (in_.pick(2) ? ", " + scalar() : std::string()) + keywords(kGrKeywords, 1);
    case 1:
      return "usersym, " + vector() + ", " + vector() + (in_.pick(2) ? ", /fill" : "") +
             (in_.pick(2) ? ", thick=" + number() : std::string());
    case 2:
      // The two lengths, 2 to 49, are drawn separately, so x and y mostly do not match.
      return "usersym, cos(findgen(" + std::to_string(2 + in_.pick(48)) + ")/3), sin(findgen(" +
             std::to_string(2 + in_.pick(48)) + ")/3)" + (in_.pick(2) ? ", /fill" : "");
    case 3: return "tvlct, " + vector() + ", " + vector() + ", " + vector() + (in_.pick(2) ? ", " + scalar() : "");
    case 4:
      return "set_shading, light=" + vector() + (in_.pick(2) ? ", /gouraud" : "") +
             (in_.pick(2) ? ", values=" + vector() : std::string());
    case 5:
      // The polygon list is a count of 4 followed by the vertex numbers 0 to 3, which all exist.
      // Only the scale of the coordinates and the image size vary.
      return "o1 = polyshade([[0,0,0],[1,0,0],[1,1,0],[0,1,1]]*" + number() + ", [4,0,1,2,3]" +
             (in_.pick(2) ? ", /t3d" : "") + ", xsize=" + image_side() + ", ysize=" + image_side() + ")";
    case 6:
      // Each side is 1 to 12, so the volume has at most 1728 voxels.
      return "o1 = voxel_proj(byte(255*randomu(1," + std::to_string(1 + in_.pick(12)) + "," +
             std::to_string(1 + in_.pick(12)) + "," + std::to_string(1 + in_.pick(12)) + "))" +
             ", xsize=" + image_side() + ", ysize=" + image_side() + (in_.pick(2) ? ", step=" + vector() : "") + ")";
    case 7:
      return "color_convert, " + vector() + ", " + vector() + ", " + vector() + ", o1, o2, o3, /" +
             in_.one({"rgb_hsv", "hsv_rgb", "rgb_hls", "hls_rgb"});
    case 8: return "o1 = color_quan(" + image() + ", 1, o2, o3, o4, colors=" + scalar() + ")";
    case 9: return "empty";
    case 10:
      // Both forms are 4 by 4. The first is singular, as its rows are evenly spaced and so depend
      // on each other; the second is a scaled identity.
      return "!p.t = " +
             (in_.pick(2) ? "findgen(4,4)*" + number() : "[[1,0,0,0],[0,1,0,0],[0,0,1,0],[0,0,0,1]]*" + number());
    default: return "!p.multi = " + vector();
  }
}

std::string Program::statement() {
  // 256 divides evenly by 16, so each case holds exactly a sixteenth of the byte values. Device
  // selection, DEVICE, the plotting routines and system fields have several cases and come up more
  // often.
  switch (in_.pick(16)) {
    case 0:
    case 1: return set_plot();
    case 2:
    case 3: return device();
    case 4:
    case 5:
    case 6: return plot();
    case 7:
    case 8: return contour_or_surface();
    case 9:
    case 10: return plots();
    case 11: return polyfillv();
    case 12: return tv();
    case 13:
    case 14: return system_field();
    default: return other();
  }
}

bool g_print = false;

// The device records as start-up left them, put back after every input.
struct Snapshot {
  // The live record that the lookup returned; initial beside it is a copy of the structure, in
  // which any pointers are copied as pointers.
  JIX_DEVICE *dev;
  JIX_DEVICE initial;
};
std::vector<Snapshot> g_records;

// The statement is printed first, so after a crash the last line shown is the one to blame. The
// time measured includes the RETALL that run_bounded adds.
void run(const std::string &statement) {
  if (!g_print) return jixfuzz::run_bounded(statement, 300);
  std::fprintf(stderr, "%s\n", statement.c_str());
  const auto start = std::chrono::steady_clock::now();
  jixfuzz::run_bounded(statement, 300);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::fprintf(stderr, "; %lld ms\n", static_cast<long long>(ms.count()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool first = true;
  if (first) {
    first = false;
    // The sandbox stays off because its lists hold no graphics routines. What may run is limited
    // by what Program can write.
    jixfuzz::init(false);
    g_print = std::getenv("JIX_FUZZ_PRINT") != nullptr;
    // Copied after start-up and before the first generated statement; a name that the lookup does
    // not find is passed over.
    for (const char *name : {"Z", "PS", "CGM", "HP", "PCL", "METAFILE", "NULL"})
      if (JIX_DEVICE *d = jix::gr_device_lookup(name)) g_records.push_back({d, *d});
  }
  Choices in(data, size);
  Program program(in);
  // One device selection comes first whatever the input, then up to 16 statements while bytes
  // remain. An empty input selects Z and goes straight to the clean-up.
  run(program.set_plot());
  for (int i = 0; i < 16 && !in.done(); i++) run(program.statement());
  // The files of this input are closed, and every device and plot setting
  // goes back to its start, so that each input runs on its own (and a
  // finding is found again when its input runs alone).
  for (const std::string &dev : program.file_devices()) run("set_plot, '" + dev + "' & device, /close_file");
  // Each file is closed before its state is overwritten, while the state still describes it.
  JIX_HPCloseFile(1);
  jix::hp_state() = jix::hp_default_state();
  JIX_CGMCloseFile(1);
  // This flag alone is carried over from one input to the next: the default state would overwrite
  // it, so it is saved before the assignment and put back after.
  const UCHAR registered = jix::cgm_state().exit_registered;
  jix::cgm_state() = jix::cgm_default_state();
  jix::cgm_state().exit_registered = registered;
  jix::metafile_reset();
  // Runs before the device records are copied back, so that whatever these statements change in a
  // record is undone as well.
  run("set_plot, 'PCL' & device, /close_file, /landscape & device, /portrait, resolution=300, optimize=0, color=0, "
      "/floyd");
  jix::pcl_default_lut(jix::pcl_state().lut);
  // Writes into the existing records, so pointers to them held elsewhere stay good.
  for (const Snapshot &s : g_records) *s.dev = s.initial;
  // Selected after the records are restored, so the next input starts on Z with its start-up
  // settings.
  run("set_plot, 'Z'");
  JIX_GraphicsResetSession();
  return 0;
}
