#pragma once
// Executing telecontrol commands: every telecontrol command ends here. A
// record runs its sub-commands before or after itself, switching the
// current station for each and back, waits at the separation point of a
// two-phase command, and hands each single command to ApplyTuCommand,
// which sends it the way the command road's mode requires: on a model
// (local, server, pupil) as button presses with origin 515, towards field
// equipment as a code word on the station's channel with a "tu.pro" record.
#include <cstdint>
#include <string>

#include "Tu/TuSystem.h"
#include "engine/RoadCaller.h"

class CommandRoad;

// The origin of the button presses of a simulated command.
inline constexpr int kTuPressOrigin = 515;

// The two steps of a command's sequence that leave the telecontrol.
class TuSender {
 public:
  virtual ~TuSender() = default;
  // 0 sent (or nothing to do), -1 refused or failed; may replace the record.
  virtual int Apply(TuCommand& record, int32_t station, int kind) = 0;
  // 1 go on, 0 the operator cancelled.
  virtual int Wait(const TuCommand& record) = 0;
};

// The sequence of a record with its sub-commands over `sender`; the current
// station is the same afterwards as before.
void RunTuSequence(TuSystem& system, TuSender& sender, int32_t station, const TuCommand& record, int kind);

// The program's: the sequence through ApplyTuCommand on `road` and
// WaitTuSeparation. `caller` is who sent the command: this workstation's
// operator, or an outside workstation's link.
void ExecuteTuCommand(CommandRoad& road, int32_t station, const TuCommand& record, int kind,
                      const RoadCaller& caller = RoadCaller::Here());
// Records i with station numbers i, one after another.
void ExecuteTuCommands(CommandRoad& road, const std::vector<TuCommand>& records,
                       const std::vector<int32_t>& stations, int kind, const RoadCaller& caller = RoadCaller::Here());

// One command on the road: 0 sent, -1 refused or failed. A caller other
// than this workstation is checked on the road for the station first, and
// every button press of the command carries it.
int ApplyTuCommand(CommandRoad& road, TuCommand& record, int32_t station, int kind,
                   const RoadCaller& caller = RoadCaller::Here());

// Whether the separation lamp shows the expected state (lit, or dark with
// flag 0x0800): 1 go on at once; otherwise the operator waits for it.
int WaitTuSeparation(const TuCommand& record);

// Makes the station current (after [подмена] substitution): 0 switched, 1
// nothing changed.
int SelectTuStation(TuSystem& system, int32_t station);
