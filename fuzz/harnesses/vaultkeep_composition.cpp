// The storage's reader of composition files ("*.mnc", packed or plain):
// the station headers, with every table stepped over.
#include "vaultkeep_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vaultkeep_fuzz::Scratch& scratch = vaultkeep_fuzz::TheScratch();
  std::vector<vaultkeep::StationHeader> headers;
  vaultkeep::ReadComposition(scratch.Put("polygon.mnc", data, size), headers);
  for (const vaultkeep::StationHeader& h : headers) vaultkeep::FindCompositionStation(headers, h.Esr());
  scratch.EndPass();
  return 0;
}
