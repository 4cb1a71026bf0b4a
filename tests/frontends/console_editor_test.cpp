// The console line editor in this process: it reads from one side of a
// pseudo-terminal (or from pipes) while the test types on the other side,
// reads the screen, and calls the editor from another thread.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "console.hpp"
#include "draw.hpp"
#include "support/pty.hpp"
#include "support/own_process.hpp"

namespace {

using namespace jix::console;

class ConsoleEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pty_.opened()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
    SetUpConsole(pty_.slave(), pty_.slave());
    auto history = std::make_unique<ListHistory>();
    history_ = history.get();
    SetConsoleHistory(std::move(history));
    SetConsolePrompt("> ");
    console_state().max_length = kLineCapacity;
  }
  // Starts a read on another thread; its result code comes with the line.
  std::future<std::pair<int, std::string>> read_async() {
    return std::async(std::launch::async, [] {
      int code = ReadConsoleLine();
      return std::make_pair(code, console_state().line);
    });
  }
  static std::pair<int, std::string> finish(std::future<std::pair<int, std::string>> &f) {
    if (f.wait_for(jixtest::PtyMaster::kHangLimit) != std::future_status::ready) {
      InterruptLineInput();
      return {-1, "[the read did not end]"};
    }
    return f.get();
  }
  jixtest::PtyPair pty_{40, 12};
  ListHistory *history_ = nullptr;
};

TEST_F(ConsoleEditor, ResultCodesTellHowTheReadEnded) {
  struct Case {
    const char *keys;
    int code;
    const char *line;
  } cases[] = {
      {"abc\r", kLineRead, "abc"},     {"abc\n", kLineRead, "abc"},
      {"abc\x04", kLineRead, "abc"},                               // Ctrl+D with text enters it
      {"abc\x03", kLineCancelled, ""}, {"\x04", kInputEnded, ""},  // Ctrl+D on an empty line
  };
  for (const Case &c : cases) {
    auto f = read_async();
    ASSERT_TRUE(pty_.wait_for("> ")) << c.keys << pty_.report();
    pty_.send(c.keys);
    auto [code, line] = finish(f);
    EXPECT_EQ(code, c.code) << c.keys << pty_.report();
    EXPECT_EQ(line, c.line) << c.keys;
  }
}

TEST_F(ConsoleEditor, InterruptFromAnotherThreadEndsTheRead) {
  auto f = read_async();
  ASSERT_TRUE(pty_.wait_for_cursor_row(">")) << pty_.report();
  pty_.send("partial");
  ASSERT_TRUE(pty_.wait_for_cursor_row("> partial")) << pty_.report();
  InterruptLineInput();
  EXPECT_EQ(finish(f).first, kLineInterrupted);
  // An interruption that comes between reads does not end the next one.
  InterruptLineInput();
  auto g = read_async();
  ASSERT_TRUE(pty_.wait_for_cursor_row(">")) << pty_.report();
  pty_.send("next\r");
  EXPECT_EQ(finish(g), std::make_pair(int{kLineRead}, std::string("next")));
}

// Text printed while a line is edited takes the prompt's place; the prompt
// and the line, cursor included, are drawn again below it.
TEST_F(ConsoleEditor, OutputWhileEditingKeepsThePromptAndTheLine) {
  auto f = read_async();
  ASSERT_TRUE(pty_.wait_for_cursor_row(">")) << pty_.report();
  pty_.send("abc\x1b[D");
  ASSERT_TRUE(pty_.wait_for_cursor_row("> abc")) << pty_.report();
  pty_.settle(100);
  PrintLineFormatted("a %s", "message");
  PrintText("partial ");
  ASSERT_TRUE(pty_.wait_for_cursor_row("partial > abc")) << pty_.report();
  const int row = pty_.screen().cursor_row();
  EXPECT_EQ(pty_.screen().row(row - 1), "a message") << pty_.report();
  EXPECT_EQ(pty_.screen().cursor_column(), 12) << pty_.report();
  pty_.send("X\r");
  EXPECT_EQ(finish(f).second, "abXc");
}

TEST_F(ConsoleEditor, HistoryOfTheFrontEndsOwn) {
  for (const char *line : {"first", "second"}) history_->add(line);
  struct Step {
    const char *keys;
    const char *row;
  } steps[] = {
      {"\x1b[A", "> second"}, {"\x1b[A", "> first"}, {"\x1b[A", "> first"}, {"\x1b[B", "> second"}, {"\x1b[B", ">"},
  };
  auto f = read_async();
  ASSERT_TRUE(pty_.wait_for_cursor_row(">")) << pty_.report();
  for (const Step &s : steps) {
    pty_.send(s.keys);
    pty_.settle(80);
    EXPECT_TRUE(pty_.wait_for_cursor_row(s.row)) << s.row << pty_.report();
  }
  pty_.send("\r");
  EXPECT_EQ(finish(f).first, kLineRead);
  // A pending recall fills the next line with that entry.
  console_state().pending_recall = 0;
  auto g = read_async();
  ASSERT_TRUE(pty_.wait_for_cursor_row("> first")) << pty_.report();
  pty_.send("!\r");
  EXPECT_EQ(finish(g).second, "first!");
}

