// The wagon check-up on the sample: its duration from the consist and the
// settings, the start and cancel through the model interface, its end
// with the report to the station, and the unit's place text.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include <cstring>
#include <string>
#include <vector>

#include "Net/ModelInterface.h"
#include "Se/StationIdentity.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "movement/CPe.h"
#include "movement/CheckUp.h"
#include "Net/MsgBlocks.h"
#include "movement/MessageBlocks.h"
#include "movement/MovementEvents.h"
#include "qzlib/Packed.h"
#include "unit_fixture.h"

namespace {

using recstore::DbAddr;

// Runs a check-up from settings text to final report. The tests fill in the inspection times,
// place a train on 3П and act on it by unit number through the rpc procedures. They then build a
// new CPe from its address for each look at the result, and compare it with the pending events in
// the shared movement queue.
class CheckUp : public SampleUnitsFixture {
 protected:
  void UseCheckUpSettings(const std::string& lines) {
    // The lines land in the section opened here, so each one passed in has to end with its own
    // \r\n.
    ASSERT_NO_FATAL_FAILURE(UseSettings(StoreSettings() + "[ТренажерНастройка]\r\n" + lines));
  }
  // A train of a locomotive and wagons numbered from `first` on 3П.
  DbAddr Train(int32_t number, int wagons, int32_t first) {
    std::vector<int32_t> numbers;
    for (int i = 0; i < wagons; ++i) numbers.push_back(first + i);
    // The numbers cover the wagons only: for ten wagons from 10000000 the string has eleven
    // members, while the list ends at 10000009.
    return UnitOfMembers(number, "L" + std::string(static_cast<size_t>(wagons), 'W'), A("3П"), {}, numbers);
  }
  // Gives the second of every pending finish event of the unit, so a check-up queued twice shows
  // up as two entries and an empty list means nothing is pending.
  static std::vector<int32_t> FinishEvents(DbAddr unit) {
    std::vector<int32_t> seconds;
    for (const MovementEvent& e : MovementEventQueue::Instance().Events())
      if (e.unit == static_cast<int32_t>(unit) && e.type == kFinishCheckUpEvent) seconds.push_back(e.second);
    return seconds;
  }
};

TEST_F(CheckUp, TheDurationCountsEachWagonWithItsInspectionTimes) {
  struct Case {
    const char* settings;
    int wagons;
    int32_t firstNumber;
    // Wagons times seconds per wagon; the locomotive adds nothing, so ten wagons at three minutes
    // give 1800.
    int32_t seconds;
  } cases[] = {
      // Eight-digit numbers take the longer of both times: 3 minutes.
      {"ВремяКОвагона=3\r\nВремяТОвагона=2\r\n", 10, 10000000, 10 * 180},
      // A control time above 10 minutes is 1 minute; the technical 2 wins.
      {"ВремяКОвагона=12\r\nВремяТОвагона=2\r\n", 10, 10000000, 10 * 120},
      // Shorter numbers need only the technical time.
      {"ВремяКОвагона=3\r\nВремяТОвагона=2\r\n", 4, 9999990, 4 * 120},
      // Missing, zero and text values are 1 minute.
      {"ВремяКОвагона=0\r\nВремяТОвагона=много\r\n", 3, 10000000, 3 * 60},
      {"", 2, 10000000, 2 * 60},
  };
  // Raised before use, so the five cases run on units 101 to 105 and no two trains share a number.
  int32_t number = 100;
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(UseCheckUpSettings(c.settings));
    const CPe unit(Train(++number, c.wagons, c.firstNumber));
    EXPECT_EQ(CheckUpDuration(unit), c.seconds) << c.settings << " " << c.wagons << " wagons";
  }
}

