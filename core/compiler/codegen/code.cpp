// Emitting, patching, walking and listing compiled code (see code.hpp).
#include "compiler/codegen/code.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "compiler/interp/problk.hpp"
#include "runtime/messages/unwind.hpp"

namespace jix {

namespace {

const OpcodeInfo kInfo[kOpcodeCount] = {
    {nullptr, 1, 0, 0, OperandLayout::NONE, "invalid"},
#define JIX_OPCODE(name, num, align, len, delta, layout, effect) \
  {"OP_" #name, align, len, delta, OperandLayout::layout, effect},
#include "compiler/codegen/opcodes.def"
#undef JIX_OPCODE
};

// The table rows must lie at their opcode numbers.
constexpr bool rows_in_order() {
  int expected = 1;
#define JIX_OPCODE(name, num, align, len, delta, layout, effect) \
  if (num != expected++) return false;
#include "compiler/codegen/opcodes.def"
#undef JIX_OPCODE
  return expected == kOpcodeCount;
}
static_assert(rows_in_order(), "opcodes.def lists 0x01..0x66 in order");

uint16_t rd16(const UCHAR *p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
int32_t rd32(const UCHAR *p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void wr16(UCHAR *p, uint16_t v) { std::memcpy(p, &v, 2); }
void wr32(UCHAR *p, int32_t v) { std::memcpy(p, &v, 4); }
const void *rdptr(const UCHAR *p) {
  const void *v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

[[noreturn]] void code_full() {
  JIX_Message(JIX_M_CODSECFUL, MSG_LONGJMP);
  throw MessageUnwind{MSG_LONGJMP};  // not reached: the message unwinds
}

constexpr char kCommandInput[] = "<Command Input Line>";

JIX_STRING *command_input_path() {
  static JIX_STRING *path = JIX_StrConstIntern(kCommandInput, sizeof kCommandInput - 1, 0, MSG_LONGJMP, nullptr);
  return path;
}

// Makes room for need more bytes of code (padding included).
void ensure_room(PROBLK *r, int32_t need) {
  int64_t want = static_cast<int64_t>(r->code_len) + need;
  if (compiling_statement(r)) {
    if (want > r->stmt_capacity) code_full();
    return;
  }
  int64_t shared = r->data_size == 0 ? r->data_len : 0;
  if (want + shared <= r->code_size) return;
  int64_t sum = static_cast<int64_t>(r->code_size) + r->data_size;
  int64_t size = sum < need ? (2 * static_cast<int64_t>(need) + 7) / 8 * 8 : 2 * sum;
  // The data moves into the code allocation: it must hold code and data.
  while (size < want + r->data_len) size *= 2;
  JIX_ERRSTATE es;
  if (size > INT32_MAX ||
      !JIX_RoutineSegmentsResize(r, static_cast<int32_t>(size), 0, "to increase routine size", MSG_SUPPRESS, &es))
    code_full();
}

void write_nop(UCHAR *p, int32_t n) {
  std::memset(p, 0, n);
  if (n <= 7) {
    p[0] = static_cast<UCHAR>(OP_EXECUTEN + n);
  } else {
    p[0] = OP_NOPN;
    p[1] = static_cast<UCHAR>(n);
  }
}

bool is_main(PROBLK *r) { return r == JIX_MainProgram(); }

void emit_line_marker(PROBLK *r) {
  CodeGenState &s = codegen();
  s.statement_start = false;
  bool own = !compiling_statement(r);
  if (r->code_len == 0) {
    s.last_marker_end = -1;
    if (own) {
      r->newest_srcline = -1;
      if (is_main(r)) Insn(OP_LINE).emit(r);
    }
  }
  // A statement that emitted nothing shares the next one's marker; one on
  // another line (the first statement after a routine's header) gets its own.
  if (s.last_marker_end == r->code_len && (s.last_marker_line == s.line || !own)) return;
  if (!own) {
    Insn(OP_LINE).emit(r);
  } else {
    JIX_STRING *path = s.source_path ? s.source_path : command_input_path();
    auto line = static_cast<uint16_t>(s.line);
    if (r->newest_srcline < 0 || code_srcline_path(r, r->newest_srcline) != path) {
      int32_t at = Insn(OP_SRCLINE).u16(2, line).ptr(8, path).emit(r);
      int32_t newest = r->newest_srcline;
      if (newest < 0) {
        wr32(code_at(r, at) + 4, at);
      } else {
        wr32(code_at(r, at) + 4, rd32(code_at(r, newest) + 4));
        wr32(code_at(r, newest) + 4, at);
      }
      r->newest_srcline = at;
    } else {
      Insn(OP_LINE).u16(2, line).emit(r);
    }
  }
  s.last_marker_end = r->code_len;
  s.last_marker_line = s.line;
}

}  // namespace

const OpcodeInfo &opcode_info(UCHAR op) { return kInfo[op]; }

bool opcode_has_rel_target(UCHAR op) {
  if (op == 0 || op >= kOpcodeCount) return false;
  OperandLayout l = kInfo[op].layout;
  return l == OperandLayout::REL || l == OperandLayout::FOR || l == OperandLayout::FOREACH;
}

bool opcode_is_marker(UCHAR op) {
  return op == OP_LINE || op == OP_LINEBRK || op == OP_SRCLINE || op == OP_SRCLINEBRK;
}

int opcode_stack_delta(const UCHAR *p) {
  UCHAR op = p[0];
  int delta = kInfo[op].delta;
  if (delta != JIX_OP_COMPUTED) return delta;
  bool pop = p[1] != 0;
  // Subscripted forms carry their kinds word at byte 4; shorter instructions
  // have none, so it is read only for the forms that have it.
  auto kinds = [p] { return static_cast<uint32_t>(rd32(p + 4)); };
  auto sv2 = [&] { return JIX_SubscriptValueCount(p[2], kinds()); };  // count at byte 2
  auto sv3 = [&] { return JIX_SubscriptValueCount(p[3], kinds()); };  // count at byte 3 (system-variable forms)
  switch (op) {
    case OP_INDEX: return pop ? -sv2() : 0;
    case OP_SYSVINDEX: return pop ? 1 - sv3() : 1;  // no variable is popped: the value is pushed
    case OP_INDEXSTORE: return (pop ? -sv2() : 0) - 2;
    case OP_SYSVINDEXSTORE: return (pop ? -sv3() : 0) - 1;
    case OP_CONCAT:
    case OP_RANGE: return 1 - rd16(p + 2);
    case OP_CALL: return -static_cast<int>(rd16(p + 8)) + ((rd32(p + 4) & kCallFunction) ? 1 : 0);
    case OP_STOP: return -static_cast<int>(rd16(p + 2));
    case OP_EXECUTEN: return 1 - static_cast<int>(rd16(p + 2));  // the status is pushed
    case OP_INDEXREFBASE: return (pop ? -sv2() : 0) - 1;
    case OP_SYSVINDEXREFBASE: return pop ? -sv3() : 0;
    // A tag given by index (no name) pops its index value too.
    case OP_TAG: return rdptr(p + 8) ? 0 : -1;
    case OP_TAGINDEX: return -JIX_SubscriptValueCount(p[1], kinds()) - (rdptr(p + 16) ? 0 : 1);
    case OP_STRUCT: return 1 - static_cast<int>(rd16(p + 4));
    case OP_INDEXINC:
    case OP_INDEXDEC: return pop ? -1 - sv2() : -1;  // the target is popped, nothing pushed
    case OP_INDEXREF: return pop ? -sv2() : 0;
    case OP_SYSVINDEXREF: return pop ? 1 - sv3() : 1;
    default: return 0;
  }
}

CodeGenState &codegen() {
  static CodeGenState state;
  return state;
}

void codegen_begin(PROBLK *routine) {
  CodeGenState &s = codegen();
  s.routine = routine;
  s.statement_start = false;
  s.last_marker_end = -1;
  s.stack_accounting = true;
  s.stack_depth = 0;
  s.stack_max = 0;
}

void codegen_end() {
  CodeGenState &s = codegen();
  if (s.routine)
    (compiling_statement(s.routine) ? s.routine->stmt_stack_depth : s.routine->stack_depth) = s.stack_max;
  s.stack_accounting = false;
}

// ---- Insn and the emit helpers ---------------------------------------------

Insn &Insn::u16(int at, uint16_t v) {
  wr16(bytes_ + at, v);
  return *this;
}
Insn &Insn::i32(int at, int32_t v) {
  wr32(bytes_ + at, v);
  return *this;
}
Insn &Insn::u32(int at, uint32_t v) {
  std::memcpy(bytes_ + at, &v, 4);
  return *this;
}
Insn &Insn::ptr(int at, const void *p) {
  std::memcpy(bytes_ + at, &p, sizeof p);
  return *this;
}
Insn &Insn::var(int at, const JIX_VARIABLE &v) {
  std::memcpy(bytes_ + at, &v, sizeof v);
  return *this;
}

int32_t Insn::emit(PROBLK *r) const {
  int len = kInfo[bytes_[0]].length;
  if (bytes_[0] == OP_NOPN)
    len = bytes_[1];
  else if (len == 0)
    len = 1;  // OP_END
  return JIX_CodeEmit(bytes_, len, len, r);
}

int32_t emit_op(PROBLK *r, UCHAR op) { return Insn(op).emit(r); }
int32_t emit_op_byte(PROBLK *r, UCHAR op, UCHAR b1) { return Insn(op).u8(1, b1).emit(r); }
int32_t emit_op_u16(PROBLK *r, UCHAR op, UCHAR b1, uint16_t n) { return Insn(op).u8(1, b1).u16(2, n).emit(r); }
int32_t emit_op_u32(PROBLK *r, UCHAR op, uint32_t v) { return Insn(op).u32(4, v).emit(r); }
int32_t emit_jump(PROBLK *r, UCHAR op, int32_t operand) { return Insn(op).i32(4, operand).emit(r); }

int32_t emit_index(PROBLK *r, UCHAR op, bool pop, UCHAR count, uint32_t kinds) {
  return Insn(op).u8(1, pop).u8(2, count).u32(4, kinds).emit(r);
}

int32_t emit_sysv(PROBLK *r, UCHAR op, const void *record_or_name, bool unresolved) {
  return Insn(op).u8(1, unresolved).ptr(8, record_or_name).emit(r);
}

int32_t emit_sysv_index(PROBLK *r, UCHAR op, bool pop, const void *record_or_name, bool unresolved, UCHAR count,
                        uint32_t kinds) {
  return Insn(op).u8(1, pop).u8(2, unresolved).u8(3, count).u32(4, kinds).ptr(8, record_or_name).emit(r);
}

int32_t emit_const(PROBLK *r, const JIX_VARIABLE &value) {
  JIX_VARIABLE v = value;
  v.flags |= JIX_VAR_READONLY;
  return Insn(OP_CONST).var(8, v).emit(r);
}

int32_t emit_tag(PROBLK *r, JIX_IDENT *tag) { return Insn(OP_TAG).ptr(8, tag).emit(r); }

int32_t emit_tag_index(PROBLK *r, JIX_IDENT *tag, UCHAR count, uint32_t kinds) {
  return Insn(OP_TAGINDEX).u8(1, count).u32(4, kinds).ptr(16, tag).emit(r);
}

std::vector<UCHAR> call_keyword_map(int n, std::vector<CallKeyword> keywords) {
  std::vector<UCHAR> map;
  if (keywords.empty()) return map;
  for (CallKeyword &k : keywords) {
    if (k.name == "_EXTRA")
      k.name = "0";
    else if (k.name == "_STRICT_EXTRA")
      k.name = "00";
  }
  std::stable_sort(keywords.begin(), keywords.end(), [](const CallKeyword &a, const CallKeyword &b) {
    return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
  });
  std::vector<bool> is_keyword(n, false);
  for (const CallKeyword &k : keywords) is_keyword[k.position] = true;
  int width = n <= 255 ? 1 : 2;
  std::vector<int> index;
  std::vector<const char *> names;
  for (int i = 0; i < n; ++i)
    if (!is_keyword[i]) {
      index.push_back(i);
      names.push_back("");
    }
  for (const CallKeyword &k : keywords) {
    index.push_back(k.position);
    names.push_back(k.name.c_str());
  }
  for (int pos : index) {
    map.push_back(static_cast<UCHAR>(pos & 0xFF));
    if (width == 2) map.push_back(static_cast<UCHAR>(pos >> 8));
  }
  for (const char *name : names) map.insert(map.end(), name, name + std::strlen(name) + 1);
  if (map.size() % 2) map.push_back(0);
  return map;
}

int32_t emit_call(PROBLK *r, uint32_t call_flags, int n_args, const void *routine,
                  const std::vector<CallKeyword> &keywords) {
  std::vector<UCHAR> map = call_keyword_map(n_args, keywords);
  if (map.size() > 0xFFFF - 24) code_full();
  std::vector<UCHAR> insn(24 + map.size(), 0);
  insn[0] = OP_CALL;
  std::memcpy(&insn[4], &call_flags, 4);
  wr16(&insn[8], static_cast<uint16_t>(n_args));
  wr16(&insn[10], static_cast<uint16_t>(map.size()));
  std::memcpy(&insn[16], &routine, sizeof routine);
  std::copy(map.begin(), map.end(), insn.begin() + 24);
  return JIX_CodeEmit(insn.data(), static_cast<int>(insn.size()), static_cast<int>(insn.size()), r);
}

const void *const kStructInherits = reinterpret_cast<const void *>(uintptr_t{1});

int32_t emit_struct(PROBLK *r, bool defines_class, JIX_IDENT *name, const std::vector<const void *> &entries,
                    uint16_t n_values) {
  std::vector<UCHAR> insn(16 + 8 * entries.size(), 0);
  insn[0] = OP_STRUCT;
  insn[1] = defines_class;
  wr16(&insn[2], static_cast<uint16_t>(entries.size()));
  wr16(&insn[4], n_values);
  std::memcpy(&insn[8], &name, sizeof name);
  for (size_t i = 0; i < entries.size(); ++i) std::memcpy(&insn[16 + 8 * i], &entries[i], 8);
  return JIX_CodeEmit(insn.data(), static_cast<int>(insn.size()), static_cast<int>(insn.size()), r);
}

// ---- Jumps and chains -------------------------------------------------------

void code_patch_rel(PROBLK *r, int32_t insn, int32_t target) { wr32(code_at(r, insn) + 4, target - insn); }
int32_t code_rel_target(PROBLK *r, int32_t insn) { return insn + rd32(code_at(r, insn) + 4); }

void code_chain_add(PROBLK *r, int32_t &head, int32_t insn) {
  wr32(code_at(r, insn) + 4, head);
  head = insn;
}

void code_chain_resolve(PROBLK *r, int32_t head, int32_t end_value, int32_t target) {
  for (int32_t at = head; at != end_value;) {
    int32_t next = rd32(code_at(r, at) + 4);
    code_patch_rel(r, at, target);
    at = next;
  }
}

void code_rel_chain_add(PROBLK *r, int32_t &head, int32_t insn) {
  wr32(code_at(r, insn) + 4, head < 0 ? 0 : head - insn);
  head = insn;
}

void code_rel_chain_resolve(PROBLK *r, int32_t head, int32_t target) {
  for (int32_t at = head; at > 0;) {
    int32_t link = rd32(code_at(r, at) + 4);
    code_patch_rel(r, at, target);
    if (link == 0) break;
    at += link;
  }
}

void code_nop_fill(PROBLK *r, int32_t start, int32_t end) {
  if (end >= r->code_len) {
    r->code_len = start;
    if (codegen().last_marker_end > start) codegen().last_marker_end = -1;
    return;
  }
  UCHAR next = *code_at(r, end);
  if ((next >= OP_NOP1 && next <= OP_NOP7) || next == OP_NOPN) end = next_instruction_offset(r, end);
  for (int32_t at = start; at < end;) {
    int32_t n = std::min<int32_t>(end - at, 255);
    write_nop(code_at(r, at), n);
    at += n;
  }
}

// ---- Markers and lines ------------------------------------------------------

uint16_t code_marker_line16(PROBLK *r, int32_t marker) { return rd16(code_at(r, marker) + 2); }

int32_t code_line_unwrap(uint16_t stored, int32_t hint) {
  auto diff = static_cast<int16_t>(static_cast<uint16_t>(stored - static_cast<uint16_t>(hint)));
  int32_t line = hint + diff;
  return line < 0 ? line + 65536 : line;
}

std::vector<MarkerLine> code_marker_lines(PROBLK *r) {
  std::vector<MarkerLine> out;
  int32_t hint = 0;
  for (int32_t at = 0; r->code_len > 0;) {
    if (opcode_is_marker(*code_at(r, at))) {
      hint = code_line_unwrap(code_marker_line16(r, at), hint);
      out.push_back({at, hint});
    }
    at = next_instruction_offset(r, at);
    if (at <= 0 || at >= r->code_len) break;
  }
  return out;
}

int32_t code_first_srcline(PROBLK *r) {
  if (r->code_len <= 0 || r->newest_srcline < 0) return -1;
  return rd32(code_at(r, r->newest_srcline) + 4);
}

JIX_STRING *code_srcline_path(PROBLK *r, int32_t offset) {
  return static_cast<JIX_STRING *>(const_cast<void *>(rdptr(code_at(r, offset) + 8)));
}

int32_t next_instruction_offset(PROBLK *r, int32_t offset) {
  const UCHAR *p = code_at(r, offset);
  UCHAR op = p[0];
  // (The messages keep the walker's historical name.)
  if (op == 0 || op >= kOpcodeCount) {
    JIX_Message(JIX_M_INTERR, MSG_RET, "bad op code in instruction_length()");
    return 0;
  }
  if (op == OP_END) return 0;
  int32_t len = instruction_size(p);
  if (len == 0) {
    JIX_Message(JIX_M_INTERR, MSG_RET, "unexpected 0 op code length in instruction_length()");
    return 0;
  }
  return offset + len;
}

// ---- Disassembly ------------------------------------------------------------

namespace {

std::string ident_text(const void *p) { return p ? static_cast<const JIX_IDENT *>(p)->name : "<null>"; }

std::string operands(PROBLK *r, int32_t at) {
  const UCHAR *p = code_at(r, at);
  char buf[160];
  buf[0] = 0;
  auto kinds = static_cast<uint32_t>(rd32(p + 4));
  switch (kInfo[p[0]].layout) {
    case OperandLayout::NONE: break;
    case OperandLayout::SLOT32: std::snprintf(buf, sizeof buf, "slot %d", rd32(p + 4) / 24); break;
    case OperandLayout::SLOT16: std::snprintf(buf, sizeof buf, "slot %d", rd16(p + 2) / 24); break;
    case OperandLayout::SYM32: std::snprintf(buf, sizeof buf, "symbol %d", rd32(p + 4)); break;
    case OperandLayout::SYM16: std::snprintf(buf, sizeof buf, "symbol %d", rd16(p + 2)); break;
    case OperandLayout::PARAM16: std::snprintf(buf, sizeof buf, "param %d", rd16(p + 2)); break;
    case OperandLayout::SYSV:
      std::snprintf(buf, sizeof buf, "%s", p[1] ? ident_text(rdptr(p + 8)).c_str() : "<resolved>");
      break;
    case OperandLayout::INDEX: std::snprintf(buf, sizeof buf, "pop %d count %d kinds %o", p[1], p[2], kinds); break;
    case OperandLayout::SYSVINDEX:
      std::snprintf(buf, sizeof buf, "%s pop %d count %d kinds %o",
                    p[2] ? ident_text(rdptr(p + 8)).c_str() : "<resolved>", p[1], p[3], kinds);
      break;
    case OperandLayout::CONST: std::snprintf(buf, sizeof buf, "type %d", p[8]); break;
    case OperandLayout::REUSE: std::snprintf(buf, sizeof buf, "reuse %d", p[1]); break;
    case OperandLayout::DIRN:
    case OperandLayout::LEVELN: std::snprintf(buf, sizeof buf, "%d %d", p[1], rd16(p + 2)); break;
    case OperandLayout::N16: std::snprintf(buf, sizeof buf, "%d", rd16(p + 2)); break;
    case OperandLayout::REL: std::snprintf(buf, sizeof buf, "-> %d", at + rd32(p + 4)); break;
    case OperandLayout::LINE: std::snprintf(buf, sizeof buf, "line %u", rd16(p + 2)); break;
    case OperandLayout::SRCLINE: {
      const JIX_STRING *path = code_srcline_path(r, at);
      std::snprintf(buf, sizeof buf, "line %u link %d %.*s", rd16(p + 2), rd32(p + 4), path ? path->slen : 0,
                    path && path->slen ? path->s : "");
      break;
    }
    case OperandLayout::POPFLAG: std::snprintf(buf, sizeof buf, "pop %d", p[1]); break;
    case OperandLayout::TAG: std::snprintf(buf, sizeof buf, "%s", ident_text(rdptr(p + 8)).c_str()); break;
    case OperandLayout::TAGINDEX:
      std::snprintf(buf, sizeof buf, "%s count %d kinds %o", ident_text(rdptr(p + 16)).c_str(), p[1], kinds);
      break;
    case OperandLayout::FOR:
    case OperandLayout::FOREACH:
      std::snprintf(buf, sizeof buf, "next %d chain %d", at + rd32(p + 4), rd32(p + 8));
      break;
    case OperandLayout::CALL: {
      uint32_t flags = static_cast<uint32_t>(rd32(p + 4));
      const void *target = rdptr(p + 16);
      std::string name;
      if (flags & kCallBuiltin)
        name = target ? static_cast<const JIX_SYSFUN_DEF2 *>(target)->name : "<null>";
      else if ((flags & kCallResolved) && !(flags & (kCallMethod | kCallDynamic)))
        name = target ? ident_text(static_cast<const PROBLK *>(target)->name) : "<null>";
      else
        name = ident_text(target);
      std::snprintf(buf, sizeof buf, "%s flags 0x%x args %d map %d", name.c_str(), flags, rd16(p + 8), rd16(p + 10));
      break;
    }
    case OperandLayout::STRUCT:
      std::snprintf(buf, sizeof buf, "%s entries %d values %d",
                    rdptr(p + 8) ? ident_text(rdptr(p + 8)).c_str() : "<anonymous>", rd16(p + 2), rd16(p + 4));
      break;
    case OperandLayout::NOPN: std::snprintf(buf, sizeof buf, "%d", p[1]); break;
  }
  return buf;
}

}  // namespace

std::string code_disassemble(PROBLK *r) {
  std::string out;
  for (int32_t at = 0; r->code_len > 0;) {
    UCHAR op = *code_at(r, at);
    if (op == 0 || op >= kOpcodeCount) {
      out += std::to_string(at) + " <bad opcode " + std::to_string(op) + ">\n";
      break;
    }
    char head[48];
    std::snprintf(head, sizeof head, "%6d  %-20s ", at, kInfo[op].name);
    std::string ops = operands(r, at);
    out += head;
    out += ops;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += '\n';
    int32_t next = next_instruction_offset(r, at);
    if (next <= 0 || next > r->code_len) break;
    at = next;
    if (at == r->code_len) break;
  }
  return out;
}

}  // namespace jix

using namespace jix;

extern "C" {

int32_t JIX_CodeEmit(const UCHAR *insn, int reserved, int copied, PROBLK *r) {
  CodeGenState &s = codegen();
  if (s.statement_start) emit_line_marker(r);
  UCHAR op = insn[0];
  if (op == 0 || op >= kOpcodeCount) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "bad op code in JIX_CodeEmit()");
  int32_t align = std::min<int32_t>(kInfo[op].align, 8);
  int32_t pad = r->code_len % align ? align - r->code_len % align : 0;
  ensure_room(r, pad + reserved);
  if (pad) write_nop(code_at(r, r->code_len), pad);
  int32_t at = r->code_len + pad;
  UCHAR *dst = code_at(r, at);
  std::memcpy(dst, insn, copied);
  if (reserved > copied) std::memset(dst + copied, 0, reserved - copied);
  r->code_len = at + reserved;
  if (s.stack_accounting) {
    s.stack_depth += opcode_stack_delta(dst);
    s.stack_max = std::max(s.stack_max, s.stack_depth);
  }
  return at;
}

int JIX_SubscriptValueCount(int count, uint32_t kinds) {
  static constexpr int kValues[8] = {1, 0, 2, 1, 3, 2, 0, 0};
  int n = 0;
  for (int i = 0; i < count && i < 8; ++i) n += kValues[(kinds >> (3 * i)) & 7];
  return n;
}

void JIX_Dump(int, JIX_VPTR[], char *) {}

}  // extern "C"
