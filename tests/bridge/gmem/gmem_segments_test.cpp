// The exported interface: names, mapping and unmapping, writes and reads,
// temporary copies, release, the client library's failures (through a
// stand-in that keeps segments on the heap), and one segment shared by two
// processes through the real client library.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <string>

#include "gmem_segment.hpp"
#include "gmem_values.hpp"
#include "jix_gmem.h"
#include "support/own_process.hpp"

namespace {

using namespace gmemtest;

// The stand-in's counters, found in the loaded stand-in.
template <class T> T &fake(const char *symbol) {
  void *h = dlopen(JIX_TEST_FAKE_IPC "/libjix_ipcclient.so", RTLD_NOW | RTLD_NOLOAD);
  void *p = h ? dlsym(h, symbol) : nullptr;
  if (h) dlclose(h);
  static T none{};
  return p ? *static_cast<T *>(p) : none;
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

class GmemFake : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(initialize(JIX_TEST_FAKE_IPC), 0) << JIX_GMEM_GetLastError(); }
  void TearDown() override {
    unsetenv("FAKE_IPC_REFUSE_FREE");
    JIX_GMEM_Release();
  }
};

class GmemReal : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(initialize(JIX_TEST_LIBRARY_DIR), 0) << JIX_GMEM_GetLastError(); }
  void TearDown() override {
    for (const std::string &s : mapped_) JIX_GMEM_UnmapSegment(s.c_str(), 1);
    JIX_GMEM_Release();
  }
  std::string map(const std::string &n, uint64_t size, int lock = 0, int hidden = 0) {
    EXPECT_EQ(JIX_GMEM_MapSegment(n.c_str(), size, lock, hidden), 0) << JIX_GMEM_GetLastError();
    mapped_.push_back(n);
    return n;
  }
  std::vector<std::string> mapped_;
};

TEST_F(GmemFake, NamesIgnoreCaseAndTheClientGetsTheCallersSpelling) {
  ASSERT_EQ(JIX_GMEM_MapSegment("MixedCase", 10, 0, 0), 0);
  EXPECT_STREQ(fake<char[1100]>("fake_ipc_last_name"), "MixedCase");
  EXPECT_EQ(fake<int>("fake_ipc_last_attempt"), 0);
  auto v = scalar<JIX_LONG>(JIX_TYP_LONG, 9);
  EXPECT_EQ(JIX_GMEM_WriteVar("MIXEDCASE", &v->v, 0, 0, nullptr), 0);
  JIX_VARIABLE *back = JIX_GMEM_ReadVar("mixedcase", 0, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->value.l, 9);
  EXPECT_EQ(JIX_GMEM_MapSegment("mixedCASE", 99, 0, 0), -1) << "mapped already, whatever the size";
  EXPECT_STREQ(JIX_GMEM_GetLastError(), "Cannot remapped a global memory segment that already exists.");
  EXPECT_EQ(JIX_GMEM_UnmapSegment("MIXEDcase", 0), 0);
  EXPECT_EQ(JIX_GMEM_MapSegment("mixedCASE", 99, 0, 0), 0) << "after unmapping it maps again";
}

