// The command recall buffer and its history file (see rbuf.hpp).
#include "compiler/devtools/rbuf.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "compiler/devtools/rline.hpp"
#include "host/prefs.hpp"
#include "runtime/values/copy.hpp"

namespace jix {
namespace {

JIX_RBUF_STATE g_rbuf{};
bool g_cleared = false;    // cleared and nothing stored since
int g_default_number = 1;  // the number an empty text recalls

constexpr char kMarker[] = " <!-- ";
constexpr char kMarkerEnd[] = " -->";
constexpr int kHistoryLine = 32768;

// Slot index of the n-th newest command (1 = newest).
int nth_newest(int n) { return ((g_rbuf.next - n) % g_rbuf.size + g_rbuf.size) % g_rbuf.size; }

bool holds(const JIX_STRING &s) { return s.slen > 0 && s.s; }

// The stored text with its time stamp visible, whatever its hidden state.
std::string full_text(const JIX_STRING &s) {
  std::string t(s.s, static_cast<size_t>(s.slen));
  std::replace(t.begin(), t.end(), '\0', ' ');
  return t;
}


// A !EDIT_INPUT above 1 is an old way to give the buffer's size.
void migrate_edit_input() {
  JIX_SYSVAR *sv = JIX_SysvarLookup(JIX_IdentHash("!EDIT_INPUT", 0, 1, MSG_LONGJMP, nullptr));
  if (!sv || !sv->data) return;
  JIX_INT value = *static_cast<JIX_INT *>(sv->data);
  if (value <= 1) return;
  if (const JIX_PREF_OBSOLETE_INT *record = pref_obsolete_find("!EDIT_INPUT"))
    JIX_PrefMigrateObsoleteInt(record, value);
}

void size_committed() { rbuf_resize(static_cast<int>(JIX_PrefValueJIX_RBUF_SIZE())); }

void load_history() {
  if (!JIX_PrefValueJIX_RBUF_PERSIST()) return;
  std::string dir = rbuf_user_dir(false);
  if (dir.empty()) return;
  FILE *fp = std::fopen((dir + "/history").c_str(), "r");
  if (!fp) return;
  std::string line_buf(kHistoryLine + 2, '\0');
  int back = 1;
  while (back <= g_rbuf.size && std::fgets(line_buf.data(), kHistoryLine + 1, fp)) {
    char *line = line_buf.data();
    if (rline_chomp(line, fp) == 0) continue;
    JIX_STRING &slot = g_rbuf.slots[nth_newest(back)];
    if (!JIX_StrStoreErrstate(&slot, 1, line, "loading command recall buffer", MSG_RET, nullptr)) break;
    JIX_Rbuf_Hide_Timestamp(&slot);
    back++;
  }
  std::fclose(fp);
}

// Creates the buffer on its first use.
bool ensure_created() {
  if (g_rbuf.size > 0) return true;
  migrate_edit_input();
  int size = std::max(1, static_cast<int>(JIX_PrefValueJIX_RBUF_SIZE()));
  auto *slots = static_cast<JIX_STRING *>(
      JIX_MemAlloc(sizeof(JIX_STRING) * static_cast<size_t>(size), "command recall buffer", MSG_EXIT));
  if (!slots) return false;
  std::memset(slots, 0, sizeof(JIX_STRING) * static_cast<size_t>(size));
  g_rbuf = JIX_RBUF_STATE{size, 0, 0, 0, 0, slots};
  JIX_PrefRegCommitCBJIX_RBUF_SIZE(size_committed);
  JIX_ExitRegister(rbuf_save_history);
  load_history();
  return true;
}

// Number of commands held, newest back to the first empty slot.
int command_count() {
  int n = 0;
  while (n < g_rbuf.size && holds(g_rbuf.slots[nth_newest(n + 1)])) n++;
  return n;
}

bool only_blank(const char *s) { return s[std::strspn(s, " \t")] == '\0'; }

}  // namespace

std::string JIX_RbufTimestamp() {
  char now[JIX_USER_INFO_DATE_LEN + 8] = {};
  JIX_OSCtime(JIX_OSGetDtime(0), 0, now);  // "Www Mmm dd hh:mm:ss yyyy"
  char day[3] = {now[8] == ' ' ? '0' : now[8], now[9], 0};
  char out[64];
  std::snprintf(out, sizeof out, "%.2s-%.3s-%.4s %.8s.00", day, now + 4, now + 20, now + 11);
  return out;
}

std::string rbuf_user_dir(bool create) {
  JIX_USER_INFO info;
  JIX_GetUserInfo(&info);
  if (!info.homedir[0] || std::strcmp(info.homedir, "<unknown>") == 0) return {};
  std::string top = std::string(info.homedir) + "/.jix";
  std::string dir = top + "/rbuf";
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? dir : std::string();
  if (!create) return {};
  ::mkdir(top.c_str(), 0755);
  if (::mkdir(dir.c_str(), 0755) != 0) return {};
  if (FILE *readme = std::fopen((dir + "/README").c_str(), "w")) {
    std::fputs(
        "JIX Saved Command History\n\n"
        "The file \"history\" in this folder holds the commands of the command\n"
        "recall buffer, newest first, one a line, written when a session ends\n"
        "and read back by the next one.\n",
        readme);
    std::fclose(readme);
  }
  return dir;
}

void rbuf_save_history() {
  if (!JIX_PrefValueJIX_RBUF_PERSIST() || g_rbuf.size == 0) return;
  if (g_cleared) {
    std::string dir = rbuf_user_dir(false);
    if (!dir.empty()) std::remove((dir + "/history").c_str());
    return;
  }
  std::string dir = rbuf_user_dir(true);
  if (dir.empty()) return;
  JIX_USER_INFO info;
  JIX_GetUserInfo(&info);
  std::string tmp = dir + "/history_" + info.host + "_" + info.pid;
  FILE *fp = std::fopen(tmp.c_str(), "w");
  if (!fp) return;
  bool ok = true;
  for (int i = 1; i <= g_rbuf.size && ok; i++) {
    const JIX_STRING &s = g_rbuf.slots[nth_newest(i)];
    if (!holds(s)) break;
    ok = std::fprintf(fp, "%s\n", full_text(s).c_str()) >= 0;
  }
  ok = std::fclose(fp) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), (dir + "/history").c_str()) != 0) std::remove(tmp.c_str());
}

