// The status bridge into the user's callback function, driven through two
// routines this program registers in the core: OGC_TEST_STATUS calls the
// bridge with a text, a progress record and callback data, OGC_TEST_PARSE
// parses a file with the bridge installed. The callback functions live in
// callbacks/.
#include <xercesc/util/PlatformUtils.hpp>

#include <string>

#include "module_fixture.hpp"
#include "ogc_base.hpp"
#include "ogc_module.hpp"
#include "ogc_test_support.hpp"

namespace {

const std::string kData = JIX_TEST_OGC_DATA;
bool g_cancelled = false;

// Reports a client exception as the module's classes do.
void Translate(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const CCurlException &x) {
    jixogc::g_block.fail(jixogc::M_OGC_ERRS1, (std::string("CCurlException: ") + x.Message()).c_str());
  } catch (...) {
  }
}
void Unknown() { jixogc::g_block.fail(jixogc::M_OGC_ERRS1, "unknown exception"); }

JIX_HVID DataId(JIX_VPTR v) { return v->type == JIX_TYP_PTR ? v->value.hvid : 0; }

// OGC_TEST_STATUS(callback, text, progress (5 numbers or 0), data pointer or 0)
JIX_VPTR TestStatus(int, JIX_VPTR argv[], char *) {
  return jixmod::guard(
      [&] {
        CurlProgress progress{};
        const CurlProgress *given = nullptr;
        if (argv[2]->flags & JIX_VAR_ARRAY) {
          JIX_VPTR d = JIX_BasicTypeConversion(1, &argv[2], JIX_TYP_DOUBLE);
          jixmod::Temp held = jixmod::Temp::if_temp(d, argv[2]);
          auto *v = reinterpret_cast<double *>(d->value.arr->data);
          progress = CurlProgress{static_cast<int32_t>(v[0]), v[1], v[2], v[3], v[4]};
          given = &progress;
        }
        int answer = jixogc::OgcStatusCallback(jixmod::string_arg(argv[0]), DataId(argv[3]),
                                               jixmod::string_arg(argv[1]), given);
        return JIX_GettmpLong(answer);
      },
      Translate, Unknown);
}

// OGC_TEST_PARSE, file, callback[, data pointer]
void TestParse(int argc, JIX_VPTR argv[], char *) {
  jixmod::guard(
      [&] {
        COgcBase ogc;
        ogc.CurlSetStatusCallback(jixogc::OgcStatusCallback);
        ogc.CurlSetCallbackFunction(jixmod::string_arg(argv[1]));
        if (argc > 2) ogc.CurlSetCallbackData(DataId(argv[2]));
        ogctest::Recorder handler(&ogc);
        g_cancelled = false;
        ogc.ParseXmlFile(&handler, jixmod::string_arg(argv[0]), 0, 0);
        g_cancelled = ogc.Cancelled();
      },
      Translate, Unknown);
}

JIX_SYSFUN_DEF2 g_functions[] = {jixmod::routine(TestStatus, "OGC_TEST_STATUS", 4, 4)};
JIX_SYSFUN_DEF2 g_procedures[] = {jixmod::routine(TestParse, "OGC_TEST_PARSE", 2, 3)};

class CoreEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    jixmodtest::SessionTest::start("/nonexistent");
    ASSERT_TRUE(jixogc::DefineMessageBlock());
    ASSERT_TRUE(JIX_SysRtnAdd(g_functions, 1, 1));
    ASSERT_TRUE(JIX_SysRtnAdd(g_procedures, 0, 1));
    jixmodtest::SessionTest::run("print, 1");
    // The bridge calls compiled functions only: compile them first.
    for (const char *f : {"ogc_cb_show", "ogc_cb_result", "ogc_cb_raise", "ogc_cb_change"})
      jixmodtest::SessionTest::run(std::string(".compile ") + JIX_TEST_OGC_CALLBACKS + "/" + f + ".pro");
    xercesc::XMLPlatformUtils::Initialize();  // the parser's exceptions need it
  }
};
const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new CoreEnvironment);

using OgcStatusBridge = jixmodtest::SessionTest;

