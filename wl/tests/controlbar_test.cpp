// Control bars in a decorated MDI frame: what a click on a button does, the
// states the enablers give, the hint over a button, and docking by drag.
#include <gtest/gtest.h>

#include "test_support.h"
#include "wl/controlbar.h"
#include "wl/mdi.h"
#include "wl/tooltip.h"

namespace {

using namespace wl;

constexpr unsigned kAnswered = 7101, kRefused = 7102, kToggle = 7103, kNobodys = 7104;

// The active document: it answers one command, refuses another and keeps a
// toggle's state.
class Doc : public TWindow {
 public:
  Doc() : TWindow(nullptr) {}
  std::vector<unsigned> got;
  bool toggled = false;
  bool refusing = true;  // what the enabler of kRefused answers (a timer may change it)
  void CmAnswered() { got.push_back(kAnswered); }
  void CmRefused() { got.push_back(kRefused); }
  void CmToggle() { toggled = !toggled; }
  void CeRefused(TCommandEnabler& ce) { ce.Enable(!refusing); }
  void CeToggle(TCommandEnabler& ce) { ce.SetCheck(toggled ? TCommandEnabler::Checked : TCommandEnabler::Unchecked); }
  DECLARE_RESPONSE_TABLE(Doc)
};
DEFINE_RESPONSE_TABLE1(Doc, TWindow,
  wl::EvCommand(kAnswered, &Doc::CmAnswered),
  wl::EvCommand(kRefused, &Doc::CmRefused),
  wl::EvCommand(kToggle, &Doc::CmToggle),
  wl::EvCommandEnable(kRefused, &Doc::CeRefused),
  wl::EvCommandEnable(kToggle, &Doc::CeToggle))

class HintBar : public TDockableControlBar {
 public:
  using TDockableControlBar::TDockableControlBar;
  std::vector<TAbsLocation> docked;
  std::string GadgetHint(unsigned id) override { return id == kAnswered ? "ответ" : ""; }
  bool EvDocked(TAbsLocation edge) override {
    docked.push_back(edge);
    return true;
  }
};

class ControlBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureToolkit();
    client_ = new TMDIClient;
    frame_ = std::make_unique<TDecoratedMDIFrame>("frame", 0u, *client_);
    frame_->Attr.W = 600;
    frame_->Attr.H = 400;
    bar_ = new HintBar(frame_.get());
    bar_->Insert(std::make_unique<TButtonGadget>(0, kAnswered, TButtonGadget::Command, true));
    bar_->InsertSeparator();
    bar_->Insert(std::make_unique<TButtonGadget>(0, kRefused, TButtonGadget::Command, true));
    bar_->Insert(std::make_unique<TButtonGadget>(0, kToggle, TButtonGadget::NonExclusive, true));
    bar_->Insert(std::make_unique<TButtonGadget>(0, kNobodys, TButtonGadget::Command, false));
    bar_->DockAt(alTop);
    ASSERT_TRUE(frame_->Create());
    frame_->Show(SW_SHOWNORMAL);
    doc_ = new Doc;
    auto* child = new TMDIChild(*client_, "doc", doc_);
    ASSERT_TRUE(child->Create());
    client_->ActivateChild(child);
    wt::Pump();
  }
  TPoint Middle(unsigned id) const {
    const TRect r = bar_->GadgetBounds(id);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void ClickOn(unsigned id) {
    wt::QueueMouseClick(*bar_, Middle(id));
    wt::Pump();
  }

  TMDIClient* client_ = nullptr;
  std::unique_ptr<TDecoratedMDIFrame> frame_;
  HintBar* bar_ = nullptr;
  Doc* doc_ = nullptr;
};

