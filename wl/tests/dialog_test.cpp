// Dialogs from the packs' templates and the dialog and window bases.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/codepage.h"
#include "test_support.h"
#include "wl/geometry.h"
#include "wl/rpcdialog.h"

namespace {

using namespace wl;

// One monitor 1000 x 800 whose work area leaves 40 pixels at the bottom,
// and a cursor the test moves.
class OneMonitor : public TScreenFacts {
 public:
  // MonitorInfo and the rest stay fixed; only this point changes, and CursorPos reads it on each
  // call, so a test can move the cursor between two placements of one dialog.
  TPoint cursor{100, 100};
  // Index 0 is the one device and anything above it answers false, which ends an enumeration after
  // a single step. The structure is zeroed so that no field holds leftovers of the caller's stack.
  bool DisplayDevice(unsigned i, TDisplayDevice& d) override {
    if (i > 0) return false;
    std::memset(&d, 0, sizeof d);
    return true;
  }
  bool DisplaySettings(unsigned, TPoint& p, TSize& s) override {
    p = {0, 0};
    s = {1000, 800};
    return true;
  }
  // An empty intersection with the screen gives -1. A rectangle at (1200, 0, 1300, 50) is on no
  // monitor, while one that overlaps the screen even partly is on monitor 0.
  int MonitorFromRect(const TRect& r) override { return (r & TRect(0, 0, 1000, 800)).IsEmpty() ? -1 : 0; }
  int MonitorFromPoint(const TPoint& p) override { return TRect(0, 0, 1000, 800).Contains(p) ? 0 : -1; }
  // The work area ends at 760 and the monitor at 800, so a placement that took the wrong rectangle
  // shows up as a bottom edge 40 pixels too low.
  bool MonitorInfo(int m, TRect& mon, TRect& work) override {
    if (m != 0) return false;
    mon = TRect(0, 0, 1000, 800);
    work = TRect(0, 0, 1000, 760);
    return true;
  }
  TPoint CursorPos() override { return cursor; }
  TSize ScreenSize() override { return {1000, 800}; }
  TSize FullScreenSize() override { return {1000, 760}; }
  bool TaskbarRect(TRect&) override { return false; }
  TRect DesktopClientRect() override { return TRect(0, 0, 1000, 800); }
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wltest::UsePacks(wltest::TestPacks());
    // The facts object is a member of the fixture, so TearDown must withdraw the pointer before
    // the fixture is destroyed.
    SetScreenFacts(&screen);
  }
  void TearDown() override {
    SetScreenFacts(nullptr);
    // These hooks outlive a single test. Left in place, a later dialog's idle turns would still
    // call the lambdas and change g_yields.
    SetModelLockYield(nullptr, nullptr);
    SetLauncherWindowRegistrar(nullptr);
    // The real packs in Russian again, whatever language the test switched to.
    SetLanguagePackFolder("");
    SetLanguageByName("русский");
  }
  OneMonitor screen;
};

class Probe : public TRpcDialog {
 public:
  // The module defaults to null; passing the application object instead must lead to the same
  // template 500.
  explicit Probe(TModule* module = nullptr) : TRpcDialog(nullptr, 500, module) {}
  void ClearYield() { YieldAtIdle = false; }
  bool Pending() const { return KeepOnScreenPending; }
};

TEST_F(DialogTest, ControlsStandAtTheTemplatesPlaces) {
  Probe d;
  ASSERT_TRUE(d.Create());
  // The expected place goes through the dialog's own unit conversion, so the test does not depend
  // on font metrics. In dialog units the edit stands at (10, 30) and measures 100 by 14.
  TRect du = d.MapDialogRect(TRect(10, 30, 110, 44));
  TWindow* edit = wt::FindControl(d, 202);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(wt::PlaceOf(*edit), du);
  EXPECT_EQ(d.GetClientRect().Size(), d.MapDialogRect(TRect(0, 0, 200, 100)).Size());
  // Control texts are read back as UTF-8, hence U8 here, while GetCaption answers in the program's
  // own narrow encoding and is compared with a plain literal.
  EXPECT_EQ(wt::TextOf(*wt::FindControl(d, 201)), wltest::U8(u8"Надпись"));
  EXPECT_EQ(wt::TextOf(*edit), wltest::U8(u8"правка"));
  EXPECT_EQ(d.GetDefaultId(), 1);
  EXPECT_EQ(d.GetCaption(), "Проба");
  // Template controls are real controls of their class.
  auto* list = dynamic_cast<TListBox*>(wt::FindControl(d, 204));
  ASSERT_NE(list, nullptr);
  // The returned index 0 also shows that the list starts empty.
  EXPECT_EQ(list->AddString("один"), 0);
  auto* check = dynamic_cast<TCheckBox*>(wt::FindControl(d, 203));
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(wt::Click(d, 203));
  EXPECT_EQ(check->GetCheck(), unsigned(TCheckBox::BF_CHECKED));
}

