// The orders file: its ring of 2000 records, the order of a query, the
// files it refuses, two writers at once; and the order dialog's settings
// file with the restart of the order numbers.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Dspr/DsprOrders.h"
#include "platform/byte_lock.h"
#include "platform/registry.h"
#include "qzlib/ByteImage.h"
#include "order_time.h"
#include "qzlib/GameClock.h"
#include "testsupport/support.h"
#include "qzlib/Packed.h"

namespace fs = std::filesystem;

namespace {

// The length is given because the string ends in zero bytes: 17 characters and three zeros make
// 20. Without it the constructor would stop at the first zero.
const std::string kHeader("GDSPR Ambrin 1999\0\0\0", 20);

// Starts from an all-zero record and cuts author and text to their fields. A value that fills its
// field has no zero at its end, as in the real file.
DsprOrderRecord Record(int32_t time, int32_t number, const std::string& author, const std::string& text) {
  DsprOrderRecord r{};
  r.time = time;
  r.number = number;
  std::memcpy(r.author, author.data(), std::min(author.size(), sizeof r.author));
  std::memcpy(r.text, text.data(), std::min(text.size(), sizeof r.text));
  return r;
}

class OrdersFileTest : public ::testing::Test {
 protected:
  fs::path File() const { return dir_ / "gdspr.gpr"; }

  // A file of `count` records, slot k holding time 1000 + k and number
  // k + 1, with the given header and next slot.
  void WriteRing(int32_t count, int32_t nextSlot, const std::string& header = kHeader) const {
    // Writes whatever it is told, without checking that the next slot fits the count, so the same
    // helper makes both good and damaged files. The layout is 20 bytes of header, 4 of next slot,
    // then the records.
    qz::ByteWriter w;
    w.Bytes(header);
    w.I32(nextSlot);
    // Even slots belong to Иванов and odd ones to Петров. The expected slots in the author queries
    // rest on this.
    for (int32_t k = 0; k < count; ++k) w.Record(Record(1000 + k, k + 1, k % 2 ? "Петров" : "Иванов", "slot"));
    testsupport::WriteFile(File(), w.Out());
  }

  int32_t NextSlotOnDisk() const {
    const std::string bytes = testsupport::ReadFile(File());
    // Read straight from the bytes, so the check does not depend on the code under test.
    qz::ByteReader r(bytes);
    r.Skip(20);
    return r.I32();
  }

  // Turns the times back into slot numbers, the reverse of WriteRing: 1005 is slot 5. The order of
  // the records is kept, as it is what the queries are tested for.
  static std::vector<int32_t> Slots(const std::vector<DsprOrderRecord>& records) {
    std::vector<int32_t> slots;
    for (const auto& r : records) slots.push_back(r.time - 1000);
    return slots;
  }

  testsupport::TempFolder dir_{"vel-orders"};
};

TEST_F(OrdersFileTest, TheFirstAppendMakesTheHeaderAndOneWholeRecord) {
  const std::string author(60, 'a');  // longer than the field
  const std::string text(900, 't');
  std::string why;
  ASSERT_TRUE(AppendOrder(File(), 5000, "09:07", 12, author.c_str(), text.c_str(), &why)) << why;

  const std::string bytes = testsupport::ReadFile(File());
  // 20 bytes of header, 4 of next slot and one record of 870 make 894.
  ASSERT_EQ(bytes.size(), 894u);
  EXPECT_EQ(bytes.substr(0, 20), kHeader);
  EXPECT_EQ(NextSlotOnDisk(), 1);

  auto last = ReadLastOrder(File());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->time, 5000);
  EXPECT_STREQ(last->confirmTime, "09:07");
  EXPECT_EQ(last->number, 12);
  EXPECT_EQ(last->cancelled, 0);
  // Both fields are filled to the last byte, 49 and 800, so there is no ending zero to stop at.
  // The readers have to be bounded by the size of the field.
  EXPECT_EQ(OrderAuthor(*last), std::string(49, 'a'));
  EXPECT_EQ(OrderText(*last), std::string(800, 't'));
  // The record's cancelled byte follows the 49-byte author directly.
  EXPECT_EQ(bytes[24 + 69], '\0');
  EXPECT_EQ(bytes[24 + 68], 'a');
}

