/*
 * Writes the model's memory to files at the clock times listed in the settings. Each call rereads
 * the list if the profile has changed, then writes the moments of the current game day that have
 * come due and are not yet taken. What was taken is remembered in one static record without a
 * lock, until ResetMemorySnapshots clears it.
 */
#include "shell/MemorySnapshots.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "BlackBox/BlackBoxMain.h"
#include "Net/GameState.h"
#include "qzlib/ByteImage.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"

namespace {
struct SnapshotState {
  uint64_t generation = ~0ull;
  std::vector<int32_t> moments;
  // The first second seen: moments already past at the start are not
  // taken late.
  int64_t firstSecond = -1;
  // Keyed by the second of the day without the date, so a moment is taken once until the reset,
  // not once a day.
  std::set<int32_t> written;
};

SnapshotState& State() {
  static SnapshotState state;
  return state;
}
}  // namespace

std::vector<int32_t> ParseSnapshotMoments(const std::string& text) {
  std::vector<int32_t> out;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t end = std::min(text.find(',', at), text.size());
    const std::string piece = text.substr(at, end - at);
    int h = -1, m = -1, s = -1;
    char rest = 0;
    // The trailing %c catches text after the time: "1:02:03" gives 3 fields and 3723, "1:02:03x"
    // gives 4 and is dropped.
    if (std::sscanf(piece.c_str(), " %d:%d:%d %c", &h, &m, &s, &rest) == 3 && h >= 0 && h < 24 && m >= 0 &&
        m < 60 && s >= 0 && s < 60)
      out.push_back(h * 3600 + m * 60 + s);
    at = end + 1;
  }
  return out;
}

void ResetMemorySnapshots() { State() = SnapshotState{}; }

void TakeDueMemorySnapshots(int32_t now, const uint8_t* memory, size_t size) {
  SnapshotState& state = State();
  if (state.generation != ProfileGeneration()) {
    state.generation = ProfileGeneration();
    char text[512] = {};
    ProfileReadString("отладка", "СнимкиПамятиМодели", "", text, sizeof text);
    state.moments = ParseSnapshotMoments(text);
  }
  // Set before the early return, so a list that appears later is still measured against the true
  // first second.
  if (state.firstSecond < 0) state.firstSecond = now;
  if (state.moments.empty() || !memory) return;
  // Game time counts local seconds: its seconds of the day are its clock.
  const int32_t dayStart = now - ((now % 86400) + 86400) % 86400;
  for (int32_t moment : state.moments) {
    // At 90000 the day starts at 86400, so moment 3723 is due at 90123.
    const int64_t due = static_cast<int64_t>(dayStart) + moment;
    if (state.written.count(moment) || now < due || due < state.firstSecond) continue;
    // Marked before the write, so a failed snapshot is not tried again.
    state.written.insert(moment);
    char name[32];
    std::snprintf(name, sizeof name, "memory-%02d%02d%02d.bin", moment / 3600, moment / 60 % 60, moment % 60);
    const std::string path = BlackBoxFolder() + name;
    qz::ByteWriter out;
    gamestate::WriteBlob(out, gamestate::kMemoryBlock,
                         std::string_view(reinterpret_cast<const char*>(memory), size));
    // Written under another name and renamed after a good close, so a partly written image does
    // not get the final name.
    const std::string temporary = path + ".tmp";
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(out.Out().data(), static_cast<std::streamsize>(out.Out().size()));
    file.close();
    std::error_code error;
    if (file) std::filesystem::rename(temporary, path, error);
    char line[1200];
    std::snprintf(line, sizeof line, "Снимок памяти модели %s: %zu байт в %s%s", name, size, path.c_str(),
                  file && !error ? "" : " (не записан)");
    DebugTrace().Print(line);
  }
}
