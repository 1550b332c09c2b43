#include "HemPlaces/HemPlaces.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Se/AdjIter.h"
#include "Se/ObjectServices.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/StationNames.h"
#include "Se/o_base.h"
#include "Hem/HemGlobal.h"
#include "qzlib/DbSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/MarkedText.h"
#include "recstore/engine.h"
#include "recstore/schema.h"

namespace {

constexpr int kHaulSection = 1;
constexpr int kMaxSteps = 65536;

// A name's text without its station suffix byte.
std::string BaseName(const recstore::ObjRec& r) {
  char name[sizeof r.OBJNAME + 1] = {};
  std::memcpy(name, r.OBJNAME, sizeof r.OBJNAME);
  if (std::strlen(name) > 1) name[std::strlen(name) - 1] = 0;
  return name;
}

int32_t CodeOfNumber(int32_t number) { return number > 255 ? number : StationCodeByIndex(number); }

struct Side {
  int32_t distance = 0;
  int32_t station = 0;
  bool accumulating = true;
  bool toFrom = false;
  bool ranOut = false;
  uint32_t last = 0;     // the last haul section the walk passed
  uint32_t reached = 0;  // the station object the walk stopped on (0: it ran out)
};

// The members of `owner` in a set, in set order.
std::vector<recstore::DbAddr> MembersOf(int set, recstore::DbAddr owner) {
  std::vector<recstore::DbAddr> members;
  if (owner == 0 || recstore::SetCurrentOwner(set, owner) != recstore::kOk) return members;
  for (int rc = recstore::FirstMember(set); rc == recstore::kOk; rc = recstore::NextMember(set)) {
    recstore::DbAddr at = 0;
    if (recstore::GetCurrentRecord(&at) != recstore::kOk) break;
    members.push_back(at);
  }
  return members;
}

recstore::DbAddr OwnerOf(int set, recstore::DbAddr member) {
  recstore::DbAddr owner = 0;
  if (recstore::SetCurrentRecord(member) != recstore::kOk || recstore::FindOwner(set) != recstore::kOk) return 0;
  return recstore::GetCurrentRecord(&owner) == recstore::kOk ? owner : 0;
}

// The station beyond the end of a haul drawn on one station's grid: the
// haul runs out at the edge of the drawing, and the station at its far end
// is the one whose routes lead onto its last section (their other objects
// lie in that station's drawing). 0 when no route of another station
// names the section.
int32_t StationOfRoutesOnto(uint32_t section, int own) {
  if (section == 0 || !recstore::IsOpen()) return 0;
  DbSlotHold hold(recstore::kBadAddress, recstore::kBadField);
  for (const recstore::DbAddr link : MembersOf(recstore::OBJ_OR_SET, section)) {
    const recstore::DbAddr route = OwnerOf(recstore::ROUTE_OR_SET, link);
    if (route == 0) continue;
    for (const recstore::DbAddr item : MembersOf(recstore::ROUTE_OR_SET, route)) {
      const recstore::DbAddr object = OwnerOf(recstore::OBJ_OR_SET, item);
      if (object == 0 || object == section) continue;
      const int station = o_base(object).StationNumber();
      if (station > 0 && station != own) return station;
    }
  }
  return 0;
}

// Walks one side from the start element over haul sections.
// Walks one side from the start element over haul sections: the iterator
// takes its first side, then, started again from the element, its second.
bool WalkSide(AdjIter& it, uint32_t start, uint32_t toFrom, Side& s, const std::string& base) {
  it.SetObject(start);
  it.ClearFlags(AdjIter::kSideEnded);
  s.last = start;
  for (int n = 0; n < kMaxSteps; ++n) {
    const int answer = it.Next();
    if (answer == AdjIter::kNothing || answer == AdjIter::kEnded || answer == AdjIter::kInvalidElement ||
        it.Address() == 0) {
      // The haul runs out: the station is the one the start names.
      s.distance = 0;
      s.ranOut = true;
      o_base self(start);
      char name[sizeof self.OBJNAME + 1] = {};
      std::memcpy(name, self.OBJNAME, sizeof self.OBJNAME);
      const char suffix = CutLastChar(name);
      int32_t station = static_cast<uint8_t>(suffix);
      if (const char* apostrophe = std::strchr(name, '\'')) {
        const std::string number = apostrophe + 1;
        station = std::atoi(number.c_str());
        if (station > 255 || station > StationCount()) {
          char value[24] = "";
          ProfileReadString("ИВЦ", number.c_str(), "", value, sizeof value);
          if (value[0] == 0) {
            LogError("Для УП %s'%s не определен подход", base.c_str(), number.c_str());
            return false;
          }
          station = std::atoi(value);
        }
      }
      s.station = station;
      return true;
    }
    if (toFrom != 0 && it.Address() == toFrom) s.toFrom = true;
    if (answer == AdjIter::kJumped) {
      s.distance = 0;
      s.accumulating = false;
    } else if (s.accumulating && it.OBJTYPE == kHaulSection) {
      s.distance += it.EXTENT_WAY;
    }
    if (it.OBJTYPE == kHaulSection) s.last = it.Address();
    if (it.OBJTYPE != kHaulSection) {
      s.reached = it.Address();
      s.station = static_cast<uint8_t>(LastChar(std::string(it.OBJNAME, strnlen(it.OBJNAME, sizeof it.OBJNAME)).c_str()));
      return true;
    }
  }
  return false;
}

// The graph's span direction table learns the direction of a haul it does
// not know yet from the boundary where a side's walk left the haul: a
// movement from the other side's station leaves over that boundary. A haul
// with no boundary on either side is taken as direction 1 from side 0, and
// the layout is reported.
void LearnSpanDirection(const Side sides[2], const std::string& base, int stationNumber) {
  THemGlobal& g = HEM_global();
  const int32_t s0 = sides[0].station, s1 = sides[1].station;
  if (g.SpanDirection(s0, s1) != 0) return;
  const auto fromBoundary = HemServices().spanDirectionFromBoundary;
  if (sides[0].reached != 0) {
    g.AddSpanDirection(s1, s0, fromBoundary ? fromBoundary(sides[0].last, sides[0].reached) : 0);
  } else if (sides[1].reached != 0) {
    g.AddSpanDirection(s0, s1, fromBoundary ? fromBoundary(sides[1].last, sides[1].reached) : 0);
  } else {
    g.AddSpanDirection(s0, s1, 1);
    LogError("Не определить перегон для участка %s(%d). Проверьте разметку", base.c_str(), stationNumber);
  }
}

bool IsUnitAddress(int32_t v) { return v > 0 && v <= 0x0FFFFFFF; }

// The bit of NOMER_PE that marks a unit waiting for its signal.
constexpr int32_t kHeldUnitNumberMarker = 0x100000;

int UnitType(int32_t unit) {
  if (!IsUnitAddress(unit) || !recstore::IsOpen()) return -1;
  DbSlotHold hold(recstore::kBadAddress, recstore::kBadField);
  recstore::PeRec r{};
  if (recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(unit)) != recstore::kOk ||
      recstore::ReadRecord(r) != recstore::kOk)
    return -1;
  return static_cast<uint8_t>(r.TIP_PE);
}

}  // namespace

