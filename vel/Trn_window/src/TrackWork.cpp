/*
 * Answers small questions about packed span warnings and raw client records, and fills in
 * auto-block flags and station entries; the functions keep no state between calls.
 */
#include "Trn_window/TrackWork.h"

#include <algorithm>

#include "Dspr/SpanTable.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "qzlib/Packed.h"

bool IsPlainSpanWarning(const WarningRecord& warning) {
  // Read by value: the record is packed.
  return qz::Value(warning.Type) == 1 && qz::Value(warning.Vpas) == 0 && qz::Value(warning.Vgr) == 0 &&
         qz::Value(warning.Vels) == 0;
}

bool IsSpanTrackWindow(const WarningRecord& warning) {
  if (!IsPlainSpanWarning(warning)) return false;
  const int32_t track = qz::Value(warning.Way), second = qz::Value(warning.EsrTwo);
  if (track == 0 || second == 0) return false;
  const int spans = CountSpanRecords(qz::Value(warning.EsrOne), second);
  return spans == 1 || spans == 2;
}

void ApplyAutoBlockWorkChoice(int32_t& flags, bool first, bool second) {
  // A choice that is off clears its bit, so an earlier choice does not linger; the other bits of
  // flags stay as they were.
  flags = first ? flags | kAutoBlockFirstFlag : flags & ~kAutoBlockFirstFlag;
  flags = second ? flags | kAutoBlockSecondFlag : flags & ~kAutoBlockSecondFlag;
}

bool IsEmptyClientRecord(std::span<const uint8_t> record) {
  // The size is tested because all_of is true for an empty span, which would otherwise pass as an
  // empty record.
  return record.size() == kClientRecordBytes && std::all_of(record.begin(), record.end(), [](uint8_t b) { return b == 0; });
}

int32_t ClientRecordCount(std::span<const uint8_t> records) {
  return static_cast<int32_t>(records.size() / kClientRecordBytes);
}

void SetStationEntry(ClientStationEntry& entry, int32_t number) {
  const StationRecord* station = StationRecordByIndex(number);
  entry.stationCode = station != nullptr ? station->EsrCode : 0;
  entry.stationNumber = station != nullptr ? station->Number : 0;
}
