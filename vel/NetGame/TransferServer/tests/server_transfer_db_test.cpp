// The teacher's side of the start-up transfer over a game of the sample:
// the listener on a loopback port, pupils connecting from their own
// loopback addresses (the controller streams by the pupil's address).
#include "teacher_game.h"

#include "Net/Transfer/GameFolder.h"
#include "Net/TransferServer/ServerTransfer.h"
#include "qzlib/profile.h"

namespace {

using namespace teacher_test;
using ServerTransferTest = TeacherGameTest;

TEST_F(ServerTransferTest, TheTeachersOwnStreamFillsAClearedGameFolder) {
  if (IsSkipped() || HasFatalFailure()) return;
  testsupport::WriteFile(dir_ / "teacher/game/stale.txt", "from an earlier run");
  const std::string folder = plat::FromUtf8((dir_ / "teacher/game").string() + "/");
  const int written = StreamGameDataLocally();
  EXPECT_FALSE(fs::exists(dir_ / "teacher/game/stale.txt"));
  const fs::path game = dir_ / "teacher/game";
  EXPECT_TRUE(testsupport::ReadFile(game / "mnc.mnc") == files_["sample.mnc"]);
  EXPECT_EQ(testsupport::ReadFile(game / "vv.pvx"), "bytes of vv.pvx");
  EXPECT_EQ(testsupport::ReadFile(game / "hill_def.qzm"), "bytes of hill_def.qzm");
  EXPECT_EQ(testsupport::ReadFile(game / "windowstate.ws"), "bytes of 16777343_windowstate.ws");
  // The teacher's settings name its own game folder.
  EXPECT_NE(testsupport::ReadFile(game / "ambrin.ini").find(plat::ToUtf8(folder) + "vv.pvx"), std::string::npos);
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(game)) files += e.is_regular_file();
  EXPECT_EQ(static_cast<size_t>(written), files);
  EXPECT_GE(written, 10);
  ASSERT_TRUE(UseGameFolderCompositions());
  EXPECT_EQ(fs::canonical(plat::ToUtf8(MncFolder())), fs::canonical(game / "mnc.mnc"));
}

TEST_F(ServerTransferTest, APupilReceivesItsKindsIdenticalAndEndsWith24) {
  if (IsSkipped() || HasFatalFailure()) return;
  AddPupil(kPupil);
  const std::string path = "/home/pupil/game/";
  const std::map<int32_t, std::string> want = Expected(kPupil, path);
  ASSERT_EQ(want.size(), 11u);  // no window state of this pupil was stored
  CTrnServerTransferSystem listener(0, kQuick);
  ASSERT_TRUE(listener.Start());
  asio::io_context io;
  // Two pupils at once, from the same address: one cursor of the
  // controller would be shared, so they go one after the other here.
  for (int round = 0; round < 2; ++round) {
    auto pupil = Connect(io, kPupil, listener.Port(), path + '\0');
    pupil->Join();
    EXPECT_TRUE(pupil->ended);
    EXPECT_EQ(pupil->files.size(), want.size());
    for (const auto& [kind, bytes] : want) {
      EXPECT_EQ(pupil->fileCount[kind], 1) << kind;
      EXPECT_TRUE(pupil->files[kind] == bytes) << kind;
    }
  }
  // The ended transfers are reaped, not kept.
  for (int i = 0; i < 100 && listener.RunningTransfers() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(listener.RunningTransfers(), 0u);
  EXPECT_TRUE(listener.Stop(5000));
}

TEST_F(ServerTransferTest, ARefusedPathOrANoStreamEndTheTransferWithoutFiles) {
  if (IsSkipped() || HasFatalFailure()) return;
  AddPupil(kPupil);
  CTrnServerTransferSystem listener(0, kQuick);
  ASSERT_TRUE(listener.Start());
  asio::io_context io;
  struct Case {
    const char* what;
    uint32_t from;
    std::string path;
    bool ended;  // TrnMarkTransferEnd came before the close
  } cases[] = {
      {"a line break", kPupil, std::string("c:/game\r\n[сеть]\0", 17), true},
      {"a bracket", kPupil, std::string("c:/game[1]\0", 11), true},
      {"no zero", kPupil, "c:/game/", true},
      {"a zero inside", kPupil, std::string("c:/\0game\0", 9), true},
      {"too long", kPupil, std::string(261, 'a') + '\0', true},
      {"not 1251", kPupil, std::string("c:/\x98\0", 5), true},
      // Not a participant of the game: the stream cannot begin and the
      // connection closes.
      {"a stranger", kStranger, std::string("/home/x/game/\0", 14), false},
  };
  for (const Case& c : cases) {
    auto pupil = Connect(io, c.from, listener.Port(), c.path);
    pupil->Join();
    EXPECT_EQ(pupil->ended, c.ended) << c.what;
    EXPECT_TRUE(pupil->files.empty()) << c.what;
  }
  {
    // 260 bytes are a path.
    auto pupil = Connect(io, kPupil, listener.Port(), "/" + std::string(259, 'a') + '\0');
    pupil->Join();
    EXPECT_TRUE(pupil->ended);
    EXPECT_FALSE(pupil->files.empty());
  }
  EXPECT_TRUE(listener.Stop(5000));
}

}  // namespace
