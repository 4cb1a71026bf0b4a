// The interactive session's handling of responses, its text lists and its
// debug views, on a session record the test drives itself: a stand-in
// client library answers the commands, the texts after a response travel
// through a pipe in the real library's framing, and the variable records
// are built by the test. Covers what a real server does not send on
// demand (compile errors, execution positions, key reads, message boxes,
// paging, a broken pipe) and what a hostile one might (texts that stop
// half-way, very long names, huge subscripts).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bml_viz_interactive.hpp"
#include "support/own_process.hpp"

namespace {

// What the stand-in library was asked to send.
struct Sent {
  // The lock guards answers, as entries can be added from another thread. The other two fields are
  // set by a test before it makes a request that reads them.
  std::mutex lock;
  std::vector<std::string> answers;  // "code:payload"
  int texts_fd = -1;                 // the read end of the texts' pipe
  uint32_t getids_count = 0;
  void add(const std::string &a) {
    std::lock_guard<std::mutex> g(lock);
    answers.push_back(a);
  }
  // Returning a copy lets a test compare the list without holding the lock.
  std::vector<std::string> get() {
    std::lock_guard<std::mutex> g(lock);
    return answers;
  }
};
Sent g_sent;

// The session record the stand-in's commands answer on.
bml::CBmlVizSession *g_record = nullptr;

// Each answer function notes a text of kind and payload, such as "key:-23", and returns 1 for
// success. A test can then compare one list and check kind, value and order at once.
int answer_line(JIX_VIZ_HANDLE *, const char *line, JIX_VIZ_ERROR *) {
  g_sent.add(std::string("line:") + line);
  return 1;
}
int answer_prog(JIX_VIZ_HANDLE *, const char *line, JIX_VIZ_ERROR *) {
  g_sent.add(std::string("prog:") + line);
  return 1;
}
int answer_key(JIX_VIZ_HANDLE *, int32_t key, JIX_VIZ_ERROR *) {
  g_sent.add("key:" + std::to_string(key));
  return 1;
}
int answer_reset(JIX_VIZ_HANDLE *, int proceed, JIX_VIZ_ERROR *) {
  g_sent.add("reset:" + std::to_string(proceed));
  return 1;
}
int answer_modal(JIX_VIZ_HANDLE *, JIX_VIZ_ERROR *) {
  g_sent.add("modal:");
  return 1;
}
int answer_more(JIX_VIZ_HANDLE *, int choice, JIX_VIZ_ERROR *) {
  g_sent.add("more:" + std::to_string(choice));
  return 1;
}
int answer_compile(JIX_VIZ_HANDLE *, JIX_VIZ_ERROR *) {
  g_sent.add("compile:");
  return 1;
}
// Command 8: the response comes at once, its names follow in the pipe.
int cmd_getids(JIX_VIZ_HANDLE *, uint32_t category, JIX_VIZ_ERROR *) {
  g_sent.add("getids:" + std::to_string(category));
  // Code and body are filled in before the signal is raised, so whoever it wakes finds the
  // response complete.
  g_record->last_code = JIX_VIZ_RESP_GETIDS;
  g_record->body->getids.category = category;
  // The count tells the session how many names to read from the pipe. A test may set it higher
  // than the number of names it writes, which makes the reading run into the end of the pipe.
  g_record->body->getids.count = g_sent.getids_count;
  g_record->response_ready_signal.Signal();
  return 1;
}
// The reading is done by the real library on the test's pipe, so cutting and framing are exercised
// as they are and not imitated.
int read_text(JIX_VIZ_HANDLE *, char *buffer, uint64_t size, JIX_VIZ_ERROR *err) {
  return JIX_VIZCoreReadString(g_sent.texts_fd, buffer, size, err);
}
const char *error_string(const JIX_VIZ_ERROR *) { return "the stand-in's error"; }
int syserror_string(const JIX_VIZ_ERROR *, char *buffer, size_t size) {
  std::snprintf(buffer, size, "%s", "the stand-in's system error");
  return 1;
}
int mode_abort(JIX_VIZ_HANDLE *) { return 0; }

// One notification.
struct Note {
  // Texts and numbers are copied out during the callback, because the response body is filled
  // again for the next response. has_body keeps whether the data pointer was set.
  int32_t code;
  bool has_body;
  std::string text;
  int32_t number = 0;
};
std::mutex g_notes_lock;
std::vector<Note> g_notes;
// A count of its own, which another thread can poll without taking the lock on the notes.
std::atomic<int> g_compile_notes{0};

// Codes without a branch here are recorded just by code and has_body, which is enough for the
// questions.
int32_t on_notify(const char *, int32_t code, const void *data) {
  Note n{code, data != nullptr, {}};
  // The cast is used for the two codes that come with a response body. A path change passes the
  // text itself as data, so its branch goes back to the uncast pointer.
  const auto *b = static_cast<const JIX_VIZ_RESPONSE_BODY *>(data);
  if (b && code == JIX_VIZ_RESP_COMPILE_ERR) {
    n.text = b->compile_err.file;
    n.number = b->compile_err.line;
  } else if (b && code == JIX_VIZ_RESP_DEBUG_SEND) {
    n.text = b->debug_send.routine;
    n.number = b->debug_send.error_code;
  } else if (data && code == JIX_VIZ_RESP_PATH_CHANGE) {
    n.text = static_cast<const char *>(data);
  }
  {
    std::lock_guard<std::mutex> g(g_notes_lock);
    g_notes.push_back(n);
  }
  // Counted after the note is stored, so a thread that sees the new count also finds the note in
  // the list.
  if (code == JIX_VIZ_RESP_COMPILE_ERR) ++g_compile_notes;
  return 0;
}
std::vector<Note> notes() {
  std::lock_guard<std::mutex> g(g_notes_lock);
  return g_notes;
}

// The interactive session on a record of the test's.
class Probe : public bml::CJixVizInteractive {
 public:
  explicit Probe(CJixInteractiveAccess **out) : CJixVizInteractive(out) {}
  // The record belongs to the fixture. This destructor runs before that of the base class, so the
  // base no longer sees a record it could act on.
  ~Probe() override { session_ = nullptr; }
  // Does by hand what a connection would set up: the record and the session's name.
  void Attach(bml::CBmlVizSession *record) {
    session_ = record;
    bml::CopyCut(session_name_, sizeof session_name_, "PROBE");
  }
  // Hands one response to the session as the waiting issuer would.
  int32_t Respond(uint32_t code) {
    // The code goes into the record first, because HandleResponse gets just a name for its caller
    // and no code. In these tests the result 2 means the server is ready, and 1 that the response
    // was dealt with and more may follow.
    session_->last_code = code;
    return HandleResponse("probe");
  }
};

class InteractiveProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    auto &r = bml::viz_interactive_routines();
    r.AnswerReadIOLine = &answer_line;
    r.AnswerReadProgLine = &answer_prog;
    r.AnswerGetKbrd = &answer_key;
    r.AnswerResetSessionConfirm = &answer_reset;
    r.AnswerModalMsg = &answer_modal;
    r.AnswerMoreQuery = &answer_more;
    r.AnswerCompileErrConfirm = &answer_compile;
    r.CmdGetids = &cmd_getids;
    r.GetXDataCmdGetids = &read_text;
    auto &v = bml::viz_routines();
    v.GetErrorString = &error_string;
    v.GetSyserrorString = &syserror_string;
    v.AccessModeAbort = &mode_abort;
    record_ = std::make_unique<bml::CBmlVizSession>(0);
    record_->handle = reinterpret_cast<JIX_VIZ_HANDLE *>(record_.get());  // never read by the stand-in
    g_record = record_.get();
    // The constructor gets the address of iface_, through which the tests then call the public
    // interface.
    session_ = std::make_unique<Probe>(&iface_);
    session_->Attach(record_.get());
    std::lock_guard<std::mutex> g(g_notes_lock);
    // The notes are global and would otherwise carry over from a test that ran earlier in the same
    // process.
    g_notes.clear();
  }
  void TearDown() override {
    // The order counts: the callback is unregistered while the session behind iface_ still exists,
    // then the session goes, and the record it points to goes last.
    if (registered_) iface_->UnregisterInteractiveCallback();
    session_.reset();
    record_.reset();
    for (int fd : fds_) ::close(fd);
  }
  // The flag is set after the registration succeeded, as a failed ASSERT leaves this helper early;
  // TearDown then does not unregister what was never registered.
  void with_callback() {
    ASSERT_EQ(iface_->RegisterInteractiveCallback(&on_notify), 1);
    registered_ = true;
  }
  JIX_VIZ_RESPONSE_BODY &body() { return *record_->body; }
  // A pipe holding the given texts in the library's framing, then a marker.
  void texts(const std::vector<std::string> &list, bool close_early = false) {
    // The read end is kept for TearDown to close. The write end belongs to the thread, which
    // closes it when done, so a reader that wants too much meets the end of the pipe and does not
    // hang.
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    fds_.push_back(p[0]);
    g_sent.texts_fd = p[0];
    // A pipe holds a limited amount, so writing long texts from the test's own thread could block
    // before anyone reads. The thread is detached and may outlive this call, hence the copies in
    // its capture.
    std::thread([list, close_early, w = p[1]] {
      JIX_VIZ_ERROR e{};
      for (const std::string &t : list) JIX_VIZCoreWriteString(w, t.data(), t.size(), &e);
      // The marker stands right behind the texts: a reader that took too little or too much would
      // not find it next. With close_early the pipe ends after the last text instead.
      if (!close_early) JIX_VIZCoreWriteString(w, "marker", 6, &e);
      ::close(w);
    }).detach();
  }
  std::string next_text() {
    char buffer[64] = {};
    JIX_VIZ_ERROR e{};
    return JIX_VIZCoreReadString(g_sent.texts_fd, buffer, sizeof buffer, &e) ? buffer : "<none>";
  }

  CJixInteractiveAccess *iface_ = nullptr;
  // Declared before session_, so even without TearDown the members are destroyed in the right
  // order: the session first, then its record.
  std::unique_ptr<bml::CBmlVizSession> record_;
  std::unique_ptr<Probe> session_;
  std::vector<int> fds_;
  bool registered_ = false;
};

