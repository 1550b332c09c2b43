#pragma once
// The layout binding of one model-memory index: the layout elements bound
// to a station object's state byte.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class LayoutBinding {
 public:
  explicit LayoutBinding(int32_t index) : index_(index) {}
  // One of the bound layout elements throws its element (a switch) itself.
  bool ThrowsItself() const;
  // The bound layout elements allow the rolling-unit commands on the
  // station element (the object menu offers them only then).
  bool AllowsUnitCommands() const;
  // The value goes to the bound elements' throw operation when one throws
  // its element itself, else to their value operation.
  void SetValue(int32_t value) const;
  int32_t Index() const { return index_; }
  // The state of the bound layout elements (a trailed switch: 4 forced
  // into minus, 8 into plus), and their release from it.
  void SetState(int32_t state) const;
  void Release() const;

 private:
  int32_t index_;
};

// The pieces into which the layout element bound to a track section (by
// the section's model-memory index) divides it, as (from %, to %) pairs
// seen from the neighbour `seenFrom`, and those it reports occupied.
struct LayoutSectionPieceList {
  uint32_t seenFrom = 0;
  std::vector<std::pair<int32_t, int32_t>> pieces, occupied;
};
// False when no layout element is bound to the index.
bool LayoutSectionElement(int32_t index, LayoutSectionPieceList& out);
// The layout's text for the piece that holds the position `percent` seen
// from `from` (its number as the sensors count the pieces); "" when none.
std::string LayoutPieceText(int32_t index, uint32_t from, int32_t percent);
