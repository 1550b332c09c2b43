// The track-number column: what it writes beside expanded stations, which
// track lies at a height, and the column in the real layout.
#include <gtest/gtest.h>

#include "Hem/HemColors.h"
#include "HemWindow/HemWaysNumbers.h"
#include "Net/Logon.h"
#include "Net/UserList.h"
#include "qzlib/profile.h"
#include "graph_frame.h"
#include "qzlib/Packed.h"
#include "vel/CommandIds.h"
#include "wl/dc.h"

namespace {

// The HemWaysLayout tests hand-build rows, groups and lines and compare the texts and brackets
// that come back. A row points at its groups by first index and count, and a group at its lines in
// the same way, so the indexes in the test data must agree. The HemWaysColumn tests open a real
// graph frame and drive the column by painting and window messages, then read the outcome from
// HEM_global(), the layout's rectangles or the column itself. The three constants are the line
// height, the width of "MM" and the shift of a track number, in pixels.
constexpr int32_t kH = 12, kMM = 20, kChar = 6;

// A station row at `y` with the groups [first, first + count).
HemStationRow StationRow(int32_t y, int32_t first, int32_t count) {
  HemStationRow r;
  r.y = y;
  r.FirstESR = 12340;
  // A nonzero Data makes the row show its tracks, and the same value is the key by which a
  // highlight finds the row.
  r.Data = 1;
  r.firstGroup = first;
  r.groupCount = count;
  return r;
}

HemRowGroup Group(int32_t park, int32_t kind, int32_t firstLine, int32_t lineCount) {
  HemRowGroup g{};
  g.park = park;
  // The state goes into a3, read for the screen, and b3, read for printing, so both agree in the
  // layout tests. 3 is an open park, 1 a closed one and 0 a park that is not drawn.
  g.a3 = kind;
  g.b3 = kind;
  g.firstLine = firstLine;
  g.lineCount = lineCount;
  return g;
}

// The arguments are not in the order of HemRowLine's fields: flags come before kind here because
// they are given more often. Flag 1 makes the number Marked, and kind 1 is a line that gets a
// number.
HemRowLine Line(int32_t way, uint8_t flags = 0, int32_t kind = 1) { return HemRowLine{way, kind, flags}; }

// The defaulted comparison lets whole vectors of expected texts be compared at once, order
// included.
struct Drawn {
  std::string text;
  int32_t x, y;
  HemWaysText::Colour colour;
  bool operator==(const Drawn&) const = default;
};
std::vector<Drawn> Texts(const HemWaysPicture& p) {
  std::vector<Drawn> out;
  for (const HemWaysText& t : p.texts) out.push_back({t.text, t.x, t.y, t.colour});
  return out;
}
// googletest finds this through the argument's namespace and prints readable values when a
// comparison fails.
std::ostream& operator<<(std::ostream& os, const Drawn& d) {
  return os << "{" << d.text << " " << d.x << "," << d.y << " " << int(d.colour) << "}";
}

using C = HemWaysText::Colour;

}  // namespace

TEST(HemWaysLayout, OneParkWritesItsTracksShiftedOnEveryOtherLine) {
  const std::vector<HemRowGroup> groups = {Group(1, 3, 0, 4)};
  // Track 9 is no track line (kind 2): neither written nor given a line.
  const std::vector<HemRowLine> lines = {Line(1, 1), Line(3), Line(9, 0, 2), Line(6, 1)};
  const HemWaysMetrics m{kH, kMM, kChar, false};
  const HemWaysPicture p = HemWaysLayout({StationRow(100, 0, 1)}, groups, lines, m, " парк");
  // x is 20 + 4 = 24, and a shifted number stands at 24 + 6 = 30. Texts lie at the middle of their
  // 12-pixel lines: 100 + 6 = 106, then 118 and 130, with no gap for track 9.
  const int32_t x = kMM + 4;
  EXPECT_EQ(Texts(p), (std::vector<Drawn>{{"1", x + kChar, 106, C::Marked}, {"3", x, 118, C::Track},
                                          {"6", x + kChar, 130, C::Marked}}));
  EXPECT_TRUE(p.brackets.empty());  // a single park has neither number nor bracket
}

