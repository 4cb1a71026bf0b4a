// The default text slots: the system's one text-layout engine for object
// graphics. A string is converted from UTF-8, cut into runs by the string
// formatter, each run measured in the context's font technology, and the
// runs kept as substrings of a text record whose combined extent the caller
// reads back; each line of a text of several lines is placed within the
// block's width by the alignment.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "dgdevices/fonts/hershey.hpp"
#include "dgdevices/fonts/hershey_format.hpp"
#include "jix_export.h"
#include "ograph/render/ds/ds_text.hpp"
#include "ograph/render/ds/ds_text_font.hpp"

namespace jix::dstext {
namespace {

// Bytes a UTF-8 character with this lead byte holds after it, or -1 when it
// is no lead byte.
int continuation_count(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return 1;
  if (b >= 0xE0 && b <= 0xEF) return 2;
  if (b >= 0xF0 && b <= 0xF4) return 3;
  return -1;
}

bool is_continuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

class VectorFonts final : public FontTech {
 public:
  explicit VectorFonts(int font) : pair_{font, font} {}
  JIX_HERSH_FONT_CB callback() override { return JIX_hersh_FontChangeCB; }
  void *callback_data() override { return &pair_; }
  int16_t row() const override { return 3; }
  void set_font(JIX_DS_TEXT_SUBSTRING *sub) override { sub->font.vector = pair_.current_font; }
  void measure(const char *chars, int len, uint32_t flags, float m[8]) override {
    const bool codes = (flags & JIX_DS_SUB_CODES) != 0;
    if (codes) JIX_hersh_SetCodePage(1);
    JIX_HERSH_EXTENT e{};
    JIX_hersh_StringExtent(pair_.current_font, chars, len, 1, &e);
    if (codes) JIX_hersh_SetCodePage(0);
    const float v[8] = {e.height, e.depth, e.width, e.start, e.xmin, e.xmax, e.top, e.bottom};
    std::copy(v, v + 8, m);
  }

 private:
  JIX_HERSH_FONT_PAIR pair_;
};

// The record and its substrings until the layout hands them out: destroyed
// (through the default DestroyText) when the layout stops on the way.
class PendingText {
 public:
  explicit PendingText(JIX_DS_TEXT_CACHE *rec) : rec_(rec) {}
  ~PendingText() {
    if (rec_) JIX_DSDestroyText(nullptr, rec_, MSG_INFO, nullptr);
  }
  PendingText(const PendingText &) = delete;
  PendingText &operator=(const PendingText &) = delete;
  JIX_DS_TEXT_CACHE *get() const { return rec_; }
  JIX_DS_TEXT_CACHE *release() {
    JIX_DS_TEXT_CACHE *r = rec_;
    rec_ = nullptr;
    return r;
  }

 private:
  JIX_DS_TEXT_CACHE *rec_;
};

// The format state, its copy of the text freed however the layout ends.
struct FormatScope {
  JIX_HERSH_FORMAT_STATE state{};
  FormatScope() = default;
  FormatScope(const FormatScope &) = delete;
  FormatScope &operator=(const FormatScope &) = delete;
  ~FormatScope() { JIX_hersh_FormatFree(&state, "text layout"); }
};

// A substring for a run; characters outside the record's string are copied
// after the substring, in the same allocation.
JIX_DS_TEXT_SUBSTRING *new_substring(const JIX_DS_TEXT_CACHE *rec, const JIX_HERSH_TEXT_RUN &run,
                                     JIX_ERRSTATE *errstate) {
  const int32_t len = run.length > 0 ? run.length : 0;
  const char *begin = rec->string, *end = rec->string + rec->length;
  const bool inside = !run.text || len == 0 || (run.text >= begin && run.text + len <= end);
  const size_t extra = inside ? 0 : static_cast<size_t>(len);
  auto *sub = static_cast<JIX_DS_TEXT_SUBSTRING *>(
      JIX_MemAllocErrstate(sizeof(JIX_DS_TEXT_SUBSTRING) + extra, "substring", MSG_SUPPRESS, errstate));
  if (!sub) return nullptr;
  std::memset(sub, 0, sizeof *sub);
  if (inside) {
    sub->chars = run.text;
  } else {
    char *copy = reinterpret_cast<char *>(sub + 1);
    std::memcpy(copy, run.text, extra);
    sub->chars = copy;
  }
  sub->length = len;
  sub->x = run.x;
  sub->y = run.y;
  sub->scale = run.size;
  sub->flags = run.flags;
  sub->line = run.line;
  sub->start = run.start;
  sub->end = run.end;
  sub->moved = run.moved;
  return sub;
}

// Places every line within the block's width by the alignment.
void align_lines(JIX_DS_TEXT_CACHE *rec) {
  std::map<int32_t, std::pair<float, float>> lines;  // smallest left, largest right
  for (const JIX_DS_TEXT_SUBSTRING *s = rec->substrings; s; s = s->next) {
    auto [it, fresh] = lines.try_emplace(s->line, s->left, s->right);
    if (!fresh) {
      it->second.first = std::min(it->second.first, s->left);
      it->second.second = std::max(it->second.second, s->right);
    }
  }
  const float width = rec->extent[5] - rec->extent[4];
  for (JIX_DS_TEXT_SUBSTRING *s = rec->substrings; s; s = s->next) {
    const auto &[lo, hi] = lines[s->line];
    s->x += static_cast<double>(width - (hi - lo)) * rec->alignment;
  }
}

}  // namespace

std::unique_ptr<FontTech> vector_fonts(JIX_DS_CONTEXT *ctx) {
  return std::make_unique<VectorFonts>(static_cast<int>(ctx->vector_font));
}

}  // namespace jix::dstext

