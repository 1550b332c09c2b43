/*
 * Wraps non-blocking Linux sockets in an event model like that of Winsock, with its error numbers.
 * A caller selects a mask of events, waits on what PollEvents asks for, and calls
 * ProcessNetworkEvents, which turns the poll result into events and dispatches them to the On...
 * handlers. Since poll reports levels, flags such as writeArmed_, closeSeen_ and connecting_ make
 * write, close and connect single reports. FlowSocket and DgSocket pass the handlers' news on to a
 * converter by setting its wait events. Failures return -1 with the translated code in lastError_,
 * while a transfer that would block counts as success with size 0.
 */
#include "Uart/UartSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Uart/DcBase.h"

// Callers compare against the translated numbers, never errno. Codes not listed here become
// kInvalidArgument.
int UartSocketError(int e) {
  switch (e) {
    case 0: return 0;
    case EWOULDBLOCK:
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
    case EINPROGRESS: return kWouldBlock;
    case EALREADY: return 10037;
    case ENOTSOCK:
    case EBADF: return 10038;
    case EMSGSIZE: return 10040;
    case EPROTONOSUPPORT: return 10043;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return kConnectionReset;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case EPIPE: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTUNREACH: return 10065;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EMFILE: return 10024;
    case EINVAL:
    default: return kInvalidArgument;
  }
}

CUARTSocket::CUARTSocket(const IpAddress& local, int family, int type, int protocol)
    : local_(local), family_(family), type_(type), protocol_(protocol) {}

// Wraps a handle that is already connected; the family is taken from its local address. An address
// that cannot be read is left cleared.
CUARTSocket::CUARTSocket(int acceptedHandle) : handle_(acceptedHandle) {
  if (LocalName(local_) != 0) local_.Clear();
  family_ = local_.Family();
  if (PeerName(peer_) != 0) peer_.Clear();
}

CUARTSocket::~CUARTSocket() {
  // With keepOpen_ set, the handle belongs to another object by now and closing it here would cut
  // that object's connection.
  if (handle_ >= 0 && !keepOpen_) {
    // With linger off, close does not wait for unsent data, and the seconds have no effect.
    SetLinger(false, 60);
    if (close(handle_) != 0) Fail(errno);
    handle_ = -1;
  }
}

// Always returns -1, so callers can record the error and return in one statement. Pass errno
// before another call can change it.
int CUARTSocket::Fail(int errnoValue) {
  lastError_ = UartSocketError(errnoValue);
  return -1;
}

// Closing a socket without a handle succeeds, so repeated calls do no harm.
int CUARTSocket::Close() {
  if (handle_ < 0) return 0;
  if (close(handle_) != 0) return Fail(errno);
  handle_ = -1;
  bound_ = 0;
  return 0;
}

// 0 stops reading, 1 stops writing, any other value stops both.
int CUARTSocket::Shutdown(int how) {
  if (handle_ < 0) return 0;
  const int linuxHow = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR;
  if (shutdown(handle_, linuxHow) != 0) return Fail(errno);
  return 0;
}

int CUARTSocket::Create() {
  const int fd = socket(family_, type_ | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol_);
  if (fd < 0) return Fail(errno);
  handle_ = fd;
  // The object may be reused after an earlier connection; a leftover flag would silence PollEvents
  // for the new handle.
  closeSeen_ = false;
  // A datagram socket can be written at once.
  writeArmed_ = type_ == SOCK_DGRAM;
  return 0;
}

int CUARTSocket::Bind() { return Bind(local_); }

int CUARTSocket::Bind(const IpAddress& address) {
  local_ = address;
  if (bind(handle_, local_.SocketAddress(), sizeof(IpAddress)) != 0) return Fail(errno);
  bound_ = 1;
  return 0;
}

// Only records the values; they reach the kernel with the next Create.
void CUARTSocket::SetParameters(int family, int type, int protocol) {
  family_ = family;
  type_ = type;
  protocol_ = protocol;
}

// Replaces the whole mask. Setting the event wakes whoever waits on it, so that the wait can be
// rebuilt with the new PollEvents. The mask is kept even without a handle, though the call then
// reports failure.
int CUARTSocket::SelectEvents(uint32_t mask) {
  mask_ = mask & kNetAllEvents;
  if (event_) event_->Set();
  return handle_ < 0 ? Fail(EBADF) : 0;
}

