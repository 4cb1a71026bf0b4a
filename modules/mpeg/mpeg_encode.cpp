// MPEG encoding of jix_mpeg: SAVE derives the coding parameters from the
// movie's properties, checks and adjusts them, reads every frame back from
// its temporary file and codes the sequence with libavcodec's MPEG-1 or
// MPEG-2 video encoder, writing the elementary video stream itself.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>
#include <zlib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include "files/replace_file.hpp"
#include "mpeg_module.hpp"

namespace jixmpeg {

namespace {

// Raises -89 with the text; never returns.
[[noreturn]] void mpeg_error(const std::string &text) { g_block.fail(kInternal, text.c_str()); }

// ---- Parameter set ------------------------------------------------------------

struct ParamSet {
  std::string id_text;
  std::string frame_template;  // formatted with a frame number: a frame file without ".ppm"
  std::string stat_name;
  int input_type = 2;
  long n_frames = 0, first_frame = 0;
  // N is the distance between intra pictures and M the distance between reference pictures.
  // encode() turns them into gop_size = N and max_b_frames = M - 1, so M = 3 gives two B pictures
  // between references and M = 1 none.
  int N = 0, M = 0;
  bool mpeg1 = true;
  int field_pictures = 0;
  long horizontal_size = 0, vertical_size = 0;
  int aspect_code = 8, frame_rate_code = 5;
  double bit_rate = 0;
  // Counted in units of 16384 bits: 20 is 327,680 bits and 112 is 1,835,008 bits.
  int vbv_buffer_size = 20;
  int profile = 4, level = 8;
  int progressive_sequence = 1, progressive_frame = 1;
  // encode() casts the three colour codes straight to libavcodec's enums, without a translation
  // table. The matrix code must also agree with the RGB conversion in mpeg_read_frame, or the
  // stream would describe colours it does not hold.
  int chroma_format = 1, video_format = 0, colour_primaries = 5, transfer_characteristics = 5,
      matrix_coefficients = 5;
  long display_horizontal = 0, display_vertical = 0;
  int intra_dc_precision = 0, top_field_first = 0, repeat_first_field = 0;
  // The checks and adjustments treat all three entries alike, but encode() hands only entry 0 of
  // each array to the encoder.
  int qscale_type[3] = {0, 0, 0}, intra_vlc_format[3] = {0, 0, 0}, alternate_scan[3] = {0, 0, 0};
  // Holds at least M entries; the loops over i < M index it without a bounds check. Entry 0 has
  // only its forward half checked and adjusted, the others both directions.
  std::vector<MotionEntry> motion;
};

ParamSet g_last;  // the parameter set of the latest SAVE (the test hook shows it)

// The largest search window an f_code can express: f = 1 gives 7, 2 gives 15, 3 gives 31, 5 gives
// 127.
int window_limit(int f) { return 4 * (1 << f) - 1; }

// The smallest f_code whose window limit exceeds v, held at 7. A width of 352 gives 7, and a
// height of 240 gives 6, since 240 lies between 127 and 255.
int f_code_cap(double v) { return v < 7 ? 1 : v < 15 ? 2 : v < 31 ? 3 : v < 63 ? 4 : v < 127 ? 5 : v < 255 ? 6 : 7; }

// Sets both directions alike; the special cases in mpeg_derive_params call it first and then
// overwrite the backward half where it differs.
void fill_entry(MotionEntry &e, int fh, int fv, int wh, int wv) {
  for (int d = 0; d < 2; ++d) {
    e.f_code[d][0] = fh;
    e.f_code[d][1] = fv;
    e.search_window[d][0] = wh;
    e.search_window[d][1] = wv;
  }
}

// Scales the bit rate linearly with quality, down to a floor of one sixteenth of the full rate.
// For MPEG-1, q = 75 gives 3,456,000, while q = 5 would give 230,400 and is lifted to 288,000.
double rate_rule(int q, bool mpeg1) {
  double r = q / 100.0;
  return static_cast<float>(mpeg1 ? std::max(r * 4608000.0, 288000.0) : std::max(r * 20000000.0, 1250000.0));
}

// The statistics name: the extension of the last path component replaced
// by ".stat", or ".stat" appended.
std::string statistics_name(const std::string &filename) {
  std::string s = filename.substr(0, 255);
  size_t slash = s.rfind('/');
  size_t dot = s.rfind('.');
  // A dot counts only after the last slash, so "out/clip.mpg" becomes "out/clip.stat" while
  // "v1.2/clip" keeps its directory and becomes "v1.2/clip.stat".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) s.resize(dot);
  s += ".stat";
  if (s.size() > 255) s.resize(255);
  return s;
}

// Indexed by the sequence header's frame rate code. Code 0 has no rate, so check_params must
// confirm 1 to 8 before an entry is used.
const AVRational kFrameRates[9] = {{0, 1},  {24000, 1001}, {24, 1},       {25, 1}, {30000, 1001},
                                   {30, 1}, {50, 1},       {60000, 1001}, {60, 1}};

// The checks of the parameter set before the encoder opens: sizes, ranges,
// and for MPEG-2 Main profile at Main level.
void check_params(const ParamSet &p) {
  if (p.horizontal_size < 1 || p.horizontal_size > 16383) mpeg_error("horizontal_size must be between 1 and 16383");
  if (p.mpeg1 && p.horizontal_size >= 4096) mpeg_error("horizontal_size must be less than 4096 (MPEG-1)");
  // The sequence header keeps the low 12 bits of each size in a field of its own, and those bits
  // must not all be zero.
  if (p.horizontal_size % 4096 == 0) mpeg_error("horizontal_size must not be a multiple of 4096");
  if (p.vertical_size < 1 || p.vertical_size > 16383) mpeg_error("vertical_size must be between 1 and 16383");
  if (p.mpeg1 && p.vertical_size >= 4096) mpeg_error("vertical_size must be less than 4096 (MPEG-1)");
  if (p.vertical_size % 4096 == 0) mpeg_error("vertical_size must not be a multiple of 4096");
  if (p.frame_rate_code < 1 || p.frame_rate_code > 8) mpeg_error("frame_rate code must be between 1 and 8");
  if (p.bit_rate <= 0.0) mpeg_error("bit_rate must be positive");
  // The header counts the bit rate in units of 400 bit/s: 30 bits for MPEG-2, hence (2^30 - 1) *
  // 400. The MPEG-1 limit on the next line is the 18-bit form, (2^18 - 1) * 400 = 104,857,200.
  if (p.bit_rate > ((1ULL << 30) - 1) * 400.0) mpeg_error("bit_rate must be less than 429 Gbit/s");
  if (p.mpeg1 && p.bit_rate > 1048576 * 100.0 - 400) mpeg_error("bit_rate must be less than 104 Mbit/s (MPEG-1)");
  // What follows are the limits of MPEG-2 Main level; an MPEG-1 movie has passed once it gets
  // here.
  if (p.mpeg1) return;
  if (p.frame_rate_code > 5) mpeg_error("Picture rate greater than permitted in specified Level");
  for (int i = 0; i < p.M; ++i) {
    const MotionEntry &e = p.motion[static_cast<size_t>(i)];
    if (e.f_code[0][0] > 8) mpeg_error("Forward horizontal f_code greater than permitted in specified Level");
    if (e.f_code[0][1] > 5) mpeg_error("Forward vertical f_code greater than permitted in specified Level");
    // Entry 0 has no backward prediction to check, as its picture refers only to an earlier one.
    if (i == 0) continue;
    if (e.f_code[1][0] > 8) mpeg_error("Backward horizontal f_code greater than permitted in specified Level");
    if (e.f_code[1][1] > 5) mpeg_error("Backward vertical f_code greater than permitted in specified Level");
  }
  if (p.horizontal_size > 720) mpeg_error("Horizontal size is greater than permitted in specified Level");
  if (p.vertical_size > 576) mpeg_error("Vertical size is greater than permitted in specified Level");
  const AVRational fr = kFrameRates[p.frame_rate_code];
  // The product is formed in double, so large sizes cannot overflow. The limit itself is allowed:
  // 720 x 576 at 25 frames/s is exactly 10,368,000 samples/s and passes, while the same size at 30
  // is refused.
  if (static_cast<double>(p.horizontal_size) * p.vertical_size * fr.num / fr.den > 10368000.0)
    mpeg_error("Sample rate is greater than permitted in specified Level");
  if (p.bit_rate > 15000000.0) mpeg_error("Bit rate is greater than permitted in specified Level");
}

// The module's adjustments, each a warning.
void adjust_params(ParamSet &p) {
  // The order of these steps matters, since one correction can trigger the next. An interlaced
  // MPEG-1 movie gets progressive_sequence = 1 here, which then forces progressive_frame to 1 and
  // top_field_first to 0 below, each with its own warning.
  if (p.mpeg1 && p.progressive_sequence == 0) {
    g_block.raise(kProgressive, MSG_RET);
    p.progressive_sequence = 1;
  }
  if (p.mpeg1) {
    for (int i = 0; i < 3; ++i) {
      if (!p.qscale_type[i]) continue;
      g_block.raise(kQscaleTable, MSG_RET, i);
      p.qscale_type[i] = 0;
    }
  }
  if (p.progressive_sequence == 1 && p.progressive_frame == 0) {
    g_block.raise(kProgressiveFr, MSG_RET);
    p.progressive_frame = 1;
  }
  if (p.progressive_sequence == 1 && p.repeat_first_field == 0 && p.top_field_first == 1) {
    g_block.raise(kTopField1st, MSG_RET);
    p.top_field_first = 0;
  }
  const int codes[2][2] = {{kFrwdHorizSearch, kFrwdVertSearch}, {kBackHorizSearch, kBackVertSearch}};
  for (int i = 0; i < p.M; ++i) {
    MotionEntry &e = p.motion[static_cast<size_t>(i)];
    // The backward half of entry 0 is left out, as in check_params.
    for (int d = 0; d < (i > 0 ? 2 : 1); ++d) {
      for (int k = 0; k < 2; ++k) {
        int limit = window_limit(e.f_code[d][k]);
        if (e.search_window[d][k] <= limit) continue;
        // Clamps the window to what its f_code can express. With quality 1 and a width of 704, the
        // derived window is 704 and the f_code 7, so the window drops to 511.
        e.search_window[d][k] = limit;
        g_block.raise(codes[d][k], MSG_RET, limit);
      }
    }
  }
}

// Builds the set in layers: values derived from quality, then the user's gap, motion length and
// bit rate over them. Nothing is validated here; check_params and adjust_params do that
// afterwards.
ParamSet fill_params(const Movie &m) {
  ParamSet p;
  p.mpeg1 = m.format() == 0;
  p.id_text = p.mpeg1 ? "MPEG-1 movie created by JIX." : "MPEG-2 movie created by JIX.";
  char tail[64];
  // The doubled percent sign leaves a literal "%d" at the end of the name, which frame_name
  // replaces later. Process id and movie id keep the files of different processes and movies
  // apart. The directory is joined as it stands, with no separator added.
  std::snprintf(tail, sizeof tail, "p%dm%df%%d", static_cast<int>(getpid()), static_cast<int>(m.mpegid()));
  p.frame_template = string_text(m.temp_directory()) + tail;
  p.stat_name = statistics_name(string_text(m.filename()));
  p.n_frames = m.lastframe() - m.firstframe();
  p.first_frame = m.firstframe();
  Derived d = mpeg_derive_params(m, 0);
  // A set gap repeats the whole derivation, so it has to come before the motion and bit rate
  // overrides or it would discard them.
  if (m.flags() & kFlagGap) d = mpeg_derive_params(m, m.iframe_gap());
  if (m.flags() & kFlagMotion) {
    // Motion length selects one of four steps and must lie in 0 to 3. For steps 1 to 3 the window
    // is exactly window_limit of the f_code: 1 with 7, 3 with 31, 5 with 127.
    static const int f_of[4] = {0, 1, 3, 5}, w_of[4] = {0, 7, 31, 127};
    for (MotionEntry &e : d.motion)
      fill_entry(e, f_of[m.motion_length()], f_of[m.motion_length()], w_of[m.motion_length()],
                 w_of[m.motion_length()]);
  }
  if (m.flags() & kFlagBitrate) d.bit_rate = m.bitrate();
  p.N = d.N;
  p.M = d.M;
  p.bit_rate = d.bit_rate;
  p.motion = d.motion;
  p.horizontal_size = static_cast<long>(m.dimensions()[0]);
  p.vertical_size = static_cast<long>(m.dimensions()[1]);
  // This code ends up in every sequence header through write_packet, and encode() picks its sample
  // aspect to match. Change the two together.
  p.aspect_code = p.mpeg1 ? 8 : 1;
  p.frame_rate_code = m.framerate();
  p.vbv_buffer_size = p.mpeg1 ? 20 : 112;
  bool interlaced = m.interlaced() != 0;
  p.progressive_sequence = p.progressive_frame = interlaced ? 0 : 1;
  p.display_horizontal = m.displaydims()[0];
  p.display_vertical = m.displaydims()[1];
  p.top_field_first = interlaced ? 1 : 0;
  for (int i = 0; i < 3; ++i) {
    // Set for interlaced MPEG-1 too; adjust_params takes it back there and warns for each of the
    // three entries.
    p.qscale_type[i] = interlaced ? 1 : 0;
    p.alternate_scan[i] = interlaced && !p.mpeg1 ? 1 : 0;
  }
  p.intra_vlc_format[0] = p.mpeg1 ? 0 : 1;
  return p;
}

// ---- Frames ---------------------------------------------------------------------

// The encoder's three planes of one picture (4:2:0).
struct Planes {
  long width = 0, height = 0;
  std::vector<unsigned char> y, cb, cr;
  // Starts the planes as black in video range (luma 16, chroma 128). That is what gets coded if no
  // frame file can be read from the start of the movie on.
  void init(long w, long h) {
    width = w;
    height = h;
    y.assign(static_cast<size_t>(w) * h, 16);
    cb.assign(static_cast<size_t>(w / 2) * (h / 2), 128);
    cr.assign(static_cast<size_t>(w / 2) * (h / 2), 128);
  }
};

struct GzClose {
  void operator()(gzFile_s *f) const { gzclose(f); }
};
using GzHandle = std::unique_ptr<gzFile_s, GzClose>;

// The header integer reader: skips white space and "#" comment lines.
bool read_header_int(gzFile f, long *out) {
  // Each pass skips white space and then at most one comment, so any mix of blank lines and
  // comments before the number is accepted. End of file ends the loop and fails the digit test.
  int c = gzgetc(f);
  for (;;) {
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = gzgetc(f);
    if (c != '#') break;
    while (c != '\n' && c != -1) c = gzgetc(f);
  }
  if (c < '0' || c > '9') return false;
  long v = 0;
  while (c >= '0' && c <= '9') {
    v = v * 10 + (c - '0');
    // Bounds the value long before a long could overflow, whatever the number of digits.
    if (v > 1000000) return false;
    c = gzgetc(f);
  }
  *out = v;
  // For the last header number this matters: the next byte in the file is the first pixel byte.
  return true;  // the single white-space byte after the number is consumed
}

// Reads a frame file (name without ".ppm") into the planes; 0 when read,
// -1 when not: a missing file, a header that is not the movie's size, or a
// short picture.
int mpeg_read_frame(const std::string &name, Planes &pl) {
  // zlib also reads files that are not compressed, so plain and gzipped PPM files both work.
  GzHandle f(gzopen((name + ".ppm").c_str(), "rb"));
  if (!f) return -1;
  char magic[2];
  if (gzread(f.get(), magic, 2) != 2 || magic[0] != 'P' || magic[1] != '6') return -1;
  long w = 0, h = 0, maxval = 0;
  if (!read_header_int(f.get(), &w) || !read_header_int(f.get(), &h) || !read_header_int(f.get(), &maxval))
    return -1;
  // The size has to equal that of the planes, because the loops below write to them without
  // further checks. A depth other than 8 bits is refused as well.
  if (w != pl.width || h != pl.height || maxval != 255) return -1;
  const size_t n = static_cast<size_t>(w) * h * 3;
  std::vector<unsigned char> rgb(n);
  // The planes are first touched after the whole picture has arrived, so a failed read leaves the
  // previous frame intact, which read_display_frame depends on.
  if (gzread(f.get(), rgb.data(), static_cast<unsigned>(n)) != static_cast<int>(n)) return -1;
  // Matrix coefficients code 5.
  const double cr = 0.299, cg = 0.587, cb = 0.114, cu = 0.5 / (1 - cb), cv = 0.5 / (1 - cr);
  std::vector<unsigned char> u(static_cast<size_t>(w) * h), v(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
    double r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    double yy = cr * r + cg * g + cb * b;
    // Scales to video range; adding .5 before the cast rounds to nearest, as the values stay
    // positive. White (255) gives 218.14 + 16.5 = 234.64, stored as 234, and black gives 16. For
    // pure blue the first chroma plane reaches 240.
    pl.y[i] = static_cast<unsigned char>(219.0 / 256.0 * yy + 16.5);
    u[i] = static_cast<unsigned char>(224.0 / 256.0 * (cu * (b - yy)) + 128.5);
    v[i] = static_cast<unsigned char>(224.0 / 256.0 * (cv * (r - yy)) + 128.5);
  }
  // Halving rounds down, the same as in Planes::init, so an odd last row or column adds nothing to
  // the chroma averages.
  const long cw = w / 2, ch = h / 2;
  for (long yy = 0; yy < ch; ++yy) {
    for (long xx = 0; xx < cw; ++xx) {
      size_t a = static_cast<size_t>(2 * yy) * w + 2 * xx, b = a + static_cast<size_t>(w);
      size_t o = static_cast<size_t>(yy) * cw + xx;
      // Averages a 2 x 2 block, with + 2 for rounding: 100, 101, 101, 101 sum to 403, and 405 / 4
      // gives 101. The sum is formed in int, so it cannot wrap at 255.
      pl.cb[o] = static_cast<unsigned char>((u[a] + u[a + 1] + u[b] + u[b + 1] + 2) / 4);
      pl.cr[o] = static_cast<unsigned char>((v[a] + v[a + 1] + v[b] + v[b + 1] + 2) / 4);
    }
  }
  return 0;
}

// Replaces the last "%d" as text instead of using the template as a printf format, so percent
// signs in the directory name do no harm. The template must contain "%d"; fill_params puts it at
// the end.
std::string frame_name(const ParamSet &p, long n) {
  char num[32];
  std::snprintf(num, sizeof num, "%ld", n);
  std::string t = p.frame_template;
  size_t at = t.rfind("%d");
  return t.replace(at, 2, num);
}

// Display frame i: the frame of its number, else the nearest earlier one
// that reads; the planes keep their content when none does.
void read_display_frame(const ParamSet &p, long i, Planes &pl) {
  // With first_frame 3 and i = 2 the files tried are 5, 4 and 3. A gap in the frames thus repeats
  // the picture before it, and the sequence keeps its length.
  for (long n = p.first_frame + i; n >= p.first_frame; --n)
    if (mpeg_read_frame(frame_name(p, n), pl) == 0) return;
}

// ---- The encoder binding ----------------------------------------------------------

struct CtxFree {
  // The libav free functions take the address of the pointer and null it; here that is only the
  // local parameter, as the unique_ptr is already giving the object up.
  void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket *p) const { av_packet_free(&p); }
};

const AVCodecContext *g_coding = nullptr;  // the context whose log lines are dropped

// The encoder logs with either its context or its private data as the source, so both are
// compared. Messages from other users of libav in the process still reach the default callback.
void log_filter(void *avcl, int level, const char *fmt, va_list vl) {
  if (g_coding && (avcl == g_coding || avcl == g_coding->priv_data)) return;
  av_log_default_callback(avcl, level, fmt, vl);
}

// Callback and g_coding are global to the process, so two of these scopes must not overlap. In
// encode() it is declared after the context owner and is therefore destroyed first: the filter is
// gone before the context it compares against is freed.
struct CodingScope {
  explicit CodingScope(const AVCodecContext *c) {
    g_coding = c;
    av_log_set_callback(log_filter);
  }
  // The library may be unloaded at a full reset: leave no callback of it.
  ~CodingScope() {
    av_log_set_callback(av_log_default_callback);
    g_coding = nullptr;
  }
};

std::string av_text(int err) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(err, buf, sizeof buf);
  return buf;
}

