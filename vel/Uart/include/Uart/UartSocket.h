#pragma once
// The channel layer's sockets in the event-selected model: a socket's
// network events (read 1, write 2, out-of-band 4, accept 8, connect 16,
// close 32) are selected into the owner's event; the owner waits on it with
// the socket's readiness (PollEvents) and then asks the socket to enumerate
// and dispatch what happened. Sockets are non-blocking. Every operation
// that can fail answers 0 or -1 and keeps the error, in the codes the
// channel texts print (10035 would block, 10054 reset, 10022 invalid
// argument, ...), as the last error.
#include <poll.h>

#include <cstdint>

#include "Uart/IpAddress.h"
#include "platform/wait_events.h"

class DC_base;

enum : uint32_t {
  kNetRead = 1,
  kNetWrite = 2,
  kNetOob = 4,
  kNetAccept = 8,
  kNetConnect = 16,
  kNetClose = 32,
  kNetAllEvents = 63,
};
inline constexpr int kWouldBlock = 10035;
inline constexpr int kConnectionReset = 10054;
inline constexpr int kInvalidArgument = 10022;

// The channel code of an errno value.
int UartSocketError(int errnoValue);

class CUARTSocket {
 public:
  CUARTSocket() = default;
  CUARTSocket(const IpAddress& local, int family, int type, int protocol);
  // Wraps an accepted handle: the local and peer addresses are queried.
  explicit CUARTSocket(int acceptedHandle);
  virtual ~CUARTSocket();
  CUARTSocket(const CUARTSocket&) = delete;
  CUARTSocket& operator=(const CUARTSocket&) = delete;

  virtual int Close();
  virtual int Shutdown(int how = 2);
  virtual int Create();
  virtual int Bind();
  virtual int Bind(const IpAddress& address);
  virtual void SetPeer(const IpAddress& address) { peer_ = address; }
  virtual void SetParameters(int family, int type, int protocol);
  virtual int SelectEvents(uint32_t mask);
  // No name 6, "tcp" 6, "udp" 17 (exact case), any other 0.
  static int ProtocolNumber(const char* name);
  virtual int BytesAvailable();
  virtual int LocalName(IpAddress& address);
  virtual int PeerName(IpAddress& address, int handle = 0);

  virtual int OnRead(int) { return 0; }
  virtual int OnWrite(int) { return 0; }
  virtual int OnOob(int) { return 0; }
  virtual int OnAccept(int) { return 0; }
  virtual int OnConnect(int) { return 0; }
  virtual int OnClose(int) { return 0; }

  // Enumerates the socket's network events (resetting the owner's event)
  // and dispatches them.
  void ProcessNetworkEvents();
  // The dispatch of enumerated events: `errors` holds the error of each
  // event bit. A write event sets write-ready by its error; without one, a
  // writer still waiting is woken again by any other event.
  void DispatchNetworkEvents(uint32_t events, const int errors[10]);
  // What the owner polls the handle for while it waits.
  short PollEvents() const;

  int SetBroadcast(bool on);
  int SetReuseAddress(bool on);
  int SetLinger(bool on, int seconds);
  int Receive(void* buffer, int& size);
  int Send(const void* data, int& size);
  int ReceiveOob(void* buffer, int& size);
  int SendOob(const void* data, int& size);

  void SetEvent(plat::ManualEvent* event) { event_ = event; }
  int Handle() const { return handle_; }
  bool Bound() const { return bound_ != 0; }
  const IpAddress& Local() const { return local_; }
  const IpAddress& Peer() const { return peer_; }
  uint32_t Mask() const { return mask_; }
  bool WriteReady() const { return writeReady_ != 0; }
  int LastError() const { return lastError_; }
  void SetKeepOpen(bool on) { keepOpen_ = on ? 1 : 0; }
  bool KeepOpen() const { return keepOpen_ != 0; }

