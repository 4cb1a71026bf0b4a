// The common dialogs of slots 30 to 33 (see w_dialogs.hpp).
#include "windows/dialogs/w_dialogs.hpp"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "runtime/strings/string_text.hpp"
#include "ograph/dest/printer/wp_dev.hpp"
#include "widgets/widgets.hpp"
#include "windows/native/wid_w_i.hpp"

namespace ws = jix::winsys;

namespace jix {
namespace {


// The busy cursor off while a dialog is shown, back on when it was on.
class HourglassOff {
 public:
  // The state is read before the cursor is touched, and the destructor goes by that saved state.
  // An object made while the cursor is already off therefore does nothing at either end.
  HourglassOff() : was_on_(ws::busy_cursor()) {
    if (was_on_) JIX_WSI_SetHourglass(0);
  }
  ~HourglassOff() {
    if (was_on_) JIX_WSI_SetHourglass(1);
  }
  // Not copyable: a copy would switch the cursor back on when it ended, while the first object
  // still needs it off.
  HourglassOff(const HourglassOff &) = delete;
  HourglassOff &operator=(const HourglassOff &) = delete;

 private:
  bool was_on_;
};

ws::WindowId owner_of(const WIDGET_REC *parent) { return parent ? parent->top_window : ws::kNoWindow; }

// A null out means the caller did not ask for the value, and nothing is stored.
void store_string(JIX_VPTR out, const std::string &text) {
  if (out) JIX_VarCopy(JIX_StrToSTRING(text.c_str()), out);
}

// "/tmp" becomes "/tmp/", "/tmp/" stays as it is, and an empty name becomes "/".
std::string with_slash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  return dir;
}

std::string current_directory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// realpath also resolves symbolic links and fails for a path that does not exist; such a path is
// returned as given.
std::string absolute(const std::string &path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

// stat follows links, so a link to a missing target counts as missing, while a directory counts as
// existing.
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
  // Anything outside 1 to 3 becomes 0, a warning. The number also indexes kCaptions, so the
  // captions must stay in the order of the kinds.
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
    // With a cancel button asked for, -1 only holds the place until the button is added below;
    // otherwise OK, button 0, also answers Escape.
    d.escape_button = cancel ? -1 : 0;
  }
  if (cancel) {
    d.buttons.emplace_back("Cancel");
    // Cancel is the last button: index 2 after Yes and No, 1 after OK. This runs after the
    // default-No test, so when both default flags are set, Cancel wins.
    d.escape_button = static_cast<int>(d.buttons.size()) - 1;
    if (a->buttons & DIALOG_MESSAGE_DEFAULT_CANCEL) d.default_button = d.escape_button;
  }
  d.owner = owner_of(a->parent);
  std::string answer;
  if (!ws::message_dialog(d, &answer) || answer.empty()) return nullptr;
  return JIX_StrToSTRING(answer.c_str());
}

// Builds the dialog's filter list from a null, a scalar string or a string array. A null filter
// gives just "*.*".
std::vector<ws::FileFilter> PickfileBuildFilter(JIX_VPTR filter) {
  std::vector<ws::FileFilter> out;
  std::vector<std::string> strings;
  if (filter) {
    if (!(filter->flags & JIX_VAR_ARRAY)) {
      strings.push_back(string_text(filter->value.str));
    } else {
      const JIX_ARRAY *arr = filter->value.arr;
      const auto *s = reinterpret_cast<const JIX_STRING *>(arr->data);
      // Two columns of n rows lie one after the other in memory, so row i is s[i] and s[n + i].
      // With n = 2, the first entry is made of s[2] and s[0]. These pairs are returned as given,
      // with no joined entry and no "*.*" added.
      if (arr->n_dim == 2 && arr->dim[1] == 2) {
        const JIX_MEMINT n = arr->dim[0];
        for (JIX_MEMINT i = 0; i < n; ++i) out.push_back({string_text(s[n + i]), string_text(s[i])});
        return out;
      }
      // An array of another shape gives an empty list, without even "*.*".
      if (arr->n_dim != 1) return out;
      for (JIX_MEMINT i = 0; i < arr->n_elts; ++i) strings.push_back(string_text(s[i]));
    }
  }
  // The joined entry comes first, so that all patterns apply together: "*.c" and "*.h" give
  // "*.c;*.h", "*.c", "*.h" and then "*.*". A single string gives one entry, as the joined one
  // already equals it.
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
  // Only a string that is exactly "*.*" counts; "*.c;*.*" in one string still gets the extra
  // entry.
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
  // A cancelled dialog clears get_path too, so the caller's variable does not keep an earlier
  // directory.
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
  // Each path is tested again after the dialog closes. One missing file drops the whole selection,
  // which then ends as a cancelled dialog does.
  if (chosen && d.must_exist)
    for (const std::string &p : choice.paths) chosen = chosen && exists(p);
  if (!chosen) {
    store_string(a->get_path, "");
    return nullptr;
  }
  std::string text;
  // Several paths travel in one string, separated by new lines; a single path has none.
  for (size_t i = 0; i < choice.paths.size(); ++i) {
    if (i) text.push_back('\n');
    text.append(choice.paths[i]);
  }
  const std::string &first = choice.paths.front();
  const size_t slash = first.rfind('/');
  // The directory comes from the first path and keeps its slash: "/a/b.txt" gives "/a/". A path
  // without a slash gives an empty string.
  store_string(a->get_path, slash == std::string::npos ? std::string() : first.substr(0, slash + 1));
  // Written back only after a choice; on cancel the caller's filter index is unchanged.
  a->filter_index = choice.filter_index;
  return JIX_StrToSTRING(text.c_str());
}

