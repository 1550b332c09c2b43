#pragma once
// The wagon check-up of a standing train and the unit's place text that
// the check-up dialogs show. While a check-up runs, TIME_CHECK_UP is the
// game second at which it ends (the unit may not depart before); its end
// is the movement event MS_FINISH_CHECKUP (type 22), which records where
// the unit stood (ESR1_CHECK_UP, ESR2_CHECK_UP) and reports to the station.
//
// All of it runs under the model lock.
#include <cstdint>
#include <string>

#include "recstore/schema.h"

class CPe;

inline constexpr int32_t kFinishCheckUpEvent = 22;  // MS_FINISH_CHECKUP

// Seconds: the larger of the control and the technical inspection time for
// every wagon numbered 10 000 000 or more, the technical time for the
// others (the settings "ВремяКОвагона", "ВремяТОвагона").
int32_t CheckUpDuration(const CPe& unit);
bool IsCheckUpRunning(const CPe& unit);
// Start: the previous end kept, the new end now + duration, the end event
// scheduled. Stop: the event removed, the kept end forgotten. Cancel: the
// kept end back, then Stop. Each writes the unit and redraws its numbers.
void StartCheckUp(CPe& unit);
void StopCheckUp(CPe& unit);
void CancelCheckUp(CPe& unit);
// For the workstation of that client record: only when it may operate the
// unit. Toggle cancels a running check-up and starts one otherwise.
void CancelCheckUpFor(CPe& unit, const char* client);
void ToggleCheckUpFor(CPe& unit, const char* client);
// Whether the workstation of that client record may see and operate the
// unit: a unit with its head section, not braking to a stop outside a
// siding (FEATURES 0x0080 without 0x0100), whose head's station the
// workstation may operate (direct or dispatcher control). A head on a haul section counts for the station of the section
// ahead of the head or behind it, and for a dispatcher's role type (bits
// 0x201) for either station of the haul. A unit without a section ahead
// of its head is seen everywhere. The rights are those of the caller's
// session (SessionClientRow): on the teacher's server a pupil's call is
// judged by its own row, whatever client record it names.
bool UnitInWorkstationArea(const CPe& unit, const char* client);
// The station codes of where the unit stands, from its tail: the station
// of the first object that is not a haul section, or the span's two.
void SetCheckUpPlace(CPe& unit);
// The first object along the occupied sections from the tail that belongs
// to a master, else the first readable one; 0 for none.
recstore::DbAddr FirstPlaceObject(const CPe& unit);
// The station's short name of that object, or its span's name; empty for
// none.
std::string PlaceName(const CPe& unit);
