// What a development environment asks the core between statements
// (jix_services.h): where routines are defined, which are compiled or
// profiled, the command history, the execution frame, syntax classes, the
// search path, the application's top window, a file dialog, a line printed
// to a unit, and a file name resolved to a full path.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "compiler/codegen/compile_driver.hpp"
#include "compiler/interp/frame.hpp"
#include "files/paths/path.hpp"
#include "jix_export.h"
#include "runtime/names/rbtree.hpp"
#include "windows/devenv/w_commnd.hpp"
#include "windows/dialogs/w_dialogs.hpp"
#include "windows/layer/winsys.hpp"

namespace jix {
namespace {

constexpr int kHistoryMax = 500;
constexpr std::uint32_t kBuiltinProfiled = JIX_SYSFUN_DEF_F_PROFILE;

// size counts the terminator: "abcdef" into 5 bytes gives "abcd". out must not be null when size
// is 1 or more.
void copy_bounded(char *out, int size, const std::string &text) {
  if (size < 1) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// The window classes of the application's top windows: graphics windows,
// their parents and top-level widget bases.
bool is_application_class(const std::string &c) {
  return c == "JIXL1GraphicWindow" || c == "JIXGraphicParent" || c == "JIXTLBWidget";
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

int JIX_WinResolveFilePath(const char *name, char *out, int size, const char *ext, int search) {
  // out is emptied before the arguments are checked, so a refused call leaves an empty string
  // there and not old contents.
  if (out && size > 0) *out = '\0';
  if (!name || !*name || !out || size < 1) return 0;
  std::string path = name;
  if (search) {
    // The program file as the compiler opens it (the name with ".pro"),
    // else the name itself; in the working directory, then along !PATH.
    std::string found;
    // "foo" is looked for as "foo.pro" first. A name already given as "foo.pro" is tried as
    // "foo.pro.pro" and then, by the second lookup, as it stands. When neither finds a file, path
    // stays the name as given and the answer is still 1.
    if (!JIX_CompSourcePathOnPath(path + ".pro", found)) {
      static const char *const kAsGiven[] = {""};
      char any[JIX_FILEPATH_MAX + 1];
      if (JIX_FilePathSearchList(JIX_FILEPATH_OPT_EXT_HAS_DOT, any, name, kAsGiven, 1, nullptr, 1,
                                 sysvar_path_text("!PATH").c_str()))
        found = any;
    }
    if (!found.empty()) {
      path = found;
      // A file found in the working directory is given with its full path.
      if (!path.empty() && path[0] != '/') {
        char cwd[JIX_FILEPATH_MAX + 1];
        // The parts are joined as they are, without resolving "." or ".."; when getcwd fails the
        // relative path is kept.
        if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
      }
    }
  }
  if (ext && *ext) {
    const size_t sep = path.find_last_of('/');
    const std::string last = sep == std::string::npos ? path : path.substr(sep + 1);
    // With ext ".pro", "foo" becomes "foo.pro", "foo.PRO" stays as it is and "foo.txt" becomes
    // "foo.txt.pro". Testing the last component alone keeps a dot in a directory name from
    // counting.
    if (last.find('.') == std::string::npos || !JIX_StrFindNoCase(last.c_str(), ext)) path += ext;
  }
  copy_bounded(out, size, path);
  return 1;
}

int JIX_FindDefinition(const char *name, const char **file, int *line) {
  return JIX_RoutineDefinitionLookup(name, file, line);
}

// Visits the user's functions and procedures, then the system's. The callback's third argument
// tells them apart, which it needs in order to read the value: JIX_IsModuleProfiled takes a user
// entry as a PROBLK and a system entry as a JIX_SYSFUN_DEF2.
void JIX_TraverseModulesTree(JIX_MODULE_VISIT_CB callback) {
  if (!callback) return;
  static const struct {
    BuiltinTree tree;
    int system;
  } kTrees[] = {{BuiltinTree::UserFunctions, 0},
                {BuiltinTree::UserProcedures, 0},
                {BuiltinTree::SystemFunctions, 1},
                {BuiltinTree::SystemProcedures, 1}};
  for (const auto &t : kTrees) {
    JIX_RBTREE *tree = builtin_tree(t.tree);
    if (!tree || JIX_RBtreeNumEntries(tree) == 0) continue;
    struct Visit {
      JIX_MODULE_VISIT_CB cb;
      int system;
    } visit{callback, t.system};
    // The lambda captures nothing, so it converts to a plain function pointer; the callback and
    // the system flag travel through data. The traversal's result is not looked at, so the next
    // tree is visited whatever the callback returned.
    JIX_RBtreeTraverse_ID(tree, &visit, [](JIX_IDENT *key, void *value, void *data) -> int {
      auto *v = static_cast<Visit *>(data);
      return v->cb(key, value, v->system);
    });
  }
}

int JIX_IsModuleProfiled(const char *name, int system) {
  if (!name) return 0;
  std::string upper = name;
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (system) {
    void *r = JIX_RBtreeSearchByName(builtin_tree(BuiltinTree::SystemFunctions), upper.c_str());
    if (!r) r = JIX_RBtreeSearchByName(builtin_tree(BuiltinTree::SystemProcedures), upper.c_str());
    return r && (static_cast<JIX_SYSFUN_DEF2 *>(r)->flags & kBuiltinProfiled) ? 1 : 0;
  }
  // Functions are searched before procedures, so when both exist under one name the answer is
  // about the function. The system branch above keeps the same order.
  void *r = JIX_RBtreeSearchByName(builtin_tree(BuiltinTree::UserFunctions), upper.c_str());
  if (!r) r = JIX_RBtreeSearchByName(builtin_tree(BuiltinTree::UserProcedures), upper.c_str());
  return r && (static_cast<PROBLK *>(r)->flags & JIX_PROBLK_F_PROFILE) ? 1 : 0;
}

// The result points into a static string: it holds until a later call gets a string from the
// dialog, so a caller that keeps it must copy it. Null comes back when the dialog gives no string
// or an empty one.
const char *JIX_GetFileName(int save, JIX_ULONG64 parent_window, const char *title, const char *file,
                            const char *directory, const char *filter) {
  DIALOG_PICKFILE_ARGS args{};
  args.flags = save ? DIALOG_PICK_WRITE : DIALOG_PICK_READ | DIALOG_PICK_MUST_EXIST;
  // Releases the strings stored in args, the filter and the result on each way out. It is declared
  // after args and so destroyed before it, while the reference still holds.
  struct Owned {
    DIALOG_PICKFILE_ARGS &a;
    JIX_VPTR filter = nullptr, result = nullptr;
    ~Owned() {
      for (JIX_STRING *s : {&a.title, &a.file, &a.path})
        if (s->slen) JIX_StrDelete(s, 1);
      if (filter) JIX_Deltmp(filter);
      if (result) JIX_Deltmp(result);
    }
  } owned{args};
  if (title && *title) JIX_StrStore(&args.title, title);
  if (file && *file) JIX_StrStore(&args.file, file);
  if (directory && *directory) JIX_StrStore(&args.path, directory);
  owned.filter = JIX_StrToSTRING(filter ? filter : "");
  owned.filter->flags |= JIX_VAR_READONLY;
  args.filter = owned.filter;
  // A zeroed record that carries only the owning window. args keeps its address, so it has to
  // outlive the dialog call.
  WIDGET_REC parent{};
  parent.top_window = parent_window;
  args.parent = &parent;
  // The pick-file operation itself, not through the window-system table.
  owned.result = JIX_WSI_DialogPickfile(&args);
  static std::string chosen;
  if (!owned.result || owned.result->type != JIX_TYP_STRING) return nullptr;
  // For an array result only the first element is taken, so one file name comes back even from a
  // longer list.
  const JIX_STRING &s = owned.result->flags & JIX_VAR_ARRAY
                            ? *reinterpret_cast<JIX_STRING *>(owned.result->value.arr->data)
                            : owned.result->value.str;
  chosen.assign(s.slen ? s.s : "", static_cast<size_t>(s.slen));
  if (chosen.empty()) return nullptr;
  return chosen.c_str();
}

void JIX_PrintToFileUnit(int unit, const char *text) {
  if (unit == JIX_FILE_UNIT_NONE || !text) return;
  JIX_VARIABLE unit_var{};
  unit_var.type = JIX_TYP_LONG;
  unit_var.flags = JIX_VAR_READONLY;
  unit_var.value.l = unit;
  JIX_VARIABLE text_var{};
  text_var.type = JIX_TYP_STRING;
  text_var.flags = JIX_VAR_READONLY;
  // The variable borrows the caller's text without a copy, so text has to stay valid until
  // JIX_PrintF returns.
  text_var.value.str.slen = static_cast<int32_t>(std::strlen(text));
  text_var.value.str.s = text_var.value.str.slen ? const_cast<char *>(text) : nullptr;
  JIX_VPTR argv[] = {&unit_var, &text_var};
  JIX_PrintF(2, argv, nullptr);
}

JIX_STRING *JIX_ExpandPath(const char *spec, int *count) {
  if (count) *count = 0;
  if (!spec || !*spec) return nullptr;
  JIX_STRING s{};
  s.slen = static_cast<int32_t>(std::strlen(spec));
  s.s = const_cast<char *>(spec);
  JIX_MEMINT n = 0;
  JIX_STRING *dirs = JIX_FillPathExpand(0, &s, &n, nullptr, MSG_RET);
  if (count) *count = static_cast<int>(n);
  return n ? dirs : nullptr;
}

JIX_STRING *JIX_GetCmdHistory(int *count) {
  if (count) *count = 0;
  JIX_VPTR commands = JIX_RbufGetCommands(0);
  if (!commands) return nullptr;
  struct Temp {
    JIX_VPTR v;
    ~Temp() { JIX_Deltmp(v); }
  } temp{commands};
  const JIX_STRING *texts = nullptr;
  JIX_MEMINT total = 0;
  if (commands->type == JIX_TYP_STRING) {
    if (commands->flags & JIX_VAR_ARRAY) {
      texts = reinterpret_cast<const JIX_STRING *>(commands->value.arr->data);
      total = commands->value.arr->n_elts;
    } else if (commands->value.str.slen) {
      texts = &commands->value.str;
      total = 1;
    }
  }
  // With 800 commands in the buffer, the first 500 elements are copied and count says 500.
  const JIX_MEMINT n = std::min<JIX_MEMINT>(total, kHistoryMax);
  if (n == 0) return nullptr;
  auto *out = static_cast<JIX_STRING *>(JIX_MemAlloc(sizeof(JIX_STRING) * n, "command history", MSG_RET));
  if (!out) return nullptr;
  // The copied descriptors still point at texts that belong to commands. JIX_StrDup gives them
  // texts of their own before temp releases the original, and the caller then owns the array and
  // its strings.
  std::memcpy(out, texts, sizeof(JIX_STRING) * n);
  JIX_StrDup(out, n);
  if (count) *count = static_cast<int>(n);
  return out;
}

int JIX_GetSourceFilename(JIX_FRAME *frame, const char **file, int *line) {
  return JIX_DebugSourceFilePrint(frame, nullptr, 0, file, line);
}

// Between statements no routine runs: the main level's frame is current.
JIX_FRAME *JIX_GetExecFrame(void) { return current_frame() ? current_frame() : main_frame(); }

PROBLK *JIX_GetExecProc(void) {
  JIX_FRAME *f = JIX_GetExecFrame();
  return f ? f->routine : nullptr;
}

PROBLK *JIX_GetMainProg(void) { return JIX_MainProgram(); }

// Answers 0 for a null word, 0xFFFFFFFF when there is no memory for the copy, and otherwise the
// class from JIX_ChromaType. The copy is needed because word is const and gets upper-cased, for
// the letters a to z only.
unsigned JIX_FindRoutine(const char *word) {
  if (!word) return 0;
  const size_t n = std::strlen(word);
  auto *copy = static_cast<char *>(JIX_MemAllocQuiet(n + 2));
  if (!copy) return 0xFFFFFFFFu;
  std::memcpy(copy, word, n + 1);
  for (size_t i = 0; i < n; ++i)
    if (copy[i] >= 'a' && copy[i] <= 'z') copy[i] = static_cast<char>(copy[i] - 'a' + 'A');
  const int kind = JIX_ChromaType(copy);
  JIX_MemFreeQuiet(copy);
  return static_cast<unsigned>(kind);
}

JIX_ULONG64 JIX_FindWindow(int) {
  // The active window first: the layer keeps no stacking order to walk.
  std::vector<winsys::WindowId> windows = winsys::top_level_windows();
  const winsys::WindowId active = winsys::active_window();
  auto is_active = std::find(windows.begin(), windows.end(), active);
  // Moves the active window to the front and keeps the order of the rest: A, B, C with C active
  // becomes C, A, B. The list stays as it is when the active window is not in it.
  if (is_active != windows.end()) std::rotate(windows.begin(), is_active, is_active + 1);
  for (winsys::WindowId w : windows)
    if (is_application_class(winsys::window_class(w)) && winsys::is_visible(w)) return w;
  return 0;
}

}  // extern "C"
