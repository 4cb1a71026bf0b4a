// The HDF module's registration: its description file and its loaded
// routine rows against the routine lists kept in reference/routines.txt, and
// its message block against the table kept in reference/messages.txt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../common/module_fixture.hpp"
#include "jix_export.h"

namespace {

// Cross-checks three views of the module: the reference text files, the description file, and what
// the running session has registered. Routine lists from the text and from the description file
// are both reduced to maps from name to Row, which are then compared field by field. The same
// reference rows supply the names whose code pointers are looked up to test aliases. The message
// test works apart from these, walking its table in step with the codes the session reports.
struct Row {
  bool function;
  int min, max;
  bool keywords, obsolete;
  bool operator==(const Row &o) const {
    return function == o.function && min == o.min && max == o.max && keywords == o.keywords &&
           obsolete == o.obsolete;
  }
};

// A file that cannot be opened gives an empty list, not an error; the size checks in the tests are
// what turn that into a failure.
std::vector<std::string> lines_of(const std::string &file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Such lines name routines without giving argument counts, so reference_rows must pass over them.
bool is_alias_line(const std::string &l) {
  return l.find(" = ") != std::string::npos || l.rfind("- Every routine", 0) == 0;
}

// The rows of the reference lists: name -> row.
std::map<std::string, Row> reference_rows() {
  std::map<std::string, Row> rows;
  // Matches a name in backquotes, a count or a range, then optional marks. The three escaped bytes
  // are the UTF-8 en dash. With a range of 1 to 3 and the marks KO, the row gets min 1, max 3 and
  // both flags; a lone 2 gives min and max 2. The lookahead demands a comma, full stop or line end
  // after the entry.
  static const std::regex row(R"(`([A-Z0-9_]+)` (\d+)(?:\xE2\x80\x93(\d+))?(?: (K?O?))?(?=,|\.|$))");
  bool function = true;
  for (const std::string &l : lines_of(JIX_TEST_HDF_REFERENCE_DIR "/routines.txt")) {
    // A heading sets the kind for the bullets below it until the next heading.
    if (l.rfind("Functions", 0) == 0) function = true;
    if (l.rfind("Procedures", 0) == 0) function = false;
    if (l.rfind("- ", 0) != 0 || is_alias_line(l)) continue;
    // Drops the bullet's label. Without a ": " in the line, npos + 2 wraps to 1 and the scan
    // starts just after the dash.
    std::string body = l.substr(l.find(": ") + 2);
    for (std::sregex_iterator it(body.begin(), body.end(), row), end; it != end; ++it) {
      const std::smatch &m = *it;
      int lo = std::stoi(m[2]);
      int hi = m[3].matched ? std::stoi(m[3]) : lo;
      std::string marks = m[4].matched ? m[4].str() : "";
      rows[m[1]] = Row{function, lo, hi, marks.find('K') != std::string::npos, marks.find('O') != std::string::npos};
    }
  }
  return rows;
}

// The alias groups of the reference text, each a list of names.
std::vector<std::vector<std::string>> reference_aliases(const std::map<std::string, Row> &rows) {
  std::vector<std::vector<std::string>> groups;
  static const std::regex name(R"(`([A-Z0-9_]+)`)");
  for (const std::string &l : lines_of(JIX_TEST_HDF_REFERENCE_DIR "/routines.txt")) {
    if (l.rfind("- ", 0) != 0 || l.find(" = ") == std::string::npos) continue;
    std::stringstream pieces(l.substr(l.find(": ") + 2));
    // Semicolons separate the groups on one line; a piece with fewer than two names has nothing to
    // compare and is dropped.
    for (std::string piece; std::getline(pieces, piece, ';');) {
      std::vector<std::string> group;
      for (std::sregex_iterator it(piece.begin(), piece.end(), name), end; it != end; ++it)
        group.push_back((*it)[1]);
      if (group.size() >= 2) groups.push_back(group);
    }
  }
  // Adds the pairs that follow from naming alone: DFR8_ADDIMAGE goes with HDF_DFR8_ADDIMAGE,
  // provided both have rows.
  for (const auto &[n, r] : rows)
    for (const char *prefix : {"DFR8_", "DFP_", "DF24_", "DFAN_", "DFSD_"})
      if (n.rfind(prefix, 0) == 0 && rows.count("HDF_" + n)) groups.push_back({n, "HDF_" + n});
  return groups;
}

class HdfModule : public jixmodtest::SessionTest {
 protected:
  // Runs once for the suite, so the four tests share one session in which the module is already
  // loaded.
  static void SetUpTestSuite() {
    start(JIX_TEST_HDF_MODULE_DIR);
    run("x = hdf_hdf2jixtype(5)");  // loads the module
  }
};

TEST_F(HdfModule, DescriptionRowsEqualTheLists) {
  std::map<std::string, Row> expected = reference_rows();
  // Stops here if the reference text was missing or parsed short, since the comparison below would
  // otherwise cover too few names.
  ASSERT_EQ(expected.size(), 358u);
  std::map<std::string, Row> described;
  // Indexed by Row::function: 1 holds the functions and 0 the procedures, and 229 + 129 gives the
  // 358 rows.
  std::vector<std::string> order[2];
  for (const std::string &l : lines_of(JIX_TEST_HDF_MODULE_DIR "/jix_hdf.dlm")) {
    std::istringstream words(l);
    std::string kind, name;
    int lo = 0, hi = 0;
    words >> kind;
    if (kind != "FUNCTION" && kind != "PROCEDURE") continue;
    words >> name >> lo >> hi;
    Row r{kind == "FUNCTION", lo, hi, false, false};
    // The flags may follow the counts in either order; other words are ignored.
    for (std::string w; words >> w;) {
      if (w == "KEYWORDS") r.keywords = true;
      if (w == "OBSOLETE") r.obsolete = true;
    }
    EXPECT_FALSE(described.count(name)) << name << " described twice";
    described[name] = r;
    order[r.function].push_back(name);
  }
  // Looks up the expected names only. The size comparison after the loop completes the proof, as
  // equal sizes leave no room for an extra described routine.
  for (const auto &[name, row] : expected) {
    auto it = described.find(name);
    ASSERT_NE(it, described.end()) << name << " is not described";
    EXPECT_TRUE(it->second == row) << name << " is described with another row";
  }
  EXPECT_EQ(described.size(), expected.size());
  EXPECT_EQ(order[1].size(), 229u);
  EXPECT_EQ(order[0].size(), 129u);
}

TEST_F(HdfModule, AliasesShareOneImplementationAndGroupsDiffer) {
  std::map<std::string, Row> rows = reference_rows();
  std::map<std::string, JIX_SYSRTN_GENERIC> code;
  for (const auto &[name, row] : rows) {
    // Functions and procedures are looked up separately, so the kind from the row has to go with
    // the name.
    code[name] = JIX_SysRtnGetRealPtr(row.function, name.c_str());
    ASSERT_NE(code[name], nullptr) << name << " is not registered";
  }
  std::vector<std::vector<std::string>> groups = reference_aliases(rows);
  // A minimum count keeps the loop below from passing merely because few or no groups were parsed.
  EXPECT_GE(groups.size(), 41u + 22u);
  // Comparing with the first member is enough to show the whole group equal. A name without a row
  // reads as a null pointer and so differs from a registered first member.
  for (const auto &g : groups)
    for (const std::string &n : g) EXPECT_EQ(code[n], code[g[0]]) << n << " and " << g[0] << " differ";
  std::set<JIX_SYSRTN_GENERIC> distinct;
  for (const auto &[n, c] : code) distinct.insert(c);
  // One implementation per alias group.
  for (const char *a : {"HDF_VG_ATTACH", "HDF_VD_ATTACH", "HDF_VG_INSERT", "HDF_SD_START", "HDF_OPEN"})
    for (const char *b : {"HDF_VG_GETNEXT", "HDF_VD_DEFINE", "HDF_VG_ISVG", "HDF_SD_CREATE"})
      EXPECT_NE(code[a], code[b]);
}

// Two names for one routine can still have different rows. The same three arguments reach the
// routine's own array check as dfr8_addimage but fail the argument count as hdf_dfr8_addimage;
// /nonull is likewise refused under one name and accepted under the other.
TEST_F(HdfModule, CallsAreCheckedAgainstTheRowOfTheirName) {
  struct Case {
    const char *statement;
    const char *printed;  // part of what the call prints
  };
  // The core checks the row of the name called before the routine runs.
  const Case cases[] = {
      {"dfr8_addimage, 'f', 1, 2", "DFR8_ADDIMAGE: Expression must be an array in this context"},
      {"hdf_dfr8_addimage, 'f', 1, 2", "Incorrect number of arguments."},
      {"dfan_getlabel, 'f', 1, 2, 3, /nonull", "Keyword parameters not allowed in call."},
      {"hdf_dfan_getlabel, 1, 1, 2, 3, /nonull", "HDF_DFAN_GETLABEL: Filename must be a STRING"},
      {"print, hdf_an_start(-1)", "-1"},
      {"print, hdf_gr_start(-1)", "-1"},
  };
  for (const Case &c : cases) EXPECT_NE(run(c.statement).find(c.printed), std::string::npos) << c.statement;
}

TEST_F(HdfModule, MessageBlockEqualsTheTable) {
  // The raw string needs the delimiter re because the pattern itself contains )" and would end
  // early. The greedy middle group lets a format hold quotes and bars of its own.
  static const std::regex row(R"re(^\| (-?\d+) \| `(\w+)` \| "(.*)" \|$)re");
  std::vector<std::string> lines = lines_of(JIX_TEST_HDF_REFERENCE_DIR "/messages.txt");
  ASSERT_EQ(lines.size(), 220u);
  // The block's base code is read from the session, not written here. Codes count downwards from
  // it, so table line i, numbered -i, belongs to code first - i.
  long first = std::stol(run("print, strmessage('JIX_M_HDF_ACCESS', /code)"));
  ASSERT_LT(first, 0);
  for (size_t i = 0; i < lines.size(); i++) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, row)) << lines[i];
    EXPECT_EQ(std::stol(m[1]), -static_cast<long>(i));
    std::string code = std::to_string(first - static_cast<long>(i));
    EXPECT_EQ(run("print, strmessage(" + code + ", /name)"), m[2].str() + "\n");
    EXPECT_EQ(run("print, strmessage(" + code + ", /block)"), "JIX_MBLK_HDF\n");
    // The formats compared whole, through a variable, so that nothing in
    // them is read as output formatting.
    run("s = strmessage(" + code + ")");
    EXPECT_EQ(run("print, s, format='(a)'"), m[3].str() + "\n") << m[2];
  }
  // Ties one entry to a name written in the test itself, independent of the table file.
  EXPECT_EQ(run("print, strmessage(" + std::to_string(first - 143) + ", /name)"),
            "JIX_M_HDF_UNSUPPORTED_HDF_DATATYPE\n");
}

}  // namespace
