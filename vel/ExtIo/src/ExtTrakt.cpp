/*
 * Sends the telesignals of stations as Trakt frames over one UART channel named in the settings.
 * Changed stations wait in a list and sent ones get a repeat time in a schedule; Poll() drains
 * both through NextStation() and hands each station to SendStation(). That builds a state image
 * and a flash image from the model's object states, wraps them in frames and puts them on the
 * channel. Init() has to find the channel first, since Poll() does nothing while the channel index
 * is negative.
 */
#include "ExtIo/ExtTrakt.h"

#include <algorithm>

#include "ExtIo/ExtScatter.h"
#include "Se/ModelMemory.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Uart/ChannelRecord.h"
#include "Uart/ChannelSet.h"
#include "Uart/DcBase.h"
#include "Uart/DcTrakt.h"
#include "Uart/IoManager.h"
#include "Uart/Telesignals.h"
#include "Uart/TraktFrame.h"
#include "platform/tick.h"
#include "qzlib/OrdEsr.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace {

const char kSection[] = "Тракт";
const char kKey[] = "ИспользоватьКанал";
const GameSlot<ExtTraktLink> kTraktLink("Trakt telesignal link");

// Low byte first, with bits above 16 dropped. A 32-bit value is therefore written as two calls,
// the second with the value shifted right by 16.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

uint32_t RotateRight(uint32_t value, uint32_t count) {
  // A count of 0 or 32 returns the value as it is, since shifting a 32-bit value by 32 is
  // undefined.
  count %= 32;
  return count == 0 ? value : (value >> count) | (value << (32 - count));
}

}  // namespace

// Mirrors the bit order of a byte: 0x01 becomes 0x80 and 0x06 becomes 0x60.
uint8_t ExtTraktReverse(uint8_t byte) {
  uint8_t out = 0;
  for (int i = 0; i < 8; ++i)
    if (byte & (1u << i)) out = static_cast<uint8_t>(out | (0x80u >> i));
  return out;
}

// Point k lands in byte k/8 under its binding's own mask; a null point leaves its bit zero but
// still takes up its place. The caller must make sure that memory covers every index up to last,
// because the range test on the object is the sole bound on the read.
ExtTraktImages ExtTraktBuildImages(const std::vector<const TsBinding*>& points, const uint8_t* memory,
                                   uint32_t first, uint32_t last, size_t maxLength) {
  ExtTraktImages images;
  const size_t bytes = (points.size() + 7) / 8;
  images.state.assign(bytes, 0);
  images.flash.assign(bytes, 0);
  for (size_t k = 0; k < points.size(); ++k) {
    const TsBinding* p = points[k];
    if (!p) continue;
    const TsBinding point = *p;  // a packed record: read by value
    if (point.object < first || point.object > last) continue;
    const uint8_t state = memory[point.object];
    // The rotation brings the image mask back to the object's state bits. With mask 0x04 and
    // rotation 2 the test is on state bit 0x01, while the image gets 0x04, which the reversal
    // below turns into 0x20.
    if ((state & 0x83) & RotateRight(point.mask, point.rotation)) images.state[k / 8] |= point.mask;
    // Flash depends on state bit 0x80 alone, whatever the binding's rotated mask selects.
    if (state & 0x80) images.flash[k / 8] |= point.mask;
  }
  // Reversed after all points are in, because the masks above address the bytes in unreversed
  // order.
  for (uint8_t& b : images.state) b = ExtTraktReverse(b);
  for (uint8_t& b : images.flash) b = ExtTraktReverse(b);
  // The state image alone is split; the flash image keeps its full length. With maxLength 240, 250
  // state bytes become 240 in state and 10 in rest.
  if (images.state.size() > maxLength) {
    images.rest.assign(images.state.begin() + static_cast<std::ptrdiff_t>(maxLength), images.state.end());
    images.state.resize(maxLength);
  }
  return images;
}

