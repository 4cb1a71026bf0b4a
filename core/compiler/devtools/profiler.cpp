// The profiler (call counts and times of marked routines, kept by the hook
// the interpreter calls on entry and exit) and code coverage (the executed
// marks of the statement markers): PROFILER and CODE_COVERAGE.
#include "compiler/devtools/profiler.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "compiler/codegen/code.hpp"
#include "compiler/interp/frame.hpp"
#include "compiler/devtools/help.hpp"
#include "compiler/interp/interp.hpp"
#include "compiler/interp/problk.hpp"
#include "files/replace_file.hpp"
#include "host/os.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/strings/string.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

struct Record {
  JIX_IDENT *name = nullptr;
  bool system = false;
  std::vector<Record *> callers;  // the caller stack
  int32_t calls = 0;
  double time_mark = 0, total = 0, self_mark = 0, self = 0;
};

struct Profiler {
  std::deque<Record> records;                              // creation order; stable addresses
  std::map<std::pair<JIX_IDENT *, bool>, Record *> index;  // by name and kind
  Record *current = nullptr;
};
Profiler g_prof;

Record *find(JIX_IDENT *name, bool system) {
  auto it = g_prof.index.find({name, system});
  return it == g_prof.index.end() ? nullptr : it->second;
}

// Every routine of the routine trees of one kind.
template <class F> void each_routine(bool system, F f) {
  for (bool fn : {true, false}) {
    JIX_RBTREE *tree = system ? sysrtn_tree(fn) : (fn ? user_functions() : user_procedures());
    JIX_RBtreeTraverse_ID(tree, &f, [](JIX_IDENT *, void *value, void *data) -> int {
      (*static_cast<F *>(data))(value);
      return 1;
    });
  }
}

// The scan of one routine's statement markers.
struct Coverage {
  bool found = false;
  std::vector<JIX_LONG> executed, missed;
};

// The statement markers of the named routine (a function with function,
// else a procedure and then a function): the lines executed and not, those
// before a closing RETURN or END only with include_end, each mark cleared
// with clear. Lines of another file (an included batch file) are left out.
Coverage JIX_CoverageScan(const char *name, bool function, bool include_end, bool clear) {
  Coverage c;
  JIX_IDENT *id = JIX_IdentHash(name, 0, JIX_IDENT_F_LOOKUP | JIX_IDENT_F_UPCASE, MSG_RET, nullptr);
  PROBLK *r = nullptr;
  if (id) {
    r = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(function ? user_functions() : user_procedures(), id));
    if (!r && !function) r = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(user_functions(), id));
  }
  if (!r || !r->code || r->code_len == 0) return c;
  c.found = true;
  std::string first_path;
  bool have_path = false, counting = true;
  for (int32_t at = 0; at >= 0 && at < r->code_len;) {
    UCHAR op = r->code[at];
    int32_t next = next_instruction_offset(r, at);
    if (op == OP_SRCLINE || op == OP_SRCLINEBRK) {
      JIX_STRING *p = code_srcline_path(r, at);
      std::string path(p && p->slen ? p->s : "", p ? static_cast<size_t>(std::min<int32_t>(p->slen, 1024)) : 0);
      if (!have_path) {
        first_path = path;
        have_path = true;
      }
      counting = path == first_path;
    }
    if (opcode_is_marker(op) && counting) {
      UCHAR after = next > 0 && next < r->code_len ? r->code[next] : static_cast<UCHAR>(OP_RETEND);
      if (include_end || (after != OP_RETEND && after != OP_END)) {
        JIX_LONG line = static_cast<uint16_t>(op_u16(r->code + at, 2));
        ((r->code[at + 1] & 1) ? c.executed : c.missed).push_back(line);
        if (clear) r->code[at + 1] &= static_cast<UCHAR>(~1u);
      }
    }
    if (next <= 0) break;
    at = next;
  }
  return c;
}

JIX_VPTR long_list(const std::vector<JIX_LONG> &v) {
  if (v.empty()) return JIX_GettmpLong(0);
  JIX_VPTR out = nullptr;
  auto *d = reinterpret_cast<JIX_LONG *>(
      JIX_MakeTempVector(JIX_TYP_LONG, static_cast<JIX_MEMINT>(v.size()), JIX_ARR_FILL_NONE, &out));
  std::copy(v.begin(), v.end(), d);
  return out;
}

