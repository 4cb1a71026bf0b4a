// The executive: the command loop that reads lines (batch files, the
// terminal, statements handed over by a host), treats the '$', '?', '@' and
// '.' lines, compiles every other line as one statement into the statement
// code buffer and runs it.
#include "compiler/interp/executive.hpp"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "compiler/codegen/code.hpp"
#include "compiler/codegen/compile_driver.hpp"
#include "compiler/devtools/debug.hpp"
#include "compiler/interp/interp.hpp"
#include "compiler/interp/frame.hpp"
#include "compiler/interp/problk.hpp"
#include "compiler/interp/session_reset.hpp"
#include "compiler/codegen/symbols.hpp"
#include "compiler/interp/traps.hpp"
#include "dgraphics/graphics.hpp"
#include "host/prefs.hpp"
#include "host/uicb.hpp"
#include "runtime/messages/error_state.hpp"
#include "runtime/messages/except.hpp"
#include "runtime/startup/init.hpp"
#include "runtime/messages/unwind.hpp"

namespace jix {
namespace {

std::atomic<int16_t> g_interp_state{kInterpRunning};
std::string g_startup_file;

// EXIT leaves through this, past the interpreter, to the executive.
struct ExitRequest {};

// The statement code buffer: each executive level compiles at the code
// offset of its frame, so that a stop inside a routine called from a typed
// line keeps the code the routine returns into.
UCHAR *statement_code() {
  alignas(8) static UCHAR buffer[kStatementCodeBuffer];
  return buffer;
}

// The executive commands, matched by prefix in this order.
enum class Cmd {
  Run,
  Step,
  StepOver,
  Out,
  Continue,
  Compile,
  Go,
  Rnew,
  Trace,
  Size,
  Skip,
  Return,
  Edit,
  Reset,
  FullReset
};
struct CommandRow {
  const char *name;
  Cmd cmd;
  bool takes_arguments;
};
constexpr CommandRow kCommands[] = {
    {"run", Cmd::Run, true},
    {"step", Cmd::Step, true},
    {"so", Cmd::StepOver, true},
    {"out", Cmd::Out, false},
    {"continue", Cmd::Continue, false},
    {"compile", Cmd::Compile, true},
    {"go", Cmd::Go, false},
    {"rnew", Cmd::Rnew, true},
    {"trace", Cmd::Trace, false},
    {"size", Cmd::Size, true},
    {"skip", Cmd::Skip, true},
    {"stepover", Cmd::StepOver, true},
    {"return", Cmd::Return, false},
    {"edit", Cmd::Edit, true},
    {"reset_session", Cmd::Reset, false},
    {"full_reset_session", Cmd::FullReset, false},
};

std::string trim_left(const std::string &s) {
  size_t i = s.find_first_not_of(" \t");
  return i == std::string::npos ? std::string() : s.substr(i);
}

// A CATCH or ON_IOERROR established by code that is gone (or no longer
// running) must not resume there: the statements typed at this level and
// above, the main program.
void drop_typed_traps() {
  traps_drop_in_code(statement_code() + current_frame()->code_offset, statement_code() + kStatementCodeBuffer);
}
void drop_main_program_traps() {
  PROBLK *main = JIX_MainProgram();
  traps_drop_in_code(main->code, main->code + main->code_size);
}

// Runs code in the current frame; errors have been reported when they
// arrive here. EXIT sets the state that makes the executive leave.
// resume: continue the stopped current frame at code instead (returns out
// of it go on in its callers).
void run_code(UCHAR *code, bool typed, bool resume = false) {
  try {
    JIX_MainFrameAddPendingVars();
    UCHAR *end = resume ? interp_resume(code) : interpreter(code, typed ? 1 : 0, nullptr);
    // A program that ran to its end leaves nothing to continue, in whichever
    // frame it ended (a continued routine ends in its caller).
    if (!typed && end && *end == OP_END) current_frame()->resume = nullptr;
    // A main program that has ended takes its CATCH and ON_IOERROR along.
    if (!typed && current_frame() == main_frame() && !main_frame()->resume) drop_main_program_traps();
  } catch (const ExitRequest &) {
    set_interp_state(kInterpExit);
  } catch (const MessageUnwind &) {
  }
  compile_release_retired();
  if (interp_state() == kInterpDelvar) set_interp_state(kInterpRunning);
  // Back at the executive: the floating-point status is reported when
  // !EXCEPT asks for it.
  if (except_level() >= 1) JIX_ExceptCheckFPE(1, 0, 1, 0xFFFF);
  try {
    JIX_MainFrameAddPendingVars();
  } catch (const MessageUnwind &) {
  }
}

bool g_main_present = false;
// Set while the executive waits for a line typed at the terminal.
bool g_waiting_for_input = false;
// Set by DELVAR when it ended the main program; the typed statement that
// called it gives the main level no place to go back to.
bool g_delvar_ended_main = false;

// Pending action while a session reset runs: an error that unwinds out of a
// reset step leaves it marked, and the next command finishes the reset.
enum class Pending { None, Reset, FullReset };
Pending g_pending = Pending::None;

// The session reset (.reset_session, .full_reset_session, and the states
// 7 and 8 set from outside the interpreter). Afterwards the start-up file of
// the preferences runs again, as at start-up.
void reset_session(bool full) {
  g_pending = full ? Pending::FullReset : Pending::Reset;
  g_main_present = false;
  session_reset(full);
  g_pending = Pending::None;
  if (std::optional<std::string> startup = pref_text("JIX_STARTUP"); startup && !startup->empty())
    g_startup_file = *startup;
}

// A reset cut short by an error, or asked for from outside the interpreter,
// runs before the next command.
void finish_pending_reset() {
  if (interp_state() == kInterpReset || interp_state() == kInterpFullReset) {
    bool full = interp_state() == kInterpFullReset;
    set_interp_state(kInterpRunning);
    g_pending = full ? Pending::FullReset : Pending::Reset;
  }
  if (g_pending == Pending::None) return;
  try {
    reset_session(g_pending == Pending::FullReset);
  } catch (const MessageUnwind &) {
    g_pending = Pending::None;
  }
}

// Runs the main program from its start, at the main level.
void run_main_program() {
  try {
    JIX_InterpUnwindTo(nullptr);
  } catch (const MessageUnwind &) {
  }
  drop_typed_traps();
  drop_main_program_traps();
  run_code(JIX_MainProgram()->code, false);
}

// The typed statements placed in the statement code buffer: the offset of
// each one's first byte, mapped to the offset past its last.
std::map<int32_t, int32_t> &statement_extents() {
  static std::map<int32_t, int32_t> extents;
  return extents;
}

void note_statement_code(int32_t offset, int32_t size) {
  auto &m = statement_extents();
  auto it = m.lower_bound(offset);
  if (it != m.begin() && std::prev(it)->second > offset) --it;
  while (it != m.end() && it->first < offset + size) it = m.erase(it);
  m.emplace(offset, offset + size);
}

// The typed statement that p lies in, as {first, past last} offsets; {0, 0}
// when p is not in the buffer.
std::pair<int32_t, int32_t> statement_at(const UCHAR *p) {
  const UCHAR *begin = statement_code();
  if (!p || p < begin || p >= begin + kStatementCodeBuffer) return {0, 0};
  const auto at = static_cast<int32_t>(p - begin);
  const auto &m = statement_extents();
  auto it = m.upper_bound(at);
  if (it != m.begin() && at < std::prev(it)->second) return *std::prev(it);
  return {at, kStatementCodeBuffer};  // not placed here: everything after it is kept
}

// The statements run_statement is running now, innermost last: a statement
// handed over from native code while one runs goes after them all.
std::vector<std::pair<int32_t, int32_t>> &running_statements() {
  static std::vector<std::pair<int32_t, int32_t>> running;
  return running;
}

// Where the statement typed at level f goes. Before it lies the code that is
// still to run: the statements being run, and the statement each frame below
// f is calling from or stopped in. f's own statement that stopped in its code
// comes next, kept for .continue while it ends in the first three quarters
// of the room above that code; past that it can no longer be continued and
// its room is used again, so that stops at the main level or in a routine
// never fill the buffer for good.
void place_statement_code(JIX_FRAME *f) {
  int32_t base = 0;
  for (const auto &[first, past] : running_statements()) base = std::max(base, past);
  for (JIX_FRAME *callee = f, *g = f->caller; g; callee = g, g = g->caller)
    base = std::max({base, statement_at(callee->return_pc).second, statement_at(g->resume).second,
                     statement_at(g->stmt_start).second});
  const int32_t stopped = statement_at(f->resume).second;
  int32_t offset = base;
  if (stopped > base) {
    if (stopped - base < (kStatementCodeBuffer - base) / 4 * 3)
      offset = stopped;
    else
      f->resume = f->stmt_start = nullptr;
  }
  f->code_offset = offset;
}

// Compiles and runs one statement at the current level.
void run_statement(const std::string &text, int mode, const LineSource &more) {
  JIX_FRAME *f = current_frame();
  place_statement_code(f);
  int32_t offset = f->code_offset;
  UCHAR *buffer = statement_code() + offset;
  int32_t size = 0;
  try {
    size = compile_statement(text, buffer, kStatementCodeBuffer - offset, mode, more);
  } catch (const MessageUnwind &) {
    size = 0;
  }
  if (!size) return;
  note_statement_code(offset, size);
  // A statement typed while a routine is stopped runs in its frame; the
  // routine keeps its place for .continue and its position for tracebacks.
  UCHAR *resume = f->resume, *stmt = f->stmt_start;
  debug_set_suspended(f, stmt);
  drop_typed_traps();
  // A statement that names new variables of the main level moves the main
  // frame into a larger block before it runs; the frame of a routine it
  // calls may then lie where the main frame was.
  const bool at_main = f == main_frame();
  struct Running {
    Running(int32_t offset, int32_t size) { running_statements().emplace_back(offset, offset + size); }
    ~Running() { running_statements().pop_back(); }
  };
  {
    Running running(offset, size);
    run_code(buffer, true);
  }
  if (at_main) f = main_frame();
  debug_set_suspended(nullptr, nullptr);
  // DELVAR ended a main program: there is no place to go back to.
  bool main_ended = g_delvar_ended_main;
  g_delvar_ended_main = false;
  // A statement that stopped in its own code (the interrupt key in a loop
  // written on one line) goes on from there with .continue.
  JIX_FRAME *now = current_frame();
  const bool stopped_here = now == f && f->resume >= buffer && f->resume < buffer + size;
  if (now == f && !stopped_here) {
    if (!main_ended || f != main_frame()) {
      f->resume = resume;
      f->stmt_start = stmt;
    }
    // The statement is over: its code is no place to resume in.
    drop_typed_traps();
  }
  // A stop in a deeper frame or in this code: the statements typed next go
  // after this code.
  if ((now != f || stopped_here) && now->code_offset < offset + size) now->code_offset = offset + size;
}

// The items of a .run or .compile argument text: separated by blanks, tabs
// and commas, quoted with ' or "; a ';' at the start of an item ends them.
std::vector<std::string> split_items(const std::string &text) {
  std::vector<std::string> items;
  size_t i = 0;
  while (i < text.size() && items.size() < 128) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ',')) ++i;
    if (i >= text.size() || text[i] == ';') break;
    std::string item;
    if (text[i] == '\'' || text[i] == '"') {
      char q = text[i++];
      while (i < text.size() && text[i] != q) item += text[i++];
      if (i < text.size()) ++i;
    } else {
      while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != ',') item += text[i++];
    }
    items.push_back(item);
  }
  return items;
}