TEST(HemWaysLayout, MarkedMainTracksAreRomanOnlyOnPaper) {
  const std::vector<HemRowGroup> groups = {Group(1, 3, 0, 4)};
  // Tracks 2 and 5 turn Roman on paper. Track 6 is marked too but keeps its digit, and track 4 is
  // not marked.
  const std::vector<HemRowLine> lines = {Line(2, 1), Line(5, 1), Line(6, 1), Line(4)};
  struct Case {
    bool printing;
    std::vector<std::string> texts;
  };
  for (const Case& c : {Case{false, {"2", "5", "6", "4"}}, Case{true, {"II", "V", "6", "4"}}}) {
    const HemWaysPicture p = HemWaysLayout({StationRow(0, 0, 1)}, groups, lines, {kH, kMM, kChar, c.printing}, "");
    std::vector<std::string> texts;
    for (const HemWaysText& t : p.texts) texts.push_back(t.text);
    EXPECT_EQ(texts, c.texts) << "printing " << c.printing;
  }
}

TEST(HemWaysLayout, ParksOfAStationAreNumberedAndBracketedAndAClosedParkTakesOneLine) {
  // Park 1 closed (two tracks, one line), park 2 open with three tracks, park
  // 4 not drawn at all.
  const std::vector<HemRowGroup> groups = {Group(1, 1, 0, 2), Group(2, 3, 2, 3), Group(4, 0, 5, 1)};
  const std::vector<HemRowLine> lines = {Line(1), Line(2), Line(3), Line(4, 1), Line(5), Line(7)};
  // The closed park fills 50 to 62, so its text is at 56. Park 2 follows from 62 to 98 with its
  // tracks at 68, 80 and 92, and its own number at the middle, 80. Only the closed park's number
  // carries the suffix.
  const HemWaysPicture p = HemWaysLayout({StationRow(50, 0, 3)}, groups, lines, {kH, kMM, kChar, false}, " парк");
  const int32_t x = kMM + 4;
  // The closed park's two tracks leave the shift as it was: park 2's first
  // track is shifted.
  EXPECT_EQ(Texts(p), (std::vector<Drawn>{{"1 парк", 1, 56, C::Number},
                                          {"2", 1, 68 + kH, C::Number},
                                          {"3", x + kChar, 68, C::Track},
                                          {"4", x, 80, C::Marked},
                                          {"5", x + kChar, 92, C::Track}}));
  // Only the open park has a bracket: it spans 62 to 98 less 2 pixels at either end, so 64 to 96.
  ASSERT_EQ(p.brackets.size(), 1u);
  EXPECT_EQ(p.brackets[0].x, kMM + 1);
  EXPECT_EQ(p.brackets[0].top, 62 + 2);
  EXPECT_EQ(p.brackets[0].bottom, 98 - 2);
}

TEST(HemWaysLayout, RowsThatShowNoTracksAreLeftOut) {
  const std::vector<HemRowGroup> groups = {Group(1, 3, 0, 1)};
  const std::vector<HemRowLine> lines = {Line(1)};
  // These rows start from the same drawable row and differ from it in one respect apiece, so an
  // empty result can be put down to that respect alone. The row without groups has -1 as its first
  // group, which must not be used as an index.
  HemStationRow collapsed = StationRow(0, 0, 1), hidden = StationRow(-1, 0, 1), span = StationRow(0, 0, 1),
                noGroups = StationRow(0, -1, 0), endsRange = StationRow(0, 0, 1);
  collapsed.Data = 0;
  span.SecondESR = 12350;
  endsRange.flags = kRowEndsRange;
  for (const HemStationRow& r : {collapsed, hidden, span, noGroups, endsRange})
    EXPECT_TRUE(HemWaysLayout({r}, groups, lines, {kH, kMM, kChar, false}, "").texts.empty()) << r.y << " " << r.Data;
}

