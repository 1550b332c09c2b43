// Operations on whole threads of the executed graph: two threads combined
// (their junction, the route between them, the train data kept, the check
// of the automatic joining), a thread cut into two, and the delete command
// with its questions, on one workstation and beside a peer that governs
// some of the stations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"
#include "HemWindow/HemThreadDialogs.h"
#include "HemWindow/HemThreadOperations.h"
#include "Net/HemNetState.h"
#include "hem_support.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "wl/types.h"
#include "qzlib/Packed.h"

namespace {

constexpr int32_t A = 12340, B = 12350, C = 12360, D = 12370;
constexpr time_t H9 = 9 * 3600;
const Nx_ChanId_t kPeer{0x0100007F, 9002};

// The answers and the question count are static because the modal hook captures nothing and runs
// after the call that installed it has returned. They therefore outlive a test, so SetUp puts them
// back and TearDown takes both hooks away; a new static member needs the same reset.
class ThreadOperationsTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    // The train-number choice is a dialog of the language pack.
    LoadLanguage(25);
    // GovernOnly appends to OwnStations, so a peer and stations left by an earlier test would
    // change which events this one may edit.
    HemNetState::Instance().Clear();
    wl::testing::BoxLog().clear();
    wl::testing::BeepLog().clear();
    questions_ = 0;
    // With these defaults a test that calls Choose alone refuses the graph's questions, and one
    // that calls Answer alone cancels the number dialog.
    answer_ = wl::IDNO;
    choice_ = wl::IDCANCEL;
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    wl::testing::SetModalHook(nullptr);
    HemNetState::Instance().Clear();
  }
  // The train-number choice answered with its button `button`; questions
  // keep the answer of Answer.
  static void Choose(int button) {
    choice_ = button;
    InstallModalHook();
  }
  // Boxes and the graph's questions answered with `answer` (IDYES or IDOK
  // go on, anything else does not).
  static void Answer(int answer) {
    answer_ = answer;
    // The box hook carries its own copy of the answer, while the modal hook reads answer_ when a
    // dialog opens; both have to be set for boxes and questions to agree.
    wl::testing::SetMessageBoxHook([answer](const wl::testing::BoxRecord&) { return answer; });
    InstallModalHook();
  }
  static void InstallModalHook() {
    // Tells the dialogs apart by type: an editing question is counted and gets the stored yes or
    // no, another dialog gets choice_ and is not counted. Boxes therefore leaves out the
    // train-number choice.
    wl::testing::SetModalHook([](wl::TWindow& w) {
      if (!w.IsWindow()) return;
      if (dynamic_cast<TEditQuestionDialog*>(&w)) {
        ++questions_;
        // The question is answered with OK or Cancel, so IDYES is clicked as IDOK and IDNO as
        // IDCANCEL.
        const bool yes = answer_ == wl::IDYES || answer_ == wl::IDOK;
        EXPECT_TRUE(wl::testing::Click(w, yes ? wl::IDOK : wl::IDCANCEL));
        return;
      }
      EXPECT_TRUE(wl::testing::Click(w, choice_)) << choice_;
    });
  }
  static inline int answer_ = wl::IDNO;
  static inline int choice_ = wl::IDCANCEL;
  static inline size_t questions_ = 0;
  // A peer is linked and this workstation governs only `own`.
  static void GovernOnly(std::vector<int32_t> own) {
    // Adds to the governed stations without emptying the list, so a second call in one test would
    // widen the first and not replace it.
    HemNetState& st = HemNetState::Instance();
    st.SetPeer(kPeer, 0);
    for (int32_t code : own) st.OwnStations.push_back({code, 0x18});
  }
  // Park and way both default to 1, so two events at one station are at the same way unless a test
  // says otherwise; the junction rules turn on just that.
  static HemEvent At(uint32_t cat, time_t moment, int32_t esr, int32_t park = 1, int32_t way = 1) {
    HemEvent e = Event(cat, moment, esr, park);
    e.Waynum = way;
    return e;
  }
  // A run event uses the fields differently: the argument that is the park of a station event is
  // here the station run to, and Waynum is a distance. The route test reads them the same way,
  // with Park C and Waynum 150 for a point half-way along 300.
  static HemEvent Run(time_t moment, int32_t from, int32_t to) {
    HemEvent e = Event(ha_MOVE, moment, from, to);
    e.Waynum = 500;
    return e;
  }
  // Gives back the id of the stored thread, or 0 when the append fails. The defaults mean no train
  // (number 0) and no unit (-7), which keeps both out of tests about events alone.
  uint16_t AddThread(std::vector<HemEvent> events, int32_t number = 0, int32_t unit = -7, const char* index = "") {
    HemThread t = Thread(events.data(), int32_t(events.size()), number);
    t.PeDBA = unit;
    std::snprintf(t.ident.index, sizeof t.ident.index, "%s", index);
    const int32_t i = HEM_global().vReal.Append(t);
    // Positions shift when threads are removed, so callers get the id and look the position up
    // again.
    return i < 0 ? 0 : HEM_global().vReal.At(i)->ThId;
  }
  // Park, way and distance are left out: two steps are equal when kind, moment and station agree.
  // A test about ways has to look at the events themselves.
  struct Step {
    uint32_t cat;
    time_t moment;
    int32_t esr;
    friend bool operator==(const Step&, const Step&) = default;
  };
  // Takes the first `fact` events of the thread, the ones in use. An unknown id gives an empty
  // list, the same as a thread without events, so tests of removal look at IndexOf instead.
  static std::vector<Step> Steps(uint16_t id) {
    THemGlobal& g = HEM_global();
    std::vector<Step> out;
    const int32_t i = g.vReal.IndexOf(id);
    if (i < 0) return out;
    const HemThread* t = g.vReal.At(i);
    for (int32_t k = 0; k < t->fact; ++k) {
      const HemEvent& e = t->ArrayBody[k];
      out.push_back({e.Cat, e.Moment, e.ESR});
    }
    return out;
  }
  static std::vector<Step> Steps(const std::vector<HemEvent>& events) {
    std::vector<Step> out;
    for (const HemEvent& e : events) out.push_back({e.Cat, e.Moment, e.ESR});
    return out;
  }
  // The message boxes and the questions asked.
  static size_t Boxes() { return wl::testing::BoxLog().size() + questions_; }
};