// ---- Responses ------------------------------------------------------------

TEST_F(InteractiveProbe, WithoutACallbackTheQuestionsGetTheirFixedAnswers) {
  JIX_TEST_IN_OWN_PROCESS();
  // Pairs a question with the one answer the session gives on its own: an empty line, "end" for a
  // program line, key 0, a reset that proceeds with 1, and choice 0 for paging.
  struct Case {
    uint32_t code;
    const char *answer;
  } cases[] = {
      {JIX_VIZ_RESP_READ_IO_LINE, "line:"}, {JIX_VIZ_RESP_READ_PROG_LINE, "prog:end"},
      {JIX_VIZ_RESP_GET_KBRD, "key:0"},     {JIX_VIZ_RESP_RESET_CONFIRM, "reset:1"},
      {JIX_VIZ_RESP_MODAL_MSG, "modal:"},   {JIX_VIZ_RESP_MORE_QUERY, "more:0"},
  };
  for (const Case &k : cases) {
    // Emptied before each question, so the comparison below also fails when a question is answered
    // twice.
    g_sent.answers.clear();
    EXPECT_EQ(session_->Respond(k.code), 1) << k.code;
    EXPECT_EQ(g_sent.get(), std::vector<std::string>{k.answer}) << k.code;
  }
  EXPECT_TRUE(notes().empty());
}

