#pragma once
// The object grid of a station: how its elements are connected. Each cell is
// one byte of two 4-bit codes (first code x 16 + second code):
//   0..7    a half line from the cell towards the neighbour in that direction
//   8       the cell holds an element (an element cell)
//   9..12   a full line through the cell: 9 horizontal, 10 rising diagonal,
//           11 vertical, 12 falling diagonal
//   13..15  nothing (255 is the empty cell)
// Directions 0..7 are the steps (1,0), (1,-1), (0,-1), (-1,-1), (-1,0),
// (-1,1), (0,1), (1,1), y growing downwards. The layout and the drawing
// rules are in Se/grid/README.md.
//
// The grid comes from the composition file, so nothing here trusts it: walks
// are bounded, lines that leave the grid end there, and a drawing error (a
// closed loop, more ends than the caller has room for, a line that cannot be
// erased) is written to the error log and ends the walk, never the program.
#include <cstdint>
#include <vector>

#include "Se/composition/Composition.h"

namespace objgrid {

inline constexpr uint8_t kEmptyCell = 0xFF;
inline constexpr int kElementCode = 8;
inline constexpr int kNothingCode = 15;

struct GridCell {
  int x = 0;
  int y = 0;
  friend bool operator==(const GridCell&, const GridCell&) = default;
};

// The step (dx, dy) of direction d (0..7), and the direction of a step (-1
// when it is none of the eight).
GridCell DirectionStep(int d);
int StepDirection(int dx, int dy);

// The cell's byte, kEmptyCell outside the grid (also where the grid holds
// fewer bytes than Columns x Rows).
uint8_t CellCode(const StationRecord& station, int x, int y);
bool InsideGrid(const StationRecord& station, int x, int y);
bool IsElementCell(uint8_t cell);
// Whether the cell carries direction d: a half line d or the full line of
// d's axis.
bool CarriesDirection(uint8_t cell, int d);
// The half-line code of a cell that holds one half line and nothing else
// (the other code 15, or 13 or 14, which mean the same); -1 otherwise.
int SingleDirection(uint8_t cell);

// The cells at the far ends of all lines that start in the cell (an element
// cell gives itself). At most `capacity` ends: more are a drawing error,
// logged, and the first `capacity` are kept.
std::vector<GridCell> TraceGridLines(const StationRecord& station, int x, int y, size_t capacity);
// The same for the lines that start in the cell in a direction with a
// positive scalar product with (dx, dy); the walk follows StepAlongLine, so a
// dead end is recorded where the line stops.
std::vector<GridCell> TraceLinesToward(const StationRecord& station, int x, int y, int dx, int dy,
                                       size_t capacity);
// One step of a line walk from (x, y) in direction (dx, dy). False at an
// element cell (the direction becomes (0, 0)), outside the grid, when the
// direction is none of the eight, when the cell does not carry it, and when
// the step would leave the grid (nothing moves). Otherwise moves; when the
// new cell does not carry the direction it becomes the cell's single
// direction, or (0, 0).
bool StepAlongLine(const StationRecord& station, int& x, int& y, int& dx, int& dy);

// An end of an element: where its drawn line leaves it.
struct EndDescriptor {
  int dx = 0, dy = 0;  // direction, each -1, 0 or 1
  int x = 0, y = 0;    // the end's cell, station cells
  const StationRecord* station = nullptr;
  int anchorX = 0, anchorY = 0;  // the anchor cell of the element it belongs to
};

// How well two ends join, 1 (best) to 4; 0 when they do not.
int CompareEnds(const EndDescriptor& a, const EndDescriptor& b);

// What the station-element model says of the element standing at a cell:
// the grid knows cells, the model knows which element stands where and
// where its picture ends. The model passes its own lookup to FindJoiningEnd.
class ElementEndsAtCell {
 public:
  virtual ~ElementEndsAtCell() = default;
  // The ends, numbered 0 to count - 1, of the first element whose stored
  // cell is (x, y) of the station and whose OBJ_NATURE has a bit other than
  // the switch bit (value 4), classified; each end's direction and cell
  // relative to the element's anchor. False when no such element stands
  // there.
  virtual bool EndsAt(const StationRecord& station, int x, int y, std::vector<EndDescriptor>& ends) const = 0;
};

struct JoiningEnd {
  int rank = 0;  // as CompareEnds; 0 when nothing joins
  int anchorX = 0, anchorY = 0;
  int end = -1;  // the joined element's end number, -1 when nothing joins
};

// The end of another element that the end e is connected to.
JoiningEnd FindJoiningEnd(const EndDescriptor& e, const ElementEndsAtCell& elements);

// Removes the lines that lead into the element cell (x, y) and empties the
// cell. False outside the grid, at a cell that is not an element cell, and
// when a line cannot be erased (a damaged grid; logged, the cell stays).
bool CutObjectLines(StationRecord& station, int x, int y);

}  // namespace objgrid

using objgrid::CompareEnds;
using objgrid::CutObjectLines;
using objgrid::FindJoiningEnd;
using objgrid::StepAlongLine;
using objgrid::TraceGridLines;
using objgrid::TraceLinesToward;
