// A rolling unit's warning limit: the limit it held saved while warnings
// hold it, never raised above the saved one, given back at the release; and
// the sample's warnings in force limiting the unit under them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "Dspr/SpanTable.h"
#include "Dspr/WarningApply.h"
#include "Dspr/WarningRecord.h"
#include "Dspr/WarningServices.h"
#include "Net/ModelInterface.h"
#include "Simulate/ModelLock.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "movement/CPe.h"
#include "movement/MovementCycle.h"
#include "movement/MovementServices.h"
#include "movement/UnitSpeedLimits.h"
#include "qzlib/Packed.h"
#include "unit_fixture.h"

namespace {

using recstore::DbAddr;

class UnitSpeedLimit : public SampleUnitsFixture {
 protected:
  void TearDown() override {
    ClearWarningsTable();
    SampleUnitsFixture::TearDown();
  }
  // A train of a locomotive and a wagon on `on`, limit 80, running at
  // `speed` with `acceleration` since second 1000 (standing with no T_BEG).
  DbAddr Train(DbAddr on, int32_t speed, int32_t acceleration = 0, bool moving = true) {
    CPe unit(UnitOfMembers(2, "LW", on));
    unit.FEATURES |= kPeHasLocomotive;
    unit.TIP_PE = 0;
    unit.KODF_PE = 80;
    unit.T_BEG = moving ? SimSecond() : 0;
    unit.V_BEG = unit.V_END = speed;
    unit.SPEEDING_UP_ACC = acceleration;
    unit.DISTANCEG_TO_JOINT = 500;
    unit.CheckJointDistance();
    return unit.address;
  }
  static size_t EventsOf(DbAddr unit) {
    size_t n = 0;
    for (const MovementEvent& e : MovementEventQueue::Instance().Events())
      n += e.unit == static_cast<int32_t>(unit) && e.type == 6;
    return n;
  }
  // The stored bytes of an element's record.
  static std::vector<uint8_t> RecordBytes(DbAddr at) {
    recstore::ObjRec record{};
    EXPECT_EQ(recstore::SetCurrentRecord(at), recstore::kOk);
    EXPECT_EQ(recstore::ReadRecord(record), recstore::kOk);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(bytes, bytes + sizeof record);
  }
  static std::pair<int32_t, int32_t> Limits(DbAddr at) {
    const CPe unit(at);
    return {qz::Value(unit.KODF_PE), qz::Value(unit.VBAD_PE)};
  }
};

TEST_F(UnitSpeedLimit, TheFirstWarningSavesTheLimitAndLaterOnesStayBelowIt) {
  const DbAddr at = Train(A("3П"), 80);
  {
    CPe unit(at);
    ASSERT_TRUE(LimitUnitSpeed(unit, 40));
  }
  EXPECT_EQ(Limits(at), std::pair(40, 80));
  EXPECT_EQ(EventsOf(at), 1u) << "the running unit slows down";
  const struct {
    int32_t limit;
    std::pair<int32_t, int32_t> after;
  } steps[] = {{100, {80, 80}}, {60, {60, 80}}, {30, {30, 80}}};
  for (const auto& s : steps) {
    CPe unit(at);
    LimitUnitSpeed(unit, s.limit);
    EXPECT_EQ(Limits(at), s.after) << s.limit;
  }
  {
    CPe unit(at);
    ReleaseUnitSpeedLimit(unit);
  }
  EXPECT_EQ(Limits(at), std::pair(80, -1));
  {
    CPe unit(at);
    ReleaseUnitSpeedLimit(unit);  // nothing saved: nothing changes
  }
  EXPECT_EQ(Limits(at), std::pair(80, -1));
}

TEST_F(UnitSpeedLimit, AStandingUnitGetsNoEventAndADeceleratingOneNoExtraOne) {
  const DbAddr standing = Train(A("3П"), 0, 0, false);
  {
    CPe unit(standing);
    LimitUnitSpeed(unit, 40);
  }
  EXPECT_EQ(Limits(standing), std::pair(40, 80));
  EXPECT_EQ(EventsOf(standing), 0u);

  const DbAddr braking = Train(A("4П"), 70, -300);
  {
    CPe unit(braking);
    LimitUnitSpeed(unit, 40);
  }
  EXPECT_EQ(Limits(braking), std::pair(40, 80));
  EXPECT_LE(EventsOf(braking), 1u);
}

TEST_F(UnitSpeedLimit, TheWarningsInForceUnderTheUnitLimitItAndTheirEndGivesItsSpeedBack) {
  BuildSpanTable();
  ASSERT_EQ(SpanRecords().size(), 2u);
  const int32_t now = StartLessonClock();
  const DbAddr at = Train(A("Ч2П"), 80);
  {
    CPe unit(at);
    ApplyWarningLimit(unit);
  }
  EXPECT_EQ(Limits(at), std::pair(80, -1)) << "no warning yet";

  WarningRecord w = FreshWarningRecord();
  w.Type = 1;
  w.EsrOne = 12340;
  w.EsrTwo = 12350;
  w.Way = 2;
  w.DistanceFrom = 105600;
  w.DistanceTo = 106900;
  w.Vpas = w.Vgr = w.Vels = 40;
  w.TimeStart = now + 600;  // ahead: framed, not yet in force
  w.TimeEnd = now + 3600;
  ASSERT_TRUE(ApplyWarning(w, kWarningNew)) << WarningLastError();
  {
    CPe unit(at);
    ApplyWarningLimit(unit);
  }
  EXPECT_EQ(Limits(at), std::pair(80, -1)) << "a warning ahead of its start";

  w.TimeStart = now - 60;
  ASSERT_TRUE(ApplyWarning(w, kWarningChange1));
  {
    CPe unit(at);
    ApplyWarningLimit(unit);
  }
  EXPECT_EQ(Limits(at), std::pair(40, 80));

  // The train's own warning of 25 holds it lower still.
  WarningRecord train = FreshWarningRecord();
  train.Type = 1;
  train.DistanceFrom = static_cast<int32_t>(at);
  train.DistanceTo = CPe(at).NOMER_PE;
  train.Vpas = train.Vgr = train.Vels = 25;
  std::strcpy(train.IndexPE, "2001");
  ASSERT_TRUE(ApplyWarning(train, kWarningNew)) << WarningLastError();
  {
    CPe unit(at);
    ApplyWarningLimit(unit);
  }
  EXPECT_EQ(Limits(at), std::pair(25, 80));

  for (WarningRecord* r : {&w, &train}) {
    CancelWarning(*r);
    ASSERT_TRUE(ApplyWarning(*r, kWarningChangeOrCancel));
  }
  {
    CPe unit(at);
    ApplyWarningLimit(unit);
  }
  EXPECT_EQ(Limits(at), std::pair(80, -1));
}

// Procedure 81 (which a train warning's entry runs): the unit of a train
// warning takes its limit at once; an address that is no unit's record, and
// a workstation without the model, touch nothing.
TEST_F(UnitSpeedLimit, AnUpdateOfTheUnitTakesItsTrainWarningAtOnce) {
  StartLessonClock();
  const DbAddr at = Train(A("Ч2П"), 80);
  WarningRecord train = FreshWarningRecord();
  train.Type = 1;
  train.DistanceFrom = static_cast<int32_t>(at);
  train.DistanceTo = CPe(at).NOMER_PE;
  train.Vpas = train.Vgr = train.Vels = 40;
  std::strcpy(train.IndexPE, "2001");
  ASSERT_TRUE(ApplyWarning(train, kWarningNew)) << WarningLastError();
  EXPECT_EQ(Limits(at), std::pair(40, 80)) << "the entry gives its unit the limit at once";
  {
    // Released again, the unit takes its limit from the procedure below.
    CPe unit(at);
    ReleaseUnitSpeedLimit(unit);
  }
  ASSERT_EQ(Limits(at), std::pair(80, -1));

  SetExchangeMode(Exchange::Pupil);
  EXPECT_EQ(rpcpeUpdate(static_cast<int32_t>(at), 40), 0);
  SetExchangeMode(Exchange::Field);
  EXPECT_EQ(rpcpeUpdate(static_cast<int32_t>(at), 40), 0);
  EXPECT_EQ(Limits(at), std::pair(80, -1)) << "no model runs here";

  SetExchangeMode(Exchange::Local);
  const DbAddr section = A("Ч2П");
  const std::vector<uint8_t> sectionBefore = RecordBytes(section);
  for (const int32_t bad : {0, static_cast<int32_t>(section), 0x7FFFFFF0}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(rpcpeUpdate(bad, 40), 0);
  }
  EXPECT_EQ(RecordBytes(section), sectionBefore) << "a section's record is no unit";
  EXPECT_EQ(Limits(at), std::pair(80, -1));

  EXPECT_EQ(rpcpeUpdate(static_cast<int32_t>(at), 40), 1);
  EXPECT_EQ(Limits(at), std::pair(40, 80));

  CancelWarning(train);
  ASSERT_TRUE(ApplyWarning(train, kWarningChangeOrCancel));
  EXPECT_EQ(rpcpeUpdate(static_cast<int32_t>(at), -1), 1);
  EXPECT_EQ(Limits(at), std::pair(80, -1));
}

// A peer's procedure 81 waits for the model: while another thread holds
// the model lock the unit is not touched; once it is let go the update runs.
TEST_F(UnitSpeedLimit, AnUpdateFromAnotherThreadWaitsForTheModelLock) {
  StartLessonClock();
  const DbAddr at = Train(A("Ч2П"), 80);
  WarningRecord train = FreshWarningRecord();
  train.Type = 1;
  train.DistanceFrom = static_cast<int32_t>(at);
  train.DistanceTo = CPe(at).NOMER_PE;
  train.Vpas = train.Vgr = train.Vels = 40;
  std::strcpy(train.IndexPE, "2001");
  ASSERT_TRUE(ApplyWarning(train, kWarningNew)) << WarningLastError();
  {
    CPe unit(at);
    ReleaseUnitSpeedLimit(unit);
  }
  ASSERT_EQ(Limits(at), std::pair(80, -1));

  SetExchangeMode(Exchange::Local);
  ModelLock& lock = ModelLock::Instance();
  ASSERT_FALSE(lock.Closed());
  ASSERT_TRUE(lock.Enter());
  std::atomic<int32_t> answer{-1};
  std::thread peer([&] { answer = rpcpeUpdate(static_cast<int32_t>(at), 40); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (lock.Waiting() == 0 && answer == -1 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  const bool waited = lock.Waiting() != 0;
  const std::pair<int32_t, int32_t> held = Limits(at);
  lock.Leave();
  peer.join();
  ASSERT_TRUE(waited) << "the peer's call did not wait for the model lock within 60 s";
  EXPECT_EQ(held, std::pair(80, -1)) << "the unit was touched while the model was held";
  EXPECT_EQ(answer.load(), 1);
  EXPECT_EQ(Limits(at), std::pair(40, 80));
}

}  // namespace
