#pragma once
// The telecontrol state of a game: the station entries with their command
// tables and text pools, the current station, the parameters and the lamps
// collected at start. One per game (a GameSlot), made by InitTelecontrol.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Tu/TuCommand.h"
#include "Tu/TuOptions.h"
#include "Tu/TuParameters.h"
#include "Tu/WcmFile.h"

// The dispatch-centralisation kind of [управление] "ДЦ".
enum class TuKind : uint32_t { None = 0, Don = 1, Neva = 2 };

// A "tu_" lamp that lit, and the model second its bound command is due.
struct TuLitLamp {
  uint32_t lamp = 0;
  int32_t due = 0;
};

// A route blinking after a command to its switch lamp, until `dueMs`.
struct TuBlink {
  uint32_t dueMs = 0;
  uint32_t route = 0;
  uint32_t lamp = 0;
};

struct TuSystem {
  bool ready = false;
  TuKind kind = TuKind::None;
  std::vector<TuStationEntry> stations;
  // The blocks that the entries' `commands` and `textPool` name (1-based).
  std::vector<std::string> blocks;
  std::optional<std::string> codeKeyTable;  // kept, not read
  TuStationEntry current{};
  std::vector<uint32_t> signalLamps;
  std::vector<TuLitLamp> litLamps;
  std::vector<TuBlink> blinks;
  TuParameters parameters;
  // The last message-bar line of a command sent to field equipment.
  std::string messageLine;
  // The operator's options (LoadTuOptions), all off until they are loaded.
  TuOptions options{};
  // Which command-window kinds (1..5) had their description file read.
  std::array<bool, 6> windowKindLoaded{};
  // The windows of each command-window kind (1..5), from its file.
  std::array<std::vector<WcmWindow>, 6> windows;
  bool OptionOn(int option) const { return option >= 0 && size_t(option) < options.size() && options[option] == 1; }

  // The settings of the telecontrol start.
  int lampSound = 0;
  bool blinking = false;          // [управление] "мигание"
  int direction = 0;              // 0 when "направление" is "чет", else 1
  bool blinkEndsOnly = false;     // "выборка"
  bool noBlockSignal = false;     // "откл_б/сигн"
  bool stationIndexLines = false; // "18_бит"
  bool noPulsePicture = false;    // "откл_контр_ТУ"
  bool showWcmErrors = true;      // [настройка] "ОшибкиФайловWCM"
  int blinkSeconds = 15;          // "ДлительностьМигания", 1..180
  bool polling = false;           // "Опрос_ТС"
  bool cyclicPolling = false;     // "Опрос_ТС_цикл"
  bool showReceiptErrors = true;  // [Тракт] "ОкноОшибки"
  // The station codes that take telecontrol in control mode 2 too
  // ([ТренажерНастройка] "ТелеуправлениеРУ_АУ").
  std::vector<int32_t> reserveControlCodes;
  // The tool-bar indicator: its image and the model second it reverts at.
  int toolImage = 0;
  int32_t toolRevertSecond = 0;
  // The telesignal poll: on while it runs, the next station to poll and the
  // tick (ms) of the next poll.
  bool pollRunning = false;
  int32_t pollStation = 1;
  uint32_t pollDueMs = 0;
  int32_t pollStationCount = 0;  // the polygon's, when the poll starts
  // The three flags that the option dialogs of the station menu edit.
  std::array<uint8_t, 3> dialogFlags{1, 0, 1};
  // The last lamp poll of the two-phase wait windows (one turn for all).
  std::optional<std::chrono::steady_clock::time_point> lastWaitPoll;

  // The blocks of an entry; empty views when it has none.
  std::string_view Commands(const TuStationEntry& entry) const { return Block(entry.commands); }
  std::string_view TextPool(const TuStationEntry& entry) const { return Block(entry.textPool); }
  std::string_view CurrentCommands() const { return Commands(current); }
  int16_t CurrentStation() const { return current.station; }

 private:
  std::string_view Block(uint32_t handle) const {
    return handle >= 1 && handle <= blocks.size() ? std::string_view(blocks[handle - 1]) : std::string_view();
  }
};

// The telecontrol state of the game in hand.
TuSystem& TheTuSystem();

// One station's entry as the composition delivers it (texts 1251, the
// table names in place of the blocks) and its two blocks; an absent block
// is a station that cannot have telecontrol.
struct TuStationSource {
  TuStationEntry entry{};
  std::optional<std::string> commands;
  std::optional<std::string> textPool;
};

// Converts one stored command table of a composition format: before 1096
// the records are 128 bytes and get their numbers and sub-command numbers
// (both counted from 1 then); names are converted from 866. Empty `why`
// and the 132-byte table on success; otherwise `why` says what is wrong
// (a size that is no whole number of records, numbers out of order, no
// table) and the result is empty. Display-name offsets outside the pool
// become -1.
std::string ConvertTuTable(std::string_view stored, uint16_t version, std::string_view textPool, std::string& why);

// Binds the stations' tables into `system` (stations, blocks, code-key
// table, current = first entry). A station whose tables are missing or
// damaged keeps its entry without a table; the error log names it.
void ConvertTuTables(TuSystem& system, const std::vector<TuStationSource>& sources,
                     std::optional<std::string> codeKeyTable, uint16_t version);

// A copy of the entry with that station number; all zero when none.
TuStationEntry FindStationEntry(const TuSystem& system, int32_t station);

// The record of the station's table whose `number` is `number` (plus 1 with
// `next`), by a walk of the table: 1 with it copied out, else 0 and `out` a
// fresh record (textOffset -1).
int FindStationCommand(const TuSystem& system, int32_t station, int32_t number, bool next, TuCommand& out);

// The display name at `offset` of the station's pool, at most length - 1
// bytes; 0 when the station has no pool (or one of fewer than 2 bytes) or
// the offset lies outside it, the buffer untouched.
int TuCodeToText(const TuSystem& system, int32_t offset, char* buffer, int length, int32_t station);

// One line "  %-19s  #%d\n" per station; the current one starts with '*'
// when `markCurrent` or mode 1 is set, unless `noMarks`. Ends 0x0A 0x0D.
std::string TuStationListText(const TuSystem& system, bool markCurrent, bool noMarks);

// Every record whose first `compared` code bytes (8 when 0) equal the key,
// station by station in entry order (all with station 0, else that one),
// into `out` until it holds `capacity` records; the count.
size_t FindTuCommandsByCode(const TuSystem& system, const uint8_t key[8], std::vector<TuCommand>& out,
                            size_t capacity, int compared, int32_t station);

// The same into a buffer of `bytes` bytes (132-byte records one after
// another): never more records than it holds; 0 for less than one record.
size_t FindTuCommandsByCode(const TuSystem& system, const uint8_t key[8], void* buffer, size_t bytes, int compared,
                            int32_t station);

// The short command list of a station: with `coded` the commands whose code
// is longer than 3 characters ("%-4s %-40s     @%ld\n": name, display name
// of the current station's pool or the no-name text, text offset), else
// those of at most 3 that the parameters allow at the station ("%-6s%14s@%ld\n"
// with an empty middle); commands without a name are left out. Ends 0x0A
// 0x0D. None when telecontrol has no station or the station has no entry.
std::optional<std::string> TuCommandList(const TuSystem& system, int32_t station, bool coded);
