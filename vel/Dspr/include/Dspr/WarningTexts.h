#pragma once
// The texts of speed warnings and track-work windows: positions as
// kilometre and picket, the automatic-block text of a window on a two-track
// span. All 8-bit texts; the interface words follow the interface's code
// page.
#include <cstdint>
#include <string>

#include "Dspr/WarningRecord.h"

// "<km>км <picket>пк": 12345 -> "12км 3пк", 300 -> "0км 3пк"; a position of
// fewer than three digits -> "0.0". (Declared for the station model in
// Dspr/ApproachMarks.h too.)
std::string KilometreText(int32_t position);
// "%5.1f" of the metres in kilometres.
std::string MetresAsKm(int32_t metres);

// The other main way (1 or 2) of a window on way 1 or 2 whose automatic
// block does not work in the regular (flag 0x20 clear), respectively
// irregular (flag 0x40 clear), direction; else 0.
int32_t WindowOtherTrackNoRegular(const WarningRecord& record);
int32_t WindowOtherTrackNoIrregular(const WarningRecord& record);
// Appends "АБ по <other> гл. пути " and the working directions of a window
// on way 1 or 2; nothing for any other record.
void WarningAutoBlockText(const WarningRecord& record, std::string& text);

#pragma pack(push, 1)
// The display text of a warning or window: fixed, zero-terminated fields.
struct WarningDisplayText {
  uint8_t flags;  // 0x01 station, 0x02 no place, 0x04 ended, 0x08 window
  char title[40];
  char speeds[45];
  char placeKind[9];
  char placeName[50];
  char zone[24];
  char track[20];
  char period[40];
};
#pragma pack(pop)
static_assert(sizeof(WarningDisplayText) == 229);

// Fills `out` (zeroed first) for a type-1 record; a longer text is cut to
// its field.
void FormatTrackWorkWindow(WarningDisplayText& out, const WarningRecord& record, bool noTitle);

// Appends the protocol line of a warning (place, object or zone, speed,
// start, end, "#index"), its comment when its block holds more than 15
// bytes, and a rule of 76 '-'.
void TrackWorkWindowText(const WarningRecord& record, std::string& text, int index);

// "<name A>(<km>)-<name B>(<km>)" of a span's stations (codes or numbers;
// "????" for one without a name) with the given end positions in metres.
void SpanEndsText(std::string& text, int32_t stationA, int32_t stationB, const int32_t (&ends)[2]);
