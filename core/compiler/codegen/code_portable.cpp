// Compiled routines in portable form (see code_portable.hpp).
//
// Data-segment offsets of a routine with k keyword slots: symbol i (1..s in
// storage order) lies at offset 8k + 24 i; the portable form stores i. Frame
// and block slots are stored as slot numbers (offset / 24). Jumps are stored
// as label numbers: labels are the jump targets in increasing offset order,
// and each one is marked in the instruction stream by a zero byte before the
// first instruction written at or after it.
#include "compiler/codegen/code_portable.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>

#include "compiler/codegen/code.hpp"
#include "compiler/interp/problk.hpp"
#include "compiler/codegen/symbols.hpp"
#include "runtime/heap/obj.hpp"
#include "runtime/names/ident.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/messages/unwind.hpp"

namespace jix {

namespace {

// Passed to get_text for identifiers, routine names in calls and structure entries alike.
constexpr int kIdentLimit = 1000;
constexpr int kConstTextLimit = 32767;
// One size serves two uses: the symbol records in the data segment and the variable slots of
// frames and common blocks, so dividing a slot's byte offset by it gives the slot number.
constexpr int32_t kSym = 24;

// Operands are copied with memcpy because an instruction held in a byte buffer gives no promise of
// alignment for wider types.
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
void *rdptr(const UCHAR *p) {
  void *v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void wr16(UCHAR *p, uint16_t v) { std::memcpy(p, &v, 2); }
void wr32(UCHAR *p, int32_t v) { std::memcpy(p, &v, 4); }
void wrptr(UCHAR *p, const void *v) { std::memcpy(p, &v, sizeof v); }

// The writer replaces the displacement at offset 4 of these opcodes by a label number, and the
// reader passes them through Labels. A jump opcode left out here would be written without its
// target, since the default case of write_operands would put nothing.
bool is_jump(UCHAR op) {
  switch (op) {
    case OP_JUMP:
    case OP_JUMPF:
    case OP_FOR:
    case OP_FORSTEP:
    case OP_FORNEXT:
    case OP_FORSTEPNEXT:
    case OP_CASETEST:
    case OP_CONSTREF:
    case OP_ONIOERROR:
    case OP_JUMPFL:
    case OP_ANDTHEN:
    case OP_ORELSE:
    case OP_FOREACH:
    case OP_FOREACHKEY:
    case OP_FOREACHNEXT:
    case OP_FOREACHKEYNEXT: return true;
    default: return false;
  }
}
// These opcodes hold a second link at offset 8, through which routine_read chains the loops of a
// routine.
bool is_loop_entry(UCHAR op) { return op == OP_FOR || op == OP_FORSTEP || op == OP_FOREACH || op == OP_FOREACHKEY; }
// No-ops are left out of the portable form because JIX_CodeEmit pads again while the routine is
// read, when offsets may differ. The range test relies on OP_NOP1 to OP_NOP7 having consecutive
// numbers.
bool is_dropped(UCHAR op) { return (op >= OP_NOP1 && op <= OP_NOP7) || op == OP_NOPN; }
// Written as a plain OP_LINE, so breakpoints and source paths stay out of the record; the reader
// gets the path from its options.
bool is_marker_form(UCHAR op) { return op == OP_SRCLINE || op == OP_LINEBRK || op == OP_SRCLINEBRK; }

// The displacement a jump's operand holds for a target: CONSTREF leads to
// the variable 8 bytes into the target CONST.
int32_t jump_operand(UCHAR op, int32_t at, int32_t target) { return target - at + (op == OP_CONSTREF ? 8 : 0); }
// The inverse of jump_operand. For an instruction at 100, an operand of 40 means target 140; a
// CONSTREF at 100 holds 48 for the same target, and taking off the 8 gives the start of the CONST,
// which is an instruction boundary a label can stand for.
int32_t jump_target(UCHAR op, int32_t at, int32_t operand) { return at + operand - (op == OP_CONSTREF ? 8 : 0); }

// ---- Element helpers ---------------------------------------------------------

void put_byte(PortableStream &io, UCHAR v) { io.put_long(static_cast<int8_t>(v)); }
void put_short(PortableStream &io, int16_t v) { io.put_long(v); }
void put_ushort(PortableStream &io, uint16_t v) { io.put_long(v); }
void put_ident(PortableStream &io, const JIX_IDENT *id) { io.put_text(id ? id->name : ""); }
// The mask undoes the sign extension of put_byte: 0xFF is written as -1 and comes back as 255.
UCHAR get_byte(PortableStream &io) { return static_cast<UCHAR>(io.get_long() & 0xFF); }
uint16_t get_ushort(PortableStream &io) { return static_cast<uint16_t>(io.get_long() & 0xFFFF); }
// An empty text gives null, the counterpart of put_ident writing null as an empty text. Callers
// that can't take null use get_named.
JIX_IDENT *get_ident(PortableStream &io) {
  std::string t = io.get_text(kIdentLimit);
  if (t.empty()) return nullptr;
  return JIX_IdentHash(t.c_str(), 0, 0, MSG_LONGJMP, nullptr);
}
// Callers use the result without a null test, so this relies on io.bad() not returning.
JIX_IDENT *get_named(PortableStream &io) {
  JIX_IDENT *id = get_ident(io);
  if (!id) io.bad();
  return id;
}

// 3 bits per argument from the 2 bits of files of format version 6 and older.
uint32_t spread_modes(uint32_t bits, int count) {
  // With count 3 and bits 0b100111 the arguments have modes 3, 1 and 2, which become 3 + (1 << 3)
  // + (2 << 6) = 139. Eight arguments fill the 16 bits of the old form.
  uint32_t out = 0;
  for (int i = 0; i < count && i < 8; ++i) out |= ((bits >> (2 * i)) & 3u) << (3 * i);
  return out;
}

// ---- Writing ---------------------------------------------------------------------

// The symbols of a routine in storage order, numbered from 1.
struct SymbolNumbers {
  std::vector<uint32_t> offsets;           // index - 1 -> offset
  std::map<uint32_t, int32_t> index;       // offset -> index
  std::vector<JIX_COMMON_BLOCK *> blocks;  // number - 1 -> block
  std::map<JIX_COMMON_BLOCK *, int32_t> block_number;
};

// Symbols are numbered after sorting by offset, so their numbers don't depend on the order of the
// walk. Blocks are numbered in the order in which the walk first meets them, once each, however
// many symbols share a block.
SymbolNumbers number_symbols(PROBLK *r) {
  SymbolNumbers n;
  for_each_symbol(r, [&](uint32_t at, JIX_SYMBOL *s) {
    n.offsets.push_back(at);
    if (s->common && !n.block_number.count(s->common)) {
      n.blocks.push_back(s->common);
      n.block_number[s->common] = static_cast<int32_t>(n.blocks.size());
    }
  });
  std::sort(n.offsets.begin(), n.offsets.end());
  for (size_t i = 0; i < n.offsets.size(); ++i) n.index[n.offsets[i]] = static_cast<int32_t>(i + 1);
  return n;
}

// Takes the exact start offset of a symbol; an offset in between is an internal error and not
// rounded to a neighbour.
int32_t symbol_index(const SymbolNumbers &n, uint32_t offset) {
  auto it = n.index.find(offset);
  if (it == n.index.end()) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "symbol offset without a symbol");
  return it->second;
}

// The pointer at offset 8 is a name while the reference is unresolved and a system-variable record
// afterwards, so the flag must come from the same instruction. The flag's own position differs:
// byte 1 in the plain forms, byte 2 in the indexed ones.
const JIX_IDENT *sysvar_name(const UCHAR *p, bool unresolved) {
  void *ref = rdptr(p + 8);
  if (unresolved) return static_cast<const JIX_IDENT *>(ref);
  return ref ? static_cast<const JIX_SYSVAR *>(ref)->name : nullptr;
}

void put_modes(PortableStream &io, UCHAR count, uint32_t bits) {
  put_byte(io, count);
  io.put_long(static_cast<int32_t>(bits));
}

// Writes the type first, since the reader needs it to know which value element follows. The
// variable is copied out from 8 bytes into the instruction.
void write_const(PortableStream &io, const UCHAR *p) {
  JIX_VARIABLE v;
  std::memcpy(&v, p + 8, sizeof v);
  put_byte(io, v.type);
  put_byte(io, v.flags);
  switch (v.type) {
    case JIX_TYP_BYTE: put_byte(io, v.value.c); break;
    case JIX_TYP_INT: put_short(io, v.value.i); break;
    case JIX_TYP_LONG: io.put_long(v.value.l); break;
    case JIX_TYP_FLOAT: io.put_float(v.value.f); break;
    case JIX_TYP_DOUBLE: io.put_double(v.value.d); break;
    case JIX_TYP_STRING:
      // The length goes first and the text follows only when it is above 0, so an empty string
      // takes a single element; read_const tests the length the same way.
      io.put_long(v.value.str.slen);
      if (v.value.str.slen > 0) io.put_text(v.value.str.s);
      break;
    case JIX_TYP_UINT: put_ushort(io, v.value.ui); break;
    // The bits are kept through the signed element: 4294967295 is written as -1 and cast back on
    // reading.
    case JIX_TYP_ULONG: io.put_long(static_cast<int32_t>(v.value.ul)); break;
    case JIX_TYP_LONG64: io.put_hyper(v.value.l64); break;
    case JIX_TYP_ULONG64: io.put_hyper(static_cast<JIX_LONG64>(v.value.ul64)); break;
    default: JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "IN_PCONST");
  }
}

// Puts the map length, flags, argument count, routine name and map bytes, in the order read_call
// takes them. Pointers have no meaning in another session, so the callee is reduced to its name.
void write_call(PortableStream &io, const UCHAR *p) {
  uint16_t m = rd16(p + 10);
  uint32_t flags = static_cast<uint32_t>(rd32(p + 4)) & 0x7F;
  put_short(io, static_cast<int16_t>(m));
  put_short(io, static_cast<int16_t>(flags));
  put_ushort(io, rd16(p + 8));
  void *ref = rdptr(p + 16);
  const char *name = "";
  if (ref) {
    // The flags tell what the pointer at offset 16 points to. Method and dynamic calls are tested
    // first because they hold an identifier whatever the other flags say; read_call makes the same
    // choice first.
    if (flags & (kCallMethod | kCallDynamic))
      name = static_cast<const JIX_IDENT *>(ref)->name;
    else if (flags & kCallBuiltin)
      name = static_cast<const JIX_SYSFUN_DEF2 *>(ref)->name;
    else if (flags & kCallResolved)
      name = static_cast<const PROBLK *>(ref)->name->name;
    else
      name = static_cast<const JIX_IDENT *>(ref)->name;
  }
  io.put_text(name);
  for (int i = 0; i < m; ++i) put_byte(io, p[24 + i]);
}

// For a named structure the first entry is the class itself; the others are tag names, with "."
// standing for an INHERITS item. The marker must be compared before the cast, as kStructInherits
// is no identifier.
void write_struct(PortableStream &io, const UCHAR *p) {
  uint16_t m = rd16(p + 2);
  bool named = p[1] != 0;
  put_short(io, static_cast<int16_t>(m));
  put_byte(io, p[1]);
  put_short(io, static_cast<int16_t>(rd16(p + 4)));
  put_ident(io, static_cast<const JIX_IDENT *>(rdptr(p + 8)));
  for (int i = 0; i < m; ++i) {
    void *entry = rdptr(p + 16 + 8 * i);
    if (i == 0 && named)
      put_ident(io, static_cast<const JIX_IDENT *>(entry));
    else if (entry == kStructInherits)
      io.put_text(".");
    else
      io.put_text(static_cast<const JIX_IDENT *>(entry)->name);
  }
  if (named && m > 0) {
    // The class descriptor: the class and its superclasses.
    auto *cls = static_cast<JIX_IDENT *>(rdptr(p + 16));
    // The superclass names aren't in the instruction: they come from the class record, so that the
    // reader can define the class without compiling its definition.
    std::vector<JIX_IDENT *> supers = obj_superclass_names(cls);
    put_ident(io, cls);
    io.put_long(static_cast<int32_t>(supers.size()));
    for (JIX_IDENT *s : supers) put_ident(io, s);
  }
}

// The order and type of the elements put here are the file format, and read_operands must take
// them in the same order. A change to one needs the same change in the other, with a version test
// for older files.
void write_operands(PortableStream &io, PROBLK *r, int32_t at, const SymbolNumbers &syms,
                    const std::vector<int32_t> &labels) {
  const UCHAR *p = code_at(r, at);
  const UCHAR op = p[0];
  auto label_of = [&](int32_t target) {
    // The search finds an exact match because make_jmp_tbl collected the targets of the same code.
    // With labels {40, 96, 200}, target 96 has index 1 and so label number 2.
    auto it = std::lower_bound(labels.begin(), labels.end(), target);
    return static_cast<int32_t>(it - labels.begin()) + 1;
  };
  switch (op) {
    // Both widths write a slot number: byte offset 72 is written as 3.
    case OP_LVAR32:
    case OP_LVARX32: io.put_long(rd32(p + 4) / kSym); break;
    case OP_LVAR16:
    case OP_LVARX16: io.put_long(rd16(p + 2) / kSym); break;
    case OP_CVAR32: io.put_long(symbol_index(syms, static_cast<uint32_t>(rd32(p + 4)))); break;
    case OP_CVAR16: io.put_long(symbol_index(syms, rd16(p + 2))); break;
    case OP_PARAM:
    case OP_STOP: put_ushort(io, rd16(p + 2)); break;
    case OP_SYSV:
    case OP_SYSVSTORE:
    case OP_SYSVREFBASE: put_ident(io, sysvar_name(p, p[1] != 0)); break;
    case OP_INDEX:
    case OP_INDEXSTORE:
    case OP_INDEXREFBASE:
    case OP_INDEXINC:
    case OP_INDEXDEC:
    case OP_INDEXREF:
      put_byte(io, p[1]);
      put_modes(io, p[2], static_cast<uint32_t>(rd32(p + 4)));
      break;
    case OP_SYSVINDEX:
    case OP_SYSVINDEXSTORE:
    case OP_SYSVINDEXREFBASE:
    case OP_SYSVINDEXREF:
      put_byte(io, p[1]);
      put_modes(io, p[3], static_cast<uint32_t>(rd32(p + 4)));
      put_ident(io, sysvar_name(p, p[2] != 0));
      break;
    case OP_CONST: write_const(io, p); break;
    case OP_ROT:
    case OP_POSTCOPY:
    case OP_CONCAT:
    case OP_RANGE:
    case OP_DUP:
      put_byte(io, p[1]);
      put_ushort(io, rd16(p + 2));
      break;
    case OP_LINE:
    case OP_SRCLINE:
    case OP_LINEBRK:
    // Only the 16-bit line is written; the path and link of a source marker stay behind.
    case OP_SRCLINEBRK: put_short(io, static_cast<int16_t>(rd16(p + 2))); break;
    case OP_CALL: write_call(io, p); break;
    case OP_REFFETCH:
    case OP_REFSTORE:
    case OP_REFINC:
    case OP_REFDEC: put_byte(io, p[1]); break;
    case OP_TAG: put_ident(io, static_cast<const JIX_IDENT *>(rdptr(p + 8))); break;
    case OP_TAGINDEX:
      put_modes(io, p[1], static_cast<uint32_t>(rd32(p + 4)));
      put_ident(io, static_cast<const JIX_IDENT *>(rdptr(p + 16)));
      break;
    case OP_STRUCT: write_struct(io, p); break;
    case OP_EXECUTEN: put_ushort(io, rd16(p + 2)); break;
    // The range test relies on the opcodes from OP_ADD to OP_GT being consecutive. An opcode
    // matched by none of these tests has no operands in the portable form, and the reader's
    // default case must agree.
    default:
      if (op >= OP_ADD && op <= OP_GT)
        put_byte(io, p[1]);
      else if (op == OP_MATMUL || op == OP_MATMUL2)
        put_byte(io, p[1]);
      else if (is_jump(op))
        io.put_long(label_of(jump_target(op, at, rd32(p + 4))));
      break;
  }
}

// ---- Reading ---------------------------------------------------------------------

// The labels of a record being read: bound offsets, or chains of the
// instructions waiting for them (through their operands, -1 ending).
class Labels {
 public:
  // Slot 0 stays unused so that label numbers index the vectors directly. An unbound label with -1
  // has no jump waiting for it.
  explicit Labels(int32_t n) : pos_(static_cast<size_t>(n) + 1, -1), bound_(static_cast<size_t>(n) + 1, 0) {}
  int32_t count() const { return static_cast<int32_t>(pos_.size()) - 1; }
  int32_t next() const { return next_; }

