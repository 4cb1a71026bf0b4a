// A failing statement's result and the layer's last error give the code and
// the text of the message the session raised, the same in process and out
// of process: for a statement run directly, inside a transaction, as an
// asynchronous command and right after an aborted call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "jix_bml.h"

namespace {

struct Raised {
  int32_t result, code;
  std::string text;
  bool operator==(const Raised &) const = default;
};

std::ostream &operator<<(std::ostream &o, const Raised &r) {
  return o << "(" << r.result << ", " << r.code << ", '" << r.text << "')";
}

const char *const kStatements[] = {"print, undefvar", "x = = 1", "no_such_procedure_here, 1",
                                   "message, 'raised here'"};

// What each statement gives, in the order: directly, in a transaction, as an
// asynchronous command (its status and code), after an aborted call.
std::vector<Raised> raised_in(const char *session) {
  std::vector<Raised> out;
  const int32_t c = JIX_BML_CreateJIXProcess(session, nullptr);
  EXPECT_GT(c, 0) << JIX_BML_GetLastError(nullptr);
  if (c <= 0) return out;
  auto run = [&](const char *statement) {
    Raised r{JIX_BML_ExecuteString(c, statement), 0, ""};
    r.text = JIX_BML_GetLastError(&r.code);
    out.push_back(r);
  };
  for (const char *s : kStatements) run(s);
  EXPECT_EQ(JIX_BML_BeginTransaction(c), 0);
  for (const char *s : kStatements) run(s);
  EXPECT_EQ(JIX_BML_EndTransaction(c), 0);
  for (const char *s : kStatements) {
    int32_t command = 0, status = 0;
    EXPECT_EQ(JIX_BML_ACM_ExecuteString(c, s, &command), 0);
    for (int i = 0; i < 3000 && (JIX_BML_ACM_GetStatus(c, command, &status) != 0 || status < 2); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Raised r{status, 0, ""};
    const char *text = JIX_BML_ACM_GetLastError(c, command, &r.code);
    r.text = text ? text : "<none>";
    out.push_back(r);
  }
  for (const char *s : kStatements) {
    std::thread watchdog([c] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      JIX_BML_Abort(c);
    });
    EXPECT_EQ(JIX_BML_ExecuteString(c, "for i = 0LL, 3000000000LL do b = i"), -2002);
    watchdog.join();
    run(s);
  }
  EXPECT_EQ(JIX_BML_DestroyJIXProcess(c), 0);
  return out;
}

TEST(ClientErrors, AFailingStatementGivesItsMessagesCodeAndTextInBothKindsOfSession) {
  const std::vector<Raised> inside = raised_in(nullptr);
  const std::string name = "errors" + std::to_string(::getpid());
  const std::vector<Raised> outside = raised_in(name.c_str());
  const Raised direct[] = {{-198, -198, "PRINT: Variable is undefined: UNDEFVAR."},
                           {-60, -60, "Syntax error."},
                           {-94, -94, "Attempt to call undefined procedure/function: 'NO_SUCH_PROCEDURE_HERE'."},
                           {-5, -5, "$MAIN$: raised here"}};
  ASSERT_EQ(inside.size(), 16u);
  ASSERT_EQ(outside.size(), 16u);
  for (size_t i = 0; i < 16; ++i) {
    const size_t k = i % 4;
    Raised want = direct[k];
    if (i / 4 == 2) want.result = 3;  // an asynchronous command's status: finished with an error
    SCOPED_TRACE(std::string(kStatements[k]) + " (" + std::to_string(i / 4) + ")");
    EXPECT_EQ(inside[i], want) << "in process";
    EXPECT_EQ(outside[i], want) << "out of process";
  }
}

}  // namespace

namespace {

// A block the layer cannot allocate gives null with a code and a text, not
// an error left as it was.
TEST(ClientErrors, AnAllocationThatCannotBeMadeSaysSo) {
  const int32_t c = JIX_BML_CreateJIXProcess(nullptr, nullptr);
  ASSERT_GT(c, 0) << JIX_BML_GetLastError(nullptr);
  const struct {
    uint64_t size;
    const char *text;
  } cases[] = {
      {0, "Memory allocation failed.  A block of 0 bytes cannot be allocated."},
      {uint64_t{1} << 62, "Memory allocation failed.  A block of 4611686018427387904 bytes could not be allocated."},
      {~uint64_t{0}, "Memory allocation failed.  A block of 18446744073709551615 bytes could not be allocated."},
  };
  ASSERT_EQ(JIX_BML_BeginTransaction(c), 0);
  for (const auto &k : cases) {
    SCOPED_TRACE(k.size);
    JIX_BML_ExecuteString(c, "x = 1");  // the last error is cleared
    int32_t code = 0;
    EXPECT_EQ(JIX_BML_AllocateMemory(c, k.size), nullptr);
    EXPECT_STREQ(JIX_BML_GetLastError(&code), k.text);
    EXPECT_EQ(code, -1);
  }
  void *one = JIX_BML_AllocateMemory(c, 16);
  EXPECT_NE(one, nullptr) << JIX_BML_GetLastError(nullptr);
  JIX_BML_ReleaseMemory(c, one);
  EXPECT_EQ(JIX_BML_EndTransaction(c), 0);
  EXPECT_EQ(JIX_BML_DestroyJIXProcess(c), 0);
}

// Standard output captured to a file that cannot be written: the session
// is refused with a text that names the file and why, in both kinds.
TEST(ClientErrors, ACaptureFileThatCannotBeWrittenIsNamed) {
  const std::string missing = "/tmp/no_such_folder_" + std::to_string(::getpid()) + "/captured.txt";
  const struct {
    const char *what;
    std::string file;
    const char *why;
  } cases[] = {
      {"in a folder that does not exist", missing, "No such file or directory"},
      {"a folder", "/tmp", "Is a directory"},
      {"below a file", "/etc/hostname/captured.txt", "Not a directory"},
  };
  const std::string name = "capture" + std::to_string(::getpid());
  for (const auto &k : cases) {
    for (const char *session : {static_cast<const char *>(nullptr), name.c_str()}) {
      SCOPED_TRACE(std::string(k.what) + (session ? ", out of process" : ", in process"));
      JIX_BML_OPTIONS o{};
      o.flags = JIX_BML_OPT_CONTROL | JIX_BML_OPT_CAPTURE;
      o.control = 1;
      o.capture = 2;
      o.capture_file = k.file.c_str();
      int32_t code = 0;
      EXPECT_EQ(JIX_BML_CreateJIXProcess(session, &o), -1);
      EXPECT_EQ(std::string(JIX_BML_GetLastError(&code)),
                "Cannot capture standard output to '" + k.file + "': " + k.why + ".");
      EXPECT_EQ(code, -1);
    }
  }
}

}  // namespace
