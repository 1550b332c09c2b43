#include "Uart/CommandRouting.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Uart/ChannelExchange.h"
#include "Uart/ChannelRecord.h"
#include "Uart/ChannelSet.h"
#include "Uart/LinkControl.h"
#include "Uart/DcBase.h"
#include "Uart/FieldPartners.h"
#include "Uart/Telesignals.h"
#include "Uart/TsImage.h"
#include "platform/tick.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace {
constexpr int kTkCommandBytes = 20;

struct RoutingState {
  uint32_t pcCommands = 0;
  // The channels whose kind has no field side, logged once each.
  std::set<int> noFieldSideLogged;
  std::vector<uint8_t> image;
};

RoutingState& State() {
  static RoutingState state;
  return state;
}

// The telesignal image's view of the subscribers' tables: every bound bit
// of the common intervals with its current steady value.
class TablesOfTheLayer final : public TsImageTables {
 public:
  bool Fields(int subscriber, int32_t& bitCount, std::vector<TsImageField>& fields) override {
    const TsTable* t = UartTs().Find(static_cast<uint16_t>(subscriber));
    if (!t || t->intervals.empty()) return false;
    bitCount = 0;
    for (const TsInterval& i : t->intervals) {
      if (i.end > bitCount) bitCount = i.end;
      for (int32_t a = i.first; a < i.end; ++a) {
        const size_t cell = static_cast<size_t>((a >> 3) - i.FirstByte());
        if (cell >= i.cells.size()) continue;
        TsImageField f;
        f.bit = a;
        f.variant = i.variant;
        f.value = (i.cells[cell].value[0] & (0x80 >> (a & 7))) ? 1 : 0;
        fields.push_back(f);
      }
    }
    return true;
  }
};

const char* ChannelName(int channel) {
  UART_ChannelRecord* record = UART_ChannelSet::Instance().At(channel);
  if (!record) return "?";
  return record->converter ? record->converter->Title() : record->description.portName;
}
}  // namespace

uint8_t UartSendToChannel(int station, const uint8_t* data, int size) {
  UART_ChannelSet& set = UART_ChannelSet::Instance();
  UART_ChannelRecord* record = set.At(set.IndexOf(station));
  // A station that no channel serves gets nothing: the caller logs the
  // command as not sent.
  if (!record || !data || size < 0 || size > kIoBufferSize) return 0;
  // The tk family's converters take a whole 20-byte command from the block:
  // a shorter block is padded with zeros, never read past.
  std::vector<uint8_t> block(static_cast<size_t>(std::max(size, kTkCommandBytes)), 0);
  std::memcpy(block.data(), data, static_cast<size_t>(size));
  plat::CsGuard hold(record->lock);
  if (!record->converter) return 0;
  return UartChannelSend(*record, station, record->converter->ProtocolKind(), block.data(), size);
}

int UartPollStation(int station) {
  if (BlackBoxReplay()) return 0;
  UART_ChannelSet& set = UART_ChannelSet::Instance();
  UART_ChannelRecord* record = set.At(set.IndexOf(station));
  if (!record) return 0;
  uint8_t codes[4] = {};
  UartPartners().StationPollCodes(station, codes);
  for (int i = 0; i < 3 && codes[i] != 0; ++i)
    if (UartChannelRequest(*record, codes[i] - 1) == 0) return 0;
  return 1;
}

int UartExecutePcCommand(uint32_t word, int channel) {
  ++State().pcCommands;
  std::string message;
  if (!UartPartners().ExecuteCodeWord(word, message)) {
    LogError("PCCMD: %s (команда %X)", message.c_str(), word);
    return 1;
  }
  // Commands from outside are kept in the log with the channel they came
  // on: the channel's title and its port address.
  LogError("PCCMD: канал %s, адрес %s: выполнена команда %X", ChannelName(channel),
           channel >= 0 && UART_ChannelSet::Instance().At(channel)
               ? UART_ChannelSet::Instance().At(channel)->description.portName
               : "?",
           word);
  return 1;
}

int UartNevaCommandIntake(const IO_tstamp_buffer& message) {
  if (message.length < 4) return 0;
  const uint32_t word = message.data[0] | (message.data[1] << 8) | (message.data[2] << 16) |
                        (static_cast<uint32_t>(message.data[3]) << 24);
  return UartExecutePcCommand(word, message.channel);
}

uint32_t UartPcCommandCount() { return State().pcCommands; }

int UartExternalTrainerStep() {
  if (!UartExchangeInitialised() || UART_ChannelSet::Instance().Count() == 0) return 0;
  const UartTelesignals& ts = UartTs();
  const bool active = UartExchangeMode() == 1 || ts.blinkControl || ts.objectReport || ts.initialImage;
  if (!active || !UartExchangeExternalTrainer()) return 0;
  UART_ChannelSet& set = UART_ChannelSet::Instance();
  const uint32_t now = plat::GetTickCount();
  for (int i = 0; i < set.Count(); ++i) UartCaspStep(*set.At(i), now);
  return 1;
}

void UartCaspStep(UART_ChannelRecord& record, uint32_t nowMs) {
  plat::CsGuard hold(record.lock);
  DC_base* converter = record.converter;
  if (!converter) return;
  switch (converter->ProtocolKind()) {
    case 4:
    case 5: {
      TablesOfTheLayer tables;
      UartTsImageSend(*converter, tables, nowMs);
      return;
    }
    case 1:
    case 6:
    case 2:
    case 10:
      // These kinds have no field side to play: the channel is skipped and
      // the workstation goes on.
      if (State().noFieldSideLogged.insert(record.description.channelIndex).second)
        LogError("Внешний тренажёр: канал %s (вид %d) не имеет полевой стороны и пропускается",
                 converter->Title(), int(converter->ProtocolKind()));
      return;
    default: return;
  }
}

uint8_t* UartStateImage(uint32_t& size) {
  std::vector<uint8_t>& image = State().image;
  const size_t wanted = UartTs().addressOf.size();
  if (image.size() < wanted) image.resize(wanted, 0);
  size = static_cast<uint32_t>(image.size());
  return image.data();
}

void UartStateImageSwap(uint32_t first, uint8_t* buffer, uint32_t last, int direction, uint32_t bufferSize) {
  if (first == 0 || !buffer || last < first) return;
  uint32_t size = 0;
  uint8_t* image = UartStateImage(size);
  if (last >= size || last >= bufferSize) return;
  const size_t n = last - first + 1;
  if (direction == 1) {
    std::memcpy(image + first, buffer + first, n);
    std::memset(buffer + first, 0, n);
  } else {
    std::memcpy(buffer + first, image + first, n);
  }
}

void UartCommandRoutingReset() {
  RoutingState& s = State();
  s.pcCommands = 0;
  s.noFieldSideLogged.clear();
  s.image.clear();
}
