// Terminal input to the console line editor: the bytes are read as keys
// (characters, control keys, escape sequences of every form the editor
// knows, UTF-8 sequences whole or broken) until the input ends, with the
// key definitions of a started core behind them, including some that
// DEFINE_KEY changed. Each key's text must be whole UTF-8 from the input.
#include <cstdlib>
#include <string>

#include "fuzz_common.hpp"
#include "keys.hpp"

namespace {

using namespace jix::console;

// The input as the terminal's bytes; a zero byte stands for a wait that
// ran out, as when a lone Escape is typed.
class Bytes : public ByteSource {
 public:
  Bytes(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  int next(int) override {
    if (!pushed_.empty()) {
      int b = pushed_.back();
      pushed_.pop_back();
      return b;
    }
    if (at_ >= size_) return kEnd;
    const uint8_t b = data_[at_++];
    return b == 0 ? kNone : b;
  }
  void unread(int byte) override { pushed_.push_back(byte); }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
  std::string pushed_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool defined = [] {
    jixfuzz::init(false);
    jixfuzz::run("define_key, 'F2', 'print, 42', /terminate");
    jixfuzz::run("define_key, 'UP', /match_previous");
    return true;
  }();
  (void)defined;
  Bytes in(data, size);
  // Every read takes at least one byte, so this ends.
  for (size_t keys = 0; keys <= size + 1; ++keys) {
    Key k = read_key(in);
    if (k.action == kActEndOfInput) break;
    if (k.action == kActTyped && k.text.empty()) std::abort();
  }
  std::string sequence(reinterpret_cast<const char *>(data), size);
  (void)key_for_sequence("\x1b" + sequence);
  return 0;
}
