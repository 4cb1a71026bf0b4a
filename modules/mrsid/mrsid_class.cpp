// The JIXffMrSID class: one CMrSID per object (the kit's reader, a navigator
// over it and a copy of the metadata), its levels, windows and geographic
// properties; and the module's load. The decoder is whatever binding of
// mrsid_kit.hpp the library is linked with.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "jix_modframe.hpp"
#include "mrsid_kit.hpp"

namespace jixmrsid {
namespace {

// ---- Messages --------------------------------------------------------------

enum : int {
  // A code is the negated index of its text in g_entries, so both lists must keep the same order.
  M_FATAL = 0,
  M_NOTARRAY = -1,
  M_WRONGLEN = -2,
  M_WRONGDIMS = -3,
  M_OPENFAILED = -4,
  M_READFAILED = -5,
  M_INVALIDLVL = -6,
  M_REQTOOLARGE = -7,
  M_NULLFNAME = -8,
};

// The arguments given to raise and fail must fit these formats: M_INVALIDLVL takes two ints,
// M_WRONGLEN an int and a string. A new entry goes at the end, and the 9 in load() grows with it.
JIX_MSG_ENTRY g_entries[] = {
    {const_cast<char *>("JIX_M_MRSID_FATAL"), const_cast<char *>("%NMrSID fatal error: %s")},
    {const_cast<char *>("JIX_M_MRSID_NOTARRAY"),
     const_cast<char *>("%NExpression must be an array in this context: %s")},
    {const_cast<char *>("JIX_M_MRSID_WRONGLEN"), const_cast<char *>("%NVector must have %d elements: %s")},
    {const_cast<char *>("JIX_M_MRSID_WRONGDIMS"), const_cast<char *>("%NSubRect must have greater than zero dims")},
    {const_cast<char *>("JIX_M_MRSID_OPENFAILED"), const_cast<char *>("%NFailed to open MrSID file. %s")},
    {const_cast<char *>("JIX_M_MRSID_READFAILED"), const_cast<char *>("%NFailed to read MrSID file. %s")},
    {const_cast<char *>("JIX_M_MRSID_INVALIDLVL"),
     const_cast<char *>("%NThe level specified: %d, is not valid. Using closest valid level: %d")},
    {const_cast<char *>("JIX_M_MRSID_REQTOOLARGE"),
     const_cast<char *>("%NAmount of image data requested is too large.")},
    {const_cast<char *>("JIX_M_MRSID_NULLFNAME"), const_cast<char *>("%NNull string passed in filename parameter.")},
};

jixmod::MessageBlock g_block;
JIX_STRUCT_DEF *g_class = nullptr;
JIX_MEMINT g_ptr_offset = 0;  // CMRSIDPTR from JIXFFMRSID_TOP

// ---- The native object -----------------------------------------------------------

constexpr int64_t kLargestSide = 0x40000;

const char *const kBitsKey = "IMAGE::BITS_PER_SAMPLE";
const char *const kProjKey = "GEO::ProjectedCSTypeGeoKey";
const char *const kOriginKey = "IMAGE::XY_ORIGIN";
const char *const kXResKey = "IMAGE::X_RESOLUTION";
const char *const kYResKey = "IMAGE::Y_RESOLUTION";

class CMrSID {
 public:
  explicit CMrSID(const std::string &path)
      : reader_(mrsidkit::open_reader(mrsidkit::FileSpecification(path))),
        navigator_(mrsidkit::make_navigator(*reader_)),
        metadata_(reader_->metadata()) {
    // The navigator gets its lowest level before any set_level call, so that the negative levels
    // choose_level lets through are within its range.
    navigator_->set_min_level(min_level());
  }

  mrsidkit::ImageReader &reader() const { return *reader_; }
  mrsidkit::Navigator &navigator() const { return *navigator_; }
  const mrsidkit::Metadata &metadata() const { return *metadata_; }

