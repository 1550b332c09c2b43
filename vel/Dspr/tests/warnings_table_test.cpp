// The warning record, its entry and the table's lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Dspr/WarningRecord.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "qzlib/OrdEsr.h"

namespace {

// Stations 1 and 2 of the sample: Березино 12340 and Озёрная 12350.
class TwoStations : public OE_t::Creator {
 public:
  // An unknown number must give kInvalid: that is how the conversions tell that a value such as 7
  // has to stay as it is.
  void CodeOfNumber(int32_t& code, int32_t number) const override {
    code = number == 1 ? 12340 : number == 2 ? 12350 : OE_t::kInvalid;
  }
  void NumberOfCode(int32_t& number, int32_t code) const override {
    number = code == 12340 ? 1 : code == 12350 ? 2 : OE_t::kInvalid;
  }
};

class WarningRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    SetOrdEsrCreator(&stations_);
  }
  // The registered pointer leads to a member of this fixture, so it is withdrawn before the
  // fixture is destroyed.
  void TearDown() override { SetOrdEsrCreator(nullptr); }

  // Stations may be given as numbers or codes, and b = 0 stands for a place at station a alone.
  // The one speed goes into all three limits, so 0 makes a window.
  static WarningRecord Span(int32_t a, int32_t b, int32_t from, int32_t to, int32_t speed) {
    WarningRecord r = FreshWarningRecord();
    r.Type = 1;
    r.EsrOne = a;
    r.EsrTwo = b;
    r.DistanceFrom = from;
    r.DistanceTo = to;
    r.Vpas = r.Vgr = r.Vels = speed;
    r.TimeStart = 1000;
    r.TimeEnd = 2000;
    return r;
  }
  // Both stations and both times stay zero. The zone fields carry the unit and the train number,
  // and IndexPE is filled because an entry without it is not acceptable.
  static WarningRecord Train(int32_t unit, int32_t number, int32_t speed) {
    WarningRecord r = FreshWarningRecord();
    r.Type = 1;
    r.DistanceFrom = unit;
    r.DistanceTo = number;
    r.Vpas = speed;
    std::strcpy(r.IndexPE, "2001");
    return r;
  }
  // The record comes by value, so numbering it leaves the caller's own record unchanged and one
  // sample can be added under several ids.
  static size_t Add(WarningRecord r, uint16_t id) {
    r.Id = id;
    return WarningsTableAppend(MakeWarningEntry(r));
  }

  GameSlots game_;
  TwoStations stations_;
};

TEST_F(WarningRecordTest, AFreshRecordIsZeroButItsFlagsAndCause) {
  const WarningRecord r = FreshWarningRecord();
  WarningRecord expected;
  // The records are compared byte by byte, so the expected one is zeroed as a whole before its two
  // fields are set.
  std::memset(&expected, 0, sizeof expected);
  expected.Flags = 0x100;
  expected.Cause = 1601;
  EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
  EXPECT_EQ(bytes[52], 0x01);  // Flags at 51, little-endian 0x100
  // 1601 is 0x0641, stored low byte first: 0x41 at 93 and 0x06 at 94.
  EXPECT_EQ(bytes[93] | bytes[94] << 8, 1601);
}

TEST_F(WarningRecordTest, TheEntryTakesThePlaceKindCodesAndZone) {
  struct Case {
    int32_t one, two;
    uint8_t kind;
    int32_t codeOne, codeTwo;
  };
  const Case cases[] = {
      {1, 2, kWarningOnSpan, 12340, 12350},    // numbers become codes
      {12350, 0, kWarningAtStation, 12350, 0},  // a code stays
      {0, 2, kWarningOfTrain, 0, 12350},        // no first station: a train's, whatever the second
      {7, 0, kWarningAtStation, 7, 0},          // a number no station has stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.one << "/" << c.two);
    const WarningEntry e = MakeWarningEntry(Span(c.one, c.two, 12300, 12350, 40));
    EXPECT_EQ(e.PlaceKind, c.kind);
    // EXPECT_EQ binds its arguments to references, which a packed and possibly unaligned field
    // does not allow, so wider fields are read through qz::Value.
    EXPECT_EQ(qz::Value(e.CodeOne), c.codeOne);
    EXPECT_EQ(qz::Value(e.CodeTwo), c.codeTwo);
    EXPECT_EQ(qz::Value(e.ZoneFrom), 12300);
    EXPECT_EQ(qz::Value(e.ZoneTo), 12350);
    EXPECT_EQ(qz::Value(e.record.EsrOne), c.one);  // the record itself is kept as given
  }
}

