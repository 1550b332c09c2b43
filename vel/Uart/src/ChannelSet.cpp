#include "Uart/ChannelSet.h"
#include "Uart/SubscriberTables.h"

#include <algorithm>
#include <cstring>

#include "BlackBox/BlackBoxMain.h"
#include "Uart/ChannelPorts.h"
#include "Uart/ChannelExchange.h"
#include "Uart/ChannelRecord.h"
#include "Uart/DcBase.h"
#include "Uart/IoManager.h"
#include "Uart/LinkWatch.h"
#include "Uart/ParcelLength.h"
#include "Uart/ThreadUart.h"
#include "platform/tick.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"

namespace {
std::atomic<bool> g_channelsStarted{false};

// Polls `done` every `stepMs` until it holds or `limitMs` have passed.
template <typename Condition>
bool PollUntil(Condition done, uint32_t stepMs, uint32_t limitMs) {
  const uint32_t begin = plat::GetTickCount();
  for (;;) {
    if (done()) return true;
    if (plat::GetTickCount() - begin >= limitMs) return done();
    plat::Sleep(stepMs);
  }
}
}  // namespace

UART_ChannelSet& UART_ChannelSet::Instance() {
  static UART_ChannelSet set;
  return set;
}

UART_ChannelSet::~UART_ChannelSet() { StopAll(); }

bool UART_ChannelSet::StartAll(ChannelDescriptionList& descriptions, plat::CriticalSection* sharedLock,
                               bool externalTrainer, const ChannelPauses& pauses) {
  if (!records_.empty()) StopAll();
  ApplyProtocolDefaults(descriptions, externalTrainer, pauses);
  if (descriptions.empty()) return false;

  for (size_t i = 0; i < descriptions.size(); ++i) {
    descriptions[i].channelIndex = static_cast<int32_t>(i);
    auto record = std::make_unique<UART_ChannelRecord>();
    record->description = descriptions[i];
    CreateChannelThread(*record, sharedLock);
    CreateDataConversioner(*record, externalTrainer);
    records_.push_back(std::move(record));
  }
  for (auto& record : records_)
    if (record->thread) record->thread->Start();

  // A timeout here is no error by itself: the check below names the
  // channel that did not come up.
  PollUntil([this] { return AllStarted(); }, 50, 60000);
  plat::Sleep(100);
  g_channelsStarted = true;

  for (auto& record : records_) {
    UartClue* thread = record->thread;
    if (!thread || !thread->IsRunning() || !thread->IsReady()) {
      LogError("Нить обмена %s завершилась сразу после запуска.", record->description.portName);
      return false;
    }
  }
  return true;
}

void UART_ChannelSet::StopAll() {
  g_channelsStarted = false;
  for (auto& record : records_)
    if (record->thread) record->thread->RequestStop();
  PollUntil([this] { return !AnyRunning(); }, 100, 60000);
  // Each record joins its thread before its converter goes, so a thread
  // that outlived the wait never works on a freed converter.
  records_.clear();
  // A frame taken but not consumed goes back to the pool with its channels.
  if (pending_) IO_manager::Instance().Free(pending_);
  pending_ = nullptr;
}

UART_ChannelRecord* UART_ChannelSet::At(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return records_[static_cast<size_t>(index)].get();
}

int UART_ChannelSet::IndexOf(int station) const {
  if (station < 0 || station > 127) return -1;
  for (int i = 0; i < Count(); ++i) {
    const DC_base* converter = records_[static_cast<size_t>(i)]->converter;
    if (converter && converter->Stations().test(static_cast<size_t>(station))) return i;
  }
  return -1;
}

const UART_ChannelRecord* UART_ChannelSet::FindByProtocol(int kind) const {
  for (auto& record : records_)
    if (record->converter && record->converter->ProtocolKind() == kind) return record.get();
  return nullptr;
}

bool UART_ChannelSet::AllStarted() const {
  for (auto& record : records_) {
    const UartClue* thread = record->thread;
    if (!thread) return false;
    if (thread->IsRunning()) {
      if (!thread->IsReady()) return false;
    } else if (thread->GetState() != UartClue::State::Finished) {
      return false;
    }
  }
  return true;
}

bool UART_ChannelSet::AllRunning() const {
  for (auto& record : records_)
    if (!record->thread || !record->thread->IsRunning() || !record->thread->IsReady()) return false;
  return true;
}

bool UART_ChannelSet::AnyRunning() const {
  for (auto& record : records_)
    if (record->thread && record->thread->IsRunning()) return true;
  return false;
}

uint32_t UART_ChannelSet::BytesReceived() const {
  uint32_t sum = 0;
  for (auto& record : records_)
    if (record->converter) sum += record->converter->BytesReceived();
  return sum;
}

