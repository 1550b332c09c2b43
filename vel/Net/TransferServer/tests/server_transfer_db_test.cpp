// The teacher's side of the start-up transfer over a game of the sample:
// the real controller on the real storage and reports database, the
// listener on a loopback port, pupils connecting from their own loopback
// addresses (the controller streams by the pupil's address).
#include "sample_db.h"

#include <boost/asio.hpp>

#include "Net/ParticipantManager.h"
#include "Net/Transfer/GameFolder.h"
#include "Net/TransferServer/ServerTransfer.h"
#include "testsupport/transfer_ends.h"
#include "qzlib/profile.h"
#include "wl/testing.h"
#include "wl/types.h"

namespace {

using namespace orchestrix_db_test;
using transfer_test::kQuick;
using transfer_test::Receiver;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The role template of the sample names 127.0.0.2 (Березино).
constexpr uint32_t kPupil = 0x7F000002, kStranger = 0x7F000009;

// Holds an address as the four raw bytes the controller's interfaces take. The integer is copied
// as it lies in memory, so on a little-endian machine 0x7F000002 becomes 02 00 00 7F.
struct Ip4 {
  explicit Ip4(uint32_t a) { std::memcpy(bytes, &a, 4); }
  uint8_t bytes[4];
};

// Copies the block's bytes out and leaves the reference with the caller, who still releases it. A
// null block, a failed call and a size of zero or less all give an empty string, so the result
// cannot tell them apart.
std::string BlockBytes(IMemoryBlock* block) {
  uint8_t* begin = nullptr;
  int32_t size = 0;
  if (!block || FAILED(block->GetSize(&size)) || size <= 0 || FAILED(block->GetBeginMemory(&begin))) return {};
  return std::string(reinterpret_cast<const char*>(begin), static_cast<size_t>(size));
}

class ServerTransferTest : public SampleDbTest {
 protected:
  void SetUp() override {
    SampleDbTest::SetUp();
    // A skip or a fatal assertion in the base only leaves the base's own SetUp, so it has to be
    // asked for here before anything is built on it.
    if (IsSkipped() || HasFatalFailure()) return;
    fs::create_directories(dir_ / "tmp");
    ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    // Kept before the working folder changes. TearDown takes an empty cwd_ as the sign that SetUp
    // returned before this point.
    cwd_ = fs::current_path();
    fs::create_directories(dir_ / "teacher");
    fs::current_path(dir_ / "teacher");
    // Answers each message box with OK, so that none waits for an operator during the test.
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
    // Each file's content carries its own name, so a comparison also shows when the bytes of one
    // file arrive under another's.
    for (const char* other : {"norm.gra", "vv.pvx", "pnp_priv.qzm", "pnp_vv.qzm", "norm_gr.01", "norm_pr.01",
                              "norm_ps.01", "esn_nam.xml", "hill_def.qzm", "16777343_windowstate.ws"})
      files_[other] = std::string("bytes of ") + other;
    StoreFiles();
    ASSERT_EQ(com::CreateInstance(CLSID_NSController, info_), S_OK);
    IUnknown* reports = common_.Get();
    ASSERT_EQ(info_->Init(&reports, nullptr, 0, 0), S_OK);
    com::ComPtr<IGameManager> games;
    ASSERT_EQ(info_.As(games), S_OK);
    GUID lesson{}, polygon{}, game{};
    ASSERT_TRUE(com::ParseGuid(kSampleLesson, lesson));
    ASSERT_TRUE(com::ParseGuid(kSamplePolygon, polygon));
    ASSERT_EQ(games->AddNewGame(&polygon, &lesson, &game), S_OK);
    ASSERT_EQ(games->SetActiveGame(), S_OK);
    // As the teacher's start-up hands it to the networking.
    SetParticipantController(info_.Get());
  }
  void TearDown() override {
    // The networking was handed a plain pointer, so it is cleared before info_ gives up its
    // reference. TearDown also runs after a SetUp that stopped early.
    SetParticipantController(nullptr);
    info_.Reset();
    wl::testing::SetMessageBoxHook(nullptr);
    if (!cwd_.empty()) fs::current_path(cwd_);
    ::unsetenv("TMPDIR");
    SampleDbTest::TearDown();
  }