TEST_F(WarningRecordTest, CancellingByTypeAndPlace) {
  WarningRecord dated = Span(1, 2, 0, 0, 40);
  EXPECT_FALSE(WarningCancelled(dated));
  CancelWarning(dated);
  // Cancelling closes the interval on its start: 1000 to 2000 becomes 1000 to 1000, and an end
  // equal to the start reads as cancelled.
  EXPECT_EQ(qz::Value(dated.TimeEnd), qz::Value(dated.TimeStart));
  EXPECT_TRUE(WarningCancelled(dated));

  WarningRecord open = Span(1, 0, 5, 0, 40);
  open.TimeEnd = kWarningUntilCancelled;
  EXPECT_FALSE(WarningCancelled(open));

  // A train warning is cancelled by its speed, not its times.
  WarningRecord train = Train(0x1234, 2001, 60);
  // Equal times would mark a span's warning as cancelled; here they must have no effect.
  train.TimeEnd = train.TimeStart = 0;
  EXPECT_FALSE(WarningCancelled(train));
  CancelWarning(train);
  EXPECT_EQ(qz::Value(train.Vpas), -1);
  EXPECT_EQ(qz::Value(train.TimeEnd), 0);
  EXPECT_TRUE(WarningCancelled(train));

  // The same place and open end keep a type 1 record in force. These records carry no comment, and
  // for an entry of type 4 a comment is what reverses the answer, as the acceptance test shows.
  for (uint8_t type : {2, 4}) {
    WarningRecord r = Span(1, 0, 5, 0, 40);
    r.TimeEnd = kWarningUntilCancelled;
    r.Type = type;
    EXPECT_TRUE(WarningCancelled(r)) << int(type);
  }
}

TEST_F(WarningRecordTest, SpeedsWindowsAndStationPairs) {
  // A window is a type 1 record whose three speeds are all zero. One speed set, or another type,
  // ends that.
  WarningRecord r = Span(1, 2, 0, 0, 0);
  EXPECT_TRUE(IsTrackWorkWindow(r));
  EXPECT_EQ(SmallestSpeed(r), 0);
  r.Vpas = 60;
  r.Vgr = 40;
  r.Vels = 50;
  EXPECT_FALSE(IsTrackWorkWindow(r));
  EXPECT_EQ(SmallestSpeed(r), 40);
  r.Type = 2;
  r.Vpas = r.Vgr = r.Vels = 0;
  EXPECT_FALSE(IsTrackWorkWindow(r));

  EXPECT_TRUE(StationPairMatches(12340, 12350, 12350, 12340));
  EXPECT_TRUE(StationPairMatches(12340, 12350, 12340, 12350));
  // Both stations have to be found: 12340 given twice does not match a pair that contains it once.
  EXPECT_FALSE(StationPairMatches(12340, 12350, 12340, 12340));
  EXPECT_TRUE(StationPairDiffers(12340, 0, 0, 12350));
  EXPECT_EQ(NormalizeStationToNumber(12350), 2);
  // A code that no station has comes back unchanged, and so does a value that is already a number.
  EXPECT_EQ(NormalizeStationToNumber(54321), 54321);
  EXPECT_EQ(NormalizeStationToNumber(2), 2);
}

TEST_F(WarningRecordTest, PlacesAndAcceptanceOfEntries) {
  WarningEntry span = MakeWarningEntry(Span(1, 2, 0, 0, 40));
  span.CodeOne = 1;  // a number left in place is converted by the test
  EXPECT_TRUE(HasWarningPlace(span));
  EXPECT_EQ(qz::Value(span.CodeOne), 12340);
  // The validity reads the record's own stations, which must be codes.
  EXPECT_FALSE(WarningEntryAcceptable(span));
  // The same span given by codes passes, so the refusal above comes from the station numbers
  // alone.
  EXPECT_TRUE(WarningEntryAcceptable(MakeWarningEntry(Span(12340, 12350, 0, 0, 40))));

  WarningRecord train = Train(0x1234, 2001, 60);
  WarningEntry t = MakeWarningEntry(train);
  EXPECT_TRUE(HasWarningPlace(t));
  EXPECT_TRUE(WarningEntryAcceptable(t));
  train.IndexPE[0] = 0;
  EXPECT_FALSE(WarningEntryAcceptable(MakeWarningEntry(train)));  // code 8

  WarningRecord mark = FreshWarningRecord();
  mark.Type = 4;
  mark.EsrOne = 12340;
  WarningEntry m = MakeWarningEntry(mark);
  EXPECT_FALSE(WarningEntryAcceptable(m));  // no start
  // The start time alone makes the mark acceptable; its end is still zero.
  m.record.TimeStart = 1000;
  EXPECT_TRUE(WarningEntryAcceptable(m));
  EXPECT_TRUE(WarningEntryCancelled(m));  // a mark without its text
  SetWarningCommentBlock(m.record, NewWarningComment("Метка"));
  EXPECT_FALSE(WarningEntryCancelled(m));
  // This entry never enters the table, which would otherwise release the text, so the test
  // releases the block itself.
  ReleaseWarningComment(WarningCommentBlock(m.record));

  WarningRecord nowhere = Span(0, 0, 0, 0, 40);
  nowhere.Type = 2;
  WarningEntry n = MakeWarningEntry(nowhere);
  // The kind is forced to a station while both codes are zero: the kind alone does not make a
  // place.
  n.PlaceKind = kWarningAtStation;
  EXPECT_FALSE(HasWarningPlace(n));
}

