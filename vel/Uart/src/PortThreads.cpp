// The Run bodies of the port threads: each drives its port and shuttles
// bytes between it and the channel's converter; none touches the model.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "Uart/ChannelPorts.h"
#include "Uart/ChannelRecord.h"
#include "Uart/ChannelTicks.h"
#include "Uart/DcBase.h"
#include "Uart/DcTrakt.h"
#include "Uart/IoManager.h"
#include "Uart/ThreadUart.h"
#include "platform/tick.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace {

// Runs `work` under the shared lock of the channel threads (none: alone).
template <typename Work>
auto Shared(plat::CriticalSection* lock, Work work) {
  if (!lock) return work();
  // The guard lives until the return, so the result of the work is computed while the lock is
  // still held.
  plat::CsGuard hold(*lock);
  return work();
}

// The wait before the converter's next deadline: 1..1000 ms, 1000 without
// one.
uint32_t NextWait(const DC_base& converter, uint32_t now) {
  if (converter.nextDeadline == kNoDeadline) return 1000;
  if (UartDeadlinePassed(converter.nextDeadline, now)) return 1;
  // The unsigned difference stays right when the tick counter wraps: a deadline of 5 seen at
  // 0xFFFFFFFB leaves 10 ms.
  const uint32_t left = converter.nextDeadline - now;
  // A remainder of 0 becomes 1, so the callers never wait for zero time and spin; 1500 ms left is
  // cut to 1000.
  return left > 999 ? 1000 : std::max<uint32_t>(left, 1);
}

// A text field of the description, bounded by its width.
std::string FieldText(const char* field, size_t width) {
  // strnlen stops at the width, so a field filled to its last byte without a terminator is not
  // read past its end.
  std::string text(field, strnlen(field, width));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string AddressText(const IpAddress& address) {
  // The port is held in network byte order and has to be turned round before it is printed after
  // the slash.
  return IpAddressToText(address.Address()) + "/" + std::to_string(ntohs(address.Port()));
}

// The text goes to the format first and the code second; a format that names only the text ignores
// the code. A longer note is cut to 119 characters.
void Note(DC_base& converter, const char* format, const std::string& text, int code = 0) {
  char line[120];
  std::snprintf(line, sizeof line, format, text.c_str(), code);
  converter.SetNote(line);
}

// A read of a serial port in the manner of an overlapped read with
// time-outs: it completes when `want` bytes have come, or when the gap after
// a byte or the whole read's time runs out (with what came).
struct SerialRead {
  uint8_t buffer[200] = {};
  int want = 0;
  int got = 0;
  ComReadTimeouts limits;
  uint32_t start = 0;
  uint32_t lastByte = 0;

  // The sign of `t` picks the kind of limit, as ComSetReadTimeout sets it. The byte count is held
  // to 1..200, so a frame longer than the buffer is taken in several reads.
  void Begin(int bytes, int t, uint32_t now) {
    want = std::clamp(bytes, 1, static_cast<int>(sizeof buffer));
    got = 0;
    limits = ComSetReadTimeout(t);
    start = lastByte = now;
  }
  // The limit of the whole read, 0 for none. With t = 20 and 10 bytes wanted it is 200 ms; with t
  // = -30 it is 30 ms whatever the count.
  uint32_t Total() const { return limits.multiplier * static_cast<uint32_t>(want) + limits.constant; }
  // Milliseconds until a time-out completes the read (kInfinite: none).
  uint32_t Left(uint32_t now) const {
    uint32_t left = plat::kInfinite;
    if (Total() != 0) {
      const uint32_t spent = now - start;
      left = spent >= Total() ? 0 : Total() - spent;
    }
    // The gap counts only after a first byte; until then the total time alone limits the read.
    if (limits.interval != 0 && got > 0) {
      const uint32_t gap = now - lastByte;
      left = std::min(left, gap >= limits.interval ? 0 : limits.interval - gap);
    }
    return left;
  }
  // A read can complete with nothing received: silence that outlasts the total time ends it with
  // got = 0.
  bool Complete(uint32_t now) const { return got >= want || Left(now) == 0; }
};

}  // namespace

// A positive `t` limits both the gap between bytes and, multiplied by the count, the whole read.
// Zero or a negative `t` gives a fixed limit of -t ms with no gap check, so 0 means no time-out at
// all.
ComReadTimeouts ComSetReadTimeout(int t) {
  ComReadTimeouts limits;
  if (t <= 0) {
    // The negation is done in 64 bits because the smallest int has no positive counterpart in 32.
    limits.constant = static_cast<uint32_t>(-static_cast<int64_t>(t));
  } else {
    limits.interval = static_cast<uint32_t>(t);
    limits.multiplier = static_cast<uint32_t>(t);
  }
  return limits;
}