using namespace jix::dstext;

extern "C" {

int JIX_DSConvertUTF8(int pass, const char *string, int formatting, int *length, char *out) {
  const auto *s = reinterpret_cast<const unsigned char *>(string);
  if (pass == 0) {
    const int n = *length;
    int chars = 0, bytes = 0, skipped = 0, bangs = 0;
    for (int i = 0; i < n;) {
      const unsigned char b = s[i];
      if (b < 0x80) {
        if (b == '!' && !formatting) ++bangs;
        ++i;
        continue;
      }
      const int k = continuation_count(b);
      if (k < 0) return 0;
      if (i + k >= n) {  // too close to the end for its continuation bytes
        ++skipped;
        ++i;
        continue;
      }
      for (int j = 1; j <= k; ++j)
        if (!is_continuation(s[i + j])) return 0;
      ++chars;
      bytes += k + 1;
      i += k + 1;
    }
    if (chars == 0) return 0;
    *length = n + 8 * chars - bytes - skipped + bangs;
    return 1;
  }
  const int n = static_cast<int>(std::strlen(string));
  int o = 0;
  for (int i = 0; i < n;) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      out[o++] = static_cast<char>(b);
      if (b == '!' && !formatting) out[o++] = '!';
      ++i;
      continue;
    }
    const int k = continuation_count(b);
    if (k < 0 || i + k >= n) {  // pass 0 let only trailing lead bytes through
      ++i;
      continue;
    }
    uint32_t cp = b & (k == 1 ? 0x1Fu : k == 2 ? 0x0Fu : 0x07u);
    for (int j = 1; j <= k; ++j) cp = (cp << 6) | (s[i + j] & 0x3Fu);
    std::snprintf(out + o, 9, "!Z(%04X)", static_cast<unsigned>(cp & 0xFFFFu));
    o += 8;
    i += k + 1;
  }
  out[o] = '\0';
  *length = o;
  return 1;
}

// CreateText. The kerning flag applies to device fonts.
void *JIX_DSCreateText(JIX_DS_CONTEXT *ctx, const char *string, int formatting, int kerning, const float *alignment,
                       int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  int length = 0, converted = 0;
  if (string) {
    length = static_cast<int>(std::strlen(string));
    converted = JIX_DSConvertUTF8(0, string, formatting, &length, nullptr);
  }
  auto *raw = static_cast<JIX_DS_TEXT_CACHE *>(JIX_MemAllocErrstate(
      sizeof(JIX_DS_TEXT_CACHE) + static_cast<size_t>(length) + 1, "text cache", action, errstate));
  if (!raw) return nullptr;
  std::memset(raw, 0, sizeof *raw);
  raw->string = reinterpret_cast<char *>(raw + 1);
  if (converted) {
    JIX_DSConvertUTF8(1, string, formatting, &length, raw->string);
    formatting = 1;
  } else if (string) {
    std::memcpy(raw->string, string, static_cast<size_t>(length));
  }
  raw->string[length] = '\0';
  raw->length = static_cast<uint32_t>(length);
  raw->alignment = alignment ? alignment[0] : 0.0f;
  raw->alignment2 = alignment ? alignment[1] : 0.0f;
  raw->metric_scale = 1.0f;
  PendingText rec(raw);

  std::unique_ptr<FontTech> tech;
  switch (ctx->text_mode) {
    case 1: tech = vector_fonts(ctx); break;
    case 2:
    case 3:
      // A context without a face reports like a missing TrueType font
      // instead of measuring through a null face.
      tech = ctx->text_mode == 2 ? truetype_fonts(ctx, raw) : device_fonts(ctx, kerning);
      if (!tech) {
        JIX_Message(JIX_M_BAD_FONTSTATUS, MSG_INFO, "TrueType");
        return nullptr;
      }
      break;
    default: JIX_Message(JIX_M_INTERR, MSG_INFO, "Invalid Text Mode"); return nullptr;
  }

  float *e = raw->extent;
  int runs = 0;
  if (length > 0) {
    FormatScope format;
    if (!JIX_hersh_FormatInit(&format.state, raw->string, length, tech->callback_data(), tech->callback(),
                              formatting ? JIX_HERSH_OPT_COMMANDS : 0, 0, MSG_SUPPRESS, errstate)) {
      JIX_MessageThrowErrstate(action, errstate);
      return nullptr;
    }
    JIX_DS_TEXT_SUBSTRING **tail = &raw->substrings;
    int32_t highest = 0;
    float lowest = 0;  // the lowest line position since the highest line began
    JIX_HERSH_TEXT_RUN run{};
    while (JIX_hersh_FormatNext(&format.state, &run, tech->row())) {
      JIX_DS_TEXT_SUBSTRING *sub = new_substring(raw, run, errstate);
      if (!sub) {
        rec.release();
        JIX_DSDestroyText(ctx, raw, MSG_INFO, nullptr);
        JIX_MessageThrowErrstate(action, errstate);
        return nullptr;
      }
      tech->set_font(sub);
      *tail = sub;
      tail = &sub->next;
      float m[8] = {};
      tech->measure(sub->chars, sub->length, sub->flags, m);
      const float s = sub->scale, y = sub->y;
      const double x = sub->x;
      if (sub->line > highest) {
        highest = sub->line;
        lowest = 0;
      }
      lowest = std::min(lowest, s * m[7] + y);
      m[7] -= static_cast<float>(sub->line);
      m[6] -= static_cast<float>(sub->line);
      sub->left = static_cast<float>(s * m[4] + x);
      sub->right = static_cast<float>(s * m[5] + x);
      if (runs == 0) {
        e[0] = s * m[0] + y;
        e[1] = std::min(s * m[1] + y, 0.0f);
        e[2] = s * m[2];
        e[3] = s * m[3];
        e[4] = s * m[4];
        e[5] = s * m[5];
        e[7] = s * m[7] + y;
        e[6] = s * m[6] + y;
      } else {
        e[0] = std::max(e[0], s * m[0] + y);
        e[1] = std::min(e[1], s * m[1] + y);
        e[2] = std::max(e[2], static_cast<float>(s * m[2] + x));
        e[4] = std::min(e[4], static_cast<float>(s * m[4] + x));
        e[5] = std::max(e[5], static_cast<float>(s * m[5] + x));
        e[7] = std::min(e[7], s * m[7] + y);
        e[6] = std::max(e[6], s * m[6] + y);
      }
      format.state.x = s * m[2] + x;
      ++runs;
    }
    if (highest > 0) {
      const float old_lowest = e[7];
      e[7] = lowest;
      e[6] = e[6] - old_lowest + lowest;
      align_lines(raw);
    }
  }
  if (runs == 0) tech->measure("", 0, 0, e);
  return rec.release();
}