  // Binds the next label to offset at and resolves its waiting jumps.
  void bind(PROBLK *r, int32_t at, PortableStream &io) {
    // More label marks than the record announced are refused before the vectors are indexed.
    if (next_ > count()) io.bad();
    const auto l = static_cast<size_t>(next_++);
    // The link must be read before the operand is overwritten. If jumps at 40 and 96 wait for one
    // label, its position holds 96, the operand at 96 holds 40 and the one at 40 holds -1; binding
    // at 200 turns the operands into 104 and 160.
    for (int32_t w = pos_[l]; w != -1;) {
      UCHAR *insn = code_at(r, w);
      if (!is_jump(insn[0])) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "invalid jump table op code");
      int32_t following = rd32(insn + 4);
      wr32(insn + 4, jump_operand(insn[0], w, at));
      w = following;
    }
    // From here on the entry holds the label's code offset and no longer the head of a chain,
    // which is what bound_ records.
    pos_[l] = at;
    bound_[l] = 1;
  }
  // Sets the operand of the jump at at to label l, or makes it wait.
  void use(PROBLK *r, int32_t at, int32_t l, PortableStream &io) {
    if (l < 1 || l > count()) io.bad();
    UCHAR *insn = code_at(r, at);
    const auto i = static_cast<size_t>(l);
    // A bound label lies at or before the jump, so its displacement is known at once. Otherwise
    // the jump becomes the new head of the label's chain and its operand keeps the old head.
    if (bound_[i]) {
      wr32(insn + 4, jump_operand(insn[0], at, pos_[i]));
    } else {
      wr32(insn + 4, pos_[i]);
      pos_[i] = at;
      ++waiting_;
    }
  }
  // Every label that a jump used must be bound by the end.
  bool complete() const {
    // A label that was announced but neither bound nor used is let through, as no operand depends
    // on it.
    for (size_t i = 1; i < pos_.size(); ++i)
      if (!bound_[i] && pos_[i] != -1) return false;
    return true;
  }