// One loop serves both directions: bytes gather in `read` and go to the converter when the read
// completes, while the converter's events start the sending. Without a converter or an open port
// it returns 0 and never reports ready.
int TThreadComUART::Run() {
  UART_ChannelRecord* record = Record();
  if (!record || !record->converter) return 0;
  DC_base& c = *record->converter;
  plat::ManualEvent* h[kWaitHandleCount];
  c.WaitHandles(h, kWaitHandleCount);

  const int fd = OpenChannelPort(record->description, c.perByteTimeout);
  if (fd < 0) {
    // The stop code must not be zero even when errno was left at 0, or the failure would look like
    // no error.
    c.stopError = errno ? static_cast<uint32_t>(errno) : 1u;
    return 0;
  }
  const int perByte = static_cast<int>(c.perByteTimeout);
  // The limit while waiting for a frame's first byte. With timing2 = 50 and perByteTimeout = 20 it
  // is -30, a fixed 30 ms. Equal values would give 0, which means no time-out, so -1 (1 ms) takes
  // its place.
  const int t0 = c.timing2 == c.perByteTimeout ? -1 : -(static_cast<int>(c.timing2) - perByte);
  // Bytes that came before the thread was ready are dropped, so that the first frame does not
  // start with old input.
  tcflush(fd, TCIFLUSH);
  c.TimerTick();
  SetReady(true);

  SerialRead read;
  read.Begin(1, t0, plat::GetTickCount());
  bool lineDown = false;
  while (!StopRequested()) {
    ++c.activity;
    uint32_t now = plat::GetTickCount();
    // The earlier of two times ends the wait: the converter's deadline or the time-out of the read
    // in progress.
    uint32_t wait = std::min(NextWait(c, now), read.Left(now));
    // A line whose other end went away is looked at again once a second.
    if (lineDown) wait = std::min<uint32_t>(NextWait(c, now), 1000);
    // While the line is down its descriptor is left out: poll reports a hang-up whatever events
    // are asked for, and each wait would end at once.
    const int at = plat::WaitForEvents(h, kWaitHandleCount, wait, lineDown ? -1 : fd, POLLIN, kWaitReadDone);
    // The time is taken again because the wait may have lasted up to a second, and the time-outs
    // below are measured from it.
    now = plat::GetTickCount();
    switch (at) {
      case kWaitReadDone: {
        // Only the rest of the wanted bytes is asked for, so `got` cannot pass `want` or the end
        // of the buffer.
        const ssize_t n = ::read(fd, read.buffer + read.got, static_cast<size_t>(read.want - read.got));
        if (n > 0) {
          read.got += static_cast<int>(n);
          read.lastByte = now;
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          // The line failed (a pseudo-terminal whose other end closed):
          // the frame being received is lost.
          c.Abort();
          lineDown = true;
          // What had been gathered belongs to the lost frame, so the next read starts empty with
          // the first-byte limit.
          read.Begin(1, t0, now);
        }
        break;
      }
      case kWaitSendEnable: {
        uint8_t out[100];
        const int n = c.ReadBytesToSend(static_cast<int>(sizeof out), out);
        int done = 0;
        // A write may take only part of the frame, so the loop goes on from `done` until all of it
        // is out.
        while (done < n) {
          const ssize_t w = ::write(fd, out + done, static_cast<size_t>(n - done));
          if (w > 0) {
            done += static_cast<int>(w);
            continue;
          }
          if (w < 0 && errno == EAGAIN) {
            // A full output queue gets up to a second to make room; if it does not, the frame is
            // given up.
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, 1000) > 0) continue;
          }
          c.Abort();
          break;
        }
        break;
      }
      case kWaitFrameQueued:
        // The event stays signalled until it is reset. Resetting it before PollSend keeps a frame
        // queued meanwhile from being missed.
        h[kWaitFrameQueued]->Reset();
        c.PollSend();
        break;
      case plat::kWaitTimedOut:
        c.TimerTick(now);
        if (lineDown) {
          pollfd p{fd, POLLIN, 0};
          // A poll without waiting: the line counts as restored when nothing is reported or the
          // report holds no hang-up.
          if (poll(&p, 1, 0) == 0 || !(p.revents & POLLHUP)) lineDown = false;
        }
        break;
      default:
        // The positions this thread never signals: taken and forgotten.
        if (at >= 0 && at < kWaitHandleCount) h[at]->Reset();
        break;
    }
    // Checked after every wake-up, whatever its cause, because a time-out may run out while
    // another event is being served.
    if (read.Complete(now)) {
      // With got = 0 this hands the converter an empty piece, which is how it learns that the line
      // was silent for the whole limit.
      c.Feed(read.got, read.buffer);
      // Example: after the first byte the converter lacks 7 more and perByte is 20. The next read
      // then wants 7 bytes with a gap of 20 ms and a total of 140 ms.
      int missing = 0;
      if (read.got > 0)
        if (IO_tstamp_buffer* frame = c.CurrentFrame()) missing = c.BytesMissing(*frame);
      // A frame's rest is asked for whole (within the buffer), with the
      // per-character gap as its limit.
      if (missing > 0)
        read.Begin(missing, perByte, now);
      else
        read.Begin(1, t0, now);
    }
  }
  if (close(fd) != 0) LogError("Не удалось закрыть порт с кодом ошибки %d", errno);
  return 1;
}

// Both names are logged, a blank one as empty quotes, and the thread returns 1 without reporting
// ready or setting a stop code.
int TThreadNetbiosUART::Run() {
  UART_ChannelRecord* record = Record();
  if (!record || !record->converter) return 0;
  const ChannelDescription& d = record->description;
  // This workstation has no NetBIOS endpoint: every name is refused, so the
  // thread ends without entering its loop.
  for (const char* field : {d.name1, d.name2}) {
    const std::string name = FieldText(field, sizeof d.name1);
    LogError("Недопустимое сетевое имя '%s'", name.c_str());
  }
  return 1;
}

