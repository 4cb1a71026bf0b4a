// SCOPE_LEVEL, SCOPE_VARFETCH, SCOPE_VARNAME and SCOPE_TRACEBACK: a program
// reaches the variables of other call levels and of COMMON blocks by name. A
// built-in routine has no frame of its own, so call level 0 is the caller.
//
// Also the record of the keywords each active frame received through
// _REF_EXTRA: the variables the caller passed, so that the routine can pass
// them on by reference and SCOPE_VARFETCH(/REF_EXTRA) can reach them.
#include "runtime/routines/scope.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "compiler/interp/frame.hpp"
#include "compiler/devtools/help.hpp"
#include "compiler/codegen/symbols.hpp"
#include "compiler/interp/keywords.hpp"
#include "host/uicb.hpp"
#include "runtime/heap/heap.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/strings/string.hpp"

namespace jix {
namespace {

// ---- _REF_EXTRA keywords of the active frames ---------------------------------

// A variable the record owns: its value goes with it.
struct OwnedVariable {
  JIX_VARIABLE var{};
  OwnedVariable() = default;
  OwnedVariable(const OwnedVariable &) = delete;
  OwnedVariable &operator=(const OwnedVariable &) = delete;
  ~OwnedVariable() { JIX_Delvar(&var); }
};

struct FrameRefExtra {
  JIX_FRAME *frame;
  std::vector<RefExtraKeyword> keywords;
  std::vector<std::unique_ptr<OwnedVariable>> owned;  // the copies of values that were not named variables
};
std::vector<FrameRefExtra> g_ref_extra;

bool on_frame_chain(const JIX_FRAME *f) {
  for (JIX_FRAME *c = current_frame(); c; c = c->caller)
    if (c == f) return true;
  return false;
}

// ---- Keywords of the routines ---------------------------------------------

// A scalar string argument's text (upper case when asked).
std::string text_of(JIX_VPTR v, bool upper) {
  if (v->type != JIX_TYP_STRING || (v->flags & JIX_VAR_NOSCALAR_MASK)) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
  std::string s(v->value.str.slen ? v->value.str.s : "", static_cast<size_t>(v->value.str.slen));
  if (upper)
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The COMMON block named by a keyword's text; it must exist.
JIX_COMMON_BLOCK *named_block(const JIX_STRING &name) {
  std::string text(name.slen ? name.s : "", static_cast<size_t>(name.slen));
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  JIX_IDENT *id = text.empty() ? nullptr : JIX_IdentHash(text.c_str(), 0, JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
  JIX_COMMON_BLOCK *b = id ? JIX_CommonBlockGet(id, 0, 0) : nullptr;
  if (!b) JIX_Message(JIX_M_NOSUCHCOMMON, MSG_LONGJMP, text.c_str());
  return b;
}

JIX_VPTR string_result(const std::vector<std::string> &items, bool scalar) {
  if (scalar) return JIX_StrToSTRING(items.empty() ? "" : items[0].c_str());
  JIX_VPTR v = nullptr;
  auto *s = reinterpret_cast<JIX_STRING *>(
      JIX_MakeTempVector(JIX_TYP_STRING, static_cast<JIX_MEMINT>(items.size()), JIX_ARR_FILL_ZERO, &v));
  for (size_t i = 0; i < items.size(); ++i) JIX_StrStore(s + i, items[i].c_str());
  return v;
}

// The copies the records own are roots of the garbage collector.
void offer_roots() {
  static bool offered = false;
  if (offered) return;
  heap_add_root_source([](HeapRootVisit visit) {
    for (FrameRefExtra &e : g_ref_extra)
      for (auto &owned : e.owned) visit(&owned->var);
  });
  offered = true;
}

}  // namespace

JIX_VPTR ref_extra_bind(JIX_FRAME *f, const std::vector<RefExtraKeyword> &keywords) {
  offer_roots();
  ref_extra_release_gone();
  // A frame address is reused by later calls: what an earlier frame at this
  // address received is not this one's.
  std::erase_if(g_ref_extra, [f](const FrameRefExtra &e) { return e.frame == f; });
  FrameRefExtra entry{f, {}, {}};
  for (const RefExtraKeyword &k : keywords) {
    JIX_VPTR var = k.var;
    if (var->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) {
      auto copy = std::make_unique<OwnedVariable>();
      if (var->type != JIX_TYP_UNDEF)
        JIX_VarCopy(var, &copy->var);  // a temporary's value moves
      else if (var->flags & JIX_VAR_TEMP)
        JIX_Deltmp(var);
      var = &copy->var;
      entry.owned.push_back(std::move(copy));
    }
    entry.keywords.push_back({k.name, var});
  }
  std::vector<std::string> names;
  for (const RefExtraKeyword &k : entry.keywords) names.push_back(k.name->name);
  g_ref_extra.push_back(std::move(entry));
  g_ref_extra_held = true;
  return string_result(names, false);
}

JIX_VPTR ref_extra_lookup(JIX_FRAME *f, JIX_IDENT *name) {
  for (const FrameRefExtra &e : g_ref_extra) {
    if (e.frame != f) continue;
    for (auto k = e.keywords.rbegin(); k != e.keywords.rend(); ++k)
      if (k->name == name) return k->var;
  }
  return nullptr;
}

std::vector<RefExtraKeyword> ref_extra_named(JIX_FRAME *f, JIX_VPTR names) {
  std::vector<RefExtraKeyword> out;
  if (g_ref_extra.empty() || names->type != JIX_TYP_STRING) return out;
  const bool array = names->flags & JIX_VAR_ARRAY;
  const JIX_MEMINT n = array ? names->value.arr->n_elts : 1;
  const JIX_STRING *s = array ? reinterpret_cast<const JIX_STRING *>(names->value.arr->data) : &names->value.str;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    if (s[i].slen == 0) continue;
    JIX_IDENT *id = JIX_IdentHash(s[i].s, s[i].slen, JIX_IDENT_F_UPCASE | JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
    if (JIX_VPTR var = id ? ref_extra_lookup(f, id) : nullptr) out.push_back({id, var});
  }
  return out;
}

bool g_ref_extra_held = false;

void ref_extra_release_gone_held() {
  std::erase_if(g_ref_extra, [](const FrameRefExtra &e) { return !on_frame_chain(e.frame); });
  g_ref_extra_held = !g_ref_extra.empty();
}

JIX_VPTR scope_frame_variable(JIX_FRAME *f, JIX_IDENT *name, bool create) {
  uint32_t at = JIX_RoutineLookupVariable(name, f->routine, create ? 1 : 0, 1);
  if (!at) return nullptr;
  JIX_SYMBOL *s = routine_symbol(f->routine, at);
  if (s->slot == JIX_SYMBOL_NO_SLOT && !s->common) JIX_RoutineAllocVarSlot(at, f->routine);
  return JIX_VarInfoVptrFromSymbol(s, f);
}

PROBLK *JIX_ScopeLevelRoutine(int level, bool main_is_null) {
  JIX_FRAME *f = JIX_InterpFrameAtLevel(level);
  if (!f || (main_is_null && !f->caller)) return nullptr;
  return f->routine;
}

JIX_VPTR fn_scope_level(int, JIX_VPTR[], char *) {
  return JIX_GettmpLong(static_cast<JIX_LONG>(JIX_DebugGetStackDepth(0)));
}

JIX_VPTR fn_scope_traceback(int argc, JIX_VPTR argv[], char *argk) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    int structure;
    int system;
  } kw;
  static const JIX_KW_ITEM kw_pars[] = {
      {"STRUCTURE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), structure)},
      {"SYSTEM", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), system)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_KWProcessByOffset(argc, argv, argk, kw_pars, nullptr, 1, &kw);
  // The main level first, the caller last.
  return JIX_CallStackDescribe(kw.structure, kw.system, 1);
}

JIX_VPTR fn_scope_varfetch(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_STRING common;
    int common_given;
    int enter;
    JIX_LONG level;
    int level_given;
    int ref_extra;
  } kw;
  static const JIX_KW_ITEM kw_pars[] = {
      {"COMMON", JIX_TYP_STRING, 1, 0, JIX_KW_OFFSET(Kw, common_given), JIX_KW_OFFSET(Kw, common)},
      {"ENTER", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, enter)},
      {"LEVEL", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(Kw, level_given), JIX_KW_OFFSET(Kw, level)},
      {"REF_EXTRA", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, ref_extra)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR plain[1] = {nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain, 1, &kw);
  KwFree release{kw._jix_kw_free};
  if ((kw.common_given && (kw.enter || kw.level_given || kw.ref_extra)) || (kw.enter && kw.ref_extra))
    JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  JIX_VPTR arg = plain[0];

