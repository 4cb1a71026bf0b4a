/*
 * Routes terminal text to the function on top of a stack, holding back printf text until its line
 * ends and stopping between pages, and lays out wrapped text for logical units. JIX_Tout and
 * JIX_ToutVPrintf both reach write_out, which picks the output function and sends the text
 * directly or through paged_write. The stack, the pending line and the page count are in g_tout;
 * JIX_ToutMoreReset has to set the page length before any prompt can appear. PoutWriter is
 * separate from all this: it keeps its column in the caller's control record between calls.
 */
#include "runtime/messages/output.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>

#include "files/formats/printf_translate.hpp"
#include "files/streams/sfile.hpp"
#include "files/streams/stdunits.hpp"
#include "host/thread.hpp"
#include "host/uicb.hpp"
#include "runtime/messages/error_state.hpp"

namespace jix {
namespace {

struct OutEntry {
  JIX_TOUT_OUTF outf;
  bool pop_on_error;
  bool no_paging;
};

// Entry 0: nothing is shown until a host pushes its function.
void discard_output(int, char *, int) {}

// depth stays at 1 or more, so entry 0 is never popped. The pending line has one byte more than
// its limit, for the terminating zero of the formatter.
struct ToutState {
  std::array<OutEntry, JIX_TOUT_STACK_SIZE> stack{{{discard_output, false, false}}};
  int depth = 1;
  char pending[JIX_TOUT_PENDING_SIZE + 1] = {};
  int pending_len = 0;
  int page_lines = 0;  // lines written on this page; -1: the user quit paging
  int page_length = 0;
  int more_flags = 0;  // the paged write in progress, for the prompt
  JIX_TOUT_OUTF more_outf = discard_output;
};

ToutState g_tout;
int16_t g_sysv_more = 1;

// A value of page_lines no count reaches: the count is lowered only when it is at least
// page_length, itself above 0, so it never drops below 0 by counting.
constexpr int kQuit = -1;
constexpr const char kMorePrompt[] = "< Press Spacebar to continue, ? for help >";
constexpr int kMorePromptLength = sizeof(kMorePrompt) - 1;
constexpr const char *kMoreHelp[] = {"---------------------------------------------------",
                                     "<space>\t\tDisplay next page of text.",
                                     "<return>\tDisplay next line of text.",
                                     "q or Q\t\tQuit",
                                     "h, H, or ?\tDisplay this message.",
                                     "---------------------------------------------------"};
constexpr const char kAuxTitle[] = "JIX auxiliary thread output";

// Held for one whole output call; the destructor gives the mutex back also when an error unwinds
// through the call.
class CoreLock {
 public:
  CoreLock() { core_mutex_lock(); }
  ~CoreLock() { core_mutex_unlock(); }
  CoreLock(const CoreLock &) = delete;
  CoreLock &operator=(const CoreLock &) = delete;
};

const OutEntry &top() { return g_tout.stack[static_cast<size_t>(g_tout.depth - 1)]; }

void call(JIX_TOUT_OUTF outf, int flags, const char *text, int len) { outf(flags, const_cast<char *>(text), len); }

// A new pageable output clears the paging status.
void note_pageable(int flags) {
  if ((flags & JIX_TOUT_F_MORE) && !(flags & JIX_TOUT_F_AUXTHREAD)) set_sysv_err(0);
}

// The text comes with a length, so a terminated copy is made for the message box, cut at the size
// of the pending line.
void aux_thread_box(const char *text, int len) {
  std::string s(text, static_cast<size_t>(std::min(len, JIX_TOUT_PENDING_SIZE)));
  JIX_UicbModalMsg(kAuxTitle, s.c_str(), 1, 1);
}

// A registered query of the host answers in place of the keyboard, so the terminal checks are
// skipped for it. Without one, both standard input and the chosen output must be terminals, as the
// prompt is shown on one and answered on the other.
bool pages(int flags) {
  if (!g_sysv_more || !(flags & JIX_TOUT_F_MORE) || top().no_paging) return false;
  if (JIX_UicbToutMoreQueryIsRegistered()) return true;
  int out_unit = (flags & JIX_TOUT_F_STDERR) ? kUnitStderr : kUnitStdout;
  return unit_is_terminal(kUnitStdin) && unit_is_terminal(out_unit);
}

int more_query() {
  if (JIX_UicbToutMoreQueryIsRegistered()) return JIX_UicbToutMoreQuery();
  return tout_more_prompt(g_tout.more_outf, g_tout.more_flags);
}

// Without a form feed the text goes out in one call. With form feeds each pass writes the piece
// before the next one. The first pass runs even for an empty text, so that a bare line end is
// still written.
void paged_write(JIX_TOUT_OUTF outf, int flags, const char *text, int len) {
  int columns = std::max(term_columns(), 1);
  bool first = true;
  while (first || len > 0) {
    first = false;
    // A page length of 0 never prompts. After a quit the count is below the page length, so the
    // user is not asked again.
    if (g_tout.page_length > 0 && g_tout.page_lines >= g_tout.page_length) {
      g_tout.more_flags = flags;
      g_tout.more_outf = outf;
      switch (more_query()) {
        case 0: g_tout.page_lines = kQuit; break;
        case 1: g_tout.page_lines = 0; break;
        // One line more: with a page length of 21 and 21 lines written the count becomes 20, the
        // next line brings it back to 21, and the text after that prompts again.
        default: g_tout.page_lines--; break;
      }
    }
    // After a quit paged text is dropped, with the status set to 1 for each call, until
    // JIX_ToutMoreReset clears the count.
    if (g_tout.page_lines == kQuit) {
      set_sysv_err(1);
      return;
    }
    int piece = len;
    bool form_feed = false;
    if (flags & JIX_TOUT_F_FORMFEED) {
      if (const void *ff = std::memchr(text, '\f', static_cast<size_t>(len))) {
        piece = static_cast<int>(static_cast<const char *>(ff) - text);
        form_feed = true;
      }
    }
    // Before a page break the line end of the call waits for the last piece.
    call(outf, form_feed ? flags & ~JIX_TOUT_F_NLPOST : flags, text, piece);
    // Counts the screen lines a long text takes: 200 characters on 80 columns are 200 / 80 + 1 = 3
    // lines.
    g_tout.page_lines += piece / columns + 1;
    if (!form_feed) return;
    // Counts the page as full, so that the text after the form feed prompts first, however few
    // lines were written.
    g_tout.page_lines = std::max(g_tout.page_lines, g_tout.page_length);
    int bit = flags & JIX_TOUT_F_STDERR;
    // Ends an unfinished line, so that the ^L mark stands on a line of its own.
    if (piece > 0 && text[piece - 1] != '\n') call(outf, bit | JIX_TOUT_F_NLPOST, "", 0);
    call(outf, bit | JIX_TOUT_F_NLPOST, "^L", 2);
    text += piece + 1;
    len -= piece + 1;
  }
}

// The writer: the chosen output function, directly or through the pager.
void write_out(int flags, const char *text, int len) {
  if (flags & JIX_TOUT_F_AUXTHREAD) {
    aux_thread_box(text, len);
    return;
  }
  JIX_TOUT_OUTF outf = (flags & JIX_TOUT_F_BASE) ? g_tout.stack[0].outf : top().outf;
  if (pages(flags))
    paged_write(outf, flags, text, len);
  else
    call(outf, flags, text, len);
}

// Writes the pending line (with a line end when asked) and empties it.
void flush_pending(int flags, bool line_end) {
  // The length is cleared before the write, so an output function that prints in turn, or an error
  // that unwinds from it, does not leave the same text pending.
  int len = g_tout.pending_len;
  g_tout.pending_len = 0;
  int pf = flags & ~(JIX_TOUT_F_NLPRE | JIX_TOUT_F_NLPOST | JIX_TOUT_F_FLUSH);
  write_out(line_end ? pf | JIX_TOUT_F_NLPOST : pf, g_tout.pending, len);
}

// Answers the new depth. On a full stack nothing is pushed and the depth answered is the old one.
int push(JIX_TOUT_OUTF outf, bool pop_on_error, bool no_paging) {
  if (g_tout.depth == JIX_TOUT_STACK_SIZE) {
    JIX_Message(JIX_M_INTERR, MSG_RET, "attempt to push too many output functions in tout");
    return g_tout.depth;
  }
  g_tout.stack[static_cast<size_t>(g_tout.depth++)] = {outf, pop_on_error, no_paging};
  return g_tout.depth;
}

}  // namespace

void tout_pop_on_error() {
  while (g_tout.depth > 1 && top().pop_on_error) g_tout.depth--;
}

int tout_depth() { return g_tout.depth; }

JIX_TOUT_OUTF tout_top() { return top().outf; }

int16_t &tout_sysv_more() { return g_sysv_more; }

int tout_more_prompt(JIX_TOUT_OUTF outf, int flags) {
  int bit = flags & JIX_TOUT_F_STDERR;
  // Centers the prompt, 42 characters long: 80 columns give 40 - 21 = 19 blanks before it. A
  // narrow terminal still gets one blank, a very wide one at most 64.
  int field = std::clamp(term_columns() / 2 - 21, 1, 64);
  std::string prompt = std::string(static_cast<size_t>(field), ' ') + kMorePrompt;
  // Blanks between two carriage returns, made in place: g++ 12 at -O3 reports a false -Wrestrict for "\r" + std::string.
  std::string erase(static_cast<size_t>(field + kMorePromptLength + 2), ' ');
  erase.front() = erase.back() = '\r';
  for (;;) {
    call(outf, bit, prompt.data(), static_cast<int>(prompt.size()));
    int key = unit_read_key(kUnitStdin);
    // The prompt is wiped before the key is looked at, so help lines or the next text start on a
    // clean line. Help and unknown keys go round to a new prompt.
    call(outf, bit, erase.data(), static_cast<int>(erase.size()));
    switch (key) {
      case -1:  // no more input: nobody can answer, so stop the listing
      case 'q':
      case 'Q': return 0;
      case ' ': return 1;
      case '\n':
      case '\r': return 2;
      case '?':
      case 'h':
      case 'H':
        for (const char *line : kMoreHelp)
          call(outf, bit | JIX_TOUT_F_NLPOST, line, static_cast<int>(std::strlen(line)));
        break;
      default: break;
    }
  }
}

}  // namespace jix

