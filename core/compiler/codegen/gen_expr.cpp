// Actions of expressions: operators, the conditional and logical forms,
// constants, brackets and structure expressions.
#include <algorithm>
#include <cstring>

#include "compiler/codegen/gen_state.hpp"
#include "runtime/messages/message.hpp"

namespace jix {

namespace {

struct OpText {
  const char *text;
  UCHAR op;
};
// Binary operators, also the operator part of a compound assignment.
constexpr OpText kBinary[] = {
    {"+", OP_ADD},   {"-", OP_SUBTRACT}, {"*", OP_MUL},    {"/", OP_DIV},      {"<", OP_MIN},
    {">", OP_MAX},   {"^", OP_POW},      {"MOD", OP_MOD},  {"AND", OP_AND},    {"OR", OP_OR},
    {"XOR", OP_XOR}, {"EQ", OP_EQ},      {"NE", OP_NE},    {"LE", OP_LE},      {"LT", OP_LT},
    {"GE", OP_GE},   {"GT", OP_GT},      {"#", OP_MATMUL}, {"##", OP_MATMUL2},
};

const char *text_of(ParseNode *n) { return token_value(n).text; }

// An operator's result has no load that could be retracted and counts as level 1 in a bracket.
void set_value(ParseNode *out) { rec<Value>(out) = empty_value(); }

}  // namespace

// The opcode of a binary operator text, or 0.
UCHAR binary_opcode(const char *text, size_t length) {
  // The length is compared as well as the characters, so a caller can pass the front part of a
  // longer text. For "##=" with length 2 the entry "#" fails on its length and "##" matches.
  for (const OpText &o : kBinary)
    if (std::strlen(o.text) == length && !std::strncmp(o.text, text, length)) return o.op;
  return 0;
}

// The operands' own actions have already emitted their code, so only the instruction is added. Its
// byte operand is 0 here and 1 when store() emits the same opcode for a compound assignment.
void rul_binop(ParseNode *top, ParseNode *out, int) {
  const char *text = text_of(top->link);
  UCHAR op = binary_opcode(text, std::strlen(text));
  if (!op)
    JIX_CompileError(JIX_M_ILLOP, MSG_RET);
  else
    emit_op_byte(routine(), op, 0);
  set_value(out);
}

// A unary plus emits no instruction, yet its result is a fresh value record, so +a no longer
// counts as a reference to a.
void rul_unop(ParseNode *top, ParseNode *out, int) {
  const char *text = text_of(top->link);
  if (!std::strcmp(text, "-"))
    emit_op(routine(), OP_NEG);
  else if (!std::strcmp(text, "NOT"))
    emit_op(routine(), OP_NOT);
  else if (!std::strcmp(text, "~"))
    emit_op(routine(), OP_LNOT);
  else if (std::strcmp(text, "+") != 0)
    JIX_CompileError(JIX_M_ILLOP, MSG_RET);
  set_value(out);
}

// c ?       -> conditional jump to the else part
void rul_cond(ParseNode *, ParseNode *out, int) {
  rec<Head>(out) = Head{};
  // The position of the jump is kept in the record, because its target is not known until
  // rul_cond_else has the code of the first alternative behind it.
  rec<Head>(out).jump = emit_jump(routine(), conditional_jump_op());
}
// c ? a :   -> jump over b; the else part starts here
void rul_cond_else(ParseNode *top, ParseNode *out, int) {
  int32_t j = rec<Head>(rhs(top, 3, 1)).jump;
  // This jump has to be emitted before the first one is patched. code_len then lies just behind
  // it, where the else part begins; patched earlier, a false condition would land on this jump and
  // skip the else part too.
  int32_t k = emit_jump(routine(), OP_JUMP);
  code_patch_rel(routine(), j, routine()->code_len);
  rec<Head>(out) = Head{};
  rec<Head>(out).jump = k;
}
void rul_cond_end(ParseNode *top, ParseNode *out, int) {
  code_patch_rel(routine(), rec<Head>(top->link).jump, routine()->code_len);
  set_value(out);
}

// a && / a ||
void rul_andor(ParseNode *top, ParseNode *out, int) {
  // The jump comes after the left operand and before the right one, so the right operand's code
  // can be passed over. rul_andor_end fills in the target.
  UCHAR op = !std::strcmp(text_of(top), "&&") ? OP_ANDTHEN : OP_ORELSE;
  rec<Head>(out) = Head{};
  rec<Head>(out).jump = emit_jump(routine(), op);
}
void rul_andor_end(ParseNode *top, ParseNode *out, int) {
  int32_t j = rec<Head>(top->link).jump;
  // OP_TRUTH is emitted before the patch, so the short way out lands behind it and the instruction
  // runs just for a right operand that was evaluated.
  emit_op(routine(), OP_TRUTH);
  code_patch_rel(routine(), j, routine()->code_len);
  set_value(out);
}

void rul_fact_const(ParseNode *top, ParseNode *out, int) {
  TokenValue &t = token_value(top);
  JIX_VARIABLE v{};
  v.type = static_cast<UCHAR>(t.type);
  switch (t.type) {
    case JIX_TYP_BYTE: v.value.c = t.v.b; break;
    case JIX_TYP_INT: v.value.i = t.v.i; break;
    case JIX_TYP_UINT: v.value.ui = t.v.ui; break;
    case JIX_TYP_LONG: v.value.l = t.v.l; break;
    case JIX_TYP_ULONG: v.value.ul = t.v.ul; break;
    case JIX_TYP_LONG64: v.value.l64 = t.v.l64; break;
    case JIX_TYP_ULONG64: v.value.ul64 = t.v.ul64; break;
    case JIX_TYP_FLOAT: v.value.f = t.v.f; break;
    case JIX_TYP_DOUBLE: v.value.d = t.v.d; break;
    case JIX_TYP_STRING: {
      // The text is interned because the constant and its pool key point at it after the token has
      // gone. If interning returns null, the value keeps the empty string it was initialised with.
      JIX_STRING *s = JIX_StrConstIntern(t.text, t.length, 4, MSG_RET, nullptr);
      if (s) v.value.str = *s;
      break;
    }
    default:
      JIX_CompileError(JIX_M_INTERR, MSG_RET, "Unknown type in rul_fact_const()");
      set_value(out);
      return;
  }
  v.flags = JIX_VAR_READONLY;
  // A constant already in this routine's code is not stored again: OP_CONSTREF gets the distance
  // to the earlier copy. With pooling off the lookup gives -1 and the constant is emitted in full.
  int32_t earlier = pool_lookup(v);
  if (earlier >= 0) {
    int32_t at = Insn(OP_CONSTREF).emit(routine());
    code_patch_rel(routine(), at, earlier);
  } else {
    int32_t at = emit_const(routine(), v);
    // The variable record begins 8 bytes after the position emit_const returns. pool_lookup reads
    // a JIX_VARIABLE at exactly this offset, so the 8 has to follow the layout of the instruction.
    pool_enter(v, at + 8);
  }
  set_value(out);
}

// ( expr ): keeps the inner value's record.
void rul_fact_paren(ParseNode *top, ParseNode *out, int) { rec<Value>(out) = rec<Value>(top->link); }

// A bracket or a structure as a value: no range; a bracket keeps its level.
void rul_fact_other(ParseNode *top, ParseNode *out, int) {
  uint8_t level = rec<Value>(top).level;
  set_value(out);
  rec<Value>(out).level = level ? level : 1;
}

// ---- Brackets -------------------------------------------------------------------

namespace {
// A bracket list: element count, lowest element level, kind.
struct BList {
  int32_t count;
  // A plain value has level 1 and a bracket one more than its lowest element.
  int32_t level;
  int32_t kind;  // 0 one element, 1 comma list, 2 range
};
constexpr int kComma = 1, kRange = 2;
int value_level(ParseNode *n) { return rec<Value>(n).level ? rec<Value>(n).level : 1; }
}  // namespace

// The count is raised before the elements are parsed and lowered in rul_bracket, so an inner
// bracket can tell that another one encloses it.
void rul_bracket_open(ParseNode *, ParseNode *, int) { ++concat_brackets(); }

void rul_bracket_elem(ParseNode *top, ParseNode *out, int) {
  int level = value_level(top);
  rec<BList>(out) = BList{1, level, 0};
}

void rul_bracket_add(ParseNode *top, ParseNode *out, int rule) {
  int level = value_level(top);
  BList l = rec<BList>(rhs(top, 3, 1));
  int kind = rule == 154 ? kRange : kComma;
  if (kind == kRange) {
    // A range takes two or three plain values. It cannot go on from a comma list, a fourth part
    // finds count at 3, and a bracket as a part has a level above 1.
    if (l.kind == kComma || l.count >= 3 || level > 1 || l.level > 1) JIX_CompileError(JIX_M_ARRCRE_SYNTAX, MSG_RET);
  } else if (l.kind == kRange) {
    JIX_CompileError(JIX_M_ARRCRE_SYNTAX, MSG_RET);
  }
  // The limit keeps the count within the 16-bit operand of OP_CONCAT.
  if (kind == kComma && l.count >= 65534)
    JIX_CompileError(JIX_M_OPCONMAX, MSG_RET);
  else
    ++l.count;
  l.kind = kind;
  // The lowest level decides the dimension joined. In [[1, 2], 3] the elements have levels 2 and
  // 1, so the outer bracket gets level 2 and joins along the first dimension; in [[1, 2], [3, 4]]
  // both are 2 and it gets level 3.
  if (level < l.level) l.level = level;
  rec<BList>(out) = l;
}

void rul_bracket(ParseNode *top, ParseNode *out, int) {
  BList l = rec<BList>(top->link);
  int &open = concat_brackets();
  // The bracket's own count comes off first, so that open > 0 below means an enclosing bracket. An
  // outermost [x] therefore still emits its OP_CONCAT.
  --open;
  Value v = empty_value();
  if (l.kind != kRange && l.count == 1 && open > 0) {
    // The element is passed up to the enclosing bracket, with the level of
    // this bracket, one more than its element's: [[x], [y]] joins x and y
    // along the second dimension.
    v.level = static_cast<uint8_t>(std::min(l.level + 1, 5));
    rec<Value>(out) = v;
    return;
  }
  if (l.kind == kRange) {
    emit_op_u16(routine(), OP_RANGE, 0, static_cast<uint16_t>(l.count));
    v.level = 2;
  } else {
    int level = l.level + 1;
    // Three nested brackets around x reach level 4 at the outermost one and pass; a fourth gives 5
    // and is refused. Level 2 is then used so that the operand below does not leave its range.
    if (level > 4) {
      JIX_CompileError(JIX_M_CATLEVMAX, MSG_RET);
      level = 2;
    }
    // The operand counts dimensions from 0: level 2 gives 0, level 3 gives 1.
    emit_op_u16(routine(), OP_CONCAT, static_cast<UCHAR>(level - 2), static_cast<uint16_t>(l.count));
    v.level = static_cast<uint8_t>(level);
  }
  rec<Value>(out) = v;
}

// ---- Structures --------------------------------------------------------------------

// An item without a tag name.
void rul_struct_value(ParseNode *, ParseNode *out, int) { rec<Pair>(out) = Pair{nullptr, nullptr}; }

// tag : value (167), or a two-word item (168).
void rul_struct_item(ParseNode *top, ParseNode *out, int rule) {
  if (rule == 167) {
    // The value's code has been emitted by its own action, so only the tag is recorded. A null
    // second member marks an ordinary tag; for a two-word item it holds the word.
    JIX_IDENT *tag = JIX_IdentHash(token_value(rhs(top, 3, 1)).text, 0, 0, MSG_LONGJMP, nullptr);
    rec<Pair>(out) = Pair{tag, nullptr};
    return;
  }
  JIX_IDENT *name = rec<Name>(top).id;
  const char *word = rec<Name>(top->link).text;
  if (std::strcmp(word, "INHERITS") != 0 && std::strcmp(word, "CLASSNAME") != 0)
    JIX_CompileError(JIX_M_BADSYNTAX, MSG_LONGJMP);
  rec<Pair>(out) = Pair{name, JIX_IdentHash(word, 0, 0, MSG_LONGJMP, nullptr)};
}

void rul_struct(ParseNode *top, ParseNode *out, int rule) {
  JIX_IDENT *name = nullptr;
  List items{};
  if (rule == 158 || rule == 159)
    name = JIX_IdentHash(token_value(rhs(top, rule == 158 ? 2 : 4, 1)).text, 0, 0, MSG_LONGJMP, nullptr);
  if (rule != 158) items = rec<List>(top->link);
  // With the items x: 1, INHERITS B, y: 2 and the name A, entries becomes A, x, the inherits mark,
  // y, while supers holds B and values is 2.
  std::vector<const void *> entries;
  int values = 0;
  bool defines_class = false;
  if (items.count > 0 && items.items[0].first == nullptr) {
    values = items.count;  // positional values fill the tags in order
  } else {
    std::vector<JIX_IDENT *> tags, supers;
    for (int i = 0; i < items.count; ++i) {
      const Pair &p = items.items[i];
      if (!p.first) {
        JIX_CompileError(JIX_M_STRUC_CONFT, MSG_RET, "<missing>");
        continue;
      }
      if (p.second && !std::strcmp(p.second->name, "CLASSNAME")) {
        // A name given before the items wins over CLASSNAME, which adds no entry of its own but
        // makes this a class definition.
        if (!name) name = p.first;
        defines_class = true;
        continue;
      }
      if (p.second) {
        defines_class = true;
        supers.push_back(p.first);
        entries.push_back(kStructInherits);
        continue;
      }
      // Tags are compared as pointers, which relies on JIX_IdentHash giving one identifier for
      // each name.
      for (JIX_IDENT *t : tags)
        if (t == p.first) JIX_CompileError(JIX_M_STRUC_CONFT, MSG_RET, p.first->name);
      tags.push_back(p.first);
      entries.push_back(p.first);
      ++values;
    }
    if (defines_class) {
      // The long jump does not come back, so name is not null from here on.
      if (!name) JIX_CompileError(JIX_M_OBJ_MUSTBENAMED, MSG_LONGJMP);
      // The class record keeps the superclasses; the INHERITS entries of
      // the instruction only mark their places.
      JIX_ObjInsertDef(name, static_cast<int>(supers.size()), supers.data(), 1, MSG_RET);
      entries.insert(entries.begin(), name);
    }
  }
  emit_struct(routine(), defines_class, name, entries, static_cast<uint16_t>(values));
  rec<Value>(out) = empty_value();
}

}  // namespace jix
