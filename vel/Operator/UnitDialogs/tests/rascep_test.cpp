// The uncoupling choice: the number it shows and what its answers, its
// cancel and its window closed make of the uncoupling.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Operator/Rascep.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

class RascepTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadLanguage(25); }
  void TearDown() override { wl::testing::SetModalHook(nullptr); }
  // Runs the choice for `number`; `act` answers it.
  int Run(int32_t number, const std::function<void(wl::TWindow&)>& act) {
    wl::testing::SetModalHook([&](wl::TWindow& w) {
      shown_ = wl::testing::TextOf(*wl::testing::FindControl(w, CRascep::kNumberEdit));
      act(w);
    });
    CRascep d(nullptr, number, wl::TResId(kRascepDialog));
    return d.Execute();
  }
  std::string shown_;
};

TEST_F(RascepTest, TheAnswersGiveTheLocomotiveFlagAndEveryOtherEndAbandons) {
  struct Case {
    const char* what;
    std::function<void(wl::TWindow&)> act;
    int32_t flag;
  } cases[] = {
      {"without the locomotive", [](wl::TWindow& w) { wl::testing::Click(w, CRascep::kWithoutLocomotive); }, 0},
      {"with the locomotive", [](wl::TWindow& w) { wl::testing::Click(w, CRascep::kWithLocomotive); }, 1},
      // Escape and the system menu's close come as the cancel command.
      {"cancel", [](wl::TWindow& w) { wl::testing::Click(w, wl::IDCANCEL); }, -1},
      {"closed by its frame", [](wl::TWindow& w) { w.SendMessage(wl::WM_CLOSE); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RascepLocomotiveFlag(Run(2001, c.act)), c.flag);
    EXPECT_EQ(shown_, "2001");
  }
  Run(-17, [](wl::TWindow& w) { wl::testing::Click(w, wl::IDCANCEL); });
  EXPECT_EQ(shown_, "-17");
}

}  // namespace