using namespace jix;

void JIX_Tout(int flags, const char *text, int length) {
  CoreLock lock;
  note_pageable(flags);
  // Pending printf text goes out first to keep the order of the calls. With the line end asked for
  // before the text, an empty pending line still writes one.
  if (g_tout.pending_len > 0 || (flags & JIX_TOUT_F_NLPRE)) flush_pending(flags, flags & JIX_TOUT_F_NLPRE);
  flags &= ~JIX_TOUT_F_NLPRE;
  if (length < 0) length = 0;
  if (length > 0 || (flags & JIX_TOUT_F_NLPOST)) write_out(flags, text, length);
}

int JIX_ToutVPrintf(int flags, const char *format, va_list args) {
  CoreLock lock;
  note_pageable(flags);
  if (flags & JIX_TOUT_F_NLPRE) {
    flush_pending(flags, true);
    flags &= ~JIX_TOUT_F_NLPRE;
  }
  // The room excludes the terminating zero, which the extra byte takes. Text that does not fit is
  // cut, and the result counts the characters added, 0 when the line is full.
  int room = JIX_TOUT_PENDING_SIZE - g_tout.pending_len;
  int n = format_v(g_tout.pending + g_tout.pending_len, static_cast<size_t>(room) + 1, format, args);
  n = std::clamp(n, 0, room);
  g_tout.pending_len += n;
  if (flags & (JIX_TOUT_F_NLPOST | JIX_TOUT_F_FLUSH)) flush_pending(flags, flags & JIX_TOUT_F_NLPOST);
  return n;
}

