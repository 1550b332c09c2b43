// The model interface's server routines on rolling units that belong to the
// movement engine. A unit is found by its number; one that is not found or
// lies outside the model gives the failure answer.
#include <cstdint>
#include <cstring>

#include "Operator/UnitSnapshot.h"
#include "movement/CPe.h"
#include "recstore/engine.h"

// The copy of unit `number`: size 191 asks for its PE_REC record, 944 for
// the snapshot made for the calling workstation, 204 only whether the unit
// is there (size 0 comes back). A size the buffer was not made for copies
// nothing.
int32_t rpcgetPeRecord(int32_t number, int32_t* size, char* buffer, const char* workstation) {
  CPe unit;
  if (!recstore::IsOpen() || !unit.FindByNumber(number) || unit.IsOutsideModel()) {
    *size = 0;
    return 0;
  }
  switch (*size) {
    case sizeof(recstore::PeRec):
      std::memcpy(buffer, &unit.Record(), sizeof(recstore::PeRec));
      return 1;
    case sizeof(UnitSnapshot): {
      UnitSnapshot snapshot;
      snapshot.Clear();
      snapshot.Fill(unit.Record(), unit.address, workstation);
      std::memcpy(buffer, &snapshot, sizeof snapshot);
      return 1;
    }
    case sizeof(CPe):
      *size = 0;
      return 1;
    default:
      return 0;
  }
}