  // Enters the pupil by address, reads its record and index back by the same address, fills in one
  // role and stores the record at that index.
  void AddPupil(uint32_t address) {
    com::ComPtr<IParticipantManager> parts;
    ASSERT_EQ(info_.As(parts), S_OK);
    uint8_t name[] = "pupil";
    // sizeof counts the terminating zero: 6 bytes for the five letters.
    ASSERT_EQ(parts->AddActiveParticipant(Ip4(address).bytes, name, sizeof name), S_OK);
    tagPartData p{};
    int32_t at = -1;
    ASSERT_EQ(parts->GetPupilByIP(Ip4(address).bytes, &p, &at), S_OK);
    p.DB_id = 42;
    p.roles_count = 1;
    p.roles[0].type = kRoleStation;
    std::strcpy(p.roles[0].RoleName, "ДСП");
    std::strcpy(p.roles[0].StationName, "Березино");
    p.roles[0].StationESR = 12340;
    p.roles[0].StationNum = 1;
    ASSERT_EQ(parts->SetPart(at, &p), S_OK);
  }

  // What the stream yields for `address` from its start, by kind.
  std::map<int32_t, std::string> Expected(uint32_t address, const std::string& path) {
    com::ComPtr<IDataMaker> data;
    EXPECT_EQ(info_.As(data), S_OK);
    // The zero belongs to the length passed on: "/home/pupil/game/" is 17 characters and goes in
    // as 18 bytes.
    std::string p = path + '\0';
    EXPECT_EQ(data->BeginPostedData(Ip4(address).bytes, reinterpret_cast<uint8_t*>(p.data()),
                                    static_cast<int32_t>(p.size())),
              S_OK);
    std::map<int32_t, std::string> out;
    // The stream normally ends when NextClientData stops answering S_OK; the bound of 64 keeps a
    // stream that never ends from hanging the test.
    for (int guard = 0; guard < 64; ++guard) {
      PostedDataEnum kind = NO_DATA_;
      IMemoryBlock* block = nullptr;
      if (data->GetPostedData(Ip4(address).bytes, &kind, &block) != S_OK) break;
      // A kind that came twice would overwrite its first bytes here; the count per kind on the
      // receiving side is what shows a repeat.
      out[kind] = BlockBytes(block);
      block->Release();
      if (data->NextClientData(Ip4(address).bytes) != S_OK) break;
    }
    return out;
  }

  // A pupil from `from` that sends `path` (with its zero) and takes files.
  std::unique_ptr<Receiver> Connect(asio::io_context& io, uint32_t from, uint16_t port, const std::string& path) {
    // The socket is made on io, so io must outlive the returned Receiver.
    tcp::socket s(io);
    s.open(tcp::v4());
    // The source address is what tells the listener which pupil is calling; port 0 lets the system
    // pick a free one.
    s.bind(tcp::endpoint(asio::ip::address_v4(from), 0));
    s.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
    auto pupil = std::make_unique<Receiver>(std::move(s), kQuick);
    // Set before Start, and sent as given: the caller appends the zero itself, which lets a test
    // leave it out.
    pupil->sendFirst = path;
    pupil->Start();
    return pupil;
  }

