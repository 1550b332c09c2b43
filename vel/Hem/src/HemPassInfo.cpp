#include <cstring>

#include "Hem/HemGlobal.h"
#include "Hem/HemLoading.h"
#include "Hem/HemRecords.h"
#include "Hem/HemWarnings.h"
#include "qzlib/WarningRecord.h"

int32_t HemThread::GetPassInfo(const HemThread& path, WarningRecord& out, int type) {
  std::memset(&out, 0, sizeof out);
  if (!path.ArrayBody || path.fact + path.predict <= 0) return -1;
  if (path.IsUnitBound()) {
    const HemWarningStore& store = HemWarningStoreInUse();
    if ((path.flags_data & TF_WARNED) == 0 || !store.unitWarning) return -1;
    return store.unitWarning(path.PeDBA, path.TrainNumber(), path.ThId, static_cast<uint8_t>(type), out);
  }
  HemWarningRecord w;
  if (!HemMarkWarning(HEM_global(), path, w)) return -1;
  // The table's own record, whole: the graph's form of it has no text
  // reference, object or unit index, and a record sent on or entered again
  // without them would lose them.
  if (const HemWarningStore& store = HemWarningStoreInUse();
      store.wholeRecord && store.wholeRecord(static_cast<uint16_t>(w.number), out))
    return 0;
  uint8_t bytes[kHemWarningRecordSize] = {};
  HemWriteWarningRecord(w, bytes);
  std::memcpy(&out, bytes, sizeof out);
  return 0;
}

bool HemThread::CancelUnitWarning() const {
  WarningRecord r;
  if (GetPassInfo(*this, r, 1) < 0) return false;
  const HemWarningStore& store = HemWarningStoreInUse();
  if (!store.reenter) return false;
  r.DistanceFrom = PeDBA;
  // A unit's warning is cancelled by its speed: entered again unchanged it
  // would stay in force.
  r.Vpas = -1;
  return store.reenter(r, 3);
}
