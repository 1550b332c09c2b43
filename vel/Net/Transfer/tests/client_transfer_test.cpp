// The pupil's transfer thread against a sender on a real loopback socket:
// the path it sends, the files it writes into a game folder of the test's
// own, and the transfers it ends as failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "Net/Transfer/ClientTransfer.h"
#include "Net/Transfer/GameFolder.h"
#include "testsupport/support.h"
#include "testsupport/transfer_ends.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "wl/testing.h"
#include "wl/window.h"
#include "wl/types.h"

namespace {

using namespace transfer_test;
namespace fs = std::filesystem;

// The server's end: takes the pupil's path, then runs its script of sends.
class ScriptedServer : public CTrnTransfer {
 public:
  using Script = std::function<void(ScriptedServer&)>;
  ScriptedServer(tcp::socket s, Script script) : CTrnTransfer(std::move(s), kQuick), script_(std::move(script)) {}
  // Written by Run on the server's thread, so a test reads it after Join.
  std::string path;

 protected:
  int Run() override {
    // At most 200 rounds, so a pupil that sends no path cannot hang the test here; the script then
    // runs with path still empty.
    for (int guard = 0; guard < 200 && path.empty(); ++guard) {
      if (AnswerWait() != TrnWaitRead) continue;
      ReadPacket(path, kMaxPathParcel);
      if (Failed()) return 0;
    }
    script_(*this);
    return 1;
  }

