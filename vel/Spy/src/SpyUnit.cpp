// The rolling-unit context of the observers and the moves of a unit's head
// and tail one section at a time.
#include "Spy/SpyUnit.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>
#include <string>

#include "Hem/HemGlobal.h"
#include "Hem/HemIdentity.h"
#include "Hem/HemIntake.h"
#include "Hem/HemRecords.h"
#include "Hem/HemReport.h"
#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/o_base.h"
#include "Spy/SpyBase.h"
#include "Spy/SpyForget.h"
#include "Spy/SpyOccupied.h"
#include "Spy/SpyStops.h"
#include "Spy/Occupancy.h"
#include "Spy/SpyActions.h"
#include "SpySection.h"
#include "qzlib/DbSlots.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/MarkedText.h"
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
  } else {
    // The old tail leads towards the section beyond it; the old head's next
    // section towards the body is the new tail's section ahead.
    const recstore::DbAddr beyondTail = aheadOfTail != 0 ? SpyStep(aheadOfTail, tail) : 0;
    recstore::DbAddr towardBody = aheadOfHead != 0 ? SpyStep(aheadOfHead, head) : 0;
    if (aheadOfTail == head) towardBody = tail;
    SetPosition(tail, beyondTail, head, towardBody);
  }
  // Turning back after leaving a board section the other way: the unit is
  // no longer the train that left.
  if (image_.ABANDON_IOWAY != 0) {
    ReportToGraph(ha_FORGET, Head());
    SetIdentity(0, "", 0, "");
    image_.ABANDON_IOWAY = 0;
  }
}

void SpyUnitRecord::SetIdentity(int32_t number, const char* index, uint8_t marks, std::string_view text) {
  image_.NOMER_PE = number;
  std::memset(image_.INDEX_PE, 0, sizeof image_.INDEX_PE);
  std::strncpy(image_.INDEX_PE, index != nullptr ? index : "", sizeof image_.INDEX_PE);
  recstore::PackMarkedText(image_.LITER_PE, marks, text);
  changed_ = true;
  // The boards take the number they show from the record store.
  WriteBack();
  SpyPropagateOccupancy(address_, image_, number != 0 ? 1 : -1, 0);
}

void SpyUnitRecord::ReportToGraph(uint32_t kind, recstore::DbAddr object) {
  if (SpyIsTrainKind(Kind())) HemEventIntake(kind, static_cast<int32_t>(address_), object, Now(), 0);
}

bool SpyUnitRecord::OnApproach() const {
  const uint32_t bound = ModelMemory::Instance().Count() + 1;
  recstore::DbAddr previous = AheadOfHead(), current = Head();
  for (uint32_t steps = 0; current != 0 && steps < bound; ++steps) {
    if (spy::Approach(current)) return true;
    if (current == Tail()) break;
    const recstore::DbAddr next = SpyStep(previous, current);
    previous = current;
    current = next;
  }
  return false;
}

