// jix_xml as the jix program loads it: the description against the tables
// JIX_Load registers, one load, both kinds of session reset, the memory the
// library takes, text in two locales, SAVE's refusals, and the ownership
// walk over a container entry whose object was lost.
#include <clocale>
#include <dlfcn.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module_fixture.hpp"
#include "support/own_process.hpp"

namespace {

using jixmodtest::TempDir;

const std::string kLibrary = JIX_TEST_MODULE_OUTPUT_DIR "/jix_xml.so";
const std::string kFixtures = JIX_TEST_XML_FIXTURES;

class XmlModule : public jixmodtest::SessionTest {
 protected:
  void SetUp() override { start(JIX_TEST_MODULE_OUTPUT_DIR); }
  // A symbol of the loaded module library (null when it is not loaded).
  template <class F> static F hook(const char *name) { return jixmodtest::module_hook<F>(kLibrary, name); }
  static long counter(const char *name) {
    auto f = hook<long (*)(const char *)>("JIX_ModuleTestCounter");
    return f ? f(name) : -1;
  }
  static int loads() {
    auto f = hook<int (*)()>("JIX_ModuleTestLoadCount");
    return f ? f() : 0;
  }
};

struct Line {
  bool function;
  std::string name;
  int min, max;
  bool keywords;
};

std::vector<Line> description_lines() {
  std::ifstream in(JIX_TEST_MODULE_OUTPUT_DIR "/jix_xml.dlm");
  std::vector<Line> lines;
  std::string word;
  for (std::string text; std::getline(in, text);) {
    std::istringstream s(text);
    s >> word;
    if (word != "FUNCTION" && word != "PROCEDURE") continue;
    Line l{word == "FUNCTION", "", 0, 0, false};
    s >> l.name >> l.min >> l.max;
    std::string flag;
    while (s >> flag) l.keywords |= flag == "KEYWORDS";
    lines.push_back(l);
  }
  return lines;
}

TEST_F(XmlModule, DescriptionListsExactlyTheRegisteredRoutines) {
  EXPECT_EQ(loads(), 0);
  EXPECT_EQ(number("p = obj_new('JIXffXMLSAX') & print, obj_valid(p)"), 1);
  auto routine = hook<const JIX_SYSFUN_DEF2 *(*)(int, int)>("JIX_ModuleTestRoutine");
  ASSERT_NE(routine, nullptr);
  std::vector<Line> lines = description_lines();
  int index[2] = {0, 0};
  for (const Line &l : lines) {
    const JIX_SYSFUN_DEF2 *def = routine(l.function ? 1 : 0, index[l.function ? 1 : 0]++);
    ASSERT_NE(def, nullptr) << l.name;
    EXPECT_EQ(def->name, l.name);
    EXPECT_EQ(def->arg_min, l.min) << l.name;
    EXPECT_EQ(def->arg_max, l.max) << l.name;
    EXPECT_EQ((def->flags & JIX_SYSFUN_DEF_F_KEYWORDS) != 0, l.keywords) << l.name;
  }
  EXPECT_EQ(index[1], 91);
  EXPECT_EQ(index[0], 65);
  EXPECT_EQ(routine(1, 91), nullptr);
  EXPECT_EQ(routine(0, 65), nullptr);
  // The installed description is the source tree's.
  std::ifstream a(JIX_TEST_MODULE_OUTPUT_DIR "/jix_xml.dlm"), b(JIX_TEST_XML_SOURCE_DLM);
  std::stringstream sa, sb;
  sa << a.rdbuf();
  sb << b.rdbuf();
  EXPECT_EQ(sa.str(), sb.str());
}

TEST_F(XmlModule, LoadsOnceWhateverIsCalled) {
  run("d = obj_new('JIXffXMLDOMDocument') & s = obj_new('JIXffXMLSAX') & e = d->createelement('x')");
  run("n = obj_new('JIXffXMLDOMText') & obj_destroy, [d, s, n]");
  EXPECT_EQ(loads(), 1);
}

TEST_F(XmlModule, ResetsFreeEachNativeObjectOnceAndTheModuleGoesOn) {
  // The module's counters are the process's.
  JIX_TEST_IN_OWN_PROCESS();
  run("d1 = obj_new('JIXffXMLDOMDocument', filename='" + kFixtures + "/good.xml')");
  run("d2 = obj_new('JIXffXMLDOMDocument') & r = d1->getdocumentelement() & l = r->getchildnodes()");
  run("it = d1->createnodeiterator(obj_new(), filter_name='no_such_filter')");
  run("s = obj_new('JIXffXMLSAX') & s->parsefile, '<a/>', /xml_string");
  const long parsers = counter("parser freed"), documents = counter("document freed");
  ASSERT_EQ(counter("sax reader freed"), 0);
  run(".reset_session");
  EXPECT_EQ(counter("parser freed"), parsers + 1);
  EXPECT_EQ(counter("document freed"), documents + 1);
  EXPECT_EQ(counter("sax reader freed"), 1);
  EXPECT_EQ(run("help, obj_valid()"), "<Expression>    OBJREF    = <NullObject>\n");
  // New objects work after the reset.
  EXPECT_EQ(run("d = obj_new('JIXffXMLDOMDocument', string='<a><b/></a>') & print, "
                "(d->getdocumentelement())->getnodename()"),
            "a\n");
  run(".full_reset_session");
  run("!quiet = 1");
  EXPECT_EQ(counter("parser freed"), parsers + 2);
  // The library stayed loaded (its counters kept counting), and the next
  // call ran JIX_Load again in it.
  EXPECT_EQ(
      run("d = obj_new('JIXffXMLDOMDocument', string='<z/>') & print, (d->getdocumentelement())->getnodename()"),
      "z\n");
  EXPECT_EQ(loads(), 2);
  EXPECT_EQ(number("s = obj_new('JIXffXMLSAX') & s->getproperty, validation_mode=v & print, v"), 1);
}

TEST_F(XmlModule, TheLibrarysMemoryIsCountedAndReturned) {
  run("s = obj_new('JIXffXMLSAX') & obj_destroy, s");  // loaded, platform up
  // The name is a variable made first: a long string constant is interned
  // for the session, and would count as held in a deep folder.
  run("f = '" + kFixtures + "/good.xml'");
  long before = number("print, memory(/current)");
  run("d = obj_new('JIXffXMLDOMDocument', filename=f)");
  long loaded = number("print, memory(/current)");
  EXPECT_GT(loaded - before, 4000);  // the parser and its document
  run("e = (d->getdocumentelement())->getfirstchild() & obj_destroy, d");
  EXPECT_EQ(number("print, memory(/current)"), before);
}

// Text goes in and out as UTF-8 whatever the process locale says: the
// language's strings are UTF-8 and the core never sets a locale.
TEST_F(XmlModule, NonAsciiTextRoundTripsInBothLocales) {
  const std::string value = "\xC3\xA4 \xE6\xBC\xA2 \xF0\x9F\x98\x80";  // a-umlaut, a CJK character, an astral one
  for (const char *locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
    run("d = obj_new('JIXffXMLDOMDocument', string='<r a=\"x\">t</r>') & r = d->getdocumentelement()");
    run("v = '" + value + "'");
    run("r->setattribute, 'k', v & a = r->getattributenode('a') & a->setnodevalue, v");
    run("t = d->createtextnode(v) & void = r->appendchild(t)");
    EXPECT_EQ(run("print, r->getattribute('k')"), value + "\n");
    EXPECT_EQ(run("print, a->getnodevalue()"), value + "\n");
    EXPECT_EQ(run("print, t->getdata()"), value + "\n");
    // The astral character counts as two 16-bit units.
    EXPECT_EQ(number("print, t->getlength()"), 6);
    std::string saved = run("d->save, string=s, encoding='UTF-8' & print, s");
    EXPECT_NE(saved.find("k=\"" + value + "\""), std::string::npos) << saved;
    EXPECT_NE(saved.find(">t" + value + "</r>"), std::string::npos) << saved;
    // Bytes that are not UTF-8 are read as ISO-8859-1.
    run("t->setdata, string(byte([228, 32, 120]))");
    EXPECT_EQ(run("print, t->getdata()"), "\xC3\xA4 x\n");
    run("obj_destroy, d");
  }
  std::setlocale(LC_ALL, "C");
}

TEST_F(XmlModule, SaveRefusesPlacesItCannotWrite) {
  TempDir dir;
  const std::string locked = dir.write("locked.xml", "<old/>");
  chmod(locked.c_str(), 0444);
  run("d = obj_new('JIXffXMLDOMDocument', string='<a/>')");
  struct Case {
    std::string target;
    bool refused;
  } cases[] = {{dir.path() + "/missing/out.xml", true}, {locked, geteuid() != 0}, {"", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.target);
    std::string out = run("d->save, filename='" + c.target + "'");
    EXPECT_EQ(out.find("Cannot save file to") != std::string::npos, c.refused) << out;
    EXPECT_EQ(out.find("not writable.") != std::string::npos, c.refused) << out;
  }
  // FILENAME='' wrote nothing anywhere near.
  EXPECT_EQ(std::ifstream(dir.path() + "/missing/out.xml").good(), false);
  std::ifstream old(locked);
  std::string kept((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
  if (geteuid() != 0) {
    EXPECT_EQ(kept, "<old/>");
  }
  EXPECT_EQ(code_of("d->save, filename='a', string=s"), JIX_M_KEYWORD_CONFLICT);
  // An empty document's text, as the library writes it.
  EXPECT_NE(run("e = obj_new('JIXffXMLDOMDocument') & e->save, string=s & print, s").find("<?xml"),
            std::string::npos);
}

TEST_F(XmlModule, NameLongerThanAPathIsRefusedNotCut) {
  const std::string name(1100, 'a');
  EXPECT_EQ(code_of("d = obj_new('JIXffXMLDOMDocument') & d->load, filename='" + name + "'"),
            JIX_M_FILE_NAMETOOLONG);
  EXPECT_EQ(code_of("s = obj_new('JIXffXMLSAX') & s->parsefile, '" + name + "'"), JIX_M_FILE_NAMETOOLONG);
  // A leading "//" is an ordinary path here.
  EXPECT_EQ(number("d->load, filename='/" + kFixtures + "/good.xml' & print, obj_valid(d->getdocumentelement())"),
            1);
}

// A wrapper whose heap variable went away without its CLEANUP (as when the
// heap is torn down under it) leaves an entry in its owner's container: the
// owner's CLEANUP passes over that entry and still destroys the wrappers
// after it, each once.
TEST_F(XmlModule, OwnerCleanupGoesOnPastALostEntry) {
  run("d = obj_new('JIXffXMLDOMDocument', filename='" + kFixtures + "/good.xml') & r = d->getdocumentelement()");
  run("o = r->getfirstchild() & w1 = o->getnextsibling() & w2 = o->getparentnode() & w3 = o->getnextsibling()");
  run("g = w3->getfirstchild()");  // a nested wrapper of a later entry
  JIX_HEAPVAR *lost = hv_of("w2");
  ASSERT_NE(lost, nullptr);
  JIX_Delvar(&lost->var);
  JIX_HeapVarDelete(lost->hvid, nullptr, 0);
  EXPECT_EQ(run("print, obj_valid(w1), obj_valid(w2), obj_valid(w3), obj_valid(g)"), "   1   0   1   1\n");
  run("obj_destroy, o");
  EXPECT_EQ(run("print, obj_valid(w1), obj_valid(w3), obj_valid(g)"), "   0   0   0\n");
  run("obj_destroy, d");
  EXPECT_EQ(run("help, obj_valid()"), "<Expression>    OBJREF    = <NullObject>\n");
}

// A message procedure that destroys or reloads its document during the
// load: the destruction is passed over, the reload refused, and the load
// ends as it would have.
TEST_F(XmlModule, DocumentIsGuardedDuringItsLoadAndSteps) {
  TempDir dir;
  dir.write("kill.pro",
            "pro kill_doc, f, l, c, m\n  common g, d\n  obj_destroy, d\nend\n"
            "pro reload_doc, f, l, c, m\n  common g, d\n  d->load, string='<other/>'\nend\n");
  run("cd, '" + dir.path() + "'");
  run(".compile kill.pro");
  run("common g, d");
  run("d = obj_new('JIXffXMLDOMDocument')");
  std::string out = run("d->load, string='<a><b></a>', msg_fatal='kill_doc'");
  EXPECT_NE(out.find("Error encountered during the parse operation."), std::string::npos) << out;
  EXPECT_EQ(number("print, obj_valid(d)"), 1);
  out = run("d->load, string='<a><b></a>', msg_fatal='reload_doc'");
  EXPECT_NE(out.find("DOM Exception: INVALID_STATE_ERR"), std::string::npos) << out;
  EXPECT_NE(out.find("RELOAD_DOC"), std::string::npos) << out;
  EXPECT_EQ(number("d->load, string='<fine/>' & print, obj_valid(d->getdocumentelement())"), 1);
  run("obj_destroy, d");
}

}  // namespace
