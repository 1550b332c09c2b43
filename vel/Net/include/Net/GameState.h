#pragma once
// The game-state file of a saved game ("game.sav" with the storage server,
// "savedata.sd" in a workstation's game folder): a 102-byte header, then
// named blocks in a fixed order. Format: vel/Net/README.md.
//
// This layer frames the file: the header, the name tags, the named blobs and
// the model memory's part (blocks 4 to 6). The blocks' inner bytes belong to
// their owners, which hand them in and take them back. Every read goes
// through the bounded reader and refuses a damaged file; nothing here stops
// the program.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "qzlib/ByteImage.h"

namespace gamestate {

inline constexpr const char* kVersion = "5.2 build 1214";
inline constexpr size_t kVersionWidth = 50;
inline constexpr size_t kHemRecordSize = 40;
inline constexpr size_t kHeaderSize = 102;
// The model memory's size is a 16-bit value.
inline constexpr uint32_t kMaxMemorySize = 65535;
inline constexpr size_t kMaxTag = 50;

// A text of the file as its Windows-1251 bytes, made at compile time from a
// UTF-8 text: a narrow literal holds 1251 bytes only where the compiler
// converts it, and the file's tags must be the same bytes in every build.
template <size_t N>
struct FileText {
  char bytes[N] = {};
  size_t size = 0;
  consteval FileText(const char8_t (&text)[N]) {
    for (size_t i = 0; i + 1 < N;) {
      const unsigned c = text[i];
      if (c < 0x80) {
        bytes[size++] = static_cast<char>(c);
        ++i;
        continue;
      }
      if ((c & 0xE0) != 0xC0 || i + 2 >= N) throw "not a Cyrillic letter";
      const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned>(text[i + 1]) & 0x3Fu);
      i += 2;
      if (code >= 0x410 && code <= 0x44F)
        bytes[size++] = static_cast<char>(0xC0 + code - 0x410);
      else if (code == 0x401)
        bytes[size++] = static_cast<char>(0xA8);
      else if (code == 0x451)
        bytes[size++] = static_cast<char>(0xB8);
      else
        throw "a letter outside the Cyrillic letters of Windows-1251";
    }
  }
};
// A block's name tag: its 1251 bytes, checked at compile time to fit the
// reader's room with the terminating zero.
template <FileText T>
inline constexpr const char* kTag = [] {
  static_assert(T.size + 1 <= kMaxTag, "a tag longer than the room for it");
  return T.bytes;
}();
inline constexpr const char* kLoadError = "Ошибка при загрузке сохраненной игры";
inline constexpr const char* kVersionCaption = "Ошибка восстановления игры";

// Block names of the file's first part, in file order.
inline constexpr const char* kEventsBlock = kTag<u8"Массив событий">;
inline constexpr const char* kApproachOccupancyBlock = kTag<u8"Блок условной занятости подходов">;
inline constexpr const char* kApproachOrderBlock = kTag<u8"Блок очередности пе на подходах">;
inline constexpr const char* kMemoryBlock = kTag<u8"Желаемые состояния объектов">;
inline constexpr const char* kIndexBlock = kTag<u8"Индексы повторителей и данных табло-номеров">;
inline constexpr const char* kBoardsBlock = kTag<u8"Вектор данных табло-номеров">;
inline constexpr const char* kControlModesBlock = kTag<u8"Текущие режимы управления станциями">;
inline constexpr const char* kBellsBlock = kTag<u8"Блок с описанием состояния звонка взреза">;
inline constexpr const char* kScenarioInputsTag = kTag<u8"глобальная структура по вводным">;
inline constexpr const char* kHumpYardsTag = kTag<u8"Вводная">;
inline constexpr const char* kDepotsBlock = kTag<u8"Блок с описанием локомотивных депо">;

struct Header {
  std::string version = kVersion;  // at most 49 bytes are kept
  int32_t gameTime = 0;
  int32_t speed = 1;  // the running speed, or the speed before a pause
  std::array<uint8_t, kHemRecordSize> hemRecord{};
  uint32_t memorySize = 0;
};

void WriteHeader(qz::ByteWriter& out, const Header& header);
// False (and the reader marked bad) when the header is short or names a
// model memory above 65 535 bytes.
bool ReadHeader(qz::ByteReader& in, Header& header);
// The question a restore asks before it goes on with a file of another
// version (the file's version named in it).
std::string VersionQuestion(const std::string& fileVersion);
// Whether the restore must ask: a version that is there and differs.
bool IsOtherVersion(const Header& header);

// A name tag: the name and its terminating zero.
void WriteTag(qz::ByteWriter& out, std::string_view name);
// Reads exactly the expected name's length with its zero and compares;
// false (reader marked bad) when it differs. `PeekTag` leaves the reader.
bool ExpectTag(qz::ByteReader& in, std::string_view name);
bool PeekTag(const qz::ByteReader& in, std::string_view name);

