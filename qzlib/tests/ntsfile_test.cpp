// The reader of telesignal names files: groups of 16 bits behind their
// headers, the DOS code page, the subscriber line and the placeholders.
#include "qzlib/NtsFile.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "testsupport/support.h"

namespace {

// A file's text as the DOS code page holds it.
std::string Oem(const char8_t* utf8) {
  // The cast changes the type alone: a u8 literal is made of char8_t, while FromUtf8 takes the
  // same bytes as char.
  return plat::FromUtf8(reinterpret_cast<const char*>(utf8), plat::CodePage::Cp866);
}

// The fields of an entry that place it in its group. Comment, Line and LineNumber are checked by
// the tests themselves.
struct Expected {
  const char* name;
  int32_t page, position;
  bool header;
};

void ExpectEntries(const std::vector<NTS>& entries, std::initializer_list<Expected> expected) {
  // Comes first and ends this helper on a mismatch, so that the loop does not index past the end
  // of entries.
  ASSERT_EQ(entries.size(), expected.size());
  size_t i = 0;
  for (const Expected& x : expected) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].Name, x.name);
    EXPECT_EQ(entries[i].Page, x.page);
    EXPECT_EQ(entries[i].Position, x.position);
    EXPECT_EQ(entries[i].Header, x.header);
    ++i;
  }
}

TEST(NtsFileTest, NoFileGivesTwoThousandPlaceholdersInGroups) {
  testsupport::TempFolder dir("nts");
  const NtsList list = LoadNtsFile((dir / "none.nts").string(), "сигнал", true);
  EXPECT_EQ(list.subscriber, -1);
  // 2000 records in groups of 16 make 125 groups, each with one header.
  ASSERT_EQ(list.entries.size(), 2000u + 125u);
  int records = 0, headers = 0;
  for (size_t i = 0; i < list.entries.size(); ++i) {
    const NTS& e = list.entries[i];
    // A group takes 17 entries, the header and its 16 records, so headers stand at 0, 17, 34 and
    // so on.
    if (i % 17 == 0) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(e.Header);
      // Four blanks stand before the number whatever its length: "    1" and "    125".
      EXPECT_EQ(e.Name, "    " + std::to_string(++headers));
      continue;
    }
    ++records;
    ASSERT_FALSE(e.Header) << i;
    EXPECT_EQ(e.Name, "???????");
    // records was already raised, so it counts from 1. Record 16 gives page 1, position 16; record
    // 17 gives page 2, position 1.
    EXPECT_EQ(e.Page, (records - 1) / 16 + 1);
    EXPECT_EQ(e.Position, (records - 1) % 16 + 1);
  }
  EXPECT_EQ(records, 2000);
  EXPECT_EQ(list.entries.back().Name, "???????");
  // 2125 - 17 = 2108 = 124 * 17, the place of the last group's header.
  EXPECT_EQ(list.entries[list.entries.size() - 17].Name, "    125");
}

TEST(NtsFileTest, SubscriberLineAndTwoRecords) {
  testsupport::TempFolder dir("nts");
  const std::string path = dir.Write("st.nts", Oem(u8"Абонент=12\r\n\"Ч1:вход\"\r\nН2П\r\n"));
  const NtsList list = LoadNtsFile(path, "сигнал", true);
  EXPECT_EQ(list.subscriber, 12);
  ExpectEntries(list.entries, {{"    1", 0, 0, true}, {"Ч1", 1, 1, false}, {"Н2П", 1, 2, false}});
  EXPECT_EQ(list.entries[1].Comment, "вход");
  EXPECT_EQ(list.entries[1].Line, "Ч1:вход");
  EXPECT_EQ(list.entries[1].LineNumber, 2);
  EXPECT_EQ(list.entries[2].Comment, "");
  EXPECT_EQ(list.entries[2].LineNumber, 3);
}

