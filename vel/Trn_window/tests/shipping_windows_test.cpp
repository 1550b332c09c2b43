// Whether a siding is free for this workstation: an open task window of
// another participant keeps it, this workstation's own does not, and a game
// without participants has no other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Net/ModelInterface.h"
#include "Net/PeerExchange.h"
#include "Trn_window/ShippingYards.h"
#include "TrnFreight/CargoDescription.h"
#include "TrnYards/SidingRegistry.h"
#include "qzlib/Exchange.h"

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

}  // namespace