int TThreadMpsDsp::Run() {
  UART_ChannelRecord* record = Record();
  if (!record || !record->converter) return 0;
  DC_base& c = *record->converter;
  // No port-access driver here: the board cannot be reached.
  const int fd = OpenChannelPort(record->description, c.perByteTimeout);
  if (fd < 0) {
    // The driver's device does not exist (the system's "file not found").
    c.stopError = 2;
    return 0;
  }
  // A port that does open is closed again at once, and the thread ends without reporting ready or
  // setting a stop code.
  close(fd);
  return 0;
}

// ---- TCP ----

TcpLinkCheck TcpLinkWatch(bool linked, uint32_t attemptStart, uint32_t lastActivity, uint32_t now) {
  // Unsigned differences keep both checks right over a tick wrap. An attempt begun at 1000 is
  // still waited for at 31000 and lost at 31001.
  if (!linked && now - attemptStart > 30000) return TcpLinkCheck::Lost;
  // A lastActivity of 0 means no traffic yet on this connection, so there is no idle time to
  // measure.
  if (linked && lastActivity != 0 && now - lastActivity > 35000) return TcpLinkCheck::WakeUp;
  return TcpLinkCheck::None;
}

// Keeps a one-digit count of wake-ups at the head of the note. A note that already starts with the
// tag has its digit raised in place; any other gets the tag and a 1 put before it.
void TcpCountWakeUp(DC_base& c) {
  static const char kTag[] = " побудка=";
  const size_t tag = sizeof kTag - 1;
  const char* note = c.Note();
  if (std::strncmp(note, kTag, tag) == 0 && note[tag]) {
    std::string text(note);
    char digit = static_cast<char>(text[tag] + 1);
    // The count has one place only: after 9 comes 0, and a character that is no digit also turns
    // into 0.
    if (digit < '0' || digit > '9') digit = '0';
    text[tag] = digit;
    c.SetNote(text.c_str());
    return;
  }
  // Each piece goes to the front, so the digit is put in first and the tag then lands before it.
  c.PrependNote("1");
  c.PrependNote(kTag);
}

// An accepted handle arrives already connected. Run makes a socket of its own only for an active
// channel whose handle is negative.
ThTcpClient::ThTcpClient(UART_ChannelRecord* record, plat::CriticalSection* lock, int acceptedHandle)
    : StreamThreadUart(record, lock, "ThTcpClient::Run"), socket_(acceptedHandle) {
  socket_.SetParameters(AF_INET, SOCK_STREAM, CUARTSocket::ProtocolNumber("tcp"));
}

ThTcpClient::~ThTcpClient() = default;

