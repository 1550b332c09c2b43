// The automatic block's work sets, the false-freeness exclusions and a
// switch that loses its position under a unit or a route.
#include "Spy/SpyAutoblock.h"

#include <cstring>
#include <map>
#include <string_view>

#include "Se/ModelMemory.h"
#include "Se/ObjectServices.h"
#include "Se/o_base.h"
#include "Lgk/KtsController.h"
#include "Lgk/LgkTable.h"
#include "Spy/SpyBase.h"
#include "SpySection.h"
#include "platform/files.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/IniText.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"

using recstore::DbAddr;

namespace {

constexpr const char* kSection = "работа_автоблокировки";
constexpr const char* kExclusions = "отключить_ложную_свободность";
constexpr size_t kSectionLimit = 32000;
constexpr size_t kFieldLimit = 50;

struct AutoblockState {
  std::vector<std::shared_ptr<SpyAutoblockSet>> sets;
  // Each set is held under both of its key objects.
  std::map<DbAddr, std::shared_ptr<SpyAutoblockSet>> index;
  // Objects from the exclusion entry, in the order listed; names that match no object are left
  // out.
  std::vector<DbAddr> exclusions;
};
constinit const GameSlot<AutoblockState> kAutoblockSlot("automatic-block work sets");

// The element of a qualified name "<name>(<station number>)"; 0 when none.
DbAddr ByQualifiedName(const std::string& name) {
  if (name.empty()) return 0;
  // The zeroed buffer is two characters longer than the longest copy, so the name stays terminated
  // after being cut to 50 characters.
  char text[kFieldLimit + 2] = {};
  std::memcpy(text, name.data(), std::min(name.size(), kFieldLimit));
  return ObjectByQualifiedName(text, sizeof text);
}

// The section's entries as the settings file holds them, at most
// kSectionLimit characters of them.
std::vector<qz_ini::IniEntry> SectionEntries() {
  std::string bytes;
  // An unreadable settings file counts as an empty section.
  if (!plat::ReadWholeFile(ProfileFilePath(), bytes)) return {};
  const SettingsText decoded = DecodeSettingsText(bytes);
  const qz_ini::IniText ini(decoded.text);
  std::optional<std::vector<qz_ini::IniEntry>> entries = ini.Section(kSection);
  if (!entries) return {};
  size_t total = 0;
  for (size_t i = 0; i < entries->size(); ++i) {
    // The 2 stands for the two characters an entry takes besides its key and value. The entry that
    // crosses the limit is dropped along with those after it.
    total += (*entries)[i].key.size() + (*entries)[i].value.size() + 2;
    if (total > kSectionLimit) {
      LogError("[%s]: больше %zu символов, остаток не прочитан", kSection, kSectionLimit);
      entries->resize(i);
      break;
    }
  }
  return *entries;
}

// Cuts the value into the set's five fields: four ended by a comma, the
// last by the end; false when a comma is missing (the rest stay empty).
bool SplitFields(std::string_view value, std::string (&fields)[5]) {
  for (int f = 0; f < 4; ++f) {
    const size_t comma = value.find(',');
    if (comma == std::string_view::npos) return false;
    // Only the stored field is cut to the limit; the rest of the value is taken up after the
    // comma, so an overlong name does not shift the later fields.
    fields[f] = std::string(value.substr(0, std::min(comma, kFieldLimit)));
    value.remove_prefix(comma + 1);
  }
  fields[4] = std::string(value.substr(0, kFieldLimit));
  return true;
}

// Builds one set from its entry. With "A(1),B(1),C(1),D(1),30", A and B are the key objects, C and
// D the guarded ones, and the delay is 30.
void ReadSet(AutoblockState& s, const std::string& name, const std::string& value) {
  auto set = std::make_shared<SpyAutoblockSet>();
  set->name = name.substr(0, kFieldLimit);
  std::string fields[5];
  if (!SplitFields(value, fields)) LogError("Неправильно описан набор автоблокировки, имя %s", set->name.c_str());
  for (int f = 0; f < 4; ++f) {
    SpyTrimBlanks(fields[f]);
    set->names[f] = fields[f];
    set->objects[f] = ByQualifiedName(fields[f]);
    // The number of the last bad field remains: when fields 1 and 3 both name no object, the error
    // is 3.
    if (set->objects[f] == 0) set->error = f + 1;
  }
  set->delay = static_cast<int32_t>(std::strtol(fields[4].c_str(), nullptr, 10));
  // A field that does not start with a number gives a delay of 0.
  s.sets.push_back(set);
  // The set is listed before its error is tested. A faulty set therefore shows in the trace, but
  // it stays out of the index and no key change acts on it.
  if (set->error != 0) {
    LogError("Неправильно описан набор автоблокировки, имя %s, поле %d", set->name.c_str(), set->error);
    return;
  }
  for (int k = 0; k < 2; ++k) {
    // The first set to claim a key object keeps it. A later set with that key is logged, and can
    // still be found by its other key.
    if (!s.index.emplace(set->objects[k], set).second)
      LogError("Продублирован объект %s в наборе автоблокировки c именем %s", set->names[k].c_str(),
               set->name.c_str());
  }
}

}  // namespace

// Removes blanks and tabs inside the text as well as at its ends: "A B (1)" becomes "AB(1)".
void SpyTrimBlanks(std::string& text) { std::erase_if(text, [](char c) { return c == ' ' || c == '\t'; }); }

