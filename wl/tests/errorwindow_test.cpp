// The error window's countdown against its timer's ticks, delivered as
// the window's timer delivers them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "test_support.h"
#include "wl/errorwindow.h"

namespace {

using namespace wl;

// Must equal the timer identifier the error window listens to, or the ticks sent below would count
// nothing.
constexpr unsigned kCountdownTimer = 200;

class ErrorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { wltest::UsePacks(wltest::RealPacks()); }
  // The hooks capture the test's local variables by reference, so they must not stay installed
  // after its body ends.
  void TearDown() override { wt::SetModalHook(nullptr); }
  static std::string OkText(TWindow& w) {
    TWindow* b = wt::FindControl(w, IDOK);
    return b ? plat::FromUtf8(wt::TextOf(*b)) : std::string("<none>");
  }
};

TEST_F(ErrorWindowTest, WithoutACountdownTicksNeitherCountNorCloseAndOkAnswersOne) {
  // A time of -1 means no countdown, whereas 0 is a countdown that ends at the first tick.
  TErrorWindow w("текст", "ERROR", -1);
  std::vector<std::string> seen;
  bool openAfterTicks = false;
  wt::SetModalHook([&](TWindow& box) {
    seen.push_back(OkText(box));
    // Sends the countdown's own timer twice with a foreign one between; none of the three may
    // alter the caption or close the window.
    for (unsigned id : {kCountdownTimer, 0u, kCountdownTimer}) box.SendMessage(WM_TIMER, id, 0);
    seen.push_back(OkText(box));
    openAfterTicks = box.IsWindow();
    EXPECT_TRUE(wt::Click(box, IDOK));
  });
  EXPECT_EQ(w.Execute(), IDOK);
  EXPECT_TRUE(openAfterTicks);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0].find("OK ("), std::string::npos) << seen[0];
}

TEST_F(ErrorWindowTest, OnlyItsOwnTimerCountsDown) {
  TErrorWindow w("текст", "ERROR", 1);
  std::vector<std::string> seen;
  wt::SetModalHook([&](TWindow& box) {
    // Identifiers 0 and 201 are not the countdown's, so the caption must still read "OK (1)" after
    // both.
    box.SendMessage(WM_TIMER, 0, 0);
    box.SendMessage(WM_TIMER, kCountdownTimer + 1, 0);
    seen.push_back(OkText(box));
    box.SendMessage(WM_TIMER, kCountdownTimer, 0);
    seen.push_back(OkText(box));
    box.SendMessage(WM_TIMER, kCountdownTimer, 0);  // past 0: the countdown ran out
  });
  EXPECT_EQ(w.Execute(), 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"OK (1)", "OK (0)"}));
}

TEST_F(ErrorWindowTest, FifteenSecondsCountDownToZeroAndTheSixteenthTickEndsWithTwo) {
  TErrorWindow w("текст", "ERROR", 15);
  std::vector<std::string> seen;
  bool openBeforeLast = false;
  wt::SetModalHook([&](TWindow& box) {
    seen.push_back(OkText(box));
    for (int tick = 1; tick <= 15; ++tick) {
      box.SendMessage(WM_TIMER, kCountdownTimer, 0);
      seen.push_back(OkText(box));
    }
    // Read before the final tick, since a window that closed one tick early could otherwise give
    // the same result.
    openBeforeLast = box.IsWindow();
    box.SendMessage(WM_TIMER, kCountdownTimer, 0);
  });
  EXPECT_EQ(w.Execute(), kErrorWindowTimedOut);
  EXPECT_TRUE(openBeforeLast) << "the window ended before its 16th tick";
  // One caption at opening plus one after each of 15 ticks makes 16. The assertion also guards the
  // indexing below.
  ASSERT_EQ(seen.size(), 16u);
  // The index runs against the count: seen[0] is "OK (15)" and seen[15] is "OK (0)".
  for (int n = 15; n >= 0; --n) EXPECT_EQ(seen[size_t(15 - n)], "OK (" + std::to_string(n) + ")");
  EXPECT_FALSE(w.CountdownRunning());
}

TEST_F(ErrorWindowTest, ZeroSecondsEndsAtTheFirstTick) {
  // The title may be null.
  TErrorWindow w("текст", nullptr, 0);
  std::string opened;
  wt::SetModalHook([&](TWindow& box) {
    opened = OkText(box);
    box.SendMessage(WM_TIMER, kCountdownTimer, 0);
  });
  EXPECT_EQ(w.Execute(), kErrorWindowTimedOut);
  EXPECT_EQ(opened, "OK (0)");
}

TEST_F(ErrorWindowTest, OkAnswersOneAndStopsTheCountdownAtAnyMoment) {
  // Presses OK on a fresh window and again after 3 of 5 ticks, when the countdown is partly used
  // up.
  for (int ticks : {0, 3}) {
    TErrorWindow w("текст", "ERROR", 5);
    bool runningBefore = false;
    wt::SetModalHook([&](TWindow& box) {
      for (int i = 0; i < ticks; ++i) box.SendMessage(WM_TIMER, kCountdownTimer, 0);
      // Sampled before the click, so that the stopped state checked after Execute is known to be a
      // change.
      runningBefore = w.CountdownRunning();
      EXPECT_TRUE(wt::Click(box, IDOK));
    });
    EXPECT_EQ(w.Execute(), IDOK) << ticks << " ticks";
    EXPECT_TRUE(runningBefore);
    EXPECT_FALSE(w.CountdownRunning()) << "a timer left running after OK, " << ticks << " ticks";
  }
}

}  // namespace