// A null name means TCP; an unknown one gives 0. The comparison is case-sensitive.
int CUARTSocket::ProtocolNumber(const char* name) {
  if (!name) return 6;
  if (std::strcmp(name, "tcp") == 0) return 6;
  if (std::strcmp(name, "udp") == 0) return 17;
  return 0;
}

// Errors and a missing handle also read as 0, so 0 does not prove the socket is alive.
int CUARTSocket::BytesAvailable() {
  int n = 0;
  if (handle_ < 0 || ioctl(handle_, FIONREAD, &n) != 0) return 0;
  return n;
}

int CUARTSocket::LocalName(IpAddress& address) {
  socklen_t length = sizeof(IpAddress);
  if (getsockname(handle_, address.SocketAddress(), &length) != 0) return Fail(errno);
  return 0;
}

// A handle of 0 stands for this socket's own, so descriptor 0 cannot be asked about explicitly.
int CUARTSocket::PeerName(IpAddress& address, int handle) {
  socklen_t length = sizeof(IpAddress);
  if (getpeername(handle ? handle : handle_, address.SocketAddress(), &length) != 0) return Fail(errno);
  return 0;
}

short CUARTSocket::PollEvents() const {
  short events = 0;
  // The end of a pending connect shows as writability, whatever the mask asks for.
  if (connecting_) return POLLOUT;
  if (mask_ & (kNetRead | kNetAccept | kNetClose)) events |= POLLIN;
  // An idle socket is nearly always writable; without the writeArmed_ condition the waiting thread
  // would spin.
  if ((mask_ & kNetWrite) && writeArmed_) events |= POLLOUT;
  if (mask_ & kNetOob) events |= POLLPRI;
  // A close is reported once; a hung-up handle is then no news.
  if (closeSeen_) events = 0;
  return events;
}

