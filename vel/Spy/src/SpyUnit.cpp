// The rolling-unit context of the observers and the moves of a unit's head
// and tail one section at a time.
#include "Spy/SpyUnit.h"

#include <ctime>
#include <string>

#include "Hem/HemGlobal.h"
#include "Hem/HemIntake.h"
#include "Hem/HemRecords.h"
#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/o_base.h"
#include "Spy/SpyBase.h"
#include "Spy/SpyForget.h"
#include "Spy/SpyStops.h"
#include "Spy/Occupancy.h"
#include "Spy/SpyActions.h"
#include "SpySection.h"
#include "qzlib/DbSlots.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"

namespace {

using spy::Now;

// A section's name with its station number: "IIП(1)".
std::string Named(recstore::DbAddr section) {
  const o_base e(section);
  if (e.Address() == 0) return "";
  return e.BaseName() + "(" + std::to_string(e.StationNumber()) + ")";
}

void SetStatus(recstore::DbAddr section, bool entered) {
  const bool occupied = (spy::StateOf(section) & 0x7F) == 1;
  if (spy::StatusOf(section) != nullptr)
    spy::SetStatus(section, entered ? (occupied ? kSpyZn : kSpyLs) : (occupied ? kSpyLz : kSpySw));
}

}  // namespace

void SpySetStatusEntered(recstore::DbAddr section) { SetStatus(section, true); }

int32_t SpyFalseFreeAge(const recstore::PeRec& unit) {
  SpyStatusTable& t = SpyTable();
  if (t.falseFreeLimit < 0)
    t.falseFreeLimit = ProfileReadInt("отслеживание", "интервал_ложной_свободности", 300);
  int32_t limit = 600;
  switch (static_cast<uint8_t>(unit.TIP_PE)) {
    case 0: case 4: case 8: case 10: limit = t.falseFreeLimit; break;
    case 1: case 7: case 9: limit = 60; break;
    default:
      if (!t.badKindLogged) {
        t.badKindLogged = true;
        LogError("Неверный тип ПЕ при очистке ложной свободности (+dmp)");
      }
      break;
  }
  const int64_t age = static_cast<int64_t>(Now()) - static_cast<int64_t>(unit.LAST_CHANGE_TIME_PE);
  return age > limit ? -1 : static_cast<int32_t>(age);
}
void SpySetStatusLeft(recstore::DbAddr section) { SetStatus(section, false); }

bool SpyUnitRecord::Read(recstore::DbAddr address) {
  address_ = address;
  invalid_ = true;
  if (address == 0 || !recstore::IsOpen()) return false;
  DbSlotHold tolerate(recstore::kBadAddress, recstore::kBadField);
  recstore::PeRec r{};
  if (recstore::SetCurrentRecord(address) != recstore::kOk || recstore::ReadRecord(r) != recstore::kOk) return false;
  image_ = r;
  changed_ = false;
  invalid_ = false;
  return true;
}

bool SpyUnitRecord::WriteBack() {
  if (!changed_ || address_ == 0 || !recstore::IsOpen()) return false;
  DbSlotHold tolerate(recstore::kBadAddress, recstore::kBadField);
  if (recstore::SetCurrentRecord(address_) != recstore::kOk || recstore::WriteRecord(image_) != recstore::kOk)
    return false;
  changed_ = false;
  return true;
}

bool SpyUnitRecord::Stamp() {
  image_.LAST_CHANGE_TIME_PE = static_cast<uint32_t>(Now());
  changed_ = true;
  return WriteBack();
}

void SpyUnitRecord::SetPosition(recstore::DbAddr head, recstore::DbAddr aheadOfHead, recstore::DbAddr tail,
                                recstore::DbAddr aheadOfTail) {
  image_.G_PE = head;
  image_.SG_PE = aheadOfHead;
  image_.H_PE = tail;
  image_.SH_PE = aheadOfTail;
  changed_ = true;
}

bool SpyUnitRecord::OneSection() const { return Head() == Tail() && AheadOfHead() == AheadOfTail(); }

void SpyUnitRecord::AdvanceHead() {
  const recstore::DbAddr from = Head(), head = AheadOfHead();
  if (head == 0) return;
  image_.G_PE = head;
  image_.SG_PE = SpyStep(from, head);
  changed_ = true;
  SpySetStatusEntered(head);
}

void SpyUnitRecord::AdvanceTail() {
  const recstore::DbAddr from = Tail(), tail = AheadOfTail();
  if (tail == 0) return;
  SpySetStatusLeft(from);
  image_.H_PE = tail;
  // A tail that reaches the head's section takes the head's next section.
  image_.SH_PE = tail == Head() ? AheadOfHead() : SpyStep(from, tail);
  changed_ = true;
}

void SpyUnitRecord::PullTailUp() {
  const uint32_t bound = ModelMemory::Instance().Count() + 1;
  for (uint32_t steps = 0; Tail() != Head() && AheadOfTail() != 0 && steps < bound; ++steps) AdvanceTail();
}

