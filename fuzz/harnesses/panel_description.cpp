// Any bytes as the panel description: the first line as an element's
// items for both panel kinds (every item read moves forward, the numbers
// of a Tarnix item are at most three), and the whole input as a file whose
// track section is read (each line a key and a value, within 32000
// characters).
#include <cstddef>
#include <cstdint>
#include <string>

#include "Layout/PanelDevices.h"
#include "Layout/PanelZones.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string line = bytes.substr(0, bytes.find('\n'));
  for (int32_t kind : {3, 4}) {
    size_t at = 0, before = 0;
    PanelItem item;
    while (NextPanelItem(line, at, kind, item)) {
      FUZZ_CHECK(at > before);
      before = at;
      FUZZ_CHECK(item.parts >= 1 && item.parts <= 4);
      if (kind == 3 && PanelItemUsable(item, kind)) FUZZ_CHECK(item.parts == 4);
    }
  }
  const std::filesystem::path dir = fuzz_support::FreshFolder("panel");
  fuzz_support::WriteInput(dir / "panel.ini", data, size);
  if (const auto lines = ReadPanelSection((dir / "panel.ini").string(), "1:1СП")) {
    size_t total = 0;
    for (const auto& [key, value] : *lines) total += key.size() + value.size();
    FUZZ_CHECK(total <= 32000);
  }
  return 0;
}
