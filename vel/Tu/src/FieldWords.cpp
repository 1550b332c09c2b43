/*
 * Looks up the telecontrol commands for a received word or for a station's code and executes them.
 * Both entry points first get the system from ReadySystem, then let a lookup fill two parallel
 * lists, where stations[i] belongs to records[i], and pass these to Execute. A false result comes
 * with the message set, either by ReadySystem or by Execute; on success the message is left as it
 * was.
 */
#include "Tu/FieldWords.h"

#include <vector>

#include "Tu/TuDecode.h"
#include "Tu/TuExecute.h"
#include "Tu/TuSystem.h"

namespace {
constexpr size_t kWordCapacity = 8;
constexpr size_t kCodeCapacity = 5;

// The result is true once at least one record was handed on. The loop is bounded by found and
// records only, so stations must be at least as long as the part of records it walks.
bool Execute(CommandRoad& road, size_t found, const char* text, const std::vector<TuCommand>& records,
             const std::vector<int32_t>& stations, int kind, std::string& message) {
  bool any = false;
  for (size_t i = 0; i < found && i < records.size(); ++i) {
    if (stations[i] == 0) continue;  // a record without key objects names no station
    ExecuteTuCommand(road, stations[i], records[i], kind);
    any = true;
  }
  // A text supplied by the lookup takes precedence over the general one.
  if (!any) message = text ? text : "Команда в базе не найдена";
  return any;
}
// The telecontrol system when it is loaded and switched on; otherwise the
// caller's message says why nothing was executed.
TuSystem* ReadySystem(std::string& message) {
  TuSystem& system = TheTuSystem();
  if (!system.ready || system.kind == TuKind::None) {
    message = "телеуправление не включено";
    return nullptr;
  }
  return &system;
}
}  // namespace

bool TuExecuteFieldWord(CommandRoad& road, uint32_t word, std::string& message) {
  TuSystem* ready = ReadySystem(message);
  if (!ready) return false;
  TuSystem& system = *ready;
  const char* text = nullptr;
  std::vector<TuCommand> records;
  std::vector<int32_t> stations;
  int kind = 10;
  size_t found = 0;
  // The Neva kind decodes the whole word; for the others only the low 16 bits are the code, so
  // 0x00120034 is looked up as 0x0034.
  if (system.kind == TuKind::Neva)
    found = DecodeTuCommand(system, word, kWordCapacity, text, records, stations, kind, 0);
  else
    found = FindTuCommandByCode(system, word & 0xFFFF, kWordCapacity, text, records, stations, kind, 0);
  return Execute(road, found, text, records, stations, kind, message);
}

bool TuExecuteFieldCode(CommandRoad& road, int32_t station, uint32_t code, std::string& message) {
  TuSystem* ready = ReadySystem(message);
  if (!ready) return false;
  TuSystem& system = *ready;
  const char* text = nullptr;
  std::vector<TuCommand> records;
  std::vector<int32_t> stations;
  int kind = 10;
  const size_t found = FindTuCommandByCode(system, code, kCodeCapacity, text, records, stations, kind, station);
  return Execute(road, found, text, records, stations, kind, message);
}