// The options of .run and .compile, in the getopt manner: each item that
// starts with '-' holds one letter; l, L, f and F take a value (the rest of
// the item, else the next item); "--" ends them.
struct RunOptions {
  size_t first_file = 0;  // index of the first file name among the items
  int errors = 0;
  bool list_terminal = false;
  bool list_file = false;
  std::string list_name;
  std::string display;
};

RunOptions parse_run_options(const std::vector<std::string> &items) {
  RunOptions o;
  size_t i = 0;
  for (; i < items.size(); ++i) {
    const std::string &item = items[i];
    if (item.size() < 2 || item[0] != '-') break;
    if (item == "--") {
      ++i;
      break;
    }
    char letter = item[1];
    bool takes_value = std::strchr("lLfF", letter) != nullptr;
    // An unknown letter, or more after a letter that takes no value.
    if (!takes_value && (!std::strchr("TtDdVv", letter) || item.size() > 2)) {
      JIX_Message(JIX_M_GETOPT_BADOPT, MSG_RET, item.c_str());
      ++o.errors;
      continue;
    }
    std::string value;
    if (takes_value && item.size() > 2) {
      value = item.substr(2);
    } else if (takes_value && i + 1 < items.size()) {
      value = items[++i];
    } else if (takes_value) {
      JIX_Message(JIX_M_GETOPT_ARGREQ, MSG_RET, item.c_str());
      ++o.errors;
    }
    switch (letter) {
      case 't':
      case 'T':
      case 'l':
      case 'L': {
        bool terminal = letter == 't' || letter == 'T';
        if (o.list_terminal || o.list_file) {
          JIX_Message(JIX_M_RUN_MULTLIST, MSG_RET, terminal ? "-t" : "-l", terminal ? "" : value.c_str());
          ++o.errors;
        } else if (terminal) {
          o.list_terminal = true;
        } else {
          o.list_file = true;
          o.list_name = value;
        }
        break;
      }
      case 'f':
      case 'F': o.display = value; break;
      default:  // -d, -v: accepted, no effect
        break;
    }
  }
  o.first_file = i;
  return o;
}

