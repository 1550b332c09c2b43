// Releasing units that the lesson holds back until they are called,
// calling units by their signal name to a place (a fault's recovery train),
// and whether a standing unit may start.
#include <cstring>

#include "Se/Adjacency.h"
#include "Se/SeGlobal.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "movement/CPe.h"
#include "movement/MovementCycle.h"
#include "movement/StoppingServices.h"
#include "movement/TrainNumbers.h"
#include "movement/Waiting.h"

using recstore::DbAddr;

namespace {

// Movement event types scheduled for a released unit.
constexpr int32_t kHeadEvent = 3;
constexpr int32_t kTailEvent = 4;
constexpr int32_t kStopEvent = 7;
// OSOTM_PE: a recovery train may start.
constexpr char kRecoveryClearedToRun = 0x04;
// LITER_PE[0] of a repair vehicle that has still to appear on its way.
constexpr unsigned char kNotYetAppeared = 0xFF;
// The fault subsystem's operation code of a start.
constexpr int32_t kStartOperation = 9;
constexpr int kRecoveryTrainKind = 8, kRepairVehicleKind = 9;

}  // namespace

bool ReleaseHeldUnit(CPe& unit, DbAddr object) {
  unit.SIGNAL_OBJ = object;
  if ((unit.NOMER_PE & kPeNumberMarker) == 0) {
    unit.CheckJointDistance();
    // A unit in the game is called where it stands: it answers whether it
    // is there already.
    return RecoveryArrival(unit);
  }
  unit.NOMER_PE &= ~kPeNumberMarker;
  const int32_t now = static_cast<int32_t>(SimSecond());
  unit.TIMEG_PE += now;
  unit.TIMEH_PE += now;
  if (unit.G_PE == 0) {
    unit.T_BEG = unit.TIMEG_PE;
    unit.CheckJointDistance();
    AddWaitingUnit(unit.address, true);
    return true;
  }
  MovementEventQueue& queue = MovementEventQueue::Instance();
  if (unit.TIP_PE == kRepairVehicleKind) {
    const DbAddr entry = unit.SG_PE;
    const NeighbourPair n = AdjacencyNeighbours(unit.SH_PE);
    const DbAddr ahead = n.first != 0 ? n.first : n.second;
    unit.G_PE = unit.H_PE = entry;
    unit.SG_PE = unit.SH_PE = ahead;
    unit.PG_PE = unit.PH_PE = ahead != 0 ? AdjacencyNext(entry, ahead) : 0;
    unit.T_BEG = 0;
    unit.V_BEG = 0;
    unit.SPEEDING_UP_ACC = 0;
    unit.LITER_PE[0] = static_cast<char>(kNotYetAppeared);
    unit.CheckJointDistance();
    queue.SmenaMS(static_cast<int32_t>(unit.address), kStopEvent, unit.TIMEG_PE, -1, -1, 0);
    return true;
  }
  if (unit.TIP_PE == kRecoveryTrainKind) {
    unit.OSOTM_PE |= kRecoveryClearedToRun;
    unit.CheckJointDistance();
  }
  unit.T_BEG = unit.TIMEG_PE;
  unit.CheckJointDistance();
  queue.SmenaMS(static_cast<int32_t>(unit.address), kHeadEvent, unit.TIMEG_PE, -1, -1, 0);
  queue.SmenaMS(static_cast<int32_t>(unit.address), kTailEvent, unit.TIMEH_PE, -1, -1, 0);
  return true;
}

bool ReleaseUnitBySignalText(CPe& unit, const char* text, DbAddr object) {
  const size_t n = strnlen(unit.SIGNAL_PE, sizeof unit.SIGNAL_PE);
  if (text == nullptr || std::strlen(text) != n || std::memcmp(unit.SIGNAL_PE, text, n) != 0) return false;
  if ((unit.OSOTM_PE & kRecoveryClearedToRun) == 0) {
    unit.OSOTM_PE |= kRecoveryClearedToRun;
    unit.CheckJointDistance();
  }
  ReleaseHeldUnit(unit, object);
  return true;
}

bool IsStartHeldBack(const CPe& unit) {
  return PeCheckUpPending(unit.Record()) ||
         (unit.TIP_PE == kRecoveryTrainKind && (unit.OSOTM_PE & kRecoveryClearedToRun) == 0) || InRestartPause(unit);
}

bool IsStartForbidden(const CPe& unit) {
  return !FaultAllowsUnitAction(unit.address, kStartOperation) ||
         (!unit.IsMoving() && (unit.FEATURES & kPeBrakesFailed) != 0);
}

bool IsReadyToStart(const CPe& unit) {
  const bool placed = (unit.G_PE != 0 && unit.H_PE != 0) || (unit.SG_PE != 0 && unit.SH_PE != 0);
  const bool drawn = (unit.FEATURES & kPeHasLocomotive) != 0 || unit.TIP_PE == kRepairVehicleKind;
  return unit.T_BEG <= SimSecond() && placed && drawn && !IsStartHeldBack(unit) && !IsStartForbidden(unit);
}
