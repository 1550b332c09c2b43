/*
 * Exercises the socket classes on real sockets, mostly over loopback, together with the converter
 * whose events they signal. Pump plays the channel thread: it waits on the converter's handles and
 * the socket, lets the socket process its events and gathers which converter events fired. The
 * connection tests connect a client to a Listener's address, hand it to a FlowSocket and from then
 * on work through that. Other tests call the event dispatch directly with an array of errors, or
 * check who closes a handle.
 */
#include "Uart/UartSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "Uart/DcBase.h"

namespace {

ChannelDescription Tcp() {
  ChannelDescription d;
  std::strcpy(d.keyName, "ЛК_2");
  std::strcpy(d.portName, "TCPIP");
  d.portKind = 19;
  return d;
}

// Waits as a channel thread does: on the converter's nine handles and the
// socket's readiness, processing the socket's events and taking each
// signalled event (reset, remembered in `fired`), until `position` fired.
bool Pump(DC_base& converter, CUARTSocket& socket, int position, uint32_t& fired, std::string& seen) {
  plat::ManualEvent* handles[kWaitHandleCount];
  converter.WaitHandles(handles, kWaitHandleCount);
  // Each wait below lasts at most 100 ms, so an event that never comes makes Pump return false
  // after about 30 seconds instead of hanging the test.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The caller keeps `fired` between calls, so an event that arrived while another was awaited
  // still counts: if its bit is already set, Pump returns true without waiting.
  while (!(fired & (1u << position))) {
    if (std::chrono::steady_clock::now() > end) return false;
    const int at = plat::WaitForEvents(handles, kWaitHandleCount, 100, socket.Handle(), socket.PollEvents(),
                                       kWaitSocket);
    seen = "events fired " + std::to_string(fired) + ", last wake " + std::to_string(at) + ", last error " +
           std::to_string(socket.LastError());
    // The socket's own result is tested before the handle positions, so it is never used as an
    // index; a negative result matches neither branch and the loop goes round again.
    if (at == kWaitSocket) {
      socket.ProcessNetworkEvents();
    } else if (at >= 0) {
      // Position 3, for example, sets bit value 8. The reset after it keeps the same signal from
      // waking the next wait.
      fired |= 1u << at;
      handles[at]->Reset();
    }
  }
  return true;
}

// A listening loopback socket whose address is read back after the bind, so that clients connect
// to what the system assigned. The checks are EXPECT because the ASSERT macros return from the
// function and cannot be used in a constructor.
struct Listener {
  CUARTStreamSocket socket;
  IpAddress address;
  Listener() {
    socket.SetParameters(AF_INET, SOCK_STREAM, 6);
    EXPECT_EQ(socket.Create(), 0);
    IpAddress any("127.0.0.1");
    EXPECT_EQ(socket.Bind(any), 0);
    EXPECT_EQ(socket.Listen(4), 0);
    EXPECT_EQ(socket.State(), CUARTStreamSocket::kListening);
    socket.LocalName(address);
  }
};

TEST(UartSocket, ProtocolNumbers) {
  EXPECT_EQ(CUARTSocket::ProtocolNumber(nullptr), 6);
  EXPECT_EQ(CUARTSocket::ProtocolNumber("tcp"), 6);
  EXPECT_EQ(CUARTSocket::ProtocolNumber("udp"), 17);
  // Names are matched by case, and one that does not match gives 0.
  EXPECT_EQ(CUARTSocket::ProtocolNumber("TCP"), 0);
  EXPECT_EQ(UartSocketError(EWOULDBLOCK), kWouldBlock);
  EXPECT_EQ(UartSocketError(ECONNRESET), kConnectionReset);
  EXPECT_EQ(UartSocketError(EINVAL), kInvalidArgument);
}

TEST(UartSocket, AConnectionCarriesBytesAndItsEndOnLoopback) {
  Listener listener;
  DC_stub converter(Tcp(), 9);
  plat::ManualEvent* handles[kWaitHandleCount];
  converter.WaitHandles(handles, kWaitHandleCount);

  CUARTStreamSocket client;
  client.SetParameters(AF_INET, SOCK_STREAM, 6);
  ASSERT_EQ(client.Create(), 0);
  const int started = client.Connect(listener.address);
  // A connect on loopback may finish at once or still be under way; both are accepted, because the
  // result that counts is the connected event awaited below.
  ASSERT_TRUE(started == 0 || client.LastError() == kWouldBlock) << client.LastError();
  FlowSocket flow(converter, client, false);
  flow.AddEvents(kNetRead | kNetWrite | kNetConnect | kNetClose);
  std::string seen;
  uint32_t fired = 0;
  ASSERT_TRUE(Pump(converter, flow, kWaitConnected, fired, seen))
      << "the connected event; " << seen;
  EXPECT_EQ(flow.State(), CUARTStreamSocket::kConnected);
  EXPECT_TRUE(SocketAddressEqual(flow.Peer(), listener.address));
  EXPECT_EQ(flow.Mask() & kNetConnect, 0u) << "the connect event is deselected once connected";

  CUARTStreamSocket served;
  ASSERT_EQ(listener.socket.Accept(served), 0);
  EXPECT_EQ(served.State(), CUARTStreamSocket::kConnected);
  // The size goes in as the length offered and comes back as the bytes moved, so it is set again
  // before each call.
  int size = 5;
  ASSERT_EQ(served.Send("hello", size), 0);
  EXPECT_EQ(size, 5);
  ASSERT_TRUE(Pump(converter, flow, kWaitReadDone, fired, seen)) << "the read event; " << seen;
  char buffer[16] = {};
  size = sizeof buffer;
  ASSERT_EQ(flow.Receive(buffer, size), 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(size)), "hello");
  // Nothing more waits: a receive would block, which is no failure.
  size = sizeof buffer;
  EXPECT_EQ(flow.Receive(buffer, size), 0);
  EXPECT_EQ(size, 0);