// Serves both ends of a connection. An active channel connects and, after a loss, connects again
// by itself; an accepted one runs until its peer leaves. The kWaitClosed case is the one place
// where a connection is torn down and rebuilt.
int ThTcpClient::Run() {
  UART_ChannelRecord* record = Record();
  if (!record || !record->converter) return 0;
  DC_base& c = *record->converter;
  const ChannelDescription& d = record->description;
  plat::ManualEvent* h[kWaitHandleCount];
  c.WaitHandles(h, kWaitHandleCount);
  const bool active = d.activeConnect != 0;

  if (active && socket_.Handle() < 0) {
    socket_.SetParameters(AF_INET, SOCK_STREAM, CUARTSocket::ProtocolNumber("tcp"));
    Shared(SharedLock(), [&] { return socket_.Create(); });
  }
  FlowSocket flow(c, socket_, d.tcpServer != 0);
  IpAddress remote;
  Shared(SharedLock(), [&] {
    remote.Parse(FieldText(d.name3, sizeof d.name3));
    return 0;
  });
  const std::string text = AddressText(remote);
  auto selectAll = [&] {
    flow.AddEvents(kNetAllEvents);
    // A connected socket can be written nearly all the time, so its write event is asked for only
    // while there is something to send; otherwise every wait would end at once.
    flow.RemoveEvents(kNetWrite | kNetAccept);
  };
  selectAll();

  uint32_t attempt = plat::GetTickCount();
  // Set even while the connection is still pending, so the 30-second check applies only to an
  // attempt that failed outright or to a closed link.
  bool linked = true;
  if (active) {
    const int r = Shared(SharedLock(), [&] { return flow.Connect(remote); });
    // A non-blocking connect normally answers that it would block; the outcome comes later as an
    // event.
    if (r == 0 || flow.LastError() == kWouldBlock) {
      Note(c, " подключение к %s", text);
    } else {
      Note(c, " ошибка подключения к %s (код ошибки=%d)", text, flow.LastError());
      linked = false;
    }
  }
  c.TimerTick();
  SetReady(true);

  // Stays 0 until the first traffic or connection, which keeps the idle check of TcpLinkWatch off.
  uint32_t lastActivity = 0;
  uint8_t buffer[kIoBufferSize];
  while (!StopRequested()) {
    ++c.activity;
    uint32_t now = plat::GetTickCount();
    switch (TcpLinkWatch(linked, attempt, lastActivity, now)) {
      // The loss is turned into the closed event, so that the wait below leads to the same
      // reconnecting code as a real disconnection.
      case TcpLinkCheck::Lost: h[kWaitClosed]->Set(); break;
      case TcpLinkCheck::WakeUp: {
        c.SetActive(false);
        flow.AddEvents(kNetWrite);
        const uint8_t zero = 0;
        int size = 1;
        flow.Send(&zero, size);
        // Counts as activity, so the next wake-up byte goes out only after another 35 seconds of
        // silence.
        lastActivity = now;
        TcpCountWakeUp(c);
        break;
      }
      case TcpLinkCheck::None: break;
    }
    const int at = plat::WaitForEvents(h, kWaitHandleCount, NextWait(c, now), flow.Handle(), flow.PollEvents(),
                                       kWaitSocket);
    now = plat::GetTickCount();
    switch (at) {
      case kWaitWriteDone: {
        lastActivity = now;
        linked = true;
        h[kWaitWriteDone]->Reset();
        c.SetActive(true);
        const int n = c.ReadBytesToSend(kIoBufferSize, buffer);
        // The write event is given up after one piece; kWaitSendEnable asks for it again when
        // there is more.
        flow.RemoveEvents(kNetWrite);
        if (n > 0) {
          int size = n;
          // `size` comes back as the number of bytes taken. A partial send is treated like a
          // failed one, and the frame is aborted.
          if (flow.Send(buffer, size) != 0 || size != n) c.Abort();
        }
        break;
      }
      case kWaitReadDone: {
        lastActivity = now;
        linked = true;
        h[kWaitReadDone]->Reset();
        // However much the socket reports, one read takes at most a buffer.
        const int n = std::min(flow.BytesAvailable(), kIoBufferSize);
        if (n > 0) {
          std::memset(buffer, 0, sizeof buffer);
          // Goes in as the most to read and comes back as the number received, which may be
          // smaller or zero.
          int size = n;
          if (flow.Receive(buffer, size) != 0)
            c.Abort();
          else if (size > 0)
            c.Feed(size, buffer);
        }
        break;
      }
      case kWaitSendEnable:
        lastActivity = now;
        c.SetActive(false);
        flow.AddEvents(kNetWrite);
        // A connected socket takes a send at once; one that would block
        // reports its write event later.
        if (flow.State() == CUARTStreamSocket::kConnected) h[kWaitWriteDone]->Set();
        break;
      case kWaitFrameQueued:
        h[kWaitFrameQueued]->Reset();
        c.PollSend();
        break;
      case kWaitConnected:
        h[kWaitConnected]->Reset();
        // Both clocks start here: the idle time is counted from the connection even if no byte
        // follows.
        lastActivity = attempt = now;
        linked = true;
        Note(c, " подключён к %s; ", text);
        c.TimerTick(now);
        break;
      case kWaitClosed: {
        h[kWaitClosed]->Reset();
        // Without a connection there is no idle time; only the 30-second retry check stays in
        // force.
        lastActivity = 0;
        attempt = now;
        linked = false;
        char line[80];
        // Taken before Disconnect and Create, whose own results could replace the error that ended
        // the link.
        const int e = flow.LastError();
        if (e != 0 && e != kWouldBlock)
          std::snprintf(line, sizeof line, " рассоединение (код ошибки %d) ", e);
        else
          std::snprintf(line, sizeof line, " рассоединение;");
        c.PrependNote(line);
        lastSocketError_ = e;
        flow.Disconnect();
        if (!active) {
          // An accepted connection ends with its peer.
          RequestStop();
          // This leaves only the switch; the loop ends at its own test, after the last error has
          // been stored below.
          break;
        }
        // A pause of up to a second before reconnecting, cut into 100 ms pieces so that a stop
        // request shortens it.
        for (int i = 0; i < 10 && !StopRequested(); ++i) plat::Sleep(100);
        flow.SetParameters(AF_INET, SOCK_STREAM, CUARTSocket::ProtocolNumber("tcp"));
        Shared(SharedLock(), [&] { return flow.Create(); });
        // The closed socket's choice of events does not serve the new one, so it is made again
        // before connecting.
        selectAll();
        // Measured from the new attempt, so the pause above is not taken out of its 30 seconds.
        attempt = plat::GetTickCount();
        const int r = Shared(SharedLock(), [&] { return flow.Connect(remote); });
        // A frame half sent or half received on the old connection cannot be continued on the new
        // one.
        c.Abort();
        const int err = r == 0 ? 0 : flow.LastError();
        if (err != 0 && err != kWouldBlock) {
          Note(c, " ошибка переподключения к %s (код ошибки %d) ", text, err);
          // With `linked` false and `attempt` just set, TcpLinkWatch brings the thread back here
          // for another try after 30 seconds.
          linked = false;
        } else {
          Note(c, " переподключение к %s (код ошибки %d);", text, err);
          linked = true;
        }
        break;
      }
      case kWaitSocket: flow.ProcessNetworkEvents(); break;
      case plat::kWaitTimedOut: c.TimerTick(now); break;
      default:
        // An event with no case of its own must still be reset: it would stay signalled and end
        // every later wait at once.
        if (at >= 0 && at < kWaitHandleCount) h[at]->Reset();
        break;
    }
    const int e = flow.LastError();
    // Kept for SocketError, which ThTcpServer prints beside the client. Would-block is no failure
    // and is not stored; 0 is, and it clears an older error.
    if (e != kWouldBlock) lastSocketError_ = e;
  }

  flow.RemoveEvents(kNetAllEvents);
  const int e = flow.LastError();
  char line[80];
  if (e != 0 && e != kWouldBlock)
    std::snprintf(line, sizeof line, " ошибка отключения (код ошибки %d);", e);
  else
    std::snprintf(line, sizeof line, " отключение;");
  c.PrependNote(line);
  if (flow.Handle() >= 0) {
    // 2 shuts down both directions.
    flow.Shutdown(2);
    // What the peer still sent is read and dropped, without waiting.
    for (int i = 0; i < 4096; ++i) {
      // One byte at a time and at most 4096 of them, so a peer that goes on sending cannot hold up
      // the end of the thread.
      uint8_t byte;
      int size = 1;
      if (flow.Receive(&byte, size) != 0 || size == 0) break;
    }
  }
  flow.Close();
  return 1;
}

