// Images and the cursor: TV, TVSCL, TVRD, TVCRS and CURSOR (TVRDC), the
// strides of true-colour images, image positions and sizes in device units,
// and the centring of one-bit bitmaps.
#include "dgraphics/raster/tv.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plots.hpp"
#include "math/nr_driv.hpp"
#include "runtime/messages/error_state.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using nrdrv::Temps;

// Routine bits of the keyword table.
constexpr int kCursor = 0x1;
// The mask column of kTvKeywords is a sum of these bits: 0x6 admits a keyword to TVCRS and TV, 0xC
// to TV and TVRD, 0x7 to all but TVRD.
constexpr int kTvcrs = 0x2;
constexpr int kTv = 0x4;  // TV and TVSCL
constexpr int kTvrd = 0x8;

// Bits of the coordinate keywords; NORMAL wins over DEVICE, DEVICE over DATA.
constexpr int kCoordData = 0x1;
// These are bits of g_kw.coord, not JIX_COORD_ codes; coord_system translates them.
constexpr int kCoordDevice = 0x2;
constexpr int kCoordNormal = 0x4;

// Units of TV and TVCRS positions.
constexpr int kUnitCentimeters = 1;
constexpr int kUnitInches = 3;  // given with CENTIMETERS, inches win

// The wait keywords of CURSOR, one bit each (the lowest given wins), and the
// cursor codes they select.
constexpr int kWaitCodes[] = {6, 8, 2, 7, 3};  // CHANGE, DOWN, NOWAIT, UP, WAIT
// The cursor codes of CURSOR's third argument 0 to 4.
constexpr int kWaitArgCodes[] = {2, 3, 6, 8, 7};
constexpr int kWaitDefault = 3;

// Cursor codes of TVCRS.
constexpr int kCursorMove = 1;
constexpr int kCursorHide = 4;
constexpr int kCursorShow = 5;
// Chosen by pro_tvcrs for devices flagged JIX_D_KEEP_POINTER, unless HIDE_CURSOR asks for
// kCursorHide.
constexpr int kCursorOffKeepPointer = 9;

// The keyword variables: module-level, kept between calls (the entries
// flagged JIX_KW_ZERO are cleared before each call's keywords are read).
struct TvKeywords {
  JIX_LONG units;
  JIX_LONG wait;
  // Not cleared by the table, as with order: TV, TVSCL and TVRD must store the default here before
  // read_keywords.
  JIX_LONG channel;
  JIX_LONG coord;
  JIX_LONG hide_cursor;
  JIX_LONG nan;
  JIX_LONG order;
  // Meaningful only when t3d_given is set; top, xsize, ysize and z depend on their given flags in
  // the same way.
  JIX_LONG t3d;
  int t3d_given;
  JIX_LONG top;
  int top_given;
  JIX_TPOOL_KW tpool;
  JIX_LONG true_;
  JIX_LONG words;
  float xsize, ysize;
  int xsize_given, ysize_given;
  double z;
  int z_given;
};

// Static storage is required, since the keyword table holds the addresses of these fields.
TvKeywords g_kw{};
// Filled by attr_from_plot at the start of TV, TVSCL, TVCRS and CURSOR, and read by each
// coordinate conversion after it.
JIX_GR_ATTR g_attr{};
// Reset before each transfer, then handed to the device; index_position also takes its cell size
// from here.
JIX_GR_TV_ATTR g_tv{};

constexpr int kZero = JIX_KW_ZERO;
// The low bits of the flags word carry the value that the keyword stores, so several keywords can
// share one variable.
constexpr int kExclusive = JIX_KW_ZERO | JIX_KW_VALUE;

#define KW(name, type, mask, flags, given, value) \
  { name, type, mask, flags, given, value }

