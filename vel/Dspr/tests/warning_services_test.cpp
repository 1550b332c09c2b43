// The record services of speed warnings.
#include <gtest/gtest.h>

#include <cstring>

#include "Dspr/WarningServices.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"

namespace {

// A new fixture object is built for each test, so SetUp installs a separate set of slots before
// every test body and no test sees another's records.
class WarningService : public ::testing::Test {
 protected:
  void SetUp() override { game_.Install(); }
  // Builds a speed warning on the span between stations 12340 and 12350, on way 2. Tests start
  // from it and change one field at a time, so a changed result points to that field.
  static WarningRecord Span(int32_t from, int32_t to, int32_t start, int32_t end, int32_t speed = 40) {
    WarningRecord r = FreshWarningRecord();
    r.Type = 1;
    r.EsrOne = 12340;
    r.EsrTwo = 12350;
    r.Way = 2;
    r.DistanceFrom = from;
    r.DistanceTo = to;
    r.TimeStart = start;
    r.TimeEnd = end;
    // All three speeds take the same value. Passing 0 clears them together, which gives the record
    // that SamePlace treats as a window.
    r.Vpas = r.Vgr = r.Vels = speed;
    return r;
  }
  GameSlots game_;
};

TEST_F(WarningService, StationCodesAreWidenedAndChecked) {
  // Four digits gain a trailing zero: 1234 becomes 12340. 999 is widened too, but 9990 is still
  // below five digits and is refused, with the widened value left in the caller's variable. 123456
  // is refused unchanged.
  const struct {
    int32_t code, after;
    bool valid;
  } cases[] = {{1234, 12340, true}, {999, 9990, false}, {123456, 123456, false}, {12350, 12350, true},
               {99999, 99999, true}, {0, 0, false}, {-5, -5, false}};
  for (const auto& c : cases) {
    // The call rewrites its argument, so it gets a copy and the table row stays intact for the
    // message.
    int32_t code = c.code;
    EXPECT_EQ(NormaliseEsr(code), c.valid) << c.code;
    EXPECT_EQ(code, c.after) << c.code;
  }
}

TEST_F(WarningService, OutsideStationCodesAreWidenedOnlyWhenTheyAreTaken) {
  // The importers' check: a refused code is left as it came (999 is not
  // written back as 9990, as NormaliseEsr does), and no code at all is
  // refused.
  const struct {
    // The rows sit on the range edges: 1000 and 9999 are the ends of the codes that get widened,
    // 10000 and 99999 the ends of those taken as they are.
    int32_t code, after;
    bool valid;
  } cases[] = {{3456, 34560, true}, {1000, 10000, true}, {9999, 99990, true}, {999, 999, false},
               {10000, 10000, true}, {99999, 99999, true}, {100000, 100000, false}, {0, 0, false},
               {-1234, -1234, false}};
  for (const auto& c : cases) {
    int32_t code = c.code;
    EXPECT_EQ(NormalizeEsrCode(&code), c.valid) << c.code;
    EXPECT_EQ(code, c.after) << c.code;
  }
  EXPECT_FALSE(NormalizeEsrCode(nullptr));
}

TEST_F(WarningService, ValidityCodesInTheirOrder) {
  // No station is set here, which makes this a train warning: it needs both an index and a speed,
  // and lacking either gives the same code 8.
  WarningRecord train = FreshWarningRecord();
  train.Type = 1;
  train.Vpas = 60;
  EXPECT_EQ(WarningValidityCode(train), 8);  // no index
  std::strcpy(train.IndexPE, "2001");
  EXPECT_EQ(WarningValidityCode(train), 0);
  train.Vpas = 0;
  EXPECT_EQ(WarningValidityCode(train), 8);

  // The missing start outranks the station check. With EsrOne at 999 the answer remains 3, and
  // code 1 shows only once TimeStart is set.
  WarningRecord r = Span(0, 0, 0, 2000);
  EXPECT_EQ(WarningValidityCode(r), 3);  // no start before a bad station
  r.EsrOne = 999;
  EXPECT_EQ(WarningValidityCode(r), 3);
  r.TimeStart = 1000;
  EXPECT_EQ(WarningValidityCode(r), 1);
  r.EsrOne = 123456;
  EXPECT_EQ(WarningValidityCode(r), 1);
  r.EsrOne = 12340;
  EXPECT_EQ(WarningValidityCode(r), 0);
  r.EsrTwo = 0;  // a station warning without its object
  EXPECT_EQ(WarningValidityCode(r), 6);
}

TEST_F(WarningService, ZonesOutsideASpanAndClamped) {
  // The span runs downwards, and the zone's ends may also come in either order. Outside means that
  // some part sticks out, not that nothing overlaps: 12300 to 12600 misses the end at 12200.
  WarningRecord r = Span(12500, 12200, 1, 2);
  EXPECT_FALSE(WarningZoneOutside(r, 12600, 12100));
  EXPECT_TRUE(WarningZoneOutside(r, 12300, 12600));
  EXPECT_TRUE(WarningZoneOutside(r, 12100, 12400));
  // Clamping keeps the direction: the higher end 12500 comes down to 12400 and stays in
  // DistanceFrom, while 12200 rises to 12300.
  ClampWarningZone(r, 12300, 12400);
  EXPECT_EQ(qz::Value(r.DistanceFrom), 12400);
  EXPECT_EQ(qz::Value(r.DistanceTo), 12300);
  WarningRecord station = r;
  station.EsrTwo = 0;
  station.DistanceFrom = 77;
  EXPECT_FALSE(WarningZoneOutside(station, 0, 1));
  ClampWarningZone(station, 0, 1);
  EXPECT_EQ(qz::Value(station.DistanceFrom), 77);  // an object address, not a zone
}

TEST_F(WarningService, SamePlaceByTimesZonesWaysAndKinds) {
  const WarningRecord a = Span(12300, 12400, 1000, 2000);
  struct Case {
    const char* what;
    WarningRecord other;
    bool same;
  };
  // Limits are inclusive on both axes: the two records share only moment 2000 and position 12400,
  // yet count as the same place. Starting at 2001 or at 12401 is enough to part them.
  WarningRecord touching = Span(12400, 12500, 2000, 3000);
  touching.EsrOne = 12350;
  touching.EsrTwo = 12340;
  WarningRecord later = Span(12300, 12400, 2001, 3000);
  WarningRecord apart = Span(12401, 12500, 1000, 2000);
  WarningRecord wayThree = Span(12300, 12400, 1000, 2000);
  // Ways are compared as bit masks: 2 & 3 is 2, so they meet, while 2 & 1 is 0.
  wayThree.Way = 3;  // shares bit 2 with way 2
  WarningRecord wayOne = Span(12300, 12400, 1000, 2000);
  wayOne.Way = 1;
  WarningRecord window = Span(12300, 12400, 1000, 2000, 0);
  WarningRecord otherSpan = Span(12300, 12400, 1000, 2000);
  otherSpan.EsrTwo = 12360;
  const Case cases[] = {
      {"times and zones touch, pair reversed", touching, true},
      {"one starts after the other ends", later, false},
      {"zones apart", apart, false},
      {"ways with a common bit", wayThree, true},
      {"other way", wayOne, false},
      {"a window is not a speed warning", window, false},
      {"another span", otherSpan, false},
  };
  for (const Case& c : cases) EXPECT_EQ(WarningSamePlace(a, c.other), c.same) << c.what;

  // Without stations the match rests on DistanceFrom, and a different start time does not separate
  // the two.
  WarningRecord trainA = FreshWarningRecord(), trainB = FreshWarningRecord();
  trainA.Type = trainB.Type = 1;
  trainA.DistanceFrom = trainB.DistanceFrom = 0x1234;
  trainB.TimeStart = 99999;
  EXPECT_TRUE(WarningSamePlace(trainA, trainB));
  trainB.DistanceFrom = 0x1235;
  EXPECT_FALSE(WarningSamePlace(trainA, trainB));
}

TEST_F(WarningService, EqualityCoversTheFieldsThatMatterAndTheComment) {
  WarningRecord a = Span(12300, 12400, 1000, 2000);
  // Swapping the stations together with the zone ends describes the same stretch, so the records
  // are equal.
  WarningRecord b = Span(12400, 12300, 1000, 2000);
  b.EsrOne = 12350;
  b.EsrTwo = 12340;
  b.ObjType = 9;  // read by no rule
  EXPECT_TRUE(WarningEquals(a, b));
  SetWarningComment(a, "Ремонт пути");
  EXPECT_FALSE(WarningEquals(a, b));
  SetWarningComment(b, "Ремонт пути");  // another block, the same bytes
  EXPECT_TRUE(WarningEquals(a, b));
  // Freeing also resets the block handle to 0, so b now counts as having no comment and differs
  // from a, which still has one.
  FreeHeapBuffer(b);
  EXPECT_EQ(WarningCommentBlock(b), 0u);
  EXPECT_FALSE(WarningEquals(a, b));
  // Must come before the lambda below copies a: the copies then carry no comment block, and only
  // the changed field can make them differ.
  FreeHeapBuffer(a);

  const auto differs = [&](auto change) {
    WarningRecord c = a;
    change(c);
    return !WarningEquals(a, c);
  };
  EXPECT_TRUE(differs([](WarningRecord& c) { c.Vgr = 25; }));
  EXPECT_TRUE(differs([](WarningRecord& c) { c.TimeFactEnd = 5; }));
  EXPECT_TRUE(differs([](WarningRecord& c) { c.DistanceTo = 12401; }));
  EXPECT_TRUE(differs([](WarningRecord& c) { std::strcpy(c.IndexPE, "1"); }));
  EXPECT_TRUE(differs([](WarningRecord& c) { c.Cause = 1602; }));

  WarningRecord objectWarning = a;
  objectWarning.Type = 2;
  EXPECT_FALSE(WarningEquals(objectWarning, objectWarning));  // on a span never equal
}

TEST_F(WarningService, TrainSpeedsClearTheObjectFields) {
  WarningRecord r = FreshWarningRecord();
  // Copies exactly twelve bytes and no terminator, so the name field holds raw bytes that the call
  // below has to clear.
  std::memcpy(r.ObjName, "ЧП1234567890", 12);
  r.ObjType = 1;
  r.ObjNature = 1;
  SetTrainWarningSpeeds(r, 55);
  EXPECT_EQ(qz::Value(r.Vpas), 55);
  EXPECT_EQ(qz::Value(r.Vgr), 55);
  EXPECT_EQ(qz::Value(r.Vels), 55);
  EXPECT_EQ(r.ObjName[0], 0);
  EXPECT_EQ(r.ObjType, 0);
  EXPECT_EQ(r.ObjNature, 0);
  // Setting an empty text leaves the record without a comment.
  SetWarningComment(r, "");
  EXPECT_FALSE(WarningHasComment(r));
}

}  // namespace