// The record's previous thread is deleted before the new one takes its place. The thread is only
// created here; the caller starts it once the record is complete.
void UartAcceptTcpClient(UART_ChannelRecord& record, plat::CriticalSection* sharedLock, int acceptedHandle) {
  delete record.thread;
  record.thread = new ThTcpClient(&record, sharedLock, acceptedHandle);
}

ThTcpServer::ThTcpServer(UART_ChannelRecord* record, plat::CriticalSection* lock)
    : ThTcpClient(record, lock, "ThTcpServer::Run") {}

ThTcpServer::~ThTcpServer() {
  // Called before the guard is taken, because it takes clientLock_ itself and must release it
  // between its polls.
  StopClients();
  plat::CsGuard hold(clientLock_);
  clients_.clear();
}

int ThTcpServer::ClientCount() {
  plat::CsGuard hold(clientLock_);
  return static_cast<int>(clients_.size());
}

std::string ThTcpServer::ClientsText() {
  plat::CsGuard hold(clientLock_);
  std::string text = " ----- \r\n";
  for (auto& client : clients_) {
    // The cast holds because CreateClient gives these records their threads through
    // UartAcceptTcpClient, which makes a ThTcpClient.
    const auto* thread = static_cast<const ThTcpClient*>(client->thread);
    if (thread) {
      text += AddressText(thread->Peer());
      if (thread->SocketError() != 0) {
        char line[40];
        std::snprintf(line, sizeof line, " (код ошибки %d)", thread->SocketError());
        text += line;
      }
    }
    text += UartChannelStatusText(*client, true);
  }
  return text;
}

// The clients' answers are joined bit by bit, so answers of 0 and 1 give 1, and 0 means that every
// client answered 0 or there was none.
uint8_t ThTcpServer::SendToClients(int station, uint8_t kind, const uint8_t* data, int length) {
  plat::CsGuard hold(clientLock_);
  uint8_t result = 0;
  for (auto& client : clients_) result |= UartChannelSend(*client, station, kind, data, length);
  return result;
}

// The answers are added rather than joined by bits, and the low eight bits of the sum are
// returned.
uint8_t ThTcpServer::RequestToClients(int code) {
  plat::CsGuard hold(clientLock_);
  int sum = 0;
  for (auto& client : clients_) sum += UartChannelRequest(*client, code);
  return static_cast<uint8_t>(sum);
}

// Removes the clients whose threads have ended and tells whether any still runs. The server loop
// calls it on every pass, and StopClients uses it as its wait condition.
bool ThTcpServer::ReapClients() {
  plat::CsGuard hold(clientLock_);
  bool alive = false;
  for (auto it = clients_.begin(); it != clients_.end();) {
    UartClue* thread = (*it)->thread;
    if (thread && thread->IsRunning()) {
      alive = true;
      ++it;
      continue;
    }
    // The record joins its thread before its converter goes.
    it = clients_.erase(it);
    // Balances the AddClient made in CreateClient, so the manager's count follows the list.
    IO_manager::Instance().RemoveClient();
  }
  return alive;
}

// Takes over the handle: it either passes to a client's thread or, at the limit of kMaxTcpClients,
// is closed here.
void ThTcpServer::CreateClient(int handle, const IpAddress& peer) {
  plat::CsGuard hold(clientLock_);
  if (static_cast<int>(clients_.size()) >= kMaxTcpClients) {
    close(handle);
    // The first refusal is logged and sets the flag, so repeated attempts do not fill the log.
    if (!refusalLogged_) {
      refusalLogged_ = true;
      LogError("Канал %.29s: уже %d клиентов, подключение %s закрыто", Record()->description.keyName,
               kMaxTcpClients, AddressText(peer).c_str());
    }
    return;
  }
  auto client = std::make_unique<UART_ChannelRecord>();
  client->description = Record()->description;
  // The copied description still says server. With both flags cleared the client's Run treats the
  // connection as accepted and ends with its peer instead of reconnecting.
  client->description.tcpServer = 0;
  client->description.activeConnect = 0;
  // The converter has to be there before the thread starts, since Run returns at once without one.
  CreateDataConversioner(*client);
  UartAcceptTcpClient(*client, SharedLock(), handle);
  IO_manager::Instance().AddClient();
  client->thread->Start();
  clients_.push_back(std::move(client));
}

void ThTcpServer::ProcessAccept(CUARTStreamSocket& listener) {
  // One wake-up may stand for several waiting connections, so they are accepted until Accept
  // reports that none is left or fails.
  for (;;) {
    int handle = -1;
    IpAddress peer;
    if (listener.Accept(handle, peer) != 0) return;
    CreateClient(handle, peer);
  }
}

