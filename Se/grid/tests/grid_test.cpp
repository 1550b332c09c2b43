// The object-grid walks on small hand-drawn grids: the cases the sample
// polygon does not draw (dead ends, crossings, merging lines, erasure) and
// damaged grids that loop or hold nonsense.
#include "Se/grid/ObjectGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "qzlib/error.h"
#include "testsupport/support.h"

namespace {

using objgrid::EndDescriptor;
using objgrid::GridCell;

// The drawing characters of mkcomposition's default legend, and a few more
// for the cells these tests need: '+' a crossing of the horizontal and the
// vertical full lines, 'Y' the horizontal line with a half line to the
// south-east (a switch), digits a lone half line in that direction.
std::map<char, uint8_t> Legend() {
  std::map<char, uint8_t> legend = {{'.', 0xFF}, {' ', 0xFF}, {'-', 0x9F}, {'/', 0xAF}, {'|', 0xBF},
                                    {'\\', 0xCF}, {'o', 0x8F}, {'>', 0x0F}, {'<', 0x4F}, {'+', 0x9B},
                                    {'Y', 0x97}};
  for (int d = 0; d < 8; ++d) legend[static_cast<char>('0' + d)] = static_cast<uint8_t>(d * 16 + 15);
  return legend;
}

StationRecord Grid(const std::vector<std::string>& rows) {
  StationRecord s;
  std::snprintf(s.StationName, sizeof s.StationName, "Test");
  s.Rows = static_cast<int16_t>(rows.size());
  s.Columns = static_cast<int16_t>(rows.at(0).size());
  const auto legend = Legend();
  for (const std::string& row : rows)
    for (char c : row) s.ObjectGrid.push_back(legend.at(c));
  return s;
}

GridCell At(int x, int y) { return {x, y}; }

std::vector<GridCell> Cells(std::initializer_list<GridCell> cells) { return cells; }

std::string Row(const StationRecord& s, int y) {
  std::string out;
  char hex[4];
  for (int x = 0; x < s.Columns; ++x) {
    std::snprintf(hex, sizeof hex, "%02X ", objgrid::CellCode(s, x, y));
    out += hex;
  }
  return out;
}

// The error log of drawing errors (serious.err in the error folder).
std::string SeriousErr(const testsupport::TempFolder& folder) { return folder.Read("serious.err"); }

TEST(ObjectGridCodes, CarriedAndSingleDirections) {
  // A full horizontal line with nothing in the other half starts in 0 and 4.
  for (int d = 0; d < 8; ++d) EXPECT_EQ(objgrid::CarriesDirection(0x9F, d), d == 0 || d == 4) << d;
  EXPECT_TRUE(objgrid::CarriesDirection(0xA3, 1)) << "rising diagonal";
  EXPECT_TRUE(objgrid::CarriesDirection(0xA3, 3)) << "half line 3";
  EXPECT_FALSE(objgrid::CarriesDirection(0xA3, 7));
  EXPECT_EQ(objgrid::SingleDirection(0x5F), 5);
  EXPECT_EQ(objgrid::SingleDirection(0xD2), 2) << "13 means nothing, as 15 does";
  EXPECT_EQ(objgrid::SingleDirection(0x52), -1) << "two half lines";
  EXPECT_EQ(objgrid::SingleDirection(0x9F), -1) << "a full line";
  EXPECT_TRUE(objgrid::IsElementCell(0x8F));
  EXPECT_TRUE(objgrid::IsElementCell(0x38));
  EXPECT_FALSE(objgrid::IsElementCell(0xFF));
  const StationRecord s = Grid({"o-"});
  EXPECT_EQ(objgrid::CellCode(s, -1, 0), objgrid::kEmptyCell);
  EXPECT_EQ(objgrid::CellCode(s, 2, 0), objgrid::kEmptyCell);
}

TEST(ObjectGridTrace, LinesLeadToTheElementsAtTheirEnds) {
  const StationRecord s = Grid({
      "..o..",  //
      "..|..",  //
      "o-+-o",  //
      "..|..",  //
      "..o..",  //
      "o-Y-o",  //
      "...\\.",  //
      ".....",  //
  });
  struct Case {
    const char* what;
    int x, y;
    std::vector<GridCell> ends;
  } cases[] = {
      {"an element cell gives itself", 0, 2, Cells({{0, 2}})},
      {"a crossing is passed straight", 1, 2, Cells({{4, 2}, {0, 2}})},
      {"the crossing cell itself", 2, 2, Cells({{4, 2}, {2, 0}, {0, 2}, {2, 4}})},
      {"the vertical through the crossing", 2, 1, Cells({{2, 0}, {2, 4}})},
      {"a line passes straight through a fork", 1, 5, Cells({{4, 5}, {0, 5}})},
      {"the fork cell: its branch ends in an empty cell", 2, 5, Cells({{4, 5}, {0, 5}})},
      {"from the branch the walk forks at the switch", 3, 6, Cells({{4, 5}, {0, 5}})},
      {"an empty cell", 1, 0, Cells({})},
      {"outside the grid", 9, 9, Cells({})},
  };
  for (const Case& c : cases) EXPECT_EQ(TraceGridLines(s, c.x, c.y, 4), c.ends) << c.what;
}

TEST(ObjectGridTrace, RepeatedAndDeadEndsAndCapacity) {
  testsupport::TempFolder folder("vel-grid");
  SetErrorFolder(folder.path().string());
  // Both lines of the middle cell reach the element on the left: the half
  // line turns the walk back.
  EXPECT_EQ(TraceGridLines(Grid({"o-<"}), 1, 0, 4), Cells({{0, 0}}));
  // A line that ends in an empty cell gives nothing there.
  EXPECT_EQ(TraceGridLines(Grid({"o--.."}), 1, 0, 4), Cells({{0, 0}}));
  EXPECT_EQ(TraceGridLines(Grid({".--.."}), 1, 0, 4), Cells({}));
  // More ends than room: the first are kept and the drawing error logged.
  EXPECT_EQ(TraceGridLines(Grid({"o+o", ".o."}), 1, 0, 2), Cells({{2, 0}, {0, 0}}));
  EXPECT_NE(SeriousErr(folder).find("место для 2"), std::string::npos)
      << SeriousErr(folder);
}

TEST(ObjectGridStep, StepAlongLineAndTraceToward) {
  const StationRecord s = Grid({
      "o-Y-o",  //
      ".....",  //
  });
  int x = 1, y = 0, dx = 1, dy = 0;
  EXPECT_TRUE(StepAlongLine(s, x, y, dx, dy));
  EXPECT_EQ(At(x, y), At(2, 0));
  EXPECT_EQ(dx, 1);
  x = 3, y = 0, dx = 1, dy = 0;
  EXPECT_TRUE(StepAlongLine(s, x, y, dx, dy));
  EXPECT_EQ(At(x, y), At(4, 0)) << "onto the element";
  EXPECT_EQ(dx, 0);
  EXPECT_FALSE(StepAlongLine(s, x, y, dx, dy)) << "no direction left";
  dx = 1;
  EXPECT_FALSE(StepAlongLine(s, x, y, dx, dy)) << "an element cell";
  EXPECT_EQ(dx, 0);
  x = 1, y = 0, dx = 0, dy = 1;
  EXPECT_FALSE(StepAlongLine(s, x, y, dx, dy)) << "a direction the cell does not carry";
  x = 2, y = 0, dx = 1, dy = 1;
  EXPECT_TRUE(StepAlongLine(s, x, y, dx, dy));
  EXPECT_EQ(At(x, y), At(3, 1));
  EXPECT_EQ(dx, 0) << "an empty cell: no direction";

  // From the fork, only the directions towards (1, 1): east and south-east.
  EXPECT_EQ(TraceLinesToward(s, 2, 0, 1, 1, 4), Cells({{4, 0}, {3, 1}}));
  EXPECT_EQ(TraceLinesToward(s, 2, 0, -1, 0, 4), Cells({{0, 0}}));
  EXPECT_EQ(TraceLinesToward(s, 0, 0, 1, 0, 4), Cells({{0, 0}})) << "an element cell gives itself";
  // A half line at the grid's edge: the walk ends on the last cell inside.
  EXPECT_EQ(TraceLinesToward(Grid({"o-->"}), 1, 0, 1, 0, 4), Cells({{3, 0}}));
}

TEST(ObjectGridEnds, CompareEndsRanks) {
  auto End = [](int x, int y, int dx, int dy) {
    EndDescriptor e;
    e.x = x, e.y = y, e.dx = dx, e.dy = dy;
    return e;
  };
  struct Case {
    EndDescriptor a, b;
    int rank;
  } cases[] = {
      {End(5, 5, 1, 0), End(5, 5, -1, 0), 1},   // one cell, opposite
      {End(5, 5, 1, 0), End(6, 5, -1, 0), 2},   // neighbours facing each other
      {End(5, 5, 1, 1), End(6, 6, -1, -1), 2},  // the same on a diagonal
      {End(5, 5, 1, 0), End(5, 5, -1, 1), 3},   // one cell, not quite opposite
      {End(5, 5, 1, -1), End(6, 4, -1, 0), 4},  // one points at the other
      {End(5, 5, 1, 0), End(6, 5, 1, 0), 0},    // the same way
      {End(5, 5, 1, 0), End(7, 5, -1, 0), 0},   // two cells apart
      {End(5, 5, 0, 0), End(5, 5, -1, 0), 0},   // no direction
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareEnds(c.a, c.b), c.rank) << c.a.x << "," << c.a.y << " / " << c.b.x << "," << c.b.y;
    EXPECT_EQ(CompareEnds(c.b, c.a), c.rank);
  }
}

