// The language's message routines: MESSAGE in its text and named forms,
// throwing the last error again, STRMESSAGE, DEFINE_MSGBLK, HELP's
// LAST_MESSAGE listing and the message of the day.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/interp/frame.hpp"
#include "compiler/interp/problk.hpp"
#include "files/streams/stdunits.hpp"
#include "host/thread.hpp"
#include "jix_export.h"
#include "runtime/structs/builtin_structs.hpp"
#include "runtime/messages/error_state.hpp"
#include "runtime/messages/message.hpp"
#include "runtime/messages/message_routines.hpp"
#include "runtime/startup/motd.hpp"
#include "support/call.hpp"
#include "support/fresh_session.hpp"
#include "support/own_process.hpp"

namespace {

// The tests drive the core's parts without starting it, and what they
// find (no message prefix, units and tables not yet made) is a process's
// before start-up: the suite runs in a process of its own when the
// program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(MessageRoutinesTest);

using jixtest::Call;
using jixtest::string_scalar;

// Holds everything the tests print. SetUp empties it, and tests with several steps clear it again
// before each output they compare.
std::string g_out;
// Appends exactly n characters and turns the JIX_TOUT_F_NLPOST flag into a newline, so expected
// strings can be written with plain line ends.
void capture(int flags, char *buf, int n) {
  g_out.append(buf, static_cast<size_t>(n));
  if (flags & JIX_TOUT_F_NLPOST) g_out += '\n';
}

// Answer of the quiet hook below. SetUp does not reset it, so a test that sets it must put it back
// to 0.
int g_quiet = 0;
int quiet() { return g_quiet; }

// Fixture for the message tests: it captures output, installs only the quiet hook and leaves the
// main program's frame as the current one. Tests that need another current routine call
// enter_routine, and TearDown undoes that.
class MessageRoutinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    jix::thread_assert_main();
    jix::stdunits_open();
    jix::unit_attach(jix::kUnitStderr, "<stderr>", stderr, 0, 200);
    JIX_ToutPush(capture);
    // Starts from an empty set of hooks, so that quiet is the only one the tests can trigger.
    jix::message_hooks() = jix::MessageHooks{};
    jix::message_hooks().quiet = quiet;
    // The main program and its frame must exist before a test runs, because messages take their
    // routine name from a frame and enter_routine builds on main_frame().
    jix::main_program_init();
    jix::frames_init();
    JIX_MessageResetSysvErrorState();
    g_out.clear();
  }
  void TearDown() override {
    // Only tests that called enter_routine have a frame to remove. The frame goes first because it
    // was pushed for the definition that is freed next.
    if (routine_) {
      jix::frame_pop(nullptr);
      jix::program_def_free(routine_);
    }
    jix::message_hooks() = jix::MessageHooks{};
    jixtest::pop_outputs();
  }
  // Runs the rest of the test inside a frame of a routine named name.
  void enter_routine(const char *name) {
    // Call this at most once per test: routine_ holds a single definition, and TearDown pops one
    // frame.
    routine_ = JIX_ProgramDefNew(0, MSG_LONGJMP, nullptr);
    routine_->name = JIX_IdentHash(name, 0, 0, MSG_LONGJMP, nullptr);
    // No code of the routine runs. Pushing its frame is enough to make it the current routine,
    // whose name MESSAGE then uses.
    jix::frame_push(routine_, jix::main_frame()->stack_base);
  }
  const jix::ErrorStateFields &fields() { return jix::error_state().fields; }
  // A zero length is answered without reading the pointer.
  std::string msg() { return fields().msg.slen ? fields().msg.s : ""; }
  std::string text(const JIX_STRING &s) { return s.slen ? std::string(s.s, s.slen) : ""; }

  // Runs MESSAGE with the call; true when it unwound.
  static bool unwound(Call &call) {
    // Only MessageUnwind counts as unwinding; any other exception passes through to the test.
    try {
      call.pro(jix::pro_message);
    } catch (const jix::MessageUnwind &) {
      return true;
    }
    return false;
  }

  // DEFINE_MSGBLK, block, names, formats with the given keywords.
  void define(const char *block, std::initializer_list<const char *> names,
              std::initializer_list<const char *> formats, const char *kw = nullptr, JIX_VPTR kw_value = nullptr) {
    Call call("DEFINE_MSGBLK");
    JIX_VARIABLE b = string_scalar(block);
    // The string vectors stay alive in this function until the call below has finished, since the
    // array values are built on their data. Names and formats may differ in number, which one test
    // relies on.
    auto n = jixtest::strings(names);
    auto f = jixtest::strings(formats);
    jixtest::ArrayValue nv(JIX_TYP_STRING, n.data(), static_cast<JIX_MEMINT>(n.size()), sizeof(JIX_STRING));
    jixtest::ArrayValue fv(JIX_TYP_STRING, f.data(), static_cast<JIX_MEMINT>(f.size()), sizeof(JIX_STRING));
    call.arg(&b).arg(nv.var()).arg(fv.var());
    if (kw) call.kw(kw, kw_value);
    call.pro(jix::pro_define_msgblk);
  }

  // Null unless the test entered a routine; TearDown uses it to decide whether there is a frame to
  // pop.
  PROBLK *routine_ = nullptr;
};