  served.Close();
  ASSERT_TRUE(Pump(converter, flow, kWaitClosed, fired, seen)) << "the closed event; " << seen;
  size = sizeof buffer;
  // Success with size 0 is also the answer when nothing waits on an open connection, so it is the
  // closed event, not the size, that tells the end.
  EXPECT_EQ(flow.Receive(buffer, size), 0);
  EXPECT_EQ(size, 0);
  flow.Disconnect();
  EXPECT_EQ(flow.Handle(), -1);
}

TEST(UartSocket, AConnectToAClosedPortEndsInTheCloseHandler) {
  // A port that was listening a moment ago and is closed now.
  IpAddress closed;
  {
    // Lives just long enough to supply an address; the end of the block destroys it, and the
    // connect below meets a port without a listener.
    Listener gone;
    closed = gone.address;
  }
  DC_stub converter(Tcp(), 9);
  plat::ManualEvent* handles[kWaitHandleCount];
  converter.WaitHandles(handles, kWaitHandleCount);
  CUARTStreamSocket client;
  client.SetParameters(AF_INET, SOCK_STREAM, 6);
  ASSERT_EQ(client.Create(), 0);
  EXPECT_EQ(client.Connect(closed), -1);
  EXPECT_EQ(client.LastError(), kWouldBlock) << "a refusal comes as the connect event's error";
  FlowSocket flow(converter, client, false);
  flow.AddEvents(kNetRead | kNetConnect | kNetClose);
  std::string seen;
  uint32_t fired = 0;
  ASSERT_TRUE(Pump(converter, flow, kWaitClosed, fired, seen)) << "the closed event; " << seen;
  // Pump records each event it takes on the way, so a connected event signalled before the closed
  // one would show here.
  EXPECT_EQ(fired & (1u << kWaitConnected), 0u);
  EXPECT_EQ(flow.State(), CUARTStreamSocket::kIdle);
  EXPECT_EQ(flow.LastError(), 10061);
}

// Counts the write handler's calls.
class Counting : public CUARTStreamSocket {
 public:
  // Passes the call on, so the base class's handling of a write still runs; OnRead does not and
  // only counts.
  int OnWrite(int error) override {
    ++writes;
    return CUARTStreamSocket::OnWrite(error);
  }
  int OnRead(int) override {
    ++reads;
    return 0;
  }
  int writes = 0, reads = 0;
};

