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
#include "engine/RoadCaller.h"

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

struct OperatorCommand {
  enum class Kind {
    Button,        // a button's press (1) or release (0) by name, or a held prompt (" code station")
    RedCapSet,     // `name` is the switch's name
    RedCapRemove,
    CrankToPlus,   // `object` is the switch's record address
    CrankToMinus,
    SwitchMark,
    SwitchUnmark,
    // Whether the route `object` could be set (`press` 1) or has a setting
    // to cancel (`press` 0) at the station numbered `extra`; only a dry
    // run, whose answer (RoadAnswer) is the route setting's result and the
    // object that blocks it. Asked of the model this workstation shows in
    // every mode (the server's on a pupil).
    RouteCheck,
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
};

// What a dry run found beside its yes or no: for a route check the route
// setting's result (8 no such route, 2 or 4 blocked, else free) and the
// object that blocks it.
struct RoadAnswer {
  int result = 0;
  uint32_t object = 0;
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
  // The same command, run so that nothing changes: whether Execute would
  // act now. A button of the local model runs the model's own code as a dry
  // run, stopped at its first write, with the model memory put back.
  bool WouldAct(const OperatorCommand& command);
  // The same, with what the dry run found.
  bool WouldAct(const OperatorCommand& command, RoadAnswer& answer);

 private:
  bool Run(const OperatorCommand& command, bool dryRun, RoadAnswer& answer);

  RoadMode mode_ = RoadMode::ViewOnly;
  CommandSinkFn sink_ = nullptr;
};
