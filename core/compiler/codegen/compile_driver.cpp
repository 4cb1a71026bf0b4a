// The compilation driver (see compile_driver.hpp).
#include "compiler/codegen/compile_driver.hpp"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "compiler/codegen/code.hpp"
#include "compiler/interp/frame.hpp"
#include "compiler/codegen/gen_state.hpp"
#include "compiler/parse/parser.hpp"
#include "compiler/interp/problk.hpp"
#include "compiler/codegen/symbols.hpp"
#include "files/paths/path.hpp"
#include "files/replace_file.hpp"
#include "files/save/save_format.hpp"
#include "host/uicb.hpp"
#include "runtime/messages/error_state.hpp"
#include "runtime/messages/message.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/messages/unwind.hpp"

namespace jix {
namespace {

constexpr int kCompileQuiet = 0x10000;
constexpr int kMaxInputFiles = 129;
constexpr const char *kImpliedPrint = "print,/i,";

// The segments of routines replaced while a call of them was active.
struct RetiredSegments {
  void *code;
  void *data;
};
std::vector<RetiredSegments> g_retired;

struct FileCloser {
  void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// One open input file.
struct Input {
  File file;
  std::string name;
  int line = 0;
};
std::vector<Input> &inputs() {
  static std::vector<Input> stack;
  return stack;
}

// The compilation listing of .run and .compile (-t to the terminal, -l into
// a file): every line read from a program file, with its line number and
// four blanks for each open block. The file is written beside the one it
// replaces and put in its place when the listing ends whole.
struct Listing {
  bool terminal = false;
  ReplacingFile file;
  std::string file_name;
};
Listing &listing() {
  static Listing state;
  return state;
}
bool listing_on() { return listing().terminal || listing().file.is_open(); }

void list_line(int number, const std::string &line) {
  Listing &l = listing();
  size_t start = line.find_first_not_of(" \t");
  const char *text = start == std::string::npos ? "" : line.c_str() + start;
  int depth = compile_state().block_depth;
  if (l.terminal) {
    JIX_ToutPrintf(JIX_TOUT_F_MORE, "%5d ", number);
    for (int i = 0; i < depth; ++i) JIX_ToutPrintf(JIX_TOUT_F_MORE, "    ");
    JIX_ToutPrintf(JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST, "%s", text);
    return;
  }
  std::FILE *out = l.file.stream();
  if (!out) return;
  bool ok = std::fprintf(out, "%5d ", number) >= 0;
  for (int i = 0; ok && i < depth; ++i) ok = std::fputs("    ", out) >= 0;
  if (ok) ok = std::fprintf(out, "%s\n ", text) >= 0;
  // A listing that cannot be written ends, and the file it would have
  // replaced stays.
  if (!ok) l.file.abandon();
}

// The messages of a compilation are pageable while it is listed on the
// terminal.
int listing_attributes() { return listing().terminal ? MSG_ATTR_MORE : 0; }

// Asks the next compilation for the implied-print retry (a typed line
// compiled as written the first time): there a syntax error makes the rest
// of the compilation quiet. g_retry_context is that compilation's.
bool g_implied_print_retry = false;
CompileErrorContext *g_retry_context = nullptr;

// One line of f without its line end (LF, CR LF or a lone CR); false at the
// end of the file. The first line of a file loses a UTF-8 byte-order mark.
bool read_file_line(std::FILE *f, std::string &line, bool first) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      if ((c = std::fgetc(f)) != '\n' && c != EOF) std::ungetc(c, f);
      break;
    }
    line += static_cast<char>(c);
  }
  if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  return any;
}

// A runtime application takes its routines from SAVE files only: no
// program file is searched or opened for it.
bool sources_allowed() { return !(JIX_GetModeWord() & JIX_MODE_RUNTIME); }

bool is_program_file_name(const std::string &name) {
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".pro") == 0;
}

// Opens path for reading; when it opens, path becomes its full name, so
// that what is recorded for the file still names it after a change of
// directory.
File open_source(std::string &path) {
  File f{std::fopen(path.c_str(), "r")};
  if (f && path.size() <= JIX_FILEPATH_MAX) {
    char full[JIX_FILEPATH_MAX + 1];
    std::memcpy(full, path.c_str(), path.size() + 1);
    JIX_FilePathExpand(full, MSG_RET);
    path = full;
  }
  return f;
}

