// The model interface's routines of the workstation networking itself.
#include "Net/ModelInterface.h"

// Reading any key of the server's settings (the database password among
// them) for any caller is refused: nothing in the system calls it. The
// answer is the interface's "none": 0 and nothing copied.
int32_t rpcgetServerProfileString(const char*, const char*, int32_t, char*) { return 0; }

// Stand-ins of the role procedures of the teacher's server, which work on
// the participant manager and the results database: until those are built
// each answers as without its COM objects.
int32_t rpcgetAvailableRoleCount(int32_t* out1) {
  *out1 = 0;
  return 0;
}
int32_t rpcgetAvailableRoles(int32_t*, tagGameRole*, int32_t) { return 0; }
int32_t rpcassignRoles(int32_t, int32_t, const tagGameRole*) { return 0; }
int32_t rpcgetGameState() { return 0; }
int32_t rpclogoffPupil(int32_t, int32_t, const char*) { return -1; }
int32_t rpcaddPupilEvent(int32_t) { return -1; }
int32_t rpcgetCurrentGame(int32_t* out1) {
  *out1 = 0;
  return 0;
}
void rpcrequestRolesRefresh() {}
int32_t rpcgetBusyRoles(int32_t, const tagGameRole*, int32_t*, char*) { return 0; }
void rpcgetGamePolygonGuid(int32_t*, char*) {}
void rpcgetRoleShortNames(int32_t, char*) {}
