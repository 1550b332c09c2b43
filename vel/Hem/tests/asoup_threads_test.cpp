// ASOUP threads: the short thread a station signal becomes, a repeated
// message, the executed thread made from ASOUP threads, the binding to a
// tracked train's thread and the cancellation that hands a binding on.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "Hem/HemAsoupThreads.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIdentQueue.h"
#include "Hem/VectThread.h"
#include "hem_support.h"

namespace {

// The message's station lies between the two neighbours. kT is 09:00 in seconds, so the times
// expected around it stay within one day.
constexpr int32_t kSt = 12350, kFrom = 12340, kTo = 12360;
constexpr int32_t kT = 9 * 3600;

class AsoupThreadsTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    HEM_global().options |= kHemAsoupBinding;
  }
  // Signals made with the default number and index belong to one train and differ only in
  // operation and time; another train needs both arguments.
  static HemIdentSignal Signal(int32_t op, int32_t time, int32_t number = 2, const char* index = "1234-001-0002") {
    HemIdentSignal s;
    s.ident.numberTrain = number;
    std::snprintf(s.ident.index, sizeof s.ident.index, "%s", index);
    s.station = kSt;
    s.operation = op;
    s.time = time;
    s.park = 1;
    s.way = 2;
    s.fromStation = kFrom;
    s.toStation = kTo;
    return s;
  }
  // The fields change their sense for a ha_MOVE event: park then holds the neighbouring station
  // and way the distance from esr, as in {ha_MOVE, kT - 1200, kSt, kFrom, F, A}.
  struct Step {
    uint32_t cat;
    time_t moment;
    int32_t esr, park, way, ops;
    friend bool operator==(const Step&, const Step&) = default;
  };
  // Copies the used events out, since the span from Events does not outlive the next change of the
  // vector. An unknown id gives an empty list, so a comparison fails instead of reading a missing
  // record.
  static std::vector<Step> Steps(Vect_thread& v, uint16_t id) {
    std::vector<Step> out;
    const int32_t i = v.IndexOf(id);
    if (i < 0) return out;
    for (const HemEvent& e : v.Events(i)) out.push_back({e.Cat, e.Moment, e.ESR, e.Park, e.Waynum, e.Ops});
    return out;
  }
};

TEST_F(AsoupThreadsTest, EachOperationGivesItsShortThread) {
  // TE_TEMP marks the partner event that completes a formed/disformed pair, three minutes away
  // from the reported one. The run events twenty minutes away carry the plain ASOUP mark.
  constexpr int32_t A = TE_ASOUP, AT = TE_ASOUP | TE_TEMP;
  // Two thirds of the span from the station.
  const int32_t F = 2 * HemStationDistance(kSt, kFrom) / 3, T = 2 * HemStationDistance(kSt, kTo) / 3;
  ASSERT_GT(F, 0);
  struct Case {
    int32_t op;
    std::vector<Step> steps;
  } const cases[] = {
      {ha_FORMED, {{ha_FORMED, kT, kSt, 1, 2, A}, {ha_DISFORM, kT + 180, kSt, 1, 2, AT}}},
      {ha_DISFORM, {{ha_FORMED, kT - 180, kSt, 1, 2, AT}, {ha_DISFORM, kT, kSt, 1, 2, A}}},
      {ha_STOP, {{ha_MOVE, kT - 1200, kSt, kFrom, F, A}, {ha_STOP, kT, kSt, 1, 2, A}}},
      {ha_START, {{ha_START, kT, kSt, 1, 2, A}, {ha_MOVE, kT + 1200, kSt, kTo, T, A}}},
      {ha_THROUGH,
       {{ha_MOVE, kT - 1200, kSt, kFrom, F, A}, {ha_THROUGH, kT, kSt, 1, 2, A}, {ha_MOVE, kT + 1200, kSt, kTo, T, A}}},
  };
  THemGlobal& g = HEM_global();
  for (const Case& c : cases) {
    g.vASOUP.Clear(false);
    const uint16_t id = HemBuildAsoupThread(g, Signal(c.op, kT));
    // Stops the test on a zero id, because the pointer found by this id is used below without a
    // check.
    ASSERT_NE(id, 0) << c.op;
    EXPECT_EQ(Steps(g.vASOUP, id), c.steps) << c.op;
    const HemThread* t = g.vASOUP.FindById(id);
    EXPECT_TRUE(t->flags_data & TF_ASOUP) << c.op;
    EXPECT_EQ(t->uCategory, 255u) << c.op;
    EXPECT_EQ(t->ident.numberTrain, 2) << c.op;
  }
  EXPECT_EQ(HemBuildAsoupThread(g, Signal(ha_MOVE, kT)), 0) << "no ASOUP thread for another operation";

  // Without a station on the far side the run events lie 4000 m out.
  g.vASOUP.Clear(false);
  HemIdentSignal alone = Signal(ha_THROUGH, kT);
  alone.fromStation = alone.toStation = 0;
  const uint16_t id = HemBuildAsoupThread(g, alone);
  EXPECT_EQ(Steps(g.vASOUP, id),
            (std::vector<Step>{{ha_MOVE, kT - 1200, kSt, 0, 4000, A}, {ha_THROUGH, kT, kSt, 1, 2, A},
                               {ha_MOVE, kT + 1200, kSt, 0, 4000, A}}));
}

