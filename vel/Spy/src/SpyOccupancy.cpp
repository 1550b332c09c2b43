// The number boards follow a unit's position: every section from its tail
// to its head shows the unit's number on the board that owns it.
#include <cstdint>

#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/o_base.h"
#include "Spy/Occupancy.h"
#include "qzlib/DbSlots.h"
#include "recstore/engine.h"

namespace {

bool KnownCode(int code) { return (code & 0xFF) == 0 || (code & 0xFF) == 0x80; }

bool ReadUnit(uint32_t address, recstore::PeRec& pe) {
  if (address == 0 || !recstore::IsOpen()) return false;
  DbSlotHold tolerate(recstore::kBadAddress, recstore::kBadField);
  recstore::PeRec r{};
  if (recstore::SetCurrentRecord(address) != recstore::kOk || recstore::ReadRecord(r) != recstore::kOk) return false;
  pe = r;
  return true;
}

}  // namespace

void SpyShowNumberOnSection(uint32_t unitAddress, uint32_t section, const recstore::PeRec& unit, int value,
                            int code) {
  if (!KnownCode(code) || unitAddress == 0 || section == 0) return;
  const o_base board(SectionMaster(section));
  if (board.Address() == 0 || (board.OBJTYPE != 11 && board.OBJTYPE != 12)) return;
  TrainNumberDisplay d;
  if (value >= 0) {
    // The board shows the unit its section should show now (trains first,
    // the lowest number), the given one when the record store has none.
    d.UpdateForSection(section);
    if (d.trainKey != 0) {
      d.Refresh();
      return;
    }
  }
  d.Reset();
  d.SetBoard(board.Address());
  d.section = section;
  d.unit = unit;
  d.trainKey = unitAddress;
  d.record.FillFromUnit(unit, value, static_cast<uint32_t>(code & 0xFF));
  d.Refresh();
}

void SpyPropagateOccupancy(uint32_t unitAddress, const recstore::PeRec& unit, int value, int code) {
  if (!KnownCode(code) || unitAddress == 0) return;
  const int8_t v = static_cast<int8_t>(value);
  const uint32_t head = unit.G_PE, tail = unit.H_PE, aheadOfTail = unit.SH_PE;
  // A unit off the track shows nowhere (the pockets' pending placements
  // are not kept yet).
  if (head == 0 && tail == 0 && unit.SG_PE == 0 && aheadOfTail == 0) return;
  if (tail == head) {
    SpyShowNumberOnSection(unitAddress, head, unit, v, code);
    return;
  }
  if (aheadOfTail == head) {
    SpyShowNumberOnSection(unitAddress, tail, unit, v, code);
    SpyShowNumberOnSection(unitAddress, head, unit, v, code);
    return;
  }
  if (tail == 0) return;
  SpyShowNumberOnSection(unitAddress, tail, unit, v, code);
  uint32_t previous = tail, current = aheadOfTail;
  for (uint32_t steps = 0; current != 0 && steps <= ModelMemory::Instance().Count(); ++steps) {
    const NeighbourPair n = AdjacencyNeighbours(current);
    uint32_t next = 0;
    if (n.first == previous)
      next = n.second;
    else if (n.second == previous)
      next = n.first;
    else
      return;  // the chain is broken
    SpyShowNumberOnSection(unitAddress, current, unit, v, code);
    if (current == head) return;
    previous = current;
    current = next;
  }
}

void SpyPropagateOccupancy(uint32_t unitAddress, uint32_t sectionAddress) {
  recstore::PeRec pe{};
  if (!ReadUnit(unitAddress, pe)) return;
  SpyPropagateOccupancy(unitAddress, pe, sectionAddress == UINT32_MAX ? -1 : 1, 0);
}
