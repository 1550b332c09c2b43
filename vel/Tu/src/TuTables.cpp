// The telecontrol state of a game and the station tables of the
// composition: their conversion, checks and lookups.
#include <cstdio>
#include <cstring>

#include "Se/composition/Composition.h"
#include "Tu/TuSystem.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

// Constant-initialised, so the slot is ready before any dynamic initialisation in the program
// runs.
constinit const GameSlot<TuSystem> kTuSystemSlot("telecontrol");

// Records of versions below 1096 take 128 bytes and get their numbers from their position; later
// ones take kTuCommandSize bytes and carry their own.
constexpr size_t kOldRecordSize = 128;
constexpr uint16_t kFirstNumberedVersion = 1096;

// A name field converted from 866 in place, bounded by its width.
void ConvertName(char* field, size_t width) {
  // A name that fills its field has no terminating zero, hence strnlen here and the bounded copy
  // below. The field is zeroed before the copy so that nothing of the 866 text is left behind a
  // shorter result.
  std::string text(field, strnlen(field, width));
  text = Cp866To1251(text);
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), text.size() < width ? text.size() : width);
}

std::string StationName(const TuStationEntry& entry) { return std::string(entry.name, strnlen(entry.name, 20)); }

}  // namespace

TuSystem& TheTuSystem() { return *kTuSystemSlot; }

// Returns the table as records of kTuCommandSize in the current form. A refused table gives an
// empty result and a reason in `why`; an empty stored table gives an empty result and no reason,
// so callers must test `why`, not the result.
std::string ConvertTuTable(std::string_view stored, uint16_t version, std::string_view textPool, std::string& why) {
  why.clear();
  const bool old = version < kFirstNumberedVersion;
  const size_t size = old ? kOldRecordSize : kTuCommandSize;
  // An old table of 256 bytes holds two records; one of 300 leaves 44 over and is refused as a
  // whole.
  if (stored.size() % size != 0) {
    char text[96];
    std::snprintf(text, sizeof text, "размер таблицы %zu не кратен %zu", stored.size(), size);
    why = text;
    return {};
  }
  std::string table;
  table.reserve(stored.size() / size * kTuCommandSize);
  int32_t previous = 0;
  for (size_t i = 0, n = stored.size() / size; i < n; ++i) {
    // Starts zeroed, so a field that a shorter old record does not supply reads as zero.
    TuCommand record{};
    qz::CopyView(&record, stored.substr(i * size, size));
    if (old) {
      // The record at index 0 becomes command 1, so old tables pass the order check below by
      // themselves.
      record.number = static_cast<int32_t>(i + 1);
      // Sub-command numbers were counted from 0 then.
      for (int p = 0; p < 10 && record.subCommands[p][0] > 0; ++p)
        record.subCommands[p][1] = static_cast<int16_t>(record.subCommands[p][1] + 1);
    }
    // Numbers must rise strictly but may have gaps: 3, 5, 9 passes, while 3, 5, 5 is refused. The
    // first record is not checked, having nothing before it.
    if (i > 0 && record.number <= previous) {
      char text[96];
      std::snprintf(text, sizeof text, "номера команд не по возрастанию (%d после %d)", int(record.number),
                    int(previous));
      why = text;
      return {};
    }
    previous = record.number;
    // -1 marks a command without text. With a pool of 100 bytes offset 99 is kept and 100 becomes
    // -1, so a kept offset lies inside the pool.
    if (record.textOffset != -1 && (record.textOffset < 0 || size_t(record.textOffset) >= textPool.size()))
      record.textOffset = -1;
    ConvertName(record.name, sizeof record.name);
    ConvertName(record.text2, sizeof record.text2);
    table.append(reinterpret_cast<const char*>(&record), sizeof record);
  }
  return table;
}

// Rebuilds the station list from its sources. A station whose tables are missing or refused stays
// in the list, with its commands and textPool at 0, and the reason goes to the log.
void ConvertTuTables(TuSystem& system, const std::vector<TuStationSource>& sources,
                     std::optional<std::string> codeKeyTable, uint16_t version) {
  system.stations.clear();
  system.blocks.clear();
  system.signalLamps.clear();
  for (const TuStationSource& source : sources) {
    TuStationEntry entry = source.entry;
    // The stored values are dropped first, so a station that is refused below keeps 0 for both.
    entry.commands = entry.textPool = 0;
    entry.collected = 0;
    if (!source.commands || !source.textPool) {
      LogError("Телеуправление станции %s (#%d) отключено: нет %s", StationName(entry).c_str(), int(entry.station),
               !source.commands ? "таблицы команд" : "текстов команд");
    } else {
      std::string why;
      std::string table = ConvertTuTable(*source.commands, version, *source.textPool, why);
      if (!why.empty()) {
        LogError("Телеуправление станции %s (#%d) отключено: %s", StationName(entry).c_str(), int(entry.station),
                 why.c_str());
      } else {
        system.blocks.push_back(std::move(table));
        // The size after the push is a position counted from 1, which leaves 0 free for "no
        // block". The first good station gets 1 for its commands and 2 for its texts, the next one
        // 3 and 4.
        entry.commands = static_cast<uint32_t>(system.blocks.size());
        system.blocks.push_back(*source.textPool);
        entry.textPool = static_cast<uint32_t>(system.blocks.size());
      }
    }
    system.stations.push_back(entry);
  }
  system.codeKeyTable = std::move(codeKeyTable);
  // A copy of the first entry, not a reference into the list.
  system.current = system.stations.empty() ? TuStationEntry{} : system.stations.front();
}

