// Text with embedded formatting commands, as XYOUTS and the plot titles take
// it from programs: the input is drawn in vector fonts on a small Z-device
// picture with several sizes, orientations, alignments and text planes, and
// stripped of its commands into a buffer just large enough. A bad command
// must end in its message.
#include <vector>

#include "dgdevices/fonts/hershey_format.hpp"
#include "fuzz_common.hpp"
#include "runtime/messages/unwind.hpp"

namespace {

const char *const kStatements[] = {
    "xyouts, 0.1, 0.5, fuzz_t, /normal, font=-1, width=w",
    "xyouts, 0.9, 0.2, fuzz_t, /normal, font=-1, orientation=33, alignment=0.5, charsize=0.7",
    "xyouts, [0.1, 0.4], [0.5, 0.6], [fuzz_t, fuzz_t + '!C' + fuzz_t], /normal, font=-1, alignment=1, "
    "charsize=3",
    "xyouts, 0.5, 0.5, fuzz_t, /normal, font=-1, text_axes=4, z=0.3, /t3d",
    "xyouts, 0.5, 0.5, fuzz_t, /normal, font=0",
    "xyouts, 0.5, 0.5, fuzz_t, /normal, font=1",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = false;
  jixfuzz::init(true);
  if (!ready) {
    jixfuzz::run("set_plot, 'z' & device, set_resolution=[96, 64] & erase");
    ready = true;
  }
  std::string text, rest;
  jixfuzz::split(data, size, '\0', text, rest);
  jixfuzz::set_string("FUZZ_T", text);
  for (const char *s : kStatements) jixfuzz::run_bounded(s, 200);
  // Stripping into a buffer of exactly the text's length and two more: it
  // fits, or the message says it does not.
  std::vector<char> out(text.size() + 2);
  try {
    JIX_hersh_StripCommands(text.c_str(), out.data(), static_cast<int>(out.size()));
  } catch (const jix::MessageUnwind &) {
  }
  return 0;
}
