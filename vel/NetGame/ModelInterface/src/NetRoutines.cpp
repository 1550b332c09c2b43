// The model interface's routines of the workstation networking itself.
#include "Net/ModelInterface.h"

#include "Net/ParticipantManager.h"
#include "com/Tallyhold.h"

// Reading any key of the server's settings (the database password among
// them) for any caller is refused: nothing in the system calls it. The
// answer is the interface's "none": 0 and nothing copied.
int32_t rpcgetServerProfileString(const char*, const char*, int32_t, char*) { return 0; }

// The role procedures 91 to 94 and 99 are in RoleRoutines.cpp, procedure 95
// in LogoffRoutine.cpp. Stand-ins of the others of the participants, until
// they are built.
int32_t rpcaddPupilEvent(int32_t) { return -1; }
// The game of the results database that the server plays: a pupil's
// workstation makes it its own current game after its start-up transfer.
int32_t rpcgetCurrentGame(int32_t* gameId) {
  *gameId = 0;
  // The routine runs on a server thread of the remote procedures.
  const bool entered = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  {
    com::ComPtr<IUnknown> reports = ParticipantReports();
    com::ComPtr<IDBGameManager> games;
    I4 id = 0;
    if (reports && SUCCEEDED(reports.As(games)) && SUCCEEDED(games->GetGameID(&id))) *gameId = id;
  }
  if (entered) CoUninitialize();
  return *gameId;
}
void rpcrequestRolesRefresh() {}
void rpcgetGamePolygonGuid(int32_t*, char*) {}
// Procedure 141 is in StationLabels.cpp.
