/*
 * Turns warning and possession records of an XML set into WarningRecords and applies them to the
 * game's warning table. An import checks stations, required texts, speeds, validity, start time
 * and zone in that order, and a record that fails stops there, some with a log line and some
 * silently. The two tables of imported Ids decide whether a record creates a warning or changes
 * the one its Id made earlier, so they have to follow the warning table: a removed warning must be
 * forgotten and a cleared game must clear both. From conversion onwards the record may own a
 * comment text, which each refusal releases.
 */
#include "Dspr/WarningImport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include "Dspr/WarningApply.h"
#include "Dspr/WarningServices.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "Se/StationIdentity.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"

namespace {

// The Ids imported in this game and the warning numbers they became.
struct ImportedIds {
  // Two tables, because a warning and a possession may carry the same Id and must not change each
  // other's record.
  std::map<int64_t, uint16_t> warnings;
  std::map<int64_t, uint16_t> possessions;
};
constinit const GameSlot<ImportedIds> kImportedIds("imported warning ids");

bool Present(const char* text) { return text && text[0]; }

// Leading digits of `text` from `at` as a number; `at` moves past them and
// the one non-digit after them.
int ReadField(const char* text, size_t& at) {
  int value = 0;
  bool any = false;
  while (text[at] >= '0' && text[at] <= '9') {
    // Digits beyond the sixth are skipped but still consumed, so a long run cannot overflow the
    // int and the next field still starts in the right place.
    if (value < 100000) value = value * 10 + (text[at] - '0');
    ++at;
    any = true;
  }
  if (text[at]) ++at;
  return any ? value : 0;
}

// An empty text passes, so DateTimeFromTexts tests the lengths first.
bool OnlyOf(const char* text, char separator) {
  for (const char* p = text; *p; ++p)
    if (!(*p >= '0' && *p <= '9') && *p != separator) return false;
  return true;
}

enum class StationCheck { Valid, Foreign, Invalid };

// The stations of a record: valid, another polygon's, or bad (logged).
StationCheck CheckStations(const char* kind, const std::string& id, const char* fromName, int32_t from, int32_t to) {
  // The check widens a copy, so the log line shows the code as it came in the record.
  int32_t code = from;
  // The first station is required: 0 is refused here. A second station of 0 means that there is
  // none, and it is skipped below.
  if (!NormalizeEsrCode(&code)) {
    LogError("ERROR: %s (Id=%s) %s=%d", kind, id.c_str(), fromName, from);
    return StationCheck::Invalid;
  }
  // Index 0 means that the code is well formed but unknown to this polygon. Foreign is not
  // returned at once, since a malformed second code must still be logged and outrank it.
  StationCheck result = StationIndexByCode(code) == 0 ? StationCheck::Foreign : StationCheck::Valid;
  if (to != 0) {
    int32_t other = to;
    if (!NormalizeEsrCode(&other)) {
      LogError("ERROR: %s (Id=%s) StationToECP=%d", kind, id.c_str(), to);
      return StationCheck::Invalid;
    }
    if (StationIndexByCode(other) == 0) result = StationCheck::Foreign;
  }
  return result;
}

// Whether [s, e] lies within the span between the record's stations; true
// when the span or the zone is not known.
bool SpanCheck(const WarningRecord& r, int32_t span[2]) {
  span[0] = span[1] = 0;
  if (r.EsrTwo == 0) return true;
  const int32_t s = r.DistanceFrom;
  int32_t e = r.DistanceTo;
  // Equal ends name one picket, which is 100 m long: 1200 to 1200 is tested as 1200 to 1299, so a
  // span that ends at 1250 does not contain it. The record itself keeps its equal ends.
  if (s == e && s != 0) e = s + 99;
  if (s == 0 && e == 0) return true;
  SpanEndCoordinates(span, r.EsrOne, r.EsrTwo, r.Way);
  if (span[0] == 0 || span[1] == 0) return true;
  return std::min(s, e) >= std::min(span[0], span[1]) && std::max(s, e) <= std::max(span[0], span[1]);
}

// Applies the converted record: a change of the warning the Id made
// before, else a new warning remembered by its Id. A refusal releases the
// record's text.
void ApplyImported(WarningRecord& r, int64_t id, std::map<int64_t, uint16_t>& table, const char* kind) {
  const auto known = id != 0 ? table.find(id) : table.end();
  const bool change = known != table.end();
  r.Id = change ? known->second : 0;
  if (!ApplyWarning(r, change ? kWarningChangeOrCancel : kWarningNew)) {
    FreeHeapBuffer(r);
    return;
  }
  // r.Id is 0 before a new warning is applied, so the number can be read only after ApplyWarning
  // has succeeded.
  if (!change && id != 0) table[id] = r.Id;
  DebugTrace().PrintFmt("AP70: %1% %2% Id=%3% %4%-%5% track %6% %7%-%8% m, %9% km/h", kind,
                        change ? "changed" : "imported", id, int32_t{r.EsrOne}, int32_t{r.EsrTwo}, int32_t{r.Way},
                        int32_t{r.DistanceFrom}, int32_t{r.DistanceTo}, int32_t{r.Vpas});
}

// Fills what both kinds of record share and resets the speeds, object fields and index. The
// warning converter sets its speeds after this call, because an earlier value would be wiped.
void ConvertCommon(WarningRecord& r, int32_t startKm, int32_t startPicket, int32_t endKm, int32_t endPicket) {
  const auto metres = [](int32_t km, int32_t picket) {
    // Kilometre 12, picket 3 becomes 12300 m. The sum is made in 64 bits and then clamped, so an
    // absurd kilometre ends at the limit of int32_t and does not wrap round to a plausible place.
    const int64_t m = int64_t{km} * 1000 + int64_t{picket} * 100;
    return static_cast<int32_t>(std::clamp<int64_t>(m, INT32_MIN, INT32_MAX));
  };
  r.DistanceFrom = metres(startKm, startPicket);
  r.DistanceTo = metres(endKm, endPicket);
  r.Park = r.Vpas = r.Vgr = r.Vels = 0;
  r.TimeFactEnd = 0;
  r.Flags = kXmlWarningFlags;
  std::memset(r.ObjName, 0, sizeof r.ObjName);
  r.ObjType = r.ObjNature = 0;
  r.Org = kXmlWarningOrg;
  std::memset(r.IndexPE, 0, sizeof r.IndexPE);
  r.Cause = kXmlWarningCause;
}

// A bad code in either place clears both stations, so a refused record never keeps half a span.
// `two` may be 0 for a place at one station.
bool ConvertStations(WarningRecord& r, int32_t one, int32_t two) {
  r.Type = 1;
  if (!NormalizeEsrCode(&one) || (two != 0 && !NormalizeEsrCode(&two))) {
    r.EsrOne = r.EsrTwo = 0;
    return false;
  }
  r.EsrOne = one;
  r.EsrTwo = two;
  return true;
}

}  // namespace