TEST(HemWaysLayout, WaysNumbersHighlightTakesTheParkLineOrTheTrackLine) {
  // Park 1 closed, park 2 open with tracks 3, 4 and 5, in a row of key 1; a
  // second row of another key with the same parks.
  const std::vector<HemRowGroup> groups = {Group(1, 1, 0, 2), Group(2, 3, 2, 3), Group(1, 1, 5, 1), Group(2, 3, 6, 1)};
  // The second row's groups point at the last two entries: track 8 in its closed park 1 and track
  // 3 in its open park 2.
  const std::vector<HemRowLine> lines = {Line(1), Line(2), Line(3), Line(4, 1), Line(5), Line(8), Line(3)};
  HemStationRow other = StationRow(200, 2, 2);
  other.Data = 9;
  const std::vector<HemStationRow> rows = {StationRow(50, 0, 2), other};
  const HemWaysPicture p = HemWaysLayout(rows, groups, lines, {kH, kMM, kChar, false}, " парк");
  // The height is returned with the text because both rows write a "2" and a "3"; only y tells
  // them apart. The indexes refer to p.texts, so they hold for this picture only.
  auto texts = [&](int32_t key, int32_t park, int32_t track) {
    std::vector<std::pair<std::string, int32_t>> out;
    for (size_t i : HemWaysHighlighted(p, rows, groups, lines, key, park, track))
      out.emplace_back(p.texts[i].text, p.texts[i].y);
    return out;
  };
  using T = std::vector<std::pair<std::string, int32_t>>;
  EXPECT_EQ(texts(1, 1, 0), (T{{"1 парк", 56}})) << "a closed park: its one line";
  EXPECT_EQ(texts(1, 2, 4), (T{{"2", 68 + kH}, {"4", 80}})) << "an open park of several: its number and the track";
  EXPECT_EQ(texts(1, 2, 7), (T{{"2", 68 + kH}})) << "no such track";
  // The second row starts at 200 with the closed park's line, so park 2 has the single line from
  // 212 to 224. Its number and its one track therefore share the middle, 218.
  EXPECT_EQ(texts(9, 2, 3), (T{{"2", 218}, {"3", 218}})) << "the other row's key";
  EXPECT_TRUE(texts(1, 4, 3).empty()) << "no such park";
  EXPECT_TRUE(texts(5, 2, 3).empty()) << "no row of that key";
}

// HEM_global() is shared by the process and layout_ is set only in Open, so a test that resets
// frame_ opens another before it uses layout_ again.
class HemWaysColumn : public HemGraphColumnTest {
 protected:
  void SetUp() override {
    HemRegistryGameTest::SetUp();
    LoadLanguage(25);
    GameClock::Instance().Set(10 * 3600, 0);
  }
  // The layout over 12340-12350 with `list` and the tracks 1, 2 of park 1
  // and 3, 4 of park 2 at 12350 (all in park 1 with `onePark`).
  void Open(const char* list, bool onePark = false) {
    // The settings are written before the frame is opened because the sheet is built from this
    // list. A "*" after a station opens it with its tracks shown.
    UseSettings(std::string("[ГИД]\r\nлист=") + list + "\r\n");
    std::vector<HemWayRecord> ways;
    for (auto [park, way] : {std::pair{1, 1}, {1, 2}, {2, 3}, {2, 4}}) {
      HemWayRecord w;
      w.station = 12350;
      w.park = onePark ? 1 : park;
      w.way = way;
      w.flags = way == 1 ? 1 : 0;
      // x follows the pair's own park number even when onePark puts the tracks into park 1, so the
      // tracks keep their places 100 and 200.
      w.x = park * 100;
      w.y = way * 10;
      ways.push_back(w);
    }
    layout_ = OpenGraphFrame(frame_, 0, ways);
    // A failed ASSERT leaves only Open, not the test that called it.
    ASSERT_NE(layout_, nullptr);
    frame_->Show(wl::SW_SHOW);
    wl::testing::Pump();
  }
  // Gives the first such row, or -1 when no station is expanded. Check for -1 before indexing: as
  // a size_t it becomes a huge number.
  int32_t ExpandedRow() const {
    const THemGlobal& g = HEM_global();
    for (size_t i = 0; i < g.stationRows.size(); ++i)
      if (HemRowShowsTracks(g.stationRows[i])) return int32_t(i);
    return -1;
  }
  // The expanded station's track column painted (the park numbers' boxes
  // that a double click looks at are those last drawn).
  void PaintColumn() {
    wl::TMemoryDC dc(100, 400);
    wl::TRect all{0, 0, 100, 400};
    layout_->Ways()->Paint(dc, true, all);
  }
  void DoubleClickColumn(int32_t x, int32_t y) {
    // x goes into the low word and y into the high one; for x = 3 and y = 100 the value is 100 *
    // 65536 + 3 = 6553603. The casts to 16 bits keep a negative x from spilling into y.
    layout_->Ways()->SendMessage(wl::WM_LBUTTONDBLCLK, wl::MK_LBUTTON,
                                 wl::LPARAM(uint16_t(x)) | (wl::LPARAM(uint16_t(y)) << 16));
  }
};

