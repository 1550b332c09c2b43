/*
 * Sends the state and flash bit images of the stations listed in the settings to outside
 * workstations through one UART channel. A change notice only marks its station; the poll then
 * rebuilds the marked images and sends them. Every station has a current and a previous image of
 * both kinds, the previous one recording what the channel has accepted as differences, so that
 * only differing bytes go out, while timed refreshes repeat the images piece by piece. A refused
 * frame leaves this record as it was, and a later poll carries on from there. The images lie in a
 * pool shared by the stations and are reached by handles.
 */
#include "ExtIo/ExtArmsTransfer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "Se/ModelMemory.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Uart/ChannelRecord.h"
#include "Uart/ChannelSet.h"
#include "Uart/IoManager.h"
#include "platform/tick.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"

namespace {

const char kSection[] = "Обмен с внешними АРМ";
constexpr size_t kGroupBits = 64;
// The converter copies a whole 20-byte frame buffer.
constexpr size_t kFrameBuffer = 20;

const GameSlot<ExtArmsTransfer> kArmsTransfer("TS transfer");

// Searches the station numbers from 1 up and gives the first match; 0 stands for no such station,
// which is why codes of 0 or less are turned away first.
int32_t NumberOfCode(int32_t code) {
  if (code <= 0) return 0;
  for (int32_t n = 1; n <= StationCount(); ++n)
    if (StationCode(n) == code) return n;
  return 0;
}

}  // namespace