  int max_level() const { return reader_->levels(); }
  // −k, k the number of doublings of the larger side that stay at most
  // 262144.
  int min_level() const {
    // A side of 5000 doubles five times to 160000, and 320000 would pass the limit, so the level
    // is -5. A side above 131072 gives 0. The test side > 0 keeps an empty image, whose side stays
    // 0 when doubled, from looping for ever.
    int64_t side = std::max(reader_->width(), reader_->height());
    int k = 0;
    while (side > 0 && side * 2 <= kLargestSide) {
      side *= 2;
      ++k;
    }
    return -k;
  }
  int bits_per_sample() const { return metadata_->has(kBitsKey) ? metadata_->uint16_value(kBitsKey) : 8; }
  // A depth other than 16, or a file without the key, is read as bytes. mrsid_getimagedata chooses
  // its sample size by the same test, so the decode buffer and the array type agree.
  int pixel_type() const { return bits_per_sample() == 16 ? JIX_TYP_INT : JIX_TYP_BYTE; }
  // The bands a decode delivers: one for the grey scheme, three otherwise.
  int decoded_bands() const { return reader_->scheme() == mrsidkit::kSchemeGray ? 1 : 3; }

 private:
  // The order of declaration matters: the navigator is built from *reader_, and since members are
  // destroyed in reverse, it goes before the reader does.
  std::unique_ptr<mrsidkit::ImageReader> reader_;
  std::unique_ptr<mrsidkit::Navigator> navigator_;
  std::unique_ptr<mrsidkit::Metadata> metadata_;
};

JIX_LONG64 &pointer_tag(JIX_VPTR self) {
  UCHAR *top = JIX_ObjGetInstanceData(self, 0, "JIXFFMRSID", 1);
  // The reference points into the instance data, so callers can both read and replace the pointer;
  // 0 means that no file is open.
  return *reinterpret_cast<JIX_LONG64 *>(top + g_ptr_offset);
}

// The object's CMrSID; a method called before a successful INIT or after
// CLEANUP is refused instead of using an object that is not there.
CMrSID &native(JIX_VPTR self) {
  JIX_LONG64 p = pointer_tag(self);
  // fail does not return, so the cast below does not see 0.
  if (!p) g_block.fail(M_FATAL, "no file is open");
  return *reinterpret_cast<CMrSID *>(static_cast<intptr_t>(p));
}

void destroy(JIX_LONG64 &tag) {
  // The tag is zeroed before the object is deleted, so it never names a deleted object and a
  // second call does nothing.
  if (JIX_LONG64 p = std::exchange(tag, 0)) {
    std::unique_ptr<CMrSID> gone(reinterpret_cast<CMrSID *>(static_cast<intptr_t>(p)));
    jixmod::count_event("cmrsid_freed");
  }
}

// Reports exceptions that are neither the core's unwind nor the kit's.
template <class Body> auto guarded(Body &&body) -> decltype(body()) {
  // An exception derived from std::exception is reported with its own text; other types pass
  // through the empty catch, and the last handler has the text for them. What fail throws inside
  // the first catch is not caught by the catch (...) beside it.
  return jixmod::guard(
      std::forward<Body>(body),
      [](std::exception_ptr e) {
        try {
          std::rethrow_exception(e);
        } catch (const std::exception &x) {
          g_block.fail(M_FATAL, x.what());
        } catch (...) {
        }
      },
      [] { g_block.fail(M_FATAL, "unknown exception"); });
}

JIX_LONG scalar_long(JIX_VPTR v) {
  if (v->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
  return JIX_LongScalar(v);
}

int choose_level(const CMrSID &m, JIX_LONG requested) {
  int lo = m.min_level(), hi = m.max_level();
  // A level out of range is no error: with levels -5 to 4, a request for 9 gives a message and
  // goes on with 4.
  JIX_LONG used = std::clamp<JIX_LONG>(requested, lo, hi);
  if (used != requested) g_block.raise(M_INVALIDLVL, MSG_RET, static_cast<int>(requested), static_cast<int>(used));
  return static_cast<int>(used);
}

// ---- INIT, CLEANUP, the session reset ------------------------------------------------

struct InitKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG quiet;
};
const JIX_KW_ITEM kInitKw[] = {{"QUIET", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(InitKw, quiet)},
                               {nullptr, 0, 0, 0, nullptr, nullptr}};

JIX_VPTR mrsid_init(int argc, JIX_VPTR argv[], char *argk) {
  return guarded([&] {
    jixmod::Keywords<InitKw> kw;
    JIX_VPTR plain[2] = {nullptr, nullptr};
    // The positional arguments come back in plain without the keywords: the object first, then the
    // file name.
    kw.process(argc, argv, argk, kInitKw, 1, plain);
    JIX_LONG64 &tag = pointer_tag(plain[0]);
    JIX_VPTR name = plain[1];
    if (name->type != JIX_TYP_STRING || (name->flags & JIX_VAR_NOSCALAR_MASK))
      JIX_MessageVE_REQSTR(name, MSG_LONGJMP);
    // Built from the stored length, so the text pointer of an empty string is not read.
    std::string path = name->value.str.slen ? std::string(name->value.str.s, name->value.str.slen) : std::string();
    destroy(tag);  // a second INIT replaces the first file
    // The old file is closed by now, so this return and the failed open below leave the object
    // without one, and methods that need it end in native until an INIT succeeds. QUIET hides the
    // message, not the result 0.
    if (path.empty()) {
      if (!kw.quiet) g_block.raise(M_NULLFNAME, MSG_RET);
      return JIX_GettmpInt(0);
    }
    JIX_ExceptClearFPE(1);
    std::unique_ptr<CMrSID> made;
    try {
      made = std::make_unique<CMrSID>(path);
    } catch (const mrsidkit::Exception &e) {
      JIX_ExceptClearFPE(0);
      if (!kw.quiet) g_block.raise(M_OPENFAILED, MSG_RET, e.what());
      return JIX_GettmpInt(0);
    }
    JIX_ExceptClearFPE(0);
    // Ownership passes from made to the tag here; from now on destroy is what frees the object.
    // Until this line an exception would free it through made.
    tag = static_cast<JIX_LONG64>(reinterpret_cast<intptr_t>(made.release()));
    return JIX_GettmpInt(1);
  });
}

void mrsid_cleanup(int, JIX_VPTR argv[], char *) {
  // Takes the tag directly and not through native, so cleaning up an object that has no open file
  // is not an error.
  guarded([&] { destroy(pointer_tag(argv[0])); });
}

// Frees the object's CMrSID through CLEANUP's routine.
void mrsid_session_reset(JIX_HEAPVAR *hv) {
  // CLEANUP's routine expects an argument list, so a reference to the heap variable is built on
  // the stack for the length of the call.
  JIX_VARIABLE ref{};
  ref.type = JIX_TYP_OBJREF;
  ref.value.hvid = hv->hvid;
  JIX_VPTR args[1] = {&ref};
  // Exceptions end here, so one object's failure does not break off the caller's reset.
  try {
    mrsid_cleanup(1, args, nullptr);
  } catch (...) {
  }
}

// ---- GETDIMSATLEVEL ------------------------------------------------------------------

JIX_VPTR mrsid_getdimsatlevel(int, JIX_VPTR argv[], char *) {
  return guarded([&] {
    CMrSID &m = native(argv[0]);
    // The sizes returned are those of the level actually used, which for a request out of range is
    // the nearest valid one.
    int level = choose_level(m, scalar_long(argv[1]));
    JIX_VPTR out = nullptr;
    auto *d = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, 2, JIX_ARR_FILL_ZERO, &out));
    d[0] = static_cast<JIX_LONG>(m.reader().width_at_level(level));
    d[1] = static_cast<JIX_LONG>(m.reader().height_at_level(level));
    return out;
  });
}

