// Online help (wid_olh.hpp). A topic file: an optional "%VERSION:" line
// (else version 1), an optional "%TITLE:" line, the number of subtopics,
// from version 2 the total length of their names, one line per subtopic
// (version 1: the name in the first 15 columns, then the offset; version 2:
// the offset, then after the first ':' the name), then the texts: at each
// offset a heading line, the text lines, and a line beginning ";-".
// Offsets count from the line after the last subtopic line.
#include "widgets/wid_olh.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/paths/path.hpp"
#include "widgets/widgets.hpp"
#include "windows/dialogs/wid_w_oh.hpp"

namespace jix {
namespace {

// Serves help topics from text files to a help window. The WIDGET_OLH procedure finds the topic
// files on first use, shows the window, loads one topic's subtopic table and then sends a
// subtopic's text in pieces. The steps share the single Olh object: one index serves both its
// files and its topics, at most one topic file is open, and the last subtopic sent is remembered
// so that it is not sent again. The files must have been found before a topic can be opened, and a
// topic must be loaded before a subtopic can be shown.
constexpr int kLineMax = 1023;
constexpr size_t kTopicNameMax = 32;
constexpr size_t kMaxDirs = 128;
constexpr size_t kPiece = 2048;
constexpr size_t kWordMax = 128;
constexpr size_t kV1NameColumns = 15;

// unique_ptr does not call its deleter for a null pointer, so fclose gets an open file.
struct FileCloser {
  void operator()(std::FILE *f) const { std::fclose(f); }
};

struct Subtopic {
  std::int64_t offset = 0;
  std::string name;
};

// The names variable points at name_array, which points at the elements of name_texts, which point
// into the strings of subtopics. The object must therefore stay where it is, and the chain must be
// rebuilt by make_names() after subtopics changes.
struct Olh {
  bool found = false;
  std::vector<std::string> files, topics;
  int current = 0;
  // The open topic file.
  std::unique_ptr<std::FILE, FileCloser> file;
  int open_topic = -1;
  // Byte position in the file to which a subtopic's offset is added.
  long texts_start = 0;
  std::vector<Subtopic> subtopics;
  // The subtopic names as a STRING variable whose elements borrow the
  // names' texts (a scalar empty string for a topic without any).
  std::vector<JIX_STRING> name_texts;
  JIX_ARRAY name_array{};
  JIX_VARIABLE names{};
  // The index and offset of the subtopic text last sent, both -1 when there is none.
  int shown = -1;
  std::int64_t shown_offset = -1;
  long reads = 0;
};
Olh &olh() {
  static Olh o;
  return o;
}

// The slots through the window-system table when it has them, else the GUI
// layer's own.
int slot_show_window(JIX_STRING *titles, int count, int checked) {
  auto f = wsi().OlhShowWindow ? wsi().OlhShowWindow : JIX_WSI_OlhShowWindow;
  return f(titles, count, checked);
}
void slot_set_topic(const char *topic, JIX_VPTR names) {
  auto f = wsi().OlhSetTopic ? wsi().OlhSetTopic : JIX_WSI_OlhSetTopic;
  f(topic, names);
}
// The flag last travels as an integer cast to a pointer, nonzero with the final piece. The text is
// passed with its length and need not end in a zero byte.
void slot_append_text(int first, void *last, const char *text, int length) {
  auto f = wsi().OlhAppendText ? wsi().OlhAppendText : JIX_WSI_OlhAppendText;
  f(first, last, text, length);
}
void slot_quit_help() {
  auto f = wsi().OlhQuitHelp ? wsi().OlhQuitHelp : JIX_WSI_OlhQuitHelp;
  f();
}

// One line without its line end, at most kLineMax characters; false at the
// end of the file.
bool read_line(std::FILE *f, std::string &line) {
  // Room for 1023 characters, the newline and the terminating zero.
  char buf[kLineMax + 2];
  if (!std::fgets(buf, sizeof buf, f)) return false;
  line = buf;
  // The rest of a longer line is dropped.
  if (!line.empty() && line.back() != '\n') {
    // An int, because EOF must differ from every byte value.
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') {
    }
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return true;
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The topic of a file name: between the last '/' and the last '.', at most
// 32 characters, '_' shown as a blank, in upper case.
std::string topic_of(const std::string &file) {
  // For example "/help/plot_keywords.v2.help" becomes "PLOT KEYWORDS.V2": only the part after the
  // last dot goes.
  const size_t slash = file.find_last_of('/');
  std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.resize(dot);
  if (base.size() > kTopicNameMax) base.resize(kTopicNameMax);
  std::replace(base.begin(), base.end(), '_', ' ');
  return upper(base);
}

// Without a ROUTINES topic the first one is the default, so the caller needs at least one topic.
int index_of_routines(const std::vector<std::string> &topics) {
  auto it = std::find(topics.begin(), topics.end(), "ROUTINES");
  return it == topics.end() ? 0 : static_cast<int>(it - topics.begin());
}

// Leaves names as a scalar empty string. The texts themselves belong to subtopics and are not
// touched here.
void free_names() {
  Olh &o = olh();
  o.name_texts.clear();
  o.names = JIX_VARIABLE{};
  o.names.type = JIX_TYP_STRING;
}

// The subtopic-name variable over the names of the subtopics.
JIX_VPTR make_names() {
  Olh &o = olh();
  free_names();
  if (o.subtopics.empty()) return &o.names;
  for (const Subtopic &s : o.subtopics) {
    JIX_STRING t{};
    t.slen = static_cast<int32_t>(s.name.size());
    t.s = t.slen ? const_cast<char *>(s.name.c_str()) : nullptr;
    o.name_texts.push_back(t);
  }
  JIX_ARRAY &a = o.name_array;
  a = JIX_ARRAY{};
  a.elt_len = sizeof(JIX_STRING);
  a.n_elts = static_cast<JIX_MEMINT>(o.name_texts.size());
  a.arr_len = a.n_elts * a.elt_len;
  // Taken only after the last push_back, since a growing vector moves its elements.
  a.data = reinterpret_cast<UCHAR *>(o.name_texts.data());
  a.n_dim = 1;
  // The dimensions beyond the first are set to 1, so that their product is still the element
  // count.
  for (auto &d : a.dim) d = 1;
  a.dim[0] = a.n_elts;
  a.guard = JIX_ARRAY_GUARD;
  o.names.flags = JIX_VAR_ARRAY | JIX_VAR_READONLY;
  o.names.value.arr = &a;
  return &o.names;
}

// The first word of text from pos (blanks and tabs skipped), cut to 128
// characters, in upper case; pos moves past it.
std::string next_word(const std::string &text, size_t &pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  const size_t start = pos;
  while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t') ++pos;
  // The cut comes after pos has moved, so the rest of an overlong word is skipped and not returned
  // as the next word. From "routines  plot" successive calls give "ROUTINES", "PLOT" and then an
  // empty string.
  std::string w = text.substr(start, pos - start);
  if (w.size() > kWordMax) w.resize(kWordMax);
  return upper(w);
}

// Reads the subtopic table of the open file.
void read_table(std::FILE *f) {
  Olh &o = olh();
  std::string line;
  int version = 1;
  bool have = read_line(f, line);
  if (have && line.rfind("%VERSION:", 0) == 0) {
    // The text after the nine characters of "%VERSION:" is the number.
    version = std::atoi(line.c_str() + 9);
    have = read_line(f, line);
  }
  if (have && line.rfind("%TITLE:", 0) == 0) have = read_line(f, line);
  // A missing or non-numeric count line gives 0 and so a topic without subtopics.
  const int count = have ? std::atoi(line.c_str()) : 0;
  o.subtopics.clear();
  if (count > 0) {
    // The names-length line sizes nothing here: every name is kept at its
    // own length, however the line states the total.
    if (version >= 2) read_line(f, line);
    o.subtopics.resize(static_cast<size_t>(count));
    for (Subtopic &s : o.subtopics) {
      // When the file ends early, the remaining entries keep an empty name and offset 0.
      if (!read_line(f, line)) break;
      if (version >= 2) {
        // atoll stops at the colon: "1200:PLOT" gives offset 1200 and name "PLOT". A line without
        // a colon leaves the name empty.
        s.offset = std::atoll(line.c_str());
        const size_t colon = line.find(':');
        if (colon != std::string::npos) s.name = line.substr(colon + 1);
      } else {
        // Blanks that pad the name to 15 columns stay part of it.
        s.name = line.substr(0, std::min(line.size(), kV1NameColumns));
        s.offset = line.size() > kV1NameColumns ? std::atoll(line.c_str() + kV1NameColumns) : 0;
      }
    }
  }
  // Must follow the last table line read, because the position reached here is the base of the
  // offsets.
  o.texts_start = std::ftell(f);
}

}  // namespace

// Returns copies, so the result stays valid when another topic is loaded.
OlhState olh_state() {
  const Olh &o = olh();
  OlhState s;
  s.topics = o.topics;
  s.files = o.files;
  for (const Subtopic &t : o.subtopics) s.subtopics.push_back(t.name);
  s.current = o.current;
  s.shown = o.shown;
  s.reads = o.reads;
  return s;
}

// WIDGET_OLH [, text]
void pro_widget_olh(int argc, JIX_VPTR argv[]) {
  Olh &o = olh();
  // A search that finds nothing leaves found false, and the next call searches again.
  if (!o.found) {
    JIX_WidgetOlhFindFiles();
    if (!o.found) return;
    o.shown = -1;
    o.shown_offset = -1;
  }
  int topic = o.current;
  std::string text;
  size_t pos = 0;
  bool matched = false;
  if (argc > 0) {
    JIX_VPTR v = argv[0];
    JIX_VarEnsureSimple(v);
    if (v->flags & JIX_VAR_ARRAY) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
    if (v->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
    if (v->value.str.slen) text.assign(v->value.str.s, static_cast<size_t>(v->value.str.slen));
    const std::string word = next_word(text, pos);
    if (!word.empty()) {
      for (size_t i = 0; i < o.topics.size(); ++i) {
        // A prefix is enough and the first match wins: "ROU" selects ROUTINES unless an earlier
        // topic also begins so.
        if (o.topics[i].compare(0, word.size(), word) == 0) {
          topic = static_cast<int>(i);
          matched = true;
          // Forgetting the shown subtopic makes its text go out again even if this topic is
          // already open.
          o.shown = -1;
          o.shown_offset = -1;
          break;
        }
      }
    }
  }
  WidgetLock lock;
  std::vector<JIX_STRING> titles(o.topics.size());
  for (size_t i = 0; i < o.topics.size(); ++i) {
    titles[i].slen = static_cast<int32_t>(o.topics[i].size());
    titles[i].s = const_cast<char *>(o.topics[i].c_str());
  }
  slot_show_window(titles.data(), static_cast<int>(titles.size()), topic);
  // Saved before the load, which resets shown. When help was closed and is called again without a
  // topic, this brings back the subtopic shown before.
  int noted = o.shown;
  JIX_WidgetOlhLoadTopics(topic);
  int pick = -1;
  if (matched) {
    const std::string sub = next_word(text, pos);
    if (!sub.empty()) {
      for (size_t i = 0; i < o.subtopics.size(); ++i) {
        // Subtopic names keep the case of the file, unlike topics, so they are raised for the
        // comparison.
        if (upper(o.subtopics[i].name).compare(0, sub.size(), sub) == 0) {
          pick = static_cast<int>(i);
          break;
        }
      }
    }
  }
  if (pick < 0) pick = noted;
  if (pick >= 0) JIX_WidgetOlhShowTopic(pick);
  if (wsi().ProcessEvents) wsi().ProcessEvents(0);
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_WidgetOlhFindFiles(void) {
  JIX_WidgetInstallWSI();
  Olh &o = olh();
  const std::string path = sysvar_path_text("!HELP_PATH");
  JIX_STRING spec{};
  spec.slen = static_cast<int32_t>(path.size());
  spec.s = spec.slen ? const_cast<char *>(path.c_str()) : nullptr;
  JIX_MEMINT n = 0;
  JIX_STRING *dirs = JIX_FillPathExpand(JIX_FILLPATH_HELP, &spec, &n, nullptr, MSG_RET);
  if (n <= 0) {
    JIX_Message(JIX_M_WIDGET_NOOLHFILES, MSG_RET);
    return;
  }
  std::vector<std::string> dir_list;
  // Directories after the first 128 are ignored.
  for (JIX_MEMINT i = 0; i < n && static_cast<size_t>(i) < kMaxDirs; ++i)
    dir_list.emplace_back(dirs[i].slen ? dirs[i].s : "", static_cast<size_t>(dirs[i].slen));
  std::vector<std::string> files;
  for (const std::string &d : dir_list) {
    JIX_MEMINT count = 0;
    JIX_VPTR found = JIX_FileSearchSimple((d + "/*.help").c_str(), &count);
    if (!found) continue;
    if (count > 0) {
      // The search result may be an array or a single scalar string; both are read through one
      // pointer.
      const JIX_STRING *s = found->flags & JIX_VAR_ARRAY ? reinterpret_cast<JIX_STRING *>(found->value.arr->data)
                                                         : &found->value.str;
      for (JIX_MEMINT i = 0; i < count; ++i) files.emplace_back(s[i].slen ? s[i].s : "", size_t(s[i].slen));
    }
    // The names have been copied into files by now, so the temporary can go.
    JIX_Deltmp(found);
  }
  if (files.empty()) return;
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string &f : files) pairs.emplace_back(topic_of(f), f);
  // With a single directory the order of the file search is kept. The stable sort leaves topics of
  // equal name in path order, so the earlier directory's file is matched first.
  if (dir_list.size() >= 2)
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  o.topics.clear();
  o.files.clear();
  for (auto &[t, f] : pairs) {
    o.topics.push_back(t);
    o.files.push_back(f);
  }
  o.current = index_of_routines(o.topics);
  // Set last, once topics, files and current agree.
  o.found = true;
}

std::FILE *JIX_WidgetOlhOpenTopicFile(int index) {
  Olh &o = olh();
  // Closes before checking the index, so a bad index also leaves no file open.
  JIX_WidgetOlhCloseTopicFile(0);
  if (index < 0 || static_cast<size_t>(index) >= o.files.size()) return nullptr;
  // Binary mode keeps offsets as plain byte counts; read_line() strips the carriage returns.
  o.file.reset(std::fopen(o.files[static_cast<size_t>(index)].c_str(), "rb"));
  if (!o.file) {
    // A file that cannot be opened ends the whole help window, not just this topic.
    JIX_WidgetOlhClose();
    return nullptr;
  }
  o.open_topic = index;
  return o.file.get();
}

void JIX_WidgetOlhCloseTopicFile(int) {
  olh().file.reset();
  olh().open_topic = -1;
}

void JIX_WidgetOlhLoadTopics(int index) {
  WidgetLock lock;
  Olh &o = olh();
  // Loading the open topic again does nothing, which also keeps shown and shown_offset.
  if (o.file && o.open_topic == index) return;
  std::FILE *f = JIX_WidgetOlhOpenTopicFile(index);
  if (!f) return;
  read_table(f);
  // A topic without subtopics shows an empty list, not the one before it.
  JIX_VPTR names = make_names();
  // Changed only after the file has opened, so a failed load keeps the former topic current.
  o.current = index;
  o.shown = -1;
  o.shown_offset = -1;
  slot_set_topic(o.topics[static_cast<size_t>(index)].c_str(), names);
}

void JIX_WidgetOlhShowTopic(int index) {
  Olh &o = olh();
  if (!o.file || index < 0 || static_cast<size_t>(index) >= o.subtopics.size()) return;
  const std::int64_t offset = o.subtopics[static_cast<size_t>(index)].offset;
  // Compares offsets, not indexes: two subtopics that share one text do not send it twice.
  if (offset == o.shown_offset) return;
  std::FILE *f = o.file.get();
  if (std::fseek(f, o.texts_start + static_cast<long>(offset), SEEK_SET) != 0) return;
  ++o.reads;
  std::string line;
  if (!read_line(f, line)) return;  // the heading
  // The text begins after the heading, which is not sent.
  const long start = std::ftell(f);
  bool ended = false;
  while (read_line(f, line)) {
    if (line.rfind(";-", 0) == 0) {
      ended = true;
      break;
    }
  }
  // A text without its ";-" line is not shown at all.
  if (!ended) return;
  // Just past the mark's line. For "abc", newline, ";-", newline this is start + 7, giving 7 - 3 =
  // 4 bytes; with CR LF it is start + 9, giving 9 - 3 - 1 = 5.
  const long end = std::ftell(f);
  // Up to the ";-" line, less its mark and line end.
  long length = end - start - 3;
  // A CR LF file ends the mark's line with one byte more.
  if (length >= 0 && std::fseek(f, end - 2, SEEK_SET) == 0 && std::fgetc(f) == '\r') --length;
  // An empty text whose mark ends the file without a newline gives 2 - 3 = -1.
  if (length < 0) length = 0;
  WidgetLock lock;
  std::fseek(f, start, SEEK_SET);
  std::vector<char> piece(kPiece);
  long left = length;
  bool first = true;
  // Runs at least once, so an empty text still sends one piece of length 0 that is both first and
  // last. A text of 5000 bytes goes out as 2048, 2048 and 904.
  do {
    const size_t want = static_cast<size_t>(std::min<long>(left, static_cast<long>(kPiece)));
    const size_t got = want ? std::fread(piece.data(), 1, want, f) : 0;
    if (want && !got) break;
    left -= static_cast<long>(got);
    slot_append_text(first ? 1 : 0, reinterpret_cast<void *>(static_cast<intptr_t>(left <= 0)), piece.data(),
                     static_cast<int>(got));
    first = false;
  } while (left > 0);
  o.shown = index;
  o.shown_offset = offset;
}

void JIX_WidgetOlhShowIntro(void) {
  static const char *const kIntro[] = {
      "            This is Online Help, invoked via the ? command or JIX menu.",
      "        It contains documentation for the built in procedures and",
      "        functions as well as the standard user library routines.",
      "        Information is organized as a series of topics, such as",
      "        ROUTINES or PLOT_KEYWORDS.",
      "        ",
      "        The menu bar at the top of this window allow one to control",
      "        this help application.  Options include:",
      "                Quit -   Exit the online help. The application disappears",
      "                         from the screen, and all resources (memory and",
      "                         open files) used by the online help are freed.",
      "        ",
      "                Topics - Creates a pulldown menu of the topics available",
      "                         The current topic selected is marked with a check.",
      "                         Use this menu to select a new topic.  When a new",
      "                         topic is selected, the list of subtopics and the",
      "                         online help title bar change.",
      "        ",
      "                 Help -   Display this text.",
      "        ",
      "        ",
      "        The remainder of the online help application consists of a",
      "        list of subtopics on the left, and a text display area",
      "        (where you are currently reading this) on the right.",
      "        To get information on a given subtopic, use the mouse",
      "        to select it from the list. The text is displayed in this",
      "        text region.",
      "        ",
      "        The online help application can be resized using the mouse.",
      "        The subtopic list and text display area automatically size",
      "        themselves to work in the available area. ",
  };
  constexpr int n = static_cast<int>(std::size(kIntro));
  // The first line carries the first flag and the final line the last flag, as with the pieces of
  // a subtopic.
  for (int i = 0; i < n; ++i) {
    const std::string line = std::string(kIntro[i]) + "\n";
    slot_append_text(i == 0, reinterpret_cast<void *>(static_cast<intptr_t>(i == n - 1)), line.c_str(),
                     static_cast<int>(line.size()));
  }
  // The introduction has replaced the text, so choosing the former subtopic must send it again.
  olh().shown = -1;
  olh().shown_offset = -1;
}

// Keeps the found topics, current and shown, so a later WIDGET_OLH can return to the same place
// without a new search.
void JIX_WidgetOlhClose(void) {
  WidgetLock lock;
  slot_quit_help();
  JIX_WidgetOlhCloseTopicFile(1);
  // Before the subtopics go, because the name variable borrows their texts.
  free_names();
  olh().subtopics.clear();
}

}  // extern "C"
