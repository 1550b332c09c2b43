#include "engine/RoadCommandMessage.h"

#include <cstring>
#include <string>

#include "Net/NetCommandRoute.h"
#include "Net/NetModel.h"
#include "Se/SimulationServices.h"
#include "qzlib/ByteImage.h"

namespace {

using Kind = OperatorCommand::Kind;

constexpr size_t kHead = 8;  // record address and source

// The station byte a text ends with, and the text without it; the route
// check carries its station in the extra value.
bool StationOf(const OperatorCommand& c, std::string& text, int32_t& station) {
  if (c.kind == Kind::RouteCheck) {
    station = c.extra;
    return true;
  }
  if (c.name.empty()) return false;
  text = c.name.substr(0, c.name.size() - 1);
  station = static_cast<unsigned char>(c.name.back());
  return true;
}

}  // namespace

std::vector<uint8_t> PackRoadCommand(const OperatorCommand& c) {
  std::string text;
  int32_t number = 0;
  if (!StationOf(c, text, number) || text.size() > kCommandTextMax) return {};
  const NetStation station = TheNetModel().Station(number);
  if (station.code <= 0) return {};
  const std::vector<uint8_t> body = PackPupilCommand({station.code, station.flags, c.press, 1, c.extra, text});
  std::vector<uint8_t> out(kHead + body.size());
  const int32_t head[] = {static_cast<int32_t>(c.object), c.source};
  std::memcpy(out.data(), head, sizeof head);
  std::memcpy(out.data() + kHead, body.data(), body.size());
  return out;
}

bool ReadRoadCommand(int32_t kind, const uint8_t* data, size_t size, OperatorCommand& out) {
  out = OperatorCommand{};
  if (kind < static_cast<int32_t>(Kind::Button) || kind > static_cast<int32_t>(Kind::RouteCheck)) return false;
  qz::ByteReader r(data, size);
  const int32_t object = r.I32();
  const int32_t source = r.I32();
  PupilCommand c;
  if (!r.ok() || !ReadPupilCommand(data + kHead, size - kHead, c)) return false;
  const int32_t station = TheNetModel().StationOfIdentity(c.code, c.flags);
  if (station <= 0 || station > 255) return false;
  out.kind = static_cast<Kind>(kind);
  out.object = static_cast<uint32_t>(object);
  out.source = source;
  out.press = c.value1;
  out.extra = c.value3;
  if (out.kind == Kind::RouteCheck) {
    out.extra = station;
  } else {
    if (c.text.empty()) return false;
    out.name = c.text + static_cast<char>(station);
    // A switch's throws and marks act on the record of this workstation's
    // switch of that name, not on an address from outside.
    if (out.kind == Kind::CrankToPlus || out.kind == Kind::CrankToMinus || out.kind == Kind::SwitchMark ||
        out.kind == Kind::SwitchUnmark) {
      out.object = FindObjectRecordByName(out.name);
      if (out.object == 0) return false;
    }
  }
  return true;
}
