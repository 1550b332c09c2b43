// A saved game goes on as if it had not been saved: the sample lesson saved
// at game second 300 and restored in a fresh process reaches, after another
// 300 seconds, the model that the unsaved game reaches after 600 — the model
// memory, the units' records and the pending movement events, byte for byte.
//
// The test runs itself a second time as the fresh process: with
// VEL_CONTINUATION_FOLDER set it is the restored game, which starts from the
// saving folder as a restored workstation does (the settings name the
// game-state file; the record store's files lie beside it), plays on and
// writes its image into that folder.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Net/GameSaver.h"
#include "Net/GameStateSave.h"
#include "Se/ObjectTable.h"
#include "Se/composition/StationLoading.h"
#include "movement/SpeedProfile.h"
#include "movement/Waiting.h"
#include "platform/process.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "testsupport/support.h"
// after the headers it uses
#include "sample_game_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderVariable = "VEL_CONTINUATION_FOLDER";
constexpr const char* kImageName = "continued.image";

class SampleContinuation : public SampleGameFixture {
 protected:
  // The lesson as the operator plays it: train 2 stops on the haul at the
  // closed signal Ч; at second 290 the routes over the station (onto IIП)
  // are set, so that at the save it is about to start, and the through
  // train then runs over the station and on. `from` and `to` are seconds of
  // the game.
  // The images of the seconds from 300 on are kept in `trace`, so that a
  // difference that the trains later run out of is seen as well.
  void Play(int from, int to, std::string* trace = nullptr) {
    for (int second = from; second < to; ++second) {
      if (second == 290) Run({"=Ч"});
      if (second == 291) Run({"=Ч2"});
      if (second == 292) Run({"AЧ"});
      Run({"1 s"});
      if (trace && second >= 300) *trace += Image() + '#';
    }
  }

  // The model memory, the units' records and the movement events.
  static std::string Image() {
    std::string image;
    ModelMemory& memory = ModelMemory::Instance();
    image.append(reinterpret_cast<const char*>(memory.Live().data()), memory.Count());
    image += '|';
    for (int s = recstore::FirstRecord(recstore::PE_REC); s == recstore::kOk; s = recstore::NextRecord(recstore::PE_REC)) {
      recstore::DbAddr at = 0;
      recstore::PeRec unit{};
      if (recstore::GetCurrentRecord(&at) != recstore::kOk || recstore::ReadRecord(unit) != recstore::kOk) break;
      image.append(reinterpret_cast<const char*>(&at), sizeof at);
      image.append(reinterpret_cast<const char*>(&unit), sizeof unit);
    }
    image += '|';
    image += MovementEventQueue::Instance().SaveBlock();
    return image;
  }

  // The start of a restored game, in the loading pass's order: the
  // composition with the saved store, the model memory from the file, the
  // simulation's loading without the lesson, then the rest of the file.
  void StartRestored(const fs::path& saved) {
    recstore::Close();
    const fs::path store = dir_ / "restored-store";
    fs::create_directories(store);
    const fs::path settings = dir_ / "restored.ini";
    std::ofstream(settings, std::ios::binary) << "[пути]\r\nВремФайлы=" + store.string() +
                                                     "\r\n[настройка]\r\nУправлениеПрямое=да\r\n[вводные]\r\nСохрДанные=" +
                                                     (saved / "game.sav").string() + "\r\n";
    ASSERT_TRUE(ProfileSetFile(settings.string().c_str()));
    ASSERT_TRUE(RestoringSavedData());
    ReadStationComposition((dir_ / "out" / "sample.mnc").string(), false);
    LoadObjectTable(true);
    SetExchangeMode(Exchange::Local);
    SeGlobal().SetModelCommandSink(true);
    InitSimulationParameters(false, false);
    MovementEventQueue::Instance().Clear();
    RestrictionProfiles().clear();
    ClearWaitingLists();
    SimulationLoadingStep(true);
    ASSERT_TRUE(RestoreGameStateFromSettings({}));
    LastSimulatedSecond() = GameClock::Instance().CurrentGameTime();
    SimSecond() = LastSimulatedSecond();
  }
};

TEST_F(SampleContinuation, ASavedGameRestoredInAFreshProcessGoesOnAsTheUnsavedGame) {
  if (const char* folder = std::getenv(kFolderVariable)) {
    // The fresh process: the restored game plays seconds 300 to 600.
    ASSERT_NO_FATAL_FAILURE(StartRestored(folder));
    ASSERT_EQ(GameClock::Instance().CurrentGameTime(), 36000 + 300);
    std::string trace;
    Play(300, 600, &trace);
    std::ofstream(fs::path(folder) / kImageName, std::ios::binary) << trace;
    return;
  }
  std::string unsaved;
  Play(0, 600, &unsaved);

  RestartGame();
  Play(0, 300);
  GameSaver saver(nullptr, nullptr);
  std::string why;
  ASSERT_TRUE(saver.PrepareFiles(why)) << why;
  const fs::path saved = dir_ / "saved";
  fs::create_directories(saved);
  for (const auto& entry : fs::directory_iterator(saver.SavingFolder()))
    fs::copy_file(entry.path(), saved / entry.path().filename(), fs::copy_options::overwrite_existing);

  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  environment.push_back(std::string(kFolderVariable) + "=" + saved.string());
  const ::testing::TestInfo* me = ::testing::UnitTest::GetInstance()->current_test_info();
  plat::CaptureOptions options;
  options.environment = environment;
  const plat::CapturedRun run = testsupport::RunTool(
      {fs::read_symlink("/proc/self/exe").string(),
       std::string("--gtest_filter=") + me->test_suite_name() + "." + me->name()},
      options);
  ASSERT_TRUE(run.Succeeded()) << run.out << run.err;
  const std::string continued = testsupport::ReadFile(saved / kImageName);
  ASSERT_FALSE(continued.empty());
  EXPECT_EQ(continued.size(), unsaved.size());
  size_t at = 0;
  while (at < continued.size() && at < unsaved.size() && continued[at] == unsaved[at]) ++at;
  EXPECT_EQ(at, unsaved.size()) << "the continued game differs from byte " << at << " of " << unsaved.size()
                                << ", game second "
                                << 300 + std::count(unsaved.begin(), unsaved.begin() + static_cast<long>(at), '#');
}

}  // namespace
