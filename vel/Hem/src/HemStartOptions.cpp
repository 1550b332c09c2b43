// The graph's start-up options: the ASOUP templates, the stations with and
// without telesignalling, and the three options of the ASOUP graph.
#include <algorithm>
#include <string>
#include <vector>

#include "Asoup_lang/AsoupTemplates.h"
#include "Hem/HemAsoupThreads.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemReport.h"
#include "Net/HemNetState.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace {
constexpr const char* kTsSection = "настройка";
constexpr const char* kWithoutTsKey = "Станции_без_ТС";
constexpr const char* kWithTsKey = "Станции_с_ТС";
constexpr uint32_t kNormBinding = 0x1000000;
// The list texts are read up to this many characters.
constexpr int kListTextSize = 5000 + 1;

std::string ReadListText(const char* key) {
  std::vector<char> buffer(kListTextSize);
  ProfileReadString(kTsSection, key, "", buffer.data(), kListTextSize);
  return buffer.data();
}
}  // namespace

void THemGlobal::LoadStartOptions() {
  LoadAsoupTemplatesFromSettings();
  LoadTsStationList();
  if (asoupSwitch == 0) return;
  if (ProfileReadBool("ГИД", "Генерация_нитей_по_АСОУП", false))
    options |= kHemAsoupBinding;
  else
    options &= ~kHemAsoupBinding;
  autoJoinByIndex = ProfileReadBool("ГИД", "автосклейка_по_индексу_поезда", true) ? 1 : 0;
  if (ProfileReadBool("ГИД", "автоидентификацияПоНормативке", false))
    options |= kNormBinding;
  else
    options &= ~kNormBinding;
}

void THemGlobal::LoadTsStationList() {
  const char* key = kWithoutTsKey;
  std::string text = ReadListText(key);
  if (!text.empty()) {
    tsListKind = 0;
  } else {
    key = kWithTsKey;
    text = ReadListText(key);
    if (text.empty()) return;  // the list stays as it was
    tsListKind = 1;
  }
  // A range between two stations takes the topology's route; without one
  // it names its two ends.
  const HemNetRoute route = [](int32_t a, int32_t b) {
    if (auto find = HemServices().stationRoute) return find(a, b);
    return std::vector<int32_t>{a, b};
  };
  std::vector<HemStationRange> parsed;
  TsStationList.clear();
  if (!HemNetState::ParseStationList(text, kTsSection, key, parsed, route).ok) {
    LogError("Ошибка разбора [%s] %s", kTsSection, key);
    return;
  }
  for (const HemStationRange& r : parsed)
    if (r.included & 1) TsStationList.push_back({r.code, r.included});
  std::sort(TsStationList.begin(), TsStationList.end(),
            [](const TsStation& a, const TsStation& b) { return a.code > b.code; });
}

bool THemGlobal::StationHasTs(int32_t code) const {
  if (TsStationList.empty()) return false;
  const auto it = std::lower_bound(TsStationList.begin(), TsStationList.end(), code,
                                   [](const TsStation& s, int32_t c) { return s.code > c; });
  const bool listed = it != TsStationList.end() && it->code == code;
  return listed ? tsListKind != 0 : tsListKind == 0;
}