// Opens name, trying name + ".pro" first when it does not end in ".pro";
// path receives the full name of the file that was opened.
File open_program_file(const char *name, std::string &path) {
  if (!sources_allowed()) {
    path = name;
    errno = ENOENT;
    return File{};
  }
  size_t n = std::strlen(name);
  if (n < 4 || std::strcmp(name + n - 4, ".pro") != 0) {
    path = std::string(name) + ".pro";
    if (File f = open_source(path)) return f;
  }
  path = name;
  return open_source(path);
}

// Opens the program file file_name (already with its ".pro"): first in the
// current directory, then in each directory of !PATH in order (empty
// elements skipped). A directory the !PATH cache holds is asked first, so a
// miss there costs no file-system access. path receives the full name of
// the file opened.
File JIX_CompOpenSourceOnPath(const std::string &file_name, std::string &path) {
  path = file_name;
  if (!sources_allowed() && is_program_file_name(file_name)) {
    path.clear();
    return File{};
  }
  if (File f = open_source(path)) return f;
  std::string dirs = sysvar_path_text("!PATH");
  const char *cursor = dirs.c_str();
  char element[JIX_FILEPATH_MAX + 2];
  while (JIX_FilePathGetNextSegment(JIX_FILEPATH_SEG_ADD_SEP | JIX_FILEPATH_SEG_TRIM | JIX_FILEPATH_SEG_SKIP_EMPTY,
                                    &cursor, element)) {
    JIX_PATH_CACHE_DIR *cached = nullptr;
    if (JIX_PathCacheAddDir(element, &cached, MSG_INFO, nullptr) > 0) {
      char found[JIX_FILEPATH_MAX + 1];
      if (!JIX_PathCacheLookup(cached, file_name.c_str(), found)) continue;
      path = found;
    } else {
      if (std::strlen(element) + file_name.size() > JIX_FILEPATH_MAX) continue;
      path = element + file_name;
    }
    if (File f = open_source(path)) return f;
  }
  path.clear();
  return File{};
}

// Empties the main program's code before a file is compiled into it.
void clear_code(PROBLK *main) {
  main->code_len = 0;
  main->newest_srcline = -1;
  main->loop_chain = 0;
  main->n_loops = 0;
}

// The main program's code and data, put back after a library file was
// compiled while the main program may be running: statements outside the
// routines of such a file must not overwrite the code being executed.
class MainProgramKeeper {
 public:
  explicit MainProgramKeeper(PROBLK *main)
      : main_(main),
        record_(*main),
        code_(main->code, main->code + main->code_len),
        data_(main->data_end - main->data_len, main->data_end) {}
  ~MainProgramKeeper() {
    *main_ = record_;
    if (!code_.empty()) std::memcpy(main_->code, code_.data(), code_.size());
    if (!data_.empty()) std::memcpy(main_->data_end - main_->data_len, data_.data(), data_.size());
  }
  MainProgramKeeper(const MainProgramKeeper &) = delete;
  MainProgramKeeper &operator=(const MainProgramKeeper &) = delete;

 private:
  PROBLK *main_;
  PROBLK record_;
  std::vector<UCHAR> code_, data_;
};

void report_open_failure(const char *name, int err) {
  JIX_MessageSyscodeFileName(JIX_M_CNTOPNFIL, JIX_MSG_FILE_NOUNIT, name, JIX_MSG_SYSCODE_ERRNO, err, MSG_RET);
}

JIX_STRING *path_constant(const std::string &path) {
  return JIX_StrConstIntern(path.c_str(), static_cast<int32_t>(path.size()), 0, MSG_LONGJMP, nullptr);
}

bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '!'; }
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '!'; }

// A procedure of that name (upper case) is known: built-in, or compiled.
bool procedure_known(const std::string &upper) {
  if (sysrtn_lookup(false, upper.c_str())) return true;
  JIX_IDENT *id = JIX_IdentHash(upper.c_str(), 0, 0, MSG_LONGJMP, nullptr);
  auto *r = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(user_procedures(), id));
  return r && r->code_len > 0;
}