  if (kw.common_given) {
    JIX_COMMON_BLOCK *b = named_block(kw.common);
    int index = -1;
    if (arg->type == JIX_TYP_STRING) {
      JIX_IDENT *id = JIX_IdentHash(text_of(arg, true).c_str(), 0, JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
      index = id ? JIX_CommonBlockVarIndex(b, id) : -1;
    } else {
      const JIX_LONG i = JIX_LongScalar(arg);
      index = i >= 0 && i < b->n_vars ? static_cast<int>(i) : -1;
    }
    if (index < 0 || index >= b->n_vars) JIX_Message(JIX_M_CANT_EXTEND_COMMON, MSG_LONGJMP, b->name->name);
    return &b->vars[index];
  }

  const std::string name = text_of(arg, false);
  if (!name.empty() && name[0] == '!') JIX_Message(JIX_M_NOSYSVAR, MSG_LONGJMP, name.c_str());
  JIX_IDENT *id = JIX_VarGetIdent(arg, kw.enter ? 0 : JIX_M_NOSUCHVAR);
  JIX_FRAME *f = JIX_InterpFrameAtLevel(static_cast<int>(kw.level));
  JIX_VPTR v = kw.ref_extra ? ref_extra_lookup(f, id) : scope_frame_variable(f, id, kw.enter != 0);
  if (!v) JIX_Message(JIX_M_NOSUCHVAR, MSG_LONGJMP, name.c_str());
  if (f == main_frame()) JIX_UicbVariablesChanged();
  return v;
}

JIX_VPTR fn_scope_varname(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_STRING common;
    int common_given;
    JIX_VPTR count;
    JIX_LONG level;
    int level_given;
  } kw;
  static const JIX_KW_ITEM kw_pars[] = {
      {"COMMON", JIX_TYP_STRING, 1, 0, JIX_KW_OFFSET(Kw, common_given), JIX_KW_OFFSET(Kw, common)},
      {"COUNT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, count)},
      {"LEVEL", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(Kw, level_given), JIX_KW_OFFSET(Kw, level)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc) + 1);
  const int n = JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain.data(), 1, &kw);
  KwFree release{kw._jix_kw_free};
  if (kw.common_given && kw.level_given) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  JIX_FRAME *f = JIX_InterpFrameAtLevel(static_cast<int>(kw.level));

