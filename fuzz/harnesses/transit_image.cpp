// Any bytes as the layout transit image "maket_transit.xml": what reads is
// within the record sizes, and written again it reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "movement/TransitImage.h"
#include "recstore/engine.h"

namespace {

// The composition number the seeds carry.
constexpr uint32_t kComposition = 12345;

std::vector<uint8_t> Trimmed(std::vector<uint8_t> bytes) {
  while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::FreshFolder("transit");
  const std::string text = fuzz_support::Text(data, size);
  const auto content = ParseLayoutTransit(text, kComposition);
  if (!content) return 0;
  for (const TransitUnit& unit : content->units) {
    FUZZ_CHECK(unit.record.size() == TransitRecordSize(recstore::PE_REC));
    bool locomotive = false;
    for (const TransitRecord& m : unit.members) {
      FUZZ_CHECK(TransitRecordSize(m.type) != 0 && m.type != recstore::PE_REC);
      FUZZ_CHECK(m.bytes.size() == TransitRecordSize(m.type));
      FUZZ_CHECK(m.type != recstore::LBR_REC || locomotive);
      if (m.type != recstore::LBR_REC) locomotive = m.type == recstore::LOK_REC;
    }
  }
  const auto again = ParseLayoutTransit(TransitImageText(*content, kComposition), kComposition);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->units == content->units);
  FUZZ_CHECK(Trimmed(again->objects) == Trimmed(content->objects));
  FUZZ_CHECK(!ParseLayoutTransit(TransitImageText(*content, kComposition + 1), kComposition));
  return 0;
}
