// The train location list on the sample: which paths of the executed graph
// it takes, and each line's place, leaving time and padding.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemRecords.h"
#include "Se/StationIdentity.h"
#include "movement/LocationList.h"
#include "unit_fixture.h"

namespace {

using recstore::DbAddr;

// The numbers sit on and beside the edges where the selections change their answer. Selections -1
// and -2 overlap at 1000, 6000 and 7000, while 999 and 6500 belong to -2 alone; -3 takes what
// either of them takes, and so leaves out 0. A selection of zero or more matches just the equal
// number.
TEST(LocationList, SelectionsTakeTheirTrainNumbers) {
  const std::vector<int32_t> numbers = {0, 999, 1000, 1001, 2500, 6000, 6500, 7000, 7001};
  struct Case {
    int32_t selection;
    std::vector<int32_t> taken;
  } cases[] = {
      {1000, {1000}},
      {-2, {999, 1000, 6000, 6500, 7000}},
      {-1, {1000, 1001, 2500, 6000, 7000, 7001}},
      {-3, {999, 1000, 1001, 2500, 6000, 6500, 7000, 7001}},
      {0, {0}},
      {-4, {}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> taken;
    for (const int32_t n : numbers)
      if (TrainNumberSelected(c.selection, n)) taken.push_back(n);
    EXPECT_EQ(taken, c.taken) << c.selection;
  }
  // Four set bits give five letters, so the letters don't map one to one onto bits.
  EXPECT_EQ(TrainMarksText(15), "НВМТД");
  EXPECT_EQ(TrainMarksText(0), "");
}

class LocationListOfPaths : public SampleUnitsFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SampleUnitsFixture::SetUp());
    // The path list is global and outlives a test, so a leftover path would add its own line to
    // the expected text.
    HEM_global().vReal.Clear(true);
  }
  void TearDown() override {
    // Paths hold the addresses of units, so they go before the base fixture takes down its state.
    HEM_global().vReal.Clear(true);
    SampleUnitsFixture::TearDown();
  }
  // A fixed day, not the current one, keeps the moments repeatable. The fields are local time, and
  // tm_isdst = -1 leaves it to mktime to settle daylight saving.
  static time_t Today(int hour, int minute) {
    std::tm local{};
    local.tm_year = 126;
    local.tm_mon = 11;
    local.tm_mday = 27;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    return std::mktime(&local);
  }
  // A path of the train with its unit and events (kind, moment).
  static uint16_t Path(int32_t number, int32_t unit, const char* index, std::vector<std::pair<uint32_t, time_t>> events,
                       uint8_t marks = 0) {
    std::vector<HemEvent> list;
    for (const auto& [kind, moment] : events) {
      HemEvent e;
      e.Cat = kind;
      e.Moment = moment;
      list.push_back(e);
    }
    HemThread t;
    t.Init(static_cast<int32_t>(list.size()), 0, list.data());
    t.PeDBA = unit;
    t.ident.numberTrain = number;
    t.ident.QZD = marks;
    std::snprintf(t.ident.index, sizeof t.ident.index, "%s", index);
    const int32_t at = HEM_global().vReal.Append(t);
    EXPECT_GE(at, 0);
    // The id is read from the stored path, because `t` is only the local source of the append.
    return HEM_global().vReal.At(at)->ThId;
  }
  static std::string Line(const std::string& text, uint16_t id) {
    std::string line = text;
    // The width counts bytes, and a text of 80 or more is kept whole, with the id straight after
    // it.
    if (line.size() < 80) line.append(80 - line.size(), ' ');
    return line + "#" + std::to_string(id) + "\n";
  }
};

TEST_F(LocationListOfPaths, EachLineTellsWhereTheUnitIsOrWhenItLeft) {
  const time_t morning = Today(9, 0);
  const DbAddr onTrack = UnitOfMembers(2001, "LW", A("3П"));
  const DbAddr hidden = UnitOfMembers(2002, "L", 0);
  // The blank in the index "12 34" is printed as a hyphen, giving <12-34>.
  const uint16_t a = Path(2001, static_cast<int32_t>(onTrack), "12 34", {{ha_MOVE, morning}});
  // Section 0 puts the unit in the hidden zone; marks 0x09 set bits 0 and 3, printed as НВМ.
  const uint16_t b = Path(2002, static_cast<int32_t>(hidden), "", {{ha_MOVE, morning}}, 0x09);
  // The ha_FORGET moment, 14:05, is the leaving time even though a move at 15:00 follows it.
  const uint16_t c = Path(2003, 0, "x", {{ha_MOVE, morning}, {ha_FORGET, Today(14, 5)}, {ha_MOVE, Today(15, 0)}});
  // The last event has no moment, so the time comes from the one before it, 16:30.
  const uint16_t d = Path(2004, 0, "y", {{ha_MOVE, morning}, {ha_MOVE, Today(16, 30)}, {ha_MOVE, 0}});
  Path(6500, 0, "z", {{ha_MOVE, morning}});  // not taken by -1
  Path(2005, 0x10000000, "w", {{ha_MOVE, morning}});  // no unit's address
  Path(2006, 0, "v", {});  // no events

  const std::string expected = Line("2001 <12-34> находится на станции " + std::string(StationShortRecord(1)), a) +
                               Line("2002 НВМ <> находится в скрытой зоне отслеживания", b) +
                               Line("2003 <x> вышел из зоны отслеживания в 14:05", c) +
                               Line("2004 <y> вышел из зоны отслеживания в 16:30", d) + "\n\r";
  // Zero for both ends of the period sets no limit.
  EXPECT_EQ(PeLocationText(-1, 0, 0), expected);
  EXPECT_EQ(PeLocationText(2003, 0, 0), Line("2003 <x> вышел из зоны отслеживания в 14:05", c) + "\n\r");
  // The period asks for the first event's moment.
  EXPECT_EQ(PeLocationText(-1, morning + 1, 0), "\n\r");
  EXPECT_EQ(PeLocationText(-1, 0, morning - 1), "\n\r");
  EXPECT_EQ(PeLocationText(0, 0, 0), "\n\r") << "no path without a number";
}

}  // namespace
