#pragma once
// Record-store access of the unit code: an address may be stale or of
// another type (a restored block, a peer's value), which is an answer here
// (false), never the fatal stop.
#include "qzlib/DbSlots.h"
#include "recstore/engine.h"
#include "recstore/schema.h"

class StoreTolerance : public DbSlotHold {
 public:
  StoreTolerance() : DbSlotHold(recstore::kBadAddress, recstore::kBadField) {}
};

// The record of type R at the address; false (and `into` unchanged) when
// there is none of that type.
template <typename R>
bool ReadMemberRecord(recstore::DbAddr at, R& into) {
  if (at == 0 || !recstore::IsOpen()) return false;
  StoreTolerance hold;
  R r{};
  if (recstore::SetCurrentRecord(at) != recstore::kOk || recstore::ReadRecord(r) != recstore::kOk) return false;
  into = r;
  return true;
}

inline bool ReadUnitRecord(recstore::DbAddr at, recstore::PeRec& into) { return ReadMemberRecord(at, into); }

// Writes the whole image back; the record store re-enters only the keys
// whose values changed (head and tail sections at a step).
template <typename R>
bool WriteMemberRecord(recstore::DbAddr at, const R& record) {
  if (at == 0 || !recstore::IsOpen()) return false;
  StoreTolerance hold;
  return recstore::SetCurrentRecord(at) == recstore::kOk && recstore::WriteRecord(record) == recstore::kOk;
}

inline bool WriteUnitRecord(recstore::DbAddr at, const recstore::PeRec& record) { return WriteMemberRecord(at, record); }

class CPe;
// The station of the unit's head (its tail, else its entry section while it
// waits outside); 0 when it has none.
int32_t UnitStationNumber(const CPe& unit);