TEST_F(HemWaysColumn, TheColumnTakesItsWidthOnlyWhenAStationOfTheSheetIsExpanded) {
  Open("12340-12350");
  EXPECT_EQ(layout_->Rects().trackColumn.Width(), 0);
  // The first frame is destroyed before the settings change and the second one opens.
  frame_.reset();
  Open("12340-12350*");
  ASSERT_NE(layout_->Ways(), nullptr);
  ASSERT_GE(ExpandedRow(), 0);
  const int32_t width = layout_->Rects().trackColumn.Width();
  EXPECT_EQ(width, layout_->Ways()->PreferredWidth());
  EXPECT_GT(width, 0);
  // The graph starts right of the column.
  EXPECT_EQ(layout_->Rects().graph.left, layout_->Rects().trackColumn.right);
}

TEST_F(HemWaysColumn, TheTrackNearestToAHeightIsFound) {
  Open("12340-12350*");
  const int32_t row = ExpandedRow();
  ASSERT_GE(row, 0);
  const THemGlobal& g = HEM_global();
  const int32_t top = g.stationRows[size_t(row)].y, h = g.wayRowHeight;
  struct Case {
    int32_t y;
    int32_t park, way;
  };
  // A height outside the four lines gives the nearest end: the row's very top is track 1, and ten
  // lines down is still track 4. One pixel above the middle of the second line is track 2.
  for (const Case& c : {Case{top, 1, 1}, Case{top + h / 2, 1, 1}, Case{top + h + h / 2 - 1, 1, 2},
                        Case{top + 2 * h + h / 2, 2, 3}, Case{top + 10 * h, 2, 4}}) {
    int32_t park = -1, way = -1;
    EXPECT_TRUE(HemWayAtPosition(g, row, c.y, park, way));
    EXPECT_EQ(std::pair(park, way), std::pair(c.park, c.way)) << c.y - top;
  }
  // Starting from -1 shows that a failed call also writes its outputs: both come back as 0. Row 0
  // is 12340, which has no tracks.
  int32_t park = -1, way = -1;
  EXPECT_FALSE(HemWayAtPosition(g, 0, g.stationRows[0].y, park, way));
  EXPECT_EQ(std::pair(park, way), std::pair(0, 0));
}

TEST_F(HemWaysColumn, TheNumbersAreWrittenAtTheirLines) {
  Open("12340-12350*");
  WaysNumbers* ways = layout_->Ways();
  ASSERT_NE(ways, nullptr);
  const THemGlobal& g = HEM_global();
  const HemStationRow& r = g.stationRows[size_t(ExpandedRow())];
  const wl::TRect place = layout_->Rects().trackColumn;
  wl::TMemoryDC dc(place.Width(), place.Height());
  wl::TRect all{0, 0, place.Width(), place.Height()};
  ways->Paint(dc, true, all);
  // The top right corner lies above the expanded station's lines, so its pixel gives the
  // background to compare with.
  const wl::TColor background = dc.GetPixel(place.Width() - 1, 0);
  // Right of the parks' brackets, where only the track numbers stand.
  const int32_t numbers = ways->Measure().mmWidth + 4;
  // Tells whether some pixel between the two heights differs from the background. The range is cut
  // to the bitmap, since r.y - 4 or the last line may reach past it.
  auto inked = [&](int32_t top, int32_t bottom) {
    for (int32_t y = std::max(top, 0); y < std::min(bottom, place.Height()); ++y)
      for (int32_t x = numbers; x < place.Width(); ++x)
        if (dc.GetPixel(x, y) != background) return true;
    return false;
  };
  // Four track lines, then nothing below them.
  const int32_t h = g.wayRowHeight;
  // Two pixels are left out at the top and bottom of a line, so a neighbour's digit that touches
  // the edge is not counted for this one.
  for (int32_t k = 0; k < 4; ++k) EXPECT_TRUE(inked(r.y + k * h + 2, r.y + (k + 1) * h - 2)) << "line " << k;
  EXPECT_FALSE(inked(r.y + 4 * h + 4, place.Height()));
  EXPECT_FALSE(inked(0, r.y - 4));
}

