// Painted elements on the sample polygon: the pieces of their pictures, the
// numbering of their ends, the variants that the switch positions select,
// the ends by which neighbours join, the event records of state changes,
// and damaged pictures that are logged instead of stopping the program.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/Painted.h"
#include "Se/SimulationServices.h"
#include "Se/Tracks.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/EventPro.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "sample_fixture.h"
#include "testsupport/support.h"
#include "qzlib/Packed.h"

namespace {

namespace fs = std::filesystem;

std::string Named(const std::string& base, int station) { return base + static_cast<char>(station); }

class PaintedTest : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
  }
  void TearDown() override {
    EventPro::Instance().Close();
    SampleFixture::TearDown();
  }

  static o_spaint Element(const std::string& base, int station) { return o_spaint(o_base(Named(base, station), true)); }
  static std::vector<PieceHeader> Pieces(const o_base& e) {
    std::vector<PieceHeader> all;
    for (PictureCursor c(e); c.AtPiece(); c.Next()) all.push_back(c.Header());
    return all;
  }
  // The first record of the element's picture, changed by `change`.
  template <typename F>
  void DamageFirstRecord(const o_base& e, F change) {
    ASSERT_EQ(recstore::SetCurrentOwner(recstore::SLIDE_SET, e.Address()), recstore::kOk);
    ASSERT_EQ(recstore::FirstMember(recstore::SLIDE_SET), recstore::kOk);
    recstore::DbAddr a = 0;
    ASSERT_EQ(recstore::GetCurrentMember(recstore::SLIDE_SET, &a), recstore::kOk);
    recstore::SlideRec rec{};
    ASSERT_EQ(recstore::SetCurrentRecord(a), recstore::kOk);
    ASSERT_EQ(recstore::ReadRecord(rec), recstore::kOk);
    change(reinterpret_cast<uint8_t*>(rec.SLIDE_DATA));
    ASSERT_EQ(recstore::WriteRecord(rec), recstore::kOk);
  }
  void SetLive(const std::string& sw, int station, uint8_t state) {
    const o_base e(Named(sw, station), true);
    ModelMemory::Instance().LiveView().at(e.HARD_POS) = state;
    ModelMemory::Instance().StateView().at(e.HARD_POS) = state;
  }
  std::string SeriousErr() const { return dir_.Read("serious.err"); }

};

TEST_F(PaintedTest, UnnumberedEndsAreNumberedInTheOrderTheyFirstAppearAndKept) {
  o_spaint section = Element("3СП", 1);
  std::vector<PieceHeader> pieces = Pieces(section);
  ASSERT_EQ(pieces.size(), 2u);
  // The sample is composed unnumbered; the load numbered every picture, as
  // the count does. The ends are made unnumbered again here.
  for (const PieceHeader& h : pieces)
    for (const PieceEnd& e : h.ends) EXPECT_NE(e.number, kUnnumberedEnd) << "numbered at the load";
  const std::vector<PieceHeader> atLoad = pieces;
  {
    size_t p = 0;
    for (PictureCursor c(section); c.AtPiece() && p < pieces.size(); c.Next(), ++p) {
      PieceHeader h = pieces[p];
      for (PieceEnd& e : h.ends) e.number = kUnnumberedEnd;
      ASSERT_TRUE(c.RewriteHeader(h));
    }
  }
  pieces = Pieces(section);
  ASSERT_EQ(pieces[0].ends[0].number, kUnnumberedEnd);
  EXPECT_EQ(pieces[0].slaveCount, 1);
  EXPECT_EQ(pieces[0].required[0], 2);

  EXPECT_EQ(section.EndCount(), 3);
  pieces = Pieces(section);  // read again: the numbers are in the store
  EXPECT_EQ(pieces[0].ends[0].number, 0);  // (23,4) west
  EXPECT_EQ(pieces[0].ends[1].number, 1);  // (28,4) east
  EXPECT_EQ(pieces[1].ends[0].number, 2);  // (22,3) north-west
  EXPECT_EQ(pieces[1].ends[1].number, 1) << "the same place keeps its number";
  EXPECT_EQ(section.EndCount(), 3) << "counting again changes nothing";
  for (size_t p = 0; p < pieces.size(); ++p)
    for (int e = 0; e < 2; ++e) EXPECT_EQ(pieces[p].ends[e].number, atLoad[p].ends[e].number) << "the load's numbers";

  const auto d = section.EndDescriptor(2);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->dx, -1);
  EXPECT_EQ(d->dy, -1);
  EXPECT_EQ(d->x, 22 - 26);
  EXPECT_EQ(d->y, 3 - 4);
  EXPECT_FALSE(section.EndDescriptor(3).has_value());
  EXPECT_TRUE(section.HasSegment(1, 0));
  EXPECT_TRUE(section.HasSegment(2, 1));
  EXPECT_FALSE(section.HasSegment(0, 2)) << "no piece runs from one side of the switch to the other";
}