TEST(UartSocket, AWriteEventWithAnErrorEndsTheExtraWriteEvents) {
  Counting s;
  s.SetParameters(AF_INET, SOCK_STREAM, 6);
  ASSERT_EQ(s.Create(), 0);
  s.SelectEvents(kNetRead | kNetWrite);
  // Slot 0 carries the error of the read event and slot 1 that of the write event; 0 means none.
  int errors[10] = {};
  s.DispatchNetworkEvents(kNetWrite, errors);
  EXPECT_TRUE(s.WriteReady());
  s.DispatchNetworkEvents(kNetRead, errors);
  EXPECT_EQ(s.writes, 2) << "a writer still waiting is woken by the read event too";
  errors[1] = kConnectionReset;
  s.DispatchNetworkEvents(kNetWrite, errors);
  EXPECT_FALSE(s.WriteReady());
  EXPECT_EQ(s.LastError(), kConnectionReset);
  errors[1] = 0;
  s.DispatchNetworkEvents(kNetRead, errors);
  // The counts so far: the first write event gave 1, the read after it 2, and the failed write,
  // which still reaches the handler, 3. This last read adds nothing to writes but brings reads to
  // 2.
  EXPECT_EQ(s.writes, 3) << "no extra write event after the failed one";
  EXPECT_EQ(s.reads, 2);
  // A read event that carries an error is not dispatched.
  errors[0] = kConnectionReset;
  s.DispatchNetworkEvents(kNetRead, errors);
  EXPECT_EQ(s.reads, 2);
}

TEST(UartSocket, AKeepOpenSocketLeavesItsHandleOpen) {
  int handle = -1;
  {
    CUARTDatagramSocket s;
    s.SetParameters(AF_INET, SOCK_DGRAM, 17);
    ASSERT_EQ(s.Create(), 0);
    handle = s.Handle();
    s.SetKeepOpen(true);
  }
  // F_GETFD only queries the descriptor and fails with -1 once it is closed, so it probes without
  // changing anything.
  EXPECT_NE(fcntl(handle, F_GETFD), -1) << "the handle is still open";
  {
    CUARTSocket owner(handle);  // takes it over and closes it
    // No SetParameters call was made on this object, so the family has to come from the handle
    // itself.
    EXPECT_EQ(owner.Local().Family(), AF_INET);
  }
  // Nothing may open a descriptor between the close and this probe: the system could hand out the
  // same number again and the check would fail.
  EXPECT_EQ(fcntl(handle, F_GETFD), -1);
}

TEST(UartSocket, DatagramsReachTheReadEventWithTheirSender) {
  ChannelDescription d = Tcp();
  d.portKind = 4;
  DC_stub converter(d, 9);
  plat::ManualEvent* handles[kWaitHandleCount];
  converter.WaitHandles(handles, kWaitHandleCount);
  DgSocket receiver(converter);
  receiver.SetParameters(AF_INET, SOCK_DGRAM, 17);
  ASSERT_EQ(receiver.Create(), 0);
  ASSERT_EQ(receiver.Bind(IpAddress("127.0.0.1")), 0);
  IpAddress at;
  receiver.LocalName(at);
  receiver.AddEvents(kNetRead | kNetWrite);
  std::string seen;
  uint32_t fired = 0;
  // A new datagram socket can be written to at once, so this event needs no traffic.
  ASSERT_TRUE(Pump(converter, receiver, kWaitWriteDone, fired, seen))
      << "the first write event; " << seen;

  CUARTDatagramSocket sender;
  sender.SetParameters(AF_INET, SOCK_DGRAM, 17);
  ASSERT_EQ(sender.Create(), 0);
  // Binding gives the sender a known address before it sends, to compare with the one that
  // ReceiveFrom reports.
  ASSERT_EQ(sender.Bind(IpAddress("127.0.0.1")), 0);
  IpAddress from;
  sender.LocalName(from);
  int size = 3;
  ASSERT_EQ(sender.SendTo("abc", size, at), 0);
  ASSERT_TRUE(Pump(converter, receiver, kWaitReadDone, fired, seen))
      << "the read event; " << seen;
  char buffer[8];
  IpAddress who;
  size = sizeof buffer;
  ASSERT_EQ(receiver.ReceiveFrom(buffer, size, who), 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(size)), "abc");
  EXPECT_TRUE(SocketAddressEqual(who, from));
  size = sizeof buffer;
  EXPECT_EQ(receiver.ReceiveFrom(buffer, size, who), 0) << "nothing more: would block, no failure";
  EXPECT_EQ(size, 0);
}

}  // namespace