TEST_F(OgcStatusBridge, StatusBridgePassesTextProgressAndData) {
  EXPECT_EQ(run("print, ogc_test_status('ogc_cb_show', 'Sending Http Get Request: ', 0, 0)"),
            "cb[2] Sending Http Get Request:  |0,0,0,0,0| LONG64\n           1\n");
  // Counts truncated toward zero, in the order flag, download total,
  // downloaded, upload total, uploaded.
  EXPECT_EQ(run("print, ogc_test_status('OGC_CB_SHOW', 'p', [1, 2000.9, 1000.5, 30.99, 7], 0)"),
            "cb[2] p |1,2000,1000,30,7| LONG64\n           1\n");
  run("p = ptr_new(42)");
  EXPECT_EQ(run("print, ogc_test_status('ogc_cb_show', 'd', 0, p)"),
            "cb[3] d |0,0,0,0,0| LONG64 data=42\n           1\n");
  // The function gets a copy: changing it leaves the variable as it was.
  run("*p = 'orig'");
  EXPECT_EQ(run("print, ogc_test_status('ogc_cb_change', 'c', 0, p) & print, *p"), "           1\norig\n");
  // Data that no longer exists is not passed.
  run("ptr_free, p");
  EXPECT_EQ(run("print, ogc_test_status('ogc_cb_show', 'gone', 0, p)"),
            "cb[2] gone |0,0,0,0,0| LONG64\n           1\n");
}

TEST_F(OgcStatusBridge, StatusBridgeResultIsReadAsSixtyFourBits) {
  const struct {
    const char *answer;
    int expected;
  } cases[] = {{"0LL", 0}, {"1LL", 1}, {"65536LL", 1},  {"4294967296LL", 1}, {"-1LL", 1},
               {"'0'", 0}, {"'7'", 1}, {"[0LL, 1]", 0}, {"0.5d", 0},         {"1.5d", 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.answer);
    run(std::string("answer = ptr_new(") + c.answer + ")");
    EXPECT_EQ(number("print, ogc_test_status('ogc_cb_result', 't', 0, answer)"), c.expected);
    run("ptr_free, answer");
  }
}

TEST_F(OgcStatusBridge, StatusBridgeWithoutAFunctionCallsNothing) {
  EXPECT_EQ(run("print, ogc_test_status('', 'quiet', 0, 0)"), "           1\n");
}

std::string FirstLine(const std::string &text) { return text.substr(0, text.find('\n')); }

TEST_F(OgcStatusBridge, AnErrorOfTheCallbackArrivesAsItself) {
  EXPECT_EQ(FirstLine(run("r = ogc_test_status('ogc_cb_raise', 'hello', 0, 0)")),
            "% OGC_CB_RAISE: raised by the callback: hello");
  run("retall");
  // Also out of a parse: the parser's catch-all does not swallow it.
  EXPECT_EQ(FirstLine(run("ogc_test_parse, '" + kData + "/dtd_valid.xml', 'ogc_cb_raise'")),
            "% OGC_CB_RAISE: raised by the callback: XML DTD validation is off. ");
  run("retall");
  // And the next parse works.
  std::string out = run("ogc_test_parse, '" + kData + "/dtd_valid.xml', 'ogc_cb_show'");
  EXPECT_EQ(out,
            "cb[2] XML DTD validation is off.  |0,0,0,0,0| LONG64\n"
            "cb[2] XML Schema validation is off.  |0,0,0,0,0| LONG64\n");
  // A client failure of the parse reaches the language as the module's
  // message ("%N %s": the routine's name, a colon and two blanks).
  out = run("ogc_test_parse, '" + kData + "/service_exception.xml', ''");
  EXPECT_EQ(FirstLine(out), "% OGC_TEST_PARSE:  CCurlException: Error: Remote OGC server returned a service");
  EXPECT_NE(out.find("exception: (bad layer)."), std::string::npos) << out;
}

TEST_F(OgcStatusBridge, AZeroAnswerDuringAParseSetsTheCancelFlag) {
  run("answer = ptr_new(0LL)");
  run("ogc_test_parse, '" + kData + "/dtd_valid.xml', 'ogc_cb_result', answer");
  EXPECT_TRUE(g_cancelled);
  run("*answer = 65536LL");
  run("ogc_test_parse, '" + kData + "/dtd_valid.xml', 'ogc_cb_result', answer");
  EXPECT_FALSE(g_cancelled);
  run("ptr_free, answer");
}

TEST_F(OgcStatusBridge, ParserNotesArePrintedAsInformationOfTheModule) {
  std::string out = run("ogc_test_parse, '" + kData + "/no_grammar.xml', ''");
  EXPECT_EQ(out, "");  // no validation asked, no notes
  COgcBase ogc;
  ogctest::Recorder handler(&ogc);
  jixmodtest::captured().clear();
  ogc.ParseXmlFile(&handler, (kData + "/dtd_invalid.xml").c_str(), 0, 2);
  EXPECT_EQ(jixmodtest::captured().rfind("%  Error SAX Parser: Message (", 0), 0u) << jixmodtest::captured();
}

}  // namespace
