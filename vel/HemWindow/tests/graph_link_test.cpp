// The train graph between workstations: the thread block, which thread goes
// to which peer, the full load with its progress, received threads, links,
// deletions and dispatcher edits, and the refresh telling the peers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"
#include "HemWindow/HemGraphLink.h"
#include "Net/HemNetState.h"
#include "graph_link_game.h"

namespace {

// Peers are played inside one process: a test registers channels in the shared HemNetState, puts
// threads into the graph or dispatches hand-built signals, then looks at the graph, the links and
// the peers' send queues. Queues fill as a side effect of refreshing, removing or receiving a
// thread, and HemNetPump is called where a queued request has to be expanded. State and graph are
// process-wide, so a test that loops over cases resets what the previous case left before it
// counts again.
const Nx_ChanId_t kTracking{0x0100007F, 9001};
// The address is the one of kTracking and the port alone differs, which is enough to give the two
// peers their own queues, masks and links.
const Nx_ChanId_t kOther{0x0100007F, 9002};

// The helpers build both sides of an exchange from the same three events, so a thread added here
// and one received with the same number and start time describe the same run.
class GraphLinkTest : public GraphLinkGameTest {
 protected:
  // A peer asking for `mask` that serves stations 12340 and 12350.
  static void Peer(const Nx_ChanId_t& p, uint32_t mask) {
    S().SetPeer(p, mask);
    // Rows are appended, not replaced: a second call for the same peer without a Clear in between
    // would leave its stations listed twice.
    S().PeerStations.push_back({12340, 0x0E, p});
    S().PeerStations.push_back({12350, 0x0E, p});
  }
  static std::deque<HemNetSendItem>& Queue(const Nx_ChanId_t& p) { return S().QueueOf(p).queue; }
  // A thread of train `number` through 12340, the span and 12350.
  static uint16_t AddTrain(int32_t number, time_t t0, uint32_t firstAction = ha_START) {
    // The first action can be varied because the choice of peers depends on it; the times are t0,
    // t0 + 60 and t0 + 300.
    HemEvent ev[3] = {Event(firstAction, t0, 12340), Event(ha_MOVE, t0 + 60, 12340, 12350),
                      Event(ha_STOP, t0 + 300, 12350)};
    HemThread t = Thread(ev, 3, number);
    // A unit address that the merge test looks for later: the local thread must still have 5, a
    // received one must not.
    t.PeDBA = 5;
    const int32_t index = HEM_global().vReal.Append(t);
    EXPECT_GE(index, 0);
    // The id is read from the stored thread, since Append returns an index and the links, queues
    // and signals work with ids.
    return HEM_global().vReal.At(index)->ThId;
  }
  // The signal of a thread as a peer sends it: the header, then the block.
  static std::vector<uint8_t> ThreadSignal(int32_t kind, const Nx_ChanId_t& from, uint16_t peerId, int32_t number,
                                           time_t t0, uint16_t mine = 0) {
    // These are the events of AddTrain with its default first action, so equal number and t0 make
    // the received thread match a local one.
    HemEvent ev[3] = {Event(ha_START, t0, 12340), Event(ha_MOVE, t0 + 60, 12340, 12350),
                      Event(ha_STOP, t0 + 300, 12350)};
    HemThread t = Thread(ev, 3, number);
    t.ThId = peerId;
    t.PeDBA = 5;
    std::vector<uint8_t> s = HemSignalHeader(kind, from, 3, kHemSignalHeader);
    // The last argument, mine, lands at offset 4 of the block; the default 0 names no thread of
    // the receiver.
    const std::vector<uint8_t> b = HemNetThreadBlock(t, std::span<const HemEvent>(ev, 3), 1, mine);
    s.insert(s.end(), b.begin(), b.end());
    return s;
  }
  static int Count(const std::deque<HemNetSendItem>& q, int32_t kind) {
    int n = 0;
    for (const HemNetSendItem& i : q) n += i.kind == kind;
    return n;
  }
  static constexpr time_t kT = 1725264000;
};

// Fills the fields with values that cannot pass for cleared ones, then reads the block by offset:
// a lead of 10 bytes, the thread's summary from 10, and events of 27 bytes from 195.
TEST_F(GraphLinkTest, ThreadBlockCarriesTheSummaryWithoutThisRunsValues) {
  HemEvent ev[2] = {Event(ha_START, kT, 12340), Event(ha_SPANSTOP_INFO, kT + 30, 12340, 777)};
  ev[1].Waynum = 4242;
  HemThread t = Thread(ev, 2, 2001);
  t.ThId = 77;
  // All bits go in, so what comes out at offset 100 of the summary is exactly the mask of the
  // flags that travel, 0x012E004C.
  t.flags_data = 0xFFFFFFFF;
  std::memset(&t.forecast, 0xAB, sizeof t.forecast);
  const std::vector<uint8_t> b = HemNetThreadBlock(t, std::span<const HemEvent>(ev, 2), 1, 9);
  // Two events and one spare slot: 195 + 27 * 3 = 276 bytes, though the count at offset 6 says 2.
  ASSERT_EQ(b.size(), 195u + 27u * 3);
  EXPECT_EQ(HemGetI32(b, 0), 1);
  EXPECT_EQ(HemGetU16(b, 4), 9);
  EXPECT_EQ(HemGetI32(b, 6), 2);
  EXPECT_EQ(HemGetI32(b, 10 + 48), 2001);  // the train number in the identification
  EXPECT_EQ(HemGetU16(b, 10 + 94), 77);
  EXPECT_EQ(static_cast<uint32_t>(HemGetI32(b, 10 + 100)), 0x012E004Cu);
  EXPECT_EQ(HemGetI32(b, 10 + 130), 2);
  // The attached block: as it is, but bytes 9-12 and 31-34.
  for (size_t i = 0; i < sizeof(ForecastBlock); ++i) {
    const bool cleared = (i >= 9 && i <= 12) || (i >= 31 && i <= 34);
    EXPECT_EQ(b[10 + 138 + i], cleared ? 0 : 0xAB) << i;
  }
  // The span-stop note loses its second station and the field after it.
  const size_t second = 195 + 27;
  EXPECT_EQ(HemGetI32(b, second + 16), 0);
  EXPECT_EQ(HemGetI32(b, second + 20), 0);
  EXPECT_EQ(HemGetI32(b, second + 12), 12340);
  // The spare event slot is empty.
  for (size_t i = 195 + 54; i < b.size(); ++i) EXPECT_EQ(b[i], 0) << i;
}

// The peer's mask and the thread's content decide together: the way-use thread needs NX_WAYUSED,
// the thread that begins with ha_WARN_INFO is held back even from the peer with the wider mask,
// and id 0 is refused.
TEST_F(GraphLinkTest, WhichThreadGoesToWhichPeer) {
  Peer(kTracking, NX_REAL);
  Peer(kOther, NX_REAL | NX_WAYUSED);
  const uint16_t train = AddTrain(2, kT);
  const uint16_t wayUse = AddTrain(0, kT, ha_EMPTY2USED);
  const uint16_t info = AddTrain(3, kT, ha_WARN_INFO);
  const struct {
    uint16_t id;
    const Nx_ChanId_t& peer;
    bool sent;
  } cases[] = {
      {train, kTracking, true},   {train, kOther, true},   {wayUse, kTracking, false},
      {wayUse, kOther, true},     {info, kOther, false},   {0, kOther, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " to " << c.peer.port);
    EXPECT_EQ(HemNetThreadAllowed({1, c.id}, c.peer), c.sent);
  }
  // A peer that asked for nothing gets nothing.
  EXPECT_FALSE(HemNetThreadAllowed({1, train}, {0x0100007F, 9999}));
}

// Pumping replaces the one queued request by 250 thread items with progress notes among them. The
// expected counts fit a note at each index divisible by 4. Going down from 249, index 248 is the
// 2nd thread, 244 the 6th and 0 the 250th; going up from 0, index 0 is the 1st, 4 the 5th and 248
// the 249th.
TEST_F(GraphLinkTest, FullLoadSendsTheGraphInTheSettingsOrderWithProgress) {
  for (int i = 0; i < 250; ++i) AddTrain(1000 + i, kT + i);
  const struct {
    const char* settings;
    int32_t firstIndex, firstDone, secondDone, lastDone;
  } cases[] = {
      {"[СвязьГИД]\r\n", 249, 2, 6, 250},
      {"[СвязьГИД]\r\nПорядокПередачиГИД=обратный\r\n", 0, 1, 5, 249},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    UseSettings(c.settings);
    // Drops the previous case's queue and station rows; without it the 250 threads of the first
    // order would be counted again in the second.
    S().Clear();
    Peer(kOther, NX_REAL);
    HemNetQueueSimple(kOther, NX_FULL_LOAD);
    NxConnInterface out;
    HemNetPump(S().QueueOf(kOther), out);
    const std::deque<HemNetSendItem>& q = Queue(kOther);
    ASSERT_EQ(Count(q, NX_THREAD_LOAD), 250);
    EXPECT_EQ(q.front().kind, NX_THREAD_LOAD);
    EXPECT_EQ(q.front().thread.thId, HEM_global().vReal.At(c.firstIndex)->ThId);
    std::vector<std::vector<int32_t>> progress;
    // The thread items lie between the notes, so the notes are picked out in queue order; at 22,
    // 26 and 30 they hold a leading 1, the number done and the total.
    for (const HemNetSendItem& i : q)
      if (i.kind == NX_DISPLAY_INFO)
        progress.push_back({HemGetI32(i.signal, 22), HemGetI32(i.signal, 26), HemGetI32(i.signal, 30)});
    ASSERT_GE(progress.size(), 4u);
    EXPECT_EQ(progress[0], (std::vector<int32_t>{1, c.firstDone, 250}));
    EXPECT_EQ(progress[1], (std::vector<int32_t>{1, c.secondDone, 250}));
    // The two closing notes take the last places, so the last real count stands third from the
    // end.
    EXPECT_EQ(progress[progress.size() - 3], (std::vector<int32_t>{1, c.lastDone, 250}));
    EXPECT_EQ(progress[progress.size() - 2], (std::vector<int32_t>{1, kHemProgressEnd, kHemProgressEnd}));
    EXPECT_EQ(progress.back(), (std::vector<int32_t>{1, kHemProgressEnd, kHemProgressEnd}));
    // Indexes 0, 4, ... 248 make 248 / 4 + 1 = 63 notes in either direction.
    EXPECT_EQ(progress.size(), 63u + 2u);  // every 4th of 250, and the two ends
  }
}

TEST_F(GraphLinkTest, AFullLoadWaitsAtTheHeadUntilThePeersMaskIsKnown) {
  AddTrain(2, kT);
  // A station row alone does not give the peer a mask; SetPeer further down does.
  S().PeerStations.push_back({12340, 0x0E, kOther});
  HemNetQueueSimple(kOther, NX_FULL_LOAD);
  HemNetQueueSimple(kOther, NX_REQUEST_INFO);
  NxConnInterface out;
  HemNetPump(S().QueueOf(kOther), out);
  // The request behind the load stays too: the waiting head holds up the queue, so the order of
  // the two is kept.
  ASSERT_EQ(Queue(kOther).size(), 2u);
  EXPECT_EQ(Queue(kOther).front().kind, NX_FULL_LOAD);
  S().SetPeer(kOther, NX_REAL);
  HemNetPump(S().QueueOf(kOther), out);
  EXPECT_EQ(Count(Queue(kOther), NX_THREAD_LOAD), 1);
  EXPECT_EQ(Count(Queue(kOther), NX_FULL_LOAD), 0);
}

TEST_F(GraphLinkTest, RefreshTellsThePeersAndARemovalSendsTheDeletion) {
  Peer(kTracking, NX_REAL);
  Peer(kOther, NX_REAL);
  const uint16_t id = AddTrain(2, kT);
  HemRefreshThread(*HEM_global().vReal.FindById(id));
  HemRefreshThread(*HEM_global().vReal.FindById(id));
  // Two refreshes of the same thread leave one item per peer: a thread already waiting is not
  // queued again.
  for (const Nx_ChanId_t& p : {kTracking, kOther}) EXPECT_EQ(Count(Queue(p), NX_THREAD_LIST), 1);
  HEM_global().vReal.RemoveById(id);
  for (const Nx_ChanId_t& p : {kTracking, kOther}) {
    EXPECT_EQ(Count(Queue(p), NX_THREAD_LIST), 0) << "the queued thread goes with it";
    EXPECT_EQ(Count(Queue(p), NX_THREAD_DELETE), 1);
  }
}

// A change made for a peer's sake (TF_MUSNTTRANSFER), a thread whose
// image is being erased and a thread of one event are not announced; the
// mark is dropped by the refresh, so the next plain change is.
TEST_F(GraphLinkTest, AQuietRefreshIsNotAnnouncedAndDropsItsMark) {
  Peer(kOther, NX_REAL);
  const uint16_t id = AddTrain(2, kT);
  const struct {
    const char* what;
    uint32_t flags;
    int32_t fact;
  } quiet[] = {
      {"not to the peers", TF_MUSNTTRANSFER, 3},
      {"image erased", TF_NEED_ERASE_IMAGE, 3},
      {"one event", 0, 1},
  };
  for (const auto& c : quiet) {
    SCOPED_TRACE(c.what);
    HemThread& t = *HEM_global().vReal.FindById(id);
    // The true count of 3 is put back after the refresh, or the later cases and the closing plain
    // refresh would see a thread of one event and prove nothing.
    const int32_t fact = t.fact;
    t.fact = c.fact;
    t.flags_data |= c.flags;
    HemRefreshThread(t, c.flags & TF_MUSNTTRANSFER);
    // Looked up again by id, so the checks do not depend on the reference t staying valid across
    // the refresh.
    HemThread& after = *HEM_global().vReal.FindById(id);
    after.fact = fact;
    EXPECT_EQ(Count(Queue(kOther), NX_THREAD_LIST), 0);
    EXPECT_FALSE(after.flags_data & TF_MUSNTTRANSFER) << "the refresh drops the mark";
    // This flag is taken off by hand; left on, it would keep the plain refresh at the end from
    // being announced.
    after.flags_data &= ~uint32_t(TF_NEED_ERASE_IMAGE);
  }
  HemRefreshThread(*HEM_global().vReal.FindById(id));
  EXPECT_EQ(Count(Queue(kOther), NX_THREAD_LIST), 1) << "a plain change is announced";
}

TEST_F(GraphLinkTest, AReceivedThreadHeldUnderAnotherIdIsLinkedAndMerged) {
  S().OwnStations = {{12340, 0x0E}};
  Peer(kTracking, NX_ALL);
  const uint16_t mine = AddTrain(2, kT);
  // The peer calls the thread 500. Number and time agree with the local thread, so the graph keeps
  // one thread, 500 is linked to the local id, and the sender is told of the link.
  std::vector<uint8_t> s = ThreadSignal(NX_THREAD_LIST, kTracking, 500, 2, kT);
  HemNetDispatch(s);
  EXPECT_EQ(HEM_global().vReal.Count(), 1);
  EXPECT_EQ(S().RealLinks.LocalOf(kTracking, 500), mine);
  EXPECT_EQ(Count(Queue(kTracking), NX_THREAD_LINK), 1);
  EXPECT_TRUE(HEM_global().vReal.FindById(mine)->flags_data & TF_NETTHREAD);
  // A full load always makes new threads.
  for (int i = 0; i < 2; ++i) {
    // Both rounds carry the same peer id 600, yet the count goes from 1 to 3: a load is not
    // matched against threads already held.
    std::vector<uint8_t> load = ThreadSignal(NX_THREAD_LOAD, kTracking, 600, 2001, kT + 3600);
    HemNetDispatch(load);
  }
  EXPECT_EQ(HEM_global().vReal.Count(), 3);
  // The peer's unit address names no unit here: the new threads are
  // unbound, the local one keeps its unit.
  for (int32_t i = 0; i < HEM_global().vReal.Count(); ++i) {
    const HemThread* t = HEM_global().vReal.At(i);
    EXPECT_EQ(t->PeDBA, t->ThId == mine ? 5 : -1) << t->ThId;
  }
}

TEST_F(GraphLinkTest, AThreadOutsideTheOwnStationsIsNotKept) {
  S().OwnStations = {{99999, 0x0E}};
  std::vector<uint8_t> s = ThreadSignal(NX_THREAD_LOAD, kTracking, 600, 2001, kT);
  HemNetDispatch(s);
  EXPECT_EQ(HEM_global().vReal.Count(), 0);
}

TEST_F(GraphLinkTest, DeletionsFollowLinksAndArePassedOnButNotBack) {
  S().OwnStations = {{12340, 0x0E}};
  Peer(kTracking, NX_ALL);
  Peer(kOther, NX_ALL);
  std::vector<uint8_t> load = ThreadSignal(NX_THREAD_LOAD, kTracking, 600, 2001, kT);
  HemNetDispatch(load);
  ASSERT_EQ(HEM_global().vReal.Count(), 1);
  // Receiving the load may itself queue items for the peers; emptying both queues makes the counts
  // below those of the deletions alone.
  S().QueueOf(kTracking).queue.clear();
  S().QueueOf(kOther).queue.clear();
  auto deletion = [](uint16_t peerId) {
    // The signal is 22 + 222 = 244 bytes long, with a 1 at 22 and the sender's own id of the
    // thread at 26. The receiver finds its thread through the link, not by that id directly.
    std::vector<uint8_t> d = HemSignalHeader(NX_THREAD_DELETE, kTracking, 0, 22 + 222);
    HemPutI32(d, 22, 1);
    HemPutU16(d, 26, peerId);
    return d;
  };
  std::vector<uint8_t> unlinked = deletion(601);
  HemNetDispatch(unlinked);
  EXPECT_EQ(HEM_global().vReal.Count(), 1);
  std::vector<uint8_t> linked = deletion(600);
  HemNetDispatch(linked);
  EXPECT_EQ(HEM_global().vReal.Count(), 0);
  // 0 is the answer for an id without a link, so the link has gone together with its thread.
  EXPECT_EQ(S().RealLinks.LocalOf(kTracking, 600), 0);
  EXPECT_EQ(Count(Queue(kOther), NX_THREAD_DELETE), 1);
  EXPECT_EQ(Count(Queue(kTracking), NX_THREAD_DELETE), 0);
}

TEST_F(GraphLinkTest, AnEditTouchingTheOwnStationsIsCarriedOutAndConfirmed) {
  S().OwnStations = {{12340, 0x07}};
  S().RoleMask = 0x07;
  // The first case fails on the thread's station and the second on the sender's role. The graph is
  // not cleared between cases, so the single thread found in the third also shows that the refused
  // ones left nothing behind.
  const struct {
    const char* what;
    int32_t station;
    int32_t senderRole;
    bool answered;
  } cases[] = {{"outside", 55555, 0x0E, false},
               {"a warnings workstation's", 12340, 0x02, false},
               {"inside", 12340, 0x0E, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    S().QueueOf(kOther).queue.clear();
    S().SetPeer(kOther, NX_ALL);
    // Assigned, not appended, so the sender's role from the case before does not linger.
    S().PeerStations = {{12340, c.senderRole, kOther}};
    // Slot 2 holds the new thread; bit 0x02 of +46 clear: slots 2 and 3 are tested.
    HemEvent ev[2] = {Event(ha_START, kT, c.station), Event(ha_STOP, kT + 300, c.station)};
    HemThread t = Thread(ev, 2, 4);
    t.ThId = 41;
    const std::vector<uint8_t> block = HemNetThreadBlock(t, std::span<const HemEvent>(ev, 2), 1, 0);
    std::vector<uint8_t> s = HemSignalHeader(NX_NX_EDITTHREAD_CREATE, kOther, 0, 50);
    // The number at 14 comes back as the sequence of the confirmation, which lets the sender tell
    // which edit was accepted.
    HemPutI32(s, 14, 321);
    HemPutU16(s, 34, 41);
    s.insert(s.end(), block.begin(), block.end());
    HemNetDispatch(s);
    ASSERT_EQ(Count(Queue(kOther), NX_THREAD_EDIT_OK), c.answered ? 1 : 0);
    if (c.answered) {
      for (const HemNetSendItem& i : Queue(kOther))
        if (i.kind == NX_THREAD_EDIT_OK) {
          EXPECT_EQ(i.sequence, 321);
        }
      EXPECT_EQ(HEM_global().vReal.Count(), 1);
    }
  }
}

// The same thread is asked about three times. Without a peer the own stations do not matter, so
// 77777 does no harm; once a peer is set the thread touches no own station and both answers turn
// to no; with 12340 and 12350 as own stations under flags 0x16 both are yes again.
TEST_F(GraphLinkTest, WithoutPeersEveryThreadMayBeEditedAndActedOn) {
  S().OwnStations = {{77777, 0x02}};
  const uint16_t id = AddTrain(2, kT);
  EXPECT_TRUE(HemThreadEditAllowed(id));
  EXPECT_TRUE(HemThreadActAllowed(id));
  S().SetPeer(kTracking, NX_ALL);
  EXPECT_FALSE(HemThreadEditAllowed(id));
  EXPECT_FALSE(HemThreadActAllowed(id));
  S().OwnStations = {{12340, 0x16}, {12350, 0x16}};
  EXPECT_TRUE(HemThreadEditAllowed(id));
  EXPECT_TRUE(HemThreadActAllowed(id));
}

}  // namespace
