// The object grids of the sample polygon, read from its composition as the
// program reads it: the lines from the cells of its switches, signals and
// tracks lead to the elements drawn there, and every end of a track joins
// the end of the neighbour drawn beside it.
#include "Se/grid/ObjectGrid.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Se/Painted.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "testsupport/support.h"
#include "qzlib/GameSlots.h"

namespace {

namespace fs = std::filesystem;
using objgrid::EndDescriptor;
using objgrid::GridCell;

// A stored element: its name without the station suffix, station number,
// station cell and nature.
struct Element {
  std::string name;
  int station = 0;
  int x = 0, y = 0;
  int nature = 0;
};

std::vector<Element> StoredElements() {
  std::vector<Element> all;
  for (int s = recstore::FirstRecord(recstore::OBJ_REC); s == recstore::kOk;
       s = recstore::NextRecord(recstore::OBJ_REC)) {
    recstore::ObjRec rec{};
    if (recstore::ReadRecord(&rec, sizeof rec, recstore::OBJ_REC) != recstore::kOk) continue;
    const size_t length = strnlen(rec.OBJNAME, sizeof rec.OBJNAME);
    if (length < 2) continue;
    Element e;
    // Stored names are 866 (as compositions carry them); the tables below are 1251.
    e.name = plat::FromUtf8(plat::ToUtf8(std::string_view(rec.OBJNAME, length - 1), plat::CodePage::Cp866));
    e.station = static_cast<uint8_t>(rec.OBJNAME[length - 1]);
    const StationRecord& station = StationTable().at(e.station - 1);
    e.x = rec.OBJ_X - station.Origin[0];
    e.y = rec.OBJ_Y - station.Origin[1];
    e.nature = static_cast<uint8_t>(rec.OBJ_NATURE);
    all.push_back(e);
  }
  return all;
}

// The element model's ends, from the elements' pictures; the element at a
// cell is looked up in the record store as the model does: the first whose
// nature has a bit other than the switch bit.
class SampleEnds : public PaintedEndsAtCell {
 public:
  explicit SampleEnds(std::vector<Element> elements) : elements_(std::move(elements)) {}
  const Element* At(int station, int x, int y) const {
    for (const Element& e : elements_)
      if (e.station == station && e.x == x && e.y == y && (e.nature & 0xFB) != 0) return &e;
    return nullptr;
  }
  const Element& Named(int station, const std::string& name) const {
    for (const Element& e : elements_)
      if (e.station == station && e.name == name) return e;
    ADD_FAILURE() << "no element " << name;
    return elements_.front();
  }

 private:
  std::vector<Element> elements_;
};

class SampleGrid : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One game for the suite's tests: the sample is read once.
    game_ = std::make_unique<GameSlots>();
    game_->Install();
    folder_ = std::make_unique<testsupport::TempFolder>("vel-grid-sample");
    const fs::path out = *folder_ / "out";
    const plat::CapturedRun run = testsupport::RunTool(
        {VEL_MKCOMPOSITION, (fs::path(VEL_SAMPLE_POLYGON) / "polygon.txt").string(), out.string()});
    ASSERT_TRUE(run.Succeeded()) << run.err;
    SetErrorFolder(folder_->path().string());
    // The record store's folder; the settings file is 1251, as these literals.
    const std::string ini = folder_->Write("ambrin.ini", "[пути]\r\nВремФайлы=" + (*folder_ / "store").string() + "\r\n");
    ASSERT_TRUE(ProfileSetFile(ini.c_str()));
    // The icon and font folders are the working folder when the registry
    // names none.
    fs::current_path(out);
    ReadStationComposition((out / "sample.mnc").string(), false);
    ends_ = std::make_unique<SampleEnds>(StoredElements());
  }
  static void TearDownTestSuite() {
    recstore::Close();
    fs::current_path(fs::temp_directory_path());
    ends_.reset();
    folder_.reset();
    game_.reset();
  }

  static const StationRecord& Station(int number) { return StationTable().at(number - 1); }

  // The names of the elements at the cells, in order.
  static std::vector<std::string> Names(int station, const std::vector<GridCell>& cells) {
    std::vector<std::string> names;
    for (const GridCell& c : cells) {
      const Element* e = ends_->At(station, c.x, c.y);
      names.push_back(e ? e->name : "?");
    }
    return names;
  }
  static std::set<std::string> NameSet(int station, const std::vector<GridCell>& cells) {
    const std::vector<std::string> names = Names(station, cells);
    return {names.begin(), names.end()};
  }

  static std::unique_ptr<testsupport::TempFolder> folder_;
  static std::unique_ptr<SampleEnds> ends_;
  static std::unique_ptr<GameSlots> game_;
};
std::unique_ptr<testsupport::TempFolder> SampleGrid::folder_;
std::unique_ptr<SampleEnds> SampleGrid::ends_;
std::unique_ptr<GameSlots> SampleGrid::game_;

