// Thread ends that cross into a peer's stations: their border marks, the
// clearing of stale marks by the periodic search, and the join of a head
// thread and its tail that a peer reports as one train.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"
#include "HemWindow/HemBorderMarks.h"
#include "HemWindow/HemGraphLink.h"
#include "HemWindow/HemPeriodicWork.h"
#include "Net/HemNetState.h"
#include "graph_link_game.h"
#include "qzlib/GameClock.h"
#include "qzlib/trace.h"
#include "qzlib/Packed.h"

namespace {

// Builds threads by hand in the real thread table, lets a simulated peer own two of the four
// stations, and checks what border marking, the periodic search and a peer's join signal do to
// them. The threads live in HEM_global().vReal, while peers, links and send queues live in the
// HemNetState singleton. A test therefore sets up the peers first, then the threads and their
// links, and then runs the call under test. Ages of events are counted from the game clock, which
// is pinned to kNow.
constexpr int32_t Inner = 12340, Inner2 = 12345, Border = 12350, Border2 = 12360;
constexpr time_t kNow = 40000;
const Nx_ChanId_t kPeer{0x0100007F, 9002};
const Nx_ChanId_t kThird{0x0100007F, 9003};

class BorderMarksTest : public GraphLinkGameTest {
 protected:
  void SetUp() override {
    GraphLinkGameTest::SetUp();
    GameClock::Instance().Set(kNow, 0);
  }
  // The peer serves the two border stations.
  static void PeerServesBorder() {
    HemNetState& st = HemNetState::Instance();
    st.SetPeer(kPeer, NX_ALL);
    st.PeerStations.push_back({Border, 0x18, kPeer});
    st.PeerStations.push_back({Border2, 0x18, kPeer});
  }
  // Appends the thread to the real table and returns the entry stored there, so changes through
  // the pointer reach the table. Tests that go on to change the table keep ThId and look the
  // thread up again by it instead of using the old pointer.
  static HemThread* Add(std::vector<HemEvent> events, int32_t number = 0) {
    HemThread t = Thread(events.data(), int32_t(events.size()), number);
    t.PeDBA = -7;
    Vect_thread& v = HEM_global().vReal;
    return v.At(v.Append(t));
  }
  // A move event between two stations, the kind of event that can be marked; Station below makes
  // one that names a single station.
  static HemEvent Span(time_t moment, int32_t a, int32_t b) {
    HemEvent e = Event(ha_MOVE, moment, a, b);
    e.Waynum = 500;
    return e;
  }
  static HemEvent Station(time_t moment, int32_t esr, uint32_t cat = ha_STOP) {
    HemEvent e = Event(cat, moment, esr, 1);
    e.Waynum = 1;
    return e;
  }
  // Builds the 36-byte join signal with the peer's own thread ids, not the local ones. The head id
  // is a 16-bit value at offset 26. The tail id sits in the upper half of the 32-bit value at
  // offset 28, so tail 502 is written as 502 * 65536 = 32899072.
  static std::vector<uint8_t> SameThread(uint16_t head, uint16_t tail) {
    std::vector<uint8_t> s = HemSignalHeader(NX_THESAME_THREAD, kPeer, 0, 36);
    HemPutI32(s, 22, 1);
    HemPutU16(s, 26, head);
    HemPutI32(s, 28, int32_t(uint32_t(tail) << 16));
    return s;
  }
};

// A mark needs a move event with one end at a peer's station and the other at an own one, in
// either direction. Two ends on the same side give no mark.
TEST_F(BorderMarksTest, AnEndOnASpanFromAnOwnStationToAPeersIsMarked) {
  struct Case {
    const char* what;
    HemEvent last;
    bool peerStations;
    int marked;
  } const cases[] = {
      {"own station to a border station", Span(kNow, Inner, Border), true, 1},
      {"border station to an own station", Span(kNow, Border, Inner), true, 1},
      {"a station event never", Station(kNow, Border), true, 0},
      {"between two border stations", Span(kNow, Border, Border2), true, 0},
      {"between two own stations", Span(kNow, Inner, Inner2), true, 0},
      {"no peer stations", Span(kNow, Inner, Border), false, 0},
  };
  for (const Case& c : cases) {
    // The peer stations of the case before would otherwise still be known, and the last case needs
    // none.
    HemNetState::Instance().Clear();
    if (c.peerStations) PeerServesBorder();
    HemThread* t = Add({Station(kNow - 600, Inner, ha_START), c.last});
    // Cleared so that the bit checked below can come from HemMarkBorderEvent alone.
    t->ArrayBody[1].Ops = 0;
    EXPECT_EQ(HemMarkBorderEvent(*t, 1), c.marked) << c.what;
    EXPECT_EQ((t->ArrayBody[1].Ops & kTeCrossesBorder) != 0, c.marked == 1) << c.what;
    EXPECT_EQ(HemMarkBorderEvent(*t, 0), 0) << c.what << ": a station event opens the thread";
  }
}

TEST_F(BorderMarksTest, TheSearchClearsMarksOlderThanAnHourAndStopsAtAThreadStillMarked) {
  PeerServesBorder();
  // At 3601 seconds this mark is one second past the hour and must go. The next thread's, at 3599,
  // is one second short of it and must stay.
  HemThread* old = Add({Station(kNow - 4000, Inner, ha_START), Span(kNow - 3601, Inner, Border)});
  old->ArrayBody[1].Ops |= kTeCrossesBorder;
  const uint16_t oldId = old->ThId;
  HemThread* fresh = Add({Station(kNow - 4000, Inner, ha_START), Span(kNow - 3599, Inner, Border)});
  fresh->ArrayBody[1].Ops |= kTeCrossesBorder;
  const uint16_t freshId = fresh->ThId;
  // This mark is two hours old, yet it comes after the fresh thread in the table, so the first
  // search does not reach it.
  HemThread* later = Add({Station(kNow - 4000, Inner, ha_START), Span(kNow - 7200, Inner, Border)});
  later->ArrayBody[1].Ops |= kTeCrossesBorder;
  const uint16_t laterId = later->ThId;
  PFunc_NxSearchEqualThreads();
  Vect_thread& v = HEM_global().vReal;
  EXPECT_EQ(v.FindById(oldId)->ArrayBody[1].Ops & kTeCrossesBorder, 0);
  EXPECT_NE(v.FindById(freshId)->ArrayBody[1].Ops & kTeCrossesBorder, 0);
  EXPECT_NE(v.FindById(laterId)->ArrayBody[1].Ops & kTeCrossesBorder, 0) << "the search stopped before it";
  // Ten seconds on, the fresh mark is 3609 seconds old. It is cleared, no longer stops the search,
  // and the thread behind it gets its turn.
  GameClock::Instance().Set(kNow + 10, 0);
  PFunc_NxSearchEqualThreads();
  EXPECT_EQ(v.FindById(freshId)->ArrayBody[1].Ops & kTeCrossesBorder, 0);
  EXPECT_EQ(v.FindById(laterId)->ArrayBody[1].Ops & kTeCrossesBorder, 0);
}

TEST_F(BorderMarksTest, APeersHeadAndTailBecomeOneThread) {
  PeerServesBorder();
  HemNetState::Instance().SetPeer(kThird, NX_ALL);
  HemThread* h = Add({Station(kNow - 900, Inner, ha_START), Span(kNow - 600, Inner, Border)}, 2);
  const uint16_t head = h->ThId;
  HemThread* t = Add({Station(kNow - 300, Border, ha_START), Span(kNow - 100, Border, Border2)});
  const uint16_t tail = t->ThId;
  // The link map turns a peer's thread id into the local one: the peer's 501 and 502 are the head
  // and the tail here. The third peer knows the same tail as 601, which shows what happens to
  // links of peers that did not send the signal.
  HemNetLinkMap& links = HemNetState::Instance().RealLinks;
  links.Set(kPeer, 501, head);
  links.Set(kPeer, 502, tail);
  links.Set(kThird, 601, tail);
  std::vector<uint8_t> s = SameThread(501, 502);
  // Stops here if the hand-made signal has a length that is not accepted, so that later failures
  // speak of the join itself.
  ASSERT_TRUE(HemNetSignalLengthOk(s.data(), s.size()));
  HemNetDispatch(s);
  Vect_thread& v = HEM_global().vReal;
  EXPECT_LT(v.IndexOf(tail), 0) << "the tail goes";
  ASSERT_GE(v.IndexOf(head), 0);
  // The head had two events of its own, so three or more means that at least one came from the
  // tail. The check after it shows that the tail's last event, ending at Border2, is now the
  // head's last.
  EXPECT_GE(v.FindById(head)->fact, 3) << "the head goes on with the tail's events";
  EXPECT_EQ(qz::Value(v.FindById(head)->ArrayBody[v.FindById(head)->fact - 1].Park), Border2);
  EXPECT_EQ(links.LocalOf(kPeer, 502), 0);
  EXPECT_EQ(links.LocalOf(kThird, 601), head) << "the third peer's link names the head";
  int told = 0;
  // Each comparison adds 0 or 1, so this counts the join signals queued for the third peer; it
  // must be told exactly once.
  for (const HemNetSendItem& i : HemNetState::Instance().QueueOf(kThird).queue) told += i.kind == NX_THESAME_THREAD;
  EXPECT_EQ(told, 1);
}

TEST_F(BorderMarksTest, AnUnknownHeadIsTracedAndChangesNothing) {
  PeerServesBorder();
  HemThread* t = Add({Station(kNow - 300, Border, ha_START), Span(kNow - 100, Border, Border2)});
  const uint16_t tail = t->ThId;
  HemNetState::Instance().RealLinks.Set(kPeer, 502, tail);
  // No link exists for 777, while 502 is known. The tail must then keep both its thread and its
  // link, as it has no head to join.
  std::vector<uint8_t> s = SameThread(777, 502);
  HemNetDispatch(s);
  EXPECT_GE(HEM_global().vReal.IndexOf(tail), 0);
  EXPECT_EQ(HemNetState::Instance().RealLinks.LocalOf(kPeer, 502), tail);
  // Flushed first so that the trace line is in the file before it is read.
  DebugTrace().Flush();
  EXPECT_NE(folder_.Read("system.dbg").find("BlockData_Nx::TheSameThread head_thid=777 NOT FOUND"), std::string::npos);
}

}  // namespace
