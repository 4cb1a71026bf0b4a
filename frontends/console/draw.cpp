// Drawing the edited line (see draw.hpp).
#include "draw.hpp"

#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "terminal.hpp"

namespace jix::console {
namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::atomic<uint64_t> g_measured{0};

// The screen position after a character of the given cells written at
// position: a double-width character that would start in the last column
// goes to the next row.
int step(int position, int width, int cells) {
  const int n = std::min(cells, width);
  if (n == 2 && position % width == width - 1) position++;
  return position + n;
}

// The code point of the UTF-8 sequence text[index, end), or -1 when the
// bytes are no well-formed character.
long decode(std::string_view text, size_t index, size_t end) {
  const auto lead = static_cast<unsigned char>(text[index]);
  const size_t n = end - index;
  if (lead < 0x80) return n == 1 ? lead : -1;
  const size_t want = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
  if (want == 0 || n != want) return -1;
  long c = lead & (0x7F >> want);
  for (size_t i = index + 1; i < end; i++) c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  static constexpr long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[want] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  return c;
}

// glibc's character widths of UTF-8, whatever locale the program runs in.
int wide_cells(long c) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  const locale_t before = utf8 ? uselocale(utf8) : nullptr;
  const int w = wcwidth(static_cast<wchar_t>(c));
  if (utf8) uselocale(before);
  return w;
}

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
// A double-width character that would start in the last column is
// preceded by a blank there, so that every terminal leaves that column the
// same.
void put_text(ConsoleState &s, std::string_view text) {
  if (text.empty()) return;
  const int w = s.width;
  size_t from = 0;
  for (size_t i = 0; i < text.size(); i = char_end(text, i)) {
    const int n = std::min(char_cells(text, i), w);
    if (n == 2 && s.screen_position % w == w - 1) {
      emit(s, text.substr(from, i - from));
      emit(s, " ");
      from = i;
      s.screen_position++;
    }
    s.screen_position += n;
  }
  emit(s, text.substr(from));
  s.wrap_pending = s.screen_position % w == 0;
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


size_t char_end(std::string_view text, size_t index) {
  if (index >= text.size()) return text.size();
  do index++;
  while (index < text.size() && continuation(text[index]));
  return index;
}

int char_cells(std::string_view text, size_t index) {
  g_measured.fetch_add(1, std::memory_order_relaxed);
  const long c = decode(text, index, char_end(text, index));
  if (c < 0x20) return 1;
  const int w = wide_cells(c);
  return w < 0 ? 1 : w;
}

uint64_t width_measurements() { return g_measured.load(std::memory_order_relaxed); }

int advance(int position, int width, std::string_view text) {
  for (size_t i = 0; i < text.size(); i = char_end(text, i)) position = step(position, width, char_cells(text, i));
  return position;
}

namespace {

// The start of the character that holds byte index.
size_t char_start(const std::string &text, size_t index) {
  while (index > 0 && continuation(text[index])) index--;
  return index;
}

}  // namespace

size_t previous_char(const std::string &text, size_t index) {
  index = std::min(index, text.size());
  while (index > 0) {
    index = char_start(text, index - 1);
    if (char_cells(text, index) != 0) break;
  }
  return index;
}

size_t next_char(const std::string &text, size_t index) {
  if (index >= text.size()) return text.size();
  index = char_end(text, index);
  while (index < text.size() && char_cells(text, index) == 0) index = char_end(text, index);
  return index;
}

void line_changed(ConsoleState &s, size_t index) { s.positions.valid = std::min(s.positions.valid, index); }

int position_after(ConsoleState &s, size_t index) {
  LinePositions &p = s.positions;
  if (p.after.empty() || p.start != s.line_start || p.width != s.width) {
    // Another prompt or terminal width: every position moves.
    p.after.assign(1, s.line_start);
    p.valid = 0;
    p.start = s.line_start;
    p.width = s.width;
  }
  const std::string &line = s.line;
  index = std::min(index, line.size());
  if (p.after.size() <= line.size()) p.after.resize(line.size() + 1);
  // Measured from the last position that still holds; the bytes inside a
  // character keep the position before it.
  while (p.valid < index) {
    const size_t i = p.valid, end = char_end(line, i);
    const int here = p.after[i];
    std::fill(p.after.begin() + static_cast<std::ptrdiff_t>(i) + 1,
              p.after.begin() + static_cast<std::ptrdiff_t>(end), here);
    p.after[end] = step(here, s.width, char_cells(line, i));
    p.valid = end;
  }
  return p.after[index];
}

int position_of(ConsoleState &s, size_t index) {
  const int p = position_after(s, index);
  const bool pushed = index < s.line.size() && std::min(char_cells(s.line, index), s.width) == 2 &&
                      p % s.width == s.width - 1;
  return pushed ? p + 1 : p;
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

namespace {

// The end of what the screen can show of the line from index on: the rows
// from the change (or the cursor, when it is further on) down to a screen's
// height below, never more. A change at the start of a long line writes
// that much per key, not the whole rest; the rows further down are drawn
// when the cursor goes there (show_cursor) or the line ends (draw_rest).
size_t visible_end(ConsoleState &s, size_t index) {
  const size_t size = s.line.size();
  const int w = std::max(s.width, 1);
  const int from_row = std::max(position_after(s, index), position_of(s, s.cursor)) / w;
  const long long last = (static_cast<long long>(from_row) + std::max(s.height, 1)) * w;
  if (position_after(s, size) < last) return size;
  // The first byte at or past the last row shown starts a character: the
  // bytes inside one keep the position before it.
  size_t low = index, high = size;
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    if (position_after(s, mid) < last)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

void draw_from(ConsoleState &s, size_t index, bool whole) {
  // From the start of the character (a combining mark is drawn with it).
  if (index > 0 && index < s.line.size() && char_cells(s.line, index) == 0) index = previous_char(s.line, index);
  const size_t end = whole ? s.line.size() : visible_end(s, index);
  move_to(s, position_after(s, index));
  put_text(s, std::string_view(s.line).substr(index, end - index));
  // Below a line drawn to its end the screen is cleared; below a part the
  // rows are drawn before anything else can show there.
  if (end == s.line.size()) erase_below(s);
  s.drawn_to = end;
  s.line_end = end == s.line.size() ? s.screen_position : position_after(s, s.line.size());
  move_to(s, position_of(s, s.cursor));
}

}  // namespace

void draw_tail(ConsoleState &s, size_t index) { draw_from(s, index, false); }

void show_cursor(ConsoleState &s) {
  if (s.shown && s.drawn_to < s.line.size() && s.cursor >= s.drawn_to)
    draw_from(s, s.drawn_to, false);
  else
    move_to(s, position_of(s, s.cursor));
}

void draw_rest(ConsoleState &s) {
  if (s.shown && s.drawn_to < s.line.size()) draw_from(s, s.drawn_to, true);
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
  draw_rest(s);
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
      const int n = std::min(char_cells(text, i), width);
      if (n > 0 && (column >= width || (n == 2 && column == width - 1))) column = 0;
      column += n;
    }
  }
  return column;
}

}  // namespace jix::console
