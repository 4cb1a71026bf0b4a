// ROUTINE_NAMES, ROUTINE_INFO and ROUTINE_FILEPATH: the names, parameters,
// variables and source files of routines, for programs.
#include <cstring>
#include <string>
#include <vector>

#include "compiler/interp/frame.hpp"
#include "compiler/devtools/help.hpp"
#include "compiler/interp/problk.hpp"
#include "compiler/codegen/symbols.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/routines/scope.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/strings/string.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Answers three queries about routines by turning keywords into one mode word and dispatching on
// it. The first two entry points share routine_query and differ only in the keyword mask they
// pass, which also tells it which call is running. The low bits of the mode pick the kind of
// listing, and two high bits pick functions over procedures and built-in over user routines.
// Helpers then gather names from a routine's symbols, parameters or source path and build
// temporary string lists or anonymous structures. The file path query stands apart, with its own
// keyword table and one result element per name.
constexpr int kModeFunctions = 0x400;
constexpr int kModeSystem = 0x800;

struct InfoKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  // Shared by most of the keywords that select a listing, each contributing its own bits; 0x400
  // and 0x800 qualify the listing kind held in the lower bits.
  int mode;
  int common;
  int unresolved;
  JIX_LONG variables;
  // The _given flags tell an absent keyword from one given as 0, since 0 is a usable level or
  // index.
  int variables_given;
  JIX_LONG arg_name;
  int arg_name_given;
  JIX_LONG fetch;
  int fetch_given;
  JIX_LONG store;
  int store_given;
  int disabled;
  int enabled;
};

