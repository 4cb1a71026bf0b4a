// The journal (see journal.hpp).
#include "compiler/devtools/journal.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "files/streams/lun.hpp"
#include "host/prefs.hpp"

namespace jix {
namespace {

int g_unit = 0;
constexpr size_t kPiece = 254;

// Shows the journal's unit in !JOURNAL.
void publish_unit() {
  JIX_SYSVAR *sv = JIX_SysvarLookup(JIX_IdentHash("!JOURNAL", 0, 1, MSG_LONGJMP, nullptr));
  if (sv && sv->data) *static_cast<JIX_LONG *>(sv->data) = g_unit;
}

void forget() {
  g_unit = 0;
  publish_unit();
}

// True while the journal's unit is still open for writing.
bool writable() {
  const JIX_FILE_UNIT *rec = unit_record(g_unit);
  return rec && (rec->access & JIX_FILE_ACCESS_W);
}

JIX_POUT_CNTL control() { return JIX_POUT_CNTL{g_unit, 0, INT_MAX, nullptr, 0, 0}; }

// Each line goes to the file as it is written: a journal is what is left
// to rebuild a session that died.
void write_through() {
  const JIX_FILE_UNIT *rec = unit_record(g_unit);
  if (!rec || !rec->stream) return;
  JIX_ERRSTATE ignored{};
  JIX_SFileFlush(rec->stream, MSG_SUPPRESS, &ignored);
}

// One journal line: prefix then text (of any length), then the line end.
void put_line(const char *prefix, const char *text) {
  JIX_POUT_CNTL c = control();
  constexpr int kRun = JIX_POUT_F_NOSP | JIX_POUT_F_NOBREAK;
  if (*prefix) JIX_Pout(&c, kRun, nullptr, prefix);
  JIX_Pout(&c, kRun | JIX_POUT_F_ALWAYS_EL, nullptr, text);
  write_through();
}

void close_journal() {
  if (!g_unit) return;
  int unit = g_unit;
  forget();
  JIX_FileSetClose(unit, 1);
  JIX_FileCloseUnit(unit, 0, nullptr, MSG_RET, nullptr);
}

// Text in pieces of at most 254 characters, each a line of its own.
void write_pieces(const char *text, const char *format) {
  JIX_RlineFinishLine();
  if (!g_unit || !text) return;
  if (!writable()) return forget();
  size_t n = std::strlen(text);
  size_t done = 0;
  do {
    std::string piece(text + done, std::min(kPiece, n - done));
    JIX_POUT_CNTL c = control();
    JIX_Pout(&c, JIX_POUT_F_ALWAYS_EL, format, piece.c_str());
    done += piece.size();
  } while (done < n);
  write_through();
}

void open_journal(const char *name) {
  std::string file = name ? name : std::string("jix") + "save.pro";
  int unit = JIX_FileOpenUnitBasic(JIX_FILE_UNIT_NONE, file.c_str(), JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW, 0,
                                   MSG_LONGJMP, nullptr);
  JIX_FileSetClose(unit, 0);
  g_unit = unit;
  publish_unit();
  static bool registered = false;
  if (!registered) {
    JIX_ExitRegister(close_journal);
    registered = true;
  }
  JIX_POUT_CNTL c = control();
  JIX_USER_INFO info;
  JIX_GetUserInfo(&info);
  JIX_Pout(&c, JIX_POUT_F_ALWAYS_EL, "; %s", JIX_VersionBanner());
  if (JIX_PrefValueJIX_DATAFILE_USER_COMMENTS()) {
    JIX_Pout(&c, JIX_POUT_F_ALWAYS_EL, "; Journal File for %s@%s", info.logname, info.host);
    JIX_Pout(&c, JIX_POUT_F_ALWAYS_EL, "; Working directory: %s", info.wd);
  } else {
    JIX_Pout(&c, JIX_POUT_F_ALWAYS_EL, "; Journal File");
  }
  JIX_Pout(&c, JIX_POUT_F_ALWAYS_EL, "; Date: %s", info.date);
  JIX_Pout(&c, JIX_POUT_F_ALWAYS_EL, " ");
  write_through();
}

}  // namespace

void journal_write_line(const char *line, bool comment) {
  if (!g_unit) return;
  if (!writable()) return forget();
  put_line(comment ? "; " : "", line);
}

void journal_routine(int argc, JIX_VPTR argv[], char *) {
  JIX_RlineSetStdinOptions(2);
  if (g_unit) {
    if (argc == 0) return close_journal();
    // The argument goes to the journal as PRINTF writes it to a unit.
    JIX_VARIABLE unit{};
    unit.type = JIX_TYP_LONG;
    unit.value.l = g_unit;
    std::vector<JIX_VPTR> args{&unit};
    args.insert(args.end(), argv, argv + argc);
    JIX_PrintF(static_cast<int>(args.size()), args.data(), nullptr);
    write_through();
    return;
  }
  open_journal(argc > 0 ? JIX_VarGetString(argv[0]) : nullptr);
}

}  // namespace jix

extern "C" {

void JIX_Logit(const char *text) { jix::write_pieces(text, "%s"); }
void JIX_JournalWriteComment(const char *text) { jix::write_pieces(text, ";%s"); }
int JIX_JournalUnit(void) { return jix::g_unit; }

}  // extern "C"