TEST_F(MessageRoutinesTest, TextIsIssuedInTheNameOfTheCurrentRoutine) {
  JIX_TEST_IN_OWN_PROCESS();
  enter_routine("MYPRO");
  JIX_VARIABLE t = string_scalar("Something went wrong");
  Call call("MESSAGE");
  call.arg(&t);
  EXPECT_TRUE(unwound(call));
  // The routine name and a colon are put before the text, and the same string is both printed and
  // saved in the error state.
  EXPECT_EQ(g_out, "MYPRO: Something went wrong\n");
  EXPECT_EQ(fields().code, JIX_M_USER_ERR);
  EXPECT_EQ(msg(), "MYPRO: Something went wrong");
  EXPECT_EQ(text(fields().name), "JIX_M_USER_ERR");
}

TEST_F(MessageRoutinesTest, AtTheMainLevelTheMainProgramNamesTheText) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_VARIABLE t = string_scalar("top");
  Call call("MESSAGE");
  call.arg(&t);
  EXPECT_TRUE(unwound(call));
  EXPECT_EQ(g_out, "$MAIN$: top\n");
}

TEST_F(MessageRoutinesTest, LevelChoosesTheNamingRoutineAndNonameDropsIt) {
  JIX_TEST_IN_OWN_PROCESS();
  enter_routine("INNER");
  JIX_VARIABLE t = string_scalar("x");
  {
    Call call("MESSAGE");
    // A negative LEVEL counts up from the current routine, so -1 from INNER reaches the main
    // program.
    JIX_VARIABLE up = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, -1);
    call.arg(&t).kw("LEVEL", &up);
    EXPECT_TRUE(unwound(call));
    EXPECT_EQ(g_out, "$MAIN$: x\n");
  }
  g_out.clear();
  {
    Call call("MESSAGE");
    JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
    call.arg(&t).kw("NONAME", &one);
    EXPECT_TRUE(unwound(call));
    EXPECT_EQ(g_out, "x\n");
  }
}