TEST_F(SampleGrid, SwitchCellsLeadToTheirSwitchSection) {
  struct Case {
    int station;
    const char* sw;
    std::set<std::string> sections;
  } cases[] = {
      {1, "1", {"1СП"}}, {1, "2", {"2СП"}}, {1, "3", {"3СП"}}, {1, "4", {"4СП"}}, {2, "1", {"1СП"}},
  };
  for (const Case& c : cases) {
    const Element& sw = ends_->Named(c.station, c.sw);
    ASSERT_EQ(sw.nature, 4) << c.sw;
    EXPECT_FALSE(objgrid::IsElementCell(objgrid::CellCode(Station(c.station), sw.x, sw.y)))
        << "a switch stands in the drawing of its section";
    EXPECT_EQ(NameSet(c.station, TraceGridLines(Station(c.station), sw.x, sw.y, 4)), c.sections)
        << "switch " << c.sw << "@" << c.station;
  }
}

TEST_F(SampleGrid, SignalAndTrackCellsAreElementCells) {
  for (const Element& e : StoredElements()) {
    const bool drawn = e.nature == 1 || e.nature == 2;  // track sections and signals
    if (!drawn) continue;
    const StationRecord& s = Station(e.station);
    EXPECT_TRUE(objgrid::IsElementCell(objgrid::CellCode(s, e.x, e.y))) << e.name << "@" << e.station;
    EXPECT_EQ(Names(e.station, TraceGridLines(s, e.x, e.y, 4)), std::vector<std::string>{e.name});
  }
  // Every cell of a section's drawing leads to the section alone, also
  // the branch beyond a switch and the cells beside another section's.
  struct Case {
    int station, x, y;
    const char* name;
  } cells[] = {
      {1, 0, 4, "1СП"}, {1, 7, 3, "1СП"}, {1, 7, 4, "IП"},   {1, 22, 4, "IП"},  {1, 8, 2, "3П"},
      {1, 22, 3, "3СП"}, {1, 29, 4, "Н1П"}, {1, 35, 4, "Н1П"}, {1, 22, 7, "4СП"}, {1, 7, 7, "2СП"},
      {2, 0, 6, "1СП"}, {2, 3, 6, "1СП"}, {2, 4, 5, "1СП"},  {2, 21, 4, "IП"},
  };
  for (const Case& c : cells)
    EXPECT_EQ(Names(c.station, TraceGridLines(Station(c.station), c.x, c.y, 4)), std::vector<std::string>{c.name})
        << c.x << "," << c.y << "@" << c.station;
  // The lines lead one way, into the anchor.
  EXPECT_EQ(Names(1, TraceLinesToward(Station(1), 30, 4, 1, 0, 4)), std::vector<std::string>{"Н1П"});
  EXPECT_TRUE(TraceLinesToward(Station(1), 30, 4, -1, 0, 4).empty());
  EXPECT_TRUE(TraceGridLines(Station(1), 5, 2, 4).empty()) << "an empty cell";
}