// Polls again without waiting and works out which events occurred. The errors array is indexed by
// event bit number, so errors[4] belongs to connect and errors[5] to close.
void CUARTSocket::ProcessNetworkEvents() {
  // Reset comes before the poll, so an event set while this pass runs is still pending for the
  // next one.
  if (event_) event_->Reset();
  if (handle_ < 0) return;
  pollfd p{handle_, static_cast<short>(PollEvents() | POLLIN | POLLOUT | POLLPRI), 0};
  if (poll(&p, 1, 0) < 0) return;
  uint32_t events = 0;
  int errors[10] = {};
  auto socketError = [&] {
    int e = 0;
    socklen_t length = sizeof e;
    getsockopt(handle_, SOL_SOCKET, SO_ERROR, &e, &length);
    return UartSocketError(e);
  };
  if (connecting_) {
    if (pendingConnectError_ || (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
      connecting_ = false;
      events |= kNetConnect;
      // An error kept by Connect goes first. Otherwise SO_ERROR is read, and reading it clears it,
      // so it is fetched only once.
      errors[4] = pendingConnectError_ ? pendingConnectError_ : socketError();
      pendingConnectError_ = 0;
      if (errors[4] == 0 && (p.revents & (POLLERR | POLLHUP))) errors[4] = 10061;
      writeArmed_ = errors[4] == 0;
    }
  } else if (listening_) {
    if (p.revents & POLLIN) events |= kNetAccept;
  } else {
    if (p.revents & POLLPRI) events |= kNetOob;
    if (type_ == SOCK_STREAM && !closeSeen_ && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
      char byte;
      // Readability covers both data and the end of the stream. Peeking one byte tells them apart
      // without consuming it, and a close is reported only after the remaining data has been read.
      const ssize_t n = recv(handle_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
      if (n > 0) {
        events |= kNetRead;
      } else if (n == 0 || (errno != EWOULDBLOCK && errno != EAGAIN)) {
        events |= kNetClose;
        errors[5] = n == 0 ? 0 : UartSocketError(errno);
        closeSeen_ = true;
      }
    } else if (type_ != SOCK_STREAM && (p.revents & POLLIN)) {
      events |= kNetRead;
    }
    if (writeArmed_ && (p.revents & POLLOUT)) {
      events |= kNetWrite;
      // Reported once; a send that would block arms it again.
      writeArmed_ = false;
    }
  }
  // Connect passes even if the mask leaves it out, so the outcome of a connect reaches its
  // handler.
  DispatchNetworkEvents(events & (mask_ | kNetConnect), errors);
}

void CUARTSocket::DispatchNetworkEvents(uint32_t events, const int errors[10]) {
  int err[10];
  std::memcpy(err, errors, sizeof err);
  if (events & kNetWrite) {
    // Remembers the write event, which the poll side reports only once. Later passes repeat it
    // from here as long as the mask includes write.
    writeReady_ = err[1] == 0 ? 1 : 0;
  } else if (writeReady_ == 1 && (mask_ & kNetWrite)) {
    events |= kNetWrite;
    err[1] = 0;
  }
  if (events == 0) return;
  // Goes from the lowest bit up, so the order of the handlers is fixed when several events arrive
  // together.
  for (int bit = 0; bit < 10; ++bit) {
    if (!(events & (1u << bit))) continue;
    switch (1u << bit) {
      case kNetRead:
        // A read event with an error is dropped.
        if (err[bit] == 0) OnRead(0);
        break;
      case kNetWrite: OnWrite(err[bit]); break;
      case kNetOob: OnOob(err[bit]); break;
      case kNetAccept: OnAccept(err[bit]); break;
      case kNetConnect:
        // A failed connect arrives at OnClose, not at OnConnect.
        if (err[bit] == 0)
          OnConnect(0);
        else
          OnClose(err[bit]);
        break;
      case kNetClose: OnClose(err[bit]); break;
      default: break;
    }
  }
}

int CUARTSocket::SetBroadcast(bool on) {
  const int v = on ? 1 : 0;
  return setsockopt(handle_, SOL_SOCKET, SO_BROADCAST, &v, sizeof v) == 0 ? 0 : Fail(errno);
}

// Takes effect only if called before Bind.
int CUARTSocket::SetReuseAddress(bool on) {
  const int v = on ? 1 : 0;
  return setsockopt(handle_, SOL_SOCKET, SO_REUSEADDR, &v, sizeof v) == 0 ? 0 : Fail(errno);
}

int CUARTSocket::SetLinger(bool on, int seconds) {
  linger l{on ? 1 : 0, seconds};
  return setsockopt(handle_, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0 ? 0 : Fail(errno);
}

namespace {
bool WouldBlock(int e) { return e == EWOULDBLOCK || e == EAGAIN; }
}  // namespace

// size is the buffer's capacity going in and the count received coming out: with 512 asked and 100
// waiting it becomes 100. A success with size 0 means nothing is waiting or, on a stream, that the
// peer has finished sending.
int CUARTSocket::Receive(void* buffer, int& size) {
  const ssize_t n = recv(handle_, buffer, size < 0 ? 0 : static_cast<size_t>(size), MSG_DONTWAIT);
  if (n < 0) {
    size = 0;
    return WouldBlock(errno) ? 0 : Fail(errno);
  }
  size = static_cast<int>(n);
  return 0;
}

// May send less than asked, so the caller must look at size and send the rest itself. MSG_NOSIGNAL
// turns a broken connection into an error return; otherwise SIGPIPE could end the process.
int CUARTSocket::Send(const void* data, int& size) {
  const ssize_t n = send(handle_, data, size < 0 ? 0 : static_cast<size_t>(size), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n < 0) {
    size = 0;
    if (WouldBlock(errno)) {
      // The next write event tells when it can be written again.
      writeArmed_ = true;
      return 0;
    }
    return Fail(errno);
  }
  size = static_cast<int>(n);
  return 0;
}

int CUARTSocket::ReceiveOob(void* buffer, int& size) {
  const ssize_t n = recv(handle_, buffer, size < 0 ? 0 : static_cast<size_t>(size), MSG_OOB | MSG_DONTWAIT);
  if (n < 0) {
    size = 0;
    return WouldBlock(errno) ? 0 : Fail(errno);
  }
  size = static_cast<int>(n);
  return 0;
}

int CUARTSocket::SendOob(const void* data, int& size) {
  const ssize_t n =
      send(handle_, data, size < 0 ? 0 : static_cast<size_t>(size), MSG_OOB | MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n < 0) {
    size = 0;
    return WouldBlock(errno) ? 0 : Fail(errno);
  }
  size = static_cast<int>(n);
  return 0;
}

// Copies the handle without taking it away from the other object, so both hold it afterwards. The
// caller must call SetKeepOpen(true) on the other one, or its destructor closes the shared handle.
// The event pointer is not copied. keepOpen_ is, which is why callers set it again.
void CUARTSocket::TakeOver(CUARTSocket& other) {
  handle_ = other.handle_;
  bound_ = other.bound_;
  local_ = other.local_;
  peer_ = other.peer_;
  mask_ = other.mask_;
  writeReady_ = other.writeReady_;
  family_ = other.family_;
  type_ = other.type_;
  protocol_ = other.protocol_;
  lastError_ = other.lastError_;
  keepOpen_ = other.keepOpen_;
  writeArmed_ = other.writeArmed_;
  closeSeen_ = other.closeSeen_;
  connecting_ = other.connecting_;
  listening_ = other.listening_;
}

int CUARTStreamSocket::Listen(int backlog) {
  if (listen(handle_, backlog) != 0) return Fail(errno);
  // From here on, readability means a waiting connection and ProcessNetworkEvents reports accept
  // instead of read.
  listening_ = true;
  state_ = kListening;
  return 0;
}

// A return of -1 is not necessarily a failure: a connect in progress also gives -1, with
// kWouldBlock in lastError_, and its outcome comes later as an event.
int CUARTStreamSocket::Connect() {
  pendingConnectError_ = 0;
  if (connect(handle_, peer_.SocketAddress(), sizeof(IpAddress)) != 0) {
    if (errno == EINPROGRESS) {
      connecting_ = true;
      return Fail(errno);
    }
    if (errno == ECONNREFUSED || errno == ENETUNREACH || errno == EHOSTUNREACH || errno == ETIMEDOUT) {
      // A refusal is a connect event's error, as it is for a connect that
      // had to wait: the caller sees the connection in progress.
      connecting_ = true;
      pendingConnectError_ = UartSocketError(errno);
      return Fail(EINPROGRESS);
    }
    return Fail(errno);
  }
  state_ = kConnecting;
  writeArmed_ = true;
  return 0;
}

int CUARTStreamSocket::Connect(const IpAddress& address) {
  SetPeer(address);
  return Connect();
}

int CUARTStreamSocket::Accept(int& handle, IpAddress& address) {
  socklen_t length = sizeof(IpAddress);
  // On Linux an accepted socket does not inherit the listener's non-blocking mode, so it is
  // requested here.
  const int fd = accept4(handle_, address.SocketAddress(), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    handle = -1;
    return Fail(errno);
  }
  handle = fd;
  return 0;
}

// The target should hold no handle yet, since its handle_ is overwritten without being closed.
// Family, type and protocol are taken over from the listener.
int CUARTStreamSocket::Accept(CUARTStreamSocket& into) {
  int fd = -1;
  IpAddress address;
  if (Accept(fd, address) != 0) return -1;
  into.handle_ = fd;
  into.peer_ = address;
  into.LocalName(into.local_);
  into.state_ = kConnected;
  into.writeArmed_ = true;
  into.SetParameters(family_, type_, protocol_);
  return 0;
}

int CUARTStreamSocket::OnConnect(int error) {
  if (error == 0) {
    state_ = kConnected;
    return 0;
  }
  lastError_ = error;
  state_ = kIdle;
  return -1;
}

FlowSocket::FlowSocket(DC_base& converter, CUARTStreamSocket& from, bool server)
    : converter_(converter), server_(server ? 1 : 0) {
  TakeOver(from);
  // The handle is this socket's now: the one it came from leaves it open.
  from.SetKeepOpen(true);
  // TakeOver may have copied a set flag; this object now owns the handle and has to close it.
  keepOpen_ = 0;
  state_ = from.State();
  ownMask_ = mask_;
  // The converter's socket event: SelectEvents sets it, so a change of mask wakes the converter's
  // wait.
  event_ = Event(kWaitSocket);
}

// Asks the converter for its handles on each call. The position must be below kWaitHandleCount,
// and the handlers need a non-null event there.
plat::ManualEvent* FlowSocket::Event(int position) {
  plat::ManualEvent* handles[kWaitHandleCount];
  converter_.WaitHandles(handles, kWaitHandleCount);
  return handles[position];
}

int FlowSocket::OnRead(int error) {
  Event(kWaitReadDone)->Set();
  return CUARTStreamSocket::OnRead(error);
}

int FlowSocket::OnWrite(int error) {
  Event(kWaitWriteDone)->Set();
  return CUARTStreamSocket::OnWrite(error);
}

// Serves a single connection: the accepted handle replaces the listening one, which is closed.
// TakeOver also brings listening_ from the accepted socket, so later readability counts as data.
int FlowSocket::OnAccept(int error) {
  // A client never selects the accept event.
  if (!server_) return Stored(error ? error : kInvalidArgument);
  Event(kWaitConnected)->Set();
  CUARTStreamSocket accepted;
  if (Accept(accepted) != 0) return -1;
  SetLinger(false, 0);
  close(handle_);
  handle_ = -1;
  TakeOver(accepted);
  state_ = accepted.State();
  // The local object is destroyed on return and would otherwise close the handle just taken over.
  accepted.SetKeepOpen(true);
  keepOpen_ = 0;
  return CUARTStreamSocket::OnAccept(error);
}

int FlowSocket::OnConnect(int error) {
  if (server_) return Stored(error ? error : kInvalidArgument);
  if (error != 0) {
    Event(kWaitClosed)->Set();
  } else {
    PeerName(peer_);
    Event(kWaitConnected)->Set();
    // Connect is over for this socket, so its bit leaves the selection.
    RemoveEvents(kNetConnect);
  }
  return CUARTStreamSocket::OnConnect(error);
}

int FlowSocket::OnClose(int error) {
  Event(kWaitClosed)->Set();
  return CUARTStreamSocket::OnClose(error);
}

// SelectEvents replaces the mask as a whole, so ownMask_ accumulates the wanted bits. It also
// survives the TakeOver in OnAccept, which overwrites mask_; the next call here selects the full
// set again.
int FlowSocket::AddEvents(uint32_t bits) {
  ownMask_ |= bits;
  return SelectEvents(ownMask_);
}

int FlowSocket::RemoveEvents(uint32_t bits) {
  ownMask_ &= ~bits;
  return SelectEvents(ownMask_);
}

// The selection is emptied first, so the waiter is woken with nothing left to ask for. keepOpen_
// is cleared because the handle ends here for good.
void FlowSocket::Disconnect() {
  ownMask_ &= ~kNetAllEvents;
  SelectEvents(ownMask_);
  if (handle_ >= 0) {
    const int flags = fcntl(handle_, F_GETFL);
    if (flags >= 0) fcntl(handle_, F_SETFL, flags & ~O_NONBLOCK);
  }
  keepOpen_ = 0;
  Shutdown(2);
  Close();
}

// The type must be set before Create, which arms the first write event only for datagram sockets.
// No handle is opened here.
DgSocket::DgSocket(DC_base& converter) : converter_(converter) {
  type_ = SOCK_DGRAM;
  event_ = Event(kWaitSocket);
}

plat::ManualEvent* DgSocket::Event(int position) {
  plat::ManualEvent* handles[kWaitHandleCount];
  converter_.WaitHandles(handles, kWaitHandleCount);
  return handles[position];
}

// Sets the converter's event before the base handler runs; OnWrite does the same with its own
// event.
int DgSocket::OnRead(int error) {
  Event(kWaitReadDone)->Set();
  return CUARTDatagramSocket::OnRead(error);
}

int DgSocket::OnWrite(int error) {
  Event(kWaitWriteDone)->Set();
  return CUARTDatagramSocket::OnWrite(error);
}

int DgSocket::AddEvents(uint32_t bits) {
  ownMask_ |= bits;
  return SelectEvents(ownMask_);
}

int DgSocket::RemoveEvents(uint32_t bits) {
  ownMask_ &= ~bits;
  return SelectEvents(ownMask_);
}

// Takes one datagram per call; whatever does not fit into the buffer is lost. A success with size
// 0 is either an empty datagram or nothing waiting.
int CUARTDatagramSocket::ReceiveFrom(void* buffer, int& size, IpAddress& sender) {
  socklen_t length = sizeof(IpAddress);
  const ssize_t n = recvfrom(handle_, buffer, size < 0 ? 0 : static_cast<size_t>(size), MSG_DONTWAIT,
                             sender.SocketAddress(), &length);
  if (n < 0) {
    size = 0;
    if (WouldBlock(errno)) return 0;
    return Fail(errno);
  }
  size = static_cast<int>(n);
  return 0;
}

int CUARTDatagramSocket::SendTo(const void* data, int& size, const IpAddress& address) {
  const ssize_t n = sendto(handle_, data, size < 0 ? 0 : static_cast<size_t>(size), MSG_DONTWAIT | MSG_NOSIGNAL,
                           address.SocketAddress(), sizeof(IpAddress));
  if (n < 0) {
    size = 0;
    if (WouldBlock(errno)) {
      // Arms the write event, so that the caller hears when to try this datagram again; it was not
      // queued.
      writeArmed_ = true;
      return 0;
    }
    return Fail(errno);
  }
  size = static_cast<int>(n);
  return 0;
}
