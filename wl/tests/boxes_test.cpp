// The error window, the timed message box and the self-closing mixin.
#include <gtest/gtest.h>

#include <cstring>

#include <QImage>

#include "platform/codepage.h"
#include "test_support.h"
#include "wl/dc.h"
#include "wl/errorwindow.h"
#include "wl/lang.h"
#include "wl/geometry.h"
#include "wl/timedbox.h"
#include "qzlib/error.h"

namespace {

using namespace wl;

// The time the timed box sees. The tests move it by hand, so a countdown of 30 seconds runs
// without waiting. It is a global because the clock is handed over as a plain function pointer,
// which can carry no state.
time_t g_now = 1000;
time_t FakeClock() { return g_now; }

class BoxesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wltest::UsePacks(wltest::RealPacks());
    SetTimedBoxClock(&FakeClock);
    g_now = 1000;
  }
  // The hooks capture locals of the test by reference, so none may outlive its test. The clock
  // override is taken back for the same reason: later tests must not read a stopped time.
  void TearDown() override {
    wt::SetModalHook(nullptr);
    SetTimedBoxClock(nullptr);
  }
};

std::string ButtonText(TWindow& box, int id) {
  TWindow* b = wt::FindControl(box, id);
  return b ? plat::FromUtf8(wt::TextOf(*b)) : std::string("<none>");
}

TEST_F(BoxesTest, ErrorWindowCountsDownOnItsOkButton) {
  std::vector<std::string> captions;
  std::string shot = wltest::ScreenshotPath("error_window.png");
  // The hook runs while the box is open inside ShowErrorWindow(), which is why it can drive the
  // box from within the blocking call.
  wt::SetModalHook([&](TWindow& w) {
    EXPECT_EQ(w.GetCaption(), "ERROR");
    EXPECT_TRUE(wt::SaveScreenshot(w, shot));
    for (int tick = 0; tick < 16 && w.IsWindow(); ++tick) {
      // The caption is read before each tick, so sixteen entries run from 15 down to 0. The tick
      // sent at 0 is the one that takes the count below zero.
      captions.push_back(ButtonText(w, IDOK));
      w.SendMessage(WM_TIMER, 200, 0);
    }
  });
  ShowErrorWindow("Сбой системы: файл станции повреждён.\nРабота программы будет завершена.");
  ASSERT_EQ(captions.size(), 16u);
  EXPECT_EQ(captions.front(), "OK (15)");
  EXPECT_EQ(captions[1], "OK (14)");
  EXPECT_EQ(captions.back(), "OK (0)");
}

// Starting at 0, a single tick is enough to time out. The two ways of closing must give different
// answers, so that a caller can tell a timeout from a press.
TEST_F(BoxesTest, ErrorWindowTimesOutAsCancelledAndOkAnswersAtOnce) {
  TErrorWindow timed("текст", "Заголовок", 0);
  wt::SetModalHook([](TWindow& w) {
    w.SendMessage(WM_TIMER, 200, 0);  // 0 -> -1: closes
  });
  EXPECT_EQ(timed.Execute(), IDCANCEL);
  TErrorWindow pressed("текст", nullptr, 15);
  wt::SetModalHook([](TWindow& w) { EXPECT_TRUE(wt::Click(w, IDOK)); });
  EXPECT_EQ(pressed.Execute(), IDOK);
}

// Counts the commands with id 300 that reach it. The button's click and a posted WM_COMMAND arrive
// at the same handler, so one counter covers both kinds of input.
class ClickSink : public TWindow {
 public:
  ClickSink() : TWindow(nullptr, "владелец") {}
  void CmPress() { ++presses; }
  int presses = 0;
  DECLARE_RESPONSE_TABLE(ClickSink)
};
DEFINE_RESPONSE_TABLE1(ClickSink, TWindow,
  wl::EvCommand(300, &ClickSink::CmPress))

