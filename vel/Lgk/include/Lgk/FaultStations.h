#pragma once
// The station at which a fault procedure acts, and which of its calls a
// station's control allows (the rest are the teacher's session's): what the
// command road checks a remote caller's rights on.
#include <cstdint>

// The station of fault `key`'s object (its first object, else its process's);
// 0 for no such fault or no fault service.
int32_t StationOfFaultKey(int32_t key);
// The station of the fault that holds event `number`; 0 for none.
int32_t StationOfFaultEvent(int32_t number);
// Whether a status given with a fault's event only reports it (none,
// detected, journal): a station's duty may; another status is the teacher's.
bool IsFaultReportStatus(int32_t status);
// Whether a template is one of the "Исправный ..." templates that a duty
// uses at a station it controls; the others are the teacher's.
bool IsHealthyFaultTemplate(const char* name);
