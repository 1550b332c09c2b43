// The clock text, the date text and the clock window's placement.
#include <gtest/gtest.h>

#include "frame/Clock.h"
#include "frame_support.h"
#include "platform/registry.h"
#include "qzlib/GameClock.h"
#include "shell/ExchangeMode.h"

namespace {

using ft::FrameTest;

int32_t g_now = 0;
Exchange g_mode = Exchange::Field;
bool g_hemRole = false;
int32_t g_total = 0, g_done = 0;

class Clock : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    g_now = 8 * 3600 + 5 * 60 + 3;
    g_mode = Exchange::Field;
    g_hemRole = false;
    g_total = g_done = 0;
    ForgetClockTextSettings();
    Apply();
  }
  void TearDown() override {
    SetExchangeMode(Exchange::Field);
    ForgetClockTextSettings();
    FrameTest::TearDown();
  }
  // The facts of the cases.
  static ClockFacts Facts() { return {g_now, g_mode, g_hemRole, g_total, g_done}; }
  // The game clock and the exchange mode of the program set to them, for the
  // windows that read the current facts.
  static void Apply() {
    GameClock::Instance().Set(g_now, 0);
    SetExchangeMode(g_mode);
  }
};

TEST_F(Clock, ClockTextForms) {
  struct Case {
    int32_t mode;
    bool hemRole;
    int32_t elapsed, done, total;
    const char* expected;
  } cases[] = {
      {1, false, 10, 0, 0, "08:05:03"},            // a simulator
      {0, false, 10, 0, 0, "08:05:03/10"},         // field equipment, 10 s after the start
      {0, false, 3, 0, 0, "08:05:03"},             // just started
      {0, false, 3, 3, 7, "08:05:03/3 - 3/7"},     // a forecast shows the long form at once
      {0, false, 10, 3, 7, "08:05:03/10 - 3/7"},
      {0, true, 10, 3, 7, "08:05:03"},             // a train-graph peer role
      {2, false, 100, 1, 2, "08:05:03"},
  };
  for (const Case& c : cases) {
    g_mode = static_cast<Exchange>(c.mode);
    g_hemRole = c.hemRole;
    g_total = c.total;
    g_done = c.done;
    SetClockStartTime(g_now - c.elapsed);
    EXPECT_EQ(ClockText(Facts()), c.expected) << c.mode << " " << c.elapsed;
  }
}

TEST_F(Clock, TheDateIsAppendedWhenTheSettingsAskForIt) {
  UseSettings("[настройка]\r\nПоказывать_Дату_На_Часах=да\r\n");
  g_mode = Exchange::Local;
  Apply();
  g_now = 86400 * 31 + 8 * 3600 + 5 * 60 + 3;  // 1 February 1970
  EXPECT_EQ(ClockText(Facts()), "08:05:03 01/02/1970");
}

TEST_F(Clock, DateTextUsesTheLanguagesNamesAndFormat) {
  UseRussian();
  time_t t = 86400 * 31 + 3600;  // Sunday, 1 February 1970
  std::string expected = std::string(" 1 ") + ResourceText(kTextFirstMonthName + 1).narrow + " 1970 г. (" + ResourceText(kTextFirstWeekdayName).narrow + ")";
  EXPECT_EQ(DateText(nullptr, t), expected);
}

TEST_F(Clock, PlacementDefaultsRegistryAndSettingsForms) {
  UseRussian();
  UseSettings("[отладка]\r\nОтдельноеОкноВремени=нет\r\n");
  ClockPlacement p = ReadClockPlacement();
  EXPECT_EQ(p.left, 676);
  EXPECT_EQ(p.top, 26);
  EXPECT_EQ(p.width, 1);
  EXPECT_EQ(p.height, 1);
  EXPECT_TRUE(p.visible);

  // Only the values present are taken.
  plat::RegKey key;
  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::CurrentUser, kPopupTimeKey, key), plat::RegOk);
  key.SetDword("x", 10);
  key.SetDword("visible", 0);
  p = ReadClockPlacement();
  EXPECT_EQ(p.left, 10);
  EXPECT_EQ(p.top, 26);
  EXPECT_FALSE(p.visible);

  ClockPlacement q{100, 200, 300, 40, true};
  WriteClockPlacement(q);
  uint32_t v = 0;
  key.GetDword("w", v);
  EXPECT_EQ(v, 300u);

  // The separate-window setting holds the geometry itself.
  UseSettings("[отладка]\r\nОтдельноеОкноВремени=1\r\n");
  ClockPlacement s{5, 6, 70, 80, false};
  WriteClockPlacement(s);
  p = ReadClockPlacement();
  EXPECT_EQ(p.left, 5);
  EXPECT_EQ(p.top, 6);
  EXPECT_EQ(p.width, 70);
  EXPECT_EQ(p.height, 80);
  EXPECT_FALSE(p.visible);
  EXPECT_NE(Read("vel.ini").find("ОтдельноеОкноВремени=5,6,70,80,0"), std::string::npos);
}

TEST_F(Clock, AFirstStartShowsTheWindowAtItsDefaultPlaceEnlarged) {
  UseRussian();
  g_mode = Exchange::Local;
  Apply();
  PopupTimeWindow* w = CreateClockWindow(nullptr, false);
  ASSERT_NE(w, nullptr);
  wl::TRect r = w->GetWindowRect();
  EXPECT_EQ(r.TopLeft(), wl::TPoint(676, 26));
  EXPECT_GT(r.Width(), 8 * 10);  // twelve widest characters of a large font
  EXPECT_TRUE(w->IsWindowVisible());
  EXPECT_EQ(w->Text(), "08:05:03");
  DestroyClockWindow();
  EXPECT_EQ(ClockWindow(), nullptr);
  PopupTimeWindow* hidden = CreateClockWindow(nullptr, true);  // the control-panel extension hides it
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->IsWindowVisible());
  DestroyClockWindow();
}

}  // namespace