bool HemFillUnitIdent(int32_t unit, HemTrainIdent& out) {
  out = HemTrainIdent{};
  if (!IsUnitAddress(unit) || !recstore::IsOpen()) return false;
  DbSlotHold hold(recstore::kBadAddress, recstore::kBadField);
  recstore::PeRec r{};
  if (recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(unit)) != recstore::kOk ||
      recstore::ReadRecord(r) != recstore::kOk)
    return false;
  // A unit held for its signal carries a marker bit in its number; the
  // graph shows and sends the train's own number.
  out.numberTrain = r.NOMER_PE & ~kHeldUnitNumberMarker;
  out.type_pe = static_cast<uint8_t>(r.TIP_PE);
  // The unit's index text, cut to the field and ended with a zero.
  char index[sizeof out.index] = {};
  std::memcpy(index, r.INDEX_PE, std::min(strnlen(r.INDEX_PE, sizeof r.INDEX_PE), sizeof index - 1));
  std::memcpy(out.index, index, sizeof index);
  out.CondLen = r.LEN_PE;
  out.WeightBrutto = r.MASSA_PE;
  // The out-of-gauge field: the marks' bits (ВМ 1, Т 2, Д 4, Н 8, the same
  // bits as the train properties), then the code.
  out.QZD = static_cast<uint8_t>(recstore::MarkedTextFlags(r.LITER_PE) & 0x0F);
  const std::string code = recstore::UnpackMarkedText(r.LITER_PE);
  std::memcpy(out.Negabarit, code.data(), std::min(code.size(), sizeof out.Negabarit - 1));
  return true;
}

