// Language objects through their wrappers: creation, methods with output
// arguments, properties, destruction, attaching and window events, against a
// small recording class compiled from pro/bmlrec__define.pro.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "bml.hpp"
#include "jix_bml.h"
#include "support/own_process.hpp"

namespace {

// Every field not set here stays zero, so flags carry neither JIX_VAR_ARRAY nor JIX_VAR_DYNAMIC
// and the record reads as a plain scalar.
JIX_VARIABLE long_value(int32_t v) {
  JIX_VARIABLE x{};
  x.type = JIX_TYP_LONG;
  x.value.l = v;
  return x;
}

// Takes the length from slen, not from a terminator, and reads a null text pointer as empty. A
// null record or another type gives a marker text, so a failed read shows up as a failed
// comparison and not as a crash.
std::string text(const JIX_VARIABLE *v) {
  if (!v || v->type != JIX_TYP_STRING) return "<not a string>";
  return std::string(v->value.str.s ? v->value.str.s : "", static_cast<size_t>(v->value.str.slen));
}

class BmlObject : public ::testing::Test {
 protected:
  // The order matters: the wrapper gives the cookie, the cookie starts the session, and only a
  // running session can take the statement that sets the path.
  void SetUp() override {
    cookie_ = JIX_BML_RegisterWrapper("bmlrec", 0, nullptr);
    ASSERT_GT(cookie_, 0) << JIX_BML_GetLastError(nullptr);
    ASSERT_EQ(JIX_BML_StartJIXInstance(cookie_), 0) << JIX_BML_GetLastError(nullptr);
    // The colon inside the quotes parts the new directory from the old path. The directory goes in
    // front, so its class file is found before one of the same name further back.
    const std::string path = std::string("!PATH = '") + JIX_TEST_PRO_DIR + "/pro:' + !PATH";
    ASSERT_EQ(JIX_BML_ExecuteString(cookie_, path.c_str()), 0) << JIX_BML_GetLastError(nullptr);
  }
  // Most tests leave their object alive, so releasing the wrapper is their only cleanup.
  void TearDown() override { JIX_BML_ReleaseWrapper(cookie_); }
  // Returns void because the ASSERT macros need it. The argument may live on this stack frame
  // since it is passed as input only and nothing is written back to it.
  void create() {
    JIX_VARIABLE a = long_value(3);
    JIX_VARIABLE *argv[] = {&a};
    int32_t argf[] = {JIX_BML_ARG_INPUT};
    ASSERT_EQ(JIX_BML_CreateObject(cookie_, 1, argv, argf, 0, 0, "IGNORED=1"), 0) << JIX_BML_GetLastError(nullptr);
  }
  // The object's log grows over its whole life, so tests compare the full history, not just the
  // last call. The text is copied out at once, so it does not depend on how long the property's
  // record lives.
  std::string log() {
    JIX_VARIABLE *v = JIX_BML_GetProperty(cookie_, "LOG");
    return text(v);
  }
  int32_t cookie_ = 0;
};

TEST_F(BmlObject, CreateCallAndDestroy) {
  // The layer numbers the objects' variables from 1 in a process.
  JIX_TEST_IN_OWN_PROCESS();
  create();
  EXPECT_STREQ(JIX_BML_GetObjVariableName(cookie_), "BML$OBJ$1");
  EXPECT_EQ(log(), "init a=3") << "the extra keywords are used only with a window";
  bml::CJixBml &b = bml::CJixBmlInstance();
  // Taken from the layer's own table and kept in a local, because the attach calls below need it
  // and the entry is zeroed when the object is destroyed.
  const uint32_t hvid = b.Find(cookie_)->hvid;
  EXPECT_NE(hvid, 0u);

  // ping and proc pass null as the last argument because no result is wanted; answer and twice
  // pass the address of a pointer, which the layer sets to the value.
  ASSERT_EQ(JIX_BML_CallMethod(cookie_, "ping", 0, nullptr, nullptr, nullptr), 0) << JIX_BML_GetLastError(nullptr);
  JIX_VARIABLE x = long_value(4), y = long_value(5);
  JIX_VARIABLE *args[] = {&x, &y};
  int32_t flags[] = {JIX_BML_ARG_INPUT, JIX_BML_ARG_INPUT};
  ASSERT_EQ(JIX_BML_CallMethod(cookie_, "proc", 2, args, flags, nullptr), 0) << JIX_BML_GetLastError(nullptr);
  JIX_VARIABLE *result = nullptr;
  ASSERT_EQ(JIX_BML_CallMethod(cookie_, "answer", 0, nullptr, nullptr, &result), 0) << JIX_BML_GetLastError(nullptr);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->type, JIX_TYP_LONG);
  EXPECT_EQ(result->value.l, 42);
  // The count of 1 hands over only x from the two prepared arguments, so the result is 2 * 4 = 8
  // and y plays no part.
  ASSERT_EQ(JIX_BML_CallMethod(cookie_, "twice", 1, args, flags, &result), 0) << JIX_BML_GetLastError(nullptr);
  EXPECT_EQ(result->value.l, 8);
  EXPECT_EQ(log(), "init a=3 ping proc 4 5 answer twice");

