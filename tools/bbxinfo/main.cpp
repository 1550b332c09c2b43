// One line about a black-box file: size, ring head, period, time range and
// the records by kind.
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include "BlackBox/BlackBoxFile.h"
#include "Uart/ParcelLength.h"

namespace {
// The stamp is taken as seconds since 1970 and shown in UTC, whatever the machine's time zone: 0
// gives "01.01.70 00:00:00".
std::string Stamp(int32_t stamp) {
  const time_t t = stamp;
  struct tm parts {};
  gmtime_r(&t, &parts);
  char text[40] = {};
  std::strftime(text, sizeof text, "%d.%m.%y %H:%M:%S", &parts);
  return text;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bbxinfo <system.bbx>\n");
    return 2;
  }
  BlackBox box("bbxinfo", {}, &ParcelLength, [] { return 0; });
  if (!box.OpenForReading(argv[1])) {
    std::printf("%s: no black box (missing, locked or a bad header)\n", argv[1]);
    return 1;
  }
  struct stat st {};
  stat(argv[1], &st);
  const int32_t blocks = box.File().BlockCount();
  std::string line = std::to_string(static_cast<long long>(st.st_size)) + " bytes, " + std::to_string(blocks) +
                     " blocks, position " + std::to_string(static_cast<int>(box.Header().position)) + ", period " +
                     std::to_string(static_cast<int>(box.Header().period)) + " s, ";
  int32_t oldest = 0, newest = 0;
  line += box.TimeRange(&oldest, &newest) ? Stamp(oldest) + " .. " + Stamp(newest) : "no time range";
  std::map<int, long> byKind;
  int bad = 0;
  BbxSmartBlock block(&ParcelLength);
  for (int32_t n = 0; n < blocks; ++n) {
    // A block that ReadBlockChecked refuses is only counted, so the records of the other blocks
    // still reach the summary.
    if (!box.ReadBlockChecked(n, block)) {
      ++bad;
      continue;
    }
    for (int at = 0; at < block.Used();) {
      const int size = block.RecordSizeAt(at);
      // A size of zero or less would leave `at` in place or move it back, so the rest of this
      // block is given up.
      if (size <= 0) break;
      // Records begin 16 bytes into the block's image and the kind is a record's fifth byte: for
      // the record at 0 that is byte 20.
      ++byKind[block.Image()[16 + at + 4]];
      at += size;
    }
  }
  line += ", records";
  if (byKind.empty()) line += " none";
  // The map yields the kinds in ascending order.
  for (const auto& [kind, count] : byKind) line += " " + std::to_string(kind) + ":" + std::to_string(count);
  if (bad) line += ", bad blocks " + std::to_string(bad);
  std::printf("%s\n", line.c_str());
  return 0;
}
