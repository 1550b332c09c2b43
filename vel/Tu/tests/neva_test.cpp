// Telecontrol on the sample polygon: Березино's Neva commands pressed on a
// model's command road, recorded in "tu.pro" towards field equipment, and
// code words received from the recording channel.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "Se/ObjectTable.h"
#include "Se/composition/StationLoading.h"
#include "Tu/TuProtocol.h"
#include "Tu/TuExecute.h"
#include "Tu/TuLoading.h"
#include "Tu/TuWork.h"
#include "qzlib/trace.h"
#include "Uart/RecordingChannel.h"
#include "engine/CommandRoad.h"
#include "qzlib/ByteImage.h"
#include "qzlib/Exchange.h"
#include "qzlib/Packed.h"
#include "sample_fixture.h"
#include "wl/testing.h"

namespace {

struct Press {
  std::string text;
  int press, extra, source;
  bool operator==(const Press&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Press& p) {
  return out << "{" << p.text.substr(0, p.text.size() - 1) << "+" << int(uint8_t(p.text.back())) << " " << p.press
             << " " << p.extra << " " << p.source << "}";
}

// What the road hands to the model's command sink, and whose it was.
std::vector<Press> g_pressed;
std::vector<std::string> g_callers;
const char* RecordingSink(uint8_t*, uint32_t, const char* text, int press, int, int extra, int source) {
  g_pressed.push_back({text, press, extra, source});
  const RoadCaller& caller = CommandRoad::RunningCaller();
  g_callers.push_back(caller.IsHere() ? "here" : (caller.IsOutsideLink() ? "outside " : "peer ") + caller.address);
  return nullptr;
}

Press P(const std::string& base, int press, int extra = 1) { return {base + '\x01', press, extra, kTuPressOrigin}; }

class NevaTest : public SampleFixture {
 protected:
  void SetUp() override {
    g_pressed.clear();
    g_callers.clear();
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + "Протоколы=" + (dir_ / "protocols").string() +
                                       "\r\n[настройка]\r\nТУ=вкл\r\n[управление]\r\nДЦ=НЕВА\r\nРежим=1,2\r\n"));
    std::filesystem::create_directories(dir_ / "protocols");
    LoadObjectTable(false);
    InitTelecontrol();
    ASSERT_TRUE(TheTuSystem().ready);
    ASSERT_EQ(TheTuSystem().stations.size(), 1u);
  }
  static TuCommand Sample(int32_t number) {
    TuCommand c{};
    EXPECT_EQ(FindTuCommand(number, c, TheTuSystem().Commands(TheTuSystem().stations[0])), 1) << number;
    return c;
  }
  CommandRoad model_{RoadMode::LocalModel, &RecordingSink};
};

using Presses = std::vector<Press>;

TEST_F(NevaTest, OneKeyCommandsPressTheirButtonAsTheOperatorDoes) {
  ExecuteTuCommand(model_, 1, Sample(1), 10);
  ExecuteTuCommand(model_, 1, Sample(5), 10);
  TuCommand cancelCode = Sample(4);
  cancelCode.flags = kTuFlagCancelCode;
  ExecuteTuCommand(model_, 1, cancelCode, 10);
  EXPECT_EQ(g_pressed, (Presses{P("=Ч", 1), P("-1", 1), P("+1", 0)}));
}

// An outside workstation's command presses as its link: each press is
// the link's on the road, which admits it on the link's stations only.
TEST_F(NevaTest, AnOutsideLinksCommandPressesAsTheLinkOnItsStationsOnly) {
  const Exchange saved = ExchangeMode();
  SetExchangeMode(Exchange::Field);  // this workstation's own control is not asked here
  const RoadCaller link = RoadCaller::OutsideLinkAt("127.0.0.5");
  SetOutsideLinkStations({2});
  ExecuteTuCommands(model_, {Sample(1)}, {1}, 10, link);
  EXPECT_TRUE(g_pressed.empty()) << "Березино is not the link's";
  SetOutsideLinkStations({1});
  ExecuteTuCommands(model_, {Sample(1), Sample(5)}, {1, 1}, 10, link);
  EXPECT_EQ(g_pressed, (Presses{P("=Ч", 1), P("-1", 1)}));
  EXPECT_EQ(g_callers, (std::vector<std::string>{"outside 127.0.0.5", "outside 127.0.0.5"}));
  g_pressed.clear();
  g_callers.clear();
  ExecuteTuCommand(model_, 1, Sample(1), 10);
  EXPECT_EQ(g_callers, (std::vector<std::string>{"here"})) << "the operator's own";
  SetOutsideLinkStations({});
  SetExchangeMode(saved);
}

