// The fault state of a saved game as a restore reads it: the header line,
// the fault manager, the fault processes with their behaviour models and
// pickers, into a facade that already runs a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Lgk/FaultManager.h"
#include "qzlib/parse_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FaultManagerFacade facade;
  BlankFault_t running;
  running.names = {"идущая"};
  facade.Manager().Add(running);
  const std::string_view block(reinterpret_cast<const char*>(data), size);
  size_t used = 0;
  try {
    used = facade.LoadBlock(block);
  } catch (const ParseError& e) {
    if (e.code < 100 || e.code > 104) __builtin_trap();
    // A refused block leaves the running fault.
    if (facade.Manager().Count() != 1 || facade.Manager().At(0)->Name() != "идущая") __builtin_trap();
    return 0;
  }
  if (used > size) __builtin_trap();
  // What was taken saves again and reads back whole.
  const std::string again = facade.SaveBlock();
  FaultManagerFacade second;
  if (second.LoadBlock(again) != again.size()) __builtin_trap();
  if (second.Manager().Count() != facade.Manager().Count() ||
      second.Processes().Size() != facade.Processes().Size())
    __builtin_trap();
  return 0;
}
