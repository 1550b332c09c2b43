#pragma once
// The observers' context of one rolling unit: the image of its record, read
// from and written back to the record store, and the moves of its head and
// tail along the track with the status they leave on the sections.
#include <cstdint>
#include <string_view>

#include "recstore/schema.h"

class SpyUnitRecord {
 public:
  // Reads the unit at the address; a failure (or address 0) marks the
  // context invalid and keeps the image.
  bool Read(recstore::DbAddr address);
  // Writes the image when it changed; a failed write keeps it changed.
  bool WriteBack();
  // Writes the current game second into LAST_CHANGE_TIME_PE, then the record.
  bool Stamp();

  const recstore::PeRec& Image() const { return image_; }
  recstore::DbAddr Address() const { return address_; }
  bool Changed() const { return changed_; }
  bool Invalid() const { return invalid_; }
  int Kind() const { return static_cast<uint8_t>(image_.TIP_PE); }
  recstore::DbAddr Head() const { return image_.G_PE; }
  recstore::DbAddr AheadOfHead() const { return image_.SG_PE; }
  recstore::DbAddr Tail() const { return image_.H_PE; }
  recstore::DbAddr AheadOfTail() const { return image_.SH_PE; }
  void SetPosition(recstore::DbAddr head, recstore::DbAddr aheadOfHead, recstore::DbAddr tail,
                   recstore::DbAddr aheadOfTail);
  void MarkChanged() { changed_ = true; }

  // The unit stands in one section.
  bool OneSection() const;
  // The head steps onto the section ahead; the new head's status is set.
  void AdvanceHead();
  // The tail steps on; the old tail's status is set.
  void AdvanceTail();
  // The tail steps on until it stands on the head's section.
  void PullTailUp();
  // The head steps back off its section onto the neighbour away from the
  // section ahead; a unit partly on an approach is reported frozen.
  void RetreatHead();
  // Head and tail change places: the unit runs the other way. A unit that
  // had left a board section the other way (ABANDON_IOWAY) loses its train
  // identity; a train is reported forgotten at its new head first.
  void Reverse();
  // The train identity: number, index (15 letters at most), and the marks'
  // flag byte with its text (4 characters at most) packed into LITER_PE;
  // the boards of the unit's sections show the number, or lose it when the
  // number is 0.
  void SetIdentity(int32_t number, const char* index, uint8_t marks, std::string_view text);
  // The action at the object, now, to the train graph; for train kinds only.
  void ReportToGraph(uint32_t kind, recstore::DbAddr object);
  // Sets a field of the image and marks it changed.
  recstore::PeRec& Edit() {
    changed_ = true;
    return image_;
  }
  // The unit is a straight chain of sections: from the head (coming from
  // the section ahead of it) the track leads to the tail, or a board
  // section is met first. A chain that ends before the tail is logged as a
  // crooked train.
  bool CheckStraight() const;
  // Writes the context back and forgets the unit.
  void Release();
  // The head of this unit ran into `section`, where `other` stands: the
  // unit that survives takes the other's position and the other is
  // forgotten. True when this unit survived; otherwise this unit's number
  // leaves the section and it is forgotten.
  bool MergeWith(recstore::DbAddr section, SpyUnitRecord& other, recstore::DbAddr object);
  // Head and tail step on together until the head reaches the destination
  // or the track ends: 0; when the destination does not lie ahead, the
  // position before the move is logged and the result is 9.
  int MoveTo(recstore::DbAddr destination);
  // Divides the unit at the freed `section`, whose neighbours inside the
  // unit are `a` and `b`: this unit keeps the part on its head side, a new
  // unit (number 0, kind 1) takes the part on the tail side. A tail part
  // alone on its section beside a one-section unit recorded on a section
  // that shows free (LS) is that unit: it takes the tail part's section
  // (ZN), its own becomes vacated, and the new unit goes. The address of
  // the unit holding the tail part; 0, logged, when the unit cannot be
  // divided (after its occupancy marks are gone, when the new record
  // cannot be made).
  recstore::DbAddr SplitAt(recstore::DbAddr section, recstore::DbAddr a, recstore::DbAddr b);
  // A straight unit gives its train identity to `other` at `section`: the
  // other becomes a train and the train graph gives it the part of this
  // unit's thread from its last start or pass there; when the graph cannot,
  // the other becomes kind 1 again unless it lies on an approach. False
  // when this unit is not straight or the other cannot be read.
  bool HandOver(SpyUnitRecord& other, recstore::DbAddr section);
  // Part of the unit (its head, its tail or a section between) lies on an
  // approach.
  bool OnApproach() const;

 private:
  recstore::PeRec image_{};
  recstore::DbAddr address_ = 0;
  bool changed_ = false;
  bool invalid_ = true;
};

// The neighbour of `current` beyond `from`; 0 when `current` is 0 or
// `from` is not one of its neighbours now (a switch thrown under the unit
// may have changed them): the observers follow field data and never stop
// on it.
recstore::DbAddr SpyStep(recstore::DbAddr from, recstore::DbAddr current);

// How long a unit's false freeness has lasted (now − LAST_CHANGE_TIME_PE),
// -1 once it is past the limit of its kind: [отслеживание]
// "интервал_ложной_свободности" (default 300 s) for kinds 0, 4, 8 and 10,
// 60 s for 1, 7 and 9; any other kind logs its error once per run and
// takes 600 s.
int32_t SpyFalseFreeAge(const recstore::PeRec& unit);

// The parity of movement from `neighbour` into `section` and on: 1 odd, 2
// even, 0 when no signal along the way tells it. The first signal of the
// section, or of a section beyond it, decides: its direction bit when it
// faces the movement (its EXTENT_WAY bit 0: 1 odd, 0 even), the other
// parity when it faces against it.
int SpyMovementParity(recstore::DbAddr section, recstore::DbAddr neighbour);
// The direction code of a haul for a movement that leaves it over its
// boundary section `boundary` into `neighbour` (the station's object): the
// opposite of the parity of a movement that comes in from `neighbour` over
// the boundary and on along the haul; 0 when no signal tells it.
int SpanDirectionFromBoundary(uint32_t boundary, uint32_t neighbour);

// Exchanges the four position fields of two units.
void SpySwapPositions(SpyUnitRecord& a, SpyUnitRecord& b);

// Which of two units the executed train graph prefers: 0 when neither has
// a thread; 1 when only `a` has one, or when only `a`'s thread holds manual
// events (flag 0x20); -1 otherwise.
int SpyCompareThreads(const SpyUnitRecord& a, const SpyUnitRecord& b);

// The status a section gets when a head enters it (ZN when it shows
// occupied, else LS) and when a tail leaves it (LZ when it still shows
// occupied, else SW), since the current game second.
void SpySetStatusEntered(recstore::DbAddr section);
void SpySetStatusLeft(recstore::DbAddr section);
