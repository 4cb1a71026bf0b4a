// FILEPATH, FILE_BASENAME, FILE_DIRNAME and PATH_SEP.
#include <cstring>
#include <string>
#include <vector>

#include "files/paths/path.hpp"
#include "runtime/strings/string_text.hpp"
#include "runtime/values/copy.hpp"

namespace jix {
namespace {

// Reports -209 unless v is a string.
void need_string(JIX_VPTR v) {
  if (v->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
}

// The strings of a scalar or array string variable.
const JIX_STRING *strings_of(JIX_VPTR v, JIX_MEMINT *n) {
  // The pointer leads into v itself, so it is good only as long as v is. Callers check the type
  // first with need_string, since the value is read here as a string without a test.
  if (v->flags & JIX_VAR_ARRAY) {
    *n = v->value.arr->n_elts;
    return reinterpret_cast<const JIX_STRING *>(v->value.arr->data);
  }
  *n = 1;
  return &v->value.str;
}

// The directory and file prefix of FILEPATH without the file name.
std::string filepath_prefix(JIX_VPTR root_dir, JIX_VPTR subdir, bool tmp) {
  std::string root;
  std::string sub;
  // With tmp set, root_dir and subdir are not looked at, not even for their type.
  if (tmp) {
    char buf[kPathMax + 1];
    root = JIX_FilePathGetTmpDir(buf);
  } else {
    if (root_dir) {
      need_string(root_dir);
      // An array of one element passes and is read like a scalar.
      if ((root_dir->flags & JIX_VAR_ARRAY) && root_dir->value.arr->n_elts > 1)
        JIX_MessageVarError(JIX_M_NOT1ELT, root_dir, MSG_LONGJMP);
      JIX_MEMINT n;
      root = string_text(strings_of(root_dir, &n)[0]);
    }
    // An empty ROOT_DIR string counts as none given and falls back to the preference as well.
    if (root.empty()) {
      const char *dir = JIX_PrefValueJIX_DIR();
      root = dir ? dir : "";
    }
    if (subdir) {
      need_string(subdir);
      JIX_MEMINT n;
      const JIX_STRING *parts = strings_of(subdir, &n);
      for (JIX_MEMINT i = 0; i < n; i++) {
        if (i) sub += kPathSep;
        sub += string_text(parts[i]);
      }
    }
  }
  // The joining separator goes in front of sub, and the closing one is added only if sub does not
  // end in one by then. Root "/r" with parts "a" and "b" gives "/r/a/b/"; "/r" alone gives "/r/",
  // the single separator serving as both. With an empty root, "a" stays relative as "a/".
  if (!root.empty() && !path_ends_in_sep(root)) sub.insert(sub.begin(), kPathSep);
  if (!sub.empty() && !path_ends_in_sep(sub)) sub += kPathSep;
  return root + sub;
}

// Applies a path operation to every element of a string argument; the
// result has the argument's shape.
template <class Op> JIX_VPTR per_element(JIX_VPTR arg, Op op) {
  // This must precede strings_of, which does not check the type.
  need_string(arg);
  JIX_MEMINT n;
  const JIX_STRING *in = strings_of(arg, &n);
  JIX_VPTR result = nullptr;
  auto *out = reinterpret_cast<JIX_STRING *>(JIX_VarMakeTempFromTemplate(arg, JIX_TYP_STRING, nullptr, &result, 1));
  char buf[kPathMax + 1];
  for (JIX_MEMINT i = 0; i < n; i++) {
    char path[kPathMax + 1];
    path_copy(path, string_text(in[i]));
    // buf is shared by all elements, so each result is stored before the next call of op writes
    // there.
    JIX_StrStore(&out[i], op(path, buf));
  }
  return result;
}

}  // namespace

JIX_VPTR path_filepath(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR root_dir;
    JIX_VPTR subdirectory;
    int terminal;
    int tmp;
  };
  static const JIX_KW_ITEM kTable[] = {
      {"ROOT_DIR", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, root_dir)},
      {"SUBDIRECTORY", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, subdirectory)},
      {"TERMINAL", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, terminal)},
      {"TMP", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, tmp)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Kw kw{};
  // The extra slot keeps the vector from being empty when argc is 0.
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc) + 1);
  int n = JIX_KWProcessByOffset(argc, argv, argk, kTable, plain.data(), 1, &kw);
  if (kw._jix_kw_free) JIX_KWFree();
  // TERMINAL is settled before the file name is asked for, so it works without one and the other
  // keywords have no effect on its result.
  if (kw.terminal) {
    JIX_FILE_STAT st{};
    JIX_FileStat(JIX_FILE_UNIT_STDIN, &st);
    if (st.flags & JIX_FILE_F_GUI)
      JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "No terminal device available with JIXde (GUI) interface");
    return JIX_StrToSTRING("/dev/tty");
  }
  if (n < 1) {
    // A made-up variable called FILENAME, 8 characters long, gives the message a name to show for
    // the missing argument.
    JIX_VARIABLE name = {};
    name.type = JIX_TYP_STRING;
    JIX_StrStoreStatic(&name.value.str, 0, "FILENAME", 8);
    JIX_MessageVE_UNDEFVAR(&name, MSG_LONGJMP);
  }
  JIX_VPTR file = plain[0];
  need_string(file);
  std::string prefix = filepath_prefix(kw.root_dir, kw.subdirectory, kw.tmp != 0);
  // An array of names is left to the interpreter's own addition, with the prefix as the left
  // operand. That operand is a temporary made here, so it is released here once the sum exists.
  if (file->flags & JIX_VAR_ARRAY) {
    JIX_VPTR left = JIX_StrToSTRING(prefix.c_str());
    JIX_VPTR result = JIX_OperBinaryCall(JIX_BINOP_ADD, left, file);
    JIX_Deltmp(left);
    return result;
  }
  std::string path = prefix + string_text(file->value.str);
  return JIX_StrToSTRING(path.c_str());
}

