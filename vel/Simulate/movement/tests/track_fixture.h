#pragma once
// Units placed by hand on the sample polygon for the tests of the nearest
// units, the restriction profile and the movement cycle: the sample's
// composition read into a fresh store, the model memory and the object
// table loaded, local simulation, and helpers that put units on sections,
// give them a locomotive and change a section's length or a signal's state.
#include <gtest/gtest.h>

#include <string>

#include "Se/Adjacency.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Simulate/ModelSingletons.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "movement/CPe.h"
#include "movement/MovementEvents.h"
#include "movement/SpeedProfile.h"
#include "recstore/engine.h"
#include "Se/composition/StationLoading.h"
// after the headers it uses
#include "sample_fixture.h"
#include "testsupport/support.h"

// A member record made in the store: a locomotive of 20 m, a wagon of
// 14 m.
template <typename R>
recstore::DbAddr MakeMember(const R& record) {
  EXPECT_EQ(recstore::CreateRecord(record), 0);
  recstore::DbAddr at = 0;
  recstore::GetCurrentRecord(&at);
  return at;
}
inline recstore::DbAddr MemberLocomotive(int32_t number) {
  recstore::LokRec l{};
  l.NOMER_LOK = number;
  l.LEN_LOK = 20;
  return MakeMember(l);
}
inline recstore::DbAddr MemberWagon(int32_t number) {
  recstore::WagRec w{};
  w.NOMER_WAG = number;
  w.LEN_WAG = 14;
  return MakeMember(w);
}
// The member joins the unit's WL_SET after its last member.
inline void AddMember(recstore::DbAddr unit, recstore::DbAddr member) {
  ASSERT_EQ(recstore::SetCurrentOwner(recstore::WL_SET, unit), 0);
  recstore::LastMember(recstore::WL_SET);
  recstore::SetCurrentRecord(member);
  ASSERT_EQ(recstore::Connect(recstore::WL_SET), 0);
}

class TrackFixture : public SampleFixture {
 protected:
  using DbAddr = recstore::DbAddr;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
    SetExchangeMode(Exchange::Local);
    SeGlobal().SetModelCommandSink(true);
    InitSimulationParameters(false, false);
    MovementEventQueue::Instance().Clear();
    RestrictionProfiles().clear();
    SimSecond() = 1000;
  }
  void TearDown() override {
    MovementEventQueue::Instance().Clear();
    RestrictionProfiles().clear();
    SetExchangeMode(Exchange::Field);
    SeGlobal().SetModelCommandSink(false);
    recstore::Close();
    SampleFixture::TearDown();
  }

  static DbAddr A(const std::string& base) { return o_base(base + '\x01', true).Address(); }
  static uint8_t& Live(const std::string& base) {
    return ModelMemory::Instance().LiveView()[static_cast<size_t>(o_base(A(base)).HARD_POS)];
  }
  static void SetLength(const std::string& section, int16_t metres) {
    ASSERT_EQ(recstore::SetCurrentRecord(A(section)), 0);
    ASSERT_EQ(recstore::WriteField(recstore::EXTENT_WAY, &metres, sizeof metres), 0);
  }
  static DbAddr Create(const recstore::PeRec& pe) {
    EXPECT_EQ(recstore::CreateRecord(pe), 0);
    DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    return at;
  }
  // A train of `length` metres with head and tail on one section, `head`
  // metres before its joint towards `ahead`; `behind` is the section on
  // the other side (empty: the neighbour there, if any).
  static recstore::PeRec OnSection(const std::string& section, const std::string& ahead, const std::string& behind,
                                   int32_t head, int16_t length) {
    recstore::PeRec pe{};
    pe.NOMER_PE = 2001;
    pe.VBAD_PE = -1;
    pe.KODF_PE = 80;
    pe.V_LIMIT = 80;
    pe.MASSA_PE = 1000;
    pe.LEN_PE = length;
    pe.G_PE = pe.H_PE = A(section);
    pe.SG_PE = pe.SH_PE = A(ahead);
    pe.PG_PE = pe.PH_PE = behind.empty() ? AdjacencyNext(A(ahead), A(section)) : A(behind);
    pe.DISTANCEG_TO_JOINT = head;
    pe.DISTANCEH_TO_JOINT = head + length;
    pe.FEATURES = kPeHasLocomotive;
    return pe;
  }
  static void AddLocomotive(DbAddr unit) { AddMember(unit, MemberLocomotive(100 + static_cast<int32_t>(unit % 1000))); }
  // A train with a locomotive moving at `speed`: its segment starts now,
  // at its own speed.
  static DbAddr Running(recstore::PeRec pe, int32_t speed) {
    pe.V_BEG = pe.V_END = speed;
    pe.T_BEG = SimSecond();
    pe.KODF_PE = static_cast<int16_t>(speed);
    pe.V_LIMIT = speed;
    const DbAddr at = Create(pe);
    AddLocomotive(at);
    return at;
  }
  // Works the movement events second by second up to `until`; the
  // callback sees every second.
  template <typename F>
  static void RunUntil(int32_t until, F&& each) {
    for (; SimSecond() <= until; ++SimSecond()) {
      const int32_t now = SimSecond();
      ProcessDueMovementEvents();
      SimSecond() = now;
      each(now);
    }
    SimSecond() = until;
  }
  std::string Serious() { return testsupport::ReadFile(dir_ / "serious.err"); }
};
