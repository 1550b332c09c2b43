// Walks along the lines of a station's object grid, the search for the end
// that joins an element's end, and the erasure of the lines that lead into
// an element cell.
#include "Se/grid/ObjectGrid.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "qzlib/error.h"

namespace objgrid {
namespace {

constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// The quick walk's budget of steps for all its start directions together.
constexpr int kQuickWalkBudget = 10000;
// The most steps of one walk of TraceLinesToward.
constexpr int kTowardWalkSteps = 1000;
// Merging lines erased one inside the other; a sound drawing needs a few.
constexpr int kMaxEraseDepth = 64;

int FirstCode(uint8_t cell) { return cell >> 4; }
int SecondCode(uint8_t cell) { return cell & 0x0F; }
int AxisCode(int d) { return d % 4 + 9; }
int Reverse(int d) { return (d + 4) % 8; }
bool IsHalfLine(int code) { return code >= 0 && code <= 7; }
bool IsFullLine(int code) { return code >= 9 && code <= 12; }
// 13 and 14 mean nothing, as 15 does.
bool IsNothing(int code) { return code >= 13; }

// The bytes of one grid: the station's own (read only) or a working copy.
class GridView {
 public:
  GridView(const StationRecord& station, uint8_t* writable = nullptr)
      : bytes_(writable ? writable : station.ObjectGrid.data()),
        writable_(writable),
        size_(station.ObjectGrid.size()),
        columns_(station.Columns),
        rows_(station.Rows) {}

  bool Inside(int x, int y) const {
    return x >= 0 && y >= 0 && x < columns_ && y < rows_ &&
           static_cast<size_t>(y) * static_cast<size_t>(columns_) + static_cast<size_t>(x) < size_;
  }
  uint8_t At(int x, int y) const { return Inside(x, y) ? bytes_[Index(x, y)] : kEmptyCell; }
  uint8_t At(GridCell c) const { return At(c.x, c.y); }
  void Set(GridCell c, uint8_t value) {
    if (writable_ && Inside(c.x, c.y)) writable_[Index(c.x, c.y)] = value;
  }
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(columns_) + x; }
  size_t CellCount() const {
    return columns_ > 0 && rows_ > 0 ? static_cast<size_t>(columns_) * static_cast<size_t>(rows_) : 0;
  }