TEST_F(InteractiveProbe, WithACallbackTheQuestionsAreNotifiedAndNotAnswered) {
  JIX_TEST_IN_OWN_PROCESS();
  with_callback();
  // With a callback the result is still 1, so the caller cannot tell from it whether the session
  // gave an answer itself.
  for (uint32_t code : {22u, 23u, 25u, 28u, 30u, 32u}) EXPECT_EQ(session_->Respond(code), 1);
  EXPECT_TRUE(g_sent.get().empty()) << "the client answers";
  const std::vector<Note> n = notes();
  ASSERT_EQ(n.size(), 6u);
  // In the order of the codes above: codes 28 and 32 come without a body, so a callback has to
  // expect a null pointer for them.
  const bool bodies[] = {true, true, true, false, true, false};
  for (size_t i = 0; i < n.size(); ++i) EXPECT_EQ(n[i].has_body, bodies[i]) << n[i].code;
  // The answer for a key read is the first character, widened with its sign.
  EXPECT_EQ(iface_->AnswerGetKeyboard("\xe9x"), 0);
  // A null text is sent as key 0 and not refused.
  EXPECT_EQ(iface_->AnswerGetKeyboard(nullptr), 0);
  EXPECT_EQ(g_sent.get(), (std::vector<std::string>{"key:-23", "key:0"}));
}

