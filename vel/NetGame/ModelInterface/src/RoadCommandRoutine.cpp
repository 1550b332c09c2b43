// Procedure 143: a pupil's command on the teacher's server's road. The
// server runs the same OperatorCommand the pupil's road was given, on its
// own road and with the pupil as its caller, for real or as its dry run,
// and answers whether it acts; a pupil's menu item and button are thus
// enabled and taken exactly as the server's own code decides.

#include <string>

#include "Net/ModelInterface.h"
#include "Net/NetModel.h"
#include "engine/CommandRoad.h"
#include "engine/RoadCommandMessage.h"
#include "rpc/Server.h"

namespace {

std::string DottedHostOrder(uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." + std::to_string((a >> 8) & 0xFF) +
         "." + std::to_string(a & 0xFF);
}

}  // namespace

int32_t rpcroadCommand(int32_t mode, int32_t kind, int32_t size, const char* payload, int32_t* result,
                       int32_t* object) {
  *result = 0;
  *object = 0;
  if ((mode != 0 && mode != 1) || size < 0 || (size > 0 && !payload)) return 0;
  OperatorCommand command;
  if (!ReadRoadCommand(kind, reinterpret_cast<const uint8_t*>(payload), static_cast<size_t>(size), command)) return 0;
  // The command goes on the game's road with its caller: a peer without the
  // rights on the station runs nothing there, not even the dry run. A call
  // of this workstation's own routine stays this workstation's.
  const rpc::CallPeer peer = rpc::CurrentCallPeer();
  if (peer.remote) command.caller = RoadCaller::PeerAt(DottedHostOrder(peer.address), 0);
  CommandRoad& served = GameCommandRoad();
  if (mode == 0) return served.Execute(command) ? 1 : 0;
  RoadAnswer answer;
  const bool acts = served.WouldAct(command, answer);
  *result = answer.result;
  *object = static_cast<int32_t>(answer.object);
  return acts ? 1 : 0;
}
