#pragma once
// The stations' labels: the short names of the roles that hold them in the
// teacher's game, shown in the stations' titles and the classroom's lists.
//
// The workstation asks the simulation's station procedure (141) once at
// start, with one entry per station; the server answers in the same
// entries. A label is six bytes at most and is never read as a terminated
// text: a role name of six letters or more fills its six bytes without a
// zero.
#include <cstddef>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)
// One entry of procedure 141: station code, role code, the label's bytes.
struct RoleShortNameEntry {
  int32_t StationCode;
  int32_t RoleCode;
  char Name[6];
};
static_assert(sizeof(RoleShortNameEntry) == 14);
#pragma pack(pop)

// The entries the workstation sends: per station in station order its ESR
// code and role flags, the label's bytes zero.
std::vector<RoleShortNameEntry> StationLabelRequest();
// Copies the label of every answered entry whose label is not empty into
// the station of its place (entry 0 is station 1). An answer of another
// size than the request's changes nothing; false then.
bool ApplyStationLabels(const std::vector<RoleShortNameEntry>& answer);
// On a simulator: the request through the model interface (locally on the
// server, through the stub on a pupil) and its answer applied. A failed
// remote call leaves the labels as they are.
void FetchStationLabels();
