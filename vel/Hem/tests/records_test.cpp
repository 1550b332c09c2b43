/*
 * Checks the fixed byte layout of a thread's record and what its copies for saving, for the net
 * and for a forecast run keep, then the questions a thread answers about itself. Records are
 * turned into plain strings of bytes, so a moved or leaked field shows up at a known offset.
 * Threads come from one fully filled sample or are built over a local array of events, and the
 * event count decides how many of those entries are seen. The later tests change one field at a
 * time on the same thread, so the order of their lines matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Hem/HemRecords.h"
#include "hem_support.h"
#include "qzlib/ByteImage.h"
#include "qzlib/Packed.h"

namespace {

using HemRecords = HemGameTest;

// Takes the object's raw bytes, so an index into the string is an offset in the record.
std::string Bytes(const HemThreadRecord& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

// Copies the four bytes out because offsets such as 183 are not aligned for an int32_t. The caller
// must keep at + 4 within the string.
int32_t I32At(const std::string& bytes, size_t at) {
  int32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// Gives nearly every kind of field a value other than 0, so that a copy which should drop a field
// cannot pass by accident. The events are static because the thread still points at them after the
// return; all sample threads share them.
HemThread FullThread() {
  static HemEvent events[2];
  HemThread t;
  t.Init(2, 0, events);
  t.ident.numberTrain = 2001;
  // 13 characters and the terminating zero make the 14 bytes.
  std::memcpy(t.ident.index, "1234 567 8901", 14);
  t.PeDBA = 0x10000000;
  t.ThId = 77;
  t.idBinded = 12;
  t.flags_data = 0xFFFFFFFF;
  t.sum_T_stop = t.sum_T_move = t.sum_L = 5;
  t.LastChange = 1000;
  t.ComingLate = 3;
  t.uCategory = 9;
  t.reserv = 4;
  // Only being non-null matters here: the record must hold 0 or 1 in these places, not the
  // address.
  t.hNewImage = t.hMyRegion = t.specInfo = &t;
  t.forecast.stopStation = 4242;
  t.forecast.work187 = 1;
  return t;
}

TEST_F(HemRecords, TheRecordOfAThreadCarriesNoAddressOfTheProcess) {
  HemThread t = FullThread();
  const std::string bytes = Bytes(t.ToRecord());
  ASSERT_EQ(bytes.size(), 225u);
  EXPECT_EQ(I32At(bytes, 94), 0x10000000);  // PeDBA
  EXPECT_EQ(uint8_t(bytes[98]), 77);        // ThId
  EXPECT_EQ(I32At(bytes, 142), 2);          // fact
  // ArrayBody, Image, hNewImage, hMyRegion: 0; specInfo: 1 for "attached".
  for (size_t at = 158; at < 174; at += 4) EXPECT_EQ(I32At(bytes, at), 0) << at;
  EXPECT_EQ(I32At(bytes, 174), 1);
  EXPECT_EQ(I32At(bytes, 183), 4242);  // forecast stop station
  // The slot follows the pointer: 1 with something attached, 0 without.
  t.specInfo = nullptr;
  EXPECT_EQ(I32At(Bytes(t.ToRecord()), 174), 0);

  // Read back through the bounded reader: no address comes in, whatever
  // the slots held.
  HemThreadRecord r = t.ToRecord();
  // Even a non-zero specInfo slot must come back as nullptr; the 1 written for "attached" is not
  // turned into a pointer.
  r.ArrayBody = r.Image = r.hNewImage = r.hMyRegion = r.specInfo = 0xDEADBEEF;
  const std::string input = Bytes(r);
  qz::ByteReader reader(input);
  const HemThread back = HemThread::FromRecord(reader.Record<HemThreadRecord>());
  // The reader must have consumed all 225 bytes, which ties the record's size to the input's.
  ASSERT_TRUE(reader.AtEnd());
  EXPECT_EQ(back.ArrayBody, nullptr);
  EXPECT_EQ(back.specInfo, nullptr);
  EXPECT_EQ(back.hMyRegion, nullptr);
  EXPECT_EQ(back.ThId, 77);
  EXPECT_EQ(back.fact, 2);
  EXPECT_EQ(back.LastChange, 1000);
  EXPECT_EQ(std::string(back.ident.index), "1234 567 8901");
}

// A unit's id means nothing to another run, so PeDBA values from 0 to 0x0FFFFFFF are saved as 0.
// From 0x10000000 up, and below 0, the value is kept.
TEST_F(HemRecords, TheCopyForSavingKeepsOnlyWhatAnotherRunCanUse) {
  struct Case {
    int32_t pe;
    bool keepIds;
    int32_t savedPe;
  };
  // 0x0FFFFFFF and 0x10000000 are the two sides of the limit, and -5 shows that the comparison is
  // a signed one.
  for (const Case& c : {Case{0, false, 0}, Case{1234, true, 0}, Case{0x0FFFFFFF, false, 0},
                        Case{0x10000000, true, 0x10000000}, Case{-5, false, -5}}) {
    SCOPED_TRACE(c.pe);
    HemThread t = FullThread();
    t.PeDBA = c.pe;
    const HemThread copy = t.CopyForSave(c.keepIds);
    EXPECT_EQ(copy.PeDBA, c.savedPe);
    // From all bits set, the mask 0x04001023 is cleared and the other flags survive.
    EXPECT_EQ(copy.flags_data, 0xFBFFEFDCu);
    EXPECT_EQ(copy.ThId, c.keepIds ? 77 : 0);
    EXPECT_EQ(copy.idBinded, c.keepIds ? 12 : 0);
    EXPECT_EQ(copy.uCategory, 9u);
    EXPECT_EQ(qz::Value(copy.ident.numberTrain), 2001);

    // Byte for byte: the identification and the kept words, nothing else.
    const std::string bytes = Bytes(copy.ToRecord());
    const std::string original = Bytes(t.ToRecord());
    EXPECT_EQ(bytes.substr(0, 94), original.substr(0, 94));
    // Bytes 94 to 103 are passed over here because PeDBA at 94 and ThId at 98 may differ from
    // zero; they were compared by value above.
    for (size_t at = 104; at < 225; ++at) {
      if (at >= 124 && at < 130) continue;  // uCategory, idBinded
      EXPECT_EQ(bytes[at], 0) << "byte " << at;
    }
  }
  // The net copy takes the id it is given in place of the thread's 77, and drops the binding to
  // thread 12.
  const HemThread net = FullThread().CopyForNet(501);
  EXPECT_EQ(net.ThId, 501);
  EXPECT_EQ(net.idBinded, 0);
}

// The source is filled with 0x11 and the target with 0x22, so each byte of the result tells its
// origin: 0x11 was copied, 0x22 was left alone, 0 was cleared.
TEST_F(HemRecords, TheForecastBlocksTwoCopiesDropTheWorkingWordsAndTheRunsKeepsItsOwnGraphValue) {
  ForecastBlock f;
  std::memset(&f, 0x11, sizeof f);
  for (bool forRun : {true, false}) {
    ForecastBlock c;
    std::memset(&c, 0x22, sizeof c);
    if (forRun)
      ForecastBlock::CopyForRun(c, f);
    else
      ForecastBlock::CopyForSave(c, f);
    const auto* from = reinterpret_cast<const uint8_t*>(&f);
    const auto* to = reinterpret_cast<const uint8_t*>(&c);
    for (size_t at = 0; at < sizeof c; ++at) {
      // Thread bytes 201..212 are the forecast number and the working words;
      // 187..190 is the graph's value that the run's copy leaves as it was.
      const size_t byte = 178 + at;
      const bool zeroed = byte >= 201 && byte < 213;
      const bool graphValue = byte >= 187 && byte < 191;
      // Byte 187, for example, must be 0x22 after the run's copy but 0 after the saving copy,
      // while byte 178 is 0x11 in both.
      const int expected = zeroed ? 0 : graphValue ? (forRun ? 0x22 : 0) : from[at];
      EXPECT_EQ(to[at], expected) << "byte " << byte << (forRun ? " for the run" : " for saving");
    }
  }
}

// Two events are the same when kind, place and operation bits agree and the moments are close.
// From 1000, both 960 and 1040 still match, but 1041 does not; the deviation and the ASOUP bit are
// not compared.
TEST_F(HemRecords, SameEventsDifferInTimeByAtMostFortySeconds) {
  HemEvent a = Event(ha_STOP, 1000, 100);
  // The cases flip bits with XOR, so each differs from this value in its own bit whether or not
  // that bit was set.
  a.Ops = 0x111;
  a.Park = 2;
  a.Waynum = 3;
  a.Spanway = 1;
  struct Case {
    const char* what;
    void (*change)(HemEvent&);
    bool same;
  };
  const Case cases[] = {
      {"40 s later", [](HemEvent& e) { e.Moment += 40; }, true},
      {"40 s earlier", [](HemEvent& e) { e.Moment -= 40; }, true},
      {"41 s later", [](HemEvent& e) { e.Moment += 41; }, false},
      {"another deviation", [](HemEvent& e) { e.Deviation = 17; }, true},
      {"ASOUP bit", [](HemEvent& e) { e.Ops ^= TE_ASOUP; }, true},
      {"temporary bit", [](HemEvent& e) { e.Ops ^= TE_TEMP; }, false},
      {"wrong-way bit", [](HemEvent& e) { e.Ops ^= TE_WRONG_WAY; }, false},
      {"fixed-prediction bit", [](HemEvent& e) { e.Ops ^= kTeFixedPrediction; }, false},
      {"another way", [](HemEvent& e) { e.Waynum = 4; }, false},
      {"another span track", [](HemEvent& e) { e.Spanway = 2; }, false},
      {"another kind", [](HemEvent& e) { e.Cat = ha_START; }, false},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the changes from adding up.
    HemEvent b = a;
    c.change(b);
    EXPECT_EQ(a.SameAs(b), c.same) << c.what;
  }
}

TEST_F(HemRecords, AMomentWithTheTopBitSetIsMendedAndLogged) {
  HemEventRecord r = Event(ha_STOP, 0, 100).ToRecord();
  // The bit is set on the record, not on the event, so it is FromRecord that meets it.
  r.Moment = static_cast<int32_t>(0x80000000u | 5000u);
  EXPECT_EQ(HemEvent::FromRecord(r).Moment, 5000);
  EXPECT_NE(SeriousErr().find("Ошибка определения времени"), std::string::npos);
  // An information entry keeps its data in those bits.
  r.Cat = ha_WARN_INFO;
  EXPECT_EQ(HemEvent::FromRecord(r).Moment, static_cast<int32_t>(0x80000000u | 5000u));
}

// With the low end above the high end the range runs over the top: 950 passes as at least 900, 50
// as at most 100, and 500 is neither. Both ends belong to the range.
TEST_F(HemRecords, TheFilterShowsNumbersInAWrappingRange) {
  HemDisplayFilter f;
  f.shown = 0x02;
  f.realLow = 900;
  f.realHigh = 100;
  HemThread t;
  for (const auto& [number, shown] : {std::pair{950, true}, {50, true}, {500, false}, {900, true}, {100, true}}) {
    t.ident.numberTrain = number;
    EXPECT_EQ(t.MatchesFilter(f), shown) << number;
  }
  // Without bit 0x02 real threads are hidden; a normative thread needs 0x08.
  t.ident.numberTrain = 950;
  f.shown = 0x08;
  EXPECT_FALSE(t.MatchesFilter(f));
  t.flags_data = TF_NORM;
  // Thread 950 passes although both ends are 0, so such a range sets no limit.
  f.normLow = f.normHigh = 0;
  EXPECT_TRUE(t.MatchesFilter(f));
}

TEST_F(HemRecords, TheFilterTestsClassParityAndProperties) {
  struct Case {
    uint32_t mask;
    int32_t number;
    uint8_t qzd;
    bool shown;
  };
  // A thread must pass the class bits and the parity bits together, so 2001 fails the first mask
  // by its class and the second by its parity. Bit 0x400 narrows the choice further instead of
  // widening it.
  const Case cases[] = {
      {0x1 | 0x70, 500, 0, true},        // passenger class only
      {0x1 | 0x70, 2001, 0, false},      //
      {0xF | 0x10, 2002, 0, true},       // even only
      {0xF | 0x10, 2001, 0, false},      //
      {0xF | 0x20, 0, 0, false},         // number 0 needs 0x40
      {0xF | 0x40, 0, 0, true},          //
      {0x7F | 0x400, 2001, 0, false},    // out-of-gauge trains only
      {0x7F | 0x400, 2001, PE_Inf_Negab, true},
  };
  HemDisplayFilter f;
  f.shown = 0x02;
  for (const Case& c : cases) {
    f.realMask = c.mask;
    HemThread t;
    t.ident.numberTrain = c.number;
    t.ident.QZD = c.qzd;
    EXPECT_EQ(t.MatchesFilter(f), c.shown) << std::hex << c.mask << std::dec << " " << c.number;
  }
}

// The arguments are the length limit, whether the digits of Negabarit follow the Н, and whether
// the index replaces the number. Digits "0000" remove the Н as well, and a limit of 5 leaves just
// the number.
TEST_F(HemRecords, TheCaptionSpellsTheTrainsProperties) {
  HemThread t;
  t.ident.numberTrain = 2001;
  t.ident.QZD = 0x0F;
  std::memcpy(t.ident.Negabarit, "1234", 5);
  EXPECT_EQ(t.GetCaption(15, true, false), "2001ДТВМН1234");
  EXPECT_EQ(t.GetCaption(15, false, false), "2001ДТВМН");
  EXPECT_EQ(t.GetCaption(5, true, false), "2001");
  std::memcpy(t.ident.Negabarit, "0000", 5);
  EXPECT_EQ(t.GetCaption(15, true, false), "2001ДТВМ");
  std::memcpy(t.ident.index, "1234 567 8901", 14);
  EXPECT_EQ(t.GetCaption(15, true, true), "1234-567-8901");
}

TEST_F(HemRecords, PseudoIdsAndKindsOfThreads) {
  HemThread t;
  // The top bit does not hide a station tag: 0xFD counts like 0x7D. The neighbouring tag 0x7C is
  // no station's.
  for (const auto& [pe, unit, station] : {std::tuple{0, true, false}, {0x0FFFFFFF, true, false},
                                           {0x10000000, false, false}, {0x7D000103, false, true},
                                           {int32_t(0xFD000103u), false, true}, {0x7E00FF01, false, true},
                                           {0x7C000001, false, false}}) {
    t.PeDBA = pe;
    EXPECT_EQ(t.IsUnitBound(), unit) << std::hex << pe;
    EXPECT_EQ(t.IsStationPseudoPe(), station) << std::hex << pe;
  }
  HemEvent events[4] = {Event(ha_WARN_ON, 1, 100), Event(ha_WARN_OFF, 2, 100), Event(ha_WARN_INFO, 0, 0),
                        Event(ha_WIND_INFO, 0, 0)};
  HemThread mark = Thread(events, 3);
  mark.PeDBA = 0x10000001;
  EXPECT_TRUE(mark.IsWarningMark());
  EXPECT_EQ(mark.NetKind(), 4);
  // Raising the count brings the fourth entry, ha_WIND_INFO, into view, and that turns the warning
  // mark into a possession mark.
  mark.fact = 4;
  EXPECT_TRUE(mark.IsPossessionMark());
  EXPECT_FALSE(mark.IsWarningMark());
  mark.PeDBA = 5;  // a unit's thread is no mark
  EXPECT_FALSE(mark.IsPossessionMark());
  EXPECT_EQ(mark.NetKind(), 1);
  // PeDBA is still 5 here, so these flags decide the kind ahead of the unit's id.
  mark.flags_data = TF_ASOUP | TF_NORM;
  EXPECT_EQ(mark.NetKind(), 16);
}

TEST_F(HemRecords, TimeLookupsSkipInformationEntriesAndMayPreferStations) {
  HemEvent events[6] = {Event(ha_MOVE, 100, 1, 2),   Event(ha_ICNTXT_INFO, 150, 2), Event(ha_STOP, 200, 2),
                        Event(ha_START, 260, 2),     Event(ha_MOVE, 300, 2, 3),     Event(ha_WARN_INFO, 999, 0)};
  HemThread t = Thread(events, 6, 2001);
  t.PeDBA = 42;
  // The entry at 999 is information and is skipped. With true, the span event at 300 is skipped
  // too, leaving the start at 260.
  EXPECT_EQ(t.LastEventTime(false), 300);
  EXPECT_EQ(t.LastEventTime(true), 260);
  EXPECT_EQ(t.FirstEventTime(false), 100);
  EXPECT_EQ(t.FirstEventTime(true), 200);
  // Index 1 is information, so the search goes on back to index 0. An index outside the thread,
  // such as 6 or -1, gives 0.
  EXPECT_EQ(t.EventTimeBefore(2, false), 100);
  EXPECT_EQ(t.EventTimeBefore(6, false), 0);
  EXPECT_EQ(t.EventTimeAfter(3, true), 300);  // no station event after: the first met
  EXPECT_EQ(t.EventTimeAfter(-1, false), 0);
  t.PeDBA = 0x10000000;  // only a unit's thread answers
  EXPECT_EQ(t.LastEventTime(false), 0);

  const int32_t two[] = {2};
  HemEvent found;
  ASSERT_TRUE(t.FirstEventAtStations(found, two, 1));
  // A span event counts for either of its stations: the move from 1 to 2 is the first at station
  // 2, and the move from 2 to 3 the last.
  EXPECT_EQ(found, events[0]);
  ASSERT_TRUE(t.LastEventAtStations(found, two, 1));
  EXPECT_EQ(found, events[4]);
  const int32_t nine[] = {9};
  EXPECT_FALSE(t.FirstEventAtStations(found, nine, 1));
  // A failed search resets the output, so the event found before does not linger.
  EXPECT_EQ(found, HemEvent());

  EXPECT_TRUE(t.PassesPlace(Event(ha_STOP, 0, 2)));
  EXPECT_FALSE(t.PassesPlace(Event(ha_STOP, 0, 3)));  // only a span reaches 3
  // No single event covers 1 to 3; it is enough that the thread's spans reach both stations.
  EXPECT_TRUE(t.PassesPlace(Event(ha_MOVE, 0, 1, 3)));
  EXPECT_FALSE(t.PassesPlace(Event(ha_MOVE, 0, 1, 9)));
  EXPECT_FALSE(t.HasNoStationEvent());
  HemThread spans = Thread(events, 1);
  EXPECT_TRUE(spans.HasNoStationEvent());
}

TEST_F(HemRecords, DeviationsAreShownByTheThreadsFlagOrItsNumbersClass) {
  struct Case {
    int32_t number;
    uint32_t word;
    bool shown;
  };
  // Bit 0x10000 covers 2001, bit 0x8000 covers 500 and 6500, and 5000 belongs to neither class
  // even with both bits set.
  for (const Case& c : {Case{2001, 0x10000, true}, Case{2001, 0x8000, false}, Case{500, 0x8000, true},
                        Case{6500, 0x8000, true}, Case{6500, 0x10000, false}, Case{5000, 0x18000, false}}) {
    HemThread t;
    t.ident.numberTrain = c.number;
    EXPECT_EQ(t.ShowsDeviations(c.word), c.shown) << c.number << " " << std::hex << c.word;
    t.flags_data = TF_DEVATIONSHOW;
    EXPECT_TRUE(t.ShowsDeviations(0));
  }
}

TEST_F(HemRecords, StationPseudoIdsCarryTheirTagAndStationNumber) {
  // The tag fills the top byte and the three numbers one byte each: 1, 2, 3 give 0x010203 below
  // it. A last number of 0 gives no id at all.
  EXPECT_EQ(HemPseudoPe(false, 1, 2, 3), 0x7D010203);
  EXPECT_EQ(HemPseudoPe(true, 1, 2, 3), 0x7E010203);
  EXPECT_EQ(HemPseudoPe(false, 1, 2, 0), 0);
  // Only the tag changes; the top bit and the lower three bytes stay.
  EXPECT_EQ(HemRetagPseudoPe(int32_t(0xFD010203u), true), int32_t(0xFE010203u));
  EXPECT_EQ(HemRetagPseudoPe(0x7E010203, false), 0x7D010203);
  HemThread t;
  t.PeDBA = HemPseudoPe(true, 9, 9, 7);
  EXPECT_TRUE(t.IsStationPseudoPe());
  EXPECT_EQ(t.NetKind(), 2);
}

}  // namespace
