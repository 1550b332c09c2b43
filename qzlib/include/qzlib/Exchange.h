#pragma once
// The workstation's exchange mode: what drives the model memory and where
// operator commands go, chosen once per start (shell/ExchangeMode.h).
#include <cstdint>

enum class Exchange : int32_t {
  Field = 0,   // against field equipment: a display of the channels, or the
               // simulation with commands to the field channels
  Local = 1,   // local simulation
  Pupil = 2,   // client of a server (a pupil's workstation)
  Server = 3,  // server of a networked game
};

// The one exchange mode of the workstation, for every layer that asks
// (field equipment until the start chooses another). The team start sets it
// before the game exists, the loading pass's selection again; the remote
// procedures' threads read it beside the GUI thread.
Exchange ExchangeMode();
void SetExchangeMode(Exchange mode);