bool rbuf_resize(int n) {
  if (n <= 0 || n == g_rbuf.size) return true;
  if (g_rbuf.size == 0) return true;  // not created yet: the new size applies at creation
  auto *slots = static_cast<JIX_STRING *>(
      JIX_MemAlloc(sizeof(JIX_STRING) * static_cast<size_t>(n), "resizing the command recall buffer", MSG_RET));
  if (!slots) return false;
  std::memset(slots, 0, sizeof(JIX_STRING) * static_cast<size_t>(n));
  int count = command_count();
  int moved = std::min(n, count);
  for (int i = 1; i <= count; i++) {
    JIX_STRING &s = g_rbuf.slots[nth_newest(i)];
    if (i <= moved)
      slots[moved - i] = s;  // newest last, just before the new next index
    else
      JIX_StrDelete(&s, 1);
  }
  JIX_MemFree(g_rbuf.slots, "recall buffer resize", MSG_RET);
  g_rbuf.slots = slots;
  g_rbuf.size = n;
  g_rbuf.next = moved % n;
  g_rbuf.depth = std::min({g_rbuf.depth, n, moved});
  g_rbuf.position = ((g_rbuf.next - g_rbuf.depth) % n + n) % n;
  return true;
}

JIX_VPTR recall_commands(int argc, JIX_VPTR argv[], char *argk) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    int timestamp;
  } kw{};
  static const JIX_KW_ITEM kw_pars[] = {
      {"TIMESTAMP", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), timestamp)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_KWProcessByOffset(argc, argv, argk, kw_pars, nullptr, 1, &kw);
  if (kw._jix_kw_free) JIX_KWFree();
  return JIX_RbufGetCommands(kw.timestamp);
}

}  // namespace jix

using jix::g_rbuf;

