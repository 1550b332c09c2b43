#pragma once
// The command-window description files (".wcm"): per station, the panel of
// keys, labels and groups that a telecontrol command window shows. A file
// holds window blocks "{" ... "}" of keyword lines "keyword: field, ...";
// the station project linker writes them in code page 866. Reading never
// stops the program: a bad line gives its message and is dropped, a bad
// block is dropped, and the rest of the file is used.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vel/CommandIds.h"

// The five kinds of command window and their files.
constexpr int kWcmKinds = 5;
// "poezdn.wcm" (1) ... "otvetstv.wcm" (5); null outside 1..5.
const char* WcmFileName(int kind);

// The keywords of the lines (1251) and the title of the unnamed groups.
struct WcmWords {
  std::string station, keySize, spacing, group, label, key, windowValues, windowFlags;
  std::string unnamedGroup;
};
// The program's words, from the language pack.
WcmWords ProgramWcmWords();

// One element of a window, in layout units.
enum class WcmElementKind : uint8_t { Group = 5, Label = 6, Key = 7 };
struct WcmElement {
  WcmElementKind kind{};
  std::string text;  // at most 39 characters
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t command = 0;  // keys only
  int32_t line = 0;
};

// One window block's description.
struct WcmWindow {
  int16_t station = 0;
  int32_t width = 0, height = 0;
  int32_t groups = 0;  // groups built, unnamed ones included
  int32_t labels = 0, keys = 0;
  std::array<int32_t, 3> values{};
  std::array<uint8_t, 4> flags{};
  // The named groups, then the keys and labels by column and row.
  std::vector<WcmElement> elements;
};

// A message of the file: its text id, the line (0 none), a second line (0
// none) and details (the number, the caption, the field).
struct WcmMessage {
  uint32_t id = 0;
  int32_t line = 0;
  int32_t otherLine = 0;
  std::string detail;
};

// What the blocks need to know of the polygon and its telecontrol tables.
class WcmStations {
 public:
  virtual ~WcmStations() = default;
  // The station number of a name; 0 when there is no such station.
  virtual int32_t StationNumber(const std::string& name) const = 0;
  virtual bool HasTelecontrol(int32_t station) const = 0;
  virtual bool HasCommand(int32_t station, int32_t number) const = 0;
};

struct WcmFile {
  std::vector<WcmWindow> windows;
  std::vector<WcmMessage> messages;
};

// Reads the bytes of a file (866) into its windows and the messages of its
// faults, keys of one window with the same command number included.
WcmFile ParseWcmFile(std::string_view bytes, const WcmWords& words, const WcmStations& stations);

// The line as the parser sees it (1251): the comment from "//" cut, the
// blanks before the free text of group, label, key and station lines cut,
// every blank of other lines.
std::string WcmLineNormalise(std::string line, const WcmWords& words);

// Keys of one window that carry the same nonzero command number: one
// message per neighbouring pair in number order.
void CheckWcmDuplicates(const std::vector<WcmWindow>& windows, std::vector<WcmMessage>& messages);
