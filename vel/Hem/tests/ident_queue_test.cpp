// The identification of threads by station signals through the graph's
// queue of requests.
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Hem/HemIdentQueue.h"
#include "Hem/HemLoading.h"
#include "Hem/HemReport.h"
#include "hem_support.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"
#include "qzlib/WarningRecord.h"
#include "wl/lang.h"

namespace {

constexpr int32_t kT = 1'000'000;
constexpr int32_t kSt = 100, kBefore = 200, kAfter = 300, kBig = 400, kSmall = 500;

class IdentQueueTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    THemGlobal& g = HEM_global();
    g.graphOn = true;
    HemStationRow row;
    for (int32_t code : {kSt, kBig, kSmall}) {
      row.FirstESR = code;
      g.stationRows.push_back(row);
    }
    g.trackRows = {{kSt, 1, 2}, {kSt, 1, 5}};
    for (int32_t w = 1; w <= 9; ++w) g.trackRows.push_back({kBig, 1, w});
    for (int32_t w = 1; w <= 8; ++w) g.trackRows.push_back({kSmall, 1, w});
    Clock(kT);
    was_ = HemServices();
    HemIntakeServices services = was_;
    services.stationRoute = &Route;
    SetHemIntakeServices(services);
  }
  void TearDown() override { SetHemIntakeServices(was_); }
  // The line kBefore - kSt - kAfter.
  static std::vector<int32_t> Route(int32_t from, int32_t to) {
    const std::vector<int32_t> line{kBefore, kSt, kAfter};
    std::vector<int32_t> route;
    bool in = false;
    for (int32_t code : line) {
      if (code == from || code == to) {
        route.push_back(code);
        if (in || from == to) break;
        in = true;
      } else if (in) {
        route.push_back(code);
      }
    }
    if (!route.empty() && route.front() != from) return {};
    return route;
  }
  HemIntakeServices was_;
  static void Clock(int32_t now) { GameClock::Instance().Set(now, 0); }

  static HemIdentSignal Signal(int32_t number, const char* index, int32_t op, int32_t time, int32_t park = 1,
                               int32_t way = 5, int32_t station = kSt, int32_t from = kBefore) {
    HemIdentSignal s;
    s.ident.numberTrain = number;
    std::snprintf(s.ident.index, sizeof s.ident.index, "%s", index);
    s.station = station;
    s.operation = op;
    s.time = time;
    s.park = park;
    s.way = way;
    s.fromStation = from;
    return s;
  }
  // A train coming from kBefore, standing on way 1/5 of kSt from kT to
  // kT + 120 and leaving towards kAfter.
  uint16_t AddThread(int32_t number = 0, const char* index = "") {
    HemEvent ev[4];
    ev[0] = Event(ha_MOVE, kT - 300, kBefore, kSt);
    ev[1] = Event(ha_STOP, kT, kSt, 1);
    ev[1].Waynum = 5;
    ev[2] = Event(ha_START, kT + 120, kSt, 1);
    ev[2].Waynum = 5;
    ev[3] = Event(ha_MOVE, kT + 300, kSt, kAfter);
    HemThread t = Thread(ev, 0, number);
    std::snprintf(t.ident.index, sizeof t.ident.index, "%s", index);
    THemGlobal& g = HEM_global();
    const int32_t i = g.vReal.Add(t);
    g.vReal.LoadEvents(i, std::span<const HemEvent>(ev, 4), 4);
    return g.vReal.At(i)->ThId;
  }
  static int32_t Number(uint16_t id) { return qz::Value(HEM_global().vReal.FindById(id)->ident.numberTrain); }
  static std::vector<HemIdentRequest>& Queue() { return HemIdentQueue(); }
};

