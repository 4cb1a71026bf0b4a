// The editor as the core's read-line callback (see line_input.hpp).
#include "line_input.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "console.hpp"
#include "jix_export.h"
#include "runtime/messages/msg_texts.hpp"
#include "terminal.hpp"

namespace jix::console {
namespace {

bool g_installed = false;
bool g_stderr_terminal = false;

// The core asks for a line: it is read with the prompt the core gives and
// delivered into the core's line record. A cancelled or interrupted line
// is read again at a fresh prompt, and so is a line longer than the core
// takes, refused whole with a word (run cut, it would do something else
// than what was typed). When events wait for managed widgets the answer is
// 2: the core processes them and asks again as a continuation, which goes
// on with what was typed.
int read_line_for_core(int continuation, int) {
  JIX_RLINE_HOST *host = JIX_RlineHost();
  ConsoleState &s = console_state();
  SetConsolePrompt(std::string(host->prompt, static_cast<size_t>(std::max(0, host->prompt_len))));
  const size_t longest = static_cast<size_t>(std::max(0, host->capacity));
  s.max_length = std::string::npos;
  for (;;) {
    const int result = ReadConsoleLine(continuation != 0);
    continuation = 0;
    if (result == kInputEnded) return 0;
    if (result == kEventsWaiting) return 2;  // the core processes events, then reads on
    if (result != kLineRead) continue;
    if (s.line.size() > longest) {
      const size_t length = std::min(s.line.size(), static_cast<size_t>(INT_MAX));
      JIX_Message(JIX_M_LINE_NOTRUN, MSG_INFO, static_cast<int>(length), static_cast<int>(longest));
      continue;
    }
    std::memcpy(host->line, s.line.data(), s.line.size());
    host->line[s.line.size()] = '\0';
    return 1;
  }
}

}  // namespace

bool InstallConsoleLineInput() {
  if (!term_is_terminal(0) || !term_is_terminal(1)) return false;
  SetUpConsole(0, 1);
  SetConsoleHistory(std::make_unique<RecallBufferHistory>());
  JIX_UicbRegRlineFromKbrd(read_line_for_core);
  g_stderr_terminal = term_is_terminal(2);
  g_installed = true;
  return true;
}

bool ConsoleOutputForCore(bool to_stderr, const char *text, int n, bool line_end) {
  if (!g_installed || (to_stderr && !g_stderr_terminal)) return false;
  ConsoleWriteLine(std::string(text, static_cast<size_t>(std::max(0, n))), line_end);
  return true;
}

}  // namespace jix::console
