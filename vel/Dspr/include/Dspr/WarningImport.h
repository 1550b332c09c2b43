#pragma once
// The import of the information centre's XML feeds: each record of the
// parser (Dspr/NSIXmlParser.h) is checked, converted into a warning record
// and applied with ApplyWarning, as a new warning, or as a change of the one
// an earlier record of the same Id made in this game. Bad records are
// logged ("ERROR: предупреждение (Id=...) ..." / "ERROR: окно (Id=...) ...")
// and change nothing; records of stations that are not this polygon's are
// dropped without a line. GUI thread.
#include <cstdint>

#include "Dspr/NSIXmlParser.h"
#include "Dspr/WarningRecord.h"

// The game second of a date ("yyyy/mm/dd", digits and '/') and a time
// ("hh:mm", digits and ':'), seconds 0, in the game's local time; 0 when
// either is missing, empty, 50 characters or longer, shorter than 3 or of
// other characters. A year above 1900 stands as it is, below 70 is 20yy,
// else 19yy; fields out of range carry over.
int32_t DateTimeFromTexts(const char* date, const char* time);
// The track of a possession's designation: 1..4 as written, "одн"/"ОДН"
// (single track) 1; 0 for anything else or without an end station.
void WayFromText(WarningRecord& record, const char* text);
// The record of a warning or of a window (a restriction with no speeds);
// false when a station code is not valid.
bool WarningFromXmlRecord(WarningRecord& record, const NSIXmlRecords& set, const NSIXmlWarning& xml);
bool WarningFromXmlPossession(WarningRecord& record, const NSIXmlRecords& set, const NSIXmlPossession& xml);
// The import's names of the same two conversions: one function each.
inline constexpr auto& ConvertWarningRecord = WarningFromXmlRecord;
inline constexpr auto& ConvertPossessionRecord = WarningFromXmlPossession;

void ImportWarningRecord(const NSIXmlRecords& set, const NSIXmlWarning& xml);
void ImportPossessionRecord(const NSIXmlRecords& set, const NSIXmlPossession& xml);
// The warning number an imported Id became in this game; 0 when none.
uint16_t ImportedWarningNumber(int64_t id, bool possession);
// Forgets the Id that became warning `number` (possessions first).
void ForgetImportedWarning(uint16_t number);
void ClearImportedWarningIds();

// The feeds' codes of origin and cause in the records they make.
inline constexpr int32_t kXmlWarningOrg = 7111;
inline constexpr int32_t kXmlWarningCause = 1604;
inline constexpr int32_t kXmlWarningFlags = 16;
// A start later than this after the game second is refused.
inline constexpr int32_t kXmlWarningFarthestStart = 864000;
