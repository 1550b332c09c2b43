#pragma once
// The speed warnings and possession windows the graph shows as marks: the
// 97-byte warning record read field by field, and the record that belongs
// to a mark thread of vReal.
//
// A mark of a warning is a pseudo thread whose unit address is
// kHemWarningPseudoBase + the warning's number. Its record is looked up
// among the warning records the graph keeps (those its file carried).
#include <cstdint>
#include <string>

class THemGlobal;
struct HemThread;

inline constexpr int32_t kHemWarningPseudoBase = 0x7C000000;
inline constexpr size_t kHemWarningRecordSize = 97;
// The end of a warning that holds until it is cancelled.
inline constexpr int32_t kHemWarningOpenEnd = 0x7FFFFFFF;

struct HemWarningRecord {
  int32_t firstPlace = 0;   // the station (first station of a span)
  int32_t secondPlace = 0;  // the span's second station, 0 at one station
  int32_t way = 0;
  int16_t number = 0;
  uint8_t kind = 0;  // 1 speed warning or possession window, 2 row mark, 4 unit warning or context mark
  int32_t distanceFrom = 0, distanceTo = 0;  // metres
  int32_t park = 0;
  int32_t speedPassenger = 0, speedFreight = 0, speedMultiple = 0;
  int32_t start = 0, end = 0, factualEnd = 0;  // game times; 0 factual end: none
  int32_t flags = 0;
  int32_t organisation = 0;
  std::string comment;

  bool OnSpan() const { return secondPlace != 0; }
  bool HasSpeedLimit() const { return speedPassenger != 0 || speedFreight != 0 || speedMultiple != 0; }
  bool IsSpeedWarning() const { return kind == 1 && HasSpeedLimit(); }
  bool IsPossessionWindow() const { return kind == 1 && !HasSpeedLimit(); }
};

HemWarningRecord HemReadWarningRecord(const uint8_t (&bytes)[kHemWarningRecordSize]);
void HemWriteWarningRecord(const HemWarningRecord& record, uint8_t (&bytes)[kHemWarningRecordSize]);

// The warning number of a mark's unit address; -1 for any other address.
int32_t HemWarningNumberOfPe(int32_t pe);

// The graph's record of warning `number` (its low 16 bits); false when it
// holds none.
bool HemWarningByNumber(const THemGlobal& graph, int32_t number, HemWarningRecord& out);

// A changed record (a mark moved with the mouse) replaces the graph's
// record of its number, its text kept; false when the graph holds none.
bool HemReplaceWarningRecord(THemGlobal& graph, const HemWarningRecord& record);

// A new speed warning or possession window (kind 1) becomes a mark through
// the intake: its start, its end, its information and, without speed
// limits, its window. A row mark (kind 2) marks its row (flag 0x10) while
// it is new and unmarks it on a change or removal (`mode` bit 0x1 or 0x2).
// A new dispatcher's mark (kind 4) becomes a mark thread of its place and
// its type (the record's organisation field).
// The span form uses the span row of the warning's two places, the station
// form the station row of its first place; nothing while the graph is off.
void HemNoteSpanWarning(const HemWarningRecord& w, int32_t mode, int32_t distanceFrom, int32_t distanceTo);
void HemNoteStationWarning(const HemWarningRecord& w, int32_t mode);
// A train warning (no place: the unit in `distanceFrom`) marks the threads
// bound to its unit with TF_WARNED while it holds, and unmarks them when it
// is cancelled (its passenger speed -1); the threads are redrawn.
void HemNoteTrainWarning(const HemWarningRecord& w, int32_t mode);
// A cancelled warning leaves the graph: its mark thread goes, a row mark
// unmarks its row, a train warning its unit's threads.
void HemNoteWarningCancelled(const HemWarningRecord& w);
// The mark thread of warning `number` leaves the graph; false when there
// is none.
bool HemRemoveMark(int32_t number);


// A changed warning moves its mark: `THemGlobal::MoveWarningMark`.

// The warning record of a mark thread (its first event a warning's or a
// context mark's start); false when the thread is no such mark or the graph
// holds no record of that number.
bool HemMarkWarning(const THemGlobal& graph, const HemThread& thread, HemWarningRecord& out);

// "I" .. "X" for 1 .. 10, "?" for any other number.
const char* HemRomanTrack(int32_t track);
