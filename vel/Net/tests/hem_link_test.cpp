// The train-graph link's settings lists, rights, access-code lists, send
// queues and the length checks of received signals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Net/HemNetState.h"
#include "Net/PeerExchange.h"
#include "Net/PeerLinkRights.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

namespace {

// A line of stations 100, 200, ... 900 in both directions.
std::vector<int32_t> LineRoute(int32_t a, int32_t b) {
  // An empty path means there is no route. The check also makes the loop below end: with both
  // codes multiples of 100 the steps are sure to meet `b`, whereas from 100 towards 250 they would
  // pass it.
  if (a % 100 || b % 100 || a < 100 || b < 100 || a > 900 || b > 900) return {};
  std::vector<int32_t> path;
  // Both ends are included and the walk may go down: 300 to 100 gives 300, 200, 100, and equal
  // ends give one station.
  for (int32_t c = a;; c += (b > a ? 100 : -100)) {
    path.push_back(c);
    if (c == b) break;
  }
  return path;
}

// The link's state is one object shared by the whole process, so it is cleared on both sides of a
// test. The settings file is not part of that: a test that sets one drops it itself at its end.
class HemLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { HemNetState::Instance().Clear(); }
  void TearDown() override { HemNetState::Instance().Clear(); }
  HemNetState& S() { return HemNetState::Instance(); }
  static bool EndsWith(const std::string& s, const std::string& tail) {
    // The size is compared first because the subtraction would wrap for a tail longer than the
    // text.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  }
};

// Names joined by + and names in successive braces are combined by OR: NX_REAL is 0x01 and
// NX_WARNING 0x04, so "{NX_REAL}{NX_WARNING}" gives 0x05.
TEST_F(HemLinkTest, RequestListsGiveTheirMasks) {
  struct Case {
    const char* value;
    uint32_t mask;
  } cases[] = {
      {"{NX_ALL}", 0x3F},                 // the default of an absent key
      {"{NX_REAL+NX_ASOUP}", 0x11},
      {"{NX_REAL}{NX_WARNING}", 0x05},
      {"{NX_ALL+NX_WHATEVER}", 0x3F},     // the parse ends at NX_ALL
      {"{}", 0},
      {"", 0},
      {"{NX_WAYUSED+NX_NORMGRA}", 0x0A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Zeroed so that a mask left by the case before cannot pass for this one's result.
    S().RequestMask = 0;
    const HemListResult r = S().ParseRequests(c.value);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(S().RequestMask, c.mask);
  }
}

TEST_F(HemLinkTest, WrongRequestListsNameTheKey) {
  // Text standing before or without a brace is quoted in front of the question mark, up to the +,
  // so "ab+{NX_REAL}" gives "ab". A fault inside the braces leaves that place empty.
  struct Case {
    const char* value;
    const char* error;
  } cases[] = {
      {"{NX_REAL+NX_BAD}", "Ошибка [СвязьГИД] Запрос=?"},
      {"NX_REAL", "Ошибка [СвязьГИД] Запрос=NX_REAL?"},
      {"{NX_REAL", "Ошибка [СвязьГИД] Запрос=?"},
      {"ab+{NX_REAL}", "Ошибка [СвязьГИД] Запрос=ab?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    S().RequestMask = 0;
    const HemListResult r = S().ParseRequests(c.value);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
  }
}

TEST_F(HemLinkTest, RightsListGivesStationsAndRoles) {
  ASSERT_TRUE(S().ParseRights("{АРМ_ДСП:[100],[200]+Наблюдатель:[300-300]}", LineRoute, false).ok);
  // Each role gives its stations its own flags, 0x16 and 0x20 here, and RoleMask is the OR of the
  // roles: 0x36. A station not in the list has flags 0.
  const std::vector<HemNetOwnStation> want = {{100, 0x16}, {200, 0x16}, {300, 0x20}};
  EXPECT_EQ(S().OwnStations, want);
  EXPECT_EQ(S().RoleMask, 0x36u);
  EXPECT_EQ(HemNetStationFlags(200), 0x16);
  EXPECT_EQ(HemNetStationFlags(0), 0);
  EXPECT_EQ(HemNetStationFlags(400), 0);
}

// A round bracket leaves the end station out of the role's section but still lists it, with 0x20.
// That value does not reach RoleMask, which stays 0x0E | 0x04 = 0x0E.
TEST_F(HemLinkTest, RangesFollowThePathAndMarkOpenEnds) {
  ASSERT_TRUE(S().ParseRights("{АРМ_ДНЦ:(100-300]+АРМ_Окон:[300-400)}", LineRoute, false).ok);
  // 300 is named by two roles and carries both values; 400 is the open end.
  const std::vector<HemNetOwnStation> want = {{100, 0x20}, {200, 0x0E}, {300, 0x0E | 0x04}, {400, 0x20}};
  EXPECT_EQ(S().OwnStations, want);
  EXPECT_EQ(S().RoleMask, 0x0Eu);
}

TEST_F(HemLinkTest, TrackingServerRoleOnANetworkedGamesServer) {
  // The last argument marks the server of a networked game. The mask 0x0F is that of АРМ_ДНЦ,
  // 0x0E, with 0x01 added.
  ASSERT_TRUE(S().ParseRights("{Сервер_Отслеживания:[100-100]}", LineRoute, true).ok);
  EXPECT_EQ(S().RoleMask, 0x0Fu);
  EXPECT_TRUE(S().IsTrackingServer());
  EXPECT_TRUE(S().Leads());
}

TEST_F(HemLinkTest, WrongRightsListsStopWithTheirTexts) {
  // The roles differ in grammar: АРМ_ДНЦ needs a range and so misses its hyphen in "[100]", while
  // АРМ_ДСП takes single stations and expects ] where "[100-200]" has a hyphen. Only the end of
  // each text is compared.
  struct Case {
    const char* value;
    const char* tail;
  } cases[] = {
      {"{АРМ_ДНЦ:[100]}", "Ожидался дефис."},
      {"{АРМ_ДСП:[100-200]}", "ожидалась ]."},
      {"АРМ_ДСП:[100]}", "Ожидался разделитель перед скобкой или скобка"},
      {"{АРМ_ДСП[100]}", "Ожидалось :"},
      {"{Начальник:[100]}", "...Начальник:[100]}...?"},
      {"{АРМ_ДСП:100]}", "ожидалось ( или [."},
      {"{АРМ_ДСП:[]}", "Ожидался номер."},
      {"{АРМ_ДНЦ:[100-200}", "ожидалась ] или )."},
      {"{АРМ_ДСП:[100];}", "ожидался + или }."},
      // A sixth digit starts a second number, which the grammar rejects.
      {"{АРМ_ДСП:[123456]}", "ожидалась ]."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    S().OwnStations.clear();
    const HemListResult r = S().ParseRights(c.value, LineRoute, false);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(EndsWith(r.error, c.tail)) << r.error;
    // In "{АРМ_ДСП:[100];}" station 100 has been read completely before the fault, and it must
    // still not appear in OwnStations.
    EXPECT_TRUE(S().OwnStations.empty()) << "nothing parsed partly is kept";
  }
  S().OwnStations.clear();
  // The syntax is right here, but 1000 lies beyond LineRoute, whose empty path is reported with
  // both station codes.
  const HemListResult r = S().ParseRights("{АРМ_ДНЦ:[100-1000]}", LineRoute, false);
  EXPECT_EQ(r.error,
            "Ошибка в ambrin.ini \n[СвязьГИД] Полномочия=...? \nВ файле топологии не найден путь\nот станции 100 до "
            "станции 1000");
}

TEST_F(HemLinkTest, StationRangeLists) {
  // The second number of an entry is 1 for a station inside the range and 0 for an end left out by
  // a round bracket. Stations 5 and 7 are not on LineRoute, so a single station needs no path. In
  // "[300-300)" both ends are one station and the entry keeps 1.
  struct Case {
    const char* value;
    std::vector<HemStationRange> list;
  } cases[] = {
      {"{[5)}", {{5, 1}}},
      {"{[5],[7]}", {{5, 1}, {7, 1}}},
      {"{[100-300]}", {{100, 1}, {200, 1}, {300, 1}}},
      {"{(100-300)}", {{100, 0}, {200, 1}, {300, 0}}},
      {"{[300-300)}", {{300, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The entry put in beforehand must be gone afterwards: the parser replaces the list and does
    // not append to it.
    std::vector<HemStationRange> list = {{1, 1}};
    bool filled = false;
    const HemListResult r = HemNetState::ParseStationList(c.value, "настройка", "Станции_без_ТС", list, LineRoute, &filled);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(filled);
    EXPECT_EQ(list, c.list);
  }
  // An empty value is no error: it empties the list and reports through `filled` that nothing was
  // given.
  std::vector<HemStationRange> list = {{1, 1}};
  bool filled = true;
  EXPECT_TRUE(HemNetState::ParseStationList("", "настройка", "Станции_с_ТС", list, LineRoute, &filled).ok);
  EXPECT_FALSE(filled);
  EXPECT_TRUE(list.empty());
  const HemListResult bad = HemNetState::ParseStationList("{[100-1000]}", "настройка", "Станции_с_ТС", list, LineRoute);
  EXPECT_EQ(bad.error, "Ошибка в ambrin.ini [настройка] Станции_с_ТС=...{[100-1000]}...? Ожидалось описание участка.");
  EXPECT_TRUE(list.empty());
  // The braces are required even around a single station.
  EXPECT_FALSE(HemNetState::ParseStationList("[5]", "настройка", "Станции_с_ТС", list, LineRoute).ok);
}

TEST_F(HemLinkTest, LinkSettingsAreReadOnlyWithAGraphSheet) {
  testsupport::TempFolder folder;
  ASSERT_TRUE(ProfileSetFile(
      folder.Write("ambrin.ini", "[СвязьГИД]\r\nЗапрос={NX_REAL}\r\nПолномочия={АРМ_ДСП:[100]}\r\n").c_str()));
  // This file has no лист under [ГИД], so neither key is used and the result is still ok.
  EXPECT_TRUE(HemNetLoadLinkSettings(LineRoute, false).ok);
  EXPECT_EQ(S().RequestMask, 0u);
  EXPECT_TRUE(S().OwnStations.empty());
  ASSERT_TRUE(ProfileSetFile(folder.Write("ambrin.ini",
                                          "[ГИД]\r\nлист=1\r\n[СвязьГИД]\r\nПолномочия={АРМ_ДСП:[100]}\r\n")
                                 .c_str()));
  EXPECT_TRUE(HemNetLoadLinkSettings(LineRoute, false).ok);
  EXPECT_EQ(S().RequestMask, 0x3Fu);  // "Запрос" absent: all
  EXPECT_EQ(HemNetStationFlags(100), 0x16);
  // Drops the rights read from the second file before the third is tried.
  S().Clear();
  ASSERT_TRUE(ProfileSetFile(
      folder.Write("ambrin.ini", "[ГИД]\r\nлист=1\r\n[СвязьГИД]\r\nПолномочия={АРМ_ДНЦ:[100]}\r\n").c_str()));
  // An error of the rights parser comes out unchanged through the loading of the settings.
  const HemListResult r = HemNetLoadLinkSettings(LineRoute, false);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(EndsWith(r.error, "Ожидался дефис."));
  ProfileSetFile("");
}

TEST_F(HemLinkTest, RightsOnStations) {
  // Without a train-graph peer everything is allowed.
  EXPECT_TRUE(HemNetAllowed(100, 0));
  EXPECT_TRUE(HemNetAllowedMask(0x10, 555, 0));
  // From here on a peer is known and the own rights count. Station 100 gets 0x16 and station 200
  // only 0x02.
  S().SetPeer({0x0100007F, 0x1234}, 0x3F);
  ASSERT_TRUE(S().ParseRights("{АРМ_ДСП:[100]+АРМ_Предупреждений:[200-200]}", LineRoute, false).ok);
  EXPECT_TRUE(HemNetAllowed(100, 0));   // the duty officer's 0x10
  EXPECT_FALSE(HemNetAllowed(200, 0));  // the warnings workstation's 0x02 alone
  // One of the two stations having the right is enough: 100 carries 0x10 although 200 does not.
  EXPECT_TRUE(HemNetAllowed(200, 100));
  EXPECT_FALSE(HemNetAllowed(300, 0));
  // With both stations 0, kind 3 is allowed, yet for station 100 it is refused. Kind 1 passes on
  // station 200, where HemNetAllowed refuses, so the kinds do not all ask for the same right.
  struct Case {
    int32_t kind, a, b;
    bool allowed;
  } cases[] = {
      {3, 0, 0, true}, {7, 0, 0, true},  {1, 200, 0, true},  {2, 100, 0, true},  {4, 0, 200, true},
      {3, 100, 0, false}, {0x104, 100, 0, true}, {1, 300, 0, false}, {5, 300, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.a << " " << c.b);
    EXPECT_EQ(HemNetAllowedByKind(c.kind, c.a, c.b), c.allowed);
  }
}

std::vector<uint8_t> AccessList(const Nx_ChanId_t& from, std::vector<std::pair<int32_t, int32_t>> records) {
  // The signal is a 22-byte header followed by records of 8 bytes, the station code and then its
  // flags. Two records make 22 + 16 = 38 bytes, with codes at 22 and 30 and flags at 26 and 34.
  std::vector<uint8_t> s = HemSignalHeader(NX_ACCESSCODE_LIST, from, static_cast<int32_t>(records.size()),
                                           22 + 8 * records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    HemPutI32(s, 22 + 8 * i, records[i].first);
    HemPutI32(s, 26 + 8 * i, records[i].second);
  }
  return s;
}

TEST_F(HemLinkTest, AccessCodeListsOfPeers) {
  const Nx_ChanId_t a{0x0100007F, 0x1111}, b{0x0200007F, 0x2222};
  std::vector<uint8_t> fromA = AccessList(a, {{100, 0x07}, {750, 0x07}, {200, 0x07}});
  std::vector<uint8_t> fromB = AccessList(b, {{100, 0x0E}});
  ASSERT_TRUE(HemNetSignalLengthOk(fromA.data(), fromA.size()));
  HemNetDispatch(fromA);
  HemNetDispatch(fromB);
  // Two stations come from `a` and one from `b`. The entries are in order of code, so b's 100
  // stands before a's 200 although it arrived later.
  ASSERT_EQ(S().PeerStations.size(), 3u);  // 750 (700..799) is not taken
  EXPECT_EQ(S().PeerStations[0].code, 100);
  EXPECT_EQ(S().PeerStations[1].code, 100);  // served by both peers
  EXPECT_EQ(S().PeerStations[2].code, 200);
  ASSERT_EQ(S().Peers.size(), 2u);
  Nx_ChanId_t tracking;
  // The flags from `a`, 0x07, contain the bit 0x01, which b's 0x0E lacks, and `a` is the one found
  // as the tracking server.
  ASSERT_TRUE(HemTrackingServerChannel(tracking));
  EXPECT_EQ(tracking, a);
  // A list from address 0 is ignored.
  std::vector<uint8_t> fromNobody = AccessList({0, 0}, {{300, 1}});
  HemNetDispatch(fromNobody);
  EXPECT_EQ(S().PeerStations.size(), 3u);
  // The peer's request mask arrives with NX_REQUEST_INFO.
  std::vector<uint8_t> info = HemSignalHeader(NX_REQUEST_INFO, b, 0x11, 23);
  // The signal's value, 0x11, becomes the mask of the peer that sent it. The null channel answers
  // with the full 0x3F.
  HemNetDispatch(info);
  EXPECT_EQ(S().RequestMaskOf(b), 0x11u);
  EXPECT_EQ(S().RequestMaskOf({}), 0x3Fu);
  // A list again resets the peer's mask.
  HemNetDispatch(fromB);
  EXPECT_EQ(S().RequestMaskOf(b), 0u);
}

TEST_F(HemLinkTest, LosingTheTrackingServerShowsTheWaitingWindowOnce) {
  testsupport::TempFolder folder;
  ASSERT_TRUE(ProfileSetFile(folder.Write("ambrin.ini", "[отладка]\r\nОкноВосстановлениеСвязи=да\r\n").c_str()));
  ASSERT_TRUE(S().ParseRights("{АРМ_ДНЦ:[100-200]}", LineRoute, false).ok);
  const Nx_ChanId_t server{0x0100007F, 0x1111}, other{0x0300007F, 0x3333};
  // The server's flags 0x07 make it the tracking server; the other peer's 0x02 does not, so losing
  // that peer shows no window.
  std::vector<uint8_t> list = AccessList(server, {{100, 0x07}, {200, 0x07}});
  HemNetDispatch(list);
  std::vector<uint8_t> otherList = AccessList(other, {{100, 0x02}});
  HemNetDispatch(otherList);
  // The result tells whether the channel belonged to a known peer.
  EXPECT_FALSE(HemPeerLost({0x0900007F, 9}));  // not a peer: nothing
  EXPECT_FALSE(HemLinkWaitWindowShown());
  EXPECT_TRUE(HemPeerLost(other));
  EXPECT_FALSE(HemLinkWaitWindowShown());
  EXPECT_TRUE(HemPeerLost(server));
  EXPECT_TRUE(HemLinkWaitWindowShown());
  EXPECT_TRUE(S().PeerStations.empty());
  EXPECT_FALSE(HemTrackingServerKnown());
  // The end of a download closes it.
  HemNetDownloadProgress(1, kHemProgressEnd, kHemProgressEnd);
  EXPECT_FALSE(HemLinkWaitWindowShown());

  // With the setting off no window comes.
  ASSERT_TRUE(ProfileSetFile(folder.Write("ambrin.ini", "[отладка]\r\nОкноВосстановлениеСвязи=нет\r\n").c_str()));
  // The loss removed the server from the peers, so it has to send its list again before it can be
  // lost a second time.
  HemNetDispatch(list);
  EXPECT_TRUE(HemPeerLost(server));
  EXPECT_FALSE(HemLinkWaitWindowShown());
  ProfileSetFile("");
}

TEST_F(HemLinkTest, TheLinksLineNamesTheTrackingServerItHadTrainsProgressAndWarnings) {
  testsupport::TempFolder folder;
  ASSERT_TRUE(ProfileSetFile(folder.Write("ambrin.ini", "[отладка]\r\n").c_str()));
  EXPECT_EQ(HemNetLinkSummary({}, 0), "Train graph link: peer none; threads none; progress 0x00000000; warnings 0");
  ASSERT_TRUE(S().ParseRights("{АРМ_ДНЦ:[100-200]}", LineRoute, false).ok);
  // 127.0.0.1, port 9001, both in network order.
  const Nx_ChanId_t server{0x0100007F, 0x2923};
  std::vector<uint8_t> list = AccessList(server, {{100, 0x07}});
  HemNetDispatch(list);
  std::vector<uint8_t> progress = HemSignalHeader(NX_DISPLAY_INFO, server, 0, 44);
  // The progress fields follow the 22-byte header at 22, 26 and 30. The end value sent here
  // appears in the summary as 0x7FFFFFFF.
  HemPutI32(progress, 22, 1);
  HemPutI32(progress, 26, kHemProgressEnd);
  HemPutI32(progress, 30, kHemProgressEnd);
  HemNetDispatch(progress);
  HemPeerLost(server);
  // The server is already lost, yet the line still names it. Its port 0x2923 lies in memory as the
  // bytes 23 29, which in network order read 0x2329 = 9001.
  EXPECT_EQ(HemNetLinkSummary({2, 2001}, 1),
            "Train graph link: peer 127.0.0.1:9001; threads 2 2001; progress 0x7FFFFFFF; warnings 1");
  ProfileSetFile("");
}

// Equal thread items are kept once, but two equal progress reports both stay: one thread, two
// reports and one answer make the four items. New items are numbered 1, 2, 3, while an answer
// keeps the number set by the caller.
TEST_F(HemLinkTest, QueueKeepsOneOfEqualItemsAndNumbersThem) {
  const Nx_ChanId_t p{0x0100007F, 0x1111};
  HemNetSendItem thread;
  thread.kind = NX_THREAD_LIST;
  thread.thread = {1, 7};
  EXPECT_TRUE(HemNetQueueSignal(p, thread));
  EXPECT_FALSE(HemNetQueueSignal(p, thread));
  HemNetQueueProgress(p, 1, 5, 10);
  HemNetQueueProgress(p, 1, 5, 10);
  HemNetSendItem ok;
  ok.kind = NX_THREAD_EDIT_OK;
  ok.sequence = 77;
  EXPECT_TRUE(HemNetQueueSignal(p, ok));
  // The null channel keeps nothing.
  EXPECT_FALSE(HemNetQueueSignal({0, 0}, thread));
  HemNetPeerQueue* q = S().FindQueue(p);
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(q->queue.size(), 4u);
  EXPECT_EQ(q->queue[0].sequence, 1);
  EXPECT_EQ(q->queue[1].sequence, 2);
  EXPECT_EQ(q->queue[2].sequence, 3);
  EXPECT_EQ(q->queue[3].sequence, 77);  // the answered edit's number
  // The refused item for the null channel did not create a queue either.
  EXPECT_EQ(S().SendQueues.size(), 1u);
}

TEST_F(HemLinkTest, AnEmptyAccessListDoesNotHoldTheQueue) {
  const Nx_ChanId_t p{0x0100007F, 0x1111};
  HemNetPeerConnected(p);
  // Queued after the connection, so it stands fifth, behind the access list and three requests.
  HemNetSignalPeer(p.address, p.port, NX_FULL_LOAD);
  HemNetPeerQueue* q = S().FindQueue(p);
  ASSERT_NE(q, nullptr);
  ASSERT_FALSE(q->queue.empty());
  EXPECT_EQ(q->queue.front().kind, NX_ACCESSCODE_LIST);
  EXPECT_EQ(q->queue.front().signal.size(), 22u);  // 0 records
  NxConnInterface out;
  // One call sends one signal, which is why the frames are counted step by step. A list with 0
  // records must go out too, or everything behind it would wait.
  HemNetPump(*q, out);
  EXPECT_EQ(out.Frames(), 1u);
  HemNetPump(*q, out);  // NX_REQUEST_INFO
  HemNetPump(*q, out);  // NX_REQUEST_AUTOPREDICT (no own stations: leading)
  HemNetPump(*q, out);  // NX_REQUEST_AUTOBLPREDICT
  EXPECT_EQ(out.Frames(), 4u);
  // The full load waits at the head until the peer's mask is known.
  ASSERT_EQ(q->queue.size(), 1u);
  HemNetPump(*q, out);
  // A held item is neither sent nor removed: the queue stays at one and the frame count at 4.
  ASSERT_EQ(q->queue.size(), 1u);
  EXPECT_EQ(q->queue.front().kind, NX_FULL_LOAD);
  EXPECT_EQ(out.Frames(), 4u);
}

TEST_F(HemLinkTest, AccessListCarriesTheOwnStations) {
  ASSERT_TRUE(S().ParseRights("{АРМ_ДСП:[100],[200]}", LineRoute, false).ok);
  const Nx_ChanId_t p{0x0100007F, 0x1111};
  // The signal is built when it is queued, so its bytes can be examined without sending anything.
  HemSendAccessCodeList(p, NX_ACCESSCODE_LIST);
  const std::vector<uint8_t>& s = S().FindQueue(p)->queue.front().signal;
  ASSERT_EQ(s.size(), 22u + 16u);
  EXPECT_EQ(HemGetI32(s, 0), NX_ACCESSCODE_LIST);
  EXPECT_EQ(HemGetI32(s, 10), 2);
  EXPECT_EQ(HemGetI32(s, 18), 2);
  EXPECT_EQ(HemGetI32(s, 22), 100);
  EXPECT_EQ(HemGetI32(s, 26), 0x16);
  EXPECT_EQ(HemGetI32(s, 30), 200);
}

TEST_F(HemLinkTest, SentListIsTrimmedAndConfirmedEditsReleased) {
  const Nx_ChanId_t p{0x0100007F, 0x1111};
  // The queue is taken by reference, so the trimming and the releases made by HemNetDispatch show
  // up in `q` directly.
  HemNetPeerQueue& q = S().QueueOf(p);
  NxConnInterface out;
  for (int i = 0; i < 1001; ++i) {
    HemNetQueueProgress(p, 1, i, 1001);
    HemNetPump(q, out);
  }
  // The newest 100 of the 1001 sent items remain, so the oldest is number 1001 - 100 + 1 = 902.
  ASSERT_EQ(q.sent.size(), 100u);
  EXPECT_EQ(q.sent.back().sequence, 1001);
  EXPECT_EQ(q.sent.front().sequence, 902);
  // NX_THREAD_EDIT_OK of the fifth kept item releases the first five.
  std::vector<uint8_t> ok = HemSignalHeader(NX_THREAD_EDIT_OK, p, 0, 23);
  // The confirmed number stands at offset 14 of the header. 906 is the fifth from 902, and
  // everything up to it goes, leaving 907 to 1001, which is 95 items.
  HemPutI32(ok, 14, 906);
  HemNetDispatch(ok);
  ASSERT_EQ(q.sent.size(), 95u);
  EXPECT_EQ(q.sent.front().sequence, 907);
  // Number 5 was trimmed long before. An unknown number must release nothing, not even items with
  // other numbers.
  HemPutI32(ok, 14, 5);  // not in the list: nothing
  HemNetDispatch(ok);
  EXPECT_EQ(q.sent.size(), 95u);
}

TEST_F(HemLinkTest, ReceivedLengthsAreCheckedByKind) {
  auto make = [](int32_t kind, size_t size) { return HemSignalHeader(kind, {}, 0, size); };
  struct Case {
    std::vector<uint8_t> s;
    bool ok;
    const char* what;
  };
  std::vector<Case> cases;
  // One byte less than the 22-byte header, so no field after it may be relied on.
  cases.push_back({std::vector<uint8_t>(21, 0), false, "short header"});
  {
    // 30 bytes are the header and one record of 8. Each push_back copies the signal, so the
    // changes made afterwards do not touch the cases already stored.
    auto s = make(NX_ACCESSCODE_LIST, 30);
    HemPutI32(s, 18, 1);
    cases.push_back({s, true, "one record"});
    HemPutI32(s, 18, 2);
    cases.push_back({s, false, "two records claimed, one there"});
    HemPutI32(s, 18, -1);
    cases.push_back({s, false, "negative count"});
  }
  {
    // An event takes 27 bytes and there is one spare entry beyond the count at offset 28: two
    // events need three entries, three events would need four.
    auto s = make(NX_THREAD_LIST, 22 + 195 + 27 * 3);
    HemPutI32(s, 28, 2);
    cases.push_back({s, true, "two events and the spare"});
    HemPutI32(s, 28, 3);
    cases.push_back({s, false, "three events claimed"});
    // This count plus the spare, times 27, does not fit in 32 bits, so a length worked out in 32
    // bits would wrap.
    HemPutI32(s, 28, 0x7FFFFFFF);
    cases.push_back({s, false, "huge count"});
  }
  {
    // A text of 10 characters fills the 135 bytes exactly, the other parts taking 125; the
    // eleventh character would pass the end.
    auto s = make(NX_WARNING, 135);
    HemPutI32(s, 119, 10);
    cases.push_back({s, true, "a 10-character text"});
    HemPutI32(s, 119, 11);
    cases.push_back({s, false, "text longer than the signal"});
    HemPutI32(s, 119, -1);
    cases.push_back({s, false, "negative text length"});
  }
  {
    // The length is 50 bytes, one slot of 222 and one event of 27. A nonzero number at 26 claims
    // the first slot, whose event count is at 56; one at 30 claims a second slot, for which no
    // bytes are left.
    auto s = make(NX_NX_EDITTHREAD_CREATE, 50 + 222 + 27);
    HemPutU16(s, 26, 5);
    HemPutI32(s, 56, 1);
    cases.push_back({s, true, "one slot of one event"});
    HemPutU16(s, 30, 6);
    cases.push_back({s, false, "a second slot past the end"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HemNetSignalLengthOk(c.s.data(), c.s.size()), c.ok);
  }
}

}  // namespace
