#include "Uart/ChannelTexts.h"

#include "Uart/ChannelRecord.h"
#include "Uart/ChannelSet.h"
#include "Uart/GroupTable.h"
#include "Uart/IoManager.h"
#include "Uart/LinkWatch.h"
#include "Uart/TraktFrames.h"
#include "qzlib/text_utils.h"

namespace {

const char* KindTag(int kind) {
  switch (kind) {
    case 1: return "<tk>";
    case 2: return "<ts>";
    case 3: return "<kbd>";
    case 4: return "<neva>";
    case 5: return "<chdc>";
    case 6: return "<skps>";
    case 9: return "<trakt>";
    default: return "<?>";
  }
}

int32_t SubscriberOf(uint32_t entry) { return static_cast<int32_t>(entry & 0xFFFF); }
uint16_t BitOf(uint32_t entry) { return static_cast<uint16_t>(entry >> 16); }

const char* WatchStateText(int32_t state) {
  switch (state) {
    case kLinkNone: return "NONE";
    case kLinkPart: return "PART";
    case kLinkOk: return "-ok-";
    default: return "??? ";
  }
}

// One record of the link-watch table: its header, then a mark per bit in
// groups of eight, a new "(прод.)" line every 64 bits, up to its expected
// bits (the received set holds no more than 256).
void AppendWatchRecord(std::string& text, const UartWatchRecord& r) {
  text += StringPrintf("%2X %2u %s", static_cast<unsigned>(r.subscriber), static_cast<unsigned>(r.station),
                       WatchStateText(r.state));
  for (int32_t i = 0; i < kLinkReceivedBits; ++i) {
    if (i % 8 == 0) text += i % 64 == 0 ? "\r\n    (прод.)" : " ";
    if (i >= r.expectedBits) {
      text += " ";
      break;
    }
    if (i == r.position)
      text += "!";
    else
      text += (r.received[i >> 3] >> (i & 7) & 1) ? "*" : "-";
  }
  text += " \r\n";
}

}  // namespace

std::string UartChannelReport(bool withChannels) {
  std::string text;
  UART_ChannelSet& set = UART_ChannelSet::Instance();
  if (withChannels) {
    text += "\r\n Данные по каналам ввода-вывода\r\n\r\n";
    for (int i = 0; i < set.Count(); ++i)
      if (UART_ChannelRecord* record = set.At(i)) text += UartChannelStatusText(*record, true) + " \r\n";
  }
  IO_manager& pool = IO_manager::Instance();
  const int free = pool.FreeList().Count();
  const int received = pool.ReceivedList().Count();
  text += "Буферов: \r\n";
  text += StringPrintf("свободно %d.   \r\n", free);
  text += StringPrintf("занято   %d.   \r\n", received);
  text += StringPrintf("ВСЕГО    %d.   \r\n", free + received);
  text += StringPrintf("  обработано %u.   \r\n", set.buffersTaken);
  text += StringPrintf("   правильно %u.   \r\n", set.messagesHandled);
  text += StringPrintf("использовано %u.   \r\n", set.telesignalsApplied);
  const std::vector<UartWatchRecord>& records = UartLinkWatchRecords();
  if (!records.empty()) {
    text += "\r\nАбонент\r\n   Станция\r\n      Активность\r\n"
            "           Разъем1  Разъем2  Разъем3  Разъем4  ...\r\n";
    for (size_t k = 0; k < records.size(); ++k) {
      if (k % 3 == 0) text += "\r\n";
      AppendWatchRecord(text, records[k]);
    }
  }
  text += ".";
  return text;
}

std::string UartSubscriberText(int kind, int32_t n) {
  switch (kind) {
    case 1: return StringPrintf("%d (0x%X)", n, static_cast<unsigned>(n));
    case 4: {
      std::string text = StringPrintf("%d", n);
      if (n >= 4) text += StringPrintf("   ( канал %d; add %d )", (n - 1) % 4 + 1, (n - 1) / 4 * 4);
      return text;
    }
    case 5: return n >= 18 ? StringPrintf("ЧДЦ(%d)", n - 17) : std::string("ЧДЦ");
    case 9: {
      int32_t index = n, station = 0;
      uint16_t address = 0xFFFF, offset = 0;
      if (!TraktAddressLookup(index, address, station, offset)) return "неизв.";
      return StringPrintf("0x%X", static_cast<unsigned>(address));
    }
    default: return "к.?";
  }
}

ContactPlace UartBitAddressSplit(int kind, uint16_t address) {
  const int32_t a = address;
  switch (kind) {
    case 1: return {a / 64 + 1, a % 64 + 1};
    case 4: return {3 * (a / 64) + (a % 64) / 20 + 1, (a % 64) % 20 + 1};
    case 5: return {-(a / 16) - 1, a % 16 + 10};
    case 6: return {a / 48 + 1, a % 48 + 1};
    default: return {a / 16 + 1, a % 16 + 1};
  }
}

void UartProtocolText(std::string& text, int kind, const std::string& prefix, int count, const uint32_t* entries) {
  if (count <= 0 || entries == nullptr) return;
  text += prefix + " в виде " + KindTag(kind) + " :\n";
  bool one = true;
  for (int j = 1; j < count; ++j) one = one && SubscriberOf(entries[j]) == SubscriberOf(entries[0]);
  if (one) text += " абонент=" + UartSubscriberText(kind, SubscriberOf(entries[0]) - 1) + "\n";
  for (int j = 0; j < count; ++j) {
    if (j > 0) {
      text += ", ";
      if (j % (one ? 4 : 3) == 0) text += "\n";
    } else {
      text += count == 1 ? " контакт=" : " контакты=";
    }
    const ContactPlace place = UartBitAddressSplit(kind, BitOf(entries[j]));
    if (one)
      text += StringPrintf("%d:%d", place.group, place.contact);
    else
      text += StringPrintf("%s:%d:%d", UartSubscriberText(kind, SubscriberOf(entries[j]) - 1).c_str(), place.group,
                           place.contact);
  }
  text += "\n";
}
