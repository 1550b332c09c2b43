// Any bytes as the outside workstation's process list file: every entry
// keeps within its line's bounds and splits into words without a shell.
#include <string>

#include "Operator/ExternalArmLauncher.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const ProcessListEntry& e : ParseProcessList(text)) {
    FUZZ_CHECK(!e.command.empty());
    FUZZ_CHECK(e.command.size() <= kProcessListLineLimit);
    FUZZ_CHECK(e.command.find('\n') == std::string::npos);
    for (const std::string& word : SplitCommandLine(e.command)) FUZZ_CHECK(word.size() <= e.command.size());
  }
  return 0;
}
