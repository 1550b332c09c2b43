#include "Layout/Spotting.h"

#include <algorithm>

void SpottingList::AddUnknownOccupation(uint32_t section) {
  if (section == 0 || std::find(sections_.begin(), sections_.end(), section) != sections_.end()) return;
  sections_.push_back(section);
}

void SpottingList::RemoveSection(uint32_t section) {
  sections_.erase(std::remove(sections_.begin(), sections_.end(), section), sections_.end());
}