TEST_F(OrdersFileTest, TheRingFillsToTwoThousandThenOverwritesTheOldest) {
  for (int32_t k = 0; k < kDsprRingSlots; ++k) {
    ASSERT_TRUE(AppendOrder(File(), 1000 + k, "", k % 998 + 1, "Иванов", "text")) << k;
  }
  // 24 + 2000 * 870 = 1740024. From here on the file keeps this size.
  EXPECT_EQ(fs::file_size(File()), 1740024u);
  // Filling the last slot by growth stores 2000 and not 0. The next append then goes to slot 0 and
  // stores 1.
  EXPECT_EQ(NextSlotOnDisk(), 2000);
  EXPECT_EQ(ReadLastOrder(File())->time, 1000 + 1999);

  ASSERT_TRUE(AppendOrder(File(), 9000, "", 1, "Иванов", "the 2001st"));
  EXPECT_EQ(fs::file_size(File()), 1740024u);
  EXPECT_EQ(NextSlotOnDisk(), 1);
  EXPECT_EQ(OrderText(*ReadLastOrder(File())), "the 2001st");
  // The oldest is now slot 1; the newest, in slot 0, comes last.
  auto all = QueryOrders(File(), 1, 0, 0, 0, "");
  ASSERT_EQ(all.size(), 2000u);
  EXPECT_EQ(qz::Value(all.front().time), 1001);
  EXPECT_EQ(qz::Value(all.back().time), 9000);
}

TEST_F(OrdersFileTest, TheAppendToTheLastSlotWrapsTheNextSlotToZero) {
  WriteRing(kDsprRingSlots, 1999);
  ASSERT_TRUE(AppendOrder(File(), 7777, "", 3, "Иванов", "into 1999"));
  // Here the file was already full, so an append to slot 1999 stores 0, where growing to full size
  // stored 2000. Both values mean that slot 0 is written next, and readers have to accept either.
  EXPECT_EQ(NextSlotOnDisk(), 0);
  auto last = ReadLastOrder(File());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->time, 7777);
  ASSERT_TRUE(AppendOrder(File(), 7778, "", 4, "Иванов", "into 0"));
  EXPECT_EQ(NextSlotOnDisk(), 1);
  EXPECT_EQ(QueryOrders(File(), 7778, 7778, 0, 0, "").size(), 1u);
  EXPECT_EQ(fs::file_size(File()), 1740024u);
}

TEST_F(OrdersFileTest, TheLastOrderOfAFullRingAtNextSlotZeroIsSlot1999AndAnEmptyFileHasNone) {
  // A next slot of 0 has two meanings, told apart by the size of the file: with 2000 records the
  // newest is in slot 1999, with none there is no last order.
  WriteRing(kDsprRingSlots, 0);
  auto last = ReadLastOrder(File());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->time, 1000 + 1999);

  WriteRing(0, 0);
  EXPECT_FALSE(ReadLastOrder(File()));
  DsprOrderRecord r = Record(1, 1, "x", "y");
  EXPECT_FALSE(RewriteLastOrder(File(), r));
  // The failed rewrite added nothing to the bare header and next slot.
  EXPECT_EQ(fs::file_size(File()), 24u);
}

TEST_F(OrdersFileTest, AQueryReadsTheRingOldestFirstAndFiltersByTimeNumberAndAuthor) {
  // With 5 as the next slot, slot 5 holds the oldest record and slot 4 the newest, so reading runs
  // from 5 to 1999 and then from 0 to 4.
  WriteRing(kDsprRingSlots, 5);
  std::vector<int32_t> expected;
  for (int32_t k = 5; k < 2000; ++k) expected.push_back(k);
  for (int32_t k = 0; k < 5; ++k) expected.push_back(k);
  EXPECT_EQ(Slots(QueryOrders(File(), 1000, 0, 0, 0, "")), expected) << "time-to 0 has no upper bound";

  // Slot k has number k + 1, so numbers 3 to 9 are slots 2 to 8. Of these "Иван" keeps the even
  // ones, and reading from slot 5 gives 6, 8, 2, 4.
  struct Case {
    int32_t timeFrom, timeTo, numberFrom, numberTo;
    const char* pattern;
    std::vector<int32_t> slots;
  } cases[] = {
      // In reading order: slots 5.. are older than 0..4.
      {1003, 1006, 0, 0, "", {5, 6, 3, 4}},
      {1003, 1006, 0, 0, "Петр", {5, 3}},
      {1003, 1006, 0, 0, "петр", {}},  // bytes compared, case counts
      {0, 0, 7, 0, "", {6}},           // number 7 alone
      {0, 0, 7, 9, "", {6, 7, 8}},
      {0, 0, 3, 9, "Иван", {6, 8, 2, 4}},
      {1003, 1004, 100, 200, "", {3, 4}},  // a time given wins over the numbers
      {0, 0, 0, 10, "", {}},               // no time and no number
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Slots(QueryOrders(File(), c.timeFrom, c.timeTo, c.numberFrom, c.numberTo, c.pattern)), c.slots)
        << c.timeFrom << ".." << c.timeTo << " / " << c.numberFrom << ".." << c.numberTo << " / " << c.pattern;
  }
}

