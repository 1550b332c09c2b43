// Whether a siding is free for this workstation: an open task window of
// another participant keeps it, this workstation's own does not, and a game
// without participants has no other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Net/ModelInterface.h"
#include "Net/PeerExchange.h"
#include "Se/StationIdentity.h"
#include "Trn_window/ShippingJournal.h"
#include "Trn_window/ShippingQueries.h"
#include "Trn_window/ShippingYards.h"
#include "TrnFreight/CargoDescription.h"
#include "TrnYards/SidingRegistry.h"
#include "platform/codepage.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/TQueueQuery.h"
#include "wl/listview.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

ClientTable::Record Participant(const std::string& name) {
  ClientTable::Record r{};
  std::memcpy(r.data(), name.data(), std::min(name.size(), ClientTable::kAddressAt - 1));
  return r;
}

class ShippingWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    SetExchangeMode(Exchange::Local);
    ClientTable::Instance().Clear();
    const CargoDescriptionReader catalogue("");
    ASSERT_FALSE(catalogue.Error().has_value());
    TDescrShipYard yard("Лесопилка");
    yard.sidingKey = key;
    // As binding the tracks does where a record store is open.
    for (auto& [number, front] : yard.fronts) front.sidingKey = key;
    StationSidings station;
    station.stationCode = 12340;
    station.sidings.emplace(yard.name, yard);
    ASSERT_TRUE(RegisterStationSidings(station));
  }
  void TearDown() override {
    SetExchangeMode(Exchange::Field);
    ClientTable::Instance().Clear();
  }
  const std::string key = std::string("ПНП1") + static_cast<char>(1);
};

TEST_F(ShippingWindows, AnotherParticipantsTaskWindowKeepsTheSiding) {
  EXPECT_TRUE(IsSidingFreeForWorkstation(key, 1)) << "nobody works it";
  ASSERT_EQ(model::rpcshipCreate("Петров", key.c_str(), 1), 1);
  EXPECT_TRUE(IsSidingFreeForWorkstation(key, 1)) << "a game without participants";
  ClientTable::Instance().Add(Participant("Иванов"));
  EXPECT_FALSE(IsSidingFreeForWorkstation(key, 1));
  EXPECT_TRUE(IsSidingFreeForWorkstation(key, 0)) << "another kind of window";
  ClientTable::Instance().Clear();
  ClientTable::Instance().Add(Participant("Петров"));
  EXPECT_TRUE(IsSidingFreeForWorkstation(key, 1)) << "its own window";
  ASSERT_EQ(model::rpcshipDestroy("Петров", key.c_str(), 1), 1);
  ClientTable::Instance().Clear();
  ClientTable::Instance().Add(Participant("Иванов"));
  EXPECT_TRUE(IsSidingFreeForWorkstation(key, 1));
}

// The notice that the work is done: the siding's question in its box,
// the main frame disabled while any such box is open, and a notice that
// names no yard of the registry opens nothing.
TEST_F(ShippingWindows, TheWorkDoneQuestionHoldsTheMainFrameWhileItIsOpen) {
  LoadLanguage(25);
  wl::TApplication app("vel");
  wl::TWindow frame(nullptr, "main");
  ASSERT_TRUE(frame.Create());
  app.SetMainWindow(&frame);
  TDescrShipYard* yard = FindShipYardByName(key, true);
  ASSERT_NE(yard, nullptr);
  EXPECT_EQ(RegisteredYard(reinterpret_cast<wl::LPARAM>(yard)), yard);
  TDescrShipYard stranger("Чужой");
  EXPECT_EQ(RegisteredYard(reinterpret_cast<wl::LPARAM>(&stranger)), nullptr);
  EXPECT_EQ(RegisteredYard(0), nullptr);

  TShippingQuery* first = OpenShippingOut(yard);
  ASSERT_NE(first, nullptr);
  TShippingQuery* second = OpenShippingOut(yard);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(frame.IsWindowEnabled());
  EXPECT_EQ(MainFrameDisabled::Holders(), 2);
  EXPECT_EQ(first->GetCaption(), "ПНП Лесопилка  ст." + StationDisplayName(12340));
  wl::TWindow* field = wl::testing::FindControl(*first, TShippingQuery::kAnswerField);
  ASSERT_NE(field, nullptr);
  // The field holds its lines with a plain line break.
  EXPECT_EQ(plat::FromUtf8(wl::testing::TextOf(*field)),
            "Маневровая работа на ПНП закончена .\n Разрешаете выезд на станцию?");

  // No, then Yes (the model has no yard locomotive to let out): both close.
  wl::testing::Click(*first, wl::IDCANCEL);
  for (int i = 0; i < 5; ++i) wl::testing::Pump();
  EXPECT_FALSE(frame.IsWindowEnabled()) << "one box is still open";
  wl::testing::Click(*second, wl::IDOK);
  for (int i = 0; i < 5; ++i) wl::testing::Pump();
  EXPECT_EQ(MainFrameDisabled::Holders(), 0);
  EXPECT_TRUE(frame.IsWindowEnabled());
  EXPECT_TRUE(TUserBox::OpenBoxes().empty());
  app.SetMainWindow(nullptr);
}