// A dialog that records the mouse moves it hears, in client points.
class MoveProbe : public TRpcDialog {
 public:
  MoveProbe() : TRpcDialog(nullptr, 500) {}
  // The low word holds x and the high word y, so the point (4, 5) arrives as 0x00050004. The masks
  // do not extend a sign, so only points with non-negative coordinates come out right.
  LRESULT EvMouseMove(WPARAM, LPARAM l) {
    moves.emplace_back(int(l & 0xFFFF), int((l >> 16) & 0xFFFF));
    return 0;
  }
  std::vector<TPoint> moves;
  DECLARE_RESPONSE_TABLE(MoveProbe)
};
DEFINE_RESPONSE_TABLE1(MoveProbe, TRpcDialog, wl::EvMessage(WM_MOUSEMOVE, &MoveProbe::EvMouseMove))

TEST_F(DialogTest, TheMouseMovingOverADialogOrItsControlsReachesTheDialog) {
  MoveProbe d;
  ASSERT_TRUE(d.Create());
  d.Show(SW_SHOW);
  TWindow* label = wt::FindControl(d, 201);
  TWindow* ok = wt::FindControl(d, IDOK);
  ASSERT_NE(label, nullptr);
  ASSERT_NE(ok, nullptr);
  // Moves are queued in the control's own coordinates but must be heard in the dialog's. The
  // offset (3, 2) inside the label therefore becomes the label's corner plus (3, 2).
  const TPoint overLabel(wt::PlaceOf(*label).left + 3, wt::PlaceOf(*label).top + 2);
  const TPoint overOk(wt::PlaceOf(*ok).left + 5, wt::PlaceOf(*ok).top + 4);
  wt::QueueMouseMove(d, {4, 5});
  wt::QueueMouseMove(*label, {3, 2});
  wt::QueueMouseMove(*ok, {5, 4});
  wt::Pump();
  // The comparison covers order as well as values: one move over bare dialog, then one over each
  // control, with none lost or doubled.
  EXPECT_EQ(d.moves, (std::vector<TPoint>{{4, 5}, overLabel, overOk}));
}

TEST_F(DialogTest, AControlsTipIsGivenInTheInterfaceCodePage) {
  Probe d;
  ASSERT_TRUE(d.Create());
  TWindow* ok = wt::FindControl(d, IDOK);
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->SetToolTip("Подсказка"));
  EXPECT_EQ(wt::ToolTipOf(*ok), wltest::U8(u8"Подсказка"));
}

TEST_F(DialogTest, ApplicationModuleMeansTheLanguagePack) {
  size_t size = 0;
  // Pointers are compared, not contents, so both modules must yield the very same template. The
  // size pointer is optional, as the second call shows.
  EXPECT_EQ(LoadDialogTemplate(GetApplicationObject(), 500, &size), LoadDialogTemplate(nullptr, 500, nullptr));
  EXPECT_GT(size, 100u);
  EXPECT_EQ(LoadDialogTemplate(nullptr, 999, nullptr), nullptr);
  // A template only in the interface's language is found by the second look-up.
  EXPECT_EQ(LoadDialogTemplate(nullptr, 501, nullptr), nullptr);
  SwitchLanguage();
  EXPECT_NE(LoadDialogTemplate(nullptr, 500, nullptr), nullptr);
}

TEST_F(DialogTest, NewDialogsTakeTheNewLanguagesTemplate) {
  Probe before(GetApplicationObject());
  ASSERT_TRUE(before.Create());
  // Taken before the switch, because the later check needs the place the label had while the first
  // language was in force.
  TRect oldPlace = wt::PlaceOf(*wt::FindControl(before, 201));
  SwitchLanguage();
  Probe after;
  ASSERT_TRUE(after.Create());
  EXPECT_EQ(wt::TextOf(*wt::FindControl(after, 201)), wltest::U8(u8"Uzraksts"));
  EXPECT_EQ(wt::PlaceOf(*wt::FindControl(after, 201)), after.MapDialogRect(TRect(20, 40, 140, 52)));
  // The first language's template has an edit 202 and this one has none, so its absence shows that
  // nothing was carried over.
  EXPECT_EQ(wt::FindControl(after, 202), nullptr);
  // The dialog already open keeps its own.
  EXPECT_EQ(wt::TextOf(*wt::FindControl(before, 201)), wltest::U8(u8"Надпись"));
  EXPECT_EQ(wt::PlaceOf(*wt::FindControl(before, 201)), oldPlace);
}

