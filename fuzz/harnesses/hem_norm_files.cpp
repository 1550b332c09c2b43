// The normative graph's files with any bytes: the first byte chooses the
// train-line file (even) or a block file (odd), the rest is the file. A bad
// train header ends the reading with its parse error, nothing else stops
// it; every thread read has its events in time order, none empty, and the
// error count is shown in a box (answered here).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Hem/HemGlobal.h"
#include "Hem/HemNorm.h"
#include "fuzz_support.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/parse_error.h"
#include "qzlib/profile.h"
#include "wl/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const bool boxes = [] {
    // The box of the error count is answered without being shown, but the
    // window layer starts first.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
    return true;
  }();
  (void)boxes;
  const std::filesystem::path dir = fuzz_support::FreshFolder("norm");
  const bool blocks = (data[0] & 1) != 0;
  const std::filesystem::path file = dir / (blocks ? "norm_01.01" : "norm.txt");
  fuzz_support::WriteInput(file, data + 1, size - 1);
  const std::string settings = "[Файлы]\r\nНормГрафик=" + (dir / "norm.txt").string() + "\r\n[ГИД]\r\n";
  fuzz_support::WriteInput(dir / "ambrin.ini", settings);
  FUZZ_CHECK(ProfileSetFile((dir / "ambrin.ini").string().c_str()));
  GameSlots game;
  game.Install();
  GameClock::Instance().Set(1725264000, 0);
  THemGlobal& g = HEM_global();
  HemStationRow row;
  row.FirstESR = 12340;
  g.stationRows = {row};
  try {
    g.LoadNormativeGraph();
  } catch (const ParseError&) {
    FUZZ_CHECK(!blocks);
  }
  for (int32_t i = 0; i < g.vNorm.Count(); ++i) {
    const std::span<HemEvent> ev = g.vNorm.Events(i);
    FUZZ_CHECK(!ev.empty());
    FUZZ_CHECK(std::is_sorted(ev.begin(), ev.end(), [](const HemEvent& a, const HemEvent& b) { return a.Moment < b.Moment; }));
  }
  return 0;
}
