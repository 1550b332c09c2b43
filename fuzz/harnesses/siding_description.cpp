// Any bytes as the siding description of a workstation without stations:
// every line is read, each failure gives one message, and no siding can be
// registered (no object of the file can be found).
#include <cstddef>
#include <cstdint>

#include "TrnFreight/CargoDescription.h"
#include "TrnYards/SidingDescription.h"
#include "TrnYards/SidingRegistry.h"
#include "fuzz_support.h"
#include "platform/codepage.h"
#include "qzlib/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path dir = fuzz_support::FreshFolder("siding_description");
  // The yards take the standard layout from the built-in catalogue.
  static const bool catalogue = [] {
    // The station names are looked up in the settings.
    const std::filesystem::path ini = fuzz_support::ScratchFolder() / "ambrin.ini";
    fuzz_support::WriteInput(ini, std::string("[вводные]\r\n"));
    if (!ProfileSetFile(ini.string().c_str())) return false;
    const CargoDescriptionReader reader("");
    return !reader.Error();
  }();
  FUZZ_CHECK(catalogue);
  fuzz_support::WriteInput(dir / "pnp_priv.qzm", data, size);
  SidingRegistry().clear();
  const SidingDescriptionReader reader(plat::FromUtf8((dir / "pnp_priv.qzm").string()));
  size_t lines = 1;
  for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';
  FUZZ_CHECK(reader.Messages().size() <= 2 * lines);
  FUZZ_CHECK(SidingRegistry().empty());
  return 0;
}
