// The warnings file ("warning.wrn") as its load reads it: a file that reads
// gives records of the warning types only, texts within their limit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Dspr/WarningsFile.h"
#include "qzlib/GameSlots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GameSlots game;
  game.Install();
  std::vector<WarningFileRecord> records;
  std::string reason;
  const bool read = ReadWarningsFileBytes(std::string_view(reinterpret_cast<const char*>(data), size), records, reason);
  if (!read && (!records.empty() || reason.empty())) __builtin_trap();
  for (const WarningFileRecord& r : records) {
    const uint8_t type = r.record.Type;
    if ((type != 1 && type != 2 && type != 4) || r.text.size() > kWarningFileCommentLimit) __builtin_trap();
  }
  return 0;
}
