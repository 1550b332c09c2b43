/*
 * Finds the table record that a command's text names and passes records on for execution. Route
 * and switch texts both go through FindNamed; a switch text may name two commands, which are
 * merged into one record. The record variants search the game's own TuSystem and carry the
 * TuCommand as raw bytes in a UartTuRecord, which ExecuteTuRecord turns back before it calls
 * ExecuteTuCommand.
 */
#include "Tu/TuTextCommands.h"

#include "Tu/TuExecute.h"

#include <cstring>
#include <tuple>
#include <string>
#include <string_view>

namespace {
constexpr char kGrave = 0x60;

std::string Field(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// A text as compared: graves read as blanks.
std::string Plain(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == kGrave) c = ' ';
  return out;
}

// The command's name, continued in text2 when the name fills its field.
std::string FullName(const TuCommand& r) {
  std::string name = Field(r.name, sizeof r.name);
  if (name.size() == sizeof r.name) name += Field(r.text2, sizeof r.text2);
  return name;
}

// The first command of the station named `text` (its name or its display
// name); only commands that have a key object count.
bool FindNamed(const TuSystem& system, std::string_view text, int32_t station, TuCommand& out) {
  // Reset before the checks, so a failed search leaves nothing of an earlier command in `out`.
  NewTuCommand(out);
  if (!system.ready || text.empty()) return false;
  const TuStationEntry entry = FindStationEntry(system, station);
  if (entry.station == 0) return false;
  const std::string wanted = Plain(text);
  const std::string_view table = system.Commands(entry);
  for (size_t i = 0; i < TuCommandCount(table); ++i) {
    const TuCommand r = TuCommandAt(table, i);
    if (r.keyObjects[0] == 0) continue;
    bool named = Plain(FullName(r)) == wanted;
    if (!named && r.textOffset >= 0) {
      // Texts are compared by their first 95 characters, the most this buffer holds beside the
      // zero.
      char display[96];
      named = TuCodeToText(system, r.textOffset, display, sizeof display, station) && Plain(display) == wanted;
    }
    if (named) {
      out = r;
      return true;
    }
  }
  return false;
}
}  // namespace

bool DecodeRouteCommandText(const TuSystem& system, const char* text, int32_t station, TuCommand& out) {
  return FindNamed(system, text ? std::string_view(text) : std::string_view(), station, out);
}

// Here graves end the names, while a route text has them read as blanks. The first name must be
// found; without it the result is false.
bool DecodeSwitchCommandText(const TuSystem& system, const char* text, int32_t station, TuCommand& out) {
  NewTuCommand(out);
  const std::string_view all = text ? std::string_view(text) : std::string_view();
  // The names, each ended by a grave; a last one without its grave is no
  // whole name.
  std::string_view names[2];
  // "12`34`" gives 12 and 34. In "`12`34" the leading grave encloses nothing and is skipped, and
  // 34 lacks its grave, so 12 is the one name.
  size_t count = 0, at = 0;
  while (count < 2) {
    const size_t end = all.find(kGrave, at);
    if (end == std::string_view::npos) break;
    if (end > at) names[count++] = all.substr(at, end - at);
    at = end + 1;
  }
  if (count == 0) return false;
  TuCommand first{}, second{};
  if (!FindNamed(system, names[0], station, first)) return false;
  out = first;
  // The record is the first command's, with the second one's first key object put beside its own.
  // A second name that is absent or not found leaves 0 there and the call still succeeds.
  out.keyObjects[1] = count > 1 && FindNamed(system, names[1], station, second) ? second.keyObjects[0] : 0;
  return true;
}

namespace {

// `record` is written on success alone.
template <typename Decode>
bool DecodeIntoRecord(Decode decode, const char* text, int32_t station, UartTuRecord& record) {
  TuCommand r;
  if (!decode(TheTuSystem(), text, station, r)) return false;
  std::memcpy(record.data(), &r, sizeof r);
  return true;
}

}  // namespace

bool DecodeRouteCommandRecord(const char* text, int32_t station, UartTuRecord& record) {
  return DecodeIntoRecord(DecodeRouteCommandText, text, station, record);
}

bool DecodeSwitchCommandRecord(const char* text, int32_t station, UartTuRecord& record) {
  return DecodeIntoRecord(DecodeSwitchCommandText, text, station, record);
}

void ExecuteTuRecord(CommandRoad& road, int32_t station, const UartTuRecord& record, int priority) {
  // The byte copies in both directions rely on the two types having the same size.
  static_assert(sizeof(TuCommand) == std::tuple_size_v<UartTuRecord>);
  TuCommand r;
  std::memcpy(&r, record.data(), sizeof r);
  ExecuteTuCommand(road, station, r, priority);
}
