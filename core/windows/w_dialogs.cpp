// The common dialogs of slots 30 and 31 (see w_dialogs.hpp).
#include "windows/w_dialogs.hpp"

#include <unistd.h>

#include <climits>
#include <string>
#include <sys/stat.h>

#include "files/fileop.hpp"
#include "widgets/widgets.hpp"
#include "windows/wid_w_i.hpp"

namespace ws = jix::winsys;

namespace jix {
namespace {


// The busy cursor off while a dialog is shown, back on when it was on.
class HourglassOff {
 public:
  HourglassOff() : was_on_(ws::busy_cursor()) {
    if (was_on_) JIX_WSI_SetHourglass(0);
  }
  ~HourglassOff() {
    if (was_on_) JIX_WSI_SetHourglass(1);
  }
  HourglassOff(const HourglassOff &) = delete;
  HourglassOff &operator=(const HourglassOff &) = delete;

 private:
  bool was_on_;
};

ws::WindowId owner_of(const WIDGET_REC *parent) { return parent ? parent->top_window : ws::kNoWindow; }

void store_string(JIX_VPTR out, const std::string &text) {
  if (out) JIX_VarCopy(JIX_StrToSTRING(text.c_str()), out);
}

std::string with_slash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  return dir;
}

std::string current_directory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

std::string absolute(const std::string &path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

bool exists(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace
}  // namespace jix

using namespace jix;

JIX_VPTR JIX_WSI_DialogMessage(DIALOG_MESSAGE_ARGS *a) {
  HourglassOff hourglass;
  ws::MessageDialog d;
  static const char *const kCaptions[] = {"Warning", "Error", "Question", "Information"};
  const int kind = a->kind >= 1 && a->kind <= 3 ? a->kind : 0;
  d.kind = static_cast<ws::DialogKind>(kind);
  d.title = a->title.slen > 0 ? string_text(a->title) : kCaptions[kind];
  for (JIX_MEMINT i = 0; i < a->line_count; ++i) {
    if (i) d.text.push_back('\n');
    d.text.append(string_text(a->lines[i]));
  }
  const bool cancel = a->buttons & DIALOG_MESSAGE_CANCEL;
  if (kind == DIALOG_MESSAGE_QUESTION) {
    d.buttons = {"Yes", "No"};
    if (a->buttons & DIALOG_MESSAGE_DEFAULT_NO) d.default_button = 1;
  } else {
    d.buttons = {"OK"};
    d.escape_button = cancel ? -1 : 0;
  }
  if (cancel) {
    d.buttons.emplace_back("Cancel");
    d.escape_button = static_cast<int>(d.buttons.size()) - 1;
    if (a->buttons & DIALOG_MESSAGE_DEFAULT_CANCEL) d.default_button = d.escape_button;
  }
  d.owner = owner_of(a->parent);
  std::string answer;
  if (!ws::message_dialog(d, &answer) || answer.empty()) return nullptr;
  return JIX_StrToSTRING(answer.c_str());
}

std::vector<ws::FileFilter> PickfileBuildFilter(JIX_VPTR filter) {
  std::vector<ws::FileFilter> out;
  std::vector<std::string> strings;
  if (filter) {
    if (!(filter->flags & JIX_VAR_ARRAY)) {
      strings.push_back(string_text(filter->value.str));
    } else {
      const JIX_ARRAY *arr = filter->value.arr;
      const auto *s = reinterpret_cast<const JIX_STRING *>(arr->data);
      if (arr->n_dim == 2 && arr->dim[1] == 2) {
        const JIX_MEMINT n = arr->dim[0];
        for (JIX_MEMINT i = 0; i < n; ++i) out.push_back({string_text(s[n + i]), string_text(s[i])});
        return out;
      }
      if (arr->n_dim != 1) return out;
      for (JIX_MEMINT i = 0; i < arr->n_elts; ++i) strings.push_back(string_text(s[i]));
    }
  }
  if (filter) {
    std::string joined;
    for (size_t i = 0; i < strings.size(); ++i) {
      if (i) joined.push_back(';');
      joined.append(strings[i]);
    }
    out.push_back({joined, joined});
    if (strings.size() > 1)
      for (const std::string &s : strings) out.push_back({s, s});
  }
  bool all = false;
  for (const std::string &s : strings) all = all || s == "*.*";
  if (!all) out.push_back({"*.*", "*.*"});
  return out;
}

JIX_VPTR PickDirectoryDialog(DIALOG_PICKFILE_ARGS *a) {
  ws::FileDialog d;
  d.mode = ws::FileMode::kDirectory;
  d.directory = a->path.slen > 0 ? absolute(string_text(a->path)) : current_directory();
  d.title = string_text(a->title);
  d.owner = owner_of(a->parent);
  ws::FileChoice choice;
  const int r = ws::file_dialog(d, &choice);
  if (r < 0) JIX_Message(JIX_M_WIDGET_CNTPICKFILE, MSG_LONGJMP);
  if (r == 0 || choice.paths.empty()) {
    store_string(a->get_path, "");
    return nullptr;
  }
  const std::string dir = with_slash(choice.paths.front());
  store_string(a->get_path, dir);
  return JIX_StrToSTRING(dir.c_str());
}

JIX_VPTR PickFileDialog(DIALOG_PICKFILE_ARGS *a) {
  ws::FileDialog d;
  d.mode = (a->flags & DIALOG_PICK_WRITE) ? ws::FileMode::kSave : ws::FileMode::kOpen;
  d.multiple = a->flags & DIALOG_PICK_MULTIPLE_FILES;
  d.overwrite_prompt = a->flags & DIALOG_PICK_OVERWRITE_PROMPT;
  d.must_exist = a->flags & DIALOG_PICK_MUST_EXIST;
  d.filters = PickfileBuildFilter(a->filter);
  d.filter_index = a->filter_index;
  d.directory = a->path.slen > 0 ? string_text(a->path) : current_directory();
  d.file = string_text(a->file);
  d.title = string_text(a->title);
  d.default_suffix = string_text(a->default_extension);
  d.owner = owner_of(a->parent);
  ws::FileChoice choice;
  const int r = ws::file_dialog(d, &choice);
  if (r < 0) JIX_Message(JIX_M_WIDGET_CNTPICKFILE, MSG_LONGJMP);
  bool chosen = r > 0 && !choice.paths.empty();
  if (chosen && d.must_exist)
    for (const std::string &p : choice.paths) chosen = chosen && exists(p);
  if (!chosen) {
    store_string(a->get_path, "");
    return nullptr;
  }
  std::string text;
  for (size_t i = 0; i < choice.paths.size(); ++i) {
    if (i) text.push_back('\n');
    text.append(choice.paths[i]);
  }
  const std::string &first = choice.paths.front();
  const size_t slash = first.rfind('/');
  store_string(a->get_path, slash == std::string::npos ? std::string() : first.substr(0, slash + 1));
  a->filter_index = choice.filter_index;
  return JIX_StrToSTRING(text.c_str());
}

JIX_VPTR JIX_WSI_DialogPickfile(DIALOG_PICKFILE_ARGS *a) {
  HourglassOff hourglass;
  return (a->flags & DIALOG_PICK_DIRECTORY) ? PickDirectoryDialog(a) : PickFileDialog(a);
}
