// The animation control: a strip of square frames of the pack, played in
// a range a number of times or without end, or held at one frame; what the
// pack does not hold is refused.
#include <gtest/gtest.h>

#include "test_support.h"
#include "testsupport/wait.h"
#include "wl/animate.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

using namespace wl;

class AnimateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wltest::UsePacks(wltest::TestPacks());
    window_.Attr.W = 100;
    window_.Attr.H = 100;
    control_ = new TAnimateCtrl(&window_, 105, 10, 10, 40, 40);  // the window deletes it
    ASSERT_TRUE(window_.Create());
    window_.Show(SW_SHOW);
  }
  void TearDown() override {
    SetLanguagePackFolder("");
    SetLanguageByName("русский");
  }
  TWindow window_{nullptr, "анимация"};
  TAnimateCtrl* control_ = nullptr;
};

TEST_F(AnimateTest, OpensOnlyWhatThePackHoldsAsFrames) {
  // 999 is no picture of the pack; 300 names a file that is not there.
  for (unsigned id : {999u, 300u}) {
    EXPECT_FALSE(control_->Open(LanguageModule(), id)) << id;
    EXPECT_EQ(control_->OpenedId(), 0u);
    EXPECT_EQ(control_->FrameCount(), 0);
    EXPECT_FALSE(control_->Play(0, -1, -1));
    EXPECT_FALSE(control_->Seek(0));
  }
  ASSERT_TRUE(control_->Open(LanguageModule(), 303));
  EXPECT_EQ(control_->OpenedId(), 303u);
  EXPECT_EQ(control_->FrameCount(), 3);
  EXPECT_EQ(control_->CurrentFrame(), 0);
  struct Case {
    int from, to, repeat;
  } const refused[] = {{-1, 2, 1}, {0, 3, 1}, {2, 1, 1}, {3, -1, 1}, {0, 2, 0}};
  for (const Case& c : refused) EXPECT_FALSE(control_->Play(c.from, c.to, c.repeat)) << c.from << ".." << c.to;
  EXPECT_FALSE(control_->IsPlaying());
}

TEST_F(AnimateTest, PlaysItsRangeAndStaysAtItsEnd) {
  ASSERT_TRUE(control_->Open(LanguageModule(), 303));
  ASSERT_TRUE(control_->Play(1, -1, 2));
  EXPECT_TRUE(control_->IsPlaying());
  EXPECT_EQ(control_->CurrentFrame(), 1);
  int seenFirst = 0;
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        wl::testing::Pump();
        if (control_->CurrentFrame() == 0) ++seenFirst;
        return !control_->IsPlaying();
      },
      "two plays of frames 1 and 2 to end"));
  EXPECT_EQ(control_->CurrentFrame(), 2);
  EXPECT_EQ(seenFirst, 0) << "frame 0 is outside the range";

  // Without end it goes round; a seek holds the frame.
  ASSERT_TRUE(control_->Play(0, 2, -1));
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        wl::testing::Pump();
        return control_->CurrentFrame() == 2;
      },
      "the last frame"));
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        wl::testing::Pump();
        return control_->CurrentFrame() == 0;
      },
      "the play to start again"));
  EXPECT_TRUE(control_->IsPlaying());
  ASSERT_TRUE(control_->Seek(1));
  EXPECT_FALSE(control_->IsPlaying());
  EXPECT_EQ(control_->CurrentFrame(), 1);
}

}  // namespace
