// The console line editor and console output of the command-line front
// ends. The editor reads one key at a time without echo, keeps the line in
// a buffer of its own and draws it on the terminal: cursor movement, insert
// and overwrite, deletion, word movement, history browsing and history
// completion, with the keys of the key definitions (DEFINE_KEY). Other
// threads may end a read (InterruptLineInput) and print while a line is
// edited; the prompt and the line are drawn again below what they print.
// All text of a front end reaches the screen or standard output through the
// output calls here.
//
// Screen positions of the line being edited are counted linearly from
// column 0 of the row where the prompt begins: position = row * width +
// column, with the terminal's width as last read.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "history.hpp"

namespace jix::console {

// Result codes of ReadConsoleLine.
enum : int {
  kInputEnded = 0,       // end of input
  kLineRead = 1,         // a line is in the line buffer
  kLineCancelled = 2,    // Ctrl+C cancelled the line
  kLineInterrupted = 4,  // another thread ended the read
  kEventsWaiting = 8,    // events wait for managed widgets; the line typed so far is kept
};

// The longest line the editor keeps, in bytes.
constexpr size_t kLineCapacity = 2047;

// The screen positions of the line's characters, kept as the line is edited
// so that a key costs the same however long the line is (draw.hpp):
// after[i], for i up to valid, is the position just after the line's text
// before byte i, on a terminal width wide with the line starting at start.
struct LinePositions {
  std::vector<int> after;
  size_t valid = 0;
  int start = 0, width = 0;
};

struct ConsoleState {
  int input_fd = 0;
  int output_fd = 1;    // standard output
  int console_fd = -1;  // where the editor draws: the terminal, or -1 when there is none
  bool own_console_fd = false;
  bool output_redirected = false;  // standard output is a file or pipe
  bool input_redirected = false;   // standard input is a file or pipe
  bool piped = false;              // both are
  std::atomic<bool> line_input_active{false};
  std::atomic<bool> cancelled{false};
  std::atomic<bool> interrupted{false};
  std::unique_ptr<ConsoleHistory> history = std::make_unique<ListHistory>();
  std::string line;  // UTF-8, at most max_length bytes
  size_t max_length = kLineCapacity;
  size_t cursor = 0;        // byte index in line, on a character boundary
  LinePositions positions;  // of line; each change of line is told to line_changed (draw.hpp)
  int pending_recall = -1;  // history index to fill the next line with
  bool line_kept = false;   // a read ended for events with this line typed so far
  std::string prompt;
  int prompt_column = 0;                         // column of the prompt's first character
  int line_start = 0;                            // position of the line's first character
  int line_end = 0;                              // position just after its last character
  int saved_line_start = 0, saved_line_end = 0;  // as they were at Enter
  int screen_position = 0;                       // where the terminal's cursor is
  size_t drawn_to = 0;                           // the screen shows line up to this byte as it is
  bool wrap_pending = false;                     // it waits in the last column to wrap (screen_position is past it)
  bool shown = false;                            // the prompt and line are on the screen
  bool insert_mode = true;
  int width = 60, height = 40;
  bool completion_restart = true;
  std::string completion_prefix;
  int search_index = 0;
  int output_column = 0;  // column after the last text written
  std::string drawing;    // sequences not yet written to the terminal
  std::recursive_mutex lock;
};

ConsoleState &console_state();

// Finds out what the input and output are (terminals or not) and where the
// editor draws: on standard output when it is a terminal; when only the
// output is redirected, on the controlling terminal if there is one; with
// both redirected (piped mode) nowhere.
void SetUpConsole(int input_fd = 0, int output_fd = 1);

// The prompt of the next read, and the history the editor browses.
void SetConsolePrompt(const std::string &prompt);
void SetConsoleHistory(std::unique_ptr<ConsoleHistory> history);

// Reads one line (console_state().line) with the prompt: one of the result
// codes above. A continuation goes on with the line that a read ended for
// events had typed so far; otherwise that line is dropped.
int ReadConsoleLine(bool continuation = false);

// One key for a keyboard request: waiting for it (any input typed before is
// dropped), or, without wait, the key already typed; an empty text when
// none.
std::string ReadConsoleKey(bool wait);

// Ends the read in progress with kLineInterrupted; from any thread.
void InterruptLineInput();

// Wipes the line being edited from the screen and empties it: from column 0
// (the prompt goes too) or from the line start (the prompt stays).
enum class WipeFrom { kColumnZero, kLineStart };
void WipeInputLine(WipeFrom from);
// Puts text (cut at max_length) in place of the line being edited.
void ReplaceInputLine(const std::string &text);
void ClearConsoleScreen();

// Output. ConsoleWriteLine writes to the terminal (to standard output in
// piped mode), with a line end when asked; PrintLine and PrintText write to
// standard output when it is redirected, else as ConsoleWriteLine does.
void ConsoleWriteLine(const std::string &text, bool line_end);
void PrintLine(const std::string &text);
void PrintLineFormatted(const char *format, ...) __attribute__((format(printf, 1, 2)));
void PrintText(const std::string &text);

// The terminal's width and height (the last known size when they cannot be
// read; 60 by 40 at first).
void ConsoleSize(int &width, int &height);

}  // namespace jix::console
