#pragma once
// The sample's siding "Лесопилка" at Березино read as the program reads it,
// with helpers that make units of the record store and run the game's
// periodic tasks second by second.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Se/ObjectTable.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/TQueueQuery.h"
#include "TrnFreight/CargoDescription.h"
#include "TrnYards/PnpRecords.h"
#include "TrnYards/SidingDescription.h"
#include "TrnYards/SidingOperators.h"
#include "TrnYards/SidingRegistry.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "sample_fixture.h"
#include "siding_message_log.h"
#include "wl/testing.h"
#include "wl/window.h"

class YardFixture : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
    GameClock::Instance().Set(36000, 0);
    SimSecond() = 36000;
    const CargoDescriptionReader catalogue("");
    const SidingDescriptionReader sidings(std::string(VEL_SAMPLE_DIR) + "/lesson/pnp_priv.qzm");
    ASSERT_TRUE(sidings.Messages().empty());
    yard = FindShipYardByName(key, true);
    ASSERT_NE(yard, nullptr);
    ASSERT_TRUE(yard->AllTracksBound());
  }
  void TearDown() override {
    // The completion messages that the test's cargo work opened go with it.
    for (wl::TWindow* w : wl::TopLevelWindows()) w->Destroy(wl::IDCANCEL);
    for (int i = 0; i < 3; ++i) wl::testing::Pump();
    SampleFixture::TearDown();
  }

  // A unit of that kind and number: its locomotives, then wagons of those
  // numbers (loaded or empty), in that order in its set.
  static int32_t Unit(int kind, int32_t number, int locomotives, const std::vector<int32_t>& wagons,
                      bool loaded = true) {
    recstore::PeRec pe{};
    pe.NOMER_PE = number;
    pe.TIP_PE = static_cast<char>(kind);
    pe.KODF_PE = 40;
    EXPECT_EQ(recstore::CreateRecord(pe), recstore::kOk);
    recstore::DbAddr unit = 0;
    recstore::GetCurrentRecord(&unit);
    for (int i = 0; i < locomotives; ++i) {
      recstore::LokRec lok{};
      lok.NOMER_LOK = 1000 + i;
      Connect(unit, recstore::LokRec::kType, &lok, sizeof lok);
    }
    int16_t position = 0;
    for (int32_t wagonNumber : wagons) {
      recstore::WagRec wagon{};
      wagon.NOMER_WAG = wagonNumber;
      wagon.NPP_WAG = ++position;
      wagon.NETTO_WAG = static_cast<char>(loaded ? 60 : 0);
      Connect(unit, recstore::WagRec::kType, &wagon, sizeof wagon);
    }
    return static_cast<int32_t>(unit);
  }
  static int32_t Connect(recstore::DbAddr unit, int type, const void* image, size_t size) {
    EXPECT_EQ(recstore::CreateRecord(type, image, size), recstore::kOk);
    recstore::DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    EXPECT_EQ(recstore::SetCurrentOwner(recstore::WL_SET, unit), recstore::kOk);
    recstore::LastMember(recstore::WL_SET);
    EXPECT_EQ(recstore::SetCurrentRecord(at), recstore::kOk);
    EXPECT_EQ(recstore::Connect(recstore::WL_SET), recstore::kOk);
    return static_cast<int32_t>(at);
  }
  // Wagons put straight onto a yard track (as a restored game finds them).
  std::vector<int32_t> Place(TPathYard& track, const std::vector<int32_t>& numbers, bool loaded = true) {
    std::vector<int32_t> placed;
    PnpUnit unit(track.record);
    for (int32_t number : numbers) {
      recstore::WagRec image{};
      image.NOMER_WAG = number;
      image.NETTO_WAG = static_cast<char>(loaded ? 60 : 0);
      image.WAY_DEST_WAG = static_cast<recstore::DbAddr>(track.record);
      EXPECT_EQ(recstore::CreateRecord(image), recstore::kOk);
      recstore::DbAddr at = 0;
      recstore::GetCurrentRecord(&at);
      PnpWagon wagon(static_cast<int32_t>(at));
      EXPECT_TRUE(unit.AddWagon(wagon));
      wagon.SetTarget(0);
      placed.push_back(wagon.address);
    }
    track.Reload();
    return placed;
  }
  // Runs the periodic tasks of the next `seconds` game seconds, one by one,
  // the model's second in step with the clock as the simulation keeps it.
  static void Run(int32_t seconds) {
    for (int32_t i = 0; i < seconds; ++i) {
      GameClock::Instance().Set(GameClock::Instance().Now() + 1, 0);
      SimSecond() = GameClock::Instance().Now();
      TQueueQuery::Instance().Renew();
    }
  }
  static std::vector<SentSidingMessage> SentSince(size_t before) {
    return {SentSidingMessages().begin() + static_cast<long>(before), SentSidingMessages().end()};
  }

  const std::string key = std::string("ПНП1") + static_cast<char>(1);
  TDescrShipYard* yard = nullptr;
};
