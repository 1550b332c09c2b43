// The fronts window on the sample's siding: one page per front up to the
// first missing number, each with the end of its cargo operations or its
// capacity, the loading and unloading counts with their animations and the
// done wagons' counts with the still frame that shows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Trn_window/TabbedPicture.h"
#include "Trn_window/YardFronts.h"
#include "TrnYards/ShipYard.h"
#include "platform/codepage.h"
#include "testsupport/wait.h"
#include "vel/CommandIds.h"
#include "wl/animate.h"
#include "wl/scrollbar.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "yard_fixture.h"

namespace {

class FrontsWindow : public YardFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(YardFixture::SetUp());
    LoadLanguage(25);
    app_ = std::make_unique<wl::TApplication>("vel");
  }
  void TearDown() override {
    parent_.reset();
    app_.reset();
    YardFixture::TearDown();
  }
  // A top-level window of that client size to hold the fronts window.
  wl::TWindow& Parent(int width, int height) {
    parent_ = std::make_unique<wl::TWindow>(nullptr, "host");
    parent_->Attr.W = width;
    parent_->Attr.H = height;
    EXPECT_TRUE(parent_->Create());
    parent_->Show(wl::SW_SHOW);
    return *parent_;
  }
  // Gives the wagon its cargo state and the end of its operation.
  static void SetCargo(int32_t address, int32_t state, int32_t endTime) {
    PnpWagon wagon(address);
    ASSERT_TRUE(wagon.Valid());
    wagon.record.HREN_WAG = static_cast<char>(state);
    wagon.record.END_TO_TIME_VAN = endTime;
    ASSERT_TRUE(wagon.Save());
  }
  static std::string Text(wl::TWindow& page, int id) {
    wl::TWindow* control = wl::testing::FindControl(page, id);
    return control ? plat::FromUtf8(wl::testing::TextOf(*control)) : "<none>";
  }
  static wl::TAnimateCtrl& Animation(wl::TWindow& page, int id) {
    auto* control = dynamic_cast<wl::TAnimateCtrl*>(wl::testing::FindControl(page, id));
    EXPECT_NE(control, nullptr) << id;
    return *control;
  }

  std::unique_ptr<wl::TApplication> app_;
  std::unique_ptr<wl::TWindow> parent_;
};

TEST(FrontPictures, TheAnimationAndTheDoneFrameFollowTheFirstWagonsType) {
  struct Case {
    int32_t type;
    unsigned loading, unloading, done;
    int fewerLoaded, otherwise;
  } const cases[] = {
      {2, 199, 200, 200, 148, 0}, {4, 198, 197, 198, 27, 0}, {6, 196, 195, 195, 0, 23},
      {7, 191, 192, 192, 0, 24},  {9, 194, 193, 193, 0, 24}, {5, 199, 200, 200, 148, 0},
      {0, 199, 200, 200, 148, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrontAnimation(c.type, 0), c.loading) << c.type;
    EXPECT_EQ(FrontAnimation(c.type, 1), c.unloading) << c.type;
    EXPECT_EQ(FrontAnimation(c.type, 2), c.done) << c.type;
    EXPECT_EQ(DoneFrame(c.type, 1, 2), c.fewerLoaded) << c.type;
    EXPECT_EQ(DoneFrame(c.type, 2, 1), c.otherwise) << c.type;
    EXPECT_EQ(DoneFrame(c.type, 1, 1), c.otherwise) << c.type << ": as many loaded as empty";
  }
}

