// Any bytes as the ammeter's blocks that a pupil receives from the server
// (remote procedure 83): only whole blocks become entries, and packing the
// entries again gives back the bytes of those blocks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Simulate/AmmeterSeries.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  AmmeterSeries series;
  series.Receive(bytes);
  size_t whole = 0;
  std::vector<int32_t> codes;
  for (const AmmeterEntry& e : series.Entries()) {
    whole += kAmmeterBlockHead + 4 * e.samples.size();
    codes.push_back(e.station);
  }
  FUZZ_CHECK(whole <= size);
  std::string again(whole, '\0');
  const size_t packed = series.Pack(codes.data(), codes.size(), again.data(), again.size());
  FUZZ_CHECK(packed == whole);
  FUZZ_CHECK(again == bytes.substr(0, whole));
  // A buffer too small for any block takes none.
  char small[kAmmeterBlockHead - 1];
  FUZZ_CHECK(series.Pack(codes.data(), codes.size(), small, sizeof small) == 0);
  return 0;
}
