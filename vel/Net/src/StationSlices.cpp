/*
 * Tracks which bytes of the model memory changed, station by station, and carries them from the
 * server to the pupils. Marking calls widen one range per station in a per-game book;
 * SendChangedSlices empties the book and sends each range, with a header and optional board data,
 * to the clients whose rights cover the station. On the pupil, StoreReceivedSlice checks the
 * sender and the header, stores the message in the client table, and PupilExchangeStep takes it
 * out again for ApplySlice to copy into memory.
 */
#include "Net/StationSlices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Net/ClientRights.h"
#include "Net/NetMessages.h"
#include "Net/NetModel.h"
#include "Net/PeerExchange.h"
#include "Net/StationRightsNotices.h"
#include "Net/TeamFeature.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/ModelSettings.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"

#include "NxInternal.h"

namespace {

// One station's changed range of the model memory.
struct PendingChange {
  // Collects the kinds passed to MarkStationChanged by OR; a non-zero value makes the sender
  // append the boards' data.
  uint8_t flags = 0;
  int32_t code = 0;
  int32_t stationFlags = 0;
  int32_t controlMode = 0;
  int32_t first = 0, last = 0;  // the station's slice
  int32_t from = 0, to = 0;     // the changed indices
};

// The current range is the one being widened, which keeps repeated marks within one station cheap;
// ranges of other stations wait in pending.
struct SliceBook {
  PendingChange current;  // empty while its code is 0
  std::vector<PendingChange> pending;
};

constinit const GameSlot<SliceBook> kSliceBookSlot("station slices");

// The slices a pupil applied, by station number.
struct SliceCounts {
  // Indexed directly by station number, so element 0 stays unused.
  std::vector<uint32_t> byStation;
};
constinit const GameSlot<SliceCounts> kSliceCountsSlot("station slices received");

// Station flags of 0 on either side match any flags; otherwise one shared bit is enough. With
// equal codes, flags 1 and 3 match, while 1 and 2 do not.
bool SameStation(const PendingChange& a, const PendingChange& b) {
  return a.code == b.code && (a.stationFlags == 0 || b.stationFlags == 0 || (a.stationFlags & b.stationFlags) != 0);
}

// Makes the station containing index current, after parking the previous current range in pending.
// When no station contains the index it returns false and leaves current empty, but the parked
// range is still kept for sending.
bool SelectChangeStation(SliceBook& book, int32_t index) {
  if (book.current.code != 0) book.pending.push_back(book.current);
  book.current = {};
  if (index < 1) return false;
  NetModel& model = TheNetModel();
  for (int32_t s = 1; s <= model.StationCount(); ++s) {
    const NetStation st = model.Station(s);
    if (index < st.first || index > st.last) continue;
    book.current = {0, st.code, st.flags, st.controlMode, st.first, st.last, index, index};
    // An earlier range of the same station is taken out of pending and merged, so the station is
    // not queued twice. A kept range 37..41 with index 45 becomes 37..45, and its collected flags
    // survive, while the control mode is the one just read from the model.
    for (auto it = book.pending.begin(); it != book.pending.end(); ++it) {
      if (!SameStation(*it, book.current)) continue;
      const PendingChange kept = *it;
      book.pending.erase(it);
      book.current.flags = kept.flags;
      book.current.from = std::min(kept.from, index);
      book.current.to = std::max(kept.to, index);
      break;
    }
    return true;
  }
  return false;
}

int32_t TimeMode() { return CurrentModelSettings().KeyStepTime() ? 0 : 1; }

template <class T>
void Put(std::vector<uint8_t>& out, size_t at, T value) {
  std::memcpy(out.data() + at, &value, sizeof value);
}

}  // namespace

void MarkStationChanged(int32_t index, int kind) {
  if (index < 1) return;
  SliceBook& book = *kSliceBookSlot;
  // The station lookup runs only when the index falls outside the current station's slice.
  if (book.current.code == 0 || index < book.current.first || index > book.current.last)
    if (!SelectChangeStation(book, index)) return;
  if (index < book.current.from)
    book.current.from = index;
  else if (index > book.current.to)
    book.current.to = index;
  book.current.flags |= static_cast<uint8_t>(kind);
}