TEST_F(HemWaysColumn, ADoubleClickOnAParkNumberClosesAndOpensThePark) {
  Open("12340-12350*");
  ASSERT_NE(layout_->Ways(), nullptr);
  THemGlobal& g = HEM_global();
  const HemStationRow& r = g.stationRows[size_t(ExpandedRow())];
  ASSERT_EQ(r.groupCount, 2);
  // The clicks below are tested against the number boxes of this painting.
  PaintColumn();
  const int32_t h = g.wayRowHeight;
  auto kind = [&](int32_t i) { return int32_t(qz::Value(g.rowGroups[size_t(r.firstGroup + i)].a3)); };
  // Park 2's number stands between its two lines; a click beside it does nothing.
  DoubleClickColumn(60, r.y + 3 * h);
  EXPECT_EQ(kind(1), 3);
  DoubleClickColumn(3, r.y + 3 * h);
  EXPECT_EQ(kind(1), 1);
  EXPECT_EQ(kind(0), 3);
  // Closing moved the number: park 2 now has one line, centred at 2h + h/2. Without a new painting
  // the box would still be at the old place.
  PaintColumn();
  DoubleClickColumn(3, r.y + 2 * h + h / 2);  // the closed park's one line
  EXPECT_EQ(kind(1), 3);
}

TEST_F(HemWaysColumn, APlaceOnAnExpandedStationTakesTheTrackAtItsHeight) {
  Open("12340-12350*");
  const THemGlobal& g = HEM_global();
  const int32_t row = ExpandedRow();
  ASSERT_GE(row, 0);
  const int32_t top = g.stationRows[size_t(row)].y, h = g.wayRowHeight;
  struct Case {
    int32_t line;
    int32_t park, way;
  };
  for (const Case& c : {Case{0, 1, 1}, Case{1, 1, 2}, Case{2, 2, 3}, Case{3, 2, 4}}) {
    HemEvent place;
    ASSERT_TRUE(layout_->Graph()->PlaceAtPoint({200, top + c.line * h + h / 2}, place)) << c.line;
    EXPECT_EQ(place.ESR, 12350);
    EXPECT_EQ(std::pair(int32_t(place.Park), int32_t(place.Waynum)), std::pair(c.park, c.way)) << c.line;
  }
}

TEST_F(HemWaysColumn, ADoubleClickOnAStationsNameOpensAndClosesItsTracks) {
  Open("12340-12350");
  THemNames* names = layout_->Names();
  ASSERT_NE(names, nullptr);
  THemGlobal& g = HEM_global();
  // SecondESR must be 0 because a span's row can carry the same FirstESR as a station. The result
  // is -1 when the station has no name on the pane.
  auto nameY = [&](int32_t code) {
    for (const THemNames::NameItem& it : names->Items())
      if (g.stationRows[size_t(it.row)].FirstESR == code && g.stationRows[size_t(it.row)].SecondESR == 0)
        return it.slot.placed;
    return -1;
  };
  // The name's height is looked up for every click, since opening or closing a station moves the
  // rows.
  auto dblclick = [&](int32_t code) {
    const int32_t y = nameY(code);
    ASSERT_GE(y, 0) << code;
    names->SendMessage(wl::WM_LBUTTONDBLCLK, wl::MK_LBUTTON, wl::LPARAM(4) | (wl::LPARAM(uint16_t(y)) << 16));
  };
  // Searched anew at each call, so the caller sees the row as it is after the last click. The
  // first row is the fallback that gives the reference something to refer to.
  auto row = [&](int32_t code) -> const HemStationRow& {
    for (const HemStationRow& r : g.stationRows)
      if (r.FirstESR == code && r.SecondESR == 0) return r;
    return g.stationRows.front();
  };
  // 12340 has no tracks: nothing changes.
  dblclick(12340);
  EXPECT_EQ(row(12340).Data, 0);
  EXPECT_EQ(layout_->Rects().trackColumn.Width(), 0);
  dblclick(12350);
  EXPECT_NE(row(12350).Data, 0);
  // Four tracks in two open parks make four lines.
  EXPECT_EQ(row(12350).height, 4 * g.wayRowHeight);
  EXPECT_EQ(layout_->Rects().trackColumn.Width(), layout_->Ways()->PreferredWidth());
  EXPECT_TRUE(HemRowShowsTracks(row(12350)));
  dblclick(12350);
  EXPECT_EQ(row(12350).Data, 0);
  EXPECT_EQ(layout_->Rects().trackColumn.Width(), 0);
}