std::string joined(const std::vector<JIX_LONG> &v) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s += ',';  // appended apart: g++ 12 at -O3 reports a false -Wrestrict for "," + std::string
    s += std::to_string(v[i]);
  }
  return s;
}

// The lines of a routine run, and its lines in all (0 for a routine that is
// not found or has no code).
void JIX_CoverageCounts(const char *name, JIX_LONG *run, JIX_LONG *total, bool clear) {
  Coverage c = JIX_CoverageScan(name, false, false, clear);
  *run = static_cast<JIX_LONG>(c.executed.size());
  *total = static_cast<JIX_LONG>(c.executed.size() + c.missed.size());
}

void counts(const Record &r, JIX_LONG *run, JIX_LONG *total) {
  *run = *total = 0;
  if (!r.system) JIX_CoverageCounts(r.name->name, run, total, false);
}

std::vector<const Record *> reported() {
  std::vector<const Record *> list;
  for (const Record &r : g_prof.records)
    if (r.calls > 0) list.push_back(&r);
  std::sort(list.begin(), list.end(),
            [](const Record *a, const Record *b) { return std::strcmp(a->name->name, b->name->name) < 0; });
  return list;
}

void terminal_report(const std::vector<const Record *> &list, bool coverage) {
  JIX_ToutMoreReset();
  JIX_ToutPrintf(kHelpLine, "Module          Type  Count     Only(s)   Avg.(s)     Time(s)   Avg.(s)%s",
                 coverage ? " LinesRun Total" : "");
  for (const Record *r : list) {
    const char *type = r->system ? "S" : "U";
    if (r->name->len < 16) {
      JIX_ToutPrintf(kHelpMore, "%-16s(%s)", r->name->name, type);
    } else {
      JIX_ToutPrintf(kHelpLine, "%s", r->name->name);
      JIX_ToutPrintf(kHelpMore, "                (%s)", type);
    }
    JIX_ToutPrintf(coverage ? kHelpMore : kHelpLine, "%8ld%12.6f%10.6f%12.6f%10.6f", static_cast<long>(r->calls),
                   r->self, r->self / r->calls, r->total, r->total / r->calls);
    if (coverage) {
      JIX_LONG run, total;
      counts(*r, &run, &total);
      JIX_ToutPrintf(kHelpLine, "%7ld%7ld", static_cast<long>(run), static_cast<long>(total));
    }
    if (!JIX_ToutMoreContinue()) break;
  }
}

void file_report(const char *path, const std::vector<const Record *> &list, bool coverage) {
  // Written beside the file it replaces, put in its place once whole.
  ReplacingFile file;
  std::FILE *out = file.open_stream(path);
  if (!out) return;
  JIX_SYSVAR *sv = JIX_SysvarLookup(JIX_IdentHash("!VERSION", 0, 0, MSG_RET, nullptr));
  JIX_VPTR version = sv ? JIX_SysvarGet(sv) : nullptr;
  std::string release = "JIX";
  if (version && (version->flags & JIX_VAR_STRUCT)) {
    JIX_STRUCT_DEF *d = version->value.s.sdef;
    for (int i = 0; i < d->ntags; ++i)
      if (std::strcmp(d->tags[i].id->name, "RELEASE") == 0) {
        auto *s = reinterpret_cast<JIX_STRING *>(version->value.s.arr->data + d->tags[i].offset);
        release += std::string(" ") + (s->slen ? s->s : "");
      }
  }
  if (version && (version->flags & JIX_VAR_TEMP)) JIX_Deltmp(version);
  std::time_t now = std::time(nullptr);
  char when[64];
  std::strftime(when, sizeof when, "%a %b %d %H:%M:%S %Y", std::localtime(&now));
  std::fprintf(out, "%s\n%s\n", release.c_str(), when);
  std::fprintf(out, coverage ? "Hit count       Time self(s)       Time+sub(s) LinesRun Total Sys Routine\n"
                             : "Hit count       Time self(s)       Time+sub(s) Sys  Routine\n");
  for (const Record *r : list) {
    if (coverage) {
      JIX_LONG run, total;
      counts(*r, &run, &total);
      std::fprintf(out, "%10ld%18.10f%18.10f%7ld%7ld%4d  %s\n", static_cast<long>(r->calls), r->self, r->total,
                   static_cast<long>(run), static_cast<long>(total), r->system ? 1 : 0, r->name->name);
    } else {
      std::fprintf(out, "%10ld%18.10f%18.10f%4d  %s\n", static_cast<long>(r->calls), r->self, r->total,
                   r->system ? 1 : 0, r->name->name);
    }
  }
  if (!std::ferror(out)) file.commit();
}