TEST(NtsFileTest, LinesBecomeNamesAndComments) {
  // Each case gives the whole text of a file and what its first record must become. For example,
  // \"\"A:b\"\" loses one quote at each end and is then split at the colon, which leaves the inner
  // quotes in the name and in the comment.
  struct Case {
    const char* what;
    std::string file;
    std::string name;
    std::string comment;
  } cases[] = {
      {"no name takes the default", Oem(u8":только комментарий\n"), "сигнал", "только комментарий"},
      {"an empty line keeps its bit", "\n", "сигнал", ""},
      {"the comment ends at a second colon", "A:b:c\n", "A", "b"},
      {"one pair of quotes goes", "\"\"A:b\"\"\n", "\"A", "b\""},
      {"a last line without its end keeps its text", "AB:cd", "AB", "cd"},
      {"a long name is cut", std::string(60, 'N') + ":c\n", std::string(47, 'N'), "c"},
      {"a long comment is cut", "A:" + std::string(320, 'c') + "\n", "A", std::string(299, 'c')},
      {"a second subscriber line is a record", Oem(u8"Абонент=1\nАбонент=2\n"), "Абонент=2", ""},
      {"no number, no subscriber", Oem(u8"Абонент=x\n"), "Абонент=x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NtsList list = ParseNtsText(c.file, "сигнал", true);
    // Entry 0 is the header of the first group, so the record under test is entry 1.
    ASSERT_GE(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[1].Name, c.name);
    EXPECT_EQ(list.entries[1].Comment, c.comment);
  }
}

TEST(NtsFileTest, GroupsFollowTheRecordsNotTheLinesRead) {
  // The subscriber line and a line starting with NUL (no text at all) are
  // read but are no bits: the second group still starts with the 17th bit.
  std::string file = Oem(u8"Абонент=7\n") + std::string("\0x\n", 3);
  for (int i = 1; i <= 17; ++i) file += "S" + std::to_string(i) + "\n";
  const NtsList paged = ParseNtsText(file, "d", true);
  // The first header, 17 records and the second header. The two lines that are no records add
  // nothing.
  ASSERT_EQ(paged.entries.size(), 1u + 17u + 1u);
  EXPECT_EQ(paged.entries[16].Name, "S16");
  EXPECT_EQ(paged.entries[16].Position, 16);
  EXPECT_EQ(paged.entries[16].LineNumber, 18);
  EXPECT_TRUE(paged.entries[17].Header);
  EXPECT_EQ(paged.entries[17].Name, "    2");
  EXPECT_EQ(paged.entries[18].Name, "S17");
  EXPECT_EQ(paged.entries[18].Page, 2);
  EXPECT_EQ(paged.entries[18].Position, 1);

  // Paging changes the numbers and not the layout: the headers are there in both lists, at the
  // same places.
  const NtsList plain = ParseNtsText(file, "d", false);
  ASSERT_EQ(plain.entries.size(), paged.entries.size());
  EXPECT_EQ(plain.entries[18].Page, 0) << "without paging no page or position";
  EXPECT_EQ(plain.entries[18].Position, 0);
  EXPECT_TRUE(plain.entries[17].Header);
}

// Two whole groups give their two headers and no third one behind them.
TEST(NtsFileTest, ThirtyTwoBitsGiveTwoGroupsOfSeventeenEntries) {
  std::string file;
  for (int i = 1; i <= 32; ++i) file += "S" + std::to_string(i) + ":c\r\n";
  const NtsList list = ParseNtsText(file, "d", true);
  // 2 * 17 = 34. A header is made when a record needs it, and not as soon as the 16th record is
  // in.
  ASSERT_EQ(list.entries.size(), 34u);
  EXPECT_EQ(list.entries[0].Name, "    1");
  EXPECT_EQ(list.entries[17].Name, "    2");
  EXPECT_TRUE(list.entries[17].Header);
  EXPECT_EQ(list.entries[33].Name, "S32");
  EXPECT_EQ(list.entries[33].Page, 2);
  EXPECT_EQ(list.entries[33].Position, 16);
}

TEST(NtsFileTest, ALineLongerThanTheBufferIsReadAsTwo) {
  // The first piece fills the buffer exactly, and the rest of the same line, "bc:d", becomes a
  // record of its own.
  const std::string file = std::string(kNtsLineBytes, 'a') + "bc:d\nE\n";
  const NtsList list = ParseNtsText(file, "d", true);
  ASSERT_EQ(list.entries.size(), 4u);
  EXPECT_EQ(list.entries[1].Name, std::string(47, 'a'));
  // The name is cut to 47 characters, while Line keeps the piece as it was read.
  EXPECT_EQ(list.entries[1].Line.size(), kNtsLineBytes);
  EXPECT_EQ(list.entries[2].Name, "bc");
  // Each piece counts as a line, so E has number 3 although it stands on the second line of the
  // text.
  EXPECT_EQ(list.entries[2].LineNumber, 2);
  EXPECT_EQ(list.entries[3].LineNumber, 3);
}

TEST(NtsFileTest, AFileWithoutBitsGivesThePlaceholders) {
  const NtsList list = ParseNtsText(Oem(u8"Абонент=3\r\n"), "d", true);
  // The number read from the file is kept although all the entries are placeholders.
  EXPECT_EQ(list.subscriber, 3);
  ASSERT_EQ(list.entries.size(), 2125u);
  EXPECT_EQ(list.entries[1].Name, "???????");
}

}  // namespace
