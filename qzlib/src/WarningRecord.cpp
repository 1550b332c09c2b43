/*
 * Builds a blank warning record and turns a filled one into an entry that carries station codes.
 */
#include "qzlib/WarningRecord.h"

#include <cstring>

#include "qzlib/OrdEsr.h"

WarningRecord FreshWarningRecord() {
  WarningRecord record{};
  record.Flags = kWarningFreshFlags;
  record.Cause = kWarningNoCause;
  return record;
}

WarningEntry MakeWarningEntry(const WarningRecord& record) {
  WarningEntry entry;
  // Has to precede the assignments, which it would otherwise overwrite.
  std::memset(&entry, 0x30, sizeof entry);
  entry.record = record;
  entry.CodeOne = StationValueToCode(record.EsrOne);
  entry.CodeTwo = StationValueToCode(record.EsrTwo);
  entry.ZoneFrom = record.DistanceFrom;
  entry.ZoneTo = record.DistanceTo;
  entry.PlaceKind = record.EsrOne == 0 ? kWarningOfTrain : record.EsrTwo != 0 ? kWarningOnSpan : kWarningAtStation;
  return entry;
}

int32_t StationValueToCode(int32_t value) {
  // Values outside 1 to 254 pass unchanged, so the cast below loses nothing.
  if (value < 1 || value > 254) return value;
  const int32_t code = EsrOfStationNumber(static_cast<uint8_t>(value));
  return code != OE_t::kInvalid ? code : value;
}
