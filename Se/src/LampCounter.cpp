// The counter of button presses: its count in the board-text table, its
// start value and its four digits on the station's scheme.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "CounterText.h"
#include "Se/Boards.h"
#include "Se/Lamps.h"
#include "Se/ModelMemory.h"
#include "Se/Painted.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "wl/dc.h"

namespace {

// The debug trace's line of a counter's count, named alike on the server
// and on its clients ("Счётчик СЧ станции Березино: 12").
void TraceCount(const o_base& counter, int32_t count) {
  char station[64] = "?";
  StationNameOf(counter.StationNumber(), station, sizeof station);
  DebugTrace().Print("Счётчик " + counter.BaseName() + " станции " + station + ": " + std::to_string(count));
}

// The count an entry of the board-text table holds when it is a counter's
// own entry (its key the record at its model-memory index, of type 25);
// -1 for any other entry, such as one a peer sent under a key that is not
// the record at its index.
int32_t CounterEntryCount(const BoardTextEntry& entry, recstore::DbAddr& address) {
  const ModelMemory& memory = ModelMemory::Instance();
  const int32_t index = entry.display.stateIndex;
  const std::vector<uint32_t>& addresses = memory.RecordAddresses();
  if (index < 1 || static_cast<size_t>(index) >= addresses.size()) return -1;
  address = addresses[static_cast<size_t>(index)];
  if (address == 0 || address != entry.display.board) return -1;
  return o_base(address).OBJTYPE == 25 ? entry.display.number : -1;
}

}  // namespace

int32_t o_counter::Count() const {
  int32_t number = 0;
  return CounterTextFind(*this, number) ? number : 0;
}

void o_counter::SetCount(int64_t count) {
  ModelMemory& memory = ModelMemory::Instance();
  if (HARD_POS < 1 || !memory.Contains(HARD_POS)) return;
  if (std::as_const(memory).Repeaters()[static_cast<size_t>(HARD_POS)] > 0) return;  // a repeater counts nothing itself
  const auto number = static_cast<int32_t>(((count % 10000) + 10000) % 10000);
  if (!CounterTextStore(*this, number)) return;
  TraceCount(*this, number);
  MarkForRedraw(memory.StateView());
  MarkForRedraw(memory.PaintView());
}

void o_counter::InitCount() {
  int64_t start = 0;
  if (RestoringSavedData() || ExchangeMode() == Exchange::Pupil) {
    start = Count();
  } else {
    const recstore::DbAddr first = SlaveCount() > 0 ? SlaveRecordAt(0) : 0;
    start = (first != 0 ? first : Address()) & 0xFF;
  }
  // The start count goes into the debug trace whether or not it changed.
  const int32_t before = Count();
  SetCount(start);
  if (Count() == before) TraceCount(*this, before);
  MarkForRedraw(ModelMemory::Instance().StateView());
}

void TraceCounterChanges(const std::vector<BoardTextEntry>& before) {
  std::vector<std::pair<recstore::DbAddr, int32_t>> was;
  for (const BoardTextEntry& entry : before) {
    recstore::DbAddr address = 0;
    if (const int32_t count = CounterEntryCount(entry, address); count >= 0) was.emplace_back(address, count);
  }
  const std::vector<BoardTextEntry>& now = BoardTextTable::Instance().Entries();
  std::vector<recstore::DbAddr> seen;
  for (const BoardTextEntry& entry : now) {
    recstore::DbAddr address = 0;
    const int32_t count = CounterEntryCount(entry, address);
    if (count < 0) continue;
    seen.push_back(address);
    const auto old = std::find_if(was.begin(), was.end(), [&](const auto& w) { return w.first == address; });
    if (old == was.end() || old->second != count) TraceCount(o_base(address), count);
  }
  // A counter whose entry went is at 0 (an empty entry is removed).
  for (const auto& [address, count] : was)
    if (count != 0 && std::find(seen.begin(), seen.end(), address) == seen.end()) TraceCount(o_base(address), 0);
}

void o_counter::Paint(wl::TDC& dc) {
  o_spaint::Paint(dc);
  PictureCursor cursor(*this);
  if (!cursor.AtPiece()) {
    // The picture comes from the composition: a counter without one shows
    // no count, and the program goes on.
    LogError("Сбой системы:\"Не найден слайд\" у счетчика %s", FullName().c_str());
    return;
  }
  const PieceHeader& h = cursor.Header();
  char text[16];
  std::snprintf(text, sizeof text, "%04u", static_cast<unsigned>(Count()));
  dc.SelectObject(wl::TFont(nullptr, h.height + 2));
  dc.SetTextColor(wl::Rgb(255, 255, 255));
  const int oldMode = dc.SetBkMode(wl::TRANSPARENT);
  const int left = kCellPixels * OBJ_X + h.offsetX, top = kCellPixels * OBJ_Y + h.offsetY;
  wl::TRect box(left, top, left + h.width, top + h.height);
  dc.DrawText(text, box, wl::DT_CENTER | wl::DT_VCENTER | wl::DT_SINGLELINE | wl::DT_NOCLIP);
  dc.SetBkMode(oldMode);
  dc.RestoreFont();
}

bool LampPaint(const o_base& element, wl::TDC& dc) {
  if (element.Class() != SeClass::o_counter) return false;
  o_counter(element).Paint(dc);
  return true;
}

void LampsStartUp() {
  ModelMemory& memory = ModelMemory::Instance();
  const std::vector<uint32_t>& addresses = std::as_const(memory).RecordAddresses();
  for (uint32_t i = 1; i < memory.Count() && i < addresses.size(); ++i) {
    if (addresses[i] == 0) continue;
    const o_base element(addresses[i]);
    if (element.HARD_POS != static_cast<int16_t>(i)) continue;  // a redirection, not the element's own index
    StationRecord* station = SeGlobal().Station(element.StationNumber());
    switch (element.OBJTYPE) {
      case 25: {
        o_counter counter(element);
        counter.InitCount();
        counter.MarkForRedraw(memory.PaintView());
        break;
      }
      case 22: if (station) station->LockAllLamp = element.HARD_POS; break;
      case 24: if (station) station->LockOddLamp = element.HARD_POS; break;
      case 23: if (station) station->LockEvenLamp = element.HARD_POS; break;
      default: break;
    }
  }
}
