// The telecontrol indicator of the main tool bar: where it goes in the
// bar, the image it shows as commands come and fall back, and its option.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Tu/TuPeriodic.h"
#include "Tu/TuSystem.h"
#include "Tu/TuToolBar.h"
#include "vel/CommandIds.h"
#include "wl/controlbar.h"
#include "wl/lang.h"

namespace {

class TuToolBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = TheTuSystem();
    TheTuSystem() = TuSystem{};
    TheTuSystem().ready = true;
    TheTuSystem().options[kTuOptToolBarIndicator] = 1;
    for (unsigned id : {7001u, 0u, 7002u, 7003u}) {
      if (id == 0) bar_.InsertSeparator();
      else bar_.Insert(std::make_unique<wl::TButtonGadget>(0, id));
    }
    SetTuToolBar(&bar_);
  }
  void TearDown() override {
    SetTuToolBar(nullptr);
    TheTuSystem() = saved_;
  }
  int Shown() {
    ShowTuToolImage(TheTuSystem());
    TLangImageGadget* indicator = TuToolBarIndicator();
    return indicator ? indicator->GetImage() : -1;
  }

  wl::TWindow frame_{nullptr, "frame"};
  wl::TControlBar bar_{&frame_};
  TuSystem saved_;
};

using Ids = std::vector<unsigned>;

TEST_F(TuToolBarTest, TheIndicatorStandsBetweenSeparatorsBeforeTheLastTwoGadgets) {
  TuSystem& system = TheTuSystem();
  UpdateTuToolBarIndicator(system);
  const Ids with{7001, 0, 0, kTuToolBarIndicator, 0, 7002, 7003};
  EXPECT_EQ(bar_.GadgetIds(), with);
  UpdateTuToolBarIndicator(system);
  EXPECT_EQ(bar_.GadgetIds(), with) << "once";
  ASSERT_NE(TuToolBarIndicator(), nullptr);
  EXPECT_EQ(TuToolBarIndicator()->ImageCount(), kTuIndicatorImages);
  EXPECT_EQ(Shown(), 0);

  // The option off takes it off with its separators, on puts it back.
  system.options[kTuOptToolBarIndicator] = 0;
  UpdateTuToolBarIndicator(system);
  EXPECT_EQ(bar_.GadgetIds(), (Ids{7001, 0, 7002, 7003}));
  EXPECT_EQ(TuToolBarIndicator(), nullptr);
  system.options[kTuOptToolBarIndicator] = 1;
  UpdateTuToolBarIndicator(system);
  EXPECT_EQ(bar_.GadgetIds(), with);
}

TEST_F(TuToolBarTest, NoIndicatorBeforeTelecontrolIsReadyOrWithoutABar) {
  TheTuSystem().ready = false;
  UpdateTuToolBarIndicator(TheTuSystem());
  EXPECT_EQ(bar_.GadgetIds(), (Ids{7001, 0, 7002, 7003}));
  TheTuSystem().ready = true;
  SetTuToolBar(nullptr);
  UpdateTuToolBarIndicator(TheTuSystem());
  EXPECT_EQ(bar_.GadgetIds(), (Ids{7001, 0, 7002, 7003}));
}

TEST_F(TuToolBarTest, TheIndicatorShowsACommandsImageUntilItFallsBack) {
  TuSystem& system = TheTuSystem();
  UpdateTuToolBarIndicator(system);
  struct Step {
    int set;  // an image set at second 100, -1 none
    int32_t second;
    int shown;
  } steps[] = {
      {3, 100, 3}, {-1, 109, 3}, {-1, 110, 0},  // a passing image falls back after ten seconds
      {2, 100, 2}, {-1, 200, 2},                // a lasting one stays
      {12, 100, 2},                             // no such image
  };
  for (const Step& s : steps) {
    if (s.set >= 0) SetTuToolImage(system, s.set, 100);
    TuToolImageTick(system, s.second);
    EXPECT_EQ(Shown(), s.shown) << s.set << " at " << s.second;
  }
}

}  // namespace
