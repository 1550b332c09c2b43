/*
 * Keeps which actions a fault still permits on objects, by 16-bit index, and on units, by key. No
 * entry means that the action is allowed. The registry stores plain pointers and never deletes the
 * sets, so a set must outlive its entry.
 */
#include "Lgk/FaultStateRegistry.h"

#include "Lgk/FaultFile.h"
#include "Lgk/FaultManager.h"

void ActionSet::Assign(const std::vector<int32_t>& values) {
  values_ = std::set<int32_t>(values.begin(), values.end());
  // An empty list means everything, not nothing: it sets the all_ flag.
  all_ = values.empty() ? 1 : 0;
}

void ActionSet::Save(qz::ByteWriter& w) const {
  // Load reads in this same order: count, values, flag.
  faultfile::write_count(w, values_.size());
  for (int32_t v : values_) w.I32(v);
  w.U8(all_);
}

void ActionSet::Load(qz::ByteReader& r) {
  std::vector<int32_t> values;
  faultfile::read_vector(r, values);
  const uint8_t all = static_cast<uint8_t>(faultfile::read_i8(r));
  values_ = std::set<int32_t>(values.begin(), values.end());
  all_ = all;
}

// One slot for each uint16_t value, so an index needs no range check.
FaultStateRegistry::FaultStateRegistry() : objects_(65536, nullptr) {}

void FaultStateRegistry::ReleaseObject(uint16_t index, uint8_t flag) {
  if (ActionSet* s = objects_[index]) s->SetAll(flag);
}

void FaultStateRegistry::PutUnit(uint32_t key, ActionSet* set) {
  if (key == 0) return;
  if (set == nullptr) {
    RemoveUnit(key);
    return;
  }
  units_[key] = set;
}

void FaultStateRegistry::ReleaseUnit(uint32_t key, uint8_t flag) {
  auto it = units_.find(key);
  if (it != units_.end()) it->second->SetAll(flag);
}

void FaultStateRegistry::RemoveUnit(uint32_t key) {
  units_.erase(key);
  // Asks for replanning even when the key had no entry.
  if (key != 0) ReplanReleasedUnit(key);
}

bool FaultStateRegistry::IsObjectActionAllowed(uint16_t index, int32_t value) const {
  const ActionSet* s = objects_[index];
  return s == nullptr || s->Permits(value & 0xFF);
}

bool FaultStateRegistry::IsUnitActionAllowed(uint32_t key, int32_t value) const {
  auto it = units_.find(key);
  return it == units_.end() || it->second->Permits(value);
}

void FaultStateRegistry::Clear() {
  std::fill(objects_.begin(), objects_.end(), nullptr);
  units_.clear();
}