TEST_F(GmemFake, ArgumentChecksAndTheirTexts) {
  struct Case {
    const char *what;
    std::function<int()> call;
    const char *text;  // empty: the call succeeds
  };
  const std::string n1000(1000, 'n'), n1001(1001, 'n');
  auto v = undefined();
  const Case cases[] = {
      {"map without a name", [] { return JIX_GMEM_MapSegment(nullptr, 5, 0, 0); },
       "Global memory segment name is NULL or empty."},
      {"map with an empty name", [] { return JIX_GMEM_MapSegment("", 5, 0, 0); },
       "Global memory segment name is NULL or empty."},
      {"a name of 1001 characters", [&] { return JIX_GMEM_MapSegment(n1001.c_str(), 5, 0, 0); },
       "Length of global memory segment name exceeds maximum length for JIX variable names."},
      {"a size of 0", [] { return JIX_GMEM_MapSegment("zero", 0, 0, 0); },
       "Global memory size must be greater than zero."},
      {"a name of 1000 characters", [&] { return JIX_GMEM_MapSegment(n1000.c_str(), 5, 0, 0); }, ""},
      {"write to a name never mapped", [&] { return JIX_GMEM_WriteVar("never", &v->v, 0, 0, nullptr); },
       "Unknown global memory segment."},
      {"write without a variable", [&] { return JIX_GMEM_WriteVar(n1000.c_str(), nullptr, 0, 0, nullptr); },
       "JIX variable reference is NULL."},
      {"write without a name", [&] { return JIX_GMEM_WriteVar(nullptr, &v->v, 0, 0, nullptr); },
       "Global memory name is NULL."},
      {"read of a name never mapped", [] { return JIX_GMEM_ReadVar("never", 1, nullptr) ? 0 : -1; },
       "Unknown global memory segment."},
      {"temporary copy of a name never mapped", [] { return JIX_GMEM_GetTempVar("never", nullptr) ? 0 : -1; },
       "Unknown global memory segment."},
      {"unmap of a name never mapped", [] { return JIX_GMEM_UnmapSegment("never", 0); },
       "Unknown global memory segment."},
      {"clean-up of a name never mapped", [] { return JIX_GMEM_CleanupTempVars("never"), -1; },
       "Unknown global memory segment."},
      {"clean-up without a name does nothing", [] { return JIX_GMEM_CleanupTempVars(""), 0; }, ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.call(), c.text[0] ? -1 : 0) << c.what;
    EXPECT_STREQ(JIX_GMEM_GetLastError(), c.text) << c.what << ": each call's text is its own";
  }
}

TEST_F(GmemFake, WritesAndReadsOfTheEdgeCases) {
  ASSERT_EQ(JIX_GMEM_MapSegment("edges", 79, 0, 0), 0);
  // undefined
  auto u = undefined();
  JIX_GMEM_STATUS st{};
  ASSERT_EQ(JIX_GMEM_WriteVar("edges", &u->v, 0, 0, &st), 0);
  JIX_VARIABLE *back = JIX_GMEM_ReadVar("edges", 1, &st);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, JIX_TYP_UNDEF);
  // ten doubles into 79 bytes; a later read gives the needed size
  auto doubles = array<double>(JIX_TYP_DOUBLE, {10}, std::vector<double>(10, 3.0));
  EXPECT_EQ(JIX_GMEM_WriteVar("edges", &doubles->v, 0, 0, &st), -1);
  EXPECT_EQ(st.status, -4);
  back = JIX_GMEM_ReadVar("edges", 1, &st);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, JIX_TYP_ULONG64);
  EXPECT_EQ(back->value.ul64, 80u);
  EXPECT_EQ(st.status, -4);
  EXPECT_STREQ(JIX_GMEM_GetLastError(),
               "Last global memory write generated an error: Data too big to fit in global memory");
  // a string of n characters needs n + 1 bytes
  auto fits = text(std::string(78, 's')), too_long = text(std::string(79, 's'));
  EXPECT_EQ(JIX_GMEM_WriteVar("edges", &fits->v, 0, 0, &st), 0);
  EXPECT_EQ(JIX_GMEM_WriteVar("edges", &too_long->v, 0, 0, &st), -1);
  EXPECT_EQ(st.size, 80u);
  // scalar-only: a one-element array is refused, a scalar of its type written
  auto one = array<JIX_INT>(JIX_TYP_INT, {1}, {4});
  auto four = scalar<JIX_INT>(JIX_TYP_INT, 4);
  EXPECT_EQ(JIX_GMEM_WriteVar("edges", &one->v, 1, 0, &st), -1);
  EXPECT_EQ(st.status, -16);
  EXPECT_EQ(JIX_GMEM_WriteVar("edges", &four->v, 1, 0, &st), 0);
  // ["ab", ""] takes 36 bytes exactly
  ASSERT_EQ(JIX_GMEM_MapSegment("thirtysix", 36, 0, 0), 0);
  auto pair = strings({"ab", ""});
  EXPECT_EQ(JIX_GMEM_WriteVar("thirtysix", &pair->v, 0, 0, &st), 0) << JIX_GMEM_GetLastError();
  auto more = strings({"abc", ""});
  EXPECT_EQ(JIX_GMEM_WriteVar("thirtysix", &more->v, 0, 0, &st), -1);
  EXPECT_EQ(st.size, 37u);
}