// Ends by anchor cell, as the element model would give them.
class TableOfEnds : public objgrid::ElementEndsAtCell {
 public:
  std::map<std::pair<int, int>, std::vector<EndDescriptor>> ends;
  bool EndsAt(const StationRecord&, int x, int y, std::vector<EndDescriptor>& out) const override {
    auto it = ends.find({x, y});
    if (it == ends.end()) return false;
    out = it->second;
    return true;
  }
  void Add(int ax, int ay, int rx, int ry, int dx, int dy) {
    EndDescriptor e;
    e.x = rx, e.y = ry, e.dx = dx, e.dy = dy;
    ends[{ax, ay}].push_back(e);
  }
};

TEST(ObjectGridJoin, FindJoiningEndKeepsTheBestAndTheLaterOfEqualRanks) {
  // A at (0, 0), B at (4, 0) and C at (2, 2) are all reached from the
  // crossing (2, 0) ahead of the end of C at (1, 0).
  const StationRecord s = Grid({"o-+-o", "..|..", "..o.."});
  EndDescriptor e;
  e.station = &s;
  e.x = 1, e.y = 0, e.dx = 1, e.dy = 0, e.anchorX = 2, e.anchorY = 2;

  TableOfEnds equal;
  equal.Add(0, 0, 2, 0, -1, 0);   // A: end 0 at (2, 0), rank 2
  equal.Add(4, 0, 0, 0, 1, 0);    // B: end 0 joins nothing
  equal.Add(4, 0, -2, 0, -1, 0);  // B: end 1 at (2, 0), rank 2
  equal.Add(2, 2, -1, -2, -1, 0);  // C's own: it would be rank 1, but C is skipped
  // The trace gives B, A, C; they are taken from the last, so B is the later.
  objgrid::JoiningEnd j = FindJoiningEnd(e, equal);
  EXPECT_EQ(j.rank, 2);
  EXPECT_EQ(At(j.anchorX, j.anchorY), At(4, 0));
  EXPECT_EQ(j.end, 1);

  TableOfEnds best = equal;
  best.ends[{0, 0}][0].x = 1;  // A: end 0 at (1, 0) facing C's end: rank 1 ends the search
  j = FindJoiningEnd(e, best);
  EXPECT_EQ(j.rank, 1);
  EXPECT_EQ(At(j.anchorX, j.anchorY), At(0, 0));
  EXPECT_EQ(j.end, 0);

  TableOfEnds none;
  none.Add(4, 0, 0, 0, 1, 0);
  j = FindJoiningEnd(e, none);
  EXPECT_EQ(j.rank, 0);
  EXPECT_EQ(j.end, -1);

  e.dx = 0;
  EXPECT_EQ(FindJoiningEnd(e, equal).rank, 0) << "an end without a direction";
  e.station = nullptr;
  EXPECT_EQ(FindJoiningEnd(e, equal).rank, 0);
}

