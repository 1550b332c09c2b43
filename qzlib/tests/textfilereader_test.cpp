#include "qzlib/TextFileReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "qzlib/error.h"
#include "test_support.h"

namespace {

class TextFileReaderTest : public ErrorFolderTest {
 protected:
  void SetUp() override {
    ErrorFolderTest::SetUp();
    SetErrorFolder(folder_.string());
  }
  std::string Write(const char* name, const std::string& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
    return (folder_ / name).string();
  }
  TextFileReader reader;
  char line[256] = {};
};

HeapBlock Block(const std::string& text) {
  if (text.empty()) return nullptr;
  HeapBlock block = HeapAllocBlock(static_cast<uint32_t>(text.size()));
  std::memcpy(HeapBlockData(block), text.data(), text.size());
  return block;
}

int32_t GameSeconds(int year, int month, int day, int hour, int minute, int second) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return static_cast<int32_t>(timegm(&t));
}

}  // namespace

TEST_F(TextFileReaderTest, BlankLinesGiveNothingButAreCounted) {
  reader.Open(Write("blank.txt", "   \n\t\n\n  \r\n").c_str(), "r", "пустой");
  EXPECT_EQ(reader.ReadLine(line, sizeof line, true), nullptr);
  EXPECT_EQ(reader.LineCount(), 4);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.Progress(), 100);
}

TEST_F(TextFileReaderTest, StripsLeadingBlanksAndSkipsCommentsOnRequest) {
  const std::string path = Write("desc.txt", ";comment\r\n\\\\also a comment\n  \\one backslash\r\n\n\t data line\r\nlast");
  reader.Open(path.c_str(), "r", nullptr);
  ASSERT_NE(reader.ReadLine(line, sizeof line, true), nullptr);
  EXPECT_STREQ(line, "\\one backslash\n") << "a Windows line end reads as in text mode";
  EXPECT_EQ(reader.LineCount(), 3);
  ASSERT_NE(reader.ReadLine(line, sizeof line, true), nullptr);
  EXPECT_STREQ(line, "data line\n");
  EXPECT_EQ(reader.LineCount(), 5);
  ASSERT_NE(reader.ReadLine(line, sizeof line, true), nullptr);
  EXPECT_STREQ(line, "last");
  EXPECT_EQ(reader.ReadLine(line, sizeof line, true), nullptr);
  EXPECT_EQ(reader.LineCount(), 6);

  reader.Open(path.c_str(), "rb", "");
  ASSERT_NE(reader.ReadLine(line, sizeof line, false), nullptr);
  EXPECT_STREQ(line, ";comment\r\n") << "comments kept; binary mode keeps the line end";
  ASSERT_NE(reader.ReadRawLine(line, sizeof line), nullptr);
  EXPECT_STREQ(line, "\\\\also a comment\n");
  ASSERT_NE(reader.ReadRawLine(line, sizeof line), nullptr);
  EXPECT_STREQ(line, "  \\one backslash\r\n") << "raw: no stripping";
}

TEST_F(TextFileReaderTest, UnreadLineGivesTheSameLineAgain) {
  reader.Open(Write("unread.txt", "first\n\n  second\nthird\n").c_str(), "r", "x");
  EXPECT_EQ(reader.UnreadLine(), -1) << "nothing read yet";
  ASSERT_NE(reader.ReadLine(line, sizeof line, false), nullptr);
  ASSERT_NE(reader.ReadLine(line, sizeof line, false), nullptr);
  EXPECT_STREQ(line, "second\n");
  const int32_t count = reader.LineCount();
  EXPECT_EQ(count, 3);
  EXPECT_EQ(reader.UnreadLine(), 0);
  EXPECT_EQ(reader.LineCount(), count - 1);
  EXPECT_EQ(reader.UnreadLine(), -1) << "one step back only";
  ASSERT_NE(reader.ReadLine(line, sizeof line, false), nullptr);
  EXPECT_STREQ(line, "second\n");
  EXPECT_EQ(reader.LineCount(), count);
  EXPECT_EQ(reader.Progress(), 100 * 16 / 22);  // 16 of 22 bytes
}

TEST_F(TextFileReaderTest, WithoutAFileAndTheReport) {
  EXPECT_EQ(reader.ReadLine(line, sizeof line, true), nullptr);
  EXPECT_EQ(reader.ReadRawLine(line, sizeof line), nullptr);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.Tell(), -1);
  EXPECT_EQ(reader.Seek(0, SEEK_SET), -1);
  EXPECT_EQ(reader.Progress(), 100);
  EXPECT_EQ(reader.Close(), -1);
  EXPECT_EQ(reader.UnreadLine(), -1);

  const std::string path = Write("hump.txt", "a\nb\n");
  reader.Open(path.c_str(), "r", "Горка");
  reader.ReadLine(line, sizeof line, true);
  EXPECT_EQ(reader.Report(), "Ошибка Горка: " + path + "\n\rПросмотрено строк: 1\r\n");
  EXPECT_EQ(reader.Close(), 0);
  EXPECT_EQ(reader.Report(), "Ошибка \n\rПросмотрено строк: 0\r\n");
  EXPECT_FALSE(reader.IsOpen());
}

