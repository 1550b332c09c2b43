/*
 * Keeps section numbers in the order they were added, each once; zero is never taken, and removing
 * an absent number changes nothing.
 */
#include "Layout/Spotting.h"

#include <algorithm>

void UnassignedSections::Add(uint32_t section) {
  if (section == 0 || Contains(section)) return;
  sections_.push_back(section);
}

void UnassignedSections::Remove(uint32_t section) {
  sections_.erase(std::remove(sections_.begin(), sections_.end(), section), sections_.end());
}

bool UnassignedSections::Contains(uint32_t section) const {
  return std::find(sections_.begin(), sections_.end(), section) != sections_.end();
}
