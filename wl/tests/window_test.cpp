// Windows, messages, timers, idle turns, response tables and drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QImage>
#include <QCoreApplication>
#include <QPushButton>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "wl/dc.h"
#include "wl/dialog.h"
#include "wl/msgbox.h"

namespace {

using namespace wl;

// Runs the loop until `done` holds (or a generous safety limit passes).
template <typename F>
bool RunUntil(F done) {
  for (int i = 0; i < 2000 && !done(); ++i) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    RunIdleTurn();
  }
  return done();
}

class Base : public TWindow {
 public:
  Base() : TWindow(nullptr, "base") {}
  std::vector<std::string> log;
  void CmOne() { log.push_back("base one"); }
  void CmTwo() { log.push_back("base two"); }
  void CeTwo(TCommandEnabler& ce) { ce.Enable(false); }
  LRESULT EvUser(WPARAM w, LPARAM l) {
    log.push_back("user " + std::to_string(w) + " " + std::to_string(l));
    return 42;
  }
  DECLARE_RESPONSE_TABLE(Base)
};
DEFINE_RESPONSE_TABLE1(Base, TWindow,
  wl::EvCommand(1, &Base::CmOne),
  wl::EvCommand(2, &Base::CmTwo),
  wl::EvCommandEnable(2, &Base::CeTwo),
  wl::EvMessage(WM_USER + 5, &Base::EvUser))

class Derived : public Base {
 public:
  void CmOne2() { log.push_back("derived one"); }
  void CeOne(TCommandEnabler& ce) {
    ce.SetCheck(TCommandEnabler::Checked);
    ce.SetText("текст");
  }
  void EvTimer(unsigned id) override { ticks.push_back(id); }
  bool IdleAction(long n) override {
    idle.push_back(n);
    return TWindow::IdleAction(n);
  }
  std::vector<unsigned> ticks;
  std::vector<long> idle;
  DECLARE_RESPONSE_TABLE(Derived)
};
DEFINE_RESPONSE_TABLE1(Derived, Base,
  wl::EvCommand(1, &Derived::CmOne2),
  wl::EvCommandEnable(1, &Derived::CeOne))

TEST(WindowTest, ResponseTablesFallBackToTheBase) {
  Derived w;
  ASSERT_TRUE(w.Create());
  w.SendMessage(WM_COMMAND, 1, 0);
  w.SendMessage(WM_COMMAND, 2, 0);
  EXPECT_EQ(w.SendMessage(WM_USER + 5, 7, -3), 42);
  EXPECT_EQ(w.log, (std::vector<std::string>{"derived one", "base two", "user 7 -3"}));
  TCommandEnabler one(1), two(2), three(3);
  w.EvCommandEnable(one);
  w.EvCommandEnable(two);
  w.EvCommandEnable(three);
  EXPECT_EQ(one.Check(), TCommandEnabler::Checked);
  EXPECT_TRUE(one.Enabled());
  EXPECT_EQ(one.Text(), "текст");
  EXPECT_FALSE(two.Enabled());
  EXPECT_FALSE(three.WasHandled());
}

TEST(WindowTest, PostedMessagesArriveFromOtherThreadsAndNotAfterDestroy) {
  Derived w;
  ASSERT_TRUE(w.Create());
  THandle h = w.GetHandle();
  std::thread t([h] {
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(wl::PostMessage(h, WM_USER + 5, i, 0));
  });
  t.join();
  ASSERT_TRUE(RunUntil([&] { return w.log.size() == 10; }));
  EXPECT_EQ(w.log.front(), "user 0 0");
  EXPECT_EQ(w.log.back(), "user 9 0");
  // Posted, then the window goes: the message finds nobody.
  EXPECT_TRUE(w.PostMessage(WM_USER + 5, 99, 0));
  w.Destroy();
  EXPECT_FALSE(wl::IsWindow(h));
  EXPECT_FALSE(wl::PostMessage(h, WM_USER + 5, 100, 0));
  wt::Pump();
  EXPECT_EQ(w.log.size(), 10u);
  EXPECT_EQ(wl::SendMessage(h, WM_USER + 5, 1, 1), 0);
}