TEST_F(InteractiveProbe, PositionsAndCompileErrorsAroundTheReadyResponse) {
  JIX_TEST_IN_OWN_PROCESS();
  with_callback();
  auto position = [&](const char *file, int32_t line, const char *routine, int32_t error) {
    // Cleared first, so nothing left from an earlier response can show up in fields this position
    // does not set.
    std::memset(&body().debug_send, 0, sizeof body().debug_send);
    std::snprintf(body().debug_send.file, sizeof body().debug_send.file, "%s", file);
    std::snprintf(body().debug_send.routine, sizeof body().debug_send.routine, "%s", routine);
    body().debug_send.line = line;
    body().debug_send.error_code = error;
    return session_->Respond(JIX_VIZ_RESP_DEBUG_SEND);
  };
  // phase decides when the client hears of the error: 1 at once, 0 after the next ready response.
  auto compile = [&](const char *file, int32_t line, int32_t phase) {
    std::memset(&body().compile_err, 0, sizeof body().compile_err);
    std::snprintf(body().compile_err.file, sizeof body().compile_err.file, "%s", file);
    body().compile_err.line = line;
    body().compile_err.phase = phase;
    return session_->Respond(JIX_VIZ_RESP_COMPILE_ERR);
  };
  auto ready = [&] {
    std::memset(&body().ready, 0, sizeof body().ready);
    return session_->Respond(JIX_VIZ_RESP_READY);
  };
  // File, line and routine are all empty, and the error code 7 alone does not make the position
  // worth a notification.
  EXPECT_EQ(position("", 0, "", 7), 1);
  EXPECT_TRUE(notes().empty()) << "an empty position is not passed on";
  EXPECT_EQ(position("a.pro", 3, "A", 0), 1);
  // Ready gives 2 and, as the position before it had error code 0, adds no notification of its
  // own.
  EXPECT_EQ(ready(), 2);
  ASSERT_EQ(notes().size(), 1u) << "error code 0: one notification";
  // An error code other than 0 gives two notifications: one now with the position, and another at
  // the next ready response.
  EXPECT_EQ(position("b.pro", 4, "B", -5), 1);
  // The count stays at 2, from a.pro and b.pro; this error is held back.
  EXPECT_EQ(compile("late.pro", 9, 0), 1);
  EXPECT_EQ(notes().size(), 2u) << "a phase-0 compile error waits for the ready response";
  // Had the record said that an output reader was running, the call would wait here for the
  // printed message; that wait has a test of its own below.
  EXPECT_EQ(compile("early.pro", 2, 1), 1) << "no output reader: the wait ends at once";
  ASSERT_EQ(notes().size(), 3u);
  EXPECT_EQ(notes()[2].text, "early.pro") << "phase 1 is passed on before the ready response";
  EXPECT_EQ(ready(), 2);
  const std::vector<Note> n = notes();
  // In order: a.pro, b.pro, early.pro, then at the ready response the bare position notification
  // and the late.pro error. The position comes before the compile error although both were held
  // back together.
  ASSERT_EQ(n.size(), 5u);
  EXPECT_EQ(n[1].code, JIX_VIZ_RESP_DEBUG_SEND);
  EXPECT_EQ(n[1].number, -5);
  EXPECT_EQ(n[3].code, JIX_VIZ_RESP_DEBUG_SEND);
  EXPECT_FALSE(n[3].has_body) << "the second position notification comes without a body";
  EXPECT_EQ(n[4].code, JIX_VIZ_RESP_COMPILE_ERR);
  EXPECT_EQ(n[4].text, "late.pro");
  EXPECT_EQ(n[4].number, 9);
  // The confirmation is sent to the server in both phases, whether or not the notification was
  // delayed.
  EXPECT_EQ(std::count(g_sent.answers.begin(), g_sent.answers.end(), "compile:"), 2) << "both were confirmed";
  EXPECT_EQ(ready(), 2);
  EXPECT_EQ(notes().size(), 5u) << "the pending notifications fired once";
}