TEST_F(BoxesTest, InputQueuedBeforeTheErrorWindowIsDropped) {
  ClickSink owner;
  owner.Attr.W = 200;
  owner.Attr.H = 100;
  // Not deleted in the test: the parent window owns its controls.
  auto* button = new TButton(&owner, 300, "Кнопка", 10, 10, 80, 24);
  ASSERT_TRUE(owner.Create());
  owner.Show(SW_SHOW);
  // Delivers what creating and showing the window left in the queue, so that only the input queued
  // below is pending when the box opens.
  wt::Pump();
  // Typed before the failure: a click on the button and a posted command.
  wt::QueueMouseClick(*button, TPoint(20, 10));
  owner.PostMessage(WM_COMMAND, 300, 0);
  wt::SetModalHook([](TWindow& w) {
    // Pumping while the box is open would deliver any input that had survived its opening. The
    // pump after the box closes catches input that was merely held back; the count must be 0 after
    // both.
    wt::Pump();
    w.Destroy(IDOK);
  });
  ShowErrorWindow("Ошибка");
  wt::Pump();
  EXPECT_EQ(owner.presses, 0);
  // Input after the box is delivered as usual.
  owner.PostMessage(WM_COMMAND, 300, 0);
  wt::Pump();
  // Shows that the 0 above comes from dropped input and not from a command that never reaches the
  // handler.
  EXPECT_EQ(owner.presses, 1);
}

TEST_F(BoxesTest, TimedBoxCountsDownOnItsDefaultButtonAndAnswersIt) {
  std::vector<std::string> seen;
  // Stays false if the hook never runs or leaves early. An ASSERT inside the hook returns only
  // from the hook, so the outer test has to check this afterwards.
  bool centred = false;
  wt::SetModalHook([&](TWindow& w) {
    // Yes and No only, centred, No the default.
    TWindow* yes = wt::FindControl(w, IDYES);
    TWindow* no = wt::FindControl(w, IDNO);
    ASSERT_TRUE(yes && no);
    EXPECT_TRUE(yes->IsWindowVisible());
    EXPECT_TRUE(no->IsWindowVisible());
    // The buttons the style does not ask for still exist in the dialog and are only hidden;
    // FindControl() has to return them for this line to work.
    for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE}) EXPECT_FALSE(wt::FindControl(w, id)->IsWindowVisible());
    TRect ry = wt::PlaceOf(*yes), rn = wt::PlaceOf(*no);
    int width = w.GetClientRect().Width();
    // The left and right margins may differ by one pixel when the free width is odd: in a client
    // 301 wide, two buttons of 75 with the gap of 6 leave 145, split into 72 and 73.
    centred = std::abs((ry.left - 0) - (width - rn.right)) <= 1 && rn.left - ry.right == 6;
    EXPECT_TRUE(dynamic_cast<TButton*>(no)->IsDefault());
    EXPECT_EQ(dynamic_cast<TDialog&>(w).GetDefaultId(), IDNO);
    EXPECT_TRUE(wt::SaveScreenshot(w, wltest::ScreenshotPath("timed_box.png")));
    // The tick at s = 0 still shows 30, and the one at s = 29 shows 1. At s = 30 the time is up
    // and the box closes, so nothing is recorded and 30 captions remain.
    for (int s = 0; s <= 30 && w.IsWindow(); ++s) {
      g_now = 1000 + s;
      w.SendMessage(WM_TIMER, TTimeMessageBox::kTimerId, 0);
      if (w.IsWindow()) seen.push_back(ButtonText(w, IDNO));
    }
  });
  int answer = TimedMessageBox(kNoHandle, "Поезд стоит у светофора. Пропустить его?", "Вопрос", 0x1024, 30, IDNO, 0);
  EXPECT_EQ(answer, IDNO);
  EXPECT_TRUE(centred);
  ASSERT_EQ(seen.size(), 30u);
  EXPECT_EQ(seen.front(), "Нет (30)");
  EXPECT_EQ(seen[1], "Нет (29)");
  EXPECT_EQ(seen.back(), "Нет (1)");
  EXPECT_FALSE(wt::BeepLog().empty());
  // The sound logged is the 0x20 part of the style 0x1024 passed above.
  EXPECT_EQ(wt::BeepLog().back(), 0x20u);
}

