// A rendered picture as a packed device-independent bitmap, a BMP file or
// Encapsulated PostScript with its pixels in ASCII85, to a file or to the
// clipboard (gr_win_og.hpp). The clipboard takes a bitmap as image/png and
// image/bmp (a BMP file), and EPS as text and as application/postscript.
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/replace_file.hpp"
#include "ograph/dest/window/gr_win_og.hpp"
#include "ograph/render/mesa/vector/mesa_vector_ps.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

// Size of the header that opens a packed bitmap. JIX_WinMakeDIB writes the same 40 as the header's
// first field, and win_bmp_file needs it to find where the colour table begins.
constexpr std::size_t kInfoHeader = 40;
// Two letters, a 4-byte file size, two 2-byte zeros and a 4-byte offset, as win_bmp_file writes
// them: 2 + 4 + 2 + 2 + 4.
constexpr std::size_t kFileHeader = 14;
// A single line feed, used both by format and by the ASCII85 lines.
constexpr const char *kEol = "\n";

// Low byte first by shifting, whatever the byte order of the host: 24 becomes 0x18 0x00.
void put16(std::string &out, unsigned v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string &out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// High byte first, the order PNG asks for in its lengths, sizes and checksums; the bitmap headers
// use put32 instead.
void put32_be(std::string &out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Rows of a bitmap are padded to 4 bytes, 8-bit rows as well.
long stride_of(int width, bool indexed) { return ((indexed ? width : 3L * width) + 3) / 4 * 4; }

// An 8-bit pixel can name at most 256 colours, so a longer table is cut; a direct-colour picture
// has no table.
int colour_count(bool indexed, int n) { return indexed ? std::clamp(n, 0, 256) : 0; }

// The colour of pixel i as red, green, blue.
void rgb_of(const UCHAR *pixels, std::size_t i, bool indexed, const UCHAR *planes, int n, UCHAR rgb[3]) {
  // i counts pixels, not bytes. An index past the end of the table, or a missing table, gives
  // black instead of a read outside the planes.
  if (indexed) {
    const int k = pixels[i];
    const bool in = planes && k < n;
    rgb[0] = in ? planes[k] : 0;
    rgb[1] = in ? planes[n + k] : 0;
    rgb[2] = in ? planes[2 * n + k] : 0;
  } else {
    rgb[0] = pixels[4 * i];
    rgb[1] = pixels[4 * i + 1];
    rgb[2] = pixels[4 * i + 2];
  }
}

// A PNG of the picture (8-bit RGB), its rows top first.
std::string png_of(const UCHAR *pixels, int width, int height, bool indexed, const UCHAR *planes, int n) {
  std::string raw;
  raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
  // The source has its bottom row first and PNG wants the top row first, so the rows are walked
  // backwards.
  for (int y = height - 1; y >= 0; --y) {
    raw.push_back('\0');  // no filter
    for (int x = 0; x < width; ++x) {
      UCHAR rgb[3];
      rgb_of(pixels, static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x),
             indexed, planes, n, rgb);
      raw.append(reinterpret_cast<const char *>(rgb), 3);
    }
  }
  // compressBound gives the largest size the packed data can take. compress2 then puts the real
  // size into packed_size, and the buffer is cut to it below.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef *>(packed.data()), &packed_size, reinterpret_cast<const Bytef *>(raw.data()),
                static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    return std::string();
  packed.resize(packed_size);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  // The length counts the data alone, while the checksum covers the four type letters and the
  // data; hence the body is put together before the checksum is taken.
  auto chunk = [&png](const char *type, const std::string &data) {
    put32_be(png, static_cast<std::uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    png += body;
    put32_be(png, static_cast<std::uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef *>(body.data()), static_cast<uInt>(body.size()))));
  };
  std::string ihdr;
  put32_be(ihdr, static_cast<std::uint32_t>(width));
  put32_be(ihdr, static_cast<std::uint32_t>(height));
  // The length 5 must be given: the literal holds zero bytes, and without it the string would end
  // after the second byte.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  chunk("IHDR", ihdr);
  chunk("IDAT", packed);
  chunk("IEND", std::string());
  return png;
}

