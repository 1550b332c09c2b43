#pragma once
// The station windows' calls of model procedures: on a pupil's workstation
// they go to the server, and a lost server answers as a refusal (0).
#include <cstdint>

#include "Net/ModelInterface.h"

template <typename F>
int32_t AskModel(F call) {
  try {
    return call();
  } catch (const rpc::CallError&) {
    return 0;
  }
}
