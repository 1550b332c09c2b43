#pragma once
// The channel threads: a thread bound to one channel record, sorted by the
// kind of transport of its port, and the six port threads.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Uart/UartClue.h"
#include "Uart/UartSocket.h"
#include "platform/sync.h"

struct UART_ChannelRecord;
class DC_base;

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

// The port threads (their Run bodies in PortThreads.cpp). Each answers 1
// after an orderly end and 0 when its port cannot be opened (the
// converter's stop error then holds the reason, where there is one).
class TThreadComUART : public StreamThreadUart {
 public:
  TThreadComUART(UART_ChannelRecord* record, plat::CriticalSection* lock)
      : StreamThreadUart(record, lock, "TThreadComUART::Run") {}

 protected:
  int Run() override;
};

class TThreadNetbiosUART : public MessageThreadUart {
 public:
  TThreadNetbiosUART(UART_ChannelRecord* record, plat::CriticalSection* lock)
      : MessageThreadUart(record, lock, "TThreadNetbiosUART::Run") {}

 protected:
  int Run() override;
};

class TThreadMpsDsp : public DeviceThreadUart {
 public:
  // `gateOff`: the command gate's off flag as it stands at construction.
  TThreadMpsDsp(UART_ChannelRecord* record, plat::CriticalSection* lock, bool gateOff)
      : DeviceThreadUart(record, lock, "TThreadMpsDsp::Run"), gateOff_(gateOff ? 1 : 0) {}
  uint8_t GateOff() const { return gateOff_; }

 protected:
  int Run() override;

 private:
  uint8_t gateOff_;
};

class ThUdpClient : public MessageThreadUart {
 public:
  ThUdpClient(UART_ChannelRecord* record, plat::CriticalSection* lock)
      : MessageThreadUart(record, lock, "ThUdpClient::Run") {}

 protected:
  int Run() override;
};

class ThTcpClient : public StreamThreadUart {
 public:
  ThTcpClient(UART_ChannelRecord* record, plat::CriticalSection* lock, const char* name = "ThTcpClient::Run")
      : StreamThreadUart(record, lock, name) {}
  // A connection a server accepted: the thread works on that handle.
  ThTcpClient(UART_ChannelRecord* record, plat::CriticalSection* lock, int acceptedHandle);
  ~ThTcpClient() override;

  // The connection's last error (0 when none).
  int SocketError() const { return lastSocketError_.load(); }
  // The peer's dotted address and port.
  const IpAddress& Peer() const { return socket_.Peer(); }

 protected:
  int Run() override;
  CUARTStreamSocket socket_;
  std::atomic<int> lastSocketError_{0};
};

// A listening TCP channel: one client thread and channel record per
// accepted connection, at most kMaxTcpClients of them.
inline constexpr int kMaxTcpClients = 16;
class ThTcpServer : public ThTcpClient {
 public:
  ThTcpServer(UART_ChannelRecord* record, plat::CriticalSection* lock);
  ~ThTcpServer() override;

  // " ----- \r\n", then per client its address, its error and its status.
  std::string ClientsText();
  uint8_t SendToClients(int station, uint8_t kind, const uint8_t* data, int length);
  uint8_t RequestToClients(int code);
  // Removes every client whose thread ended; whether one still runs.
  bool ReapClients();
  int ClientCount();
  // The port the server listens on (0 before it listens).
  uint16_t ListeningPort() const { return listeningPort_.load(); }

 protected:
  int Run() override;

 private:
  void ProcessAccept(CUARTStreamSocket& listener);
  void CreateClient(int handle, const IpAddress& peer);
  void StopClients();

  plat::CriticalSection clientLock_;
  std::vector<std::unique_ptr<UART_ChannelRecord>> clients_;
  std::atomic<uint16_t> listeningPort_{0};
  bool refusalLogged_ = false;
};

// Makes a client thread over an accepted socket as the record's thread.
void UartAcceptTcpClient(UART_ChannelRecord& record, plat::CriticalSection* sharedLock, int acceptedHandle);

// The read limits of a serial port from one value: t <= 0 a total of -t
// ms; t > 0 t ms between bytes and t ms per byte asked.
struct ComReadTimeouts {
  uint32_t interval = 0;
  uint32_t multiplier = 0;
  uint32_t constant = 0;
};
ComReadTimeouts ComSetReadTimeout(int t);

// The TCP client's watch of its link at `now`: a connect that has not
// linked for 30000 ms is lost; a link silent for 35000 ms gets a wake-up.
enum class TcpLinkCheck { None, Lost, WakeUp };
TcpLinkCheck TcpLinkWatch(bool linked, uint32_t attemptStart, uint32_t lastActivity, uint32_t now);
// Counts a wake-up in the note: " побудка=" with its digit advanced (past
// 9 it reads 0), or "1" in front of a note without it.
void TcpCountWakeUp(DC_base& converter);

// The HBX watch of the UDP threads (milliseconds; wait 0: off), read from
// the settings with their write-backs.
struct HbxWatch {
  uint32_t wait = 0;
  uint32_t pause = 0;
};
HbxWatch ReadHbxWatch();
// Restarts the outside HBX service through the service control set (by
// default this workstation's, which has no service manager and returns as
// when the service cannot be opened).
void HbxServiceRestart(uint32_t pauseMs);
// How the service is stopped and started again.
class HbxServiceControl {
 public:
  virtual ~HbxServiceControl() = default;
  virtual void Restart(uint32_t pauseMs) = 0;
};
// Null sets the default back.
void SetHbxServiceControl(HbxServiceControl* control);

// The DSP board's resend limit (game seconds, 5..60 else 10) and poll
// interval (ms, 10..500 else 100).
void DspSetTiming(int resendLimit, int pollInterval);
int DspResendLimit();
int DspPollInterval();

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

// The DSP board's register addresses.
enum : uint16_t {
  kDspTsData = 0x7000,
  kDspTsReady = 0x7001,
  kDspTu1 = 0x7006,
  kDspTu2 = 0x7007,
  kDspStatus = 0x7010,
};
// The board for its width: the select masks (the third, fourth and fifth
// mode bits) of a 16-bit or an 8-bit board at base port `base`.
DspPort MakeDspPort(DspPortAccess& access, uint16_t base, bool width16);
// One poll of the board: its status into the converter's note, then a
// telesignal word read twice alike, taken and acknowledged, fed to the
// converter as a Neva (kind 4) or Chdc (kind 5) frame with the subscriber
// offset put in. Whether a frame was fed.
bool DspPollTs(DspPort& board, int subscriberOffset, DC_base& converter);
// Writes a telecontrol word pair when the command flag is set and the board
// has taken the last one; the flag then takes the gate's off flag. A flag
// the gate left clear is armed again when the gate opens.
bool DspSendTu(DspPort& board, uint16_t first, uint16_t second, uint8_t& commandFlag, bool gateOff, bool gateOpen);
