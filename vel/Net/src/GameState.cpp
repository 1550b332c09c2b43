/*
 * Writes a saved game as one byte string and reads it back: a header, then blocks in a fixed order
 * that writer and reader must share. ComposeGameState joins the parts, and ReadGameStateFront
 * walks the same order as far as block 16. The readers pass one ByteReader along, and a block that
 * does not fit marks it failed, which ends the walk. RestoreSavedData takes a shorter way, through
 * the header and three skipped blocks to the model memory. Files are replaced through a temporary,
 * so the old save stays until the new one is complete.
 */
#include "Net/GameState.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Net/SavedData.h"
#include "platform/codepage.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace gamestate {

void WriteHeader(qz::ByteWriter& out, const Header& header) {
  // The version is cut to one byte less than its field, which leaves room for an ending zero.
  out.FixedText(std::string_view(header.version).substr(0, kVersionWidth - 1), kVersionWidth);
  out.I32(header.gameTime);
  out.I32(header.speed);
  out.Bytes(header.hemRecord.data(), header.hemRecord.size());
  out.U32(header.memorySize);
}

bool ReadHeader(qz::ByteReader& in, Header& header) {
  header.version = in.FixedText(kVersionWidth);
  header.gameTime = in.I32();
  header.speed = in.I32();
  in.Bytes(header.hemRecord.data(), header.hemRecord.size());
  header.memorySize = in.U32();
  // The limit matters because ReadModelMemoryPart allocates this many bytes on the header's word
  // alone, before it copies any.
  if (in.ok() && header.memorySize > kMaxMemorySize) in.Fail();
  return in.ok();
}

// A header with an empty version is not taken for another version, so it raises no question.
bool IsOtherVersion(const Header& header) { return !header.version.empty() && header.version != kVersion; }

std::string VersionQuestion(const std::string& fileVersion) {
  return "Сохранение игры проводилось другой версией тренажера \"" + fileVersion +
         "\"\r\n Текущая версия тренажера \"" + kVersion + "\"\r\n Продолжить восстановление?";
}

void WriteTag(qz::ByteWriter& out, std::string_view name) {
  out.Bytes(name);
  out.U8(0);
}

bool PeekTag(const qz::ByteReader& in, std::string_view name) {
  // The probe is a copy of the reader, so neither its advance nor its failure touches the caller's
  // position.
  qz::ByteReader probe = in;
  return ExpectTag(probe, name);
}

bool ExpectTag(qz::ByteReader& in, std::string_view name) {
  if (name.size() + 1 > kMaxTag) {
    in.Fail();
    return false;
  }
  // The ending zero is part of the comparison, so a name that merely begins with the expected one
  // does not match. "Orders" takes 7 bytes.
  const std::string_view tag = in.View(name.size() + 1);
  if (!in.ok() || tag.substr(0, name.size()) != name || tag.back() != '\0') in.Fail();
  return in.ok();
}

// A blob is its zero-ended name, a 32-bit byte count and the bytes: 3 bytes under "Orders" take 7
// + 4 + 3 = 14.
void WriteBlob(qz::ByteWriter& out, std::string_view name, std::string_view bytes) {
  WriteTag(out, name);
  out.U32(static_cast<uint32_t>(bytes.size()));
  out.Bytes(bytes);
}

bool ReadBlob(qz::ByteReader& in, std::string_view name, std::string& bytes) {
  if (!ExpectTag(in, name)) return false;
  const uint32_t n = in.U32();
  // The count is checked against what is left before anything is copied, so a damaged count cannot
  // ask for a huge string.
  if (!in.ok() || !in.Has(n)) {
    in.Fail();
    return false;
  }
  bytes.assign(in.View(n));
  return in.ok();
}

void WriteModelMemoryPart(qz::ByteWriter& out, const ModelMemoryPart& part) {
  WriteTag(out, kMemoryBlock);
  out.U32(static_cast<uint32_t>(part.memory.size()));
  out.Bytes(part.memory.data(), part.memory.size());
  if (!part.index.empty()) {
    WriteTag(out, kIndexBlock);
    // The size is in bytes, not values: 3 values are written as 12.
    out.U32(static_cast<uint32_t>(part.index.size() * 4));
    for (uint32_t value : part.index) out.U32(value);
  }
  WriteBlob(out, kBoardsBlock, part.boards);
}

std::string LoadErrorLine(std::string_view fileName, const BlockPlace& place, std::string_view reason) {
  return std::string(fileName) + ": блок " + std::to_string(place.block) + " \"" + place.name + "\", смещение " +
         std::to_string(place.offset) + ": " + std::string(reason);
}

