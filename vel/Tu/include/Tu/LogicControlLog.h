#pragma once
// The logic-control log "lgLog.txt": its settings, the file made at
// start-up and the reader of its entries, one a line (layout:
// vel/Tu/README.md). All access to the file holds one process-wide lock.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#pragma pack(push, 1)
struct LogicControlEntry {
  int32_t eventTime;     // a model second
  int32_t ackTime;       // the game second of the acknowledgement, 0 none
  int32_t third;         // carried, not read here
  char objectText[100];  // zero-terminated, as all the texts
  char stationName[48];
  char text1[100];
  char text2[200];
};
#pragma pack(pop)
static_assert(sizeof(LogicControlEntry) == 460);
static_assert(offsetof(LogicControlEntry, objectText) == 12 && offsetof(LogicControlEntry, stationName) == 112);
static_assert(offsetof(LogicControlEntry, text1) == 160 && offsetof(LogicControlEntry, text2) == 260);

// The file's name beside the settings file.
inline constexpr const char* kLogicControlLogName = "lgLog.txt";
// The longest line the reader takes (its line end not counted).
inline constexpr size_t kLogicControlLineMax = 1023;

// The start-up's step before the station files: the path, the settings
// ([настройка] "ЛогическийКонтроль", "ЛогическийКонтроль_ЗадержкаСветофора")
// and, with logic control on, the file made empty when it is missing.
void InitLogicControlLog();
bool LogicControlOn();
// The signals' delay in seconds (default 5).
int32_t LogicControlSignalDelay();
std::string LogicControlLogPath();

// The file's entries, one a counted line (all zero where a line did not
// fill them), and in `count` the lines that filled all seven fields; 1
// when the file was read, 0 (no entries, count 0) when it could not be
// opened.
int ReadLogicControlLog(std::vector<LogicControlEntry>& entries, int& count);

// The fields a line fills (0..7) by `format`, which must be three "%d"
// and four text conversions of at most 47, 99, 99 and 199 characters (a
// format of other conversions reads nothing: -1).
int ParseLogicControlLine(std::string_view line, const char* format, LogicControlEntry& entry);
// Whether `format` is such a format.
bool LogicControlFormatValid(const char* format);
// The pack's format (kTextLogicControlReadFormat) when valid, else the
// built-in one.
std::string LogicControlReadFormat();