TEST_F(ThreadOperationsTest, TheEndsThatMeetBecomeOneStayOrOnePass) {
  struct Case {
    const char* what;
    HemEvent last, first;
    // The run beside the junction stays in both lists, so {ha_MOVE} alone means that the meeting
    // event was taken out.
    std::vector<uint32_t> a, b;  // the kinds of both ends after the fix
  } const cases[] = {
      {"two passes at one way: a stop and a start", At(ha_THROUGH, H9, B), At(ha_THROUGH, H9 + 60, B),
       {ha_MOVE, ha_STOP}, {ha_START, ha_MOVE}},
      {"passes at two ways stay passes", At(ha_THROUGH, H9, B, 1, 1), At(ha_THROUGH, H9 + 60, B, 1, 2),
       {ha_MOVE, ha_THROUGH}, {ha_THROUGH, ha_MOVE}},
      {"an end before another station starts on", At(ha_DISFORM, H9, B), At(ha_FORMED, H9 + 600, C),
       {ha_MOVE, ha_START}, {ha_STOP, ha_MOVE}},
      {"a stop and a start at another way become passes", At(ha_STOP, H9, B, 1, 1), At(ha_START, H9 + 60, B, 1, 2),
       {ha_MOVE, ha_THROUGH}, {ha_THROUGH, ha_MOVE}},
      {"a stop and a start at one way stay", At(ha_STOP, H9, B), At(ha_START, H9 + 300, B), {ha_MOVE, ha_STOP},
       {ha_START, ha_MOVE}},
      {"an end and a formation at one way merge away", At(ha_DISFORM, H9, B), At(ha_FORMED, H9 + 60, B),
       {ha_MOVE}, {ha_MOVE}},
  };
  for (const Case& c : cases) {
    std::vector<HemEvent> a = {Run(H9 - 300, A, B), c.last};
    std::vector<HemEvent> b = {c.first, Run(c.first.Moment + 300, B, C)};
    // Changes both lists in place. Passes at 9:00 and 9:01 at B, way 1, become a stop and a start,
    // a stay of one minute; with the second pass at way 2 there is no stay at one way, and both
    // remain passes.
    HemCombineFixJunction(a, b);
    std::vector<uint32_t> ka, kb;
    for (const HemEvent& e : a) ka.push_back(e.Cat);
    for (const HemEvent& e : b) kb.push_back(e.Cat);
    EXPECT_EQ(ka, c.a) << c.what;
    EXPECT_EQ(kb, c.b) << c.what;
  }
}

