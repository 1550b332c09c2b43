// The graph's start-up pass and its settings.
#include "Hem/HemLoading.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Asoup_lang/AsoupTemplates.h"
#include "Hem/HemColors.h"
#include "Hem/HemFile.h"
#include "Hem/HemExport.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemAsoupThreads.h"
#include "Hem/HemNorm.h"
#include "Hem/HemProperties.h"
#include "Hem/HemReport.h"
#include "Hem/HemRunTimes.h"
#include "Hem/HemWarnings.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/parse_error.h"
#include "qzlib/profile.h"

namespace {

constexpr const char* kCategoryPathKey = "Software\\Ambrin\\Vel\\Paths";
constexpr const char* kCategoryPathValue = "КатегорииПоездов";

std::string CategoryFilePath() {
  plat::RegKey key;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, kCategoryPathKey, key) != plat::RegOk) return {};
  std::string path;
  if (key.GetString(kCategoryPathValue, path) != plat::RegOk) return {};
  if (path.size() > 260) path.resize(260);
  return path;
}

// The normative graph at start: a train-line file that stops at a bad
// train header keeps the threads before it, and the start goes on with the
// error in the log. Without normative threads nothing normative is shown.
void LoadNormativeAtStart(THemGlobal& g) {
  try {
    g.LoadNormativeGraph();
  } catch (const ParseError& e) {
    LogError("Разбор файла нормативного графика: строка %d: %s %s", e.line, e.text.c_str(),
             e.detail.c_str());
  }
  if (g.vNorm.Count() == 0) g.options2 &= ~0x600Cu;
}

}  // namespace

bool THemGlobal::LoadCategories(bool reload) {
  if (!reload && !categories.display.Empty() && !categories.indicators.Empty() && !categories.forecast.Empty())
    return true;
  const std::string path = CategoryFilePath();
  if (reload) categories.Clear();
  if (path.empty()) return false;
  return categoryFile.ReadAll(path, categories);
}

int32_t THemGlobal::Start() {
  if (LoadOptions()) {
    options2 &= ~(NORM_MASTER | 0x40u);
    options2 |= GID_MASTER | GID_SHOW;
  } else {
    // A first run.
    options |= 0x1020000u;
    options2 &= ~(NORM_MASTER | NORM_SHOW | 0x20u);
    options2 |= GID_MASTER | GID_SHOW | 0x400u;
  }
  turnaroundNumbers = ProfileReadBool("настройка", "АвтогенерацияНомераПриРазворотеПоезда", false);
  // The ASOUP templates (once per run and before the information centre's
  // exchange hands over its first text), the telesignalling stations and
  // the ASOUP graph's options.
  // They come after the registry's options, which they override.
  LoadStartOptions();
  // The forecast's keys: automatic forecast and forecast when a train is planned.
  options &= ~(0x80000u | 0x100000u);
  if (ProfileReadBool("прогноз", "ВыполнятьАвтоПрогнозирование", false)) options |= 0x80000u;
  if (ProfileReadBool("прогноз", "ПрогнозированиеПриПланированииПоезда", false)) options |= 0x100000u;
  forecastStartSeconds = ProfileReadInt("прогноз", "НачалоПрогнозирования", 30) * 60;
  forecastIntervalSeconds = ProfileReadInt("прогноз", "ИнтервалАвтопрогноза", 15) * 60;
  {
    const int delay = ProfileReadInt("прогноз", "МаксимумЗадержкиНормПоезда", -1);
    forecastMaxNormDelay = delay < 0 ? -1 : static_cast<int32_t>(std::min(delay, 1000000) * 60);
  }
  wayErrorsReported = ProfileReadBool("прогноз", "ВыдачаОшибокСпециализацииПутей", false);

  LoadCategories(false);

  char mode[81] = {}, links[81] = {};
  ProfileReadString("настройка", "Режим", "", mode, sizeof mode);
  ProfileReadString("СвязьГИД", "LRUList", "", links, sizeof links);
  const bool graphOnly = (programMode & kGraphOnlyMode) != 0;
  const bool needed = std::strcmp(mode, "управление") == 0 || links[0] != '\0' ||
                      ProfileReadBool("настройка", "отслеживание", false) ||
                      ProfileReadBool("ГИД", "Генерация_нитей_по_АСОУП", false) || graphOnly;
  graphActive = 0;
  if (!needed) LoadNormativeAtStart(*this);
  if (needed) {
    if (graphOnly) {
      graphActive = 1;
    } else {
      const HemIntakeServices& services = HemServices();
      SetupStationAxis(services.wayRecords ? services.wayRecords() : std::vector<HemWayRecord>{});
      graphActive = graphOn ? 1 : 0;
      if (graphOn) {
        // The own section's stations and their marks, as the calculation
        // page wrote them.
        HemSectionStationsRead(*this);
        sheets.Build(stationRows);
        LoadAccountingCategories();
        FitStationRows(0, false);
      }
    }
    LoadNormativeAtStart(*this);
    if (graphActive) {
      // The colours and fonts of the current themes (the standard theme
      // saved where a variant has none yet).
      HemColors();
      LoadDispatcherArea();
      // The forecast's inputs: the running-time norms the runs are
      // measured against.
      runNormThreshold = HemRunNormThreshold();
      // Without pairs the forecast's and the norms' option bits go off.
      if (LoadForecastInputs(*this) == 0) options &= ~(0x1000u | 0x8000u | 0x10000u);
      CheckNormative(2);
      RestoreGraph();
      NetHemInit();
    }
  }
  UpdateEarliestMoment();
  if (needed) {
    // New and changed events are marked for the dispatch centre's export
    // only when the export is wanted.
    if (ProfileReadBool("настройка", "ПередачаГИД_ЕЦДУ", false))
      options &= ~kHemExportOff;
    else
      options |= kHemExportOff;
    HemExportInit();
  }
  SaveOptions();
  return graphActive;
}

void HemReadSettings(int32_t) { HEM_global().Start(); }

void HemApplyRestoredWarnings(int32_t) {
  // The restored records stay with the graph, which writes them into its
  // next files as they came; the speed warnings, possession windows, row
  // marks and dispatcher's marks among them go onto the graph again (the
  // restore does not keep marks). Records without a place, and marks that
  // have not started yet, are not put on the graph.
  THemGlobal& g = HEM_global();
  if (const HemWarningStore& store = HemWarningStoreInUse(); store.apply) {
    // The table takes them: the graph keeps no second copy.
    const std::vector<THemGlobal::RestoredWarning> taken = std::move(g.restoredWarnings);
    g.restoredWarnings.clear();
    store.apply(taken);
    return;
  }
  const time_t now = GameClock::Instance().CurrentGameTime();
  const std::vector<THemGlobal::RestoredWarning> records = g.restoredWarnings;
  for (const THemGlobal::RestoredWarning& stored : records) {
    const HemWarningRecord w = HemReadWarningRecord(stored.bytes);
    if (w.firstPlace == 0) continue;
    if ((w.kind == 4 || (w.flags & 0x8000)) && w.start >= now) continue;
    if (w.kind != 1 && w.kind != 2 && w.kind != 4) continue;
    if (g.vReal.IndexOfPe(kHemWarningPseudoBase + int32_t(uint16_t(w.number))) >= 0) continue;  // on the graph already
    if (w.OnSpan())
      HemNoteSpanWarning(w, 0, w.distanceFrom, w.distanceTo);
    else
      HemNoteStationWarning(w, 0);
  }
}
