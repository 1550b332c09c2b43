// The train-graph window's placement rules: the panes, the split share of
// the names pane, the names placed without overlap, the banner's period.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "HemWindow/HemLayout.h"
#include "hem_support.h"
#include "platform/registry.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

TEST(HemLayoutPanes, WithoutTabsThePanesStartAtTheTopAndTheGraphTakesTheRest) {
  HemLayoutSizes s;
  s.width = 1000;
  s.height = 400;
  s.bannerHeight = 48;
  const HemLayoutRects r = HemPlaceLayoutPanes(s);
  EXPECT_EQ(r.names, wl::TRect(0, 0, 200, 400));  // 20 percent
  EXPECT_EQ(r.splitter, wl::TRect(200, 0, 205, 400));
  EXPECT_EQ(r.column.Width(), 0);  // the event-time column starts hidden
  EXPECT_EQ(r.banner, wl::TRect(205, 0, 1000, 48));
  EXPECT_EQ(r.graph, wl::TRect(205, 48, 1000, 400));
  EXPECT_EQ(r.vertNum.Width(), 0);
  EXPECT_EQ(r.rightNames.Width(), 0);
  EXPECT_EQ(r.tabs.Height(), 0);
}

TEST(HemLayoutPanes, TabsStandRightOfTheNamesAndTheColumnPushesTheGraph) {
  HemLayoutSizes s;
  s.width = 1000;
  s.height = 400;
  s.tabHeight = 23;
  s.namesPermille = 300;
  s.columnWidth = 130;
  s.bannerHeight = 48;
  s.accountHeight = 20;
  const HemLayoutRects r = HemPlaceLayoutPanes(s);
  EXPECT_EQ(r.tabs, wl::TRect(300, 0, 1000, 23));
  EXPECT_EQ(r.names, wl::TRect(0, 23, 300, 400));
  EXPECT_EQ(r.splitter.top, 0);
  EXPECT_EQ(r.column, wl::TRect(305, 23, 435, 400));
  EXPECT_EQ(r.banner, wl::TRect(435, 23, 1000, 71));
  EXPECT_EQ(r.innerAccount, wl::TRect(435, 71, 1000, 91));
  EXPECT_EQ(r.graph, wl::TRect(435, 91, 1000, 380));
  EXPECT_EQ(r.account, wl::TRect(435, 380, 1000, 400));
}

TEST(HemSplitShare, StoredValuesOutsideTheRangeAndMissingOnesGiveTwoHundred) {
  struct Case {
    bool stored;
    uint32_t value;
    int32_t permille;
  };
  const Case cases[] = {{false, 500, 200}, {true, 500, 500}, {true, 50, 50},   {true, 950, 950},
                        {true, 49, 200},   {true, 951, 200}, {true, 0xFFFFFFFF, 200}};
  for (const Case& c : cases) EXPECT_EQ(HemSplitPermille(c.stored, c.value), c.permille) << c.value;
  const std::pair<double, int32_t> shares[] = {{0.3, 300}, {0.96, 200}, {0.04, 200}, {0.05, 50}, {0.95, 950}};
  for (auto [share, permille] : shares) EXPECT_EQ(HemSplitPermilleOfShare(share), permille) << share;
}

// The share lives in the user's registry: each test has its own.
class HemSplitRegistry : public HemRegistryGameTest {};

TEST_F(HemSplitRegistry, OnlyValidValuesAreWrittenAndReadBack) {
  plat::RegKey key;
  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::CurrentUser, "SOFTWARE\\Ambrin\\VEL\\HEM\\HemWindow", key),
            plat::RegOk);
  key.SetDword("SplitPercent", 10);
  EXPECT_EQ(HemReadSplitPermille(), 200);
  HemSaveSplitPermille(330);
  EXPECT_EQ(HemReadSplitPermille(), 330);
  HemSaveSplitPermille(2000);  // not stored
  uint32_t value = 0;
  ASSERT_EQ(key.GetDword("SplitPercent", value), plat::RegOk);
  EXPECT_EQ(value, 330u);
}

std::vector<HemNameSlot> Slots(std::initializer_list<std::pair<int32_t, int32_t>> wantedAndHeight) {
  std::vector<HemNameSlot> slots;
  for (auto [w, h] : wantedAndHeight) slots.push_back({w, h, 0});
  return slots;
}
int32_t Top(const HemNameSlot& s) { return s.placed - s.height / 2; }
int32_t Bottom(const HemNameSlot& s) { return s.placed + s.height / 2 + (s.height & 1); }