// Double-width characters take two columns and combining marks none: the
// cursor stands on the character it is at, moves over a character and its
// marks together, and a double-width character that would start in the
// last column of a row begins the next one.
TEST_F(ConsoleEditor, WideAndCombiningCharactersPlaceTheCursor) {
  const std::string kan = "\xe6\xbc\xa2", ji = "\xe5\xad\x97";  // two double-width characters
  const std::string acute = "\xcc\x81";                         // a combining mark
  const std::string left = "\x1b[D", backspace = "\x7f";
  struct Step {
    std::string keys;
    std::string row;  // the cursor's row afterwards
    int column;       // and the cursor's column
  };
  struct Case {
    const char *name;
    std::vector<Step> steps;
    std::string line;  // the line entered
  } cases[] = {
      {"typed", {{"ab" + kan + ji + "c", "> ab" + kan + ji + "c", 9}}, "ab" + kan + ji + "c"},
      {"left over wide",
       {{"ab" + kan + ji + "c", "> ab" + kan + ji + "c", 9},
        {left, "> ab" + kan + ji + "c", 8},
        {left, "> ab" + kan + ji + "c", 6},
        {left, "> ab" + kan + ji + "c", 4},
        {"X", "> abX" + kan + ji + "c", 5}},
       "abX" + kan + ji + "c"},
      {"inserted before text", {{"ab" + left + kan, "> a" + kan + "b", 5}}, "a" + kan + "b"},
      {"backspace takes a wide character", {{kan + ji + backspace, "> " + kan, 4}}, kan},
      {"mark joins its character",
       {{"e" + acute + "x", "> e" + acute + "x", 4},
        {left, "> e" + acute + "x", 3},
        {left, "> e" + acute + "x", 2},
        {"Z", "> Ze" + acute + "x", 3}},
       "Ze" + acute + "x"},
      {"backspace takes the mark with its character", {{"ae" + acute + backspace, "> a", 3}}, "a"},
      // 37 characters after the prompt fill the row but its last column.
      {"wide character at the row end",
       {{std::string(37, 'a') + kan, kan, 2}, {left, kan, 0}, {left, "> " + std::string(37, 'a'), 38}},
       std::string(37, 'a') + kan},
  };
  for (const Case &c : cases) {
    auto f = read_async();
    ASSERT_TRUE(pty_.wait_for_cursor_row(">")) << c.name << pty_.report();
    for (const Step &s : c.steps) {
      pty_.send(s.keys);
      if (!pty_.wait_for_cursor_at(s.row, s.column)) {
        ADD_FAILURE() << c.name << ": " << s.row << " with the cursor in column " << s.column << pty_.report();
        pty_.send("\x03");  // the rest of this case would only wait
        finish(f);
        return;
      }
    }
    pty_.send("\r");
    EXPECT_EQ(finish(f).second, c.line) << c.name;
  }
}

// A keyboard request: without waiting, the key already typed or nothing;
// waiting, the next key, what was typed before being dropped.
TEST_F(ConsoleEditor, ReadConsoleKeyTakesOneKey) {
  EXPECT_EQ(ReadConsoleKey(false), "");
  pty_.send("q");
  pty_.settle(50);
  EXPECT_EQ(ReadConsoleKey(false), "q");
  pty_.send("old");
  pty_.settle(50);
  auto f = std::async(std::launch::async, [] { return ReadConsoleKey(true); });
  pty_.settle(200);
  pty_.send("n");
  ASSERT_EQ(f.wait_for(jixtest::PtyMaster::kHangLimit), std::future_status::ready);
  EXPECT_EQ(f.get(), "n");
}

// The line holds at most its capacity: keys that would make it longer do
// nothing, a recalled line is cut at a character boundary.
TEST_F(ConsoleEditor, TheLineStopsAtItsCapacity) {
  console_state().max_length = 5;
  history_->add("xy\xc3\xa9\xc3\xa9");  // 6 bytes: the second character does not fit
  auto f = read_async();
  ASSERT_TRUE(pty_.wait_for_cursor_row(">")) << pty_.report();
  pty_.send("abcdefg\r");
  EXPECT_EQ(finish(f).second, "abcde");
  auto g = read_async();
  ASSERT_TRUE(pty_.wait_for_cursor_row(">")) << pty_.report();
  pty_.send("\x1b[A");
  pty_.settle(100);
  pty_.send("\r");
  EXPECT_EQ(finish(g).second, "xy\xc3\xa9");
}

