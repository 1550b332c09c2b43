// Any bytes as the sidings' section of a saved game (a workstation with one
// registered siding), as a yard's journal and as a siding message from the
// network: each reader answers or refuses within its bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TrnFreight/CargoDescription.h"
#include "TrnYards/SidingMessages.h"
#include "TrnYards/SidingRegistry.h"
#include "TrnYards/YardState.h"
#include "fuzz_support.h"
#include "qzlib/ByteImage.h"
#include "qzlib/parse_error.h"
#include "qzlib/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    const std::filesystem::path ini = fuzz_support::ScratchFolder() / "ambrin.ini";
    fuzz_support::WriteInput(ini, std::string("[вводные]\r\n"));
    if (!ProfileSetFile(ini.string().c_str())) return false;
    // The yard takes the standard layout from the built-in catalogue.
    const CargoDescriptionReader reader("");
    if (reader.Error()) return false;
    StationSidings station;
    station.stationCode = 12340;
    TDescrShipYard yard("Лесопилка");
    yard.sidingKey = std::string("ПНП1") + static_cast<char>(1);
    station.sidings.emplace(yard.name, yard);
    SidingRegistry()[station.stationCode] = station;
    return true;
  }();
  FUZZ_CHECK(ready);

  {
    qz::ByteReader in(data, size);
    std::string error;
    const bool read = CheckSidings(in, error);
    FUZZ_CHECK(read || !error.empty());
  }
  {
    qz::ByteReader in(data, size);
    PNPmagazin journal;
    try {
      journal.Read(in);
      FUZZ_CHECK(journal.entries.size() <= 32000);
      FUZZ_CHECK(journal.entries.empty() || journal.lastNumber == journal.entries.back().number);
    } catch (const ParseError&) {
      FUZZ_CHECK(journal.entries.empty());
    }
  }
  const std::optional<SidingMessage> message = ReadSidingMessage(data, size);
  FUZZ_CHECK(!message || (size == kSidingMessageSize && message->key.size() <= kSidingKeyChars &&
                          message->name.size() <= kSidingNameChars));
  return 0;
}
