#pragma once
// The reader of the two XML feeds of the information centre: speed warnings
// and track-possession windows ("окна"), one file of either kind per call.
// The file format is ours (vel/Dspr/README.md, "XML feeds"); the records it
// fills keep the layouts the importers read, with the texts and the speed
// entries held by the parse result and named in the records by 32-bit
// references (0 = none).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#pragma pack(push, 1)
// One speed of a warning: the train category's text ("Пассажирские",
// "Грузовые", "Электросекции") and the speed in km/h.
struct NSIXmlSpeed {
  uint8_t unread0[12];
  uint32_t Category;  // text reference
  int32_t Speed;
  uint8_t unread1[8];
};

// A speed warning of the feed.
struct NSIXmlWarning {
  int64_t Id;
  uint8_t unread0[32];
  int32_t StationFromECP;
  uint8_t unread1[8];
  int32_t StationToECP;  // 0: the warning lies at one station
  uint8_t unread2[20];
  int32_t Track;
  uint8_t unread3[8];
  int32_t StartKm, StartPicket, EndKm, EndPicket;
  uint32_t FunctionFromDate, FunctionFromTime, FunctionToDate, FunctionToTime;  // text references
  uint8_t unread4[12];
  int32_t HasText;
  uint8_t unread5[4];
  uint32_t Text;
  uint8_t unread6[8];
  uint32_t Speeds;  // the first entry in the result's speed list
  int32_t SpeedCount;
};

// A track-possession window of the feed.
struct NSIXmlPossession {
  int64_t Id;
  uint8_t unread0[48];
  uint32_t Text;
  uint8_t unread1[28];
  uint32_t Track;  // text: "1".."4", "одн"/"ОДН" (single track)
  int32_t StationFromECP;
  uint8_t unread2[4];
  int32_t StationToECP;  // 0: a station window
  uint8_t unread3[4];
  int32_t StationECP;  // when not 0, replaces StationFromECP
  uint8_t unread4[12];
  int32_t StartKm, StartPicket, EndKm, EndPicket;
  uint8_t unread5[12];
  uint32_t WndStartDate, WndStartTime, WndStopDate, WndStopTime;
  uint8_t unread6[136];
};
#pragma pack(pop)
static_assert(sizeof(NSIXmlSpeed) == 28 && offsetof(NSIXmlSpeed, Category) == 12 && offsetof(NSIXmlSpeed, Speed) == 16);
static_assert(sizeof(NSIXmlWarning) == 160);
static_assert(offsetof(NSIXmlWarning, StationFromECP) == 40 && offsetof(NSIXmlWarning, StationToECP) == 52);
static_assert(offsetof(NSIXmlWarning, Track) == 76 && offsetof(NSIXmlWarning, StartKm) == 88);
static_assert(offsetof(NSIXmlWarning, FunctionFromDate) == 104 && offsetof(NSIXmlWarning, HasText) == 132);
static_assert(offsetof(NSIXmlWarning, Text) == 140 && offsetof(NSIXmlWarning, Speeds) == 152);
static_assert(sizeof(NSIXmlPossession) == 304);
static_assert(offsetof(NSIXmlPossession, Text) == 56 && offsetof(NSIXmlPossession, Track) == 88);
static_assert(offsetof(NSIXmlPossession, StationFromECP) == 92 && offsetof(NSIXmlPossession, StationToECP) == 100);
static_assert(offsetof(NSIXmlPossession, StationECP) == 108 && offsetof(NSIXmlPossession, StartKm) == 124);
static_assert(offsetof(NSIXmlPossession, WndStartDate) == 152 && offsetof(NSIXmlPossession, WndStopTime) == 164);

// What one parse gave: the records, their speed entries and their texts
// (1251 bytes), all owned here and released with it.
class NSIXmlRecords {
 public:
  std::vector<NSIXmlWarning> warnings;
  std::vector<NSIXmlPossession> possessions;
  std::vector<NSIXmlSpeed> speeds;

  // The text of a reference; null for 0 or a reference of no text.
  const char* Text(uint32_t ref) const;
  // The speed entries of a warning; empty when its range lies outside.
  std::span<const NSIXmlSpeed> SpeedsOf(const NSIXmlWarning& record) const;
  uint32_t AddText(std::string text);
  void Clear();

 private:
  std::vector<std::string> texts_;
};

// Results of a parse: 0 done; negative nothing was kept.
inline constexpr int32_t kNSIXmlOk = 0;
inline constexpr int32_t kNSIXmlMalformed = -1;        // not well-formed XML, or no root element
inline constexpr int32_t kNSIXmlUnknownEncoding = -2;  // neither UTF-8 nor windows-1251, or bad UTF-8
inline constexpr int32_t kNSIXmlTooManyRecords = -3;   // more than kNSIXmlMostRecords
inline constexpr size_t kNSIXmlMostRecords = 5000;

// One parser per file; it keeps nothing between calls. `text` is the
// file's text, read up to its first zero byte. On a negative result `out`
// is left empty.
class CVelNSIXmlParser {
 public:
  CVelNSIXmlParser();
  virtual ~CVelNSIXmlParser();
  CVelNSIXmlParser(const CVelNSIXmlParser&) = delete;
  CVelNSIXmlParser& operator=(const CVelNSIXmlParser&) = delete;

  int32_t ParsePossessionXml(const char* text, NSIXmlRecords& out);
  int32_t ParseWarningXml(const char* text, NSIXmlRecords& out);

  // How many parsers this process has made (the polls make one only for a
  // file they parse).
  static uint64_t MadeCount();
};