// Writes a packet, with the identification text as user data after every
// sequence header and its extensions. Every sequence header carries the
// aspect code of the parameter set (the encoder picks the display aspect
// for MPEG-2 frames of 4:3 shape, which square samples also describe).
void write_packet(FILE *out, const AVPacket *pkt, const std::string &user_data, int aspect) {
  const uint8_t *d = pkt->data;
  const size_t n = static_cast<size_t>(pkt->size);
  std::vector<uint8_t> buf;
  buf.reserve(n + user_data.size() + 8);
  // True from a sequence header until the text has been inserted. It starts afresh with each
  // packet, so a header and the start code that follows its extensions have to be in the same
  // packet.
  bool pending = false;
  for (size_t i = 0; i < n; ++i) {
    bool start = i + 3 < n && d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1;
    // Extension start codes (0xB5) let the text wait, since MPEG-2 requires the sequence extension
    // directly after the header. In MPEG-1 the first start code after the header already triggers
    // the insertion.
    if (start && pending && d[i + 3] != 0xB5) {
      const uint8_t code[4] = {0, 0, 1, 0xB2};
      buf.insert(buf.end(), code, code + 4);
      buf.insert(buf.end(), user_data.begin(), user_data.end());
      pending = false;
    }
    if (start && d[i + 3] == 0xB3) pending = true;
    buf.push_back(d[i]);
    // Byte 7 of a sequence header, counted from its start code, follows the three size bytes and
    // holds the aspect code in the high four bits and the frame rate code in the low four. With
    // aspect 8 a byte 0x15 becomes 0x85; the frame rate is kept.
    if (i >= 7 && d[i - 7] == 0 && d[i - 6] == 0 && d[i - 5] == 1 && d[i - 4] == 0xB3)
      buf.back() = static_cast<uint8_t>(aspect << 4 | (d[i] & 0x0F));
  }
  if (std::fwrite(buf.data(), 1, buf.size(), out) != buf.size())
    mpeg_error(std::string("write failed: ") + std::strerror(errno));
}

