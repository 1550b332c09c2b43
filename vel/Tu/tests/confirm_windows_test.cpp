// The telecontrol confirmation and wait windows: what each button answers,
// that no way out of a confirmation window answers "go on", the fixed
// fields of the responsible-command window, and the wait window's lamp
// watch.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Se/ModelMemory.h"
#include "Se/composition/Composition.h"
#include "Tu/TuConfirmWindows.h"
#include "Tu/TuSeparationWait.h"
#include "Tu/TuSwitchConfirm.h"
#include "Tu/TuWindowServices.h"
#include "Tu/TuWindows.h"
#include "qzlib/text_utils.h"
#include "tu_fixture.h"
#include "vel/CommandIds.h"
#include "wl/geometry.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

// Opens the confirmation, wait and switch windows under a modal hook and checks the number each
// returns, while the ConfirmRules tests call the rule functions without a window. The fixture
// swaps the global TuSystem for a default one and puts the old one back, so a kind or option set
// in one test does not reach the next. Run installs the hook, opens the window, lets the test read
// its controls and then presses a button. Such readings belong inside the hook, before the press
// closes the window.
class ConfirmWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    ASSERT_TRUE(tutest::UseSettings(folder_, "[настройка]\r\n"));
    // The copy has to come before the reset below; the other way round, TearDown would restore a
    // blank system.
    saved_ = TheTuSystem();
    TheTuSystem() = TuSystem{};
  }
  void TearDown() override {
    // The hook set by Run refers to that call's arguments, so it must not outlive the test.
    wl::testing::SetModalHook(nullptr);
    TheTuSystem() = saved_;
  }

  // Runs `open`, lets `act` look at the window and then press `press`
  // (or queue Escape, with press 0); returns the window's answer.
  int Run(const std::function<int()>& open, int press, const std::function<void(wl::TWindow&)>& act = {}) {
    // Installed before open(), which does not return until the window has been answered. The
    // captures are references and hold only for this call; the next Run puts its own hook in
    // place.
    wl::testing::SetModalHook([&](wl::TWindow& d) {
      if (act) act(d);
      if (press != 0) {
        wl::testing::Click(d, press);
        // A button that does nothing then shows up as the cancel answer, for example 0 where 40
        // was expected, and the window does not stay open.
        if (d.IsWindow()) wl::testing::Click(d, wl::IDCANCEL);  // the button did not answer
        return;
      }
      // The key only waits in the queue, so messages are pumped until the window has gone, for at
      // most 20 rounds.
      wl::testing::QueueKey(d, 0x1B);
      for (int i = 0; i < 20 && d.IsWindow(); ++i) wl::testing::Pump();
    });
    return open();
  }
  static std::string Text(wl::TWindow& d, int id) { return wl::testing::TextOf(*wl::testing::FindControl(d, id)); }
  // Resource texts are in the ANSI code page and window texts are compared as UTF-8, so the
  // expected side is converted.
  static std::string Utf8(uint32_t id) { return AnsiToUtf8(ResourceText(id).narrow); }

  testsupport::TempFolder folder_{"tu-confirm"};
  TuSystem saved_;
  TuCommand record_ = tutest::Command(1, "K1");
};

TEST(ConfirmRules, TheNevaModeAndItsAnswers) {
  // The answer depends on mode and button together: button 102 gives 30, 40 or 70 in modes 0, 1
  // and 2, while 101 gives 10 in both modes 0 and 1.
  struct Case {
    const char* text;
    int mode, a101, a102, a10;
  } cases[] = {
      {"Ч2", 0, 10, 30, 20},
      {"Стр1\xB7", 1, 10, 40, 50},
      {"Стр1\x95\xB7", 1, 10, 40, 50},  // both markers: the first rule wins
      {"Стр1\x95", 2, 60, 70, 80},
  };
  for (const Case& c : cases) {
    const int mode = NevaWindowMode(c.text);
    EXPECT_EQ(mode, c.mode) << c.text;
    EXPECT_EQ(NevaWindowResult(mode, 101), c.a101) << c.text;
    EXPECT_EQ(NevaWindowResult(mode, 102), c.a102) << c.text;
    EXPECT_EQ(NevaWindowResult(mode, 10), c.a10) << c.text;
    // Id 2 is none of the three buttons, so it gives 0 in each mode.
    EXPECT_EQ(NevaWindowResult(mode, 2), 0) << c.text;
  }
  // A null text counts as one without a marker.
  EXPECT_EQ(NevaWindowMode(nullptr), 0);
}