TEST_F(ThreadOperationsTest, TwoThreadsMeetingAsPassesBecomeOneWithAStopAndAStart) {
  THemGlobal& g = HEM_global();
  const uint16_t a = AddThread({At(ha_FORMED, H9, A), Run(H9 + 300, A, B), At(ha_THROUGH, H9 + 600, B)});
  const uint16_t b = AddThread({At(ha_THROUGH, H9 + 900, B), Run(H9 + 1200, B, C), At(ha_STOP, H9 + 1500, C)});
  // The last argument makes the request automatic, so that nothing may be asked. HemCombineThreads
  // also writes its result into the request.
  HemCombineRequest r = HemCombineRequest::OfThreads(g, a, b, true);
  ASSERT_TRUE(HemCombineThreads(g, r, H9 + 1600));
  EXPECT_EQ(g.vReal.IndexOf(a), -1);
  EXPECT_EQ(g.vReal.IndexOf(b), -1);
  ASSERT_EQ(g.vReal.Count(), 1);
  // The joined thread is a new one, and r.first is where its id is found.
  const uint16_t n = r.first.ThId;
  // The normalisation folds the lone run events between the stations.
  const std::vector<Step> want = {
      {ha_FORMED, H9, A}, {ha_STOP, H9 + 600, B}, {ha_START, H9 + 900, B}, {ha_STOP, H9 + 1500, C}};
  // The passes at 9:10 and 9:15 at B, way 1, have become the stop and the start with their moments
  // unchanged.
  EXPECT_EQ(Steps(n), want);
  EXPECT_EQ(r.second.ThId, 0) << "no hidden copy without a route ending on a span";
  EXPECT_EQ(Boxes(), 0u) << "an automatic request shows nothing";
}

TEST_F(ThreadOperationsTest, AnAutomaticCombinationKeepsTheNumberTheRulesChoose) {
  struct Case {
    const char* what;
    int32_t first, second;
    const char *firstIndex, *secondIndex;
    bool combined;
    int32_t kept;
  } const cases[] = {
      {"the first's number when the second has none", 2001, 0, "0001-001-0002", "", true, 2001},
      {"both numbered (one train): the second's data", 2001, 2003, "0001-001-0002", "0001-001-0002", true, 2003},
      {"two trains: no dialog may ask, so no combination", 2001, 2003, "0001-001-0002", "0009-009-0009", false, 0},
  };
  for (const Case& c : cases) {
    THemGlobal& g = HEM_global();
    // Each round starts with an empty list, so a count of 2 after a refusal means this round's two
    // threads.
    g.vReal.Clear(true);
    // Equal index strings make two numbers one train: 2001 and 2003, both under 0001-001-0002,
    // join and keep 2003. With 0009-009-0009 on the second thread the automatic request is
    // refused.
    const uint16_t a = AddThread({At(ha_FORMED, H9, A), Run(H9 + 300, A, B), At(ha_STOP, H9 + 600, B)}, c.first, 11,
                                 c.firstIndex);
    const uint16_t b = AddThread({At(ha_START, H9 + 900, B), Run(H9 + 1200, B, C), At(ha_STOP, H9 + 1500, C)},
                                 c.second, 12, c.secondIndex);
    HemCombineRequest r = HemCombineRequest::OfThreads(g, a, b, true);
    EXPECT_EQ(HemCombineThreads(g, r, H9 + 1600), c.combined) << c.what;
    if (!c.combined) {
      EXPECT_EQ(g.vReal.Count(), 2) << c.what << ": both threads stay";
      continue;
    }
    const HemThread* n = g.vReal.FindById(r.first.ThId);
    ASSERT_NE(n, nullptr) << c.what;
    EXPECT_EQ(n->ident.numberTrain, c.kept) << c.what;
    // Number and unit are chosen apart: in the first case the number 2001 comes from the first
    // thread, yet the unit 12 from the second.
    EXPECT_EQ(n->PeDBA, 12) << c.what << ": the unit of the second thread";
  }
}

TEST_F(ThreadOperationsTest, ACombinationWithAThreadMadeFromMessagesKeepsTheTrackedUnit) {
  THemGlobal& g = HEM_global();
  const uint16_t tracked = AddThread({At(ha_FORMED, H9, A), At(ha_STOP, H9 + 600, B)}, 2, 11, "1234-001-0002");
  // By the rule of the test above the second thread's unit would win, but its 0 must not displace
  // the tracked 11.
  const uint16_t told = AddThread({At(ha_START, H9 + 900, B), At(ha_STOP, H9 + 1500, C)}, 2, 0, "1234-001-0002");
  HemCombineRequest r = HemCombineRequest::OfThreads(g, tracked, told, true);
  ASSERT_TRUE(HemCombineThreads(g, r, H9 + 1600));
  EXPECT_EQ(g.vReal.FindById(r.first.ThId)->PeDBA, 11);
}