// Writes one line per packet: number, picture type, size in bytes and quantiser. Packets arrive in
// coding order, so with B pictures the numbers are not display positions. The size is that of the
// encoder's packet, without the text write_packet inserts.
void note_statistics(FILE *stat, long &coded, const AVPacket *pkt) {
  if (!stat) return;
  size_t size = 0;
  const uint8_t *q = av_packet_get_side_data(pkt, AV_PKT_DATA_QUALITY_STATS, &size);
  double quant = 0;
  char type = '?';
  if (q && size >= 5) {
    // The side data starts with the quality as a little-endian 32-bit value in lambda units,
    // followed by the picture type. Dividing by FF_QP2LAMBDA (118) gives the quantiser scale, so
    // 236 prints as 2.00.
    uint32_t lambda = static_cast<uint32_t>(q[0] | q[1] << 8 | q[2] << 16 | static_cast<uint32_t>(q[3]) << 24);
    quant = static_cast<double>(lambda) / FF_QP2LAMBDA;
    type = q[4] == AV_PICTURE_TYPE_I ? 'I' : q[4] == AV_PICTURE_TYPE_P ? 'P' : q[4] == AV_PICTURE_TYPE_B ? 'B' : '?';
  }
  std::fprintf(stat, "%ld %c %d %.2f\n", coded, type, pkt->size, quant);
  coded++;
}