// The mark is the last character: 0xB7, 0xB0, 0x95 or the letter d. The digit in "Ч2" is part of
// the text and stays, and an empty text comes back empty.
TEST(ConfirmRules, TheShownTextDropsOnlyAVariantMark) {
  EXPECT_EQ(ShownTuCommandText("Стр1\xB7"), "Стр1");
  EXPECT_EQ(ShownTuCommandText("Ч2d"), "Ч2");
  EXPECT_EQ(ShownTuCommandText("Ч2\xB0"), "Ч2");
  EXPECT_EQ(ShownTuCommandText("Ч2\x95"), "Ч2");
  EXPECT_EQ(ShownTuCommandText("Ч2"), "Ч2");
  EXPECT_EQ(ShownTuCommandText(""), "");
}

TEST(ConfirmRules, TheLampCountsOnlyItsStateBits) {
  // The bits that count are 0x01, 0x02, 0x10 and 0x80, together 0x93. Here 0x05 & 0x93 is 0x01,
  // the wanted state; in the next check 0x6C & 0x93 is 0.
  EXPECT_TRUE(TuLampReached(0x01 | 0x04, 0x01)) << "bit 0x04 does not count";
  EXPECT_TRUE(TuLampReached(0x04 | 0x08 | 0x20 | 0x40, 0x00));
  for (uint8_t bit : {0x01, 0x02, 0x10, 0x80}) EXPECT_FALSE(TuLampReached(bit, 0x00)) << int(bit);
}

TEST(ConfirmRules, TheWaitWindowsPollInOneTurnOf300Ms) {
  TuSystem system;
  // A made-up time passed in as an argument keeps the test independent of the real clock.
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  EXPECT_TRUE(TuWaitPollDue(system, t0));
  EXPECT_FALSE(TuWaitPollDue(system, t0 + std::chrono::milliseconds(299))) << "a second window waits its turn";
  // The refused call at 299 ms did not restart the interval, or this one would come only 1 ms into
  // it. The accepted call does restart it, so 599 ms is again 299 ms into a turn.
  EXPECT_TRUE(TuWaitPollDue(system, t0 + std::chrono::milliseconds(300)));
  EXPECT_FALSE(TuWaitPollDue(system, t0 + std::chrono::milliseconds(599)));
}

TEST(ConfirmRules, FixedFieldsAreCutAndTerminated) {
  char field[5];
  // Filled with 'x' so that a terminator can only come from CopyTuField. Of the 5 bytes, 4 hold
  // text and the last ends it.
  std::memset(field, 'x', sizeof field);
  CopyTuField(field, sizeof field, "abcdefgh");
  EXPECT_STREQ(field, "abcd");
  CopyTuField(field, sizeof field, nullptr);
  EXPECT_STREQ(field, "");
}

TEST_F(ConfirmWindows, EveryWayOutOfAConfirmationWindowButItsButtonsAnswersZero) {
  // Four windows and two ways out, Escape and cancel, make eight runs. Zero is distinct from the
  // button answers such as 10 or 30, so a caller can tell that nothing was chosen.
  for (int which : {0, 2, 3, 4}) {
    for (int press : {0, int(wl::IDCANCEL)}) {
      EXPECT_EQ(Run([&] { return RunTuConfirmWindow(which, nullptr, {100, 100}, "T", "Ч2", record_); }, press), 0)
          << "window " << which << ", press " << press;
    }
  }
  EXPECT_EQ(Run([&] { return RunTuResponsibleWindow(record_, "K1", 1); }, 0), 0);
  EXPECT_EQ(Run([&] { return RunTuResponsibleWindow(record_, "K1", 1); }, wl::IDCANCEL), 0);
  // The counter-check: button 101 does answer 1, so the zeros above come from the way out.
  EXPECT_EQ(Run([&] { return RunTuResponsibleWindow(record_, "K1", 1); }, 101), 1);
}

TEST_F(ConfirmWindows, TheNevaWindowNamesItsButtonsByTheMarker) {
  TheTuSystem().kind = TuKind::Neva;
  std::string caption, shown, b101, b102, b10;
  // The 0xB7 mark selects mode 1, where button 102 answers 40. The mark picks the captions too,
  // yet is left out of the shown text.
  const int answer = Run([&] { return RunTuConfirmWindow(2, nullptr, {50, 50}, "Станция Б", "Стр1\xB7", record_); },
                         102, [&](wl::TWindow& d) {
                           caption = wl::testing::TextOf(d);
                           shown = Text(d, 105);
                           b101 = Text(d, 101);
                           b102 = Text(d, 102);
                           b10 = Text(d, 10);
                         });
  EXPECT_EQ(answer, 40);
  EXPECT_EQ(caption, AnsiToUtf8("Станция Б"));
  EXPECT_EQ(shown, AnsiToUtf8("Стр1"));
  EXPECT_EQ(b101, Utf8(kTextTuNevaMode1));
  EXPECT_EQ(b102, Utf8(kTextTuNevaMode1 + 1));
  EXPECT_EQ(b10, Utf8(kTextTuNevaMode1 + 2));
  // The 0x95 mark selects mode 2, where button 10 answers 80 and not 50.
  EXPECT_EQ(Run([&] { return RunTuConfirmWindow(2, nullptr, {50, 50}, "T", "Стр1\x95", record_); }, 10), 80);
}