TEST_F(AsoupThreadsTest, ARepeatedMessageMakesNoSecondThread) {
  THemGlobal& g = HEM_global();
  EXPECT_NE(HemBuildAsoupThread(g, Signal(ha_THROUGH, kT)), 0);
  // The repeat answers 0, as an operation without a thread does, so a caller can't tell the two
  // apart by the id.
  EXPECT_EQ(HemBuildAsoupThread(g, Signal(ha_THROUGH, kT)), 0);
  EXPECT_EQ(g.vASOUP.Count(), 1);
  EXPECT_NE(HemBuildAsoupThread(g, Signal(ha_THROUGH, kT + 60)), 0) << "another time is another message";
}

TEST_F(AsoupThreadsTest, ATrainWithoutAnExecutedThreadGetsOneFromTheMessage) {
  struct Case {
    int32_t op;
    uint32_t kind;
  } const cases[] = {{ha_FORMED, ha_FORMED}, {ha_DISFORM, ha_DISFORM}, {ha_THROUGH, ha_THROUGH}, {ha_START, ha_START}};
  THemGlobal& g = HEM_global();
  for (const Case& c : cases) {
    g.vASOUP.Clear(false);
    g.vReal.Clear(false);
    const HemIdentSignal s = Signal(c.op, kT);
    const uint16_t a = HemBuildAsoupThread(g, s);
    ASSERT_TRUE(HemBindAsoupThread(g, s, a)) << c.op;
    ASSERT_EQ(g.vReal.Count(), 1) << c.op;
    const HemThread* r = g.vReal.At(0);
    // A ha_FORMED message makes two events, but its temporary ha_DISFORM at kT + 180 is not
    // carried over. Likewise ha_THROUGH makes three and only the station event at kT arrives,
    // because both run events are left out.
    EXPECT_EQ(Steps(g.vReal, r->ThId), (std::vector<Step>{{c.kind, kT, kSt, 1, 2, 0}}))
        << c.op << ": only the non-temporary station events, without the ASOUP mark";
    EXPECT_EQ(r->ident.numberTrain, 2);
    EXPECT_FALSE(r->flags_data & TF_ASOUP);
    EXPECT_EQ(g.vASOUP.FindById(a)->idBinded, r->ThId);
  }
  // The binding switch off: nothing is made.
  g.options &= ~kHemAsoupBinding;
  // Emptied first, so that a count of 0 shows the refused binding added nothing.
  g.vReal.Clear(false);
  const HemIdentSignal s = Signal(ha_THROUGH, kT + 600);
  EXPECT_FALSE(HemBindAsoupThread(g, s, HemBuildAsoupThread(g, s)));
  EXPECT_EQ(g.vReal.Count(), 0);
}

