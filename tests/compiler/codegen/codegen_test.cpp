// Code generation: statements and small routines compiled through the
// scanner, the parser and the actions, compared with their exact listing
// (offset, opcode, operands), and the compile errors with their caret lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler/compile_harness.hpp"
#include "support/own_process.hpp"

namespace {
// The compilations put a standard error unit of their own behind unit -2
// (compile_harness.hpp): the suite runs in a process of its own when the
// program runs whole, and the others keep the unit start-up made.
JIX_TEST_SUITE_IN_OWN_PROCESS(Codegen);

using jixtest::Compilation;
using jixtest::Mode;

// One compilation and the exact text it must produce. check compares the whole listing as a single
// string, so a changed offset, padding no-op or slot number fails the case even when the opcodes
// still agree. Slots in the expected text are numbered from 0 in the order the code first touches
// each variable, not in source order.
struct Case {
  const char *source;  // lines separated by '~'
  // One line per instruction, each closed by a newline, the last included. The empty literal that
  // ends each listing adds no text.
  const char *listing;
};

// Cuts the source at every '~' and drops the separators: "a~b" gives two lines, text without '~'
// gives one, and an empty string gives one empty line. A test source therefore can't contain a '~'
// of its own.
std::vector<std::string> split(const char *source) {
  std::vector<std::string> lines;
  std::string s = source;
  size_t p = 0;
  for (;;) {
    size_t e = s.find('~', p);
    // substr takes a count, not an end position, hence e - p. For the last piece the count is
    // npos, which means the rest of the string.
    lines.push_back(s.substr(p, e == std::string::npos ? std::string::npos : e - p));
    // The test comes after the push, so the piece behind the last '~' is kept and the result has
    // at least one element.
    if (e == std::string::npos) return lines;
    p = e + 1;
  }
}

// Takes the array by reference so that N is deduced and a case can be added without updating a
// count; a plain pointer would not match. The checks are EXPECT, not ASSERT, so one wrong listing
// doesn't hide the results of the cases after it.
template <size_t N> void check(const Case (&cases)[N], Mode mode) {
  for (const Case &c : cases) {
    // A new Compilation for each case: the expected listings all start again at offset 0, with
    // nothing carried over from the case before.
    Compilation comp(split(c.source), mode);
    EXPECT_EQ(comp->ok, 1) << c.source;
    // The compiler's output is added to the failure text because a bare error count doesn't say
    // which message was raised.
    EXPECT_EQ(comp->errors, 0) << c.source << "\n" << comp->output;
    EXPECT_EQ(comp->listing, c.listing) << c.source;
  }
}

// The value is compiled before its target, so in "y = a + -b * c" the slots go a, b, c, y. CONST
// takes 32 bytes and starts at a multiple of 8: LINE ends at 4, NOP4 fills the gap, CONST runs
// from 8 to 40. A minus in front of a literal stays an instruction, CONST then NEG. In "a && b"
// the ANDTHEN at 8 jumps to 21, just past TRUTH at 20, and so skips the second operand.
TEST(Codegen, ConstantsAndOperators) {
  const Case cases[] = {
      {"x = 5",
       "0 LINE line 0\n"
       "4 NOP4\n"
       "8 CONST type 2\n"
       "40 LVARX16 slot 0\n"
       "44 STORE\n"
       "45 END\n"
       ""},
      {"x += 5",
       "0 LINE line 0\n"
       "4 NOP4\n"
       "8 CONST type 2\n"
       "40 LVARX16 slot 0\n"
       "44 ROT 0 1\n"
       "48 ADD reuse 1\n"
       "50 LVARX16 slot 0\n"
       "54 STORE\n"
       "55 END\n"
       ""},
      {"y = a + -b * c",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 LVARX16 slot 1\n"
       "12 LVARX16 slot 2\n"
       "16 MUL reuse 0\n"
       "18 NEG\n"
       "19 ADD reuse 0\n"
       "21 NOP1\n"
       "22 LVARX16 slot 3\n"
       "26 STORE\n"
       "27 END\n"
       ""},
      {"y = 2 ^ -1",
       "0 LINE line 0\n"
       "4 NOP4\n"
       "8 CONST type 2\n"
       "40 CONST type 2\n"
       "72 NEG\n"
       "73 POW reuse 0\n"
       "75 NOP1\n"
       "76 LVARX16 slot 0\n"
       "80 STORE\n"
       "81 END\n"
       ""},
      {"y = a && b",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 ANDTHEN -> 21\n"
       "16 LVARX16 slot 1\n"
       "20 TRUTH\n"
       "21 NOP1\n"
       "22 LVARX16 slot 2\n"
       "26 STORE\n"
       "27 END\n"
       ""},
      {"y = c ? a : b",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 JUMPF -> 28\n"
       "16 LVARX16 slot 1\n"
       "20 JUMP -> 32\n"
       "28 LVARX16 slot 2\n"
       "32 LVARX16 slot 3\n"
       "36 STORE\n"
       "37 END\n"
       ""},
      {"y = 'it''s'",
       "0 LINE line 0\n"
       "4 NOP4\n"
       "8 CONST type 7\n"
       "40 LVARX16 slot 0\n"
       "44 STORE\n"
       "45 END\n"
       ""},
      {"y = 3B + 4UL",
       "0 LINE line 0\n"
       "4 NOP4\n"
       "8 CONST type 1\n"
       "40 CONST type 13\n"
       "72 ADD reuse 0\n"
       "74 LVARX16 slot 0\n"
       "78 STORE\n"
       "79 END\n"
       ""},
  };
  check(cases, Mode::Statement);
}

// An indexed store compiles the subscripts, then the value, then the array, so in "a[i] = v" slot
// 0 is i, slot 1 is v and slot 2 is a. With "(*p)[i]" the base has to be computed first, and ROT 0
// 2 brings it into the place INDEXSTORE expects. In "(a[i]) = 5" one NOPN 16 fills offsets 8 to
// 24; that instruction holds its own length, which code walkers must read from it.
TEST(Codegen, ReferencesAndSubscripts) {
  // The listings are the bare compiler's: a system variable of the started
  // core (!X) would be compiled resolved.
  JIX_TEST_IN_OWN_PROCESS();
  const Case cases[] = {
      {"a[i] = v",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 LVARX16 slot 1\n"
       "12 LVARX16 slot 2\n"
       "16 INDEXSTORE pop 1 count 1 kinds 0\n"
       "24 END\n"
       ""},
      {"(*p)[i] = v",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 DEREF\n"
       "9 NOP1\n"
       "10 LVARX16 slot 1\n"
       "14 LVARX16 slot 2\n"
       "18 ROT 0 2\n"
       "22 NOP2\n"
       "24 INDEXSTORE pop 1 count 1 kinds 0\n"
       "32 END\n"
       ""},
      {"a[1:*,*] = 0",
       "0 LINE line 0\n"
       "4 NOP4\n"
       "8 CONST type 2\n"
       "40 CONST type 2\n"
       "72 LVARX16 slot 0\n"
       "76 INDEXSTORE pop 1 count 2 kinds 31\n"
       "84 END\n"
       ""},
      {"s.t = 1",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 REFBASE\n"
       "9 NOP7\n"
       "16 TAG T\n"
       "32 CONST type 2\n"
       "64 REFSTORE pop 1\n"
       "66 END\n"
       ""},
      {"y = s.t[2].u",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 REFBASE\n"
       "9 NOP7\n"
       "16 CONST type 2\n"
       "48 TAGINDEX T count 1 kinds 0\n"
       "72 REFBASE\n"
       "73 NOP7\n"
       "80 TAG U\n"
       "96 REFFETCH pop 1\n"
       "98 LVARX16 slot 1\n"
       "102 STORE\n"
       "103 END\n"
       ""},
      {"(a[i]) = 5",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 NOPN 16\n"
       "24 CONST type 2\n"
       "56 LVARX16 slot 1\n"
       "60 INDEXSTORE pop 1 count 1 kinds 0\n"
       "68 END\n"
       ""},
      {"!x = 1",
       "0 LINE line 0\n"
       "4 NOP4\n"
       "8 CONST type 2\n"
       "40 SYSVSTORE !X\n"
       "56 END\n"
       ""},
  };
  check(cases, Mode::Statement);
}

// The forms differ in when the old value is taken. "y = x++" copies x before INC, while "y =
// ++a[i]" increments first and then fetches. The subscript i is loaded only once for both uses:
// the first indexed instruction has pop 0 and leaves it in place, the second has pop 1. A system
// variable has no increment in place here; it is fetched, raised by INCTOP and stored back.
TEST(Codegen, Increments) {
  // The listings are the bare compiler's: a system variable of the started
  // core (!X) would be compiled resolved.
  JIX_TEST_IN_OWN_PROCESS();
  const Case cases[] = {
      {"x++",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 INC\n"
       "9 END\n"
       ""},
      {"y = x++",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 POSTCOPY 1 0\n"
       "12 POP\n"
       "13 NOP1\n"
       "14 LVARX16 slot 0\n"
       "18 INC\n"
       "19 NOP1\n"
       "20 LVARX16 slot 1\n"
       "24 STORE\n"
       "25 END\n"
       ""},
      {"y = ++a[i]",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 LVARX16 slot 1\n"
       "12 INDEXINC pop 0 count 1 kinds 0\n"
       "20 LVARX16 slot 1\n"
       "24 INDEX pop 1 count 1 kinds 0\n"
       "32 LVARX16 slot 2\n"
       "36 STORE\n"
       "37 END\n"
       ""},
      {"y = a[i]++",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 LVARX16 slot 1\n"
       "12 INDEX pop 0 count 1 kinds 0\n"
       "20 ROT 1 1\n"
       "24 LVARX16 slot 1\n"
       "28 INDEXINC pop 1 count 1 kinds 0\n"
       "36 LVARX16 slot 2\n"
       "40 STORE\n"
       "41 END\n"
       ""},
      {"!x++",
       "0 LINE line 0\n"
       "4 NOP4\n"
       "8 SYSV !X\n"
       "24 INCTOP\n"
       "25 NOP7\n"
       "32 SYSVSTORE !X\n"
       "48 END\n"
       ""},
      {"y = (x = 2)",
       "0 LINE line 0\n"
       "4 NOP4\n"
       "8 CONST type 2\n"
       "40 LVARX16 slot 0\n"
       "44 STORE\n"
       "45 NOP1\n"
       "46 LVARX16 slot 0\n"
       "50 LVARX16 slot 1\n"
       "54 STORE\n"
       "55 END\n"
       ""},
  };
  check(cases, Mode::Statement);
}

// The first CONCAT operand is the bracket level and the second the number of parts.
// "[[1,2],[3,4]]" joins each inner pair at level 0 and then the two results at level 1, by CONCAT
// 1 2. A single element still gets its CONCAT 0 1, so "[5]" is not reduced to the plain constant.
TEST(Codegen, Brackets) {
  const Case cases[] = {
      {"y = [1,2,3]",
       "0 LINE line 0\n"
       "4 NOP4\n"
       "8 CONST type 2\n"
       "40 CONST type 2\n"
       "72 CONST type 2\n"
       "104 CONCAT 0 3\n"
       "108 LVARX16 slot 0\n"
       "112 STORE\n"
       "113 END\n"
       ""},
      {"y = [[1,2],[3,4]]",
       "0 LINE line 0\n"
       "4 NOP4\n"
       "8 CONST type 2\n"
       "40 CONST type 2\n"
       "72 CONCAT 0 2\n"
       "76 NOP4\n"
       "80 CONST type 2\n"
       "112 CONST type 2\n"
       "144 CONCAT 0 2\n"
       "148 CONCAT 1 2\n"
       "152 LVARX16 slot 0\n"
       "156 STORE\n"
       "157 END\n"
       ""},
      // A bracket of one element inside another is passed up a level.
      {"y = [[x],[x]]",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 LVARX16 slot 0\n"
       "12 CONCAT 1 2\n"
       "16 LVARX16 slot 1\n"
       "20 STORE\n"
       "21 END\n"
       ""},
      {"y = [5]",
       "0 LINE line 0\n"
       "4 NOP4\n"
       "8 CONST type 2\n"
       "40 CONCAT 0 1\n"
       "44 LVARX16 slot 0\n"
       "48 STORE\n"
       "49 END\n"
       ""},
      {"y = [a:b:2]",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 LVARX16 slot 1\n"
       "12 NOP4\n"
       "16 CONST type 2\n"
       "48 RANGE 0 3\n"
       "52 LVARX16 slot 2\n"
       "56 STORE\n"
       "57 END\n"
       ""},
  };
  check(cases, Mode::Statement);
}

// A CALL is 24 bytes plus its keyword map. For "print, a, /b, c=1" the map has three index bytes,
// an empty name for the positional argument, then B and C with their terminators: 3 + 1 + 2 + 2 =
// 8, so the CALL at 72 ends at 104. A method's object counts as an argument, which is why "o->m,
// 1" has args 2. EXECUTE and STOP have instructions of their own and no map.
TEST(Codegen, Calls) {
  const Case cases[] = {
      {"print, a, /b, c=1",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 CONST type 2\n"
       "40 CONST type 2\n"
       "72 CALL PRINT flags 0x9 args 3 map 8\n"
       "104 END\n"
       ""},
      {"o->m, 1",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 CONST type 2\n"
       "40 CALL M flags 0x2 args 2 map 0\n"
       "64 END\n"
       ""},
      {"y = o.m(2)",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 CONST type 2\n"
       "40 CALL M flags 0x46 args 2 map 0\n"
       "64 LVARX16 slot 1\n"
       "68 STORE\n"
       "69 END\n"
       ""},
      {"y = execute(s, 1)",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 CONST type 2\n"
       "40 EXECUTEN 2\n"
       "44 LVARX16 slot 1\n"
       "48 STORE\n"
       "49 END\n"
       ""},
      {"stop, a",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 STOP 1\n"
       "12 NOP1\n"
       "13 END\n"
       ""},
      {"retall",
       "0 LINE line 0\n"
       "4 RETALL\n"
       "5 END\n"
       ""},
  };
  check(cases, Mode::Statement);
}

// Forward jumps need a target that is unknown when they are emitted, and these listings pin the
// value finally filled in. CONTINUE goes to the loop's next instruction (FORSTEPNEXT at 176),
// BREAK to the instruction behind it (96, after FOREACHNEXT at 88). WHILE and REPEAT jump back to
// offset 0, so the LINE marker runs again on every turn. Each source has a single loop, and its
// chain field reads -1.
TEST(Codegen, ControlFlow) {
  const Case cases[] = {
      {"if a then b = 1 else b = 2",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 JUMPF -> 64\n"
       "16 CONST type 2\n"
       "48 LVARX16 slot 1\n"
       "52 STORE\n"
       "53 NOP3\n"
       "56 JUMP -> 101\n"
       "64 CONST type 2\n"
       "96 LVARX16 slot 1\n"
       "100 STORE\n"
       "101 END\n"
       ""},
      {"while a do a = a - 1",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 JUMPF -> 72\n"
       "16 LVARX16 slot 0\n"
       "20 NOP4\n"
       "24 CONST type 2\n"
       "56 SUBTRACT reuse 0\n"
       "58 LVARX16 slot 0\n"
       "62 STORE\n"
       "63 NOP1\n"
       "64 JUMP -> 0\n"
       "72 END\n"
       ""},
      {"repeat a = a + 1 until a",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 CONST type 2\n"
       "40 ADD reuse 0\n"
       "42 LVARX16 slot 0\n"
       "46 STORE\n"
       "47 NOP1\n"
       "48 LVARX16 slot 0\n"
       "52 JUMPF -> 0\n"
       "60 END\n"
       ""},
      {"for i = 0, 9 do s = s + i",
       "0 LINE line 0\n"
       "4 NOP4\n"
       "8 CONST type 2\n"
       "40 LVARX16 slot 0\n"
       "44 NOP4\n"
       "48 CONST type 2\n"
       "80 FOR next 136 chain -1\n"
       "120 LVARX16 slot 1\n"
       "124 LVARX16 slot 0\n"
       "128 ADD reuse 0\n"
       "130 LVARX16 slot 1\n"
       "134 STORE\n"
       "135 NOP1\n"
       "136 FORNEXT -> 80\n"
       "144 END\n"
       ""},
      {"for i = 0, 9, 2 do continue",
       "0 LINE line 0\n"
       "4 NOP4\n"
       "8 CONST type 2\n"
       "40 LVARX16 slot 0\n"
       "44 NOP4\n"
       "48 CONST type 2\n"
       "80 CONST type 2\n"
       "112 FORSTEP next 176 chain -1\n"
       "168 JUMP -> 176\n"
       "176 FORSTEPNEXT -> 112\n"
       "184 END\n"
       ""},
      {"foreach e, arr do break",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 LVARX16 slot 1\n"
       "12 ROT 1 1\n"
       "16 FOREACH next 88 chain -1\n"
       "80 JUMP -> 96\n"
       "88 FOREACHNEXT -> 16\n"
       "96 END\n"
       ""},
      {"foreach e, h, k do x = k",
       "0 LINE line 0\n"
       "4 LVARX16 slot 0\n"
       "8 LVARX16 slot 1\n"
       "12 ROT 1 1\n"
       "16 LVARX16 slot 2\n"
       "20 NOP4\n"
       "24 FOREACHKEY next 100 chain -1\n"
       "88 LVARX16 slot 2\n"
       "92 LVARX16 slot 3\n"
       "96 STORE\n"
       "97 NOP3\n"
       "100 FOREACHKEYNEXT -> 24\n"
       "108 END\n"
       ""},
  };
  check(cases, Mode::Statement);
}

// A failed CASETEST goes to the next clause. CASE leaves after a body: the jump at 88 goes to 153,
// past NOCASE. SWITCH falls through: its jump at 88 goes to 144, the second body, and so passes
// over the test at 136. The clause value 1 and the assigned 1 are equal literals, so the second is
// a CONSTREF; its target 40 is the CONST at 32 plus 8, the value and not the instruction start.
TEST(Codegen, CaseAndSwitch) {
  const Case cases[] = {
      {"case x of~1: y = 1~else: y = 2~endcase",
       "0 LINE line 0\n"
       "4 NOP4\n"
       "8 SRCLINE line 1 link 8 t.pro\n"
       "24 LVAR16 slot 0\n"
       "28 LINE line 2\n"
       "32 CONST type 2\n"
       "64 CASETEST -> 96\n"
       "72 CONSTREF -> 40\n"
       "80 LVAR16 slot 1\n"
       "84 STORE\n"
       "85 NOP3\n"
       "88 JUMP -> 153\n"
       "96 LINE line 3\n"
       "100 POP\n"
       "101 NOP3\n"
       "104 CONST type 2\n"
       "136 LVAR16 slot 1\n"
       "140 STORE\n"
       "141 NOP3\n"
       "144 JUMP -> 153\n"
       "152 NOCASE\n"
       "153 END\n"
       ""},
      {"switch x of~1: y = 1~2: y = 2~endswitch",
       "0 LINE line 0\n"
       "4 NOP4\n"
       "8 SRCLINE line 1 link 8 t.pro\n"
       "24 LVAR16 slot 0\n"
       "28 LINE line 2\n"
       "32 CONST type 2\n"
       "64 CASETEST -> 96\n"
       "72 CONSTREF -> 40\n"
       "80 LVAR16 slot 1\n"
       "84 STORE\n"
       "85 NOP3\n"
       "88 JUMP -> 144\n"
       "96 LINE line 3\n"
       "100 NOP4\n"
       "104 CONST type 2\n"
       "136 CASETEST -> 168\n"
       "144 CONSTREF -> 112\n"
       "152 LVAR16 slot 1\n"
       "156 STORE\n"
       "157 NOP3\n"
       "160 JUMP -> 169\n"
       "168 ENDSWITCH\n"
       "169 END\n"
       ""},
  };
  // File mode is part of what is expected: it gives the SRCLINE record, LVAR16 where statement
  // mode has LVARX16, and the sharing of equal constants that produces CONSTREF.
  check(cases, Mode::File);
}

// A label resolves to the LINE marker of its statement, both for a GOTO ahead of it and for one
// behind it: both jumps lead to 32. "on_ioerror, null" is listed as leading to its own offset, 36
// -> 36, because a displacement of zero is the form that clears the handler. The second 'a' refers
// to 56, which is 8 bytes into the CONST at 48.
TEST(Codegen, LabelsAndPooling) {
  const Case cases[] = {
      {"goto, l1~l1: x = 1~goto, l1",
       "0 LINE line 0\n"
       "4 NOP4\n"
       "8 SRCLINE line 1 link 8 t.pro\n"
       "24 JUMP -> 32\n"
       "32 LINE line 2\n"
       "36 NOP4\n"
       "40 CONST type 2\n"
       "72 LVAR16 slot 0\n"
       "76 STORE\n"
       "77 NOP1\n"
       "78 LINE line 3\n"
       "82 NOP2\n"
       "84 JUMP -> 32\n"
       "92 END\n"
       ""},
      {"on_ioerror, bad~on_ioerror, null~bad: x = 'a' + 'a'",
       "0 LINE line 0\n"
       "4 NOP4\n"
       "8 SRCLINE line 1 link 8 t.pro\n"
       "24 ONIOERROR -> 44\n"
       "32 LINE line 2\n"
       "36 ONIOERROR -> 36\n"
       "44 LINE line 3\n"
       "48 CONST type 7\n"
       "80 CONSTREF -> 56\n"
       "88 ADD reuse 0\n"
       "90 LVAR16 slot 0\n"
       "94 STORE\n"
       "95 END\n"
       ""},
  };
  check(cases, Mode::File);
}

// Parameters are numbered with positionals first and keywords by name, so in "function f, a, B=b,
// A2=c" the variable c is param 1, ahead of b. In a method self takes param 0. COMPILE_OPT emits
// no code but changes what follows: the test becomes JUMPFL instead of JUMPF. Common variables are
// addressed by symbol offset, 24 for u and 48 for v, and v is loaded first because it is the value
// being stored.
TEST(Codegen, Routines) {
  // The first statement of a routine has a marker of its own line after the
  // header's source record.
  const Case cases[] = {
      {"function f, a, B=b, A2=c~return, a + c~end",
       "0 SRCLINE line 1 link 0 t.pro\n"
       "16 LINE line 2\n"
       "20 PARAM param 0\n"
       "24 PARAM param 1\n"
       "28 ADD reuse 0\n"
       "30 RETURN\n"
       "31 NOP1\n"
       "32 LINE line 3\n"
       "36 RETEND\n"
       "37 END\n"
       ""},
      {"pro p~compile_opt logical_predicate~if a then b = 1~end",
       "0 SRCLINE line 1 link 0 t.pro\n"
       "16 LINE line 3\n"
       "20 LVAR16 slot 0\n"
       "24 JUMPFL -> 69\n"
       "32 CONST type 2\n"
       "64 LVAR16 slot 1\n"
       "68 STORE\n"
       "69 NOP1\n"
       "70 LINE line 4\n"
       "74 RETEND\n"
       "75 END\n"
       ""},
      {"pro p~common blk, u, v~u = v~end",
       "0 SRCLINE line 1 link 0 t.pro\n"
       "16 LINE line 3\n"
       "20 CVAR16 symbol 48\n"
       "24 CVAR16 symbol 24\n"
       "28 STORE\n"
       "29 NOP1\n"
       "30 LINE line 4\n"
       "34 RETEND\n"
       "35 END\n"
       ""},
      {"pro c::init, x~self->m~end",
       "0 SRCLINE line 1 link 0 t.pro\n"
       "16 LINE line 2\n"
       "20 PARAM param 0\n"
       "24 CALL M flags 0x2 args 1 map 0\n"
       "48 LINE line 3\n"
       "52 RETEND\n"
       "53 END\n"
       ""},
  };
  check(cases, Mode::File);
}


// The same kind of source is compiled once without a mode and once as a file, since only the
// second may share literals.
TEST(Codegen, EqualLiteralsPoolOnlyInFiles) {
  Compilation typed({"y = 'a' + 'a'"});
  EXPECT_EQ(typed->listing.find("CONSTREF"), std::string::npos);
  Compilation file({"y = 0.0 + 0.0 + (-0.0)", "z = 1.0 + 1.0"}, Mode::File);
  // 0.0 twice: one CONST and one CONSTREF; the literal 0.0 under the minus
  // is a third use; 1.0 is another value.
  std::string l = file->listing;
  // Counts occurrences in the listing. The search resumes one character after each hit, so it
  // moves forward and ends at npos.
  auto count = [&](const char *what) {
    size_t n = 0;
    for (size_t p = l.find(what); p != std::string::npos; p = l.find(what, p + 1)) ++n;
    return n;
  };
  // Five literals are used, three 0.0 and two 1.0. One CONST for each distinct value makes 2, and
  // the remaining 5 - 2 = 3 uses are references.
  EXPECT_EQ(count("CONST type 4"), 2u) << l;
  EXPECT_EQ(count("CONSTREF"), 3u) << l;
}

// Checks the raw bytes of the map that follows a CALL: one index byte per argument, then the names
// in the same order, each ended by a null. The order matters to whatever matches keywords by name,
// and the listing shows only the map's length.
TEST(Codegen, KeywordMapListsExtraFirstThenByName) {
  Compilation c({"forward_function zz", "y = zz(1, _extra=e, zed=2, alpha=3)"}, Mode::File);
  // Has to stop the test on failure: the search below relies on the routine containing a CALL.
  ASSERT_EQ(c->errors, 0) << c->output;
  PROBLK *r = c->routine;
  // The search has no end test of its own. At OP_END the next offset is 0, so without a CALL it
  // would start over from the beginning and never finish.
  int32_t at = 0;
  while (r->code[at] != jix::OP_CALL) at = jix::next_instruction_offset(r, at);
  // The map starts behind the 24 fixed bytes of the CALL. In source order the arguments are 0 for
  // the value 1, 1 for _extra, 2 for zed and 3 for alpha; sorting the names puts alpha before zed,
  // which gives 0, 1, 3, 2.
  const UCHAR *map = r->code + at + 24;
  // Index entries: the positional argument, then "0" (_EXTRA), ALPHA, ZED.
  EXPECT_EQ(std::vector<int>(map, map + 4), (std::vector<int>{0, 1, 3, 2}));
  // The names start right after the four index bytes. Each offset below is the sum of the lengths
  // before it, terminators included: "" takes 1, "0" takes 2 and ends at 3, "ALPHA" takes 6 and
  // ends at 9.
  const char *names = reinterpret_cast<const char *>(map + 4);
  EXPECT_STREQ(names, "");
  EXPECT_STREQ(names + 1, "0");
  EXPECT_STREQ(names + 3, "ALPHA");
  EXPECT_STREQ(names + 9, "ZED");
}

// The header names B before A2, so the test would fail if parameters kept their source order.
TEST(Codegen, ParametersPositionalFirstThenKeywordsByName) {
  Compilation c({"function f, a, B=b, A2=c, _EXTRA=e", "return, a", "end"}, Mode::File);
  ASSERT_EQ(c->errors, 0) << c->output;
  PROBLK *r = c->routine;
  EXPECT_EQ(r->n_params, 4);
  EXPECT_EQ(r->flags & (JIX_PROBLK_F_FUNCTION | JIX_PROBLK_F_KEYWORDS | JIX_PROBLK_F_EXTRA),
            static_cast<uint32_t>(JIX_PROBLK_F_FUNCTION | JIX_PROBLK_F_KEYWORDS | JIX_PROBLK_F_EXTRA));
  // The parameter name table is the last thing in the data segment: four pointers of 8 bytes,
  // found by counting back from data_end. Anything placed behind it would break this lookup.
  auto *table = reinterpret_cast<JIX_IDENT **>(r->data_end - 4 * 8);
  // A positional parameter has a null entry because callers can't pass it by keyword; code that
  // reads the table must test for that before using the name.
  EXPECT_EQ(table[0], nullptr);
  EXPECT_STREQ(table[1]->name, "A2");
  EXPECT_STREQ(table[2]->name, "B");
  EXPECT_STREQ(table[3]->name, "_EXTRA");
}

TEST(Codegen, CompileErrorsWithTheirCaret) {
  // The listings are the bare compiler's: a system variable of the started
  // core (!X) would be compiled resolved.
  JIX_TEST_IN_OWN_PROCESS();
  // A source with its compile mode, as several errors exist only in one of the two: a procedure
  // header is refused in statement mode, for instance. The caret stands one column past the token
  // at fault, so "break", five characters wide, has five spaces in front of it.
  struct Err {
    const char *source;
    Mode mode;
    const char *output;  // the echoed line, its caret and the message
  } cases[] = {
      {"break", Mode::Statement,
       "break\n     ^\nBREAK must be enclosed within a loop (FOR, WHILE, REPEAT), CASE, or SWITCH statement.\n"},
      {"continue", Mode::Statement,
       "continue\n        ^\nCONTINUE must be enclosed within a FOR, WHILE, or REPEAT loop.\n"},
      {"for i=0,1 do case i of~1: continue~endcase", Mode::File,
       "1: continue\n           ^\nCONTINUE not allowed within CASE or SWITCH statement.\n"},
      {"x = a[1,2,3,4,5,6,7,8,9]", Mode::Statement,
       "x = a[1,2,3,4,5,6,7,8,9]\n                       ^\nOnly 8 subscripts allowed.\n"},
      {"x = a[*:2]", Mode::Statement, "x = a[*:2]\n         ^\n*:n subscript form not allowed.\n"},
      {"x = 1 +", Mode::Statement, "x = 1 +\n       ^\nSyntax error.\n"},
      {"pro p, a~return, a~end", Mode::File,
       "return, a\n         ^\nReturn statement in procedures can't have values.\n"},
      {"function f~return~end", Mode::File, "return\n      ^\nReturn statement in functions must have 1 value.\n"},
      {"pro p~x = 1~pro q~end", Mode::File, "pro q\n     ^\nProcedure header must appear first and only once: Q\n"},
      {"pro p", Mode::Statement, "pro p\n     ^\nPrograms can't be compiled from single statement mode.\n"},
      {"pro p~if a then begin~b = 1~endwhile~end", Mode::File,
       "endwhile\n        ^\nType of end does not match statement (ENDIF expected).\n"},
      {"case x of~else: begin~y = 1~endwhile~endcase", Mode::File,
       "endwhile\n        ^\nType of end does not match statement (ENDCASE or ENDELSE expected).\n"},
      {"pro p~x = 1~endif", Mode::File, "endif\n     ^\nType of end does not match statement (END expected).\n"},
      // The message row's text is the core table's; only the echo and caret here.
      {"compile_opt bogus", Mode::Statement, "compile_opt bogus\n                 ^\n"},
      {"compile_opt strictarr~x = 1~y = x(0)", Mode::File,
       "y = x(0)\n       ^\nSyntax Error. Attempt to subscript array with parenthesis. Please use '[]'.\n"},
      {"l: x = 1~l: y = 2", Mode::File, "l: y = 2\n ^\nMultiple definition of label.\n"},
      {"return, a, /k", Mode::Statement, "return, a, /k\n             ^\nKeyword parameters not allowed in call.\n"},
      {"y = execute()", Mode::Statement, "y = execute()\n            ^\nEXECUTE: Incorrect number of arguments.\n"},
  };
  for (const Err &e : cases) {
    Compilation c(split(e.source), e.mode);
    // At least one error, not exactly one, because a faulty line may lead to further messages. The
    // text is searched for within the output for the same reason.
    EXPECT_GE(c->errors, 1) << e.source;
    EXPECT_NE(c->output.find(e.output), std::string::npos) << e.source << "\n" << c->output;
  }
}

// A malformed token is one error of the file, not also the grammar's.
TEST(Codegen, MalformedTokenCountsOnce) {
  for (const char *line : {"x = 5\"", "x = 5'", "x = \"8"}) {
    // The count must be exactly 1 here, unlike in the caret test, since a second report of the
    // same token is what this test is meant to catch.
    Compilation c({line, "end"}, Mode::File);
    EXPECT_EQ(c->errors, 1) << line << "\n" << c->output;
  }
}

// An abandoned compilation returns -1, distinct from the 0 of a file that was read to its end with
// errors, as in the undefined label test below.
TEST(Codegen, BothExtraKindsAbandonTheCompilation) {
  Compilation c({"pro p, _EXTRA=e, _REF_EXTRA=r", "end"}, Mode::File);
  EXPECT_EQ(c->ok, -1);
  EXPECT_NE(c->output.find("Routines cannot be declared with both _EXTRA and _REF_EXTRA."), std::string::npos);
}

// Two jumps to the missing label a make one error. The jump to b makes none although b is defined
// later, so labels can be judged only once the whole file has been read.
TEST(Codegen, UndefinedLabelsReportedOnceEach) {
  Compilation c({"goto, a", "goto, a", "goto, b", "b: x = 1"}, Mode::File);
  EXPECT_EQ(c->ok, 0);
  EXPECT_EQ(c->errors, 1);
  EXPECT_NE(c->output.find("Label is undefined: A."), std::string::npos) << c->output;
}

// The CASE sits inside a FOR, so a BREAK bound to the wrong construct would still compile without
// errors; only the jump's target tells the two apart.
TEST(Codegen, BreakInCaseLeavesTheCaseNotTheLoop) {
  Compilation c({"for i = 0, 1 do case i of", "1: break", "endcase"}, Mode::File);
  ASSERT_EQ(c->errors, 0) << c->output;
  // The BREAK's jump lands just after OP_NOCASE, inside the loop body.
  const std::string &l = c->listing;
  size_t nocase = l.find("NOCASE");
  ASSERT_NE(nocase, std::string::npos);
  // Reads the offset from the four characters in front of NOCASE, for example "152 "; stoi ignores
  // the space. NOCASE is one byte long, so adding 1 gives the instruction behind it. The field has
  // room for three digits, so the source must stay short enough to keep this offset below 1000.
  int after = std::stoi(l.substr(nocase - 4, 4)) + 1;  // the offset in front of NOCASE
  size_t jump = l.find("JUMP -> " + std::to_string(after));
  EXPECT_NE(jump, std::string::npos) << l;
}

TEST(Codegen, FilesPastSixteenBitLinesCompile) {
  std::vector<std::string> lines;
  for (int i = 0; i < 70000; ++i) lines.push_back("x = x + 1");
  lines.push_back("y = 2");
  Compilation c(lines, Mode::File);
  ASSERT_EQ(c->ok, 1);
  EXPECT_EQ(c->errors, 0);
  std::vector<jix::MarkerLine> marks = jix::code_marker_lines(c->routine);
  // back() on an empty vector is undefined, so this check has to stop the test.
  ASSERT_FALSE(marks.empty());
  EXPECT_EQ(marks.back().line, 70001);
}

}  // namespace