 private:
  std::vector<int32_t> pos_;
  std::vector<char> bound_;
  int32_t next_ = 1;
  int32_t waiting_ = 0;
};

// The routine record being rebuilt; freed unless installed.
struct Building {
  PROBLK *r = nullptr;
  // The emission state is global. It is copied here, before codegen_begin overwrites it, and the
  // destructor puts it back before freeing the record, so codegen() doesn't go on pointing at a
  // freed routine.
  CodeGenState saved = codegen();
  ~Building() {
    codegen() = saved;
    if (r) JIX_ProblkFree(r);
  }
};

// Symbol i of the routine lies at data offset k8 + kSym * i, which is why the reader can turn
// numbers into offsets without a table.
struct ReadContext {
  PortableStream &io;
  PROBLK *r;
  int32_t version;
  int32_t k8;  // 8 x keyword slots
  int32_t n_symbols;
  int32_t code_limit;  // the code may not grow beyond this
};

// Up to version 6 a mode took 2 bits and only the low 16 bits count; later files hold the 3-bit
// form already. The count of at most 8 keeps the modes within 24 bits.
uint32_t get_modes(ReadContext &c, UCHAR count) {
  auto bits = static_cast<uint32_t>(c.io.get_long());
  if (count > 8) c.io.bad();
  return c.version <= 6 ? spread_modes(bits & 0xFFFF, count) : bits;
}