TEST_F(TextFileReaderTest, AFileThatCannotBeOpenedIsFatal) {
  const std::string path = (folder_ / "missing.txt").string();
  EXPECT_EXIT(reader.Open(path.c_str(), "r", "Горка"), ::testing::ExitedWithCode(1), "missing.txt");
  EXPECT_NE(Read("system.err").find("не открыть файл " + path + " Горка"), std::string::npos);
}

TEST_F(TextFileReaderTest, DiskRecordOfACompleteMessage) {
  HeapBlock message =
      Block("[DISK]\r\nidentMeter= ABCDEFGHIJ\r\nidentStation=12345_6_7\r\ntime=01_03_2024_12_30_45\r\nother=1\r\n");
  DiskMessageRecord record;
  ASSERT_TRUE(ParseDiskRecord(message, record, "qrDISK0001.dat"));
  EXPECT_STREQ(record.fileName, "qrDISK0001.d") << "12 characters";
  EXPECT_STREQ(record.meterId, "ABCDEFGH");
  EXPECT_EQ(record.stationCode, 12'345'600);
  EXPECT_EQ(record.direction, 1);
  EXPECT_EQ(record.time, GameSeconds(2024, 3, 1, 12, 30, 45));
  EXPECT_EQ(record.value16, 0);
  HeapFreeBlock(message);
}

TEST_F(TextFileReaderTest, DiskMessagesThatAreRefused) {
  struct Case {
    const char* text;
    bool accepted;
    int32_t direction;
  } cases[] = {
      {"identMeter=M1\nidentStation=12345_6_8\ntime=01_03_2024_00_00_00", true, 0},
      {"identMeter=M1\nidentStation=12345_6_7\n", false, 0},  // no time
      {"identMeter=M1\ntime=01_03_2024_00_00_00\n", false, 0},
      {"identStation=1_0_1\ntime=01_03_2024_00_00_00\n", false, 0},
      {"identMeter=M1\nidentStation=12345\ntime=01_03_2024_00_00_00", false, 0},
      {"identMeter=M1\nidentStation=12345_x_7\ntime=01_03_2024_00_00_00", false, 0},
      {"identMeter=M1\nidentStation=99999999999_1_1\ntime=01_03_2024_00_00_00", false, 0},
      {"identMeter=M1\nidentStation=12345_6_7\ntime=01_03_2024_12_30", false, 0},  // four separators
      {"identMeter=M1\nidentStation=12345_6_7\ntime=31_02_2024_12_30_00", false, 0},
      {"identMeter=M1\nidentStation=12345_6_7\ntime=__2024_12_30_00", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HeapBlock message = Block(c.text);
    DiskMessageRecord record;
    EXPECT_EQ(ParseDiskRecord(message, record, "qrDISK.dat"), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(record.direction, c.direction);
    }
    HeapFreeBlock(message);
  }
  DiskMessageRecord record;
  HeapBlock empty = HeapAllocBlock(1);
  *static_cast<char*>(HeapBlockData(empty)) = '\0';
  EXPECT_FALSE(ParseDiskRecord(empty, record, "qrDISK9.dat")) << "an empty file is discarded, not fatal";
  HeapFreeBlock(empty);
  EXPECT_NE(Read("serious.err").find("qrDISK9.dat"), std::string::npos);
}

namespace {
std::string g_nextMessage;
int g_identified = 0;
DiskMessageRecord g_lastRecord;

HeapBlock TakeMessage(std::string& name) {
  if (g_nextMessage.empty()) return nullptr;
  name = "qrDISK42.dat";
  HeapBlock block = Block(g_nextMessage);
  g_nextMessage.clear();
  return block;
}
bool FindSpan(int32_t coordinate, int32_t direction, int32_t& stationA, int32_t& stationB) {
  if (coordinate != 12'345'600) return false;
  stationA = 12340;
  stationB = 12350 + direction;
  return true;
}
void Identify(const DiskMessageRecord& record) {
  ++g_identified;
  g_lastRecord = record;
}
}  // namespace

TEST_F(TextFileReaderTest, DiskPollHandsOnOnlyCompleteRecordsWithASpan) {
  DiskExchangeHooks hooks;
  hooks.takeDiskMessage = TakeMessage;
  hooks.findSpanRecord = FindSpan;
  hooks.identifyFromDiskRecord = Identify;
  SetDiskExchangeHooks(hooks);
  g_identified = 0;

  DISK_Opros();  // no message waiting
  g_nextMessage = "identMeter=M1\nidentStation=12345_6_7\ntime=01_03_2024_00_00_00";
  DISK_Opros();
  ASSERT_EQ(g_identified, 1);
  EXPECT_EQ(g_lastRecord.stationA, 12340);
  EXPECT_EQ(g_lastRecord.stationB, 12351);
  EXPECT_STREQ(g_lastRecord.fileName, "qrDISK42.dat");

  g_nextMessage = "identMeter=M1\nidentStation=54321_6_7\ntime=01_03_2024_00_00_00";
  DISK_Opros();
  g_nextMessage = "identMeter=M1\nidentStation=12345_6_7\n";
  DISK_Opros();
  EXPECT_EQ(g_identified, 1) << "no span record, then no time";
  SetDiskExchangeHooks(DiskExchangeHooks{});
}
