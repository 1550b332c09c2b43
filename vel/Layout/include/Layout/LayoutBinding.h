#pragma once
// The layout binding of one model-memory index: the layout elements bound
// to a station object's state byte. Every operation goes to each element of
// the object, whatever its kind; the binding owns nothing.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class LayoutBinding {
 public:
  explicit LayoutBinding(int32_t index) : index_(index) {}
  // The paired-switch test: one of the bound elements throws its switch
  // (and its partner) itself.
  bool ThrowsItself() const;
  // The bound layout elements allow the rolling-unit commands on the
  // station element (the object menu offers them only then).
  bool AllowsUnitCommands() const;
  // The paired-switch command: the value goes to the bound elements' throw
  // operation when one throws its switch itself, else to their switch
  // state.
  void SetValue(int32_t value) const;
  int32_t Index() const { return index_; }
  // The state to every bound element, then into the state cell (a trailed
  // switch: 4 forced into minus, 8 into plus); Send leaves the cell as it
  // is; the release does nothing.
  void SetState(int32_t state) const;
  void Send(int32_t state) const;
  void Release() const {}
  bool TakesStates() const;
  // Route setting: the next signal of the route (0: none) and the
  // diverging flag; the previous signal of a route ending here.
  void LinkRoute(uint32_t nextSignal, int flag) const;
  void LinkPreviousSignal(uint32_t object) const;
  // The signal's current aspect code; a notice that the next one changed.
  int Aspect() const;
  void NextSignalChanged(int value) const;
  // " b:s" for each sensor of the track that has not reported yet.
  std::string UnreportedSensors() const;
  // "b:s" of the track's last sensor whose span holds the position
  // (percent from `from`), "0:0" when none; "" without a track element.
  std::string SensorAt(uint32_t from, int32_t percent) const;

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
