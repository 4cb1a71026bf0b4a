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

// The directory is made on the first call and the same path is returned from then on, so the HOME
// handed to the session and the paths expected in the tests agree across all suites of the
// program.
std::string Home() {
  static jixmodtest::TempDir home;  // lives to the end of the program
  return home.path();
}

class OgcClass : public jixmodtest::SessionTest {
 protected:
  // HOME must be set before the session starts, because the tests expect the clients' user
  // directory below this fresh home and not below that of the person running them.
  static void SetUpTestSuite() {
    setenv("HOME", Home().c_str(), 1);
    start(JIX_TEST_MODULE_OUTPUT_DIR);
  }
  // Strips only the line breaks at the end. Leading blanks stay, so the expected strings contain
  // the padding that the printer puts in front of numbers.
  static std::string line(const std::string &statement) {
    std::string out = run(statement);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
};

// A file that cannot be opened gives an empty string and no exception, so a missing Readme shows
// up as a failed text search in the caller.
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
  // The directory is taken from the first name, and the other names are then built from it, so the
  // checks hold for any layout between the home and the last directory.
  std::filesystem::path dir = std::filesystem::path(cap).parent_path();
  EXPECT_EQ(dir.filename(), "ogc_user_files_wcs");
  EXPECT_EQ(cap, dir.string() + "/cap");
  EXPECT_EQ(descov, dir.string() + "/descov");
  EXPECT_EQ(cov, dir.string() + "/cov");
  // A separator of another platform would give a name that still looks right when printed but lies
  // in a different place.
  EXPECT_EQ(cap.find('\\'), std::string::npos);
  // Below the home given to this program, in the system's own area.
  EXPECT_EQ(cap.rfind(Home() + "/.jix/", 0), 0u) << cap;
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  std::string readme = ReadFile((dir / "Readme.txt").string());
  EXPECT_NE(readme.find("This directory is used to hold ogc related files downloaded by a specific user."),
            std::string::npos)
      << readme;
  // Creating the object makes the directory and the Readme but none of the response files. Their
  // names are still bare stems here and get an extension only from the type of an answer.
  EXPECT_EQ(line("print, strjoin(file_basename(file_search(file_dirname('" + cap + "'), '*')), ' ')"), "Readme.txt");
  run("obj_destroy, o");
}

TEST_F(OgcClass, WmsResponseFilesLieInTheirOwnUserDirectory) {
  run("o = obj_new('JIXnetOGCWMS')");
  std::string cap = line("o->getproperty, capabilities_filename=c & print, c");
  std::string map = line("o->getproperty, map_filename=c & print, c");
  std::string feature = line("o->getproperty, feature_info_filename=c & print, c");
  std::filesystem::path dir = std::filesystem::path(cap).parent_path();
  // The WCS and WMS clients both use the stem "cap", so separate directories keep one client's
  // capabilities answer from overwriting the other's.
  EXPECT_EQ(dir.filename(), "ogc_user_files_wms");
  EXPECT_EQ(map, dir.string() + "/map");
  EXPECT_EQ(feature, dir.string() + "/feature");
  EXPECT_EQ(cap, dir.string() + "/cap");
  EXPECT_EQ(cap.rfind(Home() + "/.jix/", 0), 0u) << cap;
  EXPECT_NE(ReadFile((dir / "Readme.txt").string()).find("This directory is used to hold ogc related files"),
            std::string::npos);
  run("obj_destroy, o");
}