// Takes out every packet that is ready. EAGAIN means the encoder wants another frame, AVERROR_EOF
// that it is fully flushed; both are normal ends. Emptying it after each send also keeps the next
// avcodec_send_frame from being refused for pending output.
void drain(AVCodecContext *ctx, AVPacket *pkt, FILE *out, FILE *stat, long &coded, const ParamSet &p) {
  for (;;) {
    int r = avcodec_receive_packet(ctx, pkt);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
    if (r < 0) mpeg_error(av_text(r));
    write_packet(out, pkt, p.id_text, p.aspect_code);
    note_statistics(stat, coded, pkt);
    av_packet_unref(pkt);
  }
}

void encode(const ParamSet &p, FILE *out, FILE *stat) {
  const AVCodec *codec = avcodec_find_encoder(p.mpeg1 ? AV_CODEC_ID_MPEG1VIDEO : AV_CODEC_ID_MPEG2VIDEO);
  if (!codec) mpeg_error("no MPEG video encoder");
  std::unique_ptr<AVCodecContext, CtxFree> ctx(avcodec_alloc_context3(codec));
  if (!ctx) mpeg_error("malloc failed");
  CodingScope scope(ctx.get());
  AVCodecContext *c = ctx.get();
  c->width = static_cast<int>(p.horizontal_size);
  c->height = static_cast<int>(p.vertical_size);
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->framerate = kFrameRates[p.frame_rate_code];
  // One tick per frame, which is why the frame index can serve directly as pts below.
  c->time_base = av_inv_q(c->framerate);
  c->gop_size = p.N;
  c->max_b_frames = p.M - 1;
  c->bit_rate = static_cast<int64_t>(p.bit_rate);
  c->rc_max_rate = c->bit_rate;
  c->rc_buffer_size = p.vbv_buffer_size * 16384;
  c->thread_count = 1;
  c->flags |= AV_CODEC_FLAG_BITEXACT;
  c->intra_dc_precision = p.intra_dc_precision;
  c->color_primaries = static_cast<AVColorPrimaries>(p.colour_primaries);
  c->color_trc = static_cast<AVColorTransferCharacteristic>(p.transfer_characteristics);
  c->colorspace = static_cast<AVColorSpace>(p.matrix_coefficients);
  // libavcodec takes a single motion range for all pictures, so the largest window of the M
  // entries is used. The f_codes themselves are not passed on; they matter for the checks and for
  // limiting the windows.
  int range = 1;
  for (int i = 0; i < p.M; ++i)
    for (int d = 0; d < 2; ++d)
      for (int k = 0; k < 2; ++k) range = std::max(range, p.motion[static_cast<size_t>(i)].search_window[d][k]);
  c->me_range = range;
  // The sample aspect that gives the sequence header's aspect code.
  c->sample_aspect_ratio = p.mpeg1 ? AVRational{10000, 9157} : AVRational{1, 1};
  if (!p.mpeg1) {
    c->profile = p.profile;
    c->level = p.level;
    // These are private options of the encoder and, like the fields above, have to be set before
    // avcodec_open2 to take effect.
    av_opt_set_int(c->priv_data, "non_linear_quant", p.qscale_type[0], 0);
    if (p.qscale_type[0]) c->qmax = 28;  // the non-linear scale's top step here
    av_opt_set_int(c->priv_data, "intra_vlc", p.intra_vlc_format[0], 0);
    av_opt_set_int(c->priv_data, "alternate_scan", p.alternate_scan[0], 0);
  }
  if (!p.progressive_sequence) c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
  int r = avcodec_open2(c, codec, nullptr);
  if (r < 0) mpeg_error(av_text(r));
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  std::unique_ptr<AVPacket, PacketFree> pkt(av_packet_alloc());
  if (!frame || !pkt) mpeg_error("malloc failed");
  frame->format = c->pix_fmt;
  frame->width = c->width;
  frame->height = c->height;
  if ((r = av_frame_get_buffer(frame.get(), 0)) < 0) mpeg_error(av_text(r));
  Planes pl;
  pl.init(p.horizontal_size, p.vertical_size);
  long coded = 0;
  for (long i = 0; i < p.n_frames; ++i) {
    read_display_frame(p, i, pl);
    // The encoder may still hold references to the buffer of an earlier frame while it reorders
    // for B pictures. This call gives the frame a buffer of its own in that case; without it the
    // copies below would overwrite pictures not yet coded.
    if ((r = av_frame_make_writable(frame.get())) < 0) mpeg_error(av_text(r));
    const long w = pl.width, h = pl.height;
    // Copied row by row because linesize can be larger than the picture width.
    for (long y = 0; y < h; ++y) std::memcpy(frame->data[0] + y * frame->linesize[0], &pl.y[y * w], w);
    for (long y = 0; y < h / 2; ++y) {
      std::memcpy(frame->data[1] + y * frame->linesize[1], &pl.cb[y * (w / 2)], w / 2);
      std::memcpy(frame->data[2] + y * frame->linesize[2], &pl.cr[y * (w / 2)], w / 2);
    }
    frame->pts = i;
    frame->interlaced_frame = p.progressive_frame ? 0 : 1;
    frame->top_field_first = p.top_field_first;
    if ((r = avcodec_send_frame(c, frame.get())) < 0) mpeg_error(av_text(r));
    drain(c, pkt.get(), out, stat, coded, p);
  }
  // A null frame starts the flush: B pictures make the encoder hold frames back, and the last ones
  // come out only in the drain that follows.
  if ((r = avcodec_send_frame(c, nullptr)) < 0) mpeg_error(av_text(r));
  drain(c, pkt.get(), out, stat, coded, p);
  // The sequence end code, written once after the last packet.
  static const uint8_t end_code[4] = {0, 0, 1, 0xB7};
  if (std::fwrite(end_code, 1, 4, out) != 4) mpeg_error(std::string("write failed: ") + std::strerror(errno));
}

