// The pipe framing: typed values and records as exact octets over a real
// pipe pair, round trips, and hostile input written raw into a reader.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "jix_qax_pipe.h"

namespace {

using Bytes = std::vector<unsigned char>;

// One pipe; either end closed at most once.
struct Pipe {
  // -1 marks an end this object must no longer close. A test that closes rd itself sets it to -1
  // as well.
  int rd = -1, wr = -1;
  Pipe() { EXPECT_NE(QAX_PipeCreate(&rd, &wr), 0); }
  ~Pipe() {
    closeWrite();
    // The library's readers close their handle when they refuse input, so rd may be gone already.
    // Asking for the descriptor flags tells whether the number is still open.
    if (rd >= 0 && fcntl(rd, F_GETFD) != -1) ::close(rd);
  }
  void closeWrite() {
    // May be called repeatedly; the reader then sees the end of the stream after the octets still
    // in the pipe.
    if (wr >= 0) ::close(wr);
    wr = -1;
  }
  // Ends the writing side and returns everything written.
  Bytes drain() {
    // Without this the read loop below would wait for more instead of reaching the end.
    closeWrite();
    Bytes out;
    unsigned char buf[4096];
    ssize_t n;
    while ((n = ::read(rd, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    return out;
  }
  // Writes on the calling thread, so the octets must fit in the pipe's buffer while nobody reads.
  // Larger inputs need a thread of their own, as in the transport test.
  void raw(const Bytes &b) {
    ASSERT_EQ(QAX_PipeWrite(wr, b.data(), static_cast<JIX_LONG64>(b.size())), (JIX_LONG64)b.size());
  }
  // Shows from outside whether the library has closed the handle it was given.
  bool readClosed() const { return fcntl(rd, F_GETFD) == -1; }
};

// Lowest octet first, whatever the byte order of the machine: -2 becomes FE FF FF FF. The unsigned
// copy makes the shifts and the cuts to one octet well defined for negative values.
Bytes le32(int32_t v) {
  auto u = static_cast<uint32_t>(v);
  return {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u >> 16),
          static_cast<unsigned char>(u >> 24)};
}

Bytes le64(JIX_LONG64 v) {
  Bytes b;
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<unsigned char>(static_cast<JIX_ULONG64>(v) >> (8 * i)));
  return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// A string on the pipe is its length without the terminator, then its characters: "abc" is 3 0 0 0
// and three letters.
Bytes str(const std::string &s) { return cat({le32(static_cast<int32_t>(s.size())), text(s)}); }

// ---- Typed values --------------------------------------------------------------

TEST(QaxPipeFraming, StringsAndNumbersAsExactOctets) {
  struct Case {
    const char *name;
    // Takes the write handle and gives back the number of octets the writer reports, which must
    // equal the size of octets.
    std::function<JIX_LONG64(int)> write;
    Bytes octets;
  };
  // Null and empty strings stay distinct, as length -1 and length 0, while the text writer turns
  // null into length 0. An absent identifier is a single octet, not a length.
  const std::vector<Case> cases = {
      {"null string", [](int h) { return QAX_PipeWriteString(h, nullptr); }, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"empty string", [](int h) { return QAX_PipeWriteString(h, ""); }, {0, 0, 0, 0}},
      {"abc", [](int h) { return QAX_PipeWriteString(h, "abc"); }, {3, 0, 0, 0, 'a', 'b', 'c'}},
      {"text of null", [](int h) { return QAX_PipeWriteText(h, nullptr); }, {0, 0, 0, 0}},
      {"int -2", [](int h) { return (JIX_LONG64)QAX_PipeWriteInt(h, -2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"long64",
       [](int h) { return (JIX_LONG64)QAX_PipeWriteLong64(h, 0x0102030405060708LL); },
       {8, 7, 6, 5, 4, 3, 2, 1}},
      {"pid-tid",
       [](int h) { return (JIX_LONG64)QAX_PipeWriteIntPair(h, 0x11, 0x2233); },
       {0x11, 0, 0, 0, 0x33, 0x22, 0, 0}},
      {"double 1.0", [](int h) { return (JIX_LONG64)QAX_PipeWriteDouble(h, 1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"absent identifier", [](int h) { return QAX_PipeWriteIdent(h, nullptr); }, {0}},
  };
  for (const auto &c : cases) {
    // A pipe for each case, so octets left over from one cannot shift the next.
    Pipe p;
    EXPECT_EQ(c.write(p.wr), (JIX_LONG64)c.octets.size()) << c.name;
    EXPECT_EQ(p.drain(), c.octets) << c.name;
  }
}

TEST(QaxPipeFraming, StringListCountsUpToFirstNullOrEmpty) {
  {
    Pipe p;
    char a[] = "one", b[] = "two";
    char *list[] = {a, b, nullptr};
    QAX_PipeWriteStringList(p.wr, list, 0);
    // The count 3 covers both texts and the closing null, which travels as length -1.
    EXPECT_EQ(p.drain(), cat({le32(3), str("one"), str("two"), le32(-1)}));
  }
  {
    Pipe p;
    char a[] = "one", b[] = "", c[] = "three";
    char *list[] = {a, b, c, nullptr};
    QAX_PipeWriteStringList(p.wr, list, 0);
    // The empty entry closes the list and is itself sent, so the count is 2 and "three" stays
    // behind.
    EXPECT_EQ(p.drain(), cat({le32(2), str("one"), str("")}));
  }
  {
    Pipe p;
    QAX_PipeWriteStringList(p.wr, nullptr, 5);
    // A null list is count 0, even with 5 as the last argument.
    EXPECT_EQ(p.drain(), le32(0));
  }
  {
    // Round trip; count 0 on the pipe is no list at all.
    Pipe p;
    p.raw(cat({le32(2), str("x"), str("yz"), le32(0)}));
    char **list = nullptr;
    int n = -1;
    ASSERT_GT(QAX_PipeReadStringList(p.rd, &list, &n), 0);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(list[0], "x");
    EXPECT_STREQ(list[1], "yz");
    // The pipe carried just two strings; the reader adds the closing null itself.
    EXPECT_EQ(list[2], nullptr);
    // Must come before the next read, which overwrites the pointer.
    QAX_FreeStringList(list);
    // The 4 octets are the count alone.
    ASSERT_EQ(QAX_PipeReadStringList(p.rd, &list, &n), 4);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(n, 0);
  }
}

TEST(QaxPipeFraming, StringReadersKeepAndDropAsSized) {
  Pipe p;
  // 1023 and 1024 lie on the two sides of the holder's limit: the first still fits its built-in
  // buffer, the second needs an allocation.
  std::string s1023(1023, 'h'), s1024(1024, 'H'), longKey(300, 'k');
  p.raw(cat({str(s1023), str(s1024), str(longKey), str("abcdef"), le32(-1), le32(0x5A5A)}));

  QAX_STRING_HOLDER h1, h2;
  ASSERT_EQ(QAX_PipeReadStringHolder(p.rd, &h1), 4 + 1023);
  // The text points into the holder itself, so a plain copy of a holder would still point at the
  // buffer of the first one.
  EXPECT_EQ(h1.text, h1.buf);
  EXPECT_EQ(h1.allocated, nullptr);
  EXPECT_EQ(std::string(h1.text), s1023);
  ASSERT_EQ(QAX_PipeReadStringHolder(p.rd, &h2), 4 + 1024);
  EXPECT_NE(h2.allocated, nullptr);
  EXPECT_EQ(std::string(h2.text), s1024);
  QAX_FreeStringHolder(&h1);
  QAX_FreeStringHolder(&h2);

  char key[128];
  // Filled with a letter so that a missing terminator would show in the comparison.
  std::memset(key, 'Z', sizeof key);
  // The key is cut to 127 characters and a terminator, yet the result counts all 304 octets,
  // because the surplus is read and dropped.
  ASSERT_EQ(QAX_PipeReadKey(p.rd, key), 4 + 300);
  EXPECT_EQ(std::string(key), std::string(127, 'k'));

  char small[4] = {'Q', 'Q', 'Q', 'Q'};
  // Size 4 leaves room for "abc" and the terminator; again the whole string, 4 + 6 octets, is
  // taken from the pipe.
  ASSERT_EQ(QAX_PipeReadStringInto(p.rd, small, 4), 4 + 6);
  EXPECT_STREQ(small, "abc");
  // The null string, length -1, arrives here as an empty text.
  ASSERT_EQ(QAX_PipeReadStringInto(p.rd, small, 4), 4);
  EXPECT_STREQ(small, "");

  // Everything above was consumed in full: the stream is still in step.
  int32_t tail = 0;
  ASSERT_EQ(QAX_PipeReadInt(p.rd, &tail), 4);
  EXPECT_EQ(tail, 0x5A5A);
}

// ---- Variables and breakpoints ---------------------------------------------------

TEST(QaxPipeVariable, StringOfLengthZeroArrivesWithNullText) {
  Pipe p;
  JIX_VARIABLE v{};
  v.type = JIX_TYP_STRING;
  char junk[] = "junk";
  // A pointer that is not null beside length 0: the length decides, and the text must not be sent.
  v.value.str.s = junk;
  v.value.str.slen = 0;
  // 4 octets that say a variable follows and 24 for its descriptor; no text comes after them.
  ASSERT_EQ(QAX_PipeWriteVariable(p.wr, &v), 28);
  JIX_VARIABLE *got = nullptr;
  ASSERT_EQ(QAX_PipeReadVariable(p.rd, &got), 28);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->type, JIX_TYP_STRING);
  EXPECT_EQ(got->value.str.s, nullptr);
  EXPECT_EQ(got->value.str.slen, 0);
  std::free(got);
}

TEST(QaxPipeVariable, DynamicFloatArrayTravelsWithHeaderAndData) {
  std::vector<float> data(10);
  for (int i = 0; i < 10; ++i) data[i] = 0.5f * static_cast<float>(i);
  JIX_ARRAY a{};
  a.elt_len = 4;
  // The lengths must agree: 10 elements of 4 octets are 40.
  a.arr_len = 40;
  a.n_elts = 10;
  a.data = reinterpret_cast<UCHAR *>(data.data());
  a.n_dim = 1;
  a.dim[0] = 10;
  // Dimensions that are not in use are set to 1.
  for (int i = 1; i < JIX_MAX_ARRAY_DIM; ++i) a.dim[i] = 1;
  a.guard = JIX_ARRAY_GUARD;
  JIX_VARIABLE v{};
  v.type = JIX_TYP_FLOAT;
  v.flags = JIX_VAR_ARRAY | JIX_VAR_DYNAMIC;
  v.value.arr = &a;

  Pipe p;
  // The presence word, the descriptor, the array header and the data: 196 octets.
  ASSERT_EQ(QAX_PipeWriteVariable(p.wr, &v), 4 + 24 + 128 + 40);
  Bytes wire = p.drain();
  ASSERT_EQ(wire.size(), 4u + 24 + 128 + 40);
  EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 4), le32(1));
  EXPECT_EQ(wire[4], JIX_TYP_FLOAT);
  EXPECT_EQ(wire[5], JIX_VAR_ARRAY | JIX_VAR_DYNAMIC);
  // Padding and the reference slots of both images are zeros.
  for (int i = 7; i < 28; ++i) EXPECT_EQ(wire[i], 0) << "descriptor byte " << i - 4;
  // The header starts after the presence word and the descriptor, 4 + 24.
  const unsigned char *hdr = wire.data() + 28;
  EXPECT_EQ(Bytes(hdr, hdr + 8), le64(4));
  EXPECT_EQ(Bytes(hdr + 8, hdr + 16), le64(40));
  EXPECT_EQ(Bytes(hdr + 16, hdr + 24), le64(10));
  // The place of the data pointer. An address in the sender's memory means nothing to the reader,
  // which fills in its own.
  EXPECT_EQ(Bytes(hdr + 24, hdr + 32), Bytes(8, 0));
  EXPECT_EQ(hdr[32], 1);
  EXPECT_EQ(Bytes(hdr + 40, hdr + 48), le64(10));
  // 104 is the first octet after the eight dimensions, 40 + 8 * 8.
  EXPECT_EQ(Bytes(hdr + 104, hdr + 112), Bytes(8, 0));
  // The data follows the header directly, at 28 + 128.
  EXPECT_EQ(std::memcmp(wire.data() + 156, data.data(), 40), 0);

  // The first pipe was closed for writing by drain, so the captured octets go through a second
  // one.
  Pipe q;
  q.raw(wire);
  JIX_VARIABLE *got = nullptr;
  ASSERT_EQ(QAX_PipeReadVariable(q.rd, &got), (JIX_LONG64)wire.size());
  ASSERT_NE(got, nullptr);
  ASSERT_NE(got->value.arr, nullptr);
  EXPECT_NE(got->value.arr, &a);
  EXPECT_EQ(got->value.arr->n_elts, 10);
  EXPECT_EQ(got->value.arr->guard, JIX_ARRAY_GUARD);
  EXPECT_EQ(std::memcmp(got->value.arr->data, data.data(), 40), 0);
  // Data, header and variable are separate allocations, freed from the inside out because each is
  // reached through the next.
  std::free(got->value.arr->data);
  std::free(got->value.arr);
  std::free(got);
}

TEST(QaxPipeVariable, DescriptorOnlyKindsKeepNoReference) {
  JIX_ARRAY a{};
  struct Case {
    const char *name;
    UCHAR type, flags;
  };
  const Case cases[] = {
      {"string array", JIX_TYP_STRING, JIX_VAR_ARRAY | JIX_VAR_DYNAMIC},
      {"structure", JIX_TYP_STRUCT, JIX_VAR_ARRAY | JIX_VAR_DYNAMIC | JIX_VAR_STRUCT},
      {"static array", JIX_TYP_LONG, JIX_VAR_ARRAY},
  };
  for (const auto &c : cases) {
    JIX_VARIABLE v{};
    v.type = c.type;
    v.flags = c.flags;
    v.value.arr = &a;
    // Both references are set before sending, so the null pointers found after reading are a
    // result of the transfer and not of the start value.
    v.value.s.sdef = reinterpret_cast<JIX_STRUCT_DEF *>(&a);
    Pipe p;
    // The same 28 octets for the three kinds: the descriptor goes without any array part behind
    // it.
    ASSERT_EQ(QAX_PipeWriteVariable(p.wr, &v), 28) << c.name;
    JIX_VARIABLE *got = nullptr;
    ASSERT_EQ(QAX_PipeReadVariable(p.rd, &got), 28) << c.name;
    EXPECT_EQ(got->flags, c.flags) << c.name;
    EXPECT_EQ(got->value.arr, nullptr) << c.name;
    EXPECT_EQ(got->value.s.sdef, nullptr) << c.name;
    std::free(got);
  }
}

TEST(QaxPipeVariable, ScalarsAndBreakpointRoundTrip) {
  Pipe p;
  JIX_VARIABLE d{};
  d.type = JIX_TYP_DCOMPLEX;
  d.value.dcmp.r = 1.5;
  d.value.dcmp.i = -2.25;
  JIX_VARIABLE ptr{};
  ptr.type = JIX_TYP_PTR;
  ptr.value.hvid = 17;
  char file[] = "a.pro", cond[] = "x gt 2";
  QAX_BREAKPOINT bp{file, 42, nullptr, cond, 1, 0, 1, 1, 7};
  QAX_PipeWriteVariable(p.wr, &d);
  QAX_PipeWriteVariable(p.wr, &ptr);
  QAX_PipeWriteVariable(p.wr, nullptr);
  // 40 octets of fixed fields, then the three texts: "a.pro" takes 4 + 5, the null routine 4 and
  // "x gt 2" 4 + 6.
  ASSERT_EQ(QAX_PipeWriteBreakpoint(p.wr, &bp), 40 + 9 + 4 + 10);

  // g3 starts with an address that is not null and is not followed, so finding null later proves
  // that the reader stored it.
  JIX_VARIABLE *g1 = nullptr, *g2 = nullptr, *g3 = reinterpret_cast<JIX_VARIABLE *>(&p);
  ASSERT_GT(QAX_PipeReadVariable(p.rd, &g1), 0);
  ASSERT_GT(QAX_PipeReadVariable(p.rd, &g2), 0);
  ASSERT_EQ(QAX_PipeReadVariable(p.rd, &g3), 4);
  EXPECT_EQ(g1->value.dcmp.r, 1.5);
  EXPECT_EQ(g1->value.dcmp.i, -2.25);
  EXPECT_EQ(g2->value.hvid, 17u);
  EXPECT_EQ(g3, nullptr);
  // Left without start values: the fields checked below must come from the reader.
  QAX_BREAKPOINT got;
  ASSERT_GT(QAX_PipeReadBreakpoint(p.rd, &got), 0);
  EXPECT_STREQ(got.file, "a.pro");
  EXPECT_EQ(got.routine, nullptr);
  EXPECT_STREQ(got.condition, "x gt 2");
  EXPECT_EQ(got.line, 42);
  EXPECT_EQ(got.once, 1);
  EXPECT_EQ(got.enabled, 0);
  EXPECT_EQ(got.on_recompile, 1);
  EXPECT_EQ(got.resolved, 1);
  EXPECT_EQ(got.after, 7);
  // Frees the texts only; the breakpoint itself lives on the stack.
  QAX_FreeBreakpointTexts(&got);
  std::free(g1);
  std::free(g2);
}

// ---- Variable-information records ------------------------------------------------

struct Tree {
  // A small tree: R has the children A and B, A has the child G. Records point to each other and
  // to the names in the same object, so a Tree must stay where it was built and not be copied.
  QAX_VARINFO root{}, a{}, g{}, b{};
  JIX_IDENT names[4];
  char text[4][2] = {"R", "A", "G", "B"};
  Tree() {
    QAX_VARINFO *recs[] = {&root, &a, &g, &b};
    for (int i = 0; i < 4; ++i) {
      names[i] = JIX_IDENT{nullptr, text[i], 1};
      recs[i]->u.name = &names[i];
      recs[i]->scope = 1;
      recs[i]->type = JIX_TYP_LONG;
      std::snprintf(recs[i]->value, sizeof recs[i]->value, "val%s", text[i]);
    }
    root.child = &a;
    root.n_children = 2;
    a.next = &b;
    a.child = &g;
    a.n_children = 1;
    // From here on u holds a heap number for G and no longer the name pointer stored by the loop,
    // so this has to follow the loop.
    g.heap_kind = 1;
    g.u.hvid = 9;
  }
};

// The expected octets of one record, without the presence octet before it and without its children
// and siblings. For A that makes 16 + 10 + 1 + 256 + 4 = 287.
Bytes fields(const QAX_VARINFO &r, const std::string &name) {
  Bytes head =
      cat({le32(r.scope), {r.change, r.type, r.n_dim, r.vflags}, le32((int32_t)r.n_children), le32(r.heap_kind)});
  // heap_kind selects the meaning of u: a bare number for a heap variable, otherwise a presence
  // octet, the name and the identifier's last field.
  Bytes id = r.heap_kind == 1 ? le32((int32_t)r.u.hvid) : cat({{1}, str(name), le32(1)});
  // The value field travels at its full 256 octets, including what stands after the terminator.
  Bytes value(r.value, r.value + 256);
  return cat({head, id, {0}, value, le32(-1)});
}

TEST(QaxPipeVarInfo, TreeIsWrittenPreOrderAndRebuilt) {
  Tree t;
  Pipe p;
  QAX_PipeWriteVarInfo(p.wr, &t.root);
  // A 1 announces a record and a 0 an absent one. After each record comes its child chain, then
  // its next sibling: the two zeros after G are its child and sibling, the two after B likewise,
  // and the last is the sibling of R.
  Bytes expected = cat({{1},
                        fields(t.root, "R"),
                        {1},
                        fields(t.a, "A"),
                        {1},
                        fields(t.g, "G"),
                        {0},
                        {0},
                        {1},
                        fields(t.b, "B"),
                        {0},
                        {0},
                        {0}});
  Bytes wire = p.drain();
  ASSERT_EQ(wire, expected);

  Pipe q;
  q.raw(wire);
  QAX_VARINFO *got = nullptr;
  ASSERT_EQ(QAX_PipeReadVarInfo(q.rd, &got), (JIX_LONG64)wire.size());
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->next, nullptr);
  EXPECT_STREQ(got->u.name->name, "R");
  ASSERT_NE(got->child, nullptr);
  EXPECT_STREQ(got->child->u.name->name, "A");
  ASSERT_NE(got->child->child, nullptr);
  EXPECT_EQ(got->child->child->heap_kind, 1);
  EXPECT_EQ(got->child->child->u.hvid, 9u);
  EXPECT_EQ(got->child->child->child, nullptr);
  ASSERT_NE(got->child->next, nullptr);
  EXPECT_STREQ(got->child->next->u.name->name, "B");
  EXPECT_STREQ(got->child->next->value, "valB");
  EXPECT_EQ(got->child->next->next, nullptr);
  // Given only the root; the records below it are reached from there.
  QAX_FreeVarInfo(got);
}

TEST(QaxPipeVarInfo, SetWithMaskZeroKeepsReceiverParts) {
  Tree t;
  JIX_IDENT routine{nullptr, const_cast<char *>("MAIN"), 4};
  QAX_SOURCE_FILE file{5, const_cast<char *>("m.pro")};
  QAX_VARINFO_SET full{&t.root, 1, QAX_VS_ROUTINE | QAX_VS_RECORDS | QAX_VS_FILE | QAX_VS_LINE, &routine, &file,
                       12,      3};
  QAX_VARINFO_SET none = full;
  // Only the mask and the number of variables differ; the pointers are still set, so leaving them
  // out of the pipe is the work of the mask.
  none.mask = 0;
  none.n_vars = 4;

  Pipe p;
  QAX_PipeWriteVarInfoSet(p.wr, &full);
  ASSERT_EQ(QAX_PipeWriteVarInfoSet(p.wr, &none), 9);
  // Must start zeroed, because a read keeps the parts that its mask does not name.
  QAX_VARINFO_SET got{};
  ASSERT_GT(QAX_PipeReadVarInfoSet(p.rd, &got), 9);
  // Reads into the same set on purpose: the count changes to 4 while routine, file, line and
  // records remain from the first read.
  ASSERT_EQ(QAX_PipeReadVarInfoSet(p.rd, &got), 9);
  EXPECT_EQ(got.n_vars, 4);
  ASSERT_NE(got.routine, nullptr);
  EXPECT_STREQ(got.routine->name, "MAIN");
  ASSERT_NE(got.file, nullptr);
  EXPECT_STREQ(got.file->name, "m.pro");
  EXPECT_EQ(got.line, 12);
  ASSERT_NE(got.records, nullptr);
  EXPECT_STREQ(got.records->u.name->name, "R");
  QAX_FreeVarInfoSet(&got);
  EXPECT_EQ(got.records, nullptr);
}

TEST(QaxPipeVarInfo, SnapshotShrinkingFramesFreesTheSurplus) {
  Tree t;
  std::vector<QAX_VARINFO_SET> frames(5);
  // The five frames share one tree on the sending side; the reader builds records of its own for
  // each.
  for (int i = 0; i < 5; ++i) frames[i] = QAX_VARINFO_SET{&t.root, i + 1, QAX_VS_RECORDS, nullptr, nullptr, 0, 1};
  QAX_DEBUG_SNAPSHOT five{};
  five.frames_present = 1;
  five.n_frames = 5;
  five.capacity = 8;
  five.frames = frames.data();
  five.full_refresh = 1;
  // Copies the frames pointer too, so both snapshots see the masks cleared below.
  QAX_DEBUG_SNAPSHOT three = five;
  three.n_frames = 3;
  three.full_refresh = 0;

  Pipe p;
  QAX_DEBUG_SNAPSHOT copy{};
  QAX_PipeWriteDebugSnapshot(p.wr, &five);
  // Has to follow the first write, which must still send the records.
  for (int i = 0; i < 3; ++i) frames[i].mask = 0;  // unchanged frames
  ASSERT_GT(QAX_PipeReadDebugSnapshot(p.rd, &copy), 0);
  EXPECT_EQ(copy.n_frames, 5);
  EXPECT_EQ(copy.full_refresh, 1);
  QAX_PipeWriteDebugSnapshot(p.wr, &three);
  ASSERT_GT(QAX_PipeReadDebugSnapshot(p.rd, &copy), 0);
  EXPECT_EQ(copy.n_frames, 3);
  EXPECT_EQ(copy.full_refresh, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copy.frames[i].level, i + 1);
    ASSERT_NE(copy.frames[i].records, nullptr) << "frame " << i << " kept its records";
  }
  // Frames 4 and 5 were freed; the leak checker of the sanitizer build
  // reports them otherwise.
  QAX_FreeDebugSnapshot(&copy);
}

TEST(QaxPipeVarInfo, NestingLimitIsSixtyFourLevels) {
  Tree t;
  const Bytes f = fields(t.a, "A");
  // One record inside the other. After the last one come a 0 for its missing child and a 0 for the
  // missing sibling at each level, so one level is 1, the record, 0, 0.
  auto chain = [&](int levels) {
    Bytes b;
    for (int i = 0; i < levels; ++i) {
      b.push_back(1);
      b.insert(b.end(), f.begin(), f.end());
    }
    b.insert(b.end(), static_cast<size_t>(levels) + 1, 0);
    return b;
  };
  const struct {
    int levels;
    bool accepted;
  } cases[] = {{1, true}, {64, true}, {65, false}};
  for (const auto &c : cases) {
    Pipe p;
    const Bytes wire = chain(c.levels);
    // Written from a thread, so the test does not depend on the whole chain fitting in the pipe's
    // buffer.
    std::thread feeder([&] { QAX_PipeWrite(p.wr, wire.data(), static_cast<JIX_LONG64>(wire.size())); });
    QAX_VARINFO *got = nullptr;
    const JIX_LONG64 r = QAX_PipeReadVarInfo(p.rd, &got);
    if (!c.accepted) p.closeWrite();  // releases the feeder after the refusal
    feeder.join();
    if (c.accepted) {
      EXPECT_EQ(r, (JIX_LONG64)wire.size()) << c.levels;
      int depth = 0;
      for (QAX_VARINFO *q = got; q; q = q->child) ++depth;
      EXPECT_EQ(depth, c.levels);
    } else {
      EXPECT_EQ(r, -1) << c.levels;
      EXPECT_EQ(got, nullptr);
      EXPECT_TRUE(p.readClosed());
      // The number is already closed and could be given out again, so the destructor must not look
      // at it.
      p.rd = -1;
    }
    QAX_FreeVarInfo(got);
  }
}

// ---- Transport -----------------------------------------------------------------

TEST(QaxPipeTransport, TransferLargerThanPipeBufferArrivesWhole) {
  Pipe p;
  // Far more than a pipe holds at once, and the extra 7 keeps the size from being a round number
  // of blocks.
  std::string big(3 * 1024 * 1024 + 7, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  // The writer blocks until the reader makes room, so the two need separate threads.
  std::thread writer([&] { EXPECT_EQ(QAX_PipeWriteString(p.wr, big.c_str()), (JIX_LONG64)big.size() + 4); });
  char *got = nullptr;
  EXPECT_EQ(QAX_PipeReadStringAlloc(p.rd, &got), (JIX_LONG64)big.size() + 4);
  writer.join();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::string(got), big);
  std::free(got);
}

TEST(QaxPipeTransport, WriteToClosedReaderFailsWithoutSignal) {
  Pipe p;
  ::close(p.rd);
  // Keeps the destructor from closing a number that is no longer this pipe's.
  p.rd = -1;
  // The default action of SIGPIPE would end this test program.
  EXPECT_EQ(QAX_PipeWriteInt(p.wr, 1), -1);
  EXPECT_EQ(QAX_PipeWriteString(p.wr, "abc"), -1);
}

// ---- Hostile input ---------------------------------------------------------------

Bytes dynamicHeader(int nDim, JIX_LONG64 dims0, JIX_LONG64 count, JIX_LONG64 bytes) {
  Bytes img(24, 0);
  img[0] = JIX_TYP_FLOAT;
  img[1] = JIX_VAR_ARRAY | JIX_VAR_DYNAMIC;
  Bytes hdr(128, 0);
  auto put = [&](int at, const Bytes &b) { std::copy(b.begin(), b.end(), hdr.begin() + at); };
  put(0, le64(4));
  put(8, le64(bytes));
  put(16, le64(count));
  hdr[32] = static_cast<unsigned char>(nDim);
  put(40, le64(dims0));
  for (int i = 1; i < 8; ++i) put(40 + 8 * i, le64(1));
  return cat({le32(1), img, hdr});
}

TEST(QaxPipeHostile, ReaderRefusesAndClosesItsHandle) {
  // 10000 records of 288 octets with their presence octets, each the child of the one before. No
  // closing zeros are needed, as the reader should give up long before the end.
  Bytes deep;
  for (int i = 0; i < 10000; ++i) {
    deep.push_back(1);
    Tree t;
    Bytes f = fields(t.a, "A");
    deep.insert(deep.end(), f.begin(), f.end());
  }
  struct Case {
    const char *name;
    Bytes input;
    // Reads with the given handle and also checks, for strings, variables and trees, that no
    // half-built result is handed out.
    std::function<JIX_LONG64(int)> read;
  };
  auto readString = [](int h) {
    char *s = nullptr;
    JIX_LONG64 r = QAX_PipeReadStringAlloc(h, &s);
    EXPECT_EQ(s, nullptr);
    return r;
  };
  auto readVar = [](int h) {
    JIX_VARIABLE *v = nullptr;
    JIX_LONG64 r = QAX_PipeReadVariable(h, &v);
    EXPECT_EQ(v, nullptr);
    return r;
  };
  auto readTree = [](int h) {
    QAX_VARINFO *t = nullptr;
    JIX_LONG64 r = QAX_PipeReadVarInfo(h, &t);
    EXPECT_EQ(t, nullptr);
    return r;
  };
  // Length -2 is the first value below the -1 that stands for null. The count 11 comes with a
  // fitting 44 octets, so only the dimension disagrees; 41 octets upset only the byte length. The
  // huge array is consistent, 2^40 elements of 4 octets, and must be refused for its size alone.
  const std::vector<Case> cases = {
      {"string length 0x7FFFFFFF", cat({le32(0x7FFFFFFF), text("abc")}), readString},
      {"string length -2", le32(-2), readString},
      {"string list count -1", le32(-1),
       [](int h) {
         char **l = nullptr;
         int n;
         return QAX_PipeReadStringList(h, &l, &n);
       }},
      {"nine dimensions", dynamicHeader(9, 10, 10, 40), readVar},
      {"zero dimensions", dynamicHeader(0, 10, 10, 40), readVar},
      {"count unlike dimensions", dynamicHeader(1, 10, 11, 44), readVar},
      {"byte length unlike count", dynamicHeader(1, 10, 10, 41), readVar},
      {"huge consistent array", dynamicHeader(1, 1LL << 40, 1LL << 40, 1LL << 42), readVar},
      {"string in variable too long",
       cat({le32(1), {JIX_TYP_STRING, 0, 0, 0, 0, 0, 0, 0}, le32(0x7FFFFFFF), Bytes(12, 0)}), readVar},
      {"string in variable of negative length",
       cat({le32(1), {JIX_TYP_STRING, 0, 0, 0, 0, 0, 0, 0}, le32(-5), Bytes(12, 0)}), readVar},
      {"nesting 10000 deep", deep, readTree},
      {"truncated variable", cat({le32(1), Bytes(10, 0)}), readVar},
      {"truncated tree", Bytes(deep.begin(), deep.begin() + 100), readTree},
  };
  for (const auto &c : cases) {
    Pipe p;
    // Closing the write end afterwards is what lets the truncated inputs run into the end of the
    // stream instead of leaving the reader waiting.
    std::thread feeder([&] {
      QAX_PipeWrite(p.wr, c.input.data(), static_cast<JIX_LONG64>(c.input.size()));
      p.closeWrite();
    });
    EXPECT_EQ(c.read(p.rd), -1) << c.name;
    // Refusals close the handle; a truncated stream just ends. Either way the
    // writer is released.
    if (!p.readClosed()) {
      ::close(p.rd);
      p.rd = -1;
    }
    // Comes after the read end is closed: a feeder still blocked on a full pipe then gets an error
    // and returns, where an earlier join could wait for good.
    feeder.join();
  }
}

}  // namespace
