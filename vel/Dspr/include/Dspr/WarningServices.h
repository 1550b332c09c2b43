#pragma once
// Small operations on a warning record that the table, the application of
// warnings, the dialogs and the importers share: validity, zone tests,
// comparison, text blocks and object names. None keeps state.
#include <cstdint>
#include <string>

#include "Dspr/WarningRecord.h"

// A code of 10000..99999 is valid; a smaller one is widened by 10 (written
// back) and valid when it then reaches 10000; any other is not.
bool NormaliseEsr(int32_t& code);
// The check of the station codes of outside records: a code of
// 10000..99999 stands, a four-digit one becomes its five-digit form (written
// back); any other code, and none, is refused and left as it is.
bool NormalizeEsrCode(int32_t* code);

// 0 valid; 8 a train warning without index or speed, 3 no start time,
// 1 no valid first station, 5 (simulation) a closure reaching a track end,
// 6 a station warning naming no object.
int WarningValidityCode(const WarningRecord& record);

// Whether a span restriction's zone reaches outside min(a, b)..max(a, b).
bool WarningZoneOutside(const WarningRecord& record, int32_t a, int32_t b);
// Clamps a span restriction's zone into min(a, b)..max(a, b).
void ClampWarningZone(WarningRecord& record, int32_t a, int32_t b);

// The two lie at the same place at overlapping times.
bool WarningSamePlace(const WarningRecord& record, const WarningRecord& other);
// Every field that matters is equal, the comment's bytes too.
bool WarningEquals(const WarningRecord& record, const WarningRecord& other);

// In a simulation mode, whether a closure (smallest speed 0) holds a track
// end object: at a station the object at DistanceFrom.
bool ClosureHitsTrackEnd(const WarningRecord& record);
// The station object test: a track object of OBJTYPE 5, or one that misses
// a neighbour and has an apostrophe in its name.
bool IsTrackEndObject(uint32_t object);

// Whether this workstation may handle the warning: a train warning when it
// may operate the train's unit; a station-object warning or graph mark on a
// span when the peer link allows its kind there; a span restriction always,
// except on a teacher's server or a pupil's workstation whose own client
// record is empty or whose stations hold none of the sections the zone
// covers; a warning at a station when the peer link allows it and this
// workstation does not only view the station. Any other type: false.
bool WarningWithinRights(const WarningRecord& record);
// Whether the warning can be changed from the lists: a restriction, a
// station-object warning or a graph mark whose place is known here (every
// station it names is one of the polygon's; a train's warning names its
// unit). Any other type: false.
bool WarningIsActiveOnSpan(const WarningRecord& record);
// Whether this workstation may operate the rolling unit and, in a
// simulator, the unit's train has a warning. The answer needs the model's
// remote procedure 65, which lies above this library: the start-up
// installs it (SetTrainWarningAccess); reaching it uninstalled is the
// fatal stop.
bool TrainWarningAccessible(uint32_t unit);
void SetTrainWarningAccess(bool (*test)(uint32_t unit));
bool TrainWarningAccessInstalled();

// The record gets a new text block of the text (none for an empty text);
// the caller owns it until the table takes the record.
void SetWarningComment(WarningRecord& record, const std::string& text);
// Releases the record's block and clears the reference.
void FreeHeapBuffer(WarningRecord& record);
// A train warning's three speeds; the object fields cleared.
void SetTrainWarningSpeeds(WarningRecord& record, int32_t speed);
// The station object's name, type and nature into the record (cleared
// first); nothing for a span warning.
void WarningObjectName(uint32_t object, WarningRecord& record);
