/*
 * Sends the states of Neman stations over a configured UART channel, one message per station. Init
 * looks up the channel and enters all stations of the composition; without a channel Poll does
 * nothing. Poll sends a station when StationChanged has marked it or its refresh time has come,
 * and BuildMessage makes the message from the scatter table and the model memory. Stop clears the
 * list and the channel until the next Init.
 */
#include "ExtIo/ExtNeman.h"

#include "ExtIo/ExtScatter.h"
#include "Se/ModelMemory.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Uart/ChannelRecord.h"
#include "Uart/ChannelSet.h"
#include "Uart/ChannelTicks.h"
#include "platform/tick.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace {

const GameSlot<ExtNemanLink> kNemanLink("Neman link");

bool IsNemanStation(int32_t code) {
  // The listed codes carry one more digit than the composition's: 123456 matches 12345.
  for (int32_t esr : NemanStations())
    if (esr / 10 == code) return true;
  return false;
}

}  // namespace

ExtNemanLink::ExtNemanLink(ExtIoTicks ticks) : ticks_(ticks ? std::move(ticks) : ExtIoTicks(&plat::GetTickCount)) {}

void ExtNemanLink::Init() {
  char name[100] = {};
  ProfileReadString("Неман", "ИспользоватьКанал", "", name, sizeof name);
  if (!name[0]) return;
  const int channel = UartChannelIndexByName(name);
  if (channel < 0) {
    // A settings value: the link stays off, said in the error log, and the
    // workstation goes on.
    LogError("Для связи с АРМ Неман не удалось найти канал передачи %s.", name);
    return;
  }
  stations_.clear();
  for (int32_t n = 1; n <= StationCount(); ++n) stations_.push_back(ExtIoStationEntry{0, StationCode(n), 0, 0});
  restart_ = true;
  channel_ = channel;
}

void ExtNemanLink::StationChanged(int32_t code) {
  if (code == lastNoticed_) return;
  for (ExtIoStationEntry& e : stations_) {
    if (e.station != code) continue;
    e.changed = 1;
    lastNoticed_ = code;
    return;
  }
}

void ExtNemanLink::Poll() {
  UART_ChannelSet& set = UART_ChannelSet::Instance();
  if (channel_ < 0 || channel_ >= set.Count()) return;
  const uint32_t now = ticks_();
  if (restart_) {
    // The first sends spread over one period.
    restart_ = false;
    const size_t n = stations_.size();
    // With four stations the first deadlines fall at a quarter, half, three quarters and the whole
    // of the period, so the sends do not bunch.
    for (size_t i = 0; i < n; ++i)
      stations_[i].deadline = UartDeadline(now, static_cast<uint32_t>(kNemanRefreshMs * (i + 1) / n));
  }
  lastNoticed_ = 0;
  for (ExtIoStationEntry& e : stations_) {
    const uint32_t deadline = e.deadline;
    if (!e.changed && !ExtIoDue(deadline, now)) continue;
    const std::unique_ptr<NemanStateMessage> message = BuildMessage(e.station);
    if (!message) continue;  // tried again on every poll
    e.changed = 0;
    e.deadline = UartDeadline(now, kNemanRefreshMs);
    if (UART_ChannelRecord* record = set.At(channel_))
      UartChannelSend(*record, 1, 12, message->Data(), message->Length());
  }
}

void ExtNemanLink::Stop() {
  stations_.clear();
  channel_ = -1;
}

std::unique_ptr<NemanStateMessage> ExtNemanLink::BuildMessage(int32_t station) {
  // Values from 1 to 255 are taken as composition numbers, others as ESR codes to be looked up.
  const int32_t number = station > 0 && station < 256 ? station : StationNumberOfCode(station);
  const StationRecord* s = StationRecordByIndex(number);
  ModelMemory& memory = ModelMemory::Instance();
  if (!s || s->FirstIndex <= 0 || s->LastIndex < s->FirstIndex) return nullptr;
  const int32_t code = StationCode(number);
  if (!IsNemanStation(code)) return nullptr;
  auto message = std::make_unique<NemanStateMessage>();
  message->Init(code, 0);
  for (const ExtScatterRecord& r : ExtScatterTableRecords()) {
    if (r.station != station && r.station != code) continue;
    const int32_t object = r.object;
    if (object <= 0 || static_cast<uint32_t>(object) >= memory.Count()) continue;
    const uint8_t state = memory.StateOf(static_cast<uint32_t>(object));
    const bool flashing = (state & 0x80) != 0;
    // The mask selects the state bits that light the element, and bit 0x80 selects which off flag
    // counts. With state 0x81, mask 0x01 and only offWhenSteady set the element is lit; with
    // offWhenFlashing set it is not.
    const bool lit = (state & r.mask) != 0 && !(flashing ? r.offWhenFlashing : r.offWhenSteady);
    const uint32_t position = r.position;
    if (position == 0) continue;
    // Positions count from 1 and elements from 0; a record with position 0 was skipped above.
    const int element = static_cast<int>(position) - 1;
    // Of several records on one element a lit one wins.
    if (message->Has(element) && message->Get(element) == 3) continue;
    // A lit element is not overwritten, so the order of the table's records does not change the
    // result.
    message->Set(element, lit ? 3 : 2);
  }
  return message;
}

ExtNemanLink& TheNemanLink() { return *kNemanLink; }
void NemanChannelInit() { TheNemanLink().Init(); }
void NemanStationChanged(int32_t code) { TheNemanLink().StationChanged(code); }
void NemanLinkPoll() { TheNemanLink().Poll(); }
void NemanLinkStop() { TheNemanLink().Stop(); }
std::unique_ptr<NemanStateMessage> NemanBuildMessage(int32_t station) { return TheNemanLink().BuildMessage(station); }
