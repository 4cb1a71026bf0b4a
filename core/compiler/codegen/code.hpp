// Emitting and walking compiled code.
//
// The opcode facts come from compiler/codegen/opcodes.def alone: the enum Opcode, the
// table opcode_info() (alignment, length, delta, operand layout, effect), the
// lengths the interpreter steps by (kLength), the walkers' instruction_size
// and next_instruction_offset, the stack deltas, the disassembler and the
// interpreter's dispatch table are derived from it.
//
// Emitting. Everything goes through JIX_CodeEmit (jix_compiler.h), which
//   1. emits the line marker first when codegen().statement_start is set,
//   2. pads the code to the opcode's alignment with one no-op (0x43 + pad),
//   3. makes room (a statement buffer must not overflow; a routine's own
//      segment doubles) or raises "Program code area full.",
//   4. copies the instruction and books its stack delta.
// The helpers below build the common instruction shapes and call it; each
// returns the code offset of the instruction it emitted.
//
// Line numbers. Markers store 16 bits of the line (the stored format). They
// are written and read as unsigned, so that lines up to 65535 read back
// exactly and no reader ever sees a negative line; beyond that,
// code_line_unwrap recovers the full number from a nearby known line, and
// code_marker_lines walks a routine's markers doing so in code order.
//
// Jumps. A relative target is counted from the start of the jumping
// instruction (code_patch_rel). Pending jumps of one construct form chains
// through their operands until the target is known: absolute chains
// (previous jump's code offset in the operand, ended by a chosen end value:
// 0 for BREAK and CONTINUE chains, -1 for label chains) and the relative
// chains of CASE exits (previous - this, 0 ending it).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "jix_export.h"