// An unknown station gives a default entry, which callers recognise by its station being 0.
TuStationEntry FindStationEntry(const TuSystem& system, int32_t station) {
  for (const TuStationEntry& e : system.stations)
    if (e.station == station) return e;
  return TuStationEntry{};
}

// `out` is reset before the search, so a failed call leaves number 0 in it. `next` asks for number
// + 1 exactly, not for the following record: in a table with 3 and 5, next after 3 finds nothing.
int FindStationCommand(const TuSystem& system, int32_t station, int32_t number, bool next, TuCommand& out) {
  out = NewTuCommand();
  out.number = 0;
  const TuStationEntry entry = FindStationEntry(system, station);
  if (entry.station == 0) return 0;
  const int32_t wanted = next ? number + 1 : number;
  const std::string_view table = system.Commands(entry);
  for (size_t i = 0, n = TuCommandCount(table); i < n; ++i) {
    const TuCommand r = TuCommandAt(table, i);
    if (r.number != wanted) continue;
    out = r;
    return 1;
  }
  return 0;
}

// Copies the text up to its zero or the pool's end, cut to length - 1 characters and always
// terminated. On a 0 result the buffer is left untouched.
int TuCodeToText(const TuSystem& system, int32_t offset, char* buffer, int length, int32_t station) {
  const TuStationEntry entry = FindStationEntry(system, station);
  const std::string_view pool = system.TextPool(entry);
  if (pool.size() < 2 || offset < 0 || size_t(offset) >= pool.size() || length < 1 || !buffer) return 0;
  const std::string_view rest = pool.substr(size_t(offset));
  size_t n = strnlen(rest.data(), rest.size());
  if (n > size_t(length - 1)) n = size_t(length - 1);
  std::memcpy(buffer, rest.data(), n);
  buffer[n] = '\0';
  return 1;
}

std::string TuStationListText(const TuSystem& system, bool markCurrent, bool noMarks) {
  std::string text;
  // noMarks wins over both other conditions.
  const bool mark = !noMarks && (markCurrent || system.parameters.HasMode(1));
  for (const TuStationEntry& e : system.stations) {
    char line[64];
    std::snprintf(line, sizeof line, "  %-19.19s  #%d\n", StationName(e).c_str(), int(e.station));
    // Replaces the first of the two leading blanks, so marked and unmarked lines stay aligned.
    if (mark && e.station == system.current.station) line[0] = '*';
    text += line;
  }
  text += "\x0A\x0D";
  return text;
}

// Station 0 searches the stations in list order. A `compared` outside 1..8 means the full 8 bytes,
// and the search ends at `capacity`, so a full result does not tell whether more would match.
size_t FindTuCommandsByCode(const TuSystem& system, const uint8_t key[8], std::vector<TuCommand>& out,
                            size_t capacity, int compared, int32_t station) {
  out.clear();
  const size_t n = compared <= 0 || compared > 8 ? 8 : size_t(compared);
  for (const TuStationEntry& e : system.stations) {
    if (e.station == 0) break;
    if (station != 0 && e.station != station) continue;
    const std::string_view table = system.Commands(e);
    for (size_t i = 0, count = TuCommandCount(table); i < count; ++i) {
      if (out.size() >= capacity) return out.size();
      const TuCommand record = TuCommandAt(table, i);
      if (std::memcmp(record.code, key, n) == 0) out.push_back(record);
    }
  }
  return out.size();
}

size_t FindTuCommandsByCode(const TuSystem& system, const uint8_t key[8], void* buffer, size_t bytes, int compared,
                            int32_t station) {
  // A part of a record at the buffer's end stays unused: room for two and a half records takes
  // two.
  if (!buffer || bytes < kTuCommandSize) return 0;
  std::vector<TuCommand> found;
  FindTuCommandsByCode(system, key, found, bytes / kTuCommandSize, compared, station);
  if (!found.empty()) std::memcpy(buffer, found.data(), found.size() * kTuCommandSize);
  return found.size();
}

// No text at all is returned for an unknown station; a known one without matching commands still
// gives the closing bytes.
std::optional<std::string> TuCommandList(const TuSystem& system, int32_t station, bool coded) {
  if (system.stations.empty()) return std::nullopt;
  const TuStationEntry entry = FindStationEntry(system, station);
  if (entry.station == 0) return std::nullopt;
  std::string text;
  const std::string_view table = system.Commands(entry);
  for (size_t i = 0, n = TuCommandCount(table); i < n; ++i) {
    const TuCommand r = TuCommandAt(table, i);
    const std::string name(r.name, strnlen(r.name, sizeof r.name));
    // A code longer than 3 puts a command into the coded list, a shorter one into the other. The
    // permission check below applies to the uncoded list alone.
    if (name.empty() || (TuCodeLength(r) > 3) != coded) continue;
    char line[160];
    if (coded) {
      char display[49];
      if (!TuCodeToText(system, r.textOffset, display, sizeof display, system.CurrentStation()))
        std::snprintf(display, sizeof display, "%s", ResourceText(kTextTuNoName).narrow);
      std::snprintf(line, sizeof line, "%-4s %-40s     @%ld\n", name.c_str(), display, long(r.textOffset));
    } else {
      if (!system.parameters.IsAllowed(name, station)) continue;
      std::snprintf(line, sizeof line, "%-6s%14s@%ld\n", name.c_str(), "", long(r.textOffset));
    }
    text += line;
  }
  text += "\x0A\x0D";
  return text;
}
