#pragma once
// The one road of operator commands. Every action of the operator in a
// station window (a click or release of a button, a key, a menu item: red
// caps, crank throws, marks of switches) is an OperatorCommand on the road
// that the window was handed when it was made. The road's mode says where
// a command goes: the model of this workstation, the teacher's server (a
// pupil), the field equipment's channels, or nowhere (view only).
//
// A menu item's enabled state is the road's dry run of its command
// (WouldAct): the same code as the execution, run in a mode that changes
// nothing. A pupil's road asks the teacher's server, which runs the same
// command on its own road and answers whether it acts: every dry run and
// every menu command; a button's press itself goes as the pupil's command
// message, which the server runs under the pupil's workstation.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/RoadCaller.h"

#include "qzlib/Exchange.h"
#include "qzlib/WarningRecord.h"

// The command sink of a mode: (model memory, its size, command text, press
// flag, gate flag, extra value, source) -> result text or none.
using CommandSinkFn = const char* (*)(uint8_t* modelMemory, uint32_t size, const char* text, int press,
                                      int gate, int extra, int source);

enum class RoadMode {
  LocalModel,      // the model runs here (local simulation, a networked game's server)
  PupilOfServer,   // a pupil's workstation: the teacher's server runs the model
  FieldEquipment,  // commands go to the field channels
  ViewOnly,        // commands go nowhere
};

// The road mode of an exchange mode. The two stay apart: local simulation
// and a networked game's server both run the model here, and against field
// equipment the commands go to the field channels where the field takes
// commands (`fieldTakesCommands`), nowhere on a display of the channels.
RoadMode RoadModeFor(Exchange exchange, bool fieldTakesCommands);

struct OperatorCommand {
  enum class Kind {
    Button,        // a button's press (1) or release (0) by name, or a held prompt (" code station")
    RedCapSet,     // `name` is the switch's name
    RedCapRemove,
    CrankToPlus,   // `object` is the switch's record address
    CrankToMinus,
    SwitchMark,
    SwitchUnmark,
    UnitRemove,    // `object` is the unit's record address: it is taken off the model
    // Whether the route `object` could be set (`press` 1) or has a setting
    // to cancel (`press` 0) at the station numbered `extra`; only a dry
    // run, whose answer (RoadAnswer) is the route setting's result and the
    // object that blocks it. Asked of the model this workstation shows in
    // every mode (the server's on a pupil).
    RouteCheck,
    // The speed warnings: `warning` is entered (ApplyWarning mode 0),
    // changed (mode 3, not cancelled) or cancelled (mode 3, the record
    // cancelled first). This workstation's own are checked by the
    // warning's rights (WarningWithinRights); a pupil's go to the teacher's
    // server, whose road runs them for the pupil when it controls the
    // warning's stations (a train warning's: its unit's station). Their dry
    // run is that check alone.
    WarningEnter,
    WarningChange,
    WarningCancel,
    // A train-graph peer's signal (`signal`, its source channel written at
    // +4 and +8) that changes the model: its kind's row of the graph-signal
    // table (engine/GraphSignalRows.h) runs it. The caller is the channel.
    // It runs in every road mode: the train graph is no station model.
    GraphSignal,
    // The train spotting's placement: the unit `object` goes onto exactly
    // `sections` (head to tail; none takes it off the track). Only this
    // workstation's own, on the model it runs, with the control of the
    // sections' stations.
    UnitPlace,
  };
  Kind kind = Kind::Button;
  std::string name;
  uint32_t object = 0;
  int press = 1;
  // The sink's extra value of a button (a telecontrol key pressed without
  // the end of a route set gives 0).
  int extra = 1;
  int source = 0;
  // Who asks: this workstation unless a peer's call or message brought it.
  RoadCaller caller;
  // The warning of the warning kinds; a pupil's comes with its text (its
  // Comment bytes name no block of this workstation's).
  WarningRecord warning{};
  std::string warningText;
  // The signal of a GraphSignal.
  std::vector<uint8_t> signal;
  // The sections of a UnitPlace.
  std::vector<uint32_t> sections;
};

// The call number of a pupil's command message (network sub-kind 33) in
// the road's refusal line.
inline constexpr int32_t kPupilCommandCall = 33;

