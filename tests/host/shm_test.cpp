// Shared memory segments: names, mapping new and existing objects, variables
// over a segment, the refusals, the listing and the removal at exit. Every
// operating-system object a test makes is removed when the test ends, pass or
// fail.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "host/shm.hpp"
#include "jix_export.h"
#include "runtime/messages/error_state.hpp"
#include "runtime/values/copy.hpp"
#include "support/call.hpp"

namespace {

using jixtest::Call;
using jixtest::raised_code;

// The vector outlives each listing, so it is cleared before JIX_ShmHelp runs; what is left in it
// then comes from that one call.
std::vector<std::string> g_text;
// The text arrives as a pointer and a count, so the string is built from both and does not rely on
// a terminating NUL. Each call adds one element, which lets the listing test treat an element as
// one segment's entry.
void capture(int, char *buf, int n) { g_text.emplace_back(buf, static_cast<size_t>(n)); }

// The helpers call the routines as a program would, with a segment name, dimensions and keyword
// values, and let a raised error reach the caller so that raised_code can read it. The routines
// take names without a slash, while the direct shm_open and shm_unlink calls need the leading
// slash added.
class Shm : public ::testing::Test {
 protected:
  // A segment name of this process; its object is removed in TearDown.
  std::string name(const char *tag) {
    // The process id keeps two test runs on the same machine from sharing an object.
    std::string n = "jixtest_" + std::to_string(getpid()) + "_" + tag;
    // The name is recorded before any object exists, so a test that stops at a failed assertion
    // still has its object removed.
    made_.push_back("/" + n);
    return n;
  }
  void TearDown() override {
    // Many of these objects are already gone by now. shm_unlink then just fails, and its result is
    // ignored.
    for (const std::string &os : made_) shm_unlink(os.c_str());
    // The names SHMMAP makes up when given none (see UnnamedSegment...).
    for (int i = 1; i <= 8; ++i) shm_unlink(("/JIX_" + std::to_string(getpid()) + "_" + std::to_string(i)).c_str());
  }

  // The object is opened without O_CREAT, so the check cannot itself create what it looks for. A
  // failed open counts as absence.
  static bool object_exists(const std::string &seg) {
    int fd = shm_open(("/" + seg).c_str(), O_RDONLY, 0);
    if (fd < 0) return false;
    close(fd);
    return true;
  }