bool HemParseWayObject(uint32_t object, uint32_t action, HemPlace& out) {
  o_base obj(object);
  if ((obj.OBJ_NATURE & 1) == 0) {
    // A report about something that is not a track element: the graph
    // cannot place it.
    LogError("Не ИУ! ? (объект %u, действие %u)", object, action);
    return false;
  }
  const int n = obj.StationNumber();
  if (n <= 0) return false;
  int32_t park = 0, way = 0;
  if (obj.OBJTYPE == kHaulSection) {
    const uint32_t w = SpanBoundaryCodes(object, -1);
    const uint32_t other = (w & 0xFFFF) == static_cast<uint32_t>(n) ? w >> 16 : w & 0xFFFF;
    way = static_cast<int32_t>((other & 0xFF) << 8 | static_cast<uint32_t>(n));
  } else {
    char name[sizeof obj.OBJNAME + 1] = {};
    std::memcpy(name, obj.OBJNAME, sizeof obj.OBJNAME);
    way = std::atoi(name);
    const char* apostrophe = std::strchr(name, '\'');
    park = apostrophe ? std::atoi(apostrophe + 1) : 1;
    if (park < 1) {
      if (action == ha_EMPTY2USED || action == ha_USED2EMPTY) return false;
      park = 1;
    }
  }
  out.esr = StationCodeByIndex(n);
  out.park = park;
  out.way = way;
  out.stationNumber = static_cast<uint8_t>(n);
  return true;
}

