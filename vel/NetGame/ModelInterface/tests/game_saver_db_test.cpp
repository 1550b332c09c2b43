// Saving a game of the sample with a physical layout on the real results
// database (a throw-away database of the private test server; skipped
// without it): the layout's transit image is written before the game's
// files go to the storage server, and an automatic save keeps it with the
// game's polygon.
#include "../../../../Tallyhold/tests/db/fixture.h"

#include <filesystem>
#include <optional>
#include <string>

#include "Layout/LayoutRegistry.h"
#include "Net/GameSaver.h"
#include "Net/TeamFeature.h"
#include "com/Orchestrix.h"
#include "movement/TransitImage.h"
#include "qzlib/GameClock.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"
// after the headers it uses
#include "sample_sink_fixture.h"

namespace {

namespace fs = std::filesystem;

// The sample's model as the local simulation runs it, inside a test of the
// results database.
struct LoadedSample : SampleSinkFixture {
  void Load(bool layout) {
    SampleSinkFixture::SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    std::string settings = StoreSettings();
    if (layout) settings += "[Файлы]\r\nописание_макета=" + dir_.Write("layout.ini", "[Секции1]\r\nIIП=50\r\n") + "\r\n";
    UseSettings(settings);
    // The composition the program was started with, as its start-up keeps it.
    ASSERT_TRUE(SetMncFolder((dir_ / "out" / "sample.mnc").string().c_str()));
  }
  void Unload() {
    Layout().Clear();
    SampleSinkFixture::TearDown();
  }
  void TestBody() override {}
};

class LayoutTransitSave : public tallyhold_test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    polygon_ = Insert("INSERT INTO sim_polygon (GUID, Name) VALUES ('5b0c9a51-6d2e-4f31-8a77-0c1d2e3f4a5b', 'P')");
    const uint64_t game = Insert("INSERT INTO sim_common_game (Polygon_ID) VALUES (" + std::to_string(polygon_) + ")");
    // The play of this run, as the start-up sets it.
    ASSERT_EQ(games_->SetGameID(static_cast<I4>(game)), S_OK);
    loaded_ = true;
  }
  void TearDown() override {
    if (sample_) {
      SetTeamMode(0);
      sample_->Unload();
      sample_.reset();
    }
    DbTest::TearDown();
  }
  void Load(bool layout) {
    sample_.emplace();
    sample_->Load(layout);
    SetTeamMode(1);
    GameClock::Instance().Set(36300, 1);
  }
  static fs::path Image() { return fs::u8path(AnsiToUtf8(MncDir())) / kTransitImageName; }
  // The stored transit files of the polygon.
  std::vector<std::string> Stored() {
    std::vector<std::string> out;
    for (const mysqlpp::Row& row :
         Select("SELECT s.File FROM sim_files_storage s, sim_polygon_content c WHERE c.File_Code = " +
                std::to_string(MAKET_TRANSIT) + " AND c.Polygon_ID = " + std::to_string(polygon_) +
                " AND s.File_ID = c.File_ID"))
      out.emplace_back(row[0].data(), row[0].length());
    return out;
  }

  uint64_t polygon_ = 0;
  bool loaded_ = false;
  std::optional<LoadedSample> sample_;
};

TEST_F(LayoutTransitSave, AnAutomaticSaveWritesTheImageFirstAndKeepsItWithTheGame) {
  if (IsSkipped()) return;
  ASSERT_TRUE(loaded_);
  ASSERT_NO_FATAL_FAILURE(Load(true));
  // No storage server: the save fails at its hand-over, after the image.
  GameSaver saver(nullptr, common_.Get());
  std::string why;
  ASSERT_FALSE(saver.Save(true, std::nullopt, std::nullopt, &why));
  EXPECT_EQ(why, "нет сервера хранения");
  ASSERT_TRUE(fs::exists(Image()));
  const std::string image = testsupport::ReadFile(Image());
  EXPECT_NE(image.find("Exe=\"5.2 build 1214\""), std::string::npos);
  EXPECT_EQ(Stored(), std::vector<std::string>{image});

  // The next automatic save replaces the stored image with the new one.
  GameClock::Instance().Set(36600, 1);
  fs::remove(Image());
  ASSERT_FALSE(saver.Save(true, std::nullopt, std::nullopt, &why));
  ASSERT_TRUE(fs::exists(Image()));
  EXPECT_EQ(Stored(), std::vector<std::string>{testsupport::ReadFile(Image())});
}

TEST_F(LayoutTransitSave, TheUsersSaveWritesTheImageAndTheDatabaseKeepsOnlyTheAutomaticOnes) {
  if (IsSkipped()) return;
  ASSERT_TRUE(loaded_);
  ASSERT_NO_FATAL_FAILURE(Load(true));
  GameSaver saver(nullptr, common_.Get());
  EXPECT_FALSE(saver.Save(false, std::string("a"), std::nullopt));
  EXPECT_TRUE(fs::exists(Image())) << "written before the game's files are handed over";
  EXPECT_TRUE(Stored().empty());
  // The shut-down's store of the image written then.
  StoreLayoutTransit(common_.Get());
  EXPECT_EQ(Stored(), std::vector<std::string>{testsupport::ReadFile(Image())});
}

TEST_F(LayoutTransitSave, WithoutALayoutNoImageIsWrittenOrStored) {
  if (IsSkipped()) return;
  ASSERT_TRUE(loaded_);
  ASSERT_NO_FATAL_FAILURE(Load(false));
  GameSaver saver(nullptr, common_.Get());
  EXPECT_FALSE(saver.Save(true, std::nullopt, std::nullopt));
  EXPECT_FALSE(fs::exists(Image()));
  EXPECT_TRUE(Stored().empty());
}

}  // namespace