TEST_F(AsoupThreadsTest, AMessageInATrackedTrainsPastBindsToItsThreadWhichKeepsItsEvents) {
  THemGlobal& g = HEM_global();
  // The tracked thread begins five minutes after the message's time, so the message lies before
  // all its events.
  HemEvent ev[2] = {Event(ha_MOVE, kT + 300, kSt, kFrom), Event(ha_MOVE, kT + 600, kSt, kFrom)};
  HemThread t = Thread(ev, 2, 2);
  std::snprintf(t.ident.index, sizeof t.ident.index, "%s", "1234-001-0002");
  // Checked again after the binding, together with the two events, to show that the same record is
  // still there.
  t.PeDBA = 11;
  // Append gives the stored copy a new id, so the id is read back from the vector and not from t.
  const uint16_t r = g.vReal.At(g.vReal.Append(t))->ThId;
  const HemIdentSignal s = Signal(ha_THROUGH, kT);
  const uint16_t a = HemBuildAsoupThread(g, s);
  // The answer is 3 for the thread with this train's index and 2 for the other train's message
  // below, there with either value of the last argument.
  EXPECT_EQ(HemCompareWithAsoup(g, *g.vReal.FindById(r), a, true), 3);
  ASSERT_TRUE(HemBindAsoupThread(g, s, a));
  const HemThread* asoup = g.vASOUP.FindById(a);
  EXPECT_EQ(asoup->idBinded, r);
  EXPECT_TRUE(asoup->flags_data & TF_ASOUP_BINDED);
  ASSERT_EQ(g.vReal.Count(), 1);
  EXPECT_EQ(Steps(g.vReal, r).size(), 2u) << "the tracked thread is not rebuilt from the message";
  EXPECT_EQ(g.vReal.FindById(r)->PeDBA, 11);

  // Another train's message is not bound to it.
  const HemIdentSignal other = Signal(ha_THROUGH, kT, 4, "1234-001-0004");
  const uint16_t b = HemBuildAsoupThread(g, other);
  EXPECT_EQ(HemCompareWithAsoup(g, *g.vReal.FindById(r), b, true), 2);
  EXPECT_EQ(HemCompareWithAsoup(g, *g.vReal.FindById(r), b, false), 2);
}

TEST_F(AsoupThreadsTest, CancellingABoundMessageHandsTheBindingOnAndRebuilds) {
  THemGlobal& g = HEM_global();
  // Both messages are of the same train, thirty minutes apart, so the second can take over when
  // the first is cancelled.
  const HemIdentSignal first = Signal(ha_THROUGH, kT), second = Signal(ha_THROUGH, kT + 1800);
  const uint16_t a = HemBuildAsoupThread(g, first);
  ASSERT_TRUE(HemBindAsoupThread(g, first, a));
  const uint16_t r = g.vASOUP.FindById(a)->idBinded;
  ASSERT_NE(r, 0);
  const uint16_t b = HemBuildAsoupThread(g, second);
  ASSERT_NE(b, 0);
  // Building alone binds nothing; only the first message has gone through HemBindAsoupThread.
  EXPECT_EQ(g.vASOUP.FindById(b)->idBinded, 0);

  ASSERT_TRUE(HemCancelAsoupSignal(g, first));
  EXPECT_EQ(g.vASOUP.FindById(a), nullptr);
  EXPECT_EQ(g.vReal.FindById(r), nullptr) << "the thread made from the messages is made again";
  const HemThread* kept = g.vASOUP.FindById(b);
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(kept->flags_data & TF_ASOUP_BINDED);
  // The new executed thread has an id of its own, as r is no longer found. It is made from the
  // second message alone, so its only event is at kT + 1800.
  ASSERT_NE(kept->idBinded, 0);
  EXPECT_EQ(Steps(g.vReal, kept->idBinded), (std::vector<Step>{{ha_THROUGH, kT + 1800, kSt, 1, 2, 0}}));

  EXPECT_FALSE(HemCancelAsoupSignal(g, first)) << "its ASOUP thread is gone";
}