// The siding journal: opened once per siding, its entries numbered in
// order with their game time, the statistics below, and a change of the
// journal appends only what is new.
TEST_F(ShippingWindows, TheJournalAppendsOnlyTheNewEntries) {
  LoadLanguage(25);
  wl::TApplication app("vel");
  wl::TWindow frame(nullptr, "main");
  ASSERT_TRUE(frame.Create());
  app.SetMainWindow(&frame);
  TDescrShipYard* yard = FindShipYardByName(key, true);
  ASSERT_NE(yard, nullptr);
  GameClock::Instance().Set(50700, 0);  // 14:05 of the game's calendar
  yard->AddEntry("Заезд", "3/0 кр, всего 3/0", 1);
  yard->AddEntry("Начало маневровой работы", "", 3);
  yard->AddEntry("Конец маневровой работы", "3/0 кр, всего 3/0", 4);

  OpenShippingWindow(key, 2, 0);
  auto* journal = dynamic_cast<WndPNPmagazin*>(FindShippingWindow(key, 2));
  ASSERT_NE(journal, nullptr);
  OpenShippingWindow(key, 2, 0);
  EXPECT_EQ(FindShippingWindow(key, 2), journal) << "one journal per siding";
  EXPECT_EQ(journal->GetCaption(), "Журнал сообщений ПНП Лесопилка  ст." + StationDisplayName(12340));
  wl::TListViewSpec& list = journal->List();
  const auto cell = [&](int item, int column) { return plat::FromUtf8(list.GetItemText(list.FirstRow(item), column)); };
  ASSERT_EQ(list.ItemCount(), 3);
  EXPECT_EQ(cell(0, 0), "1");
  EXPECT_EQ(cell(2, 0), "3");
  EXPECT_EQ(cell(1, 1), "14:05");
  EXPECT_EQ(cell(1, 2), "Начало маневровой работы");
  EXPECT_EQ(cell(2, 3), "3/0 кр, всего 3/0");
  wl::TWindow* statistics = wl::testing::FindControl(*journal, WndPNPmagazin::kStatistics);
  ASSERT_NE(statistics, nullptr);
  EXPECT_NE(plat::FromUtf8(wl::testing::TextOf(*statistics)).find("Вагонов: погружено 0"), std::string::npos);

  yard->AddEntry("Отмена маневровой работы", "", 4);
  ASSERT_TRUE(SendSidingMessage(yard, 7, -1));
  ASSERT_EQ(list.ItemCount(), 4) << "appended, not filled anew";
  EXPECT_EQ(cell(3, 0), "4");
  EXPECT_EQ(journal->NextEntry(), 4);
  ASSERT_TRUE(SendSidingMessage(yard, 6, 0));
  EXPECT_EQ(list.ItemCount(), 4) << "another kind leaves the journal";

  wl::testing::Click(*journal, WndPNPmagazin::kClose);
  for (int i = 0; i < 5; ++i) wl::testing::Pump();
  EXPECT_EQ(FindShippingWindow(key, 2), nullptr);
  app.SetMainWindow(nullptr);
}

