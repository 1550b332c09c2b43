// A switch thrown under a unit on the sample's even through run
// (Ч1П'2 Ч2П Ч3П 4СП IIП 2СП Ч4П'3, switches 4 and 2 in 4СП and 2СП): the
// unit is cut back to the switch, forgotten when it cannot be repaired,
// and the repair waits for a neighbour's change queued in the same pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Se/ModelMemory.h"
#include "Spy/SpyBase.h"
#include "Spy/SpyFalseSwitch.h"
#include "Spy/SpyUnit.h"
#include "qzlib/profile.h"
#include "spy_sample.h"

namespace {

class FalseSwitchTest : public SpySampleTest {
 protected:
  void SetUp() override {
    SpySampleTest::SetUp();
    if (HasFatalFailure()) return;
    // Against the field the observers own the units and forget them.
    SetExchangeMode(Exchange::Field);
    recstore::DbAddr previous = Section("Ч1П'2"), current = Section("Ч2П");
    run_ = {previous};
    for (int n = 0; n < 6 && current != 0; ++n) {
      run_.push_back(current);
      const recstore::DbAddr next = SpyStep(previous, current);
      previous = current;
      current = next;
    }
    std::vector<std::string> names;
    for (const recstore::DbAddr s : run_) names.push_back(o_base(s).BaseName());
    ASSERT_EQ(names, (std::vector<std::string>{"Ч1П'2", "Ч2П", "Ч3П", "4СП", "IIП", "2СП", "Ч4П'3"}));
  }
  template <typename F>
  static void EditObject(recstore::DbAddr object, F edit) {
    recstore::ObjRec r{};
    ASSERT_EQ(recstore::SetCurrentRecord(object), recstore::kOk);
    ASSERT_EQ(recstore::ReadRecord(r), recstore::kOk);
    edit(r);
    ASSERT_EQ(recstore::SetCurrentRecord(object), recstore::kOk);
    ASSERT_EQ(recstore::WriteRecord(r), recstore::kOk);
  }
  static int32_t& StatusOf(recstore::DbAddr object) {
    return SpyStatusAt(static_cast<uint32_t>(Index(object)))->status;
  }
  // Train 2 from run_[tail] to run_[head], every section of it occupied
  // and ZN.
  void Stretch(size_t tail, size_t head) {
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(unit_));
    const recstore::DbAddr beyond = head + 1 < run_.size() ? run_[head + 1] : SpyStep(run_[head - 1], run_[head]);
    u.SetPosition(run_[head], beyond, run_[tail], tail == head ? beyond : run_[tail + 1]);
    ASSERT_TRUE(u.WriteBack());
    StatusOf(track_) = kSpySw;
    for (size_t i = tail; i <= head; ++i) {
      ModelMemory::Instance().StateView()[static_cast<size_t>(Index(run_[i]))] = 1;
      StatusOf(run_[i]) = kSpyZn;
    }
  }
  bool Alive() const {
    SpyUnitRecord u;
    return u.Read(unit_);
  }
  recstore::DbAddr TailOfUnit() const {
    SpyUnitRecord u;
    return u.Read(unit_) ? u.Tail() : 0;
  }
  std::vector<recstore::DbAddr> run_;
};

// The tail is drawn up over at most four sections to the switch's section
// and just past it; a switch five sections ahead of the tail loses the
// unit. The approaches of the run count as station sections here, so that
// the tail walks over them.
TEST_F(FalseSwitchTest, TheTailIsDrawnJustPastTheSwitchFromUpToFourSectionsBehind) {
  for (size_t i = 0; i < 3; ++i) EditObject(run_[i], [](recstore::ObjRec& r) { r.OBJTYPE = 3; });
  struct Case {
    size_t tail, head, section;
    bool kept;
  } cases[] = {
      {2, 4, 3, true},   // one ahead
      {0, 6, 3, true},   // three
      {1, 6, 5, true},   // four
      {0, 6, 5, false},  // five
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tail << ".." << c.head << " at " << c.section);
    Stretch(c.tail, c.head);
    EXPECT_EQ(SpyFalseSwitchSection(0, 0, run_[c.section], false), 0);
    ASSERT_EQ(Alive(), c.kept);
    if (!c.kept) return;
    EXPECT_EQ(TailOfUnit(), run_[c.section + 1]);
    for (size_t i = c.tail; i <= c.section; ++i) EXPECT_EQ(StatusOf(run_[i]), kSpyLz) << i;
    EXPECT_EQ(StatusOf(run_[c.section + 1]), kSpyZn);
  }
}

