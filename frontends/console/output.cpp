// Console set-up, output and single keys (see console.hpp).
#include <cstdarg>
#include <cstdio>
#include <string>

#include "console.hpp"
#include "draw.hpp"
#include "terminal.hpp"

namespace jix::console {
namespace {

// Standard output, after what the program's own stream holds.
void write_stdout(const std::string &text) {
  std::fflush(stdout);
  term_write(console_state().output_fd, text);
}

}  // namespace

ConsoleState &console_state() {
  static ConsoleState state;
  return state;
}

void SetUpConsole(int input_fd, int output_fd) {
  ConsoleState &s = console_state();
  std::lock_guard<std::recursive_mutex> lock(s.lock);
  s.input_fd = input_fd;
  s.output_fd = output_fd;
  s.input_redirected = !term_is_terminal(input_fd);
  s.output_redirected = !term_is_terminal(output_fd);
  s.piped = s.input_redirected && s.output_redirected;
  if (s.own_console_fd) term_close(s.console_fd);
  s.own_console_fd = false;
  s.console_fd = s.output_redirected ? -1 : output_fd;
  if (s.output_redirected && !s.input_redirected) {
    // Keys typed at the terminal are drawn there, not into the redirected
    // output. With both redirected nothing is drawn.
    s.console_fd = term_open_controlling();
    s.own_console_fd = s.console_fd >= 0;
  }
  refresh_size(s);
}

void ConsoleWriteLine(const std::string &text, bool line_end) {
  ConsoleState &s = console_state();
  std::lock_guard<std::recursive_mutex> lock(s.lock);
  if (s.piped) {
    write_stdout(line_end ? text + "\n" : text);
    return;
  }
  // Text printed while a line is edited goes where the prompt was; the
  // prompt and the line follow it.
  const bool redraw = s.line_input_active && s.shown;
  if (redraw) hide(s);
  flush(s);
  std::fflush(stdout);
  if (s.console_fd >= 0) {
    term_write(s.console_fd, text);
    if (line_end) term_write(s.console_fd, "\n", 1);
  }
  s.output_column = line_end ? 0 : column_after(s.output_column, s.width, text);
  if (redraw) {
    if (s.output_column >= s.width) {
      s.drawing += "\r\n";
      s.output_column = 0;
    }
    s.prompt_column = s.screen_position = s.output_column;
    draw_all(s);
    flush(s);
  }
}

void PrintLine(const std::string &text) {
  if (console_state().output_redirected)
    write_stdout(text + "\n");
  else
    ConsoleWriteLine(text, true);
}

void PrintLineFormatted(const char *format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  PrintLine(buffer);
}

void PrintText(const std::string &text) {
  if (text.empty()) return;
  if (console_state().output_redirected)
    write_stdout(text);
  else
    ConsoleWriteLine(text, false);
}

void ConsoleSize(int &width, int &height) {
  ConsoleState &s = console_state();
  std::lock_guard<std::recursive_mutex> lock(s.lock);
  refresh_size(s);
  width = s.width;
  height = s.height;
}

void ClearConsoleScreen() {
  ConsoleState &s = console_state();
  std::lock_guard<std::recursive_mutex> lock(s.lock);
  s.drawing += "\033[H\033[2J";
  s.output_column = 0;
  s.prompt_column = s.screen_position = 0;
  s.wrap_pending = false;
  if (s.line_input_active && s.shown) draw_all(s);
  flush(s);
}

std::string ReadConsoleKey(bool wait) {
  ConsoleState &s = console_state();
  s.cancelled = false;
  s.interrupted = false;
  RawMode raw(s.input_fd);
  if (wait && !s.input_redirected) {
    // What was typed before the request is not its answer.
    char dropped[256];
    while (term_wait(s.input_fd, 0) == WaitResult::kInput && term_read(s.input_fd, dropped, sizeof dropped) > 0) {
    }
  }
  WaitResult r;
  do r = term_wait(s.input_fd, wait ? -1 : 0);
  while (r == WaitResult::kWoken && wait);
  char c = 0;
  if (r != WaitResult::kInput || term_read(s.input_fd, &c, 1) != 1) return std::string();
  return std::string(1, c);
}

}  // namespace jix::console
