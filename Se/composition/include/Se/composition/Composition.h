#pragma once
// Station composition files: the stations of a polygon with their cell and
// object grids, the font list, the named tables of the telecontrol and
// channel subsystems and the record store's files. The file may be plain
// or packed; every read goes through the pack stream. The layout is in
// Se/composition/README.md.
//
// The reader and the writer share the classes here (one definition of each
// format): CompositionHeader is the 94-byte station header both read and
// write, the named table and store section are written by the functions
// that stand next to their readers.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "qzpack/pack_stream.h"

namespace wl {
class TWindow;
}
struct IconSet;
struct HumpYardList;

// One station of the composition; its number is its index in the station
// table + 1. Texts are code page 1251.
struct StationRecord {
  char SchemeName[260] = {};
  char IconFile[260] = {};
  char StationName[16] = {};
  int32_t RouteButtonMode = 0;
  int32_t EsrCode = 0;
  int32_t Position = 0;
  uint8_t Attributes[8] = {};  // the first four are the station's channel numbers
  int32_t RoleFlags = 0;       // a stored 0 reads as 515
  uint8_t ControlFlags = 0;
  char Label[6] = {};
  uint8_t Number = 0;
  // The station's telesignal groups for the field channels: up to four
  // group numbers (0 ends the list) and their sizes in blocks of 64 bits.
  uint8_t TsGroups[4] = {};
  uint8_t TsBlocks[4] = {};
  std::vector<uint8_t> Grid;        // Columns x Rows icon codes, 255 = empty cell
  std::vector<uint8_t> ObjectGrid;  // Columns x Rows
  int16_t Columns = 0;
  int16_t Rows = 0;
  struct Point {
    int32_t x = -1, y = -1;
  };
  Point ViewTopLeft, ViewBottomRight;
  int16_t CellOffset[2] = {};
  int16_t Origin[2] = {};  // x, y of the station's cell (0, 0) in the common cell space
  int32_t FirstIndex = 0;
  int32_t LastIndex = 0;
  uint16_t Format = 0;  // the format number of the station's header
  double Scale = 0;
  wl::TWindow* Window = nullptr;
  HumpYardList* HumpList = nullptr;
  int32_t ControlMode = 0;
  int32_t HumpYardAnswer = 0;
  int32_t LockAllLamp = 0, LockOddLamp = 0, LockEvenLamp = 0;
  // The station window's view: the background's palette index (from the
  // icon set), the scale as a ratio, the fit flag (0 fit to the window,
  // 1 fixed scale) and the cell size in pixels (the scale x 8, truncated).
  int32_t BackgroundColorIndex = 0;
  int32_t ScaleDenominator = 1, ScaleNumerator = 1;
  int32_t ScaleMode = 1;
  int32_t CellHeight = 8, CellWidth = 8;
  // The station's texts: the display mode (3 frames each text) and the
  // bounds of its texts in pixels, computed once.
  int32_t DisplayMode = 0;
  int32_t TextBounds[4] = {};  // left, top, right, bottom
  bool TextBoundsComputed = false;
};

inline constexpr int32_t kDefaultRoleFlags = 515;
// The format numbers a composition carries (the first station may carry any).
inline constexpr uint16_t kCompositionFormats[] = {1092, 1095, 1104};

#pragma pack(push, 1)
// The 94-byte header of a station, little-endian.
struct CompositionHeader {
  char Tag;                 // 'c'
  char IconFile[13];        // NUL-padded
  char SchemeName[13];      // NUL-padded
  char StationName[16];     // code page 866, NUL-terminated
  int32_t EsrCode;
  uint16_t Format;
  int32_t Position;
  uint8_t RouteButtonMode;
  uint8_t Attributes1to3[3];
  uint8_t Attributes5to7[3];
  int32_t RoleFlags;        // 0 = 515
  uint8_t ControlFlags;
  uint8_t TsGroups[4];      // telesignal group numbers, 0 ends the list
  uint8_t TsBlocks[4];      // their sizes in blocks
  uint8_t Reserved1[3];
  uint8_t Attribute4;
  uint8_t Attribute8;
  uint16_t FirstIndex;
  uint16_t LastIndex;
  int16_t OriginX;
  int16_t OriginY;
  uint8_t Reserved2[4];
  int16_t Rows;
  int16_t Columns;

  // Copies the header into a station record (name 866 -> 1251, role flags
  // 0 -> 515); the fields the header does not carry stay as they are.
  void Apply(StationRecord& station) const;
  // The header of a station record (name 1251 -> 866, role flags 515 -> 0,
  // reserved bytes 0) with the composition's format number.
  static CompositionHeader Build(const StationRecord& station, uint16_t format);
  // The same with the format number remembered for the composition read.
  static CompositionHeader Build(const StationRecord& station);
};
static_assert(sizeof(CompositionHeader) == 94);
static_assert(offsetof(CompositionHeader, EsrCode) == 43 && offsetof(CompositionHeader, RoleFlags) == 60);
static_assert(offsetof(CompositionHeader, Attribute4) == 76 && offsetof(CompositionHeader, FirstIndex) == 78);
static_assert(offsetof(CompositionHeader, Rows) == 90 && offsetof(CompositionHeader, Columns) == 92);

// One entry of the channel bit map (10 bytes).
struct ChannelBitEntry {
  uint32_t Address;  // the static address, or the dynamic one when there is no static
  uint8_t ParamByte1;
  uint8_t ParamByte0;
  uint8_t NoStatic;  // 1 when the static address is none
  uint16_t ParamHigh;
  uint8_t FourthByte0;
};
static_assert(sizeof(ChannelBitEntry) == 10);

