// The thread debug information's and the thread history's texts.
#include <cstring>
#include <string>
#include <vector>

#include "Hem/HemReport.h"
#include "Hem/HemRunTimes.h"
#include "Hem/HemThreadDebug.h"
#include "hem_support.h"

namespace {

constexpr time_t kDay = 20 * 86400;  // midnight of a game day
constexpr int32_t kA = 12340, kB = 12350, kC = 12360;

// The line of `dump` that starts with `name`, without its CR LF.
std::string Line(const std::string& dump, const std::string& name) {
  // The search includes the line break, so a name inside another line is not taken. The first line
  // has no break before it and needs the comparison below.
  const size_t at = dump.find("\r\n" + name);
  const size_t begin = dump.compare(0, name.size(), name) == 0 ? 0 : at == std::string::npos ? at : at + 2;
  if (begin == std::string::npos) return "<no line " + name + ">";
  // When no CR LF follows, the length runs past the end and substr gives the rest of the text.
  return dump.substr(begin, dump.find("\r\n", begin) - begin);
}

TEST(ThreadDebugDump, GivesEveryFieldInItsOrderWithFlagNamesAndClockTimes) {
  HemEvent events[2];
  HemThread t;
  // One fact and one predicted event, which the dump must show as its fact and predict counts.
  t.Init(1, 1, events);
  // A negative unit shows as its 32-bit pattern: -5 is 0xFFFFFFFB.
  t.PeDBA = -5;
  t.ThId = 40000;
  t.flags_data = 0x5;
  // 3725 seconds are 1 hour, 2 minutes and 5 seconds.
  t.sum_T_move = 3725;
  t.sum_T_stop = 90061;  // a day, an hour, a minute and a second: the hours wrap
  t.sum_L = 17;
  t.ComingLate = -3;
  // kDay is 20 days after 1 January 1970, hence the date 21.01.1970 in the text.
  t.LastChange = kDay + 9 * 3600 + 5 * 60 + 7;
  t.uCategory = 0xAB;
  t.idBinded = 65535;
  t.first_idx = 12;
  t.reserv = 4;
  t.Image = &t;  // an address of the process never reaches the text
  const std::string dump = t.DebugDump();
  EXPECT_EQ(Line(dump, "PeDBA"), "PeDBA = 0xFFFFFFFB");
  EXPECT_EQ(Line(dump, "ThId"), "ThId = 40000");
  EXPECT_EQ(Line(dump, "flags_data"), "flags_data = (0x5) TF_FREEZED TF_WARNED ");
  EXPECT_EQ(Line(dump, "sum_T_move"), "sum_T_move = 3725(01:02:05)");
  EXPECT_EQ(Line(dump, "sum_T_stop"), "sum_T_stop = 90061(01:01:01)");
  EXPECT_LT(dump.find("sum_T_move"), dump.find("sum_T_stop"));
  EXPECT_EQ(Line(dump, "LastChange"), "LastChange = 09:05:07 21.01.1970");
  EXPECT_EQ(Line(dump, "uCategory"), "uCategory = 0x000000AB");
  EXPECT_EQ(Line(dump, "idBinded"), "idBinded = 65535");
  EXPECT_EQ(Line(dump, "Image"), "Image = 0x00000000");
  const char* order[] = {"PeDBA", "ThId", "flags_data", "sum_T_move", "sum_T_stop", "sum_L = 17", "ComingLate = -3",
                         "LastChange", "uCategory", "idBinded", "first_idx = 12", "fact = 1", "predict = 1",
                         "reserv = 4", "first_imidx = 0", "imcount = 0", "imreserv = 0", "ArrayBody = 0x",
                         "Image = 0x", "hNewImage = 0x", "hMyRegion = 0x"};
  // Each name is looked for from the start of the dump and must not come before the one ahead of
  // it. Entries with a value, such as sum_L = 17, check that value on the way.
  size_t last = 0;
  for (const char* name : order) {
    const size_t at = dump.find(name);
    ASSERT_NE(at, std::string::npos) << name << " in\n" << dump;
    EXPECT_GE(at, last) << name << " out of order in\n" << dump;
    last = at;
  }
  EXPECT_EQ(dump.substr(dump.size() - 2), "\r\n");
}

TEST(ThreadDebugDump, NamesEveryFlagBitAndNoneAbove) {
  HemThread t;
  // Bits 0 to 26 have names. Bit 31 is set as well, to show that an unnamed bit appears in the
  // number but adds no word.
  t.flags_data = 0x07FFFFFF | 0x80000000u;
  const std::string line = Line(t.DebugDump(), "flags_data");
  EXPECT_EQ(line.rfind("flags_data = (0x87FFFFFF) TF_FREEZED TF_CALCED ", 0), 0u) << line;
  EXPECT_NE(line.find(" TF_MUSNTTRANSFER TF_NETTHREAD "), std::string::npos) << line;
  // The last 13 characters are exactly the last flag's name and its space, so nothing follows it.
  EXPECT_EQ(line.substr(line.size() - 13), "TF_NETTHREAD ");
  // This flag is bit 27, the first above the named ones, and so only its number is printed.
  t.flags_data = TF_INDEX_CHANGED;
  EXPECT_EQ(Line(t.DebugDump(), "flags_data"), "flags_data = (0x8000000) ");
}

TEST(ThreadDebugIdent, ReadsTheFixedTextsWithinTheirFieldsAndNamesTheTrainsProperties) {
  HemThread t;
  t.ident.numberTrain = 2001;
  // The zero in the last place ends the list, so two numbers are printed, each filled to four
  // characters.
  const int32_t locos[3] = {1234, 56, 0};
  std::memcpy(t.ident.numLoc, locos, sizeof locos);
  t.ident.type_pe = 0x1F;
  // Every field full to its last byte, no terminator: the next field must
  // not run into the text.
  std::memset(t.ident.index, 'I', sizeof t.ident.index);
  // A read that ran past one field would pick up the letters of another, which is why each field
  // has a letter of its own.
  std::memset(t.ident.Negabarit, 'N', sizeof t.ident.Negabarit);
  std::memset(t.ident.file_1042, 'F', sizeof t.ident.file_1042);
  t.ident.CondLen = 57;
  t.ident.WeightBrutto = 4200;
  // The names are printed in the text's own order, Pocket before Clear, whatever order they are
  // combined in here.
  t.ident.QZD = PE_Inf_Razr | PE_Inf_Clear | PE_Inf_Pocket;
  EXPECT_EQ(HemThreadIdentText(t),
            "npe = 2001\r\n numLoc=1234/  56\r\ntype_pe = 0x1F\r\nindex = IIIIIIIIIIIIII\r\nCondLen = 57\r\n"
            "WeightBrutto = 4200\r\nNegabarit = NNNNN\r\nfile_1042 = FFFFFFFFFFFFF\r\n"
            "QZD = 0xC1 PE_Inf_Razr PE_Inf_Pocket PE_Inf_Clear ");
  // A pseudo unit shows no train number.
  t.PeDBA = -1;
  // Searching backwards from position 0 asks only whether the text starts with this line. The
  // number 2001 is still in the thread, and the negative unit alone turns it into 0.
  EXPECT_EQ(HemThreadIdentText(t).rfind("npe = 0\r\n", 0), 0u);
}

// The first number is printed even when it is 0, and what stands after a zero is ignored, as the 7
// in the second case. Four characters is a least width, so 12345 is not cut.
TEST(ThreadDebugIdent, LocomotiveNumbersStopAtTheFirstZero) {
  const struct {
    int32_t numLoc[3];
    const char* text;
  } cases[] = {
      {{0, 0, 0}, "   0"},
      {{12, 0, 7}, "  12"},
      {{1, 2, 3}, "   1/   2/   3"},
      {{12345, 6, 0}, "12345/   6"},
  };
  for (const auto& c : cases) EXPECT_EQ(HemLocoNumbersText(c.numLoc), c.text);
}

TEST(ThreadDebugEvents, RowsGiveNamesFlagsAndRawValuesFactsFirst) {
  HemEvent events[4];
  events[0].Cat = ha_THROUGH;
  // The three flags make 0x61, but only two are given by name; the export mark shows in the number
  // alone.
  events[0].Ops = TE_TEMP | TE_MANUAL | kTeNewForExport;
  events[0].Moment = kDay + 3600;
  events[0].ESR = kA;
  events[0].Park = 2;
  events[0].Waynum = 3;
  events[0].Spanway = 200;
  events[0].Deviation = -5;
  events[1].Cat = 101;  // no kind of that code
  // A moment of 0 is printed as a plain 0, not as a date in 1970, and an event without flags
  // leaves its column empty.
  events[1].Moment = 0;
  events[2].Cat = ha_WARN_INFO;  // information carries data in its moment
  events[2].Moment = 12345;
  events[3].Cat = ha_TMP_START;
  events[3].Moment = kDay + 7200 + 59;
  HemThread t;
  // Two facts and two predicted events: rows 0 and 1 carry the fact mark, rows 2 and 3 don't.
  t.Init(2, 2, events);
  const auto rows = HemDebugEventRows(t, events);
  ASSERT_EQ(rows.size(), 4u);
  const std::vector<std::string> first(rows[0].columns, rows[0].columns + 9);
  EXPECT_EQ(first, (std::vector<std::string>{"0", "ha_THROUGH", "0x61 TE_TEMP TE_MANUAL ", "01:00:00 21.01.1970",
                                             "12340", "2", "3", "200", "-5"}));
  EXPECT_EQ(rows[1].columns[1], "????");
  EXPECT_EQ(rows[1].columns[2], "");
  // The event at index 1 has no moment, while the next row's 0 stands in place of the data 12345,
  // which is not a time.
  EXPECT_EQ(rows[1].columns[3], "0");
  EXPECT_EQ(rows[2].columns[3], "0");
  EXPECT_EQ(rows[3].columns[1], "ha_TMP_START");
  EXPECT_EQ(rows[3].columns[3], "02:00:59 21.01.1970");
  EXPECT_TRUE(rows[1].fact);
  EXPECT_FALSE(rows[2].fact);
  // The index runs on through the predicted events and doesn't start again after the facts.
  EXPECT_EQ(rows[3].index, 3);
}

TEST(MinutesBetween, RoundsEachMomentAndFoldsIntoHalfADay) {
  // The result lies in -720 to 719, so exactly half a day either way gives -720. A difference of
  // 1430 minutes becomes 1430 - 1440 = -10, and whole days fall out. Rounding comes before
  // subtracting: 30 and 29 seconds past midnight become minutes 1 and 0, a difference of 1
  // although they are a second apart.
  const struct {
    time_t a, b;
    int32_t minutes;
  } cases[] = {
      {kDay + 1430 * 60, kDay, -10},  // more than 720 minutes late is a day early
      {kDay, kDay + 1430 * 60, 10},  // and as much early a day late
      {kDay, kDay + 721 * 60, 719},
      {kDay + 75 * 60, kDay, 75},
      {kDay + 719 * 60, kDay, 719},
      {kDay + 720 * 60, kDay, -720},
      {kDay - 720 * 60, kDay, -720},
      {kDay + 29, kDay, 0},  // rounds to the same minute
      {kDay + 30, kDay + 29, 1},
      {kDay + 3 * 1440 * 60 + 60, kDay, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(HemMinutesBetween(c.a, c.b), c.minutes) << c.a - kDay << " " << c.b - kDay;
}

TEST(MinutesBetween, DeviationAndTimeTexts) {
  // The sign stands apart from the hours and minutes, which are those of the absolute value: 75 is
  // 1 hour 15. Zero gives dashes instead of a time.
  EXPECT_EQ(HemDeviationText(75), "+ 01:15");
  EXPECT_EQ(HemDeviationText(-5), "- 00:05");
  EXPECT_EQ(HemDeviationText(0), "---");
  EXPECT_EQ(HemDeviationText(-720), "- 12:00");
  EXPECT_EQ(HemHistoryTime(kDay + 10 * 3600 + 15 * 60 + 29), "10:15");
  // 23:59:30 rounds up to midnight and must be shown as 00:00, not 24:00.
  EXPECT_EQ(HemHistoryTime(kDay + 23 * 3600 + 59 * 60 + 30), "00:00");
}

class ThreadHistoryTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    was_ = HemServices();
    // Only stationName is replaced in a copy of the services in force, so the others go on working
    // as before. Codes other than kA and kB get an empty name, which the history shows as question
    // marks.
    HemIntakeServices s = was_;
    s.stationName = [](int32_t code) -> std::string {
      if (code == kA) return "Березино";
      if (code == kB) return "Озёрная";
      return {};
    };
    SetHemIntakeServices(s);
  }
  void TearDown() override {
    // The services are shared by the whole program, so the old set goes back before the base
    // fixture is taken down.
    SetHemIntakeServices(was_);
    HemGameTest::TearDown();
  }
  // A thread of vReal with fact events at the given moments (station
  // events at kA) and the index text; its ThId.
  static uint16_t AddThread(const char* index, std::vector<time_t> moments, int32_t predicted = 0) {
    std::vector<HemEvent> events;
    for (time_t m : moments) events.push_back(Event(ha_STOP, m, kA));
    // Predicted events stand after the facts in the same array, which is the layout the two counts
    // given to Init describe.
    for (int32_t i = 0; i < predicted; ++i) events.push_back(Event(ha_START, kDay, kA));
    HemThread t;
    t.Init(static_cast<int32_t>(moments.size()), predicted, events.data());
    // The copy stops at the size of the field, so an index text that fills it has no terminator.
    std::memcpy(t.ident.index, index, strnlen(index, sizeof t.ident.index));
    const int32_t at = HEM_global().vReal.Append(t);
    EXPECT_GE(at, 0);
    // The id is read from the stored thread, because the local one was never given any.
    return HEM_global().vReal.At(at)->ThId;
  }
  HemIntakeServices was_;
};

TEST_F(ThreadHistoryTest, TakesTheTrainsThreadsWithinTwelveHoursByTheirFirstFact) {
  constexpr time_t kRef = kDay + 20 * 3600;
  constexpr time_t kHour = 3600;
  const uint16_t later = AddThread("1234-567-8901", {kRef - 2 * kHour, kRef});
  const uint16_t eleven = AddThread("1234-567-8901", {kRef - 11 * kHour});
  AddThread("1234-567-8901", {kRef - 13 * kHour});                       // both ends too far
  // The first fact is 13 hours off but the last only 11, and one near end is enough. The thread is
  // still placed by its first fact, so it leads the list.
  const uint16_t lastNear = AddThread("1234-567-8901", {kRef - 13 * kHour, kRef - 11 * kHour});
  AddThread("1234-567-8901", {kRef + 13 * kHour});                       // too far ahead
  AddThread("1234-567-8902", {kRef});                                    // another train
  AddThread("1234-567-8901", {}, 2);                                     // no fact event
  AddThread("1234-567-8901", {kRef - 2 * kHour, kRef - kHour});          // same first moment: the first found
  // The window reaches forward as well as back. The result runs by first fact, at -13, -11, -2 and
  // +11 hours, and not in the order of adding.
  const uint16_t ahead = AddThread("1234-567-8901", {kRef + 11 * kHour});
  EXPECT_EQ(HemHistoryThreads(HEM_global().vReal, "1234-567-8901", kRef),
            (std::vector<uint16_t>{lastNear, eleven, later, ahead}));
  // An empty index names no train, so it finds nothing.
  EXPECT_TRUE(HemHistoryThreads(HEM_global().vReal, "", kRef).empty());
}

// The number picks 0x100 or 0x200: 999 and 6001 give the first, 1000, 7000 and 0 the second. Bit 1
// is set in all cases, 4 is added when the span begins with ha_START and 8 when it ends with
// ha_STOP. The temporary kinds add neither, nor do a stop and a start in each other's place.
TEST(ThreadHistory, SpanNormFlagsByTrainClassAndTheEventsAtItsEnds) {
  const struct {
    int32_t number;
    uint32_t previous, current;
    int flags;
  } cases[] = {
      {6001, ha_START, ha_STOP, 0x100 | 1 | 4 | 8},
      {2001, ha_THROUGH, ha_THROUGH, 0x200 | 1},
      {2, ha_THROUGH, ha_STOP, 0x100 | 1 | 8},
      {999, ha_START, ha_THROUGH, 0x100 | 1 | 4},
      {1000, ha_TMP_START, ha_TMP_STOP, 0x200 | 1},
      {7000, ha_STOP, ha_START, 0x200 | 1},
      {0, ha_START, ha_STOP, 0x200 | 1 | 4 | 8},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HemHistorySpanFlags(c.number, c.previous, c.current), c.flags) << c.number << " " << c.previous;
}

TEST_F(ThreadHistoryTest, StationsAndSpansWithTheirNormsAndDeviations) {
  PvhPairRecord ab;
  ab.a = kA;
  ab.b = kB;
  // Norm times are in seconds: 60 + 300 + 120 = 480, or 8 minutes. The freight block has a running
  // time only, 600 seconds, or 10 minutes.
  ab.blocks[PvhPairRecord::kPassengerAB][PvhPairRecord::kAcceleration] = 60;
  ab.blocks[PvhPairRecord::kPassengerAB][PvhPairRecord::kRunning] = 300;
  ab.blocks[PvhPairRecord::kPassengerAB][PvhPairRecord::kDeceleration] = 120;
  ab.blocks[PvhPairRecord::kFreightAB][PvhPairRecord::kRunning] = 600;
  // The one record covers A to B, so the span from B to C has no norm to compare with.
  const std::vector<PvhPairRecord> norms{ab};
  HemEvent events[6] = {Event(ha_START, kDay + 10, kA),        Event(ha_MOVE, kDay + 200, kA, kB),
                        Event(ha_STOP, kDay + 9 * 60 + 20, kB), Event(ha_START, kDay + 12 * 60, kB),
                        Event(ha_THROUGH, kDay + 20 * 60, kC),  Event(ha_STOP, kDay + 30 * 60, kC)};
  events[2].Deviation = 1;
  // This deviation must not appear in the result, since a span without a norm shows dashes.
  events[4].Deviation = 4;
  HemThread t = Thread(events, 6, 2);
  const HemHistorySpans rows = HemHistorySpanRows(t, events, norms);
  // Six events give three stations: the run adds none, and the two events at B, like the two at C,
  // share a row.
  ASSERT_EQ(rows.stations.size(), 3u);
  EXPECT_EQ(rows.stations[0].name, "Березино");
  EXPECT_EQ(rows.stations[1].name, "Озёрная");
  EXPECT_EQ(rows.stations[2].name, "????");
  EXPECT_EQ(rows.stations[2].esr, kC);
  ASSERT_EQ(rows.spans.size(), 2u);
  // From the departure at A to the arrival at B: running, acceleration and
  // deceleration of the passenger block, 8 minutes.
  EXPECT_EQ(rows.spans[0].itemData, (2u << 16) | 0u);
  EXPECT_EQ(rows.spans[0].norm, "8");
  // The departure at 10 seconds rounds to minute 0 and the arrival at 9:20 to minute 9.
  EXPECT_EQ(rows.spans[0].actual, "9");
  EXPECT_EQ(rows.spans[0].deviation, "+1");
  EXPECT_EQ(rows.spans[0].laterEsr, kB);
  EXPECT_EQ(rows.spans[0].earlierEsr, kA);
  // From B's departure (not its arrival) to C: no norm.
  EXPECT_EQ(rows.spans[1].itemData, (4u << 16) | 3u);
  EXPECT_EQ(rows.spans[1].actual, "8");
  EXPECT_EQ(rows.spans[1].norm, "---");
  EXPECT_EQ(rows.spans[1].deviation, "---");

  // A freight number takes the freight block, without the ends' parts.
  t.ident.numberTrain = 2001;
  EXPECT_EQ(HemHistorySpanRows(t, events, norms).spans[0].norm, "10");
  // One fact event: nothing.
  t.fact = 1;
  // Five predicted events are left beside the one fact, to show that they don't count towards a
  // span.
  t.predict = 5;
  const HemHistorySpans one = HemHistorySpanRows(t, events, norms);
  EXPECT_TRUE(one.stations.empty());
  EXPECT_TRUE(one.spans.empty());
}

TEST(ThreadHistory, ASpanRowsItemNamesOnlyEventsTheThreadHas) {
  HemEvent events[3];
  events[0].ESR = kA;
  events[2].ESR = kB;
  HemThread t;
  // Three events allow the indexes 0 to 2. Each half of the item is tested by itself, so a bad one
  // gives station 0 while the other still gives its own.
  t.Init(3, 0, events);
  const struct {
    uint32_t item;
    int32_t later, earlier;
  } cases[] = {
      {(2u << 16) | 0u, kB, kA},
      {(3u << 16) | 0u, 0, kA},      // past the events
      {(2u << 16) | 0xFFFFu, kB, 0},
      {0xFFFFFFFFu, 0, 0},
  };
  for (const auto& c : cases) {
    // The item is split as the history rows pack it, later event in the high 16 bits and earlier
    // in the low.
    const HemSpanStations s = HemSpanStationsOfItem(t, events, c.item);
    EXPECT_EQ(s.later, c.later) << std::hex << c.item;
    EXPECT_EQ(s.earlier, c.earlier) << std::hex << c.item;
  }
}

}  // namespace