TEST_F(DialogTest, MissingTemplateFailsCreation) {
  struct NoTemplate : TRpcDialog {
    NoTemplate() : TRpcDialog(nullptr, 999) {}
  } d;
  EXPECT_FALSE(d.Create());
  // The failure result -1 cannot be mistaken for a button's identifier such as IDOK, which is 1.
  EXPECT_EQ(d.Execute(), -1);
}

TEST_F(DialogTest, ButtonsEndTheModalRunWithTheirResult) {
  Probe d;
  // The hook plays the user inside the modal run: it receives the open dialog and presses OK, and
  // the button's identifier becomes the result of Execute.
  wt::SetModalHook([](TWindow& w) { wt::Click(w, IDOK); });
  EXPECT_EQ(d.Execute(), IDOK);
  // TearDown does not clear this hook, so the test does it here; otherwise a later modal run would
  // be answered by it.
  wt::SetModalHook(nullptr);
  EXPECT_FALSE(d.IsWindow());
}

TEST_F(DialogTest, KeepOnScreenPlacesAtSetUpAndOnceMoreAtTheNextIdleTurn) {
  Probe d;
  // With no window to move yet, the call can only leave a request, which Create then carries out.
  d.KeepOnScreen();  // before the window exists
  screen.cursor = {950, 700};
  ASSERT_TRUE(d.Create());
  TRect r = d.GetWindowRect();
  // From the cursor at (950, 700) only 50 by 60 pixels of work area remain, less than the dialog
  // needs, so both its right and its bottom edge are pulled back.
  EXPECT_EQ(r.right, 1000);  // pulled back inside the work area
  EXPECT_EQ(r.bottom, 760);
  EXPECT_TRUE(d.Pending());
  // Moving the cursor between set-up and the idle turn tells the second placement apart from the
  // first.
  screen.cursor = {10, 20};
  d.IdleAction(0);
  EXPECT_EQ(d.GetWindowRect().TopLeft(), TPoint(10, 20));
  EXPECT_FALSE(d.Pending());
  screen.cursor = {300, 300};
  d.IdleAction(1);  // later turns leave it where it is
  EXPECT_EQ(d.GetWindowRect().TopLeft(), TPoint(10, 20));
  d.KeepOnScreen();  // while it exists: at once, and again at the next turn
  EXPECT_EQ(d.GetWindowRect().TopLeft(), TPoint(300, 300));
  EXPECT_TRUE(d.Pending());
}

// At namespace scope so that lambdas without captures can reach them. Tests share the counter, so
// each sets it to 0 before counting.
int g_yields = 0;
bool g_owner = true;

TEST_F(DialogTest, IdleTurnsGiveTheModelLockAwayOnItsOwnerThread) {
  // The first callback says whether the current thread owns the lock, the second gives it away;
  // the second must run only when the first answers true.
  SetModelLockYield([] { return g_owner; }, [] { ++g_yields; });
  Probe d;
  ASSERT_TRUE(d.Create());
  // Reset after Create, so that yields during creation do not enter the count.
  g_yields = 0;
  d.IdleAction(0);
  d.IdleAction(1);
  EXPECT_EQ(g_yields, 2);
  g_owner = false;
  d.IdleAction(2);
  EXPECT_EQ(g_yields, 2);
  // Ownership is restored first, so that the unchanged count below can come only from the cleared
  // flag.
  g_owner = true;
  d.ClearYield();
  d.IdleAction(3);
  EXPECT_EQ(g_yields, 2);
}

