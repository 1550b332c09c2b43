// The speed scale dialog: the slider's position in tenths as the movement
// model's factor, what it shows, its reset and its end.
#include <gtest/gtest.h>

#include <string>

#include "Simulate/SpeedScale.h"
#include "Trn_window/ScaleSpeed.h"
#include "Trn_window/TrnWindows.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace {

// The speed factor lives in one record shared by the whole process, so it is set to 1.0 both
// before and after each test. The dialog is made with plain new and deletes itself when it closes.
// A test that closes it must therefore set dialog_ to null, or TearDown would call IsWindow on a
// deleted object.
class ScaleSpeed : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    SpeedScaleRecord().trainSpeedFactor = 1.0f;
    ASSERT_TRUE(main_.Create());
  }
  void TearDown() override {
    if (dialog_ && dialog_->IsWindow()) dialog_->Destroy();
    Pump();
    SpeedScaleRecord().trainSpeedFactor = 1.0f;
  }
  static void Pump() {
    for (int i = 0; i < 5; ++i) wl::testing::Pump();
  }
  CScaleSpeedDlg& Open() {
    dialog_ = new CScaleSpeedDlg(&main_);
    EXPECT_TRUE(dialog_->Create());
    return *dialog_;
  }
  wl::TTrackBar& Slider() { return *dynamic_cast<wl::TTrackBar*>(dialog_->GetDlgItem(101)); }
  std::string Shown() { return wl::testing::TextOf(*wl::testing::FindControl(*dialog_, 103)); }
  // The operator moves the slider: its position, then its notification.
  void Move(int position) {
    Slider().SetPosition(position);
    // The handler has run by the time SendMessage returns, so callers read Shown() and Factor()
    // without pumping.
    dialog_->SendMessage(wl::WM_COMMAND, wl::MakeWParam(101, wl::TBN_POSCHANGED),
                         static_cast<wl::LPARAM>(Slider().GetHandle()));
  }
  float Factor() const { return SpeedScaleRecord().trainSpeedFactor.load(); }

  wl::TWindow main_{nullptr, "main"};
  CScaleSpeedDlg* dialog_ = nullptr;
};

TEST_F(ScaleSpeed, TheSliderSetsTheFactorInTenthsUpTo5) {
  SpeedScaleRecord().trainSpeedFactor = 2.3f;
  Open();
  int low = -1, high = -1;
  Slider().GetRange(low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 50);
  // As a float 2.3 lies just below its decimal value, so its tenfold must be rounded: cutting it
  // off could give 22.
  EXPECT_EQ(Slider().GetPosition(), 23) << "the factor opens as its tenths";
  EXPECT_EQ(Shown(), "2.3");
  struct Case {
    int position;
    std::string shown;
    float factor;
  } const cases[] = {{0, "0.0", 0.0f}, {7, "0.7", 0.7f}, {50, "5.0", 5.0f}, {60, "5.0", 5.0f}, {-3, "0.0", 0.0f}};
  // Positions outside the range end at its limits: 60 counts as 50 and gives 5.0, -3 counts as 0
  // and gives 0.0.
  for (const Case& c : cases) {
    Move(c.position);
    EXPECT_EQ(Shown(), c.shown) << c.position;
    EXPECT_FLOAT_EQ(Factor(), c.factor) << c.position;
  }
}

TEST_F(ScaleSpeed, ResetGivesTheNominalSpeedAndTheCloseCommandEndsTheDialog) {
  Open();
  // Moves away from the 1.0 of SetUp, so that the reset has something to change.
  Move(35);
  ASSERT_FLOAT_EQ(Factor(), 3.5f);
  ASSERT_TRUE(wl::testing::Click(*dialog_, 104));
  EXPECT_EQ(Slider().GetPosition(), 10);
  EXPECT_EQ(Shown(), "1.0");
  EXPECT_FLOAT_EQ(Factor(), 1.0f);
  ASSERT_TRUE(wl::testing::Click(*dialog_, 901));
  Pump();
  dialog_ = nullptr;  // deleted itself
  EXPECT_TRUE(main_.Children().empty());
  EXPECT_FLOAT_EQ(Factor(), 1.0f) << "closing keeps the factor";
}

TEST_F(ScaleSpeed, TheMenuCommandOpensAModelessDialog) {
  RunScaleSpeedDlg(&main_);
  ASSERT_EQ(main_.Children().size(), 1u);
  // Kept in dialog_ so that Shown() and TearDown work on this dialog too.
  dialog_ = dynamic_cast<CScaleSpeedDlg*>(main_.Children().front());
  ASSERT_NE(dialog_, nullptr);
  EXPECT_TRUE(dialog_->IsWindow());
  EXPECT_EQ(Shown(), "1.0");
}

}  // namespace