TEST_F(IdentQueueTest, SignalsAreQueuedOnlyWithAValidOperationStationAndPlace) {
  struct Case {
    const char* what;
    HemIdentSignal signal;
    bool queued;
    int32_t park, way;  // of the queued request
  } cases[] = {
      {"number 0", Signal(0, "", ha_STOP, kT), false, 0, 0},
      {"number 9999", Signal(9999, "", ha_STOP, kT), false, 0, 0},
      {"a move from outside", Signal(2001, "", ha_MOVE, kT), false, 0, 0},
      {"a station the graph does not show", Signal(2001, "", ha_STOP, kT, 1, 5, 700), false, 0, 0},
      {"park 0 way 5 is park 1", Signal(2001, "", ha_STOP, kT, 0, 5), true, 1, 5},
      {"park and way swapped", Signal(2001, "", ha_STOP, kT, 5, 1), true, 1, 5},
      {"no usable way at a station of 9 ways", Signal(2001, "", ha_STOP, kT, 3, 3, kBig), false, 0, 0},
      {"no usable way at a pass, a station of 9 ways", Signal(2001, "", ha_THROUGH, kT, 0, 0, kBig), false, 0, 0},
      {"no usable way at a station of 8 ways", Signal(2001, "", ha_STOP, kT, 0, 0, kSmall), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Queue().clear();
    EXPECT_EQ(HemIdentifyBySignal(c.signal, 0), 0);
    ASSERT_EQ(Queue().size(), c.queued ? 1u : 0u);
    if (!c.queued) continue;
    EXPECT_EQ(Queue()[0].signal.park, c.park);
    EXPECT_EQ(Queue()[0].signal.way, c.way);
    EXPECT_EQ(Queue()[0].start, kT + 180);
    EXPECT_EQ(Queue()[0].best, 600);
  }
}

TEST_F(IdentQueueTest, ATinyStationTakesSignalsWithoutAUsableWay) {
  UseSettings("[ГИД]\r\nКрошечнаяСтанция=8\r\n");
  HemIdentifyBySignal(Signal(2001, "", ha_STOP, kT, 0, 0, kSmall), 0);
  EXPECT_EQ(Queue().size(), 1u);
}

TEST_F(IdentQueueTest, NothingIsQueuedWhileTheGraphIsOff) {
  HEM_global().graphOn = false;
  EXPECT_EQ(HemIdentifyBySignal(Signal(2001, "", ha_STOP, kT), 0), 0);
  EXPECT_TRUE(Queue().empty());
}

// Two requests hold the same thread; whichever of them is closer in time
// gives it its identification, the other loses its candidate and, without
// another, expires an hour after its time while the applied one stays.
TEST_F(IdentQueueTest, TheCloserOfTwoRequestsForAThreadIsApplied) {
  struct Case {
    int32_t firstTime, secondTime;
    int32_t applied;  // number the thread gets
  } cases[] = {{kT + 30, kT + 200, 2001}, {kT + 200, kT + 30, 2002}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.applied);
    Clock(kT);
    Queue().clear();
    HEM_global().vReal.Clear(false);
    const uint16_t id = AddThread();
    HemIdentifyBySignal(Signal(2001, "A", ha_STOP, c.firstTime), 0);
    HemIdentifyBySignal(Signal(2002, "B", ha_STOP, c.secondTime), 0);
    Clock(kT + 400);
    HemIdentifyPending(-1);
    ASSERT_EQ(Queue().size(), 2u);
    EXPECT_EQ(Queue()[0].candidate, id);
    EXPECT_EQ(Queue()[1].candidate, id);
    EXPECT_EQ(Number(id), 0) << "no candidate is taken before its deadline";
    Clock(kT + 900);
    HemIdentifyPending(-1);
    EXPECT_EQ(Number(id), c.applied);
    const size_t winner = c.applied == 2001 ? 0 : 1;
    EXPECT_EQ(Queue()[winner].done, 1);
    EXPECT_EQ(Queue()[1 - winner].done, 0);
    EXPECT_EQ(Queue()[1 - winner].candidate, 0);
    Clock(kT + 200 + 3600);
    HemIdentifyPending(-1);
    EXPECT_EQ(Queue().size(), 2u);
    Clock(kT + 200 + 3601);
    HemIdentifyPending(-1);
    ASSERT_EQ(Queue().size(), 1u);
    EXPECT_EQ(Queue()[0].signal.ident.numberTrain, c.applied);
  }
}

