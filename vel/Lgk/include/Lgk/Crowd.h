#pragma once
// The repair crews (`Crowd`): a pool of 54 named crews that the repair
// process and the crew calls take per duty and give back when the repair of
// their fault is complete. A crew that served a duty stays reserved for it.
// The pool and the crews' counter belong to the game in hand; they are used
// under the model lock.
#include <cstdint>
#include <string>
#include <vector>

#include "qzlib/ByteImage.h"

// Every allocation of this system passes this second key.
inline constexpr int32_t kCrewAssignment = 13000;

struct RepairCrew {
  // A new crew takes the game's next crew number as its identifier.
  RepairCrew();
  // A crew read from its saved record (see Load).
  explicit RepairCrew(qz::ByteReader& r);

  // busy (1 byte), duty code, assignment key, the game's crew counter, the
  // name as a text.
  void Save(qz::ByteWriter& w) const;
  // Reads the saved record; the counter read replaces the game's, and the
  // crew takes it as its identifier (the record keeps none of its own).
  void Load(qz::ByteReader& r);

  int32_t id = 0;
  std::string name;
  uint8_t busy = 0;
  int32_t duty = 0;        // the duty that last took it; 0 never served
  int32_t assignment = 0;  // the second key of that allocation; 0 never served
};

// The game's crew counter: the identifier of the crew built last (0 in a
// fresh game).
int32_t& RepairCrewCounter();

class Crowd {
 public:
  static constexpr int32_t kCount = 54;
  // The 54 crews, named from table position `nameOffset` (0 to 5) on,
  // cyclically.
  explicit Crowd(uint32_t nameOffset);
  // The offset from the milliseconds since the system started.
  Crowd();

  // The first crew that is free and either never served or served this
  // duty with this key: busy, keyed, and a copy of it. None left: a crew
  // outside the pool with the spare surname.
  RepairCrew Allocate(int32_t duty, int32_t assignment);
  // The pool's crew with this identifier is free again (its keys stay); a
  // crew from outside the pool changes nothing.
  void Release(const RepairCrew& crew);
  // Every crew free and never served, as in a fresh pool (a saved game is
  // being restored).
  void FreeAll();
  // A crew read back from a saved repair takes its place in the pool again:
  // the free crew of its name becomes busy with its keys, and the record
  // takes that crew's identifier so that its release frees it. A crew that
  // was not busy, or whose name no free crew has, is outside the pool
  // (identifier 0). True when it was taken.
  bool Retake(RepairCrew& crew);

  const std::vector<RepairCrew>& Crews() const { return crews_; }
  static const char* SpareSurname();

 private:
  std::vector<RepairCrew> crews_;
};