void MarkAllStationsChanged() {
  NetModel& model = TheNetModel();
  for (int32_t s = 1; s <= model.StationCount(); ++s) {
    const NetStation st = model.Station(s);
    // Marking both ends is enough to cover the whole slice: for a station at 30..50 the first call
    // gives 30..30 and the second widens it to 30..50. Kind 0 adds no flags.
    MarkStationChanged(st.first, 0);
    MarkStationChanged(st.last, 0);
  }
}

std::vector<PendingSlice> PendingSlices() {
  const SliceBook& book = *kSliceBookSlot;
  std::vector<PendingSlice> out;
  for (const PendingChange& c : book.pending) out.push_back({c.code, c.from, c.to});
  if (book.current.code != 0) out.push_back({book.current.code, book.current.from, book.current.to});
  return out;
}

std::vector<uint8_t> PackSliceHeader(const SliceHeader& h) {
  std::vector<uint8_t> out(kSliceHead, 0);
  const int32_t words[] = {h.second, h.speed,  h.timeMode, h.code,         h.flags,
                           h.controlMode, h.offset, h.length, h.redCapVersion};
  // Nine 32-bit words fill bytes 0 to 35, which is why boards goes to byte 36. ReadSliceHeader
  // reads the fields in this same order, so the two must change together.
  std::memcpy(out.data(), words, sizeof words);
  out[36] = h.boards;
  return out;
}

bool ReadSliceHeader(const uint8_t* data, size_t size, SliceHeader& h) {
  h = SliceHeader{};
  if (size < kSliceHead) return false;
  qz::ByteReader r(data, size);
  h.second = r.I32();
  h.speed = r.I32();
  h.timeMode = r.I32();
  h.code = r.I32();
  h.flags = r.I32();
  h.controlMode = r.I32();
  h.offset = r.I32();
  h.length = r.I32();
  h.redCapVersion = r.I32();
  h.boards = r.U8();
  if (!r.ok() || h.offset < 0 || h.length < 0) return false;
  // Only the slice's own bytes must fit here; whatever follows them is left for the boards' data.
  // The subtraction cannot wrap, because shorter messages were refused above.
  return static_cast<size_t>(h.length) <= size - kSliceHead;
}

void SendChangedSlices(uint32_t address, uint16_t port) {
  SliceBook& book = *kSliceBookSlot;
  if (book.current.code != 0) book.pending.push_back(book.current);
  book.current = {};
  if (book.pending.empty()) return;
  std::vector<PendingChange> changes;
  // The book is emptied before the mode check, so outside server mode the collected changes are
  // dropped instead of piling up.
  changes.swap(book.pending);
  if (ExchangeMode() != Exchange::Server) return;  // no train-graph peers take slices yet
  NetModel& model = TheNetModel();
  uint32_t drawnSize = 0;
  const uint8_t* drawn = model.DrawnMemory(drawnSize);
  GameClock& clock = GameClock::Instance();
  const int32_t timeMode = TimeMode();
  ClientTable& table = ClientTable::Instance();
  const std::vector<ClientTable::Record> records = table.Records();
  // Goes from the newest entry back, so the range that was current when the call began is sent
  // first.
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
    const PendingChange& c = *it;
    SliceHeader h;
    h.second = model.SimulatedSecond();
    h.speed = clock.IsPaused() ? 0 : clock.Speed();
    h.timeMode = timeMode;
    h.code = c.code;
    h.flags = c.stationFlags;
    h.controlMode = c.controlMode;
    // The offset is relative to the station's first index and the length counts both ends: a slice
    // starting at 30 with changes 37..41 gives offset 7 and length 5.
    h.offset = c.from - c.first;
    h.length = c.to - c.from + 1;
    h.boards = c.flags;
    if (h.offset < 0 || h.length <= 0 || !drawn || static_cast<uint32_t>(c.to) >= drawnSize) continue;
    const std::vector<uint8_t> head = PackSliceHeader(h);
    // Marked bytes (flags non-zero) may be number boards' states: their
    // texts follow the bytes.
    const std::string boards = h.boards != 0 ? model.BoardsData() : std::string();
    const int32_t s = model.StationOfIdentity(c.code, c.stationFlags);
    if (s <= 0) continue;
    // Row 0 is the server's own record, so clients start at row 1, and the first empty record ends
    // the list.
    for (size_t row = 1; row < records.size(); ++row) {
      if (IsEmptyRecord(records[row])) break;
      const ClientRecordView v = ReadClientRecord(records[row]);
      if (v.address == 0 && v.port == 0) continue;  // not connected yet
      // Address 0 with port 0 selects every connected client; otherwise only the exact match is
      // served.
      if ((address || port) && (v.address != address || v.port != port)) continue;
      // Station numbers start at 1 but rights columns at 0, hence s - 1. Either the view or the
      // repeater right is enough.
      if (!(table.RightsAt(row, static_cast<size_t>(s - 1)) & (kRightView | kRightRepeater))) continue;
      SendPieces(kNwSubSlice, {v.address, v.port},
                 {{head.data(), head.size()},
                  {drawn + c.from, static_cast<size_t>(h.length)},
                  {reinterpret_cast<const uint8_t*>(boards.data()), boards.size()}});
    }
  }
}

