// Number boards: the display record and its written form, the colours of
// numbers, the board-text table with its wire form (round trip, damaged
// blocks refused), the haul boards' sub-entries and label layout, the
// boards' numbers and states on the sample polygon, their drawing on an
// offscreen image and the track chains the start gives them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/GameClock.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"
#include "recstore/MarkedText.h"
#include "recstore/engine.h"
#include "sample_fixture.h"
#include "wl/dc.h"
#include "wl/lang.h"

namespace {

using recstore::DbAddr;
using ::testing::HasSubstr;

std::string Named(const std::string& base, int station = 1) { return base + static_cast<char>(station); }
// The fatal stop's text reaches the terminal in UTF-8.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

NumberDisplayRecord Display(DbAddr board, int32_t index, int32_t number, const std::string& text, uint32_t flags = 0) {
  NumberDisplayRecord r;
  r.board = board;
  r.stateIndex = index;
  r.number = number;
  r.text = text;
  r.flags = flags;
  r.textColour = 12;
  return r;
}

recstore::PeRec Unit(int kind, int32_t number, int16_t conditional = 0, int32_t features = 0) {
  recstore::PeRec u{};
  u.TIP_PE = static_cast<char>(kind);
  u.NOMER_PE = number;
  u.USLNR_PE = conditional;
  u.FEATURES = features;
  return u;
}

// A table of a plain entry and a haul entry, as the server writes it.
std::string SampleTable() {
  BoardTextTable& t = BoardTextTable::Instance();
  t.Clear();
  BoardTextEntry plain;
  plain.display = Display(0x100, 3, 2001, "2001");
  t.Store(plain);
  BoardTextEntry haul;
  haul.display = Display(0x200, 7, 0, "0");
  haul.subEntries.push_back({0x301, Display(0, -1, 0, ""), 0});
  haul.subEntries.push_back({0, Display(0x200, 7, 1502, "1502Л", 0x0B), 0x777});
  haul.subEntries.push_back({0x302, Display(0x200, 7, 31, "31"), 0x778});
  t.Store(haul);
  qz::ByteWriter out;
  t.Write(out);
  return out.Take();
}

class BoardTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorFolder(dir_.path().string());
    ModelMemory::Instance().Clear();
    ModelMemory::Instance().SetCount(16);
  }
  void TearDown() override {
    BoardTextTable::Instance().Clear();
    ModelMemory::Instance().Clear();
  }
  testsupport::TempFolder dir_{"vel-boardtext"};
};

}  // namespace

TEST(NumberDisplay, TheRecordOfTrain2001Writes33BytesAndReadsBack) {
  const NumberDisplayRecord r = Display(0x01020304, 9, 2001, "2001", 0x41);
  qz::ByteWriter out;
  r.Write(out);
  ASSERT_EQ(out.Size(), 33u);
  EXPECT_EQ(r.WrittenSize(), 33u);
  const std::string& b = out.Out();
  uint32_t length = 0;
  std::memcpy(&length, b.data() + 16, 4);
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(b.substr(20, 5), std::string("2001\0", 5));

  qz::ByteReader in(b);
  NumberDisplayRecord back;
  back.Read(in);
  ASSERT_TRUE(in.AtEnd());
  EXPECT_TRUE(back.Equals(r));
  EXPECT_EQ(back.board, r.board);
  EXPECT_EQ(back.textColour, r.textColour);
  EXPECT_EQ(back.backColour, kColourNone);
  // Equality leaves out the board and the colours.
  NumberDisplayRecord other = r;
  other.board = 1, other.textColour = 3;
  EXPECT_TRUE(other.Equals(r));
  other.text = "2002";
  EXPECT_FALSE(other.Equals(r));
}

