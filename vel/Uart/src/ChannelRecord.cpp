#include "Uart/ChannelRecord.h"

#include "Uart/DcBase.h"
#include "Uart/ThreadUart.h"
#include "Uart/UartClue.h"

UART_ChannelRecord::~UART_ChannelRecord() {
  // The thread uses the converter: it is stopped and joined first.
  if (thread) {
    thread->RequestStop();
    thread->Join();
  }
  delete thread;
  thread = nullptr;
  plat::CsGuard hold(lock);
  delete converter;
  converter = nullptr;
}

// Every call from outside the channel's thread holds the record's lock, so a
// converter never sees two callers at once.
namespace {
// The server thread of a TCP server channel, or null.
ThTcpServer* ServerOf(UART_ChannelRecord& record) {
  if (record.description.portKind != 19 || !record.description.tcpServer) return nullptr;
  return dynamic_cast<ThTcpServer*>(record.thread);
}
}  // namespace

std::string UartChannelStatusText(UART_ChannelRecord& record, bool withTitle) {
  plat::CsGuard hold(record.lock);
  if (ThTcpServer* server = ServerOf(record)) return server->ClientsText();
  if (record.converter) return record.converter->StatusText(withTitle);
  return record.description.portName;
}

uint8_t UartChannelSend(UART_ChannelRecord& record, int station, uint8_t kind, const uint8_t* data, int length) {
  plat::CsGuard hold(record.lock);
  if (ThTcpServer* server = ServerOf(record)) return server->SendToClients(station, kind, data, length);
  return record.converter ? record.converter->Encode(station, kind, data, length) : 0;
}

uint8_t UartChannelSendRaw(UART_ChannelRecord& record, uint8_t kind, const uint8_t* data) {
  // -73 marks a raw frame to the converters.
  return UartChannelSend(record, -73, kind, data, 0);
}

uint8_t UartChannelRequest(UART_ChannelRecord& record, int code) {
  plat::CsGuard hold(record.lock);
  if (ThTcpServer* server = ServerOf(record)) return server->RequestToClients(code);
  return record.converter ? record.converter->Request(code) : 0;
}