TEST(ObjectGridJoin, ProbesBesideTheDirection) {
  // Nothing straight ahead of the end at (1, 1) going east; the line of D
  // begins one row down.
  const StationRecord s = Grid({".....", "o....", "..--o"});
  TableOfEnds table;
  table.Add(4, 2, -2, 0, -1, -1);  // D's end at (2, 2), pointing at the end at (1, 1)
  EndDescriptor e;
  e.station = &s;
  e.x = 1, e.y = 1, e.dx = 1, e.dy = 0, e.anchorX = 0, e.anchorY = 1;
  const objgrid::JoiningEnd j = FindJoiningEnd(e, table);
  EXPECT_EQ(j.rank, 4);
  EXPECT_EQ(At(j.anchorX, j.anchorY), At(4, 2));
}

TEST(ObjectGridCut, CutLinesLeaveTheOtherElementsHalves) {
  StationRecord s = Grid({
      "..o..",  //
      "..|..",  //
      "o-+-o",  //
      "..|..",  //
      "..o..",  //
  });
  ASSERT_TRUE(CutObjectLines(s, 0, 2));
  // The element cell is empty; the line's halves that lead to the element on
  // the right stay, and the crossing keeps its vertical line.
  EXPECT_EQ(Row(s, 2), "FF 0F 0B 0F 8F ");
  EXPECT_EQ(TraceGridLines(s, 2, 1, 4), Cells({{2, 0}, {2, 4}}));
  EXPECT_EQ(TraceGridLines(s, 1, 2, 4), Cells({{4, 2}}));
  ASSERT_TRUE(CutObjectLines(s, 4, 2));
  EXPECT_EQ(Row(s, 2), "FF FF FB FF FF ") << "the crossing's horizontal line is gone with both ends";
  ASSERT_TRUE(CutObjectLines(s, 2, 0));
  EXPECT_EQ(Row(s, 1), "FF FF 6F FF FF ");
  EXPECT_EQ(Row(s, 2), "FF FF F6 FF FF ") << "the halves that lead to the element below stay";
  EXPECT_EQ(TraceGridLines(s, 2, 1, 4), Cells({{2, 4}}));

  EXPECT_FALSE(CutObjectLines(s, 1, 1)) << "not an element cell";
  EXPECT_FALSE(CutObjectLines(s, 7, 1)) << "outside";
}