  std::vector<std::string> names;
  bool scalar = false;
  if (kw.common_given) {
    JIX_COMMON_BLOCK *b = named_block(kw.common);
    std::vector<JIX_IDENT *> block_names(static_cast<size_t>(b->n_vars));
    if (b->n_vars) JIX_CommonBlockVarNames(b, block_names.data());
    if (n == 0) {
      for (JIX_IDENT *id : block_names) names.push_back(id->name);
      scalar = names.empty();
    } else {
      for (int i = 0; i < n; ++i) {
        const JIX_LONG at = JIX_LongScalar(plain[static_cast<size_t>(i)]);
        names.push_back(at >= 0 && at < b->n_vars ? block_names[static_cast<size_t>(at)]->name : "");
      }
      scalar = n == 1;
    }
  } else if (n > 0) {
    for (int i = 0; i < n; ++i) {
      JIX_SYMBOL *s = JIX_VarInfoSymbolFromVptr(plain[static_cast<size_t>(i)], f);
      names.push_back(s ? s->name->name : "");
    }
    scalar = n == 1;
  } else {
    if (f->routine) for_each_symbol(f->routine, [&](uint32_t, JIX_SYMBOL *s) { names.push_back(s->name->name); });
    scalar = names.empty();
  }
  JIX_VPTR result = string_result(names, scalar);
  if (kw.count) {
    JIX_VPTR count = JIX_GettmpLong(scalar ? 0 : static_cast<JIX_LONG>(names.size()));
    JIX_VarCopy(count, kw.count);
  }
  return result;
}

}  // namespace jix

extern "C" JIX_VPTR JIX_scope_varfetch(int argc, JIX_VPTR argv[], char *argk) {
  return jix::fn_scope_varfetch(argc, argv, argk);
}