int JIX_DSDestroyText(JIX_DS_CONTEXT *ctx, void *text, int action, JIX_ERRSTATE *errstate) {
  auto *rec = static_cast<JIX_DS_TEXT_CACHE *>(text);
  if (!rec) return 1;
  for (JIX_DS_TEXT_SUBSTRING *s = rec->substrings; s;) {
    JIX_DS_TEXT_SUBSTRING *next = s->next;
    JIX_MemFreeErrstate(s, "substring", action, errstate);
    s = next;
  }
  rec->substrings = nullptr;
  if (rec->device_polygon && ctx && ctx->table) {
    ctx->table->DestroyPolygon(ctx, rec->device_polygon, action, errstate);
    if (rec->device_texture) ctx->table->DestroyTexture(ctx, rec->device_texture, action, errstate);
  }
  if (rec->layout) JIX_MemFreeErrstate(rec->layout, "Text layout", action, errstate);
  return JIX_MemFreeErrstate(rec, "text cache struct", action, errstate);
}

void JIX_DSGetTextDimensions(JIX_DS_CONTEXT *, void *text, float *extent) {
  const auto *rec = static_cast<const JIX_DS_TEXT_CACHE *>(text);
  if (!extent) return;
  if (rec)
    std::memcpy(extent, rec->extent, sizeof rec->extent);
  else
    std::memset(extent, 0, sizeof(float) * 8);
}

// SetFont. The device-font flag asks for a FreeType face: without one the
// text mode becomes 3 with no face and the answer is 0.
int JIX_DSSetFont(JIX_DS_CONTEXT *ctx, const char *name, int vector_font, int device_font) {
  if (vector_font > 0) {
    ctx->text_mode = 1;
    ctx->vector_font = vector_font;
  } else if (device_font) {
    ctx->text_mode = 3;
    ctx->vector_font = 0;
    ctx->device_font = JIX_FTIsOpen() ? JIX_FTOpenFace(name) : nullptr;
    if (!ctx->device_font) return 0;
    if (ctx->font_size > 0) JIX_FTSetCharSize(ctx->device_font, ctx->font_size, 0, 0);
  } else {
    if (!truetype_set_font(ctx, name)) return 0;
    ctx->text_mode = 2;
    ctx->vector_font = 0;
  }
  ctx->font_name_hash = JIX_DSNameHash(name);
  ctx->font_name = const_cast<char *>(name);
  return 1;
}

int JIX_DSSetFontSize(JIX_DS_CONTEXT *ctx, float size) {
  if (ctx->text_mode == 2) truetype_set_size(ctx, size);
  if (ctx->text_mode == 3 && ctx->device_font && size > 0) JIX_FTSetCharSize(ctx->device_font, size, 0, 0);
  ctx->font_size = size;
  return 1;
}

void *JIX_DSGetFontNames(JIX_DS_CONTEXT *, const char *pattern) { return truetype_font_names(pattern); }

}  // extern "C"
