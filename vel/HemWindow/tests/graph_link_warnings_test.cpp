// Speed warnings between workstations on the sample haul: the signal of a
// warning, and a received warning entered once, linked, and ignored where it
// concerns no own station.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../NetGame/ModelInterface/tests/sample_model.h"
#include "Dspr/SpanTable.h"
#include "Dspr/WarningApply.h"
#include "Dspr/WarningRecord.h"
#include "HemWindow/HemGraphLink.h"
#include "Net/HemNetState.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "recstore/engine.h"
#include "testsupport/support.h"

namespace {

// Speed warnings travel in both directions over a loaded sample model. Received ones are built as
// signals, stamped with the peer's channel and dispatched, after which the warnings table and the
// links are examined. Local ones are entered through ApplyWarning, which queues them for the peer,
// and HemNetPump then sends or drops them. The model, the tables and the link state are
// process-wide, so the fixture sets them up in order and empties them afterwards.
constexpr int32_t T = 36000;
const Nx_ChanId_t kPeer{0x0100007F, 9001};

// Gives the tests a peer whose role on both own stations lets its warnings in; a test then varies
// one thing, such as the stations, the link or the settings.
class GraphLinkWarnings : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    BuildSpanTable();
    GameClock::Instance().Set(T, 0);
    // Clear comes before the stations and the peer are entered, since it would wipe them.
    HemNetState::Instance().Clear();
    HemNetInstallGraphLink();
    HemNetState::Instance().OwnStations = {{12340, 0x0E}, {12350, 0x0E}};
    // The warnings come from the tracking server of both stations.
    HemNetState::Instance().SetPeer(kPeer, NX_ALL);
    HemNetState::Instance().PeerStations = {{12340, 0x07, kPeer}, {12350, 0x07, kPeer}};
  }
  void TearDown() override {
    HemNetState::Instance().Clear();
    ClearWarningsTable();
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    // The members are destroyed after TearDown, so the process has left the sample's folder before
    // dir_ goes; Windows does not remove a folder that is a current directory.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  // The window opens 7200 after the clock's T and closes 3600 later, so the warning lies ahead of
  // the game's time. Way 2 is the value the signal test reads back behind the distances.
  static WarningRecord Span(int32_t a, int32_t b, int32_t speed) {
    WarningRecord r = FreshWarningRecord();
    r.Type = 1;
    r.EsrOne = a;
    r.EsrTwo = b;
    r.Way = 2;
    r.DistanceFrom = 105600;
    r.DistanceTo = 106900;
    r.Vpas = r.Vgr = r.Vels = speed;
    r.TimeStart = T + 7200;
    r.TimeEnd = T + 10800;
    return r;
  }
  // The signal a peer sends of `r` (its id `peerId`) with `text`.
  static std::vector<uint8_t> Signal(WarningRecord r, uint16_t peerId, const std::string& text, int32_t kind) {
    // r is a copy, so the peer's id and the comment block do not reach the caller's record.
    r.Id = peerId;
    if (!text.empty()) SetWarningCommentBlock(r, NewWarningComment(text));
    std::vector<uint8_t> s = HemWarningsBuildSignal(r, kind);
    // Released only after the signal is built, because the text is taken from the block; without a
    // text the block number is 0 and there is nothing to release.
    if (const uint32_t b = WarningCommentBlock(r)) ReleaseWarningComment(b);
    // The sender's channel is written over the header, as roles and links are looked up by it.
    HemPutI32(s, 4, static_cast<int32_t>(kPeer.address));
    HemPutU16(s, 8, kPeer.port);
    return s;
  }
  GameSlots game_;
  testsupport::TempFolder dir_{"graph-link-warnings"};
};

TEST_F(GraphLinkWarnings, TheSignalCarriesTheTextAndNoAddress) {
  const std::vector<uint8_t> s = Signal(Span(12340, 12350, 40), 7, "Ремонт ЧП2", NX_WARNING);
  // The text starts at 123 and two bytes follow it: 123 + 10 + 2 = 135, and 125 without a text.
  // Its length stands at both 18 and 119.
  ASSERT_EQ(s.size(), 135u);
  EXPECT_EQ(HemGetI32(s, 18), 10);
  EXPECT_EQ(HemGetI32(s, 119), 10);
  EXPECT_EQ(HemGetI32(s, 22 + 70), 1) << "a text follows: 1, never the block's number";
  EXPECT_EQ(std::string(s.begin() + 123, s.begin() + 133), "Ремонт ЧП2");
  EXPECT_EQ(HemGetU16(s, 22), 7);
  // The record begins at 22, so the id is at 22, the two stations at 25 and 29, and the way at 41.
  EXPECT_EQ(HemGetI32(s, 22 + 3), 12340);
  EXPECT_EQ(HemGetI32(s, 22 + 7), 12350);
  EXPECT_EQ(HemGetI32(s, 22 + 19), 2) << "the way behind the distances";
  const std::vector<uint8_t> bare = Signal(Span(12340, 12350, 40), 7, "", NX_WARNING);
  EXPECT_EQ(bare.size(), 125u);
  EXPECT_EQ(HemGetI32(bare, 22 + 70), 0);
}