TEST_F(HemWaysColumn, AStationWithOneParkIgnoresDoubleClicksInTheColumn) {
  Open("12340-12350*", true);
  ASSERT_NE(layout_->Ways(), nullptr);
  THemGlobal& g = HEM_global();
  const HemStationRow& r = g.stationRows[size_t(ExpandedRow())];
  ASSERT_EQ(r.groupCount, 1);
  PaintColumn();
  // Tries every height of the row at four distances from the left, among them x = 3, where a
  // park's number is hit when there are two. A single park has no number, so its state stays 3.
  for (int32_t y = r.y; y < r.y + r.height; ++y)
    for (int32_t x : {1, 3, 10, 30}) DoubleClickColumn(x, y);
  EXPECT_EQ(int32_t(qz::Value(g.rowGroups[size_t(r.firstGroup)].a3)), 3);
}

// A right click on a station of two parks opens the parks' menu of the
// pack; its command prints each park as the screen shows it. A station of
// one park opens no menu, and the command then changes nothing; nor does it
// for a user without right 16 (the plain user), for whom it is disabled.
TEST_F(HemWaysColumn, TheParksMenuPrintsTheParksOfTheClickedStationAsTheScreenShowsThem) {
  EXPECT_FALSE(HemPackMenu(kHemWaysMenuId).empty());
  for (const auto [onePark, administrator] : {std::pair{false, true}, {true, true}, {false, false}}) {
    SCOPED_TRACE(onePark ? "one park" : "two parks");
    SCOPED_TRACE(administrator ? "administrator" : "plain user");
    frame_.reset();
    Open("12340-12350*", onePark);
    // The loading pass's logon: the administrator with [отладка] "Админ".
    ProfileWriteString("отладка", "Админ", administrator ? "да" : "нет");
    // The user table is built again only after the setting is written, because the right is
    // decided from it. The old block is freed first and its pointer cleared.
    HeapFreeBlock(UserList());
    UserList() = nullptr;
    BuildUserTable();
    WaysNumbers* ways = layout_->Ways();
    ASSERT_NE(ways, nullptr);
    THemGlobal& g = HEM_global();
    const int32_t row = ExpandedRow();
    ASSERT_GE(row, 0);
    const HemStationRow& r = g.stationRows[size_t(row)];
    // Park 1 shown open, park 2 closed; both still print as they came.
    for (int32_t i = 0; i < r.groupCount; ++i) {
      // The print state starts at 0, which differs from both screen states, 3 and 1, so a copy by
      // the command cannot be missed.
      HemRowGroup& group = g.rowGroups[size_t(r.firstGroup + i)];
      group.a3 = i == 0 ? 3 : 1;
      group.b3 = 0;
    }
    ways->SendMessage(wl::WM_RBUTTONDOWN, wl::MK_RBUTTON, wl::LPARAM(3) | (wl::LPARAM(uint16_t(r.y + 2)) << 16));
    wl::testing::Pump();
    // The menu's row depends on the number of parks, not on the user: the plain user gets it too,
    // with the command disabled.
    EXPECT_EQ(ways->MenuRow(), onePark ? -1 : row);
    wl::TCommandEnabler ce(kCmWaysPrintAsShown);
    ways->EvCommandEnable(ce);
    EXPECT_EQ(ce.Enabled(), administrator);
    // The command is sent straight to the window, past the disabled menu item, so the handler
    // itself has to refuse it.
    ways->SendMessage(wl::WM_COMMAND, kCmWaysPrintAsShown, 0);
    for (int32_t i = 0; i < r.groupCount; ++i) {
      const HemRowGroup& group = g.rowGroups[size_t(r.firstGroup + i)];
      // With two parks and the administrator, b3 becomes 3 for park 1 and 1 for park 2. In the
      // other two runs it stays 0.
      EXPECT_EQ(int32_t(qz::Value(group.b3)), onePark || !administrator ? 0 : int32_t(qz::Value(group.a3)))
          << "park " << i + 1;
    }
  }
  // The user table and the current user id outlive the fixture, so they are put back to none for
  // the tests that follow.
  HeapFreeBlock(UserList());
  UserList() = nullptr;
  SetCurrentUserId(0);
}

