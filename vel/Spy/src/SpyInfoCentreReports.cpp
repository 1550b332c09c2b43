// The observers' own messages to the information centre: operation and
// signal reports, the hello and the index query.
#include "Spy/SpyInfoCentreReports.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Dspr/Ap70Exchange.h"
#include "Se/ModelMemory.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Spy/SpyBase.h"
#include "Spy/SpyStops.h"
#include "Spy/SpyUnit.h"
#include "SpySection.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "wl/lang.h"

using recstore::DbAddr;

namespace {

std::string Stamp(int32_t second) {
  const time_t t = second;
  struct tm parts {};
  localtime_r(&t, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%d%m%H%M", &parts);
  return text;
}

std::string Checkpoint() {
  char text[8];
  std::snprintf(text, sizeof text, "%02u", InfoCentreCheckpoint() % 100);
  return text;
}

// The [ИВЦ] key of a language-pack text for a station: its "%d" replaced by
// the number, or the number appended when the text has none. The text is
// the pack's, so it is never used as a format.
std::string StationKey(uint32_t textId, int station) {
  const char* text = ResourceText(textId).narrow;
  std::string key = text ? text : "";
  const std::string number = std::to_string(station);
  const size_t at = key.find("%d");
  if (at == std::string::npos)
    key += number;
  else
    key.replace(at, 2, number);
  return key;
}

// The value's tokens split at blanks and commas.
std::string Token(const std::string& value, int which) {
  size_t from = 0;
  for (int n = 0;; ++n) {
    from = value.find_first_not_of(" ,\t", from);
    if (from == std::string::npos) return {};
    const size_t end = value.find_first_of(" ,\t", from);
    if (n == which) return value.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (end == std::string::npos) return {};
    from = end;
  }
}

std::string IvcValue(const std::string& key) {
  char value[256] = "";
  ProfileReadString("ИВЦ", key.c_str(), "", value, sizeof value);
  return value;
}

// The neighbour code of the station towards `neighbour` (both station
// numbers): the first token of [ИВЦ] "<station>-<neighbour>", "00000"
// without one; never longer than its five characters.
std::string NeighbourCode(int station, int neighbour) {
  std::string code = Token(IvcValue(std::to_string(station) + "-" + std::to_string(neighbour)), 0);
  if (code.empty()) return "00000";
  return code.substr(0, 5);
}

std::string TrainNumber(const recstore::PeRec& r) {
  char text[16];
  std::snprintf(text, sizeof text, "%04ld", static_cast<long>(qz::Value(r.NOMER_PE)) % 10000);
  return text;
}

// The numbered track a standing unit is reported at: from its head along
// the sections in a set route, past at most one open exit signal, up to a
// section where another unit stands; the last numbered track passed.
DbAddr StandingTrack(const recstore::PeRec& r, DbAddr address) {
  DbAddr previous = 0, current = qz::Value(r.G_PE);
  DbAddr last = SpyIsNumberedTrack(current) ? current : 0;
  DbAddr next = qz::Value(r.SG_PE);
  const uint32_t bound = ModelMemory::Instance().Count() + 1;
  for (uint32_t steps = 0; next != 0 && steps < bound; ++steps) {
    if ((spy::StateOf(next) & 0x7F) != 2) break;
    const DbAddr other = spy::UnitOn(next);
    if (other != 0 && other != address) break;
    if (SpyIsNumberedTrack(next)) last = next;
    previous = current;
    current = next;
    next = SpyStep(previous, current);
  }
  return last;
}

// The unit whose head or tail stands on the section (0: none).
DbAddr UnitWithEndOn(DbAddr section, recstore::PeRec& out) {
  const DbAddr unit = spy::UnitOn(section);
  SpyUnitRecord u;
  if (unit == 0 || !u.Read(unit)) return 0;
  if (u.Head() != section && u.Tail() != section) return 0;
  out = u.Image();
  return unit;
}

// Walks from `from` into `into` and on while the sections belong to
// `station`: the neighbouring station is the station of the first section
// of another station, or at the end of the chain the number after the
// apostrophe of the last object's name. `unit` gets the first unit met
// with its end on a section of the walk (when asked). -1 when the chain
// ends on an object that is not an approach and `needApproach` is set.
int WalkToNeighbour(DbAddr from, DbAddr into, int station, bool needApproach, DbAddr* unit, recstore::PeRec* image) {
  DbAddr previous = from, current = into;
  const uint32_t bound = ModelMemory::Instance().Count() + 1;
  DbAddr last = from;
  for (uint32_t steps = 0; current != 0 && steps < bound; ++steps) {
    const o_base e(current);
    if (e.Address() == 0) break;
    if (e.StationNumber() != station) return e.StationNumber();
    if (unit != nullptr && *unit == 0) {
      recstore::PeRec r{};
      const DbAddr found = UnitWithEndOn(current, r);
      // A unit whose own section ahead is this one is heading away from
      // it: it is not the unit the signal let in.
      if (found != 0 && qz::Value(r.SG_PE) != current) {
        *unit = found;
        *image = r;
      }
    }
    last = current;
    const DbAddr next = SpyStep(previous, current);
    previous = current;
    current = next;
  }
  if (needApproach && !spy::Approach(last)) return -1;
  const std::string name = o_base(last).BaseName();
  const size_t at = name.find('\'');
  return at == std::string::npos ? 0 : std::atoi(name.c_str() + at + 1);
}

}  // namespace

bool SpyInfoCentreLinkOn() {
  const SpyStatusTable& t = SpyTable();
  return t.trackingOn && !t.status.empty() && !Ap70Catalogue().empty();
}

bool SpyInfoCentreSend(const std::string& text, int requestFlag, const char* namePattern) {
  const bool delivered = Ap70DeliverFile(text, 0, requestFlag, namePattern);
  if (!delivered) LogError("Сообщение ИВЦ не передано: %.40s", text.c_str());
  return delivered;
}

uint32_t InfoCentreCheckpoint() { return static_cast<uint32_t>(ProfileReadInt("ИВЦ", "КПП", 0)) & 0xFF; }

uint32_t InfoCentreUnitNumber(DbAddr unit) { return unit == 0 ? 0 : unit ^ (InfoCentreCheckpoint() << 24); }

std::string InfoCentreCoordinate(DbAddr object) {
  if (object == 0) return "00/00";
  const std::string name = o_base(object).BaseName();
  const size_t apostrophe = name.find('\'');
  const int before = std::atoi(name.c_str());
  const int after = apostrophe == std::string::npos ? 0 : std::atoi(name.c_str() + apostrophe + 1);
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d", after == 0 ? 1 : std::abs(after) % 100, std::abs(before) % 100);
  return text;
}

std::string InfoCentreIndexText(const char* index, size_t size) {
  const size_t length = strnlen(index, size);
  if (length == 0) return "0000 000 0000";
  std::string text(index, length > 13 ? 13 : length);
  for (char& c : text)
    if (c < '0' || c > '9') c = ' ';
  if (text.size() < 13) text.insert(0, 13 - text.size(), ' ');
  return text;
}

std::string InfoCentreReportText(int op, const recstore::PeRec& r, DbAddr address, int station, int32_t now,
                                 std::string* copyPattern) {
  const std::string key = IvcValue(StationKey(kTextInfoCentreReportKey, station));
  if (!ProfileReadBool("ИВЦ", StationKey(kTextInfoCentreReportKey, station).c_str(), false)) return {};
  if (copyPattern) *copyPattern = Token(key, 1);
  int32_t time = now;
  DbAddr object = 0;
  std::string neighbours;
  switch (op) {
    case kInfoCentreArrival:
      time = static_cast<int32_t>(qz::Value(r.TIMEG_PE));
      object = qz::Value(r.ARRIVAL_WAY_PE);
      neighbours = NeighbourCode(station, qz::Value(r.KODF_PE));
      break;
    case kInfoCentreDeparture:
      time = static_cast<int32_t>(qz::Value(r.TIMEH_PE));
      object = qz::Value(r.DEPARTURE_WAY_PE);
      neighbours = NeighbourCode(station, qz::Value(r.KODN_PE));
      break;
    case kInfoCentrePassing:
      time = static_cast<int32_t>(qz::Value(r.TIMEG_PE));
      object = qz::Value(r.ARRIVAL_WAY_PE);
      neighbours = NeighbourCode(station, qz::Value(r.KODF_PE)) + "+" + NeighbourCode(station, qz::Value(r.KODN_PE));
      break;
    case kInfoCentreStanding:
      object = StandingTrack(r, address);
      neighbours = NeighbourCode(station, qz::Value(r.KODF_PE));
      break;
    default:
      return {};
  }
  if (time == 0) time = now;
  char head[64];
  std::snprintf(head, sizeof head, "(:004 %s %05ld %02d ", Checkpoint().c_str(),
                static_cast<long>(StationCodeByIndex(station)), op);
  char number[16];
  std::snprintf(number, sizeof number, "%010lu:)", static_cast<unsigned long>(InfoCentreUnitNumber(address)));
  return std::string(head) + Stamp(time) + " " + InfoCentreCoordinate(object) + " " + neighbours + ":" +
         TrainNumber(r) + " " + InfoCentreIndexText(r.INDEX_PE, sizeof r.INDEX_PE) + " " + "000 00000 0000 0 00 " +
         number;
}

void SpyInfoCentreReport(int op, const SpyUnitRecord& unit, DbAddr address, int station) {
  if (!SpyInfoCentreLinkOn()) return;
  std::string pattern;
  const std::string text = InfoCentreReportText(op, unit.Image(), address, station, spy::Now(), &pattern);
  if (text.empty()) return;
  SpyInfoCentreSend(text, 0);
  if (pattern.empty()) return;
  // The copy carries no unit number.
  const size_t at = text.rfind(' ');
  SpyInfoCentreSend(text.substr(0, at + 1) + "0000000000:)", station, pattern.c_str());
}

std::string InfoCentreSignalReportText(int op, DbAddr owner, DbAddr faced, int station, int32_t now) {
  if (!ProfileReadBool("ИВЦ", StationKey(kTextInfoCentreSignalKey, station).c_str(), false)) return {};
  DbAddr object = 0, unit = 0;
  recstore::PeRec image{};
  int neighbour = 0;
  const uint32_t bound = ModelMemory::Instance().Count() + 1;
  if (op == kInfoCentreApproachOpened) {
    // Along the set route from the approach: the numbered track it ends on.
    DbAddr previous = owner, current = faced;
    for (uint32_t steps = 0; current != 0 && steps < bound; ++steps) {
      const bool inRoute = (spy::StateOf(current) & 0x7F) == 2;
      if (!inRoute && object != 0) break;
      if (inRoute && SpyIsNumberedTrack(current)) object = current;
      const DbAddr next = SpyStep(previous, current);
      previous = current;
      current = next;
    }
    // The unit on the approach, else the first one met walking out from
    // it away from the station; that walk also finds the neighbour.
    neighbour = WalkToNeighbour(faced, owner, station, false, &unit, &image);
  } else if (op == kInfoCentreTrackOpened) {
    object = owner;
    neighbour = WalkToNeighbour(owner, faced, station, true, nullptr, nullptr);
    if (neighbour < 0) return {};
    unit = UnitWithEndOn(owner, image);
  } else {
    return {};
  }
  char head[64];
  std::snprintf(head, sizeof head, "(:004 %s %05ld %d ", Checkpoint().c_str(),
                static_cast<long>(StationCodeByIndex(station)), op);
  std::string text = std::string(head) + Stamp(now) + " " + InfoCentreCoordinate(object) + " " +
                     NeighbourCode(station, neighbour);
  if (unit == 0) return text + ":0000 0000 000 0000 0000000000:)";
  char number[16];
  std::snprintf(number, sizeof number, "%010ld:)", static_cast<long>(InfoCentreUnitNumber(unit)));
  return text + ":" + TrainNumber(image) + " " + InfoCentreIndexText(image.INDEX_PE, sizeof image.INDEX_PE) + " " +
         number;
}

void SpyInfoCentreSignalReport(int op, DbAddr owner, DbAddr faced, int station) {
  if (!SpyInfoCentreLinkOn()) return;
  const std::string text = InfoCentreSignalReportText(op, owner, faced, station, spy::Now());
  if (!text.empty()) SpyInfoCentreSend(text, 0);
}

void SpyInfoCentreHello() {
  if (!SpyTable().trackingOn || Ap70Catalogue().empty()) return;
  char list[256] = "";
  ProfileReadString("ИВЦ", "идентиф", "", list, sizeof list);
  const std::string text = "(:005 " + Checkpoint() + " " + Stamp(spy::Now()) + ":04:)";
  for (int n = 0;; ++n) {
    const std::string item = Token(list, n);
    if (item.empty()) break;
    char* end = nullptr;
    const long number = std::strtol(item.c_str(), &end, 10);
    if (end == item.c_str() || *end != '\0') {
      LogError("[ИВЦ] идентиф: неверный номер %s", item.c_str());
      continue;
    }
    SpyInfoCentreSend(text, static_cast<int>(number & 0xFF));
  }
}

std::string InfoCentreIndexQueryText(std::string_view index) {
  if (index.size() != 13) return {};
  std::string digits;
  size_t group = 0, length = 0;
  constexpr size_t kGroups[3] = {4, 3, 4};
  for (const char c : index) {
    if (std::strchr(" -/\\.,_+", c) != nullptr && c != '\0') {
      if (length != kGroups[group] || group == 2) return {};
      ++group;
      length = 0;
      continue;
    }
    // The frame carries digits only: anything else would change its syntax.
    if (c < '0' || c > '9') return {};
    ++length;
    digits += c;
  }
  if (group != 2 || length != kGroups[2]) return {};
  return "(:007 " + digits + ":)";
}

void SpyInfoCentreIndexQuery(std::string_view index) {
  if (!SpyInfoCentreLinkOn()) return;
  const std::string text = InfoCentreIndexQueryText(index);
  if (!text.empty()) SpyInfoCentreSend(text, 0);
}