TEST_F(GmemFake, AFreshSegmentReadsUndefined) {
  ASSERT_EQ(JIX_GMEM_MapSegment("fresh", 40, 0, 0), 0);
  JIX_GMEM_STATUS st{};
  JIX_VARIABLE *v = JIX_GMEM_ReadVar("fresh", 1, &st);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, JIX_TYP_UNDEF);
  EXPECT_EQ(st.status, 0);
  EXPECT_EQ(JIX_GMEM_GetLastError()[0], 0);
}

TEST_F(GmemFake, TemporaryCopiesOutliveLaterWrites) {
  ASSERT_EQ(JIX_GMEM_MapSegment("temps", 100, 0, 0), 0);
  auto first = strings({"first", "value"});
  ASSERT_EQ(JIX_GMEM_WriteVar("temps", &first->v, 0, 0, nullptr), 0);
  JIX_VARIABLE *copy = JIX_GMEM_GetTempVar("temps", nullptr);
  ASSERT_NE(copy, nullptr);
  auto second = text("other");
  ASSERT_EQ(JIX_GMEM_WriteVar("temps", &second->v, 0, 0, nullptr), 0);
  auto *e = reinterpret_cast<JIX_STRING *>(copy->value.arr->data);
  EXPECT_EQ(string_of(e[0]), "first");
  EXPECT_EQ(string_of(e[1]), "value");
  JIX_VARIABLE *now = JIX_GMEM_GetTempVar("temps", nullptr);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(string_of(now->value.str), "other");
  EXPECT_EQ(string_of(e[0]), "first") << "one temporary copy does not replace another";
  JIX_GMEM_CleanupTempVars("temps");
  EXPECT_EQ(JIX_GMEM_GetLastError()[0], 0);
}

TEST_F(GmemFake, AFailedMappingLeavesNoRecord) {
  setenv("FAKE_IPC_REFUSE_GET", "1", 1);
  const int calls = fake<int>("fake_ipc_get_calls");
  EXPECT_EQ(JIX_GMEM_MapSegment("refused", 10, 0, 0), -1);
  unsetenv("FAKE_IPC_REFUSE_GET");
  EXPECT_EQ(fake<int>("fake_ipc_get_calls"), calls + 2);
  EXPECT_EQ(fake<int>("fake_ipc_last_attempt"), 1) << "a second attempt, that only opens";
  EXPECT_STREQ(JIX_GMEM_GetLastError(),
               "Failed to create/attach to global memory segment 'refused'.  Unable to create global memory.  "
               "Permission denied");
  auto v = undefined();
  EXPECT_EQ(JIX_GMEM_WriteVar("refused", &v->v, 0, 0, nullptr), -1);
  EXPECT_STREQ(JIX_GMEM_GetLastError(), "Unknown global memory segment.");
}

// Without the mend the mapping that the view could not use stayed mapped.
TEST_F(GmemFake, AMappingTheViewCannotUseIsGivenBack) {
  setenv("FAKE_IPC_NO_BASE", "1", 1);
  const int frees = fake<int>("fake_ipc_free_calls");
  EXPECT_EQ(JIX_GMEM_MapSegment("nobase", 10, 0, 0), -1);
  unsetenv("FAKE_IPC_NO_BASE");
  EXPECT_STREQ(JIX_GMEM_GetLastError(),
               "Unable to map global memory.  Failed to initialize internal JIX variable object.  Global memory has "
               "not yet been mapped.");
  EXPECT_EQ(fake<int>("fake_ipc_free_calls"), frees + 1);
  EXPECT_EQ(fake<int>("fake_ipc_last_destroy"), 0) << "released, not destroyed";
  EXPECT_EQ(JIX_GMEM_UnmapSegment("nobase", 0), -1) << "and no record is left";
}

