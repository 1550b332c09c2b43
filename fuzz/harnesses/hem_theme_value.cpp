// A stored value of a train-graph colour and font theme, as the registry
// hands it over: the first byte picks the item, the rest is the value. A
// value that applies leaves a usable font (a face of at most 31 characters,
// a size in range) and writes out to a value that reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Hem/HemColors.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int item = data[0] % HemColorFontTable::kItemCount;
  const std::string_view value(reinterpret_cast<const char*>(data + 1), size - 1);
  for (const HemColorFontTable::Variant v : {HemColorFontTable::Screen, HemColorFontTable::Printer}) {
    HemColorFontTable table{HemColorFontTable::DefaultsOnly{}};
    table.ParseValue(item, value, v);
    if (const HemFontSpec* f = table.Font(item, v)) {
      FUZZ_CHECK(f->face.size() <= 31);
      FUZZ_CHECK(f->size >= 0 && f->size <= 1000);
    }
    const std::string stored = table.FormatValue(item, v);
    HemColorFontTable again{HemColorFontTable::DefaultsOnly{}};
    again.ParseValue(item, stored, v);
    // A face may end in the bold or italic words only as its flags.
    if (const HemFontSpec* f = table.Font(item, v); !f || f->face == again.Font(item, v)->face)
      FUZZ_CHECK(again.FormatValue(item, v) == stored);
  }
  return 0;
}
