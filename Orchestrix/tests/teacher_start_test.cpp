// The teacher's start-up of the real program with the real component
// libraries: Tallyhold, Blockview, Vaultkeep and Orchestrix registered by
// regsvr, the reports object linked to a throw-away database of the private
// test server that holds the sample polygon, the sample's storage layout on
// disk. Skipped without the server.
#include "teacher_program.h"

#include "platform/codepage.h"
#include "platform/registry.h"

#include <chrono>
#include <thread>

namespace orchestrix_db_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrevious = "0f1e2d3c-4b5a-4968-8776-655443322110";
constexpr const char* kTemporary = "1a2b3c4d-5e6f-4a0b-9c1d-2e3f4a5b6c7d";

class TeacherStartTest : public TeacherProgramTest {
 protected:
  void SetUp() override {
    TeacherProgramTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    StoreFiles();
    PrepareTeacherProgram();
  }

  // A game folder with its description.
  void Game(const fs::path& folder, const char* guid) {
    testsupport::WriteFile(folder / "game.ini", std::string("[GUID]\r\nIdentifier=") + guid + "\r\n");
  }

  // vel /teacher for five seconds: its standard error.
  std::string RunTeacher(int& status) {
    const plat::CapturedRun run = TeacherProgramTest::RunTeacher(5);
    EXPECT_EQ(run.end.state, plat::ProcessEnd::State::Exited) << run.err;
    status = run.end.exitCode;
    return run.err;
  }
};

TEST_F(TeacherStartTest, TheControllerIsMadeAndALayoutGameLeftBehindIsRemovedWithoutAsking) {
  Game(root_ / "SAVE" / kPrevious, kPrevious);
  testsupport::WriteFile(root_ / "game_prev.ini", std::string("[GUID]\r\nIdentifier=") + kPrevious + "\r\n");
  Game(root_ / "CURRENT", kTemporary);
  testsupport::WriteFile(root_ / "CURRENT" / "modelinfo.ini", "[Макет]\r\n");

  int status = -1;
  const std::string err = RunTeacher(status);
  EXPECT_EQ(err.find(tallyhold_test::U8(u8"Ошибка при регистрации компоненты Orchestrix")), std::string::npos) << err;
  // The start goes on to the game wizard, which is not there yet.
  EXPECT_NE(err.find(tallyhold_test::U8(u8"Ошибка при инициализации библиотеки Pickwell.")), std::string::npos) << err;
  EXPECT_EQ(status, 2) << err << testsupport::SystemErr(dir_ / "bin");
  EXPECT_EQ(err.find(tallyhold_test::U8(u8"Восстановление")), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(root_ / "CURRENT")) << err;
  EXPECT_FALSE(fs::exists(root_ / "SAVE" / kPrevious)) << err;
}

}  // namespace
}  // namespace orchestrix_db_test
