// Compiled routines in SAVE files: routines compiled and saved by one process
// are restored and run by another (the writer is a process of its own), a SAVE file
// found on the path brings back the routine it is named after, the portable
// form keeps jump targets, converts the operands of older format versions,
// and a damaged routine record is refused without installing anything.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "compiler/codegen/code.hpp"
#include "compiler/codegen/code_portable.hpp"
#include "compiler/interp/loop_plan.hpp"
#include "compiler/interp/problk.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/messages/unwind.hpp"
#include "support/call.hpp"
#include "files/save/save_fixture.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// A library of routines: recursion, keywords, every loop form, CASE and
// SWITCH, COMMON variables, named and anonymous structures, system
// variables, string and double constants, short-circuit operators, a class
// defined by its procedure with its methods.
const char *kLibrary = R"(function lib_fact, n
  if n le 1 then return, 1LL
  return, n * lib_fact(n - 1)
end

function lib_join, a, b, sep=sep
  if n_elements(sep) eq 0 then sep = '+'
  return, a + sep + b
end

pro lib_loops, n, out
  common lib_block, counter
  if n_elements(counter) eq 0 then counter = 0
  counter = counter + 1
  out = ''
  for i = 1, n do begin
    if i mod 2 eq 0 then continue
    if i gt 7 then break
    out = out + strtrim(i, 2)
  endfor
  foreach w, ['a', 'b'], k do out = out + w + strtrim(k, 2)
  j = 0
  while j lt 3 do j = j + 1
  repeat j = j - 1 until j eq 0
  case n of
    3: out = out + ':three'
    else: out = out + ':other'
  endcase
  switch n of
    3: out = out + '!'
    else:
  endswitch
  s = {lib_pt, x: 1.5d, y: 'why'}
  out = out + ' ' + s.y + string(s.x, format='(F4.1)') + ' ' + strtrim(fix(!pi gt 3), 2) + ' ' + strtrim(counter, 2)
  if n gt 2 && j eq 0 then out = out + ' ok'
end

pro lib_thing__define
  s = {lib_thing, v: 0L}
end

function lib_thing::twice
  return, 2 * self.v
end

pro lib_thing::set, v
  self.v = v
end

pro lib_main
  t = obj_new('lib_thing')
  t->set, 21
  print, t->twice()
  lib_loops, 3, o
  print, o
  lib_loops, 10, o
  print, o
  print, lib_fact(20), ' ', lib_join('p', 'q'), ' ', lib_join('p', 'q', sep='-')
end
)";

// What lib_main prints when the COMMON counter stands at count before it.
std::string library_output(int count) {
  return "          42\n13a0b1:three! why 1.5 1 " + std::to_string(count + 1) + " ok\n" +
         "1357a0b1:other why 1.5 1 " + std::to_string(count + 2) + " ok\n" + "   2432902008176640000 p+q p-q\n";
}

class SaveRoutinesTest : public jixtest::SaveFolderTest {
 protected:
  void SetUp() override {
    SaveFolderTest::SetUp();
    file_ = dir_ + "/routines.sav";
  }

  void write_text(const std::string &path, const std::string &text) { std::ofstream(path) << text; }
  Bytes contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void write_bytes(const std::string &path, const Bytes &b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  // Compiles the library in a child process (from its source folder) and
  // runs save_statement there; the parent never sees the sources.
  void save_in_child(const std::string &save_statement) {
    const std::string src = dir_ + "/src";
    std::system(("mkdir -p '" + src + "'").c_str());
    write_text(src + "/lib_main.pro", kLibrary);
    in_child("cd, '" + src + "'", "lib_main", save_statement);
    std::system(("rm -rf '" + src + "'").c_str());
  }
  std::string file_;
};

TEST_F(SaveRoutinesTest, RoutinesSavedByOneProcessRunInAnother) {
  int count = 0;
  for (const char *compress : {"", ", /compress"}) {
    SCOPED_TRACE(compress);
    save_in_child("save, /routines, filename='" + file_ + "'" + compress);
    EXPECT_EQ(run(("restore, '" + file_ + "'").c_str()), "");
    EXPECT_EQ(run("lib_main"), library_output(count));
    // The COMMON block lives on between calls of the restored code.
    EXPECT_EQ(run("lib_loops, 4, o & print, o"), "13a0b1:other why 1.5 1 " + std::to_string(count + 3) + " ok\n");
    count += 3;
  }
}

TEST_F(SaveRoutinesTest, SaveFileOnThePathRestoresTheRoutineItIsNamedAfter) {
  const std::string lib = dir_ + "/lib";
  std::system(("mkdir -p '" + lib + "'").c_str());
  save_in_child("save, /routines, filename='" + lib + "/lib_main.sav'");
  EXPECT_EQ(run(("!path = '" + lib + "' & lib_main").c_str()), library_output(0));
}

// ---- The portable form in memory ------------------------------------------------------

// Elements kept in order; reading hands them back.
class MemoryStream final : public jix::PortableStream {
 public:
  using Item = std::variant<int32_t, float, double, JIX_LONG64, std::string>;
  std::vector<Item> items;
  size_t at = 0;

