/*
 * Turns a unit snapshot and a moment into display texts: the place with the metres left to the
 * joint or the section's end, and the speed. Object names supply both section and station, as
 * their last byte is the station's number; distance and speed are calculated for the given moment.
 */
#include "Operator/UnitPlace.h"

#include <cstdio>
#include <cstring>

#include "Se/StationIdentity.h"
#include "movement/PeArithmetic.h"
#include "movement/UnitSnapshot.h"
#include "qzlib/Packed.h"

namespace {

// The length is bounded by the field, as a name filling it entirely has no terminating zero.
std::string ObjectName(const recstore::ObjRec& o) { return std::string(o.OBJNAME, strnlen(o.OBJNAME, sizeof o.OBJNAME)); }

// An element's name ends with its station's number; the section's name
// is shown without it.
std::string SectionName(const std::string& name) { return name.empty() ? name : name.substr(0, name.size() - 1); }
std::string StationOf(const std::string& name) {
  if (name.empty()) return {};
  // The cast keeps bytes above 127 from becoming negative station numbers.
  const char* station = StationShortRecord(static_cast<unsigned char>(name.back()));
  return station ? std::string(station).substr(0, 100) : std::string();
}

}  // namespace

// Gives an empty text when no name is found. With anyObject the first non-empty of four names is
// taken, otherwise only the head's, and only if G_PE is not 0.
std::string UnitPlaceText(const UnitSnapshot& unit, int32_t now, bool anyObject) {
  std::string name;
  if (anyObject) {
    for (const recstore::ObjRec* o : {&unit.headObject, &unit.tailObject, &unit.secondHeadObject, &unit.secondTailObject})
      if (!(name = ObjectName(*o)).empty()) break;
  } else if (qz::Value(unit.record.G_PE) != 0) {
    name = ObjectName(unit.headObject);
  }
  if (name.empty()) return {};
  const recstore::PeRec record = unit.record;
  const int32_t distance = PeJointDistanceAt(record, now);
  const std::string next = ObjectName(unit.secondHeadObject);
  char text[512];
  if (!next.empty())
    std::snprintf(text, sizeof text, "Ст:%s Уч:%s \r\n до стыка с участком %s\r\n %dм", StationOf(name).c_str(),
                  SectionName(name).c_str(), SectionName(next).c_str(), distance);
  else
    std::snprintf(text, sizeof text, "Ст:%s Уч:%s \r\n до конца участка\r\n %dм", StationOf(name).c_str(),
                  SectionName(name).c_str(), distance);
  return text;
}

std::string UnitSpeedText(const UnitSnapshot& unit, int32_t now) {
  const recstore::PeRec record = unit.record;
  return std::to_string(PePositionAt(record, now)) + " км/ч";
}
