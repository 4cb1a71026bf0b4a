// The console line editor as the core's line input: a program that reads
// statements at a terminal installs it, and its text reaches the terminal
// through the editor's output, so that the prompt always starts where the
// program's last output ended.
#pragma once

namespace jix::console {

// When standard input and standard output are both terminals: sets the
// console up, makes the core's command recall buffer the editor's history
// and registers the editor as the core's read-line callback. True when it
// did; otherwise nothing changes and lines are read as before.
bool InstallConsoleLineInput();

// Writes core text (n bytes, a line end after it when asked) through the
// editor when the editor is installed and the stream (standard error when
// to_stderr) is a terminal; false when the caller is to write it itself.
bool ConsoleOutputForCore(bool to_stderr, const char *text, int n, bool line_end);

}  // namespace jix::console