 protected:
  int Fail(int errnoValue);
  // Takes over another socket's handle and state; the other keeps its
  // handle open when destroyed.
  void TakeOver(CUARTSocket& other);

  plat::ManualEvent* event_ = nullptr;
  int handle_ = -1;
  uint8_t bound_ = 0;
  IpAddress local_;
  IpAddress peer_;
  uint32_t mask_ = 0;
  uint32_t writeReady_ = 0;
  int family_ = 0, type_ = 0, protocol_ = 0;
  int lastError_ = 0;
  uint16_t keepOpen_ = 0;
  // Linux reports readiness, not events: a write event is due after a
  // connect, a bind and a send that would block; a close once.
  bool writeArmed_ = false;
  bool closeSeen_ = false;
  bool connecting_ = false;
  bool listening_ = false;
  int pendingConnectError_ = 0;
};

class CUARTStreamSocket : public CUARTSocket {
 public:
  enum ConnectionState { kIdle = 0, kConnecting = 1, kConnected = 2, kListening = 3 };
  CUARTStreamSocket() = default;
  CUARTStreamSocket(const IpAddress& local) : CUARTSocket(local, AF_INET, SOCK_STREAM, 6) {}
  // An accepted connection is connected and can be written at once.
  explicit CUARTStreamSocket(int acceptedHandle) : CUARTSocket(acceptedHandle) {
    state_ = kConnected;
    writeArmed_ = true;
  }

  int Listen(int backlog);
  int Connect();
  int Connect(const IpAddress& address);
  int Accept(int& handle, IpAddress& address);
  int Accept(CUARTStreamSocket& into);

  int OnRead(int error) override { return Stored(error); }
  int OnWrite(int error) override { return Stored(error); }
  int OnOob(int error) override { return Stored(error); }
  int OnClose(int error) override { return Stored(error); }
  int OnConnect(int error) override;
  int State() const { return state_; }

 protected:
  int Stored(int error) {
    if (error == 0) return 0;
    lastError_ = error;
    return -1;
  }
  int state_ = kIdle;
};

class CUARTDatagramSocket : public CUARTSocket {
 public:
  CUARTDatagramSocket() = default;
  CUARTDatagramSocket(const IpAddress& local) : CUARTSocket(local, AF_INET, SOCK_DGRAM, 17) {}

  int ReceiveFrom(void* buffer, int& size, IpAddress& sender);
  int SendTo(const void* data, int& size, const IpAddress& address);
  int SendToPeer(const void* data, int& size) { return SendTo(data, size, peer_); }

  int OnRead(int error) override { return Stored(error); }
  int OnWrite(int error) override { return Stored(error); }

 private:
  int Stored(int error) {
    if (error == 0) return 0;
    lastError_ = error;
    return -1;
  }
};

// The TCP channel's socket: its events signal the converter's.
class FlowSocket : public CUARTStreamSocket {
 public:
  FlowSocket(DC_base& converter, CUARTStreamSocket& from, bool server);
  int OnRead(int error) override;
  int OnWrite(int error) override;
  int OnOob(int error) override { return Stored(error); }
  int OnAccept(int error) override;
  int OnConnect(int error) override;
  int OnClose(int error) override;
  int AddEvents(uint32_t bits);
  int RemoveEvents(uint32_t bits);
  void Disconnect();
  bool Server() const { return server_ != 0; }

 private:
  plat::ManualEvent* Event(int position);
  DC_base& converter_;
  uint32_t ownMask_ = 0;
  uint8_t server_ = 0;
};

// The UDP channel's socket.
class DgSocket : public CUARTDatagramSocket {
 public:
  explicit DgSocket(DC_base& converter);
  int OnRead(int error) override;
  int OnWrite(int error) override;
  int AddEvents(uint32_t bits);
  int RemoveEvents(uint32_t bits);

 private:
  plat::ManualEvent* Event(int position);
  DC_base& converter_;
  uint32_t ownMask_ = 0;
};