TEST_F(ControlBarTest, ButtonsTakeTheirStatesFromTheEnablersOfTheActiveDocument) {
  EXPECT_EQ(bar_->GadgetIds(), (std::vector<unsigned>{kAnswered, 0, kRefused, kToggle, kNobodys}));
  bar_->UpdateButtonStates();
  EXPECT_TRUE(bar_->GadgetWithId(kAnswered)->GetEnabled());
  EXPECT_FALSE(bar_->GadgetWithId(kRefused)->GetEnabled());
  // A command nobody answers for stays enabled, as a menu item does.
  EXPECT_TRUE(bar_->GadgetWithId(kNobodys)->GetEnabled());
  EXPECT_EQ(bar_->GadgetWithId(kToggle)->GetButtonState(), TButtonGadget::Up);

  // A click goes to the active document; a refused button does nothing; a
  // toggle shows its new state after the next idle turn.
  ClickOn(kAnswered);
  ClickOn(kRefused);
  ClickOn(kToggle);
  EXPECT_EQ(doc_->got, (std::vector<unsigned>{kAnswered}));
  EXPECT_TRUE(doc_->toggled);
  EXPECT_EQ(bar_->GadgetWithId(kToggle)->GetButtonState(), TButtonGadget::Down);
  // A press that goes up elsewhere is no click, nor is a click on a gap.
  wt::QueueMouseButton(*bar_, Middle(kAnswered), MK_LBUTTON, true, MK_LBUTTON);
  wt::QueueMouseButton(*bar_, Middle(kToggle), MK_LBUTTON, false, 0);
  const TRect separator(bar_->GadgetBounds(kAnswered).right + 1, 4, bar_->GadgetBounds(kRefused).left - 1, 20);
  wt::QueueMouseClick(*bar_, {(separator.left + separator.right) / 2, 10});
  wt::Pump();
  EXPECT_EQ(doc_->got.size(), 1u);
  EXPECT_TRUE(doc_->toggled);
}

// While only timers run, the bar asks the enablers a few times a second, so
// what they answer may have changed since the last idle turn asked: a press
// meets the answer of its own moment, both ways.
TEST_F(ControlBarTest, APressMeetsWhatTheEnablersAnswerAtItsMomentNotAtTheLastIdleTurn) {
  for (const bool refusingAtPress : {true, false}) {
    SCOPED_TRACE(refusingAtPress ? "refused since the last asking" : "allowed since the last asking");
    doc_->refusing = !refusingAtPress;
    bar_->UpdateButtonStates();
    ASSERT_EQ(bar_->GadgetWithId(kRefused)->GetEnabled(), refusingAtPress);
    doc_->got.clear();
    doc_->refusing = refusingAtPress;  // as a timer's tick may do
    ClickOn(kRefused);
    EXPECT_EQ(doc_->got, refusingAtPress ? std::vector<unsigned>{} : std::vector<unsigned>{kRefused});
    EXPECT_EQ(bar_->GadgetWithId(kRefused)->GetEnabled(), !refusingAtPress);
    // The same through the press alone.
    doc_->refusing = !refusingAtPress;
    EXPECT_EQ(bar_->PressGadget(kRefused), refusingAtPress);
    wt::Pump();
  }
}