TEST_F(InteractiveProbe, EndsOfTheServerAreNotified) {
  JIX_TEST_IN_OWN_PROCESS();
  with_callback();
  std::memset(&body().ready, 0, sizeof body().ready);
  // With exited set, a ready response gives 1 and not 2: the issuer must not take the server for
  // ready again. It also gives no notification, as the count of three below shows.
  body().ready.exited = 1;
  EXPECT_EQ(session_->Respond(JIX_VIZ_RESP_READY), 1) << "the exit status follows in response 21";
  EXPECT_FALSE(record_->Dead());
  body().exit_done.status = 3;
  EXPECT_EQ(session_->Respond(JIX_VIZ_RESP_EXIT_DONE), 1);
  // An exit sets exited but not the dead state; in this test it is the broken pipe that makes the
  // record dead.
  EXPECT_TRUE(record_->exited);
  EXPECT_FALSE(record_->Dead()) << "the client decides what an exit means";
  static const char path[] = "/new/path";
  // The body carries a pointer to the text and not the text itself, so the text has to stay valid
  // while the response is handled.
  body().path.text = path;
  EXPECT_EQ(session_->Respond(JIX_VIZ_RESP_PATH_CHANGE), 1);
  EXPECT_EQ(session_->Respond(bml::kBrokenPipeMarker), 1);
  EXPECT_TRUE(record_->Dead());
  const std::vector<Note> n = notes();
  // Three notifications for four responses: the exit, the path and the broken pipe.
  ASSERT_EQ(n.size(), 3u);
  EXPECT_TRUE(n[0].has_body);
  EXPECT_EQ(n[1].text, path);
  EXPECT_EQ(n[2].code, static_cast<int32_t>(bml::kBrokenPipeMarker));
  EXPECT_FALSE(n[2].has_body);
}

// The wait after a phase-1 compile error ends when the printed message has
// been delivered, when the session dies, or when the output reader ends.
TEST_F(InteractiveProbe, TheWaitAfterAnEarlyCompileErrorEnds) {
  JIX_TEST_IN_OWN_PROCESS();
  with_callback();
  enum class End { Delivered, Died, ReaderEnded };
  for (End how : {End::Delivered, End::Died, End::ReaderEnded}) {
    // The Died round sets this flag, and the round after it would otherwise begin with a dead
    // session.
    record_->ended = 0;
    // Claims a running output reader, without which the wait would end at once and the test would
    // show nothing.
    record_->output_running = 1;
    // Taken before the thread starts, so the thread can recognise the notification of this round.
    const int before = g_compile_notes;
    std::thread other([&] {
      while (g_compile_notes == before) std::this_thread::yield();
      // The state changes under the record's lock and the signal is given while it is held, so the
      // waiting side cannot miss the change between its check and its wait. By now the
      // notification has come, so the session tells the client first and waits afterwards.
      record_->LockState();
      if (how == End::Delivered)
        record_->output_seen = 1;
      else if (how == End::Died)
        record_->ended = 1;
      else
        record_->output_running = 0;
      record_->output_seen_signal.Signal();
      record_->UnlockState();
    });
    std::memset(&body().compile_err, 0, sizeof body().compile_err);
    body().compile_err.phase = 1;
    // That this call returns at all is the point; a missed signal or an ignored flag would leave
    // it waiting.
    EXPECT_EQ(session_->Respond(JIX_VIZ_RESP_COMPILE_ERR), 1);
    // The thread uses how and before by reference, so it has to end before this round's variables
    // go.
    other.join();
  }
  // There is no reader thread behind this flag, so it is taken back before the record is
  // destroyed.
  record_->output_running = 0;
}