TEST_F(ThreadOperationsTest, AManualCombinationOfTwoTrainsAsksWhichNumberStays) {
  struct Case {
    const char* what;
    int answer;
    bool combined;
    int32_t kept;
  } const cases[] = {
      {"101 keeps the first's", 101, true, 2001},
      {"102 keeps the second's", 102, true, 2003},
      {"cancel refuses", 103, false, 0},
  };
  for (const Case& c : cases) {
    THemGlobal& g = HEM_global();
    g.vReal.Clear(true);
    // Has to come before the combination, because the dialog opens and is answered inside
    // HemCombineThreads.
    Choose(c.answer);
    const uint16_t a = AddThread({At(ha_FORMED, H9, A), At(ha_STOP, H9 + 600, B)}, 2001, 11, "0001-001-0002");
    const uint16_t b = AddThread({At(ha_START, H9 + 900, B), At(ha_STOP, H9 + 1500, C)}, 2003, 12, "0009-009-0009");
    // Not automatic, so the differing indexes lead to the dialog where the automatic request above
    // is refused.
    HemCombineRequest r = HemCombineRequest::OfThreads(g, a, b, false);
    EXPECT_EQ(HemCombineThreads(g, r, H9 + 1600), c.combined) << c.what;
    if (c.combined) EXPECT_EQ(g.vReal.FindById(r.first.ThId)->ident.numberTrain, c.kept) << c.what;
    else EXPECT_EQ(g.vReal.Count(), 2) << c.what;
  }
}

TEST_F(ThreadOperationsTest, ThePassesOfTheRouteShareTheIntervalByDistance) {
  const HemEvent l = At(ha_THROUGH, H9, A), f = At(ha_THROUGH, H9 + 1000, D);
  // The route is 299 + 300 + 400 = 999 long and is run in 1000 s. B, at 299, falls about 299.3 s
  // after A, and C, at 599, about 599.6 s; the expected moments are the next whole seconds, 300
  // and 600. The two end events themselves are not put into the result.
  const std::vector<HemRouteSegment> steps = {{A, B, 299}, {B, C, 300}, {C, D, 400}};
  std::vector<HemEvent> out;
  EXPECT_EQ(HemRouteEvents(l, f, steps, out), 0);
  EXPECT_EQ(Steps(out), (std::vector<Step>{{ha_THROUGH, H9 + 300, B}, {ha_THROUGH, H9 + 600, C}}));

  // Beside a peer governing C and D: the route ends half-way to C.
  GovernOnly({A, B});
  // The list from the first call is passed in again, and the size of 2 below holds because its
  // content is replaced, not added to.
  EXPECT_EQ(HemRouteEvents(l, f, steps, out), 0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].Cat, uint32_t(ha_THROUGH));
  EXPECT_EQ(out[1].Cat, uint32_t(ha_MOVE));
  // The last event is a run from B towards C, ended at half of its 300. That point is 299 + 150 =
  // 449 along the route, about 449.4 s of the 1000, so its moment is 450 s after the start.
  EXPECT_EQ(out[1].ESR, B);
  EXPECT_EQ(qz::Value(out[1].Park), C);
  EXPECT_EQ(out[1].Waynum, 150);
  EXPECT_EQ(out[1].Moment, H9 + 450);
}

TEST_F(ThreadOperationsTest, RefusedCombinationsChangeNothingAndTellWhy) {
  THemGlobal& g = HEM_global();
  const uint16_t a = AddThread({At(ha_FORMED, H9, A), At(ha_STOP, H9 + 600, B)});
  const uint16_t empty = AddThread({});
  // The cases share both threads, since a refusal must leave them as they were.
  struct Case {
    const char* what;
    uint16_t first, second;
    bool automatic;
    size_t boxes;
  } const cases[] = {
      {"a missing thread", a, 999, false, 0},
      {"a thread without events, automatic", empty, a, true, 0},
      {"a thread without events, asked", empty, a, false, 1},
  };
  for (const Case& c : cases) {
    wl::testing::BoxLog().clear();
    questions_ = 0;
    // Agreeing to everything shows that the refusal comes from the operation and not from the
    // answer.
    Answer(wl::IDOK);
    HemCombineRequest r = HemCombineRequest::OfThreads(g, c.first, c.second, c.automatic);
    // A thread that is not there is refused without a word even when the request is not automatic;
    // an empty one is explained with a box, unless the request is automatic.
    EXPECT_FALSE(HemCombineThreads(g, r, H9 + 900)) << c.what;
    EXPECT_EQ(g.vReal.Count(), 2) << c.what;
    EXPECT_EQ(Boxes(), c.boxes) << c.what;
  }
}