#define IK(field) JIX_KW_OFFSET(InfoKeywords, field)
constexpr int kNames = 1;  // keyword mask of ROUTINE_NAMES
constexpr int kInfo = 2;   // of ROUTINE_INFO
// Entries stay sorted by name. The third column says which routine accepts the keyword, so
// VARIABLES serves both although they read its value differently.
const JIX_KW_ITEM kInfoTable[] = {
    {"ARG_NAME", JIX_TYP_LONG, kNames, JIX_KW_ZERO, IK(arg_name_given), IK(arg_name)},
    {"COMMON", JIX_TYP_LONG, kNames, JIX_KW_ZERO, nullptr, IK(common)},
    {"DISABLED", JIX_TYP_LONG, kInfo, JIX_KW_VALUE | JIX_KW_ZERO | 0x100, IK(disabled), IK(mode)},
    {"ENABLED", JIX_TYP_LONG, kInfo, JIX_KW_VALUE | 0x200, IK(enabled), IK(mode)},
    {"F_PARAMETERS", JIX_TYP_LONG, kNames, JIX_KW_VALUE | 0x404, nullptr, IK(mode)},
    {"F_VARIABLES", JIX_TYP_LONG, kNames, JIX_KW_VALUE | 0x410, nullptr, IK(mode)},
    {"FETCH", JIX_TYP_LONG, kNames, JIX_KW_ZERO, IK(fetch_given), IK(fetch)},
    {"FUNCTIONS", JIX_TYP_LONG, kNames | kInfo, JIX_KW_VALUE | 0x400, nullptr, IK(mode)},
    {"LEVEL", JIX_TYP_LONG, kNames, JIX_KW_VALUE | 0x040, nullptr, IK(mode)},
    {"P_PARAMETERS", JIX_TYP_LONG, kNames, JIX_KW_VALUE | 0x004, nullptr, IK(mode)},
    {"P_VARIABLES", JIX_TYP_LONG, kNames, JIX_KW_VALUE | 0x010, nullptr, IK(mode)},
    {"PARAMETERS", JIX_TYP_LONG, kInfo, JIX_KW_VALUE | 0x008, nullptr, IK(mode)},
    {"PROCEDURES", JIX_TYP_LONG, kNames, JIX_KW_VALUE | 0x000, nullptr, IK(mode)},
    {"S_FUNCTIONS", JIX_TYP_LONG, kNames, JIX_KW_VALUE | 0xC01, nullptr, IK(mode)},
    {"S_PROCEDURES", JIX_TYP_LONG, kNames, JIX_KW_VALUE | 0x801, nullptr, IK(mode)},
    {"SOURCE", JIX_TYP_LONG, kInfo, JIX_KW_VALUE | 0x002, nullptr, IK(mode)},
    {"STORE", JIX_TYP_LONG, kNames, JIX_KW_ZERO, IK(store_given), IK(store)},
    {"SYSTEM", JIX_TYP_LONG, kInfo, JIX_KW_VALUE | 0x800, nullptr, IK(mode)},
    {"UNRESOLVED", JIX_TYP_LONG, kNames | kInfo, JIX_KW_ZERO, nullptr, IK(unresolved)},
    {"VARIABLES", JIX_TYP_LONG, kNames | kInfo, JIX_KW_ZERO, IK(variables_given), IK(variables)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};
#undef IK

// Upper-cased copy of a scalar string argument. Anything else raises an error that does not
// return, so the code below can read the string fields directly.
std::string upper_name(JIX_VPTR v) {
  if (v->type != JIX_TYP_STRING || (v->flags & JIX_VAR_NOSCALAR_MASK)) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
  // A zero-length string may have no character pointer, so the length is tested before the pointer
  // is used.
  std::string s(v->value.str.slen ? v->value.str.s : "", static_cast<size_t>(v->value.str.slen));
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The routine of the tree named by the argument (never created).
PROBLK *named_routine(JIX_RBTREE *tree, bool function_tree, const std::string &name) {
  // The lookup flag keeps a mistyped name out of the identifier table. A name that was never
  // registered gives null and ends in the same undefined-routine error as a name missing from the
  // tree.
  JIX_IDENT *id = JIX_IdentHash(name.c_str(), 0, JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
  auto *r = id ? static_cast<PROBLK *>(JIX_RBtreeSearch_ID(tree, id)) : nullptr;
  if (!r) JIX_Message(function_tree ? JIX_M_UFUNC_UNDEF : JIX_M_UPROC_UNDEF, MSG_LONGJMP, name.c_str());
  return r;
}

std::vector<std::string> variable_names(PROBLK *r) {
  std::vector<std::string> names;
  for_each_symbol(r, [&](uint32_t, JIX_SYMBOL *s) { names.push_back(s->name->name); });
  return names;
}

// Builds a vector with one NAME/PATH structure per routine. The list must not be empty; the SOURCE
// case returns a plain string before it gets here.
JIX_VPTR source_records(const std::vector<PROBLK *> &routines) {
  static JIX_STRUCT_TAG_DEF tags[] = {
      {const_cast<char *>("NAME"), nullptr, reinterpret_cast<void *>(JIX_TYP_STRING), 0},
      {const_cast<char *>("PATH"), nullptr, reinterpret_cast<void *>(JIX_TYP_STRING), 0},
      {nullptr, nullptr, nullptr, 0}};
  JIX_STRUCT_DEF *sdef = nullptr;
  JIX_MEMINT n = static_cast<JIX_MEMINT>(routines.size());
  JIX_VPTR out = nullptr;
  UCHAR *data = make_anonymous_temp(tags, 1, &n, &out, &sdef);
  for (size_t i = 0; i < routines.size(); ++i) {
    // Records lie sdef->length bytes apart, so record i starts at i * length; fields are reached
    // through the tag offsets because the layout is decided when the structure is made.
    UCHAR *e = data + i * static_cast<size_t>(sdef->length);
    const char *path = JIX_RoutineSourceFile(routines[i]);
    JIX_StrStore(reinterpret_cast<JIX_STRING *>(e + sdef->tags[0].offset), routines[i]->name->name);
    // A routine without a known source file still gets its record, with an empty PATH.
    JIX_StrStore(reinterpret_cast<JIX_STRING *>(e + sdef->tags[1].offset), path ? path : "");
  }
  return out;
}

// Describes one routine's parameters in a single structure. Positional and keyword names are
// separated first, because the tag list depends on how many there are of each.
JIX_VPTR parameter_record(PROBLK *r) {
  std::vector<std::string> args, kws;
  for (int i = 0; i < r->n_params; ++i) {
    bool keyword = false;
    std::string name = routine_param_name(r, i, &keyword);
    (keyword ? kws : args).push_back(name);
  }
  JIX_MEMINT na = static_cast<JIX_MEMINT>(args.size()), nk = static_cast<JIX_MEMINT>(kws.size());
  // The tag definitions hold pointers to these arrays, so they must stay in scope until the
  // structure has been made. Each reads as one dimension of the given length.
  JIX_MEMINT dims_a[2] = {1, na}, dims_k[2] = {1, nk};
  std::vector<JIX_STRUCT_TAG_DEF> tags = {
      {const_cast<char *>("NUM_ARGS"), nullptr, reinterpret_cast<void *>(JIX_TYP_LONG), 0},
      {const_cast<char *>("NUM_KW_ARGS"), nullptr, reinterpret_cast<void *>(JIX_TYP_LONG), 0}};
  // A tag is left out when its list is empty, as it would otherwise need an array of length zero.
  // Readers must test NUM_ARGS and NUM_KW_ARGS before touching ARGS or KW_ARGS.
  if (na > 0) tags.push_back({const_cast<char *>("ARGS"), dims_a, reinterpret_cast<void *>(JIX_TYP_STRING), 0});
  if (nk > 0) tags.push_back({const_cast<char *>("KW_ARGS"), dims_k, reinterpret_cast<void *>(JIX_TYP_STRING), 0});
  tags.push_back({nullptr, nullptr, nullptr, 0});
  JIX_STRUCT_DEF *sdef = nullptr;
  JIX_MEMINT one = 1;
  JIX_VPTR out = nullptr;
  UCHAR *e = make_anonymous_temp(tags.data(), 1, &one, &out, &sdef);
  *reinterpret_cast<JIX_LONG *>(e + sdef->tags[0].offset) = static_cast<JIX_LONG>(na);
  *reinterpret_cast<JIX_LONG *>(e + sdef->tags[1].offset) = static_cast<JIX_LONG>(nk);
  // The index of the next optional tag. With two arguments and one keyword, ARGS is tag 2 and
  // KW_ARGS tag 3; with no arguments, KW_ARGS moves up to tag 2.
  int t = 2;
  if (na > 0) {
    auto *s = reinterpret_cast<JIX_STRING *>(e + sdef->tags[t++].offset);
    for (JIX_MEMINT i = 0; i < na; ++i) JIX_StrStore(s + i, args[static_cast<size_t>(i)].c_str());
  }
  if (nk > 0) {
    auto *s = reinterpret_cast<JIX_STRING *>(e + sdef->tags[t].offset);
    for (JIX_MEMINT i = 0; i < nk; ++i) JIX_StrStore(s + i, kws[static_cast<size_t>(i)].c_str());
  }
  return out;
}

// The variable of the routine at call level `level` named by v (added when
// absent).
JIX_VPTR level_variable(JIX_VPTR v, int level) {
  std::string name = upper_name(v);
  if (name.empty()) JIX_Message(JIX_M_UNDEFVAR, MSG_LONGJMP, "");
  JIX_FRAME *f = JIX_InterpFrameAtLevel(level);
  // Unlike the routine lookups, this registers a new identifier when needed, because the variable
  // may be about to be created.
  JIX_IDENT *id = JIX_IdentHash(name.c_str(), 0, 0, MSG_LONGJMP, nullptr);
  JIX_VPTR found = scope_frame_variable(f, id, true);
  // Other frames return the pointer at once; only the main frame needs the second step below.
  if (f != main_frame()) return found;
  // The main frame grows to hold the new variable (it may move).
  JIX_MainFrameAddPendingVars();
  // The first pointer may be stale after the frame has grown, so the variable is searched for
  // again, this time without adding it.
  return scope_frame_variable(main_frame(), id, false);
}

// Common body of both queries. FETCH and STORE are settled first and return early; everything else
// becomes a mode, is checked for conflicts, and goes through the switch.
JIX_VPTR routine_query(int argc, JIX_VPTR argv[], char *argk, int mask) {
  InfoKeywords kw{};
  // One element more than argc, so there is a valid buffer even for a call without arguments.
  std::vector<JIX_VPTR> args(static_cast<size_t>(argc) + 1);
  int n = JIX_KWProcessByOffset(argc, argv, argk, kInfoTable, args.data(), mask, &kw);
  KwFree release{kw._jix_kw_free};
  bool names_fn = mask == kNames;
  if (names_fn && (kw.fetch_given || kw.store_given)) {
    // STORE needs a variable name and a value, FETCH only the name. When both keywords are given,
    // STORE decides the count and the place.
    if (n < (kw.store_given ? 2 : 1)) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
    JIX_LONG where = kw.store_given ? kw.store : kw.fetch;
    JIX_VPTR target = nullptr;
    // With COMMON the first argument names a block and the number is a zero-based position in it:
    // a block of 3 variables accepts 0 to 2. Without COMMON the number is a call level and the
    // argument names a variable.
    if (kw.common) {
      std::string block = upper_name(args[0]);
      JIX_IDENT *id = JIX_IdentHash(block.c_str(), 0, JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
      JIX_COMMON_BLOCK *b = id ? JIX_CommonBlockGet(id, 0, 0) : nullptr;
      if (!b || where < 0 || where >= b->n_vars) JIX_Message(JIX_M_CANT_EXTEND_COMMON, MSG_LONGJMP, block.c_str());
      target = &b->vars[where];
    } else {
      target = level_variable(args[0], static_cast<int>(where));
    }
    // FETCH returns the variable itself, not a temporary copy of it.
    if (kw.fetch_given && !kw.store_given) return target;
    JIX_VarCopy(args[1], target);
    return JIX_GettmpInt(1);
  }
  int mode = kw.mode;
  // For ROUTINE_NAMES these two replace the whole mode, dropping bits set by other keywords, and
  // ARG_NAME wins over VARIABLES. For ROUTINE_INFO, VARIABLES is a plain switch that adds a bit.
  if (names_fn && kw.variables_given) mode = 0x20;
  if (names_fn && kw.arg_name_given) mode = 0x80;
  if (!names_fn && kw.variables) mode |= 0x10;
  // Strips the function and system bits. FUNCTIONS alone gives 0x400, so kind is 0 and becomes 1,
  // the plain name list; S_FUNCTIONS gives 0xC01, which is kind 1 with both high bits set.
  int kind = mode & 0x3FF;
  if (kind == 0) kind = 1;
  bool system = (mode & kModeSystem) != 0;
  bool functions = (mode & kModeFunctions) != 0;
  // SYSTEM and UNRESOLVED make sense only for some listings: neither goes with parameters,
  // variables or sources, UNRESOLVED does not go with ENABLED or DISABLED, and a plain list takes
  // one of the two but not both.
  if (((kw.disabled || kw.enabled) && kw.unresolved) ||
      (kind != 1 && kind != 0x100 && kind != 0x200 && (system || kw.unresolved)) ||
      (kind == 1 && system && kw.unresolved))
    JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  JIX_RBTREE *tree = functions && system ? sysrtn_tree(true)
                     : system            ? sysrtn_tree(false)
                     : functions         ? user_functions()
                                         : user_procedures();
  bool user_tree = !system;
  // A first argument is read as a routine name only for user routines. ARG_NAME is excluded
  // because its arguments are variables, LEVEL because it needs no routine. An unknown name ends
  // the call here, before any listing.
  PROBLK *named = nullptr;
  if (n > 0 && user_tree && kind != 0x80 && kind != 0x40)
    named = named_routine(tree, functions, upper_name(args[0]));
  switch (kind) {
    case 1:
      if (system) return jix::string_list_tmp(sysrtn_names(functions));
      return jix::string_list_tmp(
          user_routine_names(tree, kw.unresolved ? RoutineNames::Unresolved : RoutineNames::All));
    case 0x40: return JIX_GettmpLong(static_cast<JIX_LONG>(JIX_DebugGetStackDepth(0)));
    case 0x80: {
      if (n == 0) break;
      JIX_FRAME *f = JIX_InterpFrameAtLevel(static_cast<int>(kw.arg_name));
      std::vector<std::string> names;
      // One result element per argument, in order. An argument with no symbol in that frame gives
      // an empty string, so positions still match the call.
      for (int i = 0; i < n; ++i) {
        JIX_SYMBOL *s = JIX_VarInfoSymbolFromVptr(args[static_cast<size_t>(i)], f);
        names.push_back(s ? s->name->name : "");
      }
      JIX_VPTR v = nullptr;
      auto *out = reinterpret_cast<JIX_STRING *>(
          JIX_MakeTempVector(JIX_TYP_STRING, static_cast<JIX_MEMINT>(names.size()), JIX_ARR_FILL_ZERO, &v));
      for (size_t i = 0; i < names.size(); ++i) JIX_StrStore(out + i, names[i].c_str());
      return v;
    }
    case 0x100:
    case 0x200: {
      int enabled = kind == 0x200;
      // The count and the later fill must use the same functions and enabled values, since the
      // vector is sized from one and written by the other.
      int count = JIX_SysRtnNumEnabled(functions, enabled);
      // Nothing to list gives a scalar empty string in place of a zero-length vector; the other
      // cases follow the same convention.
      if (count == 0) return JIX_StrToSTRING("");
      JIX_VPTR v = nullptr;
      auto *out = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, count, JIX_ARR_FILL_ZERO, &v));
      JIX_SysRtnGetEnabledNames(functions, out, enabled);
      return v;
    }
    case 0x002: {
      std::vector<PROBLK *> list;
      if (named) {
        list.push_back(named);
      } else {
        // The callback captures nothing so that it can be passed as a plain function pointer; the
        // list travels through the data argument. Returning 1 keeps the walk going.
        JIX_RBtreeTraverse_ID(tree, &list, [](JIX_IDENT *, void *value, void *data) -> int {
          static_cast<std::vector<PROBLK *> *>(data)->push_back(static_cast<PROBLK *>(value));
          return 1;
        });
      }
      if (list.empty()) return JIX_StrToSTRING("");
      return source_records(list);
    }
    case 0x004: {
      if (!named || named->n_params == 0) return JIX_StrToSTRING("");
      std::vector<std::string> names;
      // Positional and keyword parameters come out in one list in index order; the keyword flag is
      // required by the call but not used here.
      for (int i = 0; i < named->n_params; ++i) {
        bool keyword = false;
        names.push_back(routine_param_name(named, i, &keyword));
      }
      return jix::string_list_tmp(names);
    }
    case 0x008:
      // ROUTINE_INFO has no sensible parameter record without a routine, so a missing name is an
      // error here and not an empty result.
      if (!named) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
      return parameter_record(named);
    case 0x010:
      if (!named) return JIX_StrToSTRING("");
      return jix::string_list_tmp(variable_names(named));
    case 0x020: {
      // Here the value of VARIABLES is a call level, and the names come from whichever routine
      // runs at that level. A frame without a routine gives an empty string.
      JIX_FRAME *f = JIX_InterpFrameAtLevel(static_cast<int>(kw.variables));
      return f && f->routine ? jix::string_list_tmp(variable_names(f->routine)) : JIX_StrToSTRING("");
    }
    default: break;
  }
  if (kind == 0x80) {
    // ARG_NAME without arguments: as the DISABLED listing of built-in procedures.
    int count = JIX_SysRtnNumEnabled(0, 0);
    if (count == 0) return JIX_StrToSTRING("");
    JIX_VPTR v = nullptr;
    auto *out = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, count, JIX_ARR_FILL_ZERO, &v));
    JIX_SysRtnGetEnabledNames(0, out, 0);
    return v;
  }
  // Reached when bits of several kinds were combined. PARAMETERS (0x008) with VARIABLES (0x010)
  // makes 0x018, which matches no case.
  JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  return nullptr;
}

}  // namespace