// The last non-blank character of a typed line is a '$' that continues it
// (a '$' after a lower-case letter, a digit or '_' ends a name instead).
bool ends_in_continuation(const std::string &line) {
  size_t end = line.find_last_not_of(" \t");
  if (end == std::string::npos || line[end] != '$') return false;
  if (end == 0) return true;
  char before = line[end - 1];
  return !((before >= 'a' && before <= 'z') || std::isdigit(static_cast<unsigned char>(before)) || before == '_');
}

int32_t round8(int32_t n) { return (n + 7) & ~7; }

// Compiles text into buffer as a statement of routine r; the routine's own
// code is kept aside and restored.
int32_t compile_into_buffer(PROBLK *r, const std::string &text, UCHAR *buffer, int32_t capacity, bool quiet,
                            const LineSource &more) {
  UCHAR *saved_code = r->code;
  int32_t saved_len = r->code_len;
  int32_t saved_capacity = r->stmt_capacity;
  uint32_t saved_loops = r->loop_chain;
  int16_t saved_n_loops = r->n_loops;
  int32_t saved_srcline = r->newest_srcline;
  r->saved_code_len = r->code_len;
  r->code = buffer;
  r->code_len = 0;
  // A capacity of 0 would read as compiling into the routine's own segment:
  // a buffer without room refuses every instruction instead.
  r->stmt_capacity = capacity > 0 ? capacity : -1;
  // A statement takes further lines only while it is open: after a line
  // continued with '$', or inside a BEGIN block, CASE or SWITCH.
  bool first = true;
  std::string last;
  Scanner scanner([&](std::string &line) {
    if (first) {
      first = false;
      line = last = text;
      return true;
    }
    if (!more || (!ends_in_continuation(last) && compile_state().block_depth == 0)) return false;
    if (!more(line)) return false;
    last = line;
    return true;
  });
  CompileResult res = compile_run(scanner, r, nullptr, quiet, false);
  int32_t size = round8(r->code_len);
  r->code = saved_code;
  r->code_len = saved_len;
  r->stmt_capacity = saved_capacity;
  r->loop_chain = saved_loops;
  r->n_loops = saved_n_loops;
  r->newest_srcline = saved_srcline;
  codegen().routine = nullptr;
  return res.status > 0 && res.errors == 0 ? size : 0;
}

// Copies routine's code into place and pads it to 8 bytes with zeros.
void pad_code(PROBLK *r, int32_t length) {
  if (length > r->code_len) std::memset(r->code + r->code_len, 0, static_cast<size_t>(length - r->code_len));
  r->code_len = length;
}

// Ends the compilation of routine r (a compile-time record) with errors
// counted: reports the outcome, saves r when it compiled, and frees the
// compile-time record. The saved record, or null after errors.
PROBLK *save_compiled(PROBLK *r, int errors) {
  if (errors) {
    JIX_Message(JIX_M_COMPERR, MSG_RET | listing_attributes(), errors, r->name->name);
    program_def_free(r);
    return nullptr;
  }
  PROBLK *saved = nullptr;
  try {
    saved = JIX_RoutineSave(r);
  } catch (...) {
    program_def_free(r);
    throw;
  }
  JIX_Message(JIX_M_COMP_OK, MSG_INFO | MSG_ATTR_QUIET | listing_attributes(), r->name->name);
  program_def_free(r);
  return saved;
}

}  // namespace

CompileResult compile_run(Scanner &scanner, PROBLK *target, const char *file, bool quiet, bool pooling) {
  CompileErrorContext ctx{};
  ctx.file = file;
  ctx.position = -1;
  ctx.eof_file = file;
  ctx.attributes = quiet ? kCompileQuiet : 0;
  ctx.listing_to_terminal = listing().terminal;
  CompileErrorContext *saved = message_hooks().compile;
  message_hooks().compile = &ctx;
  CompileErrorContext *saved_retry = g_retry_context;
  g_retry_context = g_implied_print_retry ? &ctx : nullptr;
  g_implied_print_retry = false;
  codegen_begin(target);
  codegen().statement_start = true;
  codegen().source_path = file ? path_constant(file) : nullptr;
  gen_set_pooling(pooling);
  CompileResult res;
  parser_set_input(&scanner, target);
  try {
    res.status = JIX_CompileRun();
  } catch (const MessageUnwind &) {
    res.status = -1;
    if (ctx.error_count == 0) ctx.error_count = 1;
  }
  codegen_end();
  gen_set_pooling(false);
  parser_set_input(nullptr, nullptr);
  message_hooks().compile = saved;
  g_retry_context = saved_retry;
  res.errors = ctx.error_count;
  if (res.errors && res.status > 0) res.status = 0;
  return res;
}

