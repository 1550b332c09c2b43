// The layout error log in the working folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Dspr/LayoutErrors.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "testsupport/support.h"
#include "wl/lang.h"

namespace fs = std::filesystem;

namespace {

// Each test runs in a temporary folder of its own that is both the current folder and the error
// folder, so the log it reads holds its own lines only.
class TatErr : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    game_.Install();
    // Kept for TearDown, which has to leave the temporary folder before folder_ is destroyed:
    // Windows does not delete a process's current folder.
    previous_ = fs::current_path();
    fs::current_path(folder_.path());
    SetErrorFolder(folder_.path().string());
  }
  void TearDown() override { fs::current_path(previous_); }
  std::string Log() const {
    // Binary mode keeps the line ends exactly as written; a log that does not exist reads as an
    // empty string.
    std::ifstream in(folder_.path() / kLayoutErrorFile, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testsupport::TempFolder folder_{"taterr"};
  fs::path previous_;
  GameSlots game_;
};

TEST_F(TatErr, LinesAreAppendedAndAnEmptyOneStillCounts) {
  EXPECT_FALSE(TatErrWritten());
  TatErrWrite();
  EXPECT_TRUE(TatErrWritten());
  EXPECT_EQ(Log(), "\n");
  TatErrWrite(LayoutMessageFormat(13442), 12340, 12350);
  // Distances are printed in kilometres with three decimals, so 15.1 becomes 15.100.
  TatErrWrite(LayoutMessageFormat(13447), 12340, 12350, 1, 10.0, 15.1, 10.0, 15.0);
  EXPECT_EQ(Log(), "\nПерегон 12340-12350: длины путей различаются\n"
                   "Перегон 12340-12350 путь 1: граница 10.000 км, дальняя граница 15.100 км, от 10.000 км "
                   "пройдено 15.000 км\n");
  TatErrRemove();
  EXPECT_FALSE(fs::exists(folder_.path() / kLayoutErrorFile));
  EXPECT_TRUE(TatErrWritten());  // the flag stays for the game
  TatErrRemove();                // nothing to remove is no fault
}

TEST_F(TatErr, AFileThatCannotBeOpenedStillMarksTheBuildFailedAndIsNamed) {
  fs::create_directory(folder_.path() / kLayoutErrorFile);  // a folder in its place
  TatErrWrite(LayoutMessageFormat(13448), 1, 2);
  EXPECT_TRUE(TatErrWritten());
  // The text that could not be logged leaves its trace in the general error file instead, with the
  // name of the log that failed to open.
  std::ifstream in(folder_.path() / "serious.err", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_NE(s.str().find("tat.err"), std::string::npos) << s.str();
  fs::remove(folder_.path() / kLayoutErrorFile);
}

TEST_F(TatErr, EveryPackTextOfTheMessagesTakesItsArguments) {
  for (uint16_t language : {25, 38}) {
    LoadLanguage(language);
    for (uint32_t id = 13442; id <= 13448; ++id)
      EXPECT_STREQ(LayoutMessageFormat(id), ResourceText(id).narrow) << language << " " << id;
  }
  LoadLanguage(25);
  // An id outside 13442 to 13448 gives an empty text, not a null pointer.
  EXPECT_STREQ(LayoutMessageFormat(1), "");
}

}  // namespace