TEST(WindowTest, CallsPostedFromOtherThreadsRunOnTheGuiThreadInTurnWithMessages) {
  Derived w;
  ASSERT_TRUE(w.Create());
  const THandle h = w.GetHandle();
  EXPECT_TRUE(wl::OnGuiThread());
  const std::thread::id gui = std::this_thread::get_id();
  std::vector<std::string> order;
  bool allOnGui = true;
  std::thread t([&] {
    EXPECT_FALSE(wl::OnGuiThread());
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(wl::PostMessage(h, WM_USER + 5, i, 0));
      EXPECT_TRUE(wl::PostCall([&, i] {
        allOnGui = allOnGui && std::this_thread::get_id() == gui && wl::OnGuiThread();
        order.push_back("call " + std::to_string(i) + " after " + std::to_string(w.log.size()));
      }));
    }
  });
  t.join();
  EXPECT_TRUE(order.empty()) << "nothing runs before the GUI thread takes its queue";
  ASSERT_TRUE(RunUntil([&] { return order.size() == 3; }));
  EXPECT_TRUE(allOnGui);
  EXPECT_EQ(order, (std::vector<std::string>{"call 0 after 1", "call 1 after 2", "call 2 after 3"}));
  EXPECT_FALSE(wl::PostCall(nullptr));
}

// The block a posted message carries is the handler's once the window gets
// the message, and is handed back when the window is gone first.
std::vector<LPARAM> g_handedBack;
void HandBack(LPARAM lParam) { g_handedBack.push_back(lParam); }

TEST(WindowTest, ABlockThatNeverReachesItsWindowIsHandedBack) {
  g_handedBack.clear();
  Derived w;
  ASSERT_TRUE(w.Create());
  const THandle h = w.GetHandle();
  EXPECT_TRUE(wl::PostMessage(h, WM_USER + 5, 1, 11, &HandBack));
  ASSERT_TRUE(RunUntil([&] { return w.log.size() == 1; }));
  EXPECT_EQ(w.log.back(), "user 1 11");
  EXPECT_TRUE(g_handedBack.empty());

  EXPECT_TRUE(wl::PostMessage(h, WM_USER + 5, 2, 22, &HandBack));
  w.Destroy();
  wt::Pump();
  EXPECT_EQ(w.log.size(), 1u);
  EXPECT_EQ(g_handedBack, std::vector<LPARAM>{22});
  // A post that fails leaves the block with the caller.
  EXPECT_FALSE(wl::PostMessage(h, WM_USER + 5, 3, 33, &HandBack));
  wt::Pump();
  EXPECT_EQ(g_handedBack, std::vector<LPARAM>{22});
}

TEST(WindowTest, HandlesAreNotReused) {
  Derived a;
  ASSERT_TRUE(a.Create());
  THandle first = a.GetHandle();
  a.Destroy();
  ASSERT_TRUE(a.Create());
  EXPECT_NE(a.GetHandle(), first);
  EXPECT_EQ(GetWindowPtr(a.GetHandle()), &a);
  EXPECT_EQ(GetWindowPtr(first), nullptr);
}

// A modal window whose timer and idle turns must run inside its own loop.
class ModalProbe : public Derived {
 public:
  void SetupWindow() override {
    Derived::SetupWindow();
    SetTimer(5, 10);
  }
  void EvTimer(unsigned id) override {
    Derived::EvTimer(id);
    if (ticks.size() == 3) Destroy(77);
  }
};

TEST(WindowTest, TimersAndIdleTurnsRunInsideModalLoops) {
  ModalProbe w;
  EXPECT_EQ(w.Execute(), 77);
  EXPECT_EQ(w.ticks, (std::vector<unsigned>{5, 5, 5}));
  EXPECT_FALSE(w.idle.empty());
  EXPECT_FALSE(w.IsWindow());
}