bool JIX_CompImpliedPrintTest(const std::string &line) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || !is_name_start(line[i])) return false;
  size_t start = i;
  while (i < line.size() && is_name_char(line[i])) ++i;
  std::string upper;
  for (size_t k = start; k < i; ++k) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(line[k])));
  size_t after = line.find_first_not_of(" \t", i);
  if (after != std::string::npos && line[after] != ',' && line[after] != '.' && line[after] != '[') return false;
  if (line.find("++") != std::string::npos || line.find("--") != std::string::npos) return false;
  JIX_IDENT *id = JIX_IdentHash(upper.c_str(), 0, 0, MSG_LONGJMP, nullptr);
  if (upper[0] == '!') {
    if (!JIX_SysvarLookup(id)) return false;
  } else {
    JIX_FRAME *f = current_frame();
    PROBLK *r = f->routine;
    uint32_t sym = JIX_RoutineLookupVariable(id, r, 0, 0);
    if (!sym) return false;
    JIX_SYMBOL *s = routine_symbol(r, sym);
    if (s->slot == JIX_SYMBOL_NO_SLOT || s->common) return false;
    JIX_VPTR v = frame_slot(f, s->slot);
    if (!v || v->type == JIX_TYP_UNDEF) return false;
  }
  return !procedure_known(upper);
}

int32_t compile_statement(const std::string &text, UCHAR *buffer, int32_t capacity, int mode, const LineSource &more,
                          bool quiet) {
  PROBLK *r = current_frame()->routine;
  bool typed = mode == kStmtTyped && !ends_in_continuation(text);
  if (typed && JIX_CompImpliedPrintTest(text)) {
    if (int32_t n = compile_into_buffer(r, kImpliedPrint + text, buffer, capacity, true, nullptr)) return n;
    return compile_into_buffer(r, text, buffer, capacity, false, more);
  }
  if (!typed) return compile_into_buffer(r, text, buffer, capacity, quiet, more);
  // As written first, its errors shown until a syntax error, from which on
  // it is quiet; after a syntax error as an expression to print, quietly;
  // then once more as written, now with its errors shown. Other errors (a
  // keyword or an argument count a routine refuses, a full code area) are
  // the statement's own and are shown once, without a retry.
  g_implied_print_retry = true;
  if (int32_t n = compile_into_buffer(r, text, buffer, capacity, false, more)) return n;
  if (!parser_syntax_error()) return 0;
  if (int32_t n = compile_into_buffer(r, kImpliedPrint + text, buffer, capacity, true, nullptr)) {
    JIX_MessageResetSysvErrorState();
    return n;
  }
  return compile_into_buffer(r, text, buffer, capacity, false, nullptr);
}

int compile_file(const char *name, const char *display) {
  std::string path;
  File f = open_program_file(name, path);
  if (!f) {
    report_open_failure(name, errno);
    return 0;
  }
  JIX_UicbCompilerOpenFile(path.c_str());
  std::FILE *stream = f.get();
  int line_number = 0;
  Scanner scanner([stream, &line_number](std::string &line) {
    if (!read_file_line(stream, line, line_number == 0)) return false;
    ++line_number;
    if (listing_on()) list_line(line_number, line);
    return true;
  });
  // The name recorded for the file's routines and shown by its messages.
  const std::string shown = display && *display ? display : path;
  PROBLK *main = JIX_MainProgram();
  clear_code(main);
  // The main level's positions in the old program go with it: messages of
  // this compilation must not read them, nor the run that follows.
  if (JIX_FRAME *m = main_frame()) m->resume = m->stmt_start = nullptr;
  int result = 0;
  while (!scanner.at_end()) {
    CompileResult res = compile_run(scanner, main, shown.c_str(), false, true);
    PROBLK *r = codegen().routine;
    codegen().routine = nullptr;
    if (r == main) {
      if (res.errors) {
        JIX_Message(JIX_M_COMPERR, MSG_RET | listing_attributes(), res.errors, main->name->name);
        main->code_len = 0;
        return -1;
      }
      if (main->code_len == 0) break;
      JIX_Message(JIX_M_COMP_OK, MSG_INFO | MSG_ATTR_QUIET | listing_attributes(), main->name->name);
      JIX_DebugReplaceBreakpoints(main);
      result = 1;
      if (current_frame() != main_frame()) {
        // Stopped inside a routine: the session goes back to the main level.
        compile_state().return_to_main = true;
        JIX_Message(JIX_M_MAIN_INSIDE_PROC, MSG_INFO);
      }
      break;
    }
    if (!save_compiled(r, res.errors)) return 0;
  }
  return result;
}