 private:
  const uint8_t* bytes_;
  uint8_t* writable_;
  size_t size_;
  int columns_, rows_;
};

GridCell Step(GridCell c, int d) { return {c.x + kDx[d], c.y + kDy[d]}; }
GridCell StepBack(GridCell c, int d) { return {c.x - kDx[d], c.y - kDy[d]}; }

std::string NameOf(const StationRecord& station) {
  return std::string(station.StationName, strnlen(station.StationName, sizeof station.StationName));
}

void ComplainLoop(const StationRecord& station, int x, int y) {
  LogError("Ошибка разметки: линия сетки объектов станции %s от клетки (%d,%d) замкнута или не кончается",
           NameOf(station).c_str(), x, y);
}

// Keeps the first `capacity` ends; more are a drawing error.
void LimitEnds(const StationRecord& station, int x, int y, size_t capacity, std::vector<GridCell>& ends) {
  if (ends.size() <= capacity) return;
  LogError("Ошибка разметки: от клетки (%d,%d) станции %s линии сетки объектов ведут к %zu элементам, место для %zu",
           x, y, NameOf(station).c_str(), ends.size(), capacity);
  ends.resize(capacity);
}

// An entry equal to an earlier one is replaced by the last entry, and the
// list shrinks by one.
void RemoveRepeatedEnds(std::vector<GridCell>& ends) {
  size_t i = 1;
  while (i < ends.size()) {
    bool repeated = false;
    for (size_t j = 0; j < i; ++j) repeated = repeated || ends[j] == ends[i];
    if (repeated) {
      ends[i] = ends.back();
      ends.pop_back();
    } else {
      ++i;
    }
  }
}

// The walk along forking lines: pairs (cell, direction) taken in order. A
// walk that leaves a cell in a direction it has left it in before would
// only repeat itself (a walk is decided by its cell and direction), so it
// ends there: on a sound grid this changes nothing, on a grid whose lines
// close in a loop it is what ends the walk.
std::vector<GridCell> BranchWalk(const GridView& grid, GridCell start) {
  std::vector<uint8_t> left(grid.CellCount(), 0);  // bit d: left the cell in direction d
  std::deque<std::pair<GridCell, int>> queue;
  const uint8_t first = grid.At(start);
  for (int d = 0; d < 8; ++d)
    if (CarriesDirection(first, d)) queue.emplace_back(start, d);
  std::vector<GridCell> ends;
  while (!queue.empty()) {
    auto [cell, d] = queue.front();
    queue.pop_front();
    for (;;) {
      uint8_t& mark = left[grid.Index(cell.x, cell.y)];
      if (mark & (1u << d)) break;
      mark = static_cast<uint8_t>(mark | (1u << d));
      const GridCell next = Step(cell, d);
      if (!grid.Inside(next.x, next.y)) break;  // a line that leaves the grid is a dead end
      const uint8_t code = grid.At(next);
      if (IsElementCell(code)) {
        bool known = false;
        for (const GridCell& e : ends) known = known || e == next;
        if (!known) ends.push_back(next);
        break;
      }
      cell = next;
      if (CarriesDirection(code, d)) continue;
      if (const int s = SingleDirection(code); s >= 0) {
        d = s;
        continue;
      }
      for (int k = 0; k < 8; ++k)
        if (k != Reverse(d) && CarriesDirection(code, k)) queue.emplace_back(cell, k);
      break;
    }
  }
  return ends;
}

// The half-line and full-line pieces of a cell.
struct Pieces {
  int halves = 0;
  bool full = false;
};
Pieces PiecesOf(uint8_t cell) {
  Pieces p;
  for (int code : {FirstCode(cell), SecondCode(cell)}) {
    if (IsHalfLine(code)) ++p.halves;
    if (IsFullLine(code)) p.full = true;
  }
  return p;
}

// The cell with the piece that a walk in direction d uses removed: the half
// line d becomes nothing, the full line of d's axis the half line back.
uint8_t WithoutPiece(uint8_t cell, int d) {
  int a = FirstCode(cell), b = SecondCode(cell);
  if (a == d) {
    a = kNothingCode;
  } else if (b == d) {
    b = kNothingCode;
  } else if (a == AxisCode(d)) {
    a = Reverse(d);
  } else if (b == AxisCode(d)) {
    b = Reverse(d);
  }
  return static_cast<uint8_t>(a * 16 + b);
}

// Erases the line that leaves c0 in direction d: back to its beginning,
// then forward to c0 removing the pieces it uses. False when the lines do
// not allow it (a damaged grid) or the budget of steps runs out.
bool EraseLine(GridView& grid, GridCell c0, int d, long& budget, int depth) {
  if (depth > kMaxEraseDepth) return false;
  GridCell cell = c0;
  int dir = d;
  for (;;) {  // back to the beginning
    if (--budget <= 0) return false;
    const uint8_t code = grid.At(cell);
    const Pieces p = PiecesOf(code);
    if (p.halves == 0 && !p.full) return false;
    if (p.halves == 1 && !p.full) {
      bool moved = false;
      for (;;) {
        int into = -1, count = 0;
        for (int k = 0; k < 8; ++k) {
          const GridCell n = StepBack(cell, k);
          if (grid.Inside(n.x, n.y) && CarriesDirection(grid.At(n), k)) {
            if (count++ == 0) into = k;
          }
        }
        if (count == 0) break;
        if (count == 1) {
          cell = StepBack(cell, into);
          dir = into;
          moved = true;
          break;
        }
        if (--budget <= 0 || !EraseLine(grid, StepBack(cell, into), into, budget, depth + 1)) return false;
      }
      if (moved) continue;
      break;
    }
    const GridCell back = StepBack(cell, dir);
    if (!grid.Inside(back.x, back.y) || !CarriesDirection(grid.At(back), dir)) break;
    cell = back;
  }
  for (;;) {  // forward to c0
    if (--budget <= 0) return false;
    grid.Set(cell, WithoutPiece(grid.At(cell), dir));
    if (cell == c0) return true;
    const GridCell next = Step(cell, dir);
    if (!grid.Inside(next.x, next.y)) return false;
    const uint8_t code = grid.At(next);
    if (!CarriesDirection(code, dir)) {
      const int s = SingleDirection(code);
      if (s < 0) return false;
      dir = s;
    }
    cell = next;
  }
}

// A walk from outside the grid finds nothing, one from an element cell the
// cell itself; true in both cases, with `ends` set.
bool StartsNoLine(const GridView& grid, int x, int y, std::vector<GridCell>& ends) {
  if (!grid.Inside(x, y)) return true;
  if (!IsElementCell(grid.At(x, y))) return false;
  ends.push_back({x, y});
  return true;
}

}  // namespace