TEST_F(NevaTest, TwoKeyCommandsResetTheSetFirst) {
  TuCommand both = Sample(1);
  both.keyObjects[1] = Sample(2).keyObjects[0];
  ExecuteTuCommand(model_, 1, both, 10);
  EXPECT_EQ(g_pressed, (Presses{P("nabor_can", 1), P("route_can", 0), P("=Ч", 1), P("=Ч2", 1)}));
  g_pressed.clear();
  ExecuteTuCommand(model_, 1, both, 30);
  EXPECT_EQ(g_pressed, (Presses{P("nabor_can", 1), P("route_can", 0), P("route_can", 1), P("=Ч", 1),
                                P("nabor_can", 1), P("route_can", 0), P("=Ч", 1, 0), P("=Ч2", 1, 0),
                                P("nabor_can", 1), P("route_can", 0)}));
}

TEST_F(NevaTest, TowardsFieldEquipmentTheCommandIsRecordedNotPressed) {
  CommandRoad field(RoadMode::FieldEquipment, &RecordingSink);
  // No channel takes the word here: with option 24 (on by default) that is
  // reported and the command failed.
  std::vector<std::string> boxes;
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord& box) {
    boxes.push_back(box.text);
    return wl::IDOK;
  });
  ASSERT_TRUE(TheTuSystem().OptionOn(kTuOptReportRefused));
  TuCommand entry = Sample(1);
  EXPECT_EQ(ApplyTuCommand(field, entry, 1, 10), -1);
  wl::testing::SetMessageBoxHook(nullptr);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(g_pressed.empty());
  const std::string bytes = testsupport::ReadFile(dir_ / "protocols" / "tu.pro");
  ASSERT_EQ(bytes.size(), 19u);
  qz::ByteReader r(bytes);
  EXPECT_EQ(r.I32(), 19);
  const TuProtocolRecord record = r.Record<TuProtocolRecord>();
  EXPECT_EQ(qz::Value(record.station), 1);
  EXPECT_EQ(qz::Value(record.kind), 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.code), 3), "\x01\x01\x0A");
  // A command that is never sent leaves no record.
  TuCommand never = Sample(2);
  never.flags = kTuFlagNotSent;
  EXPECT_EQ(ApplyTuCommand(field, never, 1, 10), -1);
  EXPECT_EQ(testsupport::ReadFile(dir_ / "protocols" / "tu.pro").size(), 19u);
}

// The channel's end as the recording process keeps it: a listening socket.
class ChannelEnd {
 public:
  explicit ChannelEnd(const std::string& path) : path_(path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(listener_, 1), 0);
  }
  ~ChannelEnd() {
    if (peer_ >= 0) ::close(peer_);
    ::close(listener_);
    ::unlink(path_.c_str());
  }
  // Whether the program's side connected within a tenth of a second.
  bool Accept() {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 100) != 1) return false;
    peer_ = ::accept(listener_, nullptr, nullptr);
    return peer_ >= 0;
  }
  void Send(int32_t station, uint32_t word) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&word);
    const std::string frame = RecordingChannelFrame(station, bytes, 4);
    ASSERT_EQ(::send(peer_, frame.data(), frame.size(), 0), ssize_t(frame.size()));
  }

 private:
  std::string path_;
  int listener_ = -1, peer_ = -1;
};

TEST_F(NevaTest, CodeWordsFromTheChannelAreExecutedOrAnswered) {
  const std::string path = (dir_ / "channel.sock").string();
  ChannelEnd end(path);
  struct ChannelSetting {
    explicit ChannelSetting(const std::string& path) { ::setenv("VEL_RECORDING_CHANNEL", path.c_str(), 1); }
    ~ChannelSetting() { ::unsetenv("VEL_RECORDING_CHANNEL"); }
  } setting(path);
  // The channel connects on the road's first look for words (again within a
  // second when an earlier connection was lost).
  bool connected = false;
  for (int i = 0; i < 30 && !connected; ++i) {
    TuPendingCommandWork(model_);
    connected = end.Accept();
  }
  ASSERT_TRUE(connected);
  end.Send(1, 0x07 | 0xC0 | 0x700);    // three pulses: answered, nothing executed
  end.Send(1, 0x07 | 0xC0 | (1 << 9));  // the route Ч
  for (int i = 0; i < 200 && g_pressed.empty(); ++i) {
    TuPendingCommandWork(model_);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(g_pressed, (Presses{P("=Ч", 1)}));
  const std::string log = testsupport::ReadFile(dir_ / "serious.err");
  EXPECT_NE(log.find("Больше двух импульсов в команде"), std::string::npos) << log;
  // The executed command goes to the debug trace, not to the error log.
  EXPECT_EQ(log.find("команда Ч станции 1"), std::string::npos) << log;
  DebugTrace().Flush();
  EXPECT_NE(testsupport::ReadFile(DebugTrace().Path()).find("команда Ч станции 1"), std::string::npos)
      << DebugTrace().Path();
}

}  // namespace
