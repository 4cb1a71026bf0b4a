// The module in the jix program: a session reset unmaps this process's
// segments and forgets their records, while the memory (and the flags its
// first mapping gave it) stays for other processes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string run_statements(const std::string &statements) {
  char path[] = "/tmp/gmem_module_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "<no file>";
  close(fd);
  std::ofstream(path) << statements;
  const std::string command = std::string(JIX_TEST_PROGRAM) + " -quiet < " + path + " 2>/dev/null";
  std::string out;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  unlink(path);
  return out;
}

TEST(GmemModule, ResetSessionUnmapsThisProcessesSegments) {
  const std::string a = "RESET_A_" + std::to_string(getpid()), b = "RESET_B_" + std::to_string(getpid());
  const std::string out = run_statements("gmem_map, '" + a +
                                         "', 32, /hidden\n"
                                         "gmem_map, '" +
                                         b +
                                         "', 32, /lock_protect\n"
                                         "gmem_write, '" +
                                         b +
                                         "', 7\n"
                                         "gmem_info, /verbose\n"
                                         ".reset_session\n"
                                         "print, 'after the reset:'\n"
                                         "gmem_info, /verbose\n"
                                         "gmem_map, '" +
                                         a +
                                         "', 32\n"
                                         "gmem_map, '" +
                                         b +
                                         "', 32\n"
                                         "gmem_info, /verbose\n"
                                         "gmem_unmap, '" +
                                         a +
                                         "', /destroy\n"
                                         "gmem_unmap, '" +
                                         b + "', /destroy\n");
  // After the reset nothing is listed; mapped again without arguments, each
  // segment has the flags its first mapping gave it.
  const std::string expected = "0 [- ] " + a + "   32   224  <0: Success> <Undefined>\n" + "1 [ x] " + b +
                               "   32   224  <0: Success> 2  7 \n" + "after the reset:\n" + "0 [- ] " + a +
                               "   32   224  <0: Success> <Undefined>\n" + "1 [ x] " + b +
                               "   32   224  <0: Success> 2  7 \n";
  EXPECT_EQ(out, expected);
  shm_unlink(("/jixgmem." + a).c_str());
  shm_unlink(("/jixgmem." + b).c_str());
}

bool object_exists(const std::string &segment) { return access(("/dev/shm/jixgmem." + segment).c_str(), F_OK) == 0; }

// A process removes the segments it made when it ends, mapped or not, by
// every way out of the program; one it only opened stays for its maker, and
// one it destroyed is not removed again under a new maker.
TEST(GmemModule, AProcessRemovesTheSegmentsItMadeWhenItEnds) {
  const std::string id = std::to_string(getpid());
  const std::string made = "ENDS_MADE_" + id, unmapped = "ENDS_UNMAPPED_" + id, opened = "ENDS_OPENED_" + id;
  const int fd = shm_open(("/jixgmem." + opened).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 4096), 0);
  close(fd);
  for (const char *end : {"exit", "", ".full_reset_session\nexit"}) {
    const std::string out = run_statements("gmem_map, '" + made +
                                           "', 64\n"
                                           "gmem_write, '" +
                                           made +
                                           "', 5\n"
                                           "gmem_map, '" +
                                           unmapped +
                                           "', 64\n"
                                           "gmem_unmap, '" +
                                           unmapped +
                                           "'\n"
                                           "gmem_map, '" +
                                           opened +
                                           "', 64\n"
                                           "gmem_write, '" +
                                           opened +
                                           "', 6\n"
                                           "print, 'mapped'\n" +
                                           std::string(end) + "\n");
    EXPECT_EQ(out, "mapped\n") << end;
    EXPECT_FALSE(object_exists(made)) << "ended by '" << end << "'";
    EXPECT_FALSE(object_exists(unmapped)) << "ended by '" << end << "'";
    EXPECT_TRUE(object_exists(opened)) << "ended by '" << end << "'";
  }
  shm_unlink(("/jixgmem." + made).c_str());
  shm_unlink(("/jixgmem." + unmapped).c_str());
  shm_unlink(("/jixgmem." + opened).c_str());
}

// A program that reads a segment while another process writes it gets a
// whole value or status -1, never a mix of two writes: the writer puts two
// arrays in turn, one all 1, one all 2.
TEST(GmemModule, AReadDuringAnotherProcesssWriteIsNeverAMix) {
  char pattern[] = "/tmp/gmem_overtake_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern, n = "OVERTAKE_" + std::to_string(getpid()), stop = dir + "/stop";
  // The writer pauses briefly after each write, so that a read can be
  // whole, and says when its first value is there; the reader waits for
  // that (however slowly the writer starts on a busy machine), then counts
  // its reads. The writer goes on until the reader is done.
  const std::string started = dir + "/started";
  std::ofstream(dir + "/writer.pro") << "gmem_map, '" << n << "', 4000000LL\n"
                                     << "a = replicate(1L, 1000000) & b = replicate(2L, 1000000)\n"
                                     << "for i = 0L, 40000 do begin\n"
                                     << "  gmem_write, '" << n << "', (i mod 2) ? a : b\n"
                                     << "  if i eq 0 then begin & openw, u, '" << started
                                     << "', /get_lun & free_lun, u & endif\n"
                                     << "  wait, 0.002\n"
                                     << "  if file_test('" << stop << "') then break\n"
                                     << "endfor\nend\n";
  std::ofstream(dir + "/reader.pro")
      << "function rd, n\n  catch, err\n  if err ne 0 then begin\n"
      << "    catch, /cancel\n    return, -1\n  endif\n  r = gmem_read(n)\n  return, r\nend\n"
      << "for k = 0L, 120000 do if file_test('" << started << "') then break else wait, 0.001\n"
      << "gmem_map, '" << n << "', 4000000LL\n"
      << "mixed = 0 & during = 0\n"
      << "for i = 0L, 1000000 do begin\n"
      << "  v = rd('" << n << "')\n"
      << "  if during eq 0 && n_elements(v) ne 1000000 then continue\n"
      << "  during = during + 1\n"
      << "  if n_elements(v) eq 1000000 then if min(v) ne max(v) then mixed = mixed + 1\n"
      << "  if during ge 300 then break\n"
      << "endfor\n"
      << "openw, u, '" << stop << "', /get_lun & free_lun, u\n"
      << "print, 'mixed reads: ', strtrim(mixed, 2), ' of ', strtrim(during, 2)\nend\n";
  const std::string program = JIX_TEST_PROGRAM;
  FILE *writer = popen((program + " -quiet " + dir + "/writer.pro 2>&1").c_str(), "r");
  ASSERT_NE(writer, nullptr);
  std::string out;
  if (FILE *reader = popen((program + " -quiet " + dir + "/reader.pro 2>/dev/null").c_str(), "r")) {
    char buffer[256];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, reader)) > 0) out.append(buffer, got);
    pclose(reader);
  }
  std::ofstream{stop};  // the writer ends even when the reader did not start
  pclose(writer);
  EXPECT_EQ(out, "mixed reads: 0 of 300\n");
  shm_unlink(("/jixgmem." + n).c_str());
  std::filesystem::remove_all(dir);
}

}  // namespace