bool HemParseMoveObject(uint32_t object, uint32_t action, uint32_t toFrom, HemPlace& out) {
  // The element is looked at before the iterator takes it: the iterator
  // stops the program on an element it cannot walk, and the object comes
  // from the reporting side.
  const o_base element(object);
  const std::string base = BaseName(element);
  if (element.OBJ_NATURE != 1 || element.OBJTYPE != kHaulSection) {
    LogError("Внутренняя ошибка - parse_move_iu - Неверный тип %s", base.c_str());
    return false;
  }
  AdjIter it;
  it.SetObject(object);
  it.Start(AdjIter::kJumpNonTrack | AdjIter::kChecked | AdjIter::kTolerant);
  const int32_t length = it.EXTENT_WAY;
  const int stationNumber = o_base(object).StationNumber();
  const uint8_t spanway = static_cast<uint8_t>(it.STAGE_END);
  Side sides[2];
  for (int side = 0; side < 2; ++side) {
    sides[side].distance = length / 2;
    if (!WalkSide(it, object, toFrom, sides[side], base)) return false;
  }
  if (sides[0].toFrom && sides[1].toFrom) {
    LogError("Участок %s: соседний объект %u с обеих сторон", base.c_str(), toFrom);
    return false;
  }
  // A side whose walk ran out of the station's track (the haul goes on in
  // the next station's grid) takes the end the element model gives the
  // haul on that side.
  if (sides[0].ranOut || sides[1].ranOut) {
    const uint32_t ends = SpanBoundaryCodes(object, 1);
    const int32_t end[2] = {static_cast<int32_t>(ends >> 16), static_cast<int32_t>(ends & 0xFFFF)};
    for (int side = 0; side < 2; ++side) {
      if (!sides[side].ranOut) continue;
      if (end[side] != 0) sides[side].station = end[side];
      // Neither an approach name nor the element model names the far end:
      // the station whose routes lead onto the haul's last section.
      if (sides[side].station == stationNumber)
        if (const int32_t beyond = StationOfRoutesOnto(sides[side].last, stationNumber)) sides[side].station = beyond;
    }
  }
  const int32_t s0 = sides[0].station, s1 = sides[1].station;
  if (s0 == s1 || s0 == 0 || s1 == 0 || (s0 > 255 && s1 > 255)) {
    LogError("Не определить перегон для участка %s(%d)", base.c_str(), stationNumber);
    return false;
  }
  LearnSpanDirection(sides, base, stationNumber);
  const int toFromSide = sides[0].toFrom ? 0 : sides[1].toFrom ? 1 : -1;
  int ref = 0;
  if (sides[0].distance != sides[1].distance && action != ha_SPANSEMASTOP) {
    ref = sides[0].distance < sides[1].distance ? 0 : 1;
  } else if (toFromSide >= 0) {
    ref = action == ha_MOVE ? 1 - toFromSide : toFromSide;
    if (action == ha_SPANSEMASTOP) {
      sides[ref].distance -= length / 6;
      sides[1 - ref].distance += length / 6;
    }
  }
  if (sides[ref].distance == 0) ref = 1 - ref;
  if (sides[ref].distance == 0) {
    LogError("Блок-участок %s: не определить расстояния до станций, ограничивающих перегон", base.c_str());
    return false;
  }
  if (sides[ref].station > 255 && sides[1 - ref].station <= 255) {
    ref = 1 - ref;
    if (sides[ref].distance == 0) {
      LogError("Блок-участок %s: не определить расстояния до станций, ограничивающих перегон.", base.c_str());
      return false;
    }
  }
  int32_t distance = sides[ref].distance;
  if (action == ha_ENTER || action == ha_LEAVE) distance -= length / 2;
  out.esr = CodeOfNumber(sides[ref].station);
  out.park = CodeOfNumber(sides[1 - ref].station);
  out.way = distance;
  out.spanway = spanway;
  out.stationNumber = static_cast<uint8_t>(stationNumber);
  return true;
}

int32_t StationHighestPark(int32_t stationNumber) {
  if (stationNumber <= 0 || !recstore::IsOpen()) return 0;
  DbSlotHold hold(recstore::kBadAddress, recstore::kBadField);
  int32_t highest = 0;
  for (int status = recstore::FirstRecord(recstore::OBJ_REC); status == recstore::kOk;
       status = recstore::NextRecord(recstore::OBJ_REC)) {
    recstore::DbAddr address = 0;
    recstore::ObjRec r{};
    if (recstore::GetCurrentRecord(&address) != recstore::kOk || recstore::ReadRecord(r) != recstore::kOk) continue;
    if ((r.OBJTYPE != 3 && r.OBJTYPE != 4) || (r.OBJ_NATURE & 1) == 0) continue;
    const int n = o_base(address).StationNumber();
    // The walk's position: the object's own reading moved the currency.
    recstore::SetCurrentRecord(address);
    if (n != stationNumber) continue;
    // The park as a unit's place reads it: the number after an
    // apostrophe, 1 without one (or with none readable).
    char name[sizeof r.OBJNAME + 1] = {};
    std::memcpy(name, r.OBJNAME, sizeof r.OBJNAME);
    const char* apostrophe = std::strchr(name, '\'');
    const int32_t park = apostrophe ? std::max(1, std::atoi(apostrophe + 1)) : 1;
    highest = std::max(highest, park);
  }
  return highest;
}