void ThTcpServer::StopClients() {
  {
    // The lock is held only while the requests are made; ReapClients below takes it anew for each
    // poll.
    plat::CsGuard hold(clientLock_);
    for (auto it = clients_.rbegin(); it != clients_.rend(); ++it)
      if ((*it)->thread) (*it)->thread->RequestStop();
  }
  // All clients were asked first and then share one wait, so the limit of 60 seconds is for all of
  // them together.
  const uint32_t begin = plat::GetTickCount();
  while (ReapClients() && plat::GetTickCount() - begin < 60000) plat::Sleep(100);
}

int ThTcpServer::Run() {
  UART_ChannelRecord* record = Record();
  if (!record || !record->converter) return 0;
  DC_base& c = *record->converter;
  const ChannelDescription& d = record->description;
  IpAddress local;
  Shared(SharedLock(), [&] {
    local.Parse(FieldText(d.name3, sizeof d.name3));
    return 0;
  });
  CUARTStreamSocket listener;
  listener.SetParameters(AF_INET, SOCK_STREAM, CUARTSocket::ProtocolNumber("tcp"));
  plat::ManualEvent acceptEvent;
  listener.SetEvent(&acceptEvent);
  // The steps stop at the first failure, so LastError tells of that step. Address reuse has to be
  // set before Bind to have effect on it.
  if (listener.Create() != 0 || listener.SetReuseAddress(true) != 0 || listener.Bind(local) != 0 ||
      listener.SelectEvents(kNetAccept) != 0 || listener.Listen(5) != 0) {
    c.stopError = static_cast<uint32_t>(listener.LastError());
    return 0;
  }
  IpAddress bound;
  // Binding to port 0 lets the system choose a port; the socket's own name then tells which one it
  // is.
  if (listener.LocalName(bound) == 0) listeningPort_ = ntohs(bound.Port());
  SetReady(true);

  plat::ManualEvent* events[] = {&acceptEvent};
  while (!StopRequested()) {
    // The wait below lasts at most a second, so an ended client leaves the list within about that
    // time even if nobody connects.
    ReapClients();
    // A signalled acceptEvent and input on the listener both come back as position 0.
    const int at = plat::WaitForEvents(events, 1, 1000, listener.Handle(), POLLIN, 0);
    if (at == 0) {
      acceptEvent.Reset();
      ProcessAccept(listener);
    }
  }
  listener.Shutdown(2);
  listener.Close();
  // The listener is closed first, so no new client can join while the present ones are being
  // stopped.
  StopClients();
  return 1;
}

// ---- UDP ----

namespace {
// The HBX watch's process-wide state: the UDP thread that received last and
// when (the service-present flag stays set: nothing here removes it).
std::atomic<const void*> g_lastUdpReceiver{nullptr};
std::atomic<uint32_t> g_lastUdpReceipt{0};
}  // namespace

// Reads both settings in seconds and returns milliseconds. A wait of 0 leaves the watch off, and
// the pause is then not read.
HbxWatch ReadHbxWatch() {
  HbxWatch watch;
  // Multiplied as long long, because a large setting times 1000 would not fit an int.
  const long long wait = static_cast<long long>(ProfileReadInt("настройка", "ОжиданиеHBX", 0)) * 1000;
  if (wait > 3600000 || wait < 0) {
    // More than an hour or a negative value is written back as 0: a setting of 4000 gives 4000000
    // ms and turns the watch off.
    ProfileWriteString("настройка", "ОжиданиеHBX", "0");
    return watch;
  }
  watch.wait = static_cast<uint32_t>(wait);
  if (watch.wait == 0) return watch;
  const long long pause = static_cast<long long>(ProfileReadInt("настройка", "ПаузаHBX", 0)) * 1000;
  if (pause <= 0) {
    // Without a pause of its own the watch takes half the wait: 60 seconds give a pause of 30000
    // ms.
    watch.pause = watch.wait / 2;
    ProfileWriteString("настройка", "ПаузаHBX", "0");
  } else {
    watch.pause = static_cast<uint32_t>(pause);
  }
  return watch;
}

namespace {
// Stands in when no control is set, so the pointer below is never null and HbxServiceRestart needs
// no check.
class NoServiceManager : public HbxServiceControl {
 public:
  void Restart(uint32_t) override {}
};
NoServiceManager g_noServiceManager;
std::atomic<HbxServiceControl*> g_hbxControl{&g_noServiceManager};
}  // namespace

void SetHbxServiceControl(HbxServiceControl* control) { g_hbxControl = control ? control : &g_noServiceManager; }

void HbxServiceRestart(uint32_t pauseMs) { g_hbxControl.load()->Restart(pauseMs); }