namespace {

// Notes where a block starts before it is read, so after a failure the last place is the block
// that failed. Null places means nobody asked.
void Begin(std::vector<BlockPlace>* places, const qz::ByteReader& in, int block, std::string_view name) {
  if (places) places->push_back({block, std::string(name), in.Position()});
}

}  // namespace

bool ReadModelMemoryPart(qz::ByteReader& in, const Header& header, ModelMemoryPart& part,
                         std::vector<BlockPlace>* places) {
  part = {};
  Begin(places, in, 4, kMemoryBlock);
  if (!ExpectTag(in, kMemoryBlock)) return false;
  const uint32_t n = in.U32();
  if (!in.ok() || n > header.memorySize || !in.Has(n)) {
    in.Fail();
    return false;
  }
  // The memory always gets the header's size and the file may fill less of it: with memorySize 100
  // and n 60, the last 40 bytes stay zero.
  part.memory.assign(header.memorySize, 0);
  in.Bytes(part.memory.data(), n);
  // Block 5 is written only when the index vector has values.
  if (PeekTag(in, kIndexBlock)) {
    Begin(places, in, 5, kIndexBlock);
    ExpectTag(in, kIndexBlock);
    const uint32_t bytes = in.U32();
    // Bytes must make whole 4-byte values: 8 gives two, 10 is refused.
    if (!in.ok() || bytes % 4 != 0 || bytes / 4 > kMaxMemorySize || !in.Has(bytes)) {
      in.Fail();
      return false;
    }
    part.index.resize(bytes / 4);
    for (uint32_t& value : part.index) value = in.U32();
  }
  Begin(places, in, 6, kBoardsBlock);
  return ReadBlob(in, kBoardsBlock, part.boards);
}

std::string ControlModesBlock(const std::vector<int32_t>& modes) {
  qz::ByteWriter out;
  for (int32_t mode : modes) out.I32(mode);
  return out.Take();
}

bool ReadControlModes(std::string_view blob, int32_t stationCount, std::vector<int32_t>& modes) {
  modes.clear();
  // Fewer modes than stations are accepted, more are not: for 3 stations 12 bytes pass and 16
  // fail. The sign is tested before the cast, which would turn a negative count into a huge one.
  if (blob.size() % 4 != 0 || stationCount < 0 || blob.size() / 4 > static_cast<size_t>(stationCount)) return false;
  qz::ByteReader in(blob);
  while (in.Left() >= 4) modes.push_back(in.I32());
  return in.ok();
}

std::string ComposeGameState(const Header& header, const GameStateBlocks& b) {
  qz::ByteWriter out;
  WriteHeader(out, header);
  WriteBlob(out, kEventsBlock, b.events);
  WriteBlob(out, kApproachOccupancyBlock, b.approachOccupancy);
  WriteBlob(out, kApproachOrderBlock, b.approachOrder);
  WriteModelMemoryPart(out, b.memory);
  WriteBlob(out, kTag<u8"Вектор засечек для предупржедений">, b.warningMarks);
  WriteBlob(out, kTag<u8"Вектор описания всех линеек на перегонах">, b.rulers);
  WriteBlob(out, kTag<u8"Вектор ячеек автоблокировки">, b.blockCells);
  WriteBlob(out, kTag<u8"Вектор объектов в двух маршрутах">, b.doubleClaims);
  WriteTag(out, kTag<u8"Вектор маршрутов АД">);
  // An empty list is written as four zero bytes, a count of 0, because ReadRouteList expects a
  // count after the name. The length 4 is given explicitly, as the literal alone would end at its
  // first zero.
  out.Bytes(b.autoActionRoutes.empty() ? std::string_view("\0\0\0\0", 4) : std::string_view(b.autoActionRoutes));
  WriteBlob(out, kTag<u8"Вектор стрелок, участвующих в АД">, b.autoActionSwitches);
  WriteBlob(out, kTag<u8"вектор маршрутов отправления">, b.departures);
  WriteTag(out, kScenarioInputsTag);
  if (b.scenarioInputs.empty()) {
    // No owner's bytes: a zero global record and no inputs.
    out.Zeros(kScenarioGlobalSize);
    WriteTag(out, kTag<u8"Блок неисправностей">);
    out.U32(0);
  } else {
    // These bytes already contain the inner fault block name, since ReadScenarioInputs hands on
    // everything after the outer tag. The other branch has to write that name itself.
    out.Bytes(b.scenarioInputs);
  }
  WriteTag(out, kTag<u8"Блок текущих задаваемых маршрутов">);
  out.Bytes(b.routeRequests.empty() ? std::string_view("\0\0\0\0", 4) : std::string_view(b.routeRequests));
  WriteBlob(out, kTag<u8"Испорченные объекты">, b.damagedObjects);
  // Goes out as it is, with no name or length added here, so the string must itself hold what its
  // reader needs. The same goes for the freight points.
  out.Bytes(b.faults);
  WriteBlob(out, kControlModesBlock, ControlModesBlock(b.controlModes));
  out.Bytes(b.freightPoints);
  WriteTag(out, kHumpYardsTag);
  out.Bytes(b.humpYards.empty() ? std::string_view("\0\0\0\0", 4) : std::string_view(b.humpYards));
  WriteTag(out, kDepotsBlock);
  out.Bytes(b.depots.empty() ? std::string_view("\0\0\0\0", 4) : std::string_view(b.depots));
  WriteTag(out, kBellsBlock);
  out.U32(static_cast<uint32_t>(b.bells.size()));
  out.Bytes(b.bells.data(), b.bells.size());
  return out.Take();
}