// Takes year/month/day and hour:minute as local time and returns 0 for anything unusable.
// WarningValidityCode refuses a placed record whose start is 0, so a bad start text keeps the
// record out of the game.
int32_t DateTimeFromTexts(const char* date, const char* time) {
  if (!Present(date) || !Present(time)) return 0;
  const size_t dateLength = std::strlen(date), timeLength = std::strlen(time);
  if (dateLength >= 50 || timeLength >= 50 || dateLength < 3 || timeLength < 3) return 0;
  if (!OnlyOf(date, '/') || !OnlyOf(time, ':')) return 0;
  size_t at = 0;
  int year = ReadField(date, at);
  const int month = ReadField(date, at);
  const int day = ReadField(date, at);
  at = 0;
  // Seconds may follow but are not read: "08:30:45" gives 08:30.
  const int hour = ReadField(time, at);
  const int minute = ReadField(time, at);
  // A short year is completed: 24 becomes 2024, 99 becomes 1999, and 2024 stays.
  if (year > 1900) {
  } else if (year < 70) {
    year += 2000;
  } else {
    year += 1900;
  }
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  // A negative value lets mktime find out from the time zone's rules whether summer time applies.
  // With 0, summer moments would come out shifted.
  parts.tm_isdst = -1;
  const std::time_t t = std::mktime(&parts);
  // The record holds times as int32_t, so a moment outside 0..INT32_MAX is refused and not cut.
  if (t == static_cast<std::time_t>(-1) || t < 0 || t > INT32_MAX) return 0;
  return static_cast<int32_t>(t);
}

// Needs record.EsrTwo to be set already, because a way number has a meaning here only between two
// stations. One digit from 1 to 4 is taken, "12" leaves 0, and the single-track word counts as way
// 1.
void WayFromText(WarningRecord& record, const char* text) {
  record.Way = 0;
  if (record.EsrTwo == 0 || !text) return;
  if (text[0] >= '1' && text[0] <= '4' && text[1] == '\0') {
    record.Way = text[0] - '0';
    return;
  }
  if (std::strcmp(text, "одн") == 0 || std::strcmp(text, "ОДН") == 0) record.Way = 1;
}

