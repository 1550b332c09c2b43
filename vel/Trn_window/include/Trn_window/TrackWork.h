#pragma once
// The small routines that the speed warnings, the train graph's window,
// the networking and the sidings share: whether a warning is a track-work
// window on a span, the choice of the automatic-block work dialog, and the
// client records with their per-station entries.
#include <cstdint>
#include <span>

#include "qzlib/WarningRecord.h"

// A track-work warning (kind 1) without any speed limit.
bool IsPlainSpanWarning(const WarningRecord& warning);
// A plain span warning on one main track (not 0) of a span between two
// stations joined by one or two span records.
bool IsSpanTrackWindow(const WarningRecord& warning);

// The automatic-block work dialog's answer (command 901): bit 0x20 of the
// warning's flags follows its first check box, bit 0x40 its second; the
// other bits stay.
inline constexpr int32_t kAutoBlockFirstFlag = 0x20;
inline constexpr int32_t kAutoBlockSecondFlag = 0x40;
void ApplyAutoBlockWorkChoice(int32_t& flags, bool first, bool second);

// Client records are 1089 bytes (Net/PeerExchange.h, ClientTable::Record).
inline constexpr size_t kClientRecordBytes = 1089;
// All bytes of the record zero; a record of another size is not one.
bool IsEmptyClientRecord(std::span<const uint8_t> record);
// The whole client records in a sequence of bytes.
int32_t ClientRecordCount(std::span<const uint8_t> records);

#pragma pack(push, 1)
// A client record's entry for one station.
struct ClientStationEntry {
  int32_t stationCode;
  int32_t stationNumber;
  uint8_t rights;
};
#pragma pack(pop)
static_assert(sizeof(ClientStationEntry) == 9);

// The entry's code and number of station `number` (1 .. station count; 0
// and 0 for another number); the rights byte is the caller's.
void SetStationEntry(ClientStationEntry& entry, int32_t number);
