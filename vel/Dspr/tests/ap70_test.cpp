// The sending side of the file exchange with the outside dispatching
// system: which settings make it deliver, the numbered names of the files it
// drops into the catalogue, and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Dspr/Ap70Exchange.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace fs = std::filesystem;

namespace {

class Ap70Send : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    SetErrorFolder(folder_.path().string());
    fs::create_directories(catalogue_);
    fs::create_directories(temporary_);
    if (const char* was = std::getenv("TMPDIR")) tmpWas_ = was;
    ::setenv("TMPDIR", temporary_.c_str(), 1);
  }
  void TearDown() override {
    if (tmpWas_)
      ::setenv("TMPDIR", tmpWas_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  // Starts the exchange with these lines of [настройка] (1251 bytes).
  void Start(const std::string& lines) {
    const std::string path = folder_.Write("ambrin.ini", "[настройка]\r\n" + lines);
    ASSERT_TRUE(ProfileSetFile(path.c_str()));
    Ap70Init();
  }
  std::string FilesVariant() const { return std::string("вариант_АП70=") + ResourceText(kTextAp70VariantFiles).narrow + "\r\n"; }
  std::string CatalogueLine() const { return "каталог_АП70=" + catalogue_.string() + "\r\n"; }
  static std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testsupport::TempFolder folder_{"ap70"};
  fs::path catalogue_ = folder_.path() / "exchange";
  fs::path temporary_ = folder_.path() / "tmp";
  std::optional<std::string> tmpWas_;
};

TEST_F(Ap70Send, OnlyTheFilesVariantWithACatalogueDeliversAndNoTemporaryFileStays) {
  struct Case {
    const char* what;
    bool catalogue;
    std::string variant;
    bool delivered;
  };
  const Case cases[] = {
      {"nothing set", false, "", false},
      {"a catalogue, the default variant", true, "", false},
      {"a catalogue, the variant \"сеть\"", true, "вариант_АП70=сеть\r\n", false},
      {"the files variant without a catalogue", false, FilesVariant(), false},
      {"the catalogue disabled by its empty mark", false, FilesVariant() + "каталог_АП70=<пусто>\\\r\n", false},
      {"the ASOUP variant", true, std::string("вариант_АП70=") + ResourceText(kTextAp70VariantAsoup).narrow + "\r\n", true},
  };
  for (const Case& c : cases) {
    Start(c.variant + (c.catalogue ? CatalogueLine() : ""));
    EXPECT_EQ(Ap70DeliverFile("text", 0, 0, nullptr), c.delivered) << c.what;
    EXPECT_TRUE(Names(catalogue_).empty()) << c.what;
    EXPECT_TRUE(Names(temporary_).empty()) << c.what;
  }
}

TEST_F(Ap70Send, TransferAndRequestFilesAreNumberedOneTo999ThenZeroAndHoldTheText) {
  Start(FilesVariant() + CatalogueLine());
  ASSERT_EQ(Ap70Catalogue(), catalogue_.string() + "/");
  const std::string text = "numberTrainOld=2001\r\nindexTrainOld=\r\nnumberTrain=2002\r\nindexTrain=\r\n";
  ASSERT_TRUE(Ap70DeliverFile(text, 0, 0, nullptr));
  ASSERT_TRUE(Ap70DeliverFile("query", 0, 1, nullptr));
  EXPECT_EQ(Names(catalogue_), (std::vector<std::string>{"1.DK", "2.DKZ"}));
  EXPECT_EQ(testsupport::ReadFile(catalogue_ / "1.DK"), text);
  EXPECT_EQ(testsupport::ReadFile(catalogue_ / "2.DKZ"), "query");
  EXPECT_TRUE(Names(temporary_).empty());

  for (int n = 3; n <= 1000; ++n) ASSERT_TRUE(Ap70DeliverFile(std::to_string(n), 0, 0, nullptr)) << n;
  EXPECT_EQ(testsupport::ReadFile(catalogue_ / "999.DK"), "999");
  EXPECT_EQ(testsupport::ReadFile(catalogue_ / "0.DK"), "1000");
  ASSERT_TRUE(Ap70DeliverFile("again", 0, 0, nullptr));
  EXPECT_EQ(testsupport::ReadFile(catalogue_ / "1.DK"), "again") << "the older file of that name is replaced";

  // A new start counts from the beginning.
  Start(FilesVariant() + CatalogueLine());
  ASSERT_TRUE(Ap70DeliverFile("first", 0, 0, nullptr));
  EXPECT_EQ(testsupport::ReadFile(catalogue_ / "1.DK"), "first");
}

TEST_F(Ap70Send, TheSettingsPatternsAndAWindowsFormOfTheCatalogueAreTaken) {
  std::string windows = catalogue_.string();
  std::replace(windows.begin(), windows.end(), '/', '\\');
  Start(FilesVariant() + "каталог_АП70=" + windows + "\r\nпередача_АП70=out%03d.txt\r\nзапрос_АП70=q%d\r\n");
  ASSERT_TRUE(Ap70DeliverFile("a", 0, 0, nullptr));
  ASSERT_TRUE(Ap70DeliverFile("b", 0, 7, nullptr));
  EXPECT_EQ(Names(catalogue_), (std::vector<std::string>{"out001.txt", "q2"}));
  // A pattern given by the caller names the file as given.
  const std::string given = (folder_.path() / "copy%d.DK").string();
  ASSERT_TRUE(Ap70DeliverFile("c", 0, 0, given.c_str()));
  EXPECT_EQ(testsupport::ReadFile(folder_.path() / "copy3.DK"), "c");
}

TEST_F(Ap70Send, APatternThatIsNoSingleIntegerOrLeavesTheCatalogueIsRefused) {
  // Settings patterns are formats: anything but one integer falls back to
  // the default, logged.
  Start(FilesVariant() + CatalogueLine() + "передача_АП70=%s%n.DK\r\nзапрос_АП70=%d%d\r\n");
  ASSERT_TRUE(Ap70DeliverFile("a", 0, 0, nullptr));
  ASSERT_TRUE(Ap70DeliverFile("b", 0, 1, nullptr));
  EXPECT_EQ(Names(catalogue_), (std::vector<std::string>{"1.DK", "2.DKZ"}));
  EXPECT_NE(folder_.Read("serious.err").find("%s%n.DK"), std::string::npos) << folder_.Read("serious.err");

  // A name that would leave the catalogue is not written anywhere.
  Start(FilesVariant() + CatalogueLine() + "передача_АП70=..%d/x\r\n");
  EXPECT_FALSE(Ap70DeliverFile("c", 0, 0, nullptr));
  EXPECT_FALSE(Ap70DeliverFile("d", 0, 0, "%s"));
  EXPECT_FALSE(fs::exists(folder_.path() / "..1"));
  EXPECT_EQ(Names(catalogue_), (std::vector<std::string>{"1.DK", "2.DKZ"}));
  EXPECT_TRUE(Names(temporary_).empty());
}

TEST_F(Ap70Send, ACatalogueThatCannotBeWrittenLosesTheMessageAndTheProgramGoesOn) {
  Start(FilesVariant() + "каталог_АП70=" + (folder_.path() / "missing").string() + "\r\n");
  EXPECT_FALSE(Ap70DeliverFile("lost", 0, 0, nullptr));
  EXPECT_TRUE(Names(temporary_).empty());
  EXPECT_FALSE(fs::exists(folder_.path() / "missing"));
}

}  // namespace
