// MAKE_DLL (see make_dll.hpp).
#include "host/make_dll.hpp"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "files/paths/app_user_dir.hpp"
#include "runtime/strings/string_text.hpp"
#include "host/os.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/sysvars/sysvar.hpp"

#ifndef JIX_HEADER_DIR
// The build can define this folder from outside. Its value replaces %Z in both command templates,
// so the default compile command finds jix_export.h through it.
#define JIX_HEADER_DIR ""
#endif

namespace jix {

// The extern declarations in make_dll.hpp give these const arrays external linkage; without that
// include they would be private to this file.
const char kMakeDllCompilerName[] = "GCC";
// %X and %C stand as words of their own, so that each extra flag reaches the compiler as a
// separate argument.
const char kMakeDllCC[] = "gcc -c -fPIC -O2 -I%Z %X %C -o %O";
// The extra flags come after the objects because a linker resolves static libraries in order: one
// named before the objects that need it would contribute nothing.
const char kMakeDllLD[] = "gcc -shared -Wl,--version-script=%E -o %L %O %X";

namespace {

namespace fs = std::filesystem;

// Filled by offset from kMakeDllKeywords, so a field's type must agree with its row there. The
// _given fields tell a keyword that was passed from one left out.
struct MakeDllKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_STRING cc;
  int cc_given;
  JIX_STRING compile_directory;
  JIX_VPTR dll_path;
  JIX_STRING extra_cflags;
  JIX_STRING extra_lflags;
  JIX_STRING input_directory;
  JIX_STRING ld;
  int ld_given;
  int nocleanup;
  JIX_STRING output_directory;
  int show_all_output;
  int verbose;
};

#define MK_OFF(f) JIX_KW_OFFSET(MakeDllKeywords, f)
const JIX_KW_ITEM kMakeDllKeywords[] = {
    {"CC", JIX_TYP_STRING, 1, JIX_KW_ZERO, MK_OFF(cc_given), MK_OFF(cc)},
    {"COMPILE_DIRECTORY", JIX_TYP_STRING, 1, JIX_KW_ZERO, nullptr, MK_OFF(compile_directory)},
    {"DLL_PATH", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, MK_OFF(dll_path)},
    {"EXTRA_CFLAGS", JIX_TYP_STRING, 1, JIX_KW_ZERO, nullptr, MK_OFF(extra_cflags)},
    {"EXTRA_LFLAGS", JIX_TYP_STRING, 1, JIX_KW_ZERO, nullptr, MK_OFF(extra_lflags)},
    {"INPUT_DIRECTORY", JIX_TYP_STRING, 1, JIX_KW_ZERO, nullptr, MK_OFF(input_directory)},
    {"LD", JIX_TYP_STRING, 1, JIX_KW_ZERO, MK_OFF(ld_given), MK_OFF(ld)},
    {"NOCLEANUP", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, MK_OFF(nocleanup)},
    {"OUTPUT_DIRECTORY", JIX_TYP_STRING, 1, JIX_KW_ZERO, nullptr, MK_OFF(output_directory)},
    {"SHOW_ALL_OUTPUT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, MK_OFF(show_all_output)},
    {"VERBOSE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, MK_OFF(verbose)},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};
#undef MK_OFF

// Splits at spaces and tabs only. Quotes have no meaning here: "-DA='x y'" gives two words,
// "-DA='x" and "y'".
std::vector<std::string> words_of(const std::string &s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    // Trailing blanks leave j equal to i; the test keeps them from adding an empty argument.
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// What each letter of a template stands for: c, o and x may be several words, while l, e and z are
// one path each.
struct Substitutions {
  std::vector<std::string> c, o, x;
  std::string l, e, z;
};

// The command of a template: a word that is exactly a multi-word
// substitution (%O, %C, %X) becomes those words; other substitutions are
// made inside the word.
std::vector<std::string> expand(const std::string &tmpl, const Substitutions &sub) {
  std::vector<std::string> out;
  for (const std::string &word : words_of(tmpl)) {
    const std::vector<std::string> *list = word == "%O"   ? &sub.o
                                           : word == "%C" ? &sub.c
                                           : word == "%X" ? &sub.x
                                                          : nullptr;
    // The list is spliced in as it is, so a path with blanks stays one argument and an empty list
    // adds no argument at all.
    if (list) {
      out.insert(out.end(), list->begin(), list->end());
      continue;
    }
    std::string w;
    for (size_t i = 0; i < word.size(); ++i) {
      // A percent sign that ends the word has no letter after it and is kept as it is.
      if (word[i] != '%' || i + 1 == word.size()) {
        w += word[i];
        continue;
      }
      char k = word[++i];
      // Inside a longer word the list cannot become separate arguments, so it is joined with
      // blanks: "-Wl,%X" with the flags a and b gives the single word "-Wl,a b".
      auto join = [](const std::vector<std::string> &v) {
        std::string j;
        for (const std::string &s : v) j += (j.empty() ? "" : " ") + s;
        return j;
      };
      switch (k) {
        case 'C': w += join(sub.c); break;
        case 'O': w += join(sub.o); break;
        case 'X': w += join(sub.x); break;
        case 'L': w += sub.l; break;
        case 'E': w += sub.e; break;
        case 'Z': w += sub.z; break;
        case '%': w += '%'; break;
        // An unknown letter is passed through with its percent sign: "%q" stays "%q".
        default:
          w += '%';
          w += k;
          break;
      }
    }
    if (!w.empty()) out.push_back(w);
  }
  return out;
}

// Takes a scalar string or a string array alike and raises an error if an element is empty, so the
// callers can build file names from the elements without checking them.
std::vector<std::string> string_list(JIX_VPTR v) {
  if (v->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
  std::vector<std::string> out;
  if (v->flags & JIX_VAR_ARRAY) {
    const auto *e = reinterpret_cast<const JIX_STRING *>(v->value.arr->data);
    for (JIX_MEMINT i = 0; i < v->value.arr->n_elts; ++i) out.push_back(string_text(e[i]));
  } else {
    out.push_back(string_text(v->value.str));
  }
  for (const std::string &s : out)
    if (s.empty()) JIX_Message(JIX_M_NULLSTR, MSG_LONGJMP, JIX_VarName(v));
  return out;
}

// Prints one output line per line of text. A final newline adds no blank line: "a\n\nb\n" prints
// a, an empty line and b.
void print_text(const std::string &s) {
  size_t i = 0;
  while (i < s.size()) {
    size_t nl = s.find('\n', i);
    size_t end = nl == std::string::npos ? s.size() : nl;
    JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "%.*s", static_cast<int>(end - i), s.data() + i);
    i = end + 1;
  }
}

// Runs one command; a failure shows what it wrote and unwinds.
void run(const std::vector<std::string> &cmd, bool verbose, bool show_all) {
  // A template of blanks, or one whose words all expand to nothing, leaves no program to run, and
  // cmd[0] is needed below.
  if (cmd.empty()) JIX_Message(JIX_M_DLINKCC_RUNBLDSCRIPT, MSG_LONGJMP, "empty command template");
  if (verbose) {
    std::string line;
    for (const std::string &w : cmd) line += (line.empty() ? "" : " ") + w;
    print_text(line);
  }
  std::string output;
  int status = os_run_program(cmd, output);
  // Output of a successful command stays hidden unless asked for; that of a failed one is printed
  // before the error is raised, since nothing after the raise would run.
  if (show_all || status != 0) print_text(output);
  if (status != 0) JIX_Message(JIX_M_DLINKCC_RUNBLDSCRIPT, MSG_LONGJMP, cmd[0].c_str());
}

// The default compile directory is the core's application user directory
// "compile_dir", one per release, operating system, architecture, memory
// bits and file-offset bits.
constexpr int kCompileDirWord = 0x76;
// The path query and the call that makes the directory both take this name and the word above;
// they must agree, or the comparison in make_dll_routine would concern another directory.
constexpr char kCompileDirApp[] = "compile_dir";

}  // namespace

// Only works out the path, in the order preference, application user directory, temporary
// directory. Creating it is left to the caller.
std::string make_dll_compile_directory(const char *preference) {
  if (preference && *preference) return preference;
  std::string path;
  if (JIX_AppUserDirPath(kCompileDirWord, 0, "", kCompileDirApp, "", path)) return path;
  // No home directory to hold it: a folder of the user's own below the
  // temporary directory.
  JIX_USER_INFO info;
  JIX_GetUserInfo(&info);
  std::error_code ec;
  // The error-code form reports an unusable temporary directory in ec instead of throwing; /tmp
  // then stands in. For the login name ann the result is /tmp/jix_make_dll_ann.
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  return (tmp / (std::string("jix_make_dll_") + info.logname)).string();
}

// Compiles each input to an object file, then links all the objects into one library. Errors raise
// at once, so the link is reached only when every compile has succeeded.
void make_dll_routine(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<MakeDllKeywords> k;
  MakeDllKeywords &kw = k.kw;
  JIX_VPTR plain[3] = {};
  // From here argc counts the plain arguments only; the choice between the two- and three-argument
  // forms relies on that.
  argc = JIX_KWProcessByOffset(argc, argv, argk, kMakeDllKeywords, plain, 1, &kw);

  std::vector<std::string> inputs = string_list(plain[0]);
  // With two arguments the library is named after the first input: "src/foo.c" gives foo, hence
  // foo.so.
  std::string output_name = argc == 3 ? string_list(plain[1]).front() : fs::path(inputs.front()).stem().string();
  // The exported names are the last argument in both forms.
  std::vector<std::string> exported = string_list(plain[argc - 1]);

  // The keyword wins over the system variable, and the computed default is used only when both are
  // empty. Inputs and output default to this directory too, not to the current one.
  fs::path compile_dir =
      string_text(kw.compile_directory.slen ? kw.compile_directory : sysv_make_dll().compile_directory);
  if (compile_dir.empty()) compile_dir = make_dll_compile_directory(nullptr);
  fs::path input_dir = kw.input_directory.slen ? fs::path(string_text(kw.input_directory)) : compile_dir;
  fs::path output_dir = kw.output_directory.slen ? fs::path(string_text(kw.output_directory)) : compile_dir;
  // The default directory is made with the README that says what it is.
  std::string default_dir;
  if (JIX_AppUserDirPath(kCompileDirWord, 0, "", kCompileDirApp, "", default_dir) && compile_dir == default_dir)
    JIX_AppUserDirEnsure(kCompileDirWord, true, default_dir, "", "", nullptr, 0, kCompileDirApp, "",
                         "!MAKE_DLL.COMPILE_DIRECTORY directory", {}, 1);
  std::error_code ec;
  // A directory that exists already is no error, so repeated builds pass through here.
  for (const fs::path &dir : {compile_dir, output_dir}) {
    fs::create_directories(dir, ec);
    if (ec) JIX_MessageErrno(JIX_M_FILE_CNTMKDIR, ec.value(), MSG_LONGJMP, dir.c_str());
  }

  Substitutions sub;
  sub.z = JIX_HEADER_DIR;
  sub.l = (output_dir / (output_name + ".so")).string();
  sub.e = (compile_dir / (output_name + ".exp")).string();
  std::vector<fs::path> made;
  // Holds a reference to the list, so files added after this point are removed too when the
  // routine is left. The library itself is never put on the list.
  struct Cleanup {
    std::vector<fs::path> &files;
    bool keep;
    ~Cleanup() {
      std::error_code ignored;
      if (!keep)
        for (const fs::path &f : files) fs::remove(f, ignored);
    }
  } cleanup{made, kw.nocleanup != 0};

  // Only the exported names are visible outside the library.
  {
    // For the names foo and bar the script reads { global: foo; bar; local: *; };. The enclosing
    // block closes the file before the linker reads it.
    std::ofstream exp(sub.e);
    exp << "{\n  global:\n";
    for (const std::string &name : exported) exp << "    " << name << ";\n";
    exp << "  local: *;\n};\n";
    if (!exp) JIX_Message(JIX_M_DLINKCC_WRTEXPORT, MSG_LONGJMP, sub.e.c_str());
  }
  made.push_back(sub.e);

  // A keyword passed as an empty string bypasses the system variable and ends at the built-in
  // template below.
  std::string cc = kw.cc_given ? string_text(kw.cc) : string_text(sysv_make_dll().cc);
  std::string ld = kw.ld_given ? string_text(kw.ld) : string_text(sysv_make_dll().ld);
  if (cc.empty()) cc = kMakeDllCC;
  if (ld.empty()) ld = kMakeDllLD;
  sub.x = words_of(string_text(kw.extra_cflags));
  for (const std::string &input : inputs) {
    // The .c extension is optional: "foo" and "foo.c" both name foo.c. Another extension is kept,
    // so "foo.x" means foo.x.c.
    fs::path base = fs::path(input).extension() == ".c" ? fs::path(input).replace_extension() : fs::path(input);
    Substitutions one = sub;
    // An absolute input replaces input_dir, as the path operator / does. The object drops the
    // input's folders: "src/foo.c" compiles to foo.o directly in the compile directory.
    one.c = {(input_dir / base).string() + ".c"};
    one.o = {(compile_dir / base.filename()).string() + ".o"};
    // Listed before the compiler runs, so that a partial object from a failed compile is covered
    // by the cleanup as well.
    made.push_back(one.o.front());
    // The compile sees only its own object in one.o, while sub.o gathers them all, in input order,
    // for the link.
    sub.o.push_back(one.o.front());
    run(expand(cc, one), kw.verbose, kw.show_all_output);
  }
  sub.c.clear();
  // %X changes meaning here: the compile flags are replaced by the link flags.
  sub.x = words_of(string_text(kw.extra_lflags));
  run(expand(ld, sub), kw.verbose, kw.show_all_output);

  // Set only after a successful link; a failed build leaves the caller's variable as it was.
  if (kw.dll_path) {
    JIX_VPTR path = JIX_StrToSTRING(sub.l.c_str());
    JIX_VarCopy(path, kw.dll_path);
  }
}

}  // namespace jix
