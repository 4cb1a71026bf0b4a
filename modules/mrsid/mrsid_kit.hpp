// The decoding kit behind the JIXffMrSID class: exactly the operations the
// class calls of a multi-resolution image decoder. The shipped binding
// (mrsid_kit_unavailable.cpp) has no decoder; a test binding supplies a
// synthetic image. Every failure of the kit is a mrsidkit::Exception with a
// text the class passes on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace mrsidkit {

// The kit's colour schemes the class tells apart: scheme 3 is the
// single-band (grey) scheme, scheme 0 the three-band one.
constexpr int kSchemeRgb = 0;
constexpr int kSchemeGray = 3;
// The anchor that holds a window's lower-left corner (left column, bottom
// row): the only one the class uses.
constexpr int kAnchorLowerLeft = 7;

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string &text) : std::runtime_error(text) {}
};

class FileSpecification {
 public:
  explicit FileSpecification(std::string path) : path_(std::move(path)) {}
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// A pixel value: one sample per band.
struct Pixel {
  std::vector<double> samples;
};

// The image's metadata records, looked up by key text.
class Metadata {
 public:
  virtual ~Metadata() = default;
  virtual bool has(const std::string &key) const = 0;
  virtual uint16_t uint16_value(const std::string &key) const = 0;
  virtual double double_value(const std::string &key) const = 0;
  virtual std::vector<double> array_value(const std::string &key) const = 0;
};

// An image buffer over memory the caller provides: the kit fills it
// band-interleaved by pixel, top row first, with width × height pixels of
// bands samples of sample_bits (8 or 16) bits.
struct ImageBuffer {
  void *data = nullptr;
  int64_t width = 0, height = 0;
  int scheme = kSchemeRgb;
  int bands = 0;
  std::array<int, 3> band_order{0, 1, 2};
  int sample_bits = 8;
  Pixel default_pixel;
};

class ImageReader {
 public:
  virtual ~ImageReader() = default;
  virtual int64_t width() const = 0;
  virtual int64_t height() const = 0;
  virtual int bands() const = 0;
  virtual int levels() const = 0;
  // A copy of the metadata records.
  virtual std::unique_ptr<Metadata> metadata() const = 0;
  virtual int scheme() const = 0;
  virtual Pixel default_pixel() const = 0;
  // Sizes at a level: level L > 0 is ceil(size / 2^L), L < 0 is
  // size × 2^(−L).
  virtual int64_t width_at_level(int level) const = 0;
  virtual int64_t height_at_level(int level) const = 0;
};

class Navigator {
 public:
  virtual ~Navigator() = default;
  virtual void set_min_level(int level) = 0;
  virtual void set_level(int level) = 0;
  virtual void set_window_size(int64_t width, int64_t height, int anchor) = 0;
  // Column and row (rows counted from the top) of the anchor's corner.
  virtual void set_window_position(int64_t column, int64_t row, int anchor) = 0;
  virtual void decode(ImageBuffer &buffer) = 0;
};

// One-time set-up of the kit (its colour-scheme conversions).
void initialize();
std::unique_ptr<ImageReader> open_reader(const FileSpecification &file);
std::unique_ptr<Navigator> make_navigator(ImageReader &reader);

}  // namespace mrsidkit
