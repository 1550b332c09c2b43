/*
 * Holds the rules that decide whether a warning record is valid, where it applies, whether two
 * records match and who may change one. The meaning of a record's fields depends on its kind, so
 * most functions branch first. DistanceFrom is a position when EsrTwo names a second station, an
 * object's address when there is one station, and the unit of a train warning when there is no
 * place at all. Train warnings also need an access test installed by SetTrainWarningAccess before
 * their rights are asked.
 */
#include "Dspr/WarningServices.h"

#include <algorithm>
#include <cstring>

#include "Dspr/SpanTable.h"
#include "Hem/HemGlobal.h"
#include "Net/ClientRights.h"
#include "Net/PeerLinkRights.h"
#include "Net/StationRights.h"
#include "Se/Adjacency.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "qzlib/Exchange.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"

namespace {

// The ends of either range may come in any order, and touching counts: 100 to 200 and 300 to 200
// overlap.
bool Overlap(int32_t a1, int32_t a2, int32_t b1, int32_t b2) {
  return std::max(a1, a2) >= std::min(b1, b2) && std::min(a1, a2) <= std::max(b1, b2);
}

// Ways are compared as bit sets: 1 and 3 share a bit and agree, 1 and 2 do not. Way 0 agrees with
// 0 alone.
bool WaysAgree(int32_t a, int32_t b) { return a == b || (a != 0 && b != 0 && (a & b) != 0); }

// A fixed text field compared as text, never past its width.
bool SameText(const char* a, const char* b, size_t width) { return std::strncmp(a, b, width) == 0; }

// The other's mark position as counted from this record's first station.
int32_t MarkPositionFrom(const WarningRecord& record, const WarningRecord& other) {
  int32_t position = other.DistanceFrom;
  // The other record names the span from its far end, so its position is turned round: 3000 m on a
  // span of 10000 m becomes 7000. A position at or beyond the distance is left as it is.
  if (other.EsrTwo == record.EsrOne && other.EsrOne != record.EsrOne) {
    const int32_t d = HemStationDistance(other.EsrOne, other.EsrTwo);
    if (position < d) position = d - position;
  }
  return position;
}

bool CommentsEqual(const WarningRecord& a, const WarningRecord& b) {
  // The same block means the same text, which saves reading it. Two records without a comment also
  // agree here when both hold block 0.
  if (WarningCommentBlock(a) == WarningCommentBlock(b)) return true;
  if (WarningHasComment(a) != WarningHasComment(b)) return false;
  return WarningCommentText(a) == WarningCommentText(b);
}

}  // namespace

// A five-digit code stays as it is and a four-digit one gets a zero appended: 1234 becomes 12340.
// Zero, negative and longer codes are refused.
bool NormaliseEsr(int32_t& code) {
  if (code >= 10000 && code <= 99999) return true;
  if (code < 10000 && code > 0) {
    code *= 10;
    return code >= 10000;
  }
  return false;
}

bool NormalizeEsrCode(int32_t* code) {
  if (!code) return false;
  int32_t widened = *code;
  // NormaliseEsr widens 1..999 too before it refuses them; a refused code
  // of an outside record stays as it came, for its log line.
  if (!NormaliseEsr(widened)) return false;
  *code = widened;
  return true;
}

// Returns 0 for a valid record, otherwise the code of the first rule broken, so the order of the
// tests decides which error is reported.
int WarningValidityCode(const WarningRecord& record) {
  // A train warning has no place, so it is judged by its index and passenger speed alone and
  // leaves before the tests of time and station.
  if (record.Type == 1 && !WarningHasPlace(record))
    return record.IndexPE[0] == 0 || record.Vpas == 0 ? 8 : 0;
  if (record.TimeStart == 0) return kWarningBadTimes;
  if (record.EsrOne < 1000 || record.EsrOne > 99999) return kWarningNoPlace;
  if (IsSimulatorMode() && ClosureHitsTrackEnd(record)) return kWarningClosesTrackEnd;
  if (record.EsrTwo == 0 && record.DistanceFrom == 0) return kWarningNoObject;
  return 0;
}

// Limits and zone may both run in descending order. Records that are not a type 1 warning on a
// span have no zone and are never outside.
bool WarningZoneOutside(const WarningRecord& record, int32_t a, int32_t b) {
  if (record.Type != 1 || record.EsrTwo == 0) return false;
  const int32_t lo = std::min(a, b), hi = std::max(a, b);
  const int32_t from = std::min(qz::Value(record.DistanceFrom), qz::Value(record.DistanceTo));
  const int32_t to = std::max(qz::Value(record.DistanceFrom), qz::Value(record.DistanceTo));
  return from < lo || to > hi;
}