// .run and .compile: compiles the named files in order, listed with -t
// (terminal) or -l name (file), recorded under the -f name; true when a main
// program resulted. Nothing is compiled after an option error or when a
// file cannot be opened.
bool JIX_ExecutiveCompileFiles(const std::string &args, bool compile_only) {
  // A routine replaced while a call of it was active, or a main program
  // made while stopped inside a routine: the session goes back to the main
  // level once the compilation is over, and the code replaced goes.
  struct BackToMain {
    ~BackToMain() {
      if (!compile_take_return_to_main()) return;
      try {
        JIX_InterpUnwindTo(nullptr);
      } catch (const MessageUnwind &) {
      }
      compile_release_retired();
    }
  } back_to_main;
  std::vector<std::string> items = split_items(args);
  RunOptions o = parse_run_options(items);
  if (o.errors) return false;
  struct ListingEnd {
    ~ListingEnd() { listing_end(); }
  } listing_guard;
  if (o.list_terminal) listing_to_terminal();
  if (o.list_file && !listing_to_file(o.list_name.c_str())) return false;
  std::vector<std::string> files(items.begin() + static_cast<std::ptrdiff_t>(o.first_file), items.end());
  if (compile_only && !files.empty()) JIX_UicbOpenFile(files.back().c_str(), 1);
  int missing = 0;
  for (auto it = files.rbegin(); it != files.rend(); ++it)
    if (!program_file_check(it->c_str())) ++missing;
  if (missing) return false;
  bool main_program = false;
  for (const std::string &file : files) {
    int r = compile_file(file.c_str(), o.display.c_str());
    if (r == 1) main_program = true;
    if (r == -1) {
      g_main_present = false;
      drop_main_program_traps();
      return false;
    }
  }
  if (main_program) {
    g_main_present = true;
    drop_main_program_traps();
  }
  return main_program;
}