TEST(NumberDisplay, NumbersTakeTheColourOfTheirRange) {
  testsupport::TempFolder dir("vel-colours");
  ASSERT_TRUE(ProfileSetFile(dir.Write("ambrin.ini", "[настройка]\r\nЯзык=русский\r\n").c_str()));
  EXPECT_EQ(PackNumberColours("3,4"), 0x3400);
  EXPECT_EQ(PackNumberColours("12,11,10,15"), 0xCBAF);
  EXPECT_EQ(PackNumberColours("1,2,3,4,5"), 0x1234);
  EXPECT_EQ(PackNumberColours("17,,2"), 0x1020) << "only the low four bits; a missing number counts 0";
  // The default setting "12,11,10,15".
  const std::pair<int32_t, uint32_t> cases[] = {
      {999, PaletteColor(12)},   {0, PaletteColor(12)},      {1000, PaletteColor(11)}, {1502, PaletteColor(11)},
      {5999, PaletteColor(11)},  {6000, PaletteColor(10)},   {6500, PaletteColor(10)}, {7000, PaletteColor(11)},
      {9999, PaletteColor(11)},  {10000, PaletteColor(15)},  {10002, PaletteColor(15)}, {20000, PaletteColor(15)},
      {20001, kLightGrey},       {20500, kLightGrey},
  };
  for (const auto& [number, colour] : cases) EXPECT_EQ(NumberColour(number), colour) << number;
}

TEST(NumberDisplay, EachKindOfUnitShowsItsNumber) {
  struct Case {
    recstore::PeRec unit;
    int32_t number;
  } cases[] = {
      {Unit(0, 2001), 2001},  {Unit(0, 0, 15), 20015}, {Unit(0, 0), 0},       {Unit(2, 0), 10001},
      {Unit(3, 0), 10002},    {Unit(4, 5), 10003},     {Unit(8, 7), 10004},   {Unit(8, 7, 0, 4), 7},
      {Unit(1, 55), 10000},   {Unit(10, 0, 3), 10000}, {Unit(1, 0), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DisplayNumberOfUnit(c.unit), c.number) << int{c.unit.TIP_PE} << "/" << c.unit.NOMER_PE;
}

// The marked-text field holds a flag byte of train marks before its letters:
// the board's text shows only the letters, its flags take the marks.
TEST(NumberDisplay, AUnitsTextShowsItsLettersAndNotItsMarkByte) {
  testsupport::TempFolder dir("vel-marks");
  ASSERT_TRUE(ProfileSetFile(dir.Write("ambrin.ini", "[настройка]\r\nЯзык=русский\r\n").c_str()));
  struct Case {
    uint8_t marks;
    const char* letters;
    const char* text;
  } cases[] = {
      {0x00, "", "2002"}, {0x00, "1180", "20021180"}, {0x08, "1180", "20021180"}, {0x08, "", "2002"}, {0x3F, "AB", "2002AB"},
  };
  for (const Case& c : cases) {
    recstore::PeRec unit = Unit(0, 2002);
    recstore::PackMarkedText(unit.LITER_PE, c.marks, c.letters);
    EXPECT_EQ(UnitDisplayText(unit), c.text) << int{c.marks} << "/" << c.letters;
    NumberDisplayRecord record;
    record.FillFromUnit(unit, 0, 0);
    EXPECT_EQ(record.flags, c.marks & 0x3Fu) << int{c.marks};
    EXPECT_EQ(record.text, c.text);
  }
}

TEST_F(BoardTextTest, StoringReportsOnlyRealChanges) {
  BoardTextTable& t = BoardTextTable::Instance();
  BoardTextEntry e;
  e.display = Display(0x100, 3, 2001, "2001");
  EXPECT_TRUE(t.Store(e));
  EXPECT_FALSE(t.Store(e)) << "an equal entry";
  e.display.textColour = 5;
  EXPECT_FALSE(t.Store(e)) << "colours are not compared";
  e.display.number = 2003, e.display.text = "2003";
  EXPECT_TRUE(t.Store(e));
  BoardTextEntry found;
  ASSERT_TRUE(t.Find(0x100, found));
  EXPECT_EQ(found.display.number, 2003);
  // A number of 0 removes the entry; a second one changes nothing.
  BoardTextEntry none;
  none.display.board = 0x100;
  EXPECT_TRUE(t.Store(none));
  EXPECT_FALSE(t.Find(0x100, found));
  EXPECT_FALSE(t.Store(none));
}

TEST_F(BoardTextTest, AWrittenTableReadsBackByteForByte) {
  const std::string bytes = SampleTable();
  ASSERT_EQ(bytes.size(), BoardTextSize());
  EXPECT_EQ(bytes.size(), (29 + 4 + 4) + (29 + 1 + 4 + 3 * 60));
  std::vector<char> buffer(bytes.size());
  BoardTextWrite(buffer.data(), buffer.size());
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), bytes);

  BoardTextTable::Instance().Clear();
  ASSERT_TRUE(BoardTextRead(bytes.data(), bytes.size()));
  qz::ByteWriter again;
  BoardTextTable::Instance().Write(again);
  EXPECT_EQ(again.Out(), bytes);
  // A sub-entry's text slot: the text and its NUL, its length, the value 15.
  const size_t sub = 37 + 29 + 1 + 4 + 60;
  EXPECT_EQ(bytes.substr(sub + 24, 6), std::string("1502\xcb\0", 6));
  uint32_t length = 0, capacity = 0;
  std::memcpy(&length, bytes.data() + sub + 40, 4);
  std::memcpy(&capacity, bytes.data() + sub + 44, 4);
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(capacity, 15u);
}