JIX_VPTR fn_routine_names(int argc, JIX_VPTR argv[], char *argk) { return routine_query(argc, argv, argk, kNames); }
JIX_VPTR fn_routine_info(int argc, JIX_VPTR argv[], char *argk) { return routine_query(argc, argv, argk, kInfo); }

// Maps a name or an array of names to source paths, keeping the shape of the input. Unknown names
// are not an error: their elements simply receive no path.
JIX_VPTR fn_routine_filepath(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int either;
    int is_function;
  } kw{};
  static const JIX_KW_ITEM table[] = {
      {"EITHER", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, either)},
      {"IS_FUNCTION", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, is_function)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR plain[1] = {nullptr};
  int n = JIX_KWProcessByOffset(argc, argv, argk, table, plain, 1, &kw);
  if (kw._jix_kw_free) JIX_KWFree();
  JIX_VPTR name = plain[0];
  JIX_VPTR own = nullptr;
  // Without an argument the question is about the running routine. Its kind is not known here, so
  // both trees are searched.
  if (n == 0) {
    JIX_FRAME *f = current_frame();
    own = JIX_StrToSTRING(f && f->routine && f->routine->name ? f->routine->name->name : "");
    name = own;
    kw.either = 1;
  }
  if (name->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(name, MSG_LONGJMP);
  JIX_MEMINT count = 1;
  JIX_STRING *in = &name->value.str;
  JIX_VPTR result = nullptr;
  JIX_STRING *out = nullptr;
  // An array argument gets a result made from it as template, and a scalar is handled as a list of
  // one, so the loop below serves both.
  if (name->flags & JIX_VAR_ARRAY) {
    count = name->value.arr->n_elts;
    in = reinterpret_cast<JIX_STRING *>(name->value.arr->data);
    out = reinterpret_cast<JIX_STRING *>(JIX_VarMakeTempFromTemplate(name, JIX_TYP_STRING, nullptr, &result, 1));
  } else {
    result = JIX_StrToSTRING("");
    out = &result->value.str;
  }
  for (JIX_MEMINT i = 0; i < count; ++i) {
    // Also avoids building a string from the null pointer an empty element may hold.
    if (in[i].slen == 0) continue;
    std::string upper(in[i].s, static_cast<size_t>(in[i].slen));
    for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    JIX_IDENT *id = JIX_IdentHash(upper.c_str(), 0, JIX_IDENT_F_LOOKUP, MSG_SUPPRESS, nullptr);
    if (!id) continue;
    PROBLK *r = nullptr;
    // EITHER looks among functions first and falls back to procedures. IS_FUNCTION stops that
    // fallback even when EITHER is given too; with neither, only procedures are searched.
    if (kw.either || kw.is_function) r = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(user_functions(), id));
    if (!r && !kw.is_function) r = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(user_procedures(), id));
    const char *path = r ? JIX_RoutineSourceFile(r) : nullptr;
    if (path && *path) JIX_StrStore(out + i, path);
  }
  // Freed only now because in points into it during the loop when no argument was passed.
  if (own) JIX_Deltmp(own);
  return result;
}

}  // namespace jix