// The count of .step and .stepover: an integer, one statement when it is
// below 1.
bool parse_count(const std::string &text, int &n) {
  char *end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (!end || end == text.c_str() || *end || v > INT32_MAX) {
    JIX_Message(JIX_M_BADARGVAL, MSG_RET, "step count");
    return false;
  }
  n = v < 1 ? 1 : static_cast<int>(v);
  return true;
}

// .continue, .step, .stepover and .out: the stopped current frame goes on
// from where it stopped, with the stepping request.
void continue_stopped(StepMode mode, int count) {
  JIX_FRAME *f = current_frame();
  UCHAR *pc = f->resume;
  if (!pc) {
    f->return_request = 0;
    if (interp_state() == kInterpTrace) set_interp_state(kInterpRunning);
    JIX_Message(JIX_M_CANT_CONTINUE, MSG_RET);
    return;
  }
  f->resume = nullptr;
  debug_step_request(mode, count, f);
  drop_typed_traps();
  run_code(pc, false, true);
  debug_step_request(StepMode::None, 0, nullptr);
}

// .skip [n]: the stopped frame's place moves past n statements without
// running them (from its routine's start when it has no place yet).
void skip_statements(const std::string &args) {
  long n = args.empty() ? 1 : std::strtol(args.c_str(), nullptr, 10);
  if (n < 1) n = 1;
  JIX_FRAME *f = current_frame();
  PROBLK *r = f->routine;
  UCHAR *pc = f->resume;
  if (!pc && r && r->code_len > 0) pc = r->code;
  int32_t at = pc && r ? static_cast<int32_t>(pc - r->code) : -1;
  if (at < 0 || at >= r->code_len) {
    JIX_Message(JIX_M_CANT_CONTINUE, MSG_RET);
    return;
  }
  // The instruction at the place itself is the statement being skipped.
  for (long passed = -1;; at = next_instruction_offset(r, at)) {
    if (at <= 0 || at >= r->code_len || r->code[at] == OP_END) {
      JIX_Message(JIX_M_CANT_CONTINUE, MSG_RET);
      return;
    }
    if (passed >= 0 && opcode_is_marker(r->code[at]) && ++passed == n) break;
    if (passed < 0) passed = 0;
  }
  f->resume = f->stmt_start = r->code + at;
  JIX_Traceback("Skipped to:", 4);
}