// The selector keywords choose the action; attributes add to it.
TEST_F(MessageRoutinesTest, SelectorsAndAttributesChooseTheAction) {
  JIX_TEST_IN_OWN_PROCESS();
  // One set of keywords and its expected effects. CONTINUE prevents the unwind even beside
  // IOERROR. INFORMATIONAL alone leaves the error state untouched, but together with IOERROR it is
  // recorded. NOPRINT silences the text without stopping the recording.
  struct Case {
    std::vector<const char *> keywords;
    bool unwinds;
    int unwind_action;
    bool prints;
    bool records;
  } cases[] = {
      {{}, true, MSG_LONGJMP, true, true},
      {{"CONTINUE"}, false, 0, true, true},
      {{"INFORMATIONAL"}, false, 0, true, false},
      {{"IOERROR"}, true, MSG_IO_LONGJMP, true, true},
      {{"CONTINUE", "IOERROR"}, false, 0, true, true},
      {{"INFORMATIONAL", "IOERROR"}, false, 0, true, true},
      {{"CONTINUE", "NOPRINT"}, false, 0, false, true},
  };
  JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  JIX_VARIABLE t = string_scalar("msg");
  for (const Case &c : cases) {
    // The error state outlives a call, so without this reset a case that should not record would
    // see the code of the previous one.
    JIX_MessageResetSysvErrorState();
    g_out.clear();
    Call call("MESSAGE");
    call.arg(&t);
    for (const char *k : c.keywords) call.kw(k, &one);
    // Stays -1 when nothing is thrown, which the checks below read as no unwind.
    int action = -1;
    try {
      call.pro(jix::pro_message);
    } catch (const jix::MessageUnwind &u) {
      // Attribute bits may travel with the action, so only the action part is compared.
      action = u.action & MSG_ACTION_MASK;
    }
    SCOPED_TRACE(c.keywords.empty() ? "none" : c.keywords[0]);
    EXPECT_EQ(action != -1, c.unwinds);
    if (c.unwinds) {
      EXPECT_EQ(action, c.unwind_action);
    }
    EXPECT_EQ(!g_out.empty(), c.prints);
    EXPECT_EQ(fields().code == JIX_M_USER_ERR, c.records);
  }
}

TEST_F(MessageRoutinesTest, InformationalIsSilentUnderQuietAndNoprefixDropsThePrefix) {
  JIX_TEST_IN_OWN_PROCESS();
  jix::error_state_set_prefix("% ");
  JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  JIX_VARIABLE t = string_scalar("note");
  // Under quiet the message must vanish altogether; the same call is then repeated with quiet off
  // to show that it prints.
  g_quiet = 1;
  {
    Call call("MESSAGE");
    call.arg(&t).kw("INFORMATIONAL", &one);
    call.pro(jix::pro_message);
  }
  EXPECT_EQ(g_out, "");
  g_quiet = 0;
  {
    Call call("MESSAGE");
    call.arg(&t).kw("INFORMATIONAL", &one);
    call.pro(jix::pro_message);
  }
  EXPECT_EQ(g_out, "% $MAIN$: note\n");
  // Even when printed, an informational message does not become the last error.
  EXPECT_EQ(fields().code, 0);
  g_out.clear();
  {
    Call call("MESSAGE");
    // NOPREFIX removes only the "% " in front; the routine name stays, as that is the business of
    // NONAME.
    call.arg(&t).kw("CONTINUE", &one).kw("NOPREFIX", &one);
    call.pro(jix::pro_message);
  }
  EXPECT_EQ(g_out, "$MAIN$: note\n");
}

TEST_F(MessageRoutinesTest, LongTextIsCutAndTwoTextsAreRefused) {
  JIX_TEST_IN_OWN_PROCESS();
  std::string long_text(3000, 'a');
  JIX_VARIABLE t = string_scalar(long_text.c_str());
  JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  {
    Call call("MESSAGE");
    // NONAME keeps the routine name out, so the saved message consists of the long text alone.
    call.arg(&t).kw("CONTINUE", &one).kw("NONAME", &one);
    call.pro(jix::pro_message);
  }
  // Counts just the letters of the text, so anything inserted between them, such as a line break,
  // does not disturb the total: 1948 of the 3000 are kept.
  std::string joined;
  for (char c : msg())
    if (c == 'a') joined += c;
  EXPECT_EQ(joined.size(), 1948u);
  Call two("MESSAGE");
  // Without NAME there are no format values to supply, so a second positional argument is an error
  // in the count of arguments.
  two.arg(&t).arg(&t);
  EXPECT_EQ(jixtest::raised_code([&] { two.pro(jix::pro_message); }), JIX_M_WRGNUMARGS);
  Call none("MESSAGE");
  g_out.clear();
  JIX_MessageResetSysvErrorState();
  // A call with no arguments does nothing: it prints no line and records no error.
  none.pro(jix::pro_message);
  EXPECT_EQ(g_out, "");
  EXPECT_EQ(fields().code, 0);
}