struct SaveKw {
  // The result field has to stay first in the struct, as its macro name says.
  JIX_KW_RESULT_FIRST_FIELD;
  int creator_given, filename_given;
  JIX_STRING creator, filename;
};
const JIX_KW_ITEM kSaveKw[] = {
    {"CREATOR_TYPE", JIX_TYP_STRING, 1, 0, JIX_KW_OFFSET(SaveKw, creator_given), JIX_KW_OFFSET(SaveKw, creator)},
    {"FILENAME", JIX_TYP_STRING, 1, 0, JIX_KW_OFFSET(SaveKw, filename_given), JIX_KW_OFFSET(SaveKw, filename)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

}  // namespace

// Derives picture structure, motion search and bit rate from quality. With gap 0, qualities 50,
// 100 and up, and 1 and down have fixed sets; everything else, and any positive gap, goes through
// the general rule at the end. A positive gap becomes M directly.
Derived mpeg_derive_params(const Movie &m, int gap) {
  Derived d;
  const int q = m.quality();
  const bool mpeg1 = m.format() == 0;
  const double W = m.dimensions()[0], H = m.dimensions()[1];
  // At least six entries, since quality alone can lead to M = 6; a larger gap enlarges the table
  // so that i < M stays a valid index.
  d.motion.assign(static_cast<size_t>(std::max(6, gap)), MotionEntry{});
  if (gap == 0 && q == 50) {
    int fr = m.framerate();
    // Roughly half a second between intra pictures: 12 at up to 25 frames/s, 15 at about 30, 25 at
    // 50 and 30 at about 60.
    d.N = fr <= 3 ? 12 : fr <= 5 ? 15 : fr == 6 ? 25 : 30;
    d.M = 3;
    MotionEntry &e0 = d.motion[0], &e1 = d.motion[1], &e2 = d.motion[2];
    e0.f_code[0][0] = e0.f_code[0][1] = 2;
    e0.search_window[0][0] = e0.search_window[0][1] = 11;
    // The windows grow with the distance to the reference picture: 3 for one picture, 7 for two,
    // 11 for three. Entry 1 is close to the earlier reference and entry 2 to the later one, so
    // their values mirror each other.
    fill_entry(e1, 1, 1, 3, 3);
    e1.search_window[1][0] = e1.search_window[1][1] = 7;
    fill_entry(e2, 1, 1, 7, 7);
    e2.search_window[1][0] = e2.search_window[1][1] = 3;
    d.bit_rate = mpeg1 ? 1152000 : 5000000;
    return d;
  }
  if (gap == 0 && q >= 100) {
    // Intra pictures only, so the motion entry is just a minimal valid one.
    d.N = d.M = 1;
    fill_entry(d.motion[0], 1, 1, 1, 1);
    d.bit_rate = mpeg1 ? 4608000 : 20000000;
    return d;
  }
  const int cx = f_code_cap(W), cy = f_code_cap(H);
  if (gap == 0 && q <= 1) {
    d.N = 30;
    d.M = 6;
    for (MotionEntry &e : d.motion)
      fill_entry(e, cx, cy, static_cast<int>(std::trunc(W)), static_cast<int>(std::trunc(H)));
    d.bit_rate = mpeg1 ? 288000 : 1250000;
    return d;
  }
  // Lower quality spaces the references further apart: q = 75 gives 7 - 4.5 = 2.5, so M = 2, and q
  // = 10 gives 6.4, so M = 6. From q = 84 on the result is below 2 and the movie becomes intra
  // only.
  d.M = gap > 0 ? gap : static_cast<int>(std::trunc(static_cast<float>(6 - q * 0.06 + 1)));
  if (d.M < 2) {
    d.N = d.M = 1;
    fill_entry(d.motion[0], 1, 1, 1, 1);
  } else {
    d.N = 5 * d.M;
    for (MotionEntry &e : d.motion) fill_entry(e, 0, 0, 7, 7);
    int j = d.M - 1, phase = 0;
    // Hands out 100 - q steps, one f_code increment at a time, from the last entry down to entry 0
    // and round again. Each visit takes five steps, four increments and one move. With q = 75 and
    // M = 2 there are 25 steps, or five visits: entry 1 ends with f_codes of 3, entry 0 with 2.
    for (int step = 0; step < 100 - q; ++step) {
      MotionEntry &e = d.motion[static_cast<size_t>(j)];
      switch (phase) {
        case 0: e.f_code[0][0]++; break;
        case 1: e.f_code[1][0]++; break;
        case 2: e.f_code[0][1]++; break;
        case 3: e.f_code[1][1]++; break;
        default: j = j == 0 ? d.M - 1 : j - 1; break;
      }
      phase = phase == 4 ? 0 : phase + 1;
    }
    for (MotionEntry &e : d.motion) {
      for (int dir = 0; dir < 2; ++dir) {
        for (int k = 0; k < 2; ++k) {
          int &f = e.f_code[dir][k];
          // Only the window is limited by the picture size; f keeps its count even above the cap.
          // An f_code that got no step is raised to 1, giving a window of 7. In the example above
          // entry 1 gets windows of 31 and entry 0 of 15.
          int kk = std::min(f, k == 0 ? cx : cy);
          if (kk < 1) kk = f = 1;
          e.search_window[dir][k] = window_limit(kk);
        }
      }
    }
  }
  d.bit_rate = rate_rule(q, mpeg1);
  return d;
}

namespace {

void save_movie(int argc, JIX_VPTR argv[], char *argk) {
  jixmod::Keywords<SaveKw> kw;
  JIX_VPTR plain[1] = {nullptr};
  kw.process(argc, argv, argk, kSaveKw, 1, plain);
  Movie m = find_self(plain[0]);
  // Stored before fill_params runs, because the statistics name is derived from the movie's file
  // name. Without the keyword the name already in the movie is used.
  if (kw.filename_given) {
    JIX_StrDelete(&m.filename(), 1);
    JIX_StrStore(&m.filename(), string_text(kw.filename).c_str());
  }
  ParamSet p = fill_params(m);
  // Kept before the checks too, so the test hook shows the set even when a check refuses it; the
  // second assignment adds the adjustments.
  g_last = p;
  check_params(p);
  // A movie whose size is fixed but that holds no frame has nothing to code.
  if (m.firstframe() < 0) mpeg_error("No frames have been put.");
  adjust_params(p);
  g_last = p;
  std::string name = string_text(m.filename());
  // The movie (and its statistics) are written beside the files they
  // replace and put in their places once whole: a movie that fails to be
  // written leaves the old file as it was.
  jix::ReplacingFile out, stat;
  // Without an output file SAVE fails, while a statistics file that cannot be opened only raises a
  // message and the movie is still coded. A statistics name starting with "-" is never opened.
  if (!out.open_stream(name.c_str())) g_block.fail(kOutputFileCre, name.c_str());
  if (m.statistics() && p.stat_name.compare(0, 1, "-") != 0 && !stat.open_stream(p.stat_name.c_str()))
    g_block.raise(kOutputFileCre, MSG_RET, p.stat_name.c_str());
  encode(p, out.stream(), stat.stream());
  // ferror catches write errors from earlier calls that buffering may have delayed. The old movie
  // is replaced only by commit, after encode() has finished, and EIO stands in when errno holds no
  // reason.
  if (std::ferror(out.stream()) || !out.commit())
    mpeg_error(std::string("write failed: ") + std::strerror(errno ? errno : EIO));
  if (stat.is_open()) stat.commit();
}

}  // namespace

// Frame and packet buffers are vectors whose allocation can throw; this turns std::bad_alloc into
// the module's own error instead of letting it pass to the caller.
void save_method(int argc, JIX_VPTR argv[], char *argk) {
  try {
    save_movie(argc, argv, argk);
  } catch (const std::bad_alloc &) {
    mpeg_error("malloc failed");
  }
}

}  // namespace jixmpeg