// Writes the whole file beside the one it replaces: a failure (the disk
// full, the file too large) is reported once, with the file and the
// system's reason, and leaves the old file as it was.
void write_whole_file(const char *file, const std::string &bytes) {
  jix::ReplacingFile out;
  if (out.open(file) < 0) {
    JIX_MessageSyscodeFileName(JIX_M_CNTOPNFIL, JIX_MSG_FILE_NOUNIT, file, JIX_MSG_SYSCODE_ERRNO, errno, MSG_RET);
    return;
  }
  // A failed write skips the commit, so one message covers either failure.
  if (!out.write(bytes.data(), bytes.size()) || !out.commit())
    JIX_MessageSyscodeFileName(JIX_M_FILE_WRITERR, JIX_MSG_FILE_NOUNIT, file, JIX_MSG_SYSCODE_ERRNO, errno, MSG_RET);
}

// ASCII85 of a byte stream, in lines of at most 244 characters (245 when the
// last is a "z"), each ended by a carriage return and line feed, closed by
// "~>".
class Ascii85 {
 public:
  // The encoder appends to the caller's string but holds back the current line and up to three
  // bytes. Nothing else may be appended to that string between the first byte and finish.
  explicit Ascii85(std::string &out) : out_(out) {}
  void byte(UCHAR b) {
    // Earlier bytes move up, so the first byte of a group ends as its highest.
    group_ = group_ << 8 | b;
    if (++count_ == 4) flush_group();
  }
  // Must follow the last byte: it writes the short group and the open line that are still held,
  // then the end mark.
  void finish() {
    if (count_ > 0) flush_group();
    if (!line_.empty()) emit_line();
    out_ += "~>";
    out_ += kEol;
  }

 private:
  void flush_group() {
    // The short form stands for four zero bytes. A short group of zeros is written as digits,
    // because its length tells the decoder how many bytes it holds.
    if (count_ == 4 && group_ == 0) {
      line_ += 'z';
      // A "z" that brings the line to 244 characters leaves it open, and the next character, digit
      // or "z", closes it at 245.
      if (line_.size() >= 245) emit_line();
    } else {
      const int k = count_;
      // A short group is filled up with zero bytes on the right. count_ is at least 1 here, so the
      // shift is at most 24 bits.
      std::uint32_t v = group_ << (8 * (4 - k));
      char digits[5];
      for (int i = 4; i >= 0; --i) {
        digits[i] = static_cast<char>(v % 85 + 33);
        v /= 85;
      }
      // k bytes need k + 1 digits. A last single byte 255 becomes 0xFF000000, whose first two
      // base-85 digits are 81 and 81, written as "rr".
      const int shown = k == 4 ? 5 : k + 1;
      for (int i = 0; i < shown; ++i) {
        line_ += digits[i];
        if (line_.size() >= 244) emit_line();
      }
    }
    group_ = 0;
    count_ = 0;
  }
  void emit_line() {
    out_ += line_;
    out_ += kEol;
    line_.clear();
  }

  std::string &out_;
  std::string line_;
  std::uint32_t group_ = 0;
  int count_ = 0;
};

// The picture's size in points: width / pixels per inch x 72, in single
// precision.
float points(int pixels, double resolution) {
  // The resolution is in hundredths of a millimetre per pixel, 2540 to the inch. At 25.4 there are
  // 100 pixels to the inch, so 200 pixels make 144 points.
  return static_cast<float>(pixels) / (2540.0f / static_cast<float>(resolution)) * 72.0f;
}

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Makes one line, with its line end. Text beyond 511 characters is cut, but the line end is still
// added. Percent signs meant for the output must be doubled in fmt.
std::string format(const char *fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return std::string(buf) + kEol;
}

std::string version_text() {
  const JIX_STRING *r = JIX_SysvVersionRelease();
  return r && r->slen ? std::string(r->s, static_cast<std::size_t>(r->slen)) : std::string();
}

}  // namespace

