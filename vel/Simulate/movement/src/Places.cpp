// Places on track sections, the layout's pieces of a section and the
// searches for the unit at a place.
#include "movement/Places.h"
#include "movement/UnitPlaceSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Layout/LayoutBinding.h"
#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Se/o_base.h"
#include "Se/SimulationServices.h"
#include "Simulate/ModelSingletons.h"
#include "movement/CPe.h"

using recstore::DbAddr;

namespace {

DbAddr From(const TrackPlace& p) { return static_cast<DbAddr>(p.fromSection); }
DbAddr Section(const TrackPlace& p) { return static_cast<DbAddr>(p.section); }

// Halves go away from zero, so 37 % of a 150 m section, 55.5 m, counts as 56 m.
int32_t Round(double x) { return static_cast<int32_t>(std::lround(x)); }

// Metres of `percent` of the section.
int32_t PercentMetres(int32_t percent, int32_t length) { return Round(static_cast<double>(percent) * length / 100); }

// The percent of a piece's middle, truncated.
int32_t MiddlePercent(int32_t from, int32_t to) { return (from + to + 1) / 2; }

// Turns a piece list round to the view from the section's other end: 0-30 and 30-100 become 0-70
// and 70-100. The order is reversed as well as the percents, because PieceIndexAt and
// OccupiedFromStart need the pieces in ascending order.
void Mirror(std::vector<PiecePercents>& pieces) {
  std::reverse(pieces.begin(), pieces.end());
  // The braces work out both new ends before the assignment, so the old first is still there when
  // the new second is taken from it.
  for (PiecePercents& p : pieces) p = {100 - p.second, 100 - p.first};
}

}  // namespace

// ---- Places ----

void FlipPlace(TrackPlace& place) {
  // A from-section that does not adjoin the section has no opposite side to change to, so the
  // place is left as it was.
  if (!AdjacencyIsNeighbour(From(place), Section(place))) return;
  place.fromSection = static_cast<int32_t>(AdjacencyNext(From(place), Section(place)));
  // Kept aside because the next line overwrites it: 0-30 seen from one end is 70-100 seen from the
  // other.
  const int32_t from = place.fromPercent;
  place.fromPercent = 100 - place.toPercent;
  place.toPercent = 100 - from;
}

// One stretch of track can be written from either neighbour, so b is flipped, in a copy, when the
// from-sections differ. If the flip cannot be made, the from-sections still differ and the answer
// is false.
bool SamePlace(const TrackPlace& a, const TrackPlace& b) {
  TrackPlace seen = b;
  if (a.fromSection != b.fromSection) FlipPlace(seen);
  return a.fromSection == seen.fromSection && a.section == seen.section && a.fromPercent == seen.fromPercent &&
         a.toPercent == seen.toPercent;
}

// Only a whole section is given a new from-section: 0-100 reads the same from both ends, while a
// shorter range would come to mean other metres.
void NormalisePlace(TrackPlace& place) {
  if (place.fromPercent != 0 || place.toPercent != 100) return;
  if (From(place) != 0 && AdjacencyIsNeighbour(From(place), Section(place))) return;
  place.fromSection = static_cast<int32_t>(AdjacencyNeighbours(Section(place)).second);
}

// The piece next to the joint with `from` has two spellings: starting at 0 when seen from `from`,
// or ending at 100 when seen from the far neighbour. Both are accepted.
bool IsEntryPiece(const TrackPlace& place, DbAddr from, DbAddr section) {
  if (Section(place) != section) return false;
  if (From(place) == from && place.fromPercent == 0) return true;
  return From(place) == AdjacencyNext(from, section) && place.toPercent == 100;
}

bool IsEntryPieceOfSection(const TrackPlace& place, DbAddr section, DbAddr from) {
  return IsEntryPiece(place, from, section);
}

int32_t PlaceLength(const TrackPlace& place) {
  return PercentMetres(place.toPercent - place.fromPercent, SectionLength(Section(place)));
}