void SendStationSlices() { SendChangedSlices(0, 0); }

namespace {

// The exchange trace of what a slice changes in this workstation's memory:
// the game second it was sent at, then each byte that differs, by its
// model-memory index, its object's name and its new value ("Срез станции
// 12340 секунды 290: [37]Ч=3 [41]IIП=2").
void TraceSliceChanges(int32_t code, int32_t second, const uint8_t* memory, int64_t pos, const uint8_t* bytes, int64_t n) {
  std::string line;
  for (int64_t i = 0; i < n; ++i) {
    if (memory[pos + i] == bytes[i]) continue;
    const uint32_t index = static_cast<uint32_t>(pos + i);
    line += " [" + std::to_string(index) + "]" + TheNetModel().ObjectNameAt(index) + "=" + std::to_string(bytes[i]);
  }
  if (!line.empty()) NxLog("%s", "Срез станции " + std::to_string(code) + " секунды " + std::to_string(second) + ":" + line);
}

}  // namespace

bool ApplySlice(const uint8_t* data, size_t size, uint8_t* memory, uint32_t memorySize) {
  SliceHeader h;
  if (!ReadSliceHeader(data, size, h)) return false;
  // Time is synchronised before the station lookup, so a slice for a station unknown here still
  // updates the clock.
  TimeSyncApply(static_cast<uint32_t>(h.second), static_cast<uint32_t>(h.speed));
  NetModel& model = TheNetModel();
  const int32_t s = model.StationOfIdentity(h.code, h.flags);
  // True means the message was well formed, not that bytes were copied.
  if (s <= 0) return true;
  std::vector<uint32_t>& counts = kSliceCountsSlot->byStation;
  if (counts.size() <= static_cast<size_t>(s)) counts.resize(static_cast<size_t>(s) + 1, 0);
  ++counts[static_cast<size_t>(s)];
  model.SetControlMode(s, h.controlMode);
  const NetStation st = model.Station(s);
  // The station's sidings and the windows bound to it hear the mode.
  TheStationRightsNotices().ControlModeSet(st.code, h.controlMode);
  const int64_t pos = int64_t{st.first} + h.offset;
  int64_t n = h.length;
  // The copy is cut to the end of the station's slice and then to the end of memory. For a station
  // at 30..40, offset 7 and length 5 leave 4 bytes, indices 37..40. The 64-bit arithmetic keeps
  // large header values from overflowing.
  n = std::min<int64_t>(n, int64_t{st.last} - st.first - h.offset + 1);
  n = std::min<int64_t>(n, int64_t{memorySize} - pos);
  if (n > 0 && pos >= 0 && memory) {
    // Must run before the copy, since it finds changes by comparing the old memory with the
    // incoming bytes.
    if (NxD_Xprintf::IsOn()) TraceSliceChanges(h.code, h.second, memory, pos, data + kSliceHead, n);
    std::memcpy(memory + pos, data + kSliceHead, static_cast<size_t>(n));
  }
  // The number boards' data follow the slice's bytes when its flags say so.
  if (h.boards != 0) {
    // Uses the declared length, not the cut n, because the sender placed the boards' data after
    // all of its bytes.
    const size_t at = kSliceHead + static_cast<size_t>(h.length);
    if (!model.ApplyBoardsData(data + at, size - at))
      NxLog("%s", "Срез станции " + std::to_string(h.code) + ": данные табло-номеров отвергнуты");
  }
  return true;
}

