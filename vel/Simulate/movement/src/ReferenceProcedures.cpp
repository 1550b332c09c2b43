// The reference information the model gives about units and objects: the
// movement-state text of a unit (procedure 86), the yard an object belongs
// to (procedure 32) and the place texts of a unit's situation messages.
// The procedures run under the model lock (the interface takes it); the
// language texts used as formats are checked against their arguments, and
// one that does not match is replaced by a fixed format of the same
// arguments.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Dspr/SpanTable.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Simulate/SimulationClock.h"
#include "movement/CPe.h"
#include "movement/Hump.h"
#include "movement/MessageBlocks.h"
#include "movement/MovementServices.h"
#include "movement/Yards.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

std::string Text(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  return text != nullptr ? text : "";
}

// The language text `id` as a format of `signature`, else `fixed`.
const char* Format(uint32_t id, const char* signature, const char* fixed) {
  RegisterResourceFormat(id, signature);
  const char* text = ResourceText(id).narrow;
  return text != nullptr && text[0] != '\0' ? text : fixed;
}

// An object's name without its station byte, or "---(0x000)" for none;
// at most 29 characters.
std::string ObjectNameOrNone(recstore::DbAddr address) {
  if (address == 0) return "---(0x000)";
  return o_base(address).BaseName().substr(0, 29);
}

// Appends `text` to the terminated text in the caller's `size` bytes, as
// much of it as fits.
void AppendBounded(char* buffer, int32_t size, const std::string& text) {
  if (buffer == nullptr || size <= 0) return;
  const size_t have = strnlen(buffer, static_cast<size_t>(size));
  if (have >= static_cast<size_t>(size)) {
    buffer[size - 1] = '\0';  // an unterminated text is cut first
    return;
  }
  const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1 - have);
  std::memcpy(buffer + have, text.data(), n);
  buffer[have + n] = '\0';
}

bool HoldsObject(const std::vector<HumpTrack>* list, int32_t object) {
  if (list == nullptr) return false;
  for (size_t i = 0; i < list->size(); ++i)
    if (CHill::TrackReaches(*list, i, object)) return true;
  return false;
}

// The lines of the yard the object belongs to, by the yard's kind; an
// unknown kind gives none and is logged.
std::string YardMembershipText(int32_t object) {
  Twilight* yard = FindYardBySection(object);
  if (yard == nullptr) return {};
  switch (yard->YardNumber) {
    case kYardLocomotiveDepot: return Text(kTextInfoDepot) + "\n" + yard->Name() + "\n";
    case 2: return Text(kTextInfoYardKind2) + yard->Name() + "\n";
    case 3: return Text(kTextInfoYardKind3) + "\n";
    case kYardHump: {
      auto* hill = dynamic_cast<CHill*>(yard);
      std::string text;
      if (hill != nullptr && HoldsObject(hill->TrackList(2), object)) text = Text(kTextInfoHumpPushTrack);
      else if (hill != nullptr && HoldsObject(hill->TrackList(3), object)) text = Text(kTextInfoHumpExitTrack);
      else if (hill != nullptr && HoldsObject(hill->TrackList(4), object)) text = Text(kTextInfoHumpBypassTrack);
      else text = Text(kTextInfoHumpYard) + "\n";
      return text + "\n";
    }
    case kYardCargo: return "ПНП " + yard->Name() + "\n";
    default:
      LogError("Справка: неизвестный вид парка %d (%s)", static_cast<int>(yard->YardNumber), yard->Name().c_str());
      return {};
  }
}

// The two lines of the movement state: the sections at head and tail with
// the distances to their joints and the speed, then the record's numbers.
std::string PeInfoText(const CPe& unit) {
  const int32_t speed = PeSpeedAt(unit, unit.viewTime);
  const int32_t head = unit.HeadJointDistance(), tail = unit.TailJointDistance();
  std::string text = StringPrintf(Format(kTextPeInfoLine1, "d d s s s d s s s d f f",
                                   "%X: %d [%s %s %s] %d [%s %s %s] %d km/h %.2f m/s %.3f m/s2\n"),
                            static_cast<unsigned>(unit.address), head, ObjectNameOrNone(unit.PG_PE).c_str(),
                            ObjectNameOrNone(unit.G_PE).c_str(), ObjectNameOrNone(unit.SG_PE).c_str(), tail,
                            ObjectNameOrNone(unit.PH_PE).c_str(), ObjectNameOrNone(unit.H_PE).c_str(),
                            ObjectNameOrNone(unit.SH_PE).c_str(), speed, speed * 0.2777777777777778,
                            unit.SPEEDING_UP_ACC * 0.001);
  if (unit.IsBraking()) text += Text(kTextPeInfoBraking);
  text += StringPrintf(Format(kTextPeInfoLine2, "d d d d d d d d d d d d d d d d d d f",
                        "%X %d %X %X %X %X %X %X %d %d %d %d %d %d %d %X %d %d %.0f\n"),
                 static_cast<unsigned>(unit.address), static_cast<int>(unit.USLNR_PE), static_cast<unsigned>(unit.PG_PE),
                 static_cast<unsigned>(unit.G_PE), static_cast<unsigned>(unit.SG_PE), static_cast<unsigned>(unit.PH_PE),
                 static_cast<unsigned>(unit.H_PE), static_cast<unsigned>(unit.SH_PE), head, tail,
                 static_cast<int>(static_cast<uint8_t>(unit.ARRIVAL_PE)),
                 static_cast<int>(static_cast<uint8_t>(unit.DEPARTURE_PE)), static_cast<int>(unit.V_LIMIT),
                 static_cast<int>(unit.V_BEG), static_cast<int>(unit.SPEEDING_UP_ACC),
                 static_cast<unsigned>(unit.FEATURES), static_cast<int>(unit.FLAG_FIXING),
                 static_cast<int>(unit.T_BEG), static_cast<double>(SimSecond()));
  return text;
}

}  // namespace

