// The VIZ framing over real pipes: exact octets of every field and value,
// reads that stop at the end of the pipe, the transfer of more than one
// chunk, broken pipes, and the error and answer tables.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "jix_viz.h"
#include "viz_core.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// A pipe whose ends close with the fixture.
struct Pipe {
  // -1 stands for an end that is not open. If pipe2 fails, both ends keep it and the destructor
  // closes nothing.
  int r = -1, w = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
      r = fds[0];
      w = fds[1];
    }
  }
  ~Pipe() {
    close_r();
    close_w();
  }
  // Closing twice is harmless: the descriptor goes back to -1, so the destructor cannot close a
  // number that the system has meanwhile given to another file.
  void close_r() {
    if (r >= 0) close(r);
    r = -1;
  }
  void close_w() {
    if (w >= 0) close(w);
    w = -1;
  }
  // Everything written so far (the write end is closed first).
  Bytes drain() {
    // read returns 0 only when no write end is left open. With w still open the loop below would
    // block as soon as the pipe is empty.
    close_w();
    Bytes out;
    unsigned char buf[4096];
    ssize_t n;
    while ((n = read(r, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    return out;
  }
  // One write with nobody reading yet, so the octets must fit in the pipe's own buffer or the call
  // blocks. The expected count also rules out a partial write.
  void put(const Bytes &b) { ASSERT_EQ(write(w, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
};

// Lowest octet first, the order in which the wire carries lengths: 3 gives 3, 0, 0, 0, 0, 0, 0, 0.
Bytes le64(uint64_t v) {
  Bytes b;
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// strlen stops at the first NUL, so expected octets with a NUL inside are spelled out as Bytes
// instead.
Bytes text(const char *s) { return Bytes(s, s + std::strlen(s)); }

// The whole variable is zeroed, not just type and flags, so a string made here has length 0 and a
// null text pointer until a case fills them in.
JIX_VARIABLE var(UCHAR type, UCHAR flags = 0) {
  JIX_VARIABLE v;
  std::memset(&v, 0, sizeof v);
  v.type = type;
  v.flags = flags;
  return v;
}

// ---- Fields: exact octets ---------------------------------------------------

struct FieldCase {
  // write gets the write end of a fresh pipe; octets is the entire content expected in it
  // afterwards, so a surplus octet fails the case as well as a missing one.
  const char *name;
  std::function<int(int fd, JIX_VIZ_ERROR *)> write;
  Bytes octets;
};

TEST(VizFraming, FieldsHaveExactOctets) {
  // An error state of 0 or 1 is a single octet, and the kind and value passed with it are dropped.
  // Other states take six: the code, the kind and four octets of value, lowest first, so
  // 0x01020304 arrives as 4, 3, 2, 1. State 24 sends its zeros too. A null string counts as empty
  // whatever length is given with it.
  const FieldCase cases[] = {
      {"empty string", [](int fd, JIX_VIZ_ERROR *e) { return JIX_VIZCoreWriteString(fd, "", 0, e); }, le64(0)},
      {"null string", [](int fd, JIX_VIZ_ERROR *e) { return JIX_VIZCoreWriteString(fd, nullptr, 5, e); }, le64(0)},
      {"abc", [](int fd, JIX_VIZ_ERROR *e) { return JIX_VIZCoreWriteString(fd, "abcdef", 3, e); },
       cat({le64(3), text("abc")})},
      {"text with NUL", [](int fd, JIX_VIZ_ERROR *e) { return JIX_VIZCoreWriteString(fd, "a\0b", 3, e); },
       cat({le64(3), Bytes{'a', 0, 'b'}})},
      {"response code", [](int fd, JIX_VIZ_ERROR *e) { return JIX_VIZServerSendResponseCode(fd, 34, e); },
       Bytes{34}},
      {"error state 0", [](int fd, JIX_VIZ_ERROR *e) { return JIX_VIZServerSendResponseErrstate(fd, 0, 1, 7, e); },
       Bytes{0}},
      {"error state 1", [](int fd, JIX_VIZ_ERROR *e) { return JIX_VIZServerSendResponseErrstate(fd, 1, 1, 7, e); },
       Bytes{1}},
      {"error state 24", [](int fd, JIX_VIZ_ERROR *e) { return JIX_VIZServerSendResponseErrstate(fd, 24, 0, 0, e); },
       Bytes{24, 0, 0, 0, 0, 0}},
      {"error state with errno",
       [](int fd, JIX_VIZ_ERROR *e) { return JIX_VIZServerSendResponseErrstate(fd, 2, 1, 0x01020304, e); },
       Bytes{2, 1, 4, 3, 2, 1}},
      {"int32 -2", [](int fd, JIX_VIZ_ERROR *e) { return viz_write_i32(fd, -2, e); }, Bytes{0xFE, 0xFF, 0xFF, 0xFF}},
      {"uint64", [](int fd, JIX_VIZ_ERROR *e) { return viz_write_u64(fd, 0x0102030405060708ULL, e); },
       Bytes{8, 7, 6, 5, 4, 3, 2, 1}},
      {"nothing", [](int fd, JIX_VIZ_ERROR *e) { return JIX_VIZCoreWrite(fd, "x", 0, e); }, Bytes{}},
  };
  // Every case has its own pipe, so leftovers of one cannot shift the octets of the next. The
  // fields are short enough to be written in full before drain starts to read.
  for (const FieldCase &c : cases) {
    SCOPED_TRACE(c.name);
    Pipe p;
    JIX_VIZ_ERROR e{};
    EXPECT_EQ(c.write(p.w, &e), 1);
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(p.drain(), c.octets);
  }
}

// result and error are separate because a write can return 1 and still record a code: that happens
// when a value is replaced by the undefined one.
struct ValueCase {
  const char *name;
  JIX_VARIABLE v;
  Bytes octets;
  int result;
  int error;  // code recorded
};

// Shared by the write test, which uses every case, and the read-back test, which skips those with
// an error code.
std::vector<ValueCase> value_cases() {
  std::vector<ValueCase> cs;
  auto add = [&](const char *name, JIX_VARIABLE v, Bytes octets, int result = 1, int error = 0) {
    cs.push_back({name, v, std::move(octets), result, error});
  };
  add("undefined", var(JIX_TYP_UNDEF), {0, 0});
  JIX_VARIABLE v = var(JIX_TYP_BYTE);
  v.value.c = 0xAB;
  add("byte", v, {1, 0xAB});
  v = var(JIX_TYP_INT);
  // Two octets on the wire: -2 is 0xFFFE, sent as FE FF.
  v.value.i = -2;
  add("int", v, {2, 0xFE, 0xFF});
  v = var(JIX_TYP_UINT);
  v.value.ui = 0x1234;
  add("uint", v, {12, 0x34, 0x12});
  v = var(JIX_TYP_LONG);
  v.value.l = 0x01020304;
  add("long", v, {3, 4, 3, 2, 1});
  v = var(JIX_TYP_ULONG);
  v.value.ul = 0xFFFFFFFEu;
  add("ulong", v, {13, 0xFE, 0xFF, 0xFF, 0xFF});
  v = var(JIX_TYP_FLOAT);
  // 1.0f has the bit pattern 0x3F800000, so its octets end in 80 3F.
  v.value.f = 1.0f;
  add("float", v, {4, 0, 0, 0x80, 0x3F});
  v = var(JIX_TYP_DOUBLE);
  // -2.0 is 0xC000000000000000: only the last octet sent is not zero.
  v.value.d = -2.0;
  add("double", v, {5, 0, 0, 0, 0, 0, 0, 0, 0xC0});
  v = var(JIX_TYP_COMPLEX);
  // Two floats after the type octet, in the order given here: 1.0f ends in 80 3F, and -1.0f
  // differs only in the sign bit, 80 BF.
  v.value.cmp = {1.0f, -1.0f};
  add("complex", v, {6, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0xBF});
  v = var(JIX_TYP_DCOMPLEX);
  v.value.dcmp = {1.0, 2.0};
  add("double complex", v, {9, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40});
  v = var(JIX_TYP_LONG64);
  v.value.l64 = -1;
  add("long64", v, {14, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  v = var(JIX_TYP_ULONG64);
  v.value.ul64 = 0x0102030405060708ULL;
  add("ulong64", v, {15, 8, 7, 6, 5, 4, 3, 2, 1});
  // Static because the cases hold only the pointer, and the vector is used after this function has
  // returned.
  static char hello[] = "hello";
  v = var(JIX_TYP_STRING);
  v.value.str.slen = 5;
  v.value.str.s = hello;
  add("string", v, cat({Bytes{7}, le64(5), text("hello")}));
  // A fresh var drops the pointer to hello: length 0 and null text must still give a complete
  // string field, the type octet and eight zero octets of length.
  v = var(JIX_TYP_STRING);
  add("string without text", v, cat({Bytes{7}, le64(0)}));
  // A known type that cannot be sent goes out as an undefined value, 0 0. The call returns 1
  // because a whole field was written and the peer stays in step; only the error record tells that
  // the value was lost.
  add("structure", var(JIX_TYP_STRUCT, JIX_VAR_STRUCT), {0, 0}, 1, JIX_VIZ_ERR_DATATYPE);
  add("pointer", var(JIX_TYP_PTR), {0, 0}, 1, JIX_VIZ_ERR_DATATYPE);
  add("object reference", var(JIX_TYP_OBJREF), {0, 0}, 1, JIX_VIZ_ERR_DATATYPE);
  // The flag decides here, not the type: a plain long is sent with its value, a long flagged as an
  // array is not.
  add("array", var(JIX_TYP_LONG, JIX_VAR_ARRAY), {0, 0}, 1, JIX_VIZ_ERR_DATATYPE);
  add("file variable", var(JIX_TYP_BYTE, JIX_VAR_FILE), {0, 0}, 1, JIX_VIZ_ERR_DATATYPE);
  // For a type beyond the table the type octet is already out when the write gives up, so 16
  // stands alone on the pipe and the result is 0.
  add("type outside the table", var(16), {16}, 0, JIX_VIZ_ERR_DATATYPE);
  return cs;
}

TEST(VizFraming, ValuesHaveExactOctets) {
  for (const ValueCase &c : value_cases()) {
    SCOPED_TRACE(c.name);
    Pipe p;
    JIX_VIZ_ERROR e{};
    EXPECT_EQ(JIX_VIZCoreWriteJIXVariable(p.w, &c.v, &e), c.result);
    EXPECT_EQ(e.code, c.error);
    EXPECT_EQ(p.drain(), c.octets);
  }
  // A null variable is written like an undefined one, and unlike the replaced values above it
  // records no error.
  Pipe p;
  JIX_VIZ_ERROR e{};
  EXPECT_EQ(JIX_VIZCoreWriteJIXVariable(p.w, nullptr, &e), 1);
  EXPECT_EQ(e.code, 0);
  EXPECT_EQ(p.drain(), (Bytes{0, 0}));
}

TEST(VizFraming, ValuesReadBackAsWritten) {
  // One slot serves all the string cases. The string without text comes after hello, so its empty
  // result also shows that the old text in the block is not left standing.
  char *slot = nullptr;
  for (const ValueCase &c : value_cases()) {
    if (c.error) continue;
    SCOPED_TRACE(c.name);
    Pipe p;
    ASSERT_EQ(JIX_VIZCoreWriteJIXVariable(p.w, &c.v, nullptr), 1);
    // Without this the end-of-pipe check at the bottom of the loop would block instead of getting
    // 0.
    p.close_w();
    JIX_VARIABLE got;
    // Filled with a pattern so that a member the reader forgets to set shows up: flags, for one,
    // must come back as 0.
    std::memset(&got, 0x5A, sizeof got);
    JIX_VIZ_ERROR e{};
    ASSERT_EQ(JIX_VIZReadVariableValue(p.r, &got, &slot, &e), 1) << e.code;
    EXPECT_EQ(got.type, c.v.type);
    EXPECT_EQ(got.flags, 0);
    if (c.v.type == JIX_TYP_STRING) {
      ASSERT_EQ(got.value.str.slen, c.v.value.str.slen);
      ASSERT_NE(got.value.str.s, nullptr);
      EXPECT_EQ(std::string(got.value.str.s), c.v.value.str.slen ? std::string(c.v.value.str.s) : "");
    } else if (c.v.type != JIX_TYP_UNDEF) {
      // The octets without the leading type octet are the value itself: an int has 3 octets in
      // all, so 2 are compared. Comparing memory directly works for values that lie at the start
      // of the union.
      const size_t n = c.octets.size() - 1;
      EXPECT_EQ(std::memcmp(&got.value, &c.v.value, n), 0);
    }
    // The whole field was read.
    unsigned char extra;
    EXPECT_EQ(read(p.r, &extra, 1), 0);
  }
  std::free(slot);
}

// A value of a type the wire has no length for cannot be read past: the
// failure is fatal. A string with no place to put it is read past.
TEST(VizFraming, ValuesThatCannotBeRead) {
  struct Case {
    const char *name;
    Bytes octets;
    bool slot;
    int code;
    bool fatal;
  } cases[] = {
      {"structure type", {8, 0}, true, JIX_VIZ_ERR_DATATYPE, true},
      {"pointer type", {10, 0}, true, JIX_VIZ_ERR_DATATYPE, true},
      {"type 200", {200, 0}, true, JIX_VIZ_ERR_DATATYPE, true},
      {"string without a slot", cat({Bytes{7}, le64(1), text("x")}), false, JIX_VIZ_ERR_RANGE, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Pipe p;
    p.put(c.octets);
    p.close_w();
    char *slot = nullptr;
    JIX_VARIABLE v;
    JIX_VIZ_ERROR e{};
    // Only the string case passes no slot. Its octets are 7, a length of 1 and x: the call returns
    // 0 but has taken all ten, so a caller may go on with the next field.
    EXPECT_EQ(JIX_VIZReadVariableValue(p.r, &v, c.slot ? &slot : nullptr, &e), 0);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(JIX_VIZFatalError(&e) != 0, c.fatal);
    if (!c.fatal) {
      unsigned char extra;
      EXPECT_EQ(read(p.r, &extra, 1), 0) << "the whole field was read";
    }
    std::free(slot);
  }
}

// ---- Reading strings ------------------------------------------------------

TEST(VizFraming, ReadStringCutsAndStaysInStep) {
  Pipe p;
  p.put(cat({le64(6), text("abcdef"), Bytes{42}}));
  // Four octets hold three characters and the closing NUL: of abcdef, abc is kept and def is read
  // and thrown away. The 42 behind it would come out as d if the rest stayed in the pipe.
  char buf[4];
  std::memset(buf, 'z', sizeof buf);
  JIX_VIZ_ERROR e{};
  ASSERT_EQ(JIX_VIZCoreReadString(p.r, buf, sizeof buf, &e), 1);
  EXPECT_STREQ(buf, "abc");
  UCHAR next = 0;
  ASSERT_EQ(viz_read_u8(p.r, &next, &e), 1);
  EXPECT_EQ(next, 42);  // all six octets were consumed

  // Exactly size - 1 fits; the empty string gives an empty text.
  p.put(cat({le64(3), text("xyz"), le64(0)}));
  // The write end is still open, so a reader that asked for more than the announced length would
  // block here once the pipe ran empty.
  ASSERT_EQ(JIX_VIZCoreReadString(p.r, buf, sizeof buf, &e), 1);
  EXPECT_STREQ(buf, "xyz");
  ASSERT_EQ(JIX_VIZCoreReadString(p.r, buf, sizeof buf, &e), 1);
  EXPECT_STREQ(buf, "");
}

TEST(VizFraming, ReadStringAllocGrowsAndReuses) {
  Pipe p;
  p.put(cat({le64(5), text("hello"), le64(2), text("hi"), le64(0), le64(9), text("some more")}));
  p.close_w();
  // The slot must start as null: the reader allocates into it and later calls reuse or replace the
  // block, which the caller frees once at the end.
  char *slot = nullptr;
  uint64_t len = 99;
  JIX_VIZ_ERROR e{};
  ASSERT_EQ(JIX_VIZReadStringAlloc(p.r, &len, &slot, &e), 1);
  EXPECT_EQ(len, 5u);
  EXPECT_STREQ(slot, "hello");
  // Kept only to compare addresses. After the nine-character text below it may no longer point to
  // a live block.
  char *first = slot;
  ASSERT_EQ(JIX_VIZReadStringAlloc(p.r, &len, &slot, &e), 1);
  EXPECT_EQ(len, 2u);
  EXPECT_STREQ(slot, "hi");
  EXPECT_EQ(slot, first);  // a shorter text reuses the block
  ASSERT_EQ(JIX_VIZReadStringAlloc(p.r, &len, &slot, &e), 1);
  EXPECT_EQ(len, 0u);
  EXPECT_STREQ(slot, "");
  ASSERT_EQ(JIX_VIZReadStringAlloc(p.r, &len, &slot, &e), 1);
  EXPECT_EQ(len, 9u);
  EXPECT_STREQ(slot, "some more");
  std::free(slot);

  // Null out pointers fail at once and read nothing.
  Pipe q;
  q.put(le64(0));
  EXPECT_EQ(JIX_VIZReadStringAlloc(q.r, nullptr, &slot, &e), 0);
  // The block was freed above. The successful read below would otherwise take the old pointer for
  // a block it can reuse.
  slot = nullptr;
  EXPECT_EQ(JIX_VIZReadStringAlloc(q.r, &len, nullptr, &e), 0);
  // The pipe holds just one length of 0. This read can succeed only if the two refused calls
  // before it took nothing.
  EXPECT_EQ(JIX_VIZReadStringAlloc(q.r, &len, &slot, &e), 1);
}

// A length longer than any string of the language is no text: it is
// refused before anything is allocated for it, and what follows cannot be
// read in step, so the failure is fatal. Below that, the block grows with
// what arrives: a length that lies asks for no memory the pipe does not
// fill.
TEST(VizFraming, ReadStringAllocRefusesLengthsThatNoTextHas) {
  // From all bits set down to 2^31, the smallest length refused. The largest one accepted, 2^31 -
  // 1, is tried after the loop.
  for (uint64_t huge : {~uint64_t{0}, uint64_t{1} << 63, (uint64_t{1} << 63) - 1, uint64_t{1} << 52,
                        uint64_t{1} << 40, uint64_t{1} << 31}) {
    SCOPED_TRACE(huge);
    Pipe p;
    p.put(cat({le64(huge), text("abcdefgh")}));
    char *slot = nullptr;
    // An arbitrary mark: a refused length must leave both len and the slot as they were.
    uint64_t len = 7;
    JIX_VIZ_ERROR e{};
    EXPECT_EQ(JIX_VIZReadStringAlloc(p.r, &len, &slot, &e), 0);
    EXPECT_EQ(e.code, JIX_VIZ_ERR_BADPROTOCOL);
    EXPECT_TRUE(JIX_VIZFatalError(&e));
    EXPECT_EQ(len, 7u);
    EXPECT_EQ(slot, nullptr);
    char fixed[8];
    // A second pipe, because the first still holds the text behind the refused length. The
    // fixed-buffer reader allocates nothing, yet it applies the same limit rather than skip that
    // many octets.
    Pipe q;
    q.put(cat({le64(huge), text("abcdefgh")}));
    e = {};
    EXPECT_EQ(JIX_VIZCoreReadString(q.r, fixed, sizeof fixed, &e), 0);
    EXPECT_EQ(e.code, JIX_VIZ_ERR_BADPROTOCOL);
  }
  // The longest text there is asks for 64 KiB first: a pipe that ends
  // early ends the read there.
  Pipe p;
  // Announces 2147483647 octets and delivers eight, so the read must end with the pipe and not
  // wait for the rest.
  p.put(cat({le64((uint64_t{1} << 31) - 1), text("abcdefgh")}));
  p.close_w();
  char *slot = nullptr;
  uint64_t len = 0;
  JIX_VIZ_ERROR e{};
  EXPECT_EQ(JIX_VIZReadStringAlloc(p.r, &len, &slot, &e), 0);
  EXPECT_EQ(e.code, JIX_VIZ_ERR_EOF);
  // The failed read may have left a block in the slot, which is still the caller's to free; free
  // accepts null as well.
  std::free(slot);
}

// ---- Ends of pipes ----------------------------------------------------------

TEST(VizFraming, EndOfPipeInsideAFieldIsError3) {
  struct Case {
    const char *name;
    Bytes octets;
    std::function<int(int, JIX_VIZ_ERROR *)> read;
  } cases[] = {
      {"length cut",
       {3, 0, 0},
       [](int fd, JIX_VIZ_ERROR *e) {
         char b[8];
         return JIX_VIZCoreReadString(fd, b, sizeof b, e);
       }},
      {"text cut", cat({le64(4), text("ab")}),
       [](int fd, JIX_VIZ_ERROR *e) {
         char b[8];
         return JIX_VIZCoreReadString(fd, b, sizeof b, e);
       }},
      {"dropped tail cut", cat({le64(10), text("abcdef")}),
       [](int fd, JIX_VIZ_ERROR *e) {
         // Three characters fit and the other seven of the announced ten are to be dropped, but
         // only six octets arrive. The end is met while dropping, and that must count as an error
         // although the buffer is already full.
         char b[4];
         return JIX_VIZCoreReadString(fd, b, sizeof b, e);
       }},
      {"alloc text cut", cat({le64(4), text("ab")}),
       [](int fd, JIX_VIZ_ERROR *e) {
         char *slot = nullptr;
         uint64_t len = 0;
         const int ok = JIX_VIZReadStringAlloc(fd, &len, &slot, e);
         std::free(slot);
         return ok;
       }},
      {"value cut",
       {5, 1, 2, 3},
       [](int fd, JIX_VIZ_ERROR *e) {
         // Type 5 is a double and needs eight octets; three are there. No slot is needed, since
         // the value is not a string.
         JIX_VARIABLE v;
         return JIX_VIZReadVariableValue(fd, &v, nullptr, e);
       }},
      {"int32 cut",
       {1, 2},
       [](int fd, JIX_VIZ_ERROR *e) {
         int32_t v;
         return viz_read_i32(fd, &v, e);
       }},
      {"error state cut",
       {9, 0, 1},
       [](int fd, JIX_VIZ_ERROR *e) {
         // The code 9 calls for five more octets, of which two are there.
         JIX_VIZ_ERROR st{};
         return viz_read_errstate(fd, &st, e);
       }},
      {"nothing at all",
       {},
       [](int fd, JIX_VIZ_ERROR *e) { return JIX_VIZServerReadAnswerResponseCode(fd, 22, e); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Pipe p;
    p.put(c.octets);
    p.close_w();
    JIX_VIZ_ERROR e{};
    EXPECT_EQ(c.read(p.r, &e), 0);
    EXPECT_EQ(e.code, JIX_VIZ_ERR_EOF);
    // An end of pipe is a read that returns 0, not a failed call, so there is no errno to report.
    EXPECT_EQ(e.kind, JIX_VIZ_SYSERR_NONE);
    EXPECT_TRUE(JIX_VIZCoreFatalError(&e));
  }
}

TEST(VizFraming, FailedReadIsError1WithErrno) {
  Pipe p;
  char b[4];
  JIX_VIZ_ERROR e{};
  EXPECT_EQ(JIX_VIZCoreRead(p.w, b, 4, &e), 0);  // the write end cannot be read
  EXPECT_EQ(e.code, JIX_VIZ_ERR_READ);
  EXPECT_EQ(e.kind, JIX_VIZ_SYSERR_ERRNO);
  EXPECT_EQ(e.value, EBADF);
  // A null error record is allowed.
  EXPECT_EQ(JIX_VIZCoreRead(p.w, b, 4, nullptr), 0);
}

TEST(VizFraming, WriteToAGonePeerIsError2AndNoSignal) {
  // With SIGPIPE at its default action a write to a pipe without reader
  // would end this process.
  struct sigaction dfl {
  }, old{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ASSERT_EQ(sigaction(SIGPIPE, &dfl, &old), 0);
  sigset_t before;
  // With a null new set this only fetches the current mask, which is compared after the write.
  pthread_sigmask(SIG_SETMASK, nullptr, &before);

  Pipe p;
  p.close_r();
  JIX_VIZ_ERROR e{};
  EXPECT_EQ(JIX_VIZCoreWriteString(p.w, "abc", 3, &e), 0);
  EXPECT_EQ(e.code, JIX_VIZ_ERR_WRITE);
  EXPECT_EQ(e.kind, JIX_VIZ_SYSERR_ERRNO);
  EXPECT_EQ(e.value, EPIPE);
  EXPECT_TRUE(JIX_VIZCoreFatalError(&e));

  // The signal was consumed and the thread's mask is as it was.
  sigset_t pending, after;
  // A SIGPIPE still pending here would mean that it was only blocked during the write, and it
  // would strike as soon as it was unblocked.
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  EXPECT_EQ(sigismember(&after, SIGPIPE), sigismember(&before, SIGPIPE));
  // The action belongs to the whole process, so it is put back for the tests that follow.
  sigaction(SIGPIPE, &old, nullptr);
}

TEST(VizFraming, WriteLeavesAPendingSignalOfTheHostAlone) {
  // A SIGPIPE that the host has pending (blocked) before the write stays
  // pending afterwards: only the one our own write raised is consumed.
  sigset_t set, old;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &set, &old), 0);
  // Sent to this very thread while it is blocked, the signal stays pending instead of ending the
  // process.
  ASSERT_EQ(pthread_kill(pthread_self(), SIGPIPE), 0);
  Pipe p;
  p.close_r();
  EXPECT_EQ(JIX_VIZCoreWrite(p.w, "x", 1, nullptr), 0);
  sigset_t pending;
  sigpending(&pending);
  EXPECT_TRUE(sigismember(&pending, SIGPIPE));
  const timespec zero{0, 0};
  // The zero timeout takes the pending signal without waiting. It has to be gone before the old
  // mask returns, or unblocking would deliver it.
  EXPECT_EQ(sigtimedwait(&set, nullptr, &zero), SIGPIPE);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

TEST(VizFraming, TransferOfMoreThanOneChunkArrivesWhole) {
  // One octet over the chunk size makes a second chunk of a single octet, the smallest transfer
  // that needs a second round.
  const uint64_t n = JIX_VIZ_CHUNK + 1;
  // Anonymous memory starts as zeros, so the octets that the pattern skips have a known value on
  // both sides.
  auto map = [](uint64_t size) {
    void *m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return m == MAP_FAILED ? nullptr : static_cast<unsigned char *>(m);
  };
  unsigned char *src = map(n);
  unsigned char *dst = map(n);
  ASSERT_NE(src, nullptr);
  ASSERT_NE(dst, nullptr);
  // A pattern that differs between the chunks and at the last octet.
  for (uint64_t i = 0; i < n; i += 4096) src[i] = static_cast<unsigned char>((i / 4096) * 7 + 1);
  // This is index JIX_VIZ_CHUNK, the one octet of the second chunk. dst has 0 there, so losing
  // that chunk makes the comparison fail.
  src[n - 1] = 0xEE;

  Pipe p;
  int read_ok = 0;
  JIX_VIZ_ERROR read_err{};
  uint64_t len = 0;
  // The reader needs its own thread: the writer blocks whenever the pipe is full and goes on only
  // as octets are taken out.
  std::thread reader([&] {
    // The length is compared before the text is read, so a wrong one cannot run past the end of
    // dst.
    read_ok = viz_read_u64(p.r, &len, &read_err) && len == n && JIX_VIZCoreRead(p.r, dst, len, &read_err);
  });
  JIX_VIZ_ERROR e{};
  EXPECT_EQ(JIX_VIZCoreWriteString(p.w, reinterpret_cast<const char *>(src), n, &e), 1);
  // read_ok, len and dst are plain memory written by the other thread; they may be looked at only
  // after the join.
  reader.join();
  EXPECT_EQ(read_ok, 1) << read_err.code;
  EXPECT_EQ(std::memcmp(src, dst, n), 0);
  munmap(src, n);
  munmap(dst, n);
}

// ---- Tables -----------------------------------------------------------------

TEST(VizErrors, TableTextsAndFatalFlags) {
  struct Row {
    int code;
    const char *text;
    int fatal;
  } rows[] = {
      {0, "No error", 0},
      {1, "Unable to read control pipe", 1},
      {2, "Unable to write control pipe", 1},
      {3, "EOF on control pipe", 1},
      {4, "Unable to create command pipe", 1},
      {5, "Unable to dup(2) command pipe", 1},
      {6, "Unable to open file", 1},
      {7, "Unable to create server process", 1},
      {8, "Unable to run server program", 1},
      {9, "Unexpected response from server", 1},
      {10, "JIX_Initialize() failed", 1},
      {11, "Unknown error", 0},
      {12, "Unable to close file", 1},
      {13, "Unable to set file close on exec bit", 0},
      {14, "Unable to allocate memory", 0},
      {15, "Invalid or incompatible options to JIX_VIZInit()", 1},
      {16, "Unable to create Win32 event object", 1},
      {17, "Unable to create Win32 thread", 1},
      {18, "Unable to wait for Win32 object(s)", 1},
      {19, "Unable to set Win32 event object", 1},
      {20, "Attempted VIZ request while previous request still pending", 0},
      {21, "JIX_VIZInit() can only be called once", 0},
      {22, "JIX_VIZInit() must preceed any other VIZ command", 0},
      {23, "Client sent unexpected answer to VIZ response", 0},
      {24, "Argument to VIZ command is outside the allowed range", 0},
      {25, "JIX_VIZCmdJIXStmt() cannot be called following EXIT procedure.", 0},
      {26, "Unable to create Unix thread", 1},
      {27, "Unsupported data type for marshaling data", 1},
      {28, "Unknown error", 0},
      {-1, "Unknown error", 0},
      {1000, "Unknown error", 0},
  };
  // The Core functions and their counterparts without Core in the name must agree on each row.
  // Codes beyond the table, 28, -1 and 1000, get the same text as code 11 and are not fatal.
  for (const Row &r : rows) {
    SCOPED_TRACE(r.code);
    JIX_VIZ_ERROR e{};
    JIX_VIZCoreErrorNosyscode(r.code, &e);
    EXPECT_STREQ(JIX_VIZCoreGetErrorString(&e), r.text);
    EXPECT_STREQ(JIX_VIZGetErrorString(&e), r.text);
    EXPECT_EQ(JIX_VIZCoreFatalError(&e), r.fatal);
    EXPECT_EQ(JIX_VIZFatalError(&e), r.fatal);
  }
}

TEST(VizErrors, SystemErrorTexts) {
  char buf[64];
  std::strcpy(buf, "untouched");
  // Without a kind the value 5 means nothing, and an errno of 0 is no error either: both calls
  // return 0 and leave the buffer alone.
  JIX_VIZ_ERROR e{JIX_VIZ_ERR_READ, JIX_VIZ_SYSERR_NONE, 5};
  EXPECT_EQ(JIX_VIZCoreGetSyserrorString(&e, buf, sizeof buf), 0);
  e = {JIX_VIZ_ERR_READ, JIX_VIZ_SYSERR_ERRNO, 0};
  EXPECT_EQ(JIX_VIZGetSyserrorString(&e, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "untouched");

  e = {JIX_VIZ_ERR_WRITE, JIX_VIZ_SYSERR_ERRNO, EPIPE};
  EXPECT_EQ(JIX_VIZCoreGetSyserrorString(&e, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, strerror(EPIPE));
  e = {JIX_VIZ_ERR_WRITE, JIX_VIZ_SYSERR_WINDOWS, 109};
  EXPECT_EQ(JIX_VIZCoreGetSyserrorString(&e, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "Windows system error 109");
  // A kind that is not known still returns 1, with a fixed text that leaves out the value.
  e = {JIX_VIZ_ERR_WRITE, 7, 1};
  EXPECT_EQ(JIX_VIZCoreGetSyserrorString(&e, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "Unknown system error type");
  // At most size - 1 characters.
  char small[8];
  // The record still has the unknown kind. Its text is cut to seven characters and a NUL, which is
  // just the first word.
  EXPECT_EQ(JIX_VIZCoreGetSyserrorString(&e, small, sizeof small), 1);
  EXPECT_STREQ(small, "Unknown");

  // Set directly before the call, which takes its value from errno; a library call in between
  // could change it.
  errno = ENOENT;
  JIX_VIZCoreErrorErrno(JIX_VIZ_ERR_OPEN, &e);
  EXPECT_EQ(e.code, JIX_VIZ_ERR_OPEN);
  EXPECT_EQ(e.kind, JIX_VIZ_SYSERR_ERRNO);
  EXPECT_EQ(e.value, ENOENT);
  // Returns its argument, and clears the kind and value that the open error above left in the
  // record.
  EXPECT_EQ(JIX_VIZCoreErrorBadprotocol(&e), &e);
  EXPECT_EQ(e.code, JIX_VIZ_ERR_BADPROTOCOL);
  EXPECT_EQ(e.kind, 0);
  EXPECT_EQ(e.value, 0);
}

// EXPECT_EXIT runs each call in a child process, so the abort does not end the test run, and it
// matches the pattern against what the child wrote to stderr.
TEST(VizErrors, AbortWritesTheReasonAndEndsWithStatus1) {
  JIX_VIZ_ERROR eof{JIX_VIZ_ERR_EOF, 0, 0};
  EXPECT_EXIT(JIX_VIZCoreAbort("jix_opserver", &eof), testing::ExitedWithCode(1),
              "^jix_opserver: abort: EOF on control pipe\n$");
  // A record with a system error gets that text after a comma; the end-of-pipe record above has
  // none and ends after the table text.
  JIX_VIZ_ERROR write_err{JIX_VIZ_ERR_WRITE, JIX_VIZ_SYSERR_ERRNO, EPIPE};
  EXPECT_EXIT(JIX_VIZAbort("client", &write_err), testing::ExitedWithCode(1),
              "^client: abort: Unable to write control pipe, Broken pipe\n$");
  EXPECT_EXIT(JIX_VIZCoreAbort("jix_opserver", nullptr), testing::ExitedWithCode(1),
              "^jix_opserver: abort: reason unknown\n$");
}

TEST(VizAnswers, AnswerAndCommandColumns) {
  const std::vector<int> answered = {2, 19, 22, 23, 25, 28, 30, 32, 37};
  // The range goes past both ends of the codes listed, so that negative and high codes are seen to
  // give 0. Code 2 is in both columns: it ends the command and still waits for an answer.
  for (int code = -2; code <= 47; ++code) {
    SCOPED_TRACE(code);
    const bool needs = std::find(answered.begin(), answered.end(), code) != answered.end();
    EXPECT_EQ(JIX_VIZCoreResponseNeedsAnswer(code), needs ? 1 : 0);
    EXPECT_EQ(JIX_VIZCoreResponseEndsCommand(code), code >= 0 && code <= 18 ? 1 : 0);
  }
}

TEST(VizAnswers, ServerReadsTheAwaitedAnswerCode) {
  Pipe p;
  // The first octet is the answer awaited. The second arrives while 25 is awaited, which is a bad
  // answer and not an end of pipe.
  p.put({22, 23});
  JIX_VIZ_ERROR e{};
  EXPECT_EQ(JIX_VIZServerReadAnswerResponseCode(p.r, 22, &e), 1);
  EXPECT_EQ(e.code, 0);
  EXPECT_EQ(JIX_VIZServerReadAnswerResponseCode(p.r, 25, &e), 0);
  EXPECT_EQ(e.code, JIX_VIZ_ERR_BAD_ANSWER);
}

TEST(VizAnswers, ErrorStateReadsBack) {
  Pipe p;
  // The four writes put 1, 6, 6 and 1 octets on the pipe, so the reader must tell from the code
  // alone whether a kind and a value follow.
  ASSERT_EQ(JIX_VIZServerSendResponseErrstate(p.w, 0, 0, 0, nullptr), 1);
  ASSERT_EQ(JIX_VIZServerSendResponseErrstate(p.w, 24, 0, 0, nullptr), 1);
  ASSERT_EQ(JIX_VIZServerSendResponseErrstate(p.w, 3, 1, -5, nullptr), 1);
  ASSERT_EQ(JIX_VIZServerSendResponseCode(p.w, 77, nullptr), 1);
  JIX_VIZ_ERROR st{}, e{};
  ASSERT_EQ(viz_read_errstate(p.r, &st, &e), 1);
  EXPECT_EQ(st.code, 0);
  ASSERT_EQ(viz_read_errstate(p.r, &st, &e), 1);
  EXPECT_EQ(st.code, 24);
  ASSERT_EQ(viz_read_errstate(p.r, &st, &e), 1);
  EXPECT_EQ(st.code, 3);
  EXPECT_EQ(st.kind, 1);
  // Sent as FB FF FF FF, the value must come back with its sign.
  EXPECT_EQ(st.value, -5);
  UCHAR next = 0;
  ASSERT_EQ(viz_read_u8(p.r, &next, &e), 1);
  // 77 serves as an end mark: another value here would mean that one of the states was read too
  // short or too long.
  EXPECT_EQ(next, 77);
}

}  // namespace
