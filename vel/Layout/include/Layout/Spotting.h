#pragma once
// The train spotting's state of the game in hand: the track sections that
// the layout reports occupied while no simulated unit is there to account
// for them (an occupation that no unit waited for, or whose unit could not
// catch up), whether the first spotting of the run was done, the state
// bytes kept before the first marking, and whether a spotting dialog is
// open (the layout's occupation reports wait while it is). The
// train-spotting dialog places units on the unassigned sections; a section
// the layout reports wholly free again leaves the list.
#include <cstdint>
#include <vector>

#include "qzlib/GameSlots.h"

class UnassignedSections {
 public:
  // Adds the section (a record address) unless it is listed already.
  void Add(uint32_t section);
  // Takes it out; the rest keep their order.
  void Remove(uint32_t section);
  bool Contains(uint32_t section) const;
  // In the order they were added.
  const std::vector<uint32_t>& Sections() const { return sections_; }
  void Clear() { sections_.clear(); }

 private:
  std::vector<uint32_t> sections_;
};

struct SpottingState {
  UnassignedSections unassigned;
  // Set by the first OK of the spotting dialog; never cleared.
  bool done = false;
  // One byte per model-memory index: the colour the element's state shows
  // before the spotting marked it (taken once, empty before).
  std::vector<uint8_t> snapshot;
  bool dialogOpen = false;
};

inline constinit const GameSlot<SpottingState> kSpottingSlot("train spotting");

inline UnassignedSections& UnassignedSectionList() { return kSpottingSlot->unassigned; }
inline void AddUnassignedSection(uint32_t section) { kSpottingSlot->unassigned.Add(section); }
inline void RemoveUnassignedSection(uint32_t section) { kSpottingSlot->unassigned.Remove(section); }
inline bool SpottingDone() { return kSpottingSlot->done; }
inline bool SpottingDialogOpen() { return kSpottingSlot->dialogOpen; }