int32_t PlaceMiddle(const TrackPlace& place) {
  // Rounding twice can shift the middle by a metre or so: 25-50 on a 200 m section gives 38 % and
  // so 76 m, not 75.
  return PercentMetres(MiddlePercent(place.fromPercent, place.toPercent), SectionLength(Section(place)));
}

std::string PlaceText(const TrackPlace& place) {
  if (place.section == 0) return {};
  const o_base from(From(place)), section(Section(place));
  const int32_t index = o_base(Section(place)).HARD_POS;
  char range[32];
  std::snprintf(range, sizeof range, " [%d-%d]", static_cast<int>(place.fromPercent), static_cast<int>(place.toPercent));
  return (from.Address() != 0 ? from.BaseName() : std::string()) + "-->" + section.BaseName() + " (" +
         LayoutPieceText(index, From(place), MiddlePercent(place.fromPercent, place.toPercent)) + ")" + range;
}

// ---- Pieces ----

SectionPieces SectionPieces::Load(DbAddr from, DbAddr section) {
  // The ends and the length are filled in before the layout is asked, so a section without a
  // layout element still gives its length, with empty piece lists.
  SectionPieces out;
  out.from = from;
  out.section = section;
  out.length = SectionLength(section);
  LayoutSectionPieceList list;
  if (section == 0 || !LayoutSectionElement(o_base(section).HARD_POS, list)) return out;
  out.pieces = std::move(list.pieces);
  out.occupied = std::move(list.occupied);
  // The layout lists the pieces as seen from one neighbour. Both lists are mirrored together,
  // since IsPieceOccupied compares their percents for equality.
  if (list.seenFrom != from) {
    Mirror(out.pieces);
    Mirror(out.occupied);
  }
  return out;
}

bool SectionHasOccupiedPieces(DbAddr section) {
  LayoutSectionPieceList list;
  return section != 0 && LayoutSectionElement(o_base(section).HARD_POS, list) && !list.occupied.empty();
}

// `distance` is what is left to the far joint, not what has been run: with 100 m left of 500 m the
// result is 80. A section without length gives 0 instead of a division by zero.
int32_t SectionPieces::PercentOf(int32_t distance) const {
  return length > 0 ? Round(static_cast<double>(length - distance) * 100 / length) : 0;
}

// Takes the first piece that ends at or beyond the percent, so a position on a boundary belongs to
// the earlier piece: with 0-40 and 40-100 on 500 m, 300 m left is 40 % and gives index 0. The
// result is -1 when the distance is off the section or no piece reaches that far.
int SectionPieces::PieceIndexAt(int32_t distance) const {
  if (distance < 0 || distance > length) return -1;
  const int32_t percent = PercentOf(distance);
  for (size_t i = 0; i < pieces.size(); ++i)
    if (pieces[i].second >= percent) return static_cast<int>(i);
  return -1;
}

std::optional<TrackPlace> SectionPieces::NextPieceAfter(int32_t distance) const {
  const int i = PieceIndexAt(distance);
  if (i < 0 || static_cast<size_t>(i) + 1 >= pieces.size()) return std::nullopt;
  return PlaceOf(pieces[static_cast<size_t>(i) + 1]);
}

// A range of 0-0 tells the caller that there is no piece at this distance.
TrackPlace SectionPieces::PlaceOfPieceAt(int32_t distance) const {
  const int i = PieceIndexAt(distance);
  return i < 0 ? PlaceOf({0, 0}) : PlaceOf(pieces[static_cast<size_t>(i)]);
}

bool SectionPieces::IsPieceOccupied(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= pieces.size()) return false;
  return std::find(occupied.begin(), occupied.end(), pieces[static_cast<size_t>(index)]) != occupied.end();
}

bool SectionPieces::IsNextPieceOccupied(int32_t distance) const {
  const int i = PieceIndexAt(distance);
  // Without the test for i, a -1 would become index 0 and the answer would be about the first
  // piece.
  return i >= 0 && IsPieceOccupied(i + 1);
}