TEST_F(BoardTextTest, AReceivedTableReplacesTheLocalOne) {
  const std::string bytes = SampleTable();
  BoardTextTable& t = BoardTextTable::Instance();
  BoardTextEntry local;
  local.display = Display(0x999, 11, 44, "44");
  t.Store(local);
  ASSERT_TRUE(t.Read(bytes.data(), bytes.size()));
  BoardTextEntry found;
  EXPECT_FALSE(t.Find(0x999, found)) << "a local entry the server no longer has goes";
  EXPECT_EQ(t.Entries().size(), 2u);
  ASSERT_TRUE(t.Read(bytes.data(), 0));
  EXPECT_TRUE(t.Entries().empty()) << "an empty block empties the table";
}

TEST_F(BoardTextTest, ABlockCutAtAnyLengthIsRefusedAndChangesNothing) {
  const std::string bytes = SampleTable();
  const size_t boundary = 37;  // the end of the first entry
  for (size_t n = 1; n < bytes.size(); ++n) {
    SampleTable();  // the local table before each block
    const bool read = BoardTextRead(bytes.data(), n);
    EXPECT_EQ(read, n == boundary) << n;
    if (!read) {
      EXPECT_EQ(BoardTextTable::Instance().Entries().size(), 2u) << n;
    }
  }
  EXPECT_THAT(dir_.Read("serious.err"), HasSubstr("повреждён, не принят"));
}

TEST_F(BoardTextTest, LengthsAndCountsThatDoNotFitAreRefused) {
  const std::string good = SampleTable();
  auto patched = [&good](size_t at, uint32_t value) {
    std::string b = good;
    std::memcpy(b.data() + at, &value, 4);
    return b;
  };
  const size_t haul = 37, subBytes = haul + 30;  // the haul entry's S
  const std::pair<std::string, const char*> cases[] = {
      {patched(16, 0), "a text length of 0"},
      {patched(16, 0xFFFFFFFF), "a text length past the block"},
      {patched(subBytes, 59), "a sub-entry count that is no whole number of sub-entries"},
      {patched(subBytes, 240), "more sub-entries than the block holds"},
      {patched(subBytes, 0xFFFFFFF0), "a huge count"},
      {patched(4, 0), "a state index below 1"},
      {patched(4, 16), "a state index outside the model memory"},
  };
  for (const auto& [bytes, why] : cases) {
    SampleTable();
    EXPECT_FALSE(BoardTextRead(bytes.data(), bytes.size())) << why;
    EXPECT_EQ(BoardTextTable::Instance().Entries().size(), 2u) << why;
  }
  // The index of a repeater is no board's own.
  ModelMemory::Instance().Repeaters()[3] = 5;
  SampleTable();
  EXPECT_FALSE(BoardTextRead(good.data(), good.size()));
}

