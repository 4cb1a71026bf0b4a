// The breakpoint table and its placement on statement markers, the
// interpreter's breakpoint protocol, source positions of frames, the
// BREAKPOINT procedure, the HELP listing of breakpoints and stepping.
#include "compiler/devtools/debug.hpp"

#include <strings.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/codegen/code.hpp"
#include "compiler/interp/frame.hpp"
#include "compiler/devtools/help.hpp"
#include "compiler/interp/interp.hpp"
#include "compiler/interp/keywords.hpp"
#include "compiler/interp/problk.hpp"
#include "files/streams/stdunits.hpp"
#include "host/uicb.hpp"
#include "runtime/strings/string.hpp"
#include "runtime/messages/unwind.hpp"

namespace jix {
namespace {

// Bits of Breakpoint::flags. kCondPending and kCondRunning track one pass of the condition
// protocol: both are clear before it, both are set while the condition statement runs, pending
// alone remains after JIX_DebugBreakpointConditionDone, and the next query clears that too.
constexpr uint32_t kOnce = 0x01;
constexpr uint32_t kCondPending = 0x02;
constexpr uint32_t kCondRunning = 0x04;
constexpr uint32_t kDisabled = 0x08;
constexpr uint32_t kWaitRecompile = 0x10;
// A condition is kept as an assignment statement to this system variable. debug_breakpoint_reached
// runs the statement and then reads the variable; code that shows the condition skips the prefix
// by its length.
constexpr const char *kConditionPrefix = "!BREAKPOINT_CONDITION=";  // 22 characters

// One table entry. file decides whether the entry is in use; routine is null while the breakpoint
// has no place in compiled code. While routine is set, offset is the position of the statement
// marker whose opcode is switched between its plain and its breakpoint form.
struct Breakpoint {
  PROBLK *routine = nullptr;
  int32_t offset = 0;
  int32_t line = 0;
  JIX_STRING *file = nullptr;  // null: a free entry
  uint32_t flags = 0;
  int32_t after = 0;
  int32_t count = 0;
  std::string condition;  // "" or the prefix followed by the condition text
};

std::array<Breakpoint, kBreakpointCount> g_table;

const char *file_text(const JIX_STRING *s) { return s && s->slen ? s->s : ""; }

// The full, normalised form of a path, for comparing paths written
// differently (relative and absolute).
std::string full_path(const char *path) {
  // The buffer is zero-filled and the copy stops one byte short of its end, so the text stays
  // terminated even for a path of 4096 characters or more, which is cut.
  std::vector<char> buf(4097, '\0');
  std::strncpy(buf.data(), path, buf.size() - 1);
  JIX_FilePathExpand(buf.data(), MSG_RET);
  return buf.data();
}

bool same_file(const char *a, const char *b) {
  // The plain comparison avoids expanding both paths when they are spelled alike. An empty path
  // matches only another empty one, so code without a path is not taken for a named file.
  if (std::strcmp(a, b) == 0) return true;
  if (!*a || !*b) return false;
  return full_path(a) == full_path(b);
}

// Entries store the expanded path, so a breakpoint set through a relative path keeps its meaning
// and compares quickly with a caller that passes the full one.
JIX_STRING *intern_path(const char *path) {
  std::string full = full_path(path);
  return JIX_StrConstIntern(full.c_str(), static_cast<int32_t>(full.size()), 0, MSG_LONGJMP, nullptr);
}

// ---- Locating the code of a source line -------------------------------------

struct Location {
  PROBLK *routine = nullptr;
  int32_t offset = 0;
  int32_t line = 0;
};

// Walks the statement markers in order and looks for a neighbouring pair that encloses the line. A
// line before the first marker of the file or after its last one is not located, and neither is
// one in a routine without code.
bool locate_in(PROBLK *r, const char *file, int32_t line, Location &out) {
  if (!r->code || r->code_len == 0) return false;
  std::vector<MarkerLine> markers = code_marker_lines(r);
  bool in_file = false;
  const MarkerLine *prev = nullptr;
  for (size_t i = 0; i < markers.size(); ++i) {
    const MarkerLine &m = markers[i];
    UCHAR op = r->code[m.offset];
    if (op == OP_SRCLINE || op == OP_SRCLINEBRK) {
      in_file = same_file(file_text(code_srcline_path(r, m.offset)), file);
      // A source marker starts a new stretch of lines and becomes its own predecessor, so no pair
      // spans two files. On that marker the test below can then succeed only when its line is
      // exactly the one wanted.
      prev = &m;
      if (!in_file) continue;
    }
    if (!in_file || !prev) continue;
    if (m.line >= line && prev->line <= line) {
      const MarkerLine &use = m.line == line ? m : *prev;
      out = {r, use.offset, use.line};
      return true;
    }
    prev = &m;
  }
  return false;
}

bool locate(const char *file, int32_t line, Location &out) {
  // The traversal takes a plain function and one data pointer, so the visitor cannot capture
  // anything; the request, the result and the found flag travel in this struct.
  struct Walk {
    const char *file;
    int32_t line;
    Location *out;
    bool found;
  } w{file, line, &out, false};
  auto visit = [](JIX_IDENT *, void *value, void *data) -> int {
    auto *w = static_cast<Walk *>(data);
    if (locate_in(static_cast<PROBLK *>(value), w->file, w->line, *w->out)) w->found = true;
    // 0 asks the traversal to end once the line is found, and 1 asks it to go on, so the first
    // match is the one reported.
    return w->found ? 0 : 1;
  };
  JIX_RBtreeTraverse_ID(user_procedures(), &w, visit);
  // Functions are searched only when no procedure holds the line.
  if (!w.found) JIX_RBtreeTraverse_ID(user_functions(), &w, visit);
  return w.found;
}

// ---- Markers and state --------------------------------------------------------

void switch_marker(Breakpoint &b, bool set) {
  // A breakpoint is armed by rewriting the marker's opcode in place; the operands after it stay
  // untouched, so line and path can still be read. Setting or clearing twice has no further
  // effect, and an entry without a routine has no marker to switch.
  if (!b.routine) return;
  UCHAR &op = b.routine->code[b.offset];
  switch (op) {
    case OP_LINE:
    case OP_LINEBRK: op = set ? OP_LINEBRK : OP_LINE; break;
    case OP_SRCLINE:
    case OP_SRCLINEBRK: op = set ? OP_SRCLINEBRK : OP_SRCLINE; break;
    default: JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Attempt to set breakpoint on non-sequence instruction");
  }
}

// Brings marker, flags and the user interface into line with the wanted state. With wait the entry
// gives up its place in the code and keeps file and line, from which JIX_DebugReplaceBreakpoints
// can place it again.
void apply_state(Breakpoint &b, bool enabled, bool wait) {
  if (wait) {
    b.flags |= kWaitRecompile;
    // The marker must be restored while routine and offset still point at it; after they are
    // cleared, nothing could find the changed opcode again.
    switch_marker(b, false);
    b.routine = nullptr;
    b.offset = 0;
  } else {
    switch_marker(b, enabled);
  }
  if (enabled)
    b.flags &= ~kDisabled;
  else
    b.flags |= kDisabled;
  JIX_UicbShowBreakpoint(file_text(b.file), b.line, enabled ? 5 : 9);
}

// restore must be false when offset no longer belongs to the routine's present code, because the
// switch would then hit some other byte.
void delete_entry(Breakpoint &b, bool restore) {
  if (restore) switch_marker(b, false);
  // The path and line are copied out because the blank assignment below frees the entry before the
  // user interface is told which breakpoint went away.
  std::string file = file_text(b.file);
  int line = b.line;
  b = Breakpoint{};
  JIX_UicbShowBreakpoint(file.c_str(), line, 2);
}

// Finds the entry by its place in the code. Unplaced entries hold a null routine, so they do not
// match a real one.
Breakpoint *entry_at(PROBLK *r, int32_t offset) {
  for (Breakpoint &b : g_table)
    if (b.file && b.routine == r && b.offset == offset) return &b;
  return nullptr;
}

// The entry for (file, line): one with exactly that line, else one at the
// code the line locates to (line then becomes the located line).
Breakpoint *find_entry(JIX_STRING *file, int32_t &line, Location *where) {
  Location loc;
  bool found = locate(file_text(file), line, loc);
  if (where) *where = found ? loc : Location{};
  // The exact line is tried over the whole table first. This also finds entries that have no place
  // in compiled code, which the second pass cannot see.
  for (Breakpoint &b : g_table)
    if (b.file && same_file(file_text(b.file), file_text(file)) && b.line == line) return &b;
  if (found)
    for (Breakpoint &b : g_table)
      if (b.file && b.routine == loc.routine && b.offset == loc.offset) {
        line = loc.line;
        return &b;
      }
  return nullptr;
}

std::string condition_statement(const char *condition) {
  // The empty result is what the rest of the code tests for "no condition". Otherwise the text is
  // prefixed, so that "I GT 5" becomes "!BREAKPOINT_CONDITION=I GT 5".
  if (!condition || !*condition) return "";
  return std::string(kConditionPrefix) + condition;
}

// Sets or updates the breakpoint at (file, line); the state is applied
// afterwards. Returns the entry, or null when the table is full.
Breakpoint *set_breakpoint(JIX_STRING *file, int32_t &line, bool once, int32_t after, const char *condition,
                           bool enabled, bool wait, bool apply, int action) {
  Location loc;
  // find_entry may overwrite line with the located one, so the request is saved for the comparison
  // and for the user interface.
  int32_t requested = line;
  Breakpoint *b = find_entry(file, line, &loc);
  // A breakpoint that waits for recompilation keeps the line as requested, since the present code
  // is not where it will be placed.
  if (loc.routine && loc.line != requested && !wait) {
    JIX_UicbBreakpointMoved(file_text(file), requested, loc.line);
    line = loc.line;
  } else {
    line = requested;
  }
  if (b) {
    // An update restarts the hit count and any condition pass under way. The disabled and waiting
    // bits are left alone here; they change only if apply_state runs below.
    b->flags = (b->flags & ~(kOnce | kCondPending | kCondRunning)) | (once ? kOnce : 0);
    b->after = after;
    b->count = 0;
    b->condition = condition_statement(condition);
  } else {
    // The first free entry is taken, and its position is the index that HELP shows and BREAKPOINT
    // accepts. Entries are not shifted, so an index stays valid until its breakpoint is deleted.
    for (Breakpoint &e : g_table)
      if (!e.file) {
        b = &e;
        break;
      }
    if (!b) {
      JIX_Message(JIX_M_BREAK_TABLEFULL, action);
      return nullptr;
    }
    b->file = file;
    // routine is null here when the line was not found in compiled code. The entry is still made
    // and waits for JIX_DebugReplaceBreakpoints to place it.
    b->routine = loc.routine;
    b->offset = loc.offset;
    b->line = line;
    b->flags = once ? kOnce : 0;
    b->after = after;
    b->count = 0;
    b->condition = condition_statement(condition);
    // A new entry needs apply_state whatever the caller asked, since nothing has yet switched its
    // marker or reported it.
    apply = true;
  }
  if (apply) apply_state(*b, enabled, wait);
  return b;
}

// The texts handed out are pointers into the table entry, the routine and the interned path, not
// copies. The condition pointer in particular goes stale when the entry is changed or deleted.
void fill_info(const Breakpoint &b, JIX_DEBUG_BREAKPOINT_INFO *info) {
  if (!info) return;
  *info = JIX_DEBUG_BREAKPOINT_INFO{};
  info->file = file_text(b.file);
  info->line = b.line;
  info->routine = b.routine && b.routine->name ? b.routine->name->name : "";
  info->condition = b.condition.empty() ? nullptr : b.condition.c_str() + std::strlen(kConditionPrefix);
  info->once = (b.flags & kOnce) ? 1 : 0;
  info->enabled = (b.flags & kDisabled) ? 0 : 1;
  info->wait_for_recompile = (b.flags & kWaitRecompile) ? 1 : 0;
  info->placed = b.routine && b.offset ? 1 : 0;
  info->after = b.after;
}

// ---- Stepping -----------------------------------------------------------------

struct StepRequest {
  StepMode mode = StepMode::None;
  int count = 0;
  int depth = 0;  // depth of the frame the request was made in
};
StepRequest g_step;

// Gives 0 for no frame and 1 for the outermost one; deeper calls have larger numbers.
int depth_of(JIX_FRAME *f) {
  int n = 0;
  for (; f; f = f->caller) ++n;
  return n;
}

}  // namespace

void debug_step_request(StepMode mode, int count, JIX_FRAME *frame) {
  // The depth is kept as a number, not as a frame pointer, so it can still be compared after the
  // frame has returned. A count below 1 is taken as 1.
  g_step = {mode, count < 1 ? 1 : count, depth_of(frame)};
}

bool debug_step_pending() { return g_step.mode != StepMode::None; }

namespace {
struct Suspended {
  JIX_FRAME *frame = nullptr;
  UCHAR *marker = nullptr;
};
Suspended g_suspended;
}  // namespace

void debug_set_suspended(JIX_FRAME *f, UCHAR *marker) { g_suspended = {f, marker}; }
// A single stopped frame is remembered, so asking about a different one gives null and the caller
// keeps its own marker.
UCHAR *debug_suspended_marker(JIX_FRAME *f) { return g_suspended.frame == f ? g_suspended.marker : nullptr; }

// Decides whether this statement uses up one step. For a request made at depth 3, Over counts
// statements at depth 3 or less and Out those at depth 2 or less.
bool debug_step_stops_here(JIX_FRAME *f) {
  int d = depth_of(f);
  bool counts = false;
  switch (g_step.mode) {
    case StepMode::None: return false;
    case StepMode::Into: counts = true; break;
    case StepMode::Over: counts = d <= g_step.depth; break;
    case StepMode::Out: counts = d < g_step.depth; break;
  }
  if (!counts) return false;
  // Out with a count of 2 from depth 4 first counts a statement at depth 3, takes 3 as the new
  // base, and then stops at depth 2. Without the new base the second step could end at depth 3
  // again.
  if (--g_step.count > 0) {
    // Later statements count from where this one runs.
    if (g_step.mode != StepMode::Into) g_step.depth = d;
    return false;
  }
  g_step = {};
  return true;
}

void breakpoint_routine(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_LONG after;
    int after_given;
    int clear;
    JIX_STRING condition;
    int condition_given;
    int disable;
    int enable;
    int on_recompile;
    int once;
    int set;
  } kw{};
  static const JIX_KW_ITEM table[] = {
      {"AFTER", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(Kw, after_given), JIX_KW_OFFSET(Kw, after)},
      {"CLEAR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, clear)},
      {"CONDITION", JIX_TYP_STRING, 1, 0, JIX_KW_OFFSET(Kw, condition_given), JIX_KW_OFFSET(Kw, condition)},
      {"DISABLE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, disable)},
      {"ENABLE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, enable)},
      {"ON_RECOMPILE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, on_recompile)},
      {"ONCE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, once)},
      {"SET", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, set)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR args[2] = {nullptr, nullptr};
  // One element more than argc keeps the vector non-empty, so data() gives a usable address even
  // for a call without arguments.
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc) + 1);
  int n = JIX_KWProcessByOffset(argc, argv, argk, table, plain.data(), 1, &kw);
  KwFree release{kw._jix_kw_free};
  for (int i = 0; i < n && i < 2; ++i) args[i] = plain[static_cast<size_t>(i)];
  std::string condition = kw.condition_given && kw.condition.slen ? std::string(kw.condition.s) : std::string();
  // DISABLE wins when it is given together with ENABLE.
  bool enabled = !kw.disable;
  if (n == 1) {
    JIX_VPTR iv = JIX_VarTypeConvert(args[0], JIX_TYP_LONG);
    JIX_LONG index = iv->value.l;
    // A conversion may hand back the argument itself, which belongs to the caller; only a
    // different, temporary variable is freed, after its value was read.
    if (iv != args[0] && (iv->flags & JIX_VAR_TEMP)) JIX_Deltmp(iv);
    if (index < 0 || index >= kBreakpointCount) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "Breakpoint index");
    Breakpoint &b = g_table[static_cast<size_t>(index)];
    // Clearing a free index is quietly accepted, while changing the state of one is reported
    // below. An index with none of these keywords has no effect.
    if (kw.clear) {
      if (b.file) delete_entry(b, true);
      return;
    }
    if (kw.enable || kw.disable || kw.on_recompile) {
      if (!b.file) JIX_Message(JIX_M_BREAK_NOLINE, MSG_LONGJMP);
      apply_state(b, enabled, kw.on_recompile != 0);
    }
    return;
  }
  if (n != 2) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  if (args[0]->type != JIX_TYP_STRING || (args[0]->flags & JIX_VAR_NOSCALAR_MASK))
    JIX_MessageVE_REQSTR(args[0], MSG_LONGJMP);
  JIX_STRING *file = intern_path(file_text(&args[0]->value.str));
  JIX_VPTR lv = JIX_VarTypeConvert(args[1], JIX_TYP_LONG);
  int32_t line = lv->value.l;
  if (lv != args[1] && (lv->flags & JIX_VAR_TEMP)) JIX_Deltmp(lv);
  // Setting is the default: a file and line with no CLEAR, ENABLE or DISABLE sets a breakpoint,
  // and SET forces it even beside those keywords.
  bool set = kw.set || (!kw.clear && !kw.enable && !kw.disable);
  if (set) {
    int32_t l = line;
    // The probe works on its own copy because find_entry may rewrite it. set_breakpoint needs the
    // line as typed to notice and report a move.
    int32_t probe = line;
    Breakpoint *existing = find_entry(file, probe, nullptr);
    // An existing breakpoint keeps its state unless a state keyword is given, so a disabled one
    // that gets a new CONDITION stays disabled.
    bool apply = !existing || kw.enable || kw.disable || kw.on_recompile;
    set_breakpoint(file, l, kw.once != 0, kw.after_given ? kw.after : 0, condition.c_str(), enabled,
                   kw.on_recompile != 0, apply, MSG_LONGJMP);
    return;
  }
  Breakpoint *b = find_entry(file, line, nullptr);
  if (!b) JIX_Message(JIX_M_BREAK_NOBKPT, MSG_LONGJMP);
  if (kw.clear) {
    delete_entry(*b, true);
    return;
  }
  apply_state(*b, enabled, kw.on_recompile != 0);
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_DebugSetBreakpoint(const char *file, int *line, int once, int after, const char *condition, int enabled,
                           int wait_for_recompile) {
  // Interning the path and switching a marker may unwind with a message. The unwinding ends here
  // and becomes a 0 result, in which case the caller's line is left as it was.
  try {
    JIX_STRING *f = intern_path(file);
    int32_t l = *line;
    Breakpoint *b =
        set_breakpoint(f, l, once != 0, after, condition, enabled != 0, wait_for_recompile != 0, true, MSG_RET);
    *line = l;
    return b ? 1 : 0;
  } catch (const MessageUnwind &) {
    return 0;
  }
}

int JIX_DebugClearBreakpoint(const char *file, int line) {
  JIX_STRING *f = intern_path(file);
  int32_t l = line;
  Breakpoint *b = find_entry(f, l, nullptr);
  if (!b) {
    JIX_Message(JIX_M_BREAK_NOLINE, MSG_RET);
    return 0;
  }
  delete_entry(*b, true);
  return 1;
}

void JIX_DebugClearAllBreakpoints(void) {
  for (Breakpoint &b : g_table)
    if (b.file) delete_entry(b, true);
}

int JIX_DebugGetBreakpointInfo(const char *file, int line, JIX_DEBUG_BREAKPOINT_INFO *info) {
  // The record is blanked before the search, so it holds no old values when 0 is returned.
  if (info) *info = JIX_DEBUG_BREAKPOINT_INFO{};
  JIX_STRING *f = intern_path(file);
  int32_t l = line;
  Breakpoint *b = find_entry(f, l, nullptr);
  if (!b) return 0;
  fill_info(*b, info);
  return 1;
}

// Works as an iterator: start with a position of 0, and each success stores the index after the
// entry found. A null file selects all entries. At the end 0 is returned and position is left
// unchanged.
int JIX_DebugGetBreakpoints(int *position, const char *file, JIX_DEBUG_BREAKPOINT_INFO *info) {
  for (int i = std::max(*position, 0); i < kBreakpointCount; ++i) {
    const Breakpoint &b = g_table[static_cast<size_t>(i)];
    if (!b.file) continue;
    if (file && strcasecmp(file, file_text(b.file)) != 0 && !same_file(file, file_text(b.file))) continue;
    fill_info(b, info);
    *position = i + 1;
    return 1;
  }
  return 0;
}

int JIX_DebugIsLineCompiled(const char *file, int line) {
  Location loc;
  // A line without a marker of its own also counts when it lies between two markers, by the rule
  // of locate_in.
  return locate(file, line, loc) ? 1 : 0;
}

void JIX_DebugMoveBreakpoints(const char *file, int line, int delta) {
  if (delta == 0) return;
  bool known = false;
  for (Breakpoint &b : g_table)
    if (b.file && same_file(file_text(b.file), file)) known = true;
  if (!known) return;
  if (delta < 0)
    for (Breakpoint &b : g_table)
      if (b.file && same_file(file_text(b.file), file) && b.line >= line && b.line < line - delta)
        delete_entry(b, true);
  int from = delta > 0 ? line : line - delta;
  for (Breakpoint &b : g_table)
    if (b.file && same_file(file_text(b.file), file) && b.line >= from) {
      b.line += delta;
      // The compiled code still has the old line numbers, so a moved entry leaves its marker and
      // waits for the file to be compiled again. Its disabled state is carried over.
      apply_state(b, !(b.flags & kDisabled), true);
    }
}

// Puts breakpoints into the code the routine has now. Entries without a place are searched for in
// all compiled routines, entries already in this routine are located afresh, and those placed in
// other routines are left alone.
void JIX_DebugReplaceBreakpoints(PROBLK *routine) {
  for (size_t i = 0; i < g_table.size(); ++i) {
    Breakpoint &b = g_table[i];
    if (!b.file) continue;
    Location loc;
    if (!b.routine) {
      if (!locate(file_text(b.file), b.line, loc)) continue;
      // The match is in some other routine, which may still be the code from before the edit, so a
      // waiting entry goes on waiting.
      if (loc.routine != routine && (b.flags & kWaitRecompile)) continue;
      if (loc.line != b.line) JIX_UicbBreakpointMoved(file_text(b.file), b.line, loc.line);
      b.flags &= ~kWaitRecompile;
      b.routine = loc.routine;
      b.offset = loc.offset;
      b.line = loc.line;
      apply_state(b, !(b.flags & kDisabled), false);
    } else if (b.routine == routine) {
      // The offset stored earlier may not fit the new code, so it is replaced before apply_state
      // writes to a marker.
      if (locate_in(routine, file_text(b.file), b.line, loc)) {
        b.offset = loc.offset;
        b.line = loc.line;
        apply_state(b, !(b.flags & kDisabled), false);
      } else {
        JIX_Message(JIX_M_BREAK_REMOVED, MSG_RET, routine->name ? routine->name->name : "");
        // The old offset means nothing in the new code, so the marker is not restored.
        delete_entry(b, false);
      }
    }
  }
}

// Called up to twice for a stop. The first call gives null at once if there is no condition, or
// else the statement to run as a temporary that the caller frees. After
// JIX_DebugBreakpointConditionDone, the second call gives null with pending set, which tells the
// caller to judge the condition's value.
JIX_VPTR JIX_DebugBreakpointQuery(PROBLK *r, int32_t offset, int *pending, int *none) {
  Breakpoint *b = entry_at(r, offset);
  *pending = 0;
  *none = 0;
  // While the condition runs it may reach this same marker, for instance by calling the routine;
  // none makes that inner visit pass without stopping or starting the condition again.
  if (!b || (b->flags & kCondRunning)) {
    *pending = b && (b->flags & kCondPending) ? 1 : 0;
    *none = 1;
    return nullptr;
  }
  if (b->condition.empty()) return nullptr;
  if (!(b->flags & kCondPending)) {
    b->flags |= kCondPending | kCondRunning;
    return JIX_StrToSTRING(b->condition.c_str());
  }
  b->flags &= ~kCondPending;
  *pending = 1;
  return nullptr;
}

void JIX_DebugBreakpointConditionDone(PROBLK *r, int32_t offset) {
  Breakpoint *b = entry_at(r, offset);
  // Pending stays set, as it is what sends the next query down its second path.
  if (b && (b->flags & kCondPending)) b->flags &= ~kCondRunning;
}

// Called last, after the condition has held, so only such visits are counted. With after at 3, the
// first two return 0 and the third stops and restarts the count.
int JIX_DebugBreakpointHit(PROBLK *r, int32_t offset) {
  Breakpoint *b = entry_at(r, offset);
  if (!b) {
    JIX_Message(JIX_M_INTERR, MSG_RET, "Checking nonexistent breakpoint");
    return 0;
  }
  if (b->after > 0) {
    if (++b->count < b->after) return 0;
    b->count = 0;
  }
  // This must follow the last use of the entry, since deleting blanks it. It also restores the
  // plain marker.
  if (b->flags & kOnce) delete_entry(*b, true);
  return 1;
}

int JIX_DebugSourceFilePrint(JIX_FRAME *frame, char *buffer, int size, const char **file, int *line) {
  const char *path = "";
  int l = 0;
  if (!frame_source_position(frame, &path, &l)) return 0;
  if (file) *file = path;
  if (line) *line = l;
  int len = static_cast<int>(std::strlen(path));
  if (!buffer) return len;
  if (!*path) {
    if (size < 9) return 0;
    std::snprintf(buffer, static_cast<size_t>(size), "<(%4d)>", l);
    return 8;
  }
  if (len + 9 >= size) return 0;
  std::snprintf(buffer, static_cast<size_t>(size), "<%s(%4d)>", path, l);
  return len + 8;
}

int JIX_DebugGetStackDepth(int count_builtin) {
  int n = 0;
  for (JIX_FRAME *f = current_frame(); f; f = f->caller) {
    ++n;
    // JIX_CallStackDescribe sizes its result from this count and repeats the same test while
    // filling it, so the two conditions must stay alike.
    if (count_builtin && f != current_frame() && f->sysrtn) ++n;
  }
  return n;
}

JIX_FRAME *JIX_DebugGetStack(void) { return current_frame(); }
JIX_FRAME *JIX_DebugGetStackMain(void) { return main_frame(); }

int JIX_RoutineDefinitionLookup(const char *name, const char **file, int *line) {
  JIX_IDENT *id = JIX_IdentHash(name, 0, JIX_IDENT_F_UPCASE | JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
  if (!id) return 0;
  for (JIX_RBTREE *tree : {user_functions(), user_procedures()}) {
    auto *r = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(tree, id));
    // A name can be in the tree without compiled code; the search then goes on to the procedures.
    if (!r || !r->code || r->code_len == 0) continue;
    int32_t first = code_first_srcline(r);
    if (first < 0) continue;
    if (file) *file = file_text(code_srcline_path(r, first));
    if (line) *line = static_cast<uint16_t>(op_u16(r->code + first, 2));
    return 1;
  }
  return 0;
}

void JIX_DebugReportPosition(void) {
  JIX_FRAME *f = current_frame();
  const char *file = "";
  int line = 0;
  frame_source_position(f, &file, &line);
  JIX_UicbDebugSend(file, line, f && f->routine && f->routine->name ? f->routine->name->name : "");
}

void JIX_DebugHelpBreakpoints(int argc, JIX_VPTR *argv) {
  bool heading = false;
  // The heading is printed with the first line of output, so a listing that finds no breakpoints
  // prints nothing.
  auto head = [&] {
    if (!heading) JIX_ToutPrintf(kHelpLine, "Index  Line  Attributes                        File");
    heading = true;
  };
  auto show = [&](int i) {
    const Breakpoint &b = g_table[static_cast<size_t>(i)];
    head();
    int col = JIX_ToutPrintf(kHelpMore, "%-5d  %4d  ", i, static_cast<int>(b.line));
    if (b.routine)
      col += JIX_ToutPrintf(kHelpMore, "%s=%s", (b.routine->flags & JIX_PROBLK_F_FUNCTION) ? "Func" : "Pro",
                            b.routine->name->name);
    else
      col += JIX_ToutPrintf(kHelpMore, "Uncompiled");
    if (b.after)
      col += JIX_ToutPrintf(kHelpMore, ", After=%d/%d", static_cast<int>(b.count), static_cast<int>(b.after));
    if (b.flags & kOnce) col += JIX_ToutPrintf(kHelpMore, ", BreakOnce");
    if (!b.condition.empty())
      col += JIX_ToutPrintf(kHelpMore, ", Condition='%s'", b.condition.c_str() + std::strlen(kConditionPrefix));
    if (b.flags & kDisabled) col += JIX_ToutPrintf(kHelpMore, ", Disabled");
    if (b.flags & kWaitRecompile) col += JIX_ToutPrintf(kHelpMore, ", OnRecompile");
    const char *path = file_text(b.file);
    int width = unit_width(kUnitStdout);
    // The path starts at column 45 if the attributes end before it and the path fits in the rest
    // of the line: after 30 columns, 15 blanks are added. Otherwise it goes on a line of its own.
    if (col < 45 && static_cast<int>(std::strlen(path)) < width - 45) {
      JIX_ToutPrintf(kHelpLine, "%*s%s", 45 - col, "", path);
    } else {
      JIX_Tout(kHelpLine, "", 0);
      JIX_ToutPrintf(kHelpLine, "          %s", path);
    }
  };
  if (argc == 0) {
    for (int i = 0; i < kBreakpointCount && JIX_ToutMoreContinue(); ++i)
      if (g_table[static_cast<size_t>(i)].file) show(i);
    return;
  }
  for (int a = 0; a < argc; ++a) {
    JIX_VPTR v = JIX_VarTypeConvert(argv[a], JIX_TYP_LONG);
    JIX_LONG i = v->value.l;
    if (v != argv[a] && (v->flags & JIX_VAR_TEMP)) JIX_Deltmp(v);
    // A bad or unused index gets its own line and the remaining arguments are still shown.
    if (i < 0 || i >= kBreakpointCount || !g_table[static_cast<size_t>(i)].file) {
      head();
      JIX_ToutPrintf(kHelpLine, "%-5d        InvalidBreakpoint", static_cast<int>(i));
    } else {
      show(static_cast<int>(i));
    }
  }
}

}  // extern "C"