// ---- Text lists -------------------------------------------------------------

TEST_F(InteractiveProbe, IdentifierNamesAreCutAndTheNextResponseStaysInStep) {
  JIX_TEST_IN_OWN_PROCESS();
  // Far longer than the 1024-character space a name gets, terminator included.
  const std::string huge(10000, 'n');
  // An ordinary name, one that is cut, and an empty one, which must count as a name and not as the
  // end of the list.
  texts({"alpha", huge, ""});
  g_sent.getids_count = 3;
  int32_t count = 0;
  char **names = iface_->GetChromoIDs(3, &count);
  ASSERT_NE(names, nullptr) << session_->ErrorText();
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(names[0], "alpha");
  EXPECT_EQ(std::string(names[1]), huge.substr(0, 1023)) << "a long name is cut to 1023 characters";
  EXPECT_STREQ(names[2], "");
  // The caller owns the result: every name is a malloc block of its own, and the array is another
  // that goes last, as the names are reached through it.
  for (int32_t i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
  EXPECT_EQ(g_sent.get(), std::vector<std::string>{"getids:4"}) << "index 3 travels as category 4";
  // The 8977 characters beyond the cut had to be read and dropped. Left in the pipe, they would be
  // taken for the next name or response.
  EXPECT_EQ(next_text(), "marker") << "the long name was read to its end";
}

TEST_F(InteractiveProbe, NamesThatStopHalfWayFailTheRequest) {
  JIX_TEST_IN_OWN_PROCESS();
  // Two names are written where five are announced, and the pipe then closes without a marker, so
  // the third read fails.
  texts({"one", "two"}, true);
  g_sent.getids_count = 5;
  int32_t count = 0;
  EXPECT_EQ(iface_->GetChromoIDs(0, &count), nullptr);
  // The count tells failure from emptiness, since the pointer is null in both cases: -1 here, 0
  // for the empty category below.
  EXPECT_EQ(count, -1);
  EXPECT_STRNE(session_->ErrorText(), "") << "the failed read is reported";
  g_sent.getids_count = 0;
  EXPECT_EQ(iface_->GetChromoIDs(1, &count), nullptr);
  EXPECT_EQ(count, 0) << "an empty category";
}

// ---- Debug views ------------------------------------------------------------

JIX_VIZ_VARINFO var(const char *name, uint8_t dims, int64_t *pos, uint8_t flags = 1, uint8_t type = 2) {
  JIX_VIZ_VARINFO v{};
  // A name longer than the field is cut here, so the session gets a terminated name however long
  // the test's text is.
  std::snprintf(v.name, sizeof v.name, "%s", name);
  v.n_dim = dims;
  // The record borrows the positions, so the array passed in must live until the record has been
  // processed.
  v.disp_pos = pos;
  v.flags = flags;
  v.type = type;
  return v;
}

TEST_F(InteractiveProbe, DisplayPositionsAreBoundedTexts) {
  JIX_TEST_IN_OWN_PROCESS();
  // The case with two dimensions prints "3,4"; the six zeros behind them must not appear.
  int64_t at[8] = {3, 4};
  int64_t huge[8];
  // Each number takes 20 characters, a sign and 19 digits. Eight of them with seven commas would
  // need 167.
  std::fill(std::begin(huge), std::end(huge), int64_t{-1234567890123456789});
  struct Case {
    uint8_t dims;
    int64_t *pos;
    std::string expected;
  } cases[] = {
      {0, nullptr, ""},
      {2, nullptr, "0,0"},
      {2, at, "3,4"},
  };
  for (const Case &k : cases) {
    JIX_VIZ_VARINFO v = var("A", k.dims, k.pos);
    bml::CBmlDbgVarInfo info;
    // The result counts records handled, so 1 means success here; a refused record gives 0, as the
    // next test shows.
    ASSERT_EQ(session_->FillVarInfo(&info, &v, 1), 1u);
    EXPECT_EQ(info.GetDisplayPosition(), k.expected);
  }
  JIX_VIZ_VARINFO v = var("B", 8, huge);
  bml::CBmlDbgVarInfo info;
  ASSERT_EQ(session_->FillVarInfo(&info, &v, 1), 1u);
  const std::string text = info.GetDisplayPosition();
  // 95 characters and the terminator fill the field. The cut falls inside the fifth number: four
  // numbers with their commas take 84 characters, and 11 are left.
  EXPECT_EQ(text.size(), 95u) << "eight 20-character numbers are cut to the 96-character field";
  EXPECT_EQ(text.rfind("-1234567890123456789,", 0), 0u);
}

TEST_F(InteractiveProbe, ChildrenFollowTheAllFlagAndARecordWithoutChildrenIsRefused) {
  JIX_TEST_IN_OWN_PROCESS();
  // The flags decide what counts as changed: K0 has 1, K2 has 2, and K1 has 0 and is the one left
  // out when the last argument of FillVarInfo is 0.
  JIX_VIZ_VARINFO kids[3] = {var("K0", 0, nullptr, 1), var("K1", 0, nullptr, 0), var("K2", 0, nullptr, 2)};
  // The children form a linked list as well as an array, so the links have to be set by hand.
  kids[0].next = &kids[1];
  kids[1].next = &kids[2];
  JIX_VIZ_VARINFO parent = var("S", 0, nullptr, 2, JIX_TYP_STRUCT);
  parent.child = kids;
  parent.n_child = 3;
  bml::CBmlDbgVarInfo all, changed;
  ASSERT_EQ(session_->FillVarInfo(&all, &parent, 1), 1u);
  ASSERT_EQ(session_->FillVarInfo(&changed, &parent, 0), 1u);
  EXPECT_EQ(all.GetNumChildren(), 3);
  ASSERT_EQ(changed.GetNumChildren(), 2) << "an unchanged child is left out";
  // Leaving out K1 closes the gap, so K2 moves from index 2 to index 1.
  EXPECT_STREQ(changed.GetChildAt(1)->GetName(), "K2");
  // The line before has already put the cursor on element 1, so the comparison holds in whichever
  // order its two arguments are evaluated.
  EXPECT_EQ(changed.GetNextChild(), changed.GetChildAt(1)) << "at leaves the cursor on its element";
  // Index 2 exists in the full list but not in this shorter one, and the call gives null for it.
  EXPECT_EQ(changed.GetChildAt(2), nullptr);
  // The record still announces three children but has no list of them. Such a contradiction is
  // refused before anything follows the null pointer.
  parent.child = nullptr;
  bml::CBmlDbgVarInfo broken;
  EXPECT_EQ(session_->FillVarInfo(&broken, &parent, 1), 0u);
  EXPECT_STREQ(session_->ErrorText(), "Invalid or NULL parameters while processing debug variable information.");
}

TEST_F(InteractiveProbe, StackDepthAndClipping) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_VIZ_STACK_LEVEL levels[5]{};
  for (int i = 0; i < 5; ++i) {
    levels[i].level = i + 1;
    std::snprintf(levels[i].routine, sizeof levels[i].routine, "R%d", i);
  }
  // The last level alone has flags and so is the one that counts as changed. Its position carries
  // a line but no file.
  levels[4].flags = JIX_VIZ_LV_ROUTINE | JIX_VIZ_LV_POSITION;
  levels[4].pos_flags = JIX_VIZ_POS_LINE;
  levels[4].line = 12;
  // Five levels sent out of five in total, so nothing was clipped.
  JIX_VIZ_STACK_INFO full{5, 5, 0, 1, levels};
  bml::CBmlDbgStack stack;
  ASSERT_EQ(session_->FillStack(&stack, &full, 1), 1u);
  EXPECT_EQ(stack.GetNumFrames(), 5);
  EXPECT_EQ(stack.IsClipped(), 0);
  // The same stack object is filled three times, so it is emptied before each new filling.
  stack.Clear();
  ASSERT_EQ(session_->FillStack(&stack, &full, 0), 1u);
  ASSERT_EQ(stack.GetNumFrames(), 1) << "unchanged levels are left out";
  IBmlDbgFrame *f = stack.GetFirstFrame();
  EXPECT_EQ(f->HasLine(), 1);
  EXPECT_EQ(f->GetLine(), 12);
  // The position flags name the line alone, so the file is absent, and the getter gives null for
  // it and not an empty text.
  EXPECT_EQ(f->HasFile(), 0);
  EXPECT_EQ(f->GetFile(), nullptr);
  stack.Clear();
  // Three levels sent out of five. The three have no flags and would be left out as unchanged, but
  // a clipped stack overrides that.
  JIX_VIZ_STACK_INFO clipped{3, 5, 0, 0, levels};
  ASSERT_EQ(session_->FillStack(&stack, &clipped, 0), 1u);
  EXPECT_EQ(stack.IsClipped(), 1);
  EXPECT_EQ(stack.GetNumTotalFrames(), 5);
  EXPECT_EQ(stack.GetNumFrames(), 3) << "a clipped stack builds every level sent";
}

