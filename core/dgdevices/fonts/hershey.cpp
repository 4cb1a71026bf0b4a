// Vector fonts. All of them live in one distribution file, hersh1.chr; one
// font at a time is read into fixed buffers. The file (every integer
// big-endian):
//   index    40 entries {int32 offset of the font record or -1, uint32 size:
//            bit 31 a 224-glyph font (codes 32-255), else 96 glyphs (codes
//            32-127); bits 0-27 the byte length of the stroke area}
//   record   the glyph table, one entry {uint8 word count, uint8 advance,
//            uint16 first word} per glyph, then the stroke area
//   strokes  16-bit words: an optional header {scale word s (coordinates
//            times s * 0.002), origin word b (subtracted from x and y)},
//            present when bit 14 of the first word is clear; then stroke
//            words, bit 14 set a move, clear a draw, x in bits 13-7 and y in
//            bits 6-0, each 7-bit two's complement.
#include "dgdevices/fonts/hershey.hpp"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

#include "files/streams/sfile.hpp"
#include "host/os.hpp"

namespace jix {
namespace {

constexpr int kFonts = 40;
constexpr int kFallbackFont = 3;
constexpr int kIndexBytes = 8 * kFonts;
constexpr int kWideGlyphs = 224;
constexpr int kNarrowGlyphs = 96;
constexpr int kStrokeBytes = 8562;
constexpr uint32_t kWideBit = 0x80000000u;
constexpr uint32_t kLengthMask = 0x0FFFFFFFu;
constexpr int kMoveBit = 0x4000;
constexpr int32_t kAbsent = -1;    // in the file
constexpr int32_t kReported = -2;  // absent, and said so once

struct IndexEntry {
  int32_t offset;
  uint32_t size;
};

struct FontState {
  JIX_SFILE *stream = nullptr;
  IndexEntry index[kFonts]{};
  int loaded = 0;
  bool wide = false;
  unsigned char glyphs[4 * kWideGlyphs]{};
  unsigned char strokes[kStrokeBytes]{};
  int stroke_words = 0;  // words of the stroke area actually read
  int cursor = 0;        // next stroke word of the glyph being read
  int cursor_end = 0;
  int origin = 0;
  unsigned char code_table[256]{};  // 0 single byte, 1 multibyte lead, 2 32-bit code
  int code_page = -1;
  int text_font = 0;
  int text_active = 0;
};

FontState g;

uint32_t be32(const unsigned char *p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
int16_t be16s(const unsigned char *p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }
unsigned be16(const unsigned char *p) { return static_cast<unsigned>((p[0] << 8) | p[1]); }

// A 7-bit two's-complement field.
int seven_bits(int v) { return (v & 0x40) ? (v & 0x7F) - 128 : (v & 0x7F); }

}  // namespace

std::string resource_file_path(const char *file, const char *ext, int n_subdirs, const char *const *subdirs) {
  char path[JIX_FILEPATH_MAX + 1];
  const char *dist = JIX_PrefValueJIX_DIR();
  if (dist && *dist) {
    JIX_FilePathFromDist(0, path, file, ext, n_subdirs, subdirs);
    return path;
  }
  std::string root = os_exe_path();
  for (int up = 0; up < 2; ++up) {
    size_t slash = root.find_last_of('/');
    root.erase(slash == std::string::npos ? 0 : slash);
  }
  JIX_FilePathFromRoot(0, path, root.empty() ? "." : root.c_str(), file, ext, n_subdirs, subdirs);
  return path;
}

namespace {

std::string font_file_path() {
  static const char *const kSubdirs[] = {"resource", "fonts"};
  return resource_file_path("hersh1", "chr", 2, kSubdirs);
}

// Reads up to n bytes at the stream's position: what the file holds of them,
// the end of the file being no error (a short file loads as far as it goes).
JIX_MEMINT read_bytes(JIX_SFILE *s, void *buf, JIX_MEMINT n, JIX_FILEINT at) {
  JIX_SFILE_STAT st{};
  JIX_SFileStat(s, &st, MSG_LONGJMP, nullptr);
  JIX_FILEINT avail = st.size > at ? st.size - at : 0;
  if (n > avail) n = static_cast<JIX_MEMINT>(avail);
  return n > 0 ? JIX_SFileRead(buf, 1, n, s, MSG_LONGJMP, nullptr) : 0;
}

struct StreamCloser {
  JIX_SFILE *stream;
  ~StreamCloser() {
    if (stream) JIX_SFileClose(stream, 1, nullptr, MSG_RET, nullptr);
  }
};

// Opens the file and reads its index; entries a short file lacks are absent.
void open_font_file() {
  std::string path = font_file_path();
  StreamCloser file{JIX_SFileOpen(-100, path.c_str(), JIX_FILE_ACCESS_R, 0, 0, 0, nullptr, MSG_LONGJMP, nullptr)};
  unsigned char raw[kIndexBytes] = {};
  JIX_MEMINT entries = read_bytes(file.stream, raw, kIndexBytes, 0) / 8;
  for (int n = 0; n < kFonts; ++n) {
    g.index[n].offset = n < entries ? static_cast<int32_t>(be32(raw + 8 * n)) : kAbsent;
    g.index[n].size = n < entries ? be32(raw + 8 * n + 4) : 0;
  }
  g.stream = file.stream;
  file.stream = nullptr;
}

// The font to load in place of `font`: itself, or the fallback when the file
// lacks it (said once per font); -1 when the fallback is absent as well.
int present_font(int font) {
  for (;;) {
    IndexEntry &e = g.index[font];
    if (e.offset == kAbsent) {
      JIX_Message(JIX_M_ILLGL_FONT, MSG_RET, font);
      e.offset = kReported;
    }
    if (e.offset >= 0) return font;
    if (font == kFallbackFont) return -1;
    font = kFallbackFont;
  }
}

void clear_font() {
  std::memset(g.glyphs, 0, sizeof g.glyphs);
  std::memset(g.strokes, 0, sizeof g.strokes);
  g.stroke_words = 0;
  g.cursor = g.cursor_end = 0;
  g.origin = 0;
}

}  // namespace

int hersh_text_font() { return g.text_font; }
void hersh_set_text_font(int font) { g.text_font = font; }
int hersh_loaded_font() { return g.loaded; }

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_hersh_LoadFont(int font) {
  if (font < kFallbackFont || font >= kFonts) font = kFallbackFont;
  if (font == g.loaded) return font;
  if (!g.stream) open_font_file();
  int present = present_font(font);
  if (present < 0) {
    // Without the fallback font there is nothing to draw: every glyph is
    // blank.
    clear_font();
    g.wide = false;
    g.loaded = kFallbackFont;
    return kFallbackFont;
  }
  font = present;
  if (font == g.loaded) return font;
  const IndexEntry &e = g.index[font];
  // Until every read has succeeded, no font is loaded.
  g.loaded = 0;
  clear_font();
  g.wide = (e.size & kWideBit) != 0;
  JIX_SFileSeek(g.stream, e.offset, 0, MSG_LONGJMP, nullptr);
  const JIX_MEMINT table_bytes = 4 * (g.wide ? kWideGlyphs : kNarrowGlyphs);
  read_bytes(g.stream, g.glyphs, table_bytes, e.offset);
  JIX_MEMINT n = e.size & kLengthMask;
  if (n > kStrokeBytes) {
    JIX_Message(JIX_M_INTERR, MSG_INFO, "Font file vectors larger than buffer");
    n = kStrokeBytes;
  }
  JIX_MEMINT got = read_bytes(g.stream, g.strokes, n, JIX_FILEINT{e.offset} + table_bytes);
  g.stroke_words = static_cast<int>(got / 2);
  g.loaded = font;
  return font;
}

int JIX_hersh_GetGlyph(int code, int *a, int *b, float *scale) {
  if (code == 0) {
    if (g.cursor >= g.cursor_end) {  // read past the glyph: a move to the origin
      *a = *b = 0;
      return 1;
    }
    unsigned w = be16(g.strokes + 2 * g.cursor++);
    *a = seven_bits(static_cast<int>(w >> 7)) - g.origin;
    *b = seven_bits(static_cast<int>(w)) - g.origin;
    return (w & kMoveBit) ? 1 : 0;
  }
  // Codes beyond one byte have no glyph: they draw as the space.
  int index = code < 0 || code > 0xFF ? 0 : (code & (g.wide ? 0xFF : 0x7F)) - 32;
  if (index < 0) index = 0;
  const unsigned char *entry = g.glyphs + 4 * index;
  int count = entry[0];
  int start = static_cast<int>(be16(entry + 2));
  *a = entry[1];
  *scale = 1.0f;
  g.origin = 0;
  g.cursor = g.cursor_end = start;
  // A glyph that runs past the strokes read is drawn blank.
  if (count == 0 || start + count > g.stroke_words) return 0;
  int16_t first = be16s(g.strokes + 2 * start);
  if (!(first & kMoveBit)) {
    if (count < 2) return 0;
    *scale = static_cast<float>(first * 0.002);
    g.origin = be16s(g.strokes + 2 * start + 2);
    g.cursor = start + 2;
    count -= 2;
  }
  g.cursor_end = g.cursor + count;
  return count;
}

int JIX_hersh_SetCodePage(int page) {
  if (page == g.code_page) return page;
  switch (page) {
    case -1: std::memset(g.code_table, 0, sizeof g.code_table); break;
    case 0:
      // A byte that begins a longer character of the locale's encoding.
      for (int i = 0; i < 256; ++i) {
        std::mbstate_t st{};
        char c = static_cast<char>(i);
        g.code_table[i] = std::mbrtowc(nullptr, &c, 1, &st) == static_cast<size_t>(-2) ? 1 : 0;
      }
      break;
    case 1: std::memset(g.code_table, 2, sizeof g.code_table); break;
    default: break;
  }
  g.code_page = page;
  return page;
}

int JIX_hersh_WalkString(const char *text, int len, int *pos) {
  const auto end = [pos] {
    *pos = -1;
    return -1;
  };
  int p = *pos;
  if (p < 0 || p >= len || !text) return end();
  auto b = static_cast<unsigned char>(text[p]);
  switch (g.code_table[b]) {
    case 1: {
      if (p + 1 >= len) return end();
      std::mbstate_t st{};
      wchar_t wc = 0;
      size_t used = std::mbrtowc(&wc, text + p, static_cast<size_t>(len - p), &st);
      if (used == static_cast<size_t>(-2)) return end();  // cut off by the end
      if (used == static_cast<size_t>(-1) || used == 0) {
        *pos = p + 1;  // not a character: one byte, code 0
        return 0;
      }
      *pos = p + static_cast<int>(used);
      return static_cast<int>(wc);
    }
    case 2: {
      if (len - p < 4) return end();
      int32_t v;
      std::memcpy(&v, text + p, 4);
      *pos = p + 4;
      return v;
    }
    default: *pos = p + 1; return b;
  }
}

int JIX_hersh_GetMSize(int16_t group) { return group == 0 ? 19 : group == 1 ? 24 : 0; }

void JIX_hersh_ResetCodePage(void) { JIX_hersh_SetCodePage(0); }

void JIX_hersh_StringExtent(int font, const char *text, int len, int16_t group, JIX_HERSH_EXTENT *extent) {
  JIX_hersh_LoadFont(font);
  int m = JIX_hersh_GetMSize(group);
  float k = m ? 1.0f / static_cast<float>(m) : 0.0f;
  bool empty = len == 0;
  if (empty) {
    text = "W";
    len = 1;
  }
  double xsum = 0, xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  bool first = true;
  int pos = 0;
  for (int code; (code = JIX_hersh_WalkString(text, len, &pos)) >= 0;) {
    if (code == 0) continue;  // no character: nothing to start
    int w = 0, unused = 0;
    float s = 1.0f;
    int n = JIX_hersh_GetGlyph(code, &w, &unused, &s);
    double advance = w * static_cast<double>(s);
    bool blank = n == 0;
    if (blank) {
      // A blank takes its height from "W"; horizontally it spans its
      // advance from the start of the string.
      int wl = 0;
      n = JIX_hersh_GetGlyph('W', &wl, &unused, &s);
      double right = xsum + advance;
      if (first) {
        xmin = std::min(0.0, right);
        xmax = std::max(0.0, right);
      } else {
        xmin = std::min({xmin, 0.0, right});
        xmax = std::max({xmax, 0.0, right});
      }
    }
    for (int i = 0; i < n; ++i) {
      int x = 0, y = 0;
      JIX_hersh_GetGlyph(0, &x, &y, nullptr);
      double vx = xsum + x * static_cast<double>(s), vy = y * static_cast<double>(s);
      if (first) {
        if (!blank) xmin = xmax = vx;
        ymin = ymax = vy;
        first = false;
        continue;
      }
      if (!blank) {
        xmin = std::min(xmin, vx);
        xmax = std::max(xmax, vx);
      }
      ymin = std::min(ymin, vy);
      ymax = std::max(ymax, vy);
    }
    if (blank && first) first = false;
    xsum += advance;
  }
  float height = static_cast<float>(ymax) * k;
  extent->height = height < 1.0f ? 1.0f : height;
  extent->depth = ymin < 0 ? static_cast<float>(ymin) * k : 0.0f;
  if (empty) {
    extent->width = extent->start = extent->xmin = extent->xmax = extent->top = extent->bottom = 0;
    return;
  }
  extent->width = static_cast<float>(xsum) * k;
  extent->start = 0;
  extent->xmin = static_cast<float>(xmin) * k;
  extent->xmax = static_cast<float>(xmax) * k;
  extent->top = static_cast<float>(ymax) * k;
  extent->bottom = static_cast<float>(ymin) * k;
}

void JIX_hersh_SetTextActive(int active) { g.text_active = active; }
int JIX_hersh_TextActive(void) { return g.text_active; }

}  // extern "C"