TEST_F(ThreadOperationsTest, TheJoiningCheckRefusesASecondThreadThatPassesAPlaceTheFirstLeft) {
  THemGlobal& g = HEM_global();
  // The first runs A, B, C; the second comes back through B.
  const uint16_t first = AddThread({At(ha_FORMED, H9, A), Run(H9 + 300, A, B), At(ha_THROUGH, H9 + 600, B),
                                    Run(H9 + 900, B, C), At(ha_STOP, H9 + 1200, C)},
                                   0, 11);
  // The second thread is tried after the first, from 9:25, and before it, from 8:00. In both
  // orders it touches B and C, which the first also runs through, so moving it in time does not
  // make the pair fit.
  for (time_t start : {H9 + 1500, H9 - 3600}) {
    // The first round finds one thread and passes id 0; the second takes away the thread that the
    // first round appended at position 1, so `first` is checked against a single candidate.
    g.vReal.RemoveById(g.vReal.Count() > 1 ? g.vReal.At(1)->ThId : 0);
    const uint16_t second =
        AddThread({At(ha_START, start, C), Run(start + 300, C, B), At(ha_STOP, start + 600, B)}, 0, 12);
    HemCombineRequest r = HemCombineRequest::OfThreads(g, first, second, true);
    EXPECT_FALSE(HemCombineCheck(g, r)) << start;
    // The status is tested as a set of bits, so other bits may be set too; the conflict has to be
    // marked on both sides.
    EXPECT_TRUE(r.first.status & kCombineConflict) << start;
    EXPECT_TRUE(r.second.status & kCombineConflict) << start;
  }
}

TEST_F(ThreadOperationsTest, TheJoiningCheckOrdersTheThreadsAndFindsTheirEnds) {
  THemGlobal& g = HEM_global();
  const uint16_t later =
      AddThread({At(ha_START, H9 + 1500, C), Run(H9 + 1800, C, D), At(ha_STOP, H9 + 2100, D)}, 0, 11);
  const uint16_t earlier = AddThread({At(ha_FORMED, H9, A), Run(H9 + 300, A, B), At(ha_STOP, H9 + 600, B)}, 0, 12);
  // The later thread goes in first, and the check swaps the two by time: one ends at 9:10, the
  // other starts at 9:25. It joins nothing, so both ids are still valid afterwards.
  HemCombineRequest r = HemCombineRequest::OfThreads(g, later, earlier, true);
  EXPECT_TRUE(HemCombineCheck(g, r));
  EXPECT_EQ(r.first.ThId, earlier);
  // Junctions are event indexes: 2 is the last of the earlier thread's three events, 0 the first
  // of the later one's. That one ends at B and the other starts at C is no obstacle to the check.
  EXPECT_EQ(r.first.junction, 2);
  EXPECT_EQ(r.second.ThId, later);
  EXPECT_EQ(r.second.junction, 0);
}

TEST_F(ThreadOperationsTest, AFormationTooCloseToTheNextEventIsTrimmed) {
  struct Case {
    time_t gap;
    size_t events;
  } const cases[] = {{5, 2}, {15, 3}};
  for (const Case& c : cases) {
    THemGlobal& g = HEM_global();
    g.vReal.Clear(true);
    // Both ends can be trimmed. With a gap of 5 s the formation goes and so does the end 5 s after
    // the run, which leaves 2 of 4 events; with 15 s the formation stays, which leaves 3.
    const uint16_t id =
        AddThread({At(ha_FORMED, H9 - c.gap, A), At(ha_START, H9, A), Run(H9 + 300, A, B), At(ha_DISFORM, H9 + 305, B)});
    HemTrimEnds(*g.vReal.FindById(id));
    const std::vector<Step> steps = Steps(id);
    EXPECT_EQ(steps.size(), c.events) << c.gap;
    // The 10 just tells the two rows of the table apart; gaps of 5 and 15 s do not pin down the
    // exact limit.
    EXPECT_EQ(steps.front().cat, c.gap < 10 ? uint32_t(ha_START) : uint32_t(ha_FORMED)) << c.gap;
    EXPECT_EQ(steps.back().cat, uint32_t(ha_MOVE)) << "the end 5 s after the run goes";
  }
}

