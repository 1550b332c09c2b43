// The start of telecontrol in the loading pass: the settings of section
// "управление", the parameters and the station tables of the composition.
#include "Tu/TuLoading.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "Tu/TuOptions.h"
#include "Tu/TuPeriodic.h"
#include "Tu/TuSystem.h"
#include "Tu/TuWcm.h"
#include "platform/tick.h"
#include "qzlib/GameClock.h"
#include "qzlib/ModelSettings.h"
#include "qzlib/profile.h"

namespace {

constexpr uint8_t kLampType = 9;

// The buffer holds one byte more than `size`, so a value of full length still has its terminator.
// A count of zero or less gives an empty string, and the second resize cuts the text at its first
// zero byte.
std::string ReadText(const char* section, const char* key, int size) {
  std::string buffer(size_t(size) + 1, '\0');
  const int n = ProfileReadString(section, key, "", buffer.data(), size + 1);
  buffer.resize(n > 0 ? size_t(n) : 0);
  buffer.resize(strnlen(buffer.c_str(), buffer.size()));
  return buffer;
}

// A blank counts as part of a name in `TuParameters::Parse`, so a list written "A, B" would
// otherwise hold " B", which matches no command name. The mode list goes through the same step.
std::string WithoutBlanks(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; }), text.end());
  return text;
}

// The match is exact: an absent key or any other spelling gives None, and
// `ReadTelecontrolSettings` then leaves the direction and the four settings beside it as they
// were.
TuKind KindOf(const std::string& text) {
  if (text == "ДОН") return TuKind::Don;
  if (text == "НЕВА") return TuKind::Neva;
  return TuKind::None;
}

std::vector<TuStationSource> SourcesOf(const CompositionTables& tables) {
  std::vector<TuStationSource> sources;
  for (size_t i = 0; i < tables.TeleControl.size(); ++i) {
    const TeleControlEntry& stored = tables.TeleControl[i];
    TuStationSource s;
    std::memcpy(s.entry.name, stored.Name, sizeof s.entry.name);
    // A stored name that fills the field gives up its last byte to the terminator.
    s.entry.name[sizeof s.entry.name - 1] = '\0';
    s.entry.codeMark = stored.Kind;
    s.entry.station = stored.Number;
    // Station i owns two tables in a row, its commands at 2i and its text pool at 2i + 1: station
    // 3 has tables 6 and 7. Both must exist, otherwise the station is still listed but with
    // neither filled.
    if (2 * i + 1 < tables.TeleControlTables.size()) {
      s.commands = tables.TeleControlTables[2 * i];
      s.textPool = tables.TeleControlTables[2 * i + 1];
    }
    sources.push_back(std::move(s));
  }
  return sources;
}

// The lamps of two-bit state that commands switch (flags 0x0001 and 0x0004).
void CollectSignalLamps(TuSystem& system) {
  system.signalLamps.clear();
  for (const TuStationEntry& e : system.stations) {
    const std::string_view table = system.Commands(e);
    for (size_t i = 0, n = TuCommandCount(table); i < n; ++i) {
      const TuCommand r = TuCommandAt(table, i);
      // Both flags must be set together, and the command must name an object.
      if (r.signalObject == 0 || (r.flags & (kTuFlagCollectLamp | kTuFlagNotSent)) != (kTuFlagCollectLamp | kTuFlagNotSent))
        continue;
      const o_base lamp(static_cast<recstore::DbAddr>(r.signalObject));
      // Nothing removes repeats: a lamp named by two such commands stands in the list twice.
      if (lamp.OBJTYPE == kLampType && lamp.HARD_BITS == 2) system.signalLamps.push_back(r.signalObject);
    }
  }
}

bool KeyClockSetting() { return CurrentModelSettings().KeyStepTime(); }

}  // namespace

