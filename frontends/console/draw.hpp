// Drawing the prompt and the line being edited with ANSI/VT100 sequences.
// Every call works on the console state with its lock held; what it draws
// collects in the state's drawing buffer until flush().
#pragma once

#include <cstdint>
#include <string_view>

#include "console.hpp"

namespace jix::console {

// Cells the character that starts at byte index of text takes on the
// terminal, as glibc's wcwidth counts them in UTF-8: 2 for a double-width
// character (CJK, most emoji), 0 for a combining mark, 1 for the others
// (bytes that are no UTF-8 character and control characters included).
int char_cells(std::string_view text, size_t index);
// Byte index of the character after the one at index.
size_t char_end(std::string_view text, size_t index);

// The screen position after text written from position on a terminal of
// the given width: a double-width character that would start in the last
// column goes to the next row, that column staying blank.
int advance(int position, int width, std::string_view text);

// Byte index of the character before / after the one at index in text. A
// character and the combining marks that follow it are passed over
// together, so that the cursor never stands inside one.
size_t previous_char(const std::string &text, size_t index);
size_t next_char(const std::string &text, size_t index);

// Screen position just after the line's text before byte index (where
// writing the rest of the line starts). The positions are kept in the
// state's LinePositions: a character is measured once after each change
// before it, not at every key.
int position_after(ConsoleState &s, size_t index);
// Screen position of the character at byte index of the line: the cursor
// stands there (a double-width character pushed to the next row is on it).
int position_of(ConsoleState &s, size_t index);
// The line's text from byte index on has changed (or the whole line, with
// index 0): the positions kept after that byte are worked out again when
// next asked for.
void line_changed(ConsoleState &s, size_t index);
// How many character widths char_cells has measured so far in this
// process: how the editor's work grows with a line's length, for tests and
// benchmarks.
uint64_t width_measurements();

// Reads the terminal's size into the state (keeps the last one on failure).
void refresh_size(ConsoleState &s);

// Writes text at the cursor, which moves past it.
void put_text(ConsoleState &s, std::string_view text);
// Ends the terminal's wait to wrap after text that filled a row.
void settle_wrap(ConsoleState &s);
// Clears from the cursor to the end of the screen.
void erase_below(ConsoleState &s);
// Puts the terminal's cursor at a screen position.
void move_to(ConsoleState &s, int position);
// Draws the line from byte index on as far as the screen can show it (to
// its end, clearing what lies after it, when that is on the screen) and
// puts the cursor at the line's cursor index.
void draw_tail(ConsoleState &s, size_t index);
// Moves to the cursor, drawing first what the screen did not show yet of
// the line up to it.
void show_cursor(ConsoleState &s);
// Draws what the screen does not show yet of the line, to its end.
void draw_rest(ConsoleState &s);
// Draws the prompt and the whole line again, the prompt at the state's
// prompt column of the cursor's row.
void draw_all(ConsoleState &s);
// Takes the prompt and the line off the screen (the cursor ends where the
// prompt began).
void hide(ConsoleState &s);
// Moves below the line and ends the row there.
void end_row(ConsoleState &s);
// Writes the drawing buffer to the terminal.
void flush(ConsoleState &s);

// The column the terminal's cursor reaches when text is written from
// column (tabs, carriage returns, line feeds and backspaces counted).
int column_after(int column, int width, std::string_view text);

}  // namespace jix::console