int JIX_ToutPrintf(int flags, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = JIX_ToutVPrintf(flags, format, args);
  va_end(args);
  return n;
}

int JIX_ToutPush(JIX_TOUT_OUTF outf) { return push(outf, false, false); }

int JIX_ToutPushEx(JIX_TOUT_OUTF outf, int pop_on_error, int no_paging) {
  return push(outf, pop_on_error != 0, no_paging != 0);
}

JIX_TOUT_OUTF JIX_ToutPop(void) {
  if (g_tout.depth == 1) {
    JIX_Message(JIX_M_INTERR, MSG_RET, "attempt to pop too many output functions in tout");
    return nullptr;
  }
  return g_tout.stack[static_cast<size_t>(--g_tout.depth)].outf;
}

void JIX_ToutMoreReset(void) {
  int rows = term_lines();
  g_tout.page_lines = 0;
  // 24 rows give pages of 21 lines, 3 rows pages of 2; a single row gives 0, which turns the
  // prompt off.
  g_tout.page_length = rows > 3 ? rows - 3 : rows - 1;
  g_tout.pending_len = 0;
}

int JIX_ToutMoreQuit(void) {
  if (g_tout.page_lines == kQuit) return 1;
  return (!top().no_paging && JIX_BailOut(0)) ? 1 : 0;
}

