// The texts of warnings and windows.
#include <gtest/gtest.h>

#include "Dspr/WarningTexts.h"
#include "qzlib/GameSlots.h"
#include "wl/lang.h"

namespace {

class WarningText : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    game_.Install();
  }
  static WarningRecord Window(int32_t way, int32_t flags) {
    WarningRecord r = FreshWarningRecord();
    r.Type = 1;
    r.EsrOne = 12340;
    r.EsrTwo = 12350;
    r.Way = way;
    r.Flags = flags;
    r.TimeStart = 1000;
    r.TimeEnd = 2000;
    return r;
  }
  GameSlots game_;
};

TEST_F(WarningText, KilometreAndPicketOfAPosition) {
  const struct {
    int32_t metres;
    const char* text;
  } cases[] = {
      {12345, "12км 3пк"}, {300, "0км 3пк"}, {100000, "100км 0пк"}, {1000, "1км 0пк"}, {99, "0.0"}, {0, "0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(KilometreText(c.metres), c.text) << c.metres;
  EXPECT_EQ(MetresAsKm(12345), " 12.3");
  EXPECT_EQ(MetresAsKm(100000), "100.0");
}

TEST_F(WarningText, TheAutomaticBlockOfTheOtherMainWay) {
  const struct {
    int32_t way, flags;
    const char* text;
    int32_t noRegular, noIrregular;
  } cases[] = {
      {1, 0x20, "АБ по 2 гл. пути работает в правил. направл.", 0, 2},
      {2, 0x40, "АБ по 1 гл. пути работает в НЕПРАВИЛ. направл.", 1, 0},
      {1, 0x60, "АБ по 2 гл. пути работает в обоих направлениях", 0, 0},
      {2, 0x100, "АБ по 1 гл. пути НЕ РАБОТАЕТ в обоих направлениях", 1, 1},
      {3, 0x20, "", 0, 0},  // no second main way to speak of
      {0, 0x20, "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.way << "/" << c.flags);
    const WarningRecord r = Window(c.way, c.flags);
    std::string text = "x";
    WarningAutoBlockText(r, text);
    EXPECT_EQ(text, std::string("x") + c.text);
    EXPECT_EQ(WindowOtherTrackNoRegular(r), c.noRegular);
    EXPECT_EQ(WindowOtherTrackNoIrregular(r), c.noIrregular);
  }
  // A speed warning is no window: nothing.
  WarningRecord limit = Window(1, 0);
  limit.Vpas = 40;
  std::string text;
  WarningAutoBlockText(limit, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(WindowOtherTrackNoRegular(limit), 0);
}

}  // namespace