TEST_F(MessageRoutinesTest, ReissueLastThrowsTheSavedErrorAgain) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  {
    Call nothing("MESSAGE");
    nothing.kw("REISSUE_LAST", &one);
    EXPECT_FALSE(unwound(nothing));  // no last error yet
  }
  // MSG_RET records the error and returns, and that action is saved with it. Reissuing therefore
  // returns as well instead of unwinding.
  JIX_Message(JIX_M_CNTGETMEM, MSG_RET, "buffers");
  g_out.clear();
  // REISSUE_LAST is tried alone and then with TRACEBACK, the keyword it tolerates. Each pass
  // prints the saved text once, which makes the two lines expected below.
  for (const char *accepted : {"REISSUE_LAST", "TRACEBACK"}) {
    Call call("MESSAGE");
    call.kw("REISSUE_LAST", &one);
    if (std::string(accepted) == "TRACEBACK") call.kw("TRACEBACK", &one);
    EXPECT_FALSE(unwound(call));  // the saved action was MSG_RET
  }
  EXPECT_EQ(g_out, "Unable to allocate memory: buffers.\nUnable to allocate memory: buffers.\n");
  EXPECT_EQ(fields().code, JIX_M_CNTGETMEM);

  JIX_VARIABLE t = string_scalar("x");
  // These keywords would alter the message or the state that is to be reissued, so each is
  // refused. BLOCK gets a string value, the others a number.
  for (const char *conflicting : {"NOPRINT", "BLOCK", "LEVEL", "RESET_ERROR_STATE"}) {
    Call call("MESSAGE");
    call.kw("REISSUE_LAST", &one).kw(conflicting, std::string(conflicting) == "BLOCK" ? &t : &one);
    EXPECT_EQ(jixtest::raised_code([&] { call.pro(jix::pro_message); }), JIX_M_KEYWORD_CONFLICT) << conflicting;
  }
  Call with_text("MESSAGE");
  with_text.arg(&t).kw("REISSUE_LAST", &one);
  EXPECT_EQ(jixtest::raised_code([&] { with_text.pro(jix::pro_message); }), JIX_M_KEYWORD_CONFLICT);
}

TEST_F(MessageRoutinesTest, ResetErrorStateClearsFirst) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_Message(JIX_M_CNTGETMEM, MSG_RET, "x");
  JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  Call call("MESSAGE");
  // The keyword works without any message text, and it must clear the saved last error as well as
  // the visible fields.
  call.kw("RESET_ERROR_STATE", &one);
  call.pro(jix::pro_message);
  EXPECT_EQ(fields().code, 0);
  EXPECT_EQ(msg(), "");
  EXPECT_EQ(jix::error_state().last.global_code, 0);
}

TEST_F(MessageRoutinesTest, NamedMessageFormatsTheValues) {
  JIX_TEST_IN_OWN_PROCESS();
  // The %N at the start of the first format is where the routine name goes; the second format has
  // none.
  define("MYBLK", {"bad_value", "plain"}, {"%NValue %d is out of range for %s.", "No values here"});
  JIX_MBLK *block = jix::message_block_find("MYBLK", 5);
  ASSERT_NE(block, nullptr);
  enter_routine("CHECKER");
  JIX_VARIABLE v = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 42);
  JIX_VARIABLE s = string_scalar("width");
  JIX_VARIABLE bname = string_scalar("MYBLK");
  JIX_VARIABLE name = string_scalar("bad_value");
  Call call("MESSAGE");
  // With NAME given, the positional arguments are values for the format, taken in order: 42 for %d
  // and "width" for %s.
  call.arg(&v).arg(&s).kw("NAME", &name).kw("BLOCK", &bname);
  EXPECT_TRUE(unwound(call));
  EXPECT_EQ(g_out, "CHECKER: Value 42 is out of range for width.\n");
  // A message's code is the negative of the block's base plus its index. The first entry gives
  // -base and the second, checked below, -(base + 1).
  EXPECT_EQ(fields().code, -block->base);
  // Names are held in upper case, so one defined and looked up as bad_value is reported as
  // BAD_VALUE.
  EXPECT_EQ(text(fields().name), "BAD_VALUE");
  EXPECT_EQ(text(fields().block), "MYBLK");

  g_out.clear();
  JIX_VARIABLE plain = string_scalar("PLAIN");
  JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  Call none("MESSAGE");
  none.kw("NAME", &plain).kw("BLOCK", &bname).kw("CONTINUE", &one);
  none.pro(jix::pro_message);
  // CHECKER is still the current routine, but a format without %N gets no routine name.
  EXPECT_EQ(g_out, "No values here\n");
  EXPECT_EQ(fields().code, -(block->base + 1));
}