namespace {
// The program file name of a routine: its name in lower case with ".pro";
// a method CLASS::METHOD lives in class__method.pro.
std::string library_file_name(const char *name) {
  std::string file_name;
  for (const char *p = name; *p; ++p) {
    if (p[0] == ':' && p[1] == ':') {
      file_name += "__";
      ++p;
      continue;
    }
    file_name += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  }
  return file_name + ".pro";
}
}  // namespace

bool JIX_CompSourceExists(const char *name) {
  const std::string file_name = library_file_name(name);
  std::string path;
  return JIX_CompOpenSourceOnPath(file_name, path) ||
         JIX_CompOpenSourceOnPath(file_name.substr(0, file_name.size() - 4) + ".sav", path);
}

bool JIX_CompSourcePathOnPath(const std::string &file_name, std::string &path) {
  return JIX_CompOpenSourceOnPath(file_name, path) != nullptr;
}

bool JIX_CompileLibraryRoutine(PROBLK *wanted, bool function) {
  std::string file_name = library_file_name(wanted->name->name);
  std::string path;
  File f = JIX_CompOpenSourceOnPath(file_name, path);
  if (!f) {
    // A SAVE file of the routine's name on the path is restored instead.
    File saved = JIX_CompOpenSourceOnPath(file_name.substr(0, file_name.size() - 4) + ".sav", path);
    if (!saved) return false;
    saved.reset();
    JIX_SR_REQUEST req{};
    req.operation = JIX_SR_RESTORE;
    req.file_name = path.c_str();
    JIX_SRExec(&req);
    return wanted->code_len > 0;
  }
  JIX_UicbCompilerOpenFile(path.c_str());
  std::FILE *stream = f.get();
  Scanner scanner([stream, first = true](std::string &line) mutable {
    return read_file_line(stream, line, std::exchange(first, false));
  });
  PROBLK *main = JIX_MainProgram();
  MainProgramKeeper keep(main);
  clear_code(main);
  bool found = false;
  while (!found && !scanner.at_end()) {
    CompileResult res = compile_run(scanner, main, path.c_str(), false, true);
    PROBLK *r = codegen().routine;
    codegen().routine = nullptr;
    if (r == main) break;  // statements outside the routines: nothing more to find
    PROBLK *saved = save_compiled(r, res.errors);
    if (!saved) break;
    // A procedure and a function of one name are different records.
    found = saved == wanted && ((saved->flags & JIX_PROBLK_F_FUNCTION) != 0) == function;
  }
  return found && wanted->code_len > 0;
}

bool program_file_check(const char *name) {
  std::string path;
  if (open_program_file(name, path)) return true;
  report_open_failure(name, errno);
  return false;
}

// ---- Listing ------------------------------------------------------------------

void listing_to_terminal() {
  listing_end();
  listing().terminal = true;
  JIX_ToutMoreReset();
}

bool listing_to_file(const char *name) {
  listing_end();
  if (!listing().file.open_stream(name)) {
    report_open_failure(name, errno);
    return false;
  }
  listing().file_name = name;
  return true;
}

void listing_end() {
  listing().terminal = false;
  if (listing().file.is_open()) listing().file.commit();
  listing().file_name.clear();
}

int compile_message_attributes() { return listing_attributes(); }