TEST_F(ThreadOperationsTest, ACutGivesTheNumberToThePartChosen) {
  struct Case {
    const char* what;
    int answer;
    int32_t firstNumber, secondNumber;
  } const cases[] = {
      {"920: the number to the first part", 920, 2001, 0},
      {"921: the number and the unit to the second", 921, 0, 2001},
  };
  for (const Case& c : cases) {
    THemGlobal& g = HEM_global();
    g.vReal.Clear(true);
    Choose(c.answer);
    const uint16_t id = AddThread({At(ha_FORMED, H9, A), Run(H9 + 300, A, B), At(ha_THROUGH, H9 + 600, B),
                                   Run(H9 + 900, B, C), At(ha_STOP, H9 + 1200, C)},
                                  2001, 11);
    // Indexes 1 and 3 are the last event of the first part and the first event of the second. What
    // lies between them, here the pass at B with index 2, belongs to neither part and is dropped.
    ASSERT_TRUE(HemCutThread(g, id, 1, 3, H9 + 1300)) << c.what;
    EXPECT_EQ(g.vReal.IndexOf(id), -1) << c.what;
    ASSERT_EQ(g.vReal.Count(), 2) << c.what;
    // The parts are new threads and stand in the list in running order, so positions 0 and 1 find
    // them.
    const HemThread* f1 = g.vReal.At(0);
    const HemThread* f2 = g.vReal.At(1);
    EXPECT_EQ(Steps(f1->ThId), (std::vector<Step>{{ha_FORMED, H9, A}, {ha_MOVE, H9 + 300, A}})) << c.what;
    EXPECT_EQ(Steps(f2->ThId), (std::vector<Step>{{ha_MOVE, H9 + 900, B}, {ha_STOP, H9 + 1200, C}})) << c.what;
    EXPECT_EQ(f1->ident.numberTrain, c.firstNumber) << c.what;
    EXPECT_EQ(f2->ident.numberTrain, c.secondNumber) << c.what;
    // The unit is in the second part after either button; what the choice moves is the train
    // number.
    EXPECT_EQ(f2->PeDBA, 11) << c.what << ": the unit runs on in the second part";
  }
}

TEST_F(ThreadOperationsTest, ACutKeepsAStopAndItsStartTogether) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddThread({At(ha_FORMED, H9, A), Run(H9 + 300, A, B), At(ha_STOP, H9 + 600, B),
                                 At(ha_START, H9 + 600, B), Run(H9 + 900, B, C), Run(H9 + 1000, B, C),
                                 At(ha_STOP, H9 + 1200, C)});
  // Index 2 is the stop at B and index 3 the start at the same moment. Taken literally, the first
  // part would end with the stop; it is extended to take in the start. The thread has no number,
  // so no answer is prepared for the number dialog.
  ASSERT_TRUE(HemCutThread(g, id, 2, 5, H9 + 1300));
  ASSERT_EQ(g.vReal.Count(), 2);
  const std::vector<Step> first = Steps(g.vReal.At(0)->ThId);
  // Guards the subtraction below, as size() is unsigned and would wrap round.
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(first[first.size() - 2], (Step{ha_STOP, H9 + 600, B}));
  EXPECT_EQ(first.back(), (Step{ha_START, H9 + 600, B}));
}

TEST_F(ThreadOperationsTest, CutsOfMissingThreadsOrIndexesChangeNothing) {
  THemGlobal& g = HEM_global();
  const uint16_t id = AddThread({At(ha_FORMED, H9, A), Run(H9 + 300, A, B), At(ha_STOP, H9 + 600, B)});
  // Good indexes lie in 0 to 2, the first below the second. The table breaks this one way at a
  // time: an unknown thread, equal indexes, one below 0 and one past the last event.
  struct Case {
    uint16_t thread;
    int32_t i1, i2;
  } const cases[] = {{999, 0, 1}, {id, 0, 0}, {id, 2, 2}, {id, -1, 1}, {id, 0, 3}};
  for (const Case& c : cases) {
    EXPECT_FALSE(HemCutThread(g, c.thread, c.i1, c.i2, H9 + 700)) << c.thread << " " << c.i1 << " " << c.i2;
    EXPECT_EQ(g.vReal.Count(), 1);
    EXPECT_EQ(Steps(id).size(), 3u);
  }
}

TEST_F(ThreadOperationsTest, DeletingAThreadAsksOnceAndRemovesIt) {
  THemGlobal& g = HEM_global();
  // The order matters: the refused round has to leave the thread in place for the round that
  // deletes it.
  struct Case {
    int answer;
    bool removed;
  } const cases[] = {{wl::IDNO, false}, {wl::IDYES, true}};
  const uint16_t id = AddThread({At(ha_FORMED, H9, A), Run(H9 + 300, A, B), At(ha_STOP, H9 + 600, B)});
  for (const Case& c : cases) {
    wl::testing::BoxLog().clear();
    questions_ = 0;
    Answer(c.answer);
    // The command takes its thread from the mark and not from an argument, so the mark is set in
    // each round.
    g.markedThreadId = id;
    EXPECT_EQ(HemDeleteThread(g, H9 + 700), c.removed);
    EXPECT_EQ(Boxes(), 1u);
    EXPECT_EQ(g.vReal.IndexOf(id) < 0, c.removed);
  }
  g.markedThreadId = 0;
  EXPECT_FALSE(HemDeleteThread(g, H9 + 700));
  // SetUp emptied the beep log, so a count of 1 also shows that the two rounds above did not beep.
  EXPECT_EQ(wl::testing::BeepLog().size(), 1u) << "no marked thread: a beep";
}

