// Compiled code: the opcode table, alignment and padding, growth and the
// full statement buffer, line and source-file markers (also past 16-bit line
// numbers), walking, the call keyword map, stack accounting, jump chains,
// no-op filling and the disassembly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/codegen/code.hpp"
#include "compiler/interp/problk.hpp"
#include "jix_export.h"
#include "runtime/messages/error_state.hpp"
#include "runtime/messages/unwind.hpp"

using namespace jix;

namespace {

// MSG_LONGJMP asks for an unwind on failure, so the tests use the returned pointer without a null
// check.
JIX_IDENT *ident(const char *name) { return JIX_IdentHash(name, 0, 0, MSG_LONGJMP, nullptr); }
JIX_STRING *path(const char *text) {
  return JIX_StrConstIntern(text, static_cast<int32_t>(std::strlen(text)), 0, MSG_LONGJMP, nullptr);
}

// A compile-time routine with emission started on it.
struct Routine {
  PROBLK *r;
  // codegen() is one state shared by all emission, so two Routines alive at once would emit
  // through the same state. The constructor leaves statement_start alone: a test gets line markers
  // only if it sets that itself, and plain emission begins at code offset 0.
  Routine() : r(JIX_ProgramDefNew(0, MSG_LONGJMP, nullptr)) {
    main_program_init();
    codegen_begin(r);
    codegen().line = 1;
    codegen().source_path = path("/src/a.pro");
  }
  // Frees through r, so a test that points r->code at a local buffer puts code_block back before
  // the scope ends.
  ~Routine() { program_def_free(r); }
  UCHAR at(int32_t off) const { return r->code[off]; }
};

// Copies the bytes, so the read depends neither on the alignment of p nor on aliasing a UCHAR
// buffer as int32_t.
int32_t rd32(const UCHAR *p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

TEST(CodeTable, RowsMatchTheInstructionSet) {
  struct Row {
    UCHAR op;
    // A len of 0 means the table gives no fixed length, as for OP_CALL, whose size depends on its
    // keyword map. JIX_OP_COMPUTED as delta likewise says that the stack effect comes from the
    // operands.
    int align, len, delta;
  };
  const Row rows[] = {{OP_LVAR32, 4, 8, 1},
                      {OP_LVAR16, 2, 4, 1},
                      {OP_SYSV, 8, 16, 1},
                      {OP_STORE, 1, 1, -2},
                      {OP_CONST, 8, 32, 1},
                      {OP_ADD, 1, 2, -1},
                      {OP_GT, 1, 2, -1},
                      {OP_FOR, 8, 40, -2},
                      {OP_FORSTEP, 8, 56, -3},
                      {OP_END, 1, 0, 0},
                      {OP_NOP7, 1, 7, 0},
                      {OP_SRCLINE, 8, 16, 0},
                      {OP_FOREACHKEY, 8, 64, -3},
                      {OP_RANGE, 2, 4, JIX_OP_COMPUTED},
                      {OP_CALL, 8, 0, JIX_OP_COMPUTED}};
  for (const Row &row : rows) {
    const OpcodeInfo &info = opcode_info(row.op);
    EXPECT_EQ(info.align, row.align) << info.name;
    EXPECT_EQ(info.length, row.len) << info.name;
    EXPECT_EQ(info.delta, row.delta) << info.name;
  }
  // Pins one opcode number and one name far into the table, so that an inserted or missing row
  // shows up even if the rows above still agree.
  EXPECT_EQ(OP_RANGE, 0x66);
  EXPECT_STREQ(opcode_info(OP_MATMUL2).name, "OP_MATMUL2");
  const UCHAR rel[] = {OP_JUMP,       OP_JUMPF,       OP_JUMPFL,         OP_ANDTHEN, OP_ORELSE,      OP_CASETEST,
                       OP_ONIOERROR,  OP_FOR,         OP_FORSTEP,        OP_FORNEXT, OP_FORSTEPNEXT, OP_FOREACH,
                       OP_FOREACHKEY, OP_FOREACHNEXT, OP_FOREACHKEYNEXT, OP_CONSTREF};
  // The count and the membership loop work together: every listed opcode must have a relative
  // target, and the total must equal the 16 listed, so no other opcode can have one. Counting
  // begins at 1 because 0 is not an instruction.
  int count = 0;
  for (int op = 1; op < kOpcodeCount; ++op) count += opcode_has_rel_target(static_cast<UCHAR>(op));
  EXPECT_EQ(count, static_cast<int>(sizeof rel));
  for (UCHAR op : rel) EXPECT_TRUE(opcode_has_rel_target(op)) << opcode_info(op).name;
}

TEST(CodeEmit, PadsToTheOpcodesAlignmentWithOneNoop) {
  struct Case {
    int32_t length_before;
    UCHAR op;
    int32_t expect_at;
    // The no-op expected at length_before, or 0 when the offset is already aligned. From 13, an
    // 8-aligned opcode moves to 16, a gap of 3 filled by OP_NOP3. With alignments up to 8 the gap
    // is at most 7, so one no-op is enough.
    UCHAR pad_op;
  };
  const Case cases[] = {{13, OP_SYSV, 16, OP_NOP3},   {16, OP_SYSV, 16, 0}, {9, OP_LVAR32, 12, OP_NOP3},
                        {13, OP_LVAR16, 14, OP_NOP1}, {13, OP_POP, 13, 0},  {1, OP_CONST, 8, OP_NOP7}};
  for (const Case &c : cases) {
    Routine t;
    // OP_POP is one byte long with alignment 1, so the number of emissions is exactly the offset
    // reached.
    for (int i = 0; i < c.length_before; ++i) emit_op(t.r, OP_POP);
    int32_t at = Insn(c.op).emit(t.r);
    EXPECT_EQ(at, c.expect_at) << opcode_info(c.op).name << " after " << c.length_before;
    if (c.pad_op) {
      EXPECT_EQ(t.at(c.length_before), c.pad_op);
    }
    // The length after emission counts from the aligned offset, so padding is not part of the
    // instruction's own length.
    EXPECT_EQ(t.r->code_len, at + opcode_info(c.op).length);
  }
}

TEST(CodeEmit, RoutineSegmentDoublesAndKeepsCodeAndData) {
  Routine t;
  t.r->data_len = 48;
  // Data lies below data_end and is addressed backwards from it. The pattern shows later whether
  // growth moved these 48 bytes along with the end of the segment.
  std::memset(t.r->data_end - 48, 0xAB, 48);
  int32_t n = 0;
  while (t.r->code_len < kProgramDefBlock) {
    // Each instruction takes 4 bytes and carries its own index in bytes 2 and 3, so instruction i
    // can be checked at 4 * i + 2 after the move.
    emit_op_u16(t.r, OP_LVAR16, 0, static_cast<uint16_t>(n));
    ++n;
  }
  EXPECT_EQ(t.r->code_size, 2 * kProgramDefBlock);
  EXPECT_EQ(t.r->data_size, 0);
  EXPECT_TRUE(t.r->flags & JIX_PROBLK_F_OWN_SEGMENTS);
  EXPECT_EQ(t.r->code, t.r->code_block);
  // After growth code and data share one block, code from its start and data up to its end, which
  // is why data_size is 0 above.
  EXPECT_EQ(t.r->data_end, t.r->code_block + t.r->code_size);
  for (int i = 0; i < 48; ++i) ASSERT_EQ(t.r->data_end[-1 - i], 0xAB);
  for (int32_t i = 0; i < n; ++i) {
    uint16_t v;
    std::memcpy(&v, t.r->code + 4 * i + 2, 2);
    ASSERT_EQ(v, i);
  }
}

TEST(CodeEmit, FullStatementBufferRaisesCodeAreaFull) {
  Routine t;
  UCHAR buffer[16];
  t.r->saved_code_len = t.r->code_len;
  t.r->code = buffer;
  t.r->code_len = 0;
  // A nonzero stmt_capacity makes it the limit for emission into the buffer. The two 8-byte
  // OP_LVAR32 below fill the 16 bytes exactly, so even a one-byte OP_POP must fail.
  t.r->stmt_capacity = sizeof buffer;
  emit_op_u32(t.r, OP_LVAR32, 0);
  emit_op_u32(t.r, OP_LVAR32, 24);
  EXPECT_THROW(emit_op(t.r, OP_POP), MessageUnwind);
  EXPECT_EQ(error_state_code(), JIX_M_CODSECFUL);
  // The failed emission left the length as it was: nothing was written past the buffer.
  EXPECT_EQ(t.r->code_len, 16);
  // The buffer lives on this function's stack, so the routine gets its own block back before its
  // destructor runs.
  t.r->code = t.r->code_block;
  t.r->stmt_capacity = 0;
}

TEST(CodeMarkers, SourceFileMarkersFormACircularListAndLinesFollow) {
  Routine t;
  // Emits one statement of a single OP_POP. Setting statement_start is what asks for a marker in
  // front of it; the marker kind then follows from whether the file changed.
  auto statement = [&](int line, const char *file) {
    codegen().statement_start = true;
    codegen().line = line;
    codegen().source_path = path(file);
    emit_op(t.r, OP_POP);
  };
  statement(3, "/src/a.pro");  // SRCLINE at 0
  statement(3, "/src/a.pro");  // a second statement on the line: its own LINE
  statement(4, "/src/b.pro");  // another file: SRCLINE
  statement(5, "/src/b.pro");
  emit_op(t.r, OP_END);
  std::vector<MarkerLine> markers = code_marker_lines(t.r);
  ASSERT_EQ(markers.size(), 4u);
  EXPECT_EQ(t.at(markers[0].offset), OP_SRCLINE);
  EXPECT_EQ(t.at(markers[1].offset), OP_LINE);
  EXPECT_EQ(t.at(markers[2].offset), OP_SRCLINE);
  EXPECT_EQ(t.at(markers[3].offset), OP_LINE);
  EXPECT_EQ(markers[2].line, 4);
  int32_t first = markers[0].offset, second = markers[2].offset;
  // newest_srcline names the last source marker, and the link at byte 4 of that marker leads round
  // to the oldest. With two markers each links to the other, and the routine's source file is the
  // oldest one's, not the newest.
  EXPECT_EQ(t.r->newest_srcline, second);
  EXPECT_EQ(rd32(t.r->code + second + 4), first);
  EXPECT_EQ(rd32(t.r->code + first + 4), second);
  EXPECT_STREQ(JIX_RoutineSourceFile(t.r), "/src/a.pro");
}

TEST(CodeMarkers, NoSecondMarkerWithoutAnInstructionBetween) {
  Routine t;
  codegen().statement_start = true;
  emit_op(t.r, OP_POP);
  int32_t len = t.r->code_len;
  codegen().statement_start = true;
  // Pretends that a marker ended exactly at the current length. The statement start is then
  // already covered, and only the one byte of OP_POP is added.
  codegen().last_marker_end = t.r->code_len;  // the marker just ended here
  emit_op(t.r, OP_POP);
  EXPECT_EQ(t.r->code_len, len + 1);
}

TEST(CodeMarkers, MainProgramStartsWithLineZeroAndTerminalInputIsNamed) {
  main_program_init();
  PROBLK *m = JIX_MainProgram();
  // The main program is shared by the whole process, so it is reset before use and again at the
  // end, leaving no code for other tests.
  JIX_RoutineReset(m);
  codegen_begin(m);
  codegen().source_path = nullptr;
  codegen().line = 7;
  codegen().statement_start = true;
  emit_op(m, OP_POP);
  EXPECT_EQ(m->code[0], OP_LINE);
  EXPECT_EQ(code_marker_line16(m, 0), 0);
  EXPECT_EQ(m->code[8], OP_SRCLINE);
  EXPECT_EQ(code_marker_line16(m, 8), 7);
  EXPECT_STREQ(JIX_RoutineSourceFile(m), "<Command Input Line>");
  JIX_RoutineReset(m);
}

TEST(CodeMarkers, StatementBufferGetsLineZero) {
  Routine t;
  UCHAR buffer[64];
  t.r->code = buffer;
  t.r->stmt_capacity = sizeof buffer;
  codegen().line = 99;
  codegen().statement_start = true;
  emit_op(t.r, OP_POP);
  EXPECT_EQ(buffer[0], OP_LINE);
  EXPECT_EQ(code_marker_line16(t.r, 0), 0);
  t.r->code = t.r->code_block;
  t.r->stmt_capacity = 0;
}

// Files longer than 32767 lines: the stored 16 bits never read as negative
// and the walk recovers the full numbers, also past 65535, as long as
// consecutive markers lie less than 32768 lines apart.
TEST(CodeMarkers, LongFilesKeepTheirLineNumbers) {
  Routine t;
  // The values sit on both sides of the 15-bit and 16-bit limits. The widest step, from 1 to
  // 32767, is 32766 and so still below the 32768 the walk can bridge.
  const int32_t lines[] = {1, 32767, 32768, 40000, 65535, 65536, 70001, 100000};
  for (int32_t line : lines) {
    codegen().statement_start = true;
    codegen().line = line;
    emit_op(t.r, OP_POP);
  }
  emit_op(t.r, OP_END);
  std::vector<MarkerLine> markers = code_marker_lines(t.r);
  ASSERT_EQ(markers.size(), sizeof lines / sizeof lines[0]);
  for (size_t i = 0; i < markers.size(); ++i) EXPECT_EQ(markers[i].line, lines[i]);
  // 40000 is above 32767, so a signed 16-bit read would give -25536 here.
  EXPECT_EQ(code_marker_line16(t.r, markers[3].offset), 40000);
  EXPECT_NE(code_disassemble(t.r).find("line 40000"), std::string::npos);
  struct Unwrap {
    uint16_t stored;
    int32_t hint, expect;
  };
  // The result is the non-negative line nearest the hint with the same low 16 bits. Stored 4464
  // near 70000 gives 65536 + 4464 = 70000; stored 0 near 65530 gives 65536 rather than 0; stored
  // 65535 near 2 stays 65535, as -1 is no line.
  const Unwrap cases[] = {
      {100, 0, 100}, {4464, 70000, 70000}, {65535, 2, 65535}, {0, 65530, 65536}, {5, 65536 + 3, 65541}};
  for (const Unwrap &c : cases)
    EXPECT_EQ(code_line_unwrap(c.stored, c.hint), c.expect) << c.stored << " near " << c.hint;
}

TEST(CodeWalk, VisitsEveryInstructionOnceAndStopsAtEnd) {
  Routine t;
  std::vector<int32_t> starts;
  starts.push_back(emit_op(t.r, OP_POP));
  starts.push_back(emit_call(t.r, kCallResolved | kCallFunction, 2, t.r, {{1, "KW"}}));
  starts.push_back(emit_struct(t.r, false, nullptr, {ident("A"), ident("B"), ident("C")}, 3));
  starts.push_back(Insn(OP_NOPN).u8(1, 20).emit(t.r));
  starts.push_back(emit_op(t.r, OP_END));
  std::vector<int32_t> seen;
  int32_t at = 0;
  for (;;) {
    UCHAR op = t.at(at);
    // Padding no-ops are left out because the emit functions return the offset after the padding.
    // OP_NOPN is kept, since it was emitted on purpose and is in starts.
    if (op < OP_NOP1 || op > OP_NOP7) seen.push_back(at);
    int32_t next = next_instruction_offset(t.r, at);
    // Offset 0 can never follow another instruction, so it serves as the end of the walk.
    if (next == 0) break;
    at = next;
  }
  EXPECT_EQ(seen, starts);
  // A structure instruction has 16 fixed bytes and then 8 for each of its three tags.
  EXPECT_EQ(next_instruction_offset(t.r, starts[2]), starts[2] + 16 + 3 * 8);
}

TEST(CodeWalk, BadOpcodeIsAnInternalErrorAndYieldsZero) {
  Routine t;
  emit_op(t.r, OP_POP);
  t.r->code[0] = 0x67;
  // An error gives the same 0 as OP_END, so a walking loop stops on bad code; only the error state
  // tells the two apart.
  EXPECT_EQ(next_instruction_offset(t.r, 0), 0);
  EXPECT_EQ(error_state_code(), JIX_M_INTERR);
  t.r->code[0] = 0;
  EXPECT_EQ(next_instruction_offset(t.r, 0), 0);
}

TEST(CodeCall, KeywordMapPutsPositionalsFirstAndSortsKeywords) {
  // f(a, B=b, c, _EXTRA=e, _STRICT_EXTRA=s): positions 0..4.
  std::vector<UCHAR> map = call_keyword_map(5, {{1, "B"}, {3, "_EXTRA"}, {4, "_STRICT_EXTRA"}});
  // First come the positions: a and c (0, 2), then the keywords in sorted order (3, 4, 1). The
  // names follow in that order, each ended by a zero: two empty ones for the positionals, "0" for
  // _EXTRA, "00" for _STRICT_EXTRA and "B". The digits sort before letters, so the extra keywords
  // precede ordinary ones.
  std::vector<UCHAR> expect = {0, 2, 3, 4, 1, 0, 0, '0', 0, '0', '0', 0, 'B', 0};
  EXPECT_EQ(map, expect);
  EXPECT_TRUE(call_keyword_map(3, {}).empty());
  // 300 arguments, one keyword: two-byte index entries.
  std::vector<UCHAR> wide = call_keyword_map(300, {{299, "X"}});
  // 600 index bytes, 299 empty names of one byte and "X" with its zero make 901, hence 902.
  EXPECT_EQ(wide.size(), 300u * 3 + 1 + 1);  // rounded up to even
  EXPECT_EQ(wide[2 * 298], 42);              // positional 298 = 0x12A little-endian
  EXPECT_EQ(wide[2 * 298 + 1], 1);
  EXPECT_EQ(wide[2 * 299], 299 & 0xFF);
  Routine t;
  int32_t at = emit_call(t.r, 0, 300, ident("P"), {{299, "X"}});
  EXPECT_EQ(next_instruction_offset(t.r, at), at + 24 + static_cast<int32_t>(wide.size()));
}

TEST(CodeStack, ComputedDeltasFollowTheOperands) {
  struct Case {
    // The instruction's bytes written by hand, since the delta is read from the operands alone.
    // Subscript kinds take three bits each, so octal 011 is [*, *]. A function call with three
    // arguments pops 3 and pushes its result, giving -2; a procedure call gives -3.
    std::vector<UCHAR> insn;
    int delta;
  };
  // kinds: [i] = 0, [*] = 1, [i:j] = 2, [i:j:k] = 4; the last subscript lowest.
  const std::vector<Case> cases = {
      {{OP_INDEX, 1, 2, 0, 2, 0, 0, 0}, -3},  // [i:j, i]... pop: 1 + 2
      {{OP_INDEX, 0, 2, 0, 2, 0, 0, 0}, 0},
      {{OP_INDEXSTORE, 1, 1, 0, 4, 0, 0, 0}, -5},  // [i:j:k] then -2
      {{OP_SYSVINDEX, 1, 0, 2, 011, 0, 0, 0}, 1},  // [*, *]: nothing popped, the value pushed
      {{OP_SYSVINDEX, 1, 0, 1, 0, 0, 0, 0}, 0},    // [i]
      {{OP_SYSVINDEXREF, 1, 0, 1, 0, 0, 0, 0}, 0},
      {{OP_SYSVINDEXREF, 0, 0, 1, 0, 0, 0, 0}, 1},
      {{OP_EXECUTEN, 0, 3, 0}, -2},
      {{OP_CONCAT, 0, 3, 0}, -2},
      {{OP_RANGE, 0, 3, 0}, -2},
      {{OP_STOP, 0, 2, 0}, -2},
      // Tag steps: a name pointer at 8 (TAG) or 16 (TAGINDEX); a null name
      // (a tag given by index) pops the index value as well.
      {{OP_TAGINDEX, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, -2},
      {{OP_TAGINDEX, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -3},
      {{OP_TAG, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 0},
      {{OP_TAG, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -1},
      {{OP_INDEXINC, 1, 1, 0, 0, 0, 0, 0}, -2},  // target and subscript popped
      {{OP_INDEXDEC, 0, 1, 0, 0, 0, 0, 0}, -1},
      {{OP_INDEXREF, 1, 1, 0, 3, 0, 0, 0}, -1},
      {{OP_CALL, 0, 0, 0, kCallFunction, 0, 0, 0, 3, 0}, -2},
      {{OP_CALL, 0, 0, 0, 0, 0, 0, 0, 3, 0}, -3},
      {{OP_STRUCT, 0, 0, 0, 4, 0}, -3},
      {{OP_ADD, 0}, -1},
  };
  for (const Case &c : cases) EXPECT_EQ(opcode_stack_delta(c.insn.data()), c.delta) << opcode_info(c.insn[0]).name;
}

TEST(CodeStack, MaximumDepthIsStoredAtTheEnd) {
  Routine t;
  emit_op_u16(t.r, OP_LVAR16, 0, 0);
  emit_op_u16(t.r, OP_LVAR16, 0, 24);
  emit_op_u16(t.r, OP_LVAR16, 0, 48);
  // Three pushes reach depth 3, the two additions leave 1 and OP_POP leaves 0. The stored maximum
  // is therefore the peak, not the final depth.
  emit_op_byte(t.r, OP_ADD, 0);
  emit_op_byte(t.r, OP_ADD, 0);
  emit_op(t.r, OP_POP);
  EXPECT_EQ(codegen().stack_depth, 0);
  codegen_end();
  EXPECT_EQ(t.r->stack_depth, 3);
}

TEST(CodeJumps, ChainsResolveToTheTarget) {
  Routine t;
  emit_op(t.r, OP_POP);  // code offset 0 always holds a marker, never a jump
  int32_t head = 0;      // BREAK chain: 0 ends it
  int32_t a = emit_jump(t.r, OP_JUMP);
  // The head is updated by the call, so the next addition links to this jump. The end value given
  // at resolution must be the one the head was initialised with, 0 here and -1 for labels.
  code_chain_add(t.r, head, a);
  emit_op(t.r, OP_POP);
  int32_t b = emit_jump(t.r, OP_JUMP);
  code_chain_add(t.r, head, b);
  int32_t label_head = -1;  // label chain: -1 ends it
  int32_t c = emit_jump(t.r, OP_JUMP);
  code_chain_add(t.r, label_head, c);
  int32_t case_head = -1;
  int32_t d = emit_jump(t.r, OP_JUMP), e = emit_jump(t.r, OP_JUMP);
  code_rel_chain_add(t.r, case_head, d);
  code_rel_chain_add(t.r, case_head, e);
  int32_t target = emit_op(t.r, OP_END);
  code_chain_resolve(t.r, head, 0, target);
  code_chain_resolve(t.r, label_head, -1, target);
  code_rel_chain_resolve(t.r, case_head, target);
  // However a chain was linked while pending, each resolved jump must read as an ordinary relative
  // jump to the target.
  for (int32_t j : {a, b, c, d, e}) EXPECT_EQ(code_rel_target(t.r, j), target) << j;
  EXPECT_NE(code_disassemble(t.r).find("OP_JUMP              -> " + std::to_string(target)), std::string::npos);
}

TEST(CodeNops, CancelledRangesAreDroppedOrFilled) {
  Routine t;
  int32_t start = emit_op(t.r, OP_POP);
  for (int i = 0; i < 300; ++i) emit_op(t.r, OP_NEG);
  int32_t end = t.r->code_len;
  Insn(OP_NOP3).emit(t.r);  // a no-op right behind the range is taken in
  int32_t after = emit_op(t.r, OP_END);
  code_nop_fill(t.r, start, end);
  std::vector<int32_t> walk;
  // Offset 0 is both the first instruction and the end signal, so the empty check lets the first
  // pass through.
  for (int32_t at = 0; at != 0 || walk.empty();) {
    walk.push_back(at);
    at = next_instruction_offset(t.r, at);
  }
  EXPECT_EQ(walk.back(), after);
  for (size_t i = 0; i + 1 < walk.size(); ++i) {
    UCHAR op = t.at(walk[i]);
    EXPECT_TRUE(op == OP_NOPN || (op >= OP_NOP1 && op <= OP_NOP7)) << walk[i];
  }
  // The range's 301 bytes and the 3 of the no-op behind it make 304, too many for one OP_NOPN, so
  // two of them and OP_END are walked.
  EXPECT_EQ(walk.size(), 3u);  // 255 + 49 bytes
  // A range that reaches the end of the code is cut off instead of filled, so the length falls
  // back to its start.
  code_nop_fill(t.r, after, t.r->code_len);
  EXPECT_EQ(t.r->code_len, after);
}

TEST(CodeDisassembly, NamesOperands) {
  Routine t;
  emit_sysv(t.r, OP_SYSV, ident("!PATH"), true);
  emit_tag(t.r, ident("TAGNAME"));
  emit_call(t.r, kCallMethod | kCallFunction, 1, ident("GETPROPERTY"), {});
  JIX_VARIABLE v{};
  v.type = JIX_TYP_INT;
  int32_t at = emit_const(t.r, v);
  emit_op(t.r, OP_END);
  std::string text = code_disassemble(t.r);
  for (const char *part : {"OP_SYSV              !PATH", "OP_TAG               TAGNAME",
                           "GETPROPERTY flags 0x6 args 1", "OP_CONST             type 2", "OP_END"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // v was zero-initialised, so the read-only flag in the stored copy was set by emit_const.
  EXPECT_TRUE(t.r->code[at + 9] & JIX_VAR_READONLY);
}

}  // namespace