// The keyword table of the image and cursor routines, sorted by name.
const JIX_KW_ITEM kTvKeywords[] = {
    KW("", 0, 0, 0, nullptr, nullptr),
    KW("CENTIMETERS", JIX_TYP_LONG, 0x6, kExclusive | kUnitCentimeters, nullptr, &g_kw.units),
    KW("CHANGE", JIX_TYP_LONG, 0x1, kExclusive | 0x1, nullptr, &g_kw.wait),
    KW("CHANNEL", JIX_TYP_LONG, 0xC, 0, nullptr, &g_kw.channel),
    KW("DATA", JIX_TYP_LONG, 0x7, kExclusive | kCoordData, nullptr, &g_kw.coord),
    KW("DEVICE", JIX_TYP_LONG, 0x7, kExclusive | kCoordDevice, nullptr, &g_kw.coord),
    KW("DOWN", JIX_TYP_LONG, 0x1, kExclusive | 0x2, nullptr, &g_kw.wait),
    KW("HIDE_CURSOR", JIX_TYP_LONG, 0x2, kZero, nullptr, &g_kw.hide_cursor),
    KW("INCHES", JIX_TYP_LONG, 0x6, kExclusive | kUnitInches, nullptr, &g_kw.units),
    KW("NAN", JIX_TYP_LONG, 0x4, kZero, nullptr, &g_kw.nan),
    KW("NORMAL", JIX_TYP_LONG, 0x7, kExclusive | kCoordNormal, nullptr, &g_kw.coord),
    KW("NOWAIT", JIX_TYP_LONG, 0x1, kExclusive | 0x4, nullptr, &g_kw.wait),
    KW("ORDER", JIX_TYP_LONG, 0xC, 0, nullptr, &g_kw.order),
    KW("T3D", JIX_TYP_LONG, 0x6, 0, &g_kw.t3d_given, &g_kw.t3d),
    KW("TOP", JIX_TYP_LONG, 0x4, 0, &g_kw.top_given, &g_kw.top),
    KW("TPOOL_MAX_ELTS", JIX_TYP_LONG64, 0x4, 0, &g_kw.tpool.max_elts_given, &g_kw.tpool.max_elts),
    KW("TPOOL_MIN_ELTS", JIX_TYP_LONG64, 0x4, 0, &g_kw.tpool.min_elts_given, &g_kw.tpool.min_elts),
    KW("TPOOL_NOTHREAD", JIX_TYP_LONG, 0x4, 0, &g_kw.tpool.nothread_given, &g_kw.tpool.nothread),
    KW("TRUE", JIX_TYP_LONG, 0xC, kZero, nullptr, &g_kw.true_),
    KW("UP", JIX_TYP_LONG, 0x1, kExclusive | 0x8, nullptr, &g_kw.wait),
    KW("WAIT", JIX_TYP_LONG, 0x1, kExclusive | 0x10, nullptr, &g_kw.wait),
    KW("WORDS", JIX_TYP_LONG, 0xC, kZero, nullptr, &g_kw.words),
    KW("XSIZE", JIX_TYP_FLOAT, 0x4, 0, &g_kw.xsize_given, &g_kw.xsize),
    KW("YSIZE", JIX_TYP_FLOAT, 0x4, 0, &g_kw.ysize_given, &g_kw.ysize),
    KW("Z", JIX_TYP_DOUBLE, 0x6, 0, &g_kw.z_given, &g_kw.z),
    KW(nullptr, 0, 0, 0, nullptr, nullptr),
};

#undef KW

// Reads the call's keywords; returns the positional arguments.
std::vector<JIX_VPTR> read_keywords(int argc, JIX_VPTR *argv, char *argk, int mask, KwFreeScope &scope) {
  // One slot is kept even for a call without arguments, such as a bare TVRD(), so the processing
  // has a buffer to write to. The scope belongs to the caller, so what it holds outlasts this
  // function.
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc > 0 ? argc : 1));
  const int n = JIX_KWProcessByAddr(argc, argv, argk, kTvKeywords, plain.data(), mask, &scope.kw_free);
  plain.resize(static_cast<size_t>(n));
  return plain;
}

// The coordinate system the keywords ask for, -1 when none was given.
int coord_system() {
  // The order of the tests is the precedence: NORMAL with DATA gives 0x5 and selects NORMAL.
  if (g_kw.coord & kCoordNormal) return JIX_COORD_NORMAL;
  if (g_kw.coord & kCoordDevice) return JIX_COORD_IDEVICE;
  if (g_kw.coord & kCoordData) return JIX_COORD_DATA;
  // The callers choose their own default for -1: JIX_TvPosition takes device units, pro_cursor
  // takes data coordinates.
  return -1;
}

// The module attribute record from !P, without a clip box.
void attr_from_plot() {
  JIX_GrAttrFromPlotCom(&g_attr, JIX_PlotComAddr());
  g_attr.clip = nullptr;
}