// Numbers run from 1 to n_symbols. With 2 keyword slots k8 is 16, so symbol 1 is at offset 40.
JIX_SYMBOL *symbol_at(ReadContext &c, int32_t index) {
  if (index < 1 || index > c.n_symbols) c.io.bad();
  return routine_symbol(c.r, static_cast<uint32_t>(c.k8 + kSym * index));
}

void read_const(ReadContext &c, std::vector<UCHAR> &insn) {
  // Zeroed first, so an empty string, for which no text is read, keeps an all-zero descriptor, and
  // the bytes a short value doesn't use are defined.
  JIX_VARIABLE v{};
  v.type = get_byte(c.io);
  get_byte(c.io);  // the flags: a constant is a read-only scalar
  v.flags = JIX_VAR_READONLY;
  switch (v.type) {
    case JIX_TYP_BYTE: v.value.c = get_byte(c.io); break;
    case JIX_TYP_INT: v.value.i = static_cast<JIX_INT>(c.io.get_long()); break;
    case JIX_TYP_LONG: v.value.l = c.io.get_long(); break;
    case JIX_TYP_FLOAT: v.value.f = c.io.get_float(); break;
    case JIX_TYP_DOUBLE: v.value.d = c.io.get_double(); break;
    case JIX_TYP_STRING: {
      int32_t len = c.io.get_long();
      if (len < 0) c.io.bad();
      if (len > 0) {
        std::string text = c.io.get_text(kConstTextLimit);
        // The string is interned because the descriptor copied into the code refers to text that
        // has to outlive this function. Its length is taken from the text as read; the recorded
        // length only tells empty from non-empty.
        JIX_STRING *s = JIX_StrConstIntern(text.c_str(), static_cast<int32_t>(text.size()), 0, MSG_LONGJMP, nullptr);
        v.value.str = *s;
      }
      break;
    }
    case JIX_TYP_UINT: v.value.ui = get_ushort(c.io); break;
    case JIX_TYP_ULONG: v.value.ul = static_cast<JIX_ULONG>(c.io.get_long()); break;
    case JIX_TYP_LONG64: v.value.l64 = c.io.get_hyper(); break;
    case JIX_TYP_ULONG64: v.value.ul64 = static_cast<JIX_ULONG64>(c.io.get_hyper()); break;
    default: JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "IN_PCONST");
  }
  // The value must start 8 bytes in, where the operand of a CONSTREF leads.
  std::memcpy(insn.data() + 8, &v, sizeof v);
}

// Reads a call's operands; the instruction grows by its keyword map.
void read_call(ReadContext &c, std::vector<UCHAR> &insn) {
  uint16_t m = get_ushort(c.io);
  uint32_t flags = static_cast<uint32_t>(c.io.get_long()) & 0x7F;
  uint16_t n = get_ushort(c.io);
  std::string name = c.io.get_text(kIdentLimit);
  // Keeps the whole instruction, head and map, within 65535 bytes: the longest map allowed is
  // 65511.
  if (m > 0xFFFF - 24) c.io.bad();
  insn.assign(24 + static_cast<size_t>(m), 0);
  insn[0] = OP_CALL;
  for (int i = 0; i < m; ++i) insn[24 + static_cast<size_t>(i)] = get_byte(c.io);
  // The map: an argument index for each argument, then as many names.
  if (m > 0) {
    // Argument indexes take one byte up to 255 arguments and two beyond. With 3 arguments the map
    // needs at least 3 index bytes and 3 terminators; with 300 it needs 600 bytes of indexes
    // before the names.
    const int width = n <= 255 ? 1 : 2;
    if (static_cast<int>(m) < width * n) c.io.bad();
    for (int j = 0; j < n; ++j) {
      int index = width == 1 ? insn[24 + static_cast<size_t>(j)] : rd16(&insn[24 + 2 * static_cast<size_t>(j)]);
      if (index >= n) c.io.bad();
    }
    int ends = 0;
    // Counts the zero bytes after the index table. With at least n of them, a walk over n
    // terminated names ends inside the map.
    for (size_t i = 24 + static_cast<size_t>(width) * n; i < insn.size(); ++i) ends += insn[i] == 0;
    if (ends < n) c.io.bad();
  }
  if (name.empty()) c.io.bad();
  JIX_IDENT *id = JIX_IdentHash(name.c_str(), 0, 0, MSG_LONGJMP, nullptr);
  const void *ref;
  // The target of a method or dynamic call is left as a name. This test precedes the built-in
  // lookup, so a method that shares its name with a built-in routine isn't bound to that routine.
  if (flags & (kCallMethod | kCallDynamic)) {
    ref = id;
  } else if (JIX_SYSFUN_DEF2 *b = sysrtn_lookup((flags & kCallFunction) != 0, name.c_str())) {
    // Whether the callee is built in is decided by this session's table and not by the file's
    // flag. The other branch likewise clears the flag when the lookup finds nothing.
    flags |= kCallBuiltin;
    ref = b;
  } else {
    // A user routine, found or created empty (the interpreter compiles or
    // restores it on its first call).
    flags = (flags & ~kCallBuiltin) | kCallResolved;
    ref = JIX_RoutineGetOrCreate(id, (flags & kCallFunction) ? user_functions() : user_procedures());
  }
  // Stored after the branches above, since they change the flags to match the kind of pointer
  // stored at offset 16.
  std::memcpy(&insn[4], &flags, 4);
  wr16(&insn[8], n);
  wr16(&insn[10], m);
  wrptr(&insn[16], ref);
}