TEST_F(WarningRecordTest, AnEmptyTableAnswersEveryLookupWithoutBeingMade) {
  WarningRecord out = Span(1, 2, 3, 4, 5);
  EXPECT_EQ(WarningsCountByType(1), 0);
  EXPECT_EQ(WarningsByType(1, &out, 1), 0);
  EXPECT_EQ(FindWarningById(out, 1), -1);
  EXPECT_FALSE(FindTrainWarning(0x1234, 0, 2001, 1, &out));
  EXPECT_FALSE(FindWarningsOnSpan(1, 2, 0, 5000, &out, 0, false));
  // This check has to come last, since it shows that none of the lookups above created the table
  // as a side effect.
  EXPECT_FALSE(WarningsTableExists());
}

TEST_F(WarningRecordTest, LookupsByTypeAndId) {
  WarningRecord mark = FreshWarningRecord();
  mark.Type = 4;
  mark.EsrOne = 12340;
  // The order of adding fixes the positions 0 to 3 that FindWarningById returns below, so id 7 is
  // found at 2.
  Add(Span(1, 2, 0, 0, 40), 5);
  Add(mark, 6);
  Add(Span(1, 0, 8, 0, 25), 7);
  Add(Train(0x1234, 2001, 60), 0xFFFF);
  ASSERT_TRUE(WarningsTableExists());
  // The train warning counts as type 1 beside the two spans; the mark does not.
  EXPECT_EQ(WarningsCountByType(1), 3);
  EXPECT_EQ(WarningsCountByType(4), 1);
  EXPECT_EQ(WarningsCountByType(2), 0);

  WarningRecord slots[3] = {};
  WarningRecord guard = FreshWarningRecord();
  // Three records match but two are asked for, so the third slot holds a known record that must
  // stay byte for byte the same.
  slots[2] = guard;
  EXPECT_EQ(WarningsByType(1, slots, 2), 2);  // never more than asked
  EXPECT_EQ(qz::Value(slots[0].Id), 5);
  EXPECT_EQ(qz::Value(slots[1].Id), 7);
  EXPECT_EQ(std::memcmp(&slots[2], &guard, sizeof guard), 0);

  WarningRecord out;
  EXPECT_EQ(FindWarningById(out, 7), 2);
  EXPECT_EQ(qz::Value(out.Vpas), 25);
  EXPECT_EQ(FindWarningById(out, -1), 3);  // the low 16 bits: 0xFFFF
  EXPECT_EQ(FindWarningById(out, 9), -1);
  WarningRecord zero;
  std::memset(&zero, 0, sizeof zero);
  // A failed lookup zeroes the output, so the train found just before is gone. Callers must test
  // the returned position before using the record.
  EXPECT_EQ(std::memcmp(&out, &zero, sizeof out), 0);

  ClearWarningsTable();
  EXPECT_FALSE(WarningsTableExists());
  EXPECT_EQ(WarningsCountByType(1), 0);
}

TEST_F(WarningRecordTest, TrainWarningsByUnitNumberTypeAndWay) {
  Add(Span(1, 2, 0x1234, 2001, 40), 1);  // a span's zone that reads like the unit: not a train's
  WarningRecord way3 = Train(0x1234, 2001, 50);
  way3.Way = 3;
  Add(way3, 2);
  Add(Train(0x1234, 2001, 60), 3);
  WarningRecord out;
  // Way 0 accepts a warning on any way, and the first match in table order wins: id 2, although id
  // 3 fits too.
  ASSERT_TRUE(FindTrainWarning(0x1234, 0, 2001, 1, &out));
  EXPECT_EQ(qz::Value(out.Id), 2);
  // Type 0 likewise accepts any type, while a nonzero way has to be equal.
  ASSERT_TRUE(FindTrainWarning(0x1234, 3, 2001, 0, &out));
  EXPECT_EQ(qz::Value(out.Id), 2);
  // From here one key at a time is wrong: the number, then the type, then the way. The output may
  // be null when only the answer matters.
  EXPECT_FALSE(FindTrainWarning(0x1234, 0, 2002, 1, nullptr));
  EXPECT_FALSE(FindTrainWarning(0x1234, 0, 2001, 4, nullptr));
  EXPECT_FALSE(FindTrainWarning(0x1234, 5, 2001, 1, nullptr));
  // An address outside the units' range without a way is asked for nothing.
  Add(Train(0x10000000, 7, 60), 4);
  EXPECT_FALSE(FindTrainWarning(0x10000000, 0, 7, 1, nullptr));
}