TEST_F(ThreadOperationsTest, DeletingAThreadPartlyAtAPeersPlacesRemovesOnlyTheEditablePart) {
  THemGlobal& g = HEM_global();
  GovernOnly({A, B});
  // Events 0 to 2 are at A and B, which are governed here; 3 and 4 are at C and D, which are not.
  const uint16_t id = AddThread({At(ha_FORMED, H9, A), Run(H9 + 300, A, B), At(ha_THROUGH, H9 + 600, B),
                                 Run(H9 + 900, C, D), At(ha_STOP, H9 + 1200, D)});
  Answer(wl::IDYES);
  g.markedThreadId = id;
  ASSERT_TRUE(HemDeleteThread(g, H9 + 1300));
  EXPECT_EQ(Boxes(), 2u) << "the delete question, then the one of the editable part";
  // What the peer governs lives on under a new id; the old id is gone, as after a full deletion.
  EXPECT_EQ(g.vReal.IndexOf(id), -1);
  ASSERT_EQ(g.vReal.Count(), 1);
  EXPECT_EQ(Steps(g.vReal.At(0)->ThId), (std::vector<Step>{{ha_MOVE, H9 + 900, C}, {ha_STOP, H9 + 1200, D}}));

  // A thread wholly at the peer's places: the message, nothing asked.
  wl::testing::BoxLog().clear();
  questions_ = 0;
  g.markedThreadId = g.vReal.At(0)->ThId;
  EXPECT_FALSE(HemDeleteThread(g, H9 + 1300));
  EXPECT_EQ(Boxes(), 1u);
  EXPECT_EQ(g.vReal.Count(), 1);
}

// A tail joined across workstations gives the head its train and unit:
// a numbered tail's data win; a numberless tail takes the head's number
// and adds its flags; a head without a unit takes the tail's.
TEST_F(ThreadOperationsTest, AJoinedTailGivesTheHeadItsTrainAndUnit) {
  THemGlobal& g = HEM_global();
  struct Case {
    const char* what;
    int32_t headNumber, tailNumber;
    int32_t expectNumber;
  } const cases[] = {
      {"a numbered tail", 3001, 2001, 2001},
      {"a numberless tail", 3001, 0, 3001},
  };
  for (const Case& c : cases) {
    g.vReal.Clear(false);
    const uint16_t head = AddThread({At(ha_THROUGH, H9, A), Run(H9 + 300, A, B)}, c.headNumber, -7);
    const uint16_t tail = AddThread({Run(H9 + 400, A, B), At(ha_THROUGH, H9 + 700, B)}, c.tailNumber, 5);
    // The flag is set on the tail alone, so finding it on the head shows that flags were added.
    // That happens for the tail without a number; the tail numbered 2001 brings its data but not
    // this flag.
    g.vReal.FindById(tail)->flags_data |= TF_GLUED;
    // Unlike HemCombineThreads, this keeps the head under its own id and leaves the tail in the
    // list.
    HemCombineUnits(g, head, tail);
    const HemThread* h = g.vReal.FindById(head);
    ASSERT_NE(h, nullptr) << c.what;
    EXPECT_EQ(h->ident.numberTrain, c.expectNumber) << c.what;
    EXPECT_EQ(h->PeDBA, 5) << c.what << ": the head had no unit";
    EXPECT_EQ((h->flags_data & TF_GLUED) != 0, c.tailNumber == 0) << c.what;
    EXPECT_NE(g.vReal.FindById(tail), nullptr) << c.what << ": the tail's events are the caller's";
  }
  const uint16_t head = AddThread({At(ha_THROUGH, H9, A)}, 1);
  HemCombineUnits(g, head, 999);
  EXPECT_EQ(g.vReal.FindById(head)->ident.numberTrain, 1) << "a missing tail changes nothing";
}

TEST_F(ThreadOperationsTest, TheEditStatusOfAnEventFollowsThePlacesGovernedHere) {
  THemGlobal& g = HEM_global();
  // An event with station 0 has no place, so the limits on stations do not touch it and it stays
  // editable.
  HemEvent info = Event(ha_WARN_INFO, 5, 0);
  // The run goes from B to C, and its status of 0 shows that the station it leaves decides, not
  // the one it heads for.
  const uint16_t id = AddThread({At(ha_FORMED, H9, A), Run(H9 + 300, B, C), info, At(ha_STOP, H9 + 600, C)});
  GovernOnly({A, B});
  // An index just outside the four events, 4 or -1, gets the same status as an unknown thread.
  struct Case {
    uint16_t thread;
    int32_t index, status;
  } const cases[] = {{id, 0, 0}, {id, 1, 0}, {id, 2, 0}, {id, 3, kCombineNotEditable}, {id, 4, kCombineMissing},
                     {id, -1, kCombineMissing}, {999, 0, kCombineMissing}};
  for (const Case& c : cases) EXPECT_EQ(HemEventEditStatus(g, c.thread, c.index), c.status) << c.index;
}

}  // namespace

