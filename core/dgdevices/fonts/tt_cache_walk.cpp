// The byte classes that walk multibyte strings for the TrueType engine.
// Code page 0 follows the locale's character set (nl_langinfo(CODESET)): in
// a UTF-8 locale the bytes 0xC2 to 0xF4 lead a whole UTF-8 sequence, which
// walks as its code point, and the other bytes from 0x80 up walk as
// themselves; other locales convert their bytes with mbrtowc.
#include <langinfo.h>

#include <cstring>
#include <cwchar>

#include "dgdevices/fonts/tt_cache.hpp"

namespace jix {
namespace {

// 0: the byte is the character; 1: it leads a multibyte character; 2: it
// starts a 4-byte code in the machine's byte order; 3: one byte converted
// through the locale.
unsigned char g_class[256] = {};
int g_code_page = -1;
bool g_utf8 = false;

bool locale_is_utf8() {
  const char *set = nl_langinfo(CODESET);
  return set && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
}

void build_locale_classes() {
  g_utf8 = locale_is_utf8();
  for (int b = 0; b < 256; ++b) {
    if (b < 128) {
      g_class[b] = 0;
    } else if (g_utf8) {
      g_class[b] = (b >= 0xC2 && b <= 0xF4) ? 1 : 3;
    } else {
      std::mbstate_t st{};
      const char c = static_cast<char>(b);
      g_class[b] = std::mbrtowc(nullptr, &c, 1, &st) == static_cast<size_t>(-2) ? 1 : 3;
    }
  }
}

}  // namespace

int tt_byte_class(unsigned char b) { return g_class[b]; }
int tt_code_page() { return g_code_page; }

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_tt_SetCodePage(JIX_TT_FONT_CONTEXT *, int code_page) {
  if (code_page == g_code_page) return code_page;
  switch (code_page) {
    case -1: std::memset(g_class, 0, sizeof g_class); break;
    case 0: build_locale_classes(); break;
    case 1: std::memset(g_class, 2, sizeof g_class); break;
    default: return code_page;
  }
  g_code_page = code_page;
  return code_page;
}

int JIX_tt_WalkString(JIX_TT_FONT_CONTEXT *, const char *string, int length, int *position) {
  const auto end = [position] {
    *position = -1;
    return -1;
  };
  const int p = *position;
  if (!string || p < 0 || p >= length) return end();
  const auto b = static_cast<unsigned char>(string[p]);
  switch (g_class[b]) {
    case 1: {
      if (length - p < 2) return end();
      std::mbstate_t st{};
      wchar_t wc = 0;
      const size_t used = std::mbrtowc(&wc, string + p, static_cast<size_t>(length - p), &st);
      if (used == static_cast<size_t>(-2)) return end();  // cut off by the end
      if (used == static_cast<size_t>(-1) || used == 0) {
        *position = p + 1;  // no character of the locale: one byte, code 0
        return 0;
      }
      *position = p + static_cast<int>(used);
      return static_cast<int>(wc);
    }
    case 2: {
      if (length - p < 4) return end();
      int32_t v;
      std::memcpy(&v, string + p, 4);
      *position = p + 4;
      return v;
    }
    case 3: {
      *position = p + 1;
      if (g_utf8) return b;
      std::mbstate_t st{};
      wchar_t wc = 0;
      const size_t used = std::mbrtowc(&wc, string + p, 1, &st);
      return (used == 1 && wc) ? static_cast<int>(wc) : b;
    }
    default: *position = p + 1; return b;
  }
}

}  // extern "C"