GridCell DirectionStep(int d) { return d >= 0 && d < 8 ? GridCell{kDx[d], kDy[d]} : GridCell{0, 0}; }

int StepDirection(int dx, int dy) {
  for (int d = 0; d < 8; ++d)
    if (kDx[d] == dx && kDy[d] == dy) return d;
  return -1;
}

bool InsideGrid(const StationRecord& station, int x, int y) { return GridView(station).Inside(x, y); }
uint8_t CellCode(const StationRecord& station, int x, int y) { return GridView(station).At(x, y); }

bool IsElementCell(uint8_t cell) { return FirstCode(cell) == kElementCode || SecondCode(cell) == kElementCode; }

bool CarriesDirection(uint8_t cell, int d) {
  if (d < 0 || d > 7) return false;
  const int a = FirstCode(cell), b = SecondCode(cell);
  return a == d || b == d || a == AxisCode(d) || b == AxisCode(d);
}

int SingleDirection(uint8_t cell) {
  const int a = FirstCode(cell), b = SecondCode(cell);
  if (IsHalfLine(a) && IsNothing(b)) return a;
  if (IsHalfLine(b) && IsNothing(a)) return b;
  return -1;
}

std::vector<GridCell> TraceGridLines(const StationRecord& station, int x, int y, size_t capacity) {
  const GridView grid(station);
  std::vector<GridCell> ends;
  if (StartsNoLine(grid, x, y, ends)) {
    LimitEnds(station, x, y, capacity, ends);
    return ends;
  }
  const uint8_t start = grid.At(x, y);
  // The quick walk: no memory beyond its results, as long as no line forks.
  int budget = kQuickWalkBudget;
  bool forked = false;
  for (int d0 = 0; d0 < 8 && !forked && budget > 0; ++d0) {
    if (!CarriesDirection(start, d0)) continue;
    GridCell cell{x, y};
    int d = d0;
    for (;;) {
      if (--budget <= 0) {
        ComplainLoop(station, x, y);
        break;
      }
      cell = Step(cell, d);
      const uint8_t code = grid.At(cell);  // outside the grid reads as an empty cell
      if (IsElementCell(code)) {
        ends.push_back(cell);
        break;
      }
      if (CarriesDirection(code, d)) continue;
      if (const int s = SingleDirection(code); s >= 0) {
        d = s;
        continue;
      }
      forked = true;
      break;
    }
  }
  if (forked) {
    ends = BranchWalk(grid, {x, y});
  } else {
    RemoveRepeatedEnds(ends);
  }
  LimitEnds(station, x, y, capacity, ends);
  return ends;
}

bool StepAlongLine(const StationRecord& station, int& x, int& y, int& dx, int& dy) {
  const GridView grid(station);
  if (!grid.Inside(x, y)) return false;
  const uint8_t code = grid.At(x, y);
  if (IsElementCell(code)) {
    dx = dy = 0;
    return false;
  }
  const int d = StepDirection(dx, dy);
  if (d < 0 || !CarriesDirection(code, d)) return false;
  const GridCell next = Step({x, y}, d);
  if (!grid.Inside(next.x, next.y)) return false;  // the line ends at the edge of the grid
  x = next.x;
  y = next.y;
  const uint8_t there = grid.At(next);
  if (!CarriesDirection(there, d)) {
    const int s = SingleDirection(there);
    dx = s >= 0 ? kDx[s] : 0;
    dy = s >= 0 ? kDy[s] : 0;
  }
  return true;
}

std::vector<GridCell> TraceLinesToward(const StationRecord& station, int x, int y, int dx, int dy,
                                       size_t capacity) {
  const GridView grid(station);
  std::vector<GridCell> ends;
  if (!StartsNoLine(grid, x, y, ends)) {
    const uint8_t start = grid.At(x, y);
    for (int d = 0; d < 8; ++d) {
      if (!CarriesDirection(start, d) || kDx[d] * dx + kDy[d] * dy <= 0) continue;
      int px = x, py = y, sx = kDx[d], sy = kDy[d];
      int steps = 0;
      while (StepAlongLine(station, px, py, sx, sy)) {
        if (++steps == kTowardWalkSteps) {
          ComplainLoop(station, x, y);
          LimitEnds(station, x, y, capacity, ends);
          return ends;
        }
      }
      ends.push_back({px, py});
    }
  }
  LimitEnds(station, x, y, capacity, ends);
  return ends;
}