  void put_long(int32_t v) override { items.emplace_back(v); }
  void put_float(float v) override { items.emplace_back(v); }
  void put_double(double v) override { items.emplace_back(v); }
  void put_hyper(JIX_LONG64 v) override { items.emplace_back(v); }
  void put_text(const char *t) override { items.emplace_back(std::string(t)); }
  int32_t get_long() override { return take<int32_t>(); }
  float get_float() override { return take<float>(); }
  double get_double() override { return take<double>(); }
  JIX_LONG64 get_hyper() override { return take<JIX_LONG64>(); }
  std::string get_text(int) override { return take<std::string>(); }
  [[noreturn]] void bad() override {
    JIX_Message(JIX_M_SR_BADMAGIC, MSG_LONGJMP);
    std::abort();
  }

 private:
  template <class T> T take() {
    if (at >= items.size() || !std::holds_alternative<T>(items[at])) bad();
    return std::get<T>(items[at++]);
  }
};

class PortableFormTest : public SaveRoutinesTest {
 protected:
  // Compiles source (routines of a file named after the last one) by
  // running call, and returns the routine record.
  PROBLK *compile(const std::string &name, const std::string &source, const std::string &call) {
    write_text(dir_ + "/" + name + ".pro", source);
    run(("cd, '" + dir_ + "' & " + call).c_str());
    PROBLK *r = routine(name);
    EXPECT_NE(r, nullptr);
    std::remove((dir_ + "/" + name + ".pro").c_str());
    return r;
  }
  static PROBLK *routine(const std::string &name, bool function = false) {
    JIX_IDENT *id = JIX_IdentHash(name.c_str(), 0, JIX_IDENT_F_UPCASE, MSG_RET, nullptr);
    JIX_RBTREE *tree =
        jix::builtin_tree(function ? jix::BuiltinTree::UserFunctions : jix::BuiltinTree::UserProcedures);
    auto *r = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(tree, id));
    return r && r->code_len > 0 ? r : nullptr;
  }
  // Reads the stream back and installs the routine; the message code when
  // it was refused, else 0.
  static int read_back(MemoryStream &io, int version = 12, JIX_STRING *path = nullptr) {
    io.at = 0;
    try {
      jix::RoutineHeader h = jix::routine_read_header(io);
      jix::RoutineReadOptions o;
      o.version = version;
      o.budget = static_cast<int64_t>(io.items.size()) * 8;
      o.source_path = path;
      jix::routine_read(h, io, o);
    } catch (const jix::MessageUnwind &) {
      return jixtest::last_message_code();
    }
    return 0;
  }
  static int32_t long_at(const MemoryStream &io, size_t i) { return std::get<int32_t>(io.items.at(i)); }
};

TEST_F(PortableFormTest, RoutineWithoutVariablesHasNoBlocksOrSymbols) {
  PROBLK *r = compile("pf_novars", "pro pf_novars\n  print, 'none'\nend\n", "pf_novars");
  ASSERT_NE(r, nullptr);
  MemoryStream io;
  jix::routine_write(r, io);
  // Items 8 to 10 follow the seven header items.
  EXPECT_EQ(long_at(io, 7), 0);
  EXPECT_EQ(long_at(io, 8), 0);
  EXPECT_EQ(long_at(io, 9), -1);
  EXPECT_EQ(read_back(io), 0);
  EXPECT_EQ(run("pf_novars"), "none\n");
}