// A key at the start of a line many screens long redraws from the change to
// the end of what the screen shows, not the whole rest of the line; moving
// to the end shows the rest, and the line entered is the line edited.
TEST_F(ConsoleEditor, AKeyAtTheStartOfALongLineRedrawsWhatTheScreenShows) {
  console_state().max_length = std::string::npos;
  auto f = read_async();
  ASSERT_TRUE(pty_.wait_for_cursor_row(">")) << pty_.report();
  std::string line;
  for (int i = 0; i < 10000; ++i) line += static_cast<char>('a' + i % 26);
  // The text of the last row of "> " and a line of n bytes on 40 columns.
  auto last_row = [](const std::string &text) { return text.substr((2 + text.size() - 1) / 40 * 40 - 2); };
  pty_.send(line);
  ASSERT_TRUE(pty_.wait_for_cursor_row(last_row(line))) << pty_.report();
  pty_.send("\x1b[H");  // Home
  // Each key is typed once the last one's drawing has come: the new
  // character and the old line after it.
  constexpr int kKeys = 40;
  std::string typed;
  size_t at_first = 0;
  for (int k = 0; k < kKeys; ++k) {
    typed += static_cast<char>('A' + k % 26);
    pty_.send(typed.substr(typed.size() - 1));
    ASSERT_TRUE(pty_.wait_for(typed.substr(typed.size() - 1) + line.substr(0, 30))) << "key " << k;
    if (k == 0) at_first = pty_.output().size();
  }
  const size_t per_key = (pty_.output().size() - at_first) / (kKeys - 1);
  EXPECT_LT(per_key, 2u * 40 * 12) << "bytes written for each key on a screen of 40 by 12";
  // End: the rest of the line is there as it now reads.
  pty_.send("\x1b[F");
  const std::string edited = typed + line;
  const size_t last = (2 + edited.size() - 1) / 40 * 40 - 2;
  ASSERT_TRUE(pty_.wait_for_cursor_row(last_row(edited))) << pty_.report();
  EXPECT_TRUE(pty_.wait_for_row(edited.substr(last - 40, 40))) << pty_.report();
  pty_.send("\r");
  EXPECT_EQ(finish(f).second, edited);
}

// With standard input and output both pipes: keys come as the bytes of the
// input, the prompt is echoed to the output, and the end of the input ends
// the reading.
TEST(ConsoleEditorPiped, ReadsLinesFromAPipeAndEchoesThePrompt) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  const std::string typed = "abd\x1b[Dc\nsecond\n";
  ASSERT_EQ(write(in[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  close(in[1]);
  SetUpConsole(in[0], out[1]);
  ASSERT_TRUE(console_state().piped);
  console_state().max_length = kLineCapacity;
  SetConsolePrompt("P> ");
  EXPECT_EQ(ReadConsoleLine(), kLineRead);
  EXPECT_EQ(console_state().line, "abcd");
  EXPECT_EQ(ReadConsoleLine(), kLineRead);
  EXPECT_EQ(console_state().line, "second");
  EXPECT_EQ(ReadConsoleLine(), kInputEnded);
  close(out[1]);
  std::string echoed;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) echoed.append(buf, static_cast<size_t>(n));
  EXPECT_EQ(echoed, "P> P> P> ");
  close(in[0]);
  close(out[0]);
}

// A pasted line costs each character the same however long the line is: ten
// times the length measures about ten times as many character widths, not a
// hundred (each key used to measure the whole line before it again).
TEST(ConsoleEditorPiped, APastedLineCostsInProportionToItsLength) {
  const std::string piece = "x = 1 + \xe6\xbc\xa2";  // a double-width character among plain ones
  auto measured = [&](size_t length) -> uint64_t {
    std::string line;
    while (line.size() < length) line += piece;
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return 0;
    const std::string typed = line + "\n";  // a pipe holds 64 KB: written whole before the read
    if (write(in[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) return 0;
    close(in[1]);
    SetUpConsole(in[0], out[1]);
    console_state().max_length = std::string::npos;
    SetConsolePrompt("P> ");
    const uint64_t before = width_measurements();
    EXPECT_EQ(ReadConsoleLine(), kLineRead);
    const uint64_t n = width_measurements() - before;
    EXPECT_EQ(console_state().line, line);
    console_state().max_length = kLineCapacity;
    for (int fd : {in[0], out[0], out[1]}) close(fd);
    return n;
  };
  const uint64_t short_line = measured(3000), long_line = measured(30000);
  ASSERT_GT(short_line, 0u);
  EXPECT_LT(long_line, 15 * short_line) << "3,000 bytes: " << short_line << " measurements, 30,000: " << long_line;
}

}  // namespace