namespace {

// A record list of 47-byte records, each followed by its named blob, handed
// on as the owner reads it (count, records, blobs). `file` is the reader's
// input, from which the list's bytes are taken.
bool ReadRouteList(std::string_view file, qz::ByteReader& in, std::string_view name, std::string& out) {
  if (!ExpectTag(in, name)) return false;
  // Taken after the name, so the handed-on bytes start with the count. ComposeGameState writes the
  // name itself and then these bytes.
  const size_t start = in.Position();
  const uint32_t count = in.U32();
  constexpr std::string_view kBlobName = kTag<u8"Блок элементов искусственной разделки">;
  constexpr size_t kLeast = kRouteRecordSize + kBlobName.size() + 1 + 4;
  // Each record needs at least kLeast bytes, so an impossible count is refused before the loop
  // starts.
  if (!in.ok() || !in.HasElements(count, kLeast)) {
    in.Fail();
    return false;
  }
  // The blob's content is dropped: reading it checks the name and size and moves the position on
  // to the next record.
  std::string blob;
  for (uint32_t i = 0; i < count; ++i) {
    in.Skip(kRouteRecordSize);
    if (!ReadBlob(in, kBlobName, blob)) return false;
  }
  if (!in.ok()) return false;
  out.assign(file.substr(start, in.Position() - start));
  return true;
}

// The scenario inputs: the global record, then the entries, handed on as
// their owner reads them.
bool ReadScenarioInputs(std::string_view file, qz::ByteReader& in, std::string& out) {
  if (!ExpectTag(in, kScenarioInputsTag)) return false;
  const size_t start = in.Position();
  in.Skip(kScenarioGlobalSize);
  if (!ExpectTag(in, kTag<u8"Блок неисправностей">)) return false;
  const uint32_t count = in.U32();
  // A lower bound for one entry: its tag, its fixed part, and for each of the two blobs a zero and
  // a 4-byte count, their names left out.
  constexpr size_t kLeast = (std::string_view(kTag<u8"Вводная">).size() + 1) + kScenarioEntrySize + 2 * (1 + 4);
  if (!in.ok() || !in.HasElements(count, kLeast)) {
    in.Fail();
    return false;
  }
  std::string blob;
  for (uint32_t i = 0; i < count; ++i) {
    if (!ExpectTag(in, kTag<u8"Вводная">)) return false;
    in.Skip(kScenarioEntrySize);
    if (!ReadBlob(in, "Orders", blob) || !ReadBlob(in, "Comment", blob)) return false;
  }
  if (!in.ok()) return false;
  out.assign(file.substr(start, in.Position() - start));
  return true;
}

}  // namespace

// Reads the header and blocks 1 to 16, leaving the rest to the caller, who finds its start in end.
// On failure end is not set, and b may hold the blocks read so far.
bool ReadGameStateFront(std::string_view file, Header& header, GameStateBlocks& b, size_t* end,
                        std::vector<BlockPlace>* places) {
  b = {};
  if (places) places->clear();
  qz::ByteReader in(file);
  Begin(places, in, 0, "заголовок");
  if (!ReadHeader(in, header)) return false;
  const auto blob = [&](int block, std::string_view name, std::string& out) {
    Begin(places, in, block, name);
    return ReadBlob(in, name, out);
  };
  const auto list = [&](int block, std::string_view name, std::string& out) {
    Begin(places, in, block, name);
    return ReadRouteList(file, in, name, out);
  };
  // The && chain stops at the first block that fails, so no later block is read from a wrong
  // position or added to places.
  const bool ok = blob(1, kEventsBlock, b.events) && blob(2, kApproachOccupancyBlock, b.approachOccupancy) &&
                  blob(3, kApproachOrderBlock, b.approachOrder) && ReadModelMemoryPart(in, header, b.memory, places) &&
                  blob(7, kTag<u8"Вектор засечек для предупржедений">, b.warningMarks) &&
                  blob(8, kTag<u8"Вектор описания всех линеек на перегонах">, b.rulers) &&
                  blob(9, kTag<u8"Вектор ячеек автоблокировки">, b.blockCells) &&
                  blob(10, kTag<u8"Вектор объектов в двух маршрутах">, b.doubleClaims) &&
                  list(11, kTag<u8"Вектор маршрутов АД">, b.autoActionRoutes) &&
                  blob(12, kTag<u8"Вектор стрелок, участвующих в АД">, b.autoActionSwitches) &&
                  blob(13, kTag<u8"вектор маршрутов отправления">, b.departures) &&
                  (Begin(places, in, 14, kScenarioInputsTag), ReadScenarioInputs(file, in, b.scenarioInputs)) &&
                  list(15, kTag<u8"Блок текущих задаваемых маршрутов">, b.routeRequests) &&
                  blob(16, kTag<u8"Испорченные объекты">, b.damagedObjects);
  if (ok && end) *end = in.Position();
  return ok;
}

