// The answers of an archive keeper to the archive viewers: the range of its
// black box and the list of its graph archives, as the viewers read them.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "frame/LookAnswers.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), std::min(size, kLookAnswerLimit));
  time_t first = 0, last = 0;
  ReadRangeAnswer(bytes, first, last);
  for (const std::string& name : ReadArchiveList(bytes)) {
    // Only bare names of files in the shared folder are taken.
    FUZZ_CHECK(name != "worksave.hem");
    FUZZ_CHECK(name.find('/') == std::string::npos && name.find('\\') == std::string::npos);
    FUZZ_CHECK(name.find("..") == std::string::npos);
    for (unsigned char c : name) FUZZ_CHECK(c >= 0x20 && c != 0x7F);
    time_t start = 0;
    if (const std::optional<std::string> label = ArchiveLabel(name, &start)) {
      // Every label gives back its shift's end, twelve hours on.
      const std::optional<time_t> end = ArchiveShiftEnd(*label);
      FUZZ_CHECK(end.has_value());
      FUZZ_CHECK(*end - start >= 11 * 3600 && *end - start <= 13 * 3600);
    }
  }
  return 0;
}