TEST(WindowTest, PreFilterSeesMessagesInsideModalLoops) {
  // The run's application is replaced for this test by one that counts.
  struct FilterApp : TApplication {
    FilterApp() : TApplication("filter") {}
    std::vector<uint32_t> seen;
    bool ProcessAppMsg(TMsg& m) override {
      seen.push_back(m.message);
      return m.message == WM_USER + 9;  // eaten here, never dispatched
    }
  };
  TApplication* previous = GetApplicationObject();
  {
    FilterApp app;
    ModalProbe w;
    wt::SetModalHook([](TWindow& win) {
      win.PostMessage(WM_USER + 9, 0, 0);
      win.PostMessage(WM_USER + 5, 1, 2);
    });
    EXPECT_EQ(w.Execute(), 77);
    wt::SetModalHook(nullptr);
    EXPECT_NE(std::find(app.seen.begin(), app.seen.end(), WM_TIMER), app.seen.end());
    EXPECT_NE(std::find(app.seen.begin(), app.seen.end(), WM_USER + 9), app.seen.end());
    EXPECT_EQ(w.log, (std::vector<std::string>{"user 1 2"}));
  }
  EXPECT_EQ(GetApplicationObject(), previous);
}

TEST(WindowTest, MessageBoxHookRecordsAndAnswers) {
  wt::BoxLog().clear();
  wt::SetMessageBoxHook([](const wt::BoxRecord& r) { return r.text == wltest::U8(u8"Удалить?") ? IDNO : IDYES; });
  EXPECT_EQ(MessageBox(kNoHandle, "Удалить?", "Проверка", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBox(kNoHandle, "Другое", "Проверка", MB_YESNO), IDYES);
  wt::SetMessageBoxHook(nullptr);
  ASSERT_EQ(wt::BoxLog().size(), 2u);
  EXPECT_EQ(wt::BoxLog()[0].caption, wltest::U8(u8"Проверка"));
  EXPECT_EQ(wt::BoxLog()[0].answer, IDNO);
  EXPECT_EQ(wt::BoxLog()[0].type, unsigned(MB_YESNO | MB_ICONQUESTION));
}

TEST(WindowTest, RealMessageBoxIsAnsweredByItsDefaultButton) {
  // No hook: the box is shown; pressing Enter takes the default (second) button.
  QTimer::singleShot(50, [] {
    if (QWidget* w = QApplication::activeModalWidget())
      for (auto* b : w->findChildren<QPushButton*>())
        if (b->isDefault()) b->click();
  });
  EXPECT_EQ(MessageBox(kNoHandle, "Вопрос", "Окно", MB_YESNO | MB_DEFBUTTON2), IDNO);
}

// ---------------------------------------------------------------------------
// Drawing

// A window that asks for its update rectangles one by one gets a Paint for
// each of two small places far apart, and none for what lies between; an
// ordinary window gets one Paint of the rectangle that bounds them.
class PaintLog : public TWindow {
 public:
  explicit PaintLog(bool eachRect, TWindow* parent = nullptr, bool wholeRect = false)
      : TWindow(parent, "paint"), eachRect_(eachRect), wholeRect_(wholeRect) {
    Attr.W = parent ? 200 : 400;
    Attr.H = parent ? 100 : 300;
  }
  void Paint(TDC&, bool, TRect& rect) override { painted.push_back(rect); }
  bool PaintsEachUpdateRect() const override { return eachRect_; }
  bool PaintsWholeUpdateRect() const override { return eachRect_ || wholeRect_; }
  std::vector<TRect> painted;

 private:
  bool eachRect_;
  bool wholeRect_;
};

TEST(WindowTest, AWindowThatAsksForItPaintsEachScatteredPlaceOnItsOwn) {
  // What the updates asked for, once the loop has painted them.
  auto paintsOf = [](PaintLog& w, std::initializer_list<TRect> places) {
    w.painted.clear();
    for (const TRect& r : places) w.InvalidateRect(r);
    RunUntil([&w] { return !w.painted.empty(); });
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return w.painted;
  };
  for (bool eachRect : {true, false}) {
    PaintLog w(eachRect);
    ASSERT_TRUE(w.Create());
    w.Show(SW_SHOW);
    RunUntil([&w] { return !w.painted.empty(); });
    const TRect a(10, 10, 20, 20), b(300, 200, 310, 210);
    const std::vector<TRect> scattered = paintsOf(w, {a, b});
    if (eachRect) {
      EXPECT_EQ(scattered.size(), 2u);
      EXPECT_TRUE(scattered == (std::vector<TRect>{a, b}) || scattered == (std::vector<TRect>{b, a}));
    } else {
      EXPECT_EQ(scattered, (std::vector<TRect>{TRect(10, 10, 310, 210)}));
    }
    // Places that touch are painted at once, as one rectangle.
    EXPECT_EQ(paintsOf(w, {TRect(0, 0, 200, 100), TRect(0, 100, 200, 200)}), (std::vector<TRect>{TRect(0, 0, 200, 200)}))
        << eachRect;
  }
}

// The loop runs an idle turn when it is about to wait after a message or a
// timer's tick, and none after a pass that only painted: a repaint changes
// nothing that an idle action looks at.
class IdlePaintLog : public PaintLog {
 public:
  IdlePaintLog() : PaintLog(false) {}
  std::vector<std::string> log;
  std::function<void()> after;  // called after each entry
  void Paint(TDC& dc, bool erase, TRect& rect) override {
    PaintLog::Paint(dc, erase, rect);
    Log("paint");
  }
  bool IdleAction(long n) override {
    Log("idle");
    return PaintLog::IdleAction(n);
  }
  void EvTimer(unsigned) override { Log("tick"); }
  LRESULT WindowProc(uint32_t msg, WPARAM w, LPARAM l) override {
    if (msg == WM_USER + 5) Log("user");
    return PaintLog::WindowProc(msg, w, l);
  }

 private:
  void Log(const char* what) {
    log.push_back(what);
    if (after) after();
  }
};

TEST(WindowTest, AnIdleTurnFollowsMessagesAndTicksButNotAPassThatOnlyPainted) {
  IdlePaintLog w;
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  RunUntil([&w] { return !w.painted.empty(); });
  // Every other event of the thread goes into the log as "event": those of
  // the toolkit come at their own moments.
  struct Others : QObject {
    IdlePaintLog* w = nullptr;
    bool eventFilter(QObject*, QEvent* e) override {
      const QEvent::Type t = e->type();
      if (t != QEvent::UpdateRequest && t != QEvent::UpdateLater && t != QEvent::Paint) w->log.push_back("event");
      return false;
    }
  } others;
  others.w = &w;
  qApp->installEventFilter(&others);
  // The real loop, which waits between events, until `done` holds after an
  // entry, or for the given time.
  auto loop = [&w](const std::function<bool()>& done, int limitMs) {
    // Neither object has a parent: a child's arrival is an event too.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    w.after = [&] {
      if (done()) loop.quit();
    };
    limit.start(limitMs);
    loop.exec();
    w.after = nullptr;
  };
  // Whether `later` comes after the first `first` in the log.
  auto follows = [&w](const char* first, const char* later) {
    const auto at = std::find(w.log.begin(), w.log.end(), std::string(first));
    return at != w.log.end() && std::find(at, w.log.end(), std::string(later)) != w.log.end();
  };

  // A repaint alone: once painted, the loop waits again without a turn; a
  // turn comes only after some other event (what came before the log
  // began may bring the first).
  w.log.clear();
  w.InvalidateRect(TRect(10, 10, 20, 20));
  loop([&] { return follows("paint", "paint"); }, 10000);
  loop([] { return false; }, 50);
  ASSERT_NE(std::find(w.log.begin(), w.log.end(), "paint"), w.log.end());
  bool stirred = true;
  for (size_t i = 0; i < w.log.size(); ++i) {
    if (w.log[i] == "idle") {
      EXPECT_TRUE(stirred) << "a turn after nothing but a repaint, entry " << i << " of " << ::testing::PrintToString(w.log);
      stirred = false;
    } else if (w.log[i] != "paint") {
      stirred = true;
    }
  }
  // A posted message and a window's timer each bring a turn.
  w.log.clear();
  w.PostMessage(WM_USER + 5, 0, 0);
  loop([&] { return follows("user", "idle"); }, 10000);
  EXPECT_TRUE(follows("user", "idle"));
  w.log.clear();
  w.SetTimer(3, 10);
  loop([&] { return follows("tick", "idle"); }, 10000);
  w.KillTimer(3);
  EXPECT_TRUE(follows("tick", "idle"));
  qApp->removeEventFilter(&others);
}

