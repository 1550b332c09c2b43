/*
 * Looks up language pack texts by a code and carries a record address inside a list line. The
 * writing and the reading half of the hidden reference have to keep one form: the writer puts "@"
 * and the decimal address last, so the reader can search from the end of the line.
 */
#include "Info/ReferenceTexts.h"

#include <algorithm>
#include <cstring>

#include "Se/o_base.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

std::string Text(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  return text != nullptr ? text : "";
}

}  // namespace

std::string LocomotiveStatusText(int32_t status) {
  if (status >= 0 && status <= 3) return Text(kTextKindOfUseFirst + static_cast<uint32_t>(status));
  if (status == 4) return Text(kTextKindOfUseFour);
  return Text(kTextKindOfUseOther);
}

bool LocomotiveStatusText(int32_t status, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return false;
  const std::string text = LocomotiveStatusText(status);
  // One byte is held back for the zero: a size of 4 keeps 3 characters of a longer text.
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return true;
}

std::string ObjectKindName(uint32_t address) {
  switch (ObjectRecordType(address)) {
    case 1: return Text(kTextObjectKindApproach);
    case 2: return Text(kTextObjectKindSwitch);
    case 3: return Text(kTextObjectKindTrack);
    case 6: return Text(kTextObjectKindShuntingSignal);
    case 7: return Text(kTextObjectKindTrainSignal);
    case 8: return Text(kTextObjectKindCallOnSignal);
    default: return {};
  }
}

uint32_t HiddenReferenceNumber(std::string_view line) {
  const size_t at = line.rfind('@');
  if (at == std::string_view::npos) return 0;
  uint64_t value = 0;
  for (size_t i = at + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    // The sum is 64 bits wide and checked after each digit, so it cannot wrap before the check:
    // 4294967295 still passes, 4294967296 gives 0.
    value = value * 10 + static_cast<uint64_t>(line[i] - '0');
    if (value > UINT32_MAX) return 0;  // no record address is that long
  }
  return static_cast<uint32_t>(value);
}

std::string HiddenReference(uint32_t address) { return std::string(85, ' ') + "@" + std::to_string(address); }
