// The model memory's snapshots at the game moments of [отладка]
// "СнимкиПамятиМодели": written once each, when the game second reaches the
// moment, framed as the saved game's memory block.
#include "shell/MemorySnapshots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qzlib/profile.h"
#include "testsupport/support.h"

namespace {

TEST(MemorySnapshots, MomentsAreTimesOfTheDay) {
  struct Case {
    const char* text;
    std::vector<int32_t> moments;
  };
  // Moments are seconds since midnight: 08:00:40 is 8 * 3600 + 40 = 28840. An entry that is no
  // full, valid time is dropped without spoiling the rest, so the fourth row keeps only 23:59:59,
  // which is 86399.
  const Case cases[] = {
      {"08:00:40", {28840}},
      {"08:00:40, 08:01:40", {28840, 28900}},
      {"", {}},
      {"8:00, 25:00:00, x, 23:59:59", {86399}},
      {"00:00:00,12:30:15junk", {0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSnapshotMoments(c.text), c.moments) << c.text;
}

TEST(MemorySnapshots, EachMomentIsWrittenOnceWhenItsSecondComes) {
  testsupport::TempFolder dir;
  const std::string folder = (dir.path() / "bbx").string();
  std::filesystem::create_directories(folder);
  const std::string ini = dir.Write("ambrin.ini", "[пути]\r\nЧерныйЯщик=" + folder +
                                                      "\r\n[отладка]\r\nСнимкиПамятиМодели=08:00:40,08:01:40\r\n");
  ASSERT_TRUE(ProfileSetFile(ini.c_str()));
  // The moments already handled are remembered between calls, so each test clears that memory once
  // its own settings are in place, and again at its end.
  ResetMemorySnapshots();
  // A multiple of 86400, so the number added to it below is directly the time of day.
  const int32_t day = 1725235200;  // 02.09.2024 00:00:00
  std::vector<uint8_t> memory = {0, 1, 2, 3, 4};
  // The first call, at 08:00:00, comes before both moments. This matters, because moments already
  // past at the first call are skipped, as the next test shows.
  TakeDueMemorySnapshots(day + 28800, memory.data(), memory.size());
  TakeDueMemorySnapshots(day + 28839, memory.data(), memory.size());
  EXPECT_FALSE(dir.Exists("bbx/memory-080040.bin")) << "not before its second";
  TakeDueMemorySnapshots(day + 28840, memory.data(), memory.size());
  const std::string first = dir.Read("bbx/memory-080040.bin");
  // Changes the content so that a second write of the first file could not go unnoticed.
  memory[2] = 9;
  TakeDueMemorySnapshots(day + 28841, memory.data(), memory.size());
  EXPECT_EQ(dir.Read("bbx/memory-080040.bin"), first) << "written once";
  // A clock that skipped the second takes it at the first cycle after.
  TakeDueMemorySnapshots(day + 28905, memory.data(), memory.size());
  // The name carries the moment asked for, 08:01:40, and not the 08:01:45 at which the file was
  // written.
  const std::string second = dir.Read("bbx/memory-080140.bin");
  // The saved game's memory block: tag, zero, 32-bit size, the bytes.
  const std::string tag = "Желаемые состояния объектов";
  ASSERT_EQ(first.size(), tag.size() + 1 + 4 + 5);
  EXPECT_EQ(first.substr(0, tag.size() + 1), tag + std::string(1, '\0'));
  uint32_t size = 0;
  std::memcpy(&size, first.data() + tag.size() + 1, 4);
  EXPECT_EQ(size, 5u);
  // The length is given because the data starts with a zero byte, which would otherwise end the
  // literal at once. Offset tag + 5 skips the zero and the four size bytes.
  EXPECT_EQ(first.substr(tag.size() + 5), std::string("\0\1\2\3\4", 5));
  EXPECT_EQ(second.substr(tag.size() + 5), std::string("\0\1\x09\3\4", 5));
  ResetMemorySnapshots();
}

TEST(MemorySnapshots, AMomentPastAtTheStartIsNotTakenLate) {
  testsupport::TempFolder dir;
  const std::string ini = dir.Write("ambrin.ini", "[пути]\r\nЧерныйЯщик=" + dir.path().string() +
                                                      "\r\n[отладка]\r\nСнимкиПамятиМодели=08:00:40\r\n");
  ASSERT_TRUE(ProfileSetFile(ini.c_str()));
  ResetMemorySnapshots();
  const uint8_t memory[2] = {0, 7};
  // 30000 is 08:20:00, well after the moment at 28840, and this is the first call since the reset.
  TakeDueMemorySnapshots(1725235200 + 30000, memory, sizeof memory);
  EXPECT_FALSE(dir.Exists("memory-080040.bin"));
  ResetMemorySnapshots();
}

}  // namespace
