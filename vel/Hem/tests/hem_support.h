#pragma once
// A game of its own for each test of the train graph, with its error log
// and settings file in a private folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemWarnings.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

class HemGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorFolder(folder_.path().string());
    UseSettings("[настройка]\r\n");
    game_.Install();
  }
  // Writes and uses a main settings file (1251 bytes).
  void UseSettings(const std::string& bytes) {
    const std::string path = folder_.Write("ambrin.ini", bytes);
    ASSERT_TRUE(ProfileSetFile(path.c_str()));
  }
  std::string SeriousErr() const { return folder_.Read("serious.err"); }

  // A thread over `events` (fact events only) with the given number.
  static HemThread Thread(HemEvent* events, int32_t count, int32_t number = 0) {
    HemThread t;
    t.Init(count, 0, events);
    t.ident.numberTrain = number;
    return t;
  }
  static HemEvent Event(uint32_t cat, time_t moment, int32_t esr, int32_t park = 0) {
    HemEvent e;
    e.Cat = cat;
    e.Moment = moment;
    e.ESR = esr;
    e.Park = park;
    return e;
  }

  // A warning's record among the graph's warning records, in place of any
  // kept before.
  static void KeepWarningRecord(const HemWarningRecord& w) {
    THemGlobal::RestoredWarning stored;
    HemWriteWarningRecord(w, stored.bytes);
    HEM_global().restoredWarnings = {stored};
  }
  // The events of a warning's mark: its start at the warning's place (at
  // 500 m on a span), its end (no way offset), its information and, for a
  // possession window, the service's window.
  static std::vector<HemEvent> WarningMarkEvents(const HemWarningRecord& w) {
    HemEvent on = Event(ha_WARN_ON, w.start, w.firstPlace, w.secondPlace);
    on.Waynum = 500;
    HemEvent off = Event(ha_WARN_OFF, w.end, w.firstPlace, w.secondPlace);
    off.Waynum = 255;
    HemEvent info = Event(ha_WARN_INFO, int32_t(uint32_t(w.speedPassenger) << 16 | uint32_t(w.way)), 0);
    std::vector<HemEvent> events{on, off, info};
    if (w.IsPossessionWindow()) {
      HemEvent window = Event(ha_WIND_INFO, w.factualEnd, 0);
      window.Waynum = w.organisation;
      events.push_back(window);
    }
    return events;
  }

  testsupport::TempFolder folder_{"hem"};
  GameSlots game_;
};

// A game whose registry hives are files of the test's own folder.
class HemRegistryGameTest : public HemGameTest {
 protected:
  void SetUp() override {
    config_.Set((folder_.path() / "cfg").string());
    HemGameTest::SetUp();
  }
  testsupport::ScopedEnv config_{"VEL_CONFIG_DIR"};
};