void SpySwapPositions(SpyUnitRecord& a, SpyUnitRecord& b) {
  const recstore::PeRec pa = a.Image(), pb = b.Image();
  a.SetPosition(pb.G_PE, pb.SG_PE, pb.H_PE, pb.SH_PE);
  b.SetPosition(pa.G_PE, pa.SG_PE, pa.H_PE, pa.SH_PE);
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

int SpanDirectionFromBoundary(uint32_t boundary, uint32_t neighbour) {
  if (boundary == 0 || neighbour == 0) return 0;
  const int incoming = SpyMovementParity(boundary, neighbour);
  return incoming == 0 ? 0 : 3 - incoming;
}

void SpyUnitRecord::RetreatHead() {
  const recstore::DbAddr head = Head(), ahead = AheadOfHead();
  const bool onApproach = OnApproach();
  if (onApproach) ReportToGraph(ha_FREEZE, head);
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

namespace {

// [ИВЦ] "ОтправлениеСборных": the stations (numbers separated by commas)
// where a divided unit's old identity goes with its tail part.
bool CollectingDeparture(int32_t station) {
  SpyStatusTable& t = SpyTable();
  if (!t.collectingRead) {
    t.collectingRead = true;
    char buffer[512] = {};
    ProfileReadString("ИВЦ", "ОтправлениеСборных", "", buffer, sizeof buffer);
    for (const char* p = buffer; *p != 0;) {
      char* end = nullptr;
      const long n = std::strtol(p, &end, 10);
      if (end == p) {
        ++p;
        continue;
      }
      if (n > 0 && n <= 255) t.collectingStations.push_back(static_cast<int32_t>(n));
      p = end;
    }
  }
  for (int32_t s : t.collectingStations)
    if (s == station) return true;
  return false;
}

// The unit's thread in the executed graph ends with a stop and its open
// dissolution.
bool ThreadEndsStopped(const SpyUnitRecord& u) {
  Vect_thread& real = HEM_global().vReal;
  const int32_t index = real.IndexOfPe(static_cast<int32_t>(u.Address()));
  if (index < 0) return false;
  const std::span<HemEvent> events = real.Events(index);
  const size_t n = events.size();
  return n >= 2 && events[n - 2].Cat == ha_STOP && events[n - 1].Cat == ha_DISFORM && (events[n - 1].Ops & TE_TEMP);
}

// The unit `to` divided off `from` at the object's way takes the part of
// `from`'s thread from its last start or pass on that way (a pass becomes a
// stop and a start there); `from` keeps the rest, ending with an open
// disbanding now. False when the thread has no such event.
bool SplitThreadTo(recstore::DbAddr to, recstore::DbAddr from, recstore::DbAddr object) {
  return HEM_global().vReal.SplitOffUnit(static_cast<int32_t>(to), static_cast<int32_t>(from), object, Now());
}

}  // namespace

namespace {

// The unit that takes the tail part divided off at `section`: the tail part
// stands alone on its section, and the section beyond it (away from the
// divided section, with nothing between) is LS with a one-section unit on
// it. 0 when none.
recstore::DbAddr TailPartTaker(const SpyUnitRecord& part, recstore::DbAddr section) {
  if (!part.OneSection()) return 0;
  const recstore::DbAddr beside = SpyStep(section, part.Head());
  if (beside == 0 || spy::Status(beside) != kSpyLs || !AdjacencyAreMutual(part.Head(), beside)) return 0;
  const recstore::DbAddr there = spy::UnitOn(beside);
  SpyUnitRecord w;
  if (there == 0 || there == part.Address() || !w.Read(there) || !w.OneSection() || w.Head() != beside) return 0;
  return there;
}

}  // namespace

recstore::DbAddr SpyUnitRecord::SplitAt(recstore::DbAddr section, recstore::DbAddr a, recstore::DbAddr b) {
  // Which neighbour lies on the head side: the walk from a away from the
  // section meets the head or the tail first.
  recstore::DbAddr headSide = 0, tailSide = 0;
  {
    const uint32_t bound = ModelMemory::Instance().Count() + 1;
    recstore::DbAddr previous = section, current = a;
    for (uint32_t steps = 0; current != 0 && steps < bound && headSide == 0; ++steps) {
      if (current == Head()) headSide = a, tailSide = b;
      else if (current == Tail()) headSide = b, tailSide = a;
      const recstore::DbAddr next = SpyStep(previous, current);
      previous = current;
      current = next;
    }
  }
  if (headSide == 0 || tailSide == 0) {
    LogError("Нет возможности разделить подвижную единицу (возможно ошибка в определении направления)");
    return 0;
  }
  SpyPropagateOccupancy(address_, image_, -1, 0);
  recstore::PeRec blank{};
  const recstore::DbAddr created = SpyCreateUnitRecord(blank);
  SpyUnitRecord fresh;
  if (created == 0 || !fresh.Read(created)) {
    LogError("Не разделить подвижную единицу (не создать новую!!!)");
    return 0;
  }
  const recstore::PeRec old = image_;
  SetPosition(old.G_PE, old.SG_PE, headSide, SpyStep(section, headSide));
  fresh.Edit().TIP_PE = 1;
  fresh.SetPosition(tailSide, section, old.H_PE, old.SH_PE);
  // The tail part of a unit standing at a collecting station keeps the old
  // identity.
  bool swapped = false;
  if (SpyIsBoardSection(tailSide) && CollectingDeparture(o_base(tailSide).StationNumber())) {
    if (image_.OSOTM_PE == 1 || image_.ARRIVAL_PE == 1) image_.OSOTM_PE = 0;
    SpySwapPositions(*this, fresh);
    swapped = true;
  }
  if (SpyIsTrainKind(Kind()) && ThreadEndsStopped(*this)) {
    image_.DEPARTURE_WAY_PE = fresh.Head();
    image_.DEPARTURE_PE = 1;
    image_.TIMEH_PE = Now();
    HemEventIntake(ha_START, static_cast<int32_t>(address_), fresh.Head(), Now(), 0);
  }
  // The tail part, alone on its section, next to a one-section unit
  // recorded on a section that shows free: that unit has run onto the
  // tail part's section and is the tail part. It takes the section and
  // the new unit goes.
  if (const recstore::DbAddr taker = TailPartTaker(fresh, section); taker != 0) {
    SpyUnitRecord w;
    if (w.Read(taker)) {
      const recstore::DbAddr from = w.Head(), on = fresh.Head();
      SpyPropagateOccupancy(taker, w.Image(), -1, 0);
      w.SetPosition(on, section, on, section);
      changed_ = true;
      Stamp();
      w.Stamp();
      SpyPropagateOccupancy(address_, image_, 1, 0);
      spy::SetStatus(section, kSpySw);
      spy::SetStatus(from, kSpySw);
      if (spy::Approach(on)) SpyEmitMove(ha_MOVE, taker, on, Now());
      else SpyRecordPassage(from, on, w);
      w.WriteBack();
      fresh.Release();
      SpyPropagateOccupancy(taker, w.Image(), 1, 0);
      spy::SetStatus(on, kSpyZn);
      return taker;
    }
  }
  if (fresh.OnApproach()) fresh.Edit().TIP_PE = 0;
  if (image_.DEPARTURE_PE != 0 || (image_.ARRIVAL_PE != 0 && image_.ARRIVAL_WAY_PE != 0)) image_.FEATURES |= 0x08;
  changed_ = true;
  Stamp();
  fresh.Stamp();
  SpyPropagateOccupancy(address_, image_, 1, 0);
  SpyPropagateOccupancy(fresh.Address(), fresh.Image(), 1, 0);
  spy::SetStatus(section, kSpySw);
  if (swapped) HandOver(fresh, tailSide);
  return created;
}

bool SpyUnitRecord::HandOver(SpyUnitRecord& other, recstore::DbAddr section) {
  if (!CheckStraight()) return false;
  if (!other.Read(other.Address())) return false;
  other.Edit().LAST_CHANGE_TIME_PE = static_cast<uint32_t>(Now());
  other.Edit().TIP_PE = 0;
  other.WriteBack();
  if (SplitThreadTo(other.Address(), address_, section)) return true;
  if (!other.OnApproach()) other.Edit().TIP_PE = 1;
  other.Stamp();
  return true;
}
