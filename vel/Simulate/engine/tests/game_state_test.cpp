// A game's state belongs to its ModelState: the sample lesson loaded and run
// for 600 game seconds gives the same model, byte for byte, whether it is the
// first game of a process, a game loaded after another in the same process,
// or the game of a fresh process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Simulate/ModelState.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/SimulationLoading.h"
#include "Simulate/SimulationStep.h"
#include "Simulate/TimedCommandQueue.h"
#include "Se/composition/StationLoading.h"
#include "frame/ModelHooks.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "testsupport/support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kGameSeconds = 600;
// 02.09.2024 08:00:00, the sample's start, as game seconds.
constexpr int32_t kStart = 1725264000;
// Set in the child process: where it writes the image of its game.
constexpr const char* kImageVariable = "VEL_GAME_IMAGE_OUT";

// What a game leaves: the arrays of the model memory, the pending movement
// events, the record store's contents and the last second worked.
struct GameImage {
  std::string bytes;
  int32_t lastSecond = 0;
  size_t events = 0;
  bool operator==(const GameImage&) const = default;
};

template <typename T>
void Append(std::string& out, const std::vector<T>& v) {
  const uint64_t n = v.size();
  out.append(reinterpret_cast<const char*>(&n), sizeof n);
  if (!v.empty()) out.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

GameImage ImageOf(ModelState& game) {
  GameImage image;
  ModelMemory& m = game.Memory();
  for (auto* a : {&m.Live(), &m.Processed(), &m.Painted(), &m.Display(), &m.Tracking(), &m.ExportFlags()})
    Append(image.bytes, *a);
  Append(image.bytes, m.RecordAddresses());
  Append(image.bytes, game.MovementEvents().Events());
  EXPECT_TRUE(recstore::IsOpen()) << "the game's store is part of its image";
  image.bytes += recstore::ContentsImage();
  image.events = game.MovementEvents().Events().size();
  image.lastSecond = game.Seconds().lastSimulatedSecond;
  return image;
}

// The loading pass of a stand-alone workstation that simulates the sample
// lesson, in a game of its own in `folder`, then `seconds` game seconds of
// simulation steps. The image before the first step goes to `loaded`.
GameImage RunSampleGame(const fs::path& folder, int seconds, GameImage* loaded = nullptr) {
  ModelState game;
  SetErrorFolder(folder.string());
  const fs::path out = folder / "out";
  const plat::CapturedRun built = testsupport::RunTool(
      {VEL_MKCOMPOSITION, (fs::path(VEL_SAMPLE_POLYGON) / "polygon.txt").string(), out.string()});
  EXPECT_TRUE(built.Succeeded()) << built.out << built.err;
  const std::string settings = "[настройка]\r\nУправлениеПрямое=вкл\r\n[пути]\r\nВремФайлы=" +
                               (folder / "store").string() + "\r\n[вводные]\r\nфайл_горки=" +
                               (out / "hill_def.qzm").string() + "\r\nфайл_поезда=" +
                               (fs::path(VEL_SAMPLE_POLYGON).parent_path() / "lesson" / "trains.txt").string() +
                               "\r\n";
  testsupport::WriteFile(folder / "ambrin.ini", settings);
  EXPECT_TRUE(ProfileSetFile((folder / "ambrin.ini").c_str()));
  fs::current_path(out);

  // The loading pass installs the model's hooks first, as the program does.
  InstallModelHooks();
  game.Clock().Set(kStart, 0);
  ReadStationComposition((out / "sample.mnc").string(), false);
  LoadObjectTable(false);
  SetExchangeMode(Exchange::Local);
  SeGlobal().SetModelCommandSink(true);
  SimulationLoadingStep(true);
  InitSimulation(true, false);
  LoadDepotsAndSidings();
  LoadInitialMovementState();
  if (loaded) *loaded = ImageOf(game);
  for (int i = 0; i < seconds; ++i) {
    game.Clock().Set(game.Clock().Now() + 1, 0);
    SimulationStep(nullptr);
  }
  GameImage image = ImageOf(game);
  recstore::Close();
  fs::current_path(fs::temp_directory_path());
  return image;
}

std::vector<std::string> EnvironmentWith(const std::string& entry) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(entry);
  return env;
}

TEST(GameStateTest, GamesOneAfterAnotherMatchTheGameOfAFreshProcess) {
  testsupport::TempFolder temp("game-state");
  GameImage loaded;
  const GameImage first = RunSampleGame(temp.path() / "first", kGameSeconds, &loaded);
  EXPECT_EQ(first.lastSecond, kStart + kGameSeconds);
  EXPECT_GT(loaded.events, 0u) << "the lesson's units are under way at the start";
  EXPECT_NE(first.bytes, loaded.bytes) << "the lesson's trains changed the model";

  const GameImage second = RunSampleGame(temp.path() / "second", kGameSeconds);
  EXPECT_TRUE(first == second) << "a second game in the process differs from the first";

  // The same game in a fresh process: this program, running only the test
  // below.
  const fs::path image = temp.path() / "child.image";
  plat::CaptureOptions options;
  options.environment = EnvironmentWith(std::string(kImageVariable) + "=" + image.string());
  const plat::CapturedRun child = testsupport::RunTool(
      {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=GameStateChild.WritesTheSampleGame"}, options,
      300000);
  ASSERT_TRUE(child.Succeeded()) << child.out << child.err;
  const std::string bytes = testsupport::ReadFile(image);
  GameImage fresh;
  ASSERT_GE(bytes.size(), sizeof fresh.lastSecond);
  std::memcpy(&fresh.lastSecond, bytes.data(), sizeof fresh.lastSecond);
  fresh.bytes = bytes.substr(sizeof fresh.lastSecond);
  EXPECT_EQ(fresh.lastSecond, first.lastSecond);
  EXPECT_TRUE(fresh.bytes == first.bytes) << "the game of a fresh process differs from the games of this one";
}

// Only as the child of the test above.
TEST(GameStateChild, WritesTheSampleGame) {
  const char* target = std::getenv(kImageVariable);
  if (target == nullptr) GTEST_SKIP() << "run by GameStateTest in a process of its own";
  testsupport::TempFolder temp("game-state-child");
  const GameImage image = RunSampleGame(temp.path() / "game", kGameSeconds);
  std::string bytes(reinterpret_cast<const char*>(&image.lastSecond), sizeof image.lastSecond);
  bytes += image.bytes;
  testsupport::WriteFile(target, bytes);
}

// Ending a game leaves nothing of it to the game in hand before it.
TEST(GameStateTest, EndingAGameGivesBackTheOneBefore) {
  ModelState outer;
  outer.Memory().SetCount(10);
  const uint32_t outerCount = outer.Memory().Count();
  outer.TimedCommands().AddAfter(5, TimedCommandKind::Lock, 7, 0);
  {
    ModelState inner;
    EXPECT_EQ(&ModelMemory::Instance(), &inner.Memory());
    EXPECT_NE(ModelMemory::Instance().Count(), outerCount);
    EXPECT_FALSE(TimedCommandQueue::Instance().HasDue(kStart));
    ModelMemory::Instance().SetCount(20);
    SimSecond() = 99;
  }
  EXPECT_EQ(&ModelMemory::Instance(), &outer.Memory());
  EXPECT_EQ(ModelMemory::Instance().Count(), outerCount);
  EXPECT_EQ(SimSecond(), 0);
  EXPECT_TRUE(TimedCommandQueue::Instance().HasDue(5));
}

}  // namespace