// Moves each end separately: with limits 1000 and 2000 a zone of 500 to 2500 becomes 1000 to 2000,
// while one of 100 to 300 shrinks to the single point 1000. The direction of the zone is kept.
void ClampWarningZone(WarningRecord& record, int32_t a, int32_t b) {
  if (record.Type != 1 || record.EsrTwo == 0) return;
  const int32_t lo = std::min(a, b), hi = std::max(a, b);
  record.DistanceFrom = std::clamp(qz::Value(record.DistanceFrom), lo, hi);
  record.DistanceTo = std::clamp(qz::Value(record.DistanceTo), lo, hi);
}

// A looser test than WarningEquals: it asks whether two records concern the same place, so ways
// need only share a bit, and type 1 records need only overlap in time and zone.
bool WarningSamePlace(const WarningRecord& r, const WarningRecord& o) {
  if (r.Type == 1 && !WarningHasPlace(r)) return r.DistanceFrom == o.DistanceFrom;
  if (r.Type != o.Type) return false;
  if (!StationPairMatches(r.EsrOne, r.EsrTwo, o.EsrOne, o.EsrTwo)) return false;
  if (!WaysAgree(r.Way, o.Way)) return false;
  if (r.Type == 1) {
    // A track work window and an ordinary warning may cover the same metres at the same time and
    // still count as separate.
    if (IsTrackWorkWindow(r) != IsTrackWorkWindow(o)) return false;
    if (!Overlap(r.TimeStart, r.TimeEnd, o.TimeStart, o.TimeEnd)) return false;
    if (r.EsrTwo != 0) return Overlap(r.DistanceFrom, r.DistanceTo, o.DistanceFrom, o.DistanceTo);
    return SameText(r.ObjName, o.ObjName, sizeof r.ObjName);
  }
  if (r.TimeStart != o.TimeStart || r.DistanceTo != o.DistanceTo) return false;
  // Marks may name their span from opposite ends, so the other's position is converted first. For
  // the remaining type the field is compared as it stands.
  const int32_t position = r.Type == 4 ? MarkPositionFrom(r, o) : o.DistanceFrom;
  return r.DistanceFrom == position;
}

// Compares content and leaves the record number out. Speeds, times, way and flags must be
// identical, with no allowance for overlap.
bool WarningEquals(const WarningRecord& r, const WarningRecord& o) {
  if (r.Type != o.Type || !StationPairMatches(r.EsrOne, r.EsrTwo, o.EsrOne, o.EsrTwo)) return false;
  if (r.Way != o.Way || r.Park != o.Park || r.Vpas != o.Vpas || r.Vgr != o.Vgr || r.Vels != o.Vels) return false;
  if (r.TimeStart != o.TimeStart || r.TimeEnd != o.TimeEnd || r.TimeFactEnd != o.TimeFactEnd) return false;
  if (r.Flags != o.Flags || r.Org != o.Org || r.Cause != o.Cause) return false;
  if (!SameText(r.IndexPE, o.IndexPE, sizeof r.IndexPE)) return false;
  if (r.EsrTwo == 0) {
    if (!SameText(r.ObjName, o.ObjName, sizeof r.ObjName)) return false;
  } else if (r.Type == 1) {
    // The pair test written for stations serves here for the two ends of the zone.
    if (!StationPairMatches(r.DistanceFrom, r.DistanceTo, o.DistanceFrom, o.DistanceTo)) return false;
  } else if (r.Type == 4) {
    if (r.DistanceFrom != MarkPositionFrom(r, o)) return false;
  } else {
    return false;  // a station-object warning on a span is no warning one can compare
  }
  return CommentsEqual(r, o);
}

bool IsTrackEndObject(uint32_t object) {
  if (object == 0) return false;
  const o_base o(static_cast<recstore::DbAddr>(object));
  if (o.Address() == 0 || o.OBJ_NATURE != 1) return false;
  // Type 5 is a track end by itself. Another object of nature 1 needs both signs: a neighbour
  // missing on one side and an apostrophe in its name.
  if (o.OBJTYPE == 5) return true;
  const NeighbourPair sides = AdjacencyNeighbours(o.Address());
  const bool missing = sides.first == 0 || sides.second == 0;
  return missing && std::memchr(o.OBJNAME, '\'', sizeof o.OBJNAME) != nullptr;
}

