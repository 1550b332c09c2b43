#pragma once
// Painted elements (o_spaint): the elements drawn from stored picture
// pieces. A picture is an ordered list of pieces kept in SLIDE_REC records
// of the element's SLIDE_SET; each piece has a 29-byte header (the slave
// states that select it, its drawing's size and offset, its two ends) and
// its drawing data. The pieces' ends are where the drawn line leaves the
// element; they give the adjacency of track elements and the variant that
// the switch members select. The layout is in Se/README.md ("Pictures").
//
// Pieces come from the composition file: nothing here trusts them. A
// record that cannot be read, a piece whose records end before its length,
// an end direction outside -1..1 or a picture longer than the store can
// hold is logged as a damaged composition and the picture ends there; no
// damaged picture stops the program.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Se/grid/ObjectGrid.h"
#include "Se/o_base.h"
#include "recstore/schema.h"

inline constexpr size_t kPieceHeaderSize = 29;
inline constexpr size_t kSlideBytes = sizeof(recstore::SlideRec::SLIDE_DATA);
inline constexpr uint8_t kUnnumberedEnd = 0xFF;
inline constexpr int kCellPixels = 8;

struct PieceEnd {
  int dx = 0, dy = 0;  // direction, each -1, 0 or 1
  int x = 0, y = 0;    // the end's cell relative to the anchor
  uint8_t number = kUnnumberedEnd;
  bool SamePlace(const PieceEnd& o) const { return dx == o.dx && dy == o.dy && x == o.x && y == o.y; }
};

struct PieceHeader {
  uint8_t required[4] = {};  // required states of slaves 0..3
  uint8_t slaveCount = 0;    // how many leading slaves select the piece (0 = always)
  int width = 0, height = 0;      // of the drawing, pixels
  int offsetX = 0, offsetY = 0;   // of the drawing from the anchor cell's corner, pixels
  PieceEnd ends[2];
  uint16_t length = 0;  // of the drawing data
  // The piece's size in bytes, and in records.
  size_t Size() const { return kPieceHeaderSize + length; }
  size_t Records() const { return (Size() + kSlideBytes - 1) / kSlideBytes; }
};

// The header in the first 29 bytes; false when there are fewer or an end's
// direction is outside -1..1.
bool ReadPieceHeader(std::span<const uint8_t> bytes, PieceHeader& header);
// Writes the header over the first 29 bytes (the bytes it does not
// describe are kept).
void WritePieceHeader(const PieceHeader& header, std::span<uint8_t> bytes);

// Walks the pieces of an element's picture: its own SLIDE_SET, or, when
// TWIN is not 0, the pieces of the element at that address (an OBJ_REC) or
// the chain of records from that SLIDE_REC on in its set.
class PictureCursor {
 public:
  explicit PictureCursor(const o_base& element);
  bool AtPiece() const { return at_ < records_.size() && !ended_; }
  // The picture was damaged: the walk ended at the damage (logged once).
  bool Damaged() const { return damaged_; }
  const PieceHeader& Header() const { return header_; }
  // The whole current piece, header and data; false (logged as damaged)
  // when its records end before its length.
  bool ReadPiece(std::vector<uint8_t>& bytes);
  void Next();
  // Rewrites the current piece's header in its first record.
  bool RewriteHeader(const PieceHeader& header);
  // Overwrites every record of the element's own set with zeros and
  // deletes it; the first record's address into `first` when given.
  static bool RemoveAll(const o_base& element, recstore::DbAddr* first = nullptr);
  // Appends a piece to the element's own set, cut into records.
  static bool WritePiece(const o_base& element, std::span<const uint8_t> bytes);

 private:
  void Load();
  void Damage(const std::string& why);
  bool ReadRecordAt(size_t i, recstore::SlideRec& rec);

  std::string name_;
  std::vector<recstore::DbAddr> records_;
  size_t at_ = 0;
  bool ended_ = false;
  bool damaged_ = false;
  PieceHeader header_;
};

// A rectangle in pixels (right and bottom exclusive).
struct PictureRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// The result of a joining-ends search.
struct JoinedEnds {
  bool found = false;
  int mine = -1, theirs = -1;
};