// A thread that already has the number and index matches at difference 0
// without approach stations (an index of blanks is no index); a scanned
// request gives its identification to the observers once and leaves the
// queue.
TEST_F(IdentQueueTest, ASameTrainMatchesExactlyAndItsIdentificationCanBeTaken) {
  struct Case {
    const char* threadIndex;
    const char* signalIndex;
  } cases[] = {{"0001_002_0003", "0001_002_0003"}, {"", "             "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signalIndex);
    Clock(kT);
    HEM_global().vReal.Clear(false);
    const uint16_t id = AddThread(2001, c.threadIndex);
    HemIdentifyBySignal(Signal(2001, c.signalIndex, ha_STOP, kT + 100, 0, 0, kSt, 0), 0);
    Clock(kT + 300);
    HemIdentifyPending(-1);
    ASSERT_EQ(Queue().size(), 1u);
    EXPECT_EQ(Queue()[0].candidate, id);
    EXPECT_EQ(Queue()[0].best, 0);
    EXPECT_EQ(Queue()[0].candidateEvent, 1);
    EXPECT_EQ(qz::Value(HemTakeIdentification(2002).numberTrain), 0);
    const HemTrainIdent taken = HemTakeIdentification(2001);
    EXPECT_EQ(qz::Value(taken.numberTrain), 2001);
    EXPECT_STREQ(taken.index, c.signalIndex);
    EXPECT_TRUE(Queue().empty());
  }
}

// A numberless thread is found only through its approach: a signal from a
// station it did not come from does not take it.
TEST_F(IdentQueueTest, ANumberlessThreadNeedsAMatchingApproach) {
  AddThread();
  HemIdentifyBySignal(Signal(2001, "A", ha_STOP, kT, 1, 5, kSt, 0), 0);
  Clock(kT + 300);
  HemIdentifyPending(-1);
  ASSERT_EQ(Queue().size(), 1u);
  EXPECT_EQ(Queue()[0].candidate, 0);
}