TEST_F(GmemFake, ReleaseEndsWhenTheClientRefusesAndKeepsThoseSegments) {
  ASSERT_EQ(JIX_GMEM_MapSegment("stays", 10, 0, 0), 0);
  setenv("FAKE_IPC_REFUSE_FREE", "1", 1);
  EXPECT_EQ(JIX_GMEM_UnmapSegment("stays", 1), -1);
  EXPECT_STREQ(JIX_GMEM_GetLastError(),
               "Failed to unmap/destroy global memory segment 'stays'.  Unable to unmap global memory.  Device or "
               "resource busy");
  auto v = scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  EXPECT_EQ(JIX_GMEM_WriteVar("stays", &v->v, 0, 0, nullptr), 0) << "still mapped and registered";
  JIX_GMEM_Release();
  EXPECT_FALSE(gmem::State().Initialized());
  EXPECT_FALSE(gmem::State().BuildListing(true).empty()) << "the segment the client kept stays registered";
  // and goes once the client lets it.
  unsetenv("FAKE_IPC_REFUSE_FREE");
  ASSERT_EQ(initialize(JIX_TEST_FAKE_IPC), 0) << JIX_GMEM_GetLastError();
  EXPECT_EQ(JIX_GMEM_UnmapSegment("stays", 1), 0) << JIX_GMEM_GetLastError();
}

TEST(GmemInitialize, LoadAndEntryPointFailures) {
  char empty[] = "/tmp/gmem_no_client_XXXXXX";
  ASSERT_NE(mkdtemp(empty), nullptr);
  EXPECT_EQ(initialize(empty), -1);
  const std::string text = JIX_GMEM_GetLastError();
  EXPECT_EQ(text.rfind(std::string("LoadLibrary(") + empty + "/libjix_ipcclient.so) failed: ", 0), 0u) << text;
  EXPECT_EQ(text.back(), '\n');
  rmdir(empty);
  EXPECT_EQ(initialize(JIX_TEST_FAKE_IPC_MISSING), -1);
  EXPECT_STREQ(JIX_GMEM_GetLastError(), "Get routine address failed on: JIX_IPCClientGetSyserrorString");
  EXPECT_FALSE(gmem::State().Initialized());
  EXPECT_EQ(JIX_GMEM_MapSegment("early", 8, 0, 0), -1) << "nothing is mapped before a successful initialisation";
  // The library that lacked an entry is let go: the real one loads next.
  EXPECT_EQ(initialize(JIX_TEST_LIBRARY_DIR), 0) << JIX_GMEM_GetLastError();
  EXPECT_TRUE(gmem::State().Initialized());
  JIX_GMEM_Release();
}

TEST_F(GmemReal, LongNamesAndNamesTheSystemRefuses) {
  // Two names too long for one file name that differ only at the end: a
  // plain cut would join them.
  const std::string a = name(std::string(300, 'L') + "a"), b = name(std::string(300, 'L') + "b");
  map(a, 16);
  map(b, 16);
  auto one = scalar<JIX_LONG>(JIX_TYP_LONG, 1), two = scalar<JIX_LONG>(JIX_TYP_LONG, 2);
  ASSERT_EQ(JIX_GMEM_WriteVar(a.c_str(), &one->v, 0, 0, nullptr), 0);
  ASSERT_EQ(JIX_GMEM_WriteVar(b.c_str(), &two->v, 0, 0, nullptr), 0);
  EXPECT_EQ(JIX_GMEM_ReadVar(a.c_str(), 1, nullptr)->value.l, 1);
  EXPECT_EQ(JIX_GMEM_ReadVar(b.c_str(), 1, nullptr)->value.l, 2);
  EXPECT_EQ(JIX_GMEM_MapSegment("a/b", 16, 0, 0), -1);
  EXPECT_STREQ(
      JIX_GMEM_GetLastError(),
      "Failed to create/attach to global memory segment 'a/b'.  Unable to create global memory.  Invalid argument");
  // A process's own segment names such as _GMEM$<pid>$<n> are object names.
  const std::string bridge = "_GMEM$" + std::to_string(getpid()) + "$1";
  map(bridge, 8);
  EXPECT_EQ(access(object_path(bridge).c_str(), F_OK), 0);
}

TEST_F(GmemReal, AnExistingObjectSmallerThanAskedIsRefused) {
  const std::string n = name("smaller");
  const int fd = shm_open(("/jixgmem." + n).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 300), 0);
  close(fd);
  EXPECT_EQ(JIX_GMEM_MapSegment(n.c_str(), 500, 0, 0), -1);
  EXPECT_STREQ(
      JIX_GMEM_GetLastError(),
      ("Failed to create/attach to global memory segment '" + n + "'.  Unable to map global memory.").c_str());
  map(n, 100);  // no larger than the object: mapped
  shm_unlink(("/jixgmem." + n).c_str());
}