// The graph window's unbinding: the train's executed thread loses the
// message's event and its identification, the ASOUP thread its binding
// mark; a train without an executed thread answers false.
TEST_F(AsoupThreadsTest, UnbindingFromTheTrainTakesTheMessagesEventAndNumberAway) {
  THemGlobal& g = HEM_global();
  const HemIdentSignal s = Signal(ha_STOP, kT);
  const uint16_t a = HemBuildAsoupThread(g, s);
  ASSERT_TRUE(HemBindAsoupThread(g, s, a));
  ASSERT_EQ(g.vReal.Count(), 1);
  const uint16_t r = g.vReal.At(0)->ThId;
  // The thread's event still carries the message's mark (no event of the
  // thread is the ASOUP thread's own, which has the mark too).
  g.vReal.At(0)->ArrayBody[0].Ops |= TE_ASOUP;
  HemThread* asoup = g.vASOUP.FindById(a);
  // Both marks are set by hand, so that the check after the unbinding can see them go.
  asoup->flags_data |= TF_ASOUP_BINDED | TF_NOT_IMAGE;
  ASSERT_TRUE(g.UnbindAsoupFromTrain(*asoup));
  // Looked up again, because a pointer from FindById need not survive a change to the vector.
  asoup = g.vASOUP.FindById(a);
  EXPECT_FALSE(asoup->flags_data & (TF_ASOUP_BINDED | TF_NOT_IMAGE));
  const HemThread* real = g.vReal.FindById(r);
  ASSERT_NE(real, nullptr);
  // The executed thread itself stays in vReal, without a number and without events. That is why
  // the next call, for the same ASOUP thread, finds no train to unbind from.
  EXPECT_EQ(real->ident.numberTrain, 0);
  EXPECT_EQ(real->fact, 0) << "the event the message gave is gone";
  // Now no executed thread carries the train.
  EXPECT_FALSE(g.UnbindAsoupFromTrain(*asoup));
}

// After the display options change, bound ASOUP threads are drawn again
// when the 0xC0 bits of the second word say so; unbound ones are left
// alone. (The vectors keep no image elements: the counts stay 0.)
TEST_F(AsoupThreadsTest, BoundAsoupThreadsFollowTheDisplayOption) {
  THemGlobal& g = HEM_global();
  const uint16_t bound = HemBuildAsoupThread(g, Signal(ha_THROUGH, kT));
  // Another train two hours later, so that it is neither a repeat nor tied to the first message.
  const uint16_t loose = HemBuildAsoupThread(g, Signal(ha_THROUGH, kT + 7200, 4, "1234-001-0004"));
  ASSERT_NE(bound, 0);
  ASSERT_NE(loose, 0);
  // Both threads start with the same two marks and only one gets TF_ASOUP_BINDED, so any
  // difference at the end comes from the binding.
  for (uint16_t id : {bound, loose}) g.vASOUP.FindById(id)->flags_data |= TF_NOT_IMAGE | TF_NEED_ERASE_IMAGE;
  g.vASOUP.FindById(bound)->flags_data |= TF_ASOUP_BINDED;
  g.options2 &= ~0xC0u;
  g.ShowBoundAsoup();
  EXPECT_TRUE(g.vASOUP.FindById(bound)->flags_data & TF_NOT_IMAGE) << "not drawn while the option is off";
  // Only one of the two bits is set, which shows that either need not wait for the other: 0x40
  // alone is enough to have the thread drawn.
  g.options2 |= 0x40u;
  g.ShowBoundAsoup();
  EXPECT_FALSE(g.vASOUP.FindById(bound)->flags_data & (TF_NOT_IMAGE | TF_NEED_ERASE_IMAGE));
  EXPECT_TRUE(g.vASOUP.FindById(loose)->flags_data & TF_NOT_IMAGE);
}

}  // namespace