JIX_VPTR JIX_WSI_DialogPickfile(DIALOG_PICKFILE_ARGS *a) {
  HourglassOff hourglass;
  return (a->flags & DIALOG_PICK_DIRECTORY) ? PickDirectoryDialog(a) : PickFileDialog(a);
}

// ---- Printer dialogs ----------------------------------------------------------------

ws::PrintSettings print_settings_of(const JIX_PRINTER_SETTINGS *settings, const JIX_PRINTER_NAMES *names,
                                    const char *file) {
  // Each null argument leaves the matching fields at their defaults.
  ws::PrintSettings p;
  if (names) p.printer = names->name;
  if (settings) {
    const char *copies = settings->get("copies");
    const long n = copies ? std::strtol(copies, nullptr, 10) : 1;
    // Text that is not a number reads as 0, so "abc", "0" and "10000" all become 1, while "12"
    // stays 12.
    p.copies = n >= 1 && n <= 9999 ? static_cast<int>(n) : 1;
    p.landscape = settings->landscape();
    if (const char *mode = settings->get("print-color-mode")) {
      if (std::strcmp(mode, "monochrome") == 0)
        p.color = 0;
      else if (std::strcmp(mode, "color") == 0)
        p.color = 1;
    }
    if (const char *media = settings->get("media")) p.media = media;
  }
  if (file) p.output_file = file;
  return p;
}

namespace jix {
namespace {
// A copy of settings with every option (null: none).
std::unique_ptr<JIX_PRINTER_SETTINGS> settings_copy(const JIX_PRINTER_SETTINGS *from) {
  // The result is a separate record, so options can be set on it without changing the printer's
  // current settings.
  auto s = std::make_unique<JIX_PRINTER_SETTINGS>();
  if (from)
    for (int i = 0; i < from->num_options; ++i) s->set(from->options[i].name, from->options[i].value);
  return s;
}
}  // namespace
}  // namespace jix

void print_settings_apply(const ws::PrintSettings &chosen, const JIX_PRINTER_SETTINGS *old,
                          std::unique_ptr<JIX_PRINTER_SETTINGS> *settings,
                          std::unique_ptr<JIX_PRINTER_NAMES> *names) {
  // Starting from the old options keeps those the dialog does not handle. A colour other than 0 or
  // 1 and an empty media likewise leave the old option in place.
  std::unique_ptr<JIX_PRINTER_SETTINGS> s = settings_copy(old);
  s->set("copies", std::to_string(std::max(chosen.copies, 1)).c_str());
  // These are the IPP values of orientation-requested: 3 is portrait, 4 is landscape.
  s->set("orientation-requested", chosen.landscape ? "4" : "3");
  if (chosen.color == 0)
    s->set("print-color-mode", "monochrome");
  else if (chosen.color == 1)
    s->set("print-color-mode", "color");
  if (!chosen.media.empty()) s->set("media", chosen.media.c_str());
  auto n = std::make_unique<JIX_PRINTER_NAMES>();
  n->name = chosen.printer;
  *settings = std::move(s);
  *names = std::move(n);
}

// Returns the count, 0 to 999, or -1 with a warning for the dialog to show; warning is left
// untouched on success.
int PrintJobDlgProc(const std::string &typed, std::string *warning) {
  // An unsigned number, blanks around it allowed, as the field's reading.
  size_t from = typed.find_first_not_of(" \t");
  size_t to = typed.find_last_not_of(" \t");
  // For a blank field from is npos and the digits stay empty, which the next test refuses. " 12 "
  // gives "12"; a sign or an inner blank is refused.
  const std::string digits = from == std::string::npos ? std::string() : typed.substr(from, to - from + 1);
  const bool numeric = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
  if (!numeric) {
    *warning = "Print copies value requires numeric input only.";
    return -1;
  }
  // Leading zeros aside, more than three digits are above 999.
  const size_t first = std::min(digits.find_first_not_of('0'), digits.size());
  // "0012" has two digits left and passes as 12, "000" has none left and passes as 0, and "1000"
  // has four and is refused. Counting digits first means an overlong number is refused whatever
  // strtol makes of it.
  if (digits.size() - first > 3 || std::strtol(digits.c_str(), nullptr, 10) > 999) {
    *warning = "Requested number of print copies exceeds maximum.";
    return -1;
  }
  const long n = std::strtol(digits.c_str(), nullptr, 10);
  return static_cast<int>(n);
}