void executive_command(const std::string &line) {
  size_t end = line.find_first_of(" \t", 1);
  std::string word = line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  for (char &c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string args = end == std::string::npos ? std::string() : trim_left(line.substr(end));
  const CommandRow *row = nullptr;
  if (!word.empty())
    for (const CommandRow &c : kCommands)
      if (!std::strncmp(c.name, word.c_str(), word.size())) {
        row = &c;
        break;
      }
  if (!row) {
    JIX_Message(JIX_M_BAD_EXEC_COMMAND, MSG_RET, line.c_str());
    return;
  }
  if (!row->takes_arguments && !args.empty()) {
    JIX_Message(JIX_M_EXEC_COMMAND_NOARGS, MSG_RET, row->name);
    return;
  }
  switch (row->cmd) {
    case Cmd::Run:
      if (JIX_ExecutiveCompileFiles(args, false)) run_main_program();
      return;
    case Cmd::Rnew:
      // A fresh main level first: its variables and program go.
      try {
        JIX_InterpUnwindTo(nullptr);
      } catch (const MessageUnwind &) {
      }
      session_reset_main_program();
      g_main_present = false;
      if (JIX_ExecutiveCompileFiles(args, false)) run_main_program();
      return;
    case Cmd::Edit:
      if (!uicb_table().OpenFile) {
        JIX_Message(JIX_M_CANT_EDIT, MSG_RET, args.c_str());
        return;
      }
      for (const std::string &item : split_items(args)) JIX_UicbOpenFile(item.c_str(), 0);
      return;
    case Cmd::Compile: JIX_ExecutiveCompileFiles(args, true); return;
    case Cmd::Go:
      if (!g_main_present)
        JIX_Message(JIX_M_CANT_GO, MSG_RET);
      else
        run_main_program();
      return;
    case Cmd::Size: JIX_Message(JIX_M_EXEC_NOSIZECMD, MSG_RET); return;
    case Cmd::Continue: continue_stopped(StepMode::None, 0); return;
    case Cmd::Step:
    case Cmd::StepOver: {
      int n = 1;
      if (!args.empty() && !parse_count(args, n)) return;
      continue_stopped(row->cmd == Cmd::Step ? StepMode::Into : StepMode::Over, n);
      return;
    }
    case Cmd::Skip: skip_statements(args); return;
    case Cmd::Reset:
    case Cmd::FullReset:
      if (JIX_UicbResetSessionDialog()) {
        g_pending = row->cmd == Cmd::FullReset ? Pending::FullReset : Pending::Reset;
        finish_pending_reset();
      }
      return;
    case Cmd::Trace:
      // The continuation reports each statement's position to the host.
      set_interp_state(kInterpTrace);
      continue_stopped(StepMode::None, 0);
      if (interp_state() == kInterpTrace) set_interp_state(kInterpRunning);
      return;
    case Cmd::Return:
      // The stopped routine runs on until it returns, and stops there.
      current_frame()->return_request = 1;
      frame_leave_usual_return(current_frame());  // the general return stops there
      continue_stopped(StepMode::None, 0);
      main_frame()->return_request = 0;  // the main program never returns: nothing to keep
      return;
    case Cmd::Out:
      if (current_frame() == main_frame()) {
        JIX_Message(JIX_M_CANT_CONTINUE, MSG_RET);
        return;
      }
      continue_stopped(StepMode::Out, 1);
      return;
    default:
      JIX_Message(JIX_M_INTERR, MSG_RET,
                  (std::string("the .") + row->name + " executive command is not available").c_str());
      return;
  }
}

// The text of a quoted string constant holding text: every quote doubled,
// so that the text stays one constant whatever it holds.
std::string quoted(const std::string &text) {
  std::string s = "'";
  for (char c : text) {
    s += c;
    if (c == '\'') s += '\'';
  }
  return s + "'";
}

// A line of the command loop. typed: it was read in the command loop (from
// the terminal or a batch file), so implied printing is tried.
void process_line(std::string line, bool typed, const LineSource &more) {
  line = trim_left(line);
  if (line.empty() || line[0] == '\x04') return;
  if (typed && line.rfind("JIX>", 0) == 0) {
    line = trim_left(line.substr(4));
    if (line.empty()) return;
  }
  switch (line[0]) {
    case '$': JIX_OSSpawn(line.c_str() + 1); return;
    case '?': {
      std::string rest = trim_left(line.substr(1));
      run_statement(rest.empty() ? "online_help" : "online_help, " + quoted(rest), kStmtHandedOver, nullptr);
      return;
    }
    case '@': {
      std::vector<std::string> items = split_items(line.substr(1));
      if (!items.empty()) JIX_BatchFilePush(items[0].c_str());
      return;
    }
    case '.':
      if (line.size() < 2 || !std::isdigit(static_cast<unsigned char>(line[1]))) {
        executive_command(line);
        // What the command left in the floating-point status (a literal of
        // a file it compiled, out of range) is reported with it, as with a
        // statement, and not after the next statement.
        if (except_level() >= 1) JIX_ExceptCheckFPE(1, 0, 1, 0xFFFF);
        return;
      }
      break;
    default: break;
  }
  run_statement(line, typed ? kStmtTyped : kStmtHandedOver, more);
}

// A line typed at the terminal; false at the end of the input. The prompt
// is written only when standard input is a terminal.
bool read_typed_line(std::string &line, bool continuation) {
  static char buffer[JIX_RLINE_MAX + 1];
  JIX_GrLeaveGraphics(0);
  std::string prompt;
  if (::isatty(0)) {
    if (continuation) {
      prompt = "- ";
    } else if (JIX_SYSVAR *sv = JIX_SysvarLookup(JIX_IdentHash("!PROMPT", 0, 0, MSG_LONGJMP, nullptr))) {
      JIX_VPTR v = JIX_SysvarGet(sv);
      if (v && v->type == JIX_TYP_STRING && v->value.str.slen)
        prompt.assign(v->value.str.s, static_cast<size_t>(v->value.str.slen));
      // The value comes as a temporary copy: it goes back at once, or every
      // statement typed would find it still checked out.
      if (v && (v->flags & JIX_VAR_TEMP)) JIX_Deltmp(v);
    }
  }
  struct Waiting {
    Waiting() { g_waiting_for_input = true; }
    ~Waiting() { g_waiting_for_input = false; }
  };
  {
    Waiting waiting;
    if (!JIX_RlineInternal(buffer, sizeof buffer, nullptr, prompt.c_str(), continuation ? 0x1000000 : 0x800000))
      return false;
  }
  // An interrupt asked for while the prompt waited has nothing to stop: the
  // statement just typed must not stop at once.
  JIX_BailOut(0);
  if (interp_state() == kInterpInterrupt) set_interp_state(kInterpRunning);
  line = buffer;
  return true;
}

const LineSource &batch_more() {
  static const LineSource more = [](std::string &line) { return JIX_CompGetLine(line); };
  return more;
}
const LineSource &typed_more() {
  static const LineSource more = [](std::string &line) { return read_typed_line(line, true); };
  return more;
}

// Leaving the executive: back to the main level, the host told.
int leave() {
  try {
    JIX_InterpUnwindTo(nullptr);
  } catch (const MessageUnwind &) {
  }
  JIX_GrLeaveGraphics(0);
  JIX_UicbExecutiveExit(0);
  return 0;
}

bool leaving() { return interp_state() == kInterpExit; }

// Lines of the open batch files, until none is open or the session ends.
void run_batch_files() {
  std::string line;
  while (batch_open() && !leaving()) {
    finish_pending_reset();
    if (JIX_CompGetLine(line)) process_line(line, true, batch_more());
  }
}

// A noted start-up file is taken (once) and pushed as a batch file.
void take_startup_file() {
  if (g_startup_file.empty() || batch_open()) return;
  std::string name = g_startup_file;
  g_startup_file.clear();
  if (!(JIX_GetModeWord() & JIX_MODE_NOCMDLINE)) JIX_CompInputPush(name.c_str());
}

// The variable of slot index i of frame f, when its storage holds it (its
// slots, then its alternate store); null otherwise.
JIX_VPTR stored_slot(JIX_FRAME *f, int32_t i) {
  if (i < f->n_vars) return &f->vars[i];
  int32_t k = i - f->n_vars;
  return k < f->n_alt ? &f->alt_locals[k] : nullptr;
}

// Unlinks the symbol s from the routine's sorted list and puts it on the
// routine's free list.
void release_symbol(PROBLK *r, JIX_SYMBOL *s) {
  uint32_t prev = 0;
  for (uint32_t at = r->sym_head; at != 0; prev = at, at = routine_symbol(r, at)->next) {
    if (routine_symbol(r, at) != s) continue;
    if (prev)
      routine_symbol(r, prev)->next = s->next;
    else
      r->sym_head = s->next;
    s->next = r->free_syms;
    r->free_syms = at;
    s->slot = JIX_SYMBOL_NO_SLOT;
    s->common = nullptr;
    return;
  }
}

// Removes the frame slots of the given indices from the main frame: the
// slots after them move down in order, the symbols follow. True when any
// remaining slot moved.
bool remove_main_slots(JIX_FRAME *f, std::vector<int32_t> removed) {
  PROBLK *main = f->routine;
  std::sort(removed.begin(), removed.end());
  const int32_t n = main->n_vars;
  std::vector<int32_t> new_index(static_cast<size_t>(std::max(n, 0)), -1);
  bool moved = false;
  int32_t d = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (std::binary_search(removed.begin(), removed.end(), i)) continue;
    new_index[static_cast<size_t>(i)] = d;
    if (d != i) {
      moved = true;
      JIX_VPTR from = stored_slot(f, i), to = stored_slot(f, d);
      if (to && from) {
        *to = *from;
        traps_variables_moved(from, from + 1, to);
      } else if (to) {
        std::memset(static_cast<void *>(to), 0, sizeof *to);
      }
      if (from) std::memset(static_cast<void *>(from), 0, sizeof *from);
    }
    ++d;
  }
  for (int32_t i = d; i < n; ++i)
    if (JIX_VPTR v = stored_slot(f, i)) std::memset(static_cast<void *>(v), 0, sizeof *v);
  for_each_symbol(main, [&](uint32_t, JIX_SYMBOL *s) {
    if (s->common || s->slot == JIX_SYMBOL_NO_SLOT) return;
    int32_t i = static_cast<int32_t>(s->slot / sizeof(JIX_VARIABLE));
    if (i < n && new_index[static_cast<size_t>(i)] >= 0)
      s->slot = static_cast<uint32_t>(new_index[static_cast<size_t>(i)]) * sizeof(JIX_VARIABLE);
  });
  main->n_vars = d;
  return moved;
}

}  // namespace

