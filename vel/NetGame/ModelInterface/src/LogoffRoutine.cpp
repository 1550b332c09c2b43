// Procedure 95 of the teacher's server: a pupil's workstation is logged off,
// when it gives up or when its "PLAYER_EXIT" arrives.
//
// Only the pupil itself (its own address) or the server's own threads may
// log a pupil off. Its work on the client table and the rights matrix runs
// inside the model lock, which serialises it with the GUI thread that owns
// both: the remote call's frame holds the lock already, and the server's
// notification thread, which calls the routine directly, enters it here.
#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "Net/ClientRights.h"
#include "Net/ModelInterface.h"
#include "Net/NxConn.h"
#include "Net/ParticipantManager.h"
#include "com/Tallyhold.h"
#include "qzlib/ByteImage.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "rpc/Server.h"
#include "Simulate/ModelLock.h"

namespace {

// The address bytes of a participant record (its address in host order).
// The address of a socket address record: family (2 bytes), port (2), the
// IPv4 address in network order (4); false when the record is too short.
bool AddressOfRecord(const char* record, int32_t size, uint32_t& hostOrder) {
  if (!record || size < 8) return false;
  qz::ByteReader r(reinterpret_cast<const uint8_t*>(record), static_cast<size_t>(size));
  r.Skip(4);
  const uint32_t network = r.U32();
  if (!r.ok()) return false;
  hostOrder = ntohl(network);
  return true;
}

}  // namespace

int32_t rpclogoffPupil(int32_t participantId, int32_t recordSize, const char* record) {
  const ComApartment apartment;
  com::ComPtr<IUnknown> controller = ParticipantController();
  com::ComPtr<IUnknown> reports = ParticipantReports();
  if (!controller) return -1;
  CParticipantManager manager;
  if (FAILED(manager.Attach())) return -1;

  tagPartData part{};
  int32_t index = -1;
  bool found = false;
  if (participantId != 0) {
    found = manager.pIPM->GetPupilByDB_ID(participantId, &part, &index) == S_OK;
  } else if (uint32_t address = 0; AddressOfRecord(record, recordSize, address)) {
    found = manager.pIPM->GetPupilByIP(Ip4(address).bytes, &part, &index) == S_OK;
  }
  if (!found) {
    LogError("rpclogoffPupil: участник %d не найден", static_cast<int>(participantId));
    return 0;
  }
  // A pupil logs only itself off: a remote caller must be the participant's
  // own address (a local call is the server's own notification thread).
  if (const uint32_t caller = rpc::CallerAddress(); caller != 0 && caller != qz::Value(part.ip)) {
    const in_addr from{htonl(caller)};
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from, dotted, sizeof dotted);
    LogError("rpclogoffPupil: %s отключает участника %d с другим адресом: отказано", dotted,
             static_cast<int>(qz::Value(part.DB_id)));
    return 0;
  }
  // Found by its address, the pupil's own id names its rows from here on:
  // with id 0 nothing of the pupil would be taken back or removed.
  const int32_t id = qz::Value(part.DB_id);
  const Ip4 address(qz::Value(part.ip));

  const CNetFuncSync model;
  if (!model.Open()) return 0;  // the server shuts down: nothing is left to take back
  TakeControlBack(id);
  com::ComPtr<IGeneralInformator> informator;
  if (SUCCEEDED(controller.As(informator))) informator->ResetParticipant(address.bytes);
  manager.pIPM->RemoveParticipant(address.bytes);

  // The first row from 1 of the pupil is written back as not connected when
  // the GUI thread handles the notice; the row 0 of the server is never the
  // pupil's.
  if (id != 0)
    for (size_t row = 1; row < ClientTable::Instance().Count(); ++row) {
      const ClientTable::Record r = ClientTable::Instance().Get(row);
      if (IsEmptyRecord(r)) continue;
      const ClientRecordView v = ReadClientRecord(r);
      if (v.participantId != id) continue;
      NxConn_PostBreak(v.address, v.port);
      break;
    }

  com::ComPtr<IDBPupilManager> pupils;
  if (!reports || FAILED(reports.As(pupils))) return -1;
  pupils->CheckInPupil(id);
  RemoveClientById(id);
  rpcrequestRolesRefresh();
  return 0;
}