JIX_VPTR data_report(const std::vector<const Record *> &list, bool coverage) {
  std::vector<JIX_STRUCT_TAG_DEF> tags = {
      {const_cast<char *>("NAME"), nullptr, reinterpret_cast<void *>(JIX_TYP_STRING), 0},
      {const_cast<char *>("COUNT"), nullptr, reinterpret_cast<void *>(JIX_TYP_LONG), 0},
      {const_cast<char *>("ONLY_TIME"), nullptr, reinterpret_cast<void *>(JIX_TYP_DOUBLE), 0},
      {const_cast<char *>("TIME"), nullptr, reinterpret_cast<void *>(JIX_TYP_DOUBLE), 0},
      {const_cast<char *>("SYSTEM"), nullptr, reinterpret_cast<void *>(JIX_TYP_BYTE), 0}};
  if (coverage) {
    tags.push_back({const_cast<char *>("LINES_RUN"), nullptr, reinterpret_cast<void *>(JIX_TYP_LONG), 0});
    tags.push_back({const_cast<char *>("LINES_TOTAL"), nullptr, reinterpret_cast<void *>(JIX_TYP_LONG), 0});
  }
  tags.push_back({nullptr, nullptr, nullptr, 0});
  JIX_STRUCT_DEF *sdef = nullptr;
  JIX_MEMINT n = static_cast<JIX_MEMINT>(list.size());
  JIX_VPTR out = nullptr;
  UCHAR *data = make_anonymous_temp(tags.data(), 1, &n, &out, &sdef);
  for (size_t i = 0; i < list.size(); ++i) {
    UCHAR *e = data + i * static_cast<size_t>(sdef->length);
    auto at = [&](int t) { return e + sdef->tags[t].offset; };
    JIX_StrStore(reinterpret_cast<JIX_STRING *>(at(0)), list[i]->name->name);
    *reinterpret_cast<JIX_LONG *>(at(1)) = list[i]->calls;
    *reinterpret_cast<double *>(at(2)) = list[i]->self;
    *reinterpret_cast<double *>(at(3)) = list[i]->total;
    *at(4) = list[i]->system ? 1 : 0;
    if (coverage) counts(*list[i], reinterpret_cast<JIX_LONG *>(at(5)), reinterpret_cast<JIX_LONG *>(at(6)));
  }
  return out;
}

// The terminal form captured into a STRING array of at most 2 x records + 1
// non-empty lines.
JIX_VPTR output_report(const std::vector<const Record *> &list, bool coverage) {
  JIX_ToutPushEx(JIX_HelpOutputFunction, 1, 1);
  JIX_HelpOutputCapture(0);
  try {
    terminal_report(list, coverage);
  } catch (...) {
    JIX_VPTR v = JIX_HelpOutputCapture(2);
    if (v) JIX_Deltmp(v);
    throw;
  }
  JIX_VPTR lines = JIX_HelpOutputCapture(2);
  JIX_ToutPop();
  std::vector<std::string> kept;
  if (lines->flags & JIX_VAR_ARRAY) {
    auto *s = reinterpret_cast<JIX_STRING *>(lines->value.arr->data);
    for (JIX_MEMINT i = 0; i < lines->value.arr->n_elts; ++i)
      if (s[i].slen && kept.size() < 2 * list.size() + 1) kept.emplace_back(s[i].s, static_cast<size_t>(s[i].slen));
  }
  JIX_Deltmp(lines);
  JIX_VPTR out = nullptr;
  auto *d = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(
      JIX_TYP_STRING, static_cast<JIX_MEMINT>(std::max<size_t>(kept.size(), 1)), JIX_ARR_FILL_ZERO, &out));
  for (size_t i = 0; i < kept.size(); ++i) JIX_StrStore(d + i, kept[i].c_str());
  return out;
}

}  // namespace

