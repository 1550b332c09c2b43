// Controls moved and stretched with their dialog's size, by their rules.
#include <gtest/gtest.h>

#include "test_support.h"
#include "testsupport/wait.h"
#include "wl/ctrlresize.h"
#include "wl/dialog.h"

namespace {

using namespace wl;

class CtrlResizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog.Attr.W = 300;
    dialog.Attr.H = 200;
    new TListBox(&dialog, 15, 10, 10, 100, 50);  // the dialog deletes its children
    new TButton(&dialog, 8, "OK", 10, 70, 50, 20);
    new TButton(&dialog, 12, "Go", 200, 150, 60, 20);
    new TStatic(&dialog, 20, "label", 120, 10, 60, 16);
    ASSERT_TRUE(dialog.Create());
    dialog.Show(SW_SHOW);
    wt::Pump();
    resize.SetWindow(&dialog);
    ASSERT_TRUE(resize.AddControl(15, 15));
    ASSERT_TRUE(resize.AddControl(8, 8));
    ASSERT_TRUE(resize.AddControl(12, 12));
    ASSERT_TRUE(resize.AddControl(20, 0));
    ASSERT_EQ(resize.Remember(), 0);
  }

  void SizeClient(int w, int h) {
    const TRect r = dialog.GetWindowRect();
    const TRect c = dialog.GetClientRect();
    dialog.MoveWindow(TRect(r.left, r.top, r.left + w + (r.Width() - c.Width()), r.top + h + (r.Height() - c.Height())));
    ASSERT_TRUE(testsupport::WaitUntil([&] {
      wt::Pump();
      return dialog.GetClientRect().Width() == w && dialog.GetClientRect().Height() == h;
    }, "the dialog's client area taking its new size"));
  }
  TRect Place(int id) { return wt::PlaceOf(*dialog.ChildWithId(id)); }

  TWindow dialog{nullptr, "resizable"};
  CCtrlResize resize;
};

TEST_F(CtrlResizeTest, ControlsFollowTheSizeChangeByTheirRules) {
  struct Case {
    int w, h;
    TRect list, ok, go, label;
  } cases[] = {
      // Grown by 40 x 30: the list grows, OK moves down, Go with the corner.
      {340, 230, {10, 10, 150, 90}, {10, 100, 60, 120}, {240, 180, 300, 200}, {120, 10, 180, 26}},
      // Shrunk by 40 x 30: the same by the negative deltas.
      {260, 170, {10, 10, 70, 30}, {10, 40, 60, 60}, {160, 120, 220, 140}, {120, 10, 180, 26}},
      // Back: the layout remembered first, without drift.
      {300, 200, {10, 10, 110, 60}, {10, 70, 60, 90}, {200, 150, 260, 170}, {120, 10, 180, 26}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    SizeClient(c.w, c.h);
    resize.Resize();
    wt::Pump();
    EXPECT_EQ(Place(15), c.list);
    EXPECT_EQ(Place(8), c.ok);
    EXPECT_EQ(Place(12), c.go);
    EXPECT_EQ(Place(20), c.label);
  }
}

TEST_F(CtrlResizeTest, AStretchedControlNeverGetsANegativeSize) {
  SizeClient(150, 120);  // 150 narrower and 80 lower than remembered
  resize.Resize();
  wt::Pump();
  const TRect list = Place(15);
  EXPECT_EQ(list.left, 10);
  EXPECT_EQ(list.top, 10);
  EXPECT_EQ(list.Width(), 0);
  EXPECT_EQ(list.Height(), 0);
}

TEST_F(CtrlResizeTest, NothingMovesWhileTheDialogIsHiddenOrWithoutAWindow) {
  dialog.Show(SW_HIDE);
  wt::Pump();
  SizeClient(340, 230);
  resize.Resize(true);
  wt::Pump();
  EXPECT_EQ(Place(15), TRect(10, 10, 110, 60));
  EXPECT_EQ(Place(8), TRect(10, 70, 60, 90));

  CCtrlResize unset;
  EXPECT_EQ(unset.Remember(), 1);
  EXPECT_FALSE(unset.AddControl(15, 15));
  unset.Resize(false);  // nothing to do, nothing to fail
}

}  // namespace