int JIX_ToutMoreContinue(void) { return !JIX_ToutMoreQuit(); }

int JIX_ToutPendingLength(void) { return g_tout.pending_len; }

// ---- Wrapped lines to a logical unit ----------------------------------------

namespace {

// The platform's: every line of text written to a file ends so.
constexpr const char (&kLineEnd)[sizeof(kTextLineEnd)] = kTextLineEnd;

}  // namespace

namespace jix {

void PoutWriter::flush() {
  if (len_ == 0) return;
  // Emptied first: a failed write does not leave its bytes to be written again.
  const size_t n = len_;
  len_ = 0;
  unit_write(cntl_->unit, buf_.data(), n, MSG_LONGJMP);
  // The record's column is that of the bytes the unit has taken.
  cntl_->curcol = static_cast<int32_t>(col_);
}

void PoutWriter::put(const char *data, size_t n) {
  if (n <= kSize - len_) {
    std::memcpy(buf_.data() + len_, data, n);
    len_ += n;
    col_ += static_cast<int64_t>(n);
    return;
  }
  while (n > 0) {
    // A full buffer is written only when more bytes come. With 4090 bytes gathered, 10 more are
    // split into 6, a flush and 4. The column grows with each piece, so a flush in between records
    // the column of just the bytes it writes.
    if (len_ == kSize) flush();
    const size_t k = std::min(kSize - len_, n);
    std::memcpy(buf_.data() + len_, data, k);
    len_ += k;
    col_ += static_cast<int64_t>(k);
    data += k;
    n -= k;
  }
}

void PoutWriter::line_end(bool with_leading) {
  put(kLineEnd, sizeof(kLineEnd) - 1);
  // The bytes of the line end were counted by put, so the column is reset after it and before the
  // leading text, which does count.
  col_ = 0;
  if (with_leading && use_leading_) put(cntl_->leading, static_cast<size_t>(cntl_->leading_len));
}

// A line that reached the width ends, and the next starts with the leading text.
void PoutWriter::break_at_width() {
  if (cntl_->width > 0 && col_ >= cntl_->width) line_end(true);
}

void PoutWriter::text(int flags, const char *text, size_t len) {
  // Leading text as long as the width is not used: it would leave no room on any new line, and the
  // cutting loop of text would never advance.
  use_leading_ = (flags & JIX_POUT_F_LEADING) && cntl_->leading && cntl_->leading_len > 0 &&
                 (cntl_->width <= 0 || cntl_->leading_len < cntl_->width);
  bool line_start = col_ == 0;
  // With wrap at 80 and the column at 75, a text of 6 characters starts a new line (81 > 80) and
  // one of 5 stays. The blank between texts is not in the sum.
  if (!line_start && ((flags & JIX_POUT_F_SL) ||
                      (col_ + static_cast<int64_t>(len) > cntl_->wrap && !(flags & JIX_POUT_F_NOBREAK)))) {
    line_end(true);
    // Set by hand, as leading text may have moved the column off 0 and no blank belongs after it.
    line_start = true;
  }
  if (!line_start && !(flags & JIX_POUT_F_NOSP)) {
    put(" ", 1);
    break_at_width();
  }
  size_t done = 0;
  while (done < len) {
    // Room left on the line; everything when lines are not cut.
    const size_t left = len - done;
    // With a width of 80, the column at 70 and no leading text, 25 characters are cut into 10 and
    // 15.
    const size_t n = cntl_->width > 0 ? std::min(static_cast<size_t>(cntl_->width - col_), left) : left;
    put(text + done, n);
    done += n;
    break_at_width();
  }
  // A text that just filled the width has had its line ended, so JIX_POUT_F_EL adds no empty line
  // at column 0; JIX_POUT_F_ALWAYS_EL does.
  if (((flags & JIX_POUT_F_EL) && col_ != 0) || (flags & JIX_POUT_F_ALWAYS_EL)) line_end(false);
}

void PoutWriter::int_pair(int64_t a, int64_t b, char op) {
  std::array<char, 48> t;
  // The longest 64-bit integer takes 20 characters with its sign, so the token needs at most 20 +
  // 1 + 20 + 1 + 1 = 43 of the 48.
  char *p = std::to_chars(t.data(), t.data() + 20, a).ptr;
  *p++ = ' ';
  p = std::to_chars(p, p + 20, b).ptr;
  *p++ = ' ';
  *p++ = op;
  text(0, t.data(), static_cast<size_t>(p - t.data()));
}

}  // namespace jix

