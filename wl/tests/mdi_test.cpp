// Menus, the MDI frame with its client and children, and status bars.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <cstring>

#include "test_support.h"
#include "wl/mdi.h"
#include "wl/menu.h"
#include "wl/statusbar.h"

namespace {

using namespace wl;

std::vector<TMenuItem> SampleItems() {
  TMenuItem open = TMenu::MakeCommand(101, "Открыть");
  TMenuItem save = TMenu::MakeCommand(102, "Сохранить");
  TMenuItem inner = TMenu::MakePopup("Вложенное", {TMenu::MakeCommand(201, "a"), TMenu::MakeCommand(202, "b")});
  return {TMenu::MakePopup("Файл", {open, save, TMenu::MakeSeparator(), inner}),
          TMenu::MakePopup("Окно", {TMenu::MakeCommand(301, "c")})};
}

TEST(MenuTest, FindRemoveAndCheckItemsAtAnyDepth) {
  TMenu menu(SampleItems());
  EXPECT_NE(menu.FindCommand(202), nullptr);
  EXPECT_EQ(TMenu::ItemText(*menu.PopupHolding(202)), "Вложенное");
  EXPECT_NE(menu.FindPopup("Вложенное"), nullptr);
  EXPECT_EQ(menu.FindPopup("нет такого"), nullptr);
  // An item with the one after it.
  EXPECT_TRUE(menu.RemoveCommand(102, true));
  ASSERT_EQ(menu.Items()[0].popup.size(), 2u);
  EXPECT_TRUE(menu.Items()[0].popup[1].IsPopup());
  // A pop-up that loses its last item stays a pop-up.
  EXPECT_TRUE(menu.RemoveCommand(301));
  EXPECT_TRUE(menu.Items()[1].IsPopup());
  EXPECT_FALSE(menu.RemoveCommand(999));
  EXPECT_TRUE(menu.CheckCommand(201, true));
  EXPECT_TRUE(menu.IsChecked(201));
  EXPECT_TRUE(menu.RemovePopup("Вложенное"));
  EXPECT_FALSE(menu.Contains(201));
}

class Doc : public TWindow {
 public:
  Doc() : TWindow(nullptr) {}
  std::vector<unsigned> got;
  void CmDoc() { got.push_back(7001); }
  void CeDoc(TCommandEnabler& ce) { ce.Enable(false); }
  DECLARE_RESPONSE_TABLE(Doc)
};
DEFINE_RESPONSE_TABLE1(Doc, TWindow,
  wl::EvCommand(7001, &Doc::CmDoc),
  wl::EvCommandEnable(7001, &Doc::CeDoc))

class Client : public TMDIClient {
 public:
  std::vector<unsigned> got;
  LRESULT EvCommand(unsigned id, THandle control, unsigned code) override {
    if (id >= 5001 && id <= 5255) {
      got.push_back(id);
      return 0;
    }
    return TMDIClient::EvCommand(id, control, code);
  }
};

class Refusing : public TMDIChild {
 public:
  using TMDIChild::TMDIChild;
  bool refuse = false;
  bool CanClose() override { return !refuse; }
};

TEST(MdiTest, CommandsReachTheActiveDocumentThenTheClient) {
  EnsureToolkit();
  auto* client = new Client;
  TMDIFrame frame("frame", 0u, *client);
  ASSERT_TRUE(frame.Create());
  frame.Show(SW_SHOWNORMAL);
  auto* doc = new Doc;
  auto* child = new Refusing(*client, "child", doc);
  ASSERT_TRUE(child->Create());
  client->ActivateChild(child);
  EXPECT_EQ(client->GetActiveMDIChild(), child);
  frame.SendMessage(WM_COMMAND, 7001, 0);
  frame.SendMessage(WM_COMMAND, 5003, 0);
  frame.SendMessage(WM_COMMAND, 8000, 0);  // nobody's: no loop between the windows
  EXPECT_EQ(doc->got, (std::vector<unsigned>{7001}));
  EXPECT_EQ(client->got, (std::vector<unsigned>{5003}));
  TCommandEnabler ce(7001);
  frame.EvCommandEnable(ce);
  EXPECT_TRUE(ce.WasHandled());
  EXPECT_FALSE(ce.Enabled());
  // A child that refuses keeps every child open.
  child->refuse = true;
  EXPECT_FALSE(client->CloseChildren());
  EXPECT_EQ(client->GetMDIChildren().size(), 1u);
  child->refuse = false;
  EXPECT_TRUE(client->CloseChildren());
  EXPECT_TRUE(client->GetMDIChildren().empty());
}

// The client remembers the child of the last active sub-window; the answer
// must follow every activation and never name a child that is gone.
TEST(MdiTest, ActiveChildFollowsActivationAndClosing) {
  EnsureToolkit();
  auto* client = new Client;
  TMDIFrame frame("frame", 0u, *client);
  ASSERT_TRUE(frame.Create());
  frame.Show(SW_SHOWNORMAL);
  auto* a = new Refusing(*client, "a", new Doc);
  auto* b = new Refusing(*client, "b", new Doc);
  ASSERT_TRUE(a->Create());
  ASSERT_TRUE(b->Create());
  for (TMDIChild* next : {a, b, a, a, b}) {
    client->ActivateChild(next);
    wt::Pump();
    EXPECT_EQ(client->GetActiveMDIChild(), next);
    EXPECT_EQ(client->GetActiveMDIChild(), next);  // asked again: the remembered one
  }
  delete b;
  wt::Pump();
  TMDIChild* left = client->GetActiveMDIChild();
  EXPECT_TRUE(left == nullptr || left == a);
  auto* c = new Refusing(*client, "c", new Doc);
  ASSERT_TRUE(c->Create());
  client->ActivateChild(c);
  wt::Pump();
  EXPECT_EQ(client->GetActiveMDIChild(), c);
  // Commands enabled through the frame reach the active child's document.
  TCommandEnabler ce(7001);
  frame.EvCommandEnable(ce);
  EXPECT_TRUE(ce.WasHandled());
  EXPECT_TRUE(client->CloseChildren());
  EXPECT_EQ(client->GetActiveMDIChild(), nullptr);
}

class TipBar : public TStatusBar {
 public:
  using TStatusBar::TStatusBar;
  LRESULT EvNotify(unsigned id, NMHDR& info) override {
    if (info.code == TTN_NEEDTEXT && info.idFrom == 5)
      std::strcpy(reinterpret_cast<TToolTipText&>(info).szText, "подсказка");
    return TStatusBar::EvNotify(id, info);
  }
};

TEST(MdiTest, StatusBarGadgetsAndToolTips) {
  EnsureToolkit();
  auto* client = new TMDIClient;
  TDecoratedMDIFrame frame("frame", 0u, *client);
  auto* bar = new TipBar(&frame);
  int n = 0;
  bar->Insert(std::make_unique<TTimeGadget>(5, [&n] { return "t" + std::to_string(++n); }, "00:00:00"));
  frame.Insert(*bar, TDecoratedMDIFrame::Bottom);
  ASSERT_TRUE(frame.Create());
  frame.Show(SW_SHOWNORMAL);
  frame.MoveWindow(TRect(0, 0, 400, 300));
  wt::Pump();
  TGadget* g = bar->GadgetWithId(5);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->Refresh());
  EXPECT_EQ(g->GetText(), "t1");
  // Shrink-wrapped at the right end of the bar.
  EXPECT_GT(g->GetBounds().left, 200);
  bar->SetToolRect(5, g->GetBounds());
  EXPECT_EQ(bar->RequestToolTipText(5), "подсказка");
  EXPECT_EQ(bar->RequestToolTipText(6), "");
  // The bar lies below the client.
  EXPECT_GE(bar->GetWindowRect().top, client->GetWindowRect().bottom);
}

