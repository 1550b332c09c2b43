// The duty data and its file on real files: the bytes written, the archive
// encodings, damaged and foreign files, the merge rules and the lists.
#include "Dutyroll/DutyShiftData.h"

#include "testsupport/support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using dutyroll::CDutyPerson;
using dutyroll::CDutyPersonList;
using dutyroll::CDutyShiftData;
using dutyroll::CDutyStation;
using namespace std::string_literals;

namespace {

// Turns bytes into spaced pairs, so a failed comparison prints readable output: "\x08D" becomes
// "08 44".
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Has to be unsigned: with a signed char, 0xFF would be -1 and `c >> 4` would index before the
  // digits.
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::vector<std::string> Names(const CDutyPersonList& list) {
  std::vector<std::string> names;
  for (const CDutyPerson& p : list.Entries()) names.push_back(p.name);
  return names;
}

// Takes the vector by value so that its entries can be moved out. Order and ids are kept as given,
// and the first entry becomes the front of the list.
CDutyPersonList ListOf(std::vector<CDutyPerson> people) {
  CDutyPersonList list;
  for (CDutyPerson& p : people) list.Append(std::move(p));
  return list;
}

// A settings file naming the duty file "relief.dat" in a folder of the test's own.
class DutyFileTest : public ::testing::Test {
 protected:
  // The section ahead of [Файлы] makes sure the key is found in a settings file that also holds
  // other settings.
  void SetUp() override {
    temp_.Write("vel.ini", "[Общие]\r\nИмя=1\r\n[Файлы]\r\nRelief=" + DutyFile().string() + "\r\n");
  }
  fs::path DutyFile() const { return temp_ / "relief.dat"; }
  // Only names the settings file; the lists stay empty until a test fills them or calls Load.
  CDutyShiftData Data() const {
    CDutyShiftData data;
    data.SetSettingsPath(temp_ / "vel.ini");
    return data;
  }
  // Two dispatchers; station 1000 with officers A, B; station 2000 without.
  CDutyShiftData Sample() const {
    CDutyShiftData data = Data();
    // The ids run against the list order, so code that renumbered the entries on the way would
    // change the bytes.
    data.dispatchers = ListOf({{2, "Иванов Иван Иванович"}, {1, "Петров"}});
    data.stations.push_back(CDutyStation{1000, "Березино", ListOf({{1, "A"}, {2, "B"}})});
    data.stations.push_back(CDutyStation{2000, "Озёрная", {}});
    return data;
  }
  // What Save should put in the file, produced in memory without touching the disk.
  std::string Bytes(const CDutyShiftData& data) const {
    qz::ByteWriter out;
    data.Serialize(out);
    return out.Take();
  }