// What an entry of the road asks of its caller's rights: control (direct
// or dispatcher, not handed over) of every station it acts on, or the
// teacher's session.
struct RoadCall {
  // The remote procedure's number, 33 for a pupil's command message.
  int32_t procedure = 0;
  // Station numbers; a call whose object was not found names station 0,
  // which nobody controls.
  std::vector<int32_t> stations;
  bool teacherSession = false;
  // Names no station: any peer with a row of its own may.
  bool participant = false;
  // A station's control-mode button: a row holding the control role (not
  // yet the control) may press it to ask for the control.
  bool controlModeCommand = false;
  // A refused dry run writes no line.
  bool dryRun = false;
  // A train-graph peer's signal (procedure: its kind): the caller must be
  // the linked peer at its address with what its row asks (`graphRights`,
  // `roleBits` on one of `stations`), in every exchange mode.
  bool graphSignal = false;
  uint8_t graphRights = 0;  // a GraphSignalRights
  int32_t roleBits = 0;
  bool noStationNeedsLinkOnly = false;
};

// What a dry run found beside its yes or no: for a route check the route
// setting's result (8 no such route, 2 or 4 blocked, else free) and the
// object that blocks it.
struct RoadAnswer {
  int result = 0;
  uint32_t object = 0;
  // The warning kinds: the record as the table now holds it (a new Id, a
  // located zone).
  WarningRecord warning{};
};

class CommandRoad {
 public:
  // View only.
  CommandRoad() = default;
  // `sink` takes the buttons' texts; none for view only.
  CommandRoad(RoadMode mode, CommandSinkFn sink) : mode_(mode), sink_(sink) {}

  RoadMode Mode() const { return mode_; }
  CommandSinkFn Sink() const { return sink_; }
  // Whether the road's commands reach a model (here or the server's).
  bool ReachesModel() const { return mode_ == RoadMode::LocalModel || mode_ == RoadMode::PupilOfServer; }

  // Runs the command; whether it acted: changed the model or was accepted.
  // A button of the local model acted when it wrote to the game (through a
  // write point, qzlib/DryRun.h, or into the model memory); a button handed
  // on to a server or the field channels is taken.
  bool Execute(const OperatorCommand& command);
  // The same, with what the command left: a warning's record as applied.
  bool Execute(const OperatorCommand& command, RoadAnswer& answer);
  // The same command, run so that nothing changes: whether Execute would
  // act now. A button of the local model runs the model's own code as a dry
  // run, stopped at its first write, with the model memory put back.
  bool WouldAct(const OperatorCommand& command);
  // The same, with what the dry run found.
  bool WouldAct(const OperatorCommand& command, RoadAnswer& answer);

  // Whether the caller may make the call. This workstation, where it runs
  // the model (local simulation, the teacher's server), needs its own
  // control of every station the call names (HasControlRights; a
  // control-mode button and a call naming no station need none); a pupil's
  // command is checked by its server. A peer outside the server exchange
  // mode may (no rights table exists there). On the server a peer needs a client-table row of its own
  // (by address and port for a command message, by address for a remote
  // call) with control of every station the call names; the teacher's
  // session is never a peer's. A refusal (not of a dry run) writes
  // "Вызов N от <address> отвергнут: нет прав" to the error log, at most
  // once a second per address in a game. A graph signal's caller is
  // checked against the link's tables: a refusal writes "Сигнал ГИД вида N
  // от <address> отвергнут: нет прав" as rarely. An outside workstation's
  // link may act only on stations it serves (SetOutsideLinkStations) and
  // only where this workstation itself may (its own control of each); it
  // is never the teacher's session nor a participant. Its refusal writes
  // "Команда внешнего АРМ <address> отвергнута: нет прав" as rarely.
  static bool Admits(const RoadCaller& caller, const RoadCall& call);
  // The caller of the command whose sink runs now on this thread; this
  // workstation outside a sink.
  static const RoadCaller& RunningCaller();

 private:
  bool Run(const OperatorCommand& command, bool dryRun, RoadAnswer& answer);
  bool RunGraphSignal(const OperatorCommand& command, bool dryRun);

  RoadMode mode_ = RoadMode::ViewOnly;
  CommandSinkFn sink_ = nullptr;
};

// The stations (numbers in the composition) an outside workstation's link
// serves: the only ones its commands may name. The link sets them when it
// starts and empties them when it stops; they belong to the game.
void SetOutsideLinkStations(std::vector<int32_t> stations);

// The game's road. It belongs to the game: the loading pass chooses it for
// its game, and a game made after another starts view only until it is
// chosen again.
CommandRoad& GameCommandRoad();