// ---- GETIMAGEDATA ----------------------------------------------------------------------

struct ImageKw {
  JIX_KW_RESULT_FIRST_FIELD;
  // Tells LEVEL=0, which can be a valid level, from an absent LEVEL, which stands for max_level().
  int level_given;
  JIX_LONG level;
  JIX_VPTR sub_rect;
};
const JIX_KW_ITEM kImageKw[] = {
    {"LEVEL", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(ImageKw, level_given), JIX_KW_OFFSET(ImageKw, level)},
    {"SUB_RECT", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ImageKw, sub_rect)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

struct Rect {
  int64_t x, y, width, height;  // x from the left, y from the bottom
};

Rect sub_rect(JIX_VPTR v) {
  if (!(v->flags & JIX_VAR_ARRAY)) g_block.fail(M_NOTARRAY, "SUB_RECT");
  // The shape does not matter, just the count: x, y, width and height.
  if (v->value.arr->n_elts != 4) g_block.fail(M_WRONGLEN, 4, "SUB_RECT");
  // conv frees a converted copy on return, so the four numbers are copied into the Rect and no
  // pointer to them is kept.
  jixmod::Temp conv = jixmod::Temp::if_temp(JIX_VarTypeConvert(v, JIX_TYP_LONG), v);
  JIX_VPTR l = conv.get() ? conv.get() : v;
  const auto *r = reinterpret_cast<const JIX_LONG *>(l->value.arr->data);
  // Just the sizes are checked. x and y may be negative or lie beyond the image, because
  // mrsid_getimagedata fills what is outside with the default pixel.
  if (r[2] <= 0 || r[3] <= 0) g_block.fail(M_WRONGDIMS);
  return Rect{r[0], r[1], r[2], r[3]};
}

// Refuses a request of 2^31 − 9 elements or more before anything is made.
void check_size(int64_t bands, int64_t width, int64_t height) {
  double p = 1;
  for (int64_t d : {height, width, bands}) {
    // Two factors below 46340 cannot reach the limit (46339 squared is 2147302921), so the product
    // matters when one is at least that large. A 30000 x 30000 request passes the first two
    // rounds; three bands then make 2700000000 and it is refused. The product is a double, so
    // large sides do not overflow it.
    if (std::max(p, static_cast<double>(d)) >= 46340 && static_cast<double>(d) * p >= 2147483639.0)
      g_block.fail(M_REQTOOLARGE);
    p *= static_cast<double>(d);
  }
}

template <class T> void fill_default(T *data, int64_t pixels, int bands, const mrsidkit::Pixel &px) {
  for (int b = 0; b < bands; ++b) {
    T value = 0;
    // Bands beyond the samples of the pixel repeat its last one, and a pixel without samples gives
    // 0. A single sample of 255 fills three bands with 255.
    if (!px.samples.empty()) value = static_cast<T>(px.samples[std::min<size_t>(b, px.samples.size() - 1)]);
    for (int64_t i = 0; i < pixels; ++i) data[i * bands + b] = value;
  }
}

JIX_VPTR mrsid_getimagedata(int argc, JIX_VPTR argv[], char *argk) {
  return guarded([&] {
    jixmod::Keywords<ImageKw> kw;
    JIX_VPTR plain[1] = {nullptr};
    kw.process(argc, argv, argk, kImageKw, 1, plain);
    CMrSID &m = native(plain[0]);
    int level = choose_level(m, kw.level_given ? kw.level : m.max_level());
    int64_t lw = m.reader().width_at_level(level), lh = m.reader().height_at_level(level);
    // The rectangle counts in pixels of the chosen level, not of the full image; without SUB_RECT
    // it is that whole level.
    Rect r = kw.sub_rect ? sub_rect(kw.sub_rect) : Rect{0, 0, lw, lh};
    int bands = m.decoded_bands();
    check_size(bands, r.width, r.height);
    int bits = m.bits_per_sample() == 16 ? 16 : 8;
    int type = m.pixel_type();
    // Bands vary fastest, then columns, then rows. fill_default and the row copies below rely on
    // this order.
    JIX_MEMINT dims[3] = {bands, r.width, r.height};
    JIX_VPTR out = nullptr;
    // The array starts uninitialised, so the steps below must write each byte: the decode alone if
    // the rectangle lies inside the image, otherwise fill_default first.
    UCHAR *data = reinterpret_cast<UCHAR *>(JIX_MakeTempArray(type, 3, dims, JIX_ARR_FILL_NONE, &out));
    // Frees the array if a later step throws; release() at the end hands it to the caller.
    jixmod::Temp hold(out);
    const int64_t sample = bits / 8, row_bytes = sample * bands * r.width;

    // The part of the rectangle inside the image; the rest is the default
    // pixel, and the kit only ever sees windows inside the image.
    int64_t cx0 = std::max<int64_t>(r.x, 0), cx1 = std::min<int64_t>(r.x + r.width, lw);
    // With lh = 100, y = -10 and a height of 50 give cy0 = 0 and cy1 = 40: forty rows come from
    // the image and ten stay default.
    int64_t cy0 = std::max<int64_t>(r.y, 0), cy1 = std::min<int64_t>(r.y + r.height, lh);
    bool whole = cx0 == r.x && cy0 == r.y && cx1 == r.x + r.width && cy1 == r.y + r.height;
    mrsidkit::Pixel px = m.reader().default_pixel();
    if (!whole) {
      if (bits == 16)
        fill_default(reinterpret_cast<JIX_INT *>(data), r.width * r.height, bands, px);
      else
        fill_default(data, r.width * r.height, bands, px);
    }
    // Without an overlap the navigator is not called and the result is default pixels throughout.
    if (cx0 < cx1 && cy0 < cy1) {
      std::vector<UCHAR> scratch;
      mrsidkit::ImageBuffer buf;
      buf.width = cx1 - cx0;
      buf.height = cy1 - cy0;
      // Decoded rows are buf.width pixels long and may be shorter than the result's rows, so a
      // clipped window is decoded here first and then copied row by row. A window that is whole
      // goes straight into the result.
      if (!whole) scratch.resize(static_cast<size_t>(sample * bands * buf.width * buf.height));
      buf.data = whole ? static_cast<void *>(data) : static_cast<void *>(scratch.data());
      buf.scheme = bands == 1 ? mrsidkit::kSchemeGray : mrsidkit::kSchemeRgb;
      buf.bands = bands;
      buf.band_order = {0, 1, 2};
      buf.sample_bits = bits;
      buf.default_pixel = px;
      try {
        mrsidkit::Navigator &nav = m.navigator();
        // The level comes first because the window's size and position are given in pixels of that
        // level.
        nav.set_level(level);
        nav.set_window_size(buf.width, buf.height, mrsidkit::kAnchorLowerLeft);
        // The kit counts rows from the top, so the lowest row of the window, cy0 from the bottom,
        // becomes lh - 1 - cy0: with lh = 100, row 0 is the kit's row 99.
        nav.set_window_position(cx0, lh - cy0 - 1, mrsidkit::kAnchorLowerLeft);
        nav.decode(buf);
      } catch (const mrsidkit::Exception &e) {
        // fail leaves the method and hold frees the array, so a half-decoded image is not
        // returned.
        g_block.fail(M_READFAILED, e.what());
      }
      if (whole) {
        // The kit delivers the top row first; the result holds the bottom
        // row first.
        std::vector<UCHAR> swap(static_cast<size_t>(row_bytes));
        // Rows are exchanged in place from the outside in; with an odd height the middle row
        // stays.
        for (int64_t i = 0; i < r.height / 2; ++i) {
          UCHAR *a = data + i * row_bytes, *b = data + (r.height - 1 - i) * row_bytes;
          std::memcpy(swap.data(), a, row_bytes);
          std::memcpy(a, b, row_bytes);
          std::memcpy(b, swap.data(), row_bytes);
        }
      } else {
        const int64_t part = sample * bands * buf.width;
        for (int64_t s = 0; s < buf.height; ++s) {
          // With y = -10, height 50 and cy1 = 40, scratch row 0 goes to result row 49 and scratch
          // row 39 to row 10, while rows 0 to 9 keep the default pixel.
          int64_t row = (cy1 - 1 - s) - r.y;  // scratch row s is image row cy1 − 1 − s from the bottom
          std::memcpy(data + row * row_bytes + (cx0 - r.x) * sample * bands, scratch.data() + s * part, part);
        }
      }
    }
    return hold.release();
  });
}

// ---- GETPROPERTY ----------------------------------------------------------------------

struct PropKw {
  JIX_KW_RESULT_FIRST_FIELD;
  // Each is null when its keyword was not given and otherwise the variable to store into, hence
  // the tests in mrsid_getproperty.
  JIX_VPTR channels, dimensions, geo_origin, geo_projtype, geo_resolution, geo_valid, levels, pixel_type, type;
};
const JIX_KW_ITEM kPropKw[] = {
    {"CHANNELS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PropKw, channels)},
    {"DIMENSIONS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PropKw, dimensions)},
    {"GEO_ORIGIN", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PropKw, geo_origin)},
    {"GEO_PROJTYPE", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PropKw, geo_projtype)},
    {"GEO_RESOLUTION", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PropKw, geo_resolution)},
    {"GEO_VALID", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PropKw, geo_valid)},
    {"LEVELS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PropKw, levels)},
    {"PIXEL_TYPE", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PropKw, pixel_type)},
    {"TYPE", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(PropKw, type)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

template <class T> void store_vector(JIX_VPTR dst, int type, T a, T b) {
  JIX_VPTR v = nullptr;
  // T must be the C++ type behind the type code, since the memory made for that code is written
  // through a T pointer.
  T *d = reinterpret_cast<T *>(JIX_MakeTempVector(type, 2, JIX_ARR_FILL_ZERO, &v));
  d[0] = a;
  d[1] = b;
  JIX_VarCopy(v, dst);  // moves the temporary
}

void mrsid_getproperty(int argc, JIX_VPTR argv[], char *argk) {
  guarded([&] {
    jixmod::Keywords<PropKw> kw;
    JIX_VPTR plain[1] = {nullptr};
    kw.process(argc, argv, argk, kPropKw, 1, plain);
    CMrSID &m = native(plain[0]);
    const mrsidkit::ImageReader &rd = m.reader();
    const mrsidkit::Metadata &md = m.metadata();
    if (kw.channels) {
      JIX_LONG n = rd.bands();
      JIX_StoreScalar(kw.channels, JIX_TYP_LONG, &n);
    }
    if (kw.dimensions)
      store_vector<JIX_LONG>(kw.dimensions, JIX_TYP_LONG, static_cast<JIX_LONG>(rd.width()),
                             static_cast<JIX_LONG>(rd.height()));
    if (kw.pixel_type) {
      JIX_INT t = static_cast<JIX_INT>(m.pixel_type());
      JIX_StoreScalar(kw.pixel_type, JIX_TYP_INT, &t);
    }
    if (kw.type) JIX_VarCopy(JIX_StrToSTRING("MrSID"), kw.type);
    // The same range to which choose_level limits a requested level.
    if (kw.levels) store_vector<JIX_LONG>(kw.levels, JIX_TYP_LONG, m.min_level(), m.max_level());
    if (kw.geo_valid) {
      // The three properties below give zeros for absent keys, so this flag is how a caller tells
      // a stored 0 from missing data.
      JIX_LONG valid = md.has(kProjKey) && md.has(kOriginKey) && md.has(kXResKey) && md.has(kYResKey);
      JIX_StoreScalar(kw.geo_valid, JIX_TYP_LONG, &valid);
    }
    if (kw.geo_projtype) {
      JIX_UINT proj = md.has(kProjKey) ? md.uint16_value(kProjKey) : 0;
      JIX_StoreScalar(kw.geo_projtype, JIX_TYP_UINT, &proj);
    }
    if (kw.geo_origin) {
      std::vector<double> o = md.has(kOriginKey) ? md.array_value(kOriginKey) : std::vector<double>();
      // An absent or short origin is padded with zeros, so that o[0] and o[1] exist; values after
      // the second are ignored.
      o.resize(std::max<size_t>(o.size(), 2), 0.0);
      store_vector<double>(kw.geo_origin, JIX_TYP_DOUBLE, o[0], o[1]);
    }
    if (kw.geo_resolution) {
      // With one of the two keys missing the result is [0, 0], not half a pair.
      bool both = md.has(kXResKey) && md.has(kYResKey);
      store_vector<double>(kw.geo_resolution, JIX_TYP_DOUBLE, both ? md.double_value(kXResKey) : 0.0,
                           both ? md.double_value(kYResKey) : 0.0);
    }
  });
}

// ---- Tables and load ------------------------------------------------------------------

JIX_SYSFUN_DEF2 g_functions[] = {
    jixmod::routine(mrsid_getdimsatlevel, "JIXFFMRSID::GETDIMSATLEVEL", 2, 2),
    jixmod::routine(mrsid_getimagedata, "JIXFFMRSID::GETIMAGEDATA", 1, 1, jixmod::kKeywords),
    jixmod::routine(mrsid_init, "JIXFFMRSID::INIT", 2, 2, jixmod::kKeywords),
};
// The two numbers are the fewest and most positional arguments, the object included. The lengths
// of both tables are written out in load() and must follow any change here.
JIX_SYSFUN_DEF2 g_procedures[] = {
    jixmod::routine(mrsid_cleanup, "JIXFFMRSID::CLEANUP", 1, 1),
    jixmod::routine(mrsid_getproperty, "JIXFFMRSID::GETPROPERTY", 1, 1, jixmod::kKeywords),
};

int load() {
  using jixmod::tag;
  JIX_STRUCT_TAG_DEF tags[] = {tag("JIXFFMRSID_TOP", JIX_TYP_LONG64), tag("CMRSIDPTR", JIX_TYP_LONG64),
                               tag("JIXFFMRSID_BOTTOM", JIX_TYP_LONG64), jixmod::end_of_tags()};
  g_class = jixmod::define_class("JIXFFMRSID", tags);
  // The offset counts from JIXFFMRSID_TOP because pointer_tag adds it to the address it gets for
  // this class's data.
  g_ptr_offset = JIX_StructTagInfoByName(g_class, "CMRSIDPTR", MSG_LONGJMP, nullptr) -
                 JIX_StructTagInfoByName(g_class, "JIXFFMRSID_TOP", MSG_LONGJMP, nullptr);
  // The tag is a plain integer in the instance, so a session reset needs this function to free the
  // CMrSID behind it.
  JIX_ObjSetSessionResetFunc(g_class, mrsid_session_reset);
  mrsidkit::initialize();
  // A failure here ends the load before the routines are registered, so no method runs without its
  // messages.
  if (!g_block.define("JIX_MBLK_MRSID", g_entries, 9)) return 0;
  return jixmod::register_routines(g_functions, 3, g_procedures, 2);
}

}  // namespace
}  // namespace jixmrsid

extern "C" JIX_EXPORT int JIX_Load(void) {
  jixmod::note_load();
  // No C++ exception may pass through this C entry point; each one becomes the result 0.
  try {
    return jixmrsid::load();
  } catch (const jix::MessageUnwind &) {
    return 0;
  } catch (...) {
    return 0;
  }
}