// The T3D keyword applied to the module attribute record.
void apply_t3d() {
  // Has to follow both attr_from_plot and read_keywords. T3D=0 removes a transform that !P
  // supplied, while an absent keyword leaves it alone. The record points at !P.T and holds no
  // copy.
  if (g_kw.t3d_given) g_attr.transform = g_kw.t3d ? JIX_PlotComAddr()->t : nullptr;
}

// A value in device units as an int: truncated toward zero within the
// integer device range (NaN gives 0).
int truncate_device(double v) {
  // The limit lies below INT_MAX, so the cast is defined: -3.7 gives -3 and 5e9 gives 2147000064.
  // NaN has to be caught first because clamp would let it through.
  constexpr double kLimit = 2147000064.0;
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

// An int from a 64-bit value that may lie outside its range.
int clamp_int(JIX_LONG64 v) { return static_cast<int>(std::clamp<JIX_LONG64>(v, INT_MIN, INT_MAX)); }

// 1 bytes, 2 16-bit words (WORDS); -562 when the device cannot take words.
int transfer_words(const JIX_DEVICE &dev) {
  // The result also selects the array type: callers compare it with 2 to take INT rather than
  // BYTE.
  if (!g_kw.words) return 1;
  if (!(dev.flags & JIX_D_WORD_PIXELS)) JIX_Message(JIX_M_NO_WORDS, MSG_LONGJMP);
  return 2;
}

// A device without a pixels routine has a null slot; the error leaves through MSG_LONGJMP, so
// callers can call the result directly.
JIX_D_PIXELS pixels_slot(const JIX_DEVICE &dev) {
  if (!dev.pixels) JIX_Message(JIX_M_NOROUTINE, MSG_LONGJMP);
  return dev.pixels;
}

JIX_D_CURSOR cursor_slot(const JIX_DEVICE &dev) {
  if (!dev.cursor) JIX_Message(JIX_M_NOROUTINE, MSG_LONGJMP);
  return dev.cursor;
}

// The image of TV, or TVSCL's scaled image, held by temps when it is a new
// temporary.
JIX_VPTR transfer_image(JIX_VPTR image, int scale, int words, const JIX_DEVICE &dev, Temps &temps) {
  // TV converts only the type and keeps the values unscaled. The result may belong to temps, so
  // temps must live until the device has read the pixels.
  if (!scale) return nrdrv::converted(image, words == 2 ? JIX_TYP_INT : JIX_TYP_BYTE, temps);
  if (words == 2) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Scaling not implemented for words");
  // Without TOP the highest byte follows the colour table: 128 entries give 127, 1024 give 255. A
  // table of fewer than 3 entries leaves 255.
  double top = 255;
  if (g_kw.top_given)
    top = g_kw.top;
  else if (dev.table_size >= 3)
    top = std::min(dev.table_size - 1, 255);
  return temps.own(JIX_BytsclInternal(image, top, 0, 0, 0, 0, g_kw.nan != 0, &g_kw.tpool));
}

// TV's position from a window index: images of the record's size fill the
// drawing area left to right from the top.
void index_position(JIX_LONG index, const JIX_DEVICE &dev, int *x, int *y) {
  *x = *y = 0;
  // Whole cells only: a device 1000 wide with images 300 wide has 3 columns. A zero size counts as
  // no columns instead of dividing by zero.
  const JIX_LONG64 columns = g_tv.xsize ? dev.x_size / JIX_LONG64{g_tv.xsize} : 0;
  const JIX_LONG64 rows = g_tv.ysize ? dev.y_size / JIX_LONG64{g_tv.ysize} : 0;
  // An image larger than the device in either direction stays at 0, 0; this also keeps the modulo
  // and division below from a zero divisor. Otherwise, with 300 x 200 images on a 1000 x 800
  // device, index 4 falls in column 1 of row 1, so x is 300 and y is 800 - 2 * 200 = 400.
  if (columns == 0 || rows == 0) return;
  *x = clamp_int(index % columns * g_tv.xsize);
  *y = clamp_int(dev.y_size - (index / columns + 1) * g_tv.ysize);
}

}  // namespace

void pro_tv(int argc, JIX_VPTR argv[], char *argk) { JIX_TvCommon(argc, argv, argk, 0); }

void pro_tvscl(int argc, JIX_VPTR argv[], char *argk) { JIX_TvCommon(argc, argv, argk, 1); }

