// The accounting period dialog over the game's graph object, run modally.
#include <ctime>
#include <functional>
#include <string>

#include "Hem/HemGlobal.h"
#include "Hem/HemRecalcRange.h"
#include "HemWindow/HemRecalcOptionsDialog.h"
#include "hem_support.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "qzlib/GameClock.h"
#include "wl/datetimepicker.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

namespace wt = wl::testing;

// Drives the accounting period dialog through its controls and checks what it shows, what it
// leaves in the graph's global object and what it keeps in the registry. SetUp fixes the game
// clock and the shift, a test adjusts the global object, and Run then executes the dialog on it.
// The test's function acts inside the modal hook, where a click on 901 or 902 ends the dialog with
// IDOK or IDCANCEL. Expected moments are made with timegm, so they do not depend on the host's
// time zone.
time_t At(int year, int month, int day, int hour, int minute) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return timegm(&t);
}
// SYSTEMTIME counts months from 1 and holds the full year, while tm wants months from 0 and years
// since 1900. Seconds are carried over, so stray seconds in a picker break an equality with At.
time_t MomentOf(const SYSTEMTIME& s) {
  struct tm t {};
  t.tm_year = s.wYear - 1900;
  t.tm_mon = s.wMonth - 1;
  t.tm_mday = s.wDay;
  t.tm_hour = s.wHour;
  t.tm_min = s.wMinute;
  t.tm_sec = s.wSecond;
  return timegm(&t);
}

// 14:30 lies inside the shift from 08:00 to 20:00, so the previous shift runs from 20:00 on the
// 18th to 08:00 on the 19th.
const time_t kNow = At(2026, 12, 19, 14, 30);
const time_t kShiftStart = At(2026, 12, 19, 8, 0);
const time_t kShiftEnd = At(2026, 12, 19, 20, 0);

class RecalcOptionsTest : public HemRegistryGameTest {
 protected:
  void SetUp() override {
    HemRegistryGameTest::SetUp();
    LoadLanguage(25);
    GameClock::Instance().Set(static_cast<int32_t>(kNow), 0);
    THemGlobal& g = HEM_global();
    g.accountFrom = kShiftStart;
    g.accountTo = kShiftEnd;
    // The graph reaches back to 11:30, 3.5 hours after the previous shift's end, and the dialog
    // still accepts that shift.
    g.earliestMoment = kNow - 3 * 3600;
  }
  void TearDown() override {
    wt::SetModalHook(nullptr);
    HemRegistryGameTest::TearDown();
  }
  int Run(std::function<void(wl::TWindow&)> act) {
    wt::SetModalHook([&](wl::TWindow& w) { act(w); });
    TRecalcOptionsDlg dialog(nullptr, HEM_global(), 24);
    return dialog.Execute();
  }
  static std::string Text(wl::TWindow& w, int id) { return wt::TextOf(*wt::FindControl(w, id)); }
  static bool IsChecked(wl::TWindow& w, int id) {
    auto* b = dynamic_cast<wl::TCheckBox*>(wt::FindControl(w, id));
    return b && b->GetCheck() == wl::TCheckBox::BF_CHECKED;
  }
  static time_t PickerValue(wl::TWindow& w, int id) {
    auto* p = dynamic_cast<wl::TDateTimePicker*>(wt::FindControl(w, id));
    SYSTEMTIME s{};
    if (p) p->GetTime(s);
    return MomentOf(s);
  }
  // False stands for a missing key as well as a missing value, so it can also show that nothing
  // was written.
  static bool Kept(const char* name, uint32_t& value) {
    plat::RegKey key;
    if (plat::RegKey::Open(plat::RegHive::LocalMachine, kHemRecalcRangeKey, key) != plat::RegOk) return false;
    return key.GetDword(name, value) == plat::RegOk;
  }
};

TEST_F(RecalcOptionsTest, ShiftModeShowsTheShiftAndThePreviousShiftMovesIt) {
  std::string shown, previous;
  bool currentChecked = false, previousChecked = false, pickerShown = true;
  Run([&](wl::TWindow& w) {
    shown = Text(w, 103);
    currentChecked = IsChecked(w, 101);
    pickerShown = wt::FindControl(w, 105)->IsWindowVisible();
    EXPECT_TRUE(wt::Click(w, 102));
    previous = Text(w, 103);
    previousChecked = IsChecked(w, 102);
    EXPECT_TRUE(wt::Click(w, 902));
  });
  EXPECT_EQ(shown, "C    08:00 19.12.2026");
  EXPECT_TRUE(currentChecked);
  EXPECT_FALSE(pickerShown);
  EXPECT_EQ(previous, "C    20:00 18.12.2026");
  EXPECT_TRUE(previousChecked);
}

// The earliest moment becomes 20:01 on the 19th. Unlike the gap of 3.5 hours from SetUp, this one
// makes the click on 102 leave the start at 08:00 on the 19th.
TEST_F(RecalcOptionsTest, APreviousShiftEndingBeforeTheGraphsReachIsRefused) {
  HEM_global().earliestMoment = kShiftStart + 12 * 3600 + 60;  // 12 h and a minute after the previous shift's end
  std::string after;
  Run([&](wl::TWindow& w) {
    EXPECT_TRUE(wt::Click(w, 102));
    after = Text(w, 103);
    EXPECT_TRUE(wt::Click(w, 902));
  });
  EXPECT_EQ(after, "C    08:00 19.12.2026");
}