TEST_F(PaintedTest, SwitchPositionsSelectTheVariant) {
  o_spaint section = Element("1СП", 1);
  ASSERT_EQ(section.EndCount(), 3);
  struct Case {
    uint8_t state;
    std::pair<int, int> ends;
  } cases[] = {{2, {0, 1}}, {1, {0, 2}}, {0x82, {0, 1}} /* blink bits are not the position */};
  for (const Case& c : cases) {
    SetLive("1", 1, c.state);
    EXPECT_EQ(section.LiveEnds(), c.ends) << int{c.state};
    EXPECT_EQ(section.CurrentEnds(), c.ends) << int{c.state};
  }
  // A position that no piece shows: logged, no ends, no stop.
  SetLive("1", 1, 3);
  EXPECT_FALSE(section.LiveEnds().has_value());
  EXPECT_NE(SeriousErr().find("Ошибка изображения объекта"), std::string::npos);
  // A section without switch members shows its only piece.
  o_spaint track = Element("IП", 1);
  track.EndCount();
  EXPECT_EQ(track.LiveEnds(), std::make_pair(0, 1));
}

TEST_F(PaintedTest, NeighboursJoinByTheirDrawnEnds) {
  o_spaint section = Element("1СП", 1);
  SetLive("1", 1, 2);
  struct Case {
    const char* neighbour;
    int station;
    JoinedEnds expected;
  } cases[] = {
      {"IП", 1, {true, 1, 0}},   // through the current variant
      {"3П", 1, {true, 2, 0}},   // the branch, not set: found among all ends
      {"IIП", 1, {false, -1, -1}},
  };
  for (const Case& c : cases) {
    const JoinedEnds j = section.JoiningEnds(o_base(Named(c.neighbour, c.station), true).Address());
    EXPECT_EQ(j.found, c.expected.found) << c.neighbour;
    EXPECT_EQ(j.mine, c.expected.mine) << c.neighbour;
    EXPECT_EQ(j.theirs, c.expected.theirs) << c.neighbour;
  }
}

TEST_F(PaintedTest, TheElementAtACellFollowsTheLinesFromASwitchOrALineCell) {
  struct Case {
    int station, x, y;
    const char* name;
  } cases[] = {
      {1, 6, 4, "1СП"},   // the switch's cell: the switch is not painted here
      {1, 10, 4, "IП"},   // a line cell
      {1, 28, 5, "Ч"},    // a signal stands at its own cell
      {2, 5, 4, "1СП"},
  };
  for (const Case& c : cases) {
    const o_spaint e(c.station, c.x, c.y, 0, 0);
    EXPECT_EQ(e.Address(), o_base(Named(c.name, c.station), true).Address()) << c.x << "," << c.y;
  }
  EXPECT_EQ(o_spaint(1, 5, 2, 0, 0).Address(), 0u) << "an empty cell";
}

TEST_F(PaintedTest, BoundsCoverThePiecesAndTheMarkingFrame) {
  o_spaint track = Element("IП", 1);  // one piece from (7,4) to (22,4), anchor (14,4)
  const PictureRect drawn{56, 32, 184, 40};
  EXPECT_EQ(track.Bounds(), drawn);
  track.OBJ_BROKED = static_cast<char>(0x20);
  EXPECT_EQ(track.Bounds(), drawn) << "the frame lies inside the piece";
  o_spaint signal = Element("Ч", 1);  // one cell at (28,5)
  EXPECT_EQ(signal.Bounds(), (PictureRect{224, 40, 232, 48}));
}

TEST_F(PaintedTest, StateChangesWriteEventRecordsForStatesWithACode) {
  EventPro& protocol = EventPro::Instance();
  ASSERT_EQ(protocol.Open((dir_ / "system.pro").string(), "QZ SystemPro", 86400), 0);
  // The records already there (the ring's start record) are skipped.
  auto records = [&protocol] {
    std::vector<EventBody> all;
    protocol.Flush();
    protocol.SeekTime(0);
    int32_t time = 0;
    EventBody body{};
    while (protocol.Next(time, body))
      if (body.kind == kEventStateChange) all.push_back(body);
    return all;
  };
  o_spaint track = Element("IП", 1);  // states 0, 1, 2
  track.StateChanged(0, 1);
  EXPECT_TRUE(records().empty()) << "no event codes, no records";

  track.PRO_12[0][0] = 41;  // state 1
  track.PRO_12[1][1] = 43;  // state 2 blinking
  track.StateChanged(0, 1);  // only the new state has a code
  track.StateChanged(0x82, 1);
  const std::vector<EventBody> got = records();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].code, 41);
  EXPECT_EQ(qz::Value(got[0].flags), 1u);
  EXPECT_EQ(qz::Value(got[0].station), 1);
  EXPECT_EQ(qz::Value(got[0].object), track.Address());
  EXPECT_EQ(got[1].code, 43) << "the old state first";
  EXPECT_EQ(got[1].flags, 2u);
  EXPECT_EQ(got[2].code, 41);
  EXPECT_EQ(qz::Value(got[2].flags), 1u);
}

