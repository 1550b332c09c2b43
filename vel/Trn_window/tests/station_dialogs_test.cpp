// The station event message and the confirmation question on a table of
// three stations: which station a code's message is bound to, what its
// buttons do, when a change of rights closes it, and the answers of the
// question with and without its Cancel button.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Se/ElementEvents.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "Trn_window/StationDialogs.h"
#include "Trn_window/StationHeirs.h"
#include "Net/ElementModelCalls.h"
#include "Net/NetModel.h"
#include "Net/NetModelCalls.h"
#include "Net/PeerExchange.h"
#include "platform/codepage.h"
#include "qzlib/Exchange.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

constexpr int32_t kBerezino = 7001;
constexpr int32_t kShared = 7003;  // stations 2 and 3
constexpr int32_t kNoStation = 9999;

// The main window: the commands it hears, in order.
class MainWindow : public wl::TWindow {
 public:
  MainWindow() : wl::TWindow(nullptr, "main") {
    Attr.Style = wl::WS_OVERLAPPED | wl::WS_CAPTION | wl::WS_VISIBLE;
    Attr.W = 600;
    Attr.H = 400;
  }
  wl::LRESULT EvCommand(unsigned id, wl::THandle, unsigned) override {
    heard.push_back(id);
    return 0;
  }
  std::vector<unsigned> heard;
};

// A message that says when it is deleted.
class Message : public CApprEventDlg {
 public:
  Message(int32_t code, std::vector<const Message*>& deleted)
      : CApprEventDlg(nullptr, code, "Поезд у входного", kApproachNoticeDialog), deleted_(deleted) {}
  ~Message() override { deleted_.push_back(this); }

 private:
  std::vector<const Message*>& deleted_;
};

std::string Utf8(const std::string& cp) { return plat::ToUtf8(cp); }
std::string PackUtf8(uint32_t id) { return Utf8(ResourceText(id).narrow); }

class StationDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    saved_ = StationTable();
    StationTable().assign(3, StationRecord{});
    // Березино is operated here (post role 0x02, mode "РУ"); of the two
    // stations of the shared code only the second.
    Station(1, "Березино", kBerezino, 2, 2);
    Station(2, "Озёрная", kShared, 2, 1);
    Station(3, "Озёрная-2", kShared, 1, 3);
    SetExchangeMode(Exchange::Local);
    ClientTable::Instance().Clear();
    // The workstation's view of the model and the elements' questions, as
    // the start-up installs them.
    InstallNetModel();
    InstallElementEvents();
    ASSERT_TRUE(main_.Create());
    app_.SetMainWindow(&main_);
  }
  void TearDown() override {
    for (Message* m : open_)
      if (IsAlive(m) && m->IsWindow()) m->Destroy();
    Settle();
    app_.SetMainWindow(nullptr);
    StationTable() = saved_;
    ResetStationIdentityCaches();
    SetExchangeMode(Exchange::Field);
    ClientTable::Instance().Clear();
    SetNetModel(nullptr);
    SetElementEvents(nullptr);
  }
  static void Station(int number, const char* name, int32_t code, int32_t roles, int32_t mode) {
    StationRecord& s = StationTable()[static_cast<size_t>(number - 1)];
    std::snprintf(s.StationName, sizeof s.StationName, "%s", name);
    s.EsrCode = code;
    s.RoleFlags = roles;
    s.ControlMode = mode;
    s.Number = static_cast<uint8_t>(number);
    ResetStationIdentityCaches();
  }
  // Everything queued runs: posted commands and closes, the deletions.
  static void Settle() {
    for (int i = 0; i < 5; ++i) wl::testing::Pump();
  }
  Message& Open(int32_t code) {
    auto* m = new Message(code, deleted_);
    EXPECT_TRUE(m->Create());
    open_.push_back(m);
    Settle();
    return *m;
  }
  // By the pointer's value alone: a deleted message is not touched (its
  // window base is a virtual one, reached through the object).
  bool IsAlive(const Message* m) const {
    return std::find(deleted_.begin(), deleted_.end(), m) == deleted_.end();
  }

  wl::TApplication app_{"vel"};
  MainWindow main_;
  std::vector<const Message*> deleted_;
  std::vector<Message*> open_;

 private:
  std::vector<StationRecord> saved_;
};

