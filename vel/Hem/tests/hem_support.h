#pragma once
// A game of its own for each test of the train graph, with its error log
// and settings file in a private folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "Hem/HemGlobal.h"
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

  testsupport::TempFolder folder_{"hem"};
  GameSlots game_;
};

// A game whose registry hives are files of the test's own folder.
class HemRegistryGameTest : public HemGameTest {
 protected:
  void SetUp() override {
    if (const char* was = std::getenv("VEL_CONFIG_DIR")) configWas_ = was;
    ::setenv("VEL_CONFIG_DIR", (folder_.path() / "cfg").c_str(), 1);
    HemGameTest::SetUp();
  }
  void TearDown() override {
    if (configWas_)
      ::setenv("VEL_CONFIG_DIR", configWas_->c_str(), 1);
    else
      ::unsetenv("VEL_CONFIG_DIR");
  }
  std::optional<std::string> configWas_;
};