void read_struct(ReadContext &c, std::vector<UCHAR> &insn) {
  uint16_t m = get_ushort(c.io);
  UCHAR named = get_byte(c.io);
  uint16_t values = get_ushort(c.io);
  JIX_IDENT *name = get_ident(c.io);
  // More values than entries are accepted only when there are no entries at all.
  if (values > m && m > 0) c.io.bad();
  insn.assign(16 + 8 * static_cast<size_t>(m), 0);
  insn[0] = OP_STRUCT;
  insn[1] = named ? 1 : 0;
  wr16(&insn[2], m);
  wr16(&insn[4], values);
  wrptr(&insn[8], name);
  for (int i = 0; i < m; ++i) {
    const void *entry;
    if (i == 0 && named) {
      entry = get_named(c.io);
    } else {
      std::string t = c.io.get_text(kIdentLimit);
      if (t.empty()) c.io.bad();
      // Identifiers are hashed anew because the pointers belong to this session. A text starting
      // with a dot becomes the INHERITS marker and must not be hashed.
      entry = t[0] == '.' ? kStructInherits : JIX_IdentHash(t.c_str(), 0, 0, MSG_LONGJMP, nullptr);
    }
    wrptr(&insn[16 + 8 * static_cast<size_t>(i)], entry);
  }
  if (named && m > 0) {
    // The class name comes a second time, as the head of its descriptor. The superclasses follow
    // in the order in which the class record is to keep them.
    JIX_IDENT *cls = get_named(c.io);
    int32_t n_supers = c.io.get_long();
    if (n_supers < 0 || n_supers > 1000) c.io.bad();
    std::vector<JIX_IDENT *> supers(static_cast<size_t>(n_supers));
    for (auto &s : supers) s = get_named(c.io);
    // As compiling the routine would: the class record keeps the superclasses.
    JIX_ObjInsertDef(cls, n_supers, supers.data(), 1, MSG_RET);
  }
}

// Reads one instruction's operands into insn (already sized to the opcode's
// length, opcode in byte 0); a jump's label number goes to label.
void read_operands(ReadContext &c, std::vector<UCHAR> &insn, int32_t &label) {
  PortableStream &io = c.io;
  // read_call and read_struct resize insn and may move its storage, so p must not be used after
  // calling them.
  UCHAR *p = insn.data();
  const UCHAR op = p[0];
  // Files up to version 7 lack the first operand byte of several opcodes. Nothing may be read for
  // it then, or later elements would shift; a fixed value stands in, 1 for the index, fetch, store
  // and POSTCOPY forms and 0 for ROT and the operators.
  const bool old7 = c.version <= 7;
  // Turns a slot number into a byte offset after checking it against the routine's variables: slot
  // 3 becomes 72, and slot n_vars is refused.
  auto slot = [&](int32_t v) {
    if (v < 0 || v >= c.r->n_vars) io.bad();
    return v * kSym;
  };
  // The opcode reaches its variable through the symbol's common block, so a symbol without a block
  // is refused here. The result is the symbol's offset in the data segment, not a slot offset.
  auto common_symbol = [&](int32_t index) {
    JIX_SYMBOL *s = symbol_at(c, index);
    if (!s->common) io.bad();
    return c.k8 + kSym * index;
  };
  switch (op) {
    case OP_LVAR32:
    case OP_LVARX32: wr32(p + 4, slot(io.get_long())); break;
    case OP_LVAR16:
    case OP_LVARX16: {
      int32_t v = slot(io.get_long());
      // The short form has 16 bits for the offset: slot 2730 gives 65520 and fits, slot 2731 gives
      // 65544 and doesn't.
      if (v > 0xFFFF) io.bad();
      wr16(p + 2, static_cast<uint16_t>(v));
      break;
    }
    case OP_CVAR32: wr32(p + 4, common_symbol(io.get_long())); break;
    case OP_CVAR16: {
      int32_t v = common_symbol(io.get_long());
      if (v > 0xFFFF) io.bad();
      wr16(p + 2, static_cast<uint16_t>(v));
      break;
    }
    case OP_PARAM:
    case OP_STOP: wr16(p + 2, get_ushort(io)); break;
    case OP_SYSV:
    case OP_SYSVSTORE:
    case OP_SYSVREFBASE:
      // Resolved on first execution.
      p[1] = 1;
      wrptr(p + 8, get_named(io));
      break;
    case OP_INDEX:
    case OP_INDEXSTORE:
    case OP_INDEXREFBASE:
    case OP_INDEXINC:
    case OP_INDEXDEC:
    case OP_INDEXREF: {
      p[1] = old7 ? 1 : get_byte(io);
      p[2] = get_byte(io);
      wr32(p + 4, static_cast<int32_t>(get_modes(c, p[2])));
      break;
    }
    case OP_SYSVINDEX:
    case OP_SYSVINDEXSTORE:
    case OP_SYSVINDEXREFBASE:
    case OP_SYSVINDEXREF:
      p[1] = old7 ? 1 : get_byte(io);
      p[3] = get_byte(io);
      wr32(p + 4, static_cast<int32_t>(get_modes(c, p[3])));
      // Marked unresolved, because the record holds a name and not this session's system-variable
      // record. sysvar_name reads the pointer according to this byte.
      p[2] = 1;
      wrptr(p + 8, get_named(io));
      break;
    case OP_CONST: read_const(c, insn); break;
    case OP_ROT:
      p[1] = old7 ? 0 : get_byte(io);
      wr16(p + 2, get_ushort(io));
      break;
    case OP_POSTCOPY:
      p[1] = old7 ? 1 : get_byte(io);
      wr16(p + 2, get_ushort(io));
      break;
    case OP_CONCAT:
    case OP_RANGE:
    case OP_DUP:
      p[1] = get_byte(io);
      wr16(p + 2, get_ushort(io));
      break;
    case OP_LINE:
      p[1] = 0;
      wr16(p + 2, get_ushort(io));
      break;
    case OP_CALL: read_call(c, insn); break;
    case OP_REFFETCH:
    case OP_REFSTORE: p[1] = old7 ? 1 : get_byte(io); break;
    case OP_REFINC:
    case OP_REFDEC: p[1] = get_byte(io); break;
    // A tag given by index has no name: it is written as the empty name.
    case OP_TAG: wrptr(p + 8, get_ident(io)); break;
    case OP_TAGINDEX:
      p[1] = get_byte(io);
      wr32(p + 4, static_cast<int32_t>(get_modes(c, p[1])));
      wrptr(p + 16, get_ident(io));
      break;
    case OP_STRUCT: read_struct(c, insn); break;
    // The count was added after version 8; older files get 2 and nothing is read.
    case OP_EXECUTEN: wr16(p + 2, c.version <= 8 ? 2 : get_ushort(io)); break;
    // A jump's operand stays zero here. Its label number goes back to routine_read, which can only
    // link the jump once the instruction has its place in the code.
    default:
      if ((op >= OP_ADD && op <= OP_GT) || op == OP_MATMUL || op == OP_MATMUL2)
        p[1] = old7 ? 0 : get_byte(io);
      else if (is_jump(op))
        label = io.get_long();
      break;
  }
}