bool CPe::IsBraking() const {
  return SPEEDING_UP_ACC != 0 && SPEEDING_UP_ACC == BrakingDeceleration(*this);
}

// Procedure 86: the movement-state text of a unit (by record address or
// number) into the caller's `size` bytes; a longer text is cut, terminated
// and `size` set to its full length. 0 when there is no such unit.
int32_t rpcgetPeInfoText(int32_t unit, int32_t* size, char* text) {
  if (size == nullptr) return 0;
  CPe view;
  if (IsUnitRecordAddress(static_cast<uint32_t>(unit))) view = CPe(static_cast<recstore::DbAddr>(unit));
  else view.FindByNumber(unit);
  if (!view.Bound()) return 0;
  const std::string body = PeInfoText(view);
  if (*size <= 0 || text == nullptr) {
    *size = static_cast<int32_t>(body.size());
    return 1;
  }
  if (body.size() >= static_cast<size_t>(*size)) {
    std::memcpy(text, body.data(), static_cast<size_t>(*size) - 1);
    text[*size - 1] = '\0';
    *size = static_cast<int32_t>(body.size());
  } else {
    std::memcpy(text, body.c_str(), body.size() + 1);
  }
  return 1;
}

// Procedure 32: the lines of the yard the object belongs to, appended to
// the caller's text within its `size` bytes.
void rpcgetInfoText(int32_t size, char* text, int32_t object) {
  if (object == 0) return;
  AppendBounded(text, size, YardMembershipText(object));
}

bool UnitPlaceTexts(const CPe& unit, std::string& place, std::string& detail, std::vector<int32_t>& stations) {
  place.clear();
  detail.clear();
  stations.clear();
  if (unit.G_PE == 0 || IsHiddenSection(unit.G_PE)) return false;
  const o_base head(unit.G_PE);
  if (head.Address() == 0) return false;
  const std::string name = head.BaseName();
  if (IsHaulBlockSection(unit.G_PE)) {
    int32_t first = 0, second = 0;
    WarningEntry span{};
    const bool placed = ObjectPositionOnSpan(unit.G_PE, &span) != 0;
    const int32_t mainTrack = qz::Value(head.STAGE_END) & 0x7F;
    const int32_t way = placed && qz::Value(span.record.Way) != 0 ? qz::Value(span.record.Way) : mainTrack;
    place = StringPrintf(Format(kTextPlaceSpanSection, "d d", "%d (%d) "), mainTrack, way);
    if (!SpanStationsOfObject(unit.G_PE, first, second)) return false;
    if (first != 0) stations.push_back(first);
    if (second != 0) stations.push_back(second);
    place += StationPairText(first, second);
    detail = StringPrintf(Format(kTextPlaceSpanDetail, "s s s", "%s%s%s"), "", "", name.c_str());
    if (placed) {
      const int32_t from = qz::Value(span.ZoneFrom), to = qz::Value(span.ZoneTo);
      detail += StringPrintf(Format(kTextPlaceSpanFrom, "d d", " %d km %d pk"), from / 1000, from % 1000 / 100);
      detail += StringPrintf(Format(kTextPlaceSpanTo, "d d", " - %d km %d pk"), to / 1000, to % 1000 / 100);
    } else if (ProfileReadBool("настройка", "отладка", false)) {
      detail += Text(kTextPlaceSpanUnknown);
    }
    return true;
  }
  const int32_t code = StationCodeByIndex(head.StationNumber());
  if (code == 0) return false;
  stations.push_back(code);
  const char* shortName = StationShortRecord(head.StationNumber());
  place = StringPrintf(Format(kTextPlaceStation, "s", "%s"), shortName != nullptr ? shortName : "");
  detail = " " + name + " ";
  return true;
}
