// The colour popup: its grid and boxes, what it tells its opener on each way
// it ends, and the mouse held only while it runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"
#include "testsupport/wait.h"
#include "wl/colorpopup.h"

namespace {

using namespace wl;
using wltest::U8;

// The window that opens the popup: it records the popup's messages.
class Opener : public TWindow {
 public:
  // The opener has no parent. Its size goes into Attr before Create, which SetUp calls.
  Opener() : TWindow(nullptr, "opener") {
    Attr.W = 200;
    Attr.H = 100;
  }
  std::vector<std::pair<uint32_t, TColor>> heard;
  LRESULT WindowProc(uint32_t msg, WPARAM wp, LPARAM lp) override {
    // The popup's three messages carry a colour in wp. They are recorded in order of arrival and
    // answered with 0; other messages go on to the base class.
    if (msg == kColorPopupPreview || msg == kColorPopupChosen || msg == kColorPopupCancel) {
      heard.emplace_back(msg, static_cast<TColor>(wp));
      return 0;
    }
    return TWindow::WindowProc(msg, wp, lp);
  }
  // The message that ended the popup (the last one heard).
  std::pair<uint32_t, TColor> End() const { return heard.empty() ? std::pair<uint32_t, TColor>{} : heard.back(); }
};

TPoint Centre(const TRect& r) { return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

class ColorChoicePopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wltest::UsePacks(wltest::RealPacks());
    ASSERT_TRUE(opener.Create());
    opener.Show(SW_SHOW);
  }
  // Clears the hook at the end of the test as well, since the one Run installs refers to Run's own
  // locals.
  void TearDown() override { wt::SetModalHook(nullptr); }

  // Runs a popup modally; `act` runs inside its loop.
  void Run(TColorChoicePopup& popup, std::function<void(TColorChoicePopup&)> act) {
    // The hook captures popup and act by reference, so it must be removed before Run returns. The
    // address check keeps act from running for another modal window. The actions queue their input
    // rather than wait for its effect, and the popup's loop handles it afterwards.
    wt::SetModalHook([&](TWindow& w) {
      if (&w == &popup) act(popup);
    });
    // Blocks until the popup ends, so the checks below see the state it leaves behind.
    popup.Execute();
    wt::SetModalHook(nullptr);
    EXPECT_FALSE(popup.IsWindow()) << "the popup destroys its window when it ends";
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "the mouse is released";
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
  }

  Opener opener;
  const char* kDefault = "Auto";
  const char* kCustom = "Other...";
};

