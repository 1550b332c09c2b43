// The logic-control log "lgLog.txt": read as the file-error viewer reads
// it. One entry per line, the complete ones counted, every text ending
// inside its field; nothing stops.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Tu/LogicControlLog.h"
#include "fuzz_support.h"
#include "qzlib/profile.h"
#include "wl/lang.h"

namespace {
bool Terminated(const char* field, size_t width) { return strnlen(field, width) < width; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path folder = fuzz_support::ScratchFolder() / "lglog";
  static const bool set = [] {
    std::filesystem::create_directories(folder);
    LoadLanguage(25);  // the read format is the pack's
    fuzz_support::WriteInput(folder / "ambrin.ini", "[настройка]\r\nЛогическийКонтроль=да\r\n");
    if (!ProfileSetFile((folder / "ambrin.ini").string().c_str())) return false;
    InitLogicControlLog();
    return LogicControlOn();
  }();
  FUZZ_CHECK(set);
  fuzz_support::WriteInput(folder / kLogicControlLogName, data, size);
  std::vector<LogicControlEntry> entries;
  int count = -1;
  FUZZ_CHECK(ReadLogicControlLog(entries, count) == 1);
  FUZZ_CHECK(count >= 0 && static_cast<size_t>(count) <= entries.size());
  size_t lines = 0;
  for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';
  if (size > 0 && data[size - 1] != '\n') ++lines;
  FUZZ_CHECK(entries.size() == lines);
  for (const LogicControlEntry& e : entries) {
    FUZZ_CHECK(Terminated(e.objectText, sizeof e.objectText));
    FUZZ_CHECK(Terminated(e.stationName, sizeof e.stationName));
    FUZZ_CHECK(Terminated(e.text1, sizeof e.text1));
    FUZZ_CHECK(Terminated(e.text2, sizeof e.text2));
  }
  return 0;
}
