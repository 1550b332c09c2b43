#pragma once
// Units placed by hand on the sample model's haul section Н2П for the unit
// dialogs' tests: a unit record with its locomotive and wagons, read and
// changed in the record store.
#include <gtest/gtest.h>

#include <string>

#include "Se/SimulationServices.h"
#include "movement/CPe.h"
#include "recstore/engine.h"

using recstore::DbAddr;

struct Unit {
  DbAddr at = 0;
  int32_t number = 0;
};

inline DbAddr Section(const std::string& name) { return FindObjectRecordByName(name + '\x01'); }

template <typename R>
inline DbAddr Make(const R& record) {
  EXPECT_EQ(recstore::CreateRecord(record), recstore::kOk);
  DbAddr at = 0;
  recstore::GetCurrentRecord(&at);
  return at;
}
inline void AddMember(DbAddr unit, DbAddr member) {
  ASSERT_EQ(recstore::SetCurrentOwner(recstore::WL_SET, unit), recstore::kOk);
  recstore::LastMember(recstore::WL_SET);
  recstore::SetCurrentRecord(member);
  ASSERT_EQ(recstore::Connect(recstore::WL_SET), recstore::kOk);
}

// A standing unit of `kind` on Н2П heading west (towards Н1П), its head
// `head` metres before the joint there: a locomotive (unless
// `locomotive` is false, and then not drawn), then `wagons` wagons of
// 14 m.
inline Unit Place(int32_t number, int kind, int32_t head, int wagons, bool locomotive = true) {
  const int16_t length = static_cast<int16_t>((locomotive ? 20 : 0) + 14 * wagons);
  recstore::PeRec pe{};
  pe.NOMER_PE = number;
  pe.TIP_PE = static_cast<char>(kind);
  pe.VBAD_PE = -1;
  pe.LEN_PE = length;
  pe.G_PE = pe.H_PE = Section("Н2П");
  pe.SG_PE = pe.SH_PE = Section("Н1П");
  pe.PG_PE = pe.PH_PE = Section("Н3П'2");
  pe.DISTANCEG_TO_JOINT = head;
  pe.DISTANCEH_TO_JOINT = head + length;
  if (locomotive) pe.FEATURES = 0x04;  // drawn by its locomotive
  Unit u{Make(pe), number};
  if (locomotive) {
    recstore::LokRec l{};
    l.NOMER_LOK = number;
    l.LEN_LOK = 20;
    AddMember(u.at, Make(l));
  }
  for (int i = 0; i < wagons; ++i) {
    recstore::WagRec w{};
    w.NOMER_WAG = 50000000 + number * 10 + i;
    w.LEN_WAG = 14;
    AddMember(u.at, Make(w));
  }
  return u;
}
inline recstore::PeRec Record(DbAddr at) {
  recstore::PeRec r{};
  EXPECT_EQ(recstore::SetCurrentRecord(at), recstore::kOk);
  EXPECT_EQ(recstore::ReadRecord(r), recstore::kOk);
  return r;
}
inline void Change(DbAddr at, void (*change)(recstore::PeRec&)) {
  recstore::PeRec r = Record(at);
  change(r);
  ASSERT_EQ(recstore::SetCurrentRecord(at), recstore::kOk);
  ASSERT_EQ(recstore::WriteRecord(r), recstore::kOk);
}
inline bool Exists(int32_t number) {
  CPe unit;
  return unit.FindByNumber(number);
}