std::vector<uint8_t> ExtTraktFrame(uint16_t type, uint16_t sender, uint32_t time, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> f;
  f.reserve(data.size() + 16);
  // The length counts the whole frame: 14 header bytes, the data and 2 CRC bytes. Ten data bytes
  // give 26.
  Put16(f, static_cast<uint32_t>(data.size() + 16));
  Put16(f, type);
  Put16(f, kTraktReceiver);
  Put16(f, sender);
  Put16(f, time);
  Put16(f, time >> 16);
  f.push_back(0);  // the id, set below
  f.push_back(0);  // reserve
  f.insert(f.end(), data.begin(), data.end());
  // Room for the CRC has to exist before the two calls below write into the frame. The id goes in
  // first, so the CRC is set on a frame whose header is final.
  f.resize(f.size() + 2, 0);
  TraktFrameSetId(f.data());
  TraktFrameSetCrc(f.data());
  return f;
}

bool ExtTraktStationDescriptor(int32_t number, int32_t& subscriberIndex, size_t& maxLength) {
  const StationRecord* s = StationRecordByIndex(number);
  // The station's first channel subscriber carries its telesignals.
  if (!s || s->Attributes[0] == 0) return false;
  // The attribute counts subscribers from 1, with 0 for none; the result counts from 0. On failure
  // both outputs are left as they were.
  subscriberIndex = s->Attributes[0] - 1;
  maxLength = kTraktMaxData;
  return true;
}

// A caller may supply its own clock; an empty one falls back to the platform tick count.
ExtTraktLink::ExtTraktLink(ExtIoTicks ticks) : ticks_(ticks ? std::move(ticks) : ExtIoTicks(&plat::GetTickCount)) {}

bool ExtTraktLink::Init() {
  char name[100] = {};
  ProfileReadString(kSection, kKey, "", name, sizeof name);
  if (!name[0]) return false;
  const int channel = UartChannelIndexByName(name);
  if (channel < 0) {
    // A settings value: the link stays off, said in the error log.
    LogError("Неверное значение [%s] %s=%s", kSection, kKey, name);
    return false;
  }
  // Stations left from an earlier run are dropped, then all stations with a valid code are queued,
  // so the first Poll() sends the full picture.
  waiting_.clear();
  schedule_.clear();
  for (int32_t n = 1; n <= StationCount(); ++n) {
    const int32_t code = StationCodeOfNumber(n);
    if (code != OE_t::kInvalid) StationChanged(code);
  }
  channel_ = channel;
  return true;
}

void ExtTraktLink::StationChanged(int32_t code) {
  // A quick way out for repeated notices of one station; the search below keeps the list free of
  // duplicates in the other cases.
  if (!waiting_.empty() && waiting_.back() == code) return;
  if (std::find(waiting_.begin(), waiting_.end(), code) != waiting_.end()) return;
  waiting_.push_back(code);
}

// Changed stations go before scheduled ones, the latest notice first. Either way the station's
// next time is moved to t plus the period, so a changed station is not sent again by an old
// deadline shortly after. Returns false when nothing is waiting or due.
bool ExtTraktLink::NextStation(uint32_t t, int32_t& code) {
  if (!waiting_.empty()) {
    code = waiting_.back();
    waiting_.pop_back();
  } else {
    const auto due = std::find_if(schedule_.begin(), schedule_.end(), [&](const std::pair<int32_t, uint32_t>& e) {
      // The signed difference stays right when the tick count wraps: a deadline of 5 seen at
      // 0xFFFFFFFB is 10 ms ahead, not long past.
      return static_cast<int32_t>(e.second - t) <= 0;
    });
    if (due == schedule_.end()) return false;
    code = due->first;
  }
  const auto entry = std::find_if(schedule_.begin(), schedule_.end(),
                                  [&](const std::pair<int32_t, uint32_t>& e) { return e.first == code; });
  if (entry != schedule_.end())
    entry->second = t + kTraktStationPeriodMs;
  else
    schedule_.emplace_back(code, t + kTraktStationPeriodMs);
  return true;
}

void ExtTraktLink::Poll() {
  if (channel_ < 0) return;
  // One tick value serves the whole loop. A station just taken is rescheduled past this t, which
  // lets the loop end; a failed send also waits a period unless the station changes again.
  const uint32_t t = ticks_();
  int32_t code = 0;
  while (NextStation(t, code))
    if (SendStation(code)) ++sent_;
}