void SpyUnitRecord::Reverse() {
  const recstore::DbAddr head = Head(), aheadOfHead = AheadOfHead(), tail = Tail(), aheadOfTail = AheadOfTail();
  if (OneSection()) {
    // The section beyond the unit's one section, away from where it headed.
    const recstore::DbAddr back = aheadOfHead != 0 ? SpyStep(aheadOfHead, head) : 0;
    SetPosition(head, back, head, back);
    return;
  }
  // The old tail leads towards the section beyond it; the old head's next
  // section towards the body is the new tail's section ahead.
  const recstore::DbAddr beyondTail = aheadOfTail != 0 ? SpyStep(aheadOfTail, tail) : 0;
  recstore::DbAddr towardBody = aheadOfHead != 0 ? SpyStep(aheadOfHead, head) : 0;
  if (aheadOfTail == head) towardBody = tail;
  SetPosition(tail, beyondTail, head, towardBody);
}

int SpyUnitRecord::MoveTo(recstore::DbAddr destination) {
  const recstore::PeRec before = image_;
  // The destination must lie ahead of the head; a failed move leaves the
  // unit as it was. A track of more sections than the model memory holds
  // is a loop in the data.
  const uint32_t bound = ModelMemory::Instance().Count() + 1;
  recstore::DbAddr from = Head(), at = Head(), next = AheadOfHead();
  uint32_t steps = 0;
  while (at != destination && next != 0 && steps++ < bound) {
    from = at;
    at = next;
    next = SpyStep(from, at);
  }
  if (at == destination) {
    while (Head() != destination && AheadOfHead() != 0) {
      AdvanceHead();
      AdvanceTail();
    }
    return 0;
  }
  const time_t now = Now();
  std::tm tm{};
  localtime_r(&now, &tm);
  LogError("%s,%d: Отслеживание:\n%02d:%02d:%02d  Адрес участка назначения(%X) не совпадает с направлением поезда.\n"
           "Первоначальные координаты:\nГолова: %X[%s]\nСлед.голова: %X\nХвост: %X[%s]\nСлед.хвост: %X.\n",
           ".\\Vel\\Spy\\CSpyPe", 242, tm.tm_hour % 24, tm.tm_min, tm.tm_sec, destination,
           static_cast<uint32_t>(before.G_PE), Named(before.G_PE).c_str(), static_cast<uint32_t>(before.SG_PE),
           static_cast<uint32_t>(before.H_PE), Named(before.H_PE).c_str(), static_cast<uint32_t>(before.SH_PE));
  return 9;
}

int SpyMovementParity(recstore::DbAddr section, recstore::DbAddr neighbour) {
  const uint32_t bound = ModelMemory::Instance().Count() + 1;
  recstore::DbAddr previous = neighbour, current = section;
  for (uint32_t steps = 0; current != 0 && steps < bound; ++steps) {
    const recstore::DbAddr next = SpyStep(previous, current);
    const o_base e(current);
    if (e.Address() == 0) return 0;
    const long slaves = e.SlaveCount();
    for (long n = 0; n < slaves; ++n) {
      o_base s;
      if (!e.SlaveAt(n, s)) break;
      if ((s.OBJ_NATURE & 0x02) == 0) continue;
      // The signal stands at the end its code names: it faces a movement
      // that leaves the section there.
      const recstore::DbAddr at = AdjacencyNeighbourAtEnd(current, static_cast<int8_t>(s.STAGE_END));
      // A signal's EXTENT_WAY bit 0 is its direction: 1 odd, 0 even.
      const int parity = (static_cast<int16_t>(s.EXTENT_WAY) & 1) != 0 ? 1 : 2;
      const bool faces = at != 0 ? at != previous : next == 0;
      return faces ? parity : 3 - parity;
    }
    previous = current;
    current = next;
  }
  return 0;
}

void SpyUnitRecord::RetreatHead() {
  const recstore::DbAddr head = Head(), ahead = AheadOfHead();
  bool onApproach = false;
  {
    const uint32_t bound = ModelMemory::Instance().Count() + 1;
    recstore::DbAddr previous = ahead, current = head;
    for (uint32_t steps = 0; current != 0 && steps < bound; ++steps) {
      if (o_base(current).OBJTYPE == 1) onApproach = true;
      if (current == Tail()) break;
      const recstore::DbAddr next = SpyStep(previous, current);
      previous = current;
      current = next;
    }
  }
  if (onApproach && SpyIsTrainKind(Kind())) HemEventIntake(ha_FREEZE, static_cast<int32_t>(address_), head, Now(), 0);
  SpySetStatusLeft(head);
  const NeighbourPair n = AdjacencyNeighbours(head);
  recstore::DbAddr back = n.first != ahead ? n.first : n.second;
  if (back == 0) back = n.first != 0 ? n.first : n.second;
  image_.SG_PE = head;
  image_.G_PE = back;
  changed_ = true;
}