  // Only the sign is checked for an error raised by the session, while a bad cookie must give
  // exactly -1 and a fixed text.
  EXPECT_EQ(JIX_BML_CallMethod(cookie_, "no_such_method", 0, nullptr, nullptr, nullptr) < 0, true);
  EXPECT_EQ(JIX_BML_CallMethod(0, "ping", 0, nullptr, nullptr, nullptr), -1);
  EXPECT_STREQ(JIX_BML_GetLastError(nullptr), "Arguments are invalid for this call.");

  // A second wrapper attaches a variable to the same object.
  const int32_t other = JIX_BML_RegisterWrapper("bmlrec", 0, nullptr);
  ASSERT_GT(other, 0);
  // The new variable refers to the object that cookie_ created, so the ping sent through it must
  // appear in the log read through cookie_.
  EXPECT_EQ(JIX_BML_AttachObject(other, "BML_ATTACHED", hvid), 0) << JIX_BML_GetLastError(nullptr);
  EXPECT_EQ(JIX_BML_ExecuteString(other, "BML_ATTACHED->ping"), 0);
  EXPECT_EQ(JIX_BML_AttachObject(other, "", hvid), -1);
  EXPECT_STREQ(JIX_BML_GetLastError(nullptr), "Object name is NULL.");
  EXPECT_EQ(JIX_BML_AttachObject(other, "X", 0), -1);
  EXPECT_STREQ(JIX_BML_GetLastError(nullptr), "Hvid is invalid.");
  // A name whose statement would not fit is refused, not cut.
  const std::string long_name(600, 'N');
  EXPECT_EQ(JIX_BML_AttachObject(other, long_name.c_str(), hvid), -1);
  // Asks through one wrapper for the handle of another wrapper's object; it must equal the hvid
  // read from the table above.
  EXPECT_EQ(JIX_BML_ObjRefCookie2Hvid(other, cookie_), static_cast<int32_t>(hvid));
  JIX_BML_ReleaseWrapper(other);
  // Read after the second wrapper is gone, which shows that releasing it did not take the shared
  // object along. The last ping is the one sent through BML_ATTACHED.
  EXPECT_EQ(log(), "init a=3 ping proc 4 5 answer twice ping");

  // Destroying the object clears its variable name and hvid but leaves the wrapper registered, so
  // the cookie can still run the check below.
  EXPECT_EQ(JIX_BML_DestroyObject(cookie_), 0);
  EXPECT_EQ(JIX_BML_GetObjVariableName(cookie_), nullptr);
  EXPECT_EQ(b.Find(cookie_)->hvid, 0u);
  // The two halves differ: the layer's own variable must be undefined, while BML_ATTACHED may
  // still exist but must no longer refer to a living object. The comparison gives a byte, hence
  // value.c.
  EXPECT_EQ(JIX_BML_ExecuteString(cookie_, "BML_OK = n_elements(BML$OBJ$1) eq 0 && ~obj_valid(BML_ATTACHED)"), 0);
  JIX_VARIABLE *ok = JIX_BML_GetJIXVariable(cookie_, "BML_OK");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->value.c, 1) << "the object is gone and its variable deleted";
}

