#include "Uart/ChannelExchange.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BlackBox/BlackBoxMain.h"
#include "BlackBox/NetBlackBox.h"
#include "Uart/ChannelPorts.h"
#include "Uart/ChannelRecord.h"
#include "Uart/DcBase.h"
#include "Uart/DcLoconet.h"
#include "Uart/DcNeman.h"
#include "Uart/DcPult.h"
#include "Uart/ChannelSet.h"
#include "Uart/ChannelTexts.h"
#include "Uart/CommandRouting.h"
#include "Uart/DcTrakt.h"
#include "Uart/DialogTrans.h"
#include "Uart/LinkWatch.h"
#include "Uart/TraktFrames.h"
#include "Uart/ParcelLength.h"
#include "Uart/SubscriberTables.h"
#include "Uart/Telesignals.h"
#include "Uart/ThreadUart.h"
#include "Uart/TraktFrame.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"

namespace {
struct ExchangeState {
  std::atomic<bool> initialised{false};
  int mode = 0;
  bool externalTrainer = false;
  // "ЛК=повтор": the black box's parcels take the channels' place.
  bool replay = false;
  RelayReassembly relay;
  UartDispatchLog dispatched;
};

ExchangeState& State() {
  static ExchangeState state;
  return state;
}

// Handed to every channel thread: it serialises their socket creation,
// connecting and address parsing.
plat::CriticalSection& SharedChannelLock() {
  static plat::CriticalSection lock;
  return lock;
}

bool IsTkContainer(const IO_tstamp_buffer& b) {
  return b.kind == 1 && b.length >= 3 && b.data[0] == 12 && (b.data[1] == 255 || b.data[1] == 159) &&
         (b.data[2] >> 5) == 7;
}

bool IsTraktContainer(const IO_tstamp_buffer& b) {
  return b.kind == 9 && b.length >= 4 && TraktFrameType(b.data) == kTraktContainerType;
}

// Hands one message to its kind's handler: whether it counts as handled.
// The telesignal kinds go to their decoders, an outside trainer's Neva
// and Trakt frames and every Neman message to the command intakes; the
// keyboard's is skipped as it always is.
bool Dispatch(const IO_tstamp_buffer& message, uint8_t* modelMemory, uint32_t count) {
  UartDispatchLog& log = State().dispatched;
  if (message.kind < 16) ++log.byKind[message.kind];
  log.lastKind = message.kind;
  log.lastLength = message.length;
  log.lastFirstByte = message.length > 0 ? message.data[0] : 0;
  const UartImage image(modelMemory, count);
  switch (message.kind) {
    case 1:
    case 6: {
      const uint8_t type = message.length > 0 ? message.data[0] : 0;
      if (type != 1 && type != 2 && type != 12 && type != 13) return false;
      if (UartLinkWatchOptions().watchOn)
        UartLinkWatchEntry(message, image);
      else
        UartDecodeTk(message, image);
      return true;
    }
    case 2: return UartDecodeTsDon(message, image) != 0;
    case 3: return true;
    case 4:
      if (State().externalTrainer) return UartNevaCommandIntake(message) != 0;
      return UartDecodeNeva(message, image) != 0;
    case 5: return UartDecodeChdc(message, image) != 0;
    case 9:
      if (State().externalTrainer) return TraktCMD(message) != 0;
      return TraktFrameHandler(message, image) != 0;
    case 10: return DialogFrameHandler(message, image) != 0;
    case 12: return NemanExecuteCommand(message) != 0;
    case kLocoNetProtocol: return UartLocoNetReceived(message);
    case kPanelProtocol: return UartPanelReceived(message);
    default: return false;
  }
}

bool KnownKind(uint8_t kind) {
  switch (kind) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 9: case 10: case 12: case 13: case 14: return true;
    default: return false;
  }
}
}  // namespace

bool UartExchangeInitialised() { return State().initialised.load(); }
int UartExchangeMode() { return State().mode; }
bool UartExchangeExternalTrainer() { return State().externalTrainer; }
bool BlackBoxReplay() { return State().replay; }
const UartDispatchLog& UartDispatched() { return State().dispatched; }

bool RelayReassembly::Add(const IO_tstamp_buffer& piece, IO_tstamp_buffer& out) {
  const int size = piece.data[2] & 0x1F;
  const int number = piece.data[3];
  // The piece's own bytes: from the fifth on, its size less six.
  const int bytes = size - 6;
  const int at = number * 14;
  auto bad = [&] {
    if (!badLogged_) {
      badLogged_ = true;
      LogError("Неверный фрагмент ретрансляции: длина %d, номер %d", size, number);
    }
    total_ = 0;
    previous_ = -1;
    return false;
  };
  if (bytes < 0 || piece.length < 4 + bytes) return bad();
  if (previous_ < 0 || number != previous_ - 1) {
    total_ = number * 14 + bytes;
    if (total_ > kArea - 1 || total_ < 1) return bad();
  }
  if (at + bytes > total_ || at + bytes > kArea) return bad();
  std::memcpy(area_ + at, piece.data + 4, static_cast<size_t>(bytes));
  previous_ = number;
  if (number != 0) return false;
  previous_ = -1;
  const int length = total_ - 1;
  const uint8_t kind = area_[total_ - 1];
  total_ = 0;
  return out.fill(kind, area_, length, piece.timeStamp) != 0;
}

