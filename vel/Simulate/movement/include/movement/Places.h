#pragma once
// Places on track sections: a stretch of one section in percent of its
// length, seen from one of its neighbours (0 % the joint with that
// neighbour, 100 % the far joint); the pieces into which the physical
// layout's sensor boundaries divide a section, seen from a chosen
// neighbour; and the searches for the unit whose head or tail stands at a
// place. The layout's occupation reports (timed commands 31 and 32) carry
// places.
//
// A distance d on a section is counted in metres from the far joint, as
// the head and tail distances of a unit are; seen from the from-section it
// lies at round((length - d) * 100 / length) percent.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Simulate/TimedCommandQueue.h"
#include "movement/CPe.h"
#include "recstore/schema.h"

// {from-section (0: none), section, from %, to %}: the place of a timed
// layout report.
using TrackPlace = TimedCommandPlace;

// ---- Places ----
// Seen from the section's other neighbour, (100 - to %, 100 - from %); a
// place whose from-section is not a neighbour of its section stays as it
// is.
void FlipPlace(TrackPlace& place);
// Equal, seen from the same from-section.
bool SamePlace(const TrackPlace& a, const TrackPlace& b);
// A place covering its whole section without a neighbour to be seen from
// is seen from the section's second neighbour.
void NormalisePlace(TrackPlace& place);
// The place lies at the joint of `section` with `from`: seen from `from`
// starting at 0 %, or seen from the other neighbour ending at 100 %.
bool IsEntryPiece(const TrackPlace& place, recstore::DbAddr from, recstore::DbAddr section);
bool IsEntryPieceOfSection(const TrackPlace& place, recstore::DbAddr section, recstore::DbAddr from);
// Metres: the place's length, and its middle from the from-section's joint.
int32_t PlaceLength(const TrackPlace& place);
int32_t PlaceMiddle(const TrackPlace& place);
// "<from>--><section> (<layout text>) [f-t]"; empty without a section.
std::string PlaceText(const TrackPlace& place);

// ---- The pieces of a section ----
using PiecePercents = std::pair<int32_t, int32_t>;  // (from %, to %)

struct SectionPieces {
  recstore::DbAddr from = 0, section = 0;
  int32_t length = 0;                 // EXTENT_WAY of the section
  std::vector<PiecePercents> pieces;  // seen from `from`, in that order
  std::vector<PiecePercents> occupied;

  // The pieces (and the occupied ones) that the layout element bound to
  // the section gives, turned to be seen from `from`; none without a
  // layout element.
  static SectionPieces Load(recstore::DbAddr from, recstore::DbAddr section);

  // The percent of a distance from the far joint.
  int32_t PercentOf(int32_t distance) const;
  // The index of the piece of the distance; -1 when the distance lies off
  // the section or beyond the last piece.
  int PieceIndexAt(int32_t distance) const;
  // The place of the piece after the piece of the distance; none when the
  // distance has no piece or its piece is the last.
  std::optional<TrackPlace> NextPieceAfter(int32_t distance) const;
  // The place of the piece of the distance (0 % to 0 % when none).
  TrackPlace PlaceOfPieceAt(int32_t distance) const;
  bool IsPieceOccupied(int index) const;
  bool IsNextPieceOccupied(int32_t distance) const;
  bool IsPieceOccupiedFromOtherSide(int32_t distance) const;
  // Whether the occupied pieces cover [a, b] (metres from the from-section's
  // joint): a gap before the first or after the last one fails when
  // `strict`, or when it is longer than a conventional wagon. False without
  // occupied pieces.
  bool OccupiedFromStart(int32_t a, int32_t b, bool strict) const;
  TrackPlace PlaceOf(const PiecePercents& piece) const { return {static_cast<int32_t>(from), static_cast<int32_t>(section), piece.first, piece.second}; }
};
// The layout reports at least one occupied piece of the section.
bool SectionHasOccupiedPieces(recstore::DbAddr section);

// ---- Searches ----
// Unit filters: 1 moving units, 2 standing units, 3 any.
struct UnitAtPosition {
  recstore::DbAddr unit = 0;
  double distance = std::numeric_limits<double>::infinity();
};
// Of the units whose head (key G_PE) or tail (key H_PE) stands on the
// section heading for `towards` (their SG_PE, or SH_PE), the one whose
// current distance to its joint is nearest to `position`, not farther than
// `limit`; the later one of equal distances.
UnitAtPosition NearestUnitAtPosition(int key, recstore::DbAddr section, recstore::DbAddr towards, int32_t position,
                                     double limit, int filter);
// The unit whose head (key G_PE) or tail (key H_PE) stands at the place.
recstore::DbAddr FindUnitAtPlace(const TrackPlace& place, int key, int filter);
// The unit whose head or tail stands nearest to the place on its section,
// from the pieces on either side of the place's middle; a place at the
// joint also finds the unit on the section before it whose end the key
// names stands at the place.
recstore::DbAddr FindUnitNearPlace(const TrackPlace& place, int key, int filter);
// Which end of the unit stands at the place: 1 the head, 2 the tail, 0
// neither.
int UnitEndAtPlace(const CPe& unit, const TrackPlace& place);
// Up to 3 places of the layout's pieces along the way from `from` into
// `to`: on `to` the pieces after the piece of `distance` (metres from its
// far joint), each next one from the middle of the one before.
std::vector<TrackPlace> FreePlacesOnRoute(recstore::DbAddr from, recstore::DbAddr to, int32_t distance);
