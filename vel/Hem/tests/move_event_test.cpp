// The dispatcher's correction of an executed thread's event.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "hem_support.h"

namespace {

// A whole minute (it divides by 60), so the offsets used below count from a minute boundary; the
// different results for 20 s and 40 s depend on that.
constexpr time_t kT = 1725256800;
constexpr int32_t kA = 12340, kB = 12350, kC = 12360;

class HemMoveEventTest : public HemGameTest {
 protected:
  // A unit's thread over `events` in vReal, with no spare slot and one
  // predicted event when `predicted` is given; its id.
  uint16_t Add(std::vector<HemEvent> events, const HemEvent* predicted = nullptr) {
    HemThread shell;
    shell.PeDBA = 5;
    shell.ident.numberTrain = 2001;
    Vect_thread& v = HEM_global().vReal;
    const int32_t i = v.AddRaw(shell, false);
    // Counted before the forecast is appended, so that LoadEvents gets the number of executed
    // events and the forecast lies just behind them.
    const int32_t fact = int32_t(events.size());
    if (predicted) events.push_back(*predicted);
    v.LoadEvents(i, std::span<const HemEvent>(events), fact);
    // The id is returned and not the index, because HemMoveEvent and the helpers below address a
    // thread by its id.
    return v.At(i)->ThId;
  }
  static HemEvent Span(uint32_t cat, time_t moment, int32_t esr, int32_t other, int32_t way = 500) {
    HemEvent e = Event(cat, moment, esr, other);
    e.Waynum = way;
    return e;
  }
  static HemEvent At(uint32_t cat, time_t moment, int32_t esr) {
    HemEvent e = Event(cat, moment, esr, 1);
    e.Waynum = 2;
    return e;
  }
  // The kinds and moments (from kT) of the thread's used events.
  static std::string Shape(uint16_t id) {
    // Gives one comparable line, such as "ha_STOP@0 ha_START@120", so a single comparison covers
    // the number, order, kinds and times of the events.
    Vect_thread& v = HEM_global().vReal;
    const std::span<HemEvent> events = v.Events(v.IndexOf(id));
    std::string s;
    for (const HemEvent& e : events)
      s += (s.empty() ? "" : " ") + HemKindName(e.Cat) + "@" + std::to_string(e.Moment - kT);
    return s;
  }
  // The index found goes straight into At and the result is dereferenced, so the id must belong to
  // a thread still in vReal.
  static HemThread& Thread(uint16_t id) { return *HEM_global().vReal.At(HEM_global().vReal.IndexOf(id)); }
};

TEST_F(HemMoveEventTest, AStationEventMovedInTimeIsSplitJoinedOrReplaced) {
  struct Case {
    const char* what;
    std::vector<HemEvent> events;
    int32_t index;
    uint32_t cat;  // the edit's kind
    time_t moved;  // the edit's moment from kT
    int mode;
    const char* shape;
  };
  const std::vector<HemEvent> pass = {Span(ha_MOVE, kT - 300, kB, kA), At(ha_THROUGH, kT, kA),
                                      Span(ha_MOVE, kT + 300, kA, kC)};
  const std::vector<HemEvent> stay = {Span(ha_MOVE, kT - 300, kB, kA), At(ha_STOP, kT, kA),
                                      At(ha_START, kT + 120, kA), Span(ha_MOVE, kT + 300, kA, kC)};
  // Splitting a pass keeps the old moment as one end and takes the edit as the other: +120 gives a
  // stop at 0 and a start at 120, -120 a stop at -120 and a start at 0. The two ends stay a minute
  // apart, so an edit of 40 s puts the start at 60. A stop or start that reaches or passes its
  // partner collapses the pair into one pass at the edit's moment, as the start moved to -10
  // shows.
  const Case cases[] = {
      {"a pass moved two minutes later: the edit is the start", pass, 1, ha_THROUGH, 120, kHemMoveInteractive,
       "ha_MOVE@-300 ha_STOP@0 ha_START@120 ha_MOVE@300"},
      {"a pass moved two minutes earlier: the edit is the stop", pass, 1, ha_THROUGH, -120, kHemMoveInteractive,
       "ha_MOVE@-300 ha_STOP@-120 ha_START@0 ha_MOVE@300"},
      {"a pass moved 40 s into the next minute: a minute apart", pass, 1, ha_THROUGH, 40, kHemMoveInteractive,
       "ha_MOVE@-300 ha_STOP@0 ha_START@60 ha_MOVE@300"},
      {"a pass moved 20 s within its minute: only its moment", pass, 1, ha_THROUGH, 20, kHemMoveInteractive,
       "ha_MOVE@-300 ha_THROUGH@20 ha_MOVE@300"},
      {"without the window's edit a pass is only replaced", pass, 1, ha_THROUGH, 120, 0,
       "ha_MOVE@-300 ha_THROUGH@120 ha_MOVE@300"},
      {"a stop moved onto its start: one pass", stay, 1, ha_STOP, 120, kHemMoveInteractive,
       "ha_MOVE@-300 ha_THROUGH@120 ha_MOVE@300"},
      {"a start moved onto its stop: one pass", stay, 2, ha_START, -10, kHemMoveInteractive,
       "ha_MOVE@-300 ha_THROUGH@-10 ha_MOVE@300"},
      {"a stop moved but not onto its start keeps its kind", stay, 1, ha_THROUGH, 60, kHemMoveInteractive,
       "ha_MOVE@-300 ha_STOP@60 ha_START@120 ha_MOVE@300"},
      {"a formation alone at the start: formed and started", {At(ha_FORMED, kT, kA), Span(ha_MOVE, kT + 600, kA, kC)},
       0, ha_FORMED, 180, kHemMoveInteractive, "ha_FORMED@0 ha_START@180 ha_MOVE@600"},
      {"a last stop moved later: stopped and disbanded", {Span(ha_MOVE, kT - 300, kB, kA), At(ha_STOP, kT, kA)}, 1,
       ha_STOP, 300, kHemMoveInteractive, "ha_MOVE@-300 ha_STOP@0 ha_DISFORM@300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Threads of earlier cases stay in vReal; looking up by id keeps them out of this case's
    // result.
    const uint16_t id = Add(c.events);
    HemEvent e = At(c.cat, kT + c.moved, kA);
    ASSERT_TRUE(HemMoveEvent(HEM_global(), id, c.index, e, c.mode, kT + 3600));
    EXPECT_EQ(Shape(id), c.shape);
    // Taken after the move, because a split or a join changes the number of events.
    const std::span<HemEvent> events = HEM_global().vReal.Events(HEM_global().vReal.IndexOf(id));
    bool manual = false;
    // The edited event may end up at another index or under another kind, so the mark is looked
    // for on the whole thread.
    for (const HemEvent& x : events) manual |= (x.Ops & TE_MANUAL) != 0;
    EXPECT_TRUE(manual);
  }
}

TEST_F(HemMoveEventTest, ARunOnASpanMovedInTimeBecomesASpanStop) {
  for (const time_t moved : {-300, 300}) {
    SCOPED_TRACE(moved);
    const uint16_t id = Add({At(ha_START, kT - 600, kA), Span(ha_MOVE, kT, kA, kB), At(ha_STOP, kT + 900, kB)});
    ASSERT_TRUE(HemMoveEvent(HEM_global(), id, 1, Span(ha_MOVE, kT + moved, kA, kB), kHemMoveInteractive, kT + 3600));
    // The stop lies between the old moment and the edited one, whichever comes first: -300 gives
    // -300 to 0, +300 gives 0 to 300.
    const time_t from = moved < 0 ? moved : 0, to = moved < 0 ? 0 : moved;
    EXPECT_EQ(Shape(id), "ha_START@-600 ha_SPANSTOP@" + std::to_string(from) + " ha_SPANSTOP_END@" +
                             std::to_string(to) + " ha_SPANSTOP_INFO@" + std::to_string(to) + " ha_STOP@900");
    // The one run became three events, and the first of them, at the edited index, carries the
    // manual mark.
    EXPECT_TRUE(Thread(id).ArrayBody[1].Ops & TE_MANUAL);
  }
}

TEST_F(HemMoveEventTest, TheForecastAfterAnEditedEndMovesWithItAndBadIndexesChangeNothing) {
  const HemEvent forecast = At(ha_STOP, kT + 900, kC);
  const uint16_t id = Add({Span(ha_MOVE, kT - 300, kB, kA), At(ha_START, kT, kA), Span(ha_MOVE, kT + 300, kA, kC)},
                          &forecast);
  // Index 2 is the last executed event. It goes from 300 to 360, and the forecast follows by the
  // same 60 s, from 900 to 960.
  ASSERT_TRUE(HemMoveEvent(HEM_global(), id, 2, Span(ha_MOVE, kT + 360, kA, kC), 0, kT + 3600));
  EXPECT_EQ(Shape(id), "ha_MOVE@-300 ha_START@0 ha_MOVE@360 ha_STOP@960");
  EXPECT_EQ(Thread(id).predict, 1);

  // An edit inside the run leaves the forecast where it is.
  ASSERT_TRUE(HemMoveEvent(HEM_global(), id, 0, Span(ha_MOVE, kT - 240, kB, kA), 0, kT + 3600));
  EXPECT_EQ(Shape(id), "ha_MOVE@-240 ha_START@0 ha_MOVE@360 ha_STOP@960");

  // The thread holds four events, so 4 is the first index past the end.
  for (const int32_t index : {-1, 4, 1000}) EXPECT_FALSE(HemMoveEvent(HEM_global(), id, index, forecast, 1, kT));
  EXPECT_FALSE(HemMoveEvent(HEM_global(), 0, 0, forecast, 1, kT));
  EXPECT_FALSE(HemMoveEvent(HEM_global(), uint16_t(id + 7), 0, forecast, 1, kT));
  // The same shape as before the refused calls: a refusal must leave no partial edit behind.
  EXPECT_EQ(Shape(id), "ha_MOVE@-240 ha_START@0 ha_MOVE@360 ha_STOP@960");
}

}  // namespace