  com::ComPtr<IGeneralInformator> info_;
  fs::path cwd_;
};

TEST_F(ServerTransferTest, TheTeachersOwnStreamFillsAClearedGameFolder) {
  if (IsSkipped() || HasFatalFailure()) return;
  testsupport::WriteFile(dir_ / "teacher/game/stale.txt", "from an earlier run");
  const std::string folder = plat::FromUtf8((dir_ / "teacher/game").string() + "/");
  const int written = StreamGameDataLocally();
  EXPECT_FALSE(fs::exists(dir_ / "teacher/game/stale.txt"));
  const fs::path game = dir_ / "teacher/game";
  EXPECT_EQ(testsupport::ReadFile(game / "mnc.mnc"), files_["sample.mnc"]);
  EXPECT_EQ(testsupport::ReadFile(game / "vv.pvx"), "bytes of vv.pvx");
  EXPECT_EQ(testsupport::ReadFile(game / "hill_def.qzm"), "bytes of hill_def.qzm");
  EXPECT_EQ(testsupport::ReadFile(game / "windowstate.ws"), "bytes of 16777343_windowstate.ws");
  // The teacher's settings name its own game folder.
  EXPECT_NE(testsupport::ReadFile(game / "ambrin.ini").find(plat::ToUtf8(folder) + "vv.pvx"), std::string::npos);
  // The returned number must match the regular files in the folder, so neither a file left over
  // nor one counted but not written goes unnoticed.
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(game)) files += e.is_regular_file();
  EXPECT_EQ(static_cast<size_t>(written), files);
  EXPECT_GE(written, 10);
  ASSERT_TRUE(UseGameFolderCompositions());
  // Both sides are made canonical, so a relative or differently spelled path to the same file
  // still compares equal.
  EXPECT_EQ(fs::canonical(plat::ToUtf8(MncFolder())), fs::canonical(game / "mnc.mnc"));
}

TEST_F(ServerTransferTest, APupilReceivesItsKindsIdenticalAndEndsWith24) {
  if (IsSkipped() || HasFatalFailure()) return;
  AddPupil(kPupil);
  const std::string path = "/home/pupil/game/";
  const std::map<int32_t, std::string> want = Expected(kPupil, path);
  ASSERT_EQ(want.size(), 11u);  // no window state of this pupil was stored
  // Port 0 takes any free port, which the pupils then learn from Port().
  CTrnServerTransferSystem listener(0, kQuick);
  ASSERT_TRUE(listener.Start());
  asio::io_context io;
  // Two pupils at once, from the same address: one cursor of the
  // controller would be shared, so they go one after the other here.
  for (int round = 0; round < 2; ++round) {
    auto pupil = Connect(io, kPupil, listener.Port(), path + '\0');
    pupil->Join();
    EXPECT_TRUE(pupil->ended);
    // Compared before the loop below, because looking up a missing kind with [] would add it and
    // change the size.
    EXPECT_EQ(pupil->files.size(), want.size());
    for (const auto& [kind, bytes] : want) {
      EXPECT_EQ(pupil->fileCount[kind], 1) << kind;
      // Compared inside EXPECT_TRUE, so a mismatch prints the kind and not the whole file.
      EXPECT_TRUE(pupil->files[kind] == bytes) << kind;
    }
  }
  // The ended transfers are reaped, not kept.
  for (int i = 0; i < 100 && listener.RunningTransfers() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // A pupil's Join can return before the listener has dropped its transfer, hence the wait above
  // of up to 100 times 20 ms, about two seconds.
  EXPECT_EQ(listener.RunningTransfers(), 0u);
  EXPECT_TRUE(listener.Stop(5000));
}

TEST_F(ServerTransferTest, ARefusedPathOrANoStreamEndTheTransferWithoutFiles) {
  if (IsSkipped() || HasFatalFailure()) return;
  AddPupil(kPupil);
  CTrnServerTransferSystem listener(0, kQuick);
  ASSERT_TRUE(listener.Start());
  asio::io_context io;
  // The strings with zeros in them are given explicit lengths, since a plain literal would end at
  // its first zero: "c:/", a zero, "game" and a zero make 9 bytes.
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
  // One listener serves the cases in turn, so a refused transfer must also leave it able to take
  // the next pupil.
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
    // The slash and 259 letters are exactly 260 bytes before the zero, accepted, while the 261
    // letters above are refused.
    EXPECT_TRUE(pupil->ended);
    EXPECT_FALSE(pupil->files.empty());
  }
  EXPECT_TRUE(listener.Stop(5000));
}

}  // namespace