void delvar_routine(int argc, JIX_VPTR argv[], char *) {
  JIX_FRAME *f = current_frame();
  if (f != main_frame()) return;
  bool quiet = false;
  if (interp_execute_state(f, &quiet)) JIX_Message(JIX_M_EXECUTE_NODELVAR, MSG_LONGJMP);
  // Every argument is checked before anything is deleted.
  struct Doomed {
    JIX_SYMBOL *symbol;
    JIX_VPTR var;
  };
  std::vector<Doomed> doomed;
  for (int i = 0; i < argc; ++i) {
    JIX_SYMBOL *s = JIX_VarInfoSymbolFromVptr(argv[i], f);
    if (!s) JIX_MessageVarError(JIX_M_NOEXPR, argv[i], MSG_LONGJMP);
    if (std::none_of(doomed.begin(), doomed.end(), [s](const Doomed &d) { return d.symbol == s; }))
      doomed.push_back({s, argv[i]});
  }
  PROBLK *main = f->routine;
  std::vector<int32_t> removed;
  for (const Doomed &d : doomed) {
    traps_variable_gone(d.var);
    JIX_Delvar(d.var);
    if (!d.symbol->common && d.symbol->slot != JIX_SYMBOL_NO_SLOT)
      removed.push_back(static_cast<int32_t>(d.symbol->slot / sizeof(JIX_VARIABLE)));
    release_symbol(main, d.symbol);
  }
  bool moved = remove_main_slots(f, removed);
  // A main program names the old slots: it goes.
  bool ended_main = false;
  if (g_main_present) {
    drop_main_program_traps();
    main->code[0] = OP_END;
    main->code_len = 1;
    main->newest_srcline = -1;
    main->loop_chain = 0;
    main->n_loops = 0;
    g_main_present = false;
    f->resume = f->stmt_start = nullptr;
    g_delvar_ended_main = ended_main = true;
    JIX_Message(JIX_M_DELVAR_TERMMAIN, MSG_INFO);
    set_interp_state(kInterpDelvar);
  }
  // The code running here names slots by their old numbers: it ends.
  if (moved || (ended_main && !f->typed)) throw StatementEnd{};
}