uint32_t PupilExchangeStep(uint8_t* modelMemory) {
  std::vector<uint8_t> slice;
  if (!ClientTable::Instance().TakeSlice(slice)) return 1;
  uint32_t size = 0;
  uint8_t* live = TheNetModel().Memory(size);
  // The size is that of the live memory even when the caller passes its own buffer, so such a
  // buffer must be at least that large.
  ApplySlice(slice.data(), slice.size(), modelMemory ? modelMemory : live, size);
  return 1;
}

void StoreReceivedSlice(const uint8_t* data, size_t size, uint32_t address, uint16_t port) {
  const std::string who = NxAddressText(address, port);
  // A pupil takes slices from the server's row only.
  const ClientTable::Record server = ClientTable::Instance().Get(0);
  const ClientRecordView v = ReadClientRecord(server);
  if (ExchangeMode() != Exchange::Pupil || IsEmptyRecord(server) || v.address != address || v.port != port) {
    NxLog("%s", Mprintf("Срез станции от %s отвергнут: это не сервер занятия", who.c_str()));
    return;
  }
  SliceHeader h;
  if (!ReadSliceHeader(data, size, h)) {
    NxLog("%s", Mprintf("Срез станции от %s отвергнут: %zu байт", who.c_str(), size));
    return;
  }
  // The message is copied into the table, so data need not outlive this call; the step below takes
  // it out and applies it at once.
  ClientTable::Instance().StoreSlice(std::vector<uint8_t>(data, data + size));
  PupilExchangeStep(nullptr);
}

uint32_t SlicesReceived(int32_t station) {
  const std::vector<uint32_t>& counts = kSliceCountsSlot->byStation;
  return station > 0 && static_cast<size_t>(station) < counts.size() ? counts[static_cast<size_t>(station)] : 0;
}

void TraceClientTable() {
  D_Xprintf& trace = DebugTrace();
  const std::vector<ClientTable::Record> records = ClientTable::Instance().Records();
  trace.Print("Рабочие места сеанса: " + std::to_string(records.size()));
  const int32_t stations = TheNetModel().StationCount();
  for (size_t i = 0; i < records.size(); ++i) {
    const ClientRecordView v = ReadClientRecord(records[i]);
    std::string line = "  " + std::to_string(i) + ". " + v.roleName + " " + NxAddressText(v.address, v.port) +
                       " тип_роли=" + std::to_string(v.roleType) + " участник=" + std::to_string(v.participantId) +
                       " подключено=" + (v.connected ? "1" : "0") + " права=";
    for (int32_t s = 1; s <= stations; ++s) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "%s%02X", s > 1 ? " " : "", ClientTable::Instance().RightsAt(i, static_cast<size_t>(s - 1)));
      line += byte;
    }
    trace.Print(line);
  }
  for (int32_t s = 1; s <= stations; ++s)
    trace.Print("Срезов станции " + std::to_string(TheNetModel().Station(s).code) + " принято: " +
                std::to_string(SlicesReceived(s)));
}