TEST_F(PortableFormTest, JumpsKeepTheirTargetsAndShareLabels) {
  // BREAK and the loop's own exit go to one place; CONTINUE, the loop back
  // and a repeated constant (a back reference into an earlier constant)
  // are the other kinds of targets.
  PROBLK *r = compile("pf_jumps",
                      "pro pf_jumps, n\n"
                      "  s = 0 & k = 0\n"
                      "  while k lt n do begin\n"
                      "    k = k + 1\n"
                      "    if k eq 7 then break\n"
                      "    if k mod 2 eq 0 then continue\n"
                      "    s = s + k * 1000\n"
                      "  endwhile\n"
                      "  for i = 0, 2 do s = s + 1000\n"
                      "  print, s, k\n"
                      "end\n",
                      "pf_jumps, 1");
  ASSERT_NE(r, nullptr);
  const std::string before = run("pf_jumps, 10 & pf_jumps, 4");
  std::vector<int32_t> labels = jix::make_jmp_tbl(r);
  int jumps = 0;
  for (int32_t at = 0; r->code[at] != jix::OP_END; at = jix::next_instruction_offset(r, at))
    jumps += jix::opcode_has_rel_target(r->code[at]);
  EXPECT_LT(static_cast<int>(labels.size()), jumps);
  MemoryStream io;
  jix::routine_write(r, io);
  ASSERT_EQ(read_back(io), 0);
  EXPECT_EQ(run("pf_jumps, 10 & pf_jumps, 4"), before);
  EXPECT_EQ(before, "   12000       7\n    7000       4\n");
}

// A loop run by its plan (compiler/interp/loop_plan.hpp) leaves the routine's
// record as the compiler made it; the restored routine's loop is planned
// and gives the same values.
TEST_F(PortableFormTest, PlannedLoopsLeaveTheRecordAsCompiled) {
  PROBLK *r = compile("pf_planned",
                      "pro pf_planned, n\n"
                      "  s = 0LL & t = 0d\n"
                      "  for i = 0L, n do begin\n"
                      "    s = s + i\n"
                      "    t = t + (i mod 7) * 0.5d\n"
                      "  endfor\n"
                      "  for k = 100LL, 0LL, -3 do s = s - k\n"
                      "  print, s, t\n"
                      "end\n",
                      "pf_planned, 1");
  ASSERT_NE(r, nullptr);
  MemoryStream compiled;
  jix::routine_write(r, compiled);
  const uint64_t runs = jix::loop_plan_runs();
  const std::string before = run("pf_planned, 1000");
  EXPECT_GE(jix::loop_plan_runs() - runs, 2u);
  MemoryStream after_run;
  jix::routine_write(r, after_run);
  EXPECT_TRUE(after_run.items == compiled.items);
  ASSERT_EQ(read_back(after_run), 0);
  const uint64_t restored_runs = jix::loop_plan_runs();
  EXPECT_EQ(run("pf_planned, 1000"), before);
  EXPECT_GE(jix::loop_plan_runs() - restored_runs, 2u);
  EXPECT_EQ(before, "                498783       1501.5000\n");
}

TEST_F(PortableFormTest, FirstMarkerNamesTheFileTheRoutineCameFrom) {
  PROBLK *r = compile("pf_ops", "pro pf_ops\n  x = 1\n  if x then print, 'a' else print, 'b'\nend\n", "pf_ops");
  ASSERT_NE(r, nullptr);
  MemoryStream io;
  jix::routine_write(r, io);
  const char kPath[] = "/data/app.sav";
  JIX_STRING *path = JIX_StrConstIntern(kPath, sizeof kPath - 1, 0, MSG_LONGJMP, nullptr);
  ASSERT_EQ(read_back(io, 12, path), 0);
  PROBLK *back = routine("pf_ops");
  ASSERT_NE(back, nullptr);
  ASSERT_NE(JIX_RoutineSourceFile(back), nullptr);
  EXPECT_STREQ(JIX_RoutineSourceFile(back), kPath);
  int markers = 0;
  for (int32_t at = 0; back->code[at] != jix::OP_END; at = jix::next_instruction_offset(back, at)) {
    EXPECT_NE(back->code[at], jix::OP_LINEBRK);
    EXPECT_NE(back->code[at], jix::OP_SRCLINEBRK);
    markers += jix::opcode_is_marker(back->code[at]);
  }
  EXPECT_GT(markers, 1);
  EXPECT_EQ(run("pf_ops"), "a\n");
}