// A switch member of a switch section: the ends (bit e for end e, each end
// taken as the lowest-numbered end of its cell) that its pieces reach only
// in state 2, only in state 1, in pieces that need state 0, in both states,
// and the other ends it touches; whether the main path lies among its
// common ends; its position now and the one a passage needs.
struct SwitchDescriptor {
  recstore::DbAddr sw = 0;
  uint32_t state2 = 0, state1 = 0, state0 = 0, common = 0, other = 0;
  uint8_t mainPath = 0, current = 0, required = 0;
  bool SameMasks(const SwitchDescriptor& o) const {
    return state2 == o.state2 && state1 == o.state1 && state0 == o.state0 && common == o.common && other == o.other &&
           mainPath == o.mainPath;
  }
};
// The decision tree over a section's switches: nodes[0] is the root (its
// two ends the section's ends on each side); a node tests its switch,
// child 0 for position 2, child 1 otherwise (-1 none), and a leaf's two
// ends are the ends joined for the positions on the path to it.
struct SwitchTree {
  struct Node {
    std::array<int, 2> ends{-1, -1};
    std::array<int, 2> child{-1, -1};
    int parent = -1;
    recstore::DbAddr sw = 0;
    int descriptor = -1;
  };
  std::vector<Node> nodes;
  std::vector<SwitchDescriptor> descriptors;
};
// A switch's position (1 or 2) in a list of positions asked for.
struct SwitchPosition {
  recstore::DbAddr sw = 0;
  int position = 0;
};
// A switch that a passage needs thrown: the position and the distance
// along the section.
struct SwitchToSet {
  recstore::DbAddr sw = 0;
  int position = 0;
  int distance = 0;
};

class o_spaint : public o_base {
 public:
  // A copy with the class of o_spaint.
  explicit o_spaint(const o_base& o) : o_base(o, SeCopy{}) { Accept(SeClass::o_spaint, true); }
  // The painted element at a station cell (see Se/README.md, "Pictures").
  o_spaint(int stationNumber, int x, int y, int type, int nature);
  o_spaint(const StationRecord& station, int x, int y, int type, int nature);

  // Writes the event-protocol records of a state change.
  void StateChanged(int oldState, int newState);
  // Removes the pieces and cuts the object-grid lines into the anchor cell.
  void BuildPicture();
  PictureRect Bounds() const;
  // Draws the piece that the element's painted state and its slaves'
  // painted states select, in the state's colour, then the marking frames
  // of the element and of its marked switch members. A state without a
  // colour draws nothing; a picture that shows nothing for the slaves'
  // states, or whose drawing does not fit its data, is logged and drawn
  // nowhere.
  void Paint(wl::TDC& dc);
  // Invalidates the element's drawing in the window (erasing the background
  // exactly when `whole`); InvalidationRect is that rectangle in device
  // units of `dc` (logical ones without a context).
  void Invalidate(wl::TWindow* window, wl::TDC* dc, bool whole);
  PictureRect InvalidationRect(const wl::TDC* dc, bool whole) const;

  bool HasSegment(int a, int b) const;
  // The number of ends; numbers the unnumbered ends first (rewriting their
  // headers). 0 for a picture without pieces.
  int EndCount();
  // The first end in piece order with the number; nullopt when none (also
  // for a picture without pieces, logged).
  std::optional<objgrid::EndDescriptor> EndDescriptor(int number) const;
  // The ends of the first piece that the switch members' positions select:
  // from the live states, or (CurrentEnds) from the state view. nullopt
  // when no piece matches (logged "Ошибка изображения объекта").
  std::optional<std::pair<int, int>> LiveEnds() const;
  std::optional<std::pair<int, int>> CurrentEnds() const;
  // The ends by which this element and the neighbour at `neighbour` join.
  JoinedEnds JoiningEnds(recstore::DbAddr neighbour);

  // Switch sections (the switch members are the leading slaves with
  // OBJ_NATURE bit 2). The descriptors of at most `capacity` members; 0
  // (logged) for more members, a picture that makes no switch section or
  // a switch without common ends.
  size_t SwitchDescriptors(size_t capacity, std::vector<SwitchDescriptor>& out);
  // The tree over the descriptors (at most 4); without any a root with the
  // live variant's ends.
  SwitchTree BuildSwitchTree();
  // The end of `side` that the positions select; the root's end for a
  // switch the list does not hold.
  static int TreeEnd(const SwitchTree& tree, int side, std::span<const SwitchPosition> positions);
  // The neighbours joined at the two ends the positions select; the plain
  // neighbours without switches or positions.
  std::pair<recstore::DbAddr, recstore::DbAddr> SectionNeighbours(std::span<const SwitchPosition> positions);
  // The switches to throw for a passage from end a to end b, with their
  // distance along the section (EXTENT_WAY shared out evenly); at most
  // `capacity` (more is fatal: the caller's room).
  size_t SwitchesToSet(int a, int b, std::vector<SwitchToSet>& out, size_t capacity);

 protected:
  o_spaint(const o_base& o, SeCopy c) : o_base(o, c) {}

 private:
  std::optional<std::pair<int, int>> EndsForPositions(const std::vector<int>& positions) const;
  std::vector<int> SwitchPositions(bool live) const;
};

// The element model's answer to the grid: the ends of the painted element
// standing at a cell, from its picture.
class PaintedEndsAtCell : public objgrid::ElementEndsAtCell {
 public:
  bool EndsAt(const StationRecord& station, int x, int y, std::vector<objgrid::EndDescriptor>& ends) const override;
};
