/*
 * Builds the first part of a saved game in memory with the same writers a save uses, then checks
 * what the readers make of it: whole, damaged byte by byte and cut at every length. MakeSavedPart
 * supplies both the bytes and the values they came from, so a test can compare what was read with
 * what was written. Later tests cover control modes, the version question and replacing a file
 * through a temporary one. The last test passes the same bytes through a settings file and
 * RestoreSavedData.
 */
#include "Net/GameState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "Net/SavedData.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

namespace {

using namespace gamestate;

// A file's first part as a save writes it: a memory of `memorySize` bytes
// with a pattern, an index vector and board data.
struct SavedPart {
  Header header;
  ModelMemoryPart part;
  // `header` and `part` serialised, with the three blobs written between them.
  std::string bytes;
};

// The order of the writes is the file format: header, the three blobs, then the model memory part.
// header.memorySize matches the bytes in part.memory, so a file built here needs no filling with
// zeros when it is read.
SavedPart MakeSavedPart(uint32_t memorySize = 300, size_t indexCount = 3) {
  SavedPart s;
  s.header.gameTime = 300;
  s.header.speed = 4;
  for (size_t i = 0; i < s.header.hemRecord.size(); ++i) s.header.hemRecord[i] = static_cast<uint8_t>(0xA0 + i);
  s.header.memorySize = memorySize;
  // The pattern runs 1, 8, 15 and so on modulo 256. As 7 is odd, no value repeats within 256
  // bytes, so memory read back one byte off would not compare equal.
  for (uint32_t i = 0; i < memorySize; ++i) s.part.memory.push_back(static_cast<uint8_t>(i * 7 + 1));
  for (size_t i = 0; i < indexCount; ++i) s.part.index.push_back(static_cast<uint32_t>(1000 + i));
  // The explicit length keeps the zero bytes, at which a plain C string would end. The literal is
  // split because "\x00" followed by "2001" would be read as one long hex escape.
  s.part.boards = std::string("\x02\x00\x00\x00" "2001", 8);
  qz::ByteWriter out;
  WriteHeader(out, s.header);
  WriteBlob(out, kEventsBlock, std::string(40, '\x11'));
  WriteBlob(out, kApproachOccupancyBlock, "");
  WriteBlob(out, kApproachOrderBlock, std::string(8, '\x22'));
  WriteModelMemoryPart(out, s.part);
  s.bytes = out.Take();
  return s;
}

// The fields add up to 102 bytes: version 50, time 4, speed 4, the 40-byte record, memory size 4.
// They start at 0, 50, 54, 58 and 98.
TEST(GameStateFile, TheHeaderIs102BytesInItsFixedLayout) {
  const SavedPart s = MakeSavedPart();
  ASSERT_GE(s.bytes.size(), kHeaderSize);
  const std::string version(s.bytes.data(), 50);
  EXPECT_EQ(version, std::string("5.2 build 1214") + std::string(36, '\0'));
  int32_t time = 0, speed = 0;
  uint32_t size = 0;
  // The offsets 50, 54 and 98 are not multiples of 4, so the integers are copied out and not read
  // through a cast pointer.
  std::memcpy(&time, s.bytes.data() + 50, 4);
  std::memcpy(&speed, s.bytes.data() + 54, 4);
  std::memcpy(&size, s.bytes.data() + 98, 4);
  EXPECT_EQ(time, 300);
  EXPECT_EQ(speed, 4);
  EXPECT_EQ(size, 300u);
  EXPECT_EQ(0, std::memcmp(s.bytes.data() + 58, s.header.hemRecord.data(), 40));
  // The first block's tag follows at once.
  EXPECT_EQ(s.bytes.substr(kHeaderSize, std::strlen(kEventsBlock) + 1), std::string(kEventsBlock) + '\0');
}

TEST(GameStateFile, TheModelMemoryPartComesBackByteForByte) {
  // The count 0 shows that an empty index vector also makes a readable block.
  for (size_t indexCount : {size_t{0}, size_t{3}}) {
    SCOPED_TRACE(indexCount);
    const SavedPart s = MakeSavedPart(300, indexCount);
    Header header;
    ModelMemoryPart part;
    ASSERT_TRUE(ReadModelMemoryRestore(s.bytes, header, part));
    EXPECT_EQ(header.version, kVersion);
    EXPECT_EQ(header.gameTime, 300);
    EXPECT_EQ(header.hemRecord, s.header.hemRecord);
    EXPECT_EQ(part.memory, s.part.memory);
    EXPECT_EQ(part.index, s.part.index);
    EXPECT_EQ(part.boards, s.part.boards);
  }
}

TEST(GameStateFile, ASavedMemoryShorterThanTheHeadersSizeIsFilledWithZeros) {
  Header header;
  // Ten bytes are announced and three are written, so the reader has to add seven zeros.
  header.memorySize = 10;
  qz::ByteWriter out;
  ModelMemoryPart saved;
  saved.memory = {1, 2, 3};
  WriteModelMemoryPart(out, saved);
  const std::string bytes = out.Take();
  qz::ByteReader in(bytes);
  ModelMemoryPart part;
  ASSERT_TRUE(ReadModelMemoryPart(in, header, part));
  EXPECT_EQ(part.memory, (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
}

// A value patched at a byte offset of a good file.
std::string Patched(std::string bytes, size_t at, uint32_t value) {
  // `bytes` is the function's own copy, so the caller's good file stays as it was. The length does
  // not change either; `at` + 4 must lie within the file, since memcpy checks nothing.
  std::memcpy(bytes.data() + at, &value, 4);
  return bytes;
}

TEST(GameStateFile, DamagedFilesAreRefusedWithoutACrash) {
  const SavedPart s = MakeSavedPart();
  const size_t memoryTag = s.bytes.find(kMemoryBlock);
  const size_t indexTag = s.bytes.find(kIndexBlock);
  // Without these checks a tag not found would give npos, and npos plus the tag's length plus 1
  // wraps to a small offset inside the header.
  ASSERT_NE(memoryTag, std::string::npos);
  ASSERT_NE(indexTag, std::string::npos);
  // A block is its tag, a zero byte, then the 4-byte count.
  const size_t memoryCount = memoryTag + std::strlen(kMemoryBlock) + 1;
  const size_t indexCount = indexTag + std::strlen(kIndexBlock) + 1;
  const size_t eventsCount = kHeaderSize + std::strlen(kEventsBlock) + 1;
  std::string otherTag = s.bytes;
  otherTag[kHeaderSize + 2] ^= 0x01;
  // Each case breaks one thing. The true counts are 300 for the memory, 12 for the index (3
  // entries of 4 bytes) and 40 for the events, so 301, 11 and 41 each miss by one. With 41 the
  // next tag would be looked for one byte late.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"memory size above 65 535 in the header", Patched(s.bytes, 98, 65536)},
      {"block 4 larger than the model memory", Patched(s.bytes, memoryCount, 301)},
      {"block 5 with k = 65 536", Patched(s.bytes, indexCount, 65536 * 4)},
      {"block 5 not a multiple of 4", Patched(s.bytes, indexCount, 11)},
      {"a blob count beyond the file", Patched(s.bytes, eventsCount, 0xFFFFFFF0u)},
      {"a flipped count", Patched(s.bytes, eventsCount, 41)},
      {"a tag that differs", otherTag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Header header;
    ModelMemoryPart part;
    EXPECT_FALSE(ReadModelMemoryRestore(c.bytes, header, part));
  }
  // The file cut at every length: only the whole file is read.
  for (size_t n = 0; n < s.bytes.size(); ++n) {
    Header header;
    ModelMemoryPart part;
    // ASSERT stops at the first length wrongly accepted, and `n` names it.
    ASSERT_FALSE(ReadModelMemoryRestore(std::string_view(s.bytes).substr(0, n), header, part)) << n;
  }
}

TEST(GameStateFile, ControlModesAreRefusedBeyondTheStations) {
  const std::string block = ControlModesBlock({1, 3, 2});
  std::vector<int32_t> modes;
  EXPECT_TRUE(ReadControlModes(block, 3, modes));
  EXPECT_EQ(modes, (std::vector<int32_t>{1, 3, 2}));
  // The block holds three modes, one more than the two stations given.
  EXPECT_FALSE(ReadControlModes(block, 2, modes));
  EXPECT_FALSE(ReadControlModes(block.substr(0, 5), 3, modes));
}

TEST(GameStateFile, AnotherVersionAsksItsQuestionAndAnEmptyOneDoesNot) {
  Header header;
  // A header built by default already carries the current version.
  EXPECT_FALSE(IsOtherVersion(header));
  header.version.clear();
  EXPECT_FALSE(IsOtherVersion(header));
  header.version = "5.1 build 1100";
  EXPECT_TRUE(IsOtherVersion(header));
  EXPECT_EQ(VersionQuestion(header.version),
            "Сохранение игры проводилось другой версией тренажера \"5.1 build 1100\"\r\n"
            " Текущая версия тренажера \"5.2 build 1214\"\r\n Продолжить восстановление?");
}

TEST(GameStateFile, AReplacingWriteStoppedBeforeTheRenameLeavesTheOldFileAndNothingBeside) {
  testsupport::TempFolder folder("gamesav");
  const std::string path = folder.Write("game.sav", "old game");
  std::string seen;
  EXPECT_FALSE(WriteFileReplacing(path, "new game", [&](const std::string& temporary) {
    // The temporary file can be read only inside this callback, which runs between the write and
    // the rename.
    seen = testsupport::ReadFile(temporary);
    EXPECT_EQ(std::filesystem::path(temporary).parent_path(), folder.path()) << "written beside its target";
    return false;  // the save dies here
  }));
  EXPECT_EQ(seen, "new game") << "the temporary file was written whole before the rename";
  EXPECT_EQ(folder.Read("game.sav"), "old game");
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++files;
  EXPECT_EQ(files, 1u) << "no stray file beside game.sav";

  ASSERT_TRUE(WriteFileReplacing(path, "new game"));
  EXPECT_EQ(folder.Read("game.sav"), "new game");
  EXPECT_FALSE(WriteFileReplacing((folder / "no-such-folder/game.sav").string(), "x"));
}

// The station loading's road: the saved game named in the settings gives
// the live states; a damaged or missing file gives none.
TEST(GameStateFile, TheStationLoadingTakesTheSavedMemoryNamedInTheSettings) {
  testsupport::TempFolder folder("savedata");
  const SavedPart s = MakeSavedPart();
  const std::string good = folder.Write("savedata.sd", s.bytes);
  const std::string bad = folder.Write("bad.sd", s.bytes.substr(0, s.bytes.size() - 1));
  auto useSettings = [&](const std::string& saved) {
    const std::string ini = folder.Write("main.ini", "[вводные]\r\nСохрДанные=" + saved + "\r\n");
    // A failed ASSERT here leaves only the lambda; the test itself goes on.
    ASSERT_TRUE(ProfileSetFile(ini.c_str()));
  };
  std::vector<uint8_t> live;
  useSettings(good);
  ASSERT_TRUE(RestoreSavedData(live));
  EXPECT_EQ(live, s.part.memory);
  for (const std::string& none : {bad, (folder / "missing.sd").string(), std::string()}) {
    SCOPED_TRACE(none);
    useSettings(none);
    // The 9 is a marker: a refused restore must leave the caller's vector alone, neither emptied
    // nor partly filled.
    std::vector<uint8_t> untouched{9};
    EXPECT_FALSE(RestoreSavedData(untouched));
    EXPECT_EQ(untouched, std::vector<uint8_t>{9});
  }
}

}  // namespace