namespace jix {
namespace {

// The printer a printer dialog works on: a printer object's context, or the
// PRINTER device.
struct DialogPrinter {
  JIX_PRINTER_DS_CONTEXT *object = nullptr;
  // The record is borrowed from the printer and looked up on each call, so a later call sees what
  // has been set up in between.
  JIX_PRINTER_SETTINGS *settings() const { return object ? object->settings : JIX_PrinterGetDevMode(); }
  JIX_PRINTER_NAMES *names() const { return object ? object->names : JIX_PrinterGetDevNames(); }
  // The output file while it prints to one, else null.
  const char *file() const {
    // An object that prints to a file without a name gives "" instead of null, since null means it
    // does not print to a file.
    if (object)
      return (object->printer_flags & JIX_PRINTER_DS_F_TO_FILE) ? (object->file_name ? object->file_name : "")
                                                                : nullptr;
    const JIX_PRINTER_STATE &st = printer_state();
    return (st.flags & JIX_PRINTER_F_TO_FILE) ? st.file_name.c_str() : nullptr;
  }
};

DialogPrinter dialog_printer(void *context) {
  DialogPrinter p;
  // The cast relies on the JIX_DS_CONTEXT lying at the start of the printer object's context, so
  // context must come from a printer object or be null.
  if (context) p.object = reinterpret_cast<JIX_PRINTER_DS_CONTEXT *>(static_cast<JIX_DS_CONTEXT *>(context));
  return p;
}

}  // namespace
}  // namespace jix

int JIX_WSI_DialogPrinterSetup(void *context, DIALOG_PRINT_ARGS *a) {
  HourglassOff hourglass;
  const DialogPrinter printer = dialog_printer(context);
  ws::PrinterSetupDialog d;
  d.title = string_text(a->title);
  d.settings = print_settings_of(printer.settings(), printer.names(), printer.file());
  d.owner = owner_of(a->parent);
  ws::PrintSettings chosen;
  // Cancelling and failing both end here, before anything of the printer has been changed.
  if (ws::printer_setup_dialog(d, &chosen) <= 0) return 0;
  std::unique_ptr<JIX_PRINTER_SETTINGS> settings;
  std::unique_ptr<JIX_PRINTER_NAMES> names;
  print_settings_apply(chosen, printer.settings(), &settings, &names);
  // A context for the destination chosen, or for the file chosen (which
  // needs no print server); none (the destination went away meanwhile, or
  // cannot take the paper) leaves the printer as it was.
  const char *file = chosen.output_file.empty() ? nullptr : chosen.output_file.c_str();
  // The settings are only lent for making the context; they are handed over further down, once a
  // context exists.
  JIX_PRINTER_CONTEXT_PTR dc = file ? printer_file_context(settings.get())
                                    : printer_destination_context(chosen.printer, settings.get());
  if (!dc) return 0;
  if (printer.object) {
    // The object takes over the context, settings and names. The file name still points into
    // chosen, which lives until this function returns.
    JIX_PrinterDSSetPrinter(&printer.object->ds, dc.release(), settings.release(), names.release(), file);
  } else {
    // Settings and names are passed as plain pointers and released after the call, so they are not
    // freed here and stay with the device.
    JIX_PrinterSetDC(std::move(dc), settings.get(), names.get(), file);
    settings.release();
    names.release();
  }
  return 1;
}

int JIX_WSI_DialogPrintJob(void *context, DIALOG_PRINT_ARGS *a) {
  HourglassOff hourglass;
  const DialogPrinter printer = dialog_printer(context);
  // Without a printer object, the PRINTER device may not be set up yet; adding it can supply the
  // names, which is why they are asked for again below.
  if (!printer.object && !printer.names()) JIX_AddDevice(&printer_device(), 1);
  if (!printer.names()) {
    JIX_Message(JIX_M_WIDGET_DLGPRINTJOB, MSG_RET);
    JIX_Message(JIX_M_GR2_PRT_NODFLT, MSG_RET);
    return 0;
  }
  ws::PrintJobDialog d;
  const char *file = printer.file();
  // An output file's name is shown whole, a printer's name cut to its first 64 characters.
  d.printer = file ? std::string(file) : printer.names()->name.substr(0, 64);
  d.check = PrintJobDlgProc;
  d.owner = owner_of(a->parent);
  const int copies = ws::print_job_dialog(d);
  if (copies < 0) JIX_Message(JIX_M_WIDGET_DLGPRINTJOB, MSG_LONGJMP);
  // PrintJobDlgProc accepts 0 as a number, so 0 copies also ends here, with the settings left as
  // they were.
  if (copies == 0) return 0;
  // The copies go into a copy of the settings, which the printer takes.
  std::unique_ptr<JIX_PRINTER_SETTINGS> settings = settings_copy(printer.settings());
  settings->set("copies", std::to_string(copies).c_str());
  if (printer.object) {
    // Only the settings are new; the names passed are the printer's own, so the destination stays
    // the same.
    JIX_PrinterDSApplyDevMode(&printer.object->ds, settings.release(), printer.names());
  } else {
    JIX_PrinterApplyDevMode(settings.get(), printer.names());
    settings.release();
  }
  return 1;
}