// The pages stand one below the other at the right of the window; an empty
// front shows its capacity and no animation.
TEST_F(FrontsWindow, EveryFrontHasAPageBelowThePagesBeforeIt) {
  wl::TWindow& parent = Parent(900, 900);
  TYardFrontsWnd window(&parent, yard);
  ASSERT_TRUE(window.IsWindow());
  ASSERT_EQ(window.Pages().size(), yard->fronts.size());
  EXPECT_EQ(window.ScrollUnit(), 0) << "five pages fit in 900 pixels";
  EXPECT_FALSE(window.Attr.Style & wl::WS_VSCROLL);
  const wl::TRect client = parent.GetClientRect();
  EXPECT_EQ(window.GetWindowRect().Width(), client.Width() - 8);
  EXPECT_EQ(window.GetWindowRect().Height(), client.Height() - 24);
  const int height = window.Pages().front()->GetWindowRect().Height();
  ASSERT_GT(height, 0);
  for (size_t i = 0; i < window.Pages().size(); ++i) {
    auto* page = dynamic_cast<YardFront*>(window.Pages()[i]);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Front(), yard->FindFront(static_cast<int32_t>(i) + 1));
    EXPECT_EQ(page->Subject(), page->Front());
    const wl::TRect r = page->GetWindowRect();
    const wl::TPoint at = window.ScreenToClient(wl::TPoint(r.left, r.top));
    EXPECT_EQ(at.y, height * static_cast<int>(i)) << "page " << i;
    EXPECT_EQ(at.x + r.Width(), window.GetClientRect().Width() - wl::ScrollBarExtent());
  }
  YardFront& first = *dynamic_cast<YardFront*>(window.Pages().front());
  EXPECT_EQ(Text(first, YardFront::kName), yard->FindFront(1)->Title());
  EXPECT_EQ(Text(first, YardFront::kEndTime), "вместимость      5 вагонов");
  for (int id : {YardFront::kLoading, YardFront::kUnloading, YardFront::kDone}) EXPECT_EQ(Text(first, id), "") << id;
  for (int id : {YardFront::kLoadingAnimation, YardFront::kUnloadingAnimation, YardFront::kDoneAnimation})
    EXPECT_FALSE(Animation(first, id).IsWindowVisible()) << id;
  EXPECT_TRUE(first.PageWagons().empty());
  wl::TWindow* ownEndTime = wl::testing::FindControl(window, YardFront::kEndTime);
  ASSERT_NE(ownEndTime, nullptr);
  EXPECT_FALSE(ownEndTime->IsWindowVisible()) << "the window's own end-time text is hidden";
}

TEST_F(FrontsWindow, PagesThatDoNotFitScrollPageByPage) {
  wl::TWindow& parent = Parent(500, 120);
  TYardFrontsWnd window(&parent, yard);
  ASSERT_EQ(window.Pages().size(), 5u);
  EXPECT_EQ(window.ScrollUnit(), window.Pages().back()->GetClientRect().Height());
  EXPECT_EQ(window.ScrollRange(), 5);
  EXPECT_TRUE(window.Attr.Style & wl::WS_VSCROLL);
  // The bar at 2: the third page at the window's top.
  window.SendMessage(wl::WM_VSCROLL, wl::MakeWParam(wl::SB_THUMBPOSITION, 2), 0);
  const wl::TRect r = window.Pages()[2]->GetWindowRect();
  EXPECT_EQ(window.ScreenToClient(wl::TPoint(r.left, r.top)).y, 0);
}

TEST_F(FrontsWindow, AWindowWithoutPagesHasNoScroller) {
  wl::TWindow& parent = Parent(300, 40);
  TabbedPicture window(&parent, wl::TResId(kYardFrontsDialog));
  ASSERT_TRUE(window.Create());
  EXPECT_TRUE(window.Pages().empty());
  EXPECT_EQ(window.ScrollUnit(), 0);
  EXPECT_FALSE(window.Attr.Style & wl::WS_VSCROLL);
}

TEST_F(FrontsWindow, AYardWhoseFrontsSkipANumberShowsThoseBeforeTheGap) {
  yard->fronts.erase(3);
  yard->fronts.erase(5);
  ASSERT_NE(yard->FindFront(4), nullptr);
  wl::TWindow& parent = Parent(900, 900);
  TYardFrontsWnd window(&parent, yard);
  ASSERT_EQ(window.Pages().size(), 2u);
  EXPECT_EQ(dynamic_cast<YardFront*>(window.Pages()[1])->Front(), yard->FindFront(2));
}

