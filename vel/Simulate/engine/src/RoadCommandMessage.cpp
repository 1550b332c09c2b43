/*
 * Turns operator commands into byte messages and back, in two layouts: a warning carries its whole
 * record and text, any other command a head followed by a pupil command. The kind is not written
 * into the bytes, so the reader must be given it separately and picks the layout from it. Outside
 * warnings, a station travels as the code and flags the net model holds for it, and the reader
 * turns these back into a station number. Packing reports failure with an empty vector, reading
 * with false.
 */
#include "engine/RoadCommandMessage.h"

#include <cstring>
#include <string>

#include "Net/NetCommandRoute.h"
#include "Net/NetModel.h"
#include "Se/SimulationServices.h"
#include "Dspr/WarningRecord.h"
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
  // The unsigned cast keeps station bytes above 127 positive: a name ending in byte 200 gives
  // station 200, not -56.
  station = static_cast<unsigned char>(c.name.back());
  return true;
}

bool IsWarningKind(int32_t kind) {
  return kind == static_cast<int32_t>(Kind::WarningEnter) || kind == static_cast<int32_t>(Kind::WarningChange) ||
         kind == static_cast<int32_t>(Kind::WarningCancel);
}

// A warning's command: the head, the 97-byte record (its Comment bytes 0),
// the int32 length of its text and the text.
std::vector<uint8_t> PackWarningCommand(const OperatorCommand& c) {
  const std::string text = !c.warningText.empty() ? c.warningText : WarningCommentText(c.warning);
  if (text.size() > kRoadWarningTextMax) return {};
  WarningRecord record = c.warning;
  SetWarningCommentBlock(record, 0);
  const int32_t head[] = {0, c.source};
  const int32_t length = static_cast<int32_t>(text.size());
  // With a 5-byte text the message takes 8 + 97 + 4 + 5 = 114 bytes, and ReadWarningCommand
  // accepts no bytes beyond that.
  std::vector<uint8_t> out(kHead + sizeof record + sizeof length + text.size());
  uint8_t* at = out.data();
  std::memcpy(at, head, sizeof head);
  std::memcpy(at += kHead, &record, sizeof record);
  std::memcpy(at += sizeof record, &length, sizeof length);
  if (!text.empty()) std::memcpy(at + sizeof length, text.data(), text.size());
  return out;
}

bool ReadWarningCommand(int32_t kind, const uint8_t* data, size_t size, OperatorCommand& out) {
  qz::ByteReader r(data, size);
  r.I32();
  const int32_t source = r.I32();
  WarningRecord record = r.Record<WarningRecord>();
  const int32_t length = r.I32();
  // The sign is tested before the casts, since -1 as size_t would be a huge length; Has then makes
  // sure that many bytes remain before View takes them.
  if (!r.ok() || length < 0 || static_cast<size_t>(length) > kRoadWarningTextMax || !r.Has(static_cast<size_t>(length)))
    return false;
  const std::string_view text = r.View(static_cast<size_t>(length));
  if (!r.AtEnd()) return false;
  SetWarningCommentBlock(record, 0);
  out.kind = static_cast<Kind>(kind);
  out.source = source;
  out.warning = record;
  // The text ends at its first zero byte, so A, B, 0, C is kept as AB; without a zero byte find
  // gives npos and the whole text stays.
  out.warningText.assign(text.substr(0, text.find('\0')));
  return true;
}

}  // namespace

std::vector<uint8_t> PackRoadCommand(const OperatorCommand& c) {
  if (IsWarningKind(static_cast<int32_t>(c.kind))) return PackWarningCommand(c);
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
  if (IsWarningKind(kind)) return ReadWarningCommand(kind, data, size, out);
  if (kind < static_cast<int32_t>(Kind::Button) || kind > static_cast<int32_t>(Kind::RouteCheck)) return false;
  qz::ByteReader r(data, size);
  const int32_t object = r.I32();
  const int32_t source = r.I32();
  PupilCommand c;
  // r.ok() has to be tested first: it shows that the 8 head bytes were present, without which size
  // - kHead would wrap around.
  if (!r.ok() || !ReadPupilCommand(data + kHead, size - kHead, c)) return false;
  const int32_t station = TheNetModel().StationOfIdentity(c.code, c.flags);
  // The number is appended to the name as a single byte further down, so it has to lie in 1 to
  // 255.
  if (station <= 0 || station > 255) return false;
  out.kind = static_cast<Kind>(kind);
  out.object = static_cast<uint32_t>(object);
  out.source = source;
  out.press = c.value1;
  out.extra = c.value3;
  if (out.kind == Kind::RouteCheck) {
    // The value just copied is the number the sender used; the station found here from code and
    // flags replaces it.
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