TEST_F(OgcClass, CleanupGivesBackWhatTheObjectHeld) {
  // A first object is made and destroyed before measuring; otherwise the memory taken once by
  // loading would be counted as held by the object.
  run("o = obj_new('JIXnetOGCWCS') & obj_destroy, o");  // the first use loads and sets up
  // Both readings use the same statement, so the variable m with the help text exists each time
  // the memory is read and cancels out.
  long before = number("help, /memory, output=m & print, memory(/current)");
  // Sets a string array, a large data value and plain strings, so that each of these kinds of
  // property has something to give back.
  run("o = obj_new('JIXnetOGCWCS', headers=['A: 1', 'B: 2'], callback_data=findgen(1000), "
      "callback_function='f', url_hostname='h')");
  // CLEANUP is called as an ordinary method here, so it empties the object without destroying it,
  // as the next check shows. The destroy after it then meets an object that has already released
  // its contents.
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
  // The log is emptied first so that LastRequest can speak only for this test. The three file
  // names replace the defaults in the user directory, and the port is the one the fixture server
  // is listening on.
  void SetUp() override {
    ClearLog();
    run("w = obj_new('JIXnetOGCWCS', url_hostname='127.0.0.1', url_port='" + std::to_string(s_server.port) +
        "', capabilities_filename='" + s_dir->file("cap") + "', coverage_filename='" + s_dir->file("cov") +
        "', describe_coverage_filename='" + s_dir->file("descov") + "')");
  }
  void TearDown() override { run("obj_destroy, w"); }
  // Reads to the last line of the server's log. An empty result means that no request arrived,
  // which the tests use to show that an argument was refused before anything was sent.
  static std::string LastRequest() {
    std::ifstream in(s_dir->file("requests.log"));
    std::string last;
    for (std::string l; std::getline(in, l);) last = l;
    return last;
  }
  // The message the statement raised, with the printer's line breaks
  // taken out again.
  static std::string Error(const std::string &statement) {
    // The handler is set with e equal to 0, so the statement runs. When it raises, control comes
    // back behind the catch with e nonzero, the block is skipped, and the message is printed after
    // the handler is cancelled.
    std::string m = line("catch, e & if e eq 0 then begin & " + statement +
                         " & endif & catch, /cancel & print, !error_state.msg");
    std::string out;
    // The printer breaks long messages and indents the next line. A break with the blanks after it
    // becomes one blank, so "a\n   b" reads "a b"; blanks inside a line are kept, which is why the
    // expected texts contain double ones.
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
  // The first part of the path tells the fixture server what kind of answer to give, such as ok,
  // se for a service exception, or html500; the rest of an ok path can name the document to be
  // served.
  run("w->setproperty, url_path='ok/wcs_capabilities.xml'");
  // The count comes back as a 16-bit INT, and help prints the type so that a change of it would be
  // seen as well as a change of the value.
  EXPECT_EQ(line("n = w->getcapabilities() & help, n"), "N               INT       =        3");
  EXPECT_EQ(LastRequest(), "/ok/wcs_capabilities.xml?Version=1.0.0&Service=WCS&Request=GetCapabilities");
  EXPECT_EQ(line("b = w->getcoverageofferingbriefs(count=c) & print, c, n_elements(b), n_tags(b[0])"),
            "           3           3          14");
  EXPECT_EQ(line("print, strjoin(b.index, ','), ' ', strjoin(b.name, ',')"), "0,1,2 dem,rain,temp");
  // The elements of a structure array share one layout, so the keyword arrays have a common
  // length, here 5. The first coverage has three keywords and is filled up with two empty strings,
  // which gives "a|b|c||".
  EXPECT_EQ(line("print, n_elements(b[1].keywords), ' [', strjoin(b[0].keywords, '|'), ']'"),
            "           5 [a|b|c||]");
  EXPECT_EQ(line("print, b[0].pos1, '|', b[0].dims2, '|', b[0].tm_pos2, '|', b[0].srs_name, '|', b[0].update_seq"),
            "-10 40|3|2020-12-31|urn:ogc:def:crs:OGC:1.3:CRS84|42");
  // An empty structure name means an anonymous structure, so results of different layout can exist
  // side by side in one session.
  EXPECT_EQ(line("print, tag_names(b, /structure_name) eq ''"), "   1");
  // INDEX and NUMBER.
  EXPECT_EQ(line("b = w->getcoverageofferingbriefs(index=1, number=5, count=c) & print, c, ' ', b[0].name"),
            "           2 rain");
  // Asking for no elements is not an error, but the language has no empty structure array to
  // return, so the answer is the integer 0 together with a count of 0.
  EXPECT_EQ(line("b = w->getcoverageofferingbriefs(number=0, count=c) & help, b & print, c"),
            "B               INT       =        0\n           0");
  EXPECT_EQ(Error("b = w->getcoverageofferingbriefs(index=3)"),
            "JIXNETOGCWCS::GETCOVERAGEOFFERINGBRIEFS:  Error: Invalid Index keyword value. Index is greater than "
            "the total available briefs.");
  // 40000 does not fit into a signed 16-bit integer. Cut to that size it would become -25536 and
  // draw the message for negative values, so this row shows that the full value is compared.
  EXPECT_EQ(Error("b = w->getcoverageofferingbriefs(index=40000)"),
            "JIXNETOGCWCS::GETCOVERAGEOFFERINGBRIEFS:  Error: Invalid Index keyword value. Index is greater than "
            "the total available briefs.");
  EXPECT_EQ(Error("b = w->getcoverageofferingbriefs(index=-1)"),
            "JIXNETOGCWCS::GETCOVERAGEOFFERINGBRIEFS:  Error: Invalid Index keyword value. It is less than zero.");
  EXPECT_EQ(Error("b = w->getcoverageofferingbriefs(number=-2)"),
            "JIXNETOGCWCS::GETCOVERAGEOFFERINGBRIEFS:  Error: Invalid Number keyword value. It is less than zero.");
  // The label holds a plain "&", which can stand in XML only in escaped form, so the text is
  // checked after the parser has resolved it.
  EXPECT_EQ(line("s = w->getservicesection() & print, n_tags(s), ' ', s.name, '|', s.label, '|', s.online, '|', "
                 "strjoin(s.keywords, ',')"),
            "          18 basin-wcs|Roads & Rivers|http://example.test/basin|hydrology,elevation");
  EXPECT_EQ(line("print, s.organization, '|', s.fax, '|', s.access"), "Basin Office|+1 555 0101|none");
}

TEST_F(WcsMethods, CapabilitiesKeywordsAndAnswers) {
  EXPECT_EQ(
      Error("n = w->getcapabilities(from_file='" + s_dir->file("none.xml") + "')"),
      "JIXNETOGCWCS::GETCAPABILITIES:  Error: Passed in FROM_FILE does not exist:  " + s_dir->file("none.xml"));
  EXPECT_EQ(Error("n = w->getcapabilities(from_url='')"),
            "JIXNETOGCWCS::GETCAPABILITIES:  Error: Passed in FROM_URL is empty.");
  // The modes run from 0 to 2, as in the parser tests of the request base. The method refuses
  // anything else by itself, before a file or the server is touched.
  EXPECT_EQ(Error("n = w->getcapabilities(validation_mode=3)"),
            "JIXNETOGCWCS::GETCAPABILITIES:  Error: Validation_Mode keyword value is not valid.");
  EXPECT_EQ(Error("n = w->getcapabilities(schema_checking=-1)"),
            "JIXNETOGCWCS::GETCAPABILITIES:  Error: Schema_Check keyword value is not valid.");
  EXPECT_EQ(LastRequest(), "");  // none of them reached the server
  EXPECT_EQ(line("print, w->getcapabilities(from_file='" + kData + "/wcs_capabilities.xml')"), "       3");
  // With FROM_URL the answer is saved but not parsed, hence the return value 0 and a last file
  // with the extension of the served type.
  EXPECT_EQ(line("print, w->getcapabilities(from_url='http://127.0.0.1:" + std::to_string(s_server.port) +
                 "/ok/wcs_capabilities.xml') & w->getproperty, last_file=f & print, file_basename(f)"),
            "       0\ncap.xml");
  // The download also dropped the three briefs read from the file before it. Both getters report
  // "nothing there" with the integer 0 and raise no error.
  EXPECT_EQ(line("help, w->getservicesection(), w->getcoverageofferingbriefs()"),
            "<Expression>    INT       =        0\n<Expression>    INT       =        0");
  run("w->setproperty, url_path='ok/wcs_capabilities_101.xml'");
  // The version is checked in the document that came back, not in the request. The message closes
  // with two periods, one from the text and one added by the exception.
  EXPECT_EQ(Error("n = w->getcapabilities()"),
            "JIXNETOGCWCS::GETCAPABILITIES:  CCurlException:  Error: OGC WCS version number (1.0.1) is not "
            "supported. This WCS Client supports OGC WCS version 1.0.0..");
  run("w->setproperty, url_path='html500/wcs'");
  // Only the stable start of the message is compared. The second call behind "<<" runs just when
  // the check fails, to show the whole text.
  EXPECT_NE(Error("n = w->getcapabilities()").find("CCurlException:  Error: Http Get Request Failed. Error ="),
            std::string::npos)
      << Error("n = w->getcapabilities()");
}

TEST_F(WcsMethods, DescribeCoverageAndOfferings) {
  run("w->setproperty, url_path='ok/wcs_describe.xml'");
  // Names and count describe what the document contains and not what was asked for: three names
  // are sent, the fixture holds two coverages, and two names come back.
  EXPECT_EQ(line("n = w->describecoverage(names=['a','b','c'], count=c) & print, c, ' ', strjoin(n, ',')"),
            "           2 dem,rain");
  EXPECT_EQ(LastRequest(), "/ok/wcs_describe.xml?Version=1.0.0&Service=WCS&Request=DescribeCoverage&Coverage=a,b,c");
  // Numbers are accepted as names and are turned into text without the padding of the printer, so
  // [1, 22] is sent as "1,22" with no blanks in the URL.
  run("n = w->describecoverage(names=[1, 22])");
  EXPECT_EQ(LastRequest(), "/ok/wcs_describe.xml?Version=1.0.0&Service=WCS&Request=DescribeCoverage&Coverage=1,22");
  EXPECT_EQ(Error("n = w->describecoverage()"),
            "JIXNETOGCWCS::DESCRIBECOVERAGE:  Error: The NAMES keyword must be set.");
  // The conflict between the two keywords is reported, and not the file "x" that this test never
  // creates.
  EXPECT_EQ(Error("n = w->describecoverage(names='a', from_file='x')"),
            "JIXNETOGCWCS::DESCRIBECOVERAGE:  Error: NAMES and FROM_FILE keywords are mutally exclusive..");
  EXPECT_EQ(line("n = w->describecoverage(from_file='" + kData + "/wcs_describe.xml') & print, n"), "dem rain");
  run("o = w->getcoverageoffering()");
  // Repeated parts of an offering are arrays of structures next to a field with their number, so
  // even a single envelope is reached with [0].
  EXPECT_EQ(line("print, n_tags(o), ' ', o.co_name, '|', o.co_label, '|', o.lonlatenv[0].pos2, '|', "
                 "o.num_spat_dom_lles, '|', o.spat_dom_lonlatenv[0].srs_name"),
            "          23 dem|Elevation & depth|5 55|1|EPSG:4326");
  // Each offset vector stays one string with its numbers separated by a blank, and the array holds
  // one string for every axis; the same goes for the limits, "99 199".
  EXPECT_EQ(line("g = o.spat_dom_grid[0] & print, g.rectified, '|', strjoin(g.axis_names, ','), '|', g.origin_pos, "
                 "'|', strjoin(g.offset_vectors, ','), '|', g.limits_env_high"),
            "Yes|x,y|500000 4000000|30 0,0 -30|99 199");
  // The tags for the ends of the period carry an underscore, since "begin" by itself is a keyword
  // of the language, used as such in Error above.
  EXPECT_EQ(line("p = o.temp_tm_period[0] & print, o.num_temp_tm_periods, '|', p._begin, '|', p._end, '|', "
                 "p.resolution, '|', p.frame, '|', p.calendar, '|', p.indeterminate"),
            "1|2019-01-01|2019-12-31|P1D|#ISO-8601|CE|after");
  EXPECT_EQ(
      line("r = o.range[0] & print, r.name, '|', strjoin(r.null_single_values), '|', r.num_null_intervals, '|', "
           "r.null_interval[0].max"),
      "height|-9999|1|-0.5");
  EXPECT_EQ(line("a = o.range_axis[0] & print, a.name, '|', strjoin(a.single_value, ','), '|', a.num_intervals, "
                 "'|', a.interval[0].max, '|', a.default"),
            "band|1,2,3|1|10|2");
  EXPECT_EQ(
      line(
          "c = o.crs[0] & print, strjoin(c.request_response, ','), '|', strjoin(c.request), '|', strjoin(c.native)"),
      "EPSG:4326,EPSG:32611|EPSG:3857|EPSG:32611");
  EXPECT_EQ(line("print, strjoin(o.formats, ','), '|', o.native_format, '|', strjoin(o.interpolation_method, ','), "
                 "'|', o.native_interpolation"),
            "GeoTIFF,PNG|GeoTIFF|nearest neighbor,bilinear|nearest neighbor");
  // The second offering: empty lists give one empty element and a count 0.
  run("o = w->getcoverageoffering(index=1)");
  // The count is what tells an empty list from a list with one empty entry, because a structure
  // field needs at least one element. Counts are stored as text and print without padding, whereas
  // n_elements prints as a padded number.
  EXPECT_EQ(line("print, o.num_temp_tm_positions, n_elements(o.temp_tm_position), ' [', "
                 "o.temp_tm_position[0].position, ']', o.num_range_axes, ' ', o.spat_dom_grid[0].rectified"),
            "0           1 []0 No");
  // The document holds two offerings, so 2 is the first index past the end. Both ends of the range
  // give the same message.
  EXPECT_EQ(Error("o = w->getcoverageoffering(index=2)"),
            "JIXNETOGCWCS::GETCOVERAGEOFFERING:  Error: Index keyword is not a valid index.");
  EXPECT_EQ(Error("o = w->getcoverageoffering(index=-1)"),
            "JIXNETOGCWCS::GETCOVERAGEOFFERING:  Error: Index keyword is not a valid index.");
}

TEST_F(WcsMethods, GetCoverageAnswers) {
  run("w->setproperty, url_path='ok/wcs'");
  // The returned name is the configured stem plus the extension of the answer's type: "cov" and an
  // image/tiff answer give cov.tiff.
  EXPECT_EQ(line("print, w->getcoverage('Coverage=dem&Format=GeoTIFF')"), s_dir->file("cov.tiff"));
  // The caller's text is put unchanged behind the three parameters that the client adds by itself.
  EXPECT_EQ(LastRequest(), "/ok/wcs?Version=1.0.0&Service=WCS&Request=GetCoverage&Coverage=dem&Format=GeoTIFF");
  EXPECT_EQ(Error("f = w->getcoverage('')"),
            "JIXNETOGCWCS::GETCOVERAGE:  Error: Passed in coverage argument is empty.");
  // Class (12), two colons, method (11) and one colon make 26 characters, and one blank puts the
  // text at position 27. The client's own messages start after two blanks, so this one was raised
  // by the argument conversion and not by the client.
  EXPECT_EQ(Error("f = w->getcoverage(5)").find("String expression required"), 27u);
  run("w->setproperty, url_path='se/wcs'");
  // A service exception arrives as an ordinary answer. Its code, locator and text are collected
  // from the XML and placed together into one message.
  EXPECT_EQ(Error("f = w->getcoverage('Coverage=dem')"),
            "JIXNETOGCWCS::GETCOVERAGE:  CCurlException:  Error: Remote OGC server returned a service exception: "
            "( Code= InvalidFormat  Locator= format Service Exception Text=no such format).");
  run("w->setproperty, url_path='xml/wcs'");
  // XML that is no service exception is refused too, since a coverage is expected. The word at the
  // end of the message is the extension found.
  EXPECT_EQ(Error("f = w->getcoverage('Coverage=dem')"),
            "JIXNETOGCWCS::GETCOVERAGE:  CCurlException:  Error: Received an XML file instead of a coverage. xml.");
}

TEST_F(WcsMethods, ResultsAndCleanupGiveBackTheirMemory) {
  run("w->setproperty, url_path='ok/wcs_describe.xml'");
  // Covers every result the client can build, including a second offering assigned over the first,
  // and then sets the variables to 0 so that only the object itself may still hold memory.
  const std::string cycle =
      "n = w->describecoverage(names='dem') & o = w->getcoverageoffering() & o = w->getcoverageoffering(index=1) & "
      "b = w->getcapabilities(from_file='" +
      kData +
      "/wcs_capabilities.xml') & "
      "b = w->getcoverageofferingbriefs() & s = w->getservicesection() & b = 0 & s = 0 & o = 0 & n = 0";
  // The first pass creates the variables and leaves the object with a parsed document. The reading
  // taken after it is therefore a steady state that further passes must return to.
  run(cycle);
  long before = number("print, memory(/current)");
  // Each pass replaces what the previous one stored. A block lost per pass would add up over three
  // passes and show in the exact comparison.
  for (int i = 0; i < 3; i++) run(cycle);
  EXPECT_EQ(number("print, memory(/current)"), before);
  // An object with callback data and headers, cleaned up, holds nothing.
  run("x = obj_new('JIXnetOGCWCS', callback_data=findgen(100), headers=['A: 1']) & x->cleanup & "
      "obj_destroy, x & x = 0");
  // Taken after one full life of such an object, so the second one must leave the memory exactly
  // as the first did.
  before = number("print, memory(/current)");
  run("x = obj_new('JIXnetOGCWCS', callback_data=findgen(100), headers=['A: 1']) & x->cleanup & "
      "obj_destroy, x & x = 0");
  EXPECT_EQ(number("print, memory(/current)"), before);
}

// The two callbacks are compiled from files: one prints what it is given, the other answers with
// its callback data, so 0 cancels and 1 lets the transfer continue.
TEST_F(WcsMethods, StatusTextsReachTheCallbackAndZeroCancels) {
  run(".compile " JIX_TEST_OGC_CALLBACKS "/ogc_cb_show.pro");
  run(".compile " JIX_TEST_OGC_CALLBACKS "/ogc_cb_result.pro");
  run("w->setproperty, url_path='ok/wcs', callback_function='ogc_cb_show', callback_data=7");
  std::string out = run("f = w->getcoverage('Coverage=dem')");
  const std::string url = "http://127.0.0.1:" + std::to_string(s_server.port) +
                          "/ok/wcs?Version=1.0.0&Service=WCS&Request=GetCoverage&Coverage=dem";
  // Only selected texts are listed, and others may come between them. The number in brackets is 3
  // because callback data is set; the WMS test below sets none and sees 2.
  const std::vector<std::string> kept = {
      "cb[3] Sending Http Get Request:  |0,0,0,0,0| LONG64 data=7\n",
      "cb[3] " + url + " |0,0,0,0,0| LONG64 data=7\n", "cb[3] Coverage file written to:  |",
      "cb[3] Number of Coverages retrieved: 1. |", "cb[3] Get Coverage request completed. |"};
  // Each search starts behind the previous match, so the loop checks the order of the texts as
  // well as their presence.
  size_t at = 0;
  for (const std::string &wanted : kept) {
    size_t found = out.find(wanted, at);
    // A fatal assertion, because the position computed next would be meaningless after a text that
    // was not found.
    ASSERT_NE(found, std::string::npos) << wanted << " after " << at << " in\n" << out;
    at = found + wanted.size();
  }
  // A callback answering 0 stops the transfer.
  run("w->setproperty, callback_function='ogc_cb_result', callback_data=0");
  EXPECT_NE(Error("f = w->getcoverage('Coverage=dem')").find("CCurlException:"), std::string::npos);
  // The same object is used again after a cancelled transfer, to show that the cancel does not
  // stay with it.
  run("w->setproperty, callback_data=1");
  EXPECT_EQ(line("print, file_basename(w->getcoverage('Coverage=dem'))"), "cov.tiff");
}

}  // namespace

