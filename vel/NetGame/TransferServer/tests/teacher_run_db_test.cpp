// The teacher's start-up of the real program: the component libraries
// registered by regsvr, the test's game class under the wizard's ProgID,
// the reports object on a throw-away database of the private test server
// (skipped without it). After the game is chosen the teacher streams its
// own files into its game folder and loads the game from there.
#include "teacher_program.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "com/Vaultkeep.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "testsupport/ClassroomNetwork.h"

namespace {

using namespace orchestrix_db_test;
namespace fs = std::filesystem;

using TeacherRunTest = TeacherWithTestWizard;

TEST_F(TeacherRunTest, TheChosenGameIsStreamedIntoTheTeachersGameFolderAndLoadedFromThere) {
  if (IsSkipped() || HasFatalFailure()) return;
  testsupport::WriteFile(dir_ / "sample/game/left.over", "from an earlier run");
  const plat::CapturedRun run = RunTeacher(5);
  ASSERT_EQ(run.end.state, plat::ProcessEnd::State::Exited) << run.err;
  EXPECT_EQ(run.end.exitCode, 0) << run.err << testsupport::SystemErr(dir_ / "bin");
  const fs::path game = dir_ / "sample/game";
  EXPECT_FALSE(fs::exists(game / "left.over"));
  EXPECT_TRUE(testsupport::ReadFile(game / "mnc.mnc") == files_["sample.mnc"]);
  EXPECT_EQ(testsupport::ReadFile(game / "vv.pvx"), "bytes of vv.pvx");
  EXPECT_EQ(testsupport::ReadFile(game / "hill_def.qzm"), "bytes of hill_def.qzm");
  EXPECT_EQ(testsupport::ReadFile(game / "windowstate.ws"), "bytes of 16777343_windowstate.ws");
  // The teacher's settings file names its own game folder.
  const std::string ini = testsupport::ReadFile(game / "ambrin.ini");
  EXPECT_NE(ini.find("/game/vv.pvx"), std::string::npos) << ini;
  EXPECT_EQ(run.err.find(tallyhold_test::U8(u8"Pickwell")), std::string::npos) << run.err;
}

TEST_F(TeacherRunTest, TheAutomaticSaveGivesTheStorageTheRunningGamesFiles) {
  if (IsSkipped() || HasFatalFailure()) return;
  // The storage keeps an automatic save as its temporary game, whose folder
  // goes when the program ends: it is looked at while the program runs,
  // until the program ends (a busy machine's start-up can take longer than
  // the run itself), within the child's own time limit.
  plat::CapturedRun teacher;
  std::atomic<bool> ended{false};
  std::thread run([&] {
    teacher = RunTeacher(8);
    ended = true;
  });
  const fs::path current = root_ / "CURRENT";
  std::string state, store, graph;
  const int polls = static_cast<int>(testsupport::kChildTimeLimitMs / 50) + 1;
  // The storage copies the saved files one by one: it is looked at until
  // all three are there.
  for (int i = 0; i < polls && !ended && (state.size() < 102 || store.empty() || graph.empty()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::error_code ec;
    if (!fs::exists(current / "game.sav", ec)) continue;
    state = testsupport::ReadFile(current / "game.sav");
    store = testsupport::ReadFile(current / "db_mns.000");
    graph = fs::exists(current / "worksave.hem", ec) ? "there" : "";
  }
  run.join();
  ASSERT_EQ(teacher.end.state, plat::ProcessEnd::State::Exited) << teacher.err;
  EXPECT_EQ(teacher.end.exitCode, 0) << teacher.err << testsupport::SystemErr(dir_ / "bin");
  // Its game-state file, the record store's files and the train graph's copy.
  ASSERT_GE(state.size(), 102u) << testsupport::ReadFile(dir_ / "bin" / "serious.err");
  EXPECT_EQ(state.substr(0, 50), std::string("5.2 build 1214") + std::string(36, '\0'));
  EXPECT_FALSE(store.empty());
  EXPECT_FALSE(graph.empty());
  // Saving leaves no stray file beside the teacher's saving folder's files.
  for (const auto& entry : fs::recursive_directory_iterator(dir_.path()))
    EXPECT_EQ(entry.path().filename().string().rfind(".game.sav", 0), std::string::npos) << entry.path();
}

// The model memory's block of a game-state file: its bytes after the tag and
// the count (empty when the file has none).
std::string MemoryBlock(const std::string& file) {
  const std::string tag = std::string("Желаемые состояния объектов") + '\0';
  const size_t at = file.find(tag);
  if (at == std::string::npos || at + tag.size() + 4 > file.size()) return {};
  uint32_t n = 0;
  std::memcpy(&n, file.data() + at + tag.size(), 4);
  return file.substr(at + tag.size() + 4, n);
}

TEST_F(TeacherRunTest, ASavedGameChosenInTheWizardStartsTheTeacherWithTheSavedModel) {
  if (IsSkipped() || HasFatalFailure()) return;
  // The first teacher's automatic save leaves its saving folder behind.
  plat::CapturedRun first = RunTeacher(5);
  ASSERT_EQ(first.end.state, plat::ProcessEnd::State::Exited) << first.err;
  const fs::path saving = dir_ / "sample/game/$$";
  const std::string saved = testsupport::ReadFile(saving / "game.sav");
  ASSERT_FALSE(MemoryBlock(saved).empty()) << first.err;
  // The storage server keeps that folder as a saved game under a name, as
  // the save-game dialog has it do.
  fs::copy(saving, dir_ / "kept", fs::copy_options::recursive);
  // A model that no fresh start makes: the last object's state changed in
  // the kept file.
  std::string changed = saved;
  const std::string memory = MemoryBlock(saved);
  const size_t last = changed.find(memory) + memory.size() - 1;
  changed[last] = static_cast<char>(changed[last] ^ 0x01);
  testsupport::WriteFile(dir_ / "kept" / "game.sav", changed);
  std::string guidText;
  {
    com::ComPtr<ISimulatorStorage> storage;
    ASSERT_EQ(com::CreateInstance(CLSID_SimulatorStorage, storage), S_OK);
    IUnknown* reports = common_.Get();
    ASSERT_EQ(storage->Init(&reports, nullptr, 0), S_OK);
    GUID polygon{}, lesson{}, game{};
    ASSERT_TRUE(com::ParseGuid(kSamplePolygon, polygon) && com::ParseGuid(kSampleLesson, lesson));
    ASSERT_EQ(storage->AddNewGame(&polygon, &lesson, &game), S_OK);
    ASSERT_EQ(storage->GenerateGameRecord(GUID{}), S_OK);
    std::string folder = plat::FromUtf8((dir_ / "kept").string()) + "/", name = "Сохранённая", descr = "после пяти секунд";
    ASSERT_EQ(storage->SaveGame(0, reinterpret_cast<uint8_t*>(folder.data()), static_cast<int32_t>(folder.size() + 1),
                                1, nullptr, 0, reinterpret_cast<uint8_t*>(name.data()),
                                static_cast<int32_t>(name.size() + 1), reinterpret_cast<uint8_t*>(descr.data()),
                                static_cast<int32_t>(descr.size() + 1)),
              S_OK);
    GUID* games = nullptr;
    int32_t count = 0;
    ASSERT_EQ(storage->GetAllGames(&games, &count, 1), S_OK);
    ASSERT_EQ(count, 1) << "the storage lists the saved game";
    guidText = com::GuidToString(games[0]);
    CoTaskMemFree(games);
  }
  // The second teacher, given that saved game by the wizard, restores it.
  const plat::CapturedRun second = RunTeacher(5, {"VEL_TEST_SAVED_GAME=" + guidText});
  ASSERT_EQ(second.end.state, plat::ProcessEnd::State::Exited) << second.err;
  EXPECT_EQ(second.end.exitCode, 0) << second.err << testsupport::SystemErr(dir_ / "bin");
  const fs::path game = dir_ / "sample/game";
  EXPECT_EQ(testsupport::ReadFile(game / "savedata.sd"), testsupport::ReadFile(dir_ / "kept" / "game.sav"));
  EXPECT_NE(testsupport::ReadFile(game / "ambrin.ini").find("savedata.sd"), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(dir_ / "bin" / "serious.err").find("Ошибка при загрузке сохраненной игры"),
            std::string::npos);
  // Its own automatic save, at its first game second, holds the saved model
  // memory.
  EXPECT_EQ(MemoryBlock(testsupport::ReadFile(game / "$$" / "game.sav")), MemoryBlock(changed));
}

// A pupil of the classroom: trn_pupil at `address`, its output lines.
std::vector<std::string> RunPupil(testsupport::ClassroomNetwork& classroom, const std::string& address,
                                  const std::string& id, const fs::path& folder, int seconds, int& status) {
  fs::create_directories(folder);
  const plat::CapturedRun run =
      classroom.Run(address, {VEL_TRN_PUPIL, address, testsupport::kTeacherAddress, id, folder.string(),
                              std::to_string(seconds)},
                    {}, static_cast<uint32_t>(seconds + 10) * 1000);
  status = run.end.state == plat::ProcessEnd::State::Exited ? run.end.exitCode : -1;
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < run.out.size()) {
    const size_t end = run.out.find('\n', at);
    lines.push_back(run.out.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(TeacherRunTest, InTheClassroomPupilsAreAnsweredAndGetTheirOwnFiles) {
  if (IsSkipped() || HasFatalFailure()) return;
  testsupport::ClassroomNetwork classroom(static_cast<uint16_t>(settings_.port));
  if (!classroom.Available()) GTEST_SKIP() << "no network namespaces can be made here";
  const std::string first = classroom.AddPupil(), second = classroom.AddPupil();
  ASSERT_EQ(first, "10.77.0.11");
  ASSERT_EQ(second, "10.77.0.12");
  ASSERT_TRUE(SetDatabasePort(testsupport::kClassroomDatabasePort));
  // The game class gives the first pupil the id 42 and Березино's station
  // operator's role.
  // A pupil heard before the teacher has chosen its game is told its id on
  // a later announcement, and only then asked for its files: 30 s of play
  // cover that round and the transfer on a busy machine. The teacher's
  // start-up before its play takes what the machine gives it: the limit of
  // its run is a bound, not its time, and the pupil announces itself until
  // its files have come (two minutes at most), however late the teacher
  // starts to listen.
  plat::CapturedRun teacher;
  std::atomic<bool> teacherEnded{false};
  std::thread run([&] {
    teacher = RunTeacher(30, {"VEL_TEST_PUPIL=" + first + ":42"}, &classroom, 240000);
    teacherEnded = true;
  });
  int unnamedStatus = -1, pupilStatus = -1;
  std::vector<std::string> unnamed, pupil;
  // The workstation without a role comes once the teacher has its game, and
  // announces itself for 20 s of the teacher's play.
  std::thread other([&] {
    if (WaitForTeachersGame(teacherEnded)) unnamed = RunPupil(classroom, second, "-", dir_ / "other", 20, unnamedStatus);
  });
  pupil = RunPupil(classroom, first, "-", dir_ / "pupil", 120, pupilStatus);
  other.join();
  run.join();
  ASSERT_EQ(teacher.end.state, plat::ProcessEnd::State::Exited) << teacher.err;
  // The pupil's tool fetches its files but never joins the station-memory
  // exchange: the teacher waits for its participant's channel and, with
  // nobody to press Abort, its unattended run ends with the reason.
  EXPECT_EQ(teacher.end.exitCode, 4) << teacher.err << testsupport::SystemErr(dir_ / "bin");
  EXPECT_NE(teacher.err.find(tallyhold_test::U8(u8"Партнёры обмена станционной памятью не подключились")),
            std::string::npos)
      << teacher.err;

  // A new workstation is versioned and asked to log on, with the database
  // host and without a zero byte; it has no role, so no transfer.
  EXPECT_TRUE(Has(unnamed, "UDP VERSION5.2.1214"));
  EXPECT_TRUE(Has(unnamed, "UDP TRN_AUTENTIFICATION_START0127.0.0.1"));
  EXPECT_FALSE(Has(unnamed, "UDP TRANSFER_START"));
  EXPECT_EQ(unnamedStatus, 1);
  // The pupil held with 42 and a role is ready: it is asked at once to
  // fetch its files.
  EXPECT_TRUE(Has(pupil, "UDP TRANSFER_START"));
  std::string said;
  for (const std::string& line : pupil) said += line + "\n";
  EXPECT_TRUE(Has(pupil, "END")) << said;
  EXPECT_EQ(pupilStatus, 0);
  const fs::path mine = dir_ / "pupil/game", teachers = dir_ / "sample/game";
  size_t same = 0;
  ASSERT_TRUE(fs::is_directory(mine));
  for (const auto& e : fs::directory_iterator(mine)) {
    const std::string name = e.path().filename().string();
    if (name == "ambrin.ini" || name == "windowstate.ws") continue;
    EXPECT_TRUE(testsupport::ReadFile(e.path()) == testsupport::ReadFile(teachers / name)) << name;
    ++same;
  }
  EXPECT_GE(same, 3u);
  // (Compared without printing: the composition is binary.)
  EXPECT_TRUE(testsupport::ReadFile(mine / "mnc.mnc") == files_["sample.mnc"]);
  EXPECT_EQ(testsupport::ReadFile(mine / "vv.pvx"), "bytes of vv.pvx");
  // The pupil's settings are its own.
  const std::string ini = testsupport::ReadFile(mine / "ambrin.ini");
  EXPECT_NE(ini, testsupport::ReadFile(teachers / "ambrin.ini"));
  // (Settings files are 1251 text.)
  EXPECT_NE(ini.find("роль=ДСП_1"), std::string::npos);
  // Only the pupil's kinds came: no hump file.
  EXPECT_FALSE(fs::exists(mine / "hill_def.qzm"));
  EXPECT_TRUE(fs::exists(teachers / "hill_def.qzm"));
}

}  // namespace