TEST_F(OrdersFileTest, ARewriteChangesOnlyTheLastRecord) {
  // While the file is still growing, the next slot equals the count of records, so the last order
  // is in slot 3.
  WriteRing(4, 4);
  auto last = ReadLastOrder(File());
  ASSERT_TRUE(last);
  last->cancelled = 1;
  ASSERT_TRUE(RewriteLastOrder(File(), *last));
  auto all = QueryOrders(File(), 1, 0, 0, 0, "");
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(qz::Value(all[3].cancelled), 1);
  EXPECT_EQ(qz::Value(all[3].time), 1003);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(qz::Value(all[i].cancelled), 0) << i;
  EXPECT_EQ(NextSlotOnDisk(), 4);
}

// A damaged file fails every operation and keeps its bytes: an append would
// otherwise write at a misaligned offset or past the records.
TEST_F(OrdersFileTest, ADamagedFileFailsEveryOperationAndIsNeverWritten) {
  // Byte 17 is the first of the three zeros after the text, so the visible part of the header
  // stays correct and still the file must be refused.
  std::string badHeader = kHeader;
  badHeader[17] = 'x';
  // The rows break one rule at a time. The file is 24 bytes plus whole records, the next slot lies
  // between 0 and 2000, and with fewer than 2000 records it must equal their count: three records
  // allow 3, not 1 or 5.
  struct Case {
    const char* what;
    int32_t records, nextSlot;
    std::string header;
    std::string tail;
  } cases[] = {
      {"18th header byte not zero", 3, 3, badHeader, ""},
      {"next slot -1", 3, -1, kHeader, ""},
      {"next slot 2001", kDsprRingSlots, 2001, kHeader, ""},
      {"a byte after three records", 3, 3, kHeader, "x"},
      {"next slot past the records", 3, 5, kHeader, ""},
      {"next slot short of the records while filling", 3, 1, kHeader, ""},
  };
  for (const auto& c : cases) {
    WriteRing(c.records, c.nextSlot, c.header);
    if (!c.tail.empty()) {
      testsupport::WriteFile(File(), testsupport::ReadFile(File()) + c.tail);
    }
    // Taken before the first operation and compared after the last, so a write by any of them
    // would show.
    const std::string before = testsupport::ReadFile(File());
    std::string why;
    EXPECT_FALSE(OpenOrdersFile(File(), false, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
    EXPECT_FALSE(AppendOrder(File(), 5, "", 1, "Иванов", "text")) << c.what;
    EXPECT_TRUE(QueryOrders(File(), 1, 0, 0, 0, "").empty()) << c.what;
    EXPECT_FALSE(ReadLastOrder(File())) << c.what;
    EXPECT_FALSE(RewriteLastOrder(File(), Record(1, 1, "x", "y"))) << c.what;
    EXPECT_EQ(testsupport::ReadFile(File()), before) << c.what;
  }
}

TEST_F(OrdersFileTest, AnAppendWithoutTimeNumberAuthorOrTextStoresNothing) {
  // Each row leaves out one of the four required values and fills in the rest.
  struct Case {
    int32_t time, number;
    const char* author;
    const char* text;
  } cases[] = {{0, 1, "a", "t"}, {1, 0, "a", "t"}, {1, 1, nullptr, "t"}, {1, 1, "a", nullptr}};
  for (const auto& c : cases) {
    EXPECT_FALSE(AppendOrder(File(), c.time, "", c.number, c.author, c.text));
    // The refusal comes before the file is made, so not even an empty orders file appears.
    EXPECT_FALSE(fs::exists(File()));
  }
}

TEST_F(OrdersFileTest, AFailedStoreSaysTheSystemsReasonAndAnExistingFileIsNeverRemade) {
  std::string why;
  // The missing folder is not created; the reason is the system's text for ENOENT.
  EXPECT_FALSE(AppendOrder(dir_ / "no such folder" / "gdspr.gpr", 5, "", 1, "Иванов", "text", &why));
  EXPECT_EQ(why, std::strerror(ENOENT));

  WriteRing(2, 2);
  const std::string before = testsupport::ReadFile(File());
  // Creating must fail when the file is there. Replacing it would lose the orders stored by
  // another workstation.
  EXPECT_FALSE(CreateOrdersFile(File(), &why));
  EXPECT_EQ(why, std::strerror(EEXIST));
  EXPECT_EQ(testsupport::ReadFile(File()), before);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

TEST_F(OrdersFileTest, AnOpenWriterHoldsTheFilesLockUntilItCloses) {
  WriteRing(1, 1);
  // A second descriptor in the same process stands for another workstation. The test works because
  // the lock belongs to the opened file and not to the process; a lock owned by the process would
  // not refuse its own second request.
  int other = ::open(File().c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  {
    auto writer = OpenOrdersFile(File(), true);
    ASSERT_TRUE(writer);
    // The range covers the header and the next slot, the 24 bytes in front of the records. Even a
    // shared lock must fail while the writer is open.
    EXPECT_FALSE(plat::ByteRangeLock::TryLock(other, 0, 24, plat::LockKind::Shared));
    EXPECT_EQ(errno, EAGAIN);
  }
  // The writer went out of scope above. An exclusive lock can be had only when no lock on the
  // range remains.
  EXPECT_TRUE(plat::ByteRangeLock::TryLock(other, 0, 24, plat::LockKind::Exclusive));
  ::close(other);
}

// Two workstations on one folder: every order of both is stored in its own
// slot and the next slot counts them all.
TEST_F(OrdersFileTest, TwoWritersAtOnceLoseNoOrder) {
  constexpr int kEach = 150;
  auto writer = [&](int32_t base) {
    // No file exists yet, so the two threads also compete to create it. Each append must read the
    // next slot and store it again as one step, or two orders would share a slot.
    for (int i = 0; i < kEach; ++i) {
      std::string why;
      EXPECT_TRUE(AppendOrder(File(), base + i, "", 1 + i % 998, "Иванов", "text", &why)) << why;
    }
  };
  // The bases lie far apart, so all 300 times differ and a lost order shows as a smaller set. 300
  // records stay well below 2000, so nothing is overwritten by the ring.
  std::thread a(writer, 100000), b(writer, 200000);
  a.join();
  b.join();
  EXPECT_EQ(NextSlotOnDisk(), 2 * kEach);
  EXPECT_EQ(fs::file_size(File()), 24u + 870u * 2 * kEach);
  std::set<int32_t> times;
  for (const auto& r : QueryOrders(File(), 1, 0, 0, 0, "")) times.insert(qz::Value(r.time));
  EXPECT_EQ(times.size(), size_t(2 * kEach));
}

class DsprSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameClock::Instance();  // the game's time zone
    plat::RegKey key;
    ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, "Software\\Ambrin\\Vel\\Paths", key), plat::RegOk);
    // Written on Windows: a backslash at the end.
    ASSERT_EQ(key.SetString(kDsprSettingsFolderValue, dir_.path().string() + "\\"), plat::RegOk);
  }

  fs::path Ini() const { return dir_ / "dspr.ini"; }

  // The orders folder is the test's own, the same that holds dspr.ini, so the check for a restart
  // of the numbers looks for gdspr.gpr there.
  DsprSettings Saved(int32_t nextNumber) const {
    DsprSettings s = DefaultDsprSettings("");
    s.nextNumber = nextNumber;
    std::strcpy(s.ordersFolder, dir_.path().c_str());
    return s;
  }

  testsupport::ScopedConfigFolder config_;
  testsupport::TempFolder dir_{"vel-dspr-ini"};
};

