// The telecontrol protocol file "tu.pro": the ring of records behind its
// header, and the reader's order.
#include <gtest/gtest.h>

#include <cstring>

#include "Tu/TuProtocol.h"
#include "qzlib/ByteImage.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "tu_fixture.h"
#include "wl/lang.h"
#include "qzlib/Packed.h"

namespace {

// Writes protocol files in temporary folders and checks their bytes, their header and the order in
// which they are read. A file is a 4-byte header and then 15-byte records; the header is the
// offset for the next record, and 0 means the ring starts over at 4. TuProtocolWrite moves the
// header on, TuProtocolRecords works back from it to the newest record, and LoadTuProtocol gives
// the lines of one station and time span.
const uint8_t kCode[8] = {1, 2, 10, 0, 0, 0, 0, 0};

int32_t Header(const std::string& bytes) { return qz::ByteReader(bytes).I32(); }

// The header need not fit the number of records, which lets tests build wrapped or damaged files.
// Each record's time is its slot index, so a list of times shows the order.
std::string FileWithHeader(int32_t header, size_t records) {
  qz::ByteWriter w;
  w.I32(header);
  for (size_t i = 0; i < records; ++i) {
    TuProtocolRecord r{};
    r.time = int32_t(i);
    r.station = 1;
    w.Record(r);
  }
  return w.Take();
}

TEST(TuProtocol, AFreshFileGetsItsFirstRecordAtFour) {
  testsupport::TempFolder folder("tu-pro");
  const std::string path = (folder / "tu.pro").string();
  ASSERT_EQ(TuProtocolWrite(path, 1000, 3, 10, kCode), 1);
  const std::string bytes = folder.Read("tu.pro");
  ASSERT_EQ(bytes.size(), 19u);
  EXPECT_EQ(Header(bytes), 19);
  const TuProtocolRecord r = qz::ByteReader(bytes.substr(4)).Record<TuProtocolRecord>();
  EXPECT_EQ(r.time, 1000);
  EXPECT_EQ(r.station, 3);
  EXPECT_EQ(r.kind, 10);
  EXPECT_EQ(std::memcmp(r.code, kCode, 8), 0);
  // Station 0 is refused with the result 0.
  EXPECT_EQ(TuProtocolWrite(path, 1000, 0, 10, kCode), 0);
}

TEST(TuProtocol, TheRingHoldsSixtyThousandRecords) {
  testsupport::TempFolder folder("tu-pro");
  const std::string path = (folder / "tu.pro").string();
  // Offset of the last of 60000 slots, 899989. The record written there ends at 900004 and sets
  // the header to 0; the next one goes to 4 and the file no longer grows.
  const int32_t last = 4 + 15 * 59999;
  folder.Write("tu.pro", FileWithHeader(last, 0));
  ASSERT_EQ(TuProtocolWrite(path, 1, 1, 10, kCode), 1);
  std::string bytes = folder.Read("tu.pro");
  EXPECT_EQ(bytes.size(), size_t(last + 15));
  EXPECT_EQ(Header(bytes), 0);
  ASSERT_EQ(TuProtocolWrite(path, 2, 1, 10, kCode), 1);
  bytes = folder.Read("tu.pro");
  EXPECT_EQ(Header(bytes), 19);
  EXPECT_EQ(bytes.size(), size_t(last + 15));
}

TEST(TuProtocol, AHeaderThatIsNoRecordSlotWritesAtFour) {
  // Negative, inside the header, between two slots (20 - 4 is no multiple of 15), and past the
  // ring: 900004 lies on the 15-byte grid but is one slot beyond the last.
  for (int32_t header : {-15, 1, 3, 5, 20, 900004, 2000000000}) {
    testsupport::TempFolder folder("tu-pro");
    folder.Write("tu.pro", FileWithHeader(header, 2));
    ASSERT_EQ(TuProtocolWrite((folder / "tu.pro").string(), 7, 1, 10, kCode), 1) << header;
    const std::string bytes = folder.Read("tu.pro");
    EXPECT_EQ(Header(bytes), 19) << header;
    EXPECT_EQ(qz::ByteReader(bytes.substr(4)).Record<TuProtocolRecord>().time, 7) << header;
  }
}

std::vector<int32_t> Times(const std::string& bytes) {
  std::vector<int32_t> times;
  for (const TuProtocolRecord& r : TuProtocolRecords(bytes)) times.push_back(qz::Value(r.time));
  return times;
}

TEST(TuProtocol, RecordsAreListedNewestFirstAlsoAfterAWrap) {
  // Five records (times 0..4); the header says where the next one goes.
  struct Case {
    int32_t header;
    std::vector<int32_t> times;
  } cases[] = {
      {4 + 15 * 5, {4, 3, 2, 1, 0}},  // no wrap
      {4 + 15 * 2, {1, 0, 4, 3, 2}},  // wrapped: 0 and 1 overwrote the oldest
      {0, {4, 3, 2, 1, 0}},           // just wrapped
      {4 + 15 * 9, {4, 3, 2, 1, 0}},  // beyond the data
      {7, {4, 3, 2, 1, 0}},           // damaged: the file's order
  };
  for (const Case& c : cases) EXPECT_EQ(Times(FileWithHeader(c.header, 5)), c.times) << c.header;
  EXPECT_TRUE(Times(FileWithHeader(19, 0).substr(0, 14)).empty());
  // Seven trailing bytes are less than a record and are ignored.
  EXPECT_EQ(Times(FileWithHeader(19, 1) + "partial"), std::vector<int32_t>{0});
}

TEST(TuProtocol, LoadListsTheStationsRecordsOfTheSpanLaterFirst) {
  testsupport::TempFolder folder("tu-pro");
  ASSERT_TRUE(tutest::UseSettings(folder, "[настройка]\r\n"));
  LoadLanguage(25);  // the lines' texts come from the Russian pack
  const std::string path = (folder / "tu.pro").string();
  EXPECT_FALSE(LoadTuProtocol(path, 0, 1000, 1));
  // 14 bytes cannot hold the header and one record (19), so this loads no better than a missing
  // file.
  folder.Write("tu.pro", std::string(14, '\0'));
  EXPECT_FALSE(LoadTuProtocol(path, 0, 1000, 1));
  std::remove(path.c_str());
  for (int32_t t : {50, 100, 200, 300}) ASSERT_EQ(TuProtocolWrite(path, t, 1, 10, kCode), 1);
  // Inside the span but of station 2, so it must not appear. Of station 1, 50 and 300 fall
  // outside, while 100 and 200 show that both bounds are included.
  ASSERT_EQ(TuProtocolWrite(path, 150, 2, 10, kCode), 1);
  const std::optional<std::string> text = LoadTuProtocol(path, 100, 200, 1);
  ASSERT_TRUE(text);
  const std::string line100 = TuProtocolLine(TuProtocolRecord{100, 1, 10, {1, 2, 10}});
  const std::string line200 = TuProtocolLine(TuProtocolRecord{200, 1, 10, {1, 2, 10}});
  EXPECT_EQ(*text, line200 + line100 + "\x0A\x0D");
}

}  // namespace