TEST(ObjectGridCut, MergingLinesAreErasedOneByOne) {
  // Two half lines meet in (1, 1), whose half line leads into the element.
  StationRecord s = Grid({
      "7...",  //
      ".0o.",  //
      "1...",  //
  });
  ASSERT_TRUE(CutObjectLines(s, 2, 1));
  for (int y = 0; y < 3; ++y) EXPECT_EQ(Row(s, y), "FF FF FF FF ") << y;
}

TEST(ObjectGridDamaged, LoopsEndAndNonsenseDoesNotStop) {
  testsupport::TempFolder folder("vel-grid");
  SetErrorFolder(folder.path().string());
  // Half lines chasing each other round a ring with no element.
  const StationRecord ring = Grid({
      "006",  //
      "2.6",  //
      "244",  //
  });
  EXPECT_EQ(TraceGridLines(ring, 1, 0, 4), Cells({}));
  EXPECT_EQ(TraceLinesToward(ring, 1, 0, 1, 0, 4), Cells({}));
  EXPECT_NE(SeriousErr(folder).find("замкнута"), std::string::npos);
  // Full lines in a ring of two-half bends: the branch walk ends too.
  StationRecord bends = Grid({"...", "...", "..."});
  bends.ObjectGrid = {0x06, 0x9F, 0x46, 0xBF, 0xFF, 0xBF, 0x02, 0x9F, 0x42};
  EXPECT_EQ(TraceGridLines(bends, 1, 0, 4), Cells({}));

  // Random grids, also shorter than their size says: every walk ends and
  // nothing stops the program.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    StationRecord s;
    s.Columns = static_cast<int16_t>(1 + random() % 9);
    s.Rows = static_cast<int16_t>(1 + random() % 7);
    const int cells = s.Columns * s.Rows - (round % 5 == 0 ? static_cast<int>(random() % 3) : 0);
    const size_t size = static_cast<size_t>(std::max(cells, 0));
    for (size_t i = 0; i < size; ++i) s.ObjectGrid.push_back(static_cast<uint8_t>(random()));
    TableOfEnds table;
    for (int y = 0; y < s.Rows; ++y)
      for (int x = 0; x < s.Columns; ++x) table.Add(x, y, 0, 0, static_cast<int>(random() % 3) - 1, 1);
    for (int y = -1; y <= s.Rows; ++y) {
      for (int x = -1; x <= s.Columns; ++x) {
        EXPECT_LE(TraceGridLines(s, x, y, 4).size(), 4u);
        EXPECT_LE(TraceLinesToward(s, x, y, 1, 0, 4).size(), 4u);
        EndDescriptor e;
        e.station = &s, e.x = x, e.y = y, e.dx = 1, e.dy = static_cast<int>(random() % 3) - 1;
        EXPECT_LE(FindJoiningEnd(e, table).rank, 4);
        StationRecord copy = s;
        const bool cut = CutObjectLines(copy, x, y);
        if (cut) {
          EXPECT_EQ(objgrid::CellCode(copy, x, y), objgrid::kEmptyCell);
        } else {
          EXPECT_EQ(copy.ObjectGrid, s.ObjectGrid) << "a failed cut leaves the grid as it was";
        }
      }
    }
  }
}

}  // namespace