void profiler_routine(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int clear;
    int code_coverage;
    JIX_VPTR data;
    JIX_STRING filename;
    int filename_given;
    JIX_VPTR output;
    int report;
    int reset;
    int system;
  } kw{};
  static const JIX_KW_ITEM table[] = {
      {"CLEAR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, clear)},
      {"CODE_COVERAGE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, code_coverage)},
      {"DATA", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, data)},
      {"FILENAME", JIX_TYP_STRING, 1, 0, JIX_KW_OFFSET(Kw, filename_given), JIX_KW_OFFSET(Kw, filename)},
      {"OUTPUT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, output)},
      {"REPORT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, report)},
      {"RESET", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, reset)},
      {"SYSTEM", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, system)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR plain[1] = {nullptr};
  int n = JIX_KWProcessByOffset(argc, argv, argk, table, plain, 1, &kw);
  KwFree release{kw._jix_kw_free};
  if (kw.reset) {
    JIX_prf_reset_profiler();
    return;
  }
  if (kw.report) {
    std::vector<const Record *> list = reported();
    bool coverage = kw.code_coverage != 0;
    std::string file = kw.filename_given && kw.filename.slen ? std::string(kw.filename.s) : std::string();
    if (!file.empty()) file_report(file.c_str(), list, coverage);
    if (g_prof.records.empty()) return;
    if (kw.data) JIX_VarCopy(JIX_GettmpLong(0), kw.data);
    if (kw.output) JIX_VarCopy(JIX_GettmpLong(0), kw.output);
    if (kw.output) JIX_VarCopy(output_report(list, coverage), kw.output);
    if (kw.data) JIX_VarCopy(data_report(list, coverage), kw.data);
    if (!kw.data && !kw.output && file.empty()) terminal_report(list, coverage);
    return;
  }
  bool on = !kw.clear;
  if (n == 0) {
    JIX_prf_profiler(nullptr, on, kw.system);
    return;
  }
  JIX_VPTR names = plain[0];
  if (names->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(names, MSG_LONGJMP);
  JIX_MEMINT count = (names->flags & JIX_VAR_ARRAY) ? names->value.arr->n_elts : 1;
  auto *s = (names->flags & JIX_VAR_ARRAY) ? reinterpret_cast<JIX_STRING *>(names->value.arr->data)
                                           : &names->value.str;
  for (JIX_MEMINT i = 0; i < count; ++i) {
    std::string name(s[i].slen ? s[i].s : "", static_cast<size_t>(s[i].slen));
    JIX_prf_profiler(name.c_str(), on, kw.system);
  }
}

JIX_VPTR fn_code_coverage(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int clear;
    JIX_VPTR executed;
    int function;
    int include_end;
    JIX_VPTR nlines;
    int quiet;
    int string;
  } kw{};
  static const JIX_KW_ITEM table[] = {
      {"CLEAR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, clear)},
      {"EXECUTED", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, executed)},
      {"FUNCTION", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, function)},
      {"INCLUDE_END", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, include_end)},
      {"NLINES", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, nlines)},
      {"QUIET", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, quiet)},
      {"STRING", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, string)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR plain[1] = {nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, table, plain, 1, &kw);
  KwFree release{kw._jix_kw_free};
  JIX_VPTR arg = plain[0];
  if (arg->type != JIX_TYP_STRING || (arg->flags & JIX_VAR_NOSCALAR_MASK)) JIX_MessageVE_REQSTR(arg, MSG_LONGJMP);
  if (kw.executed) JIX_VarCopy(JIX_GettmpLong(-1), kw.executed);
  if (kw.nlines) JIX_VarCopy(JIX_GettmpLong(0), kw.nlines);
  std::string name(arg->value.str.slen ? arg->value.str.s : "", static_cast<size_t>(arg->value.str.slen));
  auto missing = [&](const std::string &shown) -> JIX_VPTR {
    if (kw.quiet) return kw.string ? JIX_StrToSTRING("") : JIX_GettmpLong(-1);
    JIX_Message(JIX_M_UPRO_UNDEF, MSG_LONGJMP, shown.c_str());
    return nullptr;
  };
  if (name.empty()) return missing(JIX_VarName(arg));
  Coverage c = JIX_CoverageScan(name.c_str(), kw.function != 0, kw.include_end != 0, kw.clear != 0);
  if (!c.found) return missing(name);
  if (kw.nlines) JIX_VarCopy(JIX_GettmpLong(static_cast<JIX_LONG>(c.executed.size() + c.missed.size())), kw.nlines);
  if (kw.string) return JIX_StrToSTRING((joined(c.missed) + ":" + joined(c.executed)).c_str());
  if (kw.executed) JIX_VarCopy(long_list(c.executed), kw.executed);
  return long_list(c.missed);
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_prf_profiler(const char *name, int on, int system) {
  auto mark = [&](void *value) {
    if (system) {
      auto *d = static_cast<JIX_SYSFUN_DEF2 *>(value);
      if (on && !name && (d->flags & JIX_SYSFUN_DEF_F_NOPROFILE)) return;
      if (on)
        d->flags |= JIX_SYSFUN_DEF_F_PROFILE;
      else
        d->flags &= ~static_cast<decltype(d->flags)>(JIX_SYSFUN_DEF_F_PROFILE);
    } else {
      auto *r = static_cast<PROBLK *>(value);
      if (on)
        r->flags |= JIX_PROBLK_F_PROFILE;
      else
        r->flags &= ~JIX_PROBLK_F_PROFILE;
    }
  };
  if (!name) {
    each_routine(system != 0, mark);
    return;
  }
  JIX_IDENT *id = JIX_IdentHash(name, 0, JIX_IDENT_F_LOOKUP | JIX_IDENT_F_UPCASE, MSG_RET, nullptr);
  if (!id) return;
  for (bool fn : {true, false}) {
    JIX_RBTREE *tree = system ? sysrtn_tree(fn) : (fn ? user_functions() : user_procedures());
    if (void *v = JIX_RBtreeSearch_ID(tree, id)) {
      mark(v);
      return;
    }
  }
}

