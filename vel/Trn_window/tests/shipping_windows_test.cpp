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
#include "Trn_window/ShippingQueries.h"
#include "Trn_window/ShippingYards.h"
#include "TrnFreight/CargoDescription.h"
#include "TrnYards/SidingRegistry.h"
#include "platform/codepage.h"
#include "qzlib/Exchange.h"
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

}  // namespace