recstore::DbAddr SpyStep(recstore::DbAddr from, recstore::DbAddr current) {
  if (current == 0 || current == kAdjacencyMarker) return 0;
  const NeighbourPair n = AdjacencyNeighbours(current);
  if (from == n.first) return n.second;
  if (from == n.second) return n.first;
  return 0;
}

namespace {
bool BoardSection(recstore::DbAddr section) { return section != 0 && SectionMaster(section) != 0; }
}  // namespace

bool SpyUnitRecord::CheckStraight() const {
  const uint32_t bound = ModelMemory::Instance().Count() + 1;
  recstore::DbAddr previous = AheadOfHead(), current = Head();
  for (uint32_t steps = 0; current != 0 && steps < bound; ++steps) {
    if (BoardSection(current)) return true;
    if (current == Tail()) return false;
    const recstore::DbAddr next = SpyStep(previous, current);
    previous = current;
    current = next;
  }
  const time_t now = Now();
  std::tm tm{};
  localtime_r(&now, &tm);
  LogError("%s,%d: Отслеживание:\n%02d:%02d:%02d  Кривой поезд. Координаты:\nГолова: %X[%s]\nСлед.голова: %X\n"
           "Хвост: %X[%s]\n",
           ".\\Vel\\Spy\\CSpyPe", 477, tm.tm_hour % 24, tm.tm_min, tm.tm_sec, static_cast<uint32_t>(Head()),
           Named(Head()).c_str(), static_cast<uint32_t>(AheadOfHead()), static_cast<uint32_t>(Tail()),
           Named(Tail()).c_str());
  return false;
}

namespace {

// The unit's thread in the executed graph and how many of its events are
// manual (flag 0x20): -1 when it has none.
int32_t ThreadOf(const SpyUnitRecord& u, int32_t* manual) {
  Vect_thread& real = HEM_global().vReal;
  const int32_t index = u.Address() == 0 ? -1 : real.IndexOfPe(static_cast<int32_t>(u.Address()));
  if (manual != nullptr) {
    *manual = 0;
    if (index >= 0)
      for (const HemEvent& e : real.Events(index))
        if (e.Ops & TE_MANUAL) ++*manual;
  }
  return index;
}

}  // namespace

int SpyCompareThreads(const SpyUnitRecord& a, const SpyUnitRecord& b) {
  int32_t manualA = 0, manualB = 0;
  const int32_t ta = ThreadOf(a, &manualA), tb = ThreadOf(b, &manualB);
  if (ta < 0 && tb < 0) return 0;
  if ((ta >= 0 && tb < 0) || (manualA > 0 && manualB == 0)) return 1;
  return -1;
}

void SpyUnitRecord::Release() {
  WriteBack();
  SpyForgetUnit(address_, 0);
}

bool SpyUnitRecord::MergeWith(recstore::DbAddr section, SpyUnitRecord& other, recstore::DbAddr object) {
  const int kind = Kind(), otherKind = other.Kind();
  const SpyObjectStatus* status = spy::StatusOf(object);
  const bool survives = (SpyIsTrainKind(kind) && spy::Locomotive(otherKind)) ||
                        (image_.NOMER_PE != 0 && other.Image().NOMER_PE == 0) ||
                        (kind == otherKind && status != nullptr && status->status == kSpyLs) ||
                        SpyCompareThreads(*this, other) == 1;
  if (!survives) {
    SpyShowNumberOnSection(address_, section, image_, -1, 0);
    Release();
    return false;
  }
  if (AheadOfHead() != other.Tail()) Reverse();
  const recstore::PeRec mine = image_, theirs = other.Image();
  SetPosition(theirs.G_PE, theirs.SG_PE, theirs.H_PE, theirs.SH_PE);
  other.SetPosition(mine.G_PE, mine.SG_PE, mine.H_PE, mine.SH_PE);
  if (AheadOfHead() == section) Reverse();
  int32_t manual = 0;
  const int32_t thread = ThreadOf(other, &manual);
  if (SpyIsTrainKind(otherKind) && thread >= 0 && manual == 0) HEM_global().vReal.RemoveAt(thread);
  SpyShowNumberOnSection(other.Address(), section, other.Image(), -1, 0);
  other.Release();
  // The passage from the section behind the head onto the head.
  const recstore::DbAddr head = Head();
  const NeighbourPair n = AdjacencyNeighbours(head);
  const recstore::DbAddr behind = n.first != AheadOfHead() ? n.first : n.second;
  SpyRecordPassage(behind, head, *this);
  SpyShowNumberOnSection(address_, head, image_, 1, 0);
  if (SpyIsTrainKind(Kind())) HemEventIntake(ha_FREEZE, static_cast<int32_t>(address_), section, Now(), 0);
  if (BoardSection(section)) image_.ABANDON_IOWAY = section;
  changed_ = true;
  return true;
}
