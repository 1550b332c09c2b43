#pragma once
// The logic-fault control's settings table: per station whether control is
// on, its two delays, and which objects are checked for which kind of fault
// (with what sound, preset comment and confirmation mode). It is kept in an
// INI file of its own ([dbLGK] "ТаблицаСтанций"), loaded once at start-up
// and written back key by key by the set-up dialogs and the station
// window's object menu.
//
// The table of a game lives in the game's slot; `LgkTableOfGame()` is none
// unless [dbLGK] "connect" is on and the start-up made it, so every user
// asks for it first. The format of the file is in vel/Lgk/README.md.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "recstore/schema.h"

// Kinds of fault the control checks for (codes 0 to 17).
enum LgkFaultType : int32_t {
  kLgkNoData = 0,
  kLgkSwitchControlLost = 1,   // "ПКС"
  kLgkFalseSectionBusy = 2,    // "ЛЗС"
  kLgkFalseSectionFree = 3,    // "ЛСС"
  kLgkFalseBlockBusy = 4,      // "ЛЗП"
  kLgkFalseBlockFree = 5,      // "ЛСП"
  kLgkRouteSetting = 6,        // "НУМ"
  kLgkSignalAspect = 7,        // "НПС"
  kLgkSignalPassedAtDanger = 8,  // "ПЗС"
  kLgkCallingOnSignal = 9,     // "КПС"
  kLgkNoOverlap = 10,          // no short name
  kLgkTimeRelease = 11,        // "КВС"
  kLgkDirectionChange = 12,    // "КСН"
  kLgkBarrier = 13,            // "КСУ"
  kLgkStationOn = 14,          // "ВКЛСТ"
  kLgkStationOff = 15,         // "ВЫКЛСТ"
  kLgkSystemStart = 16,
  kLgkSystemStop = 17,
};
inline constexpr int32_t kLgkFaultTypeCount = 18;

// The short name a settings file holds (none for 0, 10, 16 and 17), the
// long name the confirmation dialog shows; a code out of range has neither.
const char* LgkFaultShortName(int32_t code);
const char* LgkFaultLongName(int32_t code);
// The short name as written to the file: "нет типа" for a code without one.
const char* LgkFaultWrittenName(int32_t code);
// The code of a short name compared whole, or -1.
int32_t LgkFaultTypeOfName(std::string_view shortName);

// Object types: the station model's class numbers of the objects an entry
// can name.
enum LgkObjectType : int32_t {
  kLgkObjectUnknown = 0,
  kLgkObjectBlock = 1,         // "БУ"
  kLgkObjectSwitch = 2,        // "СТР"
  kLgkObjectSection = 3,       // "ИУ"
  kLgkObjectShuntSignal = 6,   // "СВЕТ_М"
  kLgkObjectSignal = 7,        // "СВЕТ"
  kLgkObjectLamp = 9,          // "ЛАМП"
  kLgkObjectRoute = 26,        // "МАРШ"
  kLgkObjectKts = 27,          // "КТС"
};
// The code of an object type text compared whole, 0 when unknown.
int32_t LgkObjectTypeOfText(std::string_view text);

// Confirmation modes of an entry: none, "+", "&" and "@".
inline constexpr int32_t kLgkConfirmNone = 0;

// One checked object of a station, or a template (its name begins with
// "@") for every object of a class. Texts are terminated within their
// widths.
struct LgkObjectEntry {
  char name[13] = {};            // without the station-number byte
  char objectTypeText[10] = {};
  int32_t objectType = 0;        // LgkObjectType
  int32_t faultType = 0;         // LgkFaultType
  int32_t checkDelay = 0;        // seconds
  char linkedName[20] = {};      // the linked object's name with its station byte
  recstore::DbAddr linked = 0;   // 0: none or unknown
  int32_t linkedInverted = 0;
  int32_t entryOn = 0;
  int32_t secondFlag = 0;
  int32_t confirmationMode = 0;  // 0 none, 1 "+", 2 "&", 3 "@"
  char soundFile[256] = {};      // a full path after loading
  char commentFile[256] = {};    // a full path after loading
  char note[256] = {};           // kept and written back only
};

struct LgkStationRecord {
  int32_t valid = 0;
  char name[100] = {};
  int32_t delay = 0;     // "задержка", seconds
  int32_t ktsDelay = 0;  // "задержка_ктс", seconds
  uint8_t controlOn = 1;
  std::vector<std::unique_ptr<LgkObjectEntry>> entries;  // in file order
  // Key: (object type code, fault type code).
  std::map<std::pair<int32_t, int32_t>, std::unique_ptr<LgkObjectEntry>> templates;
};

class LgkTable {
 public:
  // One slot per station number: `slots` is the count of stations plus
  // one; slot 0 stays unused.
  explicit LgkTable(size_t slots);

  // Fills the table from the settings file named by [dbLGK]
  // "ТаблицаСтанций", with the sound and comment folders from section
  // "common" of the connection-parameters file.
  void Load(const std::string& connectionParametersPath);

  // The record of a station number; a number out of range logs its error
  // and gives slot 0.
  LgkStationRecord& Station(int32_t number);
  size_t SlotCount() const { return stations_.size(); }
  // The number of the first valid record of that name, or -1.
  int32_t FindStation(std::string_view name) const;
  static LgkObjectEntry* FindEntry(const LgkStationRecord& station, std::string_view objectName,
                                   int32_t faultType);
  static LgkObjectEntry* FindTemplate(const LgkStationRecord& station, int32_t objectClass, int32_t faultType);

  // Writes "станция", "задержка" and "задержка_ктс" of the station. False,
  // with one log line, when the file could not be written.
  bool WriteStation(const LgkStationRecord& station);
  // Writes one entry line into the station's section.
  bool WriteEntry(const LgkStationRecord& station, const LgkObjectEntry& entry);
  // Switches control of one object on or off: its own entries, or, for an
  // object checked only through its class's templates, new switched-off
  // entries copied from them. `objectName` is without the station byte.
  void ToggleObject(LgkStationRecord& station, std::string_view objectName, int32_t objectClass);
  // Removes the station's section from the file and empties its record.
  bool DeleteStation(int32_t number);

  const std::string& Path() const { return path_; }
  void SetPath(std::string path) { path_ = std::move(path); }
  const std::string& SoundFolder() const { return soundFolder_; }
  const std::string& CommentFolder() const { return commentFolder_; }

  // One entry line's key and value as the file holds them.
  static std::string EntryKey(const LgkObjectEntry& entry);
  static std::string EntryValue(const LgkObjectEntry& entry);

 private:
  bool WriteValue(const char* section, const std::string& key, const std::string& value);
  void ParseLine(LgkStationRecord& station, const std::string& key, const std::string& value);

  std::string path_;
  std::vector<LgkStationRecord> stations_;
  std::string soundFolder_;    // with a trailing '/' when not empty
  std::string commentFolder_;  // the same
  bool writeFailureLogged_ = false;
};

// The game's table, or none.
LgkTable* LgkTableOfGame();
// Makes the game's table with one slot per station number of the loaded
// composition (replacing one there was) and returns it.
LgkTable& CreateLgkTable();
// Ends the game's table; every later `LgkTableOfGame()` is none.
void DestroyLgkTable();
// Loads the game's table, when there is one.
void LgkTableLoad(const std::string& connectionParametersPath);

// The on/off rule of the file's values: lowered, on when it begins with
// "вкл", "да", "on" or "yes".
bool LgkOnOff(std::string_view value);
