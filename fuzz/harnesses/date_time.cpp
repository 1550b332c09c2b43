// The date and time texts typed in dialogs and read from files.
#include <cstring>
#include <ctime>
#include <string>

#include "fuzz_support.h"
#include "shell/DateTime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz_support::Text(data, size);
  const size_t length = std::strlen(text.c_str());
  tm t{};
  FUZZ_CHECK(static_cast<size_t>(ParseDate(text.c_str(), t)) <= length);
  FUZZ_CHECK(static_cast<size_t>(ParseTimeOfDay(text.c_str(), t)) <= length);
  ParseDateStrict(text.c_str(), t);
  // The calendar record of the pickers from the same bytes.
  if (size >= 16) {
    SYSTEMTIME st;
    static_assert(sizeof st == 16);
    std::memcpy(&st, data, sizeof st);
    SystemTimeFromTimeT(SystemTimeToTimeT(st));
  }
  return 0;
}