TEST(HaulLayoutTest, LabelsMoveApartTheLeastAndStayInsideTheBoard) {
  // Labels of (desired centre, width) added in turn to a board's bounds.
  auto laid = [](int left, int right, std::vector<std::pair<int, int>> labels) {
    HaulLayout layout(left, right);
    for (const auto& [desired, width] : labels) {
      HaulLayout::Label l;
      l.desired = desired;
      l.width = width;
      layout.Add(l);
    }
    return layout;
  };
  // One label near the right bound is held inside.
  EXPECT_EQ(laid(0, 100, {{98, 20}}).Labels()[0].Right(), 100);
  // Two labels wanting the same place end side by side, not overlapping.
  {
    const HaulLayout layout = laid(0, 200, {{100, 30}, {100, 30}});
    const auto& ls = layout.Labels();
    ASSERT_EQ(ls.size(), 2u);
    EXPECT_GE(layout.Gap(0, 1), 0);
    EXPECT_LE(layout.Gap(0, 1), 2);
    EXPECT_GE(ls[0].Left(), 0);
    EXPECT_LE(ls[1].Right(), 200);
    EXPECT_LE(std::abs((ls[0].centre + ls[1].centre) / 2 - 100), 2) << "both moved about equally";
  }
  // Three labels that do not fit are pressed together evenly from the left
  // bound.
  {
    const HaulLayout layout = laid(10, 70, {{40, 30}, {40, 30}, {40, 30}});
    const auto& ls = layout.Labels();
    ASSERT_EQ(ls.size(), 3u);
    // T = 90, E = 90 + 10 - 70 = 30: each next one 10 further to the left.
    EXPECT_EQ(ls[0].centre, 15 + 10);
    EXPECT_EQ(ls[1].centre, 15 + 10 + 30 - 10);
    EXPECT_EQ(ls[2].centre, 15 + 10 + 60 - 20);
  }
  // Labels apart from each other stay where they want to be.
  {
    const HaulLayout layout = laid(0, 300, {{50, 20}, {150, 20}, {250, 20}});
    for (const HaulLayout::Label& l : layout.Labels()) EXPECT_EQ(l.centre, l.desired);
  }
}

// ---- On the sample polygon ----

class BoardSampleTest : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
  }
  void TearDown() override {
    BoardTextTable::Instance().Clear();
    SetExchangeMode(Exchange::Field);
    SeGlobal().SetModelCommandSink(false);
    ModelMemory::Instance().Clear();
    SampleFixture::TearDown();
  }
  static DbAddr A(const std::string& base, int station = 1) { return o_base(Named(base, station), true).Address(); }
  static std::vector<std::string> Names(const std::vector<HaulSubEntry>& subs) {
    std::vector<std::string> names;
    for (const HaulSubEntry& s : subs) {
      const std::string full = s.section ? o_base(s.section).FullName() : std::string();
      names.push_back(full.empty() ? "gap" : full.substr(0, full.size() - 1));
    }
    return names;
  }
  static std::vector<std::string> Slaves(const std::string& board) {
    std::vector<std::string> names;
    const o_base b(Named(board), true);
    for (long k = 0; k < b.SlaveCount(); ++k) {
      const std::string full = o_base(b.SlaveRecordAt(k)).FullName();
      names.push_back(full.substr(0, full.size() - 1));
    }
    return names;
  }
  static uint8_t& Live(const std::string& base) {
    return ModelMemory::Instance().LiveView().at(o_base(Named(base), true).HARD_POS);
  }
};

TEST_F(BoardSampleTest, TheStartGivesEachBoardTheWholeChainOfItsStretch) {
  // The haul board names its stretch by its two ends.
  EXPECT_EQ(Slaves("№П"), (std::vector<std::string>{"Н1П", "Н3П'2"}));
  std::vector<HaulSubEntry> subs;
  HaulBoardSubEntries(A("№П"), subs);
  EXPECT_EQ(Names(subs), (std::vector<std::string>{"Н1П", "gap", "Н3П'2"})) << "sections that are not neighbours";

  // A set whose middle section has no neighbour towards the third gets a
  // gap after it.
  SetNumberBoardSlaves({0, A("Ч2П"), A("Ч1П'2"), A("Н2П")}, A("№П2"));
  HaulBoardSubEntries(A("№П2"), subs);
  EXPECT_EQ(Names(subs), (std::vector<std::string>{"Ч2П", "Ч1П'2", "gap", "Н2П"}));
  for (const char* section : {"Ч2П", "Ч1П'2", "Н2П"}) {
    ASSERT_EQ(recstore::SetCurrentMember(recstore::SLAVE_SET, A(section)), recstore::kOk);
    ASSERT_EQ(recstore::Disconnect(recstore::SLAVE_SET), recstore::kOk);
  }

  // Restoring a saved game keeps the stored members.
  ReadNumberBoards(true);
  EXPECT_EQ(Slaves("№П"), (std::vector<std::string>{"Н1П", "Н3П'2"}));

  const int32_t stayed = ReadNumberBoards(false);
  EXPECT_EQ(Slaves("№П"), (std::vector<std::string>{"Н1П", "Н2П", "Н3П'2"}));
  HaulBoardSubEntries(A("№П"), subs);
  EXPECT_EQ(Names(subs), (std::vector<std::string>{"Н1П", "Н2П", "Н3П'2"}));
  // The boards of one section and the repeater stay in the list; the board
  // of an approach section and the haul board leave it.
  std::vector<std::string> listed;
  for (DbAddr b : NumberBoardList()) listed.push_back(o_base(b).FullName());
  EXPECT_EQ(stayed, 4);
  EXPECT_THAT(listed, ::testing::UnorderedElementsAre(Named("№1"), Named("№2"), Named("№П2"), Named("№1", 2)));
}

