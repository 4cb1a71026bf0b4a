// HELP's variable lines, the value description other listings share, the
// compiled-routine listing, the traceback and the call-stack description.
#include "compiler/devtools/help.hpp"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "compiler/devtools/debug.hpp"
#include "compiler/interp/frame.hpp"
#include "compiler/interp/interp.hpp"
#include "compiler/interp/problk.hpp"
#include "compiler/codegen/symbols.hpp"
#include "files/streams/lun.hpp"
#include "files/streams/stdunits.hpp"
#include "runtime/structs/builtin_structs.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/memory/tmpvar.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/strings/string.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/types.hpp"
#include "viz/oper_overload.hpp"

namespace jix {
namespace {

const char *padded_type_name(JIX_VPTR v) {
  // A boolean is a BYTE with a flag bit, so the type table alone would name it BYTE.
  if (v->type == JIX_TYP_BYTE && (v->flags & JIX_VAR_BOOLEAN)) return "BOOLEAN  ";
  return type_info(v->type).padded_name;
}

// Compares the first 16 characters, the length of the prefix; JIX_HelpVar leaves out variables so
// named.
bool hidden_name(const char *name) { return std::strncmp(name, "_JIX_HIDDEN_WBV_", 16) == 0; }

// The fixed text of a non-finite FLOAT or DOUBLE (sign from the sign bit).
const char *non_finite_text(double d, bool is_double, bool full) {
  // The sign bit is read directly because a comparison with zero is false for any NaN and would
  // lose its sign.
  bool neg = std::signbit(d);
  bool nan = std::isnan(d);
  if (!is_double) {
    if (full)
      return nan ? (neg ? "            -NaN" : "             NaN") : (neg ? "            -Inf" : "             Inf");
    return nan ? (neg ? "         -NaN" : "          NaN") : (neg ? "         -Inf" : "          Inf");
  }
  if (full)
    return nan ? (neg ? "                     -NaN" : "                      NaN")
               : (neg ? "                -Infinity" : "                 Infinity");
  return nan ? (neg ? "            -NaN" : "             NaN") : (neg ? "       -Infinity" : "        Infinity");
}

int print_real(int flags, double d, bool is_double, bool full, const char *format) {
  // The C library's own spelling of infinities and NaNs varies between platforms, so such values
  // do not reach the numeric format.
  if (!std::isfinite(d)) return JIX_ToutPrintf(flags, "%s", non_finite_text(d, is_double, full));
  return JIX_ToutPrintf(flags, format, d);
}

// A scalar value at address of v's type.
int print_scalar(int flags, bool full_width, JIX_VPTR v, const void *at, bool type_names) {
  bool full = (flags & kHelpFull) != 0;
  // kHelpFull steers this function and is masked off here, so the output routine sees just the
  // paging bit.
  int out = flags & kHelpMore;
  const char *fmt = type_info(v->type).format;
  switch (v->type) {
    // An undefined variable and !NULL share one type code; the flag tells them apart.
    case JIX_TYP_UNDEF: return JIX_ToutPrintf(out, "%s", (v->flags & JIX_VAR_NULL) ? "!NULL" : fmt);
    case JIX_TYP_BYTE: {
      unsigned c = *static_cast<const UCHAR *>(at);
      if (v->flags & JIX_VAR_BOOLEAN) return JIX_ToutPrintf(out, "%s", c ? "true (1)" : "false (0)");
      return JIX_ToutPrintf(out, fmt, c);
    }
    // The casts here and below give each value the exact type its printf format reads, as variadic
    // arguments are not converted to match it.
    case JIX_TYP_INT: return JIX_ToutPrintf(out, fmt, static_cast<int>(*static_cast<const JIX_INT *>(at)));
    case JIX_TYP_UINT: return JIX_ToutPrintf(out, fmt, static_cast<unsigned>(*static_cast<const JIX_UINT *>(at)));
    case JIX_TYP_LONG: return JIX_ToutPrintf(out, fmt, static_cast<long>(*static_cast<const JIX_LONG *>(at)));
    case JIX_TYP_ULONG:
      return JIX_ToutPrintf(out, fmt, static_cast<unsigned long>(*static_cast<const JIX_ULONG *>(at)));
    case JIX_TYP_LONG64: return JIX_ToutPrintf(out, fmt, *static_cast<const JIX_LONG64 *>(at));
    case JIX_TYP_ULONG64: return JIX_ToutPrintf(out, fmt, *static_cast<const JIX_ULONG64 *>(at));
    case JIX_TYP_FLOAT: return print_real(out, *static_cast<const float *>(at), false, full, full ? "%#16.8g" : fmt);
    case JIX_TYP_DOUBLE:
      return print_real(out, *static_cast<const double *>(at), true, full, full ? "%#25.17g" : fmt);
    case JIX_TYP_COMPLEX: {
      const JIX_COMPLEX *c = static_cast<const JIX_COMPLEX *>(at);
      return JIX_ToutPrintf(out, full ? "(%#16.8g,%#16.8g)" : fmt, static_cast<double>(c->r),
                            static_cast<double>(c->i));
    }
    case JIX_TYP_DCOMPLEX: {
      const JIX_DCOMPLEX *c = static_cast<const JIX_DCOMPLEX *>(at);
      return JIX_ToutPrintf(out, full ? "(%#25.17g,%#25.17g)" : fmt, c->r, c->i);
    }
    case JIX_TYP_STRING: {
      const JIX_STRING *s = static_cast<const JIX_STRING *>(at);
      if (!type_names) return JIX_HelpPrintString(out, full_width ? 1 : 0, const_cast<JIX_STRING *>(s));
      return JIX_HelpPrintString(0, 1, const_cast<JIX_STRING *>(s));
    }
    case JIX_TYP_PTR:
    case JIX_TYP_OBJREF: {
      JIX_HVID id = *static_cast<const JIX_HVID *>(at);
      int n = JIX_ToutPrintf(out, "%s", JIX_HeapVarName(id, v->type == JIX_TYP_PTR, 1));
      if (full) {
        // Id 0 is not looked up. It and an id whose heap variable is not found are both shown with
        // refcount=0.
        JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
        n += JIX_ToutPrintf(out, "  refcount=%d", hv ? static_cast<int>(hv->refcount) : 0);
      }
      return n;
    }
    default: return 0;
  }
}

}  // namespace

// Gives the line from the frame's statement marker and the file from the source record covering
// it. False means there is no marker; true with an empty file means the line is known but no
// source record covers it. file and line are set in both cases, so callers need not initialise
// them.
bool frame_source_position(JIX_FRAME *f, const char **file, int *line) {
  *file = "";
  *line = 0;
  UCHAR *marker = f ? f->stmt_start : nullptr;
  // While a typed statement runs in a stopped frame, the frame's position is
  // the statement where it stopped.
  if (f && f->typed && f->routine && f != main_frame()) {
    UCHAR *saved = debug_suspended_marker(f);
    if (saved) marker = saved;
  }
  if (!marker) return false;
  *line = static_cast<uint16_t>(op_u16(marker, 2));
  PROBLK *r = f->routine;
  // A marker outside the routine's own code, such as that of a typed statement, cannot be matched
  // with its source records, so the line is returned alone.
  if (!r || !r->code || r->newest_srcline < 0 || marker < r->code || marker >= r->code + own_code_len(r))
    return true;
  // The source records form a circular list from the newest; the oldest is
  // the newest record's successor. The record covering the marker is the
  // last one that lies at or before it.
  int32_t newest = r->newest_srcline;
  int32_t at = op_i32(r->code + newest, 4);
  int32_t covering = -1;
  // Suppose records lie at 0, 40 and 90, with 90 the newest and linked back to 0. For a marker at
  // 60 the walk accepts 0 and 40 and stops at 90, so 40 covers it. The guard bounds the walk
  // should the links not lead back to the newest record.
  for (int guard = 0; guard < 1 << 20; ++guard) {
    if (r->code + at > marker) break;
    covering = at;
    if (at == newest) break;
    at = op_i32(r->code + at, 4);
  }
  if (covering >= 0) {
    auto *path = static_cast<JIX_STRING *>(op_ptr(r->code + covering, 8));
    *file = path && path->slen ? path->s : "";
    if (*line == 0) *line = 1;
  }
  return true;
}

std::string routine_param_name(PROBLK *r, int i, bool *keyword) {
  // The parameter table is an array of n_params name pointers that ends at the end of the data
  // segment, so i must be below n_params. A keyword parameter has its name there, and a positional
  // one has null.
  auto **table = reinterpret_cast<JIX_IDENT **>(r->data_end - static_cast<size_t>(r->n_params) * 8);
  *keyword = table[i] != nullptr;
  if (table[i]) return table[i]->name;
  std::string name;
  for_each_symbol(r, [&](uint32_t, JIX_SYMBOL *s) {
    // A positional parameter i lives in frame slot i, and slots are stored as byte offsets, hence
    // the multiplication. Symbols bound to a COMMON block are passed over because their slot is
    // not a frame position. The result is empty if no symbol fits.
    if (!s->common && s->slot == static_cast<uint32_t>(i) * sizeof(JIX_VARIABLE)) name = s->name->name;
  });
  return name;
}

// Given arguments, it describes just those. Otherwise it prints where execution is, the variables
// of the frame at level in name order, and the names of compiled routines. A pattern drops the
// first and last parts and filters the variables.
void JIX_HelpVariables(int argc, JIX_VPTR *argv, int level, HelpOptions &options) {
  int flags = kHelpMore | (options.full ? kHelpFull : 0);
  JIX_FRAME *frame = JIX_InterpFrameAtLevel(level);
  if (argc > 0) {
    for (int i = 0; i < argc && JIX_ToutMoreContinue(); ++i)
      JIX_HelpVar(flags, argv[i], frame, options.pattern, nullptr, nullptr);
    return;
  }
  if (!options.pattern) JIX_Traceback("At", 1);
  PROBLK *r = frame->routine;
  bool go = true;
  if (r)
    for_each_symbol(r, [&](uint32_t, JIX_SYMBOL *s) {
      // for_each_symbol has no early exit, so once the user ends the paged output the remaining
      // symbols are passed over here.
      if (!go) return;
      JIX_VPTR v = JIX_VarInfoVptrFromSymbol(s, frame);
      std::string name = s->name->name;
      // The block name becomes part of the name, so the pattern in JIX_HelpVar is matched against
      // text such as "X (BLOCK)".
      if (s->common) name += " (" + std::string(s->common->name->name) + ")";
      if (v) JIX_HelpVar(flags, v, frame, options.pattern, name.c_str(), nullptr);
      go = JIX_ToutMoreContinue() != 0;
    });
  if (!options.pattern && go) {
    // A copy is changed so that the caller's options keep their own names_only and column.
    HelpOptions names = options;
    names.names_only = true;
    names.column = 0;
    JIX_HelpRoutines(true, true, false, names);
    if (names.column > 0) JIX_Tout(kHelpLine, "", 0);
  }
}

namespace {

// options is a pointer because the column reached in a names-only listing must carry over from one
// routine to the next.
struct RoutineWalk {
  HelpOptions *options;
  bool source_files;
};

// One routine's line: its name, then its parameters (keywords upper case)
// or its source file.
int JIX_HelpRoutineLine(JIX_IDENT *, void *value, void *data) {
  auto *w = static_cast<RoutineWalk *>(data);
  auto *r = static_cast<PROBLK *>(value);
  HelpOptions &o = *w->options;
  // A skipped routine returns 1, which lets the traversal go on. Hidden routines appear only in a
  // full listing, and names without compiled code are left out.
  if ((r->flags & JIX_PROBLK_F_HIDDEN) && !o.full) return 1;
  if (!r->code || r->code_len == 0) return 1;
  const char *name = r->name->name;
  if (o.pattern && !JIX_StrMatchWildcard(o.pattern, name, JIX_STR_MATCH_FOLDCASE)) return 1;
  if (o.names_only) return JIX_HelpPrintNameColumn(r->name, value, &o.column);
  int width = unit_width(kUnitStdout);
  int indent = width <= 50 ? 17 : 25;
  int len = static_cast<int>(std::min<size_t>(std::strlen(name), 1008));
  // Names are padded to at least the indent, and longer ones to a tab-like stop that leaves two
  // blanks or more. A name of 30 characters gives 30 / 8 * 8 + 9 = 33.
  int col = std::max(indent, len / 8 * 8 + 9);
  std::string line(name, static_cast<size_t>(len));
  line.resize(static_cast<size_t>(col), ' ');
  JIX_ToutPrintf(kHelpMore, "%s", line.c_str());
  int column = col;
  if (w->source_files) {
    const char *path = JIX_RoutineSourceFile(r);
    if (path && *path) {
      int n = static_cast<int>(std::strlen(path)) + 1;
      // n includes the blank before the path. A path that does not fit is moved to the next line
      // whole, not cut.
      if (column + n > width) {
        JIX_Tout(kHelpLine, "", 0);
        column = 0;
      }
      JIX_ToutPrintf(kHelpMore, " %s", path);
    }
  } else {
    for (int i = 0; i < r->n_params; ++i) {
      bool keyword = false;
      std::string item = routine_param_name(r, i, &keyword);
      // Letter case tells the two kinds of parameter apart, since the stored names are upper case.
      // The cast keeps tolower defined for characters above 127.
      if (!keyword)
        for (char &c : item) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      item += ' ';
      int n = static_cast<int>(item.size());
      // The item's trailing blank is counted, so at width 80 and column 75 the five characters of
      // "DATA " already wrap to an indented line.
      if (column + n >= width) {
        JIX_Tout(kHelpLine, "", 0);
        JIX_ToutPrintf(kHelpMore, "%*s", indent, "");
        column = indent;
      }
      JIX_ToutPrintf(kHelpMore, "%s", item.c_str());
      column += n;
    }
  }
  JIX_Tout(kHelpLine, "", 0);
  return JIX_ToutMoreContinue();
}

// One routine tree under its title, in name order.
void JIX_HelpRoutineTree(const char *title, JIX_RBTREE *tree, RoutineWalk &w) {
  JIX_ToutPrintf(kHelpLine, "%s", title);
  JIX_RBtreeTraverse_ID(tree, &w, JIX_HelpRoutineLine);
  // A names-only listing can end in a partly filled line. It is finished and the column reset, or
  // the next title would follow on the same line.
  if (w.options->column > 0) {
    JIX_Tout(kHelpLine, "", 0);
    w.options->column = 0;
  }
}

// The lines an object's _OVERLOADHELP method gives for the variable named
// name, printed in place of its HELP line; false when its class chain
// defines no such method or the method gives one empty string (the ordinary
// line is printed then).
bool overload_help_lines(int out, JIX_VPTR v, const std::string &name) {
  if (v->type != JIX_TYP_OBJREF || (v->flags & JIX_VAR_NOSCALAR_MASK) || !overload_defines(v, "_OVERLOADHELP"))
    return false;
  JIX_VPTR arg = JIX_StrToSTRING(name.c_str());
  JIX_VPTR result = JIX_Gettmp();
  // Both temporaries are freed by the destructor, so the returns below and an unwinding from the
  // method or the message need no cleanup of their own.
  struct Release {
    JIX_VPTR arg, result;
    ~Release() {
      JIX_Deltmp(arg);
      JIX_Deltmp(result);
    }
  } release{arg, result};
  JIX_OperCallOverloadMethod("_OVERLOADHELP", v, result, 1, &arg);
  if (result->type != JIX_TYP_STRING)
    JIX_Message(JIX_M_OBJ_OVLILLEGALVALUE, MSG_LONGJMP, "_overloadHelp", name.c_str());
  const bool array = (result->flags & JIX_VAR_ARRAY) != 0;
  // A scalar result is handled as an array of one, so a single loop prints both. An array with one
  // empty string therefore also selects the ordinary line.
  const JIX_MEMINT n = array ? result->value.arr->n_elts : 1;
  const auto *lines = array ? reinterpret_cast<const JIX_STRING *>(result->value.arr->data) : &result->value.str;
  if (n == 1 && lines[0].slen == 0) return false;
  for (JIX_MEMINT i = 0; i < n && JIX_ToutMoreContinue(); ++i)
    JIX_Tout(out | JIX_TOUT_F_NLPOST, lines[i].slen ? lines[i].s : "", lines[i].slen);
  return true;
}

}  // namespace

void JIX_HelpRoutines(bool functions, bool procedures, bool source_files, HelpOptions &options) {
  RoutineWalk w{&options, source_files};
  bool listed = false;
  if (procedures) {
    JIX_HelpRoutineTree("Compiled Procedures:", user_procedures(), w);
    listed = true;
  }
  // Functions are skipped if the user ended the paged output during the procedures; the blank line
  // is printed only between two lists.
  if (functions && JIX_ToutMoreContinue()) {
    if (listed) JIX_Tout(kHelpLine, "", 0);
    JIX_HelpRoutineTree("Compiled Functions:", user_functions(), w);
  }
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_HelpPrintString(int flags, int full_width, JIX_STRING *s) {
  int width = full_width ? std::max(unit_width(kUnitStdout), 80) : 80;
  // Room is what is left after the text already pending on the line, but at least 16. With 27
  // characters pending on 80 columns, 80 - 5 - 27 - 8 = 40 characters of the string may be shown.
  int room = std::max(width - 5 - JIX_ToutPendingLength() - 8, 16);
  int out = flags & kHelpMore;
  const char *text = s && s->slen ? s->s : "";
  int len = s ? static_cast<int>(s->slen) : 0;
  if (len > room) {
    // The limit of 255 applies only once a string is too long for the line. At width 400 with 27
    // pending the room is 360, so 300 characters are shown whole, while 361 are cut to 255.
    int cut = std::min(room, 255);
    return JIX_ToutPrintf(out, "'%.*s'...", cut, text);
  }
  return JIX_ToutPrintf(out, "'%.*s'", len, text);
}

// Prints the value part of a line and returns the number of characters printed. Arrays, structures
// and file variables are described by type and dimensions without reading their elements; a scalar
// is read from value, and a null value prints just the prefix.
int JIX_HelpItem(int flags, int full_width, JIX_VPTR v, void *value, const char *prefix, int type_names) {
  int out = flags & kHelpMore;
  int n = 0;
  if (prefix) n += JIX_ToutPrintf(out, "%s", prefix);
  if (v->flags & JIX_VAR_NOSCALAR_MASK) {
    JIX_ARRAY *arr = v->value.arr;
    if (v->flags & JIX_VAR_STRUCT) {
      // A structure keeps its array descriptor in another member of the value union, so the
      // pointer read above does not apply to it.
      arr = v->value.s.arr;
      n += JIX_ToutPrintf(out, "-> %s ", struct_def_name(v->value.s.sdef));
    }
    if (v->flags & JIX_VAR_FILE) {
      n += JIX_ToutPrintf(out, "File<");
      const int unit = static_cast<int>(arr->file_unit);
      // The variable can outlive the opening of its file, so the unit may have no record; its
      // number is then shown in place of the name.
      if (const JIX_FILE_UNIT *rec = unit_record(unit))
        n += JIX_ToutPrintf(out, "%s>", rec->name ? rec->name : "");
      else
        n += JIX_ToutPrintf(out, "Closed file unit %d>", unit);
      if (arr->offset) n += JIX_ToutPrintf(out, ", Offset<%I64d>", static_cast<JIX_LONG64>(arr->offset));
      n += JIX_ToutPrintf(out, " ");
    }
    if (type_names)
      n += JIX_ToutPrintf(
          out, "%s", v->type == JIX_TYP_BYTE && (v->flags & JIX_VAR_BOOLEAN) ? "BOOLEAN" : type_info(v->type).name);
    else
      n += JIX_ToutPrintf(out, "Array");
    // The first dimension is printed apart so that commas come only between dimensions, as in [3,
    // 4].
    n += JIX_ToutPrintf(out, "[%I64d", static_cast<JIX_LONG64>(arr->dim[0]));
    for (int i = 1; i < arr->n_dim; ++i) n += JIX_ToutPrintf(out, ", %I64d", static_cast<JIX_LONG64>(arr->dim[i]));
    n += JIX_ToutPrintf(out, "]");
    return n;
  }
  if (!value) return n;
  return n + print_scalar(flags, full_width != 0, v, value, type_names != 0);
}

void JIX_HelpVar(int flags, JIX_VPTR v, JIX_FRAME *frame, const char *pattern, const char *name,
                 const char *prefix) {
  const char *type = padded_type_name(v);
  std::string shown;
  if (name)
    shown = name;
  else if (v->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY))
    shown = "<Expression>";
  else
    shown = JIX_VarNameInFrame(v, frame);
  if (pattern && !JIX_StrMatchWildcard(pattern, shown.c_str(), JIX_STR_MATCH_FOLDCASE)) return;
  // This comes after the name is settled, so it covers names passed in as well as those found in
  // the frame. Filtering before the overload call also avoids running user code for a variable
  // that is not shown.
  if (hidden_name(shown.c_str())) return;
  int out = flags & kHelpMore;
  if (overload_help_lines(out, v, shown)) return;
  // A name of up to 15 characters leaves at least one blank in its 16 columns. A longer one gets
  // its own line, and 16 blanks on the next keep the type column aligned.
  if (shown.size() < 16) {
    JIX_ToutPrintf(out, "%-16s%-8s = ", shown.c_str(), type);
  } else {
    JIX_ToutPrintf(out | JIX_TOUT_F_NLPOST, "%s", shown.c_str());
    JIX_ToutPrintf(out, "                %-8s = ", type);
  }
  JIX_HelpItem(flags, 1, v, &v->value, prefix, 0);
  JIX_Tout(out | JIX_TOUT_F_NLPOST, "", 0);
}

// flags is a set of bits: 4 also reports the position to the user interface, 2 hands the printing
// to JIX_MessagePrintTraceback and returns, and 1 lists the whole stack instead of the current
// frame alone.
void JIX_Traceback(const char *text, int flags) {
  if (flags & 4) JIX_DebugReportPosition();
  if (flags & 2) {
    JIX_MessagePrintTraceback(text, 1);
    return;
  }
  const JIX_SYSFUN_DEF2 *help = sysrtn_lookup(false, "HELP");
  const JIX_SYSFUN_DEF2 *running = current_sysrtn();
  int attr = running && running == help ? MSG_ATTR_MORE : 0;
  std::string lead = text ? text : "";
  // Taken before lead is cleared, so the lines after the first are still given the width of the
  // opening text.
  int width = static_cast<int>(lead.size());
  bool all = flags & 1;
  // The built-in routine now running stands above the innermost frame and takes over the opening
  // text. HELP is left out, as the user asked it for this listing.
  if (all && running && running != help) {
    JIX_Message(JIX_M_TRCBCK, MSG_INFO | attr, width, lead.c_str(), running->name);
    lead.clear();
  }
  int count = 0;
  for (JIX_FRAME *f = current_frame(); f; f = f->caller) {
    if (f != current_frame()) {
      // An outer frame's built-in is the one through which the inner frame was entered, so it is
      // printed between the two.
      if (f->sysrtn) JIX_Message(JIX_M_TRCBCK, MSG_INFO | attr, width, "", f->sysrtn->name);
      // Deep recursion can make the listing very long, so a request to stop is checked after each
      // hundred outer frames.
      if (++count % 100 == 0 && JIX_BailOut(0)) return;
    }
    const char *file;
    int line;
    frame_source_position(f, &file, &line);
    const char *name = f->routine && f->routine->name ? f->routine->name->name : "";
    if (line < 1)
      JIX_Message(JIX_M_TRCBCK, MSG_INFO | attr, width, lead.c_str(), name);
    else
      JIX_Message(JIX_M_TRCBCK_FULL, MSG_INFO | attr, width, lead.c_str(), name, line, file);
    lead.clear();
    if (!all) break;
  }
}

JIX_VPTR JIX_CallStackDescribe(int structure, int system, int main_first) {
  // n must equal the number of store calls below, and it does because the depth count and the loop
  // test sysrtn the same way.
  int n = JIX_DebugGetStackDepth(system);
  int user_frames = JIX_DebugGetStackDepth(0);
  JIX_VPTR result = nullptr;
  UCHAR *data = nullptr;
  JIX_STRUCT_DEF *sdef = nullptr;
  if (structure) {
    sdef = JIX_StructDefJIX_TRACEBACK();
    JIX_MEMINT dim = n;
    data = reinterpret_cast<UCHAR *>(JIX_MakeTempStruct(sdef, 1, &dim, &result, 1));
  } else {
    data = reinterpret_cast<UCHAR *>(JIX_MakeTempVector(JIX_TYP_STRING, n, JIX_ARR_FILL_ZERO, &result));
  }
  int k = 0;
  // Frames are visited from the innermost outwards. With n at 4 and main_first set, the first one
  // stored goes to index 3 and the main level to index 0.
  auto slot = [&](int i) { return main_first ? n - 1 - i : i; };
  auto store = [&](const std::string &routine, const std::string &file, int line, int level, bool is_function,
                   bool method, bool restored, bool sys) {
    int at = slot(k++);
    if (at < 0 || at >= n) return;
    // The text form is the routine name followed by a position such as " <a.pro(  12)>"; a
    // built-in routine has neither file nor line and is stored as its bare name.
    if (!structure) {
      std::string text = routine;
      if (!file.empty() || line > 0) {
        char pos[64];
        std::snprintf(pos, sizeof pos, "(%4d)>", line);
        text += " <" + file + pos;
      }
      JIX_StrStore(reinterpret_cast<JIX_STRING *>(data) + at, text.c_str());
      return;
    }
    // The elements lie sdef->length bytes apart and each tag is found through its offset in the
    // definition. The tag numbers below depend on the order of tags in that structure.
    UCHAR *e = data + static_cast<size_t>(at) * static_cast<size_t>(sdef->length);
    auto tag = [&](int i) { return e + sdef->tags[i].offset; };
    JIX_StrStore(reinterpret_cast<JIX_STRING *>(tag(0)), routine.c_str());
    JIX_StrStore(reinterpret_cast<JIX_STRING *>(tag(1)), file.c_str());
    *reinterpret_cast<JIX_LONG *>(tag(2)) = line;
    *reinterpret_cast<JIX_LONG *>(tag(3)) = level;
    *tag(4) = is_function;
    *tag(5) = method;
    *tag(6) = restored;
    *tag(7) = sys;
  };
  // Levels count user frames alone: the innermost of three is 2 and the outermost 0. Built-in
  // routines get -1 and do not use up a level.
  int level = user_frames - 1;
  for (JIX_FRAME *f = current_frame(); f; f = f->caller, --level) {
    // Stored before the frame itself because the built-in was called from it and so lies further
    // in.
    if (system && f->sysrtn && f != current_frame()) {
      store(f->sysrtn->name, "", 0, -1,
            JIX_SysRtnIsRegisteredFunction(const_cast<JIX_SYSFUN_DEF2 *>(f->sysrtn)) != 0,
            std::strstr(f->sysrtn->name, "::") != nullptr, false, true);
    }
    const char *file;
    int line;
    frame_source_position(f, &file, &line);
    PROBLK *r = f->routine;
    store(r && r->name ? r->name->name : "", file, line, level, r && (r->flags & JIX_PROBLK_F_FUNCTION),
          r && (r->flags & JIX_PROBLK_F_METHOD), false, false);
  }
  return result;
}

}  // extern "C"

namespace jix {

void help_var_line(JIX_VPTR v) { JIX_HelpVar(kHelpMore, v, nullptr, nullptr, nullptr, nullptr); }

}  // namespace jix
