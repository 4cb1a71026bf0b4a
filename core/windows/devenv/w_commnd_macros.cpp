// The development environment's macro file, macros.ini (w_commnd.hpp):
// reading it into a list of macro records, writing such a list back (the
// user's copy replaced whole or not at all) and WDE_IMPORT_MACROS.
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/paths/app_user_dir.hpp"
#include "files/streams/sfile.hpp"
#include "host/os.hpp"
#include "host/prefs.hpp"
#include "host/uicb.hpp"
#include "jix_export.h"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/messages/unwind.hpp"
#include "windows/devenv/w_commnd.hpp"

namespace jix {

namespace {

constexpr char kMacroFile[] = "macros.ini";
constexpr int kLineMax = 4095;
constexpr char kRelease[] = "8.5.1";

const std::vector<std::string> &pref_readme() {
  static const std::vector<std::string> text = {"This directory holds the settings and the macro definitions of the",
                                                "JIX development environment. JIX writes these files itself; edit",
                                                "them from the development environment rather than by hand."};
  return text;
}

}  // namespace

bool macro_pref_dir(std::string &dir, int action) {
  try {
    if (!JIX_AppUserDirPath(10, 0, "", "pref", "", dir)) return false;
    return JIX_AppUserDirEnsure(10, true, dir, "", "", nullptr, 0, "pref", "",
                                "Settings and macros of the development environment", pref_readme(), 1);
  } catch (const MessageUnwind &) {
    // A failure that unwinds goes on to the caller only for MSG_LONGJMP. With another action it
    // becomes false, which lets user_copy answer with no path and read_current go on to the
    // distribution's file.
    if (action == MSG_LONGJMP) throw;
    return false;
  }
}

namespace {

// Leading and trailing white space dropped.
std::string trimmed(const char *line) {
  const char *b = line;
  while (*b && std::isspace(static_cast<unsigned char>(*b))) ++b;
  const char *e = b + std::strlen(b);
  while (e > b && std::isspace(static_cast<unsigned char>(e[-1]))) --e;
  return std::string(b, e);
}

void set_field(char *field, size_t room, const std::string &value) {
  JIX_StrBase_strlcpy(field, value.c_str(), room);
}

// The records of an open macro file, in file order.
JIX_WIN_MACRO_PREF *parse_macros(JIX_SFILE *s) {
  // tail points at the link the next record goes into, first head and then the last record's next,
  // so appending keeps the file order without walking the list.
  JIX_WIN_MACRO_PREF *head = nullptr, **tail = &head, *current = nullptr;
  int started = 0;
  char line[kLineMax + 2];
  while (JIX_SFileFgets(line, sizeof line, s)) {
    const std::string t = trimmed(line);
    if (t.empty()) continue;
    // A section needs at least one character between the brackets: "[a]" starts a record, whereas
    // "[]" falls through to the key tests and matches none of them.
    if (t.size() > 2 && t.front() == '[' && t.back() == ']') {
      auto *r = static_cast<JIX_WIN_MACRO_PREF *>(JIX_MemAllocQuiet(sizeof(JIX_WIN_MACRO_PREF)));
      if (!r) break;
      // The zeroed record ends the list by its null next and leaves a field empty when the section
      // has no line for it.
      std::memset(r, 0, sizeof *r);
      set_field(r->name, sizeof r->name, t.substr(1, t.size() - 2));
      // The position in the file, counted from 0, is the order unless an Order= line of the
      // section replaces it.
      r->order = started++;
      *tail = current = r;
      tail = &r->next;
      continue;
    }
    if (!current) continue;
    // Each entry pairs a key with the offset and size of its field, so one loop fills them all.
    // sizeof does not evaluate current, which lets the table be static although it names a local
    // pointer.
    static const struct {
      const char *key;
      size_t offset, room;
    } keys[] = {
        {"MenuItem=", offsetof(JIX_WIN_MACRO_PREF, menu_item), sizeof current->menu_item},
        {"ButtonFile=", offsetof(JIX_WIN_MACRO_PREF, button_file), sizeof current->button_file},
        {"ToolTip=", offsetof(JIX_WIN_MACRO_PREF, tool_tip), sizeof current->tool_tip},
        {"StatusLine=", offsetof(JIX_WIN_MACRO_PREF, status_line), sizeof current->status_line},
        {"JIXCommand=", offsetof(JIX_WIN_MACRO_PREF, command), sizeof current->command},
        {"Accelerator=", offsetof(JIX_WIN_MACRO_PREF, accelerator), sizeof current->accelerator},
    };
    bool matched = false;
    for (const auto &k : keys) {
      const size_t n = std::strlen(k.key);
      // Case does not matter, but the '=' must follow the name directly: "menuitem=Run" fills the
      // field with "Run", while "MenuItem =Run" matches nothing and is ignored.
      if (strncasecmp(t.c_str(), k.key, n) != 0) continue;
      set_field(reinterpret_cast<char *>(current) + k.offset, k.room, t.substr(n));
      matched = true;
      break;
    }
    // Base 0 accepts hexadecimal and octal numbers as well, so "Order=0x10" gives 16.
    if (!matched && strncasecmp(t.c_str(), "Order=", 6) == 0)
      current->order = static_cast<int>(std::strtol(t.c_str() + 6, nullptr, 0));
  }
  return head;
}

// The distribution's copy: resource/pref/macros.ini below !DIR's root.
std::string distribution_copy() {
  const char *root = JIX_PrefValueJIX_DIR();
  const char *subs[] = {"resource", "pref"};
  char buf[1025];
  return JIX_FilePathFromRoot(0, buf, root ? root : "", "macros", "ini", 2, subs);
}

std::string user_copy() {
  std::string dir;
  if (!macro_pref_dir(dir, MSG_SUPPRESS)) return {};
  return dir + "/" + kMacroFile;
}

// The current macro file: the user's copy, else the distribution's. An error
// state receives why neither opens.
JIX_WIN_MACRO_PREF *read_current(int action, JIX_ERRSTATE *es, bool *opened) {
  *opened = false;
  const std::string user = user_copy();
  // The first file that opens decides, even when it holds no records, so an empty user's copy
  // hides the distribution's. opened tells that case from a failure to open, since the result is
  // null in both.
  for (const std::string &path : {user, distribution_copy()}) {
    if (path.empty()) continue;
    JIX_ERRSTATE local{};
    JIX_SFILE *s = JIX_SFileOpen(JIX_FILE_UNIT_NONE, path.c_str(), JIX_FILE_ACCESS_R, 0, 0, 0, nullptr, MSG_SUPPRESS,
                                 es ? es : &local);
    if (!s) continue;
    *opened = true;
    JIX_WIN_MACRO_PREF *list = parse_macros(s);
    JIX_ERRSTATE quiet{};
    JIX_SFileClose(s, 1, nullptr, MSG_SUPPRESS, &quiet);
    return list;
  }
  if (es) JIX_MessageThrowErrstate(action, es);
  return nullptr;
}

// The writer's state: one macro file at a time.
struct Writer {
  JIX_SFILE *stream = nullptr;
  bool default_mode = false;
  bool first = true;
  bool no_error = true;
  std::string base;
  std::string file, target;
};
// JIX_WinMacroPrefsWriteInit, JIX_WinMacroPrefsWrite and JIX_WinMacroPrefsWriteCleanup share this
// one object and are called in that order; a second writer cannot run beside the first.
Writer &writer() {
  static Writer w;
  return w;
}

bool put(const std::string &text, int action, JIX_ERRSTATE *es) {
  Writer &w = writer();
  return JIX_SFileWrite(text.data(), 1, static_cast<JIX_MEMINT>(text.size()), w.stream, action, es) ==
         static_cast<JIX_MEMINT>(text.size());
}

// The generated-file header with the macro file's own lines before its
// closing rule.
std::string header_text(const std::string &name) {
  static const char *const kLines[] = {"   This is your Jixde macros.ini file. JIX created it for",
                                       "you on the date shown above. It contains the definitions of",
                                       "your IDE macros. Jixde reads it every time it starts, so",
                                       "they persist between JIX sessions.",
                                       "",
                                       "It is best to avoid editing this file by hand. Instead,",
                                       "use the Macros->Edit menu item from within the Jixde",
                                       "to start the dedicated macro editor."};
  char *mem = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&mem, &len);
  if (!f) return {};
  JIX_USER_INFO info{};
  JIX_GetUserInfo(&info);
  JIX_ERRSTATE quiet{};
  const int ok = JIX_PrefWriteFileHeader(f, ';', name.c_str(), "JIX User IDE Macro File", &info, kRelease, 0,
                                         MSG_SUPPRESS, &quiet);
  // mem and len are settled only once the stream is flushed or closed, so the close comes before
  // they are read. The buffer is then this function's to free.
  std::fclose(f);
  std::string text = ok && mem ? std::string(mem, len) : std::string();
  std::free(mem);
  if (text.size() < 70) return {};
  // The search starts before the final newline and so finds the end of the last line but one; one
  // past it is where the last line begins. In "a\nb\n", four characters, it starts at index 2,
  // finds the newline at 1 and gives 2, just before the b.
  const size_t closing = text.rfind('\n', text.size() - 2) + 1;
  std::string lines;
  for (const char *l : kLines) lines += std::string(";") + (*l ? " " : "") + l + "\n";
  text.insert(closing, lines);
  return text;
}

// The button file relative to the base directory: the base and the
// separators after it dropped when the name begins with it (file names are
// compared as they are spelt here).
std::string relative_button(const char *file, const std::string &base) {
  // With the base "/home/u/proj", the file "/home/u/proj/icons/a.bmp" loses those 12 characters
  // and then the separator, leaving "icons/a.bmp". A file that does not begin with a given base
  // comes back unchanged.
  std::string f = file;
  size_t skip = 0;
  if (base.empty())
    skip = 0;
  else if (f.compare(0, base.size(), base) == 0)
    skip = base.size();
  else
    return f;
  while (skip < f.size() && (f[skip] == '/' || f[skip] == '\\')) ++skip;
  return f.substr(skip);
}

}  // namespace

