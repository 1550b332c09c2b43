#pragma once
// The iterator along the track: loaded with a start element, it takes the
// start's two sides from the adjacency (Se/Adjacency.h) and steps over side
// A, then over side B, optionally jumping over non-track elements at dead
// ends. The base holds the current element.
#include <cstdint>
#include <vector>

#include "Se/Adjacency.h"
#include "Se/o_base.h"

class AdjIter : public o_base {
 public:
  // Flags.
  static constexpr uint8_t kJumpNonTrack = 0x01;  // at a dead end look beyond non-track elements
  static constexpr uint8_t kChecked = 0x02;       // take the checked step
  static constexpr uint8_t kOneSided = 0x04;      // set by Start: the start has at most one side
  static constexpr uint8_t kSideEnded = 0x08;
  static constexpr uint8_t kInvalid = 0x10;       // the last element loaded was not valid
  static constexpr uint8_t kTolerant = 0x20;      // invalid elements answer 16, no stop
  // Answers.
  static constexpr int kMoved = 64, kJumped = 1, kInvalidElement = 16, kEnded = 8, kNothing = 0;

  // 64 for a valid element, 16 (with kTolerant) for an invalid one.
  int SetObject(DbAddr element);
  void Start(uint8_t flags);
  int Next();
  int Back();
  // The station of the first side whose element is not of the type (that
  // side is cleared); 0 when both are of it or absent.
  int OtherTypeSideStation(int type);

  uint8_t Flags() const { return flags_; }
  void ClearFlags(uint8_t flags) { flags_ = static_cast<uint8_t>(flags_ & ~flags); }

 private:
  bool Valid() const { return OBJTYPE != 0 && OBJNAME[0] != 0; }
  int Loaded(int answer);

  DbAddr entry_ = 0;  // the entry element of the second side
  uint8_t flags_ = 0;
  DbAddr start_ = 0;
  DbAddr sideA_ = 0, sideB_ = 0;
  DbAddr previous_ = 0;
};

// The elements of the approach that the element belongs to, in track
// order from its first element (see Se/README.md, "Adjacency"); empty when
// the element is not an approach element (OBJTYPE 1).
std::vector<DbAddr> ApproachElementsInOrder(DbAddr element);