TEST_F(DsprSettingsTest, AShortFileGivesTheDefaultsAndALongerOneCountsAsGood) {
  EXPECT_EQ(DsprSettingsPath(), dir_ / "dspr.ini");
  DsprSettings written = Saved(42);
  written.fieldColor = 0x123456;
  qz::ByteWriter w;
  w.Record(written);
  const std::string image = w.Out();

  DsprSettings s{};
  // One byte short of the 785 a whole image has. Nothing of it may be used: the colour and the
  // number 42 are both in these bytes, yet the defaults come back.
  testsupport::WriteFile(Ini(), image.substr(0, 784));
  LoadDsprSettings(s, "Иванов");
  EXPECT_EQ(qz::Value(s.textColor), 0x000000u);
  // Colours keep red in the low byte and blue in the high one.
  EXPECT_EQ(qz::Value(s.fieldColor), 0x0000FFu);    // red
  EXPECT_EQ(qz::Value(s.bracketColor), 0xFF0000u);  // blue
  EXPECT_EQ(qz::Value(s.markColor), 0x00FF00u);     // green
  EXPECT_EQ(qz::Value(s.editorBack), 0xFFFFFFu);
  EXPECT_EQ(qz::Value(s.nextNumber), 1);
  EXPECT_EQ(qz::Value(s.editorFont.weight), 400);
  EXPECT_STREQ(s.ordersFolder, "");
  EXPECT_STREQ(s.dispatcherName, "Иванов");

  // One byte too many is ignored, and the first 785 are read as usual.
  testsupport::WriteFile(Ini(), image + "x");
  LoadDsprSettings(s, "Иванов");
  EXPECT_EQ(qz::Value(s.fieldColor), 0x123456u);
  // There is no orders file in the folder, so no last order can restart the number and 42 stays.
  EXPECT_EQ(qz::Value(s.nextNumber), 42);
  EXPECT_STREQ(s.ordersFolder, dir_.path().c_str());
  EXPECT_STREQ(s.dispatcherName, "Иванов");
}