  // An object made outside the routines, of length bytes, each byte its
  // index modulo 251.
  static void make_object(const std::string &seg, size_t length) {
    // O_EXCL makes a leftover object of the same name an error instead of reusing its old
    // contents.
    int fd = shm_open(("/" + seg).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << strerror(errno);
    // A new object has length zero. Without this, writing through the mapping below would end in
    // SIGBUS.
    ASSERT_EQ(0, ftruncate(fd, static_cast<off_t>(length)));
    void *p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ASSERT_NE(MAP_FAILED, p);
    // 251 does not divide a power of two, so the pattern is shifted at each page: byte 4096 holds
    // 80, not 0. A mapping that starts at the wrong page therefore shows the wrong values.
    for (size_t i = 0; i < length; ++i) static_cast<unsigned char *>(p)[i] = static_cast<unsigned char>(i % 251);
    // The bytes stay in the object after the mapping and the descriptor are gone, until the name
    // is unlinked.
    munmap(p, length);
    close(fd);
  }

  // SHMMAP, seg, dims... with keywords.
  static void map(const std::string &seg, std::vector<JIX_LONG> dims,
                  std::vector<std::pair<const char *, JIX_VPTR>> kws = {}) {
    Call call("SHMMAP");
    call.arg(call.own(JIX_StrToSTRING(seg.c_str())));
    for (JIX_LONG d : dims) call.arg(call.own(JIX_GettmpLong(d)));
    for (auto &[k, v] : kws) call.kw(k, call.own(v));
    call.pro(jix::shm_map);
  }
  static void unmap(const std::string &seg) {
    Call call("SHMUNMAP");
    call.arg(call.own(JIX_StrToSTRING(seg.c_str())));
    call.pro(jix::shm_unmap);
  }
  // SHMVAR(seg, dims...) as a temporary the caller deletes.
  static JIX_VPTR var(const std::string &seg, std::vector<JIX_LONG> dims = {},
                      std::vector<std::pair<const char *, JIX_VPTR>> kws = {}) {
    std::vector<JIX_VPTR> args{JIX_StrToSTRING(seg.c_str())};
    for (JIX_LONG d : dims) args.push_back(JIX_GettmpLong(d));
    // The keyword names lie end to end in one buffer, one NUL-terminated name for each argument
    // and an empty one for a positional argument. With two dimensions and LONG the buffer is three
    // NULs for the name and dimensions, then LONG and its NUL, then the closing NUL added below.
    std::vector<char> argk(args.size(), '\0');
    for (auto &[k, v] : kws) {
      args.push_back(v);
      argk.insert(argk.end(), k, k + std::strlen(k) + 1);
    }
    argk.push_back('\0');
    // The routine gets a copy of the pointers, so args still lists the original temporaries for
    // deletion whatever happens to the entries of argv.
    std::vector<JIX_VPTR> argv = args;
    JIX_VPTR result = nullptr;
    try {
      result = jix::shm_var(static_cast<int>(argv.size()), argv.data(), argk.data());
    } catch (...) {
      // The temporaries are released on this path too, before the error goes on to the caller.
      // This also means a keyword value given to var must not be used again.
      for (JIX_VPTR a : args) JIX_Deltmp(a);
      throw;
    }
    for (JIX_VPTR a : args) JIX_Deltmp(a);
    return result;
  }

 private:
  std::vector<std::string> made_;
};

// ---- Names ------------------------------------------------------------------

TEST(ShmName, OnlyOnePathComponentIsAccepted) {
  // A null os_name in an accepted case stands for the 255-character name, whose expected result is
  // put together in the loop.
  struct Case {
    std::string given;
    bool ok;
    const char *os_name;
  };
  // 255 characters is the limit, not counting a leading slash: both forms of this name pass and
  // 256 characters are refused.
  const std::string longest(255, 'x');
  // The length 5 in the last case keeps the embedded NUL and the text after it. Built from the
  // literal alone, the string would be just "ab", which has an acceptable form.
  const Case cases[] = {
      {"abc", true, "/abc"},    {"/abc", true, "/abc"},          {"a.b-c_d", true, "/a.b-c_d"},
      {longest, true, nullptr}, {"/" + longest, true, nullptr},  {std::string(256, 'x'), false, nullptr},
      {"", false, nullptr},     {"/", false, nullptr},           {"//abc", false, nullptr},
      {"a/b", false, nullptr},  {"../../tmp/x", false, nullptr}, {".", false, nullptr},
      {"..", false, nullptr},   {"/..", false, nullptr},         {std::string("ab\0cd", 5), false, nullptr},
  };
  for (const Case &c : cases) {
    std::string os;
    EXPECT_EQ(c.ok, jix::shm_posix_name(c.given, os)) << "[" << c.given << "]";
    if (c.ok) {
      EXPECT_EQ(c.os_name ? std::string(c.os_name) : "/" + longest, os);
    }
  }
}

TEST_F(Shm, BadNamesAreRefusedBeforeAnythingIsMade) {
  for (const char *bad : {"a/b", "..", "/", "x/../../y"}) {
    EXPECT_EQ(JIX_M_SHM_BADPOSIXSEGNAM, raised_code([&] { map(bad, {4}); })) << bad;
    // Unmapping does not report a bad name as such. It finds no mapped segment called that, which
    // also shows that the refused mapping left no entry behind.
    EXPECT_EQ(JIX_M_SHM_NOSUCHSEG, raised_code([&] { unmap(bad); })) << bad;
  }
}

// ---- Mapping and variables ------------------------------------------------------

TEST_F(Shm, VariableSeesTheSharedObject) {
  const std::string seg = name("rw");
  // 10 by 20 LONG elements of 4 bytes make 800 bytes, the length mapped by hand further down.
  map(seg, {10, 20}, {{"LONG", JIX_GettmpLong(1)}});
  ASSERT_TRUE(object_exists(seg));

  JIX_VPTR v = var(seg);
  ASSERT_TRUE(v->flags & JIX_VAR_ARRAY);
  JIX_ARRAY *a = v->value.arr;
  EXPECT_EQ(JIX_TYP_LONG, v->type);
  EXPECT_EQ(2, a->n_dim);
  EXPECT_EQ(10, a->dim[0]);
  EXPECT_EQ(20, a->dim[1]);
  EXPECT_TRUE(a->flags & JIX_ARR_SHM);
  auto *data = reinterpret_cast<JIX_LONG *>(a->data);
  for (int i = 0; i < 200; ++i) data[i] = i * 7 - 3;

  // A second mapping of the same object, made by hand, holds what was written.
  int fd = shm_open(("/" + seg).c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  void *p = mmap(nullptr, 800, PROT_READ, MAP_SHARED, fd, 0);
  // A mapping stays valid after its descriptor is closed.
  close(fd);
  ASSERT_NE(MAP_FAILED, p);
  EXPECT_EQ(0, std::memcmp(p, data, 800));
  munmap(p, 800);

  EXPECT_STREQ(seg.c_str(), JIX_ShmSegmentNameOfData(data));
  EXPECT_STREQ(seg.c_str(), JIX_ShmSegmentNameOfData(data + 199));
  // Element 200 starts at byte 800, just past the segment, though still within the last mapped
  // page. The lookup goes by the segment's length, not by whole pages.
  EXPECT_STREQ("<unknown>", JIX_ShmSegmentNameOfData(data + 200));
  EXPECT_STREQ("<unknown>", JIX_ShmSegmentNameOfData(&fd));
  EXPECT_STREQ("<unknown>", JIX_ShmSegmentNameOfData(nullptr));
  // The variable has to go first, since unmapping is refused while a variable uses the segment.
  JIX_Deltmp(v);

  // The segment made here goes when unmapped.
  unmap(seg);
  EXPECT_FALSE(object_exists(seg));
  EXPECT_EQ(JIX_M_SHM_NOSUCHSEG, raised_code([&] { JIX_Deltmp(var(seg)); }));
}

// Another process cuts the object short: SHMVAR refuses the part that is
// gone, naming the segment, rather than hand out pages that end the session
// when touched; what is left can still be had.
TEST_F(Shm, AnObjectShortenedElsewhereIsRefused) {
  const std::string seg = name("cut");
  map(seg, {1000000}, {{"BYTE", JIX_GettmpLong(1)}});
  JIX_VPTR whole = var(seg);
  std::memset(whole->value.arr->data, 7, 1000000);
  JIX_Deltmp(whole);
  const int fd = shm_open(("/" + seg).c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  // Cutting to 4096 bytes keeps the start of the object, with the sevens written above, and takes
  // away the pages behind it.
  ASSERT_EQ(0, ftruncate(fd, 4096));
  close(fd);
  EXPECT_EQ(JIX_M_SHM_SEGTOOSHORT, raised_code([&] { JIX_Deltmp(var(seg)); }));
  const JIX_STRING &said = jix::error_state().fields.msg;
  const std::string shown = said.slen ? said.s : "";
  EXPECT_NE(std::string::npos, shown.find(seg + " has 4096 bytes; 1000000 are needed")) << shown;
  // Exactly the 4096 remaining bytes are asked for, so this is the largest request that still
  // fits; byte 4095 is the last one left.
  JIX_VPTR left = var(seg, {4096});
  EXPECT_EQ(7, left->value.arr->data[4095]);
  JIX_Deltmp(left);
  unmap(seg);
}

TEST_F(Shm, VariableShapesAndTypes) {
  const std::string seg = name("shape");
  map(seg, {4, 6}, {{"DOUBLE", JIX_GettmpLong(1)}});  // 192 bytes
  struct Case {
    const char *what;
    std::vector<JIX_LONG> dims;
    const char *type_kw;
    int type;
    JIX_MEMINT n_elts;
    int n_dim;
  };
  const Case cases[] = {
      {"the segment's own", {}, nullptr, JIX_TYP_DOUBLE, 24, 2},
      {"fewer elements", {3}, nullptr, JIX_TYP_DOUBLE, 3, 1},
      {"another shape", {2, 12}, nullptr, JIX_TYP_DOUBLE, 24, 2},
      {"a type alone fills the segment", {}, "BYTE", JIX_TYP_BYTE, 192, 1},
      {"a type alone, with a remainder", {}, "DCOMPLEX", JIX_TYP_DCOMPLEX, 12, 1},
      {"type and dims", {8, 6}, "LONG", JIX_TYP_LONG, 48, 2},
  };
  for (const Case &c : cases) {
    // The keyword values are made anew for each case because var deletes them.
    std::vector<std::pair<const char *, JIX_VPTR>> kws;
    if (c.type_kw) kws.emplace_back(c.type_kw, JIX_GettmpLong(1));
    JIX_VPTR v = var(seg, c.dims, kws);
    EXPECT_EQ(c.type, v->type) << c.what;
    EXPECT_EQ(c.n_elts, v->value.arr->n_elts) << c.what;
    EXPECT_EQ(c.n_dim, v->value.arr->n_dim) << c.what;
    EXPECT_TRUE(v->value.arr->flags & JIX_ARR_SHM) << c.what;
    JIX_Deltmp(v);
  }
  // 25 doubles need 200 bytes, one element more than the 192 available.
  EXPECT_EQ(JIX_M_SHM_VARTOOLONG, raised_code([&] { JIX_Deltmp(var(seg, {25})); }));
  // 7 by 7 FLOAT elements need 196 bytes, again one element too many. The size is checked with the
  // type asked for, not the segment's own.
  EXPECT_EQ(JIX_M_SHM_VARTOOLONG, raised_code([&] {
              JIX_Deltmp(var(seg, {7, 7}, {{"FLOAT", JIX_GettmpLong(1)}}));
            }));
  unmap(seg);  // no variable was left behind by the refusals
}

TEST_F(Shm, UnmapWaitsForEveryVariable) {
  const std::string seg = name("users");
  map(seg, {16}, {{"BYTE", JIX_GettmpLong(1)}});
  JIX_VPTR a = var(seg);
  // A variable that took over a temporary's array keeps the segment in use.
  JIX_VARIABLE named{};
  JIX_VarCopy(var(seg, {8}), &named);
  ASSERT_TRUE(named.value.arr->flags & JIX_ARR_SHM);
  EXPECT_EQ(JIX_M_SHM_UNMAPPENDING, raised_code([&] { unmap(seg); }));
  JIX_Deltmp(a);
  // One of the two users is gone, but the copy still holds the segment.
  EXPECT_EQ(JIX_M_SHM_UNMAPPENDING, raised_code([&] { unmap(seg); }));
  EXPECT_TRUE(object_exists(seg));
  JIX_Delvar(&named);
  // The refused requests were not carried out later by themselves: the segment is still mapped
  // after its last variable goes, and this call is what removes it. A code of 0 means nothing was
  // raised.
  EXPECT_EQ(0, raised_code([&] { unmap(seg); }));
  EXPECT_FALSE(object_exists(seg));
}

TEST_F(Shm, ExistingObjectIsMappedAndLeftInPlace) {
  const std::string seg = name("existing");
  make_object(seg, 4096);
  map(seg, {100}, {{"BYTE", JIX_GettmpLong(1)}});
  JIX_VPTR v = var(seg);
  // The value 99 comes from make_object, so mapping an existing object does not clear it.
  EXPECT_EQ(99, v->value.arr->data[99]);
  JIX_Deltmp(v);
  unmap(seg);
  EXPECT_TRUE(object_exists(seg));

  // DESTROY_SEGMENT removes it after all.
  map(seg, {100}, {{"BYTE", JIX_GettmpLong(1)}, {"DESTROY_SEGMENT", JIX_GettmpLong(1)}});
  unmap(seg);
  EXPECT_FALSE(object_exists(seg));
}

TEST_F(Shm, DestroySegmentZeroKeepsANewObject) {
  const std::string seg = name("keep");
  map(seg, {3}, {{"DESTROY_SEGMENT", JIX_GettmpLong(0)}});
  unmap(seg);
  EXPECT_TRUE(object_exists(seg));
}

TEST_F(Shm, OffsetMapsFromAPageOn) {
  const std::string seg = name("offset");
  // The page size is read at run time because OFFSET must fall on a page boundary, and the size
  // differs between systems.
  const long page = sysconf(_SC_PAGESIZE);
  make_object(seg, static_cast<size_t>(page) * 2);
  map(seg, {16}, {{"BYTE", JIX_GettmpLong(1)}, {"OFFSET", JIX_GettmpLong64(page)}});
  JIX_VPTR v = var(seg);
  for (int i = 0; i < 16; ++i) EXPECT_EQ((page + i) % 251, v->value.arr->data[i]) << i;
  JIX_Deltmp(v);
  unmap(seg);

  struct Case {
    const char *what;
    JIX_LONG64 offset;
    std::vector<JIX_LONG> dims;
    int code;
  };
  // The object is two pages long. An offset of two pages leaves nothing to map, and one page plus
  // one byte from the second page runs over by a single byte.
  const Case cases[] = {
      {"negative", -page, {16}, JIX_M_SHM_NEGOFFSET},
      {"not on a page", 100, {16}, JIX_M_SHM_BADOFFSETALIGN},
      {"past the end", page * 2, {16}, JIX_M_SHM_SEGTOOSHORT},
      {"running past the end", page, {static_cast<JIX_LONG>(page) + 1}, JIX_M_SHM_SEGTOOSHORT},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.code, raised_code([&] {
                map(seg, c.dims, {{"BYTE", JIX_GettmpLong(1)}, {"OFFSET", JIX_GettmpLong64(c.offset)}});
              }))
        << c.what;
    EXPECT_STREQ("<unknown>", JIX_ShmSegmentNameOfData(nullptr));
    EXPECT_EQ(JIX_M_SHM_NOSUCHSEG, raised_code([&] { unmap(seg); })) << c.what << ": nothing stays mapped";
  }
  EXPECT_TRUE(object_exists(seg));  // refusals never remove an object they did not make
}

TEST_F(Shm, RefusalsOfMapping) {
  const std::string seg = name("refuse"), fresh = name("fresh");
  // This segment stays mapped through the loop, so that the first case meets a name already in
  // use; the other cases use a name that is never mapped.
  map(seg, {4});
  struct Case {
    const char *what;
    std::string seg;
    std::vector<JIX_LONG> dims;
    const char *kw1;
    JIX_LONG v1;
    const char *kw2;
    int code;
  };
  const Case cases[] = {
      {"mapped twice", seg, {4}, nullptr, 0, nullptr, JIX_M_SHM_REDEFSEG},
      {"no dimensions", fresh, {}, nullptr, 0, nullptr, JIX_M_SHM_SEGBADLEN},
      {"two types", fresh, {4}, "BYTE", 1, "LONG", JIX_M_KEYWORD_CONFLICT},
      {"a string type", fresh, {4}, "TYPE", JIX_TYP_STRING, nullptr, JIX_M_SHM_BADSEGTYPE},
      {"a pointer type", fresh, {4}, "TYPE", JIX_TYP_PTR, nullptr, JIX_M_SHM_BADSEGTYPE},
      {"an unknown type", fresh, {4}, "TYPE", 99, nullptr, JIX_M_SHM_BADSEGTYPE},
      {"TYPE against a type keyword", fresh, {4}, "TYPE", JIX_TYP_BYTE, "LONG", JIX_M_KEYWORD_CONFLICT},
  };
  for (const Case &c : cases) {
    std::vector<std::pair<const char *, JIX_VPTR>> kws;
    if (c.kw1) kws.emplace_back(c.kw1, JIX_GettmpLong(c.v1));
    if (c.kw2) kws.emplace_back(c.kw2, JIX_GettmpLong(1));
    EXPECT_EQ(c.code, raised_code([&] { map(c.seg, c.dims, kws); })) << c.what;
  }
  // The refusals came before any object was made, even where the name and dimensions were good.
  EXPECT_FALSE(object_exists(fresh));
  EXPECT_EQ(JIX_M_SHM_NOSUCHSEG, raised_code([&] { unmap(fresh); }));
  EXPECT_EQ(0, raised_code([&] { JIX_Deltmp(var(seg, {}, {{"TYPE", JIX_GettmpLong(JIX_TYP_BYTE)}})); }));
  EXPECT_EQ(JIX_M_SHM_BADSEGTYPE, raised_code([&] {
              JIX_Deltmp(var(seg, {}, {{"TYPE", JIX_GettmpLong(JIX_TYP_STRUCT)}}));
            }));
  unmap(seg);
}

TEST_F(Shm, UnnamedSegmentGetsAUniqueName) {
  JIX_VARIABLE got1{}, got2{};
  for (JIX_VARIABLE *got : {&got1, &got2}) {
    Call call("SHMMAP");
    // GET_NAME hands the made-up name back through the variable; it is the test's way to reach the
    // segment afterwards.
    call.arg(call.own(JIX_GettmpLong(8))).kw("GET_NAME", got);
    call.pro(jix::shm_map);
    ASSERT_EQ(JIX_TYP_STRING, got->type);
  }
  std::string n1 = JIX_VarGetString(&got1), n2 = JIX_VarGetString(&got2);
  EXPECT_NE(n1, n2);
  EXPECT_NE(std::string::npos, n1.find(std::to_string(getpid())));
  JIX_VPTR v = var(n1);
  // With no type keyword the elements are FLOAT.
  EXPECT_EQ(JIX_TYP_FLOAT, v->type);
  EXPECT_EQ(8, v->value.arr->n_elts);
  JIX_Deltmp(v);
  for (const std::string &n : {n1, n2}) {
    EXPECT_TRUE(object_exists(n));
    unmap(n);
    EXPECT_FALSE(object_exists(n));
  }
  JIX_Delvar(&got1);
  JIX_Delvar(&got2);
}

// ---- Listing and exit -----------------------------------------------------------

TEST_F(Shm, HelpListsTheMappedSegments) {
  // The segments are mapped in the reverse of their name order, so the checks below show that the
  // listing is sorted by name and not by time of mapping.
  const std::string b = name("b_second"), a = name("a_first");
  map(b, {10, 20}, {{"LONG", JIX_GettmpLong(1)}});
  map(a, {5});
  JIX_VPTR v = var(a);
  g_text.clear();
  JIX_ToutPush(capture);
  JIX_ShmHelp(nullptr);
  // The capture is taken off before the assertions, so a failing one cannot leave it in place for
  // later output.
  JIX_ToutPop();
  ASSERT_EQ(2u, g_text.size());
  EXPECT_EQ(0u, g_text[0].find(a)) << g_text[0];
  EXPECT_NE(std::string::npos, g_text[0].find("FLOAT[5]")) << g_text[0];
  EXPECT_NE(std::string::npos, g_text[0].find("Variables: 1")) << g_text[0];
  EXPECT_EQ(0u, g_text[1].find(b)) << g_text[1];
  EXPECT_NE(std::string::npos, g_text[1].find("LONG[10, 20]")) << g_text[1];
  EXPECT_NE(std::string::npos, g_text[1].find("Bytes: 800")) << g_text[1];
  JIX_Deltmp(v);
  unmap(a);
  g_text.clear();
  JIX_ToutPush(capture);
  JIX_ShmHelp(nullptr);
  JIX_ToutPop();
  ASSERT_EQ(1u, g_text.size());
  EXPECT_EQ(0u, g_text[0].find(b));
  unmap(b);
}

TEST_F(Shm, ExitRemovesTheSegmentsMadeHere) {
  const std::string made = name("exit_made"), kept = name("exit_kept"), busy = name("exit_busy");
  make_object(kept, 64);
  map(made, {4});
  map(kept, {4});
  map(busy, {4});
  JIX_VPTR v = var(busy);
  // The exit handlers run here while the process goes on, so their effect can be checked.
  JIX_ExitRunHandlers();
  EXPECT_FALSE(object_exists(made));
  EXPECT_TRUE(object_exists(kept));
  EXPECT_FALSE(object_exists(busy));  // removed, though its variable still maps it
  // Unlinking removes just the name; the memory lives on as long as something maps it.
  v->value.arr->data[0] = 1;          // ... and the variable's data stays usable
  JIX_Deltmp(v);
}

}  // namespace