// An idle turn asks the enablers after any event but a timer's tick or a
// repaint; after only those, once the refresh time has passed.
TEST(ControlBarEnablers, AnIdleTurnAsksAfterAnyOtherEventOrOnceTheTimersRefreshIsDue) {
  constexpr int64_t kRefresh = TControlBar::kTimerOnlyRefreshMs;
  struct Case {
    uint64_t activity;
    int64_t nowMs;
    uint64_t lastActivity;
    int64_t lastMs;
    bool due;
  } const cases[] = {
      {0, 5, 0, -1, true},                         // never asked
      {8, 1000, 7, 990, true},                     // an event came meanwhile
      {7, 1000, 7, 1000, false},                   // only timers, just asked
      {7, 1000 + kRefresh - 1, 7, 1000, false},    // only timers, not yet due
      {7, 1000 + kRefresh, 7, 1000, true},         // only timers, due
      {7, 1000 + 60 * kRefresh, 7, 1000, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TControlBar::EnablersDue(c.activity, c.nowMs, c.lastActivity, c.lastMs), c.due)
        << c.activity << " at " << c.nowMs << " after " << c.lastActivity << " at " << c.lastMs;
}

TEST_F(ControlBarTest, TheHintOverAButtonIsTheBarsTextForIt) {
  EXPECT_EQ(RequestWindowTip(*bar_, Middle(kAnswered)), "ответ");
  EXPECT_EQ(RequestWindowTip(*bar_, Middle(kRefused)), "");
  EXPECT_EQ(RequestWindowTip(*bar_, {1, 1}), "");
}

TEST_F(ControlBarTest, DraggingTheBarToTheLowerHalfDocksItAtTheBottom) {
  ASSERT_EQ(bar_->docked, (std::vector<TAbsLocation>{alTop}));
  const int clientTop = client_->GetWindowRect().top;
  EXPECT_LT(bar_->GetWindowRect().top, clientTop);
  // The grip, down; up over the lower half of the frame.
  const TPoint grip(2, 10);
  const TPoint low = bar_->ScreenToClient(frame_->ClientToScreen({50, frame_->GetClientRect().Height() - 20}));
  wt::QueueMouseButton(*bar_, grip, MK_LBUTTON, true, MK_LBUTTON);
  wt::QueueMouseButton(*bar_, low, MK_LBUTTON, false, 0);
  wt::Pump();
  EXPECT_EQ(bar_->Edge(), alBottom);
  EXPECT_EQ(bar_->docked, (std::vector<TAbsLocation>{alTop, alBottom}));
  EXPECT_GT(bar_->GetWindowRect().top, client_->GetWindowRect().top);
  // A drag that ends over the same half changes nothing.
  wt::QueueMouseButton(*bar_, grip, MK_LBUTTON, true, MK_LBUTTON);
  wt::QueueMouseButton(*bar_, {grip.x, grip.y + 3}, MK_LBUTTON, false, 0);
  wt::Pump();
  EXPECT_EQ(bar_->docked.size(), 2u);
}

TEST_F(ControlBarTest, DockableBarDocksAtEveryEdgeAndFloatsOutsideTheFrame) {
  const TRect c(0, 0, 400, 200);
  const struct {
    TPoint at;
    TAbsLocation edge;
  } drops[] = {
      {{200, 10}, alTop},  {{200, 190}, alBottom}, {{10, 100}, alLeft},    {{390, 100}, alRight},
      {{199, 60}, alLeft}, {{200, 60}, alRight},   {{-1, 100}, alNone},    {{200, 200}, alNone},
  };
  for (const auto& d : drops)
    EXPECT_EQ(TDockableControlBar::EdgeForDrop(c, d.at), d.edge) << d.at.x << "," << d.at.y;

  // Upright at the left, the client right of it; back at the top, a row.
  bar_->DockAt(alLeft);
  wt::Pump();
  EXPECT_EQ(bar_->Edge(), alLeft);
  EXPECT_TRUE(bar_->IsVertical());
  EXPECT_LE(bar_->GetWindowRect().right, client_->GetWindowRect().left);
  EXPECT_GT(bar_->GetWindowRect().Height(), bar_->GetWindowRect().Width());
  EXPECT_LT(bar_->GadgetBounds(kAnswered).bottom, bar_->GadgetBounds(kRefused).top);
  bar_->DockAt(alRight);
  wt::Pump();
  EXPECT_GE(bar_->GetWindowRect().left, client_->GetWindowRect().right);
  // A click on an upright bar's button still sends its command.
  ClickOn(kAnswered);
  EXPECT_EQ(doc_->got, (std::vector<unsigned>{kAnswered}));

  // Let go outside the frame: floats there, a window of its own.
  const TPoint grip(10, 2);
  const TRect frameRect = frame_->GetWindowRect();
  const TPoint outside(frameRect.right + 40, frameRect.top + 30);
  wt::QueueMouseButton(*bar_, grip, MK_LBUTTON, true, MK_LBUTTON);
  wt::QueueMouseButton(*bar_, bar_->ScreenToClient(outside), MK_LBUTTON, false, 0);
  wt::Pump();
  EXPECT_TRUE(bar_->IsFloating());
  EXPECT_EQ(bar_->GetWindowRect().TopLeft(), outside);
  EXPECT_FALSE(bar_->IsVertical());
  EXPECT_EQ(bar_->docked, (std::vector<TAbsLocation>{alTop, alLeft, alRight})) << "floating is no docking";
  // Dragged back over the frame's lower quarter: docked at the bottom.
  const TPoint low = bar_->ScreenToClient(frame_->ClientToScreen({50, frame_->GetClientRect().Height() - 10}));
  wt::QueueMouseButton(*bar_, {2, 10}, MK_LBUTTON, true, MK_LBUTTON);
  wt::QueueMouseButton(*bar_, low, MK_LBUTTON, false, 0);
  wt::Pump();
  EXPECT_EQ(bar_->Edge(), alBottom);
  EXPECT_FALSE(bar_->IsFloating());
  EXPECT_GT(bar_->GetWindowRect().top, client_->GetWindowRect().top);
}

TEST_F(ControlBarTest, DraggableBarStartsADragFromAGadgetThatTakesNoClick) {
  // The same press on the button its enabler disables: a dockable bar stays, an
  // anywhere-draggable one goes where the button went up.
  auto* anywhere = new TAnywhereDraggableControlBar(frame_.get());
  anywhere->Insert(std::make_unique<TButtonGadget>(0, kRefused, TButtonGadget::Command, true));
  anywhere->DockAt(alTop);
  wt::Pump();
  for (TDockableControlBar* bar : {static_cast<TDockableControlBar*>(bar_), static_cast<TDockableControlBar*>(anywhere)}) {
    const TRect g = bar->GadgetBounds(kRefused);
    const TPoint on((g.left + g.right) / 2, (g.top + g.bottom) / 2);
    const TPoint low = bar->ScreenToClient(frame_->ClientToScreen({50, frame_->GetClientRect().Height() - 10}));
    wt::QueueMouseButton(*bar, on, MK_LBUTTON, true, MK_LBUTTON);
    wt::QueueMouseButton(*bar, low, MK_LBUTTON, false, 0);
    wt::Pump();
  }
  EXPECT_EQ(bar_->Edge(), alTop);
  EXPECT_EQ(anywhere->Edge(), alBottom);
  // Its enabled buttons still take their clicks.
  anywhere->Insert(std::make_unique<TButtonGadget>(0, kAnswered, TButtonGadget::Command, true));
  const TRect a = anywhere->GadgetBounds(kAnswered);
  wt::QueueMouseClick(*anywhere, {(a.left + a.right) / 2, (a.top + a.bottom) / 2});
  wt::Pump();
  EXPECT_EQ(doc_->got, (std::vector<unsigned>{kAnswered}));
  EXPECT_EQ(anywhere->Edge(), alBottom);
}

TEST_F(ControlBarTest, GadgetsGoInAndOutAtAPlace) {
  const std::vector<unsigned> before = bar_->GadgetIds();
  ASSERT_EQ(before, (std::vector<unsigned>{kAnswered, 0, kRefused, kToggle, kNobodys}));
  bar_->InsertSeparatorAt(3);
  bar_->InsertAt(4, std::make_unique<TButtonGadget>(0, 7200, TButtonGadget::Command, true));
  bar_->InsertAt(99, std::make_unique<TButtonGadget>(0, 7201, TButtonGadget::Command, true));
  EXPECT_EQ(bar_->GadgetIds(), (std::vector<unsigned>{kAnswered, 0, kRefused, 0, 7200, kToggle, kNobodys, 7201}));
  // The places follow the order.
  EXPECT_LT(bar_->GadgetBounds(kRefused).right, bar_->GadgetBounds(7200).left);
  EXPECT_LT(bar_->GadgetBounds(7200).right, bar_->GadgetBounds(kToggle).left);
  EXPECT_TRUE(bar_->RemoveAt(7));
  EXPECT_TRUE(bar_->RemoveAt(4));
  EXPECT_TRUE(bar_->RemoveAt(3));
  EXPECT_FALSE(bar_->RemoveAt(5));
  EXPECT_EQ(bar_->GadgetIds(), before);
}

// An indicator: no enabler decides its state and a click sends nothing.
class Indicator : public TButtonGadget {
 public:
  explicit Indicator(unsigned id) : TButtonGadget(0, id, Command, true) {}
  bool IsIndicator() const override { return true; }
};

TEST_F(ControlBarTest, AnIndicatorIsNeitherEnabledByCommandsNorPressed) {
  // The document's enabler refuses the id, and a command of it would be
  // recorded.
  ASSERT_TRUE(bar_->Remove(kRefused));
  bar_->Insert(std::make_unique<Indicator>(kRefused));
  bar_->UpdateButtonStates();
  EXPECT_TRUE(bar_->GadgetWithId(kRefused)->GetEnabled());
  EXPECT_FALSE(bar_->PressGadget(kRefused));
  doc_->got.clear();
  ClickOn(kRefused);
  EXPECT_TRUE(doc_->got.empty());
}

}  // namespace