// The section is loaded again from its other neighbour, so here `distance` is counted to the joint
// with `from`.
bool SectionPieces::IsPieceOccupiedFromOtherSide(int32_t distance) const {
  const SectionPieces other = Load(AdjacencyNext(from, section), section);
  return other.IsPieceOccupied(other.PieceIndexAt(distance));
}

// a and b are metres from the start of the section. Only the start of the first occupied piece and
// the end of the last are compared with them; with `strict` no gap at either end is allowed.
bool SectionPieces::OccupiedFromStart(int32_t a, int32_t b, bool strict) const {
  if (length <= 0 || occupied.empty()) return false;
  const int32_t pa = Round(static_cast<double>(a) * 100 / length), pb = Round(static_cast<double>(b) * 100 / length);
  // The gap a conventional wagon may leave unreported.
  const int32_t tolerance = static_cast<int32_t>(SimulationParameters().TimeValue);
  // The gap is turned back into metres for the comparison: 5 % of 400 m is 20 m and fails only
  // when the tolerance is below 20.
  auto gapFails = [&](int32_t percentGap) { return strict || PercentMetres(percentGap, length) > tolerance; };
  if (pa < occupied.front().first && gapFails(occupied.front().first - pa)) return false;
  const int32_t lastTo = occupied.back().second;
  if (lastTo < pb && gapFails(pb - lastTo)) return false;
  return lastTo != 0;
}

// ---- Searches ----

UnitAtPosition NearestUnitAtPosition(int key, DbAddr section, DbAddr towards, int32_t position, double limit,
                                     int filter) {
  UnitAtPosition best;
  // Written as a negation so that a limit that is not a number is refused too, before it reaches
  // the integer conversion.
  if (section == 0 || !(limit >= 0)) return best;
  // Whole metres: a distance not above the limit is not above its floor.
  const int32_t bound = limit >= UnitPlaceSearch::kNoDistance ? UnitPlaceSearch::kNoDistance
                                                              : static_cast<int32_t>(std::floor(limit));
  const UnitPlaceSearch search{key, section, towards, position};
  const UnitPlaceSearch::Found found = search.Nearest(bound, filter);
  if (found.unit != 0) best = {found.unit, static_cast<double>(found.distance)};
  return best;
}

DbAddr FindUnitAtPlace(const TrackPlace& place, int key, int filter) {
  const SectionPieces pieces = SectionPieces::Load(From(place), Section(place));
  const int32_t half = (PlaceLength(place) + 1) / 2;
  // The search starts in the middle of the place and reaches half its length each way: 25-50 on
  // 200 m starts at 75 m with a limit of 25 m.
  const int32_t start = Round(static_cast<double>(pieces.length) * place.fromPercent / 100) + half;
  const UnitAtPosition first = NearestUnitAtPosition(key, Section(place), From(place), start, half, filter);
  if (!AdjacencyIsNeighbour(From(place), Section(place))) return first.unit;
  // The second search looks from the other end, so its position is counted from there. Its limit
  // is no more than the first distance, so a unit found here may replace the first.
  const UnitAtPosition other =
      NearestUnitAtPosition(key, Section(place), AdjacencyNext(From(place), Section(place)),
                            pieces.length - PlaceMiddle(place), std::min<double>(first.distance, half), filter);
  return other.unit != 0 && std::isfinite(other.distance) ? other.unit : first.unit;
}