// Frames travel one to a datagram or several whole ones together, never split over two. Besides
// the traffic the loop paces commands through the Trakt gate and watches for silence on the HBX
// side.
int ThUdpClient::Run() {
  UART_ChannelRecord* record = Record();
  if (!record || !record->converter) return 0;
  DC_base& c = *record->converter;
  const ChannelDescription& d = record->description;
  plat::ManualEvent* h[kWaitHandleCount];
  c.WaitHandles(h, kWaitHandleCount);

  const HbxWatch hbx = ReadHbxWatch();
  g_lastUdpReceipt = plat::GetTickCount();
  // With no receiver recorded the watch rests until a first datagram arrives, so silence from the
  // very start causes no restart.
  g_lastUdpReceiver = nullptr;

  DgSocket socket(c);
  IpAddress local, remote;
  Shared(SharedLock(), [&] {
    local.Parse(FieldText(d.name1, sizeof d.name1));
    remote.Parse(FieldText(d.name3, sizeof d.name3));
    return 0;
  });
  socket.SetParameters(AF_INET, SOCK_DGRAM, CUARTSocket::ProtocolNumber("udp"));
  if (Shared(SharedLock(), [&] { return socket.Create(); }) != 0) {
    c.stopError = static_cast<uint32_t>(socket.LastError());
    return 0;
  }
  socket.SetReuseAddress(true);
  socket.SetBroadcast(true);
  int bound = 0;
  // A zero address binds to all interfaces and then takes the name the system gave. An address of
  // all ones is not bound at all, and `bound` stays 0, so it is no failure.
  if (local.Address() == 0) {
    bound = socket.Bind(local);
    IpAddress name;
    if (bound == 0 && socket.LocalName(name) == 0) local = name;
  } else if (local.Address() != 0xFFFFFFFFu) {
    bound = socket.Bind(local);
  }
  if (bound != 0) {
    c.stopError = static_cast<uint32_t>(socket.LastError());
    return 0;
  }
  socket.SetPeer(remote);
  socket.AddEvents(kNetAllEvents);
  socket.RemoveEvents(kNetWrite | kNetAccept);
  c.TimerTick();
  SetReady(true);

  uint8_t buffer[kIoBufferSize];
  while (!StopRequested()) {
    ++c.activity;
    uint32_t now = plat::GetTickCount();
    // Only the thread that received last does the watching, so several UDP channels do not each
    // ask for a restart.
    if (hbx.wait != 0 && g_lastUdpReceiver.load() == this) {
      const uint32_t gap = now - g_lastUdpReceipt.load();
      // Over an hour is not taken as silence; the clock just starts again. This also covers a
      // receipt stored later than `now`, whose unsigned difference wraps to a huge number.
      if (gap > 3600000) {
        g_lastUdpReceipt = now;
      } else if (gap > hbx.wait) {
        HbxServiceRestart(hbx.pause);
        c.CountErrors(1u << kErrHbxRestart);
        // Another restart needs a further full wait without a datagram.
        g_lastUdpReceipt = now;
      }
    }
    const int at = plat::WaitForEvents(h, kWaitHandleCount, NextWait(c, now), socket.Handle(),
                                       socket.PollEvents(), kWaitSocket);
    now = plat::GetTickCount();
    switch (at) {
      case kWaitWriteDone: {
        h[kWaitWriteDone]->Reset();
        // Paced commands wait for the gate (raw frames pass it); without
        // pacing the gate stays open.
        TraktCommandGate& gate = TraktGate();
        if (!gate.open.load() && !c.rawSend) {
          socket.RemoveEvents(kNetWrite);
          // A timerB already running is left alone; setting it on each pass would keep pushing its
          // deadline away.
          if (c.timerB == kNoDeadline) c.SetTimer(333, c.timerB, now);
          break;
        }
        c.SetActive(true);
        const int n = c.ReadBytesToSend(kIoBufferSize, buffer);
        socket.RemoveEvents(kNetWrite);
        if (n > 0) {
          // Changes the buffer in place by the peer's address, so it has to come after
          // ReadBytesToSend and before the send. Receiving uses the sender's address in the same
          // way.
          c.Scramble(remote.Address(), n, buffer);
          int size = n;
          if (socket.SendToPeer(buffer, size) != 0 || size != n) c.Abort();
        }
        // With pacing on, `off` is false and one command closes the gate behind it; with pacing
        // off it stays open. Raw frames leave it as it was.
        if (!c.rawSend) gate.open = gate.off.load();
        break;
      }
      case kWaitReadDone: {
        h[kWaitReadDone]->Reset();
        IpAddress sender;
        // One datagram, at most a buffer less one byte.
        int size = kIoBufferSize - 1;
        if (socket.ReceiveFrom(buffer, size, sender) != 0) {
          // A connection reset is passed over, with neither an abort nor an error counted.
          if (socket.LastError() != kConnectionReset) {
            c.Abort();
            c.CountErrors(1u << kErrUdpReceive);
          }
        } else if (size > 0) {
          c.Scramble(sender.Address(), size, buffer);
          c.Feed(size, buffer);
          // A datagram carries whole frames.
          if (IO_tstamp_buffer* frame = c.CurrentFrame())
            if (c.BytesMissing(*frame) > 0) c.Abort();
          // Only a datagram with content counts for the watch; an empty one is ignored.
          g_lastUdpReceipt = now;
          g_lastUdpReceiver = this;
        }
        break;
      }
      case kWaitSendEnable:
        c.SetActive(false);
        socket.AddEvents(kNetWrite);
        // A datagram socket takes a send at once; the empty datagram that
        // would wake the write event would reach the peer as a message.
        h[kWaitWriteDone]->Set();
        break;
      case kWaitFrameQueued:
        h[kWaitFrameQueued]->Reset();
        c.PollSend();
        break;
      case kWaitConnected:
        h[kWaitConnected]->Reset();
        c.PrependNote(" CONNECTED;");
        break;
      case kWaitClosed:
        h[kWaitClosed]->Reset();
        c.PrependNote(" Disconn;");
        break;
      case kWaitSocket: socket.ProcessNetworkEvents(); break;
      case plat::kWaitTimedOut: c.TimerTick(now); break;
      default:
        if (at >= 0 && at < kWaitHandleCount) h[at]->Reset();
        break;
    }
  }
  // The address must not outlive the thread, or a later one at the same address could pass for the
  // last receiver.
  if (g_lastUdpReceiver.load() == this) g_lastUdpReceiver = nullptr;
  socket.RemoveEvents(kNetAllEvents);
  c.PrependNote(" ShutDown;");
  socket.Close();
  return 1;
}