JIX_VPTR fun_tvrd(int argc, JIX_VPTR argv[], char *argk) {
  JIX_DEVICE &dev = gr_device_view();
  if (!(dev.flags & JIX_D_READ_PIXELS)) {
    // The name is a counted string, so it is copied by its length and c_str() supplies the
    // terminator that the message needs.
    const std::string name(dev.name.s ? dev.name.s : "", static_cast<size_t>(dev.name.slen));
    JIX_Message(JIX_M_TV_CNTREAD, MSG_LONGJMP, name.c_str());
  }
  // Channel and order have no zero flag in the table, so these defaults must be stored before the
  // keywords are read.
  g_kw.channel = JIX_PlotComAddr()->channel;
  g_kw.order = gr_order();
  JIX_GrArmLeaveGraphics();
  JIX_GrEnsureWindow(0);
  KwFreeScope scope;
  const std::vector<JIX_VPTR> args = read_keywords(argc, argv, argk, kTvrd, scope);
  const int words = transfer_words(dev);

  // Yields 64-bit values, so the sums of the area check cannot overflow.
  const auto arg = [&args](size_t i, JIX_LONG64 fallback) {
    return i < args.size() ? JIX_LONG64{JIX_LongScalar(args[i])} : fallback;
  };
  const JIX_LONG64 x0 = arg(0, 0);
  const JIX_LONG64 y0 = arg(1, 0);
  // An omitted size reaches to the device edge: x0 = 100 on a device 640 wide reads 540 columns.
  const JIX_LONG64 nx = arg(2, dev.x_size - x0);
  const JIX_LONG64 ny = arg(3, dev.y_size - y0);
  JIX_LONG channel = g_kw.channel;
  // The fifth argument takes precedence over the CHANNEL keyword.
  if (args.size() > 4) channel = JIX_LongScalar(args[4]);
  // An area may end exactly at the device edge. An origin beyond the edge with the default size
  // gives nx or ny of 0 or less and is refused here too.
  if (x0 < 0 || x0 + nx > dev.x_size || y0 < 0 || y0 + ny > dev.y_size || nx <= 0 || ny <= 0)
    JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "Area");
  const JIX_LONG interleave = g_kw.true_;
  // Checked before the value serves as an insert position below; the check in
  // JIX_setup_color_stride would come too late.
  if (interleave < 0 || interleave > 3) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "TRUE keyword");
  JIX_D_PIXELS pixels = pixels_slot(dev);

  std::vector<JIX_MEMINT> dims = {nx, ny};
  // TRUE 1, 2 and 3 give [3, nx, ny], [nx, 3, ny] and [nx, ny, 3].
  if (interleave) dims.insert(dims.begin() + (interleave - 1), 3);
  Temps temps;
  JIX_VPTR result = nullptr;
  // Zero filling means that samples the device does not write read as 0.
  UCHAR *data = reinterpret_cast<UCHAR *>(JIX_MakeTempArray(words == 2 ? JIX_TYP_INT : JIX_TYP_BYTE,
                                                            static_cast<int>(dims.size()), dims.data(),
                                                            JIX_ARR_FILL_ZERO, &result));
  temps.own(result);
  // The record survives between calls, so it is cleared to drop the sizes and flags of an earlier
  // TV.
  g_tv = JIX_GR_TV_ATTR{};
  g_tv.channel = channel;
  g_tv.order = g_kw.order;
  g_tv.true_ = interleave;
  g_tv.words = words;
  int width = 0;
  int height = 0;
  // Replaces true_, so far the TRUE value, by the distance between colour components that the
  // device expects.
  JIX_setup_color_stride(result, &g_tv, &width, &height);
  // The sixth argument is 0 for reading; JIX_TvCommon passes 1 through the same slot for writing.
  pixels(data, static_cast<int>(x0), static_cast<int>(y0), width, height, 0, &g_tv);
  return temps.release(result);
}

