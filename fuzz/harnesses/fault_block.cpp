// The fault block of a saved game (the header line, the fault manager's
// protocol and its faults), as a restore reads it into a fresh facade.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Lgk/FaultManager.h"
#include "qzlib/parse_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FaultManagerFacade facade;
  const std::string_view block(reinterpret_cast<const char*>(data), size);
  try {
    facade.LoadBlock(block);
  } catch (const ParseError& e) {
    if (e.code < 100 || e.code > 104) __builtin_trap();
    return 0;
  }
  // What was taken saves again: the faults read are all there.
  FaultManagerFacade again;
  again.LoadBlock(facade.SaveBlock());
  if (again.Manager().Count() != facade.Manager().Count()) __builtin_trap();
  return 0;
}