TEST_F(MessageRoutinesTest, NamedMessageErrors) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_VARIABLE nosuch = string_scalar("NOSUCHBLOCK");
  JIX_VARIABLE name = string_scalar("whatever");
  Call unknown_block("MESSAGE");
  unknown_block.kw("NAME", &name).kw("BLOCK", &nosuch);
  EXPECT_EQ(jixtest::raised_code([&] { unknown_block.pro(jix::pro_message); }), JIX_M_MSGBLK_NOSUCHBLOCK);
  EXPECT_EQ(msg(), "Attempt to reference unknown message block: NOSUCHBLOCK.");
  Call unknown_name("MESSAGE");
  // Without BLOCK the name is looked up in the core block, which the error text then mentions.
  unknown_name.kw("NAME", &name);
  EXPECT_EQ(jixtest::raised_code([&] { unknown_name.pro(jix::pro_message); }), JIX_M_MSGBLK_NOERR);
  EXPECT_EQ(msg(), "Message block JIX_MBLK_CORE does not contain specified error: WHATEVER.");
  // An empty name is the block's code 0: in the core block, no message.
  JIX_VARIABLE empty = string_scalar("");
  Call code0("MESSAGE");
  code0.kw("NAME", &empty);
  JIX_MessageResetSysvErrorState();
  EXPECT_FALSE(unwound(code0));
  EXPECT_EQ(fields().code, 0);
}

TEST_F(MessageRoutinesTest, StrMessageCodesNamesBlocksAndFormats) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  // One code, an optional keyword and the string expected back. The sign of the code does not
  // matter, and without a keyword the raw format is returned with its %s unfilled.
  struct Case {
    JIX_LONG code;
    const char *kw;
    const char *want;
  } cases[] = {
      {-155, nullptr, "Unable to allocate memory: %s."},
      {155, nullptr, "Unable to allocate memory: %s."},
      {-155, "NAME", "JIX_M_CNTGETMEM"},
      {-155, "BLOCK", "JIX_MBLK_CORE"},
      {0, "NAME", "JIX_M_SUCCESS"},
  };
  for (const Case &c : cases) {
    JIX_VARIABLE v = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, c.code);
    Call call("STRMESSAGE");
    call.arg(&v);
    if (c.kw) call.kw(c.kw, &one);
    JIX_VPTR r = call.fun(jix::fn_strmessage);
    ASSERT_EQ(r->type, JIX_TYP_STRING);
    EXPECT_EQ(text(r->value.str), c.want) << c.code << (c.kw ? c.kw : "");
  }
  // A name is turned into its code either by CODE or by NAME and BLOCK given together. The
  // lower-case spelling matches too, and the code returned is the negative form.
  for (const char *kws : {"CODE", "NAME+BLOCK"}) {
    JIX_VARIABLE name = string_scalar("jix_m_cntgetmem");
    Call call("STRMESSAGE");
    call.arg(&name);
    if (std::string(kws) == "CODE")
      call.kw("CODE", &one);
    else
      call.kw("NAME", &one).kw("BLOCK", &one);
    JIX_VPTR r = call.fun(jix::fn_strmessage);
    EXPECT_EQ(r->type, JIX_TYP_LONG);
    EXPECT_EQ(r->value.l, -155) << kws;
  }
}

