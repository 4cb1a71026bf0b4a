// Out-of-process sessions against the real jix_opserver, libjix_viz.so and
// libjix_gmem.so: sharing one server per session name, output delivery,
// values through shared memory, and a server that ends or dies.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bml_viz_client.hpp"
#include "bml_viz_processes.hpp"
#include "gmem_values.hpp"
#include "bml.hpp"
#include "jix_bml.h"

namespace {

// Options for starting a session: each field set here has its own bit in flags, so a test that
// sets a further field adds that field's bit too, as the SERVER_DIR case does. The client library
// is looked for in the test binaries' directory.
JIX_BML_OPTIONS viz_options() {
  JIX_BML_OPTIONS o{};
  o.flags = JIX_BML_OPT_CONTROL | JIX_BML_OPT_CLIENT_DIR;
  o.control = 1;
  o.client_dir = JIX_TEST_BIN_DIR;
  return o;
}

// The text is copied into a string here, so a later call that changes the last error does not
// alter what a test compares. The null argument means that the numeric code is not asked for.
std::string last_error() { return JIX_BML_GetLastError(nullptr); }

// Output of every session, with the cookie it reached.
struct Output {
  // Guards text and cookies. A test that held it while running a statement that prints would keep
  // on_output from finishing its delivery.
  std::mutex lock;
  std::condition_variable changed;
  std::string text;
  // One entry per delivery, not per line: a delivery may carry many lines of text.
  std::vector<int32_t> cookies;
  void clear() {
    std::lock_guard<std::mutex> g(lock);
    text.clear();
    cookies.clear();
  }
  // Returns a copy made under the lock, so the caller can search it while further output arrives.
  std::string get() {
    std::lock_guard<std::mutex> g(lock);
    return text;
  }
};
Output g_output;
// Appends the text and its cookie under one lock, so a reader never sees one without the other.
// The lock is let go before notify_all, so a woken waiter can take it at once.
void on_output(int32_t cookie, const char *text) {
  {
    std::lock_guard<std::mutex> g(g_output.lock);
    g_output.text += text;
    g_output.cookies.push_back(cookie);
  }
  g_output.changed.notify_all();
}

class Viz : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's own name makes the session name differ from test to test. Wrappers of one name
    // share a server, so a fixed name could let one test meet another's variables.
    name_ = std::string("viz_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // g_output outlives the single test, so what the previous test printed has to go before the
    // callback is registered again.
    g_output.clear();
    JIX_BML_RegisterOutputCallback(&on_output);
  }
  void TearDown() override {
    // Releasing comes first: a server lives until its last wrapper is released, so the two checks
    // below hold only after this loop.
    for (int32_t c : cookies_) JIX_BML_ReleaseWrapper(c);
    JIX_BML_UnregisterOutputCallback(&on_output);
    EXPECT_TRUE(server_children().empty()) << "a server was left behind";
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list when all is well.
    EXPECT_TRUE(own_segments().empty()) << "a segment was left behind: " << own_segments().front();
  }
  // Creates a wrapper and notes its cookie for TearDown. A function that returns a value cannot
  // use ASSERT, so a failed start is reported here and the cookie is still returned: callers check
  // that it is above 0 before they use it.
  int32_t start(const std::string &session) {
    JIX_BML_OPTIONS o = viz_options();
    const int32_t c = JIX_BML_CreateJIXProcess(session.c_str(), &o);
    EXPECT_GT(c, 0) << last_error();
    if (c > 0) cookies_.push_back(c);
    return c;
  }
  // Takes the cookie out of the list as well, so TearDown does not release the same wrapper a
  // second time.
  void release(int32_t cookie) {
    JIX_BML_ReleaseWrapper(cookie);
    std::erase(cookies_, cookie);
  }
  std::string name_;
  std::vector<int32_t> cookies_;
};