// After the code is complete: every CONSTREF leads into a CONST, every jump
// target lies inside the code.
void check_targets(ReadContext &c) {
  PROBLK *r = c.r;
  for (int32_t at = 0; at < r->code_len;) {
    const UCHAR *p = code_at(r, at);
    if (p[0] == OP_END) break;
    if (is_jump(p[0])) {
      // The range test must come before the CONSTREF test, which reads the opcode at the target.
      // Without the latter, a CONSTREF could take the bytes of another instruction as a variable.
      int32_t t = jump_target(p[0], at, rd32(p + 4));
      if (t < 0 || t >= r->code_len) c.io.bad();
      if (p[0] == OP_CONSTREF && *code_at(r, t) != OP_CONST) c.io.bad();
    }
    at = next_instruction_offset(r, at);
    if (at <= 0) c.io.bad();
  }
}

}  // namespace

// Follows the callers from the current frame outwards, so a routine counts as active even when it
// is waiting for one it called.
bool JIX_RoutineIsActive(PROBLK *routine) {
  for (JIX_FRAME *f = JIX_CurrentFrame(); f; f = f->caller)
    if (f->routine == routine) return true;
  return false;
}

// Routines without code give an empty table. Otherwise the walk has to reach OP_END inside the
// code, and a target outside it is an internal error.
std::vector<int32_t> make_jmp_tbl(PROBLK *r) {
  std::vector<int32_t> labels;
  for (int32_t at = 0; r->code_len > 0;) {
    const UCHAR *p = code_at(r, at);
    if (p[0] == OP_END) break;
    if (is_jump(p[0])) {
      int32_t t = jump_target(p[0], at, rd32(p + 4));
      if (t < 0 || t >= r->code_len) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "make_jmp_tbl");
      labels.push_back(t);
    }
    at = next_instruction_offset(r, at);
    if (at <= 0 || at >= r->code_len) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "make_jmp_tbl");
  }
  // Sorted order is needed by the binary search in write_operands and by the marking of labels in
  // routine_write. Jumps to one place share a label: targets 200, 40, 200 give {40, 200}.
  std::sort(labels.begin(), labels.end());
  labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
  return labels;
}