// A closure is a warning whose smallest speed is 0, so any restriction that still lets trains run
// passes at once, as do marks.
bool ClosureHitsTrackEnd(const WarningRecord& record) {
  if (!IsSimulatorMode() || record.Type == 4 || SmallestSpeed(record) != 0) return false;
  // A span closure by the sections its zone covers (asked only in a game
  // that simulates with an exchange mode); a station closure by its object.
  if (record.EsrTwo != 0) {
    if (ExchangeMode() == Exchange::Field) return false;
    const std::vector<uint32_t> covered = SpanCoveredObjects(record, -1);
    return std::any_of(covered.begin(), covered.end(), IsTrackEndObject);
  }
  // At a single station DistanceFrom holds the object's address.
  return IsTrackEndObject(static_cast<uint32_t>(record.DistanceFrom));
}

void SetWarningComment(WarningRecord& record, const std::string& text) {
  SetWarningCommentBlock(record, NewWarningComment(text));
}

// Clears the handle after the release, so the record does not keep pointing at a block that may be
// gone.
void FreeHeapBuffer(WarningRecord& record) {
  ReleaseWarningComment(WarningCommentBlock(record));
  SetWarningCommentBlock(record, 0);
}

// A train warning has one speed for all categories and no track object, so the object fields are
// emptied with it.
void SetTrainWarningSpeeds(WarningRecord& record, int32_t speed) {
  record.Vpas = record.Vgr = record.Vels = speed;
  std::memset(record.ObjName, 0, sizeof record.ObjName);
  record.ObjType = 0;
  record.ObjNature = 0;
}

void WarningObjectName(uint32_t object, WarningRecord& record) {
  // On a span DistanceFrom is a position, not an object, so the name fields are left untouched.
  if (record.EsrTwo != 0) return;
  // Cleared before the object is read, so an unknown object leaves empty fields and not the name
  // of the previous one.
  std::memset(record.ObjName, 0, sizeof record.ObjName);
  record.ObjType = 0;
  record.ObjNature = 0;
  obj_rec rec{};
  if (object == 0 || !ReadObjectRecord(static_cast<recstore::DbAddr>(object), rec)) return;
  // Cut to the field with its terminator.
  std::memcpy(record.ObjName, rec.OBJNAME, sizeof record.ObjName - 1);
  record.ObjType = static_cast<uint8_t>(rec.OBJTYPE);
  record.ObjNature = static_cast<uint8_t>(rec.OBJ_NATURE);
}

namespace {
// Empty until SetTrainWarningAccess is called. TrainWarningAccessible treats an empty pointer as a
// system failure, so the test has to be installed before rights are asked for a train warning.
bool (*g_trainWarningAccess)(uint32_t) = nullptr;
}  // namespace

void SetTrainWarningAccess(bool (*test)(uint32_t)) { g_trainWarningAccess = test; }
bool TrainWarningAccessInstalled() { return g_trainWarningAccess != nullptr; }

bool TrainWarningAccessible(uint32_t unit) {
  if (g_trainWarningAccess == nullptr) SystemFailureAt("A", "TrainWarningAccess", 1);
  return g_trainWarningAccess(unit);
}

bool WarningWithinRights(const WarningRecord& record) {
  const uint8_t type = record.Type;
  if (type != 1 && type != 2 && type != 4) return false;
  // For a train warning DistanceFrom carries the unit, and access to that unit decides alone.
  if (type == 1 && !WarningHasPlace(record)) return TrainWarningAccessible(static_cast<uint32_t>(record.DistanceFrom));
  if (record.EsrTwo != 0) {
    if (type != 1) return HemNetAllowedByKind(type, record.EsrOne, record.EsrTwo);
    const Exchange mode = ExchangeMode();
    // In the other exchange modes a type 1 warning on a span needs no further right. For these
    // two, the workstation's own role must cover at least one object of the zone.
    if (mode != Exchange::Server && mode != Exchange::Pupil) return true;
    // Record 0 of the client table is this workstation. Without it there is no role to judge by,
    // so the answer is no.
    const ClientTable::Record own = ClientTable::Instance().Get(0);
    if (IsEmptyRecord(own)) return false;
    return !SpanCoveredObjectsForWorkstation(record, ReadClientRecord(own).roleName.c_str()).empty();
  }
  return HemNetAllowedMask(30, record.EsrOne) && !IsStationViewOnly(record.EsrOne);
}

// Each station that the record names must belong to this polygon; a second station of 0 is passed
// over. A train warning has no stations and counts as active when it names a unit.
bool WarningIsActiveOnSpan(const WarningRecord& record) {
  if (record.Type != 1 && record.Type != 2 && record.Type != 4) return false;
  if (!WarningHasPlace(record)) return record.DistanceFrom != 0;
  for (const int32_t station : {record.EsrOne, record.EsrTwo})
    if (station != 0 && StationIndexByCode(StationValueToCode(station)) == 0) return false;
  return true;
}