void compile_syntax_error_seen() {
  CompileErrorContext *ctx = message_hooks().compile;
  if (ctx && ctx == g_retry_context) ctx->attributes |= kCompileQuiet;
}

bool compile_take_return_to_main() {
  const bool set = compile_state().return_to_main;
  compile_state().return_to_main = false;
  return set;
}

void compile_release_retired() {
  if (g_retired.empty() || current_frame() != main_frame()) return;
  for (const RetiredSegments &r : g_retired) {
    JIX_MemFree(r.code, "old procedure", MSG_RET);
    if (r.data) JIX_MemFree(r.data, "old procedure data segment", MSG_RET);
  }
  g_retired.clear();
}

// ---- Input stack ------------------------------------------------------------

bool JIX_CompInputPush(const char *name) {
  if (static_cast<int>(inputs().size()) >= kMaxInputFiles) {
    JIX_Message(JIX_M_COMPILER_FILES_FULL, MSG_RET, name);
    return false;
  }
  std::string path;
  File f = open_program_file(name, path);
  if (!f) {
    report_open_failure(name, errno);
    return false;
  }
  JIX_UicbCompilerOpenFile(path.c_str());
  inputs().push_back(Input{std::move(f), path, 0});
  return true;
}

bool batch_open() { return !inputs().empty(); }

void JIX_CompInputPop() {
  if (inputs().empty()) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "input stack underflow");
  inputs().pop_back();
}

bool JIX_CompGetLine(std::string &line) {
  if (inputs().empty()) return false;
  Input &top = inputs().back();
  if (read_file_line(top.file.get(), line, top.line == 0)) {
    ++top.line;
    return true;
  }
  JIX_CompInputPop();
  return false;
}

void batch_close_all() { inputs().clear(); }

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_CompileRun(void) {
  int ok = JIX_ParserRun();
  if (ok > 0 && !JIX_CompileCheckLabels()) ok = 0;
  return ok;
}

UCHAR *JIX_CompileStatement(const char *text, UCHAR *buffer, int32_t *size, int mode) {
  int32_t n = compile_statement(text ? text : "", buffer, *size, mode, nullptr);
  if (!n) return nullptr;
  *size = n;
  return buffer;
}

PROBLK *JIX_RoutineSave(PROBLK *compiled) {
  JIX_RBTREE *tree = (compiled->flags & JIX_PROBLK_F_FUNCTION) ? user_functions() : user_procedures();
  auto *r = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(tree, compiled->name));
  bool fresh = r == nullptr;
  if (r) {
    // The record keeps its identity: calls compiled earlier point at it.
    // The copies of loop records its active calls keep belong to the old
    // code; so does the code itself while a frame still runs it, until the
    // session is back at the main level.
    frame_store::frame_forget_loops(r);
    if (r->flags & JIX_PROBLK_F_OWN_SEGMENTS) {
      if (routine_on_call_stack(r)) {
        g_retired.push_back({r->code_block, r->data_size ? data_block(r) : nullptr});
      } else {
        JIX_MemFree(r->code_block, "old procedure", MSG_RET);
        if (r->data_size) JIX_MemFree(data_block(r), "old procedure data segment", MSG_RET);
      }
    }
  } else {
    r = JIX_ProblkAlloc();
  }
  *r = *compiled;
  // The compile-time block stays its record's own: the copy gets new
  // segments of its own below.
  r->flags &= ~(JIX_PROBLK_F_OWN_SEGMENTS | JIX_PROBLK_F_COMPILING);
  int32_t code = round8(r->code_len);
  if (!JIX_RoutineSegmentsResize(r, code, r->data_len + 288, "saving new procedure", MSG_LONGJMP, nullptr))
    return nullptr;
  pad_code(r, code);
  if (fresh) {
    JIX_RBtreeInsert_ID(tree, r->name, r, nullptr, MSG_LONGJMP, nullptr);
    JIX_UicbNewJIXRoutine(r->name, 0, (r->flags & JIX_PROBLK_F_FUNCTION) ? 1 : 0);
  }
  r->source_time = JIX_RoutineSourceTime(r);
  JIX_DebugReplaceBreakpoints(r);
  return r;
}

int JIX_BatchFilePush(const char *name) { return JIX_CompInputPush(name) ? 1 : 0; }

}  // extern "C"