// Such a window covers what it is given, so a change in it paints nothing
// of the window beneath, and so does one that only says it covers its
// rectangle; an ordinary child lets its parent paint first.
TEST(WindowTest, AWindowThatPaintsItsRectanglesWholeIsPaintedWithoutItsParent) {
  struct Case {
    bool eachRect, wholeRect, parentPainted;
  };
  for (const Case c : {Case{true, false, false}, Case{false, true, false}, Case{false, false, true}}) {
    const int name = c.eachRect * 2 + c.wholeRect;  // names the case in the messages
    PaintLog parent(false);
    auto* child = new PaintLog(c.eachRect, &parent, c.wholeRect);  // the parent deletes it
    ASSERT_TRUE(parent.Create());
    parent.Show(SW_SHOW);
    RunUntil([&] { return !parent.painted.empty() && !child->painted.empty(); });
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    parent.painted.clear();
    child->painted.clear();
    child->InvalidateRect(TRect(10, 10, 20, 20));
    RunUntil([&] { return !child->painted.empty(); });
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(child->painted, (std::vector<TRect>{TRect(10, 10, 20, 20)})) << name;
    EXPECT_EQ(!parent.painted.empty(), c.parentPainted) << name;
  }
}

// Points set in one call are the pixels that setting each of them makes,
// through the window's mapping: two windows, one painted each way.
class PointsPainter : public TWindow {
 public:
  explicit PointsPainter(bool together) : TWindow(nullptr, "points"), together_(together) {
    Attr.W = 40;
    Attr.H = 30;
  }
  void Paint(TDC& dc, bool, TRect& rect) override {
    dc.FillRect(rect, TBrush(Rgb(255, 255, 255)));
    dc.SetViewportOrg(TPoint(5, 3));
    const TPoint points[] = {{0, 0}, {2, 0}, {2, 1}, {30, 20}, {2, 1}, {-5, -3}};
    if (together_) {
      dc.SetPixels(points, 6, Rgb(255, 0, 0));
    } else {
      for (const TPoint& p : points) dc.SetPixel(p.x, p.y, Rgb(255, 0, 0));
    }
    dc.SetViewportOrg(TPoint(0, 0));
    // The pen of the context is the one it had.
    dc.MoveTo(0, 29);
    dc.LineTo(40, 29);
    ++paints;
  }
  int paints = 0;