// The caller owns the list and frees it with JIX_WinMacroPrefsFree. A failing close is kept quiet,
// because the records have been read by then.
JIX_WIN_MACRO_PREF *macro_file_read(const char *path, int action, JIX_ERRSTATE *es) {
  JIX_SFILE *s = JIX_SFileOpen(JIX_FILE_UNIT_NONE, path, JIX_FILE_ACCESS_R, 0, 0, 0, nullptr, action, es);
  if (!s) return nullptr;
  JIX_WIN_MACRO_PREF *list = parse_macros(s);
  JIX_ERRSTATE quiet{};
  JIX_SFileClose(s, 1, nullptr, MSG_SUPPRESS, &quiet);
  return list;
}

namespace {

void free_list(JIX_WIN_MACRO_PREF *list) { JIX_WinMacroPrefsFree(list); }

struct ListOwner {
  JIX_WIN_MACRO_PREF *list = nullptr;
  ~ListOwner() { free_list(list); }
};

// A writer left open by an unwinding write is cleaned up (its temporary
// deleted) on the way out.
struct WriterGuard {
  bool done = false;
  ~WriterGuard() {
    if (!done && writer().stream) {
      // Clearing no_error makes the cleanup delete the temporary instead of moving a half-written
      // file into place, and keeps its messages suppressed while an exception may be under way.
      writer().no_error = false;
      JIX_WinMacroPrefsWriteCleanup();
    }
  }
};

}  // namespace

