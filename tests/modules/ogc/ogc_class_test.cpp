// The client classes as a program uses them: the per-user directory of the
// response files (made below a fresh home with its README) and the memory an object holds, given back by CLEANUP.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fixture_server.hpp"
#include "module_fixture.hpp"
#include "ogc_served_test.hpp"

namespace {

std::string Home() {
  static jixmodtest::TempDir home;  // lives to the end of the program
  return home.path();
}

class OgcClass : public jixmodtest::SessionTest {
 protected:
  static void SetUpTestSuite() {
    setenv("HOME", Home().c_str(), 1);
    start(JIX_TEST_MODULE_OUTPUT_DIR);
  }
  static std::string line(const std::string &statement) {
    std::string out = run(statement);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
};

std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(OgcClass, ResponseFilesLieInTheUserDirectoryJoinedWithASlash) {
  run("o = obj_new('JIXnetOGCWCS')");
  std::string cap = line("o->getproperty, capabilities_filename=c & print, c");
  std::string descov = line("o->getproperty, describe_coverage_filename=c & print, c");
  std::string cov = line("o->getproperty, coverage_filename=c & print, c");
  std::filesystem::path dir = std::filesystem::path(cap).parent_path();
  EXPECT_EQ(dir.filename(), "ogc_user_files_wcs");
  EXPECT_EQ(cap, dir.string() + "/cap");
  EXPECT_EQ(descov, dir.string() + "/descov");
  EXPECT_EQ(cov, dir.string() + "/cov");
  EXPECT_EQ(cap.find('\\'), std::string::npos);
  // Below the home given to this program, in the system's own area.
  EXPECT_EQ(cap.rfind(Home() + "/.jix/", 0), 0u) << cap;
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  std::string readme = ReadFile((dir / "Readme.txt").string());
  EXPECT_NE(readme.find("This directory is used to hold ogc related files downloaded by a specific user."),
            std::string::npos)
      << readme;
  EXPECT_EQ(line("print, strjoin(file_basename(file_search(file_dirname('" + cap + "'), '*')), ' ')"), "Readme.txt");
  run("obj_destroy, o");
}

TEST_F(OgcClass, CleanupGivesBackWhatTheObjectHeld) {
  run("o = obj_new('JIXnetOGCWCS') & obj_destroy, o");  // the first use loads and sets up
  long before = number("help, /memory, output=m & print, memory(/current)");
  run("o = obj_new('JIXnetOGCWCS', headers=['A: 1', 'B: 2'], callback_data=findgen(1000), "
      "callback_function='f', url_hostname='h')");
  run("o->cleanup");
  EXPECT_EQ(number("print, obj_valid(o)"), 1);
  run("obj_destroy, o & o = 0");
  EXPECT_EQ(number("help, /memory, output=m & print, memory(/current)"), before);
}

}  // namespace

namespace {

const std::string kData = JIX_TEST_OGC_DATA;

// The request methods against the fixture server.
class WcsMethods : public ogctest::Served<OgcClass> {
 protected:
  void SetUp() override {
    ClearLog();
    run("w = obj_new('JIXnetOGCWCS', url_hostname='127.0.0.1', url_port='" + std::to_string(s_server.port) +
        "', capabilities_filename='" + s_dir->file("cap") + "', coverage_filename='" + s_dir->file("cov") +
        "', describe_coverage_filename='" + s_dir->file("descov") + "')");
  }
  void TearDown() override { run("obj_destroy, w"); }
  static std::string LastRequest() {
    std::ifstream in(s_dir->file("requests.log"));
    std::string last;
    for (std::string l; std::getline(in, l);) last = l;
    return last;
  }
  // The message the statement raised, with the printer's line breaks
  // taken out again.
  static std::string Error(const std::string &statement) {
    std::string m = line("catch, e & if e eq 0 then begin & " + statement +
                         " & endif & catch, /cancel & print, !error_state.msg");
    std::string out;
    for (size_t i = 0; i < m.size(); i++) {
      if (m[i] == '\n') {
        while (i + 1 < m.size() && m[i + 1] == ' ') i++;
        out += ' ';
      } else {
        out += m[i];
      }
    }
    return out;
  }
};

TEST_F(WcsMethods, CapabilitiesBriefsAndServiceSection) {
  run("w->setproperty, url_path='ok/wcs_capabilities.xml'");
  EXPECT_EQ(line("n = w->getcapabilities() & help, n"), "N               INT       =        3");
  EXPECT_EQ(LastRequest(), "/ok/wcs_capabilities.xml?Version=1.0.0&Service=WCS&Request=GetCapabilities");
  EXPECT_EQ(line("b = w->getcoverageofferingbriefs(count=c) & print, c, n_elements(b), n_tags(b[0])"),
            "           3           3          14");
  EXPECT_EQ(line("print, strjoin(b.index, ','), ' ', strjoin(b.name, ',')"), "0,1,2 dem,rain,temp");
  EXPECT_EQ(line("print, n_elements(b[1].keywords), ' [', strjoin(b[0].keywords, '|'), ']'"), "           5 [a|b|c||]");
  EXPECT_EQ(line("print, b[0].pos1, '|', b[0].dims2, '|', b[0].tm_pos2, '|', b[0].srs_name, '|', b[0].update_seq"),
            "-10 40|3|2020-12-31|urn:ogc:def:crs:OGC:1.3:CRS84|42");
  EXPECT_EQ(line("print, tag_names(b, /structure_name) eq ''"), "   1");
  // INDEX and NUMBER.
  EXPECT_EQ(line("b = w->getcoverageofferingbriefs(index=1, number=5, count=c) & print, c, ' ', b[0].name"),
            "           2 rain");
  EXPECT_EQ(line("b = w->getcoverageofferingbriefs(number=0, count=c) & help, b & print, c"),
            "B               INT       =        0\n           0");
  EXPECT_EQ(Error("b = w->getcoverageofferingbriefs(index=3)"),
            "JIXNETOGCWCS::GETCOVERAGEOFFERINGBRIEFS:  Error: Invalid Index keyword value. Index is greater than "
            "the total available briefs.");
  EXPECT_EQ(Error("b = w->getcoverageofferingbriefs(index=40000)"),
            "JIXNETOGCWCS::GETCOVERAGEOFFERINGBRIEFS:  Error: Invalid Index keyword value. Index is greater than "
            "the total available briefs.");
  EXPECT_EQ(Error("b = w->getcoverageofferingbriefs(index=-1)"),
            "JIXNETOGCWCS::GETCOVERAGEOFFERINGBRIEFS:  Error: Invalid Index keyword value. It is less than zero.");
  EXPECT_EQ(Error("b = w->getcoverageofferingbriefs(number=-2)"),
            "JIXNETOGCWCS::GETCOVERAGEOFFERINGBRIEFS:  Error: Invalid Number keyword value. It is less than zero.");
  EXPECT_EQ(line("s = w->getservicesection() & print, n_tags(s), ' ', s.name, '|', s.label, '|', s.online, '|', "
                 "strjoin(s.keywords, ',')"),
            "          18 basin-wcs|Roads & Rivers|http://example.test/basin|hydrology,elevation");
  EXPECT_EQ(line("print, s.organization, '|', s.fax, '|', s.access"), "Basin Office|+1 555 0101|none");
}

TEST_F(WcsMethods, CapabilitiesKeywordsAndAnswers) {
  EXPECT_EQ(Error("n = w->getcapabilities(from_file='" + s_dir->file("none.xml") + "')"),
            "JIXNETOGCWCS::GETCAPABILITIES:  Error: Passed in FROM_FILE does not exist:  " + s_dir->file("none.xml"));
  EXPECT_EQ(Error("n = w->getcapabilities(from_url='')"),
            "JIXNETOGCWCS::GETCAPABILITIES:  Error: Passed in FROM_URL is empty.");
  EXPECT_EQ(Error("n = w->getcapabilities(validation_mode=3)"),
            "JIXNETOGCWCS::GETCAPABILITIES:  Error: Validation_Mode keyword value is not valid.");
  EXPECT_EQ(Error("n = w->getcapabilities(schema_checking=-1)"),
            "JIXNETOGCWCS::GETCAPABILITIES:  Error: Schema_Check keyword value is not valid.");
  EXPECT_EQ(LastRequest(), "");  // none of them reached the server
  EXPECT_EQ(line("print, w->getcapabilities(from_file='" + kData + "/wcs_capabilities.xml')"), "       3");
  EXPECT_EQ(line("print, w->getcapabilities(from_url='http://127.0.0.1:" + std::to_string(s_server.port) +
                 "/ok/wcs_capabilities.xml') & w->getproperty, last_file=f & print, file_basename(f)"),
            "       0\ncap.xml");
  EXPECT_EQ(line("help, w->getservicesection(), w->getcoverageofferingbriefs()"),
            "<Expression>    INT       =        0\n<Expression>    INT       =        0");
  run("w->setproperty, url_path='ok/wcs_capabilities_101.xml'");
  EXPECT_EQ(Error("n = w->getcapabilities()"),
            "JIXNETOGCWCS::GETCAPABILITIES:  CCurlException:  Error: OGC WCS version number (1.0.1) is not "
            "supported. This WCS Client supports OGC WCS version 1.0.0..");
  run("w->setproperty, url_path='html500/wcs'");
  EXPECT_NE(Error("n = w->getcapabilities()").find("CCurlException:  Error: Http Get Request Failed. Error ="),
            std::string::npos)
      << Error("n = w->getcapabilities()");
}

TEST_F(WcsMethods, DescribeCoverageAndOfferings) {
  run("w->setproperty, url_path='ok/wcs_describe.xml'");
  EXPECT_EQ(line("n = w->describecoverage(names=['a','b','c'], count=c) & print, c, ' ', strjoin(n, ',')"),
            "           2 dem,rain");
  EXPECT_EQ(LastRequest(), "/ok/wcs_describe.xml?Version=1.0.0&Service=WCS&Request=DescribeCoverage&Coverage=a,b,c");
  run("n = w->describecoverage(names=[1, 22])");
  EXPECT_EQ(LastRequest(), "/ok/wcs_describe.xml?Version=1.0.0&Service=WCS&Request=DescribeCoverage&Coverage=1,22");
  EXPECT_EQ(Error("n = w->describecoverage()"), "JIXNETOGCWCS::DESCRIBECOVERAGE:  Error: The NAMES keyword must be set.");
  EXPECT_EQ(Error("n = w->describecoverage(names='a', from_file='x')"),
            "JIXNETOGCWCS::DESCRIBECOVERAGE:  Error: NAMES and FROM_FILE keywords are mutally exclusive..");
  EXPECT_EQ(line("n = w->describecoverage(from_file='" + kData + "/wcs_describe.xml') & print, n"), "dem rain");
  run("o = w->getcoverageoffering()");
  EXPECT_EQ(line("print, n_tags(o), ' ', o.co_name, '|', o.co_label, '|', o.lonlatenv[0].pos2, '|', "
                 "o.num_spat_dom_lles, '|', o.spat_dom_lonlatenv[0].srs_name"),
            "          23 dem|Elevation & depth|5 55|1|EPSG:4326");
  EXPECT_EQ(line("g = o.spat_dom_grid[0] & print, g.rectified, '|', strjoin(g.axis_names, ','), '|', g.origin_pos, "
                 "'|', strjoin(g.offset_vectors, ','), '|', g.limits_env_high"),
            "Yes|x,y|500000 4000000|30 0,0 -30|99 199");
  EXPECT_EQ(line("p = o.temp_tm_period[0] & print, o.num_temp_tm_periods, '|', p._begin, '|', p._end, '|', "
                 "p.resolution, '|', p.frame, '|', p.calendar, '|', p.indeterminate"),
            "1|2019-01-01|2019-12-31|P1D|#ISO-8601|CE|after");
  EXPECT_EQ(line("r = o.range[0] & print, r.name, '|', strjoin(r.null_single_values), '|', r.num_null_intervals, '|', "
                 "r.null_interval[0].max"),
            "height|-9999|1|-0.5");
  EXPECT_EQ(line("a = o.range_axis[0] & print, a.name, '|', strjoin(a.single_value, ','), '|', a.num_intervals, "
                 "'|', a.interval[0].max, '|', a.default"),
            "band|1,2,3|1|10|2");
  EXPECT_EQ(line("c = o.crs[0] & print, strjoin(c.request_response, ','), '|', strjoin(c.request), '|', strjoin(c.native)"),
            "EPSG:4326,EPSG:32611|EPSG:3857|EPSG:32611");
  EXPECT_EQ(line("print, strjoin(o.formats, ','), '|', o.native_format, '|', strjoin(o.interpolation_method, ','), "
                 "'|', o.native_interpolation"),
            "GeoTIFF,PNG|GeoTIFF|nearest neighbor,bilinear|nearest neighbor");
  // The second offering: empty lists give one empty element and a count 0.
  run("o = w->getcoverageoffering(index=1)");
  EXPECT_EQ(line("print, o.num_temp_tm_positions, n_elements(o.temp_tm_position), ' [', "
                 "o.temp_tm_position[0].position, ']', o.num_range_axes, ' ', o.spat_dom_grid[0].rectified"),
            "0           1 []0 No");
  EXPECT_EQ(Error("o = w->getcoverageoffering(index=2)"),
            "JIXNETOGCWCS::GETCOVERAGEOFFERING:  Error: Index keyword is not a valid index.");
  EXPECT_EQ(Error("o = w->getcoverageoffering(index=-1)"),
            "JIXNETOGCWCS::GETCOVERAGEOFFERING:  Error: Index keyword is not a valid index.");
}

TEST_F(WcsMethods, GetCoverageAnswers) {
  run("w->setproperty, url_path='ok/wcs'");
  EXPECT_EQ(line("print, w->getcoverage('Coverage=dem&Format=GeoTIFF')"), s_dir->file("cov.tiff"));
  EXPECT_EQ(LastRequest(), "/ok/wcs?Version=1.0.0&Service=WCS&Request=GetCoverage&Coverage=dem&Format=GeoTIFF");
  EXPECT_EQ(Error("f = w->getcoverage('')"), "JIXNETOGCWCS::GETCOVERAGE:  Error: Passed in coverage argument is empty.");
  EXPECT_EQ(Error("f = w->getcoverage(5)").find("String expression required"), 27u);
  run("w->setproperty, url_path='se/wcs'");
  EXPECT_EQ(Error("f = w->getcoverage('Coverage=dem')"),
            "JIXNETOGCWCS::GETCOVERAGE:  CCurlException:  Error: Remote OGC server returned a service exception: "
            "( Code= InvalidFormat  Locator= format Service Exception Text=no such format).");
  run("w->setproperty, url_path='xml/wcs'");
  EXPECT_EQ(Error("f = w->getcoverage('Coverage=dem')"),
            "JIXNETOGCWCS::GETCOVERAGE:  CCurlException:  Error: Received an XML file instead of a coverage. xml.");
}

TEST_F(WcsMethods, ResultsAndCleanupGiveBackTheirMemory) {
  run("w->setproperty, url_path='ok/wcs_describe.xml'");
  const std::string cycle =
      "n = w->describecoverage(names='dem') & o = w->getcoverageoffering() & o = w->getcoverageoffering(index=1) & "
      "b = w->getcapabilities(from_file='" + kData + "/wcs_capabilities.xml') & "
      "b = w->getcoverageofferingbriefs() & s = w->getservicesection() & b = 0 & s = 0 & o = 0 & n = 0";
  run(cycle);
  long before = number("print, memory(/current)");
  for (int i = 0; i < 3; i++) run(cycle);
  EXPECT_EQ(number("print, memory(/current)"), before);
  // An object with callback data and headers, cleaned up, holds nothing.
  run("x = obj_new('JIXnetOGCWCS', callback_data=findgen(100), headers=['A: 1']) & x->cleanup & "
      "obj_destroy, x & x = 0");
  before = number("print, memory(/current)");
  run("x = obj_new('JIXnetOGCWCS', callback_data=findgen(100), headers=['A: 1']) & x->cleanup & "
      "obj_destroy, x & x = 0");
  EXPECT_EQ(number("print, memory(/current)"), before);
}

TEST_F(WcsMethods, StatusTextsReachTheCallbackAndZeroCancels) {
  run(".compile " JIX_TEST_OGC_CALLBACKS "/ogc_cb_show.pro");
  run(".compile " JIX_TEST_OGC_CALLBACKS "/ogc_cb_result.pro");
  run("w->setproperty, url_path='ok/wcs', callback_function='ogc_cb_show', callback_data=7");
  std::string out = run("f = w->getcoverage('Coverage=dem')");
  const std::string url = "http://127.0.0.1:" + std::to_string(s_server.port) +
                          "/ok/wcs?Version=1.0.0&Service=WCS&Request=GetCoverage&Coverage=dem";
  const std::vector<std::string> kept = {"cb[3] Sending Http Get Request:  |0,0,0,0,0| LONG64 data=7\n",
                         "cb[3] " + url + " |0,0,0,0,0| LONG64 data=7\n",
                         "cb[3] Coverage file written to:  |", "cb[3] Number of Coverages retrieved: 1. |",
                         "cb[3] Get Coverage request completed. |"};
  size_t at = 0;
  for (const std::string &piece : kept) {
    size_t found = out.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece << " after " << at << " in\n" << out;
    at = found + piece.size();
  }
  // A callback answering 0 stops the transfer.
  run("w->setproperty, callback_function='ogc_cb_result', callback_data=0");
  EXPECT_NE(Error("f = w->getcoverage('Coverage=dem')").find("CCurlException:"), std::string::npos);
  run("w->setproperty, callback_data=1");
  EXPECT_EQ(line("print, file_basename(w->getcoverage('Coverage=dem'))"), "cov.tiff");
}

}  // namespace