 private:
  bool together_;
};

TEST(DcTest, PointsSetTogetherAreThePixelsEachSetAlone) {
  std::vector<QImage> shots;
  for (bool together : {true, false}) {
    PointsPainter w(together);
    ASSERT_TRUE(w.Create());
    w.Show(SW_SHOW);
    RunUntil([&w] { return w.paints > 0; });
    const std::string path = wltest::ScreenshotPath(together ? "points_together.png" : "points_alone.png");
    ASSERT_TRUE(wt::SaveScreenshot(w, path));
    shots.emplace_back(QString::fromStdString(path));
    ASSERT_FALSE(shots.back().isNull());
  }
  const QImage& together = shots[0];
  EXPECT_EQ(together.pixelColor(5, 3), QColor(255, 0, 0));
  EXPECT_EQ(together.pixelColor(7, 4), QColor(255, 0, 0));
  EXPECT_EQ(together.pixelColor(35, 23), QColor(255, 0, 0));
  EXPECT_EQ(together.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(together.pixelColor(6, 3), QColor(255, 255, 255));
  EXPECT_EQ(together.pixelColor(10, 29), QColor(0, 0, 0));
  EXPECT_EQ(together.convertToFormat(QImage::Format_RGB32), shots[1].convertToFormat(QImage::Format_RGB32));
}

TEST(DcTest, RectanglesCoverTheirPixelsExactly) {
  TMemoryDC dc(20, 20);
  dc.SelectObject(TPen(Rgb(255, 0, 0)));
  dc.SelectObject(TBrush(Rgb(0, 0, 255)));
  dc.Rectangle(TRect(2, 2, 10, 8));  // right and bottom exclusive
  EXPECT_EQ(dc.GetPixel(2, 2), Rgb(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(9, 7), Rgb(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(10, 8), Rgb(255, 255, 255));
  EXPECT_EQ(dc.GetPixel(5, 5), Rgb(0, 0, 255));
  dc.FillRect(TRect(12, 12, 14, 14), TBrush(Rgb(0, 255, 0)));
  EXPECT_EQ(dc.GetPixel(13, 13), Rgb(0, 255, 0));
  EXPECT_EQ(dc.GetPixel(14, 14), Rgb(255, 255, 255));
}

TEST(DcTest, IsotropicMappingKeepsTheAspect) {
  TMemoryDC dc(200, 100);
  dc.SetMapMode(MM_ISOTROPIC);
  dc.SetWindowExt(TSize(100, 100));
  dc.SetViewportExt(TSize(200, 100));
  dc.SetViewportOrg(TPoint(10, 0));
  // The smaller scale (1:1) wins in both directions.
  EXPECT_EQ(dc.LPtoDP(TPoint(50, 50)), TPoint(60, 50));
  EXPECT_EQ(dc.DPtoLP(TPoint(60, 50)), TPoint(50, 50));
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt(TSize(100, 100));
  dc.SetViewportExt(TSize(200, 100));
  EXPECT_EQ(dc.LPtoDP(TPoint(50, 50)), TPoint(110, 50));
  dc.SetPixel(10, 10, Rgb(1, 2, 3));
  EXPECT_EQ(dc.GetPixel(10, 10), Rgb(1, 2, 3));
}

TEST(DcTest, ClipAndSavedStates) {
  TMemoryDC dc(20, 20);
  int saved = dc.SaveDC();
  dc.IntersectClipRect(TRect(0, 0, 5, 5));
  dc.FillRect(TRect(0, 0, 20, 20), TBrush(Rgb(0, 0, 0)));
  EXPECT_EQ(dc.GetPixel(4, 4), Rgb(0, 0, 0));
  EXPECT_EQ(dc.GetPixel(6, 6), Rgb(255, 255, 255));
  EXPECT_TRUE(dc.RestoreDC(saved));
  dc.FillRect(TRect(10, 10, 12, 12), TBrush(Rgb(0, 0, 0)));
  EXPECT_EQ(dc.GetPixel(11, 11), Rgb(0, 0, 0));
  EXPECT_FALSE(dc.RestoreDC(5));
}

// A restore sets only what differs from the state it leaves; whatever was
// changed after the save, the drawing afterwards is that of the saved state.
TEST(DcTest, RestoringPutsBackEveryPartOfTheState) {
  auto draw = [](TDC& dc) {
    dc.Rectangle(TRect(4, 4, 30, 16));
    dc.SetPixel(2, 2, Rgb(9, 9, 9));
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(6, 18, "Ж");
  };
  auto prepare = [](TDC& dc) {
    dc.SelectObject(TPen(Rgb(255, 0, 0)));
    dc.SelectObject(TBrush(Rgb(0, 0, 255)));
    dc.SelectObject(TFont("DejaVu Sans", -14, FW_BOLD));
    dc.SetViewportOrg(TPoint(3, 1));
    dc.IntersectClipRect(TRect(0, 0, 26, 40));
  };
  const std::vector<std::pair<const char*, std::function<void(TDC&)>>> changes = {
      {"nothing", [](TDC&) {}},
      {"pen", [](TDC& dc) { dc.SelectObject(TPen(Rgb(0, 255, 0), 3)); }},
      {"brush", [](TDC& dc) { dc.SelectObject(TBrush::Hollow()); }},
      {"font", [](TDC& dc) { dc.SelectObject(TFont("DejaVu Sans", -30)); }},
      {"no font", [](TDC& dc) { dc.RestoreFont(); }},
      {"mapping", [](TDC& dc) {
         dc.SetMapMode(MM_ANISOTROPIC);
         dc.SetWindowExt(TSize(1, 1));
         dc.SetViewportExt(TSize(2, 2));
         dc.SetWindowOrg(TPoint(5, 5));
       }},
      {"clip", [](TDC& dc) { dc.IntersectClipRect(TRect(0, 0, 8, 8)); }},
      {"all, nested", [](TDC& dc) {
         dc.SelectObject(TPen(Rgb(0, 255, 0)));
         dc.SaveDC();
         dc.SelectObject(TBrush(Rgb(1, 1, 1)));
         dc.SetViewportOrg(TPoint(0, 0));
         dc.IntersectClipRect(TRect(0, 0, 3, 3));
       }},
  };
  TMemoryDC reference(40, 40);
  prepare(reference);
  draw(reference);
  for (const auto& [name, change] : changes) {
    TMemoryDC dc(40, 40);
    prepare(dc);
    const int saved = dc.SaveDC();
    change(dc);
    dc.Rectangle(TRect(0, 0, 40, 40));  // draws with the changed state in between
    dc.FillRect(TRect(-10, -10, 50, 50), TBrush(Rgb(255, 255, 255)));
    ASSERT_TRUE(dc.RestoreDC(saved)) << name;
    dc.FillRect(TRect(-10, -10, 50, 50), TBrush(Rgb(255, 255, 255)));
    draw(dc);
    int differing = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) differing += dc.GetPixel(x - 3, y - 1) != reference.GetPixel(x - 3, y - 1);
    EXPECT_EQ(differing, 0) << name;
  }
}

TEST(DcTest, TextIsMeasuredAndDrawnInTheInterfaceCodePage) {
  TMemoryDC dc(200, 60);
  TSize s = dc.GetTextExtent("Станция");
  EXPECT_GT(s.cx, 20);
  TRect r(0, 0, 60, 0);
  int h = dc.DrawText("Очень длинный текст в несколько строк", r, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GT(h, s.cy);  // wrapped
  EXPECT_EQ(r.bottom, h);
  dc.SetTextColor(Rgb(0, 0, 0));
  dc.SetBkMode(TRANSPARENT);
  dc.TextOut(5, 5, "Ж");
  bool inked = false;
  for (int y = 5; y < 5 + s.cy && !inked; ++y)
    for (int x = 5; x < 20 && !inked; ++x) inked = dc.GetPixel(x, y) != Rgb(255, 255, 255);
  EXPECT_TRUE(inked);
}

}  // namespace

namespace {

// The toolkit's mouse buttons reach the window as its messages, with the
// buttons and keys down after the event and the client point.
class MouseLog : public wl::TWindow {
 public:
  MouseLog() : TWindow(nullptr, "мышь") {}
  struct Entry {
    uint32_t msg;
    wl::WPARAM keys;
    int x, y;
  };
  std::vector<Entry> log;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override {
    if (msg >= wl::WM_LBUTTONDOWN && msg <= wl::WM_MBUTTONUP)
      log.push_back({msg, wParam, wl::LoWord(static_cast<uintptr_t>(lParam)), wl::HiWord(static_cast<uintptr_t>(lParam))});
    return TWindow::WindowProc(msg, wParam, lParam);
  }
};

TEST(WindowMouse, ButtonsBecomeMessagesWithTheirKeyFlags) {
  namespace wt = wl::testing;
  MouseLog w;
  w.Attr.W = 200;
  w.Attr.H = 100;
  ASSERT_TRUE(w.Create());
  wt::Pump();
  wt::QueueMouseButton(w, wl::TPoint(10, 20), wl::MK_LBUTTON, true, wl::MK_LBUTTON, true);
  wt::QueueMouseButton(w, wl::TPoint(11, 21), wl::MK_RBUTTON, true, wl::MK_LBUTTON | wl::MK_RBUTTON);
  wt::QueueMouseButton(w, wl::TPoint(12, 22), wl::MK_LBUTTON, false, wl::MK_RBUTTON);
  wt::QueueMouseButton(w, wl::TPoint(13, 23), wl::MK_RBUTTON, false, 0);
  wt::Pump();
  struct Want {
    uint32_t msg;
    wl::WPARAM keys;
    int x, y;
  } want[] = {
      {wl::WM_LBUTTONDOWN, wl::MK_LBUTTON | wl::MK_SHIFT, 10, 20},
      {wl::WM_RBUTTONDOWN, wl::MK_LBUTTON | wl::MK_RBUTTON, 11, 21},
      {wl::WM_LBUTTONUP, wl::MK_RBUTTON, 12, 22},
      {wl::WM_RBUTTONUP, 0, 13, 23},
  };
  ASSERT_EQ(w.log.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(w.log[i].msg, want[i].msg) << i;
    EXPECT_EQ(w.log[i].keys, want[i].keys) << i;
    EXPECT_EQ(w.log[i].x, want[i].x) << i;
    EXPECT_EQ(w.log[i].y, want[i].y) << i;
  }
  // No button is down outside the queued events.
  EXPECT_EQ(wl::GetAsyncKeyState(wl::VK_LBUTTON) & 0x8000, 0);
}

}  // namespace