// The elements up to stack_depth are taken back by routine_read_header, the rest by routine_read.
// Blocks precede symbols, and symbols precede code, because the later parts refer to the earlier
// ones by number.
void routine_write(PROBLK *r, PortableStream &io) {
  put_ident(io, r->name);
  io.put_long(r->code_len);
  io.put_long(r->n_vars);
  io.put_long(r->n_params);
  io.put_long(static_cast<int32_t>(r->flags));
  put_short(io, r->n_loops);
  io.put_long(r->stack_depth);

  SymbolNumbers syms = number_symbols(r);
  const int32_t k8 = r->n_params * 8;
  io.put_long(static_cast<int32_t>(syms.blocks.size()));
  io.put_long(static_cast<int32_t>(syms.offsets.size()));
  io.put_long(r->sym_head ? symbol_index(syms, r->sym_head) : -1);
  // The keyword table is found by counting back from the end of the data segment; a positional
  // parameter without a keyword is written as an empty name.
  auto **keywords = reinterpret_cast<JIX_IDENT **>(r->data_end - k8);
  for (int i = 0; i < r->n_params; ++i) put_ident(io, keywords[i]);
  for (JIX_COMMON_BLOCK *b : syms.blocks) {
    put_ident(io, b->name);
    io.put_long(b->n_vars);
  }
  for (uint32_t off : syms.offsets) {
    const JIX_SYMBOL *s = routine_symbol(r, off);
    put_ident(io, s->name);
    // Block numbers start at 1, which leaves 0 for a variable that belongs to no block.
    io.put_long(s->common ? syms.block_number.at(s->common) : 0);
    io.put_long(s->next ? symbol_index(syms, s->next) : -1);
    io.put_long(s->slot == JIX_SYMBOL_NO_SLOT ? -1 : static_cast<int32_t>(s->slot / kSym));
  }

  std::vector<int32_t> labels = make_jmp_tbl(r);
  io.put_long(static_cast<int32_t>(labels.size()));
  size_t next_label = 0;
  for (int32_t at = 0;;) {
    const UCHAR op = *code_at(r, at);
    // A target on a dropped no-op moves to the next instruction kept: with a label at 48 and the
    // next written instruction at 52, the mark goes before the one at 52. Running on has the same
    // effect.
    if (!is_dropped(op)) {
      for (; next_label < labels.size() && labels[next_label] <= at; ++next_label) put_byte(io, 0);
      // Zero can mark a label because opcode 0 is the invalid one.
      put_byte(io, is_marker_form(op) ? static_cast<UCHAR>(OP_LINE) : op);
      // The test comes after the marks, so jumps to the end of the code keep their labels.
      if (op == OP_END) break;
      write_operands(io, r, at, syms, labels);
    }
    at = next_instruction_offset(r, at);
    if (at <= 0 || at >= r->code_len) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "make_jmp_tbl");
  }
  // A label left over would lie beyond OP_END, and the jumps to it would have nowhere to lead on
  // reading.
  if (next_label != labels.size()) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "make_jmp_tbl");
}

// Takes the elements without checking the sizes; routine_read does that before it allocates.
RoutineHeader routine_read_header(PortableStream &io) {
  RoutineHeader h;
  h.name = get_named(io);
  // A routine's name, or a method's: CLASS::NAME.
  const std::string_view name = h.name->name;
  const size_t colons = name.find("::");
  if (colons == std::string_view::npos
          ? !ident_is_name(name)
          : !ident_is_name(name.substr(0, colons)) || !ident_is_name(name.substr(colons + 2)))
    io.bad();
  h.code_len = io.get_long();
  h.n_vars = io.get_long();
  h.n_keywords = io.get_long();
  h.flags = static_cast<uint32_t>(io.get_long());
  h.n_loops = static_cast<int16_t>(io.get_long());
  h.stack_depth = io.get_long();
  return h;
}