TEST_F(BoxesTest, TimedBoxVariants) {
  // A seconds value of -1 means no countdown. defaultAnswer is what the caller passes,
  // expectDefault the button that must end up as the default; they differ where 0 is passed.
  struct Case {
    int style, seconds, defaultAnswer;
    int expectDefault;
    std::vector<int> shown;
  } cases[] = {
      {3, 5, 0, IDYES, {IDYES, IDNO, IDCANCEL}},  // default 0: the first button shown
      {6, 5, 0, IDOK, {IDOK}},                    // unknown button set: OK only
      {2, -1, IDRETRY, IDRETRY, {IDABORT, IDRETRY, IDIGNORE}},
  };
  for (const Case& c : cases) {
    wt::SetModalHook([&](TWindow& w) {
      auto& d = dynamic_cast<TDialog&>(w);
      EXPECT_EQ(d.GetDefaultId(), c.expectDefault) << c.style;
      for (int id : c.shown) EXPECT_TRUE(wt::FindControl(w, id)->IsWindowVisible()) << c.style << " " << id;
      // Without a countdown a tick of another timer changes nothing.
      std::string before = ButtonText(w, c.expectDefault);
      // Far beyond the 5 seconds of the counting cases, whose boxes must return their default
      // without a click.
      g_now += 100;
      w.SendMessage(WM_TIMER, 12345, 0);
      if (c.seconds == -1) {
        ASSERT_TRUE(w.IsWindow());
        EXPECT_EQ(ButtonText(w, c.expectDefault), before);
        // Nothing else would close a box without a countdown. Ignore is clicked because it is not
        // the default, Retry, so the answer proves that the click was what counted.
        wt::Click(w, IDIGNORE);
      }
    });
    EXPECT_EQ(TimedMessageBox(kNoHandle, "Текст", "Заголовок", c.style, c.seconds, c.defaultAnswer, 0),
              c.seconds == -1 ? IDIGNORE : c.expectDefault);
  }
}

TEST_F(BoxesTest, CountdownCutsTheButtonTextAtItsFirstBlank) {
  // Replaces the button's text after the base class has set up its controls, so the countdown has
  // a caption of several words to work on.
  struct Box : TTimeMessageBox {
    Box() : TTimeMessageBox(nullptr, "Текст", "Окно", 0, 10, IDOK, 0) {}
    void SetupWindow() override {
      TTimeMessageBox::SetupWindow();
      wt::FindControl(*this, IDOK)->SetCaption("Принять всё сразу");
    }
  } box;
  std::string text;
  wt::SetModalHook([&](TWindow& w) {
    w.SendMessage(WM_TIMER, TTimeMessageBox::kTimerId, 0);
    text = ButtonText(w, IDOK);
    wt::Click(w, IDOK);
  });
  EXPECT_EQ(box.Execute(), IDOK);
  // Only the first word is kept, followed by the count. The fake clock has not moved since the box
  // opened, so the tick still shows the full 10 seconds.
  EXPECT_EQ(text, "Принять (10)");
}