void pro_tvcrs(int argc, JIX_VPTR argv[], char *argk) {
  attr_from_plot();
  KwFreeScope scope;
  const std::vector<JIX_VPTR> args = read_keywords(argc, argv, argk, kTvcrs, scope);
  apply_t3d();
  JIX_GrArmLeaveGraphics();
  JIX_GrEnsureWindow(0);
  JIX_DEVICE &dev = gr_device_view();
  JIX_D_CURSOR cursor = cursor_slot(dev);
  JIX_MOUSE &mouse = gr_mouse();
  // Fewer than two arguments switch the cursor on or off; no argument at all counts as off.
  if (args.size() < 2) {
    const bool on = !args.empty() && JIX_LongScalar(args[0]) != 0;
    int code = kCursorHide;
    if (on)
      code = kCursorShow;
    else if ((dev.flags & JIX_D_KEEP_POINTER) && !g_kw.hide_cursor)
      code = kCursorOffKeepPointer;
    cursor(code, &mouse);
    return;
  }
  int x = 0;
  int y = 0;
  JIX_TvPosition(JIX_DoubleScalar(args[0]), JIX_DoubleScalar(args[1]), 1, &x, &y);
  // The position travels in the shared mouse record, so it must be stored before the slot is
  // called.
  mouse.x = x;
  mouse.y = y;
  cursor(kCursorMove, &mouse);
}

void pro_cursor(int argc, JIX_VPTR argv[], char *argk) {
  int mode = kWaitDefault;
  attr_from_plot();
  KwFreeScope scope;
  const std::vector<JIX_VPTR> args = read_keywords(argc, argv, argk, kCursor, scope);
  // A wait keyword overrides the third argument. NOWAIT with WAIT gives 0x14, whose lowest set bit
  // is 2, so code 2 is used. The search ends because wait is not zero.
  if (g_kw.wait) {
    int bit = 0;
    while (!(g_kw.wait & (1 << bit))) ++bit;
    mode = kWaitCodes[bit];
  } else if (args.size() > 2) {
    const JIX_LONG which = JIX_LongScalar(args[2]);
    // A third argument outside 0 to 4 is ignored and the default wait stays.
    if (which >= 0 && which <= 4) mode = kWaitArgCodes[which];
  }
  JIX_GrArmLeaveGraphics();
  JIX_GrEnsureWindow(0);
  JIX_D_CURSOR cursor = cursor_slot(gr_device_view());
  JIX_MOUSE &mouse = gr_mouse();
  cursor(mode, &mouse);

  set_sysv_err(mouse.button);
  const int to = coord_system();
  // Only an explicit DEVICE returns the integer position unchanged as LONG; the other systems
  // return doubles.
  if (to == JIX_COORD_IDEVICE) {
    JIX_LONG x = mouse.x;
    JIX_LONG y = mouse.y;
    JIX_StoreScalar(args[0], JIX_TYP_LONG, &x);
    JIX_StoreScalar(args[1], JIX_TYP_LONG, &y);
    return;
  }
  // The mouse has just two coordinates, so the plot's z value supplies the third for the
  // conversion back.
  JIX_GR_POINT at = gr_idevice_point(mouse.x, mouse.y, gr_plot_zvalue());
  JIX_GR_POINT out{};
  JIX_GrConvertCoord(&at, JIX_COORD_IDEVICE, &out, to < 0 ? JIX_COORD_DATA : to, 1, &g_attr);
  JIX_StoreScalar(args[0], JIX_TYP_DOUBLE, &out.d.x);
  JIX_StoreScalar(args[1], JIX_TYP_DOUBLE, &out.d.y);
}

}  // namespace jix

using namespace jix;