TEST_F(MessageRoutinesTest, StrMessageRefusesUnknownCodesAndNames) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  // A code beyond the messages defined in this process, which must raise an error and not return
  // some empty text.
  JIX_VARIABLE big = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 5000);
  Call code("STRMESSAGE");
  code.arg(&big);
  EXPECT_EQ(jixtest::raised_code([&] { code.fun(jix::fn_strmessage); }), JIX_M_INVALIDMSG);
  std::string too_long(65, 'A');
  // An unknown name, an empty one and one of 65 characters all end in the same error.
  for (const char *name : {"NO_SUCH_MESSAGE", "", too_long.c_str()}) {
    JIX_VARIABLE n = string_scalar(name);
    Call call("STRMESSAGE");
    call.arg(&n).kw("CODE", &one);
    EXPECT_EQ(jixtest::raised_code([&] { call.fun(jix::fn_strmessage); }), JIX_M_INVALIDMSG) << name;
  }
}

TEST_F(MessageRoutinesTest, DefinedBlocksFollowTheCoreBlock) {
  JIX_TEST_IN_OWN_PROCESS();
  // Three names meet two formats, so the surplus name is dropped. The doubled backslash puts a
  // backslash and a t into the format, which the definition must turn into a real tab.
  define("USERBLK", {"one", "two", "three"}, {"First %s", "Second\\tsecond"});
  JIX_MBLK *b = jix::message_block_find("USERBLK", 7);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->n_entries, 2);  // the shorter of names and formats
  // Global codes run on from the core block: the first entry here has index JIX_M_CORE_COUNT and
  // the second one more, which is the code passed to STRMESSAGE below.
  EXPECT_EQ(b->base, JIX_M_CORE_COUNT);
  EXPECT_STREQ(b->entries[0].name, "ONE");
  EXPECT_STREQ(b->entries[1].format, "Second\tsecond");
  // STRMESSAGE finds the entries by their global codes and names.
  JIX_VARIABLE v = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, -(JIX_M_CORE_COUNT + 1));
  Call call("STRMESSAGE");
  call.arg(&v);
  EXPECT_EQ(text(call.fun(jix::fn_strmessage)->value.str), "Second\tsecond");
  // The blocks list in name order.
  auto blocks = jix::message_blocks_by_name();
  // Just the core block and USERBLK. The count holds only because the test has a process to
  // itself, without blocks defined by other tests.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_STREQ(jix::message_block_name(blocks[0]), "JIX_MBLK_CORE");
}

TEST_F(MessageRoutinesTest, PrefixAndDuplicates) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_VARIABLE prefix = string_scalar("app_");
  define("PBLK", {"err"}, {"Text"}, "PREFIX", &prefix);
  JIX_MBLK *b = jix::message_block_find("PBLK", 4);
  ASSERT_NE(b, nullptr);
  // The prefix is joined to the name and the whole is put in upper case: app_ and err become
  // APP_ERR.
  EXPECT_STREQ(b->entries[0].name, "APP_ERR");

  EXPECT_EQ(jixtest::raised_code([&] { define("PBLK", {"x"}, {"y"}); }), JIX_M_MSGBLK_DUP);
  JIX_VARIABLE one = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 1);
  // The refused duplicate has left its code in the error state, which would hide whether the next
  // call is silent.
  JIX_MessageResetSysvErrorState();
  define("PBLK", {"x"}, {"y"}, "IGNORE_DUPLICATE", &one);
  EXPECT_EQ(fields().code, 0);
  // The same pointer as before shows that the ignored definition did not replace the first block.
  EXPECT_EQ(jix::message_block_find("PBLK", 4), b);
}