TEST_F(BmlObject, WindowHandleAndExtraKeywords) {
  // The layer numbers the objects' variables from 1 in a process.
  JIX_TEST_IN_OWN_PROCESS();
  JIX_VARIABLE a = long_value(1);
  JIX_VARIABLE *argv[] = {&a};
  int32_t argf[] = {JIX_BML_ARG_INPUT};
  // 4294967295 is -1 as a signed 32-bit value, so it counts as no window and the TAG keyword is
  // left out of the log as well.
  ASSERT_EQ(JIX_BML_CreateObject(cookie_, 1, argv, argf, 0, 4294967295u, "TAG='t'"), 0)
      << JIX_BML_GetLastError(nullptr);
  EXPECT_EQ(log(), "init a=1") << "a handle that is not positive as a signed value is no window";
  ASSERT_EQ(JIX_BML_DestroyObject(cookie_), 0);
  // A positive handle adds the window and the extra keywords ahead of the ordinary argument in the
  // log.
  ASSERT_EQ(JIX_BML_CreateObject(cookie_, 1, argv, argf, 0, 4711, "TAG='t'"), 0) << JIX_BML_GetLastError(nullptr);
  EXPECT_EQ(log(), "init window=4711 tag=t a=1");
  // The number of a destroyed object is not used again: the first was 1, so this one is 2.
  EXPECT_STREQ(JIX_BML_GetObjVariableName(cookie_), "BML$OBJ$2");
  // Registering without a class name succeeds; it is the creation that fails, since there is no
  // class to create.
  const int32_t nameless = JIX_BML_RegisterWrapper(nullptr, 0, nullptr);
  ASSERT_GT(nameless, 0);
  EXPECT_EQ(JIX_BML_CreateObject(nameless, 0, nullptr, nullptr, 0, 0, nullptr), -1);
  EXPECT_STREQ(JIX_BML_GetLastError(nullptr), "Unexpected error occurred.");
  JIX_BML_ReleaseWrapper(nameless);
}

TEST_F(BmlObject, OutputArgumentsWithStrictChecks) {
  create();
  JIX_VARIABLE x = long_value(2);
  JIX_VARIABLE *args[] = {&x};
  // Without the output bit the caller's record would be input only; both bits let the method read
  // the value and then replace it.
  int32_t out[] = {JIX_BML_ARG_INPUT | JIX_BML_ARG_OUTPUT};
  // The caller's own record is rewritten, type included, so x must be read through value.d from
  // here on: 2 came in as a LONG and 2.5 comes back.
  ASSERT_EQ(JIX_BML_CallMethod(cookie_, "todouble", 1, args, out, nullptr), 0) << JIX_BML_GetLastError(nullptr);
  EXPECT_EQ(x.type, JIX_TYP_DOUBLE) << "LONG to DOUBLE passes";
  EXPECT_EQ(x.value.d, 2.5);

  JIX_VARIABLE y = long_value(2);
  // A fresh LONG is needed because x is a DOUBLE by now. The message counts parameters from 1, so
  // args[0] is named parameter 1.
  args[0] = &y;
  EXPECT_EQ(JIX_BML_CallMethod(cookie_, "tostring", 1, args, out, nullptr), -1);
  EXPECT_STREQ(JIX_BML_GetLastError(nullptr),
               "Parameter 1 on method tostring() changed type from 'long' to 'string'.");
  EXPECT_EQ(y.type, JIX_TYP_LONG) << "nothing copied back";

  // A string output comes back pointing into the session's value.
  JIX_VARIABLE s{};
  s.type = JIX_TYP_STRING;
  s.flags = JIX_VAR_DYNAMIC;
  s.value.str.slen = 2;
  // Three bytes for a length of 2: slen leaves out the terminator, which the memcpy brings along.
  s.value.str.s = static_cast<char *>(JIX_BML_AllocateMemory(cookie_, 3));
  std::memcpy(s.value.str.s, "hi", 3);
  args[0] = &s;
  // The transaction stays open until the returned text has been read, because that text belongs to
  // the session and not to the client.
  ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
  ASSERT_EQ(JIX_BML_CallMethod(cookie_, "appendto", 1, args, out, nullptr), 0) << JIX_BML_GetLastError(nullptr);
  EXPECT_EQ(text(&s), "hi!");
  // The cleared flag tells the client that the text is not its own to release.
  EXPECT_EQ(s.flags & JIX_VAR_DYNAMIC, 0);
  EXPECT_EQ(JIX_BML_EndTransaction(cookie_), 0);
}

