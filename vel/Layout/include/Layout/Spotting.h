#pragma once
// The train-spotting list of the game in hand: the track sections that the
// layout reports occupied while no simulated unit is there to account for
// them (an occupation that no unit waited for, or whose unit could not
// catch up). The train-spotting dialog places units on them; a section the
// layout reports wholly free again leaves the list.
#include <cstdint>
#include <vector>

#include "qzlib/GameSlots.h"

class SpottingList {
 public:
  // Adds the section (a record address) unless it is listed already.
  void AddUnknownOccupation(uint32_t section);
  void RemoveSection(uint32_t section);
  // In the order they were added.
  const std::vector<uint32_t>& Sections() const { return sections_; }
  void Clear() { sections_.clear(); }

 private:
  std::vector<uint32_t> sections_;
};

inline constinit const GameSlot<SpottingList> kSpottingListSlot("train spotting");

inline void SpottingAddUnknownOccupation(uint32_t section) { kSpottingListSlot->AddUnknownOccupation(section); }
inline void SpottingRemoveSection(uint32_t section) { kSpottingListSlot->RemoveSection(section); }