// A named blob: tag, byte count, the bytes.
void WriteBlob(qz::ByteWriter& out, std::string_view name, std::string_view bytes);
// The count is capped by the bytes left before anything is allocated.
bool ReadBlob(qz::ByteReader& in, std::string_view name, std::string& bytes);

// Where a block of the file begins: its number in file order (1 to 22, 0
// for the header), its name and its offset, for the load error's line.
struct BlockPlace {
  int block = 0;
  std::string name;
  size_t offset = 0;
};
// "<file>: блок N \"name\", смещение M: reason".
std::string LoadErrorLine(std::string_view fileName, const BlockPlace& place, std::string_view reason);

// Blocks 4 to 6: the model memory, its index vector of repeaters and number
// boards, the number boards' data.
struct ModelMemoryPart {
  std::vector<uint8_t> memory;
  std::vector<uint32_t> index;
  std::string boards;
};
void WriteModelMemoryPart(qz::ByteWriter& out, const ModelMemoryPart& part);
// Block 4 must not exceed the header's model memory size; block 5 must hold
// a multiple of 4 bytes and at most 65 535 values. The memory comes back at
// the header's size (the saved bytes first, zeros after).
// `places` (when given) receives where each block begins as it is read.
bool ReadModelMemoryPart(qz::ByteReader& in, const Header& header, ModelMemoryPart& part,
                         std::vector<BlockPlace>* places = nullptr);

// Block 18: one control mode per station.
std::string ControlModesBlock(const std::vector<int32_t>& modes);
// False when the block is damaged or holds more values than `stationCount`.
bool ReadControlModes(std::string_view blob, int32_t stationCount, std::vector<int32_t>& modes);

// The file's first part as the model-memory restore reads it: the header,
// blocks 1 to 3 read over, then blocks 4 to 6.
bool ReadModelMemoryRestore(std::string_view file, Header& header, ModelMemoryPart& part);

// The blocks' inner bytes as their owners write them, in file order. A blob
// field holds the blob's bytes (the framing adds tag and count); the others
// say what follows their tag.
struct GameStateBlocks {
  std::string events, approachOccupancy, approachOrder;  // blocks 1 to 3
  ModelMemoryPart memory;                                // blocks 4 to 6
  std::string warningMarks, rulers, blockCells, doubleClaims;  // 7 to 10
  std::string autoActionRoutes;  // 11: count and records, as the routes write them
  std::string autoActionSwitches, departures;  // 12, 13
  std::string scenarioInputs;                  // 14: what follows its first tag
  std::string routeRequests;                   // 15: as block 11
  std::string damagedObjects;                  // 16
  std::string faults;                          // 17: no tag of its own
  std::vector<int32_t> controlModes;           // 18
  std::string freightPoints;                   // 19: no tag of its own
  std::string humpYards;                       // 20: count and yards
  std::string depots;                          // 21: count and depots
  std::vector<uint8_t> bells;                  // 22
};
// The whole file: the header, then blocks 1 to 22. Empty scenario inputs
// (block 14) are written as a zero global record and no inputs.
std::string ComposeGameState(const Header& header, const GameStateBlocks& blocks);
inline constexpr size_t kScenarioGlobalSize = 47;
inline constexpr size_t kRouteRecordSize = 47;
inline constexpr size_t kScenarioEntrySize = 33;

// Reads the header and blocks 1 to 16 into `blocks` (the record lists 11 and
// 15 as their owners read them: count, then each record with its blob).
// Every count is checked against the bytes left; block 14 is handed on as
// its owner reads it (the global record, then the tagged inputs). False on
// any damage.
// `end` (when given) receives the offset where block 17 begins; `places`
// (when given) where each block begins as it is read, so that on failure
// its last entry names the damaged block.
bool ReadGameStateFront(std::string_view file, Header& header, GameStateBlocks& blocks, size_t* end = nullptr,
                        std::vector<BlockPlace>* places = nullptr);

// The train graph's 40-byte state record: ten 32-bit values, little-endian.
std::array<uint8_t, kHemRecordSize> HemRecordBytes(const std::array<uint32_t, kHemRecordSize / 4>& words);
std::array<uint32_t, kHemRecordSize / 4> HemRecordWords(const std::array<uint8_t, kHemRecordSize>& bytes);

// Writes `bytes` to `path` so that a reader sees the old file or the new one,
// never neither: a temporary file in the same folder, flushed, renamed over
// the name. False, with no temporary file left, when any step fails.
// `beforeRename` (tests) is called with the temporary file's path once it is
// written and flushed; false stops the write there as a failed rename would.
bool WriteFileReplacing(const std::string& path, std::string_view bytes,
                        const std::function<bool(const std::string& temporary)>& beforeRename = {});

// Reads a whole file, at most `limit` bytes; false when it cannot be read or
// is larger.
bool ReadWholeFile(const std::string& path, std::string& bytes, size_t limit = size_t{1} << 30);

}  // namespace gamestate
