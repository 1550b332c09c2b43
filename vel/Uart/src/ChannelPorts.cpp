#include "Uart/ChannelPorts.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <new>

#include "Uart/ChannelRecord.h"
#include "Uart/ThreadUart.h"
#include "qzlib/error.h"

void ParsePortName(ChannelDescription& d, const char* name, size_t length) {
  const size_t room = sizeof d.portName - 1;
  size_t n = 0;
  if (name)
    while (n < length && n < room && name[n]) ++n;
  std::memset(d.portName, 0, sizeof d.portName);
  for (size_t i = 0; i < n; ++i)
    d.portName[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  const char* p = d.portName;
  if (strncasecmp(p, "Com", 3) == 0 || std::strncmp(p, "\\\\.", 3) == 0)
    d.portKind = 17;
  else if (strncasecmp(p, "DSP", 3) == 0)
    d.portKind = 5;
  else if (strcasecmp(p, "Netbios") == 0)
    d.portKind = 2;
  else if (strcasecmp(p, "TcpIp") == 0)
    d.portKind = 19;
  else if (strcasecmp(p, "UdpIp") == 0)
    d.portKind = 4;
  else
    d.portKind = 0;
}

void ApplyTimingDefaults(ChannelDescription& d, bool ext, const ChannelPauses& pauses) {
  uint32_t t1 = 0, t2 = 0, gap = 0;
  switch (d.protocol) {
    case 1: t1 = 1000; t2 = 31000; break;
    case 2: t2 = 500; break;
    case 3: t2 = 100; break;
    case 4:
      t2 = ext ? 1000 : 5999;
      gap = ext ? 500 : pauses.minsk;
      break;
    case 5: gap = pauses.chdc; break;
    case 6: t1 = 10000; t2 = 81000; break;
    case 9: gap = ext ? pauses.trakt : (d.gapMs > pauses.trakt ? d.gapMs : pauses.trakt); break;
    case 10: gap = d.gapMs ? d.gapMs : pauses.dialog; break;
    case 12:
    case 13: gap = 1; break;
    case 14: gap = 10000; break;
    default: SystemFailureAt("A", "uart_dc", 2780);
  }
  d.timing1 = t1;
  d.timing2 = t2;
  d.gapMs = gap;
}

void CreateChannelThread(UART_ChannelRecord& record, plat::CriticalSection* lock) {
  UartClue* thread = nullptr;
  switch (record.description.portKind) {
    case 2: thread = new (std::nothrow) TThreadNetbiosUART(&record, lock); break;
    case 4: thread = new (std::nothrow) ThUdpClient(&record, lock); break;
    case 5: thread = new (std::nothrow) TThreadMpsDsp(&record, lock, false); break;
    case 17: thread = new (std::nothrow) TThreadComUART(&record, lock); break;
    case 19:
      if (record.description.tcpServer)
        thread = new (std::nothrow) ThTcpServer(&record, lock);
      else
        thread = new (std::nothrow) ThTcpClient(&record, lock);
      break;
    default: SystemFailureText("Неверное описание канала ЛК");
  }
  delete record.thread;
  record.thread = thread;
}

uint32_t SerialPerByteTimeout(uint32_t baud, int dataBits, bool parity, int stopBitsCode) {
  if (baud == 0) return 30;
  // In half bits, so that 1.5 stop bits stay exact: start (2), data,
  // parity, stop ((code + 2) halves).
  const uint64_t halfBits = 2u + 2u * static_cast<uint64_t>(dataBits) + (parity ? 2u : 0u) +
                            static_cast<uint64_t>(stopBitsCode + 2);
  const uint64_t ms = (halfBits * 1000u + 2u * baud - 1u) / (2u * baud);
  return static_cast<uint32_t>(ms + 30u);
}
