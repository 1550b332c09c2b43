#pragma once
// A unit record standing on one section, as the observers' tests place
// their units: head and tail on `on`, both facing `ahead` (0: none).
#include <gtest/gtest.h>

#include <cstdint>

#include "recstore/engine.h"
#include "recstore/schema.h"

struct TestUnit {
  int32_t number = 0;
  int kind = 0;
  recstore::DbAddr on = 0;
  recstore::DbAddr ahead = 0;
  int32_t changed = 0;            // LAST_CHANGE_TIME_PE
  recstore::DbAddr openedAt = 0;  // ADDOPEN_PE
  int32_t opened = 0;             // TIMEOPEN_PE
};

// Creates the record and answers its address; a store that refuses it
// fails the test and answers 0.
inline recstore::DbAddr PlaceUnit(const TestUnit& unit) {
  recstore::PeRec pe{};
  pe.NOMER_PE = unit.number;
  pe.TIP_PE = static_cast<char>(unit.kind);
  pe.G_PE = pe.H_PE = unit.on;
  pe.SG_PE = pe.SH_PE = unit.ahead;
  pe.LAST_CHANGE_TIME_PE = static_cast<uint32_t>(unit.changed);
  pe.ADDOPEN_PE = unit.openedAt;
  pe.TIMEOPEN_PE = unit.opened;
  recstore::DbAddr at = 0;
  EXPECT_EQ(recstore::CreateRecord(pe), recstore::kOk);
  EXPECT_EQ(recstore::GetCurrentRecord(&at), recstore::kOk);
  return at;
}