// The end of a front's cargo operations opens its message while the yard's
// completion notice is on; closing it journals the notice a second later.
TEST_F(ShippingWindows, AFrontsMessageIsJournalledASecondAfterItsClosing) {
  LoadLanguage(25);
  wl::TApplication app("vel");
  wl::TWindow frame(nullptr, "main");
  ASSERT_TRUE(frame.Create());
  app.SetMainWindow(&frame);
  InstallSidingMessageWindows();
  TDescrShipYard* yard = FindShipYardByName(key, true);
  ASSERT_NE(yard, nullptr);
  GameClock::Instance().Set(50700, 0);
  SimSecond() = 50700;  // the queue's second in a simulating game

  ASSERT_EQ(model::rpcshipSetState(key.c_str(), 0), 0);
  ASSERT_TRUE(SendSidingMessage(yard, 1, 2));
  EXPECT_TRUE(WndPNPmessage::Open().empty()) << "the completion notice is off";
  ASSERT_EQ(model::rpcshipSetState(key.c_str(), 1), 1);
  ASSERT_TRUE(SendSidingMessage(yard, 1, 2));
  ASSERT_EQ(WndPNPmessage::Open().size(), 1u);
  WndPNPmessage& message = *WndPNPmessage::Open().front();
  EXPECT_EQ(message.Front(), 2);
  wl::TWindow* text = wl::testing::FindControl(message, WndPNPmessage::kText);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(plat::FromUtf8(wl::testing::TextOf(*text)),
            "Завершены грузовые операции \n на ПНП \"Лесопилка\" на фронте \"" + yard->FindFront(2)->Title() + "\"");

  const size_t entries = yard->entries.size();
  wl::testing::Click(message, wl::IDCANCEL);
  for (int i = 0; i < 5; ++i) wl::testing::Pump();
  EXPECT_TRUE(WndPNPmessage::Open().empty());
  EXPECT_EQ(yard->entries.size(), entries) << "not yet";
  GameClock::Instance().Set(50701, 0);
  SimSecond() = 50701;
  TQueueQuery::Instance().Renew();
  ASSERT_EQ(yard->entries.size(), entries + 1);
  EXPECT_EQ(yard->entries.back().kind, 9);
  app.SetMainWindow(nullptr);
}

}  // namespace

// The siding menu's notice of forthcoming shunting work: Yes closes the
// box before the model is asked, the model journals the notice a second
// later; No asks nothing.
TEST_F(ShippingWindows, TheNoticeQuestionClosesAndJournalsTheNoticeASecondLater) {
  LoadLanguage(25);
  wl::TApplication app("vel");
  wl::TWindow frame(nullptr, "main");
  ASSERT_TRUE(frame.Create());
  app.SetMainWindow(&frame);
  TDescrShipYard* yard = FindShipYardByName(key, true);
  ASSERT_NE(yard, nullptr);
  EXPECT_EQ(OpenShippingNotice(nullptr), nullptr);
  GameClock::Instance().Set(50700, 0);
  SimSecond() = 50700;
  const std::string notice = "Уведомление о предстоящей маневровой работе.";
  struct Case {
    int button;
    bool journalled;
  } const cases[] = {{wl::IDCANCEL, false}, {wl::IDOK, true}};
  for (const Case& c : cases) {
    TShippingQuery* box = OpenShippingNotice(yard);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(frame.IsWindowEnabled());
    EXPECT_EQ(box->GetCaption(), "ПНП Лесопилка  ст." + StationDisplayName(12340));
    wl::TWindow* field = wl::testing::FindControl(*box, TShippingQuery::kAnswerField);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(plat::FromUtf8(wl::testing::TextOf(*field)),
              "Уведомить ПНП о предстоящей маневровой работе на их территории?");
    const size_t entries = yard->entries.size();
    wl::testing::Click(*box, c.button);
    for (int i = 0; i < 5; ++i) wl::testing::Pump();
    EXPECT_TRUE(TUserBox::OpenBoxes().empty()) << c.button;
    EXPECT_TRUE(frame.IsWindowEnabled()) << c.button;
    EXPECT_EQ(yard->entries.size(), entries) << "not before the next second";
    GameClock::Instance().Set(SimSecond() + 1, 0);
    SimSecond() = SimSecond() + 1;
    TQueueQuery::Instance().Renew();
    ASSERT_EQ(yard->entries.size(), entries + (c.journalled ? 1 : 0)) << c.button;
    if (c.journalled) EXPECT_EQ(yard->entries.back().text, notice);
  }
  app.SetMainWindow(nullptr);
}
