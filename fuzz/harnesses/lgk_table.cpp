// The logic-fault settings table's file: loaded as the start-up loads it,
// then one object of each station toggled and each station written back.
// Every text of the table ends inside its field; nothing stops.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Lgk/LgkTable.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "fuzz_support.h"
#include "qzlib/profile.h"

namespace {

// strnlen stops at width, so a field with no zero byte gives width itself and fails: 8 characters
// filling an 8-byte field give 8 < 8.
bool Terminated(const char* field, size_t width) { return strnlen(field, width) < width; }

void CheckEntry(const LgkObjectEntry& e) {
  FUZZ_CHECK(Terminated(e.name, sizeof e.name));
  FUZZ_CHECK(Terminated(e.objectTypeText, sizeof e.objectTypeText));
  FUZZ_CHECK(Terminated(e.linkedName, sizeof e.linkedName));
  FUZZ_CHECK(Terminated(e.soundFile, sizeof e.soundFile));
  FUZZ_CHECK(Terminated(e.commentFile, sizeof e.commentFile));
  FUZZ_CHECK(Terminated(e.note, sizeof e.note));
  FUZZ_CHECK(LgkFaultShortName(e.faultType) != nullptr);
  FUZZ_CHECK(e.confirmationMode >= 0 && e.confirmationMode <= 3);
}

// The record starts zeroed and the copy leaves out the last byte, so a name too long for the field
// is cut but still ends in a zero.
StationRecord Station(const char* name, int32_t code, uint8_t number) {
  StationRecord s{};
  std::strncpy(s.StationName, name, sizeof s.StationName - 1);
  s.EsrCode = code;
  s.Number = number;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path folder = fuzz_support::ScratchFolder() / "lgk";
  // Runs once per process, after folder is set, which it uses. The settings files and the two
  // stations then serve every input; only lgk.ini is written anew.
  static const bool set = [] {
    std::filesystem::create_directories(folder);
    fuzz_support::WriteInput(folder / "ambrin.ini", "[настройка]\r\n[dbLGK]\r\nТаблицаСтанций=" +
                                                        (folder / "lgk.ini").string() + "\r\n");
    fuzz_support::WriteInput(folder / "lgk_db.ini", "[common]\r\nКаталогЗвук=" + folder.string() +
                                                        "\r\nКаталогКомментарий=" + folder.string() + "\r\n");
    fuzz_support::WriteInput(folder / "a.wav", "RIFF");
    StationTable() = {Station("Березино", 12340, 1), Station("Семьсот", 750, 2)};
    return ProfileSetFile((folder / "ambrin.ini").string().c_str());
  }();
  FUZZ_CHECK(set);
  ResetStationIdentityCaches();
  // The input reaches Load through the settings: ambrin.ini names this path as ТаблицаСтанций,
  // while Load itself is handed lgk_db.ini.
  fuzz_support::WriteInput(folder / "lgk.ini", data, size);

  LgkTable& table = CreateLgkTable();
  table.Load((folder / "lgk_db.ini").string());
  for (size_t n = 0; n < table.SlotCount(); ++n) {
    LgkStationRecord& s = table.Station(static_cast<int32_t>(n));
    FUZZ_CHECK(Terminated(s.name, sizeof s.name));
    for (const auto& e : s.entries) CheckEntry(*e);
    for (const auto& [key, t] : s.templates) {
      CheckEntry(*t);
      FUZZ_CHECK(t->name[0] == '@');
      // A template is filed under its own object type and fault type, so the key must agree with
      // the entry it leads to.
      FUZZ_CHECK(key.first == t->objectType && key.second == t->faultType);
    }
    // Slots that are not valid have had their texts checked above, but are neither toggled nor
    // written.
    if (!s.valid) continue;
    // The name is copied, not referenced, because the toggle works on the same entries. A station
    // with none toggles СТР1.
    const std::string first = s.entries.empty() ? "СТР1" : s.entries.front()->name;
    table.ToggleObject(s, first, kLgkObjectSwitch);
    for (const auto& e : s.entries) CheckEntry(*e);
    table.WriteStation(s);
  }
  DestroyLgkTable();
  return 0;
}
