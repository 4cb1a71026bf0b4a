// Reading typed lines and finishing them (see rline.hpp).
#include "compiler/devtools/rline.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "compiler/devtools/journal.hpp"
#include "files/streams/lun.hpp"
#include "files/streams/sfile.hpp"
#include "host/uicb.hpp"
#include "runtime/messages/msg_texts.hpp"
#include "windows/layer/winsys.hpp"

namespace jix {
namespace {

constexpr int kStateLineBits = JIX_RLINE_S_EVENTS | JIX_RLINE_S_PENDING | JIX_RLINE_S_NOSAVE |
                               JIX_RLINE_S_NOJOURNAL | JIX_RLINE_S_COMMENT;
constexpr char kProcessEvents[] = "WIDGET_PROCESS_EVENTS";

int g_state = 0;
char g_line[JIX_RLINE_MAX + 1];
JIX_RLINE_HOST g_host{"", 0, 0, nullptr, g_line, 0, 0};

// Characters one read may deliver into a caller's buffer of size bytes.
int capacity_for(int size) { return size > JIX_RLINE_MAX + 1 ? JIX_RLINE_MAX : std::max(0, size - 1); }

// One whole line of f, without its line end; false at the end of input
// with nothing read.
bool read_whole_line(FILE *f, std::string &line) {
  line.clear();
  char chunk[4096];
  bool any = false;
  while (std::fgets(chunk, sizeof(chunk), f)) {
    any = true;
    line += chunk;
    if (!line.empty() && line.back() == '\n') break;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return any;
}

// True when the stream holds input read ahead, which a wait on its
// descriptor would not see.
bool input_read_ahead(FILE *f) {
#ifdef __GLIBC__
  return f->_IO_read_ptr < f->_IO_read_end;
#else
  return true;  // not known: read without waiting
#endif
}

// Before a read of standard input that would block: while the toolkit runs
// the waits, the input is waited for in its loop, as at the prompt, so that
// the windows are painted and answer while the session waits for a pipe or
// a file. 1 when input is there (or the read is to go on at once), 2 when
// events wait for managed widgets.
int wait_for_stdin() {
  if (!winsys::idle_wait_active() || input_read_ahead(stdin)) return 1;
  const int fd = fileno(stdin);
  for (;;) {
    const int which = JIX_WinIdleWait(&fd, 1, -1);
    if (which == 0) return 1;
    if (which == -3) return 2;
  }
}

// The reader used when no host has registered one: the prompt, then a line of
// standard input (its line end dropped). A line longer than the line record
// takes is refused whole, with a word, and the next one read: run cut, it
// would do something else than what was written. For a caller that asks for
// less, the line is cut to its capacity. 1 with a line, 0 at the end of
// input, 2 when events wait for managed widgets (the line is read after them).
int read_stdin_line(int continuation) {
  const size_t capacity = static_cast<size_t>(std::max(0, g_host.capacity));
  size_t have = continuation ? std::min(std::strlen(g_line), capacity) : 0;
  std::string line;
  for (;;) {
    if (g_host.prompt_len) JIX_Tout(JIX_TOUT_F_FLUSH, g_host.prompt, g_host.prompt_len);
    std::fflush(stdout);
    if (wait_for_stdin() == 2) return 2;
    if (!read_whole_line(stdin, line)) return 0;
    if (have + line.size() <= capacity) break;
    if (capacity < JIX_RLINE_MAX) {
      line.resize(capacity - have);
      break;
    }
    const size_t length = std::min(have + line.size(), static_cast<size_t>(INT_MAX));
    JIX_Message(JIX_M_LINE_NOTRUN, MSG_INFO, static_cast<int>(length), static_cast<int>(capacity));
    have = 0;
  }
  std::memcpy(g_line + have, line.data(), line.size());
  g_line[have + line.size()] = '\0';
  return 1;
}

// Delivers text into the caller's buffer and string record.
char *deliver(const char *text, char *buffer, int size, JIX_STRING *str) {
  if (buffer && size > 0) JIX_StrBase_strlcpy(buffer, text, static_cast<size_t>(size));
  if (str) {
    JIX_StrStoreErrstate(str, 1, text, nullptr, MSG_LONGJMP, nullptr);
    if (!buffer) return str->slen ? str->s : g_line + std::strlen(g_line);
  }
  return buffer;
}

}  // namespace

bool rline_worth_saving(const char *line) { return line[std::strspn(line, " ,\t")] != '\0'; }

size_t rline_chomp(char *line, FILE *fp) {
  size_t n = std::strlen(line);
  bool whole = n > 0 && line[n - 1] == '\n';
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
  if (!whole && fp && !std::feof(fp)) {
    int c;
    while ((c = std::fgetc(fp)) != EOF && c != '\n') {
    }
  }
  return n;
}

}  // namespace jix

using jix::g_host;
using jix::g_line;
using jix::g_state;

extern "C" {

JIX_RLINE_HOST *JIX_RlineHost(void) { return &g_host; }

int *JIX_RlineGetState(void) { return &g_state; }

char *JIX_RlineInternal(char *buffer, int size, JIX_STRING *str, const char *prompt, int flags) {
  JIX_RlineFinishLine();
  int continuation = 0;
  if (g_state & JIX_RLINE_S_EVENTS) {
    g_state &= ~JIX_RLINE_S_EVENTS;
    continuation = 1;
  } else {
    g_state = (g_state & ~jix::kStateLineBits) | ((flags & 0x7) << 2);
    g_line[0] = '\0';
  }
  g_host.prompt = prompt ? prompt : "";
  g_host.prompt_len = static_cast<int32_t>(std::strlen(g_host.prompt));
  g_host.flags = flags;
  g_host.stream = stdin;
  g_host.capacity = jix::capacity_for(size);
  int answer = jix::uicb_table().RlineFromKbrd ? JIX_UicbRlineFromKbrd(continuation, flags & 0x10)
                                               : jix::read_stdin_line(continuation);
  if (answer == 1) {
    g_line[g_host.capacity] = '\0';
    g_host.len = static_cast<int32_t>(std::strlen(g_line));
    g_state |= JIX_RLINE_S_PENDING;
    return jix::deliver(g_line, buffer, size, str);
  }
  if (answer == 2) {
    g_state |= JIX_RLINE_S_EVENTS;
    return jix::deliver(jix::kProcessEvents, buffer, size, str);
  }
  return nullptr;
}

char *JIX_Rline(char *buffer, int size, int unit, void *fourth, int, const char *prompt, int flags) {
  if (unit == 0 || (unit == JIX_FILE_UNIT_NONE && !fourth))
    return JIX_RlineInternal(buffer, size, nullptr, prompt, flags);
  if (unit == JIX_FILE_UNIT_NONE) {
    // No logical unit applies to this form: refuse it rather than guess.
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "JIX_Rline: unit -100 with a source argument is not supported");
    return nullptr;
  }
  JIX_FILE_UNIT *rec = jix::unit_record(unit);
  if (!rec || !rec->stream || !buffer || size <= 1) return nullptr;
  if (!JIX_SFileFgets(buffer, size, rec->stream)) return nullptr;
  jix::rline_chomp(buffer, nullptr);
  return buffer;
}

void JIX_RlineFinishLine(void) {
  if (!(g_state & JIX_RLINE_S_PENDING)) return;
  g_state &= ~JIX_RLINE_S_PENDING;
  if (!(g_state & JIX_RLINE_S_NOJOURNAL)) jix::journal_write_line(g_line, (g_state & JIX_RLINE_S_COMMENT) != 0);
  if (!(g_state & JIX_RLINE_S_NOSAVE) && jix::rline_worth_saving(g_line)) JIX_RbufAddCommand(g_line);
}

int JIX_RlineSetStdinOptions(int options) {
  if (!(g_state & JIX_RLINE_S_PENDING)) return 0;
  JIX_FRAME *frame = JIX_CurrentFrame();
  if (!frame || !frame->typed) return 0;
  if (options & 1) g_state |= JIX_RLINE_S_NOSAVE;
  if (options & 2) g_state |= JIX_RLINE_S_NOJOURNAL;
  return 1;
}

}  // extern "C"