// Test hook: the parameter set of the latest SAVE as text, one "name value"
// per line; the motion entries as "motion i fh fv bh bv wfh wfv wbh wbv".
extern "C" JIX_EXPORT int JIX_MpegTestParams(char *buf, int size) {
  const jixmpeg::ParamSet &p = jixmpeg::g_last;
  std::string t;
  char line[256];
  auto add = [&](const char *fmt, auto... v) {
    // One call adds at most 255 characters; anything longer is cut by snprintf.
    std::snprintf(line, sizeof line, fmt, v...);
    t += line;
  };
  add("id_text %s\n", p.id_text.c_str());
  add("frame_template %s\n", p.frame_template.c_str());
  add("stat_name %s\n", p.stat_name.c_str());
  add("n_frames %ld\nfirst_frame %ld\nN %d\nM %d\nmpeg1 %d\n", p.n_frames, p.first_frame, p.N, p.M, p.mpeg1 ? 1 : 0);
  add("size %ld %ld\naspect %d\nframe_rate %d\nbit_rate %.1f\nvbv %d\n", p.horizontal_size, p.vertical_size,
      p.aspect_code, p.frame_rate_code, p.bit_rate, p.vbv_buffer_size);
  add("progressive %d %d\ntop_field_first %d\nqscale %d %d %d\nintra_vlc %d %d %d\naltscan %d %d %d\n",
      p.progressive_sequence, p.progressive_frame, p.top_field_first, p.qscale_type[0], p.qscale_type[1],
      p.qscale_type[2], p.intra_vlc_format[0], p.intra_vlc_format[1], p.intra_vlc_format[2], p.alternate_scan[0],
      p.alternate_scan[1], p.alternate_scan[2]);
  add("display %ld %ld\n", p.display_horizontal, p.display_vertical);
  // Before the first SAVE M is 0, so no motion lines appear.
  for (int i = 0; i < p.M && i < static_cast<int>(p.motion.size()); ++i) {
    const jixmpeg::MotionEntry &e = p.motion[static_cast<size_t>(i)];
    add("motion %d %d %d %d %d %d %d %d %d\n", i, e.f_code[0][0], e.f_code[0][1], e.f_code[1][0], e.f_code[1][1],
        e.search_window[0][0], e.search_window[0][1], e.search_window[1][0], e.search_window[1][1]);
  }
  if (buf && size > 0) JIX_StrBase_strlcpy(buf, t.c_str(), static_cast<size_t>(size));
  // The full length of the text without the terminating null, even if buf was too small or null,
  // so a caller can ask for the size first.
  return static_cast<int>(t.size());
}