JIX_VPTR path_file_basename(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int fold_given;
    int fold;
  };
  static const JIX_KW_ITEM kTable[] = {
      {"FOLD_CASE", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(Kw, fold_given), JIX_KW_OFFSET(Kw, fold)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Kw kw{};
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc) + 1);
  int n = JIX_KWProcessByOffset(argc, argv, argk, kTable, plain.data(), 1, &kw);
  if (kw._jix_kw_free) JIX_KWFree();
  // fold_given tells an absent keyword from one set to zero: absent gives 0, FOLD_CASE=0 gives 1
  // and any other value gives 2.
  int mode = !kw.fold_given ? 0 : (kw.fold ? 2 : 1);
  std::string suffix;
  if (n > 1) {
    need_string(plain[1]);
    JIX_MEMINT count;
    // Only the first element of a suffix array is used.
    suffix = string_text(strings_of(plain[1], &count)[0]);
  }
  // An empty suffix is passed on as null, the same as no suffix at all. sfx points into suffix,
  // which must stay unchanged until per_element returns.
  const char *sfx = suffix.empty() ? nullptr : suffix.c_str();
  return per_element(plain[0],
                     [&](const char *path, char *out) { return JIX_FilePathBasename(path, sfx, mode, out); });
}

JIX_VPTR path_file_dirname(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int mark;
  };
  static const JIX_KW_ITEM kTable[] = {
      {"MARK_DIRECTORY", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, mark)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Kw kw{};
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc) + 1);
  JIX_KWProcessByOffset(argc, argv, argk, kTable, plain.data(), 1, &kw);
  if (kw._jix_kw_free) JIX_KWFree();
  // Any nonzero keyword value is brought down to 1 before it is passed on as a flag.
  int mark = kw.mark ? 1 : 0;
  return per_element(plain[0],
                     [mark](const char *path, char *out) { return JIX_FilePathDirname(mark, 1, path, out); });
}

JIX_VPTR path_path_sep(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int parent;
    int search;
  };
  static const JIX_KW_ITEM kTable[] = {
      {"PARENT_DIRECTORY", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, parent)},
      {"SEARCH_PATH", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, search)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Kw kw{};
  // No array for plain arguments is passed, as the routine reads keywords only.
  JIX_KWProcessByOffset(argc, argv, argk, kTable, nullptr, 1, &kw);
  if (kw._jix_kw_free) JIX_KWFree();
  if (kw.search) {
    // The conflict is looked for only under SEARCH_PATH, which is enough, since both keywords must
    // be set for it to arise.
    if (kw.parent) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
    const char list_sep[2] = {kListSep, '\0'};
    return JIX_StrToSTRING(list_sep);
  }
  if (kw.parent) return JIX_StrToSTRING("..");
  // The separator is a single character, so it gets a terminator of its own to become a string.
  const char sep[2] = {kPathSep, '\0'};
  return JIX_StrToSTRING(sep);
}

}  // namespace jix