TEST_F(HemWaysColumn, WaysNumbersHighlightWayPaintsTheTrackWhiteUntilTurnedBack) {
  Open("12340-12350*");
  WaysNumbers* ways = layout_->Ways();
  ASSERT_NE(ways, nullptr);
  const HemStationRow& r = HEM_global().stationRows[size_t(ExpandedRow())];
  // The row is named by its key, Data, not by its index. Park 2 is open and one of two, so its
  // number is highlighted along with track 4.
  ways->HighlightWay(r.Data, 2, 4, true);
  PaintColumn();
  EXPECT_EQ(ways->HighlightedTexts(), (std::vector<std::string>{"2", "4"}));
  ways->HighlightWay(r.Data, 2, 4, false);
  PaintColumn();
  EXPECT_TRUE(ways->HighlightedTexts().empty());
  ways->HighlightWay(r.Data + 1, 2, 4, true);
  PaintColumn();
  EXPECT_TRUE(ways->HighlightedTexts().empty()) << "another row's key";
}

TEST_F(HemWaysColumn, WaysNumbersSettingsMessageRelaysOnlyWhenTheWidthChanged) {
  Open("12340-12350*");
  WaysNumbers* ways = layout_->Ways();
  ASSERT_NE(ways, nullptr);
  // The first painting settles the width before the count is taken, so later changes of the
  // counter come from the messages.
  PaintColumn();
  const int32_t before = ways->Relayouts();
  // The same font: measured again, no new layout.
  EXPECT_EQ(ways->SendMessage(kHemMsgColorsChanged), 1);
  PaintColumn();
  EXPECT_EQ(ways->Relayouts(), before);
  // A larger font makes "MM" wider: the layout is asked once.
  const int item = HemColorFontTable::FindItem("Номер приемоотправочного пути");
  ASSERT_GE(item, 0);
  HemFontSpec* font = HemColors().EditFont(item, HemColorFontTable::Screen);
  ASSERT_NE(font, nullptr);
  const int32_t mm = ways->Measure().mmWidth;
  const auto oldSize = font->size;
  // The table is the process's: the size goes back at the end.
  struct Restore {
    HemFontSpec* f;
    decltype(oldSize) size;
    ~Restore() { f->size = size; }
  } restore{font, oldSize};
  // A size that is not positive is replaced by 12 first, so 10 becomes 30 and 0 becomes 36;
  // tripling 0 would change nothing.
  font->size = (font->size > 0 ? font->size : 12) * 3;
  // Without a wider "MM" the check for one new layout would prove nothing.
  ASSERT_GT(ways->Measure().mmWidth, mm);
  EXPECT_EQ(ways->SendMessage(kHemMsgColorsChanged), 1);
  PaintColumn();
  EXPECT_EQ(ways->Relayouts(), before + 1);
  // A second painting at the same width must not ask again; otherwise painting and layout could
  // keep setting each other off.
  PaintColumn();
  EXPECT_EQ(ways->Relayouts(), before + 1);
}
