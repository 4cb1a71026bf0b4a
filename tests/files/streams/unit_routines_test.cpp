/*
 * Calls the unit routines the way a program would: jixtest::Call gathers arguments and keywords,
 * then hands them to a jix::ur_ routine through pro for procedures or fun for functions. Effects
 * are checked in the unit record, in the stream or in the file on disk, and expected failures are
 * caught as codes by jixtest::raised_code. Units, the output function and the VAX float default
 * belong to the process, so the fixture resets them after each test. Expected numbers, such as 100
 * for the first GET_LUN unit, depend on that.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "files/streams/lun.hpp"
#include "files/streams/stdunits.hpp"
#include "files/streams/unit_routines.hpp"
#include "jix_export.h"
#include "support/call.hpp"
#include "support/fresh_session.hpp"

namespace {

// Receives output while a test runs and drops it, so that messages from the routines do not mix
// with the test report.
void discard(int, char *, int) {}

JIX_VARIABLE long_var(JIX_LONG v) { return jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, v); }

// The push in SetUp is paired with the pop in TearDown, and units a test leaves open are closed
// there, so a test need not close its own.
class UnitRoutines : public ::testing::Test {
 protected:
  jixtest::KeepTerminalSize terminal_size_;  // TERMINAL_SIZE sets the process's
  void SetUp() override {
    JIX_ToutPush(discard);
    JIX_FileInitStdUnits();
  }
  void TearDown() override {
    // Some tests end with units 100 and 101 still open, while later ones expect 100 to be the next
    // free number.
    JIX_FileCloseAllUnits(1, 0);
    JIX_ToutPop();
    // The conversions the tests call leave floating-point flags that no
    // statement of theirs reported: a later statement would.
    JIX_ExceptClearFPE(0);
    // A test below turns this default on, and files opened afterwards would otherwise inherit it.
    jix::set_vax_float_default(false);
  }
  // The process id keeps simultaneous runs apart. Give each test its own leaf, since most of these
  // files stay on disk after the test.
  static std::string path(const char *leaf) {
    return ::testing::TempDir() + "jix_ur_" + std::to_string(getpid()) + "_" + leaf;
  }
  static void write_file(const std::string &p, const std::string &text) { std::ofstream(p) << text; }

  // Runs an open routine on (unit, name) with the keywords given.
  static void open(void (*routine)(int, JIX_VPTR *, char *), JIX_VPTR unit, const std::string &name,
                   std::vector<std::pair<const char *, JIX_VPTR>> kws = {}) {
    JIX_VARIABLE file = jixtest::string_scalar(name.c_str());
    jixtest::Call c("OPENR");
    c.arg(unit).arg(&file);
    // Variables go in by address, so what a routine stores, such as a unit number for GET_LUN or a
    // code for ERROR, lands in the caller's own variable.
    for (auto &[k, v] : kws) c.kw(k, v);
    c.pro(routine);
  }
  // The unit must be open: the record of a closed unit is null, and it is dereferenced here.
  static JIX_SFILE *stream(int unit) { return jix::unit_record(unit)->stream; }
  // Flushes after writing, so the bytes have left the stream's buffer before the test looks at the
  // file or reads at the other end.
  static void put(int unit, const std::string &text) {
    JIX_SFileWrite(text.data(), 1, static_cast<JIX_MEMINT>(text.size()), stream(unit), MSG_LONGJMP, nullptr);
    JIX_SFileFlush(stream(unit), MSG_LONGJMP, nullptr);
  }
  // Trims the result to the count really read, so a short read shows up as a shorter string and
  // not as trailing zero bytes.
  static std::string get(int unit, size_t n) {
    std::string out(n, '\0');
    JIX_MEMINT got = JIX_SFileRead(out.data(), 1, static_cast<JIX_MEMINT>(n), stream(unit), MSG_LONGJMP, nullptr);
    out.resize(static_cast<size_t>(got));
    return out;
  }
};

// ---- Opening ------------------------------------------------------------------

TEST_F(UnitRoutines, OpenWriteReopenReadAndEof) {
  std::string p = path("rw");
  JIX_VARIABLE u = long_var(5);
  open(jix::ur_openw, &u, p);
  put(5, "hello\n");
  jixtest::Call close("CLOSE");
  close.arg(&u).pro(jix::ur_close);
  EXPECT_EQ(jix::unit_record(5), nullptr);

  open(jix::ur_openr, &u, p);
  EXPECT_EQ(jix::unit_record(5)->access & JIX_FILE_ACCESS_W, 0);
  // Reads all six bytes of the file, which leaves the position at the end; the EOF call after it
  // relies on that.
  EXPECT_EQ(get(5, 6), "hello\n");
  jixtest::Call eof("EOF");
  JIX_VPTR r = eof.arg(&u).fun(jix::ur_eof);
  EXPECT_EQ(r->type, JIX_TYP_INT);
  EXPECT_EQ(r->value.i, 1);

  // OPENU appends with APPEND.
  jixtest::Call c("CLOSE");
  c.arg(&u).pro(jix::ur_close);
  JIX_VARIABLE one = long_var(1);
  open(jix::ur_openu, &u, p, {{"APPEND", &one}});
  put(5, "more\n");
  JIX_FileCloseUnit(5, 0, nullptr, MSG_LONGJMP, nullptr);
  std::ifstream in(p);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "hello\nmore\n");
}

TEST_F(UnitRoutines, GetLunStoresTheUnitAndErrorReportsWithoutRaising) {
  std::string p = path("getlun");
  write_file(p, "x");
  // Starts undefined: with GET_LUN the routine picks the unit and sets both the type and the
  // value.
  JIX_VARIABLE u{};
  JIX_VARIABLE one = long_var(1);
  open(jix::ur_openr, &u, p, {{"GET_LUN", &one}});
  EXPECT_EQ(u.type, JIX_TYP_LONG);
  EXPECT_EQ(u.value.l, 100);

  // A missing file with ERROR: the code, no message raised, no unit reserved.
  JIX_VARIABLE err = long_var(99);
  JIX_VARIABLE u2{};
  open(jix::ur_openr, &u2, p + "_missing", {{"GET_LUN", &one}, {"ERROR", &err}});
  EXPECT_EQ(err.type, JIX_TYP_LONG);
  EXPECT_EQ(err.value.l, JIX_M_CNTOPNFIL);
  // Unit 100 is held by the first open, so 101 shows that the failed open gave its number back.
  // Asking does not reserve the number: the open that follows still gets 101.
  EXPECT_EQ(JIX_FileNextUnit(0, JIX_FILE_UNIT_NONE, MSG_LONGJMP, nullptr), 101);

  open(jix::ur_openr, &u2, p, {{"GET_LUN", &one}, {"ERROR", &err}});
  // Success must store 0 over the code left by the failed open.
  EXPECT_EQ(err.value.l, 0);
  EXPECT_EQ(u2.value.l, 101);
}

TEST_F(UnitRoutines, OpenArgumentErrors) {
  std::string p = path("args");
  write_file(p, "x");
  JIX_VARIABLE u = long_var(7);
  JIX_VARIABLE number = long_var(3);
  JIX_VARIABLE one = long_var(1);
  JIX_VPTR temp_unit = JIX_GettmpLong(7);
  JIX_LONG units[2] = {1, 2};
  jixtest::ArrayValue unit_array(JIX_TYP_LONG, units, 2, sizeof(JIX_LONG));
  JIX_VARIABLE file = jixtest::string_scalar(p.c_str());
  struct Case {
    JIX_VPTR unit, file;
    std::vector<std::pair<const char *, JIX_VPTR>> kws;
    void (*routine)(int, JIX_VPTR *, char *);
    int code;
  } cases[] = {
      {&u, &number, {}, jix::ur_openr, JIX_M_FILE_BADNAME},
      {unit_array.var(), &file, {}, jix::ur_openr, JIX_M_NOTSCALAR},
      {&u, &file, {{"APPEND", &one}, {"COMPRESS", &one}}, jix::ur_openw, JIX_M_KEYWORD_CONFLICT},
      {&u, &file, {{"XDR", &one}, {"MORE", &one}}, jix::ur_openw, JIX_M_KEYWORD_CONFLICT},
  };
  // Each case breaks one rule: a file name that is not a string, a unit that is an array, and two
  // pairs of keywords that exclude each other. A refused open must also leave unit 7 closed.
  for (Case &c : cases) {
    jixtest::Call call("OPENR");
    call.arg(c.unit).arg(c.file);
    for (auto &[k, v] : c.kws) call.kw(k, v);
    EXPECT_EQ(jixtest::raised_code([&] { call.pro(c.routine); }), c.code);
    EXPECT_EQ(jix::unit_record(7), nullptr);
  }
  // GET_LUN needs a variable to store into: a temporary unit is refused.
  {
    jixtest::Call call("OPENR");
    call.arg(temp_unit).arg(&file).kw("GET_LUN", &one);
    EXPECT_NE(jixtest::raised_code([&] { call.pro(jix::ur_openr); }), 0);
    // The refusal must leave no trace: the temporary keeps its 7, and 100 is still the next free
    // unit.
    EXPECT_EQ(temp_unit->value.l, 7);
    EXPECT_EQ(JIX_FileNextUnit(0, JIX_FILE_UNIT_NONE, MSG_LONGJMP, nullptr), 100);
  }
  // With ERROR a bad file argument is only recorded.
  JIX_VARIABLE err{};
  jixtest::Call call("OPENR");
  call.arg(&u).arg(&number).kw("ERROR", &err);
  EXPECT_EQ(jixtest::raised_code([&] { call.pro(jix::ur_openr); }), 0);
  EXPECT_EQ(err.value.l, JIX_M_FILE_BADNAME);
  JIX_Deltmp(temp_unit);
}

TEST_F(UnitRoutines, BufsizeMapping) {
  std::string p = path("buf");
  write_file(p, "x");
  JIX_VARIABLE u = long_var(8);
  open(jix::ur_openr, &u, p);
  // Taken from an open without BUFSIZE, so the cases compare with whatever the default is and do
  // not fix its number here.
  JIX_FILEINT default_size = stream(8)->bufsize;
  JIX_FileCloseUnit(8, 0, nullptr, MSG_LONGJMP, nullptr);
  // Covers three ranges: 0 and -5 give a size of 1, 100 and 511 fall back to the default, and 512
  // and 4096 are used as given. 511 and 512 pin the boundary.
  struct Case {
    JIX_LONG given;
    JIX_FILEINT expect;
  } cases[] = {{100, default_size}, {511, default_size}, {0, 1}, {-5, 1}, {512, 512}, {4096, 4096}};
  for (const Case &c : cases) {
    JIX_VARIABLE size = long_var(c.given);
    open(jix::ur_openr, &u, p, {{"BUFSIZE", &size}});
    EXPECT_EQ(stream(8)->bufsize, c.expect) << c.given;
    JIX_FileCloseUnit(8, 0, nullptr, MSG_LONGJMP, nullptr);
  }
}

TEST_F(UnitRoutines, JpegNamesOpenAsCStreamsUnlessStdioIsGiven) {
  JIX_VARIABLE u = long_var(9);
  JIX_VARIABLE zero = long_var(0), one = long_var(1);
  // The extension counts in either letter case, and it needs its dot: the leaf "jpg" ends the file
  // name without one. A STDIO keyword decides over the name both ways, so 0 turns the C stream off
  // for c.jpg and 1 turns it on for e.txt.
  struct Case {
    const char *leaf;
    JIX_VPTR stdio;  // null: keyword absent
    bool expect;
  } cases[] = {{"a.JPG", nullptr, true},  {"b.Jpeg", nullptr, true}, {"c.jpg", &zero, false},
               {"d.txt", nullptr, false}, {"e.txt", &one, true},     {"jpg", nullptr, false}};
  for (const Case &c : cases) {
    std::string p = path(c.leaf);
    write_file(p, "x");
    std::vector<std::pair<const char *, JIX_VPTR>> kws;
    if (c.stdio) kws.push_back({"STDIO", c.stdio});
    open(jix::ur_openr, &u, p, kws);
    EXPECT_EQ((jix::unit_record(9)->flags & JIX_FILE_F_STDIO) != 0, c.expect) << c.leaf;
    JIX_FileCloseUnit(9, 0, nullptr, MSG_LONGJMP, nullptr);
  }
}

TEST_F(UnitRoutines, NamesAreExpandedUnlessNoexpandPath) {
  char wd[1025];
  // The working directory belongs to the whole process, so it is saved here and put back at the
  // end for the tests that follow.
  ASSERT_NE(getcwd(wd, sizeof(wd)), nullptr);
  std::string dir = path("expdir");
  mkdir(dir.c_str(), 0755);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  write_file("rel.txt", "x");
  JIX_VARIABLE u = long_var(10);
  JIX_VARIABLE one = long_var(1);
  // No directory "sub" is made, so the open succeeds only if "sub/.." is removed from the name as
  // text before the file is looked up.
  open(jix::ur_openr, &u, "./sub/../rel.txt");
  char here[1025];
  // Asks the system for the directory and does not reuse dir, because the temporary path may run
  // through a symbolic link and then read differently.
  ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
  EXPECT_EQ(std::string(jix::unit_record(10)->name), std::string(here) + "/rel.txt");
  JIX_FileCloseUnit(10, 0, nullptr, MSG_LONGJMP, nullptr);
  open(jix::ur_openr, &u, "rel.txt", {{"NOEXPAND_PATH", &one}});
  EXPECT_STREQ(jix::unit_record(10)->name, "rel.txt");
  JIX_FileCloseUnit(10, 0, nullptr, MSG_LONGJMP, nullptr);
  ASSERT_EQ(chdir(wd), 0);
}

TEST_F(UnitRoutines, VaxFloatDefaultAndUnitQuery) {
  std::string p = path("vax");
  write_file(p, "x");
  JIX_VARIABLE one = long_var(1);
  jixtest::Call set("VAX_FLOAT");
  // Setting returns the value in force before the call, hence 0 here and 1 from the plain query
  // that follows.
  EXPECT_EQ(set.arg(&one).fun(jix::ur_vax_float)->value.l, 0);
  jixtest::Call get("VAX_FLOAT");
  EXPECT_EQ(get.fun(jix::ur_vax_float)->value.l, 1);
  JIX_VARIABLE u = long_var(11);
  open(jix::ur_openr, &u, p);
  // The unit takes the default in force when it is opened, which the first call has just switched
  // on.
  EXPECT_TRUE(jix::unit_record(11)->flags & JIX_FILE_F_VAX_FLOAT);
  jixtest::Call query("VAX_FLOAT");
  EXPECT_EQ(query.kw("FILE_UNIT", &u).fun(jix::ur_vax_float)->value.l, 1);
  jixtest::Call both("VAX_FLOAT");
  both.arg(&one).kw("FILE_UNIT", &u);
  // A new default and FILE_UNIT cannot be given together; the extra argument is reported as a
  // wrong argument count.
  EXPECT_EQ(jixtest::raised_code([&] { both.fun(jix::ur_vax_float); }), JIX_M_WRGNUMARGS);
  JIX_VARIABLE closed = long_var(12);
  jixtest::Call not_open("VAX_FLOAT");
  not_open.kw("FILE_UNIT", &closed);
  EXPECT_EQ(jixtest::raised_code([&] { not_open.fun(jix::ur_vax_float); }), JIX_M_FILE_NOTOPEN);
}

// ---- Closing, flushing, positioning ---------------------------------------------------

TEST_F(UnitRoutines, CloseExitStatusAllAndFiles) {
  JIX_VARIABLE a = long_var(20), b = long_var(21), big{};
  JIX_VARIABLE one = long_var(1);
  open(jix::ur_openw, &a, path("c20"));
  open(jix::ur_openw, &b, path("c21"));
  open(jix::ur_openw, &big, path("c100"), {{"GET_LUN", &one}});
  JIX_VARIABLE status{};
  jixtest::Call c("CLOSE");
  c.arg(&a).arg(&b).kw("EXIT_STATUS", &status).pro(jix::ur_close);
  // Two units were closed in one call, so the status comes back as an array with one element for
  // each.
  ASSERT_TRUE(status.flags & JIX_VAR_ARRAY);
  EXPECT_EQ(status.value.arr->n_elts, 2);
  EXPECT_EQ(jix::unit_record(20), nullptr);
  // Releases the array before the variable is passed to another call.
  JIX_Delvar(&status);

  jixtest::Call conflict("CLOSE");
  conflict.kw("ALL", &one).kw("EXIT_STATUS", &status);
  EXPECT_EQ(jixtest::raised_code([&] { conflict.pro(jix::ur_close); }), JIX_M_KEYWORD_CONFLICT);

  open(jix::ur_openw, &a, path("c20"));
  jixtest::Call files("CLOSE");
  files.kw("FILES", &one).pro(jix::ur_close);
  // FILES closes unit 20 but leaves 100, which came from GET_LUN. ALL closes that one too and
  // frees its number.
  EXPECT_EQ(jix::unit_record(20), nullptr);
  EXPECT_NE(jix::unit_record(100), nullptr);
  jixtest::Call all("CLOSE");
  all.kw("ALL", &one).pro(jix::ur_close);
  EXPECT_EQ(jix::unit_record(100), nullptr);
  EXPECT_EQ(JIX_FileNextUnit(0, JIX_FILE_UNIT_NONE, MSG_LONGJMP, nullptr), 100);  // released

  JIX_VARIABLE bad = long_var(200);
  jixtest::Call out_of_range("CLOSE");
  out_of_range.arg(&bad);
  EXPECT_EQ(jixtest::raised_code([&] { out_of_range.pro(jix::ur_close); }), JIX_M_FILE_BADUNIT);
}

TEST_F(UnitRoutines, FlushWritesBufferedDataAndChecksTheRange) {
  std::string p = path("flush");
  JIX_VARIABLE u = long_var(22);
  open(jix::ur_openw, &u, p);
  // Written without the put helper, because put flushes. The three bytes must still be in the
  // buffer when the size is first taken as 0.
  JIX_SFileWrite("abc", 1, 3, stream(22), MSG_LONGJMP, nullptr);
  struct stat sb {};
  stat(p.c_str(), &sb);
  EXPECT_EQ(sb.st_size, 0);
  JIX_VARIABLE closed = long_var(23);
  jixtest::Call f("FLUSH");
  f.arg(&u).arg(&closed).pro(jix::ur_flush);  // a closed unit is passed over
  stat(p.c_str(), &sb);
  EXPECT_EQ(sb.st_size, 3);
  // A closed unit is passed over, but a number outside the range is still an error.
  JIX_VARIABLE bad = long_var(-3);
  jixtest::Call b("FLUSH");
  b.arg(&bad);
  EXPECT_EQ(jixtest::raised_code([&] { b.pro(jix::ur_flush); }), JIX_M_FILE_BADUNIT);
}

TEST_F(UnitRoutines, PointLunSetsAndReadsThePosition) {
  std::string p = path("point");
  write_file(p, "0123456789");
  JIX_VARIABLE u = long_var(24);
  open(jix::ur_openr, &u, p);
  JIX_VARIABLE pos = long_var(4);
  jixtest::Call set("POINT_LUN");
  set.arg(&u).arg(&pos).pro(jix::ur_point_lun);
  // Position 4 of "0123456789" gives "45" and leaves the position at 6, the value read back below.
  EXPECT_EQ(get(24, 2), "45");
  // A negated unit number turns the call round: it stores the position of unit 24 in the second
  // argument and does not move it.
  JIX_VARIABLE neg = long_var(-24);
  JIX_VARIABLE where{};
  jixtest::Call read("POINT_LUN");
  read.arg(&neg).arg(&where).pro(jix::ur_point_lun);
  EXPECT_EQ(JIX_Long64Scalar(&where), 6);

  JIX_VARIABLE zero = long_var(0), closed = long_var(25), minus = long_var(-1);
  JIX_VPTR temp = JIX_GettmpLong(0);
  // In the first two cases the position is a valid 4, so the unit alone causes the error; in the
  // third the unit is open and the position is negative.
  struct Case {
    JIX_VPTR unit, pos;
    int code;
  } cases[] = {
      {&zero, &pos, JIX_M_FILE_NOGUI}, {&closed, &pos, JIX_M_FILE_NOTOPEN}, {&u, &minus, JIX_M_FILE_NEGPOINT}};
  for (const Case &c : cases) {
    jixtest::Call call("POINT_LUN");
    call.arg(c.unit).arg(c.pos);
    EXPECT_EQ(jixtest::raised_code([&] { call.pro(jix::ur_point_lun); }), c.code);
  }
  // The position of a negated unit needs a variable to store into.
  jixtest::Call to_temp("POINT_LUN");
  to_temp.arg(&neg).arg(temp);
  EXPECT_NE(jixtest::raised_code([&] { to_temp.pro(jix::ur_point_lun); }), 0);
  // The refused call must not have written into the temporary.
  EXPECT_EQ(temp->type, JIX_TYP_LONG);
  EXPECT_EQ(temp->value.l, 0);
  JIX_Deltmp(temp);
}

TEST_F(UnitRoutines, TruncateLunCutsAtThePosition) {
  std::string p = path("trunc");
  write_file(p, "0123456789");
  JIX_VARIABLE u = long_var(26);
  open(jix::ur_openu, &u, p);
  // Moves to offset 3 of the ten bytes, so the cut should leave a file of three.
  JIX_FileSetPtr(26, 3, 0, MSG_LONGJMP);
  // Passed as an array of one element, to show that the routine accepts arrays of units as well as
  // scalars.
  JIX_LONG units[1] = {26};
  jixtest::ArrayValue arr(JIX_TYP_LONG, units, 1, sizeof(JIX_LONG));
  jixtest::Call t("TRUNCATE_LUN");
  t.arg(arr.var()).pro(jix::ur_truncate_lun);
  struct stat sb {};
  stat(p.c_str(), &sb);
  EXPECT_EQ(sb.st_size, 3);
  JIX_FileCloseUnit(26, 0, nullptr, MSG_LONGJMP, nullptr);
  open(jix::ur_openr, &u, p);
  // The unit is now open for reading only, so truncation is refused although the same file allowed
  // it before.
  jixtest::Call ro("TRUNCATE_LUN");
  ro.arg(&u);
  EXPECT_EQ(jixtest::raised_code([&] { ro.pro(jix::ur_truncate_lun); }), JIX_M_FILE_NOWRITE);
}

// ---- Polling, FIFOs and sockets -------------------------------------------------------

TEST_F(UnitRoutines, FifoCarriesDataBothWays) {
  std::string p = path("fifo");
  ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
  JIX_VARIABLE u = long_var(27);
  open(jix::ur_openu, &u, p);  // read and write: the open does not wait for a peer
  // One unit is both writer and reader, and the sixteen bytes fit in the FIFO, so no second
  // process is needed. Asking for more than was written could block, since the unit itself keeps
  // the write end open.
  put(27, "through the fifo");
  EXPECT_EQ(get(27, 16), "through the fifo");
  // A FIFO cannot be positioned.
  JIX_VARIABLE pos = long_var(0);
  jixtest::Call point("POINT_LUN");
  point.arg(&u).arg(&pos);
  EXPECT_NE(jixtest::raised_code([&] { point.pro(jix::ur_point_lun); }), 0);
  // mkfifo fails on a name that exists, so the FIFO is removed for the sake of a later run that
  // gets the same process id.
  unlink(p.c_str());
}

TEST_F(UnitRoutines, PollInputOnAFileIsReadyAtOnce) {
  std::string p = path("poll");
  write_file(p, "x");
  JIX_VARIABLE u = long_var(28);
  open(jix::ur_openr, &u, p);
  JIX_VARIABLE count{};
  // With a timeout of zero the call may not wait, so the file has to count as ready at once. A
  // scalar unit gives a scalar byte, not an array.
  JIX_VARIABLE timeout = jixtest::scalar<double>(JIX_TYP_DOUBLE, 0.0);
  jixtest::Call c("FILE_POLL_INPUT");
  JIX_VPTR r = c.arg(&u).kw("COUNT", &count).kw("TIMEOUT", &timeout).fun(jix::ur_file_poll_input);
  EXPECT_EQ(r->type, JIX_TYP_BYTE);
  EXPECT_FALSE(r->flags & JIX_VAR_ARRAY);
  EXPECT_EQ(r->value.c, 1);
  EXPECT_EQ(JIX_MEMINTScalar(&count), 1);
  // Unit -1 cannot be read from, so polling it for input is an error and not merely "not ready".
  JIX_VARIABLE out = long_var(-1);
  jixtest::Call w("FILE_POLL_INPUT");
  w.arg(&out);
  EXPECT_EQ(jixtest::raised_code([&] { w.fun(jix::ur_file_poll_input); }), JIX_M_FILE_NOREAD);
}

// Adds the SOCKET calls that the tests share. Both ends of a connection live in one thread, so the
// order is fixed: listen, connect, then accept.
class Sockets : public UnitRoutines {
 protected:
  // A listener on a port of the system's choice; returns the port.
  int listen_on(int unit) {
    JIX_VARIABLE u = long_var(unit);
    JIX_VARIABLE one = long_var(1);
    JIX_VARIABLE port{};
    jixtest::Call c("SOCKET");
    // PORT is an output here: the variable goes in undefined and comes back holding the port the
    // system chose, which the client needs in order to connect.
    c.arg(&u).kw("LISTEN", &one).kw("PORT", &port).pro(jix::ur_socket);
    EXPECT_EQ(port.type, JIX_TYP_LONG);
    return port.value.l;
  }
  static void socket(std::vector<JIX_VPTR> args, std::vector<std::pair<const char *, JIX_VPTR>> kws = {}) {
    jixtest::Call c("SOCKET");
    for (JIX_VPTR a : args) c.arg(a);
    for (auto &[k, v] : kws) c.kw(k, v);
    c.pro(jix::ur_socket);
  }
};

TEST_F(Sockets, ConnectAcceptAndTalkOverLoopback) {
  int port = listen_on(30);
  ASSERT_GT(port, 0);
  EXPECT_TRUE(jix::unit_record(30)->flags & JIX_FILE_F_SOCKET_LISTEN);
  JIX_VARIABLE client{};
  JIX_VARIABLE host = jixtest::string_scalar("127.0.0.1");
  JIX_VARIABLE port_v = long_var(port);
  JIX_VARIABLE one = long_var(1);
  // Bounds the connect, accept, read and poll steps to five seconds, so a broken connection fails
  // the test and does not hang it.
  JIX_VARIABLE timeout = jixtest::scalar<double>(JIX_TYP_DOUBLE, 5.0);
  // Returns before anything has accepted, because the system completes the connection and queues
  // it at the listener.
  socket({&client, &host, &port_v}, {{"GET_LUN", &one}, {"CONNECT_TIMEOUT", &timeout}, {"READ_TIMEOUT", &timeout}});
  ASSERT_EQ(client.value.l, 100);
  JIX_VARIABLE server = long_var(31);
  JIX_VARIABLE listener = long_var(30);
  // The accepted connection gets a unit of its own, 31, while unit 30 remains the listener.
  socket({&server}, {{"ACCEPT", &listener}, {"CONNECT_TIMEOUT", &timeout}, {"READ_TIMEOUT", &timeout}});
  ASSERT_NE(jix::unit_record(31), nullptr);

  put(100, "ping");
  JIX_VARIABLE count{};
  jixtest::Call poll("FILE_POLL_INPUT");
  // Waits for the bytes to arrive before they are read. Unlike the poll on a plain file, this one
  // may really have to wait, hence the longer timeout.
  JIX_VPTR ready = poll.arg(&server).kw("COUNT", &count).kw("TIMEOUT", &timeout).fun(jix::ur_file_poll_input);
  EXPECT_EQ(ready->value.c, 1);
  EXPECT_EQ(get(31, 4), "ping");
  put(31, "pong");
  EXPECT_EQ(get(100, 4), "pong");

  // Sockets cannot be positioned.
  JIX_VARIABLE pos = long_var(0);
  jixtest::Call point("POINT_LUN");
  point.arg(&server).arg(&pos);
  EXPECT_EQ(jixtest::raised_code([&] { point.pro(jix::ur_point_lun); }), JIX_M_FILE_NOSOCKET);
}

TEST_F(Sockets, ArgumentAndKeywordErrors) {
  // Only an open listening unit is needed, so the port it returns is ignored.
  listen_on(32);
  JIX_VARIABLE u = long_var(33), listener = long_var(32), not_listener = long_var(34);
  // Port 1 is just a filler: the codes expected with it come from the other arguments, not from an
  // attempt to connect.
  JIX_VARIABLE one = long_var(1), port = long_var(1);
  JIX_VARIABLE host = jixtest::string_scalar("127.0.0.1"), empty = jixtest::string_scalar("");
  JIX_VARIABLE number = long_var(5);
  // Open, but on an ordinary file, so ACCEPT has to refuse it for its kind and not because it is
  // closed.
  open(jix::ur_openw, &not_listener, path("notlistener"));
  // With ACCEPT the unit stands alone and a host is one argument too many; without ACCEPT or
  // LISTEN a host needs a port beside it.
  struct Case {
    std::vector<JIX_VPTR> args;
    std::vector<std::pair<const char *, JIX_VPTR>> kws;
    int code;
  } cases[] = {
      {{&u, &host}, {{"ACCEPT", &listener}}, JIX_M_WRGNUMARGS},
      {{&u}, {{"ACCEPT", &listener}, {"LISTEN", &one}}, JIX_M_KEYWORD_CONFLICT},
      {{&u}, {{"ACCEPT", &not_listener}}, JIX_M_FILE_REQSOCKLISTEN},
      {{&u, &host}, {}, JIX_M_WRGNUMARGS},
      {{&u, &number, &port}, {}, JIX_M_FILE_BADNAME},
      {{&u, &host, &empty}, {}, JIX_M_FILE_SOCKET_NULLPORTNAME},
      {{&listener, &host, &port}, {}, JIX_M_FILE_ALRDYOPN},
  };
  for (Case &c : cases) EXPECT_EQ(jixtest::raised_code([&] { socket(c.args, c.kws); }), c.code);
  // With ERROR the code is stored and nothing is raised.
  JIX_VARIABLE err{};
  EXPECT_EQ(jixtest::raised_code([&] { socket({&u, &host, &empty}, {{"ERROR", &err}}); }), 0);
  EXPECT_EQ(err.value.l, JIX_M_FILE_SOCKET_NULLPORTNAME);
  // After every refused call, unit 33 must still be closed.
  EXPECT_EQ(jix::unit_record(33), nullptr);
}

// ---- Terminal size ---------------------------------------------------------------------

TEST_F(UnitRoutines, TerminalSizeHasMinimums) {
  JIX_VARIABLE c10 = long_var(10), l5 = long_var(5), zero = long_var(0), l40 = long_var(40);
  jixtest::Call set("TERMINAL_SIZE");
  // The arguments are columns, then lines, and the result has the same order: 10 by 5 is raised to
  // the minimums 20 and 10.
  JIX_VPTR r = set.arg(&c10).arg(&l5).fun(jix::ur_terminal_size);
  ASSERT_TRUE(r->flags & JIX_VAR_ARRAY);
  auto *v = reinterpret_cast<JIX_LONG *>(r->value.arr->data);
  EXPECT_EQ(v[0], 20);
  EXPECT_EQ(v[1], 10);
  jixtest::Call keep("TERMINAL_SIZE");
  r = keep.arg(&zero).arg(&l40).fun(jix::ur_terminal_size);
  // The second call returns its own result, so the data pointer must be taken again.
  v = reinterpret_cast<JIX_LONG *>(r->value.arr->data);
  EXPECT_EQ(v[0], 20);  // 0 leaves the columns
  EXPECT_EQ(v[1], 40);
}

}  // namespace