// A routine record written by hand in the form of an older format version.
MemoryStream old_form(const char *name) {
  MemoryStream io;
  io.put_text(name);
  io.put_long(64);  // code length
  io.put_long(1);   // variables
  io.put_long(0);   // keyword slots
  io.put_long(0);   // flags: a procedure
  io.put_long(0);   // loops
  io.put_long(4);   // stack
  io.put_long(0);   // blocks
  io.put_long(1);   // symbols
  io.put_long(1);   // first symbol
  io.put_text("X");
  io.put_long(0);
  io.put_long(-1);
  io.put_long(0);
  io.put_long(0);  // labels
  io.put_long(jix::OP_LINE);
  io.put_long(1);
  io.put_long(jix::OP_LVAR32);
  io.put_long(0);
  io.put_long(jix::OP_POSTCOPY);  // old: no byte 1
  io.put_long(0);
  io.put_long(jix::OP_INDEX);  // old: no pop flag; 2 subscripts, 2-bit modes 1 and 2
  io.put_long(2);
  io.put_long(0x9);
  io.put_long(jix::OP_EXECUTEN);  // version 8 and older: no count
  io.put_long(jix::OP_END);
  return io;
}

TEST_F(PortableFormTest, OlderVersionsGetTheirOperandDefaults) {
  for (int version : {6, 7}) {
    SCOPED_TRACE(version);
    MemoryStream io = old_form(version == 6 ? "PF_OLD6" : "PF_OLD7");
    ASSERT_EQ(read_back(io, version), 0);
    PROBLK *r = routine(version == 6 ? "pf_old6" : "pf_old7");
    ASSERT_NE(r, nullptr);
    std::vector<const UCHAR *> insns;
    for (int32_t at = 0; r->code[at] != jix::OP_END; at = jix::next_instruction_offset(r, at))
      if (!(r->code[at] >= jix::OP_NOP1 && r->code[at] <= jix::OP_NOP7)) insns.push_back(r->code + at);
    ASSERT_EQ(insns.size(), 5u);
    EXPECT_EQ(insns[2][0], jix::OP_POSTCOPY);
    EXPECT_EQ(insns[2][1], 1);
    EXPECT_EQ(insns[3][0], jix::OP_INDEX);
    EXPECT_EQ(insns[3][1], 1);
    uint32_t kinds;
    std::memcpy(&kinds, insns[3] + 4, 4);
    // Version 6 spreads 2 bits per subscript to 3.
    EXPECT_EQ(kinds, version == 6 ? 0x11u : 0x9u);
    uint16_t count;
    std::memcpy(&count, insns[4] + 2, 2);
    EXPECT_EQ(count, 2);
  }
}

TEST_F(PortableFormTest, VersionsOutsideTheSupportedRangeAreRefused) {
  for (auto [version, code] :
       {std::pair{5, JIX_M_SR_PRO_BADVER_NAME}, std::pair{13, JIX_M_SR_PRO_BADVER_BACKTOTHEFUTURE}}) {
    MemoryStream io = old_form("PF_FUTURE");
    EXPECT_EQ(read_back(io, version), code);
    EXPECT_EQ(routine("pf_future"), nullptr);
  }
}

TEST_F(PortableFormTest, CallOfAnUnknownRoutineRestoresAsAnEmptyRoutine) {
  PROBLK *r = compile("pf_caller", "pro pf_caller, run\n  if run then pf_not_yet, 1\nend\n", "pf_caller, 0");
  ASSERT_NE(r, nullptr);
  MemoryStream io;
  jix::routine_write(r, io);
  JIX_UserRoutinesFreeAll();
  ASSERT_EQ(read_back(io), 0);
  JIX_IDENT *id = JIX_IdentHash("PF_NOT_YET", 0, 0, MSG_RET, nullptr);
  auto *callee = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(jix::user_procedures(), id));
  ASSERT_NE(callee, nullptr);
  EXPECT_EQ(callee->code_len, 0);
}

