// A kit binding for the tests: a synthetic multi-resolution image described
// by a small text file, so that every rule of the class can be checked
// against pixels known in advance.
//
//   FAKE-MRSID
//   size 1000 800          full-resolution width and height
//   bands 3                band count of the image
//   levels 5               number of resolution levels
//   scheme 0               colour scheme (3: grey)
//   default 9 8 7          default pixel, one sample per band
//   fail_decode            every decode throws
//   meta KEY v1 [v2 ...]   a metadata record (numbers)
//
// The sample of band b at column x, row y (top row 0) of level L is
// value(b, X, Y) of the full-resolution position X = x·2^L, Y = y·2^L
// (for L < 0: X = x / 2^−L), with
//   8 bits:  (X + 2Y + 50b) mod 251
//   16 bits: (3X + 5Y + 1000b) mod 30011
// A one-band image decoded as three bands repeats its band. Windows that
// reach outside the image throw: the class must clip them first.
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "mrsid_kit.hpp"

namespace {

int g_live = 0;  // readers and navigators alive
int g_decodes = 0;

struct Description {
  int64_t width = 0, height = 0;
  int bands = 1, levels = 0, scheme = mrsidkit::kSchemeRgb;
  bool fail_decode = false;
  mrsidkit::Pixel default_pixel;
  std::map<std::string, std::vector<double>> meta;
};

class FakeMetadata : public mrsidkit::Metadata {
 public:
  explicit FakeMetadata(std::map<std::string, std::vector<double>> m) : m_(std::move(m)) { ++g_live; }
  ~FakeMetadata() override { --g_live; }
  bool has(const std::string &key) const override { return m_.count(key) != 0; }
  uint16_t uint16_value(const std::string &key) const override { return static_cast<uint16_t>(first(key)); }
  double double_value(const std::string &key) const override { return first(key); }
  std::vector<double> array_value(const std::string &key) const override {
    auto it = m_.find(key);
    if (it == m_.end()) throw mrsidkit::Exception("no metadata record " + key);
    return it->second;
  }

 private:
  double first(const std::string &key) const {
    std::vector<double> v = array_value(key);
    return v.empty() ? 0 : v[0];
  }
  std::map<std::string, std::vector<double>> m_;
};

class FakeReader : public mrsidkit::ImageReader {
 public:
  explicit FakeReader(Description d) : d_(std::move(d)) { ++g_live; }
  ~FakeReader() override { --g_live; }
  int64_t width() const override { return d_.width; }
  int64_t height() const override { return d_.height; }
  int bands() const override { return d_.bands; }
  int levels() const override { return d_.levels; }
  std::unique_ptr<mrsidkit::Metadata> metadata() const override { return std::make_unique<FakeMetadata>(d_.meta); }
  int scheme() const override { return d_.scheme; }
  mrsidkit::Pixel default_pixel() const override { return d_.default_pixel; }
  static int64_t at_level(int64_t size, int level) {
    if (level >= 0) return (size + (int64_t{1} << level) - 1) >> level;
    return size << -level;
  }
  int64_t width_at_level(int level) const override { return at_level(d_.width, level); }
  int64_t height_at_level(int level) const override { return at_level(d_.height, level); }
  int bits() const {
    auto it = d_.meta.find("IMAGE::BITS_PER_SAMPLE");
    return it != d_.meta.end() && !it->second.empty() && it->second[0] == 16 ? 16 : 8;
  }
  const Description &description() const { return d_; }

