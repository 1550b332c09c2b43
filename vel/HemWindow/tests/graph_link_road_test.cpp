// A peer's train-graph signals that change the graph go the command road:
// the sender must be the linked peer at its channel, with the role its
// kind's row asks on a station the signal names; the dry run answers the
// same and changes nothing, and a refused signal changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"
#include "HemWindow/HemGraphLink.h"
#include "Net/HemNetState.h"
#include "engine/CommandRoad.h"
#include "engine/GraphSignalRows.h"
#include "graph_link_game.h"

namespace {

const Nx_ChanId_t kPeer{0x0100007F, 9002};
// The same address at another port: another channel, not the linked peer.
const Nx_ChanId_t kSamePeerOtherPort{0x0100007F, 9003};

class GraphLinkRoadTest : public GraphLinkGameTest {
 protected:
  void SetUp() override {
    GraphLinkGameTest::SetUp();
    // This workstation is the tracking server of both stations.
    S().OwnStations = {{12340, 0x07}, {12350, 0x07}};
    S().RoleMask = 0x07;
  }
  static constexpr time_t kT = 1725264000;

  static std::vector<HemEvent> Run() {
    return {Event(ha_START, kT, 12340), Event(ha_MOVE, kT + 60, 12340, 12350), Event(ha_STOP, kT + 300, 12350)};
  }
  static std::vector<uint8_t> ThreadSignal(int32_t kind, const Nx_ChanId_t& from, uint16_t peerId) {
    std::vector<HemEvent> ev = Run();
    HemThread t = Thread(ev.data(), 3, 2);
    t.ThId = peerId;
    std::vector<uint8_t> s = HemSignalHeader(kind, from, 3, kHemSignalHeader);
    const std::vector<uint8_t> b = HemNetThreadBlock(t, ev, 1, 0);
    s.insert(s.end(), b.begin(), b.end());
    return s;
  }
  static std::vector<uint8_t> EditSignal(const Nx_ChanId_t& from) {
    std::vector<HemEvent> ev = Run();
    HemThread t = Thread(ev.data(), 3, 4);
    t.ThId = 41;
    const std::vector<uint8_t> block = HemNetThreadBlock(t, ev, 1, 0);
    std::vector<uint8_t> s = HemSignalHeader(NX_NX_EDITTHREAD_CREATE, from, 0, 50);
    HemPutI32(s, 14, 321);
    HemPutU16(s, 34, 41);  // slot 2: the new thread
    s.insert(s.end(), block.begin(), block.end());
    return s;
  }
  // A local thread linked to the peer's thread 55 on kPeer; its deletion.
  static std::vector<uint8_t> DeleteSignal(const Nx_ChanId_t& from) {
    std::vector<HemEvent> ev = Run();
    HemThread t = Thread(ev.data(), 3, 7);
    const int32_t index = HEM_global().vReal.Append(t);
    S().RealLinks.Set(kPeer, 55, HEM_global().vReal.At(index)->ThId);
    std::vector<uint8_t> s = HemSignalHeader(NX_THREAD_DELETE, from, 0, 22 + 222);
    HemPutI32(s, 22, 1);
    HemPutU16(s, 26, 55);
    return s;
  }
  // What a signal could change here: the threads and the links, and what
  // went on the sender's queue.
  static std::string Picture() {
    std::string p = "threads";
    Vect_thread& v = HEM_global().vReal;
    for (int32_t i = 0; i < v.Count(); ++i) p += " " + std::to_string(v.At(i)->ThId);
    p += "; links";
    for (const HemNetLink& l : S().RealLinks.Links()) p += " " + std::to_string(l.peerId) + ">" + std::to_string(l.localId);
    p += "; queued";
    if (HemNetPeerQueue* q = S().FindQueue(kPeer))
      for (const HemNetSendItem& i : q->queue) p += " " + std::to_string(i.kind);
    return p;
  }
};

TEST_F(GraphLinkRoadTest, OnlyTheLinkedPeerWithItsRoleOnTheStationChangesTheGraph) {
  struct Sender {
    const char* what;
    std::function<void()> link;  // what the link's tables hold of kPeer
    Nx_ChanId_t channel;         // where the signal comes from
    bool threadsAdmitted;        // a dispatcher's or a tracking server's role will do
    bool editsAdmitted;          // a dispatcher's or a duty officer's only
  };
  const auto governs = [](int32_t flags) {
    return [flags] {
      S().SetPeer(kPeer, NX_ALL);
      S().PeerStations = {{12340, flags, kPeer}, {12350, flags, kPeer}};
    };
  };
  const Sender senders[] = {
      {"a channel that sent no access list", [] { S().PeerStations = {{12340, 0x0E, kPeer}}; }, kPeer, false, false},
      {"another port of the linked peer's address", governs(0x0E), kSamePeerOtherPort, false, false},
      {"an observer of the stations", governs(0x20), kPeer, false, false},
      {"a dispatcher of other stations",
       [] {
         S().SetPeer(kPeer, NX_ALL);
         S().PeerStations = {{55555, 0x0E, kPeer}};
       },
       kPeer, false, false},
      {"a tracking server of the stations", governs(0x07), kPeer, true, false},
      {"the dispatcher of the stations", governs(0x0E), kPeer, true, true},
  };
  struct Signal {
    const char* what;
    std::function<std::vector<uint8_t>(const Nx_ChanId_t&)> make;
    bool isEdit;
  };
  const Signal signals[] = {
      {"a new thread", [](const Nx_ChanId_t& c) { return ThreadSignal(NX_THREAD_LIST, c, 30); }, false},
      {"a full load's thread", [](const Nx_ChanId_t& c) { return ThreadSignal(NX_THREAD_LOAD, c, 31); }, false},
      {"a deletion of a linked thread", DeleteSignal, false},
      {"a dispatcher's edit", EditSignal, true},
  };
  for (const Sender& who : senders)
    for (const Signal& sig : signals) {
      SCOPED_TRACE(std::string(sig.what) + " from " + who.what);
      HEM_global().vReal.Clear(true);
      S().Clear();
      S().OwnStations = {{12340, 0x07}, {12350, 0x07}};
      S().RoleMask = 0x07;
      who.link();
      const std::vector<uint8_t> s = sig.make(who.channel);
      const bool admitted = sig.isEdit ? who.editsAdmitted : who.threadsAdmitted;
      const std::string before = Picture();

      OperatorCommand c;
      c.kind = OperatorCommand::Kind::GraphSignal;
      c.caller = GraphPeerCaller(who.channel);
      c.signal = s;
      EXPECT_EQ(GameCommandRoad().WouldAct(c), admitted);
      EXPECT_EQ(Picture(), before) << "the dry run changed the graph";

      std::vector<uint8_t> received = s;
      HemNetDispatch(received);
      if (admitted) EXPECT_NE(Picture(), before) << "the signal did nothing";
      else EXPECT_EQ(Picture(), before) << "a refused signal changed the graph";
    }
}

TEST_F(GraphLinkRoadTest, ARefusalIsLoggedWithTheSenderAndARefusedDryRunIsNot) {
  S().SetPeer(kPeer, NX_ALL);
  S().PeerStations = {{12340, 0x20, kPeer}, {12350, 0x20, kPeer}};
  OperatorCommand c;
  c.kind = OperatorCommand::Kind::GraphSignal;
  c.caller = GraphPeerCaller(kPeer);
  c.signal = ThreadSignal(NX_THREAD_LIST, kPeer, 30);
  EXPECT_FALSE(GameCommandRoad().WouldAct(c));
  const std::string line = "Сигнал ГИД вида 3 от 127.0.0.1:";
  EXPECT_EQ(SeriousErr().find(line), std::string::npos) << SeriousErr();
  std::vector<uint8_t> received = c.signal;
  HemNetDispatch(received);
  EXPECT_NE(SeriousErr().find(line), std::string::npos) << SeriousErr();
  EXPECT_EQ(HEM_global().vReal.Count(), 0);
}

TEST_F(GraphLinkRoadTest, ThisWorkstationAndTheChannelOfTheCallerAreNotConfused) {
  // The caller made of a channel names that channel again; this
  // workstation is never a train-graph peer.
  EXPECT_EQ(GraphPeerChannel(GraphPeerCaller(kPeer)), kPeer);
  EXPECT_EQ(GraphPeerCaller(kPeer).address, "127.0.0.1");
  S().SetPeer(kPeer, NX_ALL);
  S().PeerStations = {{12340, 0x0E, kPeer}};
  OperatorCommand c;
  c.kind = OperatorCommand::Kind::GraphSignal;
  c.signal = ThreadSignal(NX_THREAD_LIST, kPeer, 30);
  EXPECT_FALSE(GameCommandRoad().WouldAct(c)) << "this workstation's own call";
  c.caller = GraphPeerCaller(kPeer);
  EXPECT_TRUE(GameCommandRoad().WouldAct(c));
}

TEST_F(GraphLinkRoadTest, AChannelBecomesAPeerByItsAccessListAndOnlyAPeerChangesItsRoles) {
  const auto list = [](int32_t kind, const Nx_ChanId_t& from, int32_t code, int32_t bits) {
    std::vector<uint8_t> s = HemSignalHeader(kind, from, 1, 30);
    HemPutI32(s, 22, code);
    HemPutI32(s, 26, bits);
    return s;
  };
  // A change before the channel's list: refused, nothing of the roles.
  std::vector<uint8_t> early = list(NX_CHANGE_ACCESSCODELIST, kPeer, 12340, 0x0E);
  HemNetDispatch(early);
  EXPECT_TRUE(S().PeerStations.empty());
  const std::string refusal = "Сигнал ГИД вида 6 от 127.0.0.1:" + std::to_string(GraphPeerCaller(kPeer).port);
  EXPECT_NE(SeriousErr().find(refusal), std::string::npos) << SeriousErr();
  // The channel's list makes it a peer with its stations; then it may
  // change them, and a thread of its station is taken.
  std::vector<uint8_t> first = list(NX_ACCESSCODE_LIST, kPeer, 12340, 0x20);
  HemNetDispatch(first);
  ASSERT_NE(S().FindPeer(kPeer), nullptr);
  ASSERT_EQ(S().PeerStations.size(), 1u);
  std::vector<uint8_t> thread = ThreadSignal(NX_THREAD_LIST, kPeer, 30);
  HemNetDispatch(thread);
  EXPECT_EQ(HEM_global().vReal.Count(), 0) << "an observer's thread";
  std::vector<uint8_t> change = list(NX_CHANGE_ACCESSCODELIST, kPeer, 12340, 0x0E);
  HemNetDispatch(change);
  EXPECT_EQ(S().PeerStations[0].flags, 0x0E);
  thread = ThreadSignal(NX_THREAD_LIST, kPeer, 30);
  HemNetDispatch(thread);
  EXPECT_EQ(HEM_global().vReal.Count(), 1) << "the dispatcher's thread";
}

TEST_F(GraphLinkRoadTest, AForecastSwitchActsOnlyWhenItDiffersAndComesFromItsLeader) {
  const struct {
    const char* what;
    int32_t kind;
    int32_t parameter;
    uint32_t optionsHere;
    int32_t senderRole;
    bool acts;
  } cases[] = {
      {"the link's switch on, off here", NX_REQUEST_AUTOPREDICT, 1, 0, 0x07, true},
      {"the link's switch on, on here already", NX_REQUEST_AUTOPREDICT, 1, kHemModeForecastLink, 0x07, false},
      {"the link's switch off, on here", NX_REQUEST_AUTOPREDICT, 0, kHemModeForecastLink, 0x0E, true},
      {"the exchange's switch on, the link's on here", NX_REQUEST_TRAINPREDICT, 1, kHemModeForecastLink, 0x07, true},
      {"the exchange's switch from a duty officer", NX_REQUEST_TRAINPREDICT, 1, 0, 0x16, false},
      {"the link's switch from an observer", NX_REQUEST_AUTOPREDICT, 1, 0, 0x20, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    S().SetPeer(kPeer, NX_ALL);
    S().PeerStations = {{12340, c.senderRole, kPeer}};
    HEM_global().options = c.optionsHere;
    OperatorCommand cmd;
    cmd.kind = OperatorCommand::Kind::GraphSignal;
    cmd.caller = GraphPeerCaller(kPeer);
    cmd.signal = HemSignalHeader(c.kind, kPeer, c.parameter, 23);
    EXPECT_EQ(GameCommandRoad().WouldAct(cmd), c.acts);
    EXPECT_EQ(HEM_global().options, c.optionsHere) << "the dry run switched the option";
  }
}

}  // namespace