TEST_F(BoxesTest, LongTextMakesTheBoxTallerAndMovesTheButtonsDown) {
  std::string longText;
  for (int i = 0; i < 12; ++i) longText += "Длинная строка сообщения, которая не помещается. ";
  int shortHeight = 0, longHeight = 0, shortButton = 0, longButton = 0;
  // The short string is on the heap and the long one on the stack, hence the address check before
  // the delete at the end of the loop.
  for (std::string* t : {new std::string("Коротко"), &longText}) {
    wt::SetModalHook([&](TWindow& w) {
      int h = w.GetWindowRect().Height(), b = wt::PlaceOf(*wt::FindControl(w, IDOK)).top;
      if (*t == "Коротко") {
        shortHeight = h;
        shortButton = b;
      } else {
        longHeight = h;
        longButton = b;
        EXPECT_TRUE(wt::SaveScreenshot(w, wltest::ScreenshotPath("timed_box_long.png")));
      }
      wt::Click(w, IDOK);
    });
    TimedMessageBox(kNoHandle, t->c_str(), "Окно", 0x40, -1, 0, 0);
    if (t != &longText) delete t;
  }
  EXPECT_GT(longHeight, shortHeight);
  // The buttons must move by exactly what the box grows, which keeps their distance from the
  // bottom edge: a box 60 pixels taller has its button 60 pixels lower.
  EXPECT_EQ(longButton - shortButton, longHeight - shortHeight);
}

// A dialog that closes itself: the mixin beside the dialog base.
class SelfClosing : public TRpcDialog, public TTimerHideWindow {
 public:
  SelfClosing() : TRpcDialog(nullptr, 126), TTimerHideWindow(1, 555) {}
  // Both bases have setup of their own and this override hides both, so each is called by name,
  // the dialog's first.
  void SetupWindow() override {
    TRpcDialog::SetupWindow();
    TTimerHideWindow::SetupWindow();
  }
  // The qualified name matters: a plain EvTimer(id) would call this override again without end.
  void EvTimer(unsigned id) override { TTimerHideWindow::EvTimer(id); }
  DECLARE_RESPONSE_TABLE(SelfClosing)
};
DEFINE_RESPONSE_TABLE2(SelfClosing, TRpcDialog, TTimerHideWindow, )

TEST_F(BoxesTest, TimerHideWindowClosesWithItsResult) {
  SelfClosing d;
  wt::SetModalHook([&](TWindow& w) {
    // A neighbouring id checks that the mixin compares the timer and does not close on just any
    // tick. The second tick, with its own id, must end Execute() with the 555 given to the
    // constructor.
    w.SendMessage(WM_TIMER, d.HideTimerId() + 1, 0);  // another timer: stays
    EXPECT_TRUE(w.IsWindow());
    w.SendMessage(WM_TIMER, d.HideTimerId(), 0);
  });
  EXPECT_EQ(d.Execute(), 555);
}

// The stop ends the process, so it runs in a child. In the threadsafe style that child starts the
// test program anew, and therefore all the setup stands inside the statement.
TEST(FatalStopDeathTest, ShowsItsMessageInTheErrorWindow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        InstallCrashHandlers();  // makes this the main thread of the fatal stop
        wltest::UsePacks(wltest::RealPacks());
        SetErrorFolder(::testing::TempDir());
        InstallErrorWindowForFatalStop();
        wt::SetModalHook([](TWindow& w) {
          // The child's stderr is what the parent matches, so the hook prints the caption and the
          // text there. The pattern asks only for a colon and a blank in the message and leaves
          // its Cyrillic words out.
          fprintf(stderr, "window [%s] [%s]\n", wt::TextOf(w).c_str(), wt::TextOf(*wt::FindControl(w, 101)).c_str());
          wt::Click(w, IDOK);
        });
        SystemFailure("Сбой системы: проба");
      },
      ::testing::ExitedWithCode(1), "window \\[ERROR\\] \\[.*: .*\\]");
}

// With the language shut down, the message has to arrive through the message box hook instead of
// the modal one. The prefix "box", against "window" in the test before, tells which way it took.
TEST(FatalStopDeathTest, WithoutAPackTheMessageStillShows) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        ShutdownLanguage();
        SetErrorFolder(::testing::TempDir());
        InstallErrorWindowForFatalStop();
        wt::SetMessageBoxHook([](const wt::BoxRecord& r) {
          fprintf(stderr, "box [%s] [%s]\n", r.caption.c_str(), r.text.c_str());
          return IDOK;
        });
        SystemFailure("Сбой системы: рано");
      },
      ::testing::ExitedWithCode(1), "box \\[ERROR\\] \\[.*: .*\\]");
}