  testsupport::TempFolder temp_{"vel-dutyroll"};
};

TEST_F(DutyFileTest, EmptyDataWritesTheHeaderAndTwoZeroCountsOverALongerOldFile) {
  // The old file is longer than the new content, so a Save that did not truncate would leave x's
  // behind the 13 new bytes.
  testsupport::WriteFile(DutyFile(), std::string(100, 'x'));
  ASSERT_TRUE(Data().Save());
  // 13 bytes: the length byte, eight letters, and two counts of two bytes each. The explicit size
  // keeps the zeros, at which a plain literal would end.
  EXPECT_EQ(Hex(testsupport::ReadFile(DutyFile())), Hex(std::string("\x08" "Dutyroll\0\0\0\0", 13)));
}

TEST_F(DutyFileTest, AFileReadBackAndWrittenAgainGivesTheSameBytes) {
  CDutyShiftData data = Sample();
  // 300 bytes don't fit the one-byte length form, so the round trip covers the longer one as well.
  data.dispatchers.Append({7, std::string(300, 'N')});
  ASSERT_TRUE(data.Save());
  const std::string first = testsupport::ReadFile(DutyFile());
  // 300 is 0x012C, stored low byte first after the FF mark: FF 2C 01.
  EXPECT_NE(first.find(std::string("\xFF\x2C\x01") + std::string(300, 'N')), std::string::npos);

  CDutyShiftData again = Data();
  // Merging is needed here: `again` knows no stations, and without merge the unknown ones in the
  // file would be passed over.
  again.Load(true);
  EXPECT_EQ(Names(again.dispatchers), (std::vector<std::string>{"Иванов Иван Иванович", "Петров", std::string(300, 'N')}));
  ASSERT_EQ(again.stations.size(), 2u);
  EXPECT_EQ(again.stations[0].name, "Березино");
  EXPECT_EQ(Names(again.stations[0].officers), (std::vector<std::string>{"A", "B"}));
  ASSERT_TRUE(again.Save());
  EXPECT_EQ(Hex(testsupport::ReadFile(DutyFile())), Hex(first));
}

// Up to 254 a length takes one byte; from 255 to 0xFFFD it is FF and 16 bits; above that, FF FF FF
// and 32 bits. 0xFFFE can't use the middle form, because FF FE FF is the mark of a wide string.
// 70000 is 0x00011170, hence 70 11 01 00.
TEST(DutyFileArchive, LengthsAndCountsTakeTheirThreeForms) {
  const struct {
    uint32_t length;
    std::string prefix;
  } strings[] = {{0, "\x00"s},
                 {254, "\xFE"},
                 {255, "\xFF\xFF\x00"s},
                 {300, "\xFF\x2C\x01"},
                 {0xFFFD, "\xFF\xFD\xFF"},
                 {0xFFFE, "\xFF\xFF\xFF\xFE\xFF\x00\x00"s},
                 {70000, "\xFF\xFF\xFF\x70\x11\x01\x00"s}};
  for (const auto& c : strings) {
    qz::ByteWriter out;
    const std::string text(c.length, 'a');
    dutyroll::WriteArchiveString(out, text);
    EXPECT_EQ(Hex(out.Out().substr(0, c.prefix.size())), Hex(c.prefix)) << c.length;
    EXPECT_EQ(out.Size(), c.prefix.size() + c.length) << c.length;
    qz::ByteReader in(out.Out());
    EXPECT_EQ(dutyroll::ReadArchiveString(in), text) << c.length;
    EXPECT_TRUE(in.AtEnd()) << c.length;
  }
  // Counts have no wide mark to avoid, so 0xFFFE still fits in two bytes. 0xFFFF is itself the
  // mark for the long form and so takes six: the mark and 32 bits.
  for (const uint32_t count : {0u, 0xFFFEu, 0xFFFFu, 100000u}) {
    qz::ByteWriter out;
    dutyroll::WriteArchiveCount(out, count);
    EXPECT_EQ(out.Size(), count < 0xFFFF ? 2u : 6u) << count;
    qz::ByteReader in(out.Out());
    EXPECT_EQ(dutyroll::ReadArchiveCount(in), count);
    EXPECT_TRUE(in.AtEnd()) << count;
  }
}

TEST(DutyFileArchive, AStringMarkedWideIsReadAsUtf16AndConvertedTo1251) {
  // "Ив" as UTF-16LE after the wide mark, in the one-byte and the 16-bit length forms.
  for (const std::string& length : {"\x02"s, "\xFF\x02\x00"s}) {
    // The length counts UTF-16 units, not bytes: 2 units are the 4 bytes 18 04 32 04, that is
    // U+0418 and U+0432. A reader that took it as bytes would stop after one letter and leave six
    // bytes instead of the four of "tail".
    const std::string bytes = "\xFF\xFE\xFF"s + length + "\x18\x04\x32\x04"s + "tail"s;
    qz::ByteReader in(bytes);
    EXPECT_EQ(dutyroll::ReadArchiveString(in), "Ив");
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(in.Left(), 4u);
  }
}

TEST(DutyFileArchive, ALengthBeyondTheInputTakesNothingAndMarksTheReader) {
  // In order: 5 bytes announced and 3 there; 0xFFFFFFFF bytes announced; 3 wide units (6 bytes)
  // with 2 bytes there; 0x7FFFFFFF wide units, whose byte size no longer fits a signed 32-bit
  // number; and a 16-bit length cut after its first byte.
  for (const std::string& bytes : {"\x05" "abc"s, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF" "abc"s, "\xFF\xFE\xFF\x03\x41\x00"s,
                                   "\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F"s, "\xFF\x01"s}) {
    qz::ByteReader in(bytes);
    // A short string is dropped whole, not returned in part, and the reader's state is what tells
    // it from a real empty string.
    EXPECT_EQ(dutyroll::ReadArchiveString(in), "") << Hex(bytes);
    EXPECT_FALSE(in.ok()) << Hex(bytes);
  }
}

TEST_F(DutyFileTest, AFileOfAnotherKindAddsNothingAndStaysAsItWasUntilTheNextSave) {
  const std::string foreign = "\x08" "Dutyrolx\x01\x00\x01\x00\x00\x00\x01X\x00\x00"s;
  testsupport::WriteFile(DutyFile(), foreign);
  CDutyShiftData data = Sample();
  // Taken before Load, so that any entry added from the foreign file would show as a difference.
  const std::string before = Bytes(data);
  data.Load(true);
  EXPECT_EQ(Hex(Bytes(data)), Hex(before));
  EXPECT_EQ(testsupport::ReadFile(DutyFile()), foreign);
  // The header check protects the file only while reading; Save writes over it without asking.
  ASSERT_TRUE(data.Save());
  EXPECT_EQ(Hex(testsupport::ReadFile(DutyFile())), Hex(before));
}

// Every prefix of a good file reads without reading past it: the dispatchers
// read before the cut stay, and a station is taken only whole.
TEST_F(DutyFileTest, AFileCutAnywhereKeepsTheWholeRecordsBeforeTheCut) {
  const std::string whole = Bytes(Sample());
  // The station code is part of the pattern because 02 00 alone would already match the dispatcher
  // count near the start.
  const size_t stationsAt = whole.find("\x02\x00\xE8\x03"s);  // station count 2, then ESR 1000
  ASSERT_NE(stationsAt, std::string::npos);
  // The cut never reaches the full size, so the last station always lacks at least one byte of its
  // officer count. That is why at most one station may appear below.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    testsupport::WriteFile(DutyFile(), whole.substr(0, cut));
    CDutyShiftData data = Data();
    data.Load(true);
    // From here on both dispatchers lie before the cut, whatever happens to the stations.
    if (cut >= stationsAt) {
      EXPECT_EQ(data.dispatchers.Size(), 2u) << cut;
      EXPECT_LE(data.stations.size(), 1u) << cut;
      // A station that was taken must have both officers; one cut in the middle of its list must
      // not show up with a part of them.
      for (const CDutyStation& s : data.stations) EXPECT_EQ(Names(s.officers), (std::vector<std::string>{"A", "B"}));
    } else {
      // The cut may fall in the header or among the dispatchers, so zero, one or two of them can
      // be complete.
      EXPECT_LE(data.dispatchers.Size(), 2u) << cut;
      EXPECT_TRUE(data.stations.empty()) << cut;
    }
  }
}

