// Procedure 143: a pupil's command on the teacher's server's road. The
// server runs the same OperatorCommand the pupil's road was given, on its
// own road and with the pupil as its caller, for real or as its dry run,
// and answers whether it acts; a pupil's menu item and button are thus
// enabled and taken exactly as the server's own code decides.
#include "Net/RoadCommandRoutine.h"

#include <atomic>
#include <string>

#include "Net/ClientRights.h"
#include "Net/ModelInterface.h"
#include "Net/NetModel.h"
#include "engine/CommandRoad.h"
#include "engine/RoadCommandMessage.h"
#include "rpc/Server.h"

namespace {

// Installed once by the start-up, before the server serves.
std::atomic<RoadOfPeersFn> g_road{nullptr};

std::string DottedHostOrder(uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." + std::to_string((a >> 8) & 0xFF) +
         "." + std::to_string(a & 0xFF);
}

// Whether the calling workstation may operate the command's station: direct
// or dispatcher control, or for a button of the station's control modes
// the control role alone, as a pupil's command message needs. A call of
// this workstation itself, and any outside the server exchange mode, may.
bool CallerMayOperate(const OperatorCommand& c) {
  const int32_t station = c.kind == OperatorCommand::Kind::RouteCheck
                              ? c.extra
                              : static_cast<unsigned char>(c.name.back());
  if (CallerHasStationRights(station, kRightDirect | kRightDispatcher)) return true;
  return c.kind == OperatorCommand::Kind::Button &&
         TheNetModel().IsControlModeCommand(c.name.substr(0, c.name.size() - 1).c_str()) &&
         CallerHasStationRights(station, kRightControlRole);
}

}  // namespace

void SetRoadOfPeers(RoadOfPeersFn road) { g_road = road; }

int32_t rpcroadCommand(int32_t mode, int32_t kind, int32_t size, const char* payload, int32_t* result,
                       int32_t* object) {
  *result = 0;
  *object = 0;
  if ((mode != 0 && mode != 1) || size < 0 || (size > 0 && !payload)) return 0;
  const RoadOfPeersFn road = g_road;
  if (!road) return 0;
  OperatorCommand command;
  if (!ReadRoadCommand(kind, reinterpret_cast<const uint8_t*>(payload), static_cast<size_t>(size), command)) return 0;
  // A peer without the rights on the station runs nothing, not even the dry
  // run. A peer's call names it; a call of this workstation's own routine
  // stays this workstation's.
  if (!CallerMayOperate(command)) return 0;
  const rpc::CallPeer peer = rpc::CurrentCallPeer();
  if (peer.remote) command.caller = RoadCaller::PeerAt(DottedHostOrder(peer.address), 0);
  CommandRoad& served = road();
  if (mode == 0) return served.Execute(command) ? 1 : 0;
  RoadAnswer answer;
  const bool acts = served.WouldAct(command, answer);
  *result = answer.result;
  *object = static_cast<int32_t>(answer.object);
  return acts ? 1 : 0;
}