 private:
  Description d_;
};

class FakeNavigator : public mrsidkit::Navigator {
 public:
  explicit FakeNavigator(const FakeReader &r) : r_(r) { ++g_live; }
  ~FakeNavigator() override { --g_live; }
  void set_min_level(int level) override { min_level_ = level; }
  void set_level(int level) override {
    if (level < min_level_ || level > r_.levels()) throw mrsidkit::Exception("level out of range");
    level_ = level;
  }
  void set_window_size(int64_t w, int64_t h, int anchor) override {
    check_anchor(anchor);
    w_ = w;
    h_ = h;
  }
  void set_window_position(int64_t column, int64_t row, int anchor) override {
    check_anchor(anchor);
    column_ = column;
    bottom_ = row;
  }
  void decode(mrsidkit::ImageBuffer &buf) override {
    ++g_decodes;
    if (r_.description().fail_decode) throw mrsidkit::Exception("synthetic decode failure");
    int64_t lw = r_.width_at_level(level_), lh = r_.height_at_level(level_);
    int64_t top = bottom_ - h_ + 1;
    if (column_ < 0 || top < 0 || column_ + w_ > lw || bottom_ >= lh || buf.width != w_ || buf.height != h_)
      throw mrsidkit::Exception("window outside the image");
    int bits = r_.bits();
    if (buf.sample_bits != bits) throw mrsidkit::Exception("sample width differs from the image's");
    for (int64_t y = 0; y < h_; ++y)
      for (int64_t x = 0; x < w_; ++x)
        for (int b = 0; b < buf.bands; ++b) {
          int band = std::min(buf.band_order[static_cast<size_t>(b)], r_.bands() - 1);
          int64_t i = (y * w_ + x) * buf.bands + b;
          uint32_t v = value(band, column_ + x, top + y, bits);
          if (bits == 16)
            static_cast<uint16_t *>(buf.data)[i] = static_cast<uint16_t>(v);
          else
            static_cast<uint8_t *>(buf.data)[i] = static_cast<uint8_t>(v);
        }
  }

 private:
  static void check_anchor(int anchor) {
    if (anchor != mrsidkit::kAnchorLowerLeft) throw mrsidkit::Exception("unexpected anchor");
  }
  uint32_t value(int band, int64_t x, int64_t y, int bits) const {
    int64_t X = level_ >= 0 ? x << level_ : x >> -level_;
    int64_t Y = level_ >= 0 ? y << level_ : y >> -level_;
    if (bits == 16) return static_cast<uint32_t>((3 * X + 5 * Y + 1000 * band) % 30011);
    return static_cast<uint32_t>((X + 2 * Y + 50 * band) % 251);
  }
  const FakeReader &r_;
  int min_level_ = 0, level_ = 0;
  int64_t w_ = 0, h_ = 0, column_ = 0, bottom_ = 0;
};

}  // namespace

namespace mrsidkit {

void initialize() {}

std::unique_ptr<ImageReader> open_reader(const FileSpecification &file) {
  std::ifstream in(file.path());
  std::string line;
  if (!in || !std::getline(in, line) || line != "FAKE-MRSID") throw Exception("not a fake image: " + file.path());
  Description d;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string word;
    s >> word;
    if (word == "size")
      s >> d.width >> d.height;
    else if (word == "bands")
      s >> d.bands;
    else if (word == "levels")
      s >> d.levels;
    else if (word == "scheme")
      s >> d.scheme;
    else if (word == "fail_decode")
      d.fail_decode = true;
    else if (word == "default") {
      for (double v; s >> v;) d.default_pixel.samples.push_back(v);
    } else if (word == "meta") {
      std::string key;
      s >> key;
      std::vector<double> &v = d.meta[key];
      for (double x; s >> x;) v.push_back(x);
    }
  }
  return std::make_unique<FakeReader>(std::move(d));
}

std::unique_ptr<Navigator> make_navigator(ImageReader &reader) {
  return std::make_unique<FakeNavigator>(static_cast<FakeReader &>(reader));
}

}  // namespace mrsidkit

// Read by the tests in the loaded module.
extern "C" __attribute__((visibility("default"))) int JIX_MrSIDFakeLiveObjects() { return g_live; }
extern "C" __attribute__((visibility("default"))) int JIX_MrSIDFakeDecodes() { return g_decodes; }