// WDE_IMPORT_MACROS, file [, /RETAIN_CURRENT]
void pro_wde_import_macros(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int retain_current;
  };
  static const JIX_KW_ITEM pars[] = {
      {"RETAIN_CURRENT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, retain_current)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> scope;
  JIX_VPTR plain[1] = {nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, pars, plain, 1, &scope.kw);
  const char *name = JIX_VarGetString(plain[0]);
  ListOwner imported, current;
  // The lists are read in full before the writer is opened, so an import file that does not open
  // changes nothing, and the user's own macros.ini can itself be the file imported.
  imported.list = macro_file_read(name ? name : "", MSG_LONGJMP, nullptr);
  if (scope.kw.retain_current) {
    JIX_ERRSTATE es{};
    bool opened = false;
    current.list = read_current(MSG_SUPPRESS, &es, &opened);
    // es can hold the failure of the user's copy although the distribution's then opened, so
    // opened decides here and not the error state.
    if (!opened) JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
  }
  JIX_WinMacroPrefsWriteInit(nullptr, nullptr, MSG_LONGJMP, nullptr);
  WriterGuard guard;
  // The current macros go first and the imported ones after them. The writer puts out no Order=
  // line, so the position in the new file becomes the order at the next reading. Records of the
  // same name are not merged.
  for (JIX_WIN_MACRO_PREF *list : {current.list, imported.list}) {
    for (JIX_WIN_MACRO_PREF *r = list; r; r = r->next) {
      JIX_ERRSTATE es{};
      if (!JIX_WinMacroPrefsWrite(r, MSG_SUPPRESS, &es)) {
        guard.done = true;
        // The cleanup has to come before the throw, which unwinds and does not return here. The
        // failed write has already cleared no_error, so the temporary is deleted and the user's
        // file keeps its contents.
        JIX_WinMacroPrefsWriteCleanup();
        JIX_MessageThrowErrstate(MSG_LONGJMP, &es);
      }
    }
  }
  guard.done = true;
  JIX_WinMacroPrefsWriteCleanup();
  // Announced only after the cleanup, since that is the step which moves the new file into place.
  JIX_UicbWDEMacroChange();
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_WIN_MACRO_PREF *JIX_WinMacroPrefsRead(void) {
  bool opened = false;
  return read_current(MSG_SUPPRESS, nullptr, &opened);
}

void JIX_WinMacroPrefsFree(JIX_WIN_MACRO_PREF *list) {
  while (list) {
    JIX_WIN_MACRO_PREF *next = list->next;
    JIX_MemFreeQuiet(list);
    list = next;
  }
}

int JIX_WinMacroPrefsWriteInit(const char *file, const char *base, int action, JIX_ERRSTATE *es) {
  Writer &w = writer();
  // This drops the stream pointer without closing the stream, so an earlier writer must have gone
  // through its cleanup first.
  w = Writer{};
  if (base) {
    w.base = base;
  } else if (const JIX_STRING *dir = JIX_SysvDirFunc(); dir && dir->slen) {
    w.base.assign(dir->s, static_cast<size_t>(dir->slen));
  }
  if (w.base.size() > 1024) w.base.resize(1024);
  std::string path;
  if (!file) {
    std::string dir;
    if (!macro_pref_dir(dir, action)) return 0;
    JIX_USER_INFO info{};
    JIX_GetUserInfo(&info);
    w.default_mode = true;
    // The host and process id keep sessions that write at the same time from sharing a temporary
    // file.
    w.file = dir + "/macros_" + info.host + "_" + info.pid + ".ini";
    w.target = dir + "/" + kMacroFile;
    path = w.file;
  } else {
    path = file;
  }
  // A file named by the caller is written beside the one it replaces and
  // put in its place when closed whole (the default file has a new name of
  // its own, moved over the old one at the end).
  JIX_SFILE_OPEN_OPTS opts{};
  opts.options = w.default_mode ? 0 : kSFileOptReplace;
  w.stream = JIX_SFileOpen(JIX_FILE_UNIT_NONE, path.c_str(), JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW, 0, 0, 0, &opts,
                           action, es);
  if (w.stream && w.default_mode) {
    const std::string header = header_text(w.target);
    JIX_ERRSTATE local{};
    JIX_ERRSTATE *use = es ? es : &local;
    if (header.empty() || !put(header, MSG_SUPPRESS, use)) {
      // The file is closed and deleted before the error is raised, because raising it may unwind.
      // With the stream null this function answers 0 and a later cleanup has nothing to do.
      JIX_ERRSTATE quiet{};
      JIX_SFileClose(w.stream, 1, nullptr, MSG_SUPPRESS, &quiet);
      w.stream = nullptr;
      JIX_FileOpDelete(0, w.file.c_str(), MSG_SUPPRESS, &quiet);
      if (header.empty())
        JIX_Message(JIX_M_INTERR, action, "cannot make the macro file header");
      else
        JIX_MessageThrowErrstate(action, use);
    }
  }
  w.first = true;
  w.no_error = true;
  return w.stream ? 1 : 0;
}

int JIX_WinMacroPrefsWrite(const JIX_WIN_MACRO_PREF *r, int action, JIX_ERRSTATE *es) {
  Writer &w = writer();
  // After a failed write the later records are dropped and answered with 1, so that a caller going
  // through a list gets the error once, from the record that failed.
  if (!w.no_error) return 1;
  if (!w.stream || !r) return 0;
  std::string text = w.first ? "" : "\n\n";
  w.first = false;
  text += std::string("[") + r->name + "]\n";
  text += std::string("MenuItem=") + r->menu_item + "\n";
  text += "ButtonFile=" + relative_button(r->button_file, w.base) + "\n";
  text += std::string("ToolTip=") + r->tool_tip + "\n";
  text += std::string("StatusLine=") + r->status_line + "\n";
  text += std::string("JIXCommand=") + r->command + "\n";
  text += std::string("Accelerator=") + r->accelerator + "\n";
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *use = es ? es : &local;
  // Flushing after each record brings out a write error, a full disk for instance, at the record
  // that met it and not only at the close.
  if (put(text, MSG_SUPPRESS, use) && JIX_SFileFlush(w.stream, MSG_SUPPRESS, use)) return 1;
  w.no_error = false;
  JIX_MessageThrowErrstate(action, use);
  return 0;
}

int JIX_WinMacroPrefsWriteCleanup(void) {
  Writer &w = writer();
  if (!w.stream) return 0;
  const int action = w.no_error ? MSG_RET : MSG_SUPPRESS;
  JIX_ERRSTATE es{};
  JIX_SFILE *s = w.stream;
  // Cleared before the close, so that a repeated cleanup finds no stream and returns 0.
  w.stream = nullptr;
  const int closed = JIX_SFileClose(s, 0, nullptr, action, &es);
  if (!w.default_mode) return closed;
  // The target is replaced only by a file that was written without error and closed. When the
  // close or the move fails, control falls through to the delete, which removes the temporary.
  if (closed && w.no_error) {
    JIX_ERRSTATE moving{};
    const int moved = JIX_FileOpCopyMove(1, JIX_FILEOP_CP_OVERWRITE | JIX_FILEOP_CP_FORCE, w.file.c_str(),
                                         w.target.c_str(), action, &moving);
    if (moved) return moved;
  }
  JIX_ERRSTATE quiet{};
  return JIX_FileOpDelete(0, w.file.c_str(), MSG_SUPPRESS, &quiet);
}

}  // extern "C"
