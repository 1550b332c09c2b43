#pragma once
// The one place where the running model asks whether a station object or a
// rolling unit is held by an active fault, and which states or operations
// it may still take. A fault's behaviour enters its object or unit with a
// set of permitted values; the interlocking asks before every state change
// of an object, the movement before every stop or start of a unit.
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "qzlib/ByteImage.h"

// The values a held object or unit may still take. Owned by the fault's
// behaviour; the registry only refers to it.
class ActionSet {
 public:
  // The set becomes exactly the values; an empty list permits everything.
  void Assign(const std::vector<int32_t>& values);
  bool Permits(int32_t value) const { return all_ != 0 || values_.count(value) != 0; }
  void SetAll(uint8_t all) { all_ = all; }
  uint8_t All() const { return all_; }
  const std::set<int32_t>& Values() const { return values_; }

  // The count, the values in ascending order, the all byte.
  void Save(qz::ByteWriter& w) const;
  // Replaces the whole set; ParseError 100 on damage.
  void Load(qz::ByteReader& r);

 private:
  std::set<int32_t> values_;
  uint8_t all_ = 1;
};

// Unit operations as the registry names them.
constexpr int32_t kUnitStop = 0, kUnitStart = 1;

class FaultStateRegistry {
 public:
  FaultStateRegistry();

  void PutObject(uint16_t index, ActionSet& set) { objects_[index] = &set; }
  void ReleaseObject(uint16_t index, uint8_t flag);
  void ClearObject(uint16_t index) { objects_[index] = nullptr; }
  // Key 0 changes nothing; no set removes the unit.
  void PutUnit(uint32_t key, ActionSet* set);
  void ReleaseUnit(uint32_t key, uint8_t flag);
  // Erases the unit and has it planned again (its motion flags reset).
  void RemoveUnit(uint32_t key);

  // An object takes a state byte (compared as its low 8 bits).
  bool IsObjectActionAllowed(uint16_t index, int32_t value) const;
  bool IsUnitActionAllowed(uint32_t key, int32_t value) const;
  bool IsUnitFaulty(uint32_t key) const { return units_.count(key) != 0; }
  bool IsObjectHeld(uint16_t index) const { return objects_[index] != nullptr; }
  bool ObjectHeldBy(uint16_t index, const ActionSet* set) const { return objects_[index] == set; }
  bool UnitHeldBy(uint32_t key, const ActionSet* set) const {
    const auto at = units_.find(key);
    return at != units_.end() && at->second == set;
  }
  void Clear();

 private:
  // One slot per 16-bit model-memory index: the check runs on every state
  // change of the interlocking.
  std::vector<ActionSet*> objects_;
  std::map<uint32_t, ActionSet*> units_;
};