TEST_F(FalseSwitchTest, AUnitOnTheSwitchsSectionAloneIsForgottenAndAnUnobservedSectionIsLeftAlone) {
  const recstore::DbAddr section = run_[3];
  Stretch(3, 3);
  EditObject(section, [](recstore::ObjRec& r) { r.OBJ_NATURE = 0; });
  EXPECT_EQ(SpyFalseSwitchSection(0, 0, section, true), 0);
  EXPECT_TRUE(Alive());
  EXPECT_EQ(StatusOf(section), kSpyZn);
  EditObject(section, [](recstore::ObjRec& r) { r.OBJ_NATURE = 1; });
  EXPECT_EQ(SpyFalseSwitchSection(0, 0, section, true), 0);
  EXPECT_FALSE(Alive());
}

TEST_F(FalseSwitchTest, AFalselyFreeSectionWaitsForANeighboursQueuedOccupancyChange) {
  const recstore::DbAddr sw = Section("4"), section = run_[3];
  ASSERT_EQ(o_base(sw).MasterAddress(), section);
  // The tail's walk, not the split of a unit whose tail is on an approach.
  EditObject(run_[2], [](recstore::ObjRec& r) { r.OBJTYPE = 3; });
  Stretch(2, 4);
  StatusOf(section) = kSpyLs;
  std::vector<SpyChange>& queue = SpyTable().queue;
  const auto change = [](recstore::DbAddr object, uint32_t n, uint32_t o) {
    return SpyChange{object, n, o, static_cast<uint8_t>(o_base(object).OBJTYPE), 0,
                     static_cast<uint32_t>(Index(object))};
  };
  struct Case {
    recstore::DbAddr object;
    uint32_t newState, oldState;
    bool waits;
  } cases[] = {
      {run_[2], 1, 0, true}, {run_[4], 0, 1, true}, {run_[4], 2, 0, false}, {run_[6], 1, 0, false},
  };
  for (const Case& c : cases) {
    queue = {change(sw, 0, 1), change(c.object, c.newState, c.oldState)};
    EXPECT_EQ(SpyFalseSwitch(sw, 0, true), c.waits ? kSpyDeferChange : 0) << o_base(c.object).BaseName();
    if (!c.waits) break;  // the repair was made
  }
  queue.clear();
  // Once the pass no longer defers, the repair is made.
  Stretch(2, 4);
  StatusOf(section) = kSpyLs;
  queue = {change(sw, 0, 1), change(run_[2], 1, 0)};
  EXPECT_EQ(SpyFalseSwitch(sw, 0, false), 0);
  queue.clear();
  EXPECT_EQ(TailOfUnit(), run_[4]);
}

TEST_F(FalseSwitchTest, ASwitchRecordOfNoSectionIsLoggedOnce) {
  recstore::ObjRec loose{};
  std::memcpy(loose.OBJNAME, "4\x01", 2);
  loose.OBJTYPE = 2;
  loose.OBJ_NATURE = 4;
  loose.HARD_POS = -1;
  ASSERT_EQ(recstore::CreateRecord(loose), recstore::kOk);
  const recstore::DbAddr sw = Section("4");
  ASSERT_NE(sw, 0u);
  EXPECT_EQ(SpyFalseSwitch(sw, 0, false), 0);
  EXPECT_EQ(SpyFalseSwitch(sw, 0, false), 0);
  const std::string err = testsupport::ReadFile(dir_.path() / "model" / "serious.err");
  const std::string text = "ложная стрелка 4 ст. 1";
  const size_t first = err.find(text);
  EXPECT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find(text, first + 1), std::string::npos) << err;
}

}  // namespace