// A routine record of the current form: three loads of its one variable.
MemoryStream current_form() {
  MemoryStream io;
  for (int32_t v : {64, 1, 0, 0, 0, 4, 0, 1, 1}) io.put_long(v);
  io.items.insert(io.items.begin(), MemoryStream::Item{std::string("PF_CUR")});
  io.put_text("X");
  for (int32_t v : {0, -1, 0, 0}) io.put_long(v);  // block, next, slot; no labels
  io.put_long(jix::OP_LINE);
  io.put_long(1);
  for (int i = 0; i < 3; ++i) {
    io.put_long(jix::OP_LVAR32);
    io.put_long(0);
    io.put_long(jix::OP_POP);
  }
  io.put_long(jix::OP_RETEND);
  io.put_long(jix::OP_END);
  return io;
}

// Damage that would make the code reach outside the routine: each is refused
// with the record's message and nothing is installed.
TEST_F(PortableFormTest, DamagedRecordsAreRefused) {
  {
    MemoryStream io = current_form();
    ASSERT_EQ(read_back(io), 0);
    EXPECT_EQ(run("pf_cur & print, 'ran'"), "ran\n");
    JIX_UserRoutinesFreeAll();
  }
  struct Case {
    const char *what;
    size_t item;
    int32_t value;
  } cases[] = {
      {"a slot beyond the variables", 18, 5},      {"a symbol in a missing block", 11, 3},
      {"a symbol list that loops", 12, 1},         {"more code than its block", 1, 1},
      {"a first symbol beyond the symbols", 9, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStream io = current_form();
    std::get<int32_t>(io.items.at(c.item)) = c.value;
    EXPECT_EQ(read_back(io), JIX_M_SR_BADMAGIC);
    EXPECT_EQ(routine("pf_cur"), nullptr);
  }
  // A label marker when the record has no labels.
  MemoryStream io = current_form();
  io.items.insert(io.items.begin() + 15, MemoryStream::Item{int32_t{0}});
  EXPECT_EQ(read_back(io), JIX_M_SR_BADMAGIC);
  EXPECT_EQ(routine("pf_cur"), nullptr);
  EXPECT_EQ(run("print, 'alive'"), "alive\n");
}

// Truncated and bit-flipped copies of a file with routine records: a
// message each time, never a crash, and the session stays usable, for
// RESTORE and for a JIX_SAVEFILE object alike.
TEST_F(SaveRoutinesTest, DamagedCopiesOfRoutineRecords) {
  for (const char *compress : {"", ", /compress"}) {
    save_in_child("save, /routines, filename='" + file_ + "'" + compress);
    Bytes good = contents(file_);
    ASSERT_GT(good.size(), 1000u);
    unsigned seed = 777;
    auto next_rand = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) & 0xFFFFFF;
    };
    const std::string damaged_file = dir_ + "/damaged.sav";
    for (int round = 0; round < 80; ++round) {
      Bytes damaged = good;
      if (round % 4 == 0) {
        damaged.resize(next_rand() % good.size());
      } else {
        for (int k = 0; k < 1 + round % 3; ++k)
          damaged[1100 + next_rand() % (damaged.size() - 1100)] ^=
              static_cast<unsigned char>(1u << (next_rand() % 8));
      }
      write_bytes(damaged_file, damaged);
      std::string out = run(("restore, '" + damaged_file + "'").c_str());
      if (damaged.size() < good.size()) {
        EXPECT_NE(out.find("% RESTORE: "), std::string::npos) << "round " << round << compress;
      }
      // Indexing the copy for a JIX_SAVEFILE object, and restoring every
      // routine it lists, fails the same way.
      run(("sf = obj_new('jix_savefile', '" + damaged_file +
           "') & n = sf->names(/procedure) & "
           "for i = 0, n_elements(n) - 1 do if n[i] ne '' then sf->restore, n[i], /procedure & obj_destroy, sf")
              .c_str());
      EXPECT_EQ(run("print, 'alive', 1 + 1"), "alive       2\n") << "round " << round << compress;
    }
    JIX_UserRoutinesFreeAll();
  }
}

}  // namespace