bool WarningFromXmlRecord(WarningRecord& r, const NSIXmlRecords& set, const NSIXmlWarning& xml) {
  // The fresh record comes before the first refusal, so even after false the caller holds a
  // defined record that it can pass to FreeHeapBuffer.
  r = FreshWarningRecord();
  if (!ConvertStations(r, xml.StationFromECP, xml.StationToECP)) return false;
  ConvertCommon(r, xml.StartKm, xml.StartPicket, xml.EndKm, xml.EndPicket);
  r.Way = xml.Track;
  for (const NSIXmlSpeed& entry : set.SpeedsOf(xml)) {
    const char* category = set.Text(entry.Category);
    // Entries without a category and categories not named below leave the speeds alone. When a
    // category occurs twice, the later entry wins.
    if (!category) continue;
    const int32_t speed = entry.Speed;
    if (plat::EqualNoCase1251(category, "Пассажирские")) r.Vpas = speed;
    else if (plat::EqualNoCase1251(category, "Грузовые")) r.Vgr = speed;
    else if (plat::EqualNoCase1251(category, "Электросекции")) r.Vels = speed;
  }
  r.TimeStart = DateTimeFromTexts(set.Text(xml.FunctionFromDate), set.Text(xml.FunctionFromTime));
  r.TimeEnd = DateTimeFromTexts(set.Text(xml.FunctionToDate), set.Text(xml.FunctionToTime));
  if (xml.HasText && set.Text(xml.Text)) SetWarningComment(r, set.Text(xml.Text));
  return true;
}

bool WarningFromXmlPossession(WarningRecord& r, const NSIXmlRecords& set, const NSIXmlPossession& xml) {
  r = FreshWarningRecord();
  // The single-station field has priority over the first station of the span, the same choice that
  // ImportPossessionRecord makes for its check.
  const int32_t one = xml.StationECP != 0 ? xml.StationECP : xml.StationFromECP;
  if (!ConvertStations(r, one, xml.StationToECP)) return false;
  ConvertCommon(r, xml.StartKm, xml.StartPicket, xml.EndKm, xml.EndPicket);
  WayFromText(r, set.Text(xml.Track));
  r.TimeStart = DateTimeFromTexts(set.Text(xml.WndStartDate), set.Text(xml.WndStartTime));
  r.TimeEnd = DateTimeFromTexts(set.Text(xml.WndStopDate), set.Text(xml.WndStopTime));
  if (const char* text = set.Text(xml.Text)) SetWarningComment(r, text);
  return true;
}

// The cheap checks come before the conversion and can simply return. After it, every way out
// either releases the record's text or hands the record to ApplyImported.
void ImportWarningRecord(const NSIXmlRecords& set, const NSIXmlWarning& xml) {
  const char* kind = "предупреждение";
  const int64_t idValue = xml.Id;
  const std::string id = std::to_string(idValue);
  if (CheckStations(kind, id, "StationFromECP", xml.StationFromECP, xml.StationToECP) != StationCheck::Valid) return;
  const char* fromDate = set.Text(xml.FunctionFromDate);
  const char* fromTime = set.Text(xml.FunctionFromTime);
  if (!fromDate) return LogError("ERROR: предупреждение (Id=%s) FunctionFromDate=???", id.c_str());
  if (!fromTime) return LogError("ERROR: предупреждение (Id=%s) FunctionFromTime=???", id.c_str());
  if (!set.Text(xml.FunctionToTime)) return LogError("ERROR: предупреждение (Id=%s) FunctionToTime=???", id.c_str());
  // A missing end date drops the record without a log line, unlike the three texts above.
  if (!set.Text(xml.FunctionToDate)) return;
  const auto speeds = set.SpeedsOf(xml);
  // An empty list of speeds also counts as having no speed. This looks at the raw entries,
  // whatever their category.
  if (std::none_of(speeds.begin(), speeds.end(), [](const NSIXmlSpeed& s) { return s.Speed != 0; }))
    return LogError("ERROR: предупреждение (Id=%s) Устан-я скорость неизвестно, заданная скорость=0", id.c_str());

  WarningRecord r;
  if (!ConvertWarningRecord(r, set, xml)) return FreeHeapBuffer(r);
  // The speeds are tested again after conversion: a non-zero speed of an unrecognised category
  // passes the test above but leaves all three fields 0.
  if (WarningValidityCode(r) != 0 || (r.Vpas == 0 && r.Vgr == 0 && r.Vels == 0)) return FreeHeapBuffer(r);
  // Widened to 64 bits so that the subtraction cannot overflow. A start in the past gives a
  // negative difference and passes.
  if (int64_t{r.TimeStart} - GameClock::Instance().Now() > kXmlWarningFarthestStart) {
    LogError("ERROR: предупреждение (Id=%s)  FunctionFromDate=%s FunctionFromTime=%s", id.c_str(), fromDate, fromTime);
    return FreeHeapBuffer(r);
  }
  if (r.EsrTwo == 0) return FreeHeapBuffer(r);
  int32_t span[2];
  if (!SpanCheck(r, span)) {
    LogError("ERROR: предупреждение (Id=%s)  с %d.%d по %d.%d км разметка в метрах [%d,%d]", id.c_str(),
             int32_t{xml.StartKm}, int32_t{xml.StartPicket}, int32_t{xml.EndKm}, int32_t{xml.EndPicket}, span[0],
             span[1]);
    return FreeHeapBuffer(r);
  }
  ApplyImported(r, idValue, kImportedIds->warnings, "warning");
}

