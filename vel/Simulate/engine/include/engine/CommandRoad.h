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
// nothing.
#include <cstdint>
#include <string>

#include "qzlib/Exchange.h"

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
  };
  Kind kind = Kind::Button;
  std::string name;
  uint32_t object = 0;
  int press = 1;
  // The sink's extra value of a button (a telecontrol key pressed without
  // the end of a route set gives 0).
  int extra = 1;
  int source = 0;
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

 private:
  bool Run(const OperatorCommand& command, bool dryRun);

  RoadMode mode_ = RoadMode::ViewOnly;
  CommandSinkFn sink_ = nullptr;
};