TEST_F(GraphLinkWarnings, AReceivedWarningIsEnteredOnceLinkedAndAnsweredWithItsLink) {
  const std::string text = "Ремонт пути";  // 11 characters in 1251
  std::vector<uint8_t> s = Signal(Span(12340, 12350, 40), 77, text, NX_WARNING);
  ASSERT_TRUE(HemNetSignalLengthOk(s.data(), s.size()));
  for (int i = 0; i < 2; ++i) {
    // The same signal arrives twice, each time as a fresh copy, so the second pass starts from the
    // same bytes.
    std::vector<uint8_t> copy = s;
    HemNetDispatch(copy);
  }
  ASSERT_EQ(WarningsTableCount(), 1u);
  WarningEntry e{};
  ASSERT_TRUE(WarningsTableAt(0, e));
  EXPECT_EQ(WarningCommentText(e.record), text);
  // The link leads from the peer's id 77 to the id the warning has in this table.
  EXPECT_EQ(HemNetState::Instance().WarningLinks.LocalOf(kPeer, 77), e.record.Id);
  int links = 0;
  // Links of threads and of warnings share one signal kind; graphKind 4 marks the warning's, and
  // the repeat must not leave a second one in the queue.
  for (const HemNetSendItem& i : HemNetState::Instance().QueueOf(kPeer).queue)
    links += i.kind == NX_THREAD_LINK && i.thread.graphKind == 4 && i.thread.thId == e.record.Id;
  EXPECT_EQ(links, 1);
}

// The first case has foreign stations; the second has own stations, but its id 81 was never
// linked, so there is nothing to delete.
TEST_F(GraphLinkWarnings, WarningsThatConcernNoOwnStationOrNoLinkChangeNothing) {
  const struct {
    const char* what;
    std::vector<uint8_t> signal;
  } cases[] = {
      {"both places elsewhere", Signal(Span(55555, 55556, 40), 80, "", NX_WARNING)},
      {"deletion of an unlinked warning", Signal(Span(12340, 12350, 40), 81, "", NX_WARNING_DELETE)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> s = c.signal;
    HemNetDispatch(s);
    EXPECT_EQ(WarningsTableCount(), 0u);
    EXPECT_TRUE(HemNetState::Instance().WarningLinks.Links().empty());
  }
}

TEST_F(GraphLinkWarnings, EachSwitchStopsItsDirection) {
  const std::filesystem::path ini = dir_ / "model" / "ambrin.ini";
  // One line of the settings is replaced by three, keeping the original and adding both switches;
  // the file is then set again so that they count.
  ASSERT_TRUE(testsupport::ReplaceSettingLine(ini, "Админ=выкл",
                                              "Админ=выкл\r\nПриемПредупреждений=нет\r\nПередачаПредупреждений=нет"));
  ASSERT_TRUE(ProfileSetFile(ini.c_str()));
  std::vector<uint8_t> s = Signal(Span(12340, 12350, 40), 77, "", NX_WARNING);
  HemNetDispatch(s);
  EXPECT_EQ(WarningsTableCount(), 0u) << "nothing received";
  // A warning entered here is queued for the peer, and taken off the queue
  // unsent.
  HemNetState::Instance().SetPeer(kPeer, NX_ALL);
  WarningRecord r = Span(12340, 12350, 40);
  ASSERT_TRUE(ApplyWarning(r, kWarningNew)) << WarningLastError();
  HemNetPeerQueue& q = HemNetState::Instance().QueueOf(kPeer);
  // The sending switch does not stop the queueing. It works in the pump, which takes the item off
  // without producing a frame.
  ASSERT_EQ(q.queue.size(), 1u);
  EXPECT_EQ(q.queue.front().kind, NX_WARNING);
  NxConnInterface out;
  HemNetPump(q, out);
  EXPECT_TRUE(q.queue.empty());
  EXPECT_EQ(out.Frames(), 0u);
}

TEST_F(GraphLinkWarnings, AWarningEnteredHereGoesToThePeerAsItsSignal) {
  HemNetState::Instance().SetPeer(kPeer, NX_ALL);
  WarningRecord r = Span(12340, 12350, 40);
  SetWarningCommentBlock(r, NewWarningComment("Ремонт пути"));
  ASSERT_TRUE(ApplyWarning(r, kWarningNew)) << WarningLastError();
  HemNetPeerQueue& q = HemNetState::Instance().QueueOf(kPeer);
  ASSERT_EQ(q.queue.size(), 1u);
  NxConnInterface out;
  HemNetPump(q, out);
  EXPECT_EQ(out.Frames(), 1u);
  // A sent item moves from queue to sent with its signal, which is where the bytes can still be
  // examined.
  ASSERT_EQ(q.sent.size(), 1u);
  const std::vector<uint8_t>& sent = q.sent.front().signal;
  ASSERT_EQ(sent.size(), 125u + 11u);
  // The id is compared with r after ApplyWarning, so the peer gets the number the warning goes by
  // here.
  EXPECT_EQ(HemGetU16(sent, 22), r.Id);
  EXPECT_EQ(std::string(sent.begin() + 123, sent.begin() + 134), "Ремонт пути");
}

}  // namespace