namespace jix {

std::string win_bmp_file(const std::string &dib) {
  if (dib.size() < kInfoHeader) return std::string();
  std::uint32_t colours = 0;
  // Offset 32 follows from the fields JIX_WinMakeDIB puts before the count: three of 4 bytes, two
  // of 2 and four of 4. A change of its header must be matched here.
  std::memcpy(&colours, dib.data() + 32, 4);  // biClrUsed
  std::string file = "BM";
  put32(file, static_cast<std::uint32_t>(kFileHeader + dib.size()));
  put16(file, 0);
  put16(file, 0);
  // Where the pixels start: 14 + 40 = 54 for a 24-bit picture, and 1078 with a table of 256
  // colours.
  put32(file, static_cast<std::uint32_t>(kFileHeader + kInfoHeader + 4 * colours));
  return file + dib;
}

std::string win_eps_text(const UCHAR *pixels, int width, int height, int indexed, const UCHAR *planes, int n,
                         const double *resolution, int cmyk, const char *creation_date) {
  const float wpt = points(width, resolution[0]), hpt = points(height, resolution[1]);
  std::string t;
  t += format("%%!PS-Adobe-3.0 EPSF-3.0");
  t += format("%%%%Creator: JIX %s", version_text().c_str());
  t += format("%%%%CreationDate: %s", creation_date);
  t += format("%%%%Title: %s", "JIX Clipboard");
  t += format("%%%%BoundingBox: 0 0 %ld %ld", jix::eps_box_points(wpt), jix::eps_box_points(hpt));
  if (cmyk) t += format("%%%%LanguageLevel: 2");
  t += format("%%%%EndComments");
  t += format("gsave");
  if (!cmyk) {
    // For interpreters without colorimage: bwproc turns each RGB triple into one grey byte, the
    // sum divided by 3 and rounded down, so pure red gives 85. It handles three components, and so
    // is left out for CMYK.
    static const char *const kFallback[] = {"/bwproc {",
                                            "    rgbproc",
                                            "    dup length 3 idiv string 0 3 0",
                                            "    5 -1 roll {",
                                            "    add 2 1 roll 1 sub dup 0 eq",
                                            "    { pop 3 idiv 3 -1 roll dup 4 -1 roll dup",
                                            "      3 1 roll 5 -1 roll put 1 add 3 0 }",
                                            "    { 2 1 roll } ifelse",
                                            "    } forall",
                                            "    pop pop pop",
                                            "} def",
                                            "systemdict /colorimage known not {",
                                            "    /colorimage {",
                                            "    pop",
                                            "    pop",
                                            "    /rgbproc exch def",
                                            "    { bwproc } image",
                                            "    } def",
                                            "} if"};
    for (const char *line : kFallback) t += format("%s", line);
  }
  t += format("%%%%EndProlog");
  t += format("%f %f translate", 0.0, 0.0);
  t += format("%lf %lf scale", static_cast<double>(wpt), static_cast<double>(hpt));
  t += format("%ld %ld %ld", static_cast<long>(width), static_cast<long>(height), 8L);
  // The positive height maps the first row to the bottom of the unit square, which is the
  // renderer's order, so the pixels go out unreversed.
  t += format("[%ld 0 0 %ld 0 %ld]", static_cast<long>(width), static_cast<long>(height), 0L);
  t += format("currentfile /ASCII85Decode filter");
  // "false" announces one interleaved data source. The interpreter reads the pixels right after
  // this line, so no other line may come between.
  t += format("false %d colorimage", cmyk ? 4 : 3);
  Ascii85 data(t);
  const std::size_t count = static_cast<std::size_t>(std::max(width, 0)) *
                            static_cast<std::size_t>(std::max(height, 0));
  for (std::size_t i = 0; i < count; ++i) {
    UCHAR rgb[3];
    rgb_of(pixels, i, indexed != 0, planes, n, rgb);
    if (!cmyk) {
      for (UCHAR b : rgb) data.byte(b);
      continue;
    }
    const int c1 = 255 - rgb[0], m1 = 255 - rgb[1], y1 = 255 - rgb[2];
    const int k = std::min({c1, m1, y1});
    // Pure black is handled apart, since the divisions below would be by zero.
    if (k == 255) {
      for (int i4 = 0; i4 < 4; ++i4) data.byte(255);
      continue;
    }
    // The share common to all three inks goes to black and the rest is stretched to 0..255. Red
    // 200, green 100, blue 50 gives 55, 155, 205 and k = 55, and so the bytes 0, 127, 191, 55.
    data.byte(static_cast<UCHAR>((c1 - k) * 255 / (255 - k)));
    data.byte(static_cast<UCHAR>((m1 - k) * 255 / (255 - k)));
    data.byte(static_cast<UCHAR>((y1 - k) * 255 / (255 - k)));
    data.byte(static_cast<UCHAR>(k));
  }
  // Has to come before the next format line, or the held-back end of the data would land behind
  // "grestore".
  data.finish();
  t += format("grestore");
  t += format("showpage");
  t += format("%%%%Trailer");
  t += format("%%%%EOF");
  return t;
}

}  // namespace jix

