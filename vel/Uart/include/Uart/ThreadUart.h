#pragma once
// The channel threads: a thread bound to one channel record, sorted by the
// kind of transport of its port, and the six port threads. Their Run
// bodies come with the channel set; until then each ends at once.
#include <cstdint>

#include "Uart/UartClue.h"
#include "platform/sync.h"

struct UART_ChannelRecord;

class TThreadUART : public UartClue {
 public:
  TThreadUART(UART_ChannelRecord* record, plat::CriticalSection* sharedLock, const char* name);

  UART_ChannelRecord* Record() const { return record_; }
  plat::CriticalSection* SharedLock() const { return sharedLock_; }

 private:
  plat::CriticalSection* sharedLock_;
  UART_ChannelRecord* record_;
};

// Byte streams (COM, TCP).
class StreamThreadUart : public TThreadUART {
 public:
  using TThreadUART::TThreadUART;
};
// Whole messages (NetBIOS, UDP).
class MessageThreadUart : public TThreadUART {
 public:
  using TThreadUART::TThreadUART;
};
// A device driven through port I/O (the DSP board).
class DeviceThreadUart : public TThreadUART {
 public:
  using TThreadUART::TThreadUART;
};

// The port threads. A Run without its port's work yet answers 0: the port
// was not opened.
class TThreadComUART : public StreamThreadUart {
 public:
  TThreadComUART(UART_ChannelRecord* record, plat::CriticalSection* lock)
      : StreamThreadUart(record, lock, "TThreadComUART::Run") {}

 protected:
  int Run() override { return 0; }
};

class TThreadNetbiosUART : public MessageThreadUart {
 public:
  TThreadNetbiosUART(UART_ChannelRecord* record, plat::CriticalSection* lock)
      : MessageThreadUart(record, lock, "TThreadNetbiosUART::Run") {}

 protected:
  int Run() override { return 0; }
};

class TThreadMpsDsp : public DeviceThreadUart {
 public:
  // `gateOff`: the command gate's off flag as it stands at construction.
  TThreadMpsDsp(UART_ChannelRecord* record, plat::CriticalSection* lock, bool gateOff)
      : DeviceThreadUart(record, lock, "TThreadMpsDsp::Run"), gateOff_(gateOff ? 1 : 0) {}
  uint8_t GateOff() const { return gateOff_; }

 protected:
  int Run() override { return 0; }

 private:
  uint8_t gateOff_;
};

class ThUdpClient : public MessageThreadUart {
 public:
  ThUdpClient(UART_ChannelRecord* record, plat::CriticalSection* lock)
      : MessageThreadUart(record, lock, "ThUdpClient::Run") {}

 protected:
  int Run() override { return 0; }
};

class ThTcpClient : public StreamThreadUart {
 public:
  ThTcpClient(UART_ChannelRecord* record, plat::CriticalSection* lock, const char* name = "ThTcpClient::Run")
      : StreamThreadUart(record, lock, name) {}

 protected:
  int Run() override { return 0; }
  plat::CriticalSection clientLock_;
};

class ThTcpServer : public ThTcpClient {
 public:
  ThTcpServer(UART_ChannelRecord* record, plat::CriticalSection* lock)
      : ThTcpClient(record, lock, "ThTcpServer::Run") {}

 protected:
  int Run() override { return 0; }
};

// Port access for the DSP board: how bytes reach the board's ports.
class DspPortAccess {
 public:
  virtual ~DspPortAccess() = default;
  virtual void Out16(uint16_t port, uint16_t value) = 0;
  virtual uint16_t In16(uint16_t port) = 0;
};

// The DSP board's registers behind its base port: the control word at the
// base, the register address at base + 2 and the data at base + 4.
class DspPort {
 public:
  DspPort(DspPortAccess& access, uint16_t base, uint16_t maskA, uint16_t maskB, uint16_t maskC)
      : access_(access), base_(base), maskA_(maskA), maskB_(maskB), maskC_(maskC) {}

  void WriteControl(uint16_t value);
  uint16_t Read(uint16_t address, int bank);
  void Write(uint16_t address, uint16_t value, int bank);
  uint16_t Control() const { return control_; }

 private:
  uint16_t Select(int bank) const;

  DspPortAccess& access_;
  uint16_t base_;
  uint16_t maskA_, maskB_, maskC_;
  uint16_t control_ = 0;
};