// Returns true when the channel took every frame of the station. A station without an address,
// object range, subscriber or telesignal table is skipped without a log entry.
bool ExtTraktLink::SendStation(int32_t code) {
  const int32_t number = code > 255 ? StationNumberOfCode(code) : code;
  const int32_t address = TraktStationAddress(number, -1);
  if (address <= 0) return false;
  const StationRecord* s = StationRecordByIndex(number);
  ModelMemory& memory = ModelMemory::Instance();
  // The range must lie within model memory, since the image builder reads states by these indices
  // unchecked.
  if (!s || s->FirstIndex <= 0 || s->LastIndex < s->FirstIndex ||
      static_cast<uint32_t>(s->LastIndex) >= memory.Count())
    return false;
  int32_t subscriberIndex = 0;
  size_t maxLength = 0;
  if (!ExtTraktStationDescriptor(number, subscriberIndex, maxLength)) return false;
  // Back to counting from 1, which the table lookup expects here.
  const TsTable* table = UartTs().Find(static_cast<uint16_t>(subscriberIndex + 1));
  if (!table) return false;
  // The points in bit order: the first interval that holds a bit binds it.
  int32_t count = 0;
  // Interval ends are exclusive, so the largest end is the number of bits. Bits that no interval
  // covers stay null and go out as zero.
  for (const TsInterval& i : table->intervals) count = std::max(count, i.end);
  std::vector<const TsBinding*> points(static_cast<size_t>(std::max(count, 0)), nullptr);
  for (const TsInterval& i : table->intervals)
    for (int32_t bit = std::max(i.first, 0); bit < i.end; ++bit)
      if (!points[static_cast<size_t>(bit)]) points[static_cast<size_t>(bit)] = i.Binding(bit);
  ExtTraktImages images =
      ExtTraktBuildImages(points, memory.StateView().data(), static_cast<uint32_t>(s->FirstIndex),
                          static_cast<uint32_t>(s->LastIndex), maxLength);
  if (images.rest.size() > kTraktMaxData || images.flash.size() > kTraktMaxData) {
    // A frame holds at most 240 data bytes: the bytes past them are not
    // sent (a longer frame is no Trakt frame).
    if (!restLogged_)
      LogError("Тракт: у станции %d %d байт ТС, в кадрах передаются не все", static_cast<int>(number),
               static_cast<int>(images.state.size() + images.rest.size()));
    restLogged_ = true;
    // For 500 bytes of signals the state frame takes 240, the rest frame 240 of the remaining 260,
    // and the flash frame the first 240.
    if (images.rest.size() > kTraktMaxData) images.rest.resize(kTraktMaxData);
    if (images.flash.size() > kTraktMaxData) images.flash.resize(kTraktMaxData);
  }
  UART_ChannelRecord* record = UART_ChannelSet::Instance().At(channel_);
  if (!record) return false;
  const uint32_t time = UartGameTime();
  const uint16_t sender = static_cast<uint16_t>(address);
  // The frames go as they stand: the converter builds no command of them.
  const auto send = [&](uint16_t type, const std::vector<uint8_t>& data) {
    const std::vector<uint8_t> f = ExtTraktFrame(type, sender, time, data);
    return UartChannelSend(*record, kRawFrameStation, 9, f.data(), static_cast<int>(f.size())) != 0;
  };
  // Time and sender were read once above, so the frames of one station carry the same stamp.
  bool ok = send(kTraktStateFrame, images.state);
  // The send stands left of the && so that a failed earlier frame does not keep this one back.
  ok = send(kTraktFlashFrame, images.flash) && ok;
  if (!images.rest.empty()) ok = send(kTraktRestFrame, images.rest) && ok;
  return ok;
}

void ExtTraktLink::Stop() {
  waiting_.clear();
  schedule_.clear();
  // Switches Poll() off. Notices that arrive after this still queue, and the next successful
  // Init() clears them.
  channel_ = -1;
}

ExtTraktLink& TheTraktLink() { return *kTraktLink; }
bool ExtTraktLinkInit() { return TheTraktLink().Init(); }
void ExtTraktLinkStationChanged(int32_t code) { TheTraktLink().StationChanged(code); }
bool ExtTraktNextStation(uint32_t t, int32_t& code) { return TheTraktLink().NextStation(t, code); }
void ExtTraktLinkPoll() { TheTraktLink().Poll(); }
void ExtTraktLinkStop() { TheTraktLink().Stop(); }