// A meter at station A asks which train passed it coming from B. A thread
// whose last event before A is on the span is timed at A in proportion
// (here 2 km before A, 8 km from B in 800 s: A 200 s later); one whose
// event is the stop at A is timed by it; a thread running the other way
// matches nothing. The request is answered and removed once its deadline
// has passed.
// A unit's report looks at the waiting requests when the unit is at a
// station, makes its first move or leaves a station; a move on along a span
// does not. Train 2001's signal: stopped on way 1/5 at kT + 100, scanned
// from kT + 180.
TEST_F(IdentQueueTest, AUnitsMovementLooksForWaitingRequests) {
  constexpr int32_t kUnit = 1234;
  struct Step {
    uint32_t action;
    int32_t moment;
    HemPlace place;
  };
  const HemPlace way{kSt, 1, 5}, span{kSt, kAfter, 500};
  struct Case {
    const char* what;
    bool scannedBefore;  // a full scan ran before the unit's thread existed
    bool otherThread;    // a thread of train 2001 from kBefore is on the graph
    std::vector<Step> steps;
    bool found;
  } cases[] = {
      {"a stop at the station", true, false, {{ha_STOP, kT + 100, way}}, true},
      {"leaving the station", false, false,
       {{ha_STOP, kT + 100, way}, {ha_START, kT + 120, way}, {ha_MOVE, kT + 300, span}}, true},
      {"moving on along the span", false, false,
       {{ha_STOP, kT + 100, way}, {ha_START, kT + 120, way}, {ha_MOVE, kT + 150, span}, {ha_MOVE, kT + 300, span}},
       false},
      {"a unit's first move", false, true, {{ha_MOVE, kT + 300, HemPlace{kAfter, 400, 900}}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clock(kT);
    Queue().clear();
    HEM_global().vReal.Clear(false);
    // The same signal in every case: an earlier case's ASOUP thread would
    // make it a repeated message.
    HEM_global().vASOUP.Clear(false);
    const uint16_t other = c.otherThread ? AddThread() : 0;
    HemIdentifyBySignal(Signal(2001, "             ", ha_STOP, kT + 100, 1, 5, kSt, c.otherThread ? kBefore : 0), 0);
    ASSERT_EQ(Queue().size(), 1u);
    if (c.scannedBefore) {
      Clock(kT + 300);
      HemIdentifyPending(-1);
      ASSERT_EQ(Queue()[0].state, 1);
    }
    for (const Step& s : c.steps) {
      if (!c.scannedBefore) Clock(s.moment);
      HemReport r;
      r.action = s.action;
      r.unit = kUnit;
      r.object = 77;
      r.moment = s.moment;
      r.unitType = 0;
      r.ident.numberTrain = 2001;
      r.placed = true;
      r.place = s.place;
      HemTakeReport(HEM_global(), r, s.moment);
    }
    const int32_t own = HEM_global().vReal.IndexOfPe(kUnit);
    ASSERT_GE(own, 0);
    const uint16_t expected = c.otherThread ? other : HEM_global().vReal.At(own)->ThId;
    EXPECT_EQ(Queue()[0].candidate, c.found ? expected : 0);
  }
}

TEST_F(IdentQueueTest, AMeterFindsTheThreadThatPassedItsStation) {
  THemGlobal& g = HEM_global();
  const auto add = [&g](std::vector<HemEvent> ev, int32_t number, const char* index) {
    HemThread t = Thread(ev.data(), 0, number);
    std::snprintf(t.ident.index, sizeof t.ident.index, "%s", index);
    const int32_t i = g.vReal.Add(t);
    g.vReal.LoadEvents(i, std::span<const HemEvent>(ev.data(), ev.size()), static_cast<int32_t>(ev.size()));
    return g.vReal.At(i)->ThId;
  };
  HemEvent onSpan = Event(ha_MOVE, kT - 200, kSt, kBefore);
  onSpan.Waynum = 2000;  // from kSt; the span is 10000 long by default
  const uint16_t interpolated = add({Event(ha_START, kT - 1000, kBefore, 1), onSpan}, 2001, "0001 002 0003");
  HemEvent reversed = Event(ha_MOVE, kT - 200, kSt, kBefore);
  reversed.Waynum = 8000;
  const uint16_t away = add({Event(ha_START, kT - 1000, kSt, 1), reversed}, 0, "");
  HemEvent entering = Event(ha_MOVE, kT + 700, kSt, kAfter);
  entering.Waynum = 500;
  const uint16_t stopped = add({entering, Event(ha_STOP, kT + 1000, kSt, 1)}, 0, "");
  ASSERT_NE(away, 0);

  struct Case {
    const char* what;
    int32_t time, a, b;
    uint16_t candidate;
    int32_t best;
  } cases[] = {
      {"the passage in proportion", kT, kSt, kBefore, interpolated, 0},
      {"50 s after the passage", kT + 50, kSt, kBefore, interpolated, 50},
      {"the stop at A after the span", kT + 990, kSt, kAfter, stopped, 10},
      {"the train of the other way at the far station", kT, kBefore, kSt, away, 0},
      {"coming from a station no thread came from", kT, kSt, kAfter, 0, 300},
  };
  for (const Case& c : cases) {
    Queue().clear();
    Clock(c.time);
    HemMeterRecord m{};
    std::snprintf(m.device, sizeof m.device, "M17");
    m.time = c.time;
    m.stationA = c.a;
    m.stationB = c.b;
    EXPECT_EQ(HemIdentifyByMeter(m), 1) << c.what;
    ASSERT_EQ(Queue().size(), 1u) << c.what;
    EXPECT_EQ(Queue()[0].candidate, c.candidate) << c.what;
    EXPECT_EQ(Queue()[0].best, c.best) << c.what;
  }

  // A request without a candidate waits; one with a candidate is taken
  // 600 s after the passage.
  Clock(kT + 1290);
  HemIdentifyPending(-1);
  EXPECT_EQ(Queue().size(), 1u) << "no candidate";
  Queue().clear();
  Clock(kT);
  HemMeterRecord m{};
  m.time = kT;
  m.stationA = kSt;
  m.stationB = kBefore;
  HemIdentifyByMeter(m);
  Clock(kT + 600);
  HemIdentifyPending(-1);
  EXPECT_EQ(Queue().size(), 1u) << "at the deadline";
  Clock(kT + 601);
  HemIdentifyPending(-1);
  EXPECT_TRUE(Queue().empty()) << "answered and removed";

  g.graphOn = false;
  EXPECT_EQ(HemIdentifyByMeter(m), 0);
  EXPECT_TRUE(Queue().empty());
}

TEST_F(IdentQueueTest, AMetersAnswerNamesTheTrainOrTheThread) {
  HemMeterRecord m{};
  std::snprintf(m.device, sizeof m.device, "M17");
  HemThread numbered = Thread(nullptr, 0, 2001);
  std::snprintf(numbered.ident.index, sizeof numbered.ident.index, "0001 002 0003");
  numbered.ThId = 12;
  EXPECT_EQ(HemMeterAnswerText(m, numbered), "identMeter=M17\r\nnumberTrain=2001\r\nindexTrain=0001 002 0003\r\n");
  HemThread numberless = numbered;
  numberless.ident.numberTrain = 0;
  EXPECT_EQ(HemMeterAnswerText(m, numberless), "identMeter=M17\r\nnumberTrain=100012\r\nindexTrain=0000_000_0000\r\n");
  HemThread pseudo = numbered;
  pseudo.PeDBA = 0x10000000;
  EXPECT_EQ(HemMeterAnswerText(m, pseudo), "identMeter=M17\r\nnumberTrain=100012\r\nindexTrain=0000_000_0000\r\n");
  // A device text that fills its field is taken up to the field's end.
  std::memset(m.device, 'D', sizeof m.device);
  EXPECT_EQ(HemMeterAnswerText(m, numbered).rfind("identMeter=DDDDDDDDD\r\n", 0), 0u);
}

// The same train (its index) reported under another number at its pass or
// start: the thread is split there. The old part ends with a stop and a
// disbanding and keeps no unit; the new thread is formed and starts, at
// least 120 s after the stop, halfway to the signal's time, and carries
// the unit and the new number.
TEST_F(IdentQueueTest, ARenumberedTrainSplitsItsThreadAtThePass) {
  struct Case {
    const char* what;
    uint32_t kind;
    int32_t signalAt;
    std::vector<std::pair<uint32_t, int32_t>> oldEnd, fresh;
  } cases[] = {
      {"a pass soon after", ha_THROUGH, kT + 60, {{ha_STOP, kT}, {ha_DISFORM, kT + 40}},
       {{ha_FORMED, kT + 80}, {ha_START, kT + 120}, {ha_MOVE, kT + 300}}},
      {"a pass long after", ha_THROUGH, kT + 400, {{ha_STOP, kT}, {ha_DISFORM, kT + 180}},
       {{ha_FORMED, kT + 220}, {ha_START, kT + 400}, {ha_MOVE, kT + 300}}},
      {"a start", ha_START, kT + 60, {{ha_START, kT}}, {{ha_FORMED, kT + 80}, {ha_START, kT + 120}, {ha_MOVE, kT + 300}}},
  };
  constexpr int32_t kUnit = 0x03000010;
  for (const Case& c : cases) {
    THemGlobal& g = HEM_global();
    g.vReal.Clear(true);
    g.vASOUP.Clear(true);
    Queue().clear();
    Clock(kT);
    HemEvent ev[3] = {Event(ha_MOVE, kT - 300, kBefore, kSt), Event(c.kind, kT, kSt, 1),
                      Event(ha_MOVE, kT + 300, kSt, kAfter)};
    ev[1].Waynum = 5;
    HemThread t = Thread(ev, 0, 2001);
    std::snprintf(t.ident.index, sizeof t.ident.index, "0001 002 0003");
    t.PeDBA = kUnit;
    const int32_t i = g.vReal.Add(t);
    g.vReal.LoadEvents(i, std::span<const HemEvent>(ev, 3), 3);
    const uint16_t oldId = g.vReal.At(i)->ThId;

    HemIdentifyBySignal(Signal(2002, "0001 002 0003", c.kind, c.signalAt), 0);
    Clock(c.signalAt + 601);
    HemIdentifyPending(-1);
    ASSERT_EQ(g.vReal.Count(), 2) << c.what;
    const HemThread& old = *g.vReal.FindById(oldId);
    const HemThread& fresh = *g.vReal.At(g.vReal.At(0)->ThId == oldId ? 1 : 0);
    EXPECT_EQ(old.PeDBA, 0) << c.what;
    EXPECT_EQ(qz::Value(old.ident.numberTrain), 2001) << c.what;
    EXPECT_EQ(fresh.PeDBA, kUnit) << c.what;
    EXPECT_EQ(qz::Value(fresh.ident.numberTrain), 2002) << c.what;
    ASSERT_GE(old.fact, 1 + int32_t(c.oldEnd.size())) << c.what;
    for (size_t k = 0; k < c.oldEnd.size(); ++k) {
      const HemEvent& e = old.ArrayBody[old.fact - int32_t(c.oldEnd.size()) + int32_t(k)];
      EXPECT_EQ(e.Cat, c.oldEnd[k].first) << c.what << " old " << k;
      EXPECT_EQ(e.Moment, c.oldEnd[k].second) << c.what << " old " << k;
    }
    ASSERT_EQ(fresh.fact, int32_t(c.fresh.size())) << c.what;
    for (size_t k = 0; k < c.fresh.size(); ++k) {
      EXPECT_EQ(fresh.ArrayBody[k].Cat, c.fresh[k].first) << c.what << " new " << k;
      EXPECT_EQ(fresh.ArrayBody[k].Moment, c.fresh[k].second) << c.what << " new " << k;
    }
    ASSERT_EQ(Queue().size(), 1u);
    EXPECT_EQ(Queue()[0].done, 1) << c.what;
  }
}

// The unit's own speed warning ends with the old part of a renumbering
// split: the warning bound to the old thread is entered again, cancelled
// (passenger speed -1), with the unit in its word at byte 15; the new
// thread takes the unit unwarned.
namespace renumber_warning {
int32_t g_asked = 0;
std::vector<std::pair<WarningRecord, uint8_t>> g_reentered;
int32_t UnitWarning(int32_t unit, int32_t number, int32_t thId, uint8_t kind, WarningRecord& out) {
  ++g_asked;
  if (unit != 0x03000010 || number != 2001 || kind != 1 || thId <= 0) return -1;
  std::memset(&out, 0, sizeof out);
  out.Id = 7;
  out.Type = 1;
  out.Vpas = 25;
  out.Way = thId;
  return 0;
}
bool Reenter(WarningRecord& r, uint8_t mode) {
  g_reentered.emplace_back(r, mode);
  return true;
}
}  // namespace renumber_warning

TEST_F(IdentQueueTest, ARenumberingSplitCancelsTheUnitWarningOfTheOldPart) {
  namespace rw = renumber_warning;
  const HemWarningStore was = HemWarningStoreInUse();
  HemWarningStore store;
  store.unitWarning = &rw::UnitWarning;
  store.reenter = &rw::Reenter;
  HemSetWarningStore(store);
  rw::g_asked = 0;
  rw::g_reentered.clear();
  constexpr int32_t kUnit = 0x03000010;
  THemGlobal& g = HEM_global();
  HemEvent ev[3] = {Event(ha_MOVE, kT - 300, kBefore, kSt), Event(ha_THROUGH, kT, kSt, 1),
                    Event(ha_MOVE, kT + 300, kSt, kAfter)};
  ev[1].Waynum = 5;
  HemThread t = Thread(ev, 0, 2001);
  std::snprintf(t.ident.index, sizeof t.ident.index, "0001 002 0003");
  t.PeDBA = kUnit;
  t.flags_data |= TF_WARNED;
  const int32_t i = g.vReal.Add(t);
  g.vReal.LoadEvents(i, std::span<const HemEvent>(ev, 3), 3);
  const uint16_t oldId = g.vReal.At(i)->ThId;
  HemIdentifyBySignal(Signal(2002, "0001 002 0003", ha_THROUGH, kT + 60), 0);
  Clock(kT + 661);
  HemIdentifyPending(-1);
  HemSetWarningStore(was);
  ASSERT_EQ(g.vReal.Count(), 2) << "the thread was split";
  EXPECT_EQ(g.vReal.FindById(oldId)->PeDBA, 0);
  ASSERT_EQ(rw::g_reentered.size(), 1u) << "the old part's warning is entered again once";
  const WarningRecord r = rw::g_reentered[0].first;
  EXPECT_EQ(rw::g_reentered[0].second, 3) << "as a change";
  EXPECT_EQ(qz::Value(r.Id), 7);
  EXPECT_EQ(qz::Value(r.Vpas), -1) << "cancelled";
  EXPECT_EQ(qz::Value(r.DistanceFrom), kUnit) << "the unit in the word at byte 15";
  EXPECT_EQ(qz::Value(r.Way), int32_t{oldId}) << "the warning of the old thread";
}

TEST(HemIdentOps, KindsThatAnOperationMayReport) {
  struct Case {
    uint32_t kind;
    int32_t op;
    bool compatible;
  } cases[] = {
      {ha_STOP, ha_STOP, true},     {ha_FORMED, ha_START, true},  {ha_START, ha_FORMED, false},
      {ha_STOP, ha_THROUGH, true},  {ha_START, ha_THROUGH, true}, {ha_THROUGH, ha_STOP, true},
      {ha_THROUGH, ha_START, true}, {ha_DISFORM, ha_STOP, false}, {ha_THROUGH, ha_FORMED, false},
  };
  for (const Case& c : cases) EXPECT_EQ(HemOpCompatible(c.kind, c.op), c.compatible) << c.kind << " " << c.op;
}

// A pass at a station of the axis towards another station waits, as
// [ожидание] says for that station, for a train that has left it on the
// span towards that station; the text of no wait (and the default) means no wait.
TEST_F(IdentQueueTest, APassAtAFictitiousStationLooksForTheTrainThatLeftIt) {
  LoadLanguage(25);
  const struct {
    const char* settings;
    size_t requests;
  } cases[] = {{"[ожидание]\r\n100=<пусто>\r\n", 1}, {"[настройка]\r\n", 1}, {"[ожидание]\r\n100=5\r\n", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    UseSettings(c.settings);
    Queue().clear();
    HEM_global().vASOUP.Clear(false);
    HemIdentSignal pass = Signal(2001, "A", ha_THROUGH, kT, 1, 5, kSt, 0);
    pass.toStation = kAfter;
    HemIdentifyBySignal(pass, 0);
    ASSERT_EQ(Queue().size(), c.requests);
  }
  const HemIdentRequest& wait = Queue()[0];
  EXPECT_EQ(wait.signal.operation, int32_t(ha_MOVE));
  EXPECT_EQ(wait.signal.station, 0);
  EXPECT_EQ(wait.signal.fromStation, kSt);
  EXPECT_EQ(wait.signal.toStation, kAfter);
  EXPECT_EQ(wait.signal.time, kT + 300);
  EXPECT_EQ(wait.start, kT + 900);
  EXPECT_EQ(wait.deadline, kT + 960);
  // The train that left kSt for kAfter just then takes the identification.
  HemEvent ev[2] = {Event(ha_MOVE, kT + 310, kSt, kAfter), Event(ha_THROUGH, kT + 400, kAfter)};
  THemGlobal& g = HEM_global();
  const int32_t i = g.vReal.Add(Thread(ev, 0));
  g.vReal.LoadEvents(i, std::span<const HemEvent>(ev, 2), 2);
  const uint16_t id = g.vReal.At(i)->ThId;
  Clock(kT + 900);
  HemIdentifyPending(-1);
  EXPECT_EQ(Queue()[0].candidate, id);
  EXPECT_EQ(Queue()[0].best, 10);
  Clock(kT + 1000);
  HemIdentifyPending(-1);
  EXPECT_EQ(Number(id), 2001);
}

TEST_F(IdentQueueTest, AnApproachOfTheStationItselfGivesNoNeighbour) {
  HemIdentSignal s = Signal(2001, "", ha_STOP, kT, 1, 5, kSt, kSt);
  s.toStation = kAfter;
  HemConvertSignalStations(s);
  EXPECT_EQ(s.fromStation, 0);
  EXPECT_EQ(s.toStation, kAfter);
  HemIdentifyBySignal(Signal(2001, "", ha_STOP, kT, 1, 5, kSt, kSt), 0);
  ASSERT_EQ(Queue().size(), 1u);
  EXPECT_EQ(Queue()[0].signal.fromStation, 0);
}

std::vector<std::string>& RemovedFiles() {
  static std::vector<std::string> removed;
  return removed;
}

// An expiring request takes its exchange file along only when the name is
// a plain name of the exchange's catalogue.
TEST_F(IdentQueueTest, AnExpiredRequestRemovesOnlyAPlainExchangeFile) {
  HemIntakeServices services = HemServices();
  services.removeExchangeFile = [](const std::string& name) { RemovedFiles().push_back(name); };
  SetHemIntakeServices(services);
  RemovedFiles().clear();
  for (const char* name : {"a1042.DNC", "../a1042.DNC", "/etc/passwd", "sub\\x.DNC", ".."}) {
    HemIdentSignal s = Signal(2001, "", ha_STOP, kT);
    std::snprintf(s.ident.file_1042, sizeof s.ident.file_1042, "%s", name);
    HemAddSignalRequest(s);
  }
  Clock(kT + 3601);
  HemIdentifyPending(-1);
  EXPECT_TRUE(Queue().empty());
  EXPECT_EQ(RemovedFiles(), std::vector<std::string>{"a1042.DNC"});
  EXPECT_NE(SeriousErr().find("\"../a1042.DNC\" не удалён"), std::string::npos) << SeriousErr();
}

// The identified thread's ASOUP threads of the same number and index are
// marked as bound; with the ASOUP time a stop and start reported as a pass
// become that pass at the signal's time.
TEST_F(IdentQueueTest, AnAppliedIdentificationBindsItsAsoupThreadsAndTakesTheAsoupTime) {
  THemGlobal& g = HEM_global();
  g.options |= kHemAsoupTime;
  HemEvent asoupEvents[1] = {Event(ha_THROUGH, kT, kSt, 1)};
  HemThread same = Thread(asoupEvents, 1, 2001);
  std::snprintf(same.ident.index, sizeof same.ident.index, "A");
  HemThread other = same;
  other.ident.numberTrain = 2002;
  const uint16_t bound = g.vASOUP.At(g.vASOUP.Add(same))->ThId;
  const uint16_t unbound = g.vASOUP.At(g.vASOUP.Add(other))->ThId;
  const uint16_t id = AddThread();
  HemIdentifyBySignal(Signal(2001, "A", ha_THROUGH, kT + 60), 0);
  Clock(kT + 900);
  HemIdentifyPending(-1);
  ASSERT_EQ(Number(id), 2001);
  EXPECT_TRUE(g.vASOUP.FindById(bound)->flags_data & TF_ASOUP_BINDED);
  EXPECT_FALSE(g.vASOUP.FindById(unbound)->flags_data & TF_ASOUP_BINDED);
  const HemThread* t = g.vReal.FindById(id);
  ASSERT_EQ(t->fact, 3);
  EXPECT_EQ(t->ArrayBody[1].Cat, ha_THROUGH);
  EXPECT_EQ(t->ArrayBody[1].Moment, kT + 60);
  EXPECT_EQ(t->ArrayBody[2].Cat, ha_MOVE);
}

}  // namespace