// Another process cuts the object short under a mapping: writes and reads
// of the segment are refused, naming it, instead of touching pages past the
// object's end (SIGBUS); an object whose name was removed is still whole.
TEST_F(GmemReal, AnObjectShortenedElsewhereIsRefused) {
  const std::string n = map(name("cut"), 4096);
  auto v = scalar<JIX_LONG>(JIX_TYP_LONG, 5);
  ASSERT_EQ(JIX_GMEM_WriteVar(n.c_str(), &v->v, 0, 0, nullptr), 0) << JIX_GMEM_GetLastError();
  const int fd = shm_open(("/jixgmem." + n).c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 0), 0);
  close(fd);
  const std::string said = "Global memory segment '" + upper(n) + "' has 0 bytes; " +
                           std::to_string(4096 + JIX_GMEM_SEGMENT_OVERHEAD) + " are needed.";
  JIX_GMEM_STATUS status{};
  EXPECT_EQ(JIX_GMEM_ReadVar(n.c_str(), 1, &status), nullptr);
  EXPECT_EQ(JIX_GMEM_GetLastError(), said);
  EXPECT_EQ(JIX_GMEM_GetTempVar(n.c_str(), &status), nullptr);
  EXPECT_EQ(JIX_GMEM_GetLastError(), said);
  EXPECT_EQ(JIX_GMEM_WriteVar(n.c_str(), &v->v, 0, 0, nullptr), -1);
  EXPECT_EQ(JIX_GMEM_GetLastError(), said);

  // Whole again under its name, then removed: the mapping is used as before.
  const std::string m = map(name("gone"), 64);
  ASSERT_EQ(shm_unlink(("/jixgmem." + m).c_str()), 0);
  ASSERT_EQ(JIX_GMEM_WriteVar(m.c_str(), &v->v, 0, 0, nullptr), 0) << JIX_GMEM_GetLastError();
  JIX_VARIABLE *back = JIX_GMEM_ReadVar(m.c_str(), 1, &status);
  ASSERT_NE(back, nullptr) << JIX_GMEM_GetLastError();
  EXPECT_EQ(back->value.l, 5);
}

// A segment larger than the whole shared-memory file system cannot be
// backed: the mapping is refused, and no object is left, instead of a
// mapping whose first write past the free pages ends the writer with SIGBUS.
// (The file system refuses such a reservation at once, without filling.)
TEST_F(GmemReal, ASegmentTheSystemCannotBackIsRefused) {
  struct statvfs fs {};
  ASSERT_EQ(statvfs("/dev/shm", &fs), 0);
  if (fs.f_blocks == 0) JIX_SKIP_FOR_MACHINE() << "/dev/shm has no size limit on this machine";
  const uint64_t whole = static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize;
  const std::string n = name("toobig");
  EXPECT_EQ(JIX_GMEM_MapSegment(n.c_str(), whole + (1u << 20), 0, 0), -1);
  EXPECT_STREQ(JIX_GMEM_GetLastError(), ("Failed to create/attach to global memory segment '" + n +
                                         "'.  Unable to map global memory.  No space left on device")
                                            .c_str());
  EXPECT_NE(access(object_path(n).c_str(), F_OK), 0) << "the object is removed again";
  auto v = scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  EXPECT_EQ(JIX_GMEM_WriteVar(n.c_str(), &v->v, 0, 0, nullptr), -1);
  EXPECT_STREQ(JIX_GMEM_GetLastError(), "Unknown global memory segment.");
}