uint32_t UartPostStep(uint8_t* modelMemory) {
  // The memory holds every object of the store the tables were built from.
  return UartPostStep(modelMemory, static_cast<uint32_t>(UartTs().addressOf.size()));
}

uint32_t UartPostStep(uint8_t* modelMemory, uint32_t count) {
  if (!modelMemory) count = 0;
  ExchangeState& state = State();
  if (!state.initialised) return 1;
  UART_ChannelSet& set = UART_ChannelSet::Instance();
  IO_tstamp_buffer buffer;
  const int taken = UartTakeFrameForModel(buffer);
  if (taken != 2) return static_cast<uint32_t>(taken);
  ++set.buffersTaken;

  if (UartIsTkFragment(buffer)) {
    IO_tstamp_buffer whole;
    if (!state.relay.Add(buffer, whole)) return 0;
    buffer = whole;
  }
  if (!KnownKind(buffer.kind)) {
    --set.buffersTaken;
    return 0;
  }
  if (IsTkContainer(buffer) || IsTraktContainer(buffer)) {
    IO_tstamp_buffer message;
    while (UartNextContainedFrame(message, buffer))
      if (Dispatch(message, modelMemory, count)) ++set.messagesHandled;
  } else if (Dispatch(buffer, modelMemory, count)) {
    ++set.messagesHandled;
  }
  return 0;
}

uint8_t UartCombineState(uint8_t s, uint8_t m, uint8_t f, uint8_t c, uint8_t d) {
  if (f & 1) return m == 0 ? s : static_cast<uint8_t>(s | m | c);
  if ((f & 2) && (s & 0x20)) return s;
  if ((s & 3) && m > (s & 3)) return s;
  uint8_t r;
  if (c != 0) {
    if (m == 0)
      r = (s & d) ? 0x20 : s;
    else
      r = (s & 0x80) ? static_cast<uint8_t>(m | s) : static_cast<uint8_t>(m | c);
  } else {
    if (s & 0x80)
      r = s;
    else if (m != 0)
      r = static_cast<uint8_t>(s | m);
    else
      r = (s & d) ? 0x20 : s;
  }
  if ((r & 3) == 3) r = static_cast<uint8_t>(r & ~0x02);
  return r;
}

uint32_t ChannelExchangeStep(uint8_t* modelMemory) { return UartPostStep(modelMemory); }

namespace {
ChannelDescriptionList& LoadedDescriptions();

// The channel layer's start of the black box: the waiting network requests
// first, then the recorder for recording or, in view mode, for replay.
void UartStartBlackBox(bool viewMode) {
  if (!MainBlackBox()) CreateMainBlackBox(&ParcelLength);
  ScanNetBlackBoxRequests();
  BlackBoxStartParts parts;
  parts.viewMode = viewMode;
  BlackBoxStart(parts);
}
}