// Loading until 14:05 and unloading until 14:20: the later end shows, each
// group counted with its animation playing without end; the done wagons'
// picture stands still at the frame of their loads.
TEST_F(FrontsWindow, APageShowsTheWorkOnItsFrontAndFollowsItsRefresh) {
  TShippingFront& front = *yard->FindFront(1);
  const std::vector<int32_t> wagons = Place(front, {40000001, 20000002, 70000003, 20000004, 20000005}, false);
  SetCargo(wagons[0], 1, 50700);  // type 4 loading until 14:05
  SetCargo(wagons[1], 2, 51600);  // type 2 unloading until 14:20
  SetCargo(wagons[2], 1, 50000);  // type 7, loading too: the first decides
  wl::TWindow& parent = Parent(900, 900);
  TYardFrontsWnd window(&parent, yard);
  auto& page = *dynamic_cast<YardFront*>(window.Pages().front());
  EXPECT_EQ(page.EndTime(), 51600);
  EXPECT_EQ(Text(page, YardFront::kEndTime), "окончание операций в 14:20");
  EXPECT_EQ(Text(page, YardFront::kLoading), "2");
  EXPECT_EQ(Text(page, YardFront::kUnloading), "1");
  EXPECT_EQ(Text(page, YardFront::kDone), "");
  wl::TAnimateCtrl& loading = Animation(page, YardFront::kLoadingAnimation);
  EXPECT_EQ(loading.OpenedId(), 198u);
  EXPECT_TRUE(loading.IsPlaying());
  EXPECT_TRUE(loading.IsWindowVisible());
  EXPECT_EQ(loading.FrameCount(), 150);
  EXPECT_EQ(Animation(page, YardFront::kUnloadingAnimation).OpenedId(), 200u);
  wl::testing::SaveScreenshot(parent, std::string(VEL_SCREENSHOT_DIR) + "/yard_fronts.png");
  EXPECT_FALSE(Animation(page, YardFront::kDoneAnimation).IsWindowVisible());
  // The animation goes round: past its last frame it starts again.
  const int start = loading.CurrentFrame();
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        wl::testing::Pump();
        return loading.CurrentFrame() != start;
      },
      "the loading animation to move on"));

  struct Case {
    std::vector<int32_t> loaded;  // per done wagon of type 2: loaded
    std::string counts;
    int frame;
  } const cases[] = {{{1, 0, 0}, "1/2", 148}, {{1, 1, 0}, "2/1", 0}};
  for (const Case& c : cases) {
    SetCargo(wagons[0], 0, 0);
    SetCargo(wagons[1], 0, 0);
    SetCargo(wagons[2], 0, 0);
    for (size_t i = 0; i < c.loaded.size(); ++i) {
      PnpWagon wagon(wagons[2 + i]);
      wagon.record.NOMER_WAG = 20000010 + static_cast<int32_t>(i);
      wagon.record.NETTO_WAG = static_cast<char>(c.loaded[i] ? 60 : 0);
      wagon.record.HREN_WAG = 3;
      wagon.record.END_TO_TIME_VAN = 0;
      ASSERT_TRUE(wagon.Save());
    }
    page.RefreshFrontPage();
    EXPECT_EQ(page.EndTime(), 0);
    EXPECT_EQ(Text(page, YardFront::kEndTime), "вместимость      5 вагонов");
    EXPECT_EQ(Text(page, YardFront::kDone), c.counts);
    EXPECT_EQ(Text(page, YardFront::kLoading), "");
    EXPECT_FALSE(Animation(page, YardFront::kLoadingAnimation).IsPlaying());
    EXPECT_FALSE(Animation(page, YardFront::kLoadingAnimation).IsWindowVisible());
    wl::TAnimateCtrl& done = Animation(page, YardFront::kDoneAnimation);
    EXPECT_EQ(done.OpenedId(), 200u) << c.counts;
    EXPECT_EQ(done.CurrentFrame(), c.frame) << c.counts;
    EXPECT_FALSE(done.IsPlaying());
    EXPECT_TRUE(done.IsWindowVisible());
    ASSERT_EQ(page.PageWagons().size(), 3u);
    EXPECT_EQ(page.PageWagons().front().address, wagons[2]);
  }
}

// An animation the pack lacks opens nothing and plays nothing; a frame
// outside the animation is refused.
TEST_F(FrontsWindow, TheAnimationControlRefusesWhatItDoesNotHold) {
  wl::TWindow& parent = Parent(900, 900);
  TYardFrontsWnd window(&parent, yard);
  wl::TAnimateCtrl& control = Animation(*window.Pages().front(), YardFront::kDoneAnimation);
  EXPECT_FALSE(control.Open(LanguageModule(), 190));
  EXPECT_EQ(control.OpenedId(), 0u);
  EXPECT_FALSE(control.Play(0, -1, -1));
  ASSERT_TRUE(control.Open(LanguageModule(), 193));
  EXPECT_FALSE(control.Seek(150));
  EXPECT_FALSE(control.Play(3, 2, 1));
  EXPECT_TRUE(control.Seek(149));
  // Played once from 147, it stays at its last frame.
  ASSERT_TRUE(control.Play(147, 149, 1));
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        wl::testing::Pump();
        return !control.IsPlaying();
      },
      "the single play to end"));
  EXPECT_EQ(control.CurrentFrame(), 149);
}

}  // namespace