TEST_F(ConfirmWindows, ANevaRouteOffersTheSignalChoiceByTheSetting) {
  struct Case {
    bool noBlockSignal;
    // With noBlockSignal set, button 10 is hidden and 102 takes the text at offset 3 in place of
    // offset 1. The text has no marker, so 101 answers 10 either way.
    bool show10;
    uint32_t text102;
  } cases[] = {{false, true, kTextTuNevaRoute + 1}, {true, false, kTextTuNevaRoute + 3}};
  for (const Case& c : cases) {
    TheTuSystem().noBlockSignal = c.noBlockSignal;
    bool shown102 = false, shown10 = false;
    std::string b102;
    const int answer = Run([&] { return RunTuConfirmWindow(2, nullptr, {50, 50}, "T", "Ч2", record_); }, 101,
                           [&](wl::TWindow& d) {
                             shown102 = wl::testing::FindControl(d, 102)->IsWindowVisible();
                             shown10 = wl::testing::FindControl(d, 10)->IsWindowVisible();
                             b102 = Text(d, 102);
                           });
    EXPECT_EQ(answer, 10);
    EXPECT_TRUE(shown102);
    EXPECT_EQ(b102, Utf8(c.text102));
    EXPECT_EQ(shown10, c.show10);
  }
}

TEST_F(ConfirmWindows, TheDonSecondPulseNeedsItsCompanionRecord) {
  TuCommand plain = tutest::Coded(1, "AB", {'1'});
  // The literal is split because A and B are hex digits: joined, they would be read as part of the
  // \xAF escape. The companion is the name "AB" behind that one character, converted to code page
  // 866.
  TuCommand companion = tutest::Coded(2, Cp1251To866("\xAF" "AB").c_str(), {'9'});
  TuCommand lonely = tutest::Coded(3, "CD", {'3'});
  ConvertTuTables(TheTuSystem(), {tutest::Station("Дон", 4, {plain, companion, lonely}, "")}, std::nullopt, 1104);
  // Set after the conversion, so it holds whatever the conversion may have written.
  TheTuSystem().kind = TuKind::Don;
  bool shown = false;
  const auto see = [&](wl::TWindow& d) { shown = wl::testing::FindControl(d, 102)->IsWindowVisible(); };
  EXPECT_EQ(Run([&] { return RunTuConfirmWindow(3, nullptr, {50, 50}, "T", "AB", plain); }, 102, see), 30);
  EXPECT_TRUE(shown);
  // shown is still true from the run before, so a false afterwards must come from this window.
  EXPECT_EQ(Run([&] { return RunTuConfirmWindow(3, nullptr, {50, 50}, "T", "CD", lonely); }, 101, see), 10);
  EXPECT_FALSE(shown) << "no companion record: the second pulse stays hidden";
}

TEST_F(ConfirmWindows, TheResponsibleWindowKeepsItsFieldsBounded) {
  TuStationEntry station{};
  std::memset(station.name, 'N', sizeof station.name);  // no terminator in the entry
  const std::string longText(60, 'c');
  // Only constructed, not run: the fields are filled without the window being shown. The name has
  // to stop at 15 characters by its own limit, and the 60 characters of text are cut to 40.
  TU_OtwCommTU window(nullptr, {10, 10}, record_, longText.c_str(), station);
  EXPECT_EQ(std::string(window.StationName()), std::string(15, 'N'));
  EXPECT_EQ(std::string(window.CommandText()), std::string(40, 'c'));
}