std::array<uint8_t, kHemRecordSize> HemRecordBytes(const std::array<uint32_t, kHemRecordSize / 4>& words) {
  qz::ByteWriter out;
  for (uint32_t word : words) out.U32(word);
  std::array<uint8_t, kHemRecordSize> bytes{};
  std::memcpy(bytes.data(), out.Out().data(), bytes.size());
  return bytes;
}

std::array<uint32_t, kHemRecordSize / 4> HemRecordWords(const std::array<uint8_t, kHemRecordSize>& bytes) {
  qz::ByteReader in(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  std::array<uint32_t, kHemRecordSize / 4> words{};
  for (uint32_t& word : words) word = in.U32();
  return words;
}

bool ReadModelMemoryRestore(std::string_view file, Header& header, ModelMemoryPart& part) {
  qz::ByteReader in(file);
  if (!ReadHeader(in, header)) return false;
  std::string skipped;
  // These blocks have no fixed size, so they must be read in file order to reach the memory behind
  // them.
  for (const char* name : {kEventsBlock, kApproachOccupancyBlock, kApproachOrderBlock})
    if (!ReadBlob(in, name, skipped)) return false;
  return ReadModelMemoryPart(in, header, part);
}

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  const char* at = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // A write may take only part: if 4 of 10 bytes go out, the next round starts at byte 4 with 6
    // left. An interrupted call is repeated.
    const ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// Writes the bytes to a temporary, then renames it over the target, so a reader of path sees the
// old file or the new one whole. beforeRename gets the finished temporary's name and may return
// false to give up; the target is then untouched.
bool WriteFileReplacing(const std::string& path, std::string_view bytes,
                        const std::function<bool(const std::string& temporary)>& beforeRename) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  // The temporary lies in the target's own folder because rename does not work across file
  // systems. For "game.sav" the pattern is ".game.sav.XXXXXX", and mkstemp fills in the X's.
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  // The data is flushed before the rename, or a crash could leave the new name on a file without
  // its content.
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  // close stands first so that it runs even when the writing failed; its own error also counts.
  ok = ::close(fd) == 0 && ok;
  if (ok && beforeRename) ok = beforeRename(temporary);
  if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself is made durable with the folder.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, size_t limit) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  // tellg gives -1 on failure, so the sign is tested before the cast to unsigned. A file over the
  // limit is refused before memory is taken for it.
  if (size < 0 || static_cast<uint64_t>(size) > limit) return false;
  file.seekg(0);
  bytes.assign(static_cast<size_t>(size), '\0');
  if (size > 0) file.read(bytes.data(), size);
  return static_cast<bool>(file) || size == 0;
}

}  // namespace gamestate

// The station loading's model-memory restore: the saved game named under
// [вводные] "СохрДанные" gives the live states of the model memory. Any
// failure is ignored: the loading then starts from the composition.
bool RestoreSavedData(std::vector<uint8_t>& liveStates) {
  char path[260] = {};
  ProfileReadPath("вводные", "СохрДанные", "", path, sizeof path, false);
  if (path[0] == '\0') return false;
  std::string file;
  if (!gamestate::ReadWholeFile(plat::ToUtf8(path), file)) return false;
  gamestate::Header header;
  gamestate::ModelMemoryPart part;
  if (!gamestate::ReadModelMemoryRestore(file, header, part)) {
    LogError("%s", gamestate::kLoadError);
    return false;
  }
  // Reached only after a full read, so on each failure above the caller's states remain as they
  // were.
  liveStates = std::move(part.memory);
  return true;
}
