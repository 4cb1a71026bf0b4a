// Fortran unformatted records: files written by a gfortran program are read
// with READU on an F77_UNFORMATTED unit, records written here are read by a
// gfortran program, and damaged or overrun records are refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/statements.hpp"

namespace {

// mkdtemp writes the final name over the X characters, so the template has to be a writable array.
std::string temp_dir() {
  char tmpl[] = "/tmp/jix_f77_XXXXXX";
  const char *d = mkdtemp(tmpl);
  return d ? d : "/tmp";
}

// Compiles and runs a Fortran program; its standard output.
std::string run_fortran(const std::string &dir, const std::string &source, const std::string &arg) {
  std::string src = dir + "/prog.f90", exe = dir + "/prog";
  std::ofstream(src) << source;
  // Compiler messages go to the test's own output and never into the returned text.
  std::string compile = "gfortran -o " + exe + " " + src + " 2>&1";
  // Failures come back as marker texts that no test expects, so they show up in the caller's
  // comparison.
  if (std::system(compile.c_str()) != 0) return "<compile failed>";
  std::string out;
  FILE *p = popen((exe + " " + arg).c_str(), "r");
  if (!p) return "<run failed>";
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// Each test gets a directory of its own, holding the data file and any Fortran source and program.
// file_ is only a name at first: the test's statements, its Fortran program or write_bytes create
// the file.
class FortranRecords : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    dir_ = temp_dir();
    file_ = dir_ + "/data.bin";
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  std::string statement(const std::string &text) { return run(text.c_str()); }
  // Replaces the whole file on each call. The temporary stream is closed at the end of the
  // statement, so the bytes are in place before the next statement reads them.
  void write_bytes(const std::vector<unsigned char> &b) {
    std::ofstream(file_, std::ios::binary)
        .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  std::string dir_, file_;
};

TEST_F(FortranRecords, ReadsWhatGfortranWrote) {
  // Each WRITE makes one record: the first has three 4-byte integers and an 8-byte real, 20 bytes,
  // and the second a single 4-byte integer.
  const char *writer =
      "program w\n"
      "  character(len=256) :: name\n"
      "  integer :: i(3) = (/ 1, -2, 3 /)\n"
      "  real(8) :: d = 2.5d0\n"
      "  call get_command_argument(1, name)\n"
      "  open(10, file=trim(name), form='unformatted', access='sequential')\n"
      "  write(10) i, d\n"
      "  write(10) 42\n"
      "  close(10)\n"
      "end program w\n";
  // The writer prints nothing, so any text here is a failure marker or a run-time message, and
  // going on without its file would be pointless.
  ASSERT_EQ(run_fortran(dir_, writer, file_), "");
  // One READU takes one record: i and d together use up the 20 bytes, and k comes from the second.
  std::string out = statement("openr, u, '" + file_ + "', /get_lun, /f77_unformatted & i = lonarr(3) & d = 0d & " +
                              "readu, u, i, d & k = 0L & readu, u, k & free_lun, u & print, i, d, k");
  EXPECT_EQ(out, "           1          -2           3\n       2.5000000          42\n");
}

TEST_F(FortranRecords, GfortranReadsWhatWasWrittenHere) {
  // Both values of the first WRITEU go into one record of 16 bytes. The string goes out as its
  // five characters with no count before them, which is what the reader's character(len=5) needs.
  statement("openw, u, '" + file_ + "', /get_lun, /f77_unformatted & writeu, u, [7L, 8L], 1.25d & " +
            "writeu, u, 'hello' & free_lun, u");
  const char *reader =
      "program r\n"
      "  character(len=256) :: name\n"
      "  integer :: i(2)\n"
      "  real(8) :: d\n"
      "  character(len=5) :: s\n"
      "  call get_command_argument(1, name)\n"
      "  open(10, file=trim(name), form='unformatted', access='sequential', status='old')\n"
      "  read(10) i, d\n"
      "  read(10) s\n"
      "  close(10)\n"
      "  print '(2I4,F6.2,1X,A)', i, d, s\n"
      "end program r\n";
  // I4 twice gives the first eight columns, F6.2 puts two blanks before 1.25, and 1X is the blank
  // before the text.
  EXPECT_EQ(run_fortran(dir_, reader, file_), "   7   8  1.25 hello\n");
}

TEST_F(FortranRecords, MarkersFramingAndRefusals) {
  // WRITEU of [1L, 2L]: the length 8, the 8 bytes and 8 again.
  statement("openw, u, '" + file_ + "', /get_lun, /f77_unformatted & writeu, u, [1L, 2L] & writeu, u, 9L & " +
            "free_lun, u");
  std::ifstream in(file_, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
  // The first record takes 4 + 8 + 4 = 16 bytes and the second 4 + 4 + 4 = 12, so 28 in all, with
  // the low byte of each number first.
  std::vector<unsigned char> expect = {8, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 8, 0,
                                       0, 0, 4, 0, 0, 0, 9, 0, 0, 0, 4, 0, 0, 0};
  EXPECT_EQ(b, expect);
  // Three values from a record of two: -338 after two; the next READU starts
  // at the following record.
  std::string out = statement("openr, u, '" + file_ + "', /get_lun, /f77_unformatted & x = lonarr(3) & " +
                              "catch, e & if e eq 0 then readu, u, x & catch, /cancel & " +
                              "y = 0L & readu, u, y & free_lun, u & print, e, x, y");
  // After the error, control comes back behind CATCH with e set, so the test on e skips the second
  // try. x keeps the two values that were read and the 0 it was made with, and y gets the 9 of the
  // next record.
  EXPECT_EQ(out, "        -338           1           2           0\n           9\n");
}

TEST_F(FortranRecords, EightByteMarkersAndDisagreeingMarkers) {
  // The length 4 in eight bytes, the value 5, and the length again in eight. Taken as four-byte
  // markers, the same bytes would give the value 0 and a closing marker of 5 that does not match
  // the 4.
  write_bytes({4, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0});
  // The OPENR is the same as for four-byte markers: the width is found from the file, not from a
  // keyword.
  EXPECT_EQ(statement("openr, u, '" + file_ + "', /get_lun, /f77_unformatted & k = 0L & readu, u, k & " +
                      "free_lun, u & print, k"),
            "           5\n");
  // The opening marker says 4 and the closing one 3. This is error -337, apart from the -338 for
  // asking more than a record holds.
  write_bytes({4, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0});
  std::string out = statement("openr, u, '" + file_ + "', /get_lun, /f77_unformatted & k = 0L & catch, e & " +
                              "if e eq 0 then readu, u, k & catch, /cancel & free_lun, u & print, e");
  EXPECT_EQ(out, "        -337\n");
}

}  // namespace