TEST_F(BoardSampleTest, OverlappingStretchesStopTheStartNamingBothBoards) {
  ReadNumberBoards(false);
  // A second board over Н2П: its chain meets a section of №П.
  EXPECT_EXIT(SetNumberBoardSlaves({A("Н1П"), A("Н2П")}, A("№Ч")), ::testing::ExitedWithCode(1),
              HasSubstr(U8(u8"[объект 'Н2П'(ст.1);табло '№П'(ст.1)]")));
}

TEST_F(BoardSampleTest, APlainBoardShowsTheNumberItIsGiven) {
  o_numbas board = o_numbas::At(A("№1"));
  ASSERT_EQ(board.Class(), SeClass::o_number);
  const NumberDisplayRecord r = Display(A("№1"), board.HARD_POS, 2001, "2001");
  EXPECT_TRUE(board.PaintNumber(r, A("IП"), 0x55));
  BoardTextEntry e;
  ASSERT_TRUE(BoardTextFind(A("№1"), e));
  EXPECT_EQ(e.display.text, "2001");
  EXPECT_NE(ModelMemory::Instance().Painted().at(board.HARD_POS) & kStateRedrawMark, 0);
  EXPECT_FALSE(board.PaintNumber(r, A("IП"), 0x55)) << "the same number again";
  NumberDisplayRecord off = r;
  off.flags |= kDisplayRemove;
  EXPECT_TRUE(board.PaintNumber(off, A("IП"), 0x55));
  EXPECT_FALSE(BoardTextFind(A("№1"), e));
}

TEST_F(BoardSampleTest, TwoTrainsOnAHaulSectionShareItAndTheFirstLeavesNoTrace) {
  ReadNumberBoards(false);
  o_numbas board = o_numbas::At(A("№П"));
  ASSERT_EQ(board.Class(), SeClass::o_peregon);
  const DbAddr n2 = A("Н2П");
  auto subs = [&] {
    BoardTextEntry e;
    EXPECT_TRUE(BoardTextFind(A("№П"), e));
    return e.subEntries;
  };
  board.PaintNumber(Display(A("№П"), board.HARD_POS, 2001, "2001"), n2, 0x71);
  EXPECT_EQ(subs().size(), 3u) << "the first takes the section's free sub-entry";
  EXPECT_EQ(subs()[1].trainKey, 0x71u);
  EXPECT_EQ(Live("№П"), 1);
  board.PaintNumber(Display(A("№П"), board.HARD_POS, 2003, "2003"), n2, 0x72);
  ASSERT_EQ(subs().size(), 4u) << "the second gets a copy";
  EXPECT_EQ(Names(subs()), (std::vector<std::string>{"Н1П", "Н2П", "Н2П", "Н3П'2"}));
  board.PaintNumber(Display(A("№П"), board.HARD_POS, 2001, "2001", kDisplayRemove), n2, 0x71);
  ASSERT_EQ(subs().size(), 3u) << "cleared and tidied away";
  EXPECT_EQ(subs()[1].trainKey, 0x72u);
  EXPECT_EQ(subs()[1].display.text, "2003");
  EXPECT_EQ(Live("№П"), 1);
  board.PaintNumber(Display(A("№П"), board.HARD_POS, 2003, "2003", kDisplayRemove), n2, 0x72);
  EXPECT_EQ(Live("№П"), 0) << "no train on the board";
}

