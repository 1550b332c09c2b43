// Station identity and name services.
#include "Se/StationIdentity.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "Se/ElementEvents.h"
#include "Se/StationNames.h"
#include "Se/composition/StationLoading.h"
#include "platform/codepage.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/GameSlots.h"

using plat::ToUtf16;

namespace {

struct CodeNumber {
  int32_t code;
  uint8_t number;
};

// Each part is filled on first use and does not follow later changes of the station table or the
// settings, so ResetStationIdentityCaches has to be called after such a change.
struct Caches {
  std::vector<CodeNumber> codeToNumber;  // sorted by code
  bool codesBuilt = false;
  std::vector<int32_t> codes;
  std::map<int32_t, std::vector<uint8_t>> numbersOfCode;
  int showSetting = -1;  // -1 not read, 0 off, 1 on, 2 absent
};

// The station identity caches of the game in hand.
constinit const GameSlot<Caches> kTheCachesSlot("station identity caches");

Caches& TheCaches() { return *kTheCachesSlot; }

std::vector<StationRecord>& Table() { return StationTable(); }
int32_t Count() { return static_cast<int32_t>(Table().size()); }

// A missing key gives an empty string, which callers take as no value.
std::string ReadIni(const char* section, const std::string& key, int size) {
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
  ProfileReadString(section, key.c_str(), "", buffer.data(), size + 1);
  return buffer.data();
}

// [ИВЦ] value of a key as a number (0 when absent).
int32_t IvcNumber(int32_t key, int size = 10) {
  return static_cast<int32_t>(std::strtol(ReadIni("ИВЦ", std::to_string(key), size).c_str(), nullptr, 10));
}

// The name takes two lookups: the code gives a key in [ИВЦ], and that key gives the text in
// [подход]. A first answer of 0 means there is no such approach.
std::string ApproachName(int32_t code) {
  const int32_t key = IvcNumber(code);
  return key ? ReadIni("подход", std::to_string(key), 100) : std::string();
}

// The field may be filled to its last byte without a terminating zero, so the length is bounded by
// its size.
std::string NameText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

void ResetStationIdentityCaches() { TheCaches() = Caches(); }

// ---- Conversions ----

StationRecord* StationRecordByIndex(int32_t number) {
  // Station numbers start at 1 and table positions at 0, so station 1 is entry 0.
  if (number < 1 || number > Count()) return nullptr;
  return &Table()[static_cast<size_t>(number) - 1];
}

// A value above 255 is already a code and comes back unchanged. A smaller one is a station number,
// or else an approach number whose code is read from the settings.
int32_t StationCodeByIndex(int32_t value) {
  if (value > 255) return value;
  if (const StationRecord* s = StationRecordByIndex(value)) return s->EsrCode;
  return IvcNumber(value);
}

// The reverse of StationCodeByIndex: values below 256 are taken as numbers already. When several
// stations share a code, a shown one is preferred.
uint8_t StationIndexByCode(int32_t value) {
  if (value < 256) return static_cast<uint8_t>(value);
  Caches& c = TheCaches();
  auto it = std::lower_bound(c.codeToNumber.begin(), c.codeToNumber.end(), value,
                             [](const CodeNumber& e, int32_t code) { return e.code < code; });
  // The remembered number is used while its station is still shown, since the rights behind that
  // can change during a game. Otherwise the table is searched again and the entry corrected.
  if (it != c.codeToNumber.end() && it->code == value && IsStationShown(static_cast<int32_t>(it->number)))
    return it->number;
  if (Count() == 0) return 0;
  uint8_t found = 0;
  for (int32_t n = 1; n <= Count(); ++n) {
    if (Table()[static_cast<size_t>(n) - 1].EsrCode != value) continue;
    // If stations 2 and 6 share the code and 2 is shown, the search stops at 2; if neither is
    // shown, 6 remains as the last match.
    found = static_cast<uint8_t>(n);
    if (IsStationShown(n)) break;
  }
  if (!found) found = static_cast<uint8_t>(IvcNumber(value));
  // `it` is still the place where the code belongs, so inserting there keeps the list sorted for
  // lower_bound. The calls in between must not change codeToNumber.
  if (it != c.codeToNumber.end() && it->code == value)
    it->number = found;
  else
    c.codeToNumber.insert(it, CodeNumber{value, found});
  return found;
}

// A mask of 0 accepts the first station with the code; otherwise one of the mask's bits must be
// set in its RoleFlags. Code 0 is searched for like a real code and not returned as a number.
uint8_t StationIndexByCodeAndFlags(int32_t code, int32_t mask) {
  if (code != 0 && code < 256) return static_cast<uint8_t>(code);
  for (int32_t n = 1; n <= Count(); ++n) {
    const StationRecord& s = Table()[static_cast<size_t>(n) - 1];
    if (s.EsrCode == code && (mask == 0 || (s.RoleFlags & mask) != 0)) return static_cast<uint8_t>(n);
  }
  return 0;
}

uint8_t StationIndexByCodeAndFlags(const StationIdentity& key) {
  return StationIndexByCodeAndFlags(key.Code, key.RoleFlags);
}

// The stations of the composition are asked before the general names list, so a name found in both
// gets the table's code.
int32_t StationCodeByName(const char* name) {
  if (!name) return 0;
  for (const StationRecord& s : Table())
    if (NameText(s.StationName, sizeof s.StationName) == name) return s.EsrCode;
  return StationNamesList::Instance().CodeOf(name);
}

bool IsCompositionStationCode(int32_t code) {
  if (code < 1 || code > 99999) return false;
  for (const StationRecord& s : Table())
    if (s.EsrCode == code) return true;
  return false;
}

// Negative values count as codes too; 0 to 255 are numbers.
bool IsStationCode(int32_t value) { return value < 0 || value > 255; }

int32_t StationRouteButtonMode(int32_t number) {
  const StationRecord* s = StationRecordByIndex(number);
  return s ? s->RouteButtonMode : 0;
}

int32_t StationRoleFlags(int32_t number) {
  // Numbers from 255 up are answered with 0 even when the table is longer.
  const StationRecord* s = number < 255 ? StationRecordByIndex(number) : nullptr;
  return s ? s->RoleFlags : 0;
}

void StationAttributes(int32_t number, uint32_t& first, uint32_t& second) {
  first = second = 0;
  if (const StationRecord* s = StationRecordByIndex(number)) {
    // The eight attribute bytes are copied as two words in the machine's own byte order; memcpy
    // needs no alignment of the field.
    std::memcpy(&first, s->Attributes, 4);
    std::memcpy(&second, s->Attributes + 4, 4);
  }
}

// Codes are listed once each, in the order of their first station in the table. The caller gets a
// copy and may change it.
size_t StationCodes(std::vector<int32_t>& out) {
  Caches& c = TheCaches();
  if (!c.codesBuilt) {
    c.codesBuilt = true;
    for (const StationRecord& s : Table())
      if (std::find(c.codes.begin(), c.codes.end(), s.EsrCode) == c.codes.end()) c.codes.push_back(s.EsrCode);
  }
  out = c.codes;
  return out.size();
}

// An empty result is remembered as well, so an unknown code is searched for once. The reference
// stays valid while other codes are added and ends with ResetStationIdentityCaches.
const std::vector<uint8_t>& StationNumbersOfCode(int32_t code) {
  auto [it, added] = TheCaches().numbersOfCode.try_emplace(code);
  if (added)
    for (int32_t n = 1; n <= Count(); ++n)
      if (Table()[static_cast<size_t>(n) - 1].EsrCode == code) it->second.push_back(static_cast<uint8_t>(n));
  return it->second;
}

bool HasSeveralShownStations(int32_t code) {
  int shown = 0;
  for (uint8_t n : StationNumbersOfCode(code))
    if (IsStationShown(n)) ++shown;
  return shown >= 2;
}

// ---- Names ----

const char* StationShortRecord(int32_t number) {
  if (number < 1) return nullptr;
  // Per thread, as the other returned texts of this file: the pointer lives
  // until this thread's next call.
  thread_local std::string text;
  // A number beyond the table is tried as an approach from the settings. An empty name becomes
  // null, so callers have one case to test.
  if (const StationRecord* s = StationRecordByIndex(number))
    text = NameText(s->StationName, sizeof s->StationName);
  else
    text = ApproachName(number);
  return text.empty() ? nullptr : text.c_str();
}

// On false the buffer is left untouched; a name that is too long is cut to fit with its
// terminating zero.
bool StationNameOf(int32_t value, char* buffer, size_t length) {
  if (!buffer || length == 0) return false;
  const std::string name = value > Count() ? ApproachName(value) : StationShortName(value);
  if (name.empty()) return false;
  std::snprintf(buffer, length, "%s", name.c_str());
  return true;
}

// The names list in the primary language comes first, and the station's own short name is the
// fallback.
std::string StationDisplayName(int32_t code) {
  if (const char* name = StationNamesList::Instance().NameOf(code, CurrentPrimaryLanguage())) return name;
  return StationShortName(StationIndexByCode(code));
}

bool FormatStationName(int32_t code, char* buffer, size_t length) {
  if (!buffer || length == 0) return false;
  const std::string name = StationDisplayName(code);
  if (name.empty()) return false;
  std::snprintf(buffer, length, "%s", name.c_str());
  return true;
}

std::u16string StationNameWide(int32_t code) {
  std::u16string wide = StationNamesList::Instance().WideNameOf(code, CurrentPrimaryLanguage());
  if (!wide.empty()) return wide;
  // The fallback text is limited to 99 bytes and converted from code page 1251.
  char buffer[100] = {};
  FormatStationName(code, buffer, sizeof buffer);
  return ToUtf16(buffer, plat::CodePage::Cp1251);
}

std::u16string StationNameWideOfNumber(int32_t value) { return StationNameWide(StationCodeByIndex(value)); }

const char* StationPairText(int32_t a, int32_t b) {
  thread_local std::string text;
  // Each name is copied into its own string, because StationShortRecord reuses one buffer for both
  // calls. Values up to 255 are taken as numbers and larger ones as codes; an unknown station
  // shows as "?".
  auto name = [](int32_t v) {
    std::string n = v <= 255 ? StationShortName(v) : StationDisplayName(v);
    return n.empty() ? std::string("?") : n;
  };
  text = name(a) + " - " + name(b);
  return text.c_str();
}

void ApproachStationName(int32_t code, char* buffer, size_t length) {
  if (!buffer || length == 0) return;
  // Cleared before the range check, so a code that is refused leaves an empty string and not old
  // text.
  buffer[0] = '\0';
  if (code == 0 || code > 99999) return;
  std::snprintf(buffer, length, "%s", ApproachName(code).c_str());
}

const char* RomanNumeral(int n) {
  static const char* const kNumerals[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};
  return n >= 1 && n <= 10 ? kNumerals[n - 1] : "?";
}

// For a name such as "A'12" plus a one-byte station suffix, the text after the apostrophe loses
// its last byte and "12" is looked up in [ИВЦ]. A name with no apostrophe, or with nothing but the
// suffix after it, gives 0 without a log entry.
int32_t ApproachOfObjectName(const char* objectName) {
  if (!objectName) return 0;
  const char* apostrophe = std::strchr(objectName, '\'');
  if (!apostrophe || !apostrophe[1]) return 0;
  std::string id(apostrophe + 1);
  id.pop_back();  // the station suffix
  if (id.empty()) return 0;
  // The approach comes from the settings file: one that is not there is
  // logged and gives no code, it never stops the program.
  if (!ProfileHasValue("ИВЦ", id.c_str())) {
    LogError("В конфигурационном файле нет подхода для %s", objectName);
    return 0;
  }
  return static_cast<int32_t>(std::strtol(ReadIni("ИВЦ", id, 11).c_str(), nullptr, 10));
}

// ---- Display set ----

bool IsStationShown(const StationIdentity& key) {
  const Exchange mode = ExchangeMode();
  const uint8_t number = StationIndexByCodeAndFlags(key);
  // In these two modes bit 0 of the station's rights decides, and it is asked each time and not
  // cached.
  if (mode == Exchange::Pupil || mode == Exchange::Server)
    return (TheElementEvents().RightsOfStation(number) & 0x01) != 0;
  Caches& c = TheCaches();
  if (c.showSetting < 0) {
    // The setting is read with two different defaults to tell "absent" from "off". A missing key
    // gives false here and true below, hence 2; a key set to off gives false both times, hence 0.
    if (ProfileReadBool("настройка", "ОтображениеСтанций", false))
      c.showSetting = 1;
    else
      c.showSetting = ProfileReadBool("настройка", "ОтображениеСтанций", true) ? 2 : 0;
  }
  // An absent setting (2) counts as shown.
  return c.showSetting != 0;
}

bool IsStationShown(int32_t number) {
  if (StationRecordByIndex(number) == nullptr) return false;
  // StationIdentityOf is given the position in the table, which is one less than the station
  // number.
  return IsStationShown(StationIdentityOf(number - 1));
}

bool IsStationCodeShown(int32_t code) {
  const Exchange mode = ExchangeMode();
  // Under rights, one permitted station with the code is enough, even if it is not the one
  // StationIndexByCode picks.
  if (mode == Exchange::Pupil || mode == Exchange::Server)
    for (uint8_t n : StationNumbersOfCode(code))
      if (TheElementEvents().RightsOfStation(n) & 0x01) return true;
  return IsStationShown(static_cast<int32_t>(StationIndexByCode(code)));
}

// ---- Positions and district ----

int32_t StationKilometre(int32_t value) {
  // A station of the composition answers by its number or by its code.
  if (value <= 255) {
    if (const StationRecord* s = StationRecordByIndex(value)) return s->Position;
  } else if (const StationRecord* s = StationRecordByIndex(StationIndexByCode(value)); s && s->EsrCode == value) {
    return s->Position;
  }
  const int32_t code = StationCodeByIndex(value);
  const std::string text = ReadIni("подход", "ось_" + std::to_string(code), 100);
  if (!text.empty()) {
    char* end = nullptr;
    const double km = std::strtod(text.c_str(), &end);
    const size_t read = static_cast<size_t>(end - text.c_str());
    // strtod must have read the whole leading run of digits and points: "12.5" gives 12500, while
    // in "12.5.1" it stops after 4 of 6 characters and the value is dropped.
    const size_t run = std::strspn(text.c_str(), "0123456789.");
    if (read >= run && km > 0) return static_cast<int32_t>(km * 1000);
  }
  const StationNamesEntry* e = StationNamesList::Instance().Find(code);
  // Without a usable setting the first axis in the names list decides; -1 means the position is
  // unknown.
  if (e && !e->Axes.empty()) return e->Axes.front().Position;
  return -1;
}

int32_t StationKilometreOnAxis(int32_t value, const std::u16string& axis) {
  // An empty axis name asks for the station's general position.
  if (axis.empty()) return StationKilometre(value);
  const StationNamesEntry* e = StationNamesList::Instance().Find(StationCodeByIndex(value));
  if (!e) return -1;
  return e->AxisPosition(axis);
}

// The answer is a table position starting at 0, not a station number, so 0 is a valid result and
// -1 means none.
int DistrictStationIndex() {
  for (size_t i = 0; i < Table().size(); ++i)
    if (Table()[i].EsrCode >= 700 && Table()[i].EsrCode <= 799) return static_cast<int>(i);
  return -1;
}

// The text from the settings comes first, then the name of the first station with a code from 700
// to 799. The result is null when neither gives a text.
const char* PrintDistrictName() {
  thread_local char text[260];
  ProfileReadString("Настройка печати", "Участок", "", text, sizeof text);
  if (text[0]) return text;
  const int i = DistrictStationIndex();
  if (i < 0) return nullptr;
  std::snprintf(text, sizeof text, "%s", NameText(Table()[i].StationName, sizeof Table()[i].StationName).c_str());
  return text[0] ? text : nullptr;
}

// ---- The shell's questions ----

int32_t StationCount() { return Count(); }
int32_t StationCode(int32_t number) {
  const StationRecord* s = StationRecordByIndex(number);
  return s ? s->EsrCode : 0;
}
std::string StationShortName(int32_t number) {
  const char* name = StationShortRecord(number);
  return name ? std::string(name) : std::string();
}
bool StationCodeShared(int32_t code) { return HasSeveralShownStations(code); }

// ---- The ordered-ESR creator ----

void Vel_OrdEsr_Creator::CodeOfNumber(int32_t& code, int32_t number) const {
  code = 0;
  // Numbers come from peers and channel data too: an unknown one is logged
  // and answered with the invalid code rather than stopping the program.
  const StationRecord* s = StationRecordByIndex(number);
  if (!s) {
    LogError("Нет станции с номером %d", static_cast<int>(number));
    return;
  }
  code = s->EsrCode;
}

void Vel_OrdEsr_Creator::NumberOfCode(int32_t& number, int32_t code) const {
  // An unknown code leaves 0, which is no station's number, and is logged.
  number = 0;
  for (int32_t n = 1; n <= Count(); ++n)
    if (Table()[static_cast<size_t>(n) - 1].EsrCode == code) {
      number = n;
      return;
    }
  LogError("Нет станции с кодом ЕСР %d", static_cast<int>(code));
}

void RegisterOrdEsrCreator() {
  // Static, so the pointer handed over stays valid after this function returns; calling again
  // registers the same object.
  static Vel_OrdEsr_Creator creator;
  SetOrdEsrCreator(&creator);
}