namespace {

// The ASOUP threads of a train joined into its real thread: which are
// taken, the order and the hour within which the compared events must lie.
class AsoupJoinTest : public ThreadOperationsTest {
 protected:
  // An ASOUP thread of train 2 starting at B at `t`, running on to C.
  uint16_t AsoupStart(time_t t, int32_t number = 2, const char* index = "1234-001-0002") {
    HemEvent ev[2] = {At(ha_START, t, B), Run(t + 1200, B, C)};
    HemThread a = Thread(ev, 2, number);
    a.PeDBA = 0;
    a.flags_data = TF_ASOUP;
    std::snprintf(a.ident.index, sizeof a.ident.index, "%s", index);
    return HEM_global().vASOUP.At(HEM_global().vASOUP.Add(a))->ThId;
  }
  // The real thread of train 2 on the span from B to C (none of its
  // events at B), its first event at `t`.
  uint16_t Real(time_t t) { return AddThread({Run(t, B, C), At(ha_STOP, t + 600, C)}, 2, 11, "1234-001-0002"); }
};

TEST_F(AsoupJoinTest, AStartWithinAnHourIsJoinedAheadOfTheRealThread) {
  // The hour is inclusive: a message at 9:00 joins a thread whose first event is at 10:00:00, but
  // not one whose first event is at 10:00:01.
  struct Case {
    time_t gap;
    bool joined;
  } const cases[] = {{3600, true}, {3601, false}};
  for (const Case& c : cases) {
    THemGlobal& g = HEM_global();
    g.vReal.Clear(false);
    g.vASOUP.Clear(false);
    Answer(wl::IDOK);
    AsoupStart(H9);
    // A second message of the train, within the hour: visited only while
    // the walk goes on.
    AsoupStart(H9 + c.gap - 1800);
    const uint16_t r = Real(H9 + c.gap);
    // The result is true for the rejected message too, so it does not tell whether something was
    // joined.
    ASSERT_TRUE(HemJoinAsoupIntoReal(g, r, nullptr, H9 + 7200)) << c.gap;
    EXPECT_EQ(Boxes(), 0u) << c.gap << ": one train, nothing to ask";
    ASSERT_EQ(g.vReal.Count(), 1) << c.gap << ": a rejected copy goes again";
    const std::vector<Step> steps = Steps(g.vReal.At(0)->ThId);
    // Joining makes a new thread, so the real thread's id disappears in the joined case and lives
    // on in the other.
    EXPECT_EQ(g.vReal.IndexOf(r) < 0, c.joined) << c.gap;
    // 3601 s: the walk follows the rejected new thread, which is gone, and
    // ends before the second message; 3600 s: the first join ends it.
    EXPECT_EQ(steps.front().moment, c.joined ? H9 : H9 + c.gap) << c.gap;
    if (c.joined) {
      EXPECT_EQ(steps.front(), (Step{ha_START, H9, B})) << "the message's start comes first";
      EXPECT_EQ(steps.back(), (Step{ha_STOP, H9 + c.gap + 600, C}));
    }
  }
}

TEST_F(AsoupJoinTest, OtherTrainsAndUnmatchedStartRecordsJoinNothing) {
  THemGlobal& g = HEM_global();
  // The real thread is train 2 with index 1234-001-0002. The first two rows change one of these
  // each, so both have to agree for a match.
  struct Case {
    const char* what;
    int32_t number;
    const char* index;
    bool withStart;
  } const cases[] = {
      {"another number", 4, "1234-001-0002", false},
      {"another index", 2, "1234-001-0004", false},
      {"a start record matching no first station event", 2, "1234-001-0002", true},
  };
  for (const Case& c : cases) {
    g.vReal.Clear(false);
    g.vASOUP.Clear(false);
    const uint16_t a = AsoupStart(H9, c.number, c.index);
    // Ten minutes after the message and so well within the hour, which rules out time as the
    // reason for not joining.
    const uint16_t r = Real(H9 + 600);
    // Same kind and station as the message's start but 60 s later, so it matches nothing. Number
    // and index agree in the row that uses it, which leaves the record as the reason not to join.
    HemAsoupJoinStart start{a, At(ha_START, H9 + 60, B).ToRecord()};
    ASSERT_TRUE(HemJoinAsoupIntoReal(g, r, c.withStart ? &start : nullptr, H9 + 7200)) << c.what;
    EXPECT_EQ(g.vReal.Count(), 1) << c.what;
    EXPECT_EQ(Steps(r).size(), 2u) << c.what;
  }
  EXPECT_FALSE(HemJoinAsoupIntoReal(g, 999, nullptr, H9)) << "no real thread";
}

}  // namespace
