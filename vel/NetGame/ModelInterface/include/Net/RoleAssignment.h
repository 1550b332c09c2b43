#pragma once
// The teacher's side of the pupils' roles: the assignment of claimed roles
// to a participant (remote procedure 93 runs it) and the entry events that
// record a participant's roles in the reports database.
#include <cstdint>

#include "com/Orchestrix.h"

// Writes the roles into the active game (participant name, role template,
// used roles), into the participant's record at `index` and the sections of
// the teacher's settings that the server's settings file gives for it, then
// records the entry events. Only on a workstation that serves the game (team
// modes 1 and 3); false when a step fails.
bool TrnAssignRoles(tagPartData& part, int32_t index, const tagGameRole* roles, int32_t count);

// One entry event per role of the participant, with the role id the OR of
// all its role types and the place the role's section (ДНЦ, ДСЦ) or station
// (ДСП). A role of another type is logged and gets no event.
void TrnCheckRole(const tagPartData& part);

// Two roles are the same when type and station code are equal and, where
// both give one, the station numbers too.
bool SameRole(const tagGameRole& a, const tagGameRole& b);

// The value with its four bytes in reverse order.
uint32_t SweepLong(uint32_t value);