namespace jix {

enum Opcode : UCHAR {
  OP_INVALID = 0x00,
#define JIX_OPCODE(name, num, align, len, delta, layout, effect) OP_##name = num,
#include "compiler/codegen/opcodes.def"
#undef JIX_OPCODE
};
constexpr int kOpcodeCount = 0x67;  // 0x00 .. 0x66

enum class OperandLayout : UCHAR {
  NONE,
  SLOT32,
  SLOT16,
  SYM32,
  SYM16,
  PARAM16,
  SYSV,
  INDEX,
  SYSVINDEX,
  CONST,
  REUSE,
  DIRN,
  REL,
  LINE,
  SRCLINE,
  LEVELN,
  N16,
  POPFLAG,
  TAG,
  TAGINDEX,
  FOR,
  FOREACH,
  CALL,
  STRUCT,
  NOPN
};

// A delta worked out from the operands.
constexpr int JIX_OP_COMPUTED = 1024;

// The table's length of each opcode: 0 where the instruction holds its
// length (CALL, STRUCT, NOPN) and for OP_END.
inline constexpr UCHAR kOpcodeLength[kOpcodeCount] = {
    0,
#define JIX_OPCODE(name, num, align, len, delta, layout, effect) len,
#include "compiler/codegen/opcodes.def"
#undef JIX_OPCODE
};
// The length of an opcode of fixed length, for the code that steps over it;
// code that steps over several opcodes alike names them all, and they must
// have one length.
template <UCHAR op, UCHAR... alike> consteval int32_t fixed_length() {
  static_assert(op < kOpcodeCount && kOpcodeLength[op] > 0, "an opcode of fixed length");
  static_assert(((alike < kOpcodeCount && kOpcodeLength[alike] == kOpcodeLength[op]) && ...),
                "opcodes stepped over alike have one length");
  return kOpcodeLength[op];
}
template <UCHAR op, UCHAR... alike> inline constexpr int32_t kLength = fixed_length<op, alike...>();
// The fixed heads of the instructions that hold their length: a CALL's
// keyword map and a STRUCT's name entries follow them.
constexpr int32_t kCallHead = 24;
constexpr int32_t kStructHead = 16;

// Bytes of the instruction at insn (the variable forms from their
// operands); 0 at OP_END and for an invalid opcode.
inline int32_t instruction_size(const UCHAR *insn) {
  const UCHAR op = insn[0];
  if (op >= kOpcodeCount) return 0;
  if (kOpcodeLength[op]) return kOpcodeLength[op];
  uint16_t n;
  switch (op) {
    case OP_CALL: std::memcpy(&n, insn + 10, 2); return kCallHead + n;
    case OP_STRUCT: std::memcpy(&n, insn + 2, 2); return kStructHead + 8 * n;
    case OP_NOPN: return insn[1];
    default: return 0;
  }
}

struct OpcodeInfo {
  const char *name;  // "OP_ADD"; null for the invalid opcode 0
  UCHAR align;
  UCHAR length;   // 0: read from the instruction, or OP_END
  int16_t delta;  // JIX_OP_COMPUTED: opcode_stack_delta reads the operands
  OperandLayout layout;
  const char *effect;
};
// The row of an opcode; op must be below kOpcodeCount.
const OpcodeInfo &opcode_info(UCHAR op);
// True for the opcodes whose i32 at offset 4 is a relative code target.
bool opcode_has_rel_target(UCHAR op);
// True for the four statement markers (LINE, SRCLINE and their breakpoint forms).
bool opcode_is_marker(UCHAR op);

// Stack change of the instruction at insn (computed deltas per its operands).
int opcode_stack_delta(const UCHAR *insn);

// Code, as the routine's code pointer sees it.
inline UCHAR *code_at(PROBLK *r, int32_t offset) { return r->code + offset; }

// ---- Emission state ---------------------------------------------------------

// What emission needs from the compilation in progress. One compilation runs
// at a time, on the main thread.
struct CodeGenState {
  PROBLK *routine = nullptr;      // the routine being compiled
  bool statement_start = false;   // the next emission first emits a line marker
  int32_t last_marker_end = -1;   // code length where the last marker ended; -1: none yet
  int32_t last_marker_line = 0;   // the line of that marker
  bool stack_accounting = false;  // book stack deltas
  int32_t stack_depth = 0;
  int32_t stack_max = 0;
  // Position of the innermost input, kept by whoever reads the source: the
  // full line number and the permanent path string (null: terminal input).
  int32_t line = 0;
  JIX_STRING *source_path = nullptr;
};
CodeGenState &codegen();

// Starts emission into routine: clears the marker state and the stack
// accounting and turns the accounting on.
void codegen_begin(PROBLK *routine);
// Stores the deepest stack booked since codegen_begin into the routine (the
// statement's field when compiling into a buffer) and turns accounting off.
void codegen_end();

// ---- Emit helpers (each returns the instruction's code offset) -------------

// A fixed-length instruction assembled in place; unlisted bytes are zero.
class Insn {
 public:
  explicit Insn(UCHAR op) : bytes_{} { bytes_[0] = op; }
  Insn &u8(int at, UCHAR v) {
    bytes_[at] = v;
    return *this;
  }
  Insn &u16(int at, uint16_t v);
  Insn &i32(int at, int32_t v);
  Insn &u32(int at, uint32_t v);
  Insn &ptr(int at, const void *p);
  Insn &var(int at, const JIX_VARIABLE &v);
  // Emits it with the opcode's table length.
  int32_t emit(PROBLK *r) const;
  const UCHAR *data() const { return bytes_; }