 private:
  Script script_;
};

class ClientTransfer : public ::testing::Test {
 protected:
  // The path the pupil sends and its game folder follow the current directory, so each test moves
  // into a temporary one. The hook answers message boxes at once, as nobody is there to press OK.
  void SetUp() override {
    ::setenv("VEL_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    cwd_ = fs::current_path();
    fs::create_directories(dir_ / "pupil");
    fs::current_path(dir_ / "pupil");
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    fs::current_path(cwd_);
    ::unsetenv("VEL_CONFIG_DIR");
  }

  // Runs a transfer to its end: true when the pupil reported success.
  bool Transfer(ScriptedServer::Script script) {
    // Declared first, so that it outlives the sockets of both transfers.
    asio::io_context io;
    auto [a, b] = SocketPair(io);
    ScriptedServer server(std::move(a), std::move(script));
    // Starts at -1 so that a missing end report differs from a reported failure, which is 0.
    std::atomic<int> ended{-1};
    ClientTransferSink sink;
    sink.status = [this](const std::string& text) { statuses_.push_back(text); };
    sink.ended = [&](bool success) { ended = success ? 1 : 0; };
    CTrnClientTransferThread pupil(std::move(b), std::move(sink), kQuick);
    server.Start();
    pupil.Start();
    // Both threads are joined before their results are read and before the locals that the
    // callbacks refer to go away.
    server.Join();
    pupil.Join();
    path_ = server.path;
    EXPECT_NE(ended.load(), -1) << "the pupil tells the end of every transfer";
    return ended.load() == 1;
  }
  fs::path Game() const { return dir_ / "pupil" / "game"; }
  // Sorted, because directory_iterator promises no order; a missing game folder gives an empty
  // list.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    if (!fs::is_directory(Game())) return out;
    for (const auto& e : fs::directory_iterator(Game())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  testsupport::TempFolder dir_{"vel-client-transfer"};
  fs::path cwd_;
  // Collects the status texts of all transfers in one test; Transfer does not clear it between
  // runs.
  std::vector<std::string> statuses_;
  std::string path_;
};

TEST_F(ClientTransfer, ThePupilSendsItsFolderAndWritesEveryFileWholeUnderItsKindsName) {
  // A leftover that has to be gone afterwards: the list of names expected below does not contain
  // it.
  dir_.Write("pupil/game/old_game.qzm", "of an earlier game");
  // 4096 bytes divide evenly into chunks and 9000 do not, so both ways in which SendFile can end
  // are covered.
  const std::string settings = "[сеть]\r\nроль=ДСП_1\r\n", composition = Pattern(4096, 1),
                    topology = Pattern(9000, 2);
  ASSERT_TRUE(Transfer([&](ScriptedServer& s) {
    ASSERT_TRUE(s.SendFile(1, settings));
    ASSERT_TRUE(s.SendFile(2, composition));  // ends with an empty chunk and a second last marker
    ASSERT_TRUE(s.SendFile(3, topology));
    ASSERT_TRUE(s.SendFile(6, ""));
    ASSERT_TRUE(s.SendPacket(TrnMarkTransferEnd));
  }));
  // The path arrives with a closing NUL inside the parcel. It is added as a string of one
  // character, since a NUL written in a literal would end the text there.
  EXPECT_EQ(path_, fs::current_path().string() + "/game/" + std::string(1, '\0'));
  EXPECT_EQ(Names(), (std::vector<std::string>{"ambrin.ini", "mnc.mnc", "topology.stn", "windowstate.ws"}));
  EXPECT_EQ(testsupport::ReadFile(Game() / "ambrin.ini"), settings);
  EXPECT_TRUE(testsupport::ReadFile(Game() / "mnc.mnc") == composition);
  EXPECT_TRUE(testsupport::ReadFile(Game() / "topology.stn") == topology);
  EXPECT_EQ(fs::file_size(Game() / "windowstate.ws"), 0u);
  ASSERT_FALSE(statuses_.empty());
  EXPECT_EQ(statuses_.front(), "Посылаем серверу путь к файлам");
}

TEST_F(ClientTransfer, AKindOutsideThePupilsListOrWithoutANameEndsTheTransferAsFailed) {
  // A valid file goes ahead of each bad kind, so the check on the names also shows that a file
  // finished earlier stays in place.
  for (int32_t kind : {14 /* saved game */, 29 /* no name */, -5}) {
    EXPECT_FALSE(Transfer([&](ScriptedServer& s) {
      s.SendFile(1, "[a]\r\n");
      s.SendFile(kind, "bytes");
      s.SendPacket(TrnMarkTransferEnd);
      s.Close();
    })) << kind;
    EXPECT_EQ(Names(), (std::vector<std::string>{"ambrin.ini"})) << kind;
  }
}

TEST_F(ClientTransfer, AServerThatClosesInsideAFileLeavesNoHalfFile) {
  struct Case {
    const char* name;
    std::function<void(ScriptedServer&)> cut;
  } cases[] = {
      {"after a chunk, before its marker",
       [](ScriptedServer& s) {
         s.SendPacket(TrnMarkFileStart);
         s.SendPacket(2);
         s.SendPacket(Pattern(4096, 3));
       }},
      {"after a next-chunk marker",
       [](ScriptedServer& s) {
         s.SendPacket(TrnMarkFileStart);
         s.SendPacket(2);
         s.SendPacket(Pattern(4096, 3));
         s.SendPacket(TrnMarkNextChunk);
       }},
      {"before the kind", [](ScriptedServer& s) { s.SendPacket(TrnMarkFileStart); }},
      {"between files", [](ScriptedServer&) {}},
  };
  // Each cut follows a complete first file, which has to stay, while mnc.mnc, the name for kind 2,
  // must not appear. The last case cuts nothing: without TrnMarkTransferEnd even whole files do
  // not make a success.
  for (const Case& c : cases) {
    EXPECT_FALSE(Transfer([&](ScriptedServer& s) {
      s.SendFile(1, "[a]\r\n");
      c.cut(s);
      s.Close();
    })) << c.name;
    EXPECT_EQ(Names(), (std::vector<std::string>{"ambrin.ini"})) << c.name;
  }
}

TEST_F(ClientTransfer, AFileThatCannotBeCreatedFailsWithItsBoxShownOnTheGuiThread) {
  // The topology goes where the registry says: a folder that does not exist.
  plat::RegKey key;
  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, "Software\\Ambrin\\Vel\\Paths", key), plat::RegOk);
  // The folder named missing is not created by the test, so creating the topology file in it has
  // to fail.
  ASSERT_EQ(key.SetString("Топология", (dir_ / "missing" / "topo.stn").string()), plat::RegOk);
  wl::EnsureToolkit();
  const std::thread::id gui = std::this_thread::get_id();
  std::vector<std::pair<std::string, bool>> boxes;  // text, shown on the GUI thread
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord& box) {
    // Records the thread as well: the pupil runs on its own, yet its box has to appear on the
    // thread that pumps.
    boxes.emplace_back(box.text, std::this_thread::get_id() == gui);
    return wl::IDOK;
  });
  EXPECT_FALSE(Transfer([&](ScriptedServer& s) {
    s.SendFile(1, "[a]\r\n");
    s.SendFile(3, "topology");
    s.SendPacket(TrnMarkTransferEnd);
  }));
  // The thread did not wait for anyone to read the box.
  EXPECT_TRUE(boxes.empty());
  // The waiting box is shown here, after Transfer has already joined the pupil's thread.
  wl::testing::Pump();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].first.find(plat::ToUtf8("Ошибка доступа к файлу")), std::string::npos) << boxes[0].first;
  EXPECT_TRUE(boxes[0].second);
}

}  // namespace