std::vector<HemWayRecord> HemCollectWayRecords() {
  std::vector<HemWayRecord> out;
  if (!recstore::IsOpen()) return out;
  DbSlotHold hold(recstore::kBadAddress, recstore::kBadField);
  for (int status = recstore::FirstRecord(recstore::OBJ_REC); status == recstore::kOk;
       status = recstore::NextRecord(recstore::OBJ_REC)) {
    recstore::DbAddr address = 0;
    recstore::ObjRec r{};
    if (recstore::GetCurrentRecord(&address) != recstore::kOk || recstore::ReadRecord(r) != recstore::kOk) continue;
    if (r.OBJTYPE != 3 && r.OBJTYPE != 4) continue;
    HemWayRecord w;
    if (!HemWayName(BaseName(r).c_str(), w)) continue;
    const int n = o_base(address).StationNumber();
    if (n <= 0) continue;
    w.station = StationCodeByIndex(n);
    w.flags = static_cast<uint8_t>(r.HARD_BITS);
    w.x = r.OBJ_X;
    w.y = r.OBJ_Y;
    out.push_back(w);
    // The walk's position: the object's own reading moved the currency.
    recstore::SetCurrentRecord(address);
  }
  return out;
}

bool HemWriteUnitIdent(int32_t unit, const HemTrainIdent& ident, bool withMarks, bool withType,
                       recstore::PeRec* written) {
  if (!IsUnitAddress(unit) || !recstore::IsOpen()) return false;
  DbSlotHold hold(recstore::kBadAddress, recstore::kBadField);
  recstore::PeRec r{};
  if (recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(unit)) != recstore::kOk ||
      recstore::ReadRecord(r) != recstore::kOk)
    return false;
  const recstore::PeRec was = r;
  // The held marker is the unit's own, not the graph's: it stays.
  r.NOMER_PE = ident.numberTrain | (r.NOMER_PE & kHeldUnitNumberMarker);
  // The graph keeps 13 characters of the index: a longer index of the unit
  // that begins with them stays as it is.
  const size_t kept = strnlen(ident.index, sizeof ident.index - 1);
  const size_t had = strnlen(r.INDEX_PE, sizeof r.INDEX_PE);
  const bool sameIndex = had >= kept && std::memcmp(r.INDEX_PE, ident.index, kept) == 0 &&
                         (had == kept || kept == sizeof ident.index - 1);
  if (!sameIndex) {
    std::memset(r.INDEX_PE, 0, sizeof r.INDEX_PE);
    std::memcpy(r.INDEX_PE, ident.index, kept);
  }
  if (withMarks) {
    // The field's own bits beyond the marks stay.
    const uint8_t flags = static_cast<uint8_t>((recstore::MarkedTextFlags(r.LITER_PE) & 0xF0) | (ident.QZD & 0x0F));
    recstore::PackMarkedText(r.LITER_PE, flags, std::string_view(ident.Negabarit, strnlen(ident.Negabarit, sizeof ident.Negabarit)));
  }
  if (withType) r.TIP_PE = static_cast<char>(ident.type_pe);
  if (std::memcmp(&was, &r, sizeof r) == 0) return false;
  if (recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(unit)) != recstore::kOk ||
      recstore::WriteRecord(r) != recstore::kOk)
    return false;
  if (written) *written = r;
  return true;
}

void InstallHemPlaces() {
  HemIntakeServices s;
  s.wayPlace = HemParseWayObject;
  s.spanPlace = HemParseMoveObject;
  s.unitType = UnitType;
  s.fillIdentification = [](int32_t unit, HemTrainIdent& out) { HemFillUnitIdent(unit, out); };
  s.stationCode = [](int32_t number) { return StationCodeByIndex(number); };
  s.wayRecords = HemCollectWayRecords;
  s.stationName = StationDisplayName;
  s.kilometreDistance = DistanceBetweenStations;
  s.writeUnitIdent = [](int32_t unit, const HemTrainIdent& ident, bool withMarks, bool withType) {
    return HemWriteUnitIdent(unit, ident, withMarks, withType, nullptr);
  };
  SetHemIntakeServices(s);
}