TEST_F(GmemReal, DestroyRemovesTheObjectUnmapKeepsIt) {
  const std::string kept = name("kept"), gone = name("gone");
  ASSERT_EQ(JIX_GMEM_MapSegment(kept.c_str(), 8, 0, 0), 0);
  ASSERT_EQ(JIX_GMEM_MapSegment(gone.c_str(), 8, 0, 0), 0);
  EXPECT_EQ(JIX_GMEM_UnmapSegment(kept.c_str(), 0), 0);
  EXPECT_EQ(JIX_GMEM_UnmapSegment(gone.c_str(), 1), 0);
  EXPECT_EQ(access(object_path(kept).c_str(), F_OK), 0);
  EXPECT_NE(access(object_path(gone).c_str(), F_OK), 0);
  // Mapped again, the kept object brings its header along.
  map(kept, 8, 1, 1);
  const auto &lines = gmem::State().BuildListing(false);
  ASSERT_EQ(lines.size(), 1u) << "neither hidden nor locked, as its first mapping made it";
  EXPECT_EQ(lines[0], "[ ] " + upper(kept) + "   8   <Undefined>");
  shm_unlink(("/jixgmem." + kept).c_str());
}

// The first process to map sets the header up; a second process mapping
// the same name with other arguments gets the header's flags, writes, and
// the first reads what it wrote.
TEST_F(GmemReal, TwoProcessesShareOneSegment) {
  const std::string n = map(name("shared"), 64, 0, 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    JIX_GMEM_Release();
    int bad = 0;
    if (initialize(JIX_TEST_LIBRARY_DIR) != 0) bad |= 1;
    if (JIX_GMEM_MapSegment(n.c_str(), 64, 1, 1) != 0) bad |= 2;
    const auto &lines = gmem::State().BuildListing(false);
    if (lines.size() != 1 || lines[0].rfind("[ ] ", 0) != 0) bad |= 4;  // neither hidden nor locked
    auto v = array<JIX_LONG>(JIX_TYP_LONG, {2, 2}, {1, -2, 3, -4});
    if (JIX_GMEM_WriteVar(n.c_str(), &v->v, 0, 0, nullptr) != 0) bad |= 8;
    JIX_GMEM_UnmapSegment(n.c_str(), 0);
    _exit(bad);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  JIX_VARIABLE *v = JIX_GMEM_ReadVar(n.c_str(), 1, nullptr);
  ASSERT_NE(v, nullptr) << JIX_GMEM_GetLastError();
  ASSERT_TRUE(v->flags & JIX_VAR_ARRAY);
  EXPECT_EQ(v->value.arr->dim[1], 2);
  EXPECT_EQ(reinterpret_cast<JIX_LONG *>(v->value.arr->data)[3], -4);
}

// A reader that runs while another process writes sees status -1.
TEST_F(GmemReal, AReaderDuringAWriteSeesUnknownError) {
  const std::string n = map(name("midwrite"), 64);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other process, stopped in the middle of its write.
    const int fd = shm_open(("/jixgmem." + n).c_str(), O_RDWR, 0);
    void *p = fd >= 0 ? mmap(nullptr, 256, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (p == MAP_FAILED) _exit(1);
    static_cast<JIX_GMEM_SEGMENT_HEADER *>(p)->status = -1;
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  JIX_GMEM_STATUS st{};
  EXPECT_EQ(JIX_GMEM_ReadVar(n.c_str(), 1, &st), nullptr);
  EXPECT_EQ(st.status, -1);
  EXPECT_STREQ(JIX_GMEM_GetLastError(), "Last global memory write generated an error: Unknown error");
}

// A copy taken from an in-place read is whole only while no write has begun
// since: the routines check again after their copy.
TEST_F(GmemReal, AnInPlaceReadIsCheckedAfterItsCopy) {
  const std::string n = map(name("inplace"), 64);
  auto one = scalar<JIX_LONG>(JIX_TYP_LONG, 1), two = scalar<JIX_LONG>(JIX_TYP_LONG, 2);
  ASSERT_EQ(JIX_GMEM_WriteVar(n.c_str(), &one->v, 0, 0, nullptr), 0);
  ASSERT_NE(JIX_GMEM_ReadVar(n.c_str(), 1, nullptr), nullptr);
  EXPECT_TRUE(gmem::State().ReadStillCurrent(n.c_str()));
  ASSERT_EQ(JIX_GMEM_WriteVar(n.c_str(), &two->v, 0, 0, nullptr), 0);
  EXPECT_FALSE(gmem::State().ReadStillCurrent(n.c_str()));
  EXPECT_STREQ(JIX_GMEM_GetLastError(), "Last global memory write generated an error: Unknown error");
  // A write under way in another process (its sequence odd, its header not
  // yet reset): the read refuses at once.
  const int fd = shm_open(("/jixgmem." + n).c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  void *p = mmap(nullptr, 256, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  ASSERT_NE(p, MAP_FAILED);
  auto *h = static_cast<JIX_GMEM_SEGMENT_HEADER *>(p);
  h->sequence |= 1;
  JIX_GMEM_STATUS st{};
  EXPECT_EQ(JIX_GMEM_ReadVar(n.c_str(), 0, &st), nullptr);
  EXPECT_EQ(st.status, -1);
  h->sequence += 1;
  JIX_VARIABLE *v = JIX_GMEM_ReadVar(n.c_str(), 0, &st);
  ASSERT_NE(v, nullptr) << JIX_GMEM_GetLastError();
  EXPECT_EQ(v->value.l, 2);
  munmap(p, 256);
}


// Runs body in a process of its own with the library initialised afresh;
// the process ends with body's result.
pid_t in_a_process(const std::function<int()> &body) {
  const pid_t child = fork();
  if (child == 0) {
    JIX_GMEM_Release();
    _exit(initialize(JIX_TEST_LIBRARY_DIR) == 0 ? body() : 90);
  }
  return child;
}

int status_of(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool exists(const std::string &segment) { return access(object_path(segment).c_str(), F_OK) == 0; }

void make_unmarked(const std::string &segment) {
  const int fd = shm_open(("/jixgmem." + segment).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0) << segment;
  ASSERT_EQ(ftruncate(fd, 256), 0);
  close(fd);
}

// A process killed after making segments runs no exit handler: its objects
// stay, until the first segment of a later process removes every object
// whose maker has ended. An object whose maker lives stays; so do objects
// without a maker's mark, unless a bridge name gives the id of a process
// that is gone.
TEST_F(GmemReal, ALaterProcessRemovesTheSegmentsOfAKilledMaker) {
  // A process looks for orphans once: the later one is forked from a test
  // process that has not looked yet.
  JIX_TEST_IN_OWN_PROCESS();
  const std::string orphan = name("orphan"), living = name("living");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  auto maker = [&](const std::string &segment) {
    return in_a_process([&, segment] {
      const int ok = JIX_GMEM_MapSegment(segment.c_str(), 4096, 0, 0) == 0;
      if (write(ready[1], &ok, sizeof ok) != sizeof ok) return 1;
      for (;;) pause();
    });
  };
  const pid_t killed = maker(orphan), alive = maker(living);
  for (int i = 0; i < 2; ++i) {
    int ok = 0;
    ASSERT_EQ(read(ready[0], &ok, sizeof ok), static_cast<ssize_t>(sizeof ok));
    ASSERT_EQ(ok, 1);
  }
  kill(killed, SIGKILL);
  EXPECT_EQ(status_of(killed), 128 + SIGKILL);
  EXPECT_TRUE(exists(orphan)) << "nobody has removed it yet";
  // Objects without a mark, as makers left them before they marked them.
  const std::string gone_bridge = "_GMEM$" + std::to_string(killed) + "$7";
  const std::string own_bridge = "_GMEM$" + std::to_string(getpid()) + "$77";
  const std::string plain = name("plain");
  for (const std::string &s : {gone_bridge, own_bridge, plain}) make_unmarked(s);

  const std::string later = name("later");
  EXPECT_EQ(status_of(in_a_process([&] {
              const int mapped = JIX_GMEM_MapSegment(later.c_str(), 16, 0, 0) == 0;
              JIX_GMEM_UnmapSegment(later.c_str(), 1);
              return mapped ? 0 : 1;
            })),
            0);
  EXPECT_FALSE(exists(orphan)) << "its maker was killed";
  EXPECT_FALSE(exists(gone_bridge)) << "its name carries the id of a process that is gone";
  EXPECT_TRUE(exists(living)) << "its maker lives";
  EXPECT_TRUE(exists(own_bridge)) << "its name carries the id of a process that lives";
  EXPECT_TRUE(exists(plain)) << "nothing tells its maker";
  kill(alive, SIGKILL);
  status_of(alive);
  for (const std::string &s : {orphan, living, gone_bridge, own_bridge, plain})
    shm_unlink(("/jixgmem." + s).c_str());
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