TEST_F(PaintedTest, DamagedPicturesAreLoggedAndEndTheWalk) {
  // One element of the sample damaged for each case.
  struct Case {
    const char* what;
    const char* element;
    void (*change)(uint8_t*);
  } cases[] = {
      {"a length beyond the records", "IП", [](uint8_t* b) { b[27] = 0x10, b[28] = 0x27; }},
      {"a negative length", "IIП", [](uint8_t* b) { b[28] = 0x80; }},
      {"a direction outside -1..1", "Н2П", [](uint8_t* b) { b[13] = 5; }},
  };
  for (const Case& c : cases) {
    o_spaint track = Element(c.element, 1);
    DamageFirstRecord(track, c.change);
    EXPECT_TRUE(Pieces(track).empty()) << c.what;
    EXPECT_EQ(track.EndCount(), 0) << c.what;
    EXPECT_FALSE(track.EndDescriptor(0).has_value()) << c.what;
    EXPECT_FALSE(track.LiveEnds().has_value()) << c.what;
    EXPECT_NE(SeriousErr().find("Повреждена композиция станций: объект"), std::string::npos) << c.what;
  }
}

TEST_F(PaintedTest, BuildingThePictureRemovesThePiecesAndCutsTheLines) {
  o_spaint track = Element("Н1П", 1);
  ASSERT_EQ(Pieces(track).size(), 1u);
  track.BuildPicture();
  EXPECT_TRUE(Pieces(track).empty());
  const StationRecord& s = StationTable().at(0);
  EXPECT_EQ(objgrid::CellCode(s, 33, 4), objgrid::kEmptyCell);
  EXPECT_EQ(objgrid::CellCode(s, 30, 4), objgrid::kEmptyCell);
  EXPECT_NE(objgrid::CellCode(s, 37, 4), objgrid::kEmptyCell) << "the next section keeps its lines";
  // A piece written back is read as before.
  PieceHeader h;
  h.ends[0] = {-1, 0, -4, 0};
  h.ends[1] = {1, 0, 2, 0};
  h.length = 100;
  std::vector<uint8_t> bytes(h.Size(), 0xAB);
  WritePieceHeader(h, bytes);
  ASSERT_TRUE(PictureCursor::WritePiece(track, bytes));
  PictureCursor c(track);
  ASSERT_TRUE(c.AtPiece());
  std::vector<uint8_t> back;
  ASSERT_TRUE(c.ReadPiece(back));
  EXPECT_EQ(back, bytes);
  c.Next();
  EXPECT_FALSE(c.AtPiece());
}

}  // namespace

namespace {

// The cells at an element's ends: the picture's offset added to the
// element's own cell; an unknown end code names the element's cell.
class ObjectEndCellTest : public PaintedTest {};

TEST_F(ObjectEndCellTest, GivesTheAbsoluteCellAtAnEndAndTheElementsOwnForAnUnknownCode) {
  o_spaint section = Element("3СП", 1);
  ASSERT_EQ(qz::Value(section.OBJ_X), 26);
  ASSERT_EQ(qz::Value(section.OBJ_Y), 4);
  const struct {
    int32_t code;
    int16_t x, y;
    int dx, dy;
    int32_t recorded;
  } cases[] = {{0, 23, 4, -1, 0, 0}, {1, 28, 4, 1, 0, 1}, {2, 22, 3, -1, -1, 2}, {7, 26, 4, 0, 0, 0},
               {-1, 26, 4, 0, 0, 0}};
  for (const auto& c : cases) {
    ObjectEndRecord record;
    record.code = 99;
    ObjectEndRecord& back = ObjectEndCell(record, section, c.code);
    EXPECT_EQ(&back, &record);
    EXPECT_EQ(record.x, c.x) << c.code;
    EXPECT_EQ(record.y, c.y) << c.code;
    EXPECT_EQ(record.dx, c.dx) << c.code;
    EXPECT_EQ(record.dy, c.dy) << c.code;
    EXPECT_EQ(record.code, c.recorded) << c.code;
    EXPECT_EQ(record.elementX, 26);
    EXPECT_EQ(record.elementY, 4);
    EXPECT_EQ(qz::Value(record.station), &section.Station());
  }
}

TEST_F(ObjectEndCellTest, StationPairOfObjectFollowsThePictureTheSwitchPositionSelects) {
  const uint32_t section = o_base(Named("1СП", 1), true).Address();
  const struct {
    uint8_t state;
    int32_t first, second;
  } cases[] = {{2, 0, 1}, {1, 0, 2}, {3, 0, 0} /* no picture: logged, no codes */};
  for (const auto& c : cases) {
    SetLive("1", 1, c.state);
    int32_t first = -1, second = -1;
    StationPairOfObject(section, first, second);
    EXPECT_EQ(first, c.first) << int{c.state};
    EXPECT_EQ(second, c.second) << int{c.state};
  }
}

}  // namespace