TEST_F(ColorChoicePopupTest, TheInitialColourChoosesItsItem) {
  // An empty text means that box is absent. The default colour then chooses nothing without a
  // default box, and a colour outside the grid chooses nothing without a custom box.
  struct Case {
    TColor initial;
    const char* defaultText;
    const char* customText;
    // A cell index or one of the special values. Cells count along rows of 8, so red at 16 is row
    // 2, column 0.
    int chosen;
  } cases[] = {
      {TColorChoicePopup::kDefaultColor, "Auto", "Other", TColorChoicePopup::kDefaultBox},
      {TColorChoicePopup::kDefaultColor, "", "", TColorChoicePopup::kNone},
      {Rgb(0xFF, 0x00, 0x00), "Auto", "Other", 16},
      {Rgb(0x00, 0x00, 0x5E), "", "", 4},
      {Rgb(0x12, 0x34, 0x56), "Auto", "Other", TColorChoicePopup::kCustomBox},
      {Rgb(0x12, 0x34, 0x56), "Auto", "", TColorChoicePopup::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    TColorChoicePopup popup(&opener, TPoint(20, 20), c.initial, c.defaultText, c.customText);
    ASSERT_TRUE(popup.Create());
    EXPECT_EQ(popup.Chosen(), c.chosen);
    EXPECT_EQ(popup.Rows(), 5);
    // 5 rows of 8 cells, below the default box when there is one.
    const TRect first = popup.CellRect(0), last = popup.CellRect(39);
    // Cell 39 is 4 * 8 + 7: seven columns right of cell 0 and four rows below it.
    EXPECT_EQ(last.left - first.left, 7 * popup.CellSize());
    EXPECT_EQ(last.top - first.top, 4 * popup.CellSize());
    if (*c.defaultText) EXPECT_GE(first.top, popup.DefaultBox().bottom);
    if (*c.customText) EXPECT_GE(popup.CustomBox().top, last.bottom);
    EXPECT_LE(last.bottom, popup.GetClientRect().bottom);
    // This popup was created without Execute, so the test has to destroy the window itself.
    popup.Destroy(0);
  }
}

TEST_F(ColorChoicePopupTest, EachCellsTipIsItsColoursName) {
  TColorChoicePopup popup(&opener, TPoint(20, 20), 0, "", "");
  ASSERT_TRUE(popup.Create());
  wt::QueueToolTipRequest(popup, Centre(popup.CellRect(0)));
  // The request is only queued; pumping delivers it, and the tip can be read after that.
  wt::Pump();
  EXPECT_EQ(wt::ShownWindowTip(), U8(u8"Чёрный"));
  wt::QueueToolTipRequest(popup, Centre(popup.CellRect(12)));
  wt::Pump();
  EXPECT_EQ(wt::ShownWindowTip(), "Teal");
  popup.Destroy(0);
}

TEST_F(ColorChoicePopupTest, AClickOnACellChoosesItsColourAndAClickOutsideCancels) {
  {
    TColorChoicePopup popup(&opener, TPoint(20, 20), Rgb(0, 0, 0), kDefault, kCustom);
    // Cell 13 is row 1, column 5, pure blue. Moving onto it sends the preview, and the button
    // event then chooses it.
    Run(popup, [](TColorChoicePopup& p) {
      wt::QueueMouseMove(p, Centre(p.CellRect(13)));
      wt::QueueMouseButton(p, Centre(p.CellRect(13)), MK_LBUTTON, false, 0);
    });
    const std::vector<std::pair<uint32_t, TColor>> expected = {{kColorPopupPreview, Rgb(0, 0, 0xFF)},
                                                               {kColorPopupChosen, Rgb(0, 0, 0xFF)}};
    EXPECT_EQ(opener.heard, expected);
  }
  // One opener serves all the popups of the test, so its record is emptied between them.
  opener.heard.clear();
  {
    TColorChoicePopup popup(&opener, TPoint(20, 20), Rgb(0xFF, 0, 0), kDefault, kCustom);
    Run(popup, [](TColorChoicePopup& p) {
      wt::QueueMouseMove(p, Centre(p.CellRect(13)));
      // The point is 40 pixels beyond the client area's right edge. The earlier move has already
      // previewed blue, yet the cancel must carry the initial red.
      wt::QueueMouseButton(p, TPoint(p.GetClientRect().right + 40, 5), MK_LBUTTON, false, 0);
    });
    EXPECT_EQ(opener.End(), std::make_pair(kColorPopupCancel, Rgb(0xFF, 0, 0)));
  }
  opener.heard.clear();
  {
    // Accepted with nothing ever made current: the initial colour.
    TColorChoicePopup popup(&opener, TPoint(20, 20), Rgb(0x12, 0x34, 0x56), kDefault, "");
    // 0x0D is Return. The initial colour is not in the grid and there is no custom box, so no item
    // is chosen and no preview is sent before the end.
    Run(popup, [](TColorChoicePopup& p) { wt::QueueKey(p, 0x0D); });
    EXPECT_EQ(opener.heard, (std::vector<std::pair<uint32_t, TColor>>{{kColorPopupChosen, Rgb(0x12, 0x34, 0x56)}}));
  }
}

TEST_F(ColorChoicePopupTest, TheArrowKeysWalkTheGridAndTheBoxes) {
  struct Case {
    const char* what;
    bool withDefault, withCustom;
    // Virtual key codes: 0x25 Left, 0x26 Up, 0x27 Right, 0x28 Down. Left and Right walk a ring of
    // default box, cells 0 to 39 and custom box, passing over absent boxes. In "Right past the
    // last cell" the steps are cell 0, default box, custom box, cell 39, custom box.
    std::vector<unsigned> keys;
    int current;
  } cases[] = {
      {"Right from nothing", true, true, {0x27}, 0},
      {"Left from cell 0 to the default box", true, true, {0x27, 0x25}, TColorChoicePopup::kDefaultBox},
      {"Left from cell 0 without boxes wraps", false, false, {0x27, 0x25}, 39},
      {"Up from row 0 without a default box", false, true, {0x27, 0x27, 0x26}, TColorChoicePopup::kCustomBox},
      {"Down from the default box", true, true, {0x27, 0x25, 0x28}, 0},
      {"Down a row", true, true, {0x27, 0x28}, 8},
      {"Right past the last cell", true, true, {0x27, 0x25, 0x25, 0x25, 0x27}, TColorChoicePopup::kCustomBox},
      {"Right from the custom box", true, true, {0x27, 0x25, 0x25, 0x27}, TColorChoicePopup::kDefaultBox},
      {"Left from the default box", true, false, {0x27, 0x25, 0x25}, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The initial colour makes nothing current, so the first Right lands on cell 0.
    TColorChoicePopup popup(&opener, TPoint(20, 20), 0, c.withDefault ? kDefault : "", c.withCustom ? kCustom : "");
    ASSERT_TRUE(popup.Create());
    // Keys go straight to the popup without a modal loop, so just the movement is tested.
    for (unsigned k : c.keys) popup.KeyPressed(k);
    EXPECT_EQ(popup.Current(), c.current);
    popup.Destroy(0);
  }
}

TEST_F(ColorChoicePopupTest, TheDefaultBoxChoosesTheDefaultColour) {
  TColorChoicePopup popup(&opener, TPoint(20, 20), Rgb(0, 0, 0), kDefault, kCustom);
  Run(popup, [](TColorChoicePopup& p) {
    wt::QueueMouseMove(p, Centre(p.DefaultBox()));
    // Space accepts the current item, as Return does in the other tests. Both messages carry the
    // kDefaultColor marker.
    wt::QueueKey(p, 0x20, " ");
  });
  const std::vector<std::pair<uint32_t, TColor>> expected = {{kColorPopupPreview, TColorChoicePopup::kDefaultColor},
                                                             {kColorPopupChosen, TColorChoicePopup::kDefaultColor}};
  EXPECT_EQ(opener.heard, expected);
}

TEST_F(ColorChoicePopupTest, TheCustomBoxTakesTheSystemDialogsColourAndItsCancelCancelsThePopup) {
  const TColor initial = Rgb(0x10, 0x20, 0x30);
  // Answers the colour dialog once it is up: with a colour, or cancelled.
  auto answerDialog = [](bool accept) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, accept] {
      auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
      // The dialog is not up yet; the timer keeps running and looks again 10 ms later.
      if (!dialog) return;
      timer->stop();
      // Deletion is deferred because this code runs inside the timer's own signal.
      timer->deleteLater();
      if (accept) {
        dialog->setCurrentColor(QColor(0x11, 0x22, 0x33));
        dialog->accept();
      } else {
        dialog->reject();
      }
    });
    timer->start(10);
  };
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept);
    opener.heard.clear();
    TColorChoicePopup popup(&opener, TPoint(20, 20), initial, kDefault, kCustom);
    Run(popup, [&](TColorChoicePopup& p) {
      // Started before the keys are queued, so it is already ticking when Return opens the dialog.
      answerDialog(accept);
      wt::QueueMouseMove(p, Centre(p.CustomBox()));
      wt::QueueKey(p, 0x0D);
    });
    // Guards the front() call below, which needs a non-empty record.
    ASSERT_FALSE(opener.heard.empty());
    EXPECT_EQ(opener.heard.front(), std::make_pair(kColorPopupPreview, initial)) << "the custom box previews the initial colour";
    EXPECT_EQ(opener.End(), accept ? std::make_pair(kColorPopupChosen, Rgb(0x11, 0x22, 0x33))
                                   : std::make_pair(kColorPopupCancel, initial));
  }
}

TEST_F(ColorChoicePopupTest, EscapeOrAnotherApplicationCancels) {
  for (bool escape : {true, false}) {
    SCOPED_TRACE(escape);
    opener.heard.clear();
    TColorChoicePopup popup(&opener, TPoint(20, 20), Rgb(0xFF, 0xFF, 0xFF), kDefault, kCustom);
    Run(popup, [escape](TColorChoicePopup& p) {
      // Right makes cell 0 current first, so the cancel is shown to carry the initial white and
      // not the current cell's colour.
      wt::QueueKey(p, 0x27);
      if (escape) wt::QueueKey(p, 0x1B);
      else QTimer::singleShot(0, [] { Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive); });
    });
    EXPECT_EQ(opener.End(), std::make_pair(kColorPopupCancel, Rgb(0xFF, 0xFF, 0xFF)));
  }
}

}  // namespace