// The bits are only ORed in, so the caller must pass both output buffers zeroed and at least count
// bytes long. The result is the number of bytes in use, the last one perhaps partly filled.
size_t ExtArmsPackImages(const uint8_t* states, const uint8_t* widths, size_t count, uint8_t* state, uint8_t* flash) {
  size_t bit = 0;
  const auto put = [&](bool s, bool f) {
    if (bit / 8 >= count) return;  // one byte per object always suffices
    if (s) state[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    if (f) flash[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    ++bit;
  };
  for (size_t i = 0; i < count; ++i) {
    // Bits 0 and 1 are the signal and bit 7 is flashing; the other state bits do not reach the
    // images.
    const uint8_t s = states[i] & 0x83;
    const bool blinking = (s & 0x80) != 0;
    if (widths[i] == 2) {
      // An object never crosses a group of 64 bits.
      if (bit % kGroupBits == kGroupBits - 1) ++bit;
      // State bit 1 goes first, bit 0 second, and a flash bit is set only where the state bit is
      // lit too. State 0x81 of a two-bit object at bit 0 gives 0x02 in both images.
      put((s & 2) != 0, blinking && (s & 2));
      put((s & 1) != 0, blinking && (s & 1));
    } else if (widths[i] == 1 && !(s & 2)) {
      put((s & 1) != 0, blinking && (s & 1));
    }
  }
  return (bit + 7) / 8;
}

// An empty function is replaced by the platform's tick count or the game time. Ticks pace the
// polls and the trace, game seconds the refreshes.
ExtArmsTransfer::ExtArmsTransfer(ExtIoTicks ticks, ExtArmsSeconds seconds)
    : ticks_(ticks ? std::move(ticks) : ExtIoTicks(&plat::GetTickCount)),
      seconds_(seconds ? std::move(seconds) : ExtArmsSeconds([] { return static_cast<int32_t>(UartGameTime()); })) {}

// False leaves the transfer off: no channel named, a channel that is not found, or an empty
// station list. A list whose codes all prove unknown still starts it, with no station to serve.
bool ExtArmsTransfer::Init() {
  char name[100] = {};
  ProfileReadString(kSection, "КаналПередачи", "", name, sizeof name);
  if (!name[0]) return false;
  const int channel = UartChannelIndexByName(name);
  if (channel < 0) {
    // A settings value: the transfer stays off, said in the error log.
    LogError("Для связи с внешними АРМ не удалось найти канал передачи %s.", name);
    return false;
  }
  std::vector<char> text(1536, 0);
  ProfileReadString(kSection, "СписокПередачи", "", text.data(), static_cast<int>(text.size()));
  if (!text[0]) return false;
  stations_.clear();
  const int32_t start = seconds_();
  for (const char* p = text.data(); *p;) {
    char* end = nullptr;
    const double value = std::strtod(p, &end);
    // Ends the list at the first text that is no number; the stations read before it are kept.
    if (end == p) break;  // a character that begins no number
    p = end;
    const int32_t code = static_cast<int32_t>(value);
    const int32_t number = NumberOfCode(code);
    if (number > 0) {
      // A code listed twice would get two entries with separate sequences and images, so only the
      // first is taken.
      const bool listed = std::any_of(stations_.begin(), stations_.end(),
                                      [&](const ExtArmsTransferEntry& e) { return e.station == code; });
      if (!listed) {
        // Zeroed on purpose: handle 0 means no image and length 0 means never built, which Rebuild
        // relies on.
        ExtArmsTransferEntry e{};
        e.station = code;
        e.number = static_cast<uint8_t>(number);
        // The sequence is raised before it is sent, so the first frame of a station carries 0x34.
        e.sequence = 0x33;
        e.nextRefresh[0] = e.nextRefresh[1] = start + 10;
        stations_.push_back(e);
      }
    } else {
      DebugTrace().PrintFmt(" Таблица соответствия ТС для станции (код ЕСР %d) - нет такой станции в композиции ",
                            code);
    }
    while (*p == ' ' || *p == ',' || *p == ';') ++p;
  }
  if (ProfileReadBool(kSection, "Распечатка", false))
    for (const ExtArmsTransferEntry& e : stations_)
      for (const std::string& line : ExtArmsTransferTableLines(e.station, e.number)) DebugTrace().Print(line);
  if (ProfileReadBool(kSection, "РаспечаткаСАТ", false))
    for (const ExtArmsTransferEntry& e : stations_)
      for (const std::string& line : ExtArmsSignalTableLines(e.station, e.number)) DebugTrace().Print(line);
  DebugTrace().Flush();
  // Set only at the end, so Poll does nothing until the list is complete.
  channel_ = channel;
  active_ = true;
  return true;
}

void ExtArmsTransfer::StationChanged(int32_t code) {
  // A run of notices for one station costs a single search. Poll clears the memory; otherwise a
  // station that changes again after being sent would be ignored until another one changed.
  if (code == lastNoticed_) return;
  for (ExtArmsTransferEntry& e : stations_)
    if (e.station == code) e.changed = 1;
  lastNoticed_ = code;
}

void ExtArmsTransfer::Poll() {
  if (!active_) return;
  const uint32_t now = ticks_();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
  // gives 32 ms. The flag lets the first poll through whatever the counter shows.
  if (polled_ && now - lastPoll_ < kExtArmsPollMs) return;
  if (!polled_) debug_ = ProfileReadBool(kSection, "отладка", false);
  polled_ = true;
  lastPoll_ = now;
  if (debug_) StatusTrace();
  lastNoticed_ = 0;
  const int32_t second = seconds_();
  for (ExtArmsTransferEntry& e : stations_) {
    if (e.changed) {
      Rebuild(e);
      e.changed = 0;
    }
    // The result is not needed here: after a refusal the unsent mark or the passed refresh time is
    // still there and brings the station back on the next poll.
    if (e.unsent || second >= e.nextRefresh[0] || second >= e.nextRefresh[1]) Send(e, second);
  }
}

void ExtArmsTransfer::StatusTrace() {
  const uint32_t now = ticks_();
  // At most one status block a minute, however often the poll runs.
  if (statusWritten_ && now - lastStatus_ < 60000) return;
  statusWritten_ = true;
  lastStatus_ = now;
  const uint32_t t = static_cast<uint32_t>(seconds_());
  // The hours wrap at a day: second 90061 prints as 01:01:01.
  DebugTrace().PrintFmt("%02u:%02u:%02u Передача во внешние АРМы:", (t / 3600) % 24, (t / 60) % 60, t % 60);
  for (size_t i = 0; i < stations_.size(); ++i)
    DebugTrace().PrintFmt("(%d) ст.%d [ESR=%d] передано сообщение номер %d", static_cast<int>(i),
                          static_cast<int>(stations_[i].number), static_cast<int>(stations_[i].station),
                          static_cast<int>(stations_[i].sequence));
  DebugTrace().Flush();
}

void ExtArmsTransfer::Rebuild(ExtArmsTransferEntry& e) {
  const StationRecord* s = StationRecordByIndex(e.number);
  ModelMemory& memory = ModelMemory::Instance();
  // A station without a usable slice keeps the images it has, and nothing new is marked for
  // sending.
  if (!s || s->FirstIndex <= 0 || s->LastIndex < s->FirstIndex ||
      static_cast<uint32_t>(s->LastIndex) >= memory.Count())
    return;
  const size_t first = static_cast<size_t>(s->FirstIndex);
  const size_t n = static_cast<size_t>(s->LastIndex - s->FirstIndex + 1);
  std::vector<uint8_t> states(n), widths(n);
  for (size_t i = 0; i < n; ++i) {
    states[i] = memory.StateOf(static_cast<uint32_t>(first + i));
    widths[i] = memory.BitCounts()[first + i];
  }
  // The length found by the first build that yields any bytes is kept for all later ones.
  const bool firstBuild = e.imageLength == 0;
  std::vector<uint8_t> state(n, 0), flash(n, 0);
  size_t used = ExtArmsPackImages(states.data(), widths.data(), n, state.data(), flash.data());
  if (firstBuild) {
    if (used > kExtArmsMaxImage) {
      // The frames' offsets hold 8 bits: the bytes past them cannot be
      // addressed, so they are not sent (instead of frames whose offsets
      // wrap onto the first bytes).
      LogError("Передача во внешние АРМ: станция %d (код ЕСР %d) дает %d байт ТС, передаются первые %d",
               static_cast<int>(e.number), static_cast<int>(e.station), static_cast<int>(used),
               static_cast<int>(kExtArmsMaxImage));
      used = kExtArmsMaxImage;
    }
    e.imageLength = static_cast<int32_t>(used);
  }
  const size_t length = static_cast<size_t>(e.imageLength);
  // A later result is cut or filled with zeros to the fixed length, so current and previous always
  // have equal sizes and Difference can index both with one offset.
  state.resize(length);
  flash.resize(length);
  if (firstBuild) {
    // Every byte differs at first, so that all of them go out.
    std::vector<uint8_t> previous[2] = {state, flash};
    // The complement differs in every byte, for example 0xFA against 0x05.
    for (std::vector<uint8_t>& p : previous)
      for (uint8_t& b : p) b = static_cast<uint8_t>(~b);
    WriteImage(e, false, 0) = std::move(previous[0]);
    WriteImage(e, false, 1) = std::move(previous[1]);
  }
  WriteImage(e, true, 0) = std::move(state);
  WriteImage(e, true, 1) = std::move(flash);
  e.unsent = 1;
}

bool ExtArmsTransfer::Send(ExtArmsTransferEntry& e, int32_t second) {
  // Refreshes that are due go before the differences, state before flash; the first refused frame
  // ends the attempt.
  if (!Refresh(e, 0, kExtArmsStateRefresh, second) || !Refresh(e, 1, kExtArmsFlashRefresh, second)) return false;
  // One frame may not hold all differences, so it repeats until the images agree. It ends because
  // every accepted frame makes at least one more byte equal.
  for (int k = 0; k < 2; ++k)
    while (ReadImage(e.current[k]) != ReadImage(e.previous[k]))
      if (!Difference(e, k)) return false;
  e.unsent = 0;
  return true;
}

// Sends the next piece of an image whether or not it changed, so the whole image is repeated over
// several periods. The data starts with the offset of the piece; a station not built yet sends
// only the offset 0.
bool ExtArmsTransfer::Refresh(ExtArmsTransferEntry& e, int image, int32_t period, int32_t second) {
  if (second < e.nextRefresh[image]) return true;
  const size_t length = static_cast<size_t>(e.imageLength);
  const size_t from = std::min(static_cast<size_t>(e.refreshPosition[image]), length);
  const size_t to = std::min(from + kExtArmsMaxRefresh, length);
  std::vector<uint8_t> data{static_cast<uint8_t>(from)};
  const std::vector<uint8_t>& current = ReadImage(e.current[image]);
  if (to > from && to <= current.size())
    data.insert(data.end(), current.begin() + static_cast<std::ptrdiff_t>(from),
                current.begin() + static_cast<std::ptrdiff_t>(to));
  if (!SendFrame(e, image, false, data)) return false;
  // Moves on only after the channel took the frame, and returns to the start once the end of the
  // image is reached.
  e.refreshPosition[image] = static_cast<int32_t>(to >= length ? 0 : to);
  // Counted from the time it was due, not from now, so a late refresh does not shift the following
  // ones; after a long delay one overdue refresh goes out per poll until it has caught up.
  e.nextRefresh[image] += period;
  return true;
}

// Sends pairs of offset and new value: previous 00 05 against current 00 07 gives the data 01 07.
// Bytes beyond the pair limit wait for the next call.
bool ExtArmsTransfer::Difference(ExtArmsTransferEntry& e, int image) {
  std::vector<uint8_t>& previous = WriteImage(e, false, image);
  const std::vector<uint8_t>& current = ReadImage(e.current[image]);
  std::vector<size_t> changed;
  for (size_t i = 0; i < current.size() && changed.size() < kExtArmsMaxPairs; ++i)
    if (current[i] != previous[i]) changed.push_back(i);
  if (changed.empty()) return true;
  std::vector<uint8_t> data;
  for (size_t i : changed) {
    data.push_back(static_cast<uint8_t>(i));
    data.push_back(current[i]);
  }
  if (!SendFrame(e, image, true, data)) return false;
  // Recorded only after the frame was accepted; doing it earlier would lose these bytes for good
  // when the channel refuses.
  for (size_t i : changed) previous[i] = current[i];
  return true;
}

// Lays out a frame as 0x0C, station number, length and flags, data, sequence. The data may be at
// most 16 bytes, as the other four must fit into the 20-byte buffer with it.
bool ExtArmsTransfer::SendFrame(ExtArmsTransferEntry& e, int image, bool difference, const std::vector<uint8_t>& data) {
  const size_t c = data.size();
  uint8_t frame[kFrameBuffer] = {};
  frame[0] = 0x0C;
  frame[1] = e.number;
  // The low five bits hold the data length + 5, 0x20 marks the flash image and 0x40 a difference.
  // Two flash pairs are 4 bytes: 9 + 0x20 + 0x40 = 0x69.
  frame[2] = static_cast<uint8_t>(((c + 5) & 0x1F) | (image ? 0x20 : 0) | (difference ? 0x40 : 0));
  std::memcpy(frame + 3, data.data(), c);
  // Counts in one byte, so 255 is followed by 0; both images of a station share the count.
  const uint8_t sequence = static_cast<uint8_t>(e.sequence + 1);
  frame[3 + c] = sequence;
  UART_ChannelRecord* record = UART_ChannelSet::Instance().At(channel_);
  if (!record || !UartChannelSendRaw(*record, 1, frame)) return false;  // the sequence stays
  e.sequence = sequence;
  return true;
}

// Gives the image for writing and takes one from the pool when the entry has none, a freed one
// first. A handle is the index in the pool + 1, which leaves 0 for no image.
std::vector<uint8_t>& ExtArmsTransfer::WriteImage(ExtArmsTransferEntry& e, bool current, int image) {
  uint32_t handle = current ? e.current[image] : e.previous[image];
  if (handle == 0) {
    if (!freeImages_.empty()) {
      handle = freeImages_.back();
      freeImages_.pop_back();
    } else {
      images_.emplace_back();
      handle = static_cast<uint32_t>(images_.size());
    }
    if (current)
      e.current[image] = handle;
    else
      e.previous[image] = handle;
  }
  return images_[handle - 1];
}

// Without an image it gives an empty one, so for a station never built current equals previous and
// Send has no difference to work on.
const std::vector<uint8_t>& ExtArmsTransfer::ReadImage(uint32_t handle) const {
  static const std::vector<uint8_t> kNone;
  return handle == 0 || handle > images_.size() ? kNone : images_[handle - 1];
}

void ExtArmsTransfer::FreeImages(ExtArmsTransferEntry& e) {
  const uint32_t handles[4] = {e.previous[0], e.previous[1], e.current[0], e.current[1]};
  for (uint32_t handle : handles) {
    if (handle == 0) continue;
    // Swapping with an empty vector releases the memory, which clear() need not do. The slot
    // itself stays, because removing it would shift the handles of other stations.
    std::vector<uint8_t>().swap(images_[handle - 1]);
    freeImages_.push_back(handle);
  }
  // Without this a second call would put the same handles on the free list twice, and two images
  // would then share one slot.
  e.previous[0] = e.previous[1] = e.current[0] = e.current[1] = 0;
}

void ExtArmsTransfer::Stop() {
  // Must come before the list is cleared, since only the entries know which handles are in use.
  for (ExtArmsTransferEntry& e : stations_) FreeImages(e);
  stations_.clear();
  active_ = false;
  channel_ = -1;
}

ExtArmsTransfer& TheArmsTransfer() { return *kArmsTransfer; }
bool ExtArmsTransferInit() { return TheArmsTransfer().Init(); }
void ExtArmsTransferStationChanged(int32_t code) { TheArmsTransfer().StationChanged(code); }
void ExtArmsTransferPoll() { TheArmsTransfer().Poll(); }
void ExtArmsTransferStop() { TheArmsTransfer().Stop(); }