void UartReadChannelOptions(int mode, std::vector<uint8_t>* live) {
  ExchangeState& state = State();
  const bool externalTrainer = ProfileReadBool("настройка", "ЛК.ВнешнийТренажер", false);
  state.externalTrainer = externalTrainer;
  if (state.initialised) return;
  // The telesignal tables need stations and object records; without them
  // the channels still start on their descriptions alone.
  UartTelesignals& ts = UartTs();
  const UartStationData& station = UartStationDataHeld();
  const bool tables = !station.stations.empty() && UartStoreHoldsObjects();
  if (tables) {
    if (!(station.precompiled && !station.equipment.empty())) ts.groups = UartBuildGroupTable(station.stations);
    ts.blinkControl = ProfileReadBool("настройка", "КонтрольМиганий", false);
    ts.fund.records = station.logic;
    LgFundBuildIndex();
    UartInvertedOperands();
    if (UartIniTables() == 0) return;
  }
  ChannelDescriptionList& list = LoadedDescriptions();
  int status = 0, repeat = 0;
  LoadChannelDescriptions(list, status, repeat);
  state.replay = repeat != 0;
  if (state.replay || !list.empty()) UartStartBlackBox(state.replay);
  if (list.empty() && !state.replay) {
    ts.blinkControl = false;
    return;
  }
  // The start-up pass runs in view mode too: it turns the model's start
  // states into the telesignal bits (and the reported objects' memory into
  // 0x20), which the recorded parcels then combine with as they did when
  // they were recorded.
  if (tables) {
    if (mode == 0 && ts.precompiled) {
      ts.initialImage = true;
      if (live) UartInitialTsPass(UartImage(*live));
      ts.initialImage = false;
    } else if (live) {
      state.initialised = true;
      ts.objectReport = true;
      ts.fullRefresh = true;
      UartObjectStateOutAll(UartImage(*live));
      ts.fullRefresh = false;
      ts.objectReport = false;
      state.initialised = false;
    }
    UartReadLinkWatchSettings(station.precompiled && !station.equipment.empty());
    if (UartLinkWatchOptions().watchOn)
      UartLinkWatchInstall(UartBuildLinkWatch(station.stations, ts.groups, ts.tables));
  }
  if (list.empty()) {
    // View mode: the black box takes the channels' place.
    state.mode = mode;
    state.initialised = true;
    ts.blinkControl = ts.objectReport = ts.initialImage = false;
    return;
  }

  UART_ChannelSet& set = UART_ChannelSet::Instance();
  set.bitReversal = ProfileReadBool("настройка", "ПереворотБитовМЦОС", false) ? 1 : 0;
  MinskCommandsRead();
  TraktLoadAddresses();
  NemanReadCommandOptions();
  DspSetTiming(ProfileReadInt("настройка", "ВремяДосылкиDSP50", 10), ProfileReadInt("настройка", "ИнтервалDSP50", 100));
  IO_manager::Instance().AddChannels(static_cast<int>(list.size()));
  ChannelPauses pauses;
  pauses.minsk = static_cast<uint32_t>(ReadControlDuration("Пауза_Минск", 5000, 1, 30000));
  pauses.chdc = static_cast<uint32_t>(ReadControlDuration("Пауза_ЧДЦ", 1000, 1, 30000));
  pauses.trakt = static_cast<uint32_t>(ReadControlDuration("Пауза_Тракт", 100, 1, 30000));
  pauses.dialog = static_cast<uint32_t>(ReadControlDuration("Пауза_Диалог", 100, 1, 30000));
  // Its result is left to the log: a channel that did not come up is named
  // there and the others work on.
  set.StartAll(list, &SharedChannelLock(), externalTrainer, pauses);
  if (DialogTransConfigured()) DialogTransSender::Instance();
  state.mode = mode;
  state.initialised = true;
  ts.blinkControl = ts.objectReport = ts.initialImage = false;
}

namespace {
ChannelDescriptionList& LoadedDescriptions() {
  static ChannelDescriptionList list;
  return list;
}
}  // namespace

const ChannelDescriptionList& UartChannelDescriptions() { return LoadedDescriptions(); }

std::vector<std::string> UartChannelSummary() {
  std::vector<std::string> lines;
  UART_ChannelSet& set = UART_ChannelSet::Instance();
  for (int i = 0; i < set.Count(); ++i) {
    UART_ChannelRecord& record = *set.At(i);
    const DC_base* c = record.converter;
    const UartClue* thread = record.thread;
    std::string line = "Канал: ";
    line += c ? c->Title() : record.description.portName;
    line += thread && thread->IsRunning() && thread->IsReady() ? " запущен" : " не запущен";
    char part[64];
    std::snprintf(part, sizeof part, ", принято байт %u;", c ? c->BytesReceived() : 0u);
    line += part;
    // The status text on one line: its note, counters and errors.
    std::string status = UartChannelStatusText(record, false);
    for (char& ch : status)
      if (ch == '\r' || ch == '\n') ch = ' ';
    // Without the activity spinner at its end.
    while (!status.empty() && std::strchr(" .-/|\\", status.back())) status.pop_back();
    line += status;
    lines.push_back(line);
  }
  return lines;
}

void UART_ChannelSet::Shutdown() {
  ExchangeState& state = State();
  if (state.initialised) {
    // What each channel did, for the run's summary.
    D_Xprintf& trace = DebugTrace();
    for (const std::string& line : UartChannelSummary()) trace.Print(line.c_str());
    // And the channel report as the channel protocol window shows it, while
    // the channels and the pool are still there.
    trace.Print(kChannelReportTraceTitle);
    trace.Print(UartChannelReport(!state.replay));
    trace.Flush();
  }
  state.initialised = false;
  state.replay = false;
  // The threads end before the pool their converters draw on.
  Instance().StopAll();
  IO_manager::ShutDown();
  LoadedDescriptions().clear();
  state.relay = RelayReassembly();
  state.dispatched = UartDispatchLog();
  UartTsReset();
  UartLinkWatchRecords().clear();
  UartLinkWatchReset();
  UartCommandRoutingReset();
  TraktFramesReset();
  NemanCommandsReset();
  DialogTransSender::Shutdown();
}