TEST_F(CheckUp, TogglingTwiceStartsAndCancelsTheCheckUp) {
  ASSERT_NO_FATAL_FAILURE(UseCheckUpSettings("ВремяКОвагона=3\r\nВремяТОвагона=2\r\n"));
  const DbAddr train = Train(2001, 10, 10000000);

  rpctoggleCheckUp(2001, "");
  CPe running(train);
  // The field holds the second at which the check-up ends, not its length: started at 1000, ten
  // wagons of 180 s end at 2800.
  EXPECT_EQ(qz::Value(running.TIME_CHECK_UP), 1000 + 1800);
  EXPECT_TRUE(IsCheckUpRunning(running));
  EXPECT_EQ(FinishEvents(train), (std::vector<int32_t>{2800}));

  rpctoggleCheckUp(2001, "");
  CPe cancelled(train);
  EXPECT_EQ(qz::Value(cancelled.TIME_CHECK_UP), 0);
  EXPECT_EQ(qz::Value(cancelled.TIME_PREV_CHECK_UP), 0);
  EXPECT_FALSE(IsCheckUpRunning(cancelled));
  // Cancelling has to take the event out of the queue as well as zero the times, or it would still
  // come due at 2800.
  EXPECT_TRUE(FinishEvents(train).empty());

  // The cancel procedure alone cancels a running one and starts none.
  rpctoggleCheckUp(2001, "");
  rpccancelCheckUp(2001, "");
  EXPECT_FALSE(IsCheckUpRunning(CPe(train)));
  rpccancelCheckUp(2001, "");
  EXPECT_FALSE(IsCheckUpRunning(CPe(train)));
  EXPECT_TRUE(FinishEvents(train).empty());
  // An unknown unit changes nothing.
  rpctoggleCheckUp(4242, "");
  // Looks at the whole queue, since 4242 has no address to filter by; this works because the
  // cancels above left it empty.
  EXPECT_TRUE(MovementEventQueue::Instance().Events().empty());
}

TEST_F(CheckUp, TheEndRecordsThePlaceAndReportsToTheStation) {
  ASSERT_NO_FATAL_FAILURE(UseCheckUpSettings("ВремяКОвагона=1\r\nВремяТОвагона=1\r\n"));
  const DbAddr train = Train(2001, 2, 10000000);
  rpctoggleCheckUp(2001, "");
  // Cleared after the start, so the single message counted below can only come from the end of the
  // check-up.
  SentSituationMessages().clear();

  // Two wagons of 60 s each, started at 1000, are due at exactly this second.
  SimSecond() = 1120;
  ProcessDueMovementEvents();
  const CPe done(train);
  EXPECT_FALSE(IsCheckUpRunning(done));
  EXPECT_EQ(qz::Value(done.ESR1_CHECK_UP), StationCodeByIndex(1));
  EXPECT_EQ(qz::Value(done.ESR2_CHECK_UP), 0);
  EXPECT_TRUE(FinishEvents(train).empty());

  ASSERT_EQ(SentSituationMessages().size(), 1u);
  const SentSituation& sent = SentSituationMessages()[0];
  EXPECT_EQ(sent.kind, 20);
  EXPECT_EQ(sent.stations, (std::vector<int32_t>{StationCodeByIndex(1)}));
  const std::unique_ptr<CBaseMsgBlock> report = MsgBlockFromSized(sent.block);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->kind, 2);
  EXPECT_EQ(static_cast<const CPeMsgBlock&>(*report).value, 2001);
  EXPECT_EQ(report->text, "3П") << "the object's name without its station";
  // The caption only has to contain the station's short name; its other wording is left open.
  EXPECT_NE(report->caption.find(StationShortRecord(1)), std::string::npos) << report->caption;
}

TEST_F(CheckUp, ThePlaceTextFitsTheCallersBuffer) {
  Train(2001, 1, 1);
  struct Case {
    int32_t number;
    int32_t size;
    std::string text;
  } cases[] = {
      {2001, 512, StationShortRecord(1)},
      {2001, 1, ""},
      {2001, 4, std::string(StationShortRecord(1)).substr(0, 3)},
      {4242, 16, ""},
  };
  for (const Case& c : cases) {
    // One character more than the size told to the call, all filled with x: for size 4, index 4 is
    // the guard that must survive.
    std::vector<char> buffer(static_cast<size_t>(c.size) + 1, 'x');
    // A copy, because the call takes the size by pointer and the case is const.
    int32_t size = c.size;
    rpcgetPePlaceText(c.number, &size, buffer.data());
    // Reading stops at the first zero, so the call must write a terminator even for the unknown
    // unit; size 4 leaves room for three characters and size 1 for none.
    EXPECT_EQ(std::string(buffer.data()), c.text) << c.number << "/" << c.size;
    EXPECT_EQ(buffer[static_cast<size_t>(c.size)], 'x') << "nothing beyond the buffer";
  }
}

}  // namespace
