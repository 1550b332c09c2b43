// The connections dialog of a networked game's server: outside the server
// exchange mode, or on a server without its participant controller, both
// lists stay empty and neither the station menu nor the suspension can be
// used; a menu command without its entry does nothing.
#include <gtest/gtest.h>

#include <string>

#include "Trn_window/NetConnections.h"
#include "Trn_window/TrnWindows.h"
#include "platform/codepage.h"
#include "qzlib/Exchange.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace {

class NetConnections : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    saved_ = ExchangeMode();
    ASSERT_TRUE(main_.Create());
  }
  void TearDown() override {
    if (dialog_ && dialog_->IsWindow()) dialog_->Destroy();
    Pump();
    SetExchangeMode(saved_);
  }
  static void Pump() {
    for (int i = 0; i < 5; ++i) wl::testing::Pump();
  }
  CNetConnectionsDlg& Open() {
    dialog_ = new CNetConnectionsDlg(&main_);
    EXPECT_TRUE(dialog_->Create());
    return *dialog_;
  }
  wl::TListView& List(int id) { return *dynamic_cast<wl::TListView*>(dialog_->GetDlgItem(id)); }
  bool Enabled(int id) { return dialog_->GetDlgItem(id)->IsWindowEnabled(); }

  wl::TWindow main_{nullptr, "main"};
  CNetConnectionsDlg* dialog_ = nullptr;
  Exchange saved_ = Exchange::Field;
};

TEST_F(NetConnections, WithoutAServersParticipantsBothListsStayEmptyAndTheButtonsDisabled) {
  struct Case {
    const char* what;
    Exchange mode;
  } cases[] = {{"field equipment", Exchange::Field},
               {"local simulation", Exchange::Local},
               {"a pupil", Exchange::Pupil},
               {"a server without its controller", Exchange::Server}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetExchangeMode(c.mode);
    Open();
    EXPECT_EQ(List(103).GetColumnCount(), 3);
    EXPECT_EQ(List(101).GetColumnCount(), 2);
    EXPECT_EQ(List(103).GetItemCount(), 0);
    EXPECT_EQ(List(101).GetItemCount(), 0);
    EXPECT_FALSE(Enabled(102));
    EXPECT_FALSE(Enabled(104));
    // The station menu has no entries, and choosing any command of its
    // range, the first and the last included, changes nothing.
    EXPECT_TRUE(dialog_->StationMenu().empty());
    for (unsigned id : {kCmConnectionsMenuFirst, kCmConnectionsMenuFirst + 1, kCmConnectionsMenuLast}) {
      dialog_->SendMessage(wl::WM_COMMAND, id, 0);
      EXPECT_EQ(List(103).GetSelectedIndex(), -1) << id;
      EXPECT_EQ(List(101).GetItemCount(), 0) << id;
    }
    // Cancel closes it; the window goes.
    dialog_->SendMessage(wl::WM_COMMAND, wl::IDCANCEL, 0);
    Pump();
    dialog_ = nullptr;
  }
}

TEST_F(NetConnections, TheMainMenusOpenerShowsTheDialog) {
  SetExchangeMode(Exchange::Server);
  RunNetConnectionsDlg(&main_);
  ASSERT_EQ(main_.Children().size(), 1u);
  dialog_ = dynamic_cast<CNetConnectionsDlg*>(main_.Children().front());
  ASSERT_NE(dialog_, nullptr);
  EXPECT_TRUE(dialog_->IsWindow());
  // (narrow literals are 1251 bytes; the window's texts UTF-8)
  EXPECT_EQ(wl::testing::TextOf(*dialog_), plat::ToUtf8("Подключения"));
  EXPECT_EQ(List(103).GetItemCount(), 0);
}

}  // namespace