int16_t interp_state() { return g_interp_state.load(); }
const std::atomic<int16_t> &interp_state_word() { return g_interp_state; }
void set_interp_state(int16_t state) { g_interp_state.store(state); }
static_assert(std::atomic<int16_t>::is_always_lock_free, "the interrupt signal handler stores the state");
bool request_interrupt() {
  int16_t now = g_interp_state.load();
  while ((now == kInterpRunning || now == kInterpStep || now == kInterpTrace || now == kInterpDelvar) &&
         !g_interp_state.compare_exchange_weak(now, kInterpInterrupt)) {
  }
  return g_interp_state.load() == kInterpInterrupt;
}
const std::string &executive_startup_file() { return g_startup_file; }

void resolve_undefined_routine(PROBLK *r, bool function) {
  if (!JIX_CompileLibraryRoutine(r, function)) JIX_Message(JIX_M_UPRO_UNDEF, MSG_LONGJMP, r->name->name);
}

void exit_routine(int argc, JIX_VPTR argv[], char *argk) {
  struct KwResult {
    JIX_KW_RESULT_FIRST_FIELD;
    int no_confirm;
    int status_given;
    JIX_LONG status;
  };
  static const JIX_KW_ITEM table[] = {
      {"NO_CONFIRM", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(KwResult, no_confirm)},
      {"STATUS", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(KwResult, status_given),
       JIX_KW_OFFSET(KwResult, status)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwResult kw{};
  JIX_KWProcessByOffset(argc, argv, argk, table, nullptr, 1, &kw);
  if (kw._jix_kw_free) JIX_KWFree();
  if (kw.status_given) set_exit_status(static_cast<int>(kw.status));
  set_interp_state(kInterpExit);
  throw ExitRequest{};
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_GetInterpreterState(void) {
  JIX_FRAME *f = current_frame();
  const bool resume = f && f->resume, caller = f && f->caller;
  int state = 0;
  if (resume) state |= JIX_INTERP_STATE_RESUME;
  if (caller) state |= JIX_INTERP_STATE_IN_ROUTINE;
  if (g_waiting_for_input) {
    state |= JIX_INTERP_STATE_WAITING;
    bool events = !caller;  // the main level
    if (JIX_SYSVAR *sv = JIX_SysvarLookup(JIX_IdentHash("!DEBUG_PROCESS_EVENTS", 0, 0, MSG_RET, nullptr)))
      events = events || (sv->data && *static_cast<const JIX_LONG *>(sv->data) != 0);
    if (events) state |= JIX_INTERP_STATE_EVENTS;
  }
  if (g_main_present) state |= JIX_INTERP_STATE_MAIN_PROGRAM;
  return state;
}

int JIX_IsMainProg(const char *file) {
  if (!g_main_present) return 0;
  if (!file) return 1;
  const char *src = JIX_RoutineSourceFile(JIX_MainProgram());
  return src && strcasecmp(src, file) == 0 ? 1 : 0;
}

int JIX_Executive(int mode, int count, char **strings) {
  if (interp_state() != 5 && interp_state() != 6) set_interp_state(kInterpRunning);
  frames_init();
  if (mode == JIX_EXEC_CALLBACK) {
    run_code(reinterpret_cast<UCHAR *>(strings[0]), false);
    return 0;
  }
  if (mode == JIX_EXEC_STATEMENTS) {
    for (int i = 0; i < count && !leaving(); ++i) {
      finish_pending_reset();
      take_startup_file();
      run_batch_files();
      process_line(strings[i] ? strings[i] : "", false, nullptr);
      run_batch_files();
    }
    if (leaving()) leave();
    return static_cast<int>(error_state_code());
  }
  int next_file = 0;
  std::string line;
  while (!leaving()) {
    finish_pending_reset();
    take_startup_file();
    if (batch_open()) {
      run_batch_files();
      continue;
    }
    if (next_file < count) {
      int r = compile_file(strings[next_file++]);
      if (r == 1) {
        g_main_present = true;
        run_main_program();
      } else if (r == -1) {
        g_main_present = false;
      }
      continue;
    }
    if (JIX_GetModeWord() & JIX_MODE_RUNTIME) break;
    if (!read_typed_line(line, false)) break;
    process_line(line, true, typed_more());
  }
  set_interp_state(kInterpExit);
  batch_close_all();
  return leave();
}

void JIX_ExecutiveSetStartupFile(const char *name) { jix::g_startup_file = name ? name : ""; }

}  // extern "C"
