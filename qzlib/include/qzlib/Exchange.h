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
