// The track-work tests of a warning, the automatic-block work choice and
// the client records with their station entries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "Trn_window/TrackWork.h"

namespace {

// The stations and the track get fixed non-zero values, so a case differs from a complete span
// warning only in its kind and its three limits. A test that needs a missing station or track
// zeroes that field itself.
WarningRecord Warning(uint8_t kind, int32_t passenger, int32_t freight, int32_t electric) {
  WarningRecord w{};
  w.Type = kind;
  w.Vpas = passenger;
  w.Vgr = freight;
  w.Vels = electric;
  w.EsrOne = 7001;
  w.EsrTwo = 7002;
  w.Way = 2;
  return w;
}

// Only kind 1 with all three limits at zero passes. Each other row changes one thing, a single
// limit or the kind, so a check that skipped one of them would fail on its row.
TEST(TrackWork, APlainSpanWarningIsTrackWorkWithoutAnyLimit) {
  struct Case {
    uint8_t kind;
    int32_t passenger, freight, electric;
    bool plain;
  } const cases[] = {
      {1, 0, 0, 0, true}, {1, 0, 40, 0, false}, {1, 25, 0, 0, false},
      {1, 0, 0, 60, false}, {2, 0, 0, 0, false}, {4, 0, 0, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsPlainSpanWarning(Warning(c.kind, c.passenger, c.freight, c.electric)), c.plain)
        << int(c.kind) << " " << c.passenger << "/" << c.freight << "/" << c.electric;
}

TEST(TrackWork, ASpanTrackWindowNeedsOneTrackTwoStationsAndTheirSpan) {
  // Each refused record breaks one condition: track 0, a second station of 0, or a freight limit
  // of 40, which already stops it from being a plain span warning.
  WarningRecord allTracks = Warning(1, 0, 0, 0);
  allTracks.Way = 0;
  WarningRecord oneEnd = Warning(1, 0, 0, 0);
  oneEnd.EsrTwo = 0;
  for (const WarningRecord& w : {allTracks, oneEnd, Warning(1, 0, 40, 0)}) EXPECT_FALSE(IsSpanTrackWindow(w));
  // Without a span table no two stations are joined.
  EXPECT_FALSE(IsSpanTrackWindow(Warning(1, 0, 0, 0)));
}

// The first choice is bit 0x20 and the second 0x40, and both are written on every call. So 0x61
// with only the second chosen loses 0x20, gains nothing new and becomes 0x41, while bit 0x01
// stays.
TEST(TrackWork, TheAutoBlockChoiceSetsItsTwoBitsAndLeavesTheOthers) {
  struct Case {
    int32_t before;
    bool first, second;
    int32_t after;
  } const cases[] = {
      {0x7FFFFFFF, false, false, 0x7FFFFF9F},
      {0, true, false, 0x20},
      {0x101, false, true, 0x141},
      {0x60, true, true, 0x60},
      {0x61, false, true, 0x41},
  };
  for (const Case& c : cases) {
    int32_t flags = c.before;
    ApplyAutoBlockWorkChoice(flags, c.first, c.second);
    EXPECT_EQ(flags, c.after) << std::hex << c.before << " " << c.first << c.second;
  }
}

TEST(ClientRecords, EmptyOnlyWhenEveryByteIsZeroAndCountedWhole) {
  std::vector<uint8_t> record(kClientRecordBytes, 0);
  EXPECT_TRUE(IsEmptyClientRecord(record));
  // A scan that stopped short of the record's end would miss this byte.
  record.back() = 1;
  EXPECT_FALSE(IsEmptyClientRecord(record)) << "only the last byte set";
  record.back() = 0;
  record.front() = 0x20;
  EXPECT_FALSE(IsEmptyClientRecord(record));
  EXPECT_FALSE(IsEmptyClientRecord(std::vector<uint8_t>(10, 0))) << "no record of its size";

  EXPECT_EQ(ClientRecordCount({}), 0);
  EXPECT_EQ(ClientRecordCount(std::vector<uint8_t>(3 * kClientRecordBytes, 0)), 3);
  // The five bytes left over do not make a third record.
  EXPECT_EQ(ClientRecordCount(std::vector<uint8_t>(2 * kClientRecordBytes + 5, 0)), 2);
}

TEST(ClientRecords, AStationEntryTakesTheStationsCodeAndNumberWithinTheTable) {
  // The station table is shared by the whole program, so the test works on a replacement and puts
  // this copy back at the end.
  const std::vector<StationRecord> saved = StationTable();
  StationTable().assign(2, StationRecord{});
  StationTable()[1].EsrCode = 7002;
  StationTable()[1].Number = 2;
  ClientStationEntry entry{};
  entry.rights = 0x12;
  // Station numbers count from one: 2 picks index 1 of the table.
  SetStationEntry(entry, 2);
  EXPECT_EQ(entry.stationCode, 7002);
  EXPECT_EQ(entry.stationNumber, 2);
  EXPECT_EQ(entry.rights, 0x12) << "the rights are the caller's";
  // With two stations, 0 and 3 lie just outside the range. The first pass starts from the filled
  // entry, so its zeros show that an unknown station clears the old code and number.
  for (const int32_t outside : {0, 3, -1, 256}) {
    SetStationEntry(entry, outside);
    EXPECT_EQ(entry.stationCode, 0) << outside;
    EXPECT_EQ(entry.stationNumber, 0) << outside;
  }
  StationTable() = saved;
}

}  // namespace