TEST_F(DialogTest, MenusOfWindowsGiveTheLockAwayDialogBoxesDoNot) {
  SetModelLockYield([] { return true; }, [] { ++g_yields; });
  TRpcWindow w(nullptr, "окно");
  ASSERT_TRUE(w.Create());
  g_yields = 0;
  // WM_ENTERIDLE names in wParam what is idling. The two menu messages add 2 to the count and the
  // dialog box message adds nothing.
  w.SendMessage(WM_ENTERIDLE, MSGF_MENU, 0);
  w.SendMessage(WM_ENTERIDLE, MSGF_MENU, 0);
  w.SendMessage(WM_ENTERIDLE, MSGF_DIALOGBOX, 0);
  EXPECT_EQ(g_yields, 2);
}

THandle g_registered = kNoHandle;

TEST_F(DialogTest, DialogsAnnounceThemselvesToTheLauncher) {
  // Installed before Create, since the handle is compared right after creation with no messages
  // pumped in between.
  SetLauncherWindowRegistrar([](THandle h) { g_registered = h; });
  Probe d;
  ASSERT_TRUE(d.Create());
  EXPECT_EQ(g_registered, d.GetHandle());
}

}  // namespace

namespace {

// A dialog over a template of a group box framing two radio buttons, with
// the commands it heard.
class FramedChoice : public TDialog {
 public:
  explicit FramedChoice(const TDialogTemplate* tpl, bool bindFrame) : TDialog(nullptr, tpl) {
    // The group box is constructed with identifier 10 before the window exists, so that creation
    // can attach it to the template item of the same number. The dialog, as its parent, deletes
    // it.
    if (bindFrame) bound = new TGroupBox(this, 10);
  }
  TGroupBox* bound = nullptr;
  std::vector<int> commands;
  LRESULT WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override {
    // Only the low word, the control's identifier, is kept; the notification code in the high word
    // is dropped. Recording comes before the base class handles the message.
    if (msg == WM_COMMAND) commands.push_back(static_cast<int>(wParam & 0xFFFF));
    return TDialog::WindowProc(msg, wParam, lParam);
  }
};

TEST(GroupBoxTest, TemplateGroupBoxesAreFramesThatLeaveTheirControlsAlone) {
  // This test runs without the fixture, so it has to bring the toolkit up itself before creating
  // windows.
  EnsureToolkit();
  TDialogTemplate tpl;
  tpl.id = 901;
  tpl.caption = "frame";
  tpl.cx = 200;
  tpl.cy = 80;
  tpl.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  // The three items share the class "button"; only the style passed as type separates the frame
  // from the radio buttons.
  auto item = [](unsigned id, std::string text, uint32_t type, int y, int cy) {
    TDialogItem i;
    i.id = id;
    i.cls = "button";
    i.text = text;
    i.x = 10;
    i.y = y;
    i.cx = 150;
    i.cy = cy;
    i.style = WS_CHILD | WS_VISIBLE | type;
    return i;
  };
  // The frame spans y from 4 to 64 and encloses the radio buttons at 16 to 28 and 32 to 44.
  tpl.items = {item(10, wltest::U8(u8"Время действия"), BS_GROUPBOX, 4, 60), item(11, "one", BS_AUTORADIOBUTTON, 16, 12),
               item(12, "two", BS_AUTORADIOBUTTON, 32, 12)};
  for (const bool bindFrame : {false, true}) {
    FramedChoice d(&tpl, bindFrame);
    ASSERT_TRUE(d.Create()) << bindFrame;
    auto* frame = dynamic_cast<TGroupBox*>(wt::FindControl(d, 10));
    ASSERT_NE(frame, nullptr) << "a group box item is a group box, bound: " << bindFrame;
    if (bindFrame) {
      // The object bound in the constructor must be the one found by identifier, not a second
      // control made from the template.
      EXPECT_EQ(frame, d.bound);
    }
    EXPECT_EQ(dynamic_cast<TButton*>(wt::FindControl(d, 10)), nullptr) << "no push button behind the frame";
    EXPECT_STREQ(frame->GetClassName(), "BUTTON");
    EXPECT_EQ(wt::TextOf(*frame), wltest::U8(u8"Время действия"));
    // The radio buttons are the dialog's: a disabled frame leaves them usable.
    frame->EnableWindow(false);
    EXPECT_TRUE(wt::FindControl(d, 11)->IsWindowEnabled()) << bindFrame;
    EXPECT_TRUE(wt::Click(d, 11));
    EXPECT_FALSE(wt::Click(d, 10)) << "a frame is nothing to press";
    // Exactly one command was heard, from radio button 11; the click on the frame added none.
    EXPECT_EQ(d.commands, std::vector<int>{11}) << bindFrame;
    d.Destroy();
  }
}

}  // namespace
