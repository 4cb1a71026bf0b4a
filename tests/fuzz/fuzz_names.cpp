// Font names and accelerator strings, as the FONT and ACCELERATOR keywords of
// widgets take them from programs. The input's first line is a font name:
// it parses into a description or ends in its message, and a description
// printed back as a name (into buffers of several sizes) parses to the same
// description. The rest is an accelerator string, read token by token into
// small buffers and parsed into keys of several buffer sizes; a malformed
// one must end in its message.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dgdevices/fonts/win_fonts.hpp"
#include "fuzz_common.hpp"
#include "runtime/messages/unwind.hpp"
#include "widgets/widgets_accel.hpp"
#include "windows/gui/w_utils.hpp"

namespace {

bool parse(const std::string &name, JIX_WIN_FONT_ATTRS *attrs) {
  try {
    JIX_WinFontNameParse(name.c_str(), attrs);
    return true;
  } catch (const jix::MessageUnwind &) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  jixfuzz::init(true);
  std::string name, accel;
  jixfuzz::split(data, size, '\n', name, accel);

  JIX_WIN_FONT font;
  if (parse(name, &font.attrs)) {
    for (int n : {1, 2, 8, 64, 256}) {
      std::string printed(static_cast<size_t>(n), '\x7f');
      JIX_WinFontToName(&font, printed.data(), n);
      if (printed.find('\0') == std::string::npos) {
        std::fprintf(stderr, "a printed font name of a %d-byte buffer has no end\n", n);
        std::abort();
      }
      if (n == 256) {
        printed.resize(printed.find('\0'));
        JIX_WIN_FONT_ATTRS again;
        if (!parse(printed, &again) || !(again == font.attrs)) {
          std::fprintf(stderr, "the name printed back, \"%s\", does not give the same description\n",
                       printed.c_str());
          std::abort();
        }
      }
    }
  }

  const char *cursor = accel.c_str();
  char token[4];
  for (int i = 0; i < 10000 && JIX_WidgetAccelNextToken(&cursor, token, sizeof token); ++i) {
  }
  for (int n : {1, 2, 16}) {
    std::string key(static_cast<size_t>(n), '\x7f');
    unsigned modifiers = 0;
    try {
      JIX_WidgetParseAccelerator(accel.c_str(), &modifiers, key.data(), n);
    } catch (const jix::MessageUnwind &) {
    }
  }
  return 0;
}