IO_tstamp_buffer* UART_ChannelSet::PeekReceived() {
  if (!pending_) pending_ = IO_manager::Instance().TakeReceived();
  return pending_;
}

uint8_t UART_ChannelSet::ReceivedKind() {
  IO_tstamp_buffer* frame = PeekReceived();
  return frame ? frame->kind : 0;
}

void UART_ChannelSet::TakeReceived(IO_tstamp_buffer& out) {
  IO_tstamp_buffer* frame = PeekReceived();
  if (!frame) {
    out.Reset();
    out.kind = 0;
    return;
  }
  out.Reset(frame);
  IO_manager::Instance().Free(frame);
  pending_ = nullptr;
}

uint8_t UART_ChannelSet::WantsAnotherPass() {
  if (pending_) return 1;
  return IO_manager::Instance().ReceivedList().Count() > 0 ? 1 : 0;
}


int UartTakeFrameForModel(IO_tstamp_buffer& out) {
  UART_ChannelSet& set = UART_ChannelSet::Instance();
  set.intakeTime = UartGameTime();
  // The black box's stamps are the cycle's game second, the one its replay
  // and the memory snapshots count by.
  const int32_t second = GameClock::Instance().CurrentGameTime();
  if (BlackBoxReplay()) {
    // View mode: the recorded parcels due now take the channels' place.
    BbxRecord record;
    if (!BlackBoxNextRecord(record)) return 1;
    const int length = ParcelLength(record.kind, record.payload, static_cast<int>(sizeof record.payload));
    out.Reset();
    if (length <= 0 || !out.fill(record.kind, record.payload, length, static_cast<uint32_t>(record.stamp))) return 0;
    set.intakeTime = static_cast<uint32_t>(record.stamp);
    return 2;
  }
  if (set.ReceivedKind() == 0) return 1;
  set.TakeReceived(out);
  if (out.length < 0 || out.length > kIoBufferSize) {
    LogError("Посылка превысила максимальную длину %d байт", kIoBufferSize);
    return 0;
  }
  // A parcel whose length its kind cannot tell could not be replayed.
  const int length = ParcelLength(out.kind, out.data, out.length);
  if (length > 0) BlackBoxRecord(second, out.kind, out.data, length);
  set.intakeTime = out.timeStamp;
  return 2;
}

int UartChannelIndexByName(const char* name) {
  if (!name) return -1;
  const ChannelDescriptionList& list = UartChannelDescriptions();
  for (size_t i = 0; i < list.size(); ++i)
    if (std::strncmp(list[i].keyName, name, sizeof list[i].keyName) == 0 &&
        std::strlen(name) < sizeof list[i].keyName)
      return static_cast<int>(i);
  return -1;
}

void ChannelPostStep(uint8_t* modelMemory) {
  // The link watch runs where the display of field equipment shows the field.
  if (UartExchangeInitialised() && UartExchangeMode() == 0)
    UartLinkWatchStep(UartImage(modelMemory, modelMemory ? static_cast<uint32_t>(UartTs().addressOf.size()) : 0));
}

bool OuterChannelRecordsPresent() { return !UartChannelDescriptions().empty(); }

const char* ChannelCommandSink(uint8_t* modelMemory, uint32_t size, const char* text, int press, int, int, int) {
  // A press on a station object steps its state; the redraw pass then
  // reports the new state to the channels.
  const uint32_t address = press != 0 && modelMemory ? UartObjectByName(text) : 0;
  if (address != 0) {
    UartObjectStepSink(modelMemory, size, address);
    return nullptr;
  }
  if (press != 0) Mprintf("Команда \"%s\" не передана: объекта с таким именем нет", text ? text : "");
  return nullptr;
}

bool UartChannelsStarted() { return g_channelsStarted.load(); }

uint8_t UartChannelSendRawTo(int channel, uint8_t kind, const uint8_t* data, int) {
  UART_ChannelRecord* record = UART_ChannelSet::Instance().At(channel);
  return record ? UartChannelSendRaw(*record, kind, data) : 0;
}

void UartWaitWhileSending(int protocol, int ms) {
  UART_ChannelSet& set = UART_ChannelSet::Instance();
  auto sending = [&] {
    for (int i = 0; i < set.Count(); ++i) {
      UART_ChannelRecord* r = set.At(i);
      if (!r || !r->converter || r->description.protocol != protocol) continue;
      uint32_t received = 0, sent = 0;
      int queued = 0;
      r->converter->Counters(received, sent, queued);
      if (queued > 0) return true;
    }
    return false;
  };
  PollUntil([&] { return !sending(); }, 5, static_cast<uint32_t>(std::max(ms, 0)));
}