TEST_F(Viz, StatementsRunInTheServerAndTheirErrorsComeBack) {
  const int32_t c = start(name_);
  ASSERT_GT(c, 0);
  EXPECT_EQ(server_children().size(), 1u);
  ASSERT_EQ(JIX_BML_BeginTransaction(c), 0);
  // The server evaluates the + before it prints, so the joined text shows that the statement was
  // run and not merely echoed.
  ASSERT_EQ(JIX_BML_ExecuteString(c, "print, 'hello from ' + 'the server'"), 0) << last_error();
  EXPECT_EQ(g_output.get(), "hello from the server\r\n");
  EXPECT_NE(JIX_BML_ExecuteString(c, "print, undefined_function_xyz(1)"), 0);
  // The server's message has the name in upper case although the statement wrote it in lower case,
  // hence the spelling searched for.
  EXPECT_NE(last_error().find("UNDEFINED_FUNCTION_XYZ"), std::string::npos) << last_error();
  ASSERT_EQ(JIX_BML_ExecuteString(c, "print, 2"), 0) << "the error state was cleared: " << last_error();
  JIX_BML_EndTransaction(c);
}

TEST_F(Viz, WrappersOfOneNameShareOneServerUntilTheLastIsReleased) {
  const int32_t a = start(name_);
  const int32_t b = start(name_);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  const auto shared = server_children();
  ASSERT_EQ(shared.size(), 1u);
  const int32_t other = start(name_ + "_other");
  ASSERT_GT(other, 0);
  EXPECT_EQ(server_children().size(), 2u) << "another name, another server";
  ASSERT_EQ(JIX_BML_ExecuteString(a, "shared_value = 17"), 0) << last_error();
  release(a);
  // Two servers are still expected: the one that b shares with the released a, and the one under
  // the other name.
  ASSERT_EQ(server_children().size(), 2u) << "b still holds the first server";
  JIX_VARIABLE *v = JIX_BML_GetJIXVariable(b, "shared_value");
  ASSERT_NE(v, nullptr) << last_error();
  // A literal without a suffix is a 16-bit integer in the server, so it is read from value.i; a
  // literal such as 42L is read from value.l.
  EXPECT_EQ(v->value.i, 17) << "b sees what a left in their server";
  release(b);
  const auto left = server_children();
  ASSERT_EQ(left.size(), 1u);
  // The count alone would also be 1 if the wrong server had ended. Comparing with the id noted at
  // the start shows that it is the other name's server that remains.
  EXPECT_NE(left[0], shared[0]) << "the shared server has ended and been reaped";
  release(other);
}

TEST_F(Viz, OutputArrivesInOrderBeforeTheStatementReturnsAndOnlyForTheHolder) {
  const int32_t c = start(name_);
  ASSERT_GT(c, 0);
  ASSERT_EQ(JIX_BML_ExecuteString(c, "print, 'nobody holds the session'"), 0) << last_error();
  // The empty buffer also matters for the walk below, which expects the first line it finds to be
  // "1".
  EXPECT_EQ(g_output.get(), "") << "output while nobody holds the session reaches no callback";
  ASSERT_EQ(JIX_BML_BeginTransaction(c), 0);
  // The L suffix makes the counter a long, as 100000 is beyond a 16-bit integer. The loop prints
  // 488,895 digits and 100,000 two-byte line ends, 688,895 bytes in all, so the output has to be
  // read while the statement is still running.
  ASSERT_EQ(JIX_BML_ExecuteString(c, "for i = 1L, 100000L do print, strtrim(i, 2)"), 0) << last_error();
  // Taken straight after the statement returned, with no wait: a line delivered later would be
  // absent from this copy and fail the count.
  const std::string out = g_output.get();
  JIX_BML_EndTransaction(c);
  size_t pos = 0;
  long expected = 1;
  // Cuts the text at each line end and compares it with a running number. For "1\r\n2\r\n" the
  // first line end is at 1, the line is "1", and pos moves to 3, where "2" begins. After the loop
  // expected is one past the last number seen, hence the -1 below.
  while (pos < out.size()) {
    const size_t end = out.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos) << "the last line is complete";
    ASSERT_EQ(out.substr(pos, end - pos), std::to_string(expected)) << "line " << expected;
    ++expected;
    pos = end + 2;
  }
  EXPECT_EQ(expected - 1, 100000) << "every line arrived before the statement returned";
  std::lock_guard<std::mutex> g(g_output.lock);
  for (int32_t cookie : g_output.cookies) ASSERT_EQ(cookie, c);
}

