/*
 * Checks how a station table is cut into sheets, and how settings text orders, hides and renames
 * their tabs. Rows supplies one fixed table and Built installs the settings before it calls Build,
 * so a test differs from its neighbours only in the settings it passes. Sheets are named by their
 * index from 0, while a tab's position is its place in the LRU order. The tests that move or
 * switch tabs change the set step by step, so their lines depend on the order they stand in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemSheets.h"
#include "hem_support.h"

namespace {

class HemSheets : public HemGameTest {
 protected:
  // Three sheets: 1001-1002, 1003 alone, 1004-1006 (span rows between).
  static std::vector<HemStationRow> Rows() {
    // A row with SecondESR 0 stands for a station, and one with both codes for the span between
    // two of them; kRowGroupStart opens a new sheet.
    std::vector<HemStationRow> rows;
    auto add = [&](int32_t a, int32_t b, uint16_t flags) {
      HemStationRow r;
      r.FirstESR = a;
      r.SecondESR = b;
      r.flags = flags;
      rows.push_back(r);
    };
    add(1001, 0, kRowGroupStart);
    add(1001, 1002, 0);
    add(1002, 0, 0);
    add(1003, 0, kRowGroupStart);
    add(1004, 0, kRowGroupStart);
    add(1004, 1005, 0);
    add(1005, 0, 0);
    add(1006, 0, 0);
    add(1006, 1007, 0);  // a span row at the end names no station
    return rows;
  }
  HemSheetSet Built(const std::string& settings) {
    // The section header is put in front here, so callers pass bare keys of that section, each
    // ended by CR LF.
    UseSettings("[ГИД]\r\n" + settings);
    HemSheetSet set;
    set.Build(Rows());
    return set;
  }
};

TEST_F(HemSheets, SheetsRunFromGroupStartToTheLastStationRow) {
  const HemSheetSet set = Built("");
  ASSERT_EQ(set.Sheets().size(), 3u);
  EXPECT_EQ(set.Sheets()[0].stations, (std::vector<int32_t>{1001, 1002}));
  // A sheet of one station still gets two entries, the same code as first and last, so a two-place
  // name format always has both.
  EXPECT_EQ(set.Sheets()[1].stations, (std::vector<int32_t>{1003, 1003}));
  EXPECT_EQ(set.Sheets()[2].stations, (std::vector<int32_t>{1004, 1006}));
  EXPECT_EQ(set.Sheets()[0].parts, (std::vector<std::string>{"", " - "}));
  // No station names are known to the graph alone.
  EXPECT_EQ(set.SheetName(0), "??? - ???");
  // An index outside 0 to 2 gives an empty name, unlike a sheet whose stations are unknown, which
  // gives question marks.
  EXPECT_EQ(set.SheetName(-1), "");
  EXPECT_EQ(set.SheetName(3), "");
}

TEST_F(HemSheets, TheTabOrderKeepsTheTextsOrderAndAddsTheRestHidden) {
  using Tabs = std::vector<HemSheetTab>;
  struct Case {
    const char* lru;
    Tabs tabs;
  } const cases[] = {
      {"", {{0, true}, {1, true}, {2, true}}},
      {"2:1,0:0", {{2, true}, {0, false}, {1, false}}},
      {"1", {{1, true}, {0, false}, {2, false}}},
      {"2:5,7:1,1:0,", {{2, true}, {1, false}, {0, false}}},  // a sheet the graph lacks is dropped
      {"2:1,2:0", {{2, true}, {0, false}, {1, false}}},       // a sheet named twice keeps its first tab
  };
  for (const Case& c : cases) {
    const HemSheetSet set = Built(std::string("LRUлист=") + c.lru + "\r\n");
    EXPECT_EQ(set.Tabs(), c.tabs) << c.lru;
  }
  // A value longer than a fixed buffer keeps all its items in order.
  std::string lru;
  // The graph has no sheet 9, so these 240 characters add no tab, and the result rests on the two
  // items that follow them.
  for (int i = 0; i < 60; ++i) lru += "9:1,";
  lru += "1:1,0:1";
  EXPECT_EQ(Built("LRUлист=" + lru + "\r\n").Tabs(), (Tabs{{1, true}, {0, true}, {2, false}}));
}

TEST_F(HemSheets, TabsAreCountedMovedAndSwitched) {
  HemSheetSet set = Built("LRUлист=2:1,0:0,1:1\r\n");
  // The tabs stand as 2 shown, 0 hidden, 1 shown. Counting shown tabs alone, number 1 is sheet 1
  // at position 2 of the full list; counting all, number 1 is the hidden sheet 0.
  EXPECT_EQ(set.VisibleCount(), 2);
  EXPECT_EQ(set.TabAt(1, true).sheet, 1);
  EXPECT_EQ(set.TabAt(1, true).position, 2);
  EXPECT_EQ(set.TabAt(1, false).sheet, 0);
  // A number past the last tab gives sheet -1 and the list's size as position.
  EXPECT_EQ(set.TabAt(2, true).sheet, -1);
  EXPECT_EQ(set.TabAt(2, true).position, 3);
  EXPECT_EQ(set.CurrentSheet(), 2);

  // A refused switch returns 0 and leaves the current sheet alone. Going from sheet 2 to 1 returns
  // -1, and coming back returns 1.
  EXPECT_EQ(set.Switch(1, 1), 0);  // past the last visible tab
  EXPECT_EQ(set.Switch(0, -1), 0);
  EXPECT_EQ(set.CurrentSheet(), 2);
  EXPECT_EQ(set.Switch(0, 1), -1);  // the hidden sheet 0 is passed over
  EXPECT_EQ(set.CurrentSheet(), 1);
  EXPECT_EQ(set.Switch(0, 0), 1);  // from the current sheet
  EXPECT_EQ(set.CurrentSheet(), 2);

  // Moving position 0 down gives 0, 2, 1, and moving position 1 up restores 2, 0, 1; the shown
  // mark travels with its sheet.
  set.MoveDown(0);
  EXPECT_EQ(set.Tabs()[1], (HemSheetTab{2, true}));
  set.MoveUp(1);
  EXPECT_EQ(set.Tabs()[0], (HemSheetTab{2, true}));
}

TEST_F(HemSheets, NameFormatsPlaceStationsAndRefuseOtherPlaceholders) {
  struct Case {
    const char* format;
    std::vector<std::string> parts;
    std::vector<int32_t> stations;
  } const cases[] = {
      {"Участок %s", {"Участок ", ""}, {1001}},
      {"%s-%s до 12345", {"", "-", " до ", ""}, {1001, 1002, 12345}},
      {"%s %s %s!", {"", " ", " !"}, {1001, 1002}},  // a third "%s" is dropped
      {"1234 и 123 %s", {"", " и 123 ", ""}, {1234, 1001}},
      {"Лист", {"Лист"}, {}},
  };
  for (const Case& c : cases) {
    // A fresh sheet is needed for each format, since ApplyFormat rewrites parts and stations in
    // place. A five-digit or four-digit number in the format becomes a station of its own, while
    // the three-digit 123 stays text.
    HemSheet sheet{"", {1001, 1002}, {"", " - "}};
    ASSERT_TRUE(HemSheetSet::ApplyFormat(sheet, c.format)) << c.format;
    EXPECT_EQ(sheet.parts, c.parts) << c.format;
    EXPECT_EQ(sheet.stations, c.stations) << c.format;
  }
  for (const char* bad : {"%d", "%s %n", "50%", "%%s"}) {
    HemSheet sheet{"", {1001, 1002}, {"", " - "}};
    EXPECT_FALSE(HemSheetSet::ApplyFormat(sheet, bad)) << bad;
    // A refused format must leave the earlier parts whole, because the sheet goes on being shown
    // under them.
    EXPECT_EQ(sheet.parts, (std::vector<std::string>{"", " - "})) << bad;
  }
  // The keys count sheets from 1, so лист2 renames index 1. The format of лист3 holds %d and is
  // refused, which leaves index 2 its default name.
  const HemSheetSet set = Built("лист2=Узел %s\r\nлист3=%d %s\r\n");
  EXPECT_EQ(set.SheetName(1), "Узел ???");
  EXPECT_EQ(set.SheetName(2), "??? - ???");
}

}  // namespace