 private:
  UCHAR bytes_[64];
};

int32_t emit_op(PROBLK *r, UCHAR op);                            // 1-byte forms
int32_t emit_op_byte(PROBLK *r, UCHAR op, UCHAR b1);             // REUSE, POPFLAG forms
int32_t emit_op_u16(PROBLK *r, UCHAR op, UCHAR b1, uint16_t n);  // DIRN, LEVELN, N16, PARAM16, SLOT16, SYM16
int32_t emit_op_u32(PROBLK *r, UCHAR op, uint32_t v);            // SLOT32, SYM32
// A jump-type instruction (REL layout) with its operand; 0 when unknown yet.
int32_t emit_jump(PROBLK *r, UCHAR op, int32_t operand = 0);
// INDEX layout.
int32_t emit_index(PROBLK *r, UCHAR op, bool pop, UCHAR count, uint32_t kinds);
// SYSV and SYSVINDEX layouts: the system-variable record, or its name with
// the unresolved flag set.
int32_t emit_sysv(PROBLK *r, UCHAR op, const void *record_or_name, bool unresolved);
int32_t emit_sysv_index(PROBLK *r, UCHAR op, bool pop, const void *record_or_name, bool unresolved, UCHAR count,
                        uint32_t kinds);
// OP_CONST with the value embedded read-only; the variable lies 8 bytes in.
int32_t emit_const(PROBLK *r, const JIX_VARIABLE &value);
// TAG and TAGINDEX.
int32_t emit_tag(PROBLK *r, JIX_IDENT *tag);
int32_t emit_tag_index(PROBLK *r, JIX_IDENT *tag, UCHAR count, uint32_t kinds);

// A keyword argument of a call: its position among the arguments and the
// name as written (_EXTRA and _STRICT_EXTRA are stored as "0" and "00").
struct CallKeyword {
  int position;
  std::string name;
};
// The keyword map of a call with n arguments (empty when there is no keyword).
std::vector<UCHAR> call_keyword_map(int n, std::vector<CallKeyword> keywords);
int32_t emit_call(PROBLK *r, uint32_t call_flags, int n_args, const void *routine,
                  const std::vector<CallKeyword> &keywords);
// Call flags.
constexpr uint32_t kCallResolved = 0x01, kCallMethod = 0x02, kCallFunction = 0x04, kCallBuiltin = 0x08,
                   kCallInitCleanup = 0x10, kCallDynamic = 0x20, kCallDotMethod = 0x40;

// OP_STRUCT: entries are tag-name identifiers, or the value 1 for an
// INHERITS item (pass nullptr-free pointers; use kStructInherits).
int32_t emit_struct(PROBLK *r, bool defines_class, JIX_IDENT *name, const std::vector<const void *> &entries,
                    uint16_t n_values);
extern const void *const kStructInherits;

// ---- Jumps and chains -------------------------------------------------------

// Sets the relative target of the jump-type instruction at insn.
void code_patch_rel(PROBLK *r, int32_t insn, int32_t target);
// The absolute target of the jump-type instruction at insn.
int32_t code_rel_target(PROBLK *r, int32_t insn);

// Absolute chains: adds the jump at insn (its operand receives the old head)
// and makes it the head; resolving walks from head to the end value, making
// every jump's operand relative to target.
void code_chain_add(PROBLK *r, int32_t &head, int32_t insn);
void code_chain_resolve(PROBLK *r, int32_t head, int32_t end_value, int32_t target);
// Relative chains (CASE exits): an empty chain has head -1.
void code_rel_chain_add(PROBLK *r, int32_t &head, int32_t insn);
void code_rel_chain_resolve(PROBLK *r, int32_t head, int32_t target);

// Cancels already emitted code [start, end): dropped when it ends the code,
// else filled with no-ops (taking in a no-op that directly follows).
void code_nop_fill(PROBLK *r, int32_t start, int32_t end);

// ---- Markers and lines ------------------------------------------------------

// The 16 bits a marker stores, as unsigned.
uint16_t code_marker_line16(PROBLK *r, int32_t marker);
// The line number whose low 16 bits are stored that is nearest to hint.
int32_t code_line_unwrap(uint16_t stored, int32_t hint);
// Every marker of the routine in code order with its full line, unwrapped
// against the marker before it (the first against 0).
struct MarkerLine {
  int32_t offset;
  int32_t line;
};
std::vector<MarkerLine> code_marker_lines(PROBLK *r);
// Offset of the first source-file marker (the one after the newest), or -1.
int32_t code_first_srcline(PROBLK *r);
// The path string of the source-file marker at offset.
JIX_STRING *code_srcline_path(PROBLK *r, int32_t offset);

// ---- Disassembly ------------------------------------------------------------

// One line per instruction: offset, mnemonic, operands.
std::string code_disassemble(PROBLK *r);

// ---- Walking ------------------------------------------------------------------

// Offset of the instruction after the one at offset; 0 at OP_END or for an
// invalid opcode (reported as an internal error).
int32_t next_instruction_offset(PROBLK *routine, int32_t offset);

}  // namespace jix

extern "C" {
// The built-in procedure DUMP: accepted and does nothing.
void JIX_Dump(int argc, JIX_VPTR argv[], char *argk);
}