// Runs the loop until `done` holds, or a generous safety limit passes (the
// bar's one-second timer wakes each wait).
template <typename F>
bool PumpUntil(F done) {
  for (int i = 0; i < 200 && !done(); ++i) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return done();
}

// A bar that notes what it is asked to paint.
class PaintedBar : public TStatusBar {
 public:
  using TStatusBar::TStatusBar;
  void Paint(TDC& dc, bool erase, TRect& rect) override {
    painted.push_back(rect);
    TStatusBar::Paint(dc, erase, rect);
  }
  std::vector<TRect> painted;
};

// A clock whose new text keeps its width paints only its own place each
// second; a text that needs another width places the gadgets again and
// paints the whole bar.
TEST(MdiTest, AStatusBarPaintsAgainOnlyTheTimeGadgetsThatChanged) {
  EnsureToolkit();
  for (bool growing : {false, true}) {
    auto* client = new TMDIClient;
    TDecoratedMDIFrame frame("frame", 0u, *client);
    auto* bar = new PaintedBar(&frame);
    int n = 0;
    bar->Insert(std::make_unique<TTimeGadget>(5, [&n, growing] {
      ++n;
      return growing ? std::string(static_cast<size_t>(n), '8') : (n % 2 ? "08:00:01" : "08:00:02");
    }, "08:00:00"));
    bar->Insert(std::make_unique<TTextGadget>(6, "Готов", 10));
    frame.Insert(*bar, TDecoratedMDIFrame::Bottom);
    ASSERT_TRUE(frame.Create());
    frame.Show(SW_SHOWNORMAL);
    frame.MoveWindow(TRect(0, 0, 400, 300));
    wt::Pump();
    ASSERT_TRUE(PumpUntil([&] { return n >= 1 && !bar->painted.empty(); }));
    const int seen = n;
    wt::Pump();
    bar->painted.clear();
    ASSERT_TRUE(PumpUntil([&] { return n > seen && !bar->painted.empty(); })) << growing;
    const TRect clock = bar->GadgetWithId(5)->GetBounds();
    if (growing) {
      EXPECT_EQ(bar->painted.front(), bar->GetClientRect()) << growing;
    } else {
      EXPECT_EQ(bar->painted, (std::vector<TRect>{clock}));
    }
  }
}

}  // namespace