TEST_F(WarningRecordTest, WarningsOnASpanByTimeWayAndKindWithTheirLimitsMerged) {
  WarningRecord first = Span(12340, 12350, 12400, 12600, 60);
  WarningRecord second = Span(12350, 12340, 12300, 12500, 40);  // the pair reversed
  second.Vgr = 30;
  WarningRecord window = Span(12340, 12350, 0, 0, 0);
  WarningRecord otherWay = Span(12340, 12350, 12030, 12130, 10);
  // Its low speed and early zone would show in the merged result if way 2 were let into a query
  // for way 1.
  otherWay.Way = 2;
  first.Way = 1;
  Add(first, 1);
  Add(second, 2);
  Add(window, 3);
  Add(otherWay, 4);

  WarningRecord out;
  // The stations and the times are both given in reverse and still match. The second record has
  // way 0 and so applies to way 1 as well.
  ASSERT_TRUE(FindWarningsOnSpan(12350, 12340, 2500, 1500, &out, 1, false));
  EXPECT_EQ(qz::Value(out.Id), 1);  // the first copied, the second merged into it
  // Merging takes the widest zone and the lowest speeds: from the smaller of 12400 and 12300, to
  // the larger of 12600 and 12500, and Vgr from 60 and 30 becomes 30.
  EXPECT_EQ(qz::Value(out.DistanceFrom), 12300);
  EXPECT_EQ(qz::Value(out.DistanceTo), 12600);
  EXPECT_EQ(qz::Value(out.Vpas), 40);
  EXPECT_EQ(qz::Value(out.Vgr), 30);
  EXPECT_EQ(qz::Value(out.Vels), 40);

  // The last argument chooses windows instead of speed limits, so the restrictions on the same
  // span are passed over.
  ASSERT_TRUE(FindWarningsOnSpan(12340, 12350, 0, 5000, &out, 0, true));
  EXPECT_EQ(qz::Value(out.Id), 3);
  EXPECT_FALSE(FindWarningsOnSpan(12340, 12350, 2001, 3000, nullptr, 0, false));  // after their end
  EXPECT_TRUE(FindWarningsOnSpan(12340, 12350, 2000, 3000, nullptr, 0, false));   // the end touches
  EXPECT_FALSE(FindWarningsOnSpan(12340, 12360, 0, 5000, nullptr, 0, false));
}

TEST_F(WarningRecordTest, TheEntryOwnsItsTextAndCopiesShareIt) {
  WarningRecord r = Span(1, 2, 0, 0, 40);
  const uint32_t block = NewWarningComment("Ремонт пути");
  SetWarningCommentBlock(r, block);
  // Eleven characters of one byte each and the terminator.
  EXPECT_EQ(WarningCommentSize(r), 12);
  Add(r, 1);

  WarningRecord copy;
  ASSERT_EQ(FindWarningById(copy, 1), 0);
  EXPECT_EQ(WarningCommentText(copy), "Ремонт пути");

  // A changed copy given back keeps the block; a new text releases the old.
  WarningEntry e = MakeWarningEntry(copy);
  e.record.Vpas = 25;
  // The new entry carries the same block handle as the old one, so replacing must not release it,
  // or the text would be lost for the entry and for every copy.
  WarningsTableReplace(0, e);
  EXPECT_EQ(WarningCommentText(copy), "Ремонт пути");
  WarningRecord other = copy;
  SetWarningCommentBlock(other, NewWarningComment("Новый"));
  WarningsTableReplace(0, MakeWarningEntry(other));
  // The copy still holds the old handle, but its block went with the replaced entry, so it now
  // answers that it has no comment.
  EXPECT_FALSE(WarningHasComment(copy));
  EXPECT_EQ(WarningCommentText(other), "Новый");

  // Removing the last entry releases its text and also ends the table itself.
  WarningsTableRemove(0);
  EXPECT_FALSE(WarningHasComment(other));
  EXPECT_FALSE(WarningsTableExists());
  // An empty text takes no block; handle 0 means no comment.
  EXPECT_EQ(NewWarningComment(""), 0u);
}

TEST_F(WarningRecordTest, TheTableBelongsToItsGame) {
  Add(Span(1, 2, 0, 0, 40), 1);
  {
    // Installing a second game makes its empty slots current. When it goes out of scope the
    // fixture's game is current again with its entry intact.
    GameSlots other;
    other.Install();
    EXPECT_FALSE(WarningsTableExists());
  }
  EXPECT_EQ(WarningsCountByType(1), 1);
}

}  // namespace