TEST_F(BoardSampleTest, AHardBoardAndItsSectionKeepInStep) {
  // №1 shows IП. With the model's command sink the board follows the
  // section; without one (a display of field equipment) the section follows
  // the board: an unlit board clears the section's occupation.
  struct Case {
    bool sink;
    uint8_t section, board;
    uint8_t sectionAfter, boardAfter;
  } cases[] = {
      {true, 1, 0, 1, 1},  {true, 0, 1, 0, 0},  {true, 2, 0, 2, 0},
      {false, 1, 0, 0, 0}, {false, 0, 1, 1, 1}, {false, 2, 0, 2, 0},
      {true, 3, 0, 1, 1} /* shown occupied and locked: the section keeps occupied */,
  };
  for (const Case& c : cases) {
    SetExchangeMode(c.sink ? Exchange::Local : Exchange::Field);
    SeGlobal().SetModelCommandSink(c.sink);
    Live("IП") = c.section;
    Live("№1") = c.board;
    o_numbas::At(A("№1")).Refresh();
    EXPECT_EQ(Live("IП"), c.sectionAfter) << c.sink << " " << int{c.section} << "/" << int{c.board};
    EXPECT_EQ(Live("№1"), c.boardAfter) << c.sink << " " << int{c.section} << "/" << int{c.board};
  }
}

TEST_F(BoardSampleTest, BoardsAreDrawnWithTheirNumbers) {
  ReadNumberBoards(false);
  ModelMemory& memory = ModelMemory::Instance();
  o_numbas plain = o_numbas::At(A("№1"));  // cells 9..12 of row 5
  plain.PaintNumber(Display(A("№1"), plain.HARD_POS, 2001, "2001"), A("IП"), 0x55);
  o_numbas haul = o_numbas::At(A("№П"));  // cells 29..41 of row 2
  haul.PaintNumber(Display(A("№П"), haul.HARD_POS, 31, "31"), A("Н2П"), 0x56);
  // The board lit, as the redraw pass paints it.
  memory.Painted().at(plain.HARD_POS) = 1;
  memory.Processed().at(plain.HARD_POS) = 1;

  wl::TMemoryDC dc(400, 80, wl::Rgb(0, 0, 0));
  plain.Paint(dc);
  haul.Paint(dc);
  auto count = [&dc](int left, int top, int right, int bottom, auto match) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += match(dc.GetPixel(x, y));
    return n;
  };
  const auto is = [](wl::TColor c) { return [c](wl::TColor p) { return p == c; }; };
  // The text is smoothed: its pixels are reddish, neither box nor ground.
  const auto reddish = [](wl::TColor p) { return wl::GetRValue(p) > 2 * wl::GetGValue(p) + 40; };
  // The plain board: its box in the lit state's colour, the number on it.
  EXPECT_GT(count(72, 40, 104, 48, is(PaletteRgb(8))), 100);
  EXPECT_GT(count(72, 38, 104, 50, reddish), 10) << "the number in the colour of 12";
  // The haul board: the label in the board's second colour within Н2П's
  // third of the board, the number on it.
  const int left = 8 * 29, third = 8 * 13 / 3;
  EXPECT_GT(count(left + third, 16, left + 2 * third, 24, is(PaletteRgb(8))), 20);
  EXPECT_GT(count(left + third, 14, left + 2 * third, 26, reddish), 5);
  EXPECT_EQ(count(left, 14, left + third, 26, is(PaletteRgb(8))), 0) << "nothing over Н1П's share";
  EXPECT_EQ(count(left + 2 * third, 14, left + 3 * third, 26, is(PaletteRgb(8))), 0) << "nor over Н3П's";

  // Unlit and without number the plain board takes the background.
  BoardTextTable::Instance().Clear();
  memory.Painted().at(plain.HARD_POS) = 0;
  wl::TMemoryDC blank(400, 80, wl::Rgb(0, 0, 0));
  plain.Paint(blank);
  EXPECT_EQ(blank.GetPixel(8 * 10 + 4, 8 * 5 + 4), wl::Rgb(0, 0, 0));
}

class TrainNumberTest : public BoardSampleTest {
 protected:
  DbAddr Place(int kind, int32_t number, DbAddr section, int32_t checkUp = 0) {
    recstore::PeRec unit = Unit(kind, number);
    unit.G_PE = unit.H_PE = section;
    unit.TIME_CHECK_UP = checkUp;
    EXPECT_EQ(recstore::CreateRecord(unit), recstore::kOk);
    DbAddr a = 0;
    recstore::GetCurrentRecord(&a);
    return a;
  }
  static BoardTextEntry Shown(const std::string& board) {
    BoardTextEntry e;
    BoardTextFind(A(board), e);
    return e;
  }
};

