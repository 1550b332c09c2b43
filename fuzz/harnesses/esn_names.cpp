// The station-name file "ESN_nam.xml" of the storage.
#include <string>

#include "esn_names.h"
#include "fuzz_support.h"

// Reads the input back from disk as a name table, then looks up each entry by its own key, which
// must succeed; an empty table checks nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto dir = fuzz_support::FreshFolder("esn");
  const auto file = dir / "ESN_nam.xml";
  fuzz_support::WriteInput(file, data, size);
  vaultkeep::EsnNames names;
  vaultkeep::ReadEsnNames(file.string(), names);
  for (const auto& [esr, station] : names) {
    std::string out;
    FUZZ_CHECK(vaultkeep::LookupStationName(names, esr, out, 32, 25));
    FUZZ_CHECK(out.size() < 32);
    // With 0 in place of 32 the result is ignored: the call only has to return.
    vaultkeep::LookupStationName(names, esr, out, 0, 1);
  }
  return 0;
}