void ReadTelecontrolSettings(TuSystem& system) {
  system.kind = KindOf(ReadText("управление", "ДЦ", 20));
  system.blinking = ProfileReadBool("управление", "мигание", false);
  if (system.kind != TuKind::None) {
    // Only the exact word gives 0; an absent or different value gives 1.
    system.direction = ReadText("управление", "направление", 20) == "чет" ? 0 : 1;
    system.blinkEndsOnly = ProfileReadBool("управление", "выборка", false);
    system.noBlockSignal = ProfileReadBool("управление", "откл_б/сигн", false);
    system.stationIndexLines = ProfileReadBool("управление", "18_бит", false);
    system.noPulsePicture = ProfileReadBool("управление", "откл_контр_ТУ", false);
  }
  system.showWcmErrors = ProfileReadBool("настройка", "ОшибкиФайловWCM", true);
  const int blink = ProfileReadInt("управление", "ДлительностьМигания", 15);
  // A value outside 1 to 180 falls back to 15 and is not drawn to the nearer limit: 200 gives 15,
  // not 180.
  system.blinkSeconds = blink >= 1 && blink <= 180 ? blink : 15;
  system.polling = ProfileReadBool("управление", "Опрос_ТС", false);
  system.cyclicPolling = ProfileReadBool("управление", "Опрос_ТС_цикл", false);
  system.showReceiptErrors = ProfileReadBool("Тракт", "ОкноОшибки", true);
  system.reserveControlCodes.clear();
  const std::string codes = ReadText("ТренажерНастройка", "ТелеуправлениеРУ_АУ", 500);
  // Any character that starts no number is stepped over, so "12,15" and "12;15" both give 12 and
  // 15. A minus is read as a sign: "12-15" gives 12 and -15.
  for (const char* p = codes.c_str(); *p;) {
    char* end = nullptr;
    const long code = std::strtol(p, &end, 10);
    if (end == p) {
      ++p;
      continue;
    }
    system.reserveControlCodes.push_back(static_cast<int32_t>(code));
    p = end;
  }
}

void InitTelecontrol() {
  TuSystem& system = TheTuSystem();
  system.dialogFlags = {1, 0, 1};
  system.lampSound = std::atoi(ReadText("звук", "лампа_звук", 20).c_str());
  // The dialog flags and the lamp sound above are set even when telecontrol is switched off here.
  if (!ProfileReadBool("настройка", "ТУ", false)) return;
  ReadTelecontrolSettings(system);
  system.parameters.Parse(WithoutBlanks(ReadText("управление", "Режим", 100)),
                          WithoutBlanks(ReadText("управление", "РазрешеныТолько", 4096)));
  const CompositionTables& tables = TheCompositionTables();
  // With no accepted mode or no station `ready` is not set, and the menus, the tool image and the
  // poll, which all test it, stay idle.
  if (system.parameters.Modes() == 0 || tables.TeleControl.empty()) return;
  std::optional<std::string> codeKeys;
  // The code keys are the table just after all the pairs: with 3 stations, index 6, present only
  // when there are more than 6 tables.
  if (tables.TeleControlTables.size() > 2 * tables.TeleControl.size())
    codeKeys = tables.TeleControlTables[2 * tables.TeleControl.size()];
  ConvertTuTables(system, SourcesOf(tables), std::move(codeKeys), CompositionFormat());
  LoadWcmFiles(system, CompositionFolder());
  // This walks the stations and their command tables, so it has to follow the conversion.
  CollectSignalLamps(system);
  // Must come before `SetTuToolImage`, which returns at once while `ready` is false.
  system.ready = true;
  // The default options depend on which window kinds are loaded, so this stays after
  // `LoadWcmFiles`.
  LoadTuOptions(system);
  SetTuToolImage(system, 0, GameClock::Instance().Now());
}

// Needs `InitTelecontrol` to have finished: `StartTsPolling` does nothing until the system is
// ready. The interval runs on the platform tick, not on model time.
void StartTelesignalPolling() {
  TuSystem& system = TheTuSystem();
  system.pollStationCount = StationCount();
  StartTsPolling(system, plat::GetTickCount(), KeyClockSetting());
}
