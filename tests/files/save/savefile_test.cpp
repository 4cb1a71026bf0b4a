// The JIX_SAVEFILE class against a file that changes under it: an item
// whose record is gone reports the changed modification time before the
// record is refused, and the object keeps working for the CLEANUP.
#include <gtest/gtest.h>
#include <utime.h>

#include <fstream>
#include <string>
#include <vector>

#include "files/save/save_fixture.hpp"

namespace {

class SaveFileClassTest : public jixtest::SaveFolderTest {};

TEST_F(SaveFileClassTest, FileRewrittenAfterIndexingIsReported) {
  const std::string file = dir_ + "/changing.sav";
  run(("v = lindgen(50) & w = 'text' & save, v, w, filename='" + file + "'").c_str());
  EXPECT_EQ(run(("sf = obj_new('jix_savefile', '" + file + "') & print, sf->names()").c_str()), "V W\n");
  {
    // The same length, no records, and a later modification time.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::vector<char> junk(static_cast<size_t>(in.tellg()), static_cast<char>(0xFF));
    std::ofstream(file, std::ios::binary).write(junk.data(), static_cast<std::streamsize>(junk.size()));
    struct utimbuf t {
      2000000000, 2000000000
    };
    ASSERT_EQ(utime(file.c_str(), &t), 0);
  }
  std::string out = run("v = 0 & sf->restore, 'v'");
  EXPECT_NE(out.find("Savefile modification time changed"), std::string::npos) << out;
  EXPECT_NE(out.find("Unexpected item code found in save file"), std::string::npos) << out;
  EXPECT_EQ(run("print, v & obj_destroy, sf & print, 'closed'"), "       0\nclosed\n");
}

TEST_F(SaveFileClassTest, DamagedFileFailsToIndexWithAMessage) {
  const std::string file = dir_ + "/bad.sav";
  std::ofstream(file) << "not a save file at all";
  std::string out = run(("sf = obj_new('jix_savefile', '" + file + "')").c_str());
  EXPECT_NE(out.find("Not a valid save file"), std::string::npos) << out;
  EXPECT_EQ(run("print, 'alive'"), "alive\n");
}

}  // namespace