TEST_F(TrainNumberTest, ASectionsBoardShowsTheTrainWithTheLowestNumber) {
  GameClock::Instance().Set(50000, 1);
  const DbAddr track = A("IП");
  Place(0, 2001, track);
  const DbAddr low = Place(0, 1502, track);
  Place(5, 0, track);  // a wagon group without a number
  TrainNumberDisplay display;
  display.UpdateForSection(track);
  EXPECT_EQ(display.record.board, A("№1"));
  EXPECT_EQ(display.trainKey, low);
  EXPECT_TRUE(display.Refresh());
  const BoardTextEntry shown = Shown("№1");
  EXPECT_EQ(shown.display.number, 1502);
  EXPECT_EQ(shown.display.text, "1502");
  EXPECT_EQ(shown.display.textColour, PaletteColor(11)) << "the second colour";

  // A unit whose check-up time lies ahead wins, with its text.
  const DbAddr checked = Place(0, 3001, track, 60000);
  display.UpdateForSection(track);
  EXPECT_EQ(display.trainKey, checked);
  EXPECT_EQ(display.record.text, ResourceText(14459).narrow);

  // Taken off, the number leaves the board.
  display.UpdateForSection(track);
  display.Refresh();
  display.TakeOff(display.trainKey, false);
  EXPECT_EQ(Shown("№1").display.number, 0);
}

TEST_F(TrainNumberTest, ASectionWithoutABoardShowsNothing) {
  const DbAddr haul = A("Н2П");  // no board before the chain pass gives it one
  Place(0, 2001, haul);
  TrainNumberDisplay display;
  display.UpdateForSection(haul);
  EXPECT_EQ(display.record.board, 0u);
  EXPECT_FALSE(display.Refresh());
  EXPECT_TRUE(BoardTextTable::Instance().Entries().empty());
}

TEST_F(BoardSampleTest, ATrainInTheGapBesideASectionTakesTheGap) {
  // Before the chain pass №П runs Н1П, gap, Н3П'2.
  o_numbas board = o_numbas::At(A("№П"));
  board.PaintNumber(Display(A("№П"), board.HARD_POS, 2001, "2001", kDisplayInGap), A("Н1П"), 0x71);
  BoardTextEntry e;
  ASSERT_TRUE(BoardTextFind(A("№П"), e));
  ASSERT_EQ(Names(e.subEntries), (std::vector<std::string>{"Н1П", "gap", "Н3П'2"}));
  EXPECT_EQ(e.subEntries[1].trainKey, 0x71u);
  EXPECT_EQ(e.subEntries[1].display.flags & (kDisplayInGap | kDisplayRemove), 0u);
  board.PaintNumber(Display(A("№П"), board.HARD_POS, 2001, "2001", kDisplayInGap | kDisplayRemove), A("Н1П"), 0x71);
  ASSERT_TRUE(BoardTextFind(A("№П"), e));
  EXPECT_EQ(e.subEntries[1].trainKey, 0u);
  EXPECT_EQ(Live("№П"), 0);
}

TEST_F(BoardSampleTest, ABoardWithoutAPictureIsLoggedAndPaintsNoNumber) {
  o_numbas plain = o_numbas::At(A("№2"));
  plain.PaintNumber(Display(A("№2"), plain.HARD_POS, 2001, "2001"), A("IIП"), 0x55);
  ModelMemory::Instance().Processed().at(plain.HARD_POS) = 1;
  ModelMemory::Instance().Painted().at(plain.HARD_POS) = 1;
  ASSERT_TRUE(PictureCursor::RemoveAll(plain));
  wl::TMemoryDC dc(400, 80, wl::Rgb(0, 0, 0));
  plain.Paint(dc);
  o_numbas::At(A("№П")).Paint(dc);  // a haul board, its picture still there
  ASSERT_TRUE(PictureCursor::RemoveAll(o_numbas::At(A("№П"))));
  o_numbas::At(A("№П")).Paint(dc);
  EXPECT_THAT(dir_.Read("serious.err"), HasSubstr("\"Не найден слайд\" для табло №2"));
  EXPECT_THAT(dir_.Read("serious.err"), HasSubstr("\"Не найден слайд\" для табло №П"));
}
