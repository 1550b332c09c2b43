#pragma once
// A small district for the forecast's tests: four stations on one line,
// 4 km apart, with running times between each neighbouring pair (a freight
// train runs 300 s, a passenger train 180 s, each 60 s to start and to
// stop), the graph's station rows, the route search over the line and a
// game of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemReport.h"
#include "Hem/HemRunTimes.h"
#include "Hem/VectThread.h"
#include "Prd/Forecast.h"
#include "Prd/ForecastServices.h"
#include "qzlib/GameClock.h"
#include "wl/lang.h"
#include "Se/StationNames.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

namespace forecast_test {

constexpr int32_t kS1 = 10010, kS2 = 10020, kS3 = 10030, kS4 = 10040;
constexpr int32_t kT0 = 1725264000;  // 02.09.2024 08:00:00

inline std::vector<int32_t> LineRoute(int32_t from, int32_t to) {
  static const std::vector<int32_t> line{kS1, kS2, kS3, kS4};
  auto a = std::find(line.begin(), line.end(), from);
  auto b = std::find(line.begin(), line.end(), to);
  if (a == line.end() || b == line.end() || a == b) return {};
  std::vector<int32_t> r;
  if (a < b)
    r.assign(a, b + 1);
  else
    for (auto it = a;; --it) {
      r.push_back(*it);
      if (it == b) break;
    }
  return r;
}

inline HemEvent Ev(uint32_t cat, int64_t moment, int32_t esr, int32_t park = 0, int32_t way = 0) {
  HemEvent e;
  e.Cat = cat;
  e.Moment = moment;
  e.ESR = esr;
  e.Park = park;
  e.Waynum = way;
  return e;
}

class ForecastDistrict : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    SetErrorFolder(folder_.path().string());
    UseSettings("");
    // The game's clock before the graph: the graph's vector changes ask for
    // it under the vector lock.
    GameClock::Instance();
    THemGlobal& g = HEM_global();
    for (int32_t s : {kS1, kS2, kS3, kS4}) {
      HemStationRow row;
      row.FirstESR = s;
      g.stationRows.push_back(row);
    }
    const int32_t stations[] = {kS1, kS2, kS3, kS4};
    for (int k = 0; k + 1 < 4; ++k) g.runTimes.push_back(Pair(stations[k], stations[k + 1]));
    ForecastStationListReset(g);
    saved_ = HemServices();
    HemIntakeServices s = saved_;
    s.stationRoute = LineRoute;
    SetHemIntakeServices(s);
  }
  void TearDown() override { SetHemIntakeServices(saved_); }

  // Settings with the stations' axis (4 km apart) and `more` after it.
  void UseSettings(const std::string& more) {
    const std::string text = "[подход]\r\nось_10010=100\r\nось_10020=104\r\nось_10030=108\r\nось_10040=112\r\n" + more;
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", text).c_str()));
  }

  static PvhPairRecord Pair(int32_t a, int32_t b) {
    PvhPairRecord r;
    r.a = a;
    r.b = b;
    for (int dir = 0; dir < 2; ++dir) {
      const int32_t freight[4] = {60, 300, 0, 60};
      const int32_t passenger[4] = {60, 180, 0, 60};
      std::copy(freight, freight + 4, r.blocks[PvhPairRecord::kFreightAB + dir]);
      std::copy(passenger, passenger + 4, r.blocks[PvhPairRecord::kPassengerAB + dir]);
    }
    return r;
  }

  // A thread of unit `unit` with train `number` over `events` (fact) in
  // `v`; answers its index.
  static int32_t AddThread(Vect_thread& v, int32_t number, std::vector<HemEvent> events, int32_t unit = 77,
                           int32_t predicted = 0) {
    HemThread t;
    t.PeDBA = unit;
    t.ident.numberTrain = number;
    const int32_t i = v.AddRaw(t, false);
    EXPECT_GE(i, 0);
    EXPECT_TRUE(v.LoadEvents(i, std::span<const HemEvent>(events),
                             static_cast<int32_t>(events.size()) - predicted));
    v.EnsureEventReserve(i, 4);
    return i;
  }

  std::string SeriousErr() const { return folder_.Read("serious.err"); }

  testsupport::TempFolder folder_{"forecast"};
  GameSlots game_;
  HemIntakeServices saved_;
};

// The district with its stations named in the Russian pack (Альфа, Бета,
// Гамма, Дельта), for the lists that show names; the names list of the
// process is put back after.
class ForecastNamedDistrict : public ForecastDistrict {
 protected:
  void SetUp() override {
    ForecastDistrict::SetUp();
    LoadLanguage(25);
    savedNames_ = StationNamesList::Instance().Entries();
    const std::pair<int32_t, const char16_t*> names[] = {
        {kS1, u"Альфа"}, {kS2, u"Бета"}, {kS3, u"Гамма"}, {kS4, u"Дельта"}};
    for (const auto& [code, name] : names) {
      StationNamesEntry e;
      e.Code = code;
      e.AddName(name, kLanguageRussian);
      StationNamesList::Instance().Merge(e);
    }
  }
  void TearDown() override {
    StationNamesList::Instance().Clear();
    for (const StationNamesEntry& e : savedNames_) StationNamesList::Instance().Merge(e);
    ForecastDistrict::TearDown();
  }

 private:
  std::vector<StationNamesEntry> savedNames_;
};

}  // namespace forecast_test