TEST(HemNamesPlacement, CloseNamesMoveApartAboutTheirMiddleWithinThePane) {
  std::vector<HemNameSlot> s = Slots({{100, 14}, {105, 14}});
  HemPlaceNames(s, 0, 300);
  EXPECT_LT(Bottom(s[0]), Top(s[1]));
  EXPECT_EQ(s[0].placed + s[1].placed, 100 + 105);  // about the middle
  // Far apart names stay at their lines; a name near the top is pulled in.
  s = Slots({{3, 14}, {150, 14}, {290, 14}});
  HemPlaceNames(s, 0, 300);
  EXPECT_EQ(s[0].placed, 7);
  EXPECT_EQ(s[1].placed, 150);
  EXPECT_LE(Bottom(s[2]), 300);
  // Pushed against the top, a crowd grows downwards without overlap.
  s = Slots({{0, 14}, {2, 14}, {4, 14}, {6, 14}});
  HemPlaceNames(s, 0, 300);
  EXPECT_GE(Top(s[0]), 0);
  for (size_t i = 1; i < s.size(); ++i) EXPECT_LT(Bottom(s[i - 1]), Top(s[i])) << i;
}

TEST(HemNamesPlacement, NamesThatCannotFitAreSpreadEvenly) {
  std::vector<HemNameSlot> s = Slots({{10, 14}, {11, 14}, {12, 14}, {13, 14}});
  HemPlaceNames(s, 0, 40);  // 56 pixels of names in 40
  EXPECT_EQ(Top(s[0]), 0);
  EXPECT_LE(Bottom(s[3]), 40);
  const int32_t step = s[1].placed - s[0].placed;
  for (size_t i = 2; i < s.size(); ++i) EXPECT_NEAR(s[i].placed - s[i - 1].placed, step, 1) << i;
}

// A height picks a name only inside that name alone: in the overlap of two
// names, between names and outside them it picks none.
TEST(HemNamesPlacement, AHeightPicksTheNameWhoseBandAloneHoldsIt) {
  std::vector<HemNameSlot> s(3);
  // Bands 10..24, 20..34 (overlapping the first) and 50..64.
  s[0].placed = 17;
  s[1].placed = 27;
  s[2].placed = 57;
  for (HemNameSlot& slot : s) slot.height = 14;
  const struct {
    int32_t y, slot;
  } cases[] = {{15, 0}, {19, 0}, {22, -1}, {24, 1}, {30, 1}, {40, -1}, {57, 2}, {5, -1}, {70, -1}};
  for (const auto& c : cases) EXPECT_EQ(HemNameSlotAtY(s, c.y), c.slot) << c.y;
  EXPECT_EQ(HemNameSlotAtY({}, 10), -1);
}

time_t Utc(int year, int month, int day, int hour) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  return timegm(&t);
}

TEST(HemBannerPeriod, TheSheetsDatesAreWrittenOnce) {
  struct Case {
    time_t t0;
    int32_t hours;
    std::string text;
  };
  const Case cases[] = {
      {Utc(2026, 12, 19, 8), 12, "19.12.2026"},
      {Utc(2026, 12, 19, 20), 12, "19-20.12.2026"},
      {Utc(2026, 12, 31, 0), 24, "31.12.2026"},
      {Utc(2026, 12, 31, 12), 24, "31.12.2026-01.01.2027"},
      {Utc(2026, 11, 30, 20), 12, "30.11-01.12.2026"},
      {0, 12, "01.01.70"},  // before 2000 the year has two digits
  };
  for (const Case& c : cases) EXPECT_EQ(HemBannerPeriodText(c.t0, c.hours), c.text) << c.t0;
}

// The caption: the last rule that applies gives the text (the texts by
// their ids, so the packs' wording plays no part).
TEST(HemLayoutCaption, TheLastRuleThatAppliesNamesTheWindow) {
  LoadLanguage(25);
  auto text = [](uint32_t id) { return std::string(ResourceText(id).narrow); };
  struct Case {
    uint32_t mode, shown;
    bool extract;
    std::string caption;
  } cases[] = {
      {0, 0, false, ""},
      {0, 0, true, ""},
      {0x1, 0, false, text(kTextHemCaptionCalc)},
      {0x1 | 0x8, 0, false, text(kTextHemCaptionCalcView)},
      {0x4, 0, false, text(kTextHemCaptionEditOpen)},
      {0x1 | 0x4, 0, false, text(kTextHemCaptionEditOpen)},
      {0x4 | 0x2, 0, false, text(kTextHemCaptionEditing)},
      {0x1, 0x40, false, text(kTextHemCaptionAsoupAlone)},
      {0x20 | 0x2, 0x40, false, text(kTextHemCaptionForecast)},
      {0x20 | 0x2, 0x80, false, text(kTextHemCaptionForecast) + text(kTextHemCaptionBoundAsoup)},
      {0x1, 0x80, false, text(kTextHemCaptionCalc)},
      {0x1, 0, true, text(kTextHemCaptionCalc) + text(kTextHemCaptionExtract)},
  };
  ASSERT_FALSE(text(kTextHemCaptionCalc).empty());
  for (const Case& c : cases)
    EXPECT_EQ(HemLayoutCaption(c.mode, c.shown, c.extract), c.caption) << std::hex << c.mode << " " << c.shown;
}

}  // namespace
