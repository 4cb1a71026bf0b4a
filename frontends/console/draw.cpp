// Drawing the edited line (see draw.hpp).
#include "draw.hpp"

#include <algorithm>
#include <string>

#include "terminal.hpp"

namespace jix::console {
namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

void emit(ConsoleState &s, std::string_view text) {
  if (s.console_fd >= 0) s.drawing.append(text);
}

void emit_move(ConsoleState &s, int n, char direction) {
  if (n > 0) emit(s, "\033[" + std::to_string(n) + direction);
}

}  // namespace

// Writes text at the cursor. A text that ends in the last column leaves the
// terminal's cursor there, waiting to wrap with the next character; the
// screen position is already at the start of the next row.
void put_text(ConsoleState &s, std::string_view text) {
  if (text.empty()) return;
  emit(s, text);
  s.screen_position += cells(text);
  s.wrap_pending = s.screen_position % s.width == 0;
}

// Ends a wait to wrap: the cursor goes where the screen position says. (An
// erase in that state would take the row's last character with it.)
void settle_wrap(ConsoleState &s) {
  if (!s.wrap_pending) return;
  emit(s, "\r\n");
  s.wrap_pending = false;
}

void erase_below(ConsoleState &s) {
  settle_wrap(s);
  emit(s, "\033[J");
}


int cells(std::string_view text) {
  int n = 0;
  for (char c : text)
    if (!continuation(c)) n++;
  return n;
}

size_t previous_char(const std::string &text, size_t index) {
  if (index == 0) return 0;
  do index--;
  while (index > 0 && continuation(text[index]));
  return index;
}

size_t next_char(const std::string &text, size_t index) {
  if (index >= text.size()) return text.size();
  do index++;
  while (index < text.size() && continuation(text[index]));
  return index;
}

int position_of(const ConsoleState &s, size_t index) {
  return s.line_start + cells(std::string_view(s.line).substr(0, index));
}

void refresh_size(ConsoleState &s) {
  int width = 0, height = 0;
  const int fd = s.console_fd >= 0 ? s.console_fd : s.input_fd;
  if (term_size(fd, width, height)) {
    s.width = width;
    s.height = height;
  }
}

void move_to(ConsoleState &s, int position) {
  // Text written next continues where the screen position is, even from
  // a wait to wrap.
  if (position == s.screen_position) return;
  settle_wrap(s);
  const int w = s.width;
  const int row = position / w, column = position % w;
  const int here_row = s.screen_position / w, here_column = s.screen_position % w;
  emit_move(s, here_row - row, 'A');
  emit_move(s, row - here_row, 'B');
  // Relative moves only: when the prompt began elsewhere than the state
  // thinks (text written past the console's output), the line is still
  // drawn together.
  if (column > here_column)
    emit_move(s, column - here_column, 'C');
  else
    emit_move(s, here_column - column, 'D');
  s.screen_position = position;
}

void draw_tail(ConsoleState &s, size_t index) {
  move_to(s, position_of(s, index));
  put_text(s, std::string_view(s.line).substr(index));
  erase_below(s);
  s.line_end = s.screen_position;
  move_to(s, position_of(s, s.cursor));
}

void draw_all(ConsoleState &s) {
  move_to(s, s.prompt_column);
  erase_below(s);
  put_text(s, s.prompt);
  s.line_start = s.screen_position;
  s.shown = true;
  draw_tail(s, 0);
}

void hide(ConsoleState &s) {
  move_to(s, s.prompt_column);
  erase_below(s);
  s.shown = false;
}

void end_row(ConsoleState &s) {
  // Text that ended in the last column has ended its row: the line end is
  // at the start of the next one.
  const bool ended = s.line_end % s.width == 0 && s.line_end > s.prompt_column;
  move_to(s, s.line_end);
  settle_wrap(s);
  if (!ended) emit(s, "\r\n");
  s.screen_position = 0;
  s.prompt_column = s.line_start = s.line_end = 0;
}

void flush(ConsoleState &s) {
  if (s.drawing.empty()) return;
  if (s.console_fd >= 0) term_write(s.console_fd, s.drawing);
  s.drawing.clear();
}

int column_after(int column, int width, std::string_view text) {
  for (size_t i = 0; i < text.size(); i++) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      column = 0;
    } else if (c == '\t') {
      column = std::min(width, (column / 8 + 1) * 8);
    } else if (c == '\b') {
      column = column > 0 ? column - 1 : 0;
    } else if (c == '\033') {
      // A sequence of the program's own: taken to move nothing.
      if (i + 1 < text.size() && text[i + 1] == '[') {
        i += 2;
        while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E)) i++;
      }
    } else if (static_cast<unsigned char>(c) >= 32 && !continuation(c)) {
      if (column >= width) column = 0;
      column++;
    }
  }
  return column;
}

}  // namespace jix::console