TEST_F(RecalcOptionsTest, MovingTheStartPastTheEndPushesTheEnd) {
  THemGlobal& g = HEM_global();
  g.options |= kHemOwnAccountPeriod;
  // Five steps of the start picker are five minutes, so 10:00 becomes 10:05 and passes the end at
  // 10:02. The end is raised to 10:05, which leaves an empty range rather than a reversed one.
  g.accountFrom = At(2026, 12, 19, 10, 0);
  g.accountTo = At(2026, 12, 19, 10, 2);
  time_t start = 0, end = 0;
  bool startEnabled = false;
  Run([&](wl::TWindow& w) {
    startEnabled = wt::FindControl(w, 105)->IsWindowEnabled();
    EXPECT_TRUE(wt::StepArrows(w, 105, 5));
    start = PickerValue(w, 105);
    end = PickerValue(w, 106);
    EXPECT_TRUE(wt::Click(w, 902));
  });
  EXPECT_TRUE(startEnabled);
  EXPECT_EQ(start, At(2026, 12, 19, 10, 5));
  EXPECT_EQ(end, At(2026, 12, 19, 10, 5));
}

TEST_F(RecalcOptionsTest, ConfirmingTheShiftClearsTheOwnRangeAndKeepsTheShiftsBounds) {
  THemGlobal& g = HEM_global();
  g.options |= kHemOwnAccountPeriod;
  g.accountFrom = At(2026, 12, 18, 1, 0);
  g.accountTo = At(2026, 12, 18, 3, 0);
  EXPECT_EQ(Run([&](wl::TWindow& w) {
              EXPECT_TRUE(wt::Click(w, 110));
              EXPECT_TRUE(wt::Click(w, 901));
            }),
            wl::IDOK);
  EXPECT_EQ(g.options & kHemOwnAccountPeriod, 0u);
  EXPECT_EQ(g.accountFrom, kShiftStart);
  EXPECT_EQ(g.accountTo, kShiftEnd);
  uint32_t random = 1, start = 0;
  ASSERT_TRUE(Kept("Random", random));
  EXPECT_EQ(random, 0u);
  ASSERT_TRUE(Kept("StartTime", start));
  // With the shift chosen, all ones take the place of a start moment.
  EXPECT_EQ(start, 0xFFFFFFFFu);
}

TEST_F(RecalcOptionsTest, ConfirmingAnOwnRangeKeepsItAndLoadsBack) {
  THemGlobal& g = HEM_global();
  EXPECT_EQ(Run([&](wl::TWindow& w) {
              // The own range opens on the shift's bounds, so 30 steps back give 07:30 while the
              // end stays at 20:00.
              EXPECT_TRUE(wt::Click(w, 111));
              EXPECT_TRUE(wt::StepArrows(w, 105, -30));  // half an hour earlier
              EXPECT_TRUE(wt::Click(w, 901));
            }),
            wl::IDOK);
  EXPECT_NE(g.options & kHemOwnAccountPeriod, 0u);
  EXPECT_EQ(g.accountFrom, kShiftStart - 1800);
  EXPECT_EQ(g.accountTo, kShiftEnd);
  uint32_t start = 0;
  ASSERT_TRUE(Kept("StartTime", start));
  EXPECT_EQ(static_cast<time_t>(start), kShiftStart - 1800);
  // Read back by a later start: in force while the game time lies inside.
  g.options &= ~kHemOwnAccountPeriod;
  // The flag and bounds are wiped first, so the bounds read next come from the registry. 14:30
  // lies between 07:30 and 20:00 and loads; one second past 20:00 does not.
  g.accountFrom = g.accountTo = 0;
  EXPECT_TRUE(HemLoadRecalcRange(g, kNow));
  EXPECT_EQ(g.accountFrom, kShiftStart - 1800);
  EXPECT_FALSE(HemLoadRecalcRange(g, kShiftEnd + 1));
  EXPECT_EQ(g.options & kHemOwnAccountPeriod, 0u);
}

TEST_F(RecalcOptionsTest, CancelLeavesGraphAndRegistry) {
  THemGlobal& g = HEM_global();
  EXPECT_EQ(Run([&](wl::TWindow& w) {
              EXPECT_TRUE(wt::Click(w, 111));
              EXPECT_TRUE(wt::StepArrows(w, 105, 10));
              EXPECT_TRUE(wt::Click(w, 902));
            }),
            wl::IDCANCEL);
  EXPECT_EQ(g.options & kHemOwnAccountPeriod, 0u);
  EXPECT_EQ(g.accountFrom, kShiftStart);
  EXPECT_EQ(g.accountTo, kShiftEnd);
  // Confirming writes Random even for the shift, so its absence shows that cancelling kept
  // nothing. The test needs a registry without that value at its start.
  uint32_t random = 0;
  EXPECT_FALSE(Kept("Random", random));
}

}  // namespace