DbAddr FindUnitNearPlace(const TrackPlace& place, int key, int filter) {
  const SectionPieces pieces = SectionPieces::Load(From(place), Section(place));
  const int32_t middle = PlaceMiddle(place);
  const int i = pieces.PieceIndexAt(middle);
  UnitAtPosition best;
  // The first piece has no piece before it, and -1 means no piece at all.
  if (i >= 1) {
    const PiecePercents& before = pieces.pieces[static_cast<size_t>(i) - 1];
    best = NearestUnitAtPosition(key, Section(place), From(place),
                                 PercentMetres(MiddlePercent(before.first, before.second), pieces.length),
                                 std::numeric_limits<double>::infinity(), filter);
  }
  if (const std::optional<TrackPlace> next = pieces.NextPieceAfter(middle)) {
    const int32_t at = PercentMetres(MiddlePercent(next->fromPercent, next->toPercent), pieces.length);
    const UnitAtPosition found = NearestUnitAtPosition(key, Section(place), AdjacencyNext(From(place), Section(place)),
                                                       pieces.length - at, best.distance, filter);
    if (found.unit != 0 && std::isfinite(found.distance)) best = found;
  }
  if (place.fromPercent == 0) {
    // A place at the joint: the unit may stand on the section before it,
    // with the end the key names at the place; then the place is seen the
    // other way round for the second round.
    TrackPlace turned = place;
    for (int round = 0; round < 2; ++round) {
      const UnitAtPosition found = NearestUnitAtPosition(key, From(turned), Section(turned), PlaceMiddle(turned),
                                                         best.distance, filter);
      // The found unit counts only if the end named by the key lies on the place: the head for
      // G_PE, the tail for any other key.
      if (found.unit != 0 && UnitEndAtPlace(CPe(found.unit), turned) == (key == recstore::G_PE ? 1 : 2)) best = found;
      if (turned.fromPercent != 0 || turned.toPercent != 100) {
        std::swap(turned.fromSection, turned.section);
        const int32_t from = turned.fromPercent;
        turned.fromPercent = 100 - turned.toPercent;
        turned.toPercent = 100 - from;
      } else {
        FlipPlace(turned);
      }
    }
  }
  return best.unit;
}

// Gives 1 for the head, 2 for the tail and 0 for neither; the head is tried first and wins when
// both lie on the place.
int UnitEndAtPlace(const CPe& unit, const TrackPlace& place) {
  const int32_t length = SectionLength(Section(place));
  if (length <= 0) return 0;
  // The end's percent seen from the place's from-section: its distance is
  // counted to the joint it heads for.
  auto at = [&](DbAddr section, DbAddr towards, int32_t distance) {
    if (section != Section(place)) return false;
    // On a 400 m section an end with 100 m to go is at 25 % when it heads for the from-section and
    // at 75 % when it heads away.
    const int32_t fromJoint = towards == From(place) ? distance : length - distance;
    const int32_t percent = Round(static_cast<double>(fromJoint) * 100 / length);
    // Both bounds belong to the place, so an end exactly on a boundary matches the places on both
    // sides of it.
    return percent >= place.fromPercent && percent <= place.toPercent;
  };
  if (at(unit.G_PE, unit.SG_PE, unit.HeadJointDistance())) return 1;
  if (at(unit.H_PE, unit.SH_PE, unit.TailJointDistance())) return 2;
  return 0;
}

// Collects at most three pieces in the order of the route, whatever their occupancy. On the way to
// `to` whole sections are taken; on `to` itself only the pieces after the one at `distance` metres
// from its far joint.
std::vector<TrackPlace> FreePlacesOnRoute(DbAddr from, DbAddr to, int32_t distance) {
  std::vector<TrackPlace> places;
  const std::vector<uint32_t> path = SectionPath(from, to, 1, to);
  // Starts at 1 because a section's pieces are seen from the one before it on the path; an empty
  // path gives no places.
  for (size_t i = 1; i < path.size() && places.size() < 3; ++i) {
    const SectionPieces pieces = SectionPieces::Load(path[i - 1], path[i]);
    if (path[i] != to) {
      for (const PiecePercents& p : pieces.pieces)
        if (places.size() < 3) places.push_back(pieces.PlaceOf(p));
      continue;
    }
    int32_t d = distance;
    for (size_t guard = 0; places.size() < 3 && guard <= pieces.pieces.size(); ++guard) {
      const std::optional<TrackPlace> next = pieces.NextPieceAfter(d);
      if (!next) break;
      places.push_back(*next);
      // Moves to the middle of the piece just added, as metres left to the far joint, so that the
      // next pass finds its successor. For 50-100 on 200 m the middle is 75 %, 50 m are left, and
      // no piece follows.
      d = PercentMetres(100 - MiddlePercent(next->fromPercent, next->toPercent), pieces.length);
    }
  }
  return places;
}