TEST_F(DutyFileTest, CountsLargerThanTheFileTakeWhatIsThere) {
  // 0xFFFFFFFF dispatchers announced, one there; then a station count of 1 000 000 with nothing.
  testsupport::WriteFile(DutyFile(), "\x08" "Dutyroll\xFF\xFF\xFF\xFF\xFF\xFF\x05\x00\x00\x00\x02" "Ab"s);
  CDutyShiftData data = Data();
  data.Load(true);
  // Reading has to end with the input, not with the announced count: id 5 and "Ab" are there, the
  // next record is not, and no empty entry may be added for it.
  EXPECT_EQ(Names(data.dispatchers), (std::vector<std::string>{"Ab"}));
  EXPECT_EQ(data.dispatchers.Front().id, 5);
  EXPECT_TRUE(data.stations.empty());
}

TEST_F(DutyFileTest, ReadingMergesKnownStationsAndTakesUnknownOnesOnlyWithMerge) {
  CDutyShiftData file = Sample();
  // The code 1000 stays the same, so the station is recognised by its code and takes the new name
  // from the file.
  file.stations[0].name = "Березино-2";
  file.stations.push_back(CDutyStation{3000, "Новая", ListOf({{1, "C"}})});
  ASSERT_TRUE(file.Save());

  for (const bool merge : {false, true}) {
    CDutyShiftData data = Data();
    data.dispatchers = ListOf({{1, "Held"}});
    data.stations.push_back(CDutyStation{1000, "Березино", ListOf({{1, "Z"}})});
    data.Load(merge);
    data.Load(merge);
    // Dispatchers are appended at every reading, with or without merge and without a check for
    // duplicates: one held plus two readings of two makes five.
    EXPECT_EQ(Names(data.dispatchers), (std::vector<std::string>{"Held", "Иванов Иван Иванович", "Петров",
                                                                   "Иванов Иван Иванович", "Петров"}));
    EXPECT_EQ(data.stations[0].name, "Березино-2");
    // Officers of a known station are appended behind those already held, so "Z" stays in front.
    EXPECT_EQ(Names(data.stations[0].officers), (std::vector<std::string>{"Z", "A", "B", "A", "B"}));
    std::vector<int32_t> codes;
    for (const CDutyStation& s : data.stations) codes.push_back(s.esr);
    // With merge the first reading appends the unknown stations and the second finds them.
    EXPECT_EQ(codes, merge ? (std::vector<int32_t>{1000, 2000, 3000}) : (std::vector<int32_t>{1000})) << merge;
    if (merge) {
      // The first reading appends station 3000 with one "C"; the second finds it by its code and
      // adds the officer again.
      EXPECT_EQ(Names(data.stations[2].officers), (std::vector<std::string>{"C", "C"}));
    }
  }
}