TEST_F(SampleGrid, EveryTrackEndJoinsTheNeighbourDrawnThere) {
  // (station, element, end) -> the joined element and its end; "" for none.
  // The ends are the pictures', numbered as the model numbers them: in the
  // order they first appear (a switch section's straight piece first).
  struct Case {
    int station;
    const char* name;
    int end;
    const char* neighbour;
    int itsEnd;
  } cases[] = {
      {1, "1СП", 0, "", -1},     {1, "1СП", 1, "IП", 0},    {1, "1СП", 2, "3П", 0},
      {1, "IП", 0, "1СП", 1},    {1, "IП", 1, "3СП", 0},    {1, "3П", 0, "1СП", 2},
      {1, "3П", 1, "3СП", 2},    {1, "3СП", 0, "IП", 1},    {1, "3СП", 2, "3П", 1},
      {1, "3СП", 1, "Н1П", 0},   {1, "Н1П", 0, "3СП", 1},   {1, "Н1П", 1, "Н2П", 0},
      {1, "Н2П", 0, "Н1П", 1},   {1, "Н2П", 1, "Н3П'2", 0},   {1, "Н3П'2", 0, "Н2П", 1},
      {1, "Н3П'2", 1, "", -1},     {1, "2СП", 0, "Ч4П'3", 1},   {1, "2СП", 1, "IIП", 0},
      {1, "2СП", 2, "4П", 0},    {1, "IIП", 0, "2СП", 1},   {1, "IIП", 1, "4СП", 0},
      {1, "4П", 0, "2СП", 2},    {1, "4П", 1, "4СП", 2},    {1, "4СП", 0, "IIП", 1},
      {1, "4СП", 2, "4П", 1},    {1, "4СП", 1, "Ч3П", 0},   {1, "Ч3П", 0, "4СП", 1},
      {1, "Ч3П", 1, "Ч2П", 0},   {1, "Ч2П", 1, "Ч1П'2", 0},   {1, "Ч1П'2", 0, "Ч2П", 1},
      {1, "Ч1П'2", 1, "", -1},     {1, "Ч4П'3", 0, "", -1},     {1, "Ч4П'3", 1, "2СП", 0},
      {2, "1СП", 0, "", -1},     {2, "1СП", 1, "IП", 0},
      {2, "1СП", 2, "", -1},     {2, "IП", 0, "1СП", 1},    {2, "IП", 1, "", -1},
  };
  for (const Case& c : cases) {
    const Element& e = ends_->Named(c.station, c.name);
    std::vector<EndDescriptor> ends;
    ASSERT_TRUE(ends_->EndsAt(Station(c.station), e.x, e.y, ends)) << c.name;
    ASSERT_LT(static_cast<size_t>(c.end), ends.size()) << c.name;
    EndDescriptor end = ends[c.end];
    end.station = &Station(c.station);
    end.x += e.x, end.y += e.y, end.anchorX = e.x, end.anchorY = e.y;
    const objgrid::JoiningEnd j = FindJoiningEnd(end, *ends_);
    const std::string what = std::string(c.name) + "@" + std::to_string(c.station) + " end " + std::to_string(c.end);
    if (*c.neighbour == 0) {
      EXPECT_EQ(j.rank, 0) << what;
      EXPECT_EQ(j.end, -1) << what;
      continue;
    }
    EXPECT_GE(j.rank, 1) << what;
    const std::vector<std::string> joined = Names(c.station, {{j.anchorX, j.anchorY}});
    EXPECT_EQ(joined, std::vector<std::string>{c.neighbour}) << what;
    EXPECT_EQ(j.end, c.itsEnd) << what;
  }
}

TEST_F(SampleGrid, CuttingEverySectionEmptiesTheTrackLines) {
  // As the painted elements do when they build their pictures: the lines of
  // each track section and signal are cut in turn, and nothing stays.
  for (int number : {1, 2}) {
    StationRecord s = Station(number);
    for (int nature : {1, 2}) {
      for (const Element& e : StoredElements()) {
        if (e.station == number && e.nature == nature) {
          EXPECT_TRUE(CutObjectLines(s, e.x, e.y)) << e.name;
        }
      }
    }
    EXPECT_EQ(s.ObjectGrid, std::vector<uint8_t>(s.ObjectGrid.size(), objgrid::kEmptyCell)) << number;
  }
}

}  // namespace