std::string JIX_WinMakeDIB(const UCHAR *pixels, int width, int height, int indexed, const UCHAR *planes, int n,
                           const double *resolution) {
  const bool idx = indexed != 0;
  const int colours = colour_count(idx, n);
  // A row of 5 pixels takes 16 bytes in 24-bit colour (15 rounded up) and 8 bytes when indexed.
  const long stride = stride_of(width, idx);
  const int w = std::max(width, 0), h = std::max(height, 0);
  std::string dib;
  dib.reserve(kInfoHeader + 4 * static_cast<std::size_t>(colours) +
              static_cast<std::size_t>(h) * static_cast<std::size_t>(stride));
  put32(dib, 40);
  put32(dib, static_cast<std::uint32_t>(w));
  put32(dib, static_cast<std::uint32_t>(h));
  put16(dib, 1);
  put16(dib, idx ? 8 : 24);
  put32(dib, 0);
  put32(dib, 0);
  // Pixels per metre, with 100000 hundredths of a millimetre to the metre: a pixel size of 25
  // gives 4000. The division needs a resolution other than 0.
  put32(dib, static_cast<std::uint32_t>(static_cast<std::int32_t>(100000.0 / resolution[0])));
  put32(dib, static_cast<std::uint32_t>(static_cast<std::int32_t>(100000.0 / resolution[1])));
  put32(dib, static_cast<std::uint32_t>(colours));
  put32(dib, 0);
  for (int i = 0; i < colours; ++i) {
    // Table entries are blue, green, red and a zero byte. The planes lie n apart even when the
    // table was cut to 256: with n = 300 the first blue is planes[600].
    dib.push_back(static_cast<char>(planes ? planes[2 * n + i] : 0));
    dib.push_back(static_cast<char>(planes ? planes[n + i] : 0));
    dib.push_back(static_cast<char>(planes ? planes[i] : 0));
    dib.push_back('\0');
  }
  // The renderer's first row is the bottom one, as in a bottom-up bitmap.
  std::string row(static_cast<std::size_t>(stride), '\0');
  // One row buffer serves all rows; its padding bytes are not written in the loop and so stay
  // zero.
  for (int y = 0; y < h; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    for (int x = 0; x < w; ++x) {
      if (idx) {
        row[static_cast<std::size_t>(x)] = static_cast<char>(pixels[at + static_cast<std::size_t>(x)]);
      } else {
        const UCHAR *p = pixels + 4 * (at + static_cast<std::size_t>(x));
        row[3 * static_cast<std::size_t>(x)] = static_cast<char>(p[2]);
        row[3 * static_cast<std::size_t>(x) + 1] = static_cast<char>(p[1]);
        row[3 * static_cast<std::size_t>(x) + 2] = static_cast<char>(p[0]);
      }
    }
    dib += row;
  }
  return dib;
}

extern "C" {

void JIX_WinExportImage(const UCHAR *pixels, int width, int height, int indexed, const UCHAR *planes, int n,
                        const double *resolution, const char *file, int eps, int cmyk) {
  // An empty name counts as none, so the tests below need only look for null to choose the
  // clipboard.
  if (file && !*file) file = nullptr;
  if (!eps) {
    const std::string dib = JIX_WinMakeDIB(pixels, width, height, indexed, planes, n, resolution);
    const std::string bmp = jix::win_bmp_file(dib);
    if (!file) {
      ws::clipboard_set_data(
          {{"image/png", png_of(pixels, width, height, indexed != 0, planes, n)}, {"image/bmp", bmp}});
      return;
    }
    write_whole_file(file, bmp);
    return;
  }
  char date[32] = {};
  JIX_OSCtime(JIX_OSGetDtime(0), 0, date);
  const std::string text = jix::win_eps_text(pixels, width, height, indexed, planes, n, resolution, cmyk, date);
  if (!file) {
    ws::clipboard_set_data({{"text/plain", text}, {"application/postscript", text}});
    return;
  }
  write_whole_file(file, text);
}

}  // extern "C"