// ---- DSP board ----

DspPort MakeDspPort(DspPortAccess& access, uint16_t base, bool width16) {
  // Mode bits m3, m4, m5: 4, 8, 16 on a 16-bit board, 32, 16, 8 on an
  // 8-bit one. A read selects with m3 and m5, without m4.
  DspPort port = width16 ? DspPort(access, base, 4, 8, 16) : DspPort(access, base, 32, 16, 8);
  port.WriteControl(255);
  return port;
}

// Puts the board's status into the note on every call, then tries to take one word. It returns
// true only when a frame went to the converter; `offset` moves the number inside the frame.
bool DspPollTs(DspPort& board, int offset, DC_base& c) {
  const uint16_t status = board.Read(kDspStatus, 0);
  std::string note = " генер.ТУ ";
  // A set bit shows as its number, a clear one as a dot or, in the second group, an underscore: a
  // status of 0x25 gives "1.3." and "_2__".
  for (int bit = 0; bit < 4; ++bit) note += (status & (1u << bit)) ? static_cast<char>('1' + bit) : '.';
  note += " слыш.ТС ";
  for (int bit = 4; bit < 8; ++bit) note += (status & (1u << bit)) ? static_cast<char>('1' + bit - 4) : '_';
  const bool low = status & 0x4000, high = status & 0x8000;
  note += low && high ? " уровень ТС не определен" : low ? " уровень ТС занижен" : high ? " уровень ТС завышен"
                                                                                  : " уровень ТС в норме";
  c.SetNote(note.c_str());

  // A word the board changes between its two reads is no word yet.
  const uint16_t w = board.Read(kDspTsReady, 0);
  plat::Sleep(1);
  if (w == 0 || board.Read(kDspTsReady, 0) != w) return false;
  const uint16_t d = board.Read(kDspTsData, 0);
  // Zero tells the board that the word was taken, so the data must be read before it.
  board.Write(kDspTsReady, 0, 0);
  plat::Sleep(1);
  if (board.Read(kDspTsReady, 0) != 0) return false;

  uint8_t frame[4];
  if (c.ProtocolKind() == 4) {
    uint32_t v = static_cast<uint32_t>(d) | (static_cast<uint32_t>(w) << 16);
    const uint32_t low4 = (v >> 28) & 0xF, high3 = (v >> 25) & 0x7;
    // The number is split over the top seven bits: bits 28..31 hold its low part, bits 25..27 its
    // high part. With high3 = 1, offset = 2 and low4 = 3 it becomes (4 + 2) * 4 + 3 + 1 = 28, or
    // 0x1C; C goes back to the top four bits and 1 to the three below.
    const uint32_t n = ((high3 * 4 + static_cast<uint32_t>(offset)) * 4 + low4) + 1;
    v = (v & ~0xFE000000u) | ((n & 0xF) << 28) | (((n >> 4) & 0x7) << 25);
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<uint8_t>(v >> (8 * i));
  } else if (c.ProtocolKind() == 5) {
    if ((w >> 8) == 0xFF) return false;
    // Bits 4..11 are replaced by four times the offset and the rest stay: w = 0xA125 with offset 3
    // becomes 0xA0C5.
    const uint16_t w2 = static_cast<uint16_t>((w & 0xF00F) | (((offset * 4) & 0xFF) << 4));
    frame[0] = static_cast<uint8_t>(d);
    frame[1] = static_cast<uint8_t>(d >> 8);
    frame[2] = static_cast<uint8_t>(w2);
    frame[3] = static_cast<uint8_t>(w2 >> 8);
  } else {
    return false;
  }
  c.Feed(4, frame);
  return true;
}

bool DspSendTu(DspPort& board, uint16_t first, uint16_t second, uint8_t& commandFlag, bool gateOff, bool gateOpen) {
  // Paced commands clear the flag after each word; without this the board
  // would never get another.
  if (!commandFlag && gateOpen) commandFlag = 1;
  // A nonzero second word means the board has not yet taken the previous command.
  if (!commandFlag || board.Read(kDspTu2, 0) != 0) return false;
  board.Write(kDspTu1, first, 0);
  // Written last, because this is the word whose zero means free. The top bit keeps it nonzero
  // even when `second` is 0.
  board.Write(kDspTu2, static_cast<uint16_t>(second | 0x8000), 0);
  // With the gate off the flag stays set and the next word may follow at once; otherwise it waits
  // for gateOpen.
  commandFlag = gateOff ? 1 : 0;
  return true;
}

// ---- DSP timing ----

namespace {
std::atomic<int> g_dspResend{10};
std::atomic<int> g_dspPoll{100};
}  // namespace

void DspSetTiming(int resendLimit, int pollInterval) {
  // A value out of range gives the default, not the nearest limit: 61 becomes 10, and a poll
  // interval of 5 becomes 100.
  g_dspResend = resendLimit >= 5 && resendLimit <= 60 ? resendLimit : 10;
  g_dspPoll = pollInterval >= 10 && pollInterval <= 500 ? pollInterval : 100;
}
int DspResendLimit() { return g_dspResend.load(); }
int DspPollInterval() { return g_dspPoll.load(); }
