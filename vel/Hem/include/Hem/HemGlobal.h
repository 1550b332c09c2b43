#pragma once
// What the shell uses of the train graph model: `HEM_global` with its two
// option words, the graph-on flag and the pointers to the graph's windows,
// and the graph's services. The model comes with its own subsystem; until
// then the state is kept here and the services say they are not available.
#include <cstdint>

namespace wl { class TWindow; }

// Second option word.
enum : uint32_t { GID_SHOW = 0x2, ACCOUNT_SHOW = 0x10, VISIBLE_PREDICT = 0x100000 };
// First option word: persisted options and the run-time mode bits.
enum : uint32_t {
  PREDICT = 0x20,
  kHemModeEdit = 0x2,
  kHemModeSpecialView = 0x800,
  kHemModeFreeEdit = 0x2000,
  kHemModeBind = 0x4000,
  kHemModeStations = 0x10000,
  kHemModeForecastLink = 0x80000,
  kHemModeForecastExchange = 0x100000,
  kHemModeShowForecast = 0x400000,
};

struct THemGlobal {
  uint32_t options = 0;   // first option word
  uint32_t options2 = 0;  // second option word
  bool graphOn = false;
  wl::TWindow* graphWindow = nullptr;   // `THemGraph`, none when closed
  wl::TWindow* layoutWindow = nullptr;  // `THemLayoutGraph`, none when closed
  int32_t threadCount = 0;
  bool forecastLink = false;
};
THemGlobal& HEM_global();

// `TrainCategoryTable` is loaded.
bool TrainCategoryTableLoaded();
bool HemAccountListReady();
// False without a layout window; under the panel extension only while the
// Setun button with flag 1 is off.
bool TrainGraphMayClose(bool panelExtension, bool setunButtonOn);
void HemSaveGraph(bool intervalTest);
void HemWriteAnalysisFile();
void HemClearWarnings(int kind);