void JIX_prf_reset_profiler(void) {
  for (Record &r : g_prof.records)
    if (!r.system) JIX_CoverageScan(r.name->name, false, true, true);
  g_prof.records.clear();
  g_prof.index.clear();
  g_prof.current = nullptr;
}

void JIX_prf_report_profile(JIX_PRF_REPORT_CB callback) {
  for (const Record *r : reported()) callback(r->name->name, r->calls, r->total, r->self, r->system ? 1 : 0);
}

void JIX_ProfilerHook(JIX_IDENT *name, int system, int entering) {
  double now = os_seconds_since_start();
  Record *r = find(name, system != 0);
  if (!entering) {
    if (!r) return;
    g_prof.current = r;
    r->total += now - r->time_mark;
    r->time_mark = now;
    r->self += now - r->self_mark;
    r->self = std::min(r->self, r->total);
    r->calls++;
    Record *caller = nullptr;
    if (!r->callers.empty()) {
      caller = r->callers.back();
      r->callers.pop_back();
    }
    g_prof.current = caller;
    if (caller) caller->self_mark = now;
    return;
  }
  if (!r) {
    g_prof.records.emplace_back();
    r = &g_prof.records.back();
    r->name = name;
    r->system = system != 0;
    r->callers.reserve(10);
    g_prof.index[{name, r->system}] = r;
  }
  Record *caller = g_prof.current;
  r->callers.push_back(caller);
  if (caller) {
    if (now > caller->self_mark) caller->self += now - caller->self_mark;
    if (now > caller->time_mark) caller->total += now - caller->time_mark;
    caller->time_mark = now;
  }
  r->time_mark = r->self_mark = now;
  g_prof.current = r;
}

int JIX_ProfilerRecordCount(void) { return static_cast<int>(g_prof.records.size()); }

int JIX_ProfilerRecordGet(int n, const char **name, int *calls, double *total, double *self, int *system) {
  if (n < 0 || n >= static_cast<int>(g_prof.records.size())) return 0;
  const Record &r = g_prof.records[static_cast<size_t>(n)];
  if (name) *name = r.name->name;
  if (calls) *calls = r.calls;
  if (total) *total = r.calls ? r.total : 0;
  if (self) *self = r.calls ? r.self : 0;
  if (system) *system = r.system ? 1 : 0;
  return 1;
}

}  // extern "C"
