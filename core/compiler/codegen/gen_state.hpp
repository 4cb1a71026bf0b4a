// Code generation: the records the semantic actions leave in parse nodes,
// the compile state of one compilation, and the services the actions share
// (emitting a reference in one of its eight modes, retracting a load, labels,
// constant pooling, compiler memory, concatenation-state records).
//
// The actions (gen_expr.cpp, gen_ref.cpp, gen_call.cpp, gen_stmt.cpp,
// gen_decl.cpp) are called by the parser right after their rule is reduced,
// as action(top, out, rule): top is the topmost right-hand node (the others
// hang below it through link, the leftmost deepest), out the node that
// stands for the left-hand side - top itself when the right-hand side is not
// empty, so an action reads what it needs before writing out.
//
// Every record lives in the 64-byte value area of its node. Rules without
// an action pass the record of their single right-hand node up unchanged;
// so every action that makes an expression writes a full Value (possibly
// empty), and every action that makes a statement writes a Stmt.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/codegen/code.hpp"
#include "compiler/parse/scan.hpp"
#include "jix_export.h"

namespace jix {

// ---- Node records -----------------------------------------------------------

// A reference or a value. A reference: name (null when the referenced
// variable is computed on the stack), open (a structure reference opened by
// a tag step), subscripts, the compound operator of an assignment. A value:
// the retractable range of the code that loaded it, with the reference it
// loaded (saved_*), and its bracket level (1 unless it is a bracket).
struct Value {
  JIX_IDENT *name;
  uint32_t kinds;
  uint8_t nsubs;
  uint8_t open;
  uint8_t incremented;
  uint8_t assign_op;    // binary opcode of a compound assignment; 0 for '='
  int32_t range_start;  // -1: no retractable range
  int32_t range_end;
  JIX_IDENT *saved_name;
  uint32_t saved_kinds;
  uint8_t saved_nsubs;
  uint8_t saved_open;
  uint8_t level;  // bracket level of the value (0 read as 1)
  uint8_t pad;
};
static_assert(sizeof(Value) <= 64, "a value record fits a node");

// A statement: the closing word of a BEGIN ... END block, else null.
struct Stmt {
  const char *end_word;
};

// Open loops, CASE and SWITCH: what BREAK and CONTINUE link into.
enum class Construct : int32_t { For, Foreach, While, Repeat, Case, Switch };
struct Head {
  Construct kind;
  int32_t jump;      // the pending jump: IF, WHILE exit, FOR/FOREACH entry, CASETEST
  int32_t start;     // loop start (WHILE mark, REPEAT start) or an item's statement start
  int32_t brk;       // BREAK chain (absolute, 0 ends)
  int32_t cont;      // CONTINUE chain (absolute, 0 ends)
  int32_t exit;      // CASE exit chain (relative, -1 empty) / SWITCH pending jump (-1 none)
  uint8_t close_op;  // FOR/FOREACH: the closing loop instruction
  uint8_t is_else;   // a case label: the ELSE item
};

// Subscripts and subscript operands.
struct Subs {
  int32_t count;
  uint32_t kinds;
  int32_t star;  // an operand that is '*'
};

// A name, a method name (Class::Method qualified), or a keyword name.
struct Name {
  JIX_IDENT *id;
  JIX_IDENT *method;  // the part after "::" (or the name itself)
  int32_t qualified;
  const char *text;  // keyword names: copied into compiler memory
};

// A pair of a name list (parameters, COMMON variables, options, structure
// items): first the name, second the keyword or the two-word marker.
struct Pair {
  JIX_IDENT *first;
  JIX_IDENT *second;
};
struct List {
  Pair *items;
  int32_t count;
  int32_t capacity;
  int32_t values;  // structure items: how many carry a value
};

// A keyword argument: its position among the arguments and its name.
struct KwItem {
  KwItem *next;
  int32_t position;
  const char *name;
};
// A call head and its argument list.
struct Call {
  void *routine;     // built-in record, user PROBLK, or null (name below)
  JIX_IDENT *name;   // routine or method name
  uint32_t flags;    // call flags known from the head
  int32_t count;     // arguments (without the receiver)
  KwItem *keywords;  // newest first
};

template <class T> T &rec(ParseNode *n) {
  static_assert(sizeof(T) <= sizeof n->value, "record fits");
  return *reinterpret_cast<T *>(n->value);
}
// The right-hand node at position (1-based from the left) of a reduction
// with topmost node top and length len.
ParseNode *rhs(ParseNode *top, int len, int position);

// ---- Compile state ----------------------------------------------------------

struct Label {
  JIX_IDENT *name;
  bool defined;
  int32_t offset;  // defined: the label's position; else the head of its jump chain (-1 ends)
};

struct CompileState {
  int block_depth = 0;
  int for_depth = 0;
  std::vector<Label> labels;
  std::vector<ParseNode *> constructs;  // open loops, CASE and SWITCH, innermost last
  bool pooling = false;                 // constant pooling (routines compiled from files)
  bool return_to_main = false;          // a routine was compiled while active
  Scanner *scanner = nullptr;
};
CompileState &compile_state();

// The routine being compiled.
inline PROBLK *routine() { return codegen().routine; }

// Starts the actions' part of a compilation: labels, depths, open
// constructs and one zeroed concatenation-state record.
void gen_begin(Scanner *scanner);
// Ends it: drops the concatenation-state records and frees compiler memory.
void gen_end();

// Constant pooling on or off; either way the pooling trees are emptied.
void gen_set_pooling(bool on);
void gen_pooling_restart();

// ---- Services -----------------------------------------------------------------

// The reference modes of JIX_CompileVarRef.
enum RefMode {
  kValue = 0,
  kCompoundLeft = 1,
  kStore = 2,
  kOpenStruct = 3,
  kIncr = 4,
  kIncrTop = 5,
  kDecr = 6,
  kDecrTop = 7
};
// Emits ref in mode; pop lets the instruction consume the subscript values.
void JIX_CompileVarRef(const Value &ref, int mode, bool pop);
// Undoes the value load that a reference turned back from a value carries
// (when it loaded subscripts or an open reference) and restores that
// reference; a reference subscripted after it was loaded stays that value.
void retract(Value &ref);
// A value record that carries nothing.
Value empty_value();
// Emits ref as a value with a retractable range, into out.
void load_retractable(const Value &ref, ParseNode *out);

// Emits a jump-type instruction without a line marker even at a statement start.
int32_t emit_jump_unmarked(UCHAR op, int32_t operand = 0);
int32_t emit_op_unmarked(UCHAR op);
// The conditional jump of the routine: OP_JUMPFL under LOGICAL_PREDICATE.
UCHAR conditional_jump_op();

// Sets the statement record of a statement node.
inline void set_stmt(ParseNode *n, const char *end_word) { rec<Stmt>(n).end_word = end_word; }
// Accepts END, <EOL> or word (also the second word when given) as the closing
// word of a block statement; else "Type of end does not match statement".
void check_end(ParseNode *stmt, const char *word, const char *also = nullptr);

// Text from compiler memory.
const char *compiler_strdup(const char *text);
// A name list with room for 50 pairs, and appending to it (doubling).
List list_new();
void list_append(List &l, Pair p);

// Constant pooling: the code offset of the embedded variable of an equal
// earlier constant of the routine, or -1; pool_enter records a new one.
int32_t pool_lookup(const JIX_VARIABLE &v);
void pool_enter(const JIX_VARIABLE &v, int32_t var_offset);

// Open '[' of the innermost concatenation-state record.
int &concat_brackets();

// The parser's scanner of this compilation (for COMPILE_OPT DEFINT32).
Scanner *gen_scanner();

// The actions, by family.
#define JIX_GEN_ACTION(name) void name(ParseNode *top, ParseNode *out, int rule);
// clang-format off
#define JIX_GEN_ACTIONS(X)                                                                           \
  X(rul_stmt_next) X(rul_label) X(rul_block) X(rul_goto) X(rul_stmt_assign) X(rul_stmt_assign_incr)  \
  X(rul_assign_op) X(rul_stmt_incr) X(rul_if_end) X(rul_if_then) X(rul_if_else) X(rul_for)           \
  X(rul_for_head) X(rul_for_var) X(rul_begin) X(rul_foreach) X(rul_foreach_head) X(rul_method_name)  \
  X(rul_decl) X(rul_name) X(rul_null_name) X(rul_list) X(rul_param) X(rul_call_pro) X(rul_pro_head)  \
  X(rul_args) X(rul_arg) X(rul_kwarg) X(rul_kwarg_set) X(rul_kwname) X(rul_while) X(rul_while_head)  \
  X(rul_repeat) X(rul_mark) X(rul_case) X(rul_case_head) X(rul_case_items) X(rul_case_item)          \
  X(rul_empty_item) X(rul_case_label) X(rul_case_else) X(rul_switch) X(rul_switch_items)             \
  X(rul_switch_item) X(rul_deref) X(rul_ref_name) X(rul_ref_paren_index) X(rul_ref_paren)            \
  X(rul_ref_index) X(rul_struct_base) X(rul_tag) X(rul_subs) X(rul_sub) X(rul_cond_end)              \
  X(rul_cond_else) X(rul_cond) X(rul_andor_end) X(rul_andor) X(rul_binop) X(rul_unop)                \
  X(rul_fact_ref) X(rul_fact_preinc) X(rul_fact_postinc) X(rul_fact_const) X(rul_fact_paren)         \
  X(rul_fact_other) X(rul_fact_call) X(rul_fact_assign) X(rul_bracket) X(rul_bracket_open)           \
  X(rul_bracket_add) X(rul_bracket_elem) X(rul_struct) X(rul_struct_value) X(rul_struct_item)        \
  X(rul_call_args) X(rul_fn_head)
// clang-format on
JIX_GEN_ACTIONS(JIX_GEN_ACTION)
#undef JIX_GEN_ACTION

}  // namespace jix