TEST_F(DutyFileTest, WithoutTheSettingOrItsFolderNothingIsReadOrWritten) {
  // No settings path, a settings file without "Relief", and a duty file in a folder that is not there.
  CDutyShiftData none = Sample();
  none.SetSettingsPath({});
  EXPECT_FALSE(none.Save());
  // Load reports nothing; that the two sample dispatchers are still there shows it neither added
  // to the list nor cleared it.
  none.Load(true);
  EXPECT_EQ(none.dispatchers.Size(), 2u);

  temp_.Write("nokey.ini", "[Файлы]\r\nOther=x\r\n");
  CDutyShiftData noKey = Sample();
  noKey.SetSettingsPath(temp_ / "nokey.ini");
  EXPECT_TRUE(noKey.DutyFilePath().empty());
  EXPECT_FALSE(noKey.Save());

  temp_.Write("nofolder.ini", "[Файлы]\r\nRelief=" + (temp_ / "gone" / "relief.dat").string() + "\r\n");
  CDutyShiftData noFolder = Sample();
  noFolder.SetSettingsPath(temp_ / "nofolder.ini");
  EXPECT_FALSE(noFolder.Save());
  noFolder.Load(true);
  // Neither Save nor Load may create the missing folder.
  EXPECT_FALSE(fs::exists(temp_ / "gone"));
}

// Load has a side effect: when the folder exists but the file doesn't, it leaves a file of 0 bytes
// behind. That file has no header, so a later Load adds nothing from it either.
TEST_F(DutyFileTest, ReadingAMissingFileMakesItEmptyAndAddsNothing) {
  CDutyShiftData data = Data();
  data.Load(true);
  EXPECT_TRUE(data.dispatchers.Empty());
  ASSERT_TRUE(fs::exists(DutyFile()));
  EXPECT_EQ(fs::file_size(DutyFile()), 0u);
}

TEST_F(DutyFileTest, ASettingWithBackslashesNamesTheSameFile) {
  // Only the last separator is a backslash; Save has to end up at the same relief.dat that
  // DutyFile() names.
  temp_.Write("win.ini", "[Файлы]\r\nRelief=" + temp_.path().string() + "\\relief.dat\r\n");
  CDutyShiftData data = Sample();
  data.SetSettingsPath(temp_ / "win.ini");
  ASSERT_TRUE(data.Save());
  EXPECT_EQ(testsupport::ReadFile(DutyFile()), Bytes(data));
}

TEST(DutyShiftLists, NextFreeIdIsTheSmallestPositiveIdNotCarried) {
  // Gaps are filled first ({1, 3} gives 2), zero and negative ids don't count ({0, -4, 2} gives
  // 1), and a repeated id must not throw off the search ({1, 1, 2} gives 3).
  const struct {
    std::vector<int32_t> ids;
    int32_t next;
  } cases[] = {{{2, 1}, 3}, {{1, 3}, 2}, {{}, 1}, {{0, -4, 2}, 1}, {{1, 2, 3, 4}, 5}, {{1, 1, 2}, 3}};
  for (const auto& c : cases) {
    CDutyPersonList list;
    for (int32_t id : c.ids) list.Append({id, "x"});
    EXPECT_EQ(list.NextFreeId(), c.next) << ::testing::PrintToString(c.ids);
  }
}

