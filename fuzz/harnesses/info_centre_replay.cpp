// The information centre's replay file "imitator.dwc", read from a file as
// the start-up reads it: every message read has a time of at least 1, a text
// within the bound and without '>', and begins on a later line than the one
// before; a stamp that gives a date reads back the same from its own date.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "Spy/SpyInfoCentreReplay.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first line up to its '>' as a stamp.
  const std::string_view stamp = bytes.substr(0, std::min(bytes.find('>'), bytes.find('\n')));
  const int32_t second = InfoCentreReplayStamp(stamp);
  if (second != kReplayBadStamp && stamp.find('&') == std::string_view::npos &&
      stamp.find('-') == std::string_view::npos) {
    const time_t t = second;
    struct tm parts {};
    localtime_r(&t, &parts);
    char again[40];
    std::strftime(again, sizeof again, "%d.%m.%Y %H:%M", &parts);
    FUZZ_CHECK(InfoCentreReplayStamp(again) == second);
  }

  const auto dir = fuzz_support::FreshFolder("replay");
  const auto file = dir / "imitator.dwc";
  fuzz_support::WriteInput(file, data, size);
  InfoCentreReplayFile replay;
  FUZZ_CHECK(replay.Open(file.string()));
  FUZZ_CHECK(replay.Size() == static_cast<long>(size));
  InfoCentreReplayMessage message;
  int32_t line = 0;
  while (replay.Next(message)) {
    FUZZ_CHECK(message.due >= 1);
    FUZZ_CHECK(message.text.size() <= kReplayMessageLimit);
    FUZZ_CHECK(message.text.find('>') == std::string::npos);
    FUZZ_CHECK(message.line > line);
    FUZZ_CHECK(replay.Position() <= replay.Size());
    line = message.line;
  }
  FUZZ_CHECK(!replay.Next(message));
  return 0;
}
