// The fault protocol's entry: its plain part, the journals it names and its
// transfer record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Lgk/FaultEvent.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/Packed.h"

namespace {

// Bit 1 stands for ДУ-46, bit 2 for ВТ-100 and bit 4 for экран, joined from the lowest up: 6 = 2 +
// 4 gives "ВТ-100, экран". Bit 8, set in 15, adds no text.
TEST(FaultEvent, JournalBitsNameTheirJournalsInOrder) {
  struct Case {
    int32_t bits;
    const char* text;
  } cases[] = {{0, ""}, {1, "ДУ-46"}, {3, "ДУ-46, ВТ-100"}, {6, "ВТ-100, экран"}, {15, "ДУ-46, ВТ-100, экран"}};
  for (const Case& c : cases) EXPECT_EQ(JournalTexts(c.bits), c.text) << c.bits;
}

TEST(FaultEvent, AThirtyLetterSurnameFillsItsFieldAndReadsBackWhole) {
  const std::string thirty = "Абвгдежзийклмнопрстуфхцчшщъыьэ";
  // Thirty Cyrillic letters are 30 bytes only in a single-byte encoding; as UTF-8 the literal
  // would be 60 bytes long, so this stops the test before any byte comparison misleads.
  ASSERT_EQ(thirty.size(), 30u);
  FaultEvent e("Осмотр", 3, thirty + "юя", 2, kJournalDu46, 0);
  EXPECT_EQ(std::memcmp(e.head.authorSurname, thirty.data(), 30), 0);
  char out[64];
  EXPECT_EQ(e.GetPerson(false, out, sizeof out), 3);
  EXPECT_EQ(std::string(out), thirty);
  // A shorter destination takes what fits and stays terminated.
  char small[5];
  e.GetPerson(false, small, sizeof small);
  EXPECT_EQ(std::string(small), thirty.substr(0, 4));

  // SetSigner takes the signing time from the simulation clock, so the clock must be set before
  // the call.
  SimSecond() = 4321;
  e.SetSigner(7, "Петров");
  EXPECT_EQ(e.GetPerson(true, out, sizeof out), 7);
  EXPECT_EQ(std::string(out), "Петров");
  EXPECT_EQ(qz::Value(e.head.signTime), 4321);
}

TEST(FaultEvent, TheTransferRecordCarriesTheEntryWithItsMessageCut) {
  SimSecond() = 120;
  FaultEvent e = FaultEvent::Request(std::string(1500, 'x') + "end", "НВП", kRequestWaiting);
  e.SetAuthor(5, "Иванов");
  e.number = 17;
  FaultListTransferRecord rec;
  // ToTransfer leaves the extra text alone, so the zero checked below comes from this memset.
  std::memset(&rec, 0, sizeof rec);
  e.ToTransfer(rec);
  // The field is read by its full size because a cut message fills it: 1503 characters go in, 1024
  // stay and no terminator follows.
  EXPECT_EQ(std::string(rec.message, sizeof rec.message), std::string(1024, 'x'));
  EXPECT_EQ(qz::Value(rec.gameTime), 120);
  EXPECT_EQ(qz::Value(rec.journal), kJournalRequest);
  EXPECT_EQ(qz::Value(rec.state), kRequestWaiting);
  EXPECT_EQ(qz::Value(rec.number), 17);
  EXPECT_EQ(rec.extra[0], '\0') << "the sender leaves the extra text zero";

  const FaultEvent back = FaultEvent::FromTransfer(rec);
  EXPECT_EQ(back.message, std::string(1024, 'x'));
  EXPECT_EQ(back.number, 17);
  EXPECT_EQ(std::memcmp(&back.head, &e.head, sizeof e.head), 0);
}

}  // namespace