TEST_F(StationDialogs, ACodeIsBoundToTheStationThisWorkstationOperates) {
  struct Case {
    int32_t code;
    int32_t number;
  } const cases[] = {
      {kBerezino, 1}, {kShared, 3}, {2, 2}, {3, 3}, {4, 0}, {0, 0}, {-5, 0}, {kNoStation, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PreferredStationNumber(c.code), c.number) << c.code;
  // Neither station of the shared code is operated here: the first.
  StationTable()[2].ControlMode = 1;
  EXPECT_EQ(PreferredStationNumber(kShared), 2);
}

TEST_F(StationDialogs, TheStationButtonBringsThePreferredStationUpAndClosesTheMessage) {
  Message& m = Open(kShared);
  EXPECT_EQ(m.StationNumber(), 3);
  EXPECT_EQ(Utf8(m.GetCaption()), PackUtf8(kTextStationEventCaption));
  EXPECT_EQ(wl::testing::TextOf(*wl::testing::FindControl(m, 102)), Utf8("Поезд у входного"));
  EXPECT_EQ(wl::testing::TextOf(*wl::testing::FindControl(m, 103)), PackUtf8(kTextShowStationButton));
  EXPECT_EQ(wl::testing::TextOf(*wl::testing::FindControl(m, 101)), "");
  ASSERT_TRUE(wl::testing::FindControl(m, 104));

  ASSERT_TRUE(wl::testing::Click(m, 103));
  Settle();
  EXPECT_EQ(main_.heard, (std::vector<unsigned>{kCmStationWindowFirst + 2}));
  EXPECT_FALSE(IsAlive(&m)) << "a closed message deletes itself";
  EXPECT_TRUE(HeirVelStation::Listed().empty());
}

TEST_F(StationDialogs, AMessageOfNoStationStaysOnItsStationButtonAndClosesOnItsCloseButton) {
  Message& m = Open(kNoStation);
  EXPECT_EQ(m.StationNumber(), 0);
  ASSERT_TRUE(wl::testing::Click(m, 103));
  Settle();
  EXPECT_TRUE(main_.heard.empty());
  ASSERT_TRUE(IsAlive(&m));
  EXPECT_TRUE(m.IsWindow());

  ASSERT_TRUE(wl::testing::Click(m, 104));
  Settle();
  EXPECT_TRUE(main_.heard.empty());
  EXPECT_FALSE(IsAlive(&m));
}

TEST_F(StationDialogs, AMessageClosesWhenItsStationIsNoLongerOperatedOrOnlyWatched) {
  Message& berezino = Open(kBerezino);
  Message& shared = Open(kShared);
  Message& unbound = Open(kNoStation);
  NotifyHeirStations(0);
  Settle();
  EXPECT_TRUE(deleted_.empty()) << "every station is still operated here";

  // Березино goes over to "СУ": its message closes, the others stay.
  StationTable()[0].ControlMode = 1;
  NotifyHeirStations(kBerezino);
  Settle();
  EXPECT_EQ(deleted_, (std::vector<const Message*>{&berezino}));

  // On a server of a networked game whose own rights name no station the
  // station is only watched, operated or not: that message closes too, the
  // unbound one never.
  SetExchangeMode(Exchange::Server);
  ASSERT_TRUE(HeirVelStation::HasControlRights(3));
  NotifyHeirStations(0);
  Settle();
  EXPECT_EQ(deleted_, (std::vector<const Message*>{&berezino, &shared}));
  ASSERT_TRUE(IsAlive(&unbound));
  EXPECT_TRUE(unbound.IsWindow());
}

TEST_F(StationDialogs, TheQuestionAnswersOkOrCancelAndClosingItIsCancel) {
  struct Case {
    const char* what;
    int32_t withCancel;
    std::function<void(wl::TWindow&)> act;
    int result;
  } const cases[] = {
      {"OK without Cancel", 0, [](wl::TWindow& w) { wl::testing::Click(w, wl::IDOK); }, wl::IDOK},
      {"closed without Cancel", 0, [](wl::TWindow& w) { w.SendMessage(wl::WM_CLOSE); }, wl::IDCANCEL},
      {"OK with Cancel", 1, [](wl::TWindow& w) { wl::testing::Click(w, wl::IDOK); }, wl::IDOK},
      {"Cancel", 1, [](wl::TWindow& w) { wl::testing::Click(w, wl::IDCANCEL); }, wl::IDCANCEL},
      {"closed with Cancel", 1, [](wl::TWindow& w) { w.SendMessage(wl::WM_CLOSE); }, wl::IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string caption, text;
    bool cancelShown = false;
    wl::testing::SetModalHook([&](wl::TWindow& w) {
      caption = w.GetCaption();
      text = wl::testing::TextOf(*wl::testing::FindControl(w, 101));
      cancelShown = wl::testing::FindControl(w, wl::IDCANCEL)->IsWindowVisible();
      EXPECT_TRUE(wl::testing::FindControl(w, wl::IDOK)->IsWindowVisible());
      c.act(w);
    });
    CConfirmDlg question(&main_, "Отменить маршрут?", "Маршрут", c.withCancel);
    EXPECT_EQ(question.Execute(), c.result);
    wl::testing::SetModalHook(nullptr);
    EXPECT_EQ(caption, "Маршрут");
    EXPECT_EQ(text, Utf8("Отменить маршрут?"));
    EXPECT_EQ(cancelShown, c.withCancel != 0);
  }
}

}  // namespace
