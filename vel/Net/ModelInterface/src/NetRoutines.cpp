// The model interface's routines of the workstation networking itself.
#include "Net/ModelInterface.h"

// Reading any key of the server's settings (the database password among
// them) for any caller is refused: nothing in the system calls it. The
// answer is the interface's "none": 0 and nothing copied.
int32_t rpcgetServerProfileString(const char*, const char*, int32_t, char*) { return 0; }

// The role procedures 91 to 94 and 99 are in RoleRoutines.cpp, procedure 95
// in LogoffRoutine.cpp. Stand-ins of the others of the participants, until
// they are built.
int32_t rpcaddPupilEvent(int32_t) { return -1; }
int32_t rpcgetCurrentGame(int32_t* out1) {
  *out1 = 0;
  return 0;
}
void rpcrequestRolesRefresh() {}
void rpcgetGamePolygonGuid(int32_t*, char*) {}
void rpcgetRoleShortNames(int32_t, char*) {}