namespace {

// Holds the same directory as kData. The unnamed namespaces of one source file are a single
// namespace, so repeating the name kData here would be a redefinition, while ReadFile and OgcClass
// can be used from above.
const std::string kWmsData = JIX_TEST_OGC_DATA;

// The WMS client against the fixture server: every answer file goes to the
// suite's directory.
class WmsMethods : public ogctest::Served<OgcClass> {
 protected:
  // Every test gets its own object, but the answer files keep the same names in the suite's
  // directory, so a file may still be there from an earlier test. The timeouts keep a stalled
  // transfer from blocking the run.
  void SetUp() override {
    ClearLog();
    run("w = obj_new('JIXnetOGCWMS', url_hostname='127.0.0.1', url_port='" + std::to_string(s_server.port) +
        "', capabilities_filename='" + s_dir->file("cap") + "', map_filename='" + s_dir->file("map") +
        "', feature_info_filename='" + s_dir->file("feature") + "', timeout=20, connect_timeout=5)");
  }
  // The interpreter session goes on after a test, so variables would live on as well. The layer
  // and service structures are dropped with the object, so that a later memory reading does not
  // contain them.
  void TearDown() override { run("obj_destroy, w & l = 0 & s = 0"); }
  static std::string LastRequest() {
    std::vector<std::string> log = Log();
    // An empty log gives an empty string, which the tests read as "nothing was sent"; calling
    // back() on an empty vector would be undefined.
    return log.empty() ? "" : log.back();
  }
  // The message the statement raised, the printer's line breaks taken out.
  static std::string Error(const std::string &statement) {
    std::string m = line("catch, e & if e eq 0 then begin & " + statement +
                         " & endif & catch, /cancel & print, !error_state.msg");
    std::string out;
    for (size_t i = 0; i < m.size(); i++) {
      if (m[i] == '\n') {
        while (i + 1 < m.size() && m[i + 1] == ' ') i++;
        // Differs from the WCS helper in one case: a break before any text is dropped, so the
        // result cannot start with a blank and comparisons at position 0 still hold.
        if (!out.empty()) out += ' ';
      } else {
        out += m[i];
      }
    }
    return out;
  }
};

TEST_F(WmsMethods, CapabilitiesRequestAndItsKeywords) {
  run("w->setproperty, url_path='ok/wms_capabilities_111.xml'");
  EXPECT_EQ(line("n = w->getcapabilities() & help, n"), "N               INT       =        4");
  EXPECT_EQ(LastRequest(), "/ok/wms_capabilities_111.xml?Version=1.1.1&Service=WMS&Request=GetCapabilities");
  // The last file is the saved answer with its extension already added, and the content type
  // property holds the short form "xml" and not the full type of the response.
  EXPECT_EQ(line("w->getproperty, last_file=f, content_type=t & print, f, ' ', t"), s_dir->file("cap.xml") + " xml");
  // The version asked for is the one sent.
  run("w->setproperty, wms_version='1.3.0', url_path='ok/wms_capabilities_130.xml'");
  EXPECT_EQ(line("print, w->getcapabilities()"), "       3");
  EXPECT_EQ(LastRequest(), "/ok/wms_capabilities_130.xml?Version=1.3.0&Service=WMS&Request=GetCapabilities");
  // FROM_FILE reads without a request, FROM_URL only saves.
  ClearLog();
  EXPECT_EQ(line("print, w->getcapabilities(from_file='" + kWmsData + "/wms_capabilities_111.xml')"), "       4");
  // The log was emptied before the call, so an empty result proves that FROM_FILE made no request.
  EXPECT_EQ(LastRequest(), "");
  // FROM_URL does not parse, yet the layers of the file read before it are gone: the getter
  // answers with 0 and not with old layers.
  EXPECT_EQ(line("print, w->getcapabilities(from_url='" + Url("ok/wms_capabilities_111.xml") +
                 "') & l = w->getlayers(count=c) & help, l & print, c"),
            "       0\nL               INT       =        0\n           0");
  // The given URL is fetched as it stands; version, service and request are not added to it.
  EXPECT_EQ(LastRequest(), "/ok/wms_capabilities_111.xml");
  EXPECT_TRUE(std::filesystem::exists(s_dir->file("cap.xml")));
  // Both: the file is parsed, the URL fetched, no inheritance is run.
  EXPECT_EQ(line("print, w->getcapabilities(from_file='" + kWmsData + "/wms_capabilities_111.xml', from_url='" +
                 Url("ok/wms_capabilities_130.xml") + "') & l = w->getlayers() & print, l[1].queryable, '|'"),
            "       4\n|");
  // A server exception: its code, no locator, its text; no layers kept.
  run("w->setproperty, url_path='ok/wms_service_exception.xml'");
  EXPECT_EQ(
      Error("n = w->getcapabilities()"),
      "JIXNETOGCWMS::GETCAPABILITIES:  CCurlException:  Error: Remote OGC server returned a service exception: "
      "( Code= LayerNotDefined  Locator= Service Exception Text= bad layer).");
  // The documents before this one had layers. After the failed call none of them may be returned
  // as if they belonged to the new answer.
  EXPECT_EQ(line("l = w->getlayers(count=c) & help, l & print, c"),
            "L               INT       =        0\n           0");
  // Unsupported and missing versions.
  EXPECT_NE(Error("n = w->getcapabilities(from_file='" + kWmsData + "/wms_capabilities_100.xml')")
                .find("CCurlException:  Error: OGC WMS version number (1.0.0) is not supported."),
            std::string::npos)
      << Error("n = w->getcapabilities(from_file='" + kWmsData + "/wms_capabilities_100.xml')");
  // A document without a version is refused in the same way as one with an unsupported version;
  // only the start of the message is checked.
  EXPECT_NE(Error("n = w->getcapabilities(from_file='" + kWmsData + "/wms_capabilities_noversion.xml')")
                .find("CCurlException:  Error:"),
            std::string::npos);
  // An HTML page with status 200: the client's failure text, the page kept.
  run("w->setproperty, url_path='html200/wms'");
  // (What follows ErrMsg is the client's extract of the page.)
  EXPECT_EQ(Error("n = w->getcapabilities()")
                .rfind("JIXNETOGCWMS::GETCAPABILITIES:  CCurlException:  Error: Http Get did not succeed. Remote "
                       "Host(127.0.0.1), Http ErrCode(200), Http Err(OK) Http ErrMsg(",
                       0),
            0u);
  EXPECT_TRUE(std::filesystem::exists(s_dir->file("cap.html")));
}

TEST_F(WmsMethods, ServiceSection) {
  // Before anything has been read the getter returns the integer 0, so a program can tell this
  // from a section whose fields are empty.
  EXPECT_EQ(line("help, w->getservicesection()"), "<Expression>    INT       =        0");
  // Angle brackets and "&" appear here as plain characters, which shows that the escaped forms in
  // the document were resolved before the texts were stored.
  EXPECT_EQ(line("n = w->getcapabilities(from_file='" + kWmsData +
                 "/wms_capabilities_111.xml') & "
                 "s = w->getservicesection() & print, n_tags(s), n_elements(s), ' ', s.num_keyword, ' ', "
                 "strjoin(s.keyword, ','), ' ', s.title, '|', s.abstract"),
            "          23           1 2 roads,rivers Roads & Rivers|Maps of the <north> basin");
  // The order of the tags is part of what programs see, for instance when they go through a
  // structure by number, so the full list is compared.
  EXPECT_EQ(line("print, strjoin(tag_names(s), ',')"),
            "NAME,TITLE,ABSTRACT,NUM_KEYWORD,KEYWORD,ONLINE,PERSON,ORGANIZATION,POSITION,ADDRESS_TYPE,ADDRESS,CITY,"
            "STATE,POSTAL_CODE,COUNTRY,VOICE,FAX,EMAIL,FEES,ACCESS,LAYER_LIMIT,MAX_WIDTH,MAX_HEIGHT");
  // The document gives no fax, and its place stays as an empty string between two bars; the fields
  // after it do not move up.
  EXPECT_EQ(line("print, strjoin([s.online, s.person, s.organization, s.position, s.address_type, s.address, "
                 "s.city, s.state, s.postal_code, s.country, s.voice, s.fax, s.email, s.fees, s.access], '|')"),
            "http://example.test/wms|A. Keeper|Basin Office|curator|postal|1 River Road|Springfield|North|12345|"
            "Nowhere|+1 555 0100||keeper@example.test|none|NONE");
  // Without keywords: a plain empty string and the count 0.
  EXPECT_EQ(line("n = w->getcapabilities(from_file='" + kWmsData +
                 "/wms_capabilities_130.xml') & "
                 "s = w->getservicesection() & print, s.num_keyword, size(s.keyword, /n_dimensions), ' [', "
                 "s.keyword, '] ', s.layer_limit, ' ', s.max_width, ' ', s.max_height"),
            "0           0 [] 16 2048 1024");
}

// The layers of the 1.1.1 document: a top layer with two children, the
// first with a child of its own; the top layer's abstract follows its
// nested layers.
TEST_F(WmsMethods, LayersWithAndWithoutInheritance) {
  // One statement reads the document and fills l, and the rows below are all expressions over that
  // variable. It has to keep its name when the document is read a second time.
  run("n = w->getcapabilities(from_file='" + kWmsData + "/wms_capabilities_111.xml') & l = w->getlayers(count=c)");
  EXPECT_EQ(line("print, c, n_elements(l), n_tags(l[0]), ' ', tag_names(l, /structure_name) eq ''"),
            "           4           4          47    1");
  EXPECT_EQ(line("print, strjoin(tag_names(l[0]), ',')"),
            "LAYER,PARENT,LEVEL,VERSION,UPDATE_SEQ,NAME,TITLE,ABSTRACT,NUM_MAP_FORMAT,MAP_FORMAT,NUM_FEATURE_FORMAT,"
            "FEATURE_FORMAT,NUM_KEYWORD,KEYWORD,NUM_SRS,SRS,NUM_CRS,CRS,LAT_LON_BBOX,EX_GEOBBOX,NUM_BOUNDING_BOX,"
            "BOUNDING_BOX,NUM_EXTENT,EXTENT,NUM_DIMENSION,DIMENSION,ATTRIBUTION,NUM_AUTHORITY,AUTHORITY,"
            "NUM_IDENTIFIER,IDENTIFIER,NUM_METADATA_URL,METADATA_URL,NUM_DATA_URL,DATA_URL,NUM_FEATURE_URL,"
            "FEATURE_URL,NUM_STYLE,STYLE,MIN_SCALE,MAX_SCALE,QUERYABLE,CASCADED,OPAQUE,NO_SUBSETS,FIXED_WIDTH,"
            "FIXED_HEIGHT");
  // Each row: an expression over l, what it prints with inheritance, and
  // without it.
  struct Row {
    // The two expected columns are equal for fields that a layer keeps to itself, such as name,
    // title, keywords, identifiers and the data links. Where they differ, the value was passed
    // down from the parent.
    const char *expression, *inherited, *own;
  };
  // Worked case for the SRS row: roads has 4326 and 32611 of its own and the top layer has 4326
  // and 4269. The repeated 4326 is skipped, which makes 3; lanes has none and takes all 3 from
  // roads. Counts are text, so adding three of them joins digits: "1" + "1" + "1" is "111".
  const Row rows[] = {
      {"strjoin(l.layer, ',')", "0,1,2,3", "0,1,2,3"},
      {"strjoin(l.parent, ',')", "-1,0,1,0", "-1,0,1,0"},
      {"strjoin(l.level, ',')", "1,2,3,2", "1,2,3,2"},
      {"strjoin(l.name, ',')", ",roads,lanes,rivers", ",roads,lanes,rivers"},
      {"strjoin(l.title, ',')", "Top,Roads,Lanes,Rivers", "Top,Roads,Lanes,Rivers"},
      {"strjoin(l.abstract, ',')", "Everything,,,", "Everything,,,"},
      {"strjoin(l.version + '/' + l.update_seq, ',')", "1.1.1/7,1.1.1/7,1.1.1/7,1.1.1/7",
       "1.1.1/7,1.1.1/7,1.1.1/7,1.1.1/7"},
      {"strjoin(l.num_map_format, ',') + ' ' + strjoin(l[2].map_format, ',')", "2,2,2,2 image/png,image/jpeg",
       "2,2,2,2 image/png,image/jpeg"},
      {"strjoin(l.num_feature_format, ',') + ' ' + l[3].feature_format", "1,1,1,1 text/plain", "1,1,1,1 text/plain"},
      {"strjoin(l.num_keyword, ',') + ' ' + strjoin(l[1].keyword, ',')", "0,1,0,0 transport", "0,1,0,0 transport"},
      // SRS: one blank-separated text and two elements; added without repeats.
      {"strjoin(l.num_srs, ',') + ' ' + strjoin(l[1].srs, ',') + ' ' + strjoin(l[2].srs, ',')",
       "2,3,3,2 EPSG:4326,EPSG:32611,EPSG:4269 EPSG:4326,EPSG:32611,EPSG:4269", "2,2,0,0 EPSG:4326,EPSG:32611 ,"},
      {"strjoin(l.num_crs, ',') + ' [' + l[0].crs + ']'", "0,0,0,0 []", "0,0,0,0 []"},
      {"strjoin([l[2].lat_lon_bbox.minx, l[2].lat_lon_bbox.maxy], ',')", "-180,90", ","},
      {"strjoin(l.num_bounding_box, ',') + ' ' + strjoin([l[3].bounding_box.srs, l[3].bounding_box.maxx, "
       "l[3].bounding_box.resy], ',')",
       "1,1,1,1 EPSG:4326,180,1", "1,0,0,0 ,,"},
      {"strjoin(l.num_extent, ',') + ' ' + strjoin([l[2].extent.name, l[2].extent.default, "
       "l[2].extent.nearest_value, l[2].extent.extent], ',')",
       "1,1,1,1 time,2020,1,2019/2020/P1Y", "1,0,0,0 ,,,"},
      {"strjoin(l.num_dimension, ',') + ' ' + strjoin([l[1].dimension.name, l[1].dimension.units, "
       "l[1].dimension.unit_symbol], ',')",
       "1,1,1,1 time,ISO8601,t", "1,0,0,0 ,,"},
      {"strjoin([l[2].attribution.title, l[2].attribution.online, l[2].attribution.logo_format, "
       "l[2].attribution.logo_online, l[2].attribution.logo_width, l[2].attribution.logo_height], ',')",
       "Survey,http://example.test/survey,image/png,http://example.test/logo.png,10,12", ",,,,,"},
      {"strjoin(l.num_authority, ',') + ' ' + l[3].authority.name + ' ' + l[3].authority.online",
       "1,1,1,1 DIF http://example.test/dif", "1,0,0,0  "},
      {"strjoin(l.num_identifier, ',') + ' ' + l[1].identifier.id + ' ' + l[1].identifier.authority",
       "0,1,0,0 R1 DIF", "0,1,0,0 R1 DIF"},
      {"strjoin([l[1].metadata_url.type, l[1].metadata_url.format, l[1].metadata_url.online, l[1].data_url.format, "
       "l[1].data_url.online, l[1].feature_url.format, l[1].feature_url.online], ',')",
       "FGDC,text/xml,http://example.test/meta,application/zip,http://example.test/data,text/csv,"
       "http://example.test/list",
       "FGDC,text/xml,http://example.test/meta,application/zip,http://example.test/data,text/csv,"
       "http://example.test/list"},
      {"strjoin(l.num_metadata_url + l.num_data_url + l.num_feature_url, ',')", "000,111,000,000",
       "000,111,000,000"},
      // Styles on two levels, added to what is inherited.
      {"strjoin(l.num_style, ',') + ' ' + strjoin(l[2].style.name, ',') + ' ' + strtrim(n_elements(l[0].style), 2)",
       "1,2,2,1 thin,default 2", "1,1,0,0  1"},
      {"strjoin([l[0].style.legend_format, l[0].style.legend_online, l[0].style.legend_width, "
       "l[0].style.legend_height], ',')",
       "image/gif,,http://example.test/legend.gif,,20,,21,", "image/gif,http://example.test/legend.gif,20,21"},
      {"strjoin([l[1].style[0].sheet_format, l[1].style[0].sheet_online, l[1].style[0].style_format, "
       "l[1].style[0].style_online], ',')",
       "text/xsl,http://example.test/s.xsl,text/xml,http://example.test/s.xml",
       "text/xsl,http://example.test/s.xsl,text/xml,http://example.test/s.xml"},
      // The scale hint after the styles is read, on the right layer.
      {"strjoin(l.min_scale + '-' + l.max_scale, ',')", "0-1e6,10-5000,10-5000,0-1e6", "0-1e6,10-5000,-,-"},
      {"strjoin(l.queryable, ',') + ' ' + strjoin(l.opaque, ',')", "1,1,1,1 ,,0,", "1,,, ,,0,"},
      {"strjoin(l.cascaded + l.no_subsets + l.fixed_width + l.fixed_height, ',')", ",,,", ",,,"},
  };
  // The expression is attached to each check as its message, because the values alone would not
  // tell which row failed.
  for (const Row &r : rows) EXPECT_EQ(line("print, " + std::string(r.expression)), r.inherited) << r.expression;
  // Reads the same document again without passing values down. The layers take the place of the
  // earlier ones in l, and the second loop compares them with the other column.
  run("n = w->getcapabilities(from_file='" + kWmsData +
      "/wms_capabilities_111.xml', /disable_inheritance) & "
      "l = w->getlayers()");
  for (const Row &r : rows) EXPECT_EQ(line("print, " + std::string(r.expression)), r.own) << r.expression;
}

TEST_F(WmsMethods, LayersOfTheNewerVersion) {
  // Layer 2 is the child of layer 1, which is the child of layer 0, so values reaching layer 2
  // from the top had to pass through two levels.
  run("n = w->getcapabilities(from_file='" + kWmsData + "/wms_capabilities_130.xml') & l = w->getlayers()");
  // The child's title stands behind the layer nested inside it. It must go to the child, so the
  // reader has to return to the outer layer when the inner one closes.
  EXPECT_EQ(line("print, strjoin(l.name, ','), '|', strjoin(l.title, ','), '|', strjoin(l.parent, ',')"),
            ",child,grandchild|Top,Child title after its nested layer,|-1,0,1");
  // This version uses CRS and the geographic box with its west and north fields, where the older
  // one uses SRS and the latitude/longitude box; the structure has tags for both forms.
  EXPECT_EQ(line("print, strjoin(l[2].crs, ','), '|', l[2].ex_geobbox.west, l[2].ex_geobbox.north, '|', "
                 "l[2].bounding_box.crs, '|', l[2].bounding_box.miny"),
            "CRS:84,EPSG:4326|-105|EPSG:4326|-10");
  EXPECT_EQ(line("d = l[0].dimension & print, strjoin([d.name, d.units, d.default, d.multiple_values, "
                 "d.nearest_value, d.current, d.extent], ',')"),
            "time,ISO8601,2020,1,0,1,2019/2020/P1Y");
  // Min and max scale after the styles, the grandchild's own maximum kept.
  EXPECT_EQ(line("print, strjoin(l.min_scale + '-' + l.max_scale, ','), '|', strjoin(l[2].style.name, ',')"),
            "100-90000,100-90000,100-500|g,a");
  // Inheritance runs downwards only: the child passes its 1 to the grandchild, and the top layer,
  // which states nothing, stays empty.
  EXPECT_EQ(line("print, strjoin(l.queryable, ',')"), ",1,1");
}

TEST_F(WmsMethods, LayerSelection) {
  // No document has been read by this object yet, so the selection has nothing to work on and
  // still answers without an error.
  EXPECT_EQ(line("l = w->getlayers(count=c) & help, l & print, c"),
            "L               INT       =        0\n           0");
  run("n = w->getcapabilities(from_file='" + kWmsData + "/wms_capabilities_111.xml')");
  struct Row {
    const char *keywords, *printed;
  };
  // NUMBER is cut to what is left after INDEX: from layer 3 of 4 a request for 10 gives 1, and
  // from layer 1 a request for 40000 gives 3. The last row would go wrong if the value were
  // squeezed into 16 bits, where it turns negative.
  const Row rows[] = {
      {"", "           4 0,1,2,3"},
      {", index=2", "           2 2,3"},
      {", index=3, number=10", "           1 3"},
      {", number=2", "           2 0,1"},
      {", index=1, number=40000", "           3 1,2,3"},
  };
  for (const Row &r : rows)
    EXPECT_EQ(
        line("l = w->getlayers(count=c" + std::string(r.keywords) + ") & print, c, ' ', strjoin(l.layer, ',')"),
        r.printed)
        << r.keywords;
  // Zero is a valid number and gives the integer 0, unlike the negative number below, which raises
  // an error.
  EXPECT_EQ(line("l = w->getlayers(number=0, count=c) & help, l & print, c"),
            "L               INT       =        0\n           0");
  EXPECT_EQ(Error("l = w->getlayers(index=4)"),
            "JIXNETOGCWMS::GETLAYERS:  Error: Invalid Index keyword value. It is too large.");
  EXPECT_EQ(Error("l = w->getlayers(index=40000)"),
            "JIXNETOGCWMS::GETLAYERS:  Error: Invalid Index keyword value. It is too large.");
  EXPECT_EQ(Error("l = w->getlayers(index=-1)"),
            "JIXNETOGCWMS::GETLAYERS:  Error: Invalid Index keyword value. It is less than zero.");
  EXPECT_EQ(Error("l = w->getlayers(number=-1)"),
            "JIXNETOGCWMS::GETLAYERS:  Error: Invalid Number keyword value. It is less than zero.");
  // An array is refused when the keyword is read, so its first element is not silently used as the
  // number.
  EXPECT_NE(Error("l = w->getlayers(number=[1, 2])").find("must be a scalar"), std::string::npos);
  // The list sizes follow the layers returned: rivers and lanes alone have
  // no bounding box nor style of their own.
  run("n = w->getcapabilities(from_file='" + kWmsData +
      "/wms_capabilities_111.xml', /disable_inheritance) & "
      "l = w->getlayers(index=2)");
  // The array sizes are worked out from the two selected layers alone. Neither has an SRS of its
  // own, so that field shrinks to a plain scalar string, whereas in the full list the same layer
  // has two empty elements. A bounding box field still has one empty structure with the count 0.
  EXPECT_EQ(line("print, strjoin(l.num_bounding_box, ','), n_elements(l[0].bounding_box), ' [', "
                 "l[1].bounding_box.srs, '] ', size(l[0].srs, /n_dimensions), n_elements(l[0].lat_lon_bbox)"),
            "0,0           1 []            0           1");
}

// Builds one top layer with 2000 children, so the list has 2001 entries. The size is meant to go
// well past any small fixed table.
TEST_F(WmsMethods, TwoThousandAndOneLayers) {
  std::string doc =
      "<?xml version=\"1.0\"?><WMT_MS_Capabilities version=\"1.1.1\"><Capability><Layer><Title>top"
      "</Title><SRS>EPSG:4326</SRS>";
  for (int i = 1; i < 2001; i++) doc += "<Layer><Name>n" + std::to_string(i) + "</Name></Layer>";
  doc += "</Layer></Capability></WMT_MS_Capabilities>";
  std::string file = s_dir->write("many.xml", doc);
  EXPECT_EQ(line("print, w->getcapabilities(from_file='" + file + "')"), "    2001");
  // Index 1999 leaves exactly the last two of 2001. Both carry the SRS of the top layer and the
  // parent number 0, so inheritance and parent links must still be right at the end of a long
  // list.
  EXPECT_EQ(line("l = w->getlayers(index=1999, count=c) & print, c, ' ', strjoin(l.layer + ':' + l.name + ':' + "
                 "l.srs + ':' + l.parent, ',')"),
            "           2 1999:n1999:EPSG:4326:0,2000:n2000:EPSG:4326:0");
}

TEST_F(WmsMethods, MapAnswers) {
  const std::string query =
      "LAYERS=roads&STYLES=&SRS=EPSG:4326&BBOX=-180,-90,180,90&WIDTH=6&HEIGHT=3&FORMAT=image/png";
  run("w->setproperty, url_path='ok/wms'");
  EXPECT_EQ(line("print, w->getmap('" + query + "')"), s_dir->file("map.png"));
  EXPECT_EQ(LastRequest(), "/ok/wms?Version=1.1.1&Service=WMS&Request=GetMap&" + query);
  // The second request goes to the same name. The time must not go backwards, and equal times are
  // accepted because both writes may fall within one tick of the file system.
  std::filesystem::file_time_type first = std::filesystem::last_write_time(s_dir->file("map.png"));
  EXPECT_EQ(line("print, w->getmap('" + query + "')"), s_dir->file("map.png"));
  EXPECT_GE(std::filesystem::last_write_time(s_dir->file("map.png")), first);
  // After two downloads the file still has the size of one image, so the second answer replaced
  // the first and was not added behind it.
  EXPECT_EQ(std::filesystem::file_size(s_dir->file("map.png")), 69u);
  run("w->setproperty, wms_version='1.3.0'");
  run("f = w->getmap('LAYERS=roads&CRS=EPSG:4326')");
  // The version parameter follows the property, but the caller's query is passed on unchanged.
  // Choosing SRS or CRS to suit the version is up to the caller.
  EXPECT_EQ(LastRequest(), "/ok/wms?Version=1.3.0&Service=WMS&Request=GetMap&LAYERS=roads&CRS=EPSG:4326");
  run("w->setproperty, url_path='se/wms'");
  EXPECT_EQ(Error("f = w->getmap('LAYERS=x')"),
            "JIXNETOGCWMS::GETMAP:  CCurlException:  Error: Remote OGC server returned a service exception: ( Code= "
            "InvalidFormat  Locator= format Service Exception Text= no such format).");
  // The answer is saved before it is examined, so the exception document remains on disk for
  // inspection although the call raised an error.
  EXPECT_TRUE(std::filesystem::exists(s_dir->file("map.xml")));
  run("w->setproperty, url_path='xml/wms'");
  EXPECT_EQ(Error("f = w->getmap('LAYERS=x')"),
            "JIXNETOGCWMS::GETMAP:  CCurlException:  Error: Recieved an XML file instead of a Map. xml.");
  run("w->setproperty, url_path='html200/wms'");
  // Only the start is compared, by a search anchored at position 0, because the text after
  // "ErrMsg(" is taken from the page. Status 200 alone does not make an answer a map.
  EXPECT_EQ(
      Error("f = w->getmap('LAYERS=x')")
          .rfind("JIXNETOGCWMS::GETMAP:  CCurlException:  Error: Http Get did not succeed. Remote Host(127.0.0.1), "
                 "Http ErrCode(200), Http Err(OK) Http ErrMsg(",
                 0),
      0u);
  EXPECT_TRUE(std::filesystem::exists(s_dir->file("map.html")));
  run("w->setproperty, url_path='html500/wms'");
  EXPECT_NE(Error("f = w->getmap('LAYERS=x')").find("CCurlException:  Error: Http Get Request Failed."),
            std::string::npos);
  // A query that does not fit the request buffer is refused before anything is sent.
  ClearLog();
  // The query is 7 + 5000 characters long. The refusal has to come before the transfer, which the
  // empty log afterwards confirms; a shortened query must not reach the server.
  EXPECT_EQ(Error("f = w->getmap('LAYERS=' + string(replicate(97b, 5000)))"),
            "JIXNETOGCWMS::GETMAP:  CCurlException:  Error: Request is too long.");
  EXPECT_EQ(LastRequest(), "");
}

// Unlike GetMap, this request accepts text, HTML and XML alike. The type of the answer only
// decides the extension of the saved file, so text/plain ends as feature.plain.
TEST_F(WmsMethods, FeatureInfoAnswersOfEveryKind) {
  const std::string query = "LAYERS=roads&QUERY_LAYERS=roads&INFO_FORMAT=text/plain&X=1&Y=2";
  struct Row {
    const char *path, *file;
  };
  const Row rows[] = {{"ok/wms", "feature.plain"}, {"html200/wms", "feature.html"}, {"xml/wms", "feature.xml"}};
  for (const Row &r : rows) {
    run(std::string("w->setproperty, url_path='") + r.path + "'");
    EXPECT_EQ(line("print, w->getfeatureinfo('" + query + "')"), s_dir->file(r.file)) << r.path;
    const std::string sent = std::string(r.path) + "?Version=1.1.1&Service=WMS&Request=GetFeatureInfo&" + query;
    // The slash is put in front here because the url_path property is given without it, while the
    // log records the path with it.
    EXPECT_EQ(LastRequest(), '/' + sent);
  }
  EXPECT_EQ(ReadFile(s_dir->file("feature.plain")), "feature 7");
}

TEST_F(WmsMethods, StatusTextsInOrder) {
  run(".compile " JIX_TEST_OGC_CALLBACKS "/ogc_cb_show.pro");
  run("w->setproperty, url_path='ok/wms_capabilities_111.xml', callback_function='ogc_cb_show'");
  std::string out = run("n = w->getcapabilities()");
  // The document is saved first and parsed from the saved file afterwards, so the text about the
  // written file comes before the one about parsing. No callback data is set, hence the 2 in
  // brackets.
  const std::vector<std::string> kept = {
      "cb[2] Sending Http Get Request:  |",
      "cb[2] " + Url("ok/wms_capabilities_111.xml") + "?Version=1.1.1&Service=WMS&Request=GetCapabilities |",
      "cb[2] Get Capabilites response written to:  |",
      "cb[2] " + s_dir->file("cap.xml") + " |",
      "cb[2] Parsing GetCapabilities XML doc... |",
      "cb[2] Number of layers found: 4. |",
      "cb[2] Get Capabilites request completed. |"};
  // The position moves behind each match, so a text that appears too early is not accepted.
  size_t at = 0;
  for (const std::string &wanted : kept) {
    size_t found = out.find(wanted, at);
    ASSERT_NE(found, std::string::npos) << wanted << " after " << at << " in\n" << out;
    at = found + wanted.size();
  }
  run("w->setproperty, url_path='ok/wms'");
  out = run("f = w->getmap('LAYERS=a')");
  // The output was replaced by that of a new call, so the search has to begin at its start again.
  at = 0;
  // The first and last entries are written as std::string because a braced list in a range loop
  // needs one common element type; mixed with the joined string in the middle, bare literals would
  // not compile.
  for (const std::string &wanted :
       {std::string("cb[2] Map file written to:  |"), "cb[2] " + s_dir->file("map.png") + " |",
        std::string("cb[2] Get Map request completed. |")}) {
    size_t found = out.find(wanted, at);
    ASSERT_NE(found, std::string::npos) << wanted << " in\n" << out;
    at = found + wanted.size();
  }
  out = run("f = w->getfeatureinfo('LAYERS=a')");
  EXPECT_NE(out.find("cb[2] Feature Info file written to:  |"), std::string::npos) << out;
  EXPECT_NE(out.find("cb[2] Get Feature Info request completed. |"), std::string::npos) << out;
  // A callback answering 0 cancels the transfer.
  run(".compile " JIX_TEST_OGC_CALLBACKS "/ogc_cb_result.pro");
  // This callback answers with its data, so 0 asks the client to stop. The transfer then ends in
  // an exception and not in a normal return.
  run("w->setproperty, callback_function='ogc_cb_result', callback_data=0");
  EXPECT_NE(Error("f = w->getmap('LAYERS=a')").find("CCurlException:"), std::string::npos);
}

TEST_F(WmsMethods, ResultsAndCleanupGiveBackTheirMemory) {
  // Layers are fetched twice into the same variable, so that the first, larger result has to be
  // released when the second is assigned. Setting both variables to 0 leaves only what the object
  // holds.
  const std::string cycle =
      "n = w->getcapabilities(from_file='" + kWmsData +
      "/wms_capabilities_111.xml') & "
      "l = w->getlayers() & l = w->getlayers(index=1, number=2) & s = w->getservicesection() & "
      "l = 0 & s = 0";
  // The first pass brings the object to the state of having a parsed document. Later passes
  // replace that document, so the reading after this line is the fair starting point.
  run(cycle);
  long before = number("print, memory(/current)");
  for (int i = 0; i < 3; i++) run(cycle);
  EXPECT_EQ(number("print, memory(/current)"), before);
  // An object that read a document, with callback data and headers: after
  // CLEANUP the memory is back where it started.
  run("x = obj_new('JIXnetOGCWMS') & obj_destroy, x & x = 0");
  // Read again here and not reused from above, because the object made and destroyed just before
  // this line may have changed the level for good.
  before = number("print, memory(/current)");
  run("x = obj_new('JIXnetOGCWMS', callback_data=findgen(100), headers=['A: 1']) & "
      "n = x->getcapabilities(from_file='" +
      kWmsData +
      "/wms_capabilities_111.xml') & x->cleanup & "
      "obj_destroy, x & x = 0");
  // An exact comparison: the parsed layers, the callback data and the headers must all be gone,
  // since even one small block left behind would change the number.
  EXPECT_EQ(number("print, memory(/current)"), before);
}

}  // namespace