// Builds a scalar by copying n bytes to the start of the value union, where each of its members
// begins. n must not exceed the size of the union; the bytes not copied over and the flags stay
// zero.
JIX_VARIABLE scalar_of(int type, const void *bytes, size_t n) {
  JIX_VARIABLE v{};
  v.type = static_cast<UCHAR>(type);
  std::memcpy(&v.value, bytes, n);
  return v;
}

TEST_F(Viz, ScalarsOfEveryTypeAndArraysRoundTrip) {
  const int32_t c = start(name_);
  ASSERT_GT(c, 0);
  ASSERT_EQ(JIX_BML_BeginTransaction(c), 0);
  // Several of these values show a wrong width or sign: 200 read as a signed byte is -56, 65535 as
  // a signed 16-bit integer is -1, and 4000000000 as a signed 32-bit integer is -294967296.
  const uint8_t b = 200;
  const int16_t i = -30000;
  const int32_t l = -2000000000;
  const float f = -1.5e-30f;
  const double d = 6.02214076e23;
  const JIX_COMPLEX cx{1.25f, -2.5f};
  const JIX_DCOMPLEX dcx{-1e300, 1e-300};
  const uint16_t ui = 65535;
  const uint32_t ul = 4000000000u;
  const int64_t l64 = -9000000000000000000LL;
  const uint64_t ul64 = 18000000000000000000ULL;
  // bytes points at the constants above, which live until the end of the test; n is the size of
  // the type and so the number of bytes that count in the union.
  struct Case {
    int type;
    const void *bytes;
    size_t n;
  } cases[] = {
      {JIX_TYP_BYTE, &b, sizeof b},         {JIX_TYP_INT, &i, sizeof i},           {JIX_TYP_LONG, &l, sizeof l},
      {JIX_TYP_FLOAT, &f, sizeof f},        {JIX_TYP_DOUBLE, &d, sizeof d},        {JIX_TYP_COMPLEX, &cx, sizeof cx},
      {JIX_TYP_DCOMPLEX, &dcx, sizeof dcx}, {JIX_TYP_UINT, &ui, sizeof ui},        {JIX_TYP_ULONG, &ul, sizeof ul},
      {JIX_TYP_LONG64, &l64, sizeof l64},   {JIX_TYP_ULONG64, &ul64, sizeof ul64},
  };
  for (const Case &k : cases) {
    JIX_VARIABLE v = scalar_of(k.type, k.bytes, k.n);
    // The same name takes a new type on each turn, so a value left from the turn before would show
    // up in the type check.
    ASSERT_EQ(JIX_BML_SetJIXVariable(c, "rt_value", &v), 0) << "type " << k.type << ": " << last_error();
    JIX_VARIABLE *r = JIX_BML_GetJIXVariable(c, "rt_value");
    ASSERT_NE(r, nullptr) << "type " << k.type << ": " << last_error();
    EXPECT_EQ(r->type, k.type);
    // Only the first n bytes are compared, since the rest of the union does not belong to this
    // type. Comparing bytes and not numbers means that no rounding is let through.
    EXPECT_EQ(std::memcmp(&r->value, k.bytes, k.n), 0) << "type " << k.type << " bit-exact";
  }
  // Both kinds of quote mark are in the text, so it would not survive being pasted unquoted into a
  // statement.
  auto text = gmemtest::text("it's a \"quoted\" text");
  ASSERT_EQ(JIX_BML_SetJIXVariable(c, "rt_text", &text->v), 0) << last_error();
  JIX_VARIABLE *r = JIX_BML_GetJIXVariable(c, "rt_text");
  ASSERT_NE(r, nullptr) << last_error();
  ASSERT_EQ(r->type, JIX_TYP_STRING);
  EXPECT_EQ(std::string(r->value.str.s, static_cast<size_t>(r->value.str.slen)), "it's a \"quoted\" text");
  auto arr = gmemtest::array<int32_t>(JIX_TYP_LONG, {3, 2}, {1, -2, 3, -4, 5, -6});
  ASSERT_EQ(JIX_BML_SetJIXVariable(c, "rt_array", &arr->v), 0) << last_error();
  // The first dimension runs fastest, so 1, -2, 3 are multiplied by 1 and -4, 5, -6 by 10: 2 +
  // (-50) = -48. Elements in another order or a lost dimension would give a different total or an
  // error.
  ASSERT_EQ(JIX_BML_ExecuteString(c, "rt_check = total(rt_array * [[1,1,1],[10,10,10]])"), 0) << last_error();
  r = JIX_BML_GetJIXVariable(c, "rt_check");
  ASSERT_NE(r, nullptr) << last_error();
  EXPECT_EQ(r->type, JIX_TYP_FLOAT);
  EXPECT_EQ(r->value.f, 2.0f - 50.0f);
  r = JIX_BML_GetJIXVariable(c, "rt_array");
  ASSERT_NE(r, nullptr) << last_error();
  ASSERT_TRUE(r->flags & JIX_VAR_ARRAY);
  EXPECT_EQ(r->value.arr->n_dim, 2);
  EXPECT_EQ(r->value.arr->dim[1], 2);
  EXPECT_EQ(std::memcmp(r->value.arr->data, arr->data.data(), arr->data.size()), 0);
  // The empty element in the middle must keep its place: it shows as the two bars side by side in
  // "one||three".
  auto texts = gmemtest::strings({"one", "", "three"});
  ASSERT_EQ(JIX_BML_SetJIXVariable(c, "rt_texts", &texts->v), 0) << last_error();
  ASSERT_EQ(JIX_BML_ExecuteString(c, "rt_joined = strjoin(rt_texts, '|')"), 0) << last_error();
  r = JIX_BML_GetJIXVariable(c, "rt_joined");
  ASSERT_NE(r, nullptr) << last_error();
  EXPECT_EQ(std::string(r->value.str.s, static_cast<size_t>(r->value.str.slen)), "one||three");
  JIX_BML_EndTransaction(c);
}