extern "C" {

// On entry tv->true_ is the TRUE value 0 to 3; on return it is the distance between the colour
// components, 0 for a plain image. The record must therefore be refilled before another call.
// Distances count array elements, not bytes, so they hold for words as well.
void JIX_setup_color_stride(JIX_VPTR image, JIX_GR_TV_ATTR *tv, int *width, int *height) {
  if (!(image->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(image, MSG_LONGJMP);
  const JIX_ARRAY *a = image->value.arr;
  // Arrays drop trailing dimensions of 1: a one-row true-colour image or a
  // read of one row is [3, w] or [w, 3]. Its missing dimensions count as 1.
  const auto dim = [a](int i) { return i < a->n_dim ? a->dim[i] : JIX_MEMINT{1}; };
  JIX_MEMINT w = dim(0);
  JIX_MEMINT h = dim(1);
  JIX_MEMINT distance = 0;
  JIX_MEMINT pixel_stride = 1;
  JIX_MEMINT line_stride = 0;
  const JIX_LONG interleave = tv->true_;
  if (interleave == 0) {
    // [5, 1, 7] is a 5 x 7 image and [10, 20, 30] shows its first 10 x 20 plane. With two
    // dimensions nothing is dropped, so [1, 200] stays one pixel wide.
    if (a->n_dim >= 3) {
      // The dimensions other than 1, in order: [1, w, h] is a w x h image.
      JIX_MEMINT wh[2] = {1, 1};
      int k = 0;
      for (int i = 0; i < a->n_dim && k < 2; ++i)
        if (a->dim[i] != 1) wh[k++] = a->dim[i];
      w = wh[0];
      h = wh[1];
    }
    line_stride = w;
  } else {
    if (interleave < 1 || interleave > 3) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "TRUE keyword");
    if (a->n_dim > 3) JIX_Message(JIX_M_ARRAY_MUSTBEND, MSG_LONGJMP, 3, JIX_VarName(image));
    if (dim(interleave - 1) < 3) JIX_Message(JIX_M_TOOFEWELTS, MSG_LONGJMP, JIX_VarName(image));
    // For a 100 x 50 image, TRUE 1 gives distance 1, pixel stride 3 and line stride 300; TRUE 2
    // gives 100, 1 and 300; TRUE 3 gives 5000, 1 and 100.
    switch (interleave) {
      case 1:  // [3, w, h]
        w = dim(1);
        h = dim(2);
        distance = 1;
        pixel_stride = 3;
        line_stride = 3 * w;
        break;
      case 2:  // [w, 3, h]
        h = dim(2);
        distance = w;
        line_stride = 3 * w;
        break;
      default:  // [w, h, 3]
        distance = w * h;
        line_stride = w;
        break;
    }
  }
  // Device transfers count in ints: so must every stride and size.
  if (std::max({w, h, distance, line_stride}) > INT_MAX) JIX_MessageVE_NOMEMINT64(image, MSG_LONGJMP);
  tv->true_ = static_cast<JIX_LONG>(distance);
  tv->pixel_stride = static_cast<JIX_LONG>(pixel_stride);
  tv->line_stride = static_cast<JIX_LONG>(line_stride);
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
}

// Order matters: the plot attributes and defaults come first, the keywords then override them, and
// the image is converted before its strides are taken. The routine table guarantees at least one
// argument, so args[0] exists.
void JIX_TvCommon(int argc, JIX_VPTR *argv, char *argk, int scale) {
  JIX_PLOT_COM *plot = JIX_PlotComAddr();
  attr_from_plot();
  g_kw.channel = plot->channel;
  g_kw.order = gr_order();
  KwFreeScope scope;
  const std::vector<JIX_VPTR> args = read_keywords(argc, argv, argk, kTv, scope);
  apply_t3d();
  JIX_VPTR image = args[0];
  if (!(image->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(image, MSG_LONGJMP);
  JIX_GrArmLeaveGraphics();
  JIX_GrEnsureWindow(1);
  JIX_DEVICE &dev = gr_device_view();
  const int words = transfer_words(dev);

  Temps temps;
  JIX_VPTR img = transfer_image(image, scale, words, dev, temps);
  g_tv = JIX_GR_TV_ATTR{};
  g_tv.channel = g_kw.channel;
  g_tv.order = g_kw.order;
  g_tv.true_ = g_kw.true_;
  g_tv.words = words;
  // Taken from the image actually sent, which may be a converted copy and not the caller's
  // variable.
  g_tv.temporary = (img->flags & JIX_VAR_TEMP) != 0;
  int width = 0;
  int height = 0;
  JIX_setup_color_stride(img, &g_tv, &width, &height);

  int xsize = 0;
  int ysize = 0;
  if (g_kw.xsize_given || g_kw.ysize_given)
    JIX_TvPosition(g_kw.xsize_given ? g_kw.xsize : 0.0, g_kw.ysize_given ? g_kw.ysize : 0.0, 0, &xsize, &ysize);
  g_tv.xsize_given = static_cast<int16_t>(g_kw.xsize_given != 0);
  g_tv.ysize_given = static_cast<int16_t>(g_kw.ysize_given != 0);
  // A size that converts to 0 falls back to the visible device size, although its given flag stays
  // set.
  g_tv.xsize = g_kw.xsize_given && xsize != 0 ? xsize : dev.x_vsize;
  g_tv.ysize = g_kw.ysize_given && ysize != 0 ? ysize : dev.y_vsize;

  int x = 0;
  int y = 0;
  if (args.size() == 2) {
    // Without scalable pixels the window cells have the size of the image itself, whatever XSIZE
    // and YSIZE say. index_position reads these fields, so they must be set before it runs.
    if (!(dev.flags & JIX_D_SCALABLE_PIXELS)) {
      g_tv.xsize = width;
      g_tv.ysize = height;
    }
    index_position(JIX_LongScalar(args[1]), dev, &x, &y);
  } else if (args.size() > 2) {
    if (args.size() > 3) g_tv.channel = JIX_LongScalar(args[3]);
    JIX_TvPosition(JIX_DoubleScalar(args[1]), JIX_DoubleScalar(args[2]), 1, &x, &y);
  }
  pixels_slot(dev)(img->value.arr->data, x, y, width, height, 1, &g_tv);
}

// Depends on g_kw and, for DATA and NORMAL, on g_attr, so it is valid only after the current call
// has filled them.
void JIX_TvPosition(double x, double y, int is_position, int *x_out, int *y_out) {
  const int code = coord_system();
  if (code == JIX_COORD_IDEVICE || code < 0) {
    // CENTIMETERS and INCHES count only without a coordinate keyword. At 40 pixels per cm, 2
    // inches become 2 * 40 * 2.54 = 203.2, truncated to 203.
    if (code < 0 && g_kw.units) {
      const double f = g_kw.units == kUnitInches ? 2.54 : 1.0;
      const JIX_DEVICE &dev = gr_device_view();
      x *= dev.x_px_cm * f;
      y *= dev.y_px_cm * f;
    }
    *x_out = truncate_device(x);
    *y_out = truncate_device(y);
    return;
  }
  const double z = g_kw.z_given ? g_kw.z : gr_plot_zvalue();
  JIX_GR_POINT p{};
  p.d = {x, y, z, 1.0};
  JIX_GR_POINT out{};
  JIX_GrConvertCoord(&p, code, &out, JIX_COORD_IDEVICE, 1, &g_attr);
  // A data size is a difference, so the device position of data 0 has to come off: at 20 pixels
  // per unit with the origin at 60, a size of 10 converts to 260 and yields 200.
  if (!is_position && code == JIX_COORD_DATA) {
    JIX_GR_POINT origin{};
    origin.d = {0.0, 0.0, 0.0, 1.0};
    JIX_GR_POINT o{};
    JIX_GrConvertCoord(&origin, JIX_COORD_DATA, &o, JIX_COORD_IDEVICE, 1, &g_attr);
    out.i.x -= o.i.x;
    out.i.y -= o.i.y;
  }
  *x_out = out.i.x;
  *y_out = out.i.y;
}

void JIX_BitmapCenterCopy(const UCHAR *src, JIX_MEMINT src_width, JIX_MEMINT src_height, UCHAR *dst,
                          JIX_MEMINT dst_width, JIX_MEMINT dst_height, JIX_MEMINT *x_offset, JIX_MEMINT *y_offset) {
  // An odd remainder puts the smaller margin first: 16 columns in 19 start at 1, leaving 2 after
  // them.
  const JIX_MEMINT x0 = src_width < dst_width ? (dst_width - src_width) / 2 : 0;
  const JIX_MEMINT y0 = src_height < dst_height ? (dst_height - src_height) / 2 : 0;
  if (x_offset) *x_offset = x0;
  if (y_offset) *y_offset = y0;
  // A larger source is cut at its right side and last rows, since the copy always starts at its
  // first pixel: 40 columns into 32 copy the first 32.
  const JIX_MEMINT columns = std::min(src_width, dst_width - x0);
  const JIX_MEMINT rows = std::min(src_height, dst_height - y0);
  for (JIX_MEMINT r = 0; r < rows; ++r) {
    for (JIX_MEMINT c = 0; c < columns; ++c) {
      // Bit positions run on across rows because there is no padding: in a bitmap 10 wide, row 1
      // starts at bit 10, which is byte 1 with mask 0x20.
      const JIX_MEMINT s = r * src_width + c;
      const JIX_MEMINT d = (y0 + r) * dst_width + x0 + c;
      const UCHAR bit = static_cast<UCHAR>(0x80 >> (d & 7));
      // Clear source bits are written as well, so the copy replaces what dst held instead of
      // merging with it.
      if (src[s >> 3] & (0x80 >> (s & 7)))
        dst[d >> 3] |= bit;
      else
        dst[d >> 3] &= static_cast<UCHAR>(~bit);
    }
  }
}

}  // extern "C"