TEST_F(InteractiveProbe, DumpLinesAreBounded) {
  JIX_TEST_IN_OWN_PROCESS();
  const std::string line = bml::DbgDumpLine(2, "A", nullptr, 0, 0, 2);
  EXPECT_EQ(line.rfind(">>A", 0), 0u);
  // Checked with ASSERT because substr throws when its start lies beyond the end of the text.
  // Position 35 counts from 0 and so is column 36.
  ASSERT_GT(line.size(), 36u);
  EXPECT_EQ(line.substr(35, 3), "NC:") << "the change letters stand at column 36";
  EXPECT_EQ(line.substr(50, 11), "JIX_TYP_INT");
  EXPECT_NE(bml::DbgDumpLine(0, "U", nullptr, 1, 0, 0).find("JIX_TYP_UNDEF"), std::string::npos);
  // A type number beyond the known ones prints like type 0, so a number sent by the server cannot
  // select a name that does not exist.
  EXPECT_NE(bml::DbgDumpLine(0, "U", nullptr, 1, 0, 99).find("JIX_TYP_UNDEF"), std::string::npos);

  const std::string name(5000, 'N');
  int64_t huge[8];
  std::fill(std::begin(huge), std::end(huge), int64_t{9223372036854775807});
  JIX_VIZ_VARINFO v = var(name.c_str(), 8, huge, 1, JIX_TYP_LONG);
  // The record gets a pointer into this string, which therefore has to outlive the FillVarInfo
  // call.
  std::string value(5000, 'v');
  v.value = value.data();
  bml::CBmlDbgVarInfo info;
  ASSERT_EQ(session_->FillVarInfo(&info, &v, 1), 1u);
  JIX_VIZ_VARINFO s = var("S", 2, nullptr, 1, JIX_TYP_STRUCT);
  bml::CBmlDbgVarInfo structure;
  ASSERT_EQ(session_->FillVarInfo(&structure, &s, 1), 1u);
  testing::internal::CaptureStdout();
  info.Dump(3);
  structure.Dump(0);
  const std::string out = testing::internal::GetCapturedStdout();
  size_t start = 0, lines = 0;
  while (start < out.size()) {
    const size_t end = out.find('\n', start);
    // ASSERT is needed to leave the loop: without a newline end would be npos, and end + 1 would
    // wrap to 0 and start the search over for ever.
    ASSERT_NE(end, std::string::npos);
    // Name, value and positions together would be far longer, so the line has to be cut, and it
    // still has to end in a newline.
    EXPECT_LT(end - start, 1024u) << "a dump line stays within its buffer";
    ++lines;
    start = end + 1;
  }
  EXPECT_EQ(lines, 2u);
  EXPECT_EQ(out.rfind(">>>NNN", 0), 0u);
  // The search starts at the first newline, so it covers just the line of the structure; the
  // variable's line may well contain the word.
  EXPECT_EQ(out.find("nDims", out.find('\n')), std::string::npos) << "a structure dumps in the short form";
}

}  // namespace