TEST_F(Viz, LargeValuesGrowTheSegmentOrGetOneOfTheirOwn) {
  const int32_t c = start(name_);
  ASSERT_GT(c, 0);
  ASSERT_EQ(own_segments().size(), 1u) << "the session's own segment";
  const std::string own = own_segments()[0];
  ASSERT_EQ(JIX_BML_BeginTransaction(c), 0);
  // 540,000 doubles are 4,320,000 bytes: the session's segment grows.
  ASSERT_EQ(JIX_BML_ExecuteString(c, "below = dindgen(540000)"), 0) << last_error();
  JIX_VARIABLE *r = JIX_BML_GetJIXVariable(c, "below");
  ASSERT_NE(r, nullptr) << last_error();
  ASSERT_EQ(r->value.arr->n_elts, 540000);
  // The last element is checked because it is the one missing if the segment had been too small
  // for the array.
  EXPECT_EQ(reinterpret_cast<double *>(r->value.arr->data)[539999], 539999.0);
  auto segments = own_segments();
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_NE(segments[0], own) << "mapped again with the new size under a new name";
  // 541,000 doubles are 4,328,000 bytes: they come through a temporary
  // segment, which goes once they are copied out of it (a value held costs
  // its size, not that and the segment); the copy stays until the
  // transaction ends.
  ASSERT_EQ(JIX_BML_ExecuteString(c, "above = dindgen(541000)"), 0) << last_error();
  r = JIX_BML_GetJIXVariable(c, "above");
  ASSERT_NE(r, nullptr) << last_error();
  ASSERT_EQ(r->value.arr->n_elts, 541000);
  EXPECT_EQ(own_segments().size(), 1u) << "the temporary went with the read";
  // The variable is overwritten in the server while the client still holds r, so the next check
  // reads the client's own copy. It has to come before EndTransaction, which ends the life of that
  // copy.
  ASSERT_EQ(JIX_BML_ExecuteString(c, "above = 0"), 0) << last_error();
  EXPECT_EQ(reinterpret_cast<double *>(r->value.arr->data)[540999], 540999.0) << "the value held stays";
  JIX_BML_EndTransaction(c);
  EXPECT_EQ(own_segments().size(), 1u);
  // Setting a value above the threshold leaves nothing behind.
  ASSERT_EQ(JIX_BML_BeginTransaction(c), 0);
  std::vector<double> data(541000);
  for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<double>(k) * 0.5;
  auto big = gmemtest::array<double>(JIX_TYP_DOUBLE, {541000}, data);
  ASSERT_EQ(JIX_BML_SetJIXVariable(c, "big_set", &big->v), 0) << last_error();
  EXPECT_EQ(own_segments().size(), 1u);
  // Element 540999 was filled with 540999 * 0.5 = 270499.5, so the server itself confirms both the
  // length and the last value.
  ASSERT_EQ(JIX_BML_ExecuteString(c, "big_ok = n_elements(big_set) eq 541000 and big_set[540999] eq 270499.5d"), 0)
      << last_error();
  r = JIX_BML_GetJIXVariable(c, "big_ok");
  ASSERT_NE(r, nullptr) << last_error();
  EXPECT_EQ(r->value.c, 1);
  // Also when its segment cannot be made: a descriptor claiming 2^58
  // doubles (the write refuses it by its size before touching the data).
  auto huge = gmemtest::array<double>(JIX_TYP_DOUBLE, {1}, {1.0});
  // n_elts and dim[0] are set together so that the descriptor agrees with itself. Its length is
  // 2^58 * 8 = 2^61 bytes, which still fits a signed 64-bit integer. Behind it is a single double,
  // so a write that began to copy would run far past the data.
  huge->a.n_elts = huge->a.dim[0] = JIX_MEMINT{1} << 58;
  huge->a.arr_len = huge->a.n_elts * 8;
  EXPECT_NE(JIX_BML_SetJIXVariable(c, "huge_set", &huge->v), 0);
  EXPECT_EQ(own_segments().size(), 1u) << "no temporary segment is left";
  JIX_BML_EndTransaction(c);
}

