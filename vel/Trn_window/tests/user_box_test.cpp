// The insistent boxes: who holds the activation while boxes are open, what
// becomes of a click on another window, where a box appears, and the
// information box about a rolling unit.
#include <gtest/gtest.h>

#include <QCursor>

#include <string>
#include <vector>

#include "Trn_window/StationHeirs.h"
#include "Trn_window/UserBox.h"
#include "platform/codepage.h"
#include "vel/CommandIds.h"
#include "wl/activation.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

// The main window: counts the presses it hears.
class MainWindow : public wl::TWindow {
 public:
  MainWindow() : wl::TWindow(nullptr, "main") {
    Attr.Style = wl::WS_OVERLAPPED | wl::WS_CAPTION | wl::WS_VISIBLE;
    Attr.X = 0;
    Attr.Y = 0;
    Attr.W = 600;
    Attr.H = 400;
  }
  int presses = 0;

  DECLARE_RESPONSE_TABLE(MainWindow)
 private:
  wl::LRESULT EvPress(wl::WPARAM, wl::LPARAM) {
    ++presses;
    return 0;
  }
};

DEFINE_RESPONSE_TABLE1(MainWindow, wl::TWindow, wl::EvMessage(wl::WM_LBUTTONDOWN, &MainWindow::EvPress))

class Box : public TUserBox {
 public:
  Box(int32_t priority, std::vector<Box*>& alive) : TUserBox(nullptr, wl::TResId(kPeInfoBoxDialog), priority), alive_(alive) {
    alive_.push_back(this);
  }
  ~Box() override { std::erase(alive_, this); }

 private:
  std::vector<Box*>& alive_;
};

class UserBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    ASSERT_TRUE(main_.Create());
    app_.SetMainWindow(&main_);
    wl::SetActiveWindow(main_);
    Settle();
  }
  void TearDown() override {
    for (Box* b : std::vector<Box*>(alive_))
      if (b->IsWindow()) b->Destroy(wl::IDCANCEL);
    Settle();
    for (Box* b : std::vector<Box*>(alive_)) delete b;
    app_.SetMainWindow(nullptr);
  }
  // Everything queued runs (posted commands, the window system's answers,
  // the boxes' deletion).
  static void Settle() {
    for (int i = 0; i < 5; ++i) wl::testing::Pump();
  }
  Box& Open(int32_t priority) {
    auto* b = new Box(priority, alive_);
    EXPECT_TRUE(b->Create());
    Settle();
    return *b;
  }
  static std::string Active() {
    wl::TWindow* w = wl::GetActiveTopLevel();
    return w ? w->GetCaption() + "#" + std::to_string(w->GetHandle()) : "none";
  }
  static std::string Name(wl::TWindow& w) { return w.GetCaption() + "#" + std::to_string(w.GetHandle()); }

  wl::TApplication app_{"vel"};
  MainWindow main_;
  std::vector<Box*> alive_;
};

TEST_F(UserBoxTest, BoxesOfEqualPriorityTakeTheActivationFromEachOtherButNotFromTheMainWindow) {
  Box& first = Open(0);
  EXPECT_EQ(Active(), Name(first)) << "a new box takes the activation";
  Box& second = Open(0);
  EXPECT_EQ(Active(), Name(second));
  EXPECT_EQ(TUserBox::OpenBoxes(), (std::vector<TUserBox*>{&first, &second}));

  // A click on the first box activates it; the second leaves it there.
  wl::testing::QueueActivatingClick(first, {5, 5});
  Settle();
  EXPECT_EQ(Active(), Name(first));
  wl::testing::QueueActivatingClick(second, {5, 5});
  Settle();
  EXPECT_EQ(Active(), Name(second));

  // A click on the main window: the box that lost the activation takes it
  // back, and the click never reaches the main window.
  wl::testing::QueueActivatingClick(main_, {100, 100});
  Settle();
  EXPECT_EQ(Active(), Name(second));
  EXPECT_EQ(main_.presses, 0);

  // Closing the last-opened box gives the activation to the first; closing
  // that one too leaves the main window free to take clicks again.
  second.CloseWindow(wl::IDOK);
  Settle();
  EXPECT_EQ(Active(), Name(first));
  EXPECT_EQ(TUserBox::OpenBoxes(), (std::vector<TUserBox*>{&first}));
  first.CloseWindow(wl::IDOK);
  Settle();
  EXPECT_TRUE(alive_.empty()) << "a closed box deletes itself";
  EXPECT_TRUE(TUserBox::OpenBoxes().empty());
  wl::testing::QueueActivatingClick(main_, {100, 100});
  Settle();
  EXPECT_EQ(Active(), Name(main_));
  EXPECT_EQ(main_.presses, 1);
}

TEST_F(UserBoxTest, ABoxUnderAHigherOneAppearsAtTheCursorAndTheHigherKeepsTheActivation) {
  Box& high = Open(1);
  ASSERT_EQ(Active(), Name(high));
  QCursor::setPos(240, 180);
  Box& low = Open(0);
  EXPECT_TRUE(low.IsWindowVisible());
  const wl::TRect r = low.GetWindowRect();
  EXPECT_EQ(r.left, 240);
  EXPECT_EQ(r.top, 180);
  EXPECT_EQ(Active(), Name(high));
  EXPECT_EQ(TUserBox::TopBox(), &high);

  // Clicking the lower box does not keep the activation from the higher.
  wl::testing::QueueActivatingClick(low, {5, 5});
  Settle();
  EXPECT_EQ(Active(), Name(high));
  // The higher box gives way to none of lower priority, the lower one to
  // the higher: with the higher gone the lower is the top box and active.
  high.CloseWindow(wl::IDOK);
  Settle();
  EXPECT_EQ(Active(), Name(low));
}

TEST_F(UserBoxTest, TheInformationBoxShowsItsTextAndCaption) {
  const std::string text = "Прицепка для спец-ПЕ запрещена!";
  const std::string caption = "Прицепка невозможна!";
  ShowPeInfoBox(53, text, caption);
  Settle();
  ASSERT_EQ(TUserBox::OpenBoxes().size(), 1u);
  auto* box = dynamic_cast<CPe_ModalDlgInfo*>(TUserBox::OpenBoxes()[0]);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->UnitNumber(), 53);
  EXPECT_EQ(box->GetCaption(), caption);
  EXPECT_EQ(wl::testing::TextOf(*wl::testing::FindControl(*box, CPe_ModalDlgInfo::kMessageControl)), plat::ToUtf8(text));
  EXPECT_EQ(Active(), Name(*box));
  // The box's OK button is control 2.
  ASSERT_TRUE(wl::testing::Click(*box, wl::IDCANCEL));
  Settle();
  EXPECT_TRUE(TUserBox::OpenBoxes().empty());
}

}  // namespace
