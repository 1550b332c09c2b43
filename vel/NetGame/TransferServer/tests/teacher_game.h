#pragma once
// A game of the sample made active on the real controller, storage and
// reports database (a throw-away database of the private test server;
// skipped without it), handed to the networking as the teacher's start-up
// hands it; the test works in a folder of its own as the teacher's current
// folder.
#include "sample_db.h"

#include <boost/asio.hpp>
#include <optional>
#include <string>

#include "Net/ParticipantManager.h"
#include "testsupport/support.h"
#include "testsupport/transfer_ends.h"
#include "wl/testing.h"
#include "wl/types.h"

namespace teacher_test {

using namespace orchestrix_db_test;
using transfer_test::kQuick;
using transfer_test::Receiver;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The role template of the sample names 127.0.0.2 (Березино).
constexpr uint32_t kPupil = 0x7F000002, kStranger = 0x7F000009;

inline std::string BlockBytes(IMemoryBlock* block) {
  uint8_t* begin = nullptr;
  int32_t size = 0;
  if (!block || FAILED(block->GetSize(&size)) || size <= 0 || FAILED(block->GetBeginMemory(&begin))) return {};
  return std::string(reinterpret_cast<const char*>(begin), static_cast<size_t>(size));
}

class TeacherGameTest : public SampleDbTest {
 protected:
  void SetUp() override {
    SampleDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fs::create_directories(dir_ / "tmp");
    tmp_.emplace("TMPDIR", (dir_ / "tmp").string());
    cwd_ = fs::current_path();
    fs::create_directories(dir_ / "teacher");
    fs::current_path(dir_ / "teacher");
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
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
    SetParticipantController(nullptr);
    info_.Reset();
    wl::testing::SetMessageBoxHook(nullptr);
    if (!cwd_.empty()) fs::current_path(cwd_);
    // The program's own temporary folder comes back.
    tmp_.reset();
    SampleDbTest::TearDown();
  }

  com::ComPtr<IParticipantManager> Parts() {
    com::ComPtr<IParticipantManager> parts;
    EXPECT_EQ(info_.As(parts), S_OK);
    return parts;
  }
  // The participant of an address, when there is one.
  std::optional<tagPartData> Part(uint32_t address) {
    tagPartData p{};
    int32_t at = -1;
    if (Parts()->GetPupilByIP(Ip4(address).bytes, &p, &at) != S_OK) return std::nullopt;
    return p;
  }

  void AddPupil(uint32_t address) {
    com::ComPtr<IParticipantManager> parts;
    ASSERT_EQ(info_.As(parts), S_OK);
    uint8_t name[] = "pupil";
    tagPartData p{};
    int32_t at = -1;
    // A record at the address (a workstation heard before) takes the
    // participant, as the game class does.
    if (parts->GetPupilByIP(Ip4(address).bytes, &p, &at) != S_OK) {
      ASSERT_EQ(parts->AddActiveParticipant(Ip4(address).bytes, name, sizeof name), S_OK);
    }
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
    std::string p = path + '\0';
    EXPECT_EQ(data->BeginPostedData(Ip4(address).bytes, reinterpret_cast<uint8_t*>(p.data()),
                                    static_cast<int32_t>(p.size())),
              S_OK);
    std::map<int32_t, std::string> out;
    for (int guard = 0; guard < 64; ++guard) {
      PostedDataEnum kind = NO_DATA_;
      IMemoryBlock* block = nullptr;
      if (data->GetPostedData(Ip4(address).bytes, &kind, &block) != S_OK) break;
      out[kind] = BlockBytes(block);
      block->Release();
      if (data->NextClientData(Ip4(address).bytes) != S_OK) break;
    }
    return out;
  }

  // A pupil from `from` that sends `path` (with its zero) and takes files.
  std::unique_ptr<Receiver> Connect(asio::io_context& io, uint32_t from, uint16_t port, const std::string& path) {
    tcp::socket s(io);
    s.open(tcp::v4());
    s.bind(tcp::endpoint(asio::ip::address_v4(from), 0));
    s.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
    auto pupil = std::make_unique<Receiver>(std::move(s), kQuick);
    pupil->sendFirst = path;
    pupil->Start();
    return pupil;
  }

  com::ComPtr<IGeneralInformator> info_;
  fs::path cwd_;
  std::optional<testsupport::ScopedEnv> tmp_;
};

}  // namespace teacher_test