// A string array goes in as texts of the session's own and comes back, grown,
// as fresh texts of the client's; empty and missing texts become empty ones.
TEST_F(BmlObject, StringArrayArgumentBothWays) {
  create();
  ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
  auto *texts = static_cast<JIX_STRING *>(JIX_BML_AllocateMemory(cookie_, 3 * sizeof(JIX_STRING)));
  ASSERT_NE(texts, nullptr);
  texts[0].slen = 2;
  texts[0].s = static_cast<char *>(JIX_BML_AllocateMemory(cookie_, 3));
  std::memcpy(texts[0].s, "ab", 3);
  texts[1].slen = 0;  // and texts[2] is empty, without text either
  texts[2].slen = 0;
  JIX_ARRAY arr{};
  // Lengths are in bytes of the JIX_STRING descriptors, not of the characters they point to.
  arr.elt_len = sizeof(JIX_STRING);
  arr.arr_len = 3 * sizeof(JIX_STRING);
  arr.n_elts = 3;
  arr.n_dim = 1;
  arr.dim[0] = 3;
  // Unused dimensions are set to 1, not 0.
  for (int k = 1; k < JIX_MAX_ARRAY_DIM; ++k) arr.dim[k] = 1;
  arr.data = reinterpret_cast<UCHAR *>(texts);
  JIX_VARIABLE v{};
  v.type = JIX_TYP_STRING;
  v.flags = JIX_VAR_ARRAY;
  v.value.arr = &arr;
  JIX_VARIABLE *args[] = {&v};
  int32_t out[] = {JIX_BML_ARG_INPUT | JIX_BML_ARG_OUTPUT};
  ASSERT_EQ(JIX_BML_CallMethod(cookie_, "extend", 1, args, out, nullptr), 0) << JIX_BML_GetLastError(nullptr);
  // The log holds the count and then the texts joined by bars: "ab" and two empty texts give
  // "ab||".
  EXPECT_NE(log().find(" extend 3 ab||"), std::string::npos) << log();
  // The client's array descriptor is kept and updated in place, but its data may be replaced. So
  // the result is read through arr.data again and not through texts, which was made for three
  // elements.
  ASSERT_EQ(v.value.arr, &arr);
  EXPECT_EQ(v.type, JIX_TYP_STRING);
  ASSERT_EQ(arr.n_elts, 4);
  const auto *back = reinterpret_cast<const JIX_STRING *>(arr.data);
  const char *expected[] = {"ab", "", "", "xyz"};
  for (int k = 0; k < 4; ++k) {
    // Even an empty text must come back with a real pointer, and the byte at index slen must be
    // the terminator.
    ASSERT_NE(back[k].s, nullptr) << k;
    EXPECT_EQ(std::string(back[k].s, static_cast<size_t>(back[k].slen)), expected[k]) << k;
    EXPECT_EQ(back[k].s[back[k].slen], 0) << k;
  }
  EXPECT_EQ(JIX_BML_EndTransaction(cookie_), 0);
}