// A top-level window (owned by `parent`, when given) that fills itself
// with one colour.
class Filled : public TWindow {
 public:
  // The rectangle is in screen coordinates, also for an owned window: WS_POPUP makes it a
  // top-level window and not a child placed inside its parent.
  Filled(TWindow* parent, TColor colour, TRect place) : TWindow(parent, "filled"), colour_(colour) {
    if (parent) Attr.Style = WS_POPUP;
    Attr.X = place.left, Attr.Y = place.top, Attr.W = place.Width(), Attr.H = place.Height();
  }
  void Paint(TDC& dc, bool, TRect&) override { dc.FillRect(GetClientRect(), TBrush(colour_)); }

 private:
  TColor colour_;
};

TEST(Screenshots, TheWindowsOverTheMainWindowShowInItsScreenshotWithTopLevels) {
  Filled main(nullptr, Rgb(0, 0, 0), TRect(40, 40, 340, 240));
  ASSERT_TRUE(main.Create());
  main.Show(SW_SHOW);
  // Taken from the client area, so the position of the second window does not depend on the
  // thickness of the frame or caption.
  const TPoint origin = main.ClientToScreen({0, 0});
  // Covers 40 by 40 pixels from (100, 50) of the main client area. The probe at (120, 70) is its
  // middle, and (20, 20) lies well outside it.
  Filled over(&main, Rgb(255, 0, 0), TRect(origin.x + 100, origin.y + 50, origin.x + 140, origin.y + 90));
  ASSERT_TRUE(over.Create());
  over.Show(SW_SHOW);
  // Lets both windows paint before the pictures are taken.
  wt::Pump();
  const std::string plain = wltest::ScreenshotPath("main_only.png"), composed = wltest::ScreenshotPath("main_and_over.png");
  ASSERT_TRUE(wt::SaveScreenshot(main, plain));
  ASSERT_TRUE(wt::SaveScreenshotWithTopLevels(main, composed));
  const QImage a(QString::fromStdString(plain)), b(QString::fromStdString(composed));
  ASSERT_FALSE(a.isNull());
  ASSERT_FALSE(b.isNull());
  EXPECT_EQ(a.pixelColor(120, 70), QColor(0, 0, 0)) << "the plain screenshot is the window alone";
  EXPECT_EQ(b.pixelColor(120, 70), QColor(255, 0, 0)) << "the window over it, where it stands";
  EXPECT_EQ(b.pixelColor(20, 20), QColor(0, 0, 0));
  // The same file is written again and loaded afresh, so the probe that was red must now show the
  // black beneath.
  over.Show(SW_HIDE);
  ASSERT_TRUE(wt::SaveScreenshotWithTopLevels(main, composed));
  EXPECT_EQ(QImage(QString::fromStdString(composed)).pixelColor(120, 70), QColor(0, 0, 0)) << "a hidden one does not";
}

// SetCursor() reports whether a picture was found, but the id is remembered either way: after
// 31999 is refused, GetCursorId() still returns 31999. Id 0 counts as a success.
TEST_F(BoxesTest, AWindowShowsTheCursorPictureOfItsPackAndTheCrossForOneItLacks) {
  Filled window(nullptr, Rgb(0, 0, 0), TRect(40, 40, 140, 140));
  ASSERT_TRUE(window.Create());
  struct Case {
    unsigned id;
    bool pictured;
  } cases[] = {{24004, true}, {24007, true}, {31999, false}, {0, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(window.SetCursor(LanguageModule(), c.id), c.pictured) << c.id;
    EXPECT_EQ(window.GetCursorId(), c.id);
  }
  EXPECT_FALSE(window.SetCursor(nullptr, 24004)) << "a module without a pack has no pictures";
}

}  // namespace
