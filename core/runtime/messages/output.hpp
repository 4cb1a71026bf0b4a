// Internal side of the terminal output: what messages and the system
// variables reach, and the paging state for the tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "jix_export.h"

namespace jix {

// Pops every top entry pushed with the pop-on-error flag, until one without
// it is on top. Messages call it when an error unwinds.
void tout_pop_on_error();

// How many output functions are stacked (1: the base alone), and the one on
// top.
int tout_depth();
JIX_TOUT_OUTF tout_top();

// The storage of !MORE: pageable output is paged only while it is non-zero.
int16_t &tout_sysv_more();

// The answer to the "more" prompt: 0 quit, 1 next page, 2 next line. Shows
// the prompt through the output function (with the standard-error bit of
// flags) and reads keys from standard input until one answers; the end of
// standard input quits.
int tout_more_prompt(JIX_TOUT_OUTF outf, int flags);

// Text to a logical unit laid out as JIX_Pout lays it out: a blank between
// texts, a new line before a text that would pass the wrap column, lines cut
// at the width with the leading text. JIX_Pout writes through it, and so do
// devices that write many small tokens (pout_with below). The bytes of the
// texts given to one writer are gathered and handed to the unit's stream in
// one piece at the end (and whenever the buffer fills). Nothing outlives the
// writer, so any other write to the unit (a program's PRINTF, raw bytes, a
// seek) falls among the texts exactly where it was made. The column goes
// into the control record with the bytes the unit takes, so after a failed
// write it is that of what was written; while a writer lives, nothing else
// writes with its control record.
class PoutWriter {
 public:
  PoutWriter(const PoutWriter &) = delete;
  PoutWriter &operator=(const PoutWriter &) = delete;

  // One text with JIX_Pout's flags.
  void text(int flags, const char *text, size_t n);
  // The token "a b op" with JIX_Pout's flags 0, the integers as %lld writes them.
  void int_pair(int64_t a, int64_t b, char op);

 private:
  template <class F> friend void pout_with(JIX_POUT_CNTL *cntl, F &&lay_out);

  explicit PoutWriter(JIX_POUT_CNTL *cntl) : cntl_(cntl), col_(cntl->curcol) {}
  // Hands the gathered bytes to the unit; a write error unwinds (MSG_LONGJMP).
  void flush();
  void put(const char *data, size_t n);
  void line_end(bool with_leading);
  void break_at_width();

  // Pieces smaller than a file's buffer (8 KiB) go into it as single texts
  // did, so a failing write is reported by the buffer's own flush.
  static constexpr size_t kSize = 4096;

  JIX_POUT_CNTL *cntl_;
  int64_t col_;  // the column after the gathered bytes
  bool use_leading_ = false;
  size_t len_ = 0;
  std::array<char, kSize> buf_;
};

// Lets lay_out (a function of a PoutWriter &) write texts to the control
// record's unit, then writes them out. When an error unwinds from lay_out,
// what it laid out and the unit has not taken is dropped.
template <class F> void pout_with(JIX_POUT_CNTL *cntl, F &&lay_out) {
  PoutWriter out(cntl);
  lay_out(out);
  out.flush();
}

}  // namespace jix
