/*
 * Tests whether an address leads to an object record by making it current and reading HARD_POS; a
 * nonzero address may therefore move the store's current record.
 */
#include "movement/ObjectAddress.h"

#include "qzlib/DbSlots.h"
#include "recstore/engine.h"
#include "recstore/schema.h"

bool IsObjectRecordAddress(int32_t address) {
  if (address == 0) return false;
  const DbSlotHold expected(-6, -5);
  int16_t hardPos = 0;
  return recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(address)) == recstore::kOk &&
         recstore::ReadField(recstore::HARD_POS, &hardPos, sizeof hardPos) == recstore::kOk;
}