// Follows the steps of ImportWarningRecord without the speed tests, since a possession leaves the
// converter with all its speeds 0.
void ImportPossessionRecord(const NSIXmlRecords& set, const NSIXmlPossession& xml) {
  const char* kind = "окно";
  const int64_t idValue = xml.Id;
  const std::string id = std::to_string(idValue);
  const int32_t station = xml.StationECP;
  const bool named = station != 0;
  if (CheckStations(kind, id, named ? "StationECP" : "StationFromECP", named ? station : int32_t{xml.StationFromECP},
                    xml.StationToECP) != StationCheck::Valid)
    return;
  const char* startDate = set.Text(xml.WndStartDate);
  const char* startTime = set.Text(xml.WndStartTime);
  if (!startDate) return LogError("ERROR: окно (Id=%s) WndStartDate=???", id.c_str());
  if (!startTime) return LogError("ERROR: окно (Id=%s) WndStartTime=???", id.c_str());
  if (!set.Text(xml.WndStopDate)) return LogError("ERROR: окно (Id=%s) WndStopDate=????", id.c_str());
  if (!set.Text(xml.WndStopTime)) return LogError("ERROR: окно (Id=%s) WndStopTime=????", id.c_str());

  WarningRecord r;
  if (!ConvertPossessionRecord(r, set, xml)) return FreeHeapBuffer(r);
  if (WarningValidityCode(r) != 0 || r.EsrTwo == 0) return FreeHeapBuffer(r);
  if (int64_t{r.TimeStart} - GameClock::Instance().Now() > kXmlWarningFarthestStart) {
    LogError("ERROR: окно (Id=%s)  WndStartDate=%s WndStartTime=%s", id.c_str(), startDate, startTime);
    return FreeHeapBuffer(r);
  }
  int32_t span[2];
  if (!SpanCheck(r, span)) {
    LogError("ERROR: окно (Id=%s)  с %d.%d по %d.%d км разметка в метрах [%d,%d]", id.c_str(), int32_t{xml.StartKm},
             int32_t{xml.StartPicket}, int32_t{xml.EndKm}, int32_t{xml.EndPicket}, span[0], span[1]);
    return FreeHeapBuffer(r);
  }
  ApplyImported(r, idValue, kImportedIds->possessions, "window");
}

// Returns 0 when the Id has not been imported, so 0 can never stand for a real number here.
uint16_t ImportedWarningNumber(int64_t id, bool possession) {
  const auto& table = possession ? kImportedIds->possessions : kImportedIds->warnings;
  const auto it = table.find(id);
  return it == table.end() ? 0 : it->second;
}

// The tables are keyed by Id, so the number is searched for by value, and the first match ends the
// search. Once forgotten, a later record with the same Id enters as a new warning instead of
// changing a number that is gone.
void ForgetImportedWarning(uint16_t number) {
  for (auto* table : {&kImportedIds->possessions, &kImportedIds->warnings}) {
    const auto it = std::find_if(table->begin(), table->end(), [number](const auto& e) { return e.second == number; });
    if (it != table->end()) {
      table->erase(it);
      return;
    }
  }
}

void ClearImportedWarningIds() {
  kImportedIds->warnings.clear();
  kImportedIds->possessions.clear();
}