void SpyReadAutoblockSets() {
  AutoblockState& s = *kAutoblockSlot;
  // A new reading starts from empty, so a raw pointer obtained from SpyAutoblockSetOf must not be
  // kept across it.
  s = AutoblockState{};
  std::string previous;
  for (const qz_ini::IniEntry& e : SectionEntries()) {
    std::string name = e.key, value = e.value;
    if (!e.hasEquals) {
      // A line without "=" is read whole as a value of the line before.
      LogError("Неправильно описан набор автоблокировки");
      value = e.key;
      name = previous;
    }
    // Remembers the name as written, so that several lines without "=" in a row all go to the same
    // name.
    previous = name;
    std::string bare = name;
    SpyTrimBlanks(bare);
    if (bare == kExclusions) {
      std::string list = value;
      SpyTrimBlanks(list);
      for (size_t from = 0; from < list.size();) {
        // The last name ends with the text. For "A(1),B(2)" the first comma is at 4, the second
        // name starts at 5 and ends at 9, and `from` becomes 10, which ends the loop.
        size_t comma = list.find(',', from);
        if (comma == std::string::npos) comma = list.size();
        if (const DbAddr object = ByQualifiedName(list.substr(from, comma - from)); object != 0)
          s.exclusions.push_back(object);
        from = comma + 1;
      }
      break;  // the exclusions end the section
    }
    ReadSet(s, name, value);
  }
  for (const auto& set : s.sets) DebugTrace().Print("Automatic-block set: " + SpyAutoblockSetLine(*set));
}

// Null for an object that is not a key of an indexed set, guarded objects included.
// SpyChangePriority relies on this to put key objects first.
const SpyAutoblockSet* SpyAutoblockSetOf(DbAddr object) {
  const AutoblockState& s = *kAutoblockSlot;
  const auto it = s.index.find(object);
  return it == s.index.end() ? nullptr : it->second.get();
}

const std::vector<std::shared_ptr<SpyAutoblockSet>>& SpyAutoblockSets() { return kAutoblockSlot->sets; }

const std::vector<DbAddr>& SpyFalseFreeExclusions() { return kAutoblockSlot->exclusions; }

std::string SpyAutoblockSetLine(const SpyAutoblockSet& set) {
  std::string line = set.name;
  for (const std::string& n : set.names) line += " " + (n.empty() ? std::string("-") : n);
  return line + " " + std::to_string(set.delay) + " " + std::to_string(set.error);
}

// Reacts to a key object going from 1 to 0 or back; other changes are ignored. Going to 0 marks
// the guarded objects and records a direction change with 1 as its value, going to 1 only records
// it with 0.
void SpyAutoblockKeyChanged(DbAddr object, uint32_t newState, uint32_t oldState) {
  const SpyAutoblockSet* set = SpyAutoblockSetOf(object);
  if (set == nullptr) return;
  // The other key object of the set, whichever of the two has changed.
  const DbAddr partner = set->objects[0] != object ? set->objects[0] : set->objects[1];
  if (oldState == 1 && newState == 0) {
    // The mark holds a moment, not a duration: at second 5000 with a delay of 30 it is 5030.
    const int32_t until = spy::Now() + set->delay;
    for (const DbAddr guarded : {set->objects[2], set->objects[3]})
      if (SpyObjectStatus* st = spy::StatusOf(guarded)) {
        st->flag = 1;
        st->until = until;
      }
    const int32_t excusing = 1;
    KtsRecordAccess(object, kLgkDirectionChange, &partner, 1, &excusing, 1);
  } else if (oldState == 0 && newState == 1) {
    const int32_t excusing = 0;
    KtsRecordAccess(object, kLgkDirectionChange, &partner, 1, &excusing, 1);
  }
}

void SpySwitchChanged(DbAddr object, uint32_t newState, uint32_t oldState) {
  // The low two bits hold the switch's position, 0 meaning none. Only a loss goes on: 1 to 0
  // passes, while 1 to 2 and 0 to 1 end here.
  if ((newState & 3) != 0 || (oldState & 3) == 0 || KtsControllerOfGame() == nullptr) return;
  const o_base e(object);
  if (e.Address() == 0) return;
  const DbAddr section = e.MasterAddress();
  if (section == 0) return;
  // The top bit is masked off before the comparison: 1 is an occupied section, 2 one set in a
  // route. On any other section the loss is not recorded.
  const uint8_t state = spy::StateOf(section) & 0x7F;
  if (state != 1 && state != 2) return;
  KtsRecordAccess(object, kLgkSwitchControlLost, nullptr, 0, nullptr, 0);
  // The object's address serves only as the alarm's key and is not followed as a pointer, so it
  // must be formed exactly as where the alarm is set.
  GameClock::Instance().RemoveAlarm(reinterpret_cast<void*>(static_cast<uintptr_t>(object)));
}

void SpyResetStatusRange(uint32_t first, uint32_t last) {
  std::vector<SpyObjectStatus>& status = SpyTable().status;
  // Both ends of the range are included, and the table's size bounds it, so an empty table is left
  // as it is.
  for (uint32_t i = first; i <= last && i < status.size(); ++i) status[i] = SpyObjectStatus{kSpySw, 0, 0, 0};
}
