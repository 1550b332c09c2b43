#include <cstring>

#include "Hem/HemGlobal.h"
#include "Hem/HemRecords.h"
#include "Hem/HemWarnings.h"
#include "qzlib/WarningRecord.h"

int32_t HemThread::GetPassInfo(const HemThread& path, WarningRecord& out, int) {
  std::memset(&out, 0, sizeof out);
  if (!path.ArrayBody || path.fact + path.predict <= 0 || path.IsUnitBound()) return -1;
  HemWarningRecord w;
  if (!HemMarkWarning(HEM_global(), path, w)) return -1;
  uint8_t bytes[kHemWarningRecordSize] = {};
  HemWriteWarningRecord(w, bytes);
  std::memcpy(&out, bytes, sizeof out);
  return 0;
}
