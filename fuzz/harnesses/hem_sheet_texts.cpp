// The sheet texts of the main settings file: a sheet's name format and the
// tab order "LRUлист", split at the first zero byte. A format either is
// refused and leaves the sheet, or gives one more part than stations.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Hem/HemSheets.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t zero = all.find('\0');
  const std::string_view format = all.substr(0, zero);
  const std::string_view order = zero == std::string_view::npos ? std::string_view() : all.substr(zero + 1);
  HemSheet sheet{"", {1001, 1002}, {"", " - "}};
  if (HemSheetSet::ApplyFormat(sheet, format))
    FUZZ_CHECK(sheet.parts.size() == sheet.stations.size() + 1);
  else
    FUZZ_CHECK(sheet.stations.size() == 2 && sheet.parts.size() == 2);
  for (const HemSheetTab& tab : HemSheetSet::ParseTabOrder(order)) (void)tab;
  return 0;
}