TEST_F(ConfirmWindows, TheWaitWindowClosesOnceTheLampIsThereAndCancelStops) {
  ModelMemory& memory = ModelMemory::Instance();
  memory.Clear();
  // The memory must reach index 7 before the byte there is written. 0x05 counts as state 1, since
  // bit 0x04 is ignored.
  memory.GrowToHold(7);
  memory.Live()[7] = 0x01 | 0x04;
  // A bounded watch: the window closes itself within a few poll turns.
  wl::testing::SetModalHook([](wl::TWindow& d) {
    // The sleep lets real time pass between rounds: 100 rounds of 10 ms are about a second, room
    // for three polls at 300 ms. If the window is still open after that, it is cancelled.
    for (int i = 0; i < 100 && d.IsWindow(); ++i) {
      wl::testing::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (d.IsWindow()) wl::testing::Click(d, wl::IDCANCEL);
  });
  EXPECT_EQ(RunSeparationWait(7, 1, "Ждите"), 1);
  memory.Live()[7] = 0x00;
  EXPECT_EQ(RunSeparationWait(7, 1, "Ждите"), 2) << "the lamp never comes: the operator cancels";
  memory.Clear();
}

TEST_F(ConfirmWindows, TheSwitchDialogOffersOnlyTheCommandsTheSwitchHas) {
  struct Case {
    int commands;
    bool plusEnabled, minusEnabled;
  } cases[] = {{1, true, false}, {2, false, true}, {3, true, true}};
  // commands is a bit set: 1 enables plus (control 1), 2 enables minus (control 9), and 3 enables
  // both.
  for (const Case& c : cases) {
    bool plus = false, minus = false;
    const auto see = [&](wl::TWindow& d) {
      plus = wl::testing::FindControl(d, 1)->IsWindowEnabled();
      minus = wl::testing::FindControl(d, 9)->IsWindowEnabled();
    };
    EXPECT_EQ(Run([&] { return RunMouseSwitchConfirm(nullptr, {100, 100}, "Стрелка 1", c.commands); }, wl::IDCANCEL,
                  see),
              wl::IDCANCEL)
        << "closing chooses nothing";
    EXPECT_EQ(plus, c.plusEnabled) << c.commands;
    EXPECT_EQ(minus, c.minusEnabled) << c.commands;
  }
  // Plus answers 363 and minus 472. Leaving the dialog answers IDCANCEL, where the confirmation
  // windows answer 0.
  EXPECT_EQ(Run([&] { return RunMouseSwitchConfirm(nullptr, {100, 100}, "T", 1); }, 1), 363);
  EXPECT_EQ(Run([&] { return RunMouseSwitchConfirm(nullptr, {100, 100}, "T", 3); }, 9), 472);
  EXPECT_EQ(Run([&] { return RunMouseSwitchConfirm(nullptr, {100, 100}, "T", 1); }, 0), wl::IDCANCEL) << "Escape";
}

TEST_F(ConfirmWindows, TheSwitchDialogsButtonsHaveTipsOnlyWithTheirOption) {
  for (const bool on : {false, true}) {
    TheTuSystem().options[kTuOptSwitchByMouseTips] = on ? 1 : 0;
    std::string plus, minus;
    Run([&] { return RunMouseSwitchConfirm(nullptr, {100, 100}, "T", 3); }, wl::IDCANCEL, [&](wl::TWindow& d) {
      plus = wl::testing::ToolTipOf(*wl::testing::FindControl(d, 1));
      minus = wl::testing::ToolTipOf(*wl::testing::FindControl(d, 9));
    });
    EXPECT_EQ(plus, on ? Utf8(kTextTuSwitchPlusTip) : "") << on;
    EXPECT_EQ(minus, on ? Utf8(kTextTuSwitchMinusTip) : "") << on;
  }
  // If both texts were the same, the checks above could not notice swapped tips.
  EXPECT_NE(Utf8(kTextTuSwitchPlusTip), Utf8(kTextTuSwitchMinusTip));
}

TEST_F(ConfirmWindows, NearTheBottomTheSwitchDialogOpensAboveTheCursor) {
  TScreenFacts& facts = ScreenFacts();
  wl::TRect monitor, work;
  ASSERT_TRUE(facts.MonitorInfo(facts.MonitorFromPoint({200, 200}), monitor, work));
  // Only 5 pixels of work area remain below the cursor, too few for the dialog. With a work area
  // ending at 1040 the cursor is at 1035 and the dialog's bottom must be at 1025.
  const wl::TPoint cursor{work.left + 200, work.bottom - 5};
  wl::TRect placed;
  Run([&] { return RunMouseSwitchConfirm(nullptr, cursor, "T", 3); }, wl::IDCANCEL,
      [&](wl::TWindow& d) { placed = d.GetWindowRect(); });
  EXPECT_EQ(placed.bottom, cursor.y - 10) << "its bottom 10 pixels above the cursor";
  EXPECT_EQ(placed.left + placed.Width() / 2, cursor.x) << "centred on the cursor";
  EXPECT_GE(placed.top, work.top);
}

}  // namespace