TEST_F(DsprSettingsTest, SavingWrites785BytesWithoutTheDispatchersName) {
  DsprSettings s = Saved(7);
  std::strcpy(s.dispatcherName, "Иванов");
  std::string why;
  ASSERT_TRUE(SaveDsprSettings(s, &why)) << why;
  // Saving clears the name in the caller's own settings, not just in the file. A caller that goes
  // on using them has to set it again.
  EXPECT_STREQ(s.dispatcherName, "");
  const std::string bytes = testsupport::ReadFile(Ini());
  ASSERT_EQ(bytes.size(), 785u);
  // The name takes 49 bytes from offset 732, and they must all be zero. The name is supplied anew
  // at each load.
  EXPECT_EQ(bytes.substr(732, 49), std::string(49, '\0'));
  DsprSettings back{};
  LoadDsprSettings(back, "Петров");
  EXPECT_EQ(qz::Value(back.nextNumber), 7);
  EXPECT_STREQ(back.dispatcherName, "Петров");
  // Just dspr.ini is there, with no temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

TEST_F(DsprSettingsTest, TheNumberRestartsWhenThisDispatchersLastOrderIsFromAnEarlierMonth) {
  // The number goes back to 1 when three things hold: the last order's author contains the
  // dispatcher's name, its number is one less than the next, here 14 against 15, and its month is
  // earlier. One failing condition keeps 15.
  struct Case {
    const char* what;
    int32_t orderTime;
    const char* author;
    int32_t orderNumber;
    int32_t gameTime;
    int32_t expected;
  } cases[] = {
      {"March, then April", GameTime(2025, 3, 31, 23, 59), "ДНЦ Иванов И.И.", 14, GameTime(2025, 4, 1, 0, 1), 1},
      {"another dispatcher", GameTime(2025, 3, 31), "ДНЦ Петров", 14, GameTime(2025, 4, 1), 15},
      {"December, then January", GameTime(2024, 12, 31), "Иванов", 14, GameTime(2025, 1, 1), 1},
      {"the same month", GameTime(2025, 4, 1), "Иванов", 14, GameTime(2025, 4, 30), 15},
      {"the last order has another number", GameTime(2025, 3, 1), "Иванов", 13, GameTime(2025, 4, 1), 15},
      {"a year on, an earlier month", GameTime(2024, 5, 1), "Иванов", 14, GameTime(2025, 4, 1), 1},
  };
  for (const auto& c : cases) {
    // Without this the orders of earlier rows would stay in the file. With it the last order is
    // the row's own.
    fs::remove(dir_ / "gdspr.gpr");
    ASSERT_TRUE(AppendOrder(dir_ / "gdspr.gpr", c.orderTime, "", c.orderNumber, c.author, "text")) << c.what;
    DsprSettings s = Saved(15);
    std::strcpy(s.dispatcherName, "Иванов");
    CheckOrderNumberRestartAt(s, c.gameTime);
    EXPECT_EQ(qz::Value(s.nextNumber), c.expected) << c.what;
  }
}

TEST_F(DsprSettingsTest, LoadingTheSettingsRestartsTheNumberByTheGameClock) {
  ASSERT_TRUE(AppendOrder(dir_ / "gdspr.gpr", GameTime(2025, 3, 10), "", 14, "Иванов", "text"));
  DsprSettings s = Saved(15);
  // The number 15 is saved to the file, from which both loads below read it.
  ASSERT_TRUE(SaveDsprSettings(s));
  GameClock::Instance().Set(GameTime(2025, 3, 20), 0);
  LoadDsprSettings(s, "Иванов");
  EXPECT_EQ(qz::Value(s.nextNumber), 15);
  // Only the clock differs between the two loads. The order is from 10 March, so on 20 March the
  // number stays 15, and on 2 April it becomes 1.
  GameClock::Instance().Set(GameTime(2025, 4, 2), 0);
  LoadDsprSettings(s, "Иванов");
  EXPECT_EQ(qz::Value(s.nextNumber), 1);
}

}  // namespace