extern "C" {

int JIX_RbufAddCommand(const char *command) {
  if (!command || !jix::ensure_created()) return 0;
  for (const char *prompt : {"JIX>", "VORN>"}) {
    size_t n = std::strlen(prompt);
    if (std::strncmp(command, prompt, n) == 0) {
      command += n;
      command += std::strspn(command, " \t");
      break;
    }
  }
  if (!*command || jix::only_blank(command)) return 0;
  const JIX_STRING &newest = g_rbuf.slots[jix::nth_newest(1)];
  if (jix::holds(newest) && std::strcmp(newest.s, command) == 0) return 0;
  JIX_STRING &slot = g_rbuf.slots[g_rbuf.next];
  JIX_StrDelete(&slot, 1);
  if (!JIX_StrStoreErrstate(&slot, 0, command, "to save command", MSG_RET, nullptr)) return 0;
  g_rbuf.next = (g_rbuf.next + 1) % g_rbuf.size;
  std::string full = std::string(command) + jix::kMarker + jix::JIX_RbufTimestamp() + jix::kMarkerEnd;
  if (JIX_StrStoreErrstate(&slot, 1, full.c_str(), "to add timestamp to command", MSG_RET, nullptr))
    JIX_Rbuf_Hide_Timestamp(&slot);
  jix::g_cleared = false;
  return 1;
}

JIX_STRING *JIX_RbufRecall(int direction) {
  if (g_rbuf.size == 0) return nullptr;
  if (direction < 0) {
    if (!g_rbuf.at_oldest) {
      int before = (g_rbuf.position - 1 + g_rbuf.size) % g_rbuf.size;
      if (g_rbuf.depth + 1 <= g_rbuf.size && jix::holds(g_rbuf.slots[before])) {
        g_rbuf.depth++;
        g_rbuf.position = before;
        return &g_rbuf.slots[before];
      }
    }
    g_rbuf.at_oldest = 1;
    return nullptr;
  }
  if (g_rbuf.depth <= 0) return nullptr;
  if (g_rbuf.at_oldest) {
    g_rbuf.at_oldest = 0;
  } else {
    g_rbuf.depth--;
    g_rbuf.position = (g_rbuf.position + 1) % g_rbuf.size;
  }
  return g_rbuf.depth > 0 ? &g_rbuf.slots[g_rbuf.position] : nullptr;
}

int JIX_RbufReset(void) {
  g_rbuf.position = g_rbuf.next;
  g_rbuf.depth = 0;
  g_rbuf.at_oldest = 0;
  return g_rbuf.next;
}

void JIX_RbufClear(void) {
  if (g_rbuf.slots) JIX_StrDelete(g_rbuf.slots, g_rbuf.size);
  g_rbuf.next = g_rbuf.at_oldest = g_rbuf.position = g_rbuf.depth = 0;
  jix::g_cleared = true;
}

JIX_STRING *JIX_RbufFind(int by_text, const char *text) {
  if (!jix::ensure_created()) return nullptr;
  if (!text) text = "";
  if (by_text) {
    for (int i = 1; i <= g_rbuf.size; i++) {
      JIX_STRING &s = g_rbuf.slots[jix::nth_newest(i)];
      if (!jix::holds(s)) break;
      if (std::strstr(s.s, text)) return &s;
    }
    JIX_Message(JIX_M_NOCMDMATCH, MSG_RET, text);
    return nullptr;
  }
  int n = jix::g_default_number;
  const char *p = text + std::strspn(text, " \t");
  if (*p) {
    char *end = nullptr;
    long value = std::isdigit(static_cast<unsigned char>(*p)) ? std::strtol(p, &end, 10) : 0;
    if (end) end += std::strspn(end, " \t");
    if (!end || *end || value < 1 || value > g_rbuf.size) {
      JIX_Message(JIX_M_BADCMDNO, MSG_RET, g_rbuf.size, text);
      return nullptr;
    }
    n = jix::g_default_number = static_cast<int>(value);
  }
  JIX_STRING &s = g_rbuf.slots[jix::nth_newest(n)];
  return jix::holds(s) ? &s : nullptr;
}

JIX_RBUF_STATE *JIX_RbufGetState(void) { return &g_rbuf; }

char *JIX_RbufGetCurrentTimestamp(void) {
  static char stamp[64];
  stamp[0] = '\0';
  if (g_rbuf.size == 0) return stamp;
  const JIX_STRING &s = g_rbuf.slots[jix::nth_newest(1)];
  if (!jix::holds(s)) return stamp;
  std::string full = jix::full_text(s);
  size_t from = full.rfind(jix::kMarker);
  if (from == std::string::npos) return stamp;
  size_t to = full.find(jix::kMarkerEnd, from + 1);
  to = to == std::string::npos ? full.size() : to + std::strlen(jix::kMarkerEnd);
  JIX_StrBase_strlcpy(stamp, full.substr(from, to - from).c_str(), sizeof stamp);
  return stamp;
}

void JIX_Rbuf_Hide_Timestamp(JIX_STRING *str) {
  if (!str || !jix::holds(*str)) return;
  std::string_view text(str->s, static_cast<size_t>(str->slen));
  size_t at = text.rfind(jix::kMarker);
  if (at != std::string_view::npos) str->s[at] = '\0';
}

void JIX_Rbuf_Unhide_Timestamp(JIX_STRING *str) {
  if (!str || !jix::holds(*str)) return;
  size_t n = std::strlen(str->s);
  if (n != static_cast<size_t>(str->slen)) str->s[n] = ' ';
}

void JIX_RbufList(int with_timestamps) {
  JIX_RlineFinishLine();
  if (!jix::ensure_created()) return;
  JIX_ToutPrintf(12, "Recall buffer length: %d", g_rbuf.size);
  for (int i = 1; i <= g_rbuf.size; i++) {
    const JIX_STRING &s = g_rbuf.slots[jix::nth_newest(i)];
    if (!jix::holds(s)) break;
    JIX_ToutPrintf(12, "%d\t%s", i, with_timestamps ? jix::full_text(s).c_str() : s.s);
  }
}

JIX_VPTR JIX_RbufGetCommands(int with_timestamps) {
  jix::ensure_created();
  JIX_VPTR out = nullptr;
  auto *elts = reinterpret_cast<JIX_STRING *>(
      JIX_MakeTempVector(JIX_TYP_STRING, std::max(1, g_rbuf.size), JIX_ARR_FILL_ZERO, &out));
  for (int i = 1; i <= g_rbuf.size; i++) {
    const JIX_STRING &s = g_rbuf.slots[jix::nth_newest(i)];
    if (!jix::holds(s)) break;
    JIX_StrStore(&elts[i - 1], with_timestamps ? jix::full_text(s).c_str() : s.s);
  }
  return out;
}

}  // extern "C"