TEST_F(MessageRoutinesTest, DefineRefusesBadArguments) {
  JIX_TEST_IN_OWN_PROCESS();
  // One thousand and one characters, more than the PREFIX keyword takes.
  std::string long_prefix(1001, 'p');
  JIX_VARIABLE prefix = string_scalar(long_prefix.c_str());
  EXPECT_EQ(jixtest::raised_code([&] { define("B1", {"a"}, {"b"}, "PREFIX", &prefix); }), JIX_M_STRING_TOO_LONG);
  EXPECT_EQ(msg(), "DEFINE_MSGBLK: String too long: prefix keyword.");
  EXPECT_EQ(jixtest::raised_code([&] { define("", {"a"}, {"b"}); }), JIX_M_NULLSTR);
  // One bad name refuses the whole definition; the valid first entry must not leave a partial B2
  // behind.
  EXPECT_EQ(jixtest::raised_code([&] { define("B2", {"a", ""}, {"b", "c"}); }), JIX_M_NULLSTR);
  EXPECT_EQ(jix::message_block_find("B2", 2), nullptr);

  JIX_VARIABLE b = string_scalar("B3");
  JIX_VARIABLE num = jixtest::scalar<JIX_LONG>(JIX_TYP_LONG, 3);
  JIX_VARIABLE s = string_scalar("x");
  // The call is built by hand because define passes string arrays only, while this needs a number
  // in the place of the names.
  Call call("DEFINE_MSGBLK");
  call.arg(&b).arg(&num).arg(&s);
  EXPECT_EQ(jixtest::raised_code([&] { call.pro(jix::pro_define_msgblk); }), JIX_M_REQSTR);
}

TEST_F(MessageRoutinesTest, HelpLastMessageShowsTextAndTraceback) {
  JIX_TEST_IN_OWN_PROCESS();
  jix::error_state_set_prefix("% ");
  // MSG_ATTR_NOPRINT records the error without showing it, and MSG_RET returns here, so the text
  // checked below comes from the help listing alone.
  JIX_MessageErrno(JIX_M_CNTGETMEM, ENOENT, MSG_RET | MSG_ATTR_NOPRINT, "tables");
  g_out.clear();
  jix::JIX_HelpLastMessage();
  // The system's text for the errno value follows on a line of its own, indented by two blanks and
  // without the prefix.
  EXPECT_EQ(g_out, std::string("% Unable to allocate memory: tables.\n  ") + std::strerror(ENOENT) + "\n");
}

// The distribution folder is read at start-up: each test runs in a process
// of its own.
class MotdTest : public ::testing::Test {
 protected:
  // The process number keeps tests that run at the same time from sharing a folder.
  std::filesystem::path dist_ = std::filesystem::temp_directory_path() / ("motd_test_" + std::to_string(getpid()));
  // Removing a folder that was never created is not an error, so this also suits the test without
  // files.
  void TearDown() override { std::filesystem::remove_all(dist_); }
};

TEST_F(MotdTest, ShowsTheGeneralThenTheSystemFileLineByLine) {
  JIX_TEST_IN_OWN_PROCESS();
  std::filesystem::create_directories(dist_ / "help" / "motd");
  // The 250 characters are longer than one piece of output: they come out as 199 and then 51 on a
  // line of their own.
  std::ofstream(dist_ / "help" / "motd" / "motd.txt") << "Welcome\nsecond line\n" << std::string(250, 'x') << "\n";
  std::ofstream(dist_ / "help" / "motd" / "linux.txt") << "system notes\n";
  // Must come before the initialisation below, which is where the folder is read.
  setenv("JIX_DIR", dist_.c_str(), 1);
  JIX_InitInternalThroughPref();
  jix::builtin_structs_init();
  JIX_SysvarInitAll();
  jix::stdunits_open();
  JIX_ToutPush(capture);
  g_out.clear();
  jix::motd_show();
  EXPECT_EQ(g_out,
            "Welcome\nsecond line\n" + std::string(199, 'x') + "\n" + std::string(51, 'x') + "\nsystem notes\n");
}

TEST_F(MotdTest, MissingFilesAreSkippedSilently) {
  JIX_TEST_IN_OWN_PROCESS();
  // Points at a folder that this test never creates, so neither the general nor the system file
  // can be opened.
  setenv("JIX_DIR", dist_.c_str(), 1);
  JIX_InitInternalThroughPref();
  jix::stdunits_open();
  JIX_ToutPush(capture);
  g_out.clear();
  jix::motd_show();
  EXPECT_EQ(g_out, "");
}

}  // namespace