// A logic-rule map entry (8 bytes).
struct LogicMapEntry {
  uint32_t Key;
  int16_t First;
  int16_t Second;
};
static_assert(sizeof(LogicMapEntry) == 8);

// A logic-rule body (30 bytes).
struct LogicBodyEntry {
  uint32_t A;
  uint8_t B;
  uint32_t C;
  uint8_t D;
  uint32_t E;
  uint8_t Zero;
  uint16_t F;
  uint8_t G;
  uint8_t Padding[12];
};
static_assert(sizeof(LogicBodyEntry) == 30);

// A telecontrol command set (43 bytes), texts 1251.
struct TeleControlEntry {
  char Name[20];
  uint8_t Kind;
  int16_t Number;
  char FirstTable[10];   // at most 6 characters, then zeros
  char SecondTable[10];
};
static_assert(sizeof(TeleControlEntry) == 43);
#pragma pack(pop)

struct SubscriberTriple {
  uint16_t Subscriber;
  uint16_t StaticPosition;
  uint16_t DynamicPosition;
};

// The shared tables of a composition that the telecontrol and channel
// subsystems read.
struct CompositionTables {
  std::vector<ChannelBitEntry> ChannelBits;
  std::vector<SubscriberTriple> Triples;
  std::vector<LogicMapEntry> LogicMap;
  std::vector<LogicBodyEntry> LogicBodies;
  std::optional<std::string> ExtraTable3;  // for the outside-workstation links
  std::vector<TeleControlEntry> TeleControl;
  // The two tables of each telecontrol entry in order, then "manipul".
  std::vector<std::string> TeleControlTables;
  std::optional<std::string> PultExt;
  std::vector<std::string> AddFiles;
  std::optional<std::string> FileUseTable;

  bool HasChannelData() const;
};

// The read side: a file opened through the pack stream. Texts of the path
// are 1251. A copy of Mark() put back with Reset() reads the same bytes again.
class CompositionStream {
 public:
  CompositionStream() = default;
  CompositionStream(const CompositionStream&) = delete;
  CompositionStream& operator=(const CompositionStream&) = delete;
  ~CompositionStream();

  // False when the file cannot be opened.
  bool Open(const std::string& path);
  void Close();
  // Bytes delivered (fewer at the end of the data). Damaged packed data stop
  // the program with a text naming the file.
  size_t Read(void* into, size_t n);
  bool ReadExact(void* into, size_t n) { return Read(into, n) == n; }
  // The most plain bytes the rest of the file can still deliver: a count or
  // size read from the file is checked against it before anything is
  // allocated or read.
  uint64_t MaxLeft() const;
  bool CanHold(uint64_t count, uint64_t size) const;
  PackStream Mark() const { return stream_; }
  void Reset(const PackStream& mark) { stream_ = mark; }
  const std::string& Path() const { return path_; }

 private:
  PackStream stream_;
  std::string path_;
  int64_t fileSize_ = 0;
};

// Named tables: the name, a NUL (together at most 30 bytes), a 32-bit length
// and that many bytes. PeekTableName never consumes; ReadNamedTable gives
// nothing and consumes nothing when the next bytes are not the name, and
// nothing (the name consumed) when the length is cut off by the end.
bool PeekTableName(CompositionStream& stream, const char* name);
std::optional<std::string> ReadNamedTable(const char* name, CompositionStream& stream);

// The format number of the first header of the composition read at start
// (0 before).
uint16_t CompositionFormat();
// The folder of the composition file read last ("" before one is read).
const std::string& CompositionFolder();

// Reads the first station and the shared part, opens the record store, and
// gives the composition's format number (of the first header).
uint16_t ReadCompositionFile(const std::string& path, CompositionStream& stream, StationRecord& station,
                             IconSet& icons, CompositionTables& tables);
// Reads one further station; false when the file has ended.
bool ReadNextStation(CompositionStream& stream, StationRecord& station, IconSet& icons);

// The record store's folder ([пути] "ВремФайлы", else the user's own folder
// in the system's temporary folder), prepared and locked for this process;
// a second instance on the same folder stops the start.
std::filesystem::path ClaimRecordStoreFolder();

// ---- The write side ----

// One station as the writer takes it: the record (header fields), its grids.
struct CompositionStation {
  StationRecord Record;  // Grid and ObjectGrid are written, Columns x Rows each
};

// The whole file. Tables are written in the order given, each (name, data).
struct CompositionContent {
  uint16_t Format = 1104;
  std::vector<CompositionStation> Stations;  // at least one
  std::vector<std::string> Fonts;            // font file names, at most 14 characters
  std::vector<std::pair<std::string, std::string>> Tables;
  bool WithStoreSection = true;
  // Embedded store files (name, bytes), written after the first object grid.
  std::vector<std::pair<std::string, std::string>> StoreFiles;
};

// Appends a named table.
void WriteNamedTable(std::string& out, const std::string& name, const std::string& data);
// The plain bytes of a whole composition.
std::string BuildCompositionBytes(const CompositionContent& content);
// Writes the composition plain or packed, through a temporary file and a
// rename; an empty text on success, else why not.
std::string WriteCompositionFile(const std::filesystem::path& path, const CompositionContent& content, bool packed);
// The store files of the record store folder in the order the composition
// carries them ("db_mns.000" ...), for the writer.
std::vector<std::pair<std::string, std::string>> CollectStoreFiles(const std::filesystem::path& folder);

// Texts of the composition file (866) and of the program (1251).
std::string Cp866To1251(const std::string& text);
std::string Cp1251To866(const std::string& text);