int CompareEnds(const EndDescriptor& a, const EndDescriptor& b) {
  if (std::abs(a.x - b.x) > 1 || std::abs(a.y - b.y) > 1) return 0;
  if ((a.dx == 0 && a.dy == 0) || (b.dx == 0 && b.dy == 0)) return 0;
  const bool sameCell = a.x == b.x && a.y == b.y;
  const bool aPointsAtB = a.x + a.dx == b.x && a.y + a.dy == b.y;
  const bool bPointsAtA = b.x + b.dx == a.x && b.y + b.dy == a.y;
  const int product = a.dx * b.dx + a.dy * b.dy;
  if (sameCell && a.dx == -b.dx && a.dy == -b.dy) return 1;
  if (aPointsAtB && bPointsAtA) return 2;
  if (sameCell && product < 0) return 3;
  if ((aPointsAtB || bPointsAtA) && product < 0) return 4;
  return 0;
}

JoiningEnd FindJoiningEnd(const EndDescriptor& e, const ElementEndsAtCell& elements) {
  JoiningEnd kept;
  if (!e.station) return kept;
  GridCell probes[3];
  if (e.dx != 0 && e.dy != 0) {
    probes[0] = {e.dx, e.dy}, probes[1] = {e.dx, 0}, probes[2] = {0, e.dy};
  } else if (e.dx != 0) {
    probes[0] = {e.dx, 0}, probes[1] = {e.dx, 1}, probes[2] = {e.dx, -1};
  } else if (e.dy != 0) {
    probes[0] = {0, e.dy}, probes[1] = {1, e.dy}, probes[2] = {-1, e.dy};
  } else {
    return kept;  // an end without a direction joins nothing
  }
  const GridCell ownAnchor{e.anchorX, e.anchorY};
  std::vector<EndDescriptor> theirs;
  for (const GridCell& probe : probes) {
    const std::vector<GridCell> found = TraceGridLines(*e.station, e.x + probe.x, e.y + probe.y, 4);
    for (size_t i = found.size(); i-- > 0;) {
      const GridCell anchor = found[i];
      if (anchor == ownAnchor) continue;
      theirs.clear();
      if (!elements.EndsAt(*e.station, anchor.x, anchor.y, theirs)) continue;
      for (size_t n = 0; n < theirs.size(); ++n) {
        EndDescriptor other = theirs[n];
        other.x += anchor.x;
        other.y += anchor.y;
        other.station = e.station;
        other.anchorX = anchor.x;
        other.anchorY = anchor.y;
        const int rank = CompareEnds(other, e);
        if (rank == 0) continue;
        if (kept.rank == 0 || rank <= kept.rank) kept = {rank, anchor.x, anchor.y, static_cast<int>(n)};
        if (rank == 1) return kept;
      }
    }
  }
  return kept;
}

bool CutObjectLines(StationRecord& station, int x, int y) {
  const GridView original(station);
  if (!original.Inside(x, y) || !IsElementCell(original.At(x, y))) return false;
  // The erasure works on a copy, so that a grid whose lines cannot be
  // erased is left as it was rather than half erased.
  std::vector<uint8_t> work = station.ObjectGrid;
  GridView grid(station, work.data());
  long budget = 64L * static_cast<long>(grid.CellCount()) + 4096;
  for (int d = 0; d < 8; ++d) {
    const GridCell from = StepBack({x, y}, d);
    if (!grid.Inside(from.x, from.y) || !CarriesDirection(grid.At(from), d)) continue;
    if (!EraseLine(grid, from, d, budget, 0)) {
      LogError("Ошибка разметки: линию сетки объектов станции %s к элементу в клетке (%d,%d) не стереть",
               NameOf(station).c_str(), x, y);
      return false;
    }
  }
  grid.Set({x, y}, kEmptyCell);
  station.ObjectGrid = std::move(work);
  return true;
}

}  // namespace objgrid
