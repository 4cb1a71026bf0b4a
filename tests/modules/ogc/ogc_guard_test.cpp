// A status callback runs user code in the middle of a request of its own
// object: CLEANUP, INIT and a second request of that object are refused
// there, at every status text (during the transfer and between its steps),
// the request runs to its end and the object stays usable. The cleanup of
// another object is not held up. Every object gets short transfer
// time-outs, and the program its own ctest time-out, so that a fault here
// cannot hold the run.
#include <cstdlib>
#include <string>

#include "module_fixture.hpp"
#include "ogc_served_test.hpp"

namespace {

std::string Home() {
  static jixmodtest::TempDir home;  // lives to the end of the program
  return home.path();
}

class Session : public jixmodtest::SessionTest {
 protected:
  static void SetUpTestSuite() {
    setenv("HOME", Home().c_str(), 1);
    start(JIX_TEST_MODULE_OUTPUT_DIR);
    run(".compile " JIX_TEST_OGC_CALLBACKS "/ogc_cb_cleanup.pro");
    run(".compile " JIX_TEST_OGC_CALLBACKS "/ogc_cb_reenter.pro");
  }
};

class RequestGuard : public ogctest::Served<Session> {
 protected:
  // A client of the class with the fixture's address, its own files and
  // short time-outs.
  static void Make(const std::string &var, const std::string &cls, const std::string &path) {
    run(var + " = obj_new('" + cls + "', url_hostname='127.0.0.1', url_port='" + std::to_string(s_server.port) +
        "', url_path='" + path + "', capabilities_filename='" + s_dir->file(var + "_cap") +
        "', timeout=10, connect_timeout=5)");
  }
  static size_t Count(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) n++;
    return n;
  }
};

struct Case {
  const char *cls;
  const char *path;
  const char *request;  // the statement run on the object o
  const char *result;   // what print, r gives afterwards
  const char *callback;
  const char *refusedBy;   // the method named in each refusal
  const char *lastStatus;  // the request's last status text
};

TEST_F(RequestGuard, OwnObjectIsKeptUntilItsRequestEnds) {
  const Case cases[] = {
      {"JIXnetOGCWCS", "ok/wcs_capabilities.xml", "r = o->getcapabilities()", "       3", "ogc_cb_cleanup",
       "JIXNETOGCWCS::CLEANUP", "Get Capabilites request completed."},
      {"JIXnetOGCWMS", "ok/wms_capabilities_111.xml", "r = o->getcapabilities()", "       4", "ogc_cb_cleanup",
       "JIXNETOGCWMS::CLEANUP", "Get Capabilites request completed."},
      {"JIXnetOGCWMS", "ok/wms", "r = file_basename(o->getmap('LAYERS=roads'))", "map.png", "ogc_cb_cleanup",
       "JIXNETOGCWMS::CLEANUP", "Get Map request completed."},
      {"JIXnetOGCWCS", "ok/wcs_capabilities.xml", "r = o->getcapabilities()", "       3", "ogc_cb_reenter",
       "JIXNETOGCWCS::INIT", "Get Capabilites request completed."},
      {"JIXnetOGCWMS", "ok/wms_capabilities_130.xml", "r = o->getcapabilities()", "       3", "ogc_cb_reenter",
       "JIXNETOGCWMS::INIT", "Get Capabilites request completed."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + c.request + " " + c.callback);
    Make("o", c.cls, c.path);
    run(std::string("o->setproperty, map_filename='") + s_dir->file("map") + "'");  // the WCS class refuses it
    run(std::string("o->setproperty, callback_function='") + c.callback + "', callback_data=o");
    std::string out = run(c.request);
    // Refused at every status text, none let through.
    const std::string refused = std::string("]: ") + c.refusedBy + ":  Error: A request is already in progress.";
    EXPECT_GE(Count(out, refused), 6u) << out;
    EXPECT_EQ(out.find("cleaned up at"), std::string::npos) << out;
    EXPECT_EQ(out.find("init again at"), std::string::npos) << out;
    EXPECT_EQ(out.find("capabilities again at"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("refused at [") + c.lastStatus + "]"), std::string::npos) << out;
    EXPECT_EQ(run("print, r"), std::string(c.result) + "\n");
    // The object still holds its request object and its settings.
    EXPECT_EQ(run("o->getproperty, url_path=p & print, p, obj_valid(o)"), std::string(c.path) + "   1\n");
    if (std::string(c.callback) == "ogc_cb_reenter" && std::string(c.cls) == "JIXnetOGCWCS") {
      EXPECT_NE(out.find("refused at [Parsing GetCapabilities XML doc...]: JIXNETOGCWCS::GETCAPABILITIES:  Error: "
                         "A request is already in progress."),
                std::string::npos)
          << out;
    }
    // Outside a request its CLEANUP goes through.
    run("o->setproperty, callback_function='' & o->cleanup");
    EXPECT_NE(run("o->getproperty, url_path=p").find("Unable to acquire OGC"), std::string::npos);
    run("obj_destroy, o");
  }
}

TEST_F(RequestGuard, AnotherObjectMayBeCleanedUp) {
  Make("o", "JIXnetOGCWMS", "ok/wms_capabilities_111.xml");
  Make("x", "JIXnetOGCWMS", "ok/wms_capabilities_111.xml");
  run("o->setproperty, callback_function='ogc_cb_cleanup', callback_data=x");
  std::string out = run("r = o->getcapabilities() & print, r");
  EXPECT_NE(out.find("cleaned up at [Sending Http Get Request: ]"), std::string::npos) << out;
  EXPECT_EQ(out.find("refused at"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 9), "       4\n") << out;
  EXPECT_NE(run("x->getproperty, url_path=p").find("Unable to acquire OGC WMS object"), std::string::npos);
  run("obj_destroy, [o, x]");
}

}  // namespace