TEST_F(Viz, RefusedValuesSayWhy) {
  const int32_t c = start(name_);
  ASSERT_GT(c, 0);
  ASSERT_EQ(JIX_BML_BeginTransaction(c), 0);
  EXPECT_EQ(JIX_BML_GetJIXVariable(c, "never_defined_xyz"), nullptr);
  EXPECT_EQ(last_error(), "Undefined variable: 'never_defined_xyz'");
  // The server can hold a structure, so the statement succeeds; it is the read that is refused,
  // with a null pointer and the type named in the error.
  ASSERT_EQ(JIX_BML_ExecuteString(c, "a_struct = {a: 1, b: 'two'}"), 0) << last_error();
  EXPECT_EQ(JIX_BML_GetJIXVariable(c, "a_struct"), nullptr);
  EXPECT_EQ(last_error(), "Unsupported data type: JIX_TYP_STRUCT");
  JIX_BML_EndTransaction(c);
}

TEST_F(Viz, AValueReadStaysIntactThroughLaterReads) {
  JIX_BML_OPTIONS o = viz_options();
  o.control = 2;  // values are read as copies of the segment's view
  o.flags |= JIX_BML_OPT_SERVER_DIR;
  o.server_dir = JIX_TEST_BIN_DIR;
  const int32_t c = JIX_BML_CreateJIXProcess(name_.c_str(), &o);
  ASSERT_GT(c, 0) << last_error();
  // This wrapper is not made through start(), which takes no options, so its cookie is added by
  // hand for TearDown to release.
  cookies_.push_back(c);
  ASSERT_EQ(JIX_BML_BeginTransaction(c), 0);
  ASSERT_EQ(JIX_BML_ExecuteString(c, "first = 'the first value' & second = [1.5d, 2.5d]"), 0) << last_error();
  JIX_VARIABLE *a = JIX_BML_GetJIXVariable(c, "first");
  ASSERT_NE(a, nullptr) << last_error();
  // The second read could reuse the storage of the first, and the statement after it changes the
  // source variable. Both values are looked at only after these two steps.
  JIX_VARIABLE *b = JIX_BML_GetJIXVariable(c, "second");
  ASSERT_NE(b, nullptr) << last_error();
  ASSERT_EQ(JIX_BML_ExecuteString(c, "first = 'changed in the server'"), 0);
  ASSERT_EQ(a->type, JIX_TYP_STRING);
  EXPECT_EQ(std::string(a->value.str.s, static_cast<size_t>(a->value.str.slen)), "the first value");
  EXPECT_EQ(reinterpret_cast<double *>(b->value.arr->data)[1], 2.5);
  JIX_BML_EndTransaction(c);
}

