// Keywords given to the I/O statements on lines typed at the prompt: a
// keyword a statement takes works there, and one it refuses is refused by
// the statement's own name (never by PRINT, as which a failing line is
// tried again only after a syntax error).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Standard error of jix -quiet reading the lines on standard input, in a
// folder of its own (removed afterwards); out receives standard output.
std::string typed_errors(const std::string &lines, std::string *out = nullptr) {
  char templ[] = "/tmp/jix_typed_keywords_XXXXXX";
  if (!mkdtemp(templ)) return "[no folder]";
  const std::string dir = templ;
  std::ofstream(dir + "/in.txt") << lines;
  const std::string command = "cd '" + dir + "' && timeout 30 '" + JIX_TEST_PROGRAM +
                              "' -quiet <in.txt >out.txt 2>err.txt";
  std::string err = std::system(command.c_str()) == 0 ? "" : "[failed] ";
  auto slurp = [&](const char *name) {
    std::stringstream s;
    s << std::ifstream(dir + "/" + name).rdbuf();
    return s.str();
  };
  err += slurp("err.txt");
  if (out) *out = slurp("out.txt");
  std::system(("rm -rf '" + dir + "'").c_str());
  return err;
}

TEST(TypedKeywords, RefusedKeywordNamesTheStatement) {
  struct Case {
    const char *line;
    const char *message;
  } cases[] = {
      {"readu, 5, v, bogus=1", "Keyword BOGUS not allowed in call to: READU"},
      {"writeu, 5, v, bogus=1", "Keyword BOGUS not allowed in call to: WRITEU"},
      {"readf, 5, v, bogus=1", "Keyword BOGUS not allowed in call to: READF"},
      {"reads, '1', v, bogus=1", "Keyword BOGUS not allowed in call to: READS"},
      {"printf, -1, v, bogus=1", "Keyword BOGUS not allowed in call to: PRINTF"},
      {"readf, 5, v, transfer_count=t", "Keyword TRANSFER_COUNT not allowed in call to: READF"},
      // A routine that takes no keywords at all refuses them as it compiles.
      {"point_lun, 5, 0, bogus=1", "Keyword parameters not allowed in call."},
  };
  for (const Case &c : cases) {
    std::string err = typed_errors(std::string("v = lonarr(2)\n") + c.line + "\n");
    EXPECT_NE(err.find(c.message), std::string::npos) << c.line << "\n" << err;
    EXPECT_EQ(err.find("PRINT:"), std::string::npos) << c.line << "\n" << err;
    EXPECT_EQ(err.find("to: PRINT\n"), std::string::npos) << c.line << "\n" << err;
  }
}

TEST(TypedKeywords, TransferCountWorksAtThePrompt) {
  std::string out;
  std::string err = typed_errors(
      "openw, 5, 'a.bin'\n"
      "writeu, 5, [1L, 2L, 3L], transfer_count=t\n"
      "print, t\n"
      "close, 5\n"
      "openr, 5, 'a.bin'\n"
      "v = lonarr(2)\n"
      "readu, 5, v, transfer_count=t\n"
      "help, t\n",
      &out);
  EXPECT_EQ(err, "");
  EXPECT_EQ(out, "                     3\nT               LONG64    =                      2\n");
}

}  // namespace
