#pragma once
// The process-wide list of stations keyed by ESR code: the names of each
// station per language and its positions on one or more lines (axes). It is
// loaded once at start-up from the names file that the settings name ([Файлы]
// "коды_ЕСР"): a text file (code page 1251, UTF-8 or UTF-16) or an XML file,
// and can be written whole as "ESN_nam.xml". The station name services ask it
// first for display names and positions.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

constexpr uint16_t kLanguageRussian = 25;
constexpr uint16_t kLanguageLatvian = 38;

struct StationAxis {
  int32_t Position = 0;   // metres
  std::u16string Direction;  // empty: the default direction
  bool operator==(const StationAxis&) const = default;
};

struct StationName {
  std::u16string Wide;
  std::string Narrow;  // code page 1251
  bool operator==(const StationName&) const = default;
};

struct StationNamesEntry {
  int32_t Code = 0;
  std::vector<StationAxis> Axes;
  std::map<uint16_t, StationName> Names;  // by primary language id

  // Stores the name under the language; a name the language has is kept.
  void AddName(const std::u16string& name, uint16_t language);
  // Metres on the axis of that direction (the first axis for an empty
  // direction); 0 when there is no such axis.
  int32_t AxisPosition(const std::u16string& direction) const;
  bool operator==(const StationNamesEntry&) const = default;
};

class StationNamesList {
 public:
  static StationNamesList& Instance();

  // Reads the names file the settings name, once; later calls return at
  // once. An empty path or a file that cannot be opened leaves the list
  // empty.
  void Load();
  // Reads one text names file (the bytes of it) as the given language.
  void ReadText(std::string_view bytes, uint16_t language);
  // Reads the XML names file; false when the text is refused.
  bool ReadXml(std::string_view bytes);
  // The whole list as the XML names file (UTF-8).
  std::string XmlText() const;
  // Writes XmlText() to the file; false when it cannot be written.
  bool WriteXml(const std::string& path) const;

  const char* NameOf(int32_t code, uint16_t language) const;
  bool CopyNameOf(int32_t code, char* buffer, size_t length, uint16_t language) const;
  std::u16string WideNameOf(int32_t code, uint16_t language) const;
  // The code of the first entry whose name in the current language is the
  // name (1251); 0 when none.
  int32_t CodeOf(const char* name) const;
  bool EntryOf(int32_t code, StationNamesEntry& out) const;
  const StationNamesEntry* Find(int32_t code) const;
  // Replaces the entry with the same code, or appends it.
  void Merge(const StationNamesEntry& entry);

  const std::vector<StationNamesEntry>& Entries() const { return entries_; }
  const std::u16string& DefaultDirection() const { return defaultDirection_; }
  bool Loaded() const { return loaded_; }
  // Forgets everything (a new start of the list).
  void Clear();

 private:
  std::vector<StationNamesEntry> entries_;
  std::u16string defaultDirection_;
  bool loaded_ = false;
  bool loadAsked_ = false;
};

// The primary language id of the interface's current language.
uint16_t CurrentPrimaryLanguage();

// The Latvian names file that goes with a Russian one.
std::string LatvianNamesPath(const std::string& russianPath);

// The direction name of the first axis of station a that station b has too.
bool CommonAxisOfStations(int32_t a, int32_t b, std::u16string& name);
// Metres between two stations on their common axis; 0 when either position
// is missing or they have no common axis.
int32_t DistanceBetweenStations(int32_t a, int32_t b);
