/*
 * Checks the CRC functions against known values, first on memory and then on files in a temporary
 * folder. The file tests tie the two together: FileCrc32 must give the same CRC as Crc32 for the
 * same bytes, and CheckFileCrc must end the process when it differs. Those stops run in
 * EXPECT_EXIT children, and the parent then reads the system.err they leave behind.
 */
#include "qzlib/crc.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "qzlib/error.h"
#include "test_support.h"

namespace {
const char kCheck[] = "123456789";
}

TEST(Crc, StandardCheckValues) {
  EXPECT_EQ(Crc32(kCheck, 9), 0xCBF43926u);
  EXPECT_EQ(Crc32(kCheck, 0), 0u);
  EXPECT_EQ(Crc16Ccitt(kCheck, 9), 0x29B1);
  EXPECT_EQ(Crc16Reflected(kCheck, 9, 0), 0x2189);
  // The function returns its register uninverted, so the caller does the final inversion. ~ works
  // on int: ~0x6F91 is 0xFFFF906E, and the cast cuts it back to 0x906E.
  EXPECT_EQ(static_cast<uint16_t>(~Crc16Reflected(kCheck, 9, 0xFFFF)), 0x906E);
}

TEST(Crc, BitReverse) {
  struct { uint8_t in, out; } cases[] = {{0x01, 0x80}, {0xA0, 0x05}, {0xFF, 0xFF}, {0x00, 0x00}, {0x12, 0x48}};
  for (auto c : cases) EXPECT_EQ(BitReverse8(c.in), c.out) << int(c.in);
}

TEST(Crc, OutdatedEditionMarkerIsTheCrcOfThatEdition) {
  const char edition[] = "db_mns edition 0";
  // The terminating zero is left out of the CRC, as a file with this text has none.
  EXPECT_EQ(Crc32(edition, sizeof edition - 1), kOutdatedEditionCrc);
}

class FileCrcTest : public ErrorFolderTest {
 protected:
  std::string Write(const char* name, const std::string& bytes) { return temp_.Write(name, bytes); }
};

TEST_F(FileCrcTest, WholeFile) {
  uint32_t crc = 0;
  EXPECT_TRUE(FileCrc32(Write("digits", kCheck), &crc));
  EXPECT_EQ(crc, 0xCBF43926u);
  EXPECT_FALSE(FileCrc32(Write("empty", ""), &crc));
  EXPECT_FALSE(FileCrc32((folder_ / "missing").string(), &crc));
}

TEST_F(FileCrcTest, CheckPassesOnTheExpectedCrc) {
  SetErrorFolder(folder_.string());
  const std::string digits = Write("digits", kCheck);
  // A failed check stops the process; a passed one lets it go on to its own end.
  EXPECT_EXIT(
      {
        CheckFileCrc(digits, 0xCBF43926u);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "system.err")) << Read("system.err");
}

TEST_F(FileCrcTest, CheckStopsOnDamagedMissingOrEmptyFiles) {
  SetErrorFolder(folder_.string());
  const std::string damaged = Write("damaged", "12345678X");
  const std::string empty = Write("empty", "");
  const std::string missing = (folder_ / "missing").string();
  for (const std::string& path : {damaged, empty, missing}) {
    EXPECT_EXIT(CheckFileCrc(path, 0xCBF43926u), ::testing::ExitedWithCode(1), "");
    // The path is part of the text sought, so a record about an earlier file in the loop cannot
    // satisfy the check.
    EXPECT_NE(Read("system.err").find("Испорчен файл " + path), std::string::npos) << path;
  }
}

TEST_F(FileCrcTest, CheckAsksForAnUpdateOfTheOutdatedEdition) {
  SetErrorFolder(folder_.string());
  const std::string old = Write("old", "db_mns edition 0");
  EXPECT_EXIT(CheckFileCrc(old, 0xCBF43926u), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(Read("system.err").find("Требуется обновление файла " + old), std::string::npos);
}
