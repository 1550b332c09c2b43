// A train-graph file with any bytes, restored into a game of its own, fully
// and cut back to a game time: no count is trusted, a refused or damaged
// file leaves the graph empty, and what was restored writes out to a file
// that restores to the same graph.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Hem/HemFile.h"
#include "Hem/HemGlobal.h"
#include "empty_settings.h"
#include "fuzz_support.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"

namespace {

std::string RestoreAndSave(std::string_view bytes, const HemRestoreOptions& options, HemRestoreResult& result) {
  GameSlots game;
  game.Install();
  // The game's clock stands at the restore time, as the program restores at
  // its game time: a new game's clock starts at the wall time, and a thread
  // restored would take that second as its last change, so two games a
  // second apart would write different bytes.
  GameClock::Instance().Set(static_cast<int32_t>(options.now), 0);
  THemGlobal& graph = HEM_global();
  result = HemRestoreFromBytes(graph, bytes, options);
  if (result.status == HemRestoreStatus::BadVersion) FUZZ_CHECK(graph.vReal.Count() == 0 && graph.vASOUP.Count() == 0);
  for (int32_t i = 0; i < graph.vReal.Count(); ++i) {
    const HemThread* t = graph.vReal.At(i);
    FUZZ_CHECK(t->fact >= 0 && t->predict >= 0 && t->reserv >= 0);
  }
  return graph.SaveGraph();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZ_CHECK(UseEmptySettings());
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  HemRestoreOptions full;
  full.now = 0x7FFFFFF0;
  full.savedGame = true;
  HemRestoreResult first;
  const std::string saved = RestoreAndSave(bytes, full, first);
  // The file this build writes is read back as it was written.
  HemRestoreResult again;
  const std::string twice = RestoreAndSave(saved, full, again);
  FUZZ_CHECK(again.status == HemRestoreStatus::Restored);
  if (first.status == HemRestoreStatus::Restored) FUZZ_CHECK(again.threads == first.threads);
  HemRestoreResult third;
  FUZZ_CHECK(RestoreAndSave(twice, full, third) == twice);

  HemRestoreOptions partial;
  partial.now = 1000;
  partial.full = false;
  HemRestoreResult cut;
  RestoreAndSave(bytes, partial, cut);
  return 0;
}