PROBLK *routine_read(const RoutineHeader &h, PortableStream &io, const RoutineReadOptions &options) {
  const int32_t version = options.version;
  if (version < 6) JIX_Message(JIX_M_SR_PRO_BADVER_NAME, MSG_LONGJMP, h.name->name);
  if (version > 12) JIX_Message(JIX_M_SR_PRO_BADVER_BACKTOTHEFUTURE, MSG_LONGJMP, h.name->name);
  const bool function = h.flags & JIX_PROBLK_F_FUNCTION;
  JIX_RBTREE *tree = function ? user_functions() : user_procedures();
  // Checked before anything is built, because replacing a routine that still has a frame would
  // take the code from under it.
  if (auto *old = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(tree, h.name)); old && JIX_RoutineIsActive(old))
    JIX_Message(JIX_M_SR_PRO_ACTIVE, MSG_LONGJMP, h.name->name);

  // Sizes the record can describe: every keyword, block and symbol takes at
  // least 4 bytes of the file, and code grows at most 16 times its bytes.
  const int64_t budget = std::max<int64_t>(options.budget, 64);
  if (h.code_len < 1 || h.code_len > 16 * budget || h.n_keywords < 0 || h.n_keywords > budget / 4 ||
      h.n_vars < h.n_keywords || h.n_vars > 16 * budget || h.stack_depth < 0 || h.stack_depth > 16 * budget)
    io.bad();
  const int32_t n_blocks = io.get_long();
  const int32_t n_symbols = io.get_long();
  const int32_t first = io.get_long();
  // Symbol numbers start at 1 and -1 means an empty list, so 0 is invalid. Without symbols only -1
  // passes.
  if (n_blocks < 0 || n_blocks > budget / 4 || n_symbols < 0 || n_symbols > budget / 16 || first < -1 ||
      first > n_symbols || (first == 0))
    io.bad();

  Building b;
  b.r = JIX_ProblkAlloc();
  PROBLK *r = b.r;
  const int32_t k8 = h.n_keywords * 8;
  // A code length of 100 rounds up to 104 and gives 3 * 104 + 64 = 376 bytes. Re-emitted code can
  // be longer than recorded, for instance through the 16-byte source marker. The sum is made in 64
  // bits so that the test below sees the true value.
  const int64_t code_room = 3 * ((static_cast<int64_t>(h.code_len) + 7) / 8 * 8) + 64;
  const int64_t data_room = static_cast<int64_t>(k8) + kSym * static_cast<int64_t>(n_symbols) + 288;
  if (code_room > INT32_MAX || data_room > INT32_MAX) io.bad();
  JIX_RoutineSegmentsResize(r, static_cast<int32_t>(code_room), static_cast<int32_t>(data_room),
                            "restoring procedure", MSG_LONGJMP, nullptr);
  std::memset(r->data_end - data_room, 0, static_cast<size_t>(data_room));
  r->name = h.name;
  // The file can't decide who owns the segments or whether a compilation is running: both flags
  // are cleared, and ownership is set because the segments were made just above.
  r->flags = (h.flags & ~(JIX_PROBLK_F_OWN_SEGMENTS | JIX_PROBLK_F_COMPILING)) | JIX_PROBLK_F_OWN_SEGMENTS;
  r->n_vars = h.n_vars;
  r->n_params = h.n_keywords;
  r->data_len = k8 + kSym * n_symbols;
  r->newest_srcline = -1;
  // The recorded length served to size the segment; the real one grows again from 0 as
  // JIX_CodeEmit appends.
  r->code_len = 0;

  auto **keywords = reinterpret_cast<JIX_IDENT **>(r->data_end - k8);
  // The flag of keyword parameters follows the table read, whatever the
  // file's flags say: the usual call trusts it.
  for (int i = 0; i < h.n_keywords; ++i)
    if ((keywords[i] = get_ident(io))) r->flags |= JIX_PROBLK_F_KEYWORDS;
  std::vector<JIX_COMMON_BLOCK *> blocks(static_cast<size_t>(n_blocks));
  for (auto &blk : blocks) {
    JIX_IDENT *name = get_named(io);
    int32_t count = io.get_long();
    if (count < 1 || count > budget) io.bad();
    blk = JIX_CommonBlockGet(name, count, 1);
    if (!blk) JIX_Message(JIX_M_SR_RABORT, MSG_LONGJMP);
  }
  for (int32_t i = 1; i <= n_symbols; ++i) {
    auto *s = routine_symbol(r, static_cast<uint32_t>(k8 + kSym * i));
    s->name = get_named(io);
    int32_t block = io.get_long();
    int32_t next = io.get_long();
    int32_t slot = io.get_long();
    if (block < 0 || block > n_blocks || next < -1 || next == 0 || next > n_symbols) io.bad();
    s->common = block ? blocks[static_cast<size_t>(block - 1)] : nullptr;
    // The next symbol may not have been read yet, which is harmless as only its offset is stored.
    // In memory 0 ends the list, where the file has -1.
    s->next = next == -1 ? 0 : static_cast<uint32_t>(k8 + kSym * next);
    // A common variable is checked against the block actually obtained and not against the count
    // in the file. Only a local symbol may be without a slot.
    const int32_t limit = s->common ? s->common->n_vars : h.n_vars;
    if (slot < -1 || slot >= limit || (slot == -1 && s->common)) io.bad();
    s->slot = slot == -1 ? JIX_SYMBOL_NO_SLOT : static_cast<uint32_t>(slot * kSym);
  }
  r->sym_head = first == -1 ? 0 : static_cast<uint32_t>(k8 + kSym * first);
  // Name lookups walk the list: it must end.
  {
    // With 3 symbols a proper list ends within 3 steps, so a fourth proves a cycle.
    int32_t steps = 0;
    for (uint32_t at = r->sym_head; at; at = routine_symbol(r, at)->next)
      if (++steps > n_symbols) io.bad();
  }

  const int32_t n_labels = io.get_long();
  if (n_labels < 0 || n_labels > budget / 4) io.bad();
  Labels labels(n_labels);

  ReadContext c{io, r, version, k8, n_symbols, static_cast<int32_t>(code_room) - 64};
  // Clears the marker state and starts booking stack deltas, from which the depth is taken after
  // the loop.
  codegen_begin(r);
  int32_t loops = 0;
  bool first_marker = true;
  std::vector<UCHAR> insn;
  for (;;) {
    // Label marks come before their instruction, but its offset is known only after padding, so
    // they are counted here and bound after the emission.
    int pending = 0;
    UCHAR op;
    while ((op = get_byte(io)) == 0)
      if (++pending > n_labels) io.bad();
    if (op >= kOpcodeCount || op == OP_NOPN) io.bad();
    // Relies on the marker opcodes from OP_SRCLINE to OP_SRCLINEBRK being consecutive; breakpoint
    // forms come back as plain markers.
    if (op >= OP_SRCLINE && op <= OP_SRCLINEBRK) op = OP_LINE;
    const OpcodeInfo &info = opcode_info(op);
    insn.assign(op == OP_END ? 1 : info.length, 0);
    insn[0] = op;
    int32_t label = 0;
    if (op != OP_END) read_operands(c, insn, label);
    // The routine's first marker names the file it came from.
    if (op == OP_LINE && first_marker && options.source_path) {
      // Saved first, because the next statement wipes the instruction.
      uint16_t line = rd16(&insn[2]);
      insn.assign(16, 0);
      insn[0] = OP_SRCLINE;
      wr16(&insn[2], line);
      wrptr(&insn[8], options.source_path);
    }
    // Tested before emitting, with 8 bytes allowed for the pad that JIX_CodeEmit may put in front.
    if (r->code_len + 8 + static_cast<int64_t>(insn.size()) > c.code_limit) io.bad();
    const int32_t at = JIX_CodeEmit(insn.data(), static_cast<int>(insn.size()), static_cast<int>(insn.size()), r);
    for (; pending > 0; --pending) labels.bind(r, at, io);
    if (op == OP_END) break;
    if (insn[0] == OP_SRCLINE) {
      // Source markers form a ring in which the newest leads to the first. This is the routine's
      // sole one, so it links to itself.
      wr32(code_at(r, at) + 4, at);
      r->newest_srcline = at;
    }
    // op is still OP_LINE when insn was turned into a source marker, so this ends the search in
    // both cases.
    if (op == OP_LINE) first_marker = false;
    // Must follow the emission and the binding: the operand is patched in the routine's code, and
    // a jump to itself finds its label already bound.
    if (is_jump(op)) labels.use(r, at, label, io);
    if (is_loop_entry(op)) {
      // Links the loops from newest to oldest. For loops at 40 and 120, the field at 120 holds 40,
      // the one at 40 holds -1, and loop_chain ends as 120.
      wr32(code_at(r, at) + 8, loops > 0 ? static_cast<int32_t>(r->loop_chain) : -1);
      r->loop_chain = static_cast<uint32_t>(at);
      ++loops;
    }
  }
  // The loops counted here replace the header's figure, and n_loops has 16 signed bits to hold
  // them.
  if (!labels.complete() || loops > INT16_MAX) io.bad();
  check_targets(c);
  // The deepest stack the code books, never less than the writer recorded.
  r->stack_depth = std::max(h.stack_depth, codegen().stack_max);
  r->n_loops = static_cast<int16_t>(loops);
  // Has to come after stack_max is read, since the restored state carries the depth of whatever
  // was being compiled before.
  codegen() = b.saved;

  io.whole();
  // Reached only after labels, targets and the loop count have passed, so a record refused above
  // isn't installed.
  PROBLK *installed = JIX_RoutineSave(r);
  return installed;
}

}  // namespace jix
