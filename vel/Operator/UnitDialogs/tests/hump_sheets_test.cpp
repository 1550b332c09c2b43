// What the hump dialogs make of the model's records: the sorting tracks'
// cells, colours and order, the destination entries, the consist sheet's
// cells, cut marks and splitter, and the units list's place filter.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Operator/HumpSheets.h"
#include "qzlib/Packed.h"
#include "recstore/schema.h"

namespace {

// Checks the functions that turn track, destination and unit records into cell texts, colours,
// sort order, cut marks and place matches. Nothing is loaded and no window opens: Track and UnitAt
// build zero-filled records in memory and set just the fields a test needs. Most checks run
// through tables of input and expected result, with the limits on both sides. The tests share no
// state, so their order does not matter.
SortTrackRecord Track(const char* name, const char* destination, int32_t code, int32_t capacity, int32_t wagons,
                      int32_t fill) {
  SortTrackRecord t{};
  // strncpy pads a short name with zeros but adds no terminator to one that fills the field, so
  // code reading these fields must stop at the field's size.
  std::strncpy(t.TrackName, name, sizeof t.TrackName);
  std::strncpy(t.Destination, destination, sizeof t.Destination);
  t.DestinationCode = code;
  t.Capacity = capacity;
  t.Occupied = wagons;
  t.FillPercent = fill;
  return t;
}

// The colour comes from the cell's text, not from the record: up to 50 is white, 51 to 80 yellow,
// 81 and above red. Empty text and the space-padded form count as white here.
TEST(HumpSheets, TheFillCellIsColouredByTheNumberItShows) {
  const struct {
    const char* text;
    uint32_t colour;
  } cases[] = {{"00 %", kFillWhite}, {"07 %", kFillWhite}, {"50 %", kFillWhite}, {"51 %", kFillYellow},
               {"80 %", kFillYellow}, {"81 %", kFillRed}, {"100 %", kFillRed}, {"", kFillWhite}, {" 7%", kFillWhite}};
  for (const auto& c : cases) EXPECT_EQ(FillCellColour(c.text), c.colour) << c.text;
}

TEST(HumpSheets, TheParkCellsOfATrack) {
  const auto cells = ParkTrackCells(Track("1С", "Озёрная", 0, 20, 2, 7));
  ASSERT_EQ(cells.size(), 8u);
  EXPECT_EQ(cells[0], "1С");
  EXPECT_EQ(cells[2], "") << "no code, no text";
  EXPECT_EQ(cells[3], "20");
  // Wagon count and fill are padded with a zero to two digits, while the capacity is shown as it
  // is.
  EXPECT_EQ(cells[4], "02");
  EXPECT_EQ(cells[5], "07 %");
  EXPECT_EQ(ParkTrackCells(Track("3С", "Лесная", 12360, 10, 1, 10))[2], "12360");
  // A name that fills its field has no terminator: it is cut there.
  SortTrackRecord full = Track("", "", 1, 1, 0, 0);
  std::memset(full.TrackName, 'A', sizeof full.TrackName);
  std::memset(full.Destination, 'B', sizeof full.Destination);
  const auto fullCells = ParkTrackCells(full);
  EXPECT_EQ(fullCells[0], std::string(sizeof full.TrackName, 'A'));
  EXPECT_EQ(fullCells[1], std::string(sizeof full.Destination, 'B'));
}

// Compare must return exactly -1, 0 or 1, and direction -1 negates it. For column 3, 20 against 15
// gives 1 ascending and -1 descending. Columns 6, 7 and -1 have no order, so any two tracks are
// equal there.
TEST(HumpSheets, TheComparatorOrdersByEachColumnAndDirection) {
  const SortTrackRecord a = Track("1С", "Озёрная", 0, 20, 2, 10);
  const SortTrackRecord b = Track("2С", "Лесная", 12360, 15, 1, 7);
  const struct {
    int column;
    int aToB;  // the sign of Compare(a, b) ascending
  } cases[] = {{0, -1}, {1, 1}, {2, -1}, {3, 1}, {4, 1}, {5, 1}, {6, 0}, {7, 0}, {-1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    EXPECT_EQ(HillWayListComparator(c.column, 1).Compare(a, b), c.aToB);
    EXPECT_EQ(HillWayListComparator(c.column, -1).Compare(a, b), -c.aToB);
    EXPECT_EQ(HillWayListComparator(c.column, 1).Compare(a, a), 0);
  }
  // Names compare as unsigned bytes: a Cyrillic letter after every Latin one.
  EXPECT_LT(HillWayListComparator(0, 1).Compare(Track("Z", "", 0, 0, 0, 0), Track("Ж", "", 0, 0, 0, 0)), 0);
}

TEST(HumpSheets, TheConsistSheetsTrackRowsAndAssignedText) {
  const auto none = SheetTrackCells(NoTrackRecord());
  EXPECT_EQ(none[0], "");
  EXPECT_EQ(none[1], "путь не установлен");
  for (size_t c = 2; c < none.size(); ++c) EXPECT_EQ(none[c], "") << c;
  // The text in the row's second cell is for the track list only; a wagon without a track shows
  // nothing.
  EXPECT_EQ(AssignedTrackText(NoTrackRecord()), "");
  EXPECT_EQ(AssignedTrackText(Track("1С", "Озёрная", 0, 20, 0, 0)), "1С (Озёрная)");
  EXPECT_EQ(AssignedTrackText(Track("3С", "Лесная", 12360, 10, 0, 0)), "3С (Лесная 12360)");
  const auto cells = SheetTrackCells(Track("3С", "Лесная", 12360, 10, 1, 7));
  EXPECT_EQ(cells[2], "12360");
  // Unlike the park's cells, the sheet pads with spaces: the capacity to four characters, the fill
  // to two before the percent sign.
  EXPECT_EQ(cells[3], "  10");
  EXPECT_EQ(cells[5], " 7%");
}

TEST(HumpSheets, DestinationEntriesAreWhole29ByteRecords) {
  HumpDestinationEntry e[3] = {};
  std::strcpy(e[0].Name, "Озёрная");
  e[1].Code = 12360;
  std::memset(e[2].Name, 'X', sizeof e[2].Name);  // no terminator
  std::string bytes(reinterpret_cast<const char*>(e), sizeof e);
  // A tail shorter than a record is dropped: 87 bytes plus 28 still give three entries, not four.
  for (size_t extra : {size_t{0}, size_t{5}, size_t{28}}) {
    SCOPED_TRACE(extra);
    const auto entries = DestinationEntries(bytes + std::string(extra, '\x7f'));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(FieldText(entries[0].Name), "Озёрная");
    EXPECT_EQ(qz::Value(entries[1].Code), 12360);
    // An unterminated name loses its last byte here, whereas ParkTrackCells keeps the whole field.
    EXPECT_EQ(FieldText(entries[2].Name), std::string(sizeof e[2].Name - 1, 'X'));
  }
  EXPECT_TRUE(DestinationEntries(bytes.substr(0, 28)).empty());
}

// Above 99999 the code keeps everything before the tens digit and then the units digit: 123456
// gives 1234 and 6, shown as 12346. Smaller codes are padded with zeros to five digits.
TEST(HumpSheets, CargoCodesDropTheirTensDigitAboveFiveDigits) {
  const struct {
    int32_t cargo;
    const char* shown;
  } cases[] = {{123456, "12346"}, {99999, "99999"}, {100000, "10000"}, {42, "00042"}, {0, "00000"}};
  for (const auto& c : cases) EXPECT_EQ(CargoCodeText(c.cargo), c.shown) << c.cargo;
}

// A wagon is marked when it and the wagon just before it both have a track and the two differ. The
// first wagon therefore has no mark, and in 7, 0, 9 the 9 is not compared with the 7.
TEST(HumpSheets, ACutMarkWhereTheTrackChanges) {
  const struct {
    std::vector<int32_t> tracks;
    std::vector<bool> marks;
  } cases[] = {
      {{7, 7, 9}, {false, false, true}},
      {{7, 0, 9}, {false, false, false}},  // a wagon without a track breaks the comparison
      {{7, 9, 7}, {false, true, true}},
      {{0, 0}, {false, false}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(CutMarks(c.tracks), c.marks);
}

// The share is stored in thousandths and accepted from 50 to 950, both included. A value outside
// gives 0.2, while a missing one gives 0.5.
TEST(HumpSheets, TheSplitterShareFromItsStoredValue) {
  EXPECT_DOUBLE_EQ(SplitterFraction(std::nullopt), 0.5);
  const struct {
    uint32_t stored;
    double share;
  } cases[] = {{960, 0.2}, {40, 0.2}, {50, 0.05}, {950, 0.95}, {500, 0.5}, {0xFFFFFFFF, 0.2}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(SplitterFraction(c.stored), c.share) << c.stored;
  EXPECT_EQ(SplitterStoredValue(0.5), 500u);
  // 0.99 would be 990, outside the accepted range, so 200 is stored, which reads back as 0.2.
  EXPECT_EQ(SplitterStoredValue(0.99), 200u);
  EXPECT_EQ(SplitterStoredValue(0.01), 200u);
  EXPECT_EQ(SplitterStoredValue(-std::numeric_limits<double>::infinity()), 200u);
  // Every ordered comparison with NaN is false, and converting NaN or infinity to an integer is
  // undefined, so the range check has to reject them before the conversion.
  EXPECT_EQ(SplitterStoredValue(std::numeric_limits<double>::quiet_NaN()), 200u);
}

UnitListItem UnitAt(int32_t a, int32_t b, bool headSet = true, int16_t outOfZone = 0) {
  UnitListItem item{};
  recstore::PeRec pe{};
  pe.G_PE = headSet ? 77 : 0;
  pe.OUT_OF_OBSCURE_PE = outOfZone;
  // The item carries the unit's record as raw bytes, so PeRec must fit into view.data.
  std::memcpy(item.view.data, &pe, sizeof pe);
  item.stationA = a;
  item.stationB = b;
  return item;
}

// The two codes must match as a pair, so one shared station is not enough. With `all` set, neither
// the codes nor a missing head object matter, but a unit out of the tracking zone is still left
// out.
TEST(HumpSheets, AUnitIsAtAPlaceByBothCodesInEitherOrder) {
  const struct {
    UnitListItem unit;
    int32_t first, second;
    bool all, at;
  } cases[] = {
      {UnitAt(100, 200), 100, 200, false, true},
      {UnitAt(200, 100), 100, 200, false, true},
      {UnitAt(100, 200), 100, 0, false, false},  // a station of the haul is not the haul
      {UnitAt(100, 0), 100, 0, false, true},
      {UnitAt(100, 0, false), 100, 0, false, false},  // no head object
      {UnitAt(100, 0, false), 0, 0, true, true},
      {UnitAt(100, 0, true, 1), 0, 0, true, false},  // out of the tracking zone
      {UnitAt(0, 0), 0, 0, false, true},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(UnitAtPlace(cases[i].unit, cases[i].first, cases[i].second, cases[i].all), cases[i].at) << i;
}

TEST(HumpSheets, TheUnitsParkAndTrackCells) {
  UnitListItem u = UnitAt(0, 0);
  std::strcpy(u.headName, "6П\x01");
  EXPECT_EQ(UnitParkCell(u), "");
  EXPECT_EQ(UnitTrackCell(u), "6П") << "the head object's name without its last character";
  // With place2 still zero the track cell falls back to the head object's name; once both are set,
  // place1 is the park and place2 the track.
  u.place1 = 2;
  EXPECT_EQ(UnitTrackCell(u), "6П") << "both numbers are needed";
  u.place2 = 5;
  EXPECT_EQ(UnitParkCell(u), "2");
  EXPECT_EQ(UnitTrackCell(u), "5");
  EXPECT_EQ(UnitPlaceCell(UnitAt(0, 0)), ">");
}

}  // namespace