JIX_POUT_CNTL *JIX_PoutVa(JIX_POUT_CNTL *cntl, int flags, const char *format, va_list args) {
  char buffer[JIX_POUT_BUFFER_SIZE];
  const char *text;
  size_t len;
  if (format) {
    int n = format_v(buffer, sizeof(buffer), format, args);
    len = static_cast<size_t>(std::clamp(n, 0, JIX_POUT_BUFFER_SIZE - 1));
    text = buffer;
  } else {
    // Without a format the one argument is the text itself, used in place and so not cut at the
    // buffer size. A null pointer counts as empty text, whose flags still take effect.
    text = va_arg(args, const char *);
    len = text ? std::strlen(text) : 0;
  }
  pout_with(cntl, [&](PoutWriter &out) { out.text(flags, text, len); });
  return cntl;
}

JIX_POUT_CNTL *JIX_Pout(JIX_POUT_CNTL *cntl, int flags, const char *format, ...) {
  va_list args;
  va_start(args, format);
  JIX_PoutVa(cntl, flags, format, args);
  va_end(args);
  return cntl;
}

// Goes past the control record: the column known to JIX_Pout does not move.
void JIX_PoutRaw(int unit, const char *data, JIX_MEMINT n) {
  if (n > 0) unit_write(unit, data, static_cast<size_t>(n), MSG_LONGJMP);
}

namespace {

void pout_end_line_and_flush(JIX_POUT_CNTL *cntl) {
  if (cntl->curcol != 0) {
    unit_write(cntl->unit, kLineEnd, sizeof(kLineEnd) - 1, MSG_LONGJMP);
    cntl->curcol = 0;
  }
  unit_flush(cntl->unit, MSG_LONGJMP);
}

}  // namespace

// Asking for the position can write: an unfinished line is ended first, so the position answered
// is the start of a line.
JIX_FILEINT JIX_PoutFilePos(JIX_POUT_CNTL *cntl) {
  pout_end_line_and_flush(cntl);
  return unit_tell(cntl->unit, MSG_IO_LONGJMP);
}

void JIX_PoutFileSetPos(JIX_POUT_CNTL *cntl, JIX_FILEINT pos) {
  // Must come before the seek, so that the end of the open line lands at the old position and the
  // next text starts at column 0 of the new one.
  pout_end_line_and_flush(cntl);
  unit_seek(cntl->unit, pos, MSG_IO_LONGJMP);
}