TEST_F(BmlObject, Properties) {
  create();
  JIX_VARIABLE v = long_value(77);
  // Two valid entries, so that the later call with a count of 2 can be refused for its count
  // alone.
  JIX_VARIABLE *values[] = {&v, &v};
  int32_t flags[] = {JIX_BML_ARG_INPUT, JIX_BML_ARG_INPUT};
  ASSERT_EQ(JIX_BML_SetProperty(cookie_, "VALUE", 1, values, flags), 0) << JIX_BML_GetLastError(nullptr);
  JIX_VARIABLE *back = JIX_BML_GetProperty(cookie_, "VALUE");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->value.l, 77);
  EXPECT_EQ(JIX_BML_SetProperty(cookie_, "VALUE", 2, values, flags), -1);
  EXPECT_STREQ(JIX_BML_GetLastError(nullptr), "Arguments are invalid for this call.");
  JIX_VARIABLE st{};
  st.type = JIX_TYP_STRUCT;
  // The type is checked before the value is used: the record has no structure behind it, and the
  // refusal names the type.
  values[0] = &st;
  int32_t code = 0;
  EXPECT_EQ(JIX_BML_SetProperty(cookie_, "VALUE", 1, values, flags), -1);
  EXPECT_STREQ(JIX_BML_GetLastError(&code), "Unsupported parameter type: JIX_TYP_STRUCT");
  EXPECT_EQ(code, -1);
  EXPECT_EQ(JIX_BML_GetProperty(cookie_, "NO_SUCH_PROPERTY"), nullptr);
  EXPECT_STREQ(JIX_BML_GetLastError(nullptr), "Property does not exist or failure in retrieving property value.");
}

// A property's record cleared by the client, as the contract asks: the
// transaction still deletes the property's variable with its text at its end,
// and the next read gives the property again.
TEST_F(BmlObject, APropertyRecordClearedByTheClient) {
  create();
  ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0) << JIX_BML_GetLastError(nullptr);
  JIX_VARIABLE *v = JIX_BML_GetProperty(cookie_, "LOG");
  ASSERT_NE(v, nullptr) << JIX_BML_GetLastError(nullptr);
  EXPECT_EQ(text(v), "init a=3");
  JIX_BML_ReleaseMemory(cookie_, v->value.str.s);
  // Zeroed after its text is released, so no pointer to released memory is left in the record when
  // the transaction ends.
  std::memset(static_cast<void *>(v), 0, sizeof *v);
  EXPECT_EQ(JIX_BML_EndTransaction(cookie_), 0);
  EXPECT_EQ(log(), "init a=3");
}

TEST_F(BmlObject, WindowEventsBecomeMethodCalls) {
  create();
  struct Case {
    int32_t kind;
    const char *logged;  // appended to the log, or null when nothing runs
  };
  // Every kind gets the same eight numbers and picks those it needs: resize logs p[0] and p[1] as
  // 64x48. Kinds 11 and 0 have no method, yet the call must still return 0.
  const Case cases[] = {
      {1, " down 3,3,12,12,2"}, {2, " up 7"},         {3, " motion"}, {4, " key 1,13,12"},
      {5, " expose"},           {6, " resize 64x48"}, {7, " enter"},  {8, " exit"},
      {9, " scroll"},           {10, " wheel"},       {11, nullptr},  {0, nullptr},
  };
  std::string expected = log();
  for (const Case &c : cases) {
    JIX_BML_EVENT e{};
    e.kind = c.kind;
    const int32_t p[8] = {64, 48, 7, 4, 5, 6, 7, 8};
    std::memcpy(e.p, p, sizeof p);
    ASSERT_EQ(JIX_BML_OnEvent(cookie_, &e), 0) << c.kind << ": " << JIX_BML_GetLastError(nullptr);
    if (c.logged) expected += c.logged;
    // Comparing the whole history after each event shows that it ran exactly one method, or none,
    // and only once.
    EXPECT_EQ(log(), expected) << "kind " << c.kind;
  }
  // Kind 7 entered the window and kind 8 left it; the kinds after that must not mark the pointer
  // as inside again.
  EXPECT_EQ(bml::CJixBmlInstance().Find(cookie_)->pointer_inside, 0);
}

}  // namespace