TEST(DutyShiftLists, TheOperationsOfTheRegistration) {
  using Op = void (*)(CDutyPersonList&);
  // Each operation is a lambda without captures, so it converts to the plain function pointer Op.
  // Those that return a result check it themselves. Rotate brings the last entry to the front,
  // which for two entries is a swap.
  const struct {
    const char* what;
    std::vector<std::string> before;
    Op op;
    std::vector<std::string> after;
  } cases[] = {
      {"rotate of two", {"A", "B"}, [](CDutyPersonList& l) { l.Rotate(); }, {"B", "A"}},
      {"rotate of three", {"A", "B", "C"}, [](CDutyPersonList& l) { l.Rotate(); }, {"C", "A", "B"}},
      {"rotate of one", {"A"}, [](CDutyPersonList& l) { l.Rotate(); }, {"A"}},
      {"rotate of none", {}, [](CDutyPersonList& l) { l.Rotate(); }, {}},
      {"move to front", {"A", "B", "C"}, [](CDutyPersonList& l) { EXPECT_TRUE(l.MoveToFront("C")); }, {"C", "A", "B"}},
      {"move is case-sensitive", {"A", "b"}, [](CDutyPersonList& l) { EXPECT_FALSE(l.MoveToFront("B")); }, {"A", "b"}},
      {"add or select a known name", {"A", "B"}, [](CDutyPersonList& l) { l.AddOrSelect("B"); }, {"B", "A"}},
      {"add or select a new name", {"A", "B"}, [](CDutyPersonList& l) { l.AddOrSelect("N"); }, {"N", "A", "B"}},
      {"rename front", {"A", "B"}, [](CDutyPersonList& l) { l.RenameFront("Q"); }, {"Q", "B"}},
      {"rename front of none", {}, [](CDutyPersonList& l) { l.RenameFront("Q"); }, {}},
      {"remove", {"A", "B", "C"}, [](CDutyPersonList& l) { EXPECT_TRUE(l.Remove("B")); }, {"A", "C"}},
      {"remove unknown", {"A"}, [](CDutyPersonList& l) { EXPECT_FALSE(l.Remove("Z")); }, {"A"}},
  };
  for (const auto& c : cases) {
    // Also names the case for an EXPECT that fails inside the operation itself.
    SCOPED_TRACE(c.what);
    CDutyPersonList list;
    int32_t id = 1;
    for (const std::string& name : c.before) list.Append({id++, name});
    c.op(list);
    EXPECT_EQ(Names(list), c.after);
  }
  // A new entry takes the next free id; a moved one keeps its own.
  CDutyPersonList list = ListOf({{2, "A"}, {1, "B"}});
  // "C" gets id 3, since 1 and 2 are taken, giving C3, A2, B1. Moving "A" forward then gives A2,
  // C3, B1, with each id still on its name.
  list.AddAtFront("C");
  list.MoveToFront("A");
  EXPECT_EQ(list.Entries()[0], (CDutyPerson{2, "A"}));
  EXPECT_EQ(list.Entries()[1], (CDutyPerson{3, "C"}));
}

TEST(DutyShiftInitials, SurnameWithInitials) {
  // With 253 letters the space is byte 254 and the B byte 255, so the initial is still seen. With
  // 254 letters the space is the last byte that counts, and only the surname comes back, without a
  // trailing blank.
  const struct {
    std::string name;
    bool ok;
    std::string shortName;
  } cases[] = {{"Aaaa Bbbb Cccc", true, "Aaaa B.C."},
               {"Aaaa Bbbb", true, "Aaaa B."},
               {"Aaaa Bbbb Cccc Dddd", true, "Aaaa B.C."},
               {"Dddd", true, "Dddd"},
               {"  Aaaa   Bbbb  ", true, "Aaaa B."},
               {"Иванов Пётр Сидорович", true, "Иванов П.С."},
               {"", false, ""},
               {"   ", false, ""},
               // Only the first 255 bytes count: the second word starts past them.
               {std::string(255, 'a') + " Bbbb", true, std::string(255, 'a')},
               {std::string(254, 'a') + " Bbbb", true, std::string(254, 'a')},
               {std::string(253, 'a') + " Bbbb", true, std::string(253, 'a') + " B."}};
  for (const auto& c : cases) {
    std::string out = "unchanged";
    EXPECT_EQ(dutyroll::SurnameWithInitials(c.name, out), c.ok) << c.name.substr(0, 40);
    // After a refusal the content of `out` is left unchecked, so callers should go by the return
    // value.
    if (c.ok) {
      EXPECT_EQ(out, c.shortName) << c.name.substr(0, 40);
    }
  }
}

}  // namespace