// The IMS callbacks with the session-ended flag, by cookie.
struct ImsLog {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int32_t> cookies;
};
ImsLog g_ims;
// Only the cookie is kept. The test waits on changed for the callbacks, so it does not depend on
// which thread calls them or when.
void on_ims(int32_t cookie, int32_t, int32_t, JIX_VARIABLE **) {
  {
    std::lock_guard<std::mutex> g(g_ims.lock);
    g_ims.cookies.push_back(cookie);
  }
  g_ims.changed.notify_all();
}

TEST_F(Viz, ExitInTheServerEndsEveryWrapperOfItsNameAndANewWrapperGetsANewServer) {
  const int32_t a = start(name_);
  const int32_t b = start(name_);
  const int32_t other = start(name_ + "_other");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  ASSERT_GT(other, 0);
  // The other name's wrapper is registered too, so a callback that reached it could be seen in the
  // log.
  for (int32_t c : {a, b, other}) JIX_BML_RegisterIMSCallback(c, &on_ims, JIX_BML_IMS_SESSION_ENDED);
  const auto before = server_children();
  int32_t code = 0;
  EXPECT_EQ(JIX_BML_ExecuteString(a, "exit"), -4001);
  std::string upper = name_;
  // toupper is defined only for EOF and values that fit an unsigned char, so a plain char, which
  // may be negative, is converted first.
  for (char &ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(std::string(JIX_BML_GetLastError(&code)), "VIZ server process '" + upper + "' has aborted.")
      << "the layer keeps session names in upper case";
  EXPECT_EQ(code, -4001);
  {
    std::unique_lock<std::mutex> g(g_ims.lock);
    // The callbacks need not have come by the time ExecuteString returns, hence the wait for two
    // entries.
    g_ims.changed.wait(g, [] { return g_ims.cookies.size() >= 2; });
    std::vector<int32_t> got = g_ims.cookies;
    // The callbacks may come in either order, so the cookies are sorted. The expected list is
    // written a, b, which relies on the wrapper started first having the lower cookie.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, std::vector<int32_t>({a, b})) << "every wrapper of that name, and no other";
  }
  // b did not issue the exit, so it gets the plain -1 of a session that is gone, not the -4001
  // that the issuer got.
  EXPECT_EQ(JIX_BML_ExecuteString(b, "print, 1"), -1);
  EXPECT_EQ(last_error(), "VIZ server is gone.  Cannot execute command.");
  EXPECT_EQ(server_children().size(), 1u) << "the ended server is reaped";
  // a and b have not been released at this point: their wrappers must not keep the name tied to
  // the ended server.
  const int32_t again = start(name_);
  ASSERT_GT(again, 0);
  EXPECT_EQ(JIX_BML_ExecuteString(again, "x = 1"), 0) << last_error();
  EXPECT_EQ(server_children().size(), 2u) << "a new server for the name";
  EXPECT_EQ(JIX_BML_ExecuteString(other, "x = 1"), 0) << "the other name's server goes on";
}

// Starts an endless statement on a thread once the session is held, and
// waits until its first output has arrived: the statement runs.
struct Spinner {
  // Starts at 1, which neither test expects, so a result that was never stored is not taken for
  // the right one. It is atomic because the thread writes it.
  std::atomic<int32_t> result{1};
  // Must be joined before the Spinner goes out of scope: destroying a joinable std::thread ends
  // the process, and the thread writes through this. For that reason nothing between start and
  // join should leave the test early, as a failing ASSERT would.
  std::thread thread;
  // The caller must hold the session by BeginTransaction: output reaches no callback otherwise,
  // and the wait below would not end.
  void start(int32_t cookie) {
    thread = std::thread(
        [this, cookie] { result = JIX_BML_ExecuteString(cookie, "print, 'spinning' & while 1 do spin_x = 1"); });
    std::unique_lock<std::mutex> g(g_output.lock);
    g_output.changed.wait(g, [] { return g_output.text.find("spinning") != std::string::npos; });
  }
};

TEST_F(Viz, AbortInterruptsARunningStatement) {
  const int32_t c = start(name_);
  ASSERT_GT(c, 0);
  ASSERT_EQ(JIX_BML_BeginTransaction(c), 0);
  Spinner s;
  s.start(c);
  // Called from the test's thread while the other is still inside ExecuteString on the same
  // cookie. The statement never ends by itself, so the join returns only if the abort took effect.
  EXPECT_EQ(JIX_BML_Abort(c), 0);
  s.thread.join();
  EXPECT_EQ(s.result.load(), -2002);
  // The statement failed on the Spinner's thread and its text is read on this one, so the last
  // error must not be kept per thread.
  EXPECT_EQ(last_error(), "Command aborted.");
  EXPECT_EQ(JIX_BML_ExecuteString(c, "after_abort = 1"), 0) << "the session goes on: " << last_error();
  JIX_BML_EndTransaction(c);
}

TEST_F(Viz, AKilledServerWakesTheIssuerAndTheSessionIsGone) {
  const int32_t c = start(name_);
  ASSERT_GT(c, 0);
  ASSERT_EQ(JIX_BML_BeginTransaction(c), 0);
  // The process id is needed for the signal; the check for exactly one child makes sure that it is
  // this session's server.
  const auto servers = server_children();
  ASSERT_EQ(servers.size(), 1u);
  Spinner s;
  s.start(c);
  ::kill(servers[0], SIGKILL);
  s.thread.join();
  EXPECT_EQ(s.result.load(), JIX_VIZ_ERR_EOF - 3000) << "VIZ error n as n - 3000";
  EXPECT_EQ(last_error(), "EOF on control pipe");
  // The statement that was running reported the broken pipe; a later one gets the answer for a
  // session that is gone.
  EXPECT_EQ(JIX_BML_ExecuteString(c, "print, 1"), -1);
  EXPECT_EQ(last_error(), "VIZ server is gone.  Cannot execute command.");
  JIX_BML_EndTransaction(c);
}

TEST_F(Viz, ASessionResetMapsTheSegmentAgainBeforeTheCommandReturns) {
  const int32_t c = start(name_);
  ASSERT_GT(c, 0);
  ASSERT_EQ(JIX_BML_BeginTransaction(c), 0);
  // at() throws when there is no segment, which fails the test where an index would read past the
  // end.
  const std::string before = own_segments().at(0);
  // Goes beneath the C interface to the session's access object, whose ExecuteString also hands
  // back a time stamp. The pointer is borrowed: the session record still owns the object, so it is
  // good only while the wrapper lives.
  auto *access = dynamic_cast<bml::CJixVizClient *>(bml::CJixBmlInstance().Find(c)->access.get());
  ASSERT_NE(access, nullptr);
  // A server without a command line records no time stamps: the command's
  // is empty, as its own response 4 said, whatever the remapping ran.
  const char *stamp = nullptr;
  ASSERT_EQ(access->ExecuteString(".full_reset_session", 1, &stamp), 0) << access->ErrorText();
  ASSERT_EQ(stamp, access->TimeStamp());
  EXPECT_STREQ(stamp, "");
  // Read with no wait after the command: the old segment must be gone and the new one mapped by
  // the time the command returns.
  const auto after = own_segments();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_NE(after[0], before);
  ASSERT_EQ(JIX_BML_ExecuteString(c, "after_reset = 42L"), 0) << last_error();
  JIX_VARIABLE *r = JIX_BML_GetJIXVariable(c, "after_reset");
  ASSERT_NE(r, nullptr) << "values travel through the new segment: " << last_error();
  EXPECT_EQ(r->value.l, 42);
  JIX_BML_EndTransaction(c);
}

TEST_F(Viz, StatementsThatDoNotFitAreRefusedNotCut) {
  const int32_t c = start(name_);
  ASSERT_GT(c, 0);
  ASSERT_EQ(JIX_BML_BeginTransaction(c), 0);
  auto *access = dynamic_cast<bml::CJixVizClient *>(bml::CJixBmlInstance().Find(c)->access.get());
  ASSERT_NE(access, nullptr);
  // Each of the two calls below must fail before anything is sent. Half a statement left in the
  // pipe would spoil the next one, which is why the test ends with a statement that has to
  // succeed.
  const std::string long_name(600, 'q');
  EXPECT_EQ(access->AttachObjectVariable(long_name.c_str(), 3), -1);
  EXPECT_STREQ(access->ErrorText(), "Object name is too long.");
  // A variable expression that does not fit the write statement.
  const std::string long_expression = "x" + std::string(1100, '0');
  EXPECT_EQ(access->GetVariable(long_expression.c_str(), 0, 0), nullptr);
  // GetVariable returns only a pointer, so the failure is read from the error state.
  EXPECT_EQ(access->GetErrorState()->code, -1);
  EXPECT_EQ(JIX_BML_ExecuteString(c, "still_fine = 1"), 0) << "nothing half-sent: " << last_error();
  JIX_BML_EndTransaction(c);
}

// Does without the fixture, as no start here succeeds and there is no cookie to release.
TEST(VizStart, ClientLibraryAndSessionNameProblemsAreReported) {
  JIX_BML_OPTIONS o = viz_options();
  o.client_dir = "/nonexistent/viz";
  EXPECT_EQ(JIX_BML_CreateJIXProcess("viz_nolib", &o), -1);
  // rfind with position 0 matches only at the start of the text, so the reason that follows the
  // fixed part may vary.
  EXPECT_EQ(last_error().rfind("LoadLibrary(/nonexistent/viz/libjix_viz.so) failed", 0), 0u) << last_error();
  // The options are set back to good ones, so the long name is the only thing left to refuse.
  o = viz_options();
  const std::string long_name(200, 'n');
  EXPECT_EQ(JIX_BML_CreateJIXProcess(long_name.c_str(), &o), -1);
  EXPECT_EQ(last_error(), "The session name is too long.");
  EXPECT_TRUE(server_children().empty());
}

}  // namespace
