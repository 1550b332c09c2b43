/*
 * Carries the game clock between workplaces over UDP: a master sends its time, speed and a running
 * counter, and a slave sets its own clock from what it receives. The constructor takes role, port
 * and address from the settings; with no role the object stays idle. TimeSyncPulse is called again
 * and again, creates the single object once the settings file is known and lets it do at most one
 * exchange per half second. On the slave a datagram has to pass ReadTimeSyncDatagram and then
 * Accept before it touches the clock.
 */
#include "Net/TimeSync.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>  // before Asio: its coroutine header needs std::exchange
#include <boost/asio.hpp>

#include "platform/tick.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace asio = boost::asio;
using asio::ip::udp;

namespace {
// Owned here and made by the first Instance call. After Destroy the next call builds a new object,
// which reads the settings again and starts its counters afresh.
std::unique_ptr<TimeSyncSocket> g_instance;
constexpr uint32_t kStepMs = 500;
constexpr unsigned kTaskModal = 0x2000;  // the box's MB_TASKMODAL style
constexpr int kReadsPerStep = 5;
// A master that was silent this long may have started again: its counter
// then begins at 1 and is taken.
constexpr uint32_t kCounterRestartMs = 10000;
}  // namespace

bool ReadTimeSyncDatagram(const uint8_t* bytes, size_t size, TimeSyncDatagram& out) {
  if (size != kTimeSyncDatagramSize) return false;
  qz::ByteReader r(bytes, size);
  out.gameTime = r.U32();
  out.speed = r.U32();
  out.counter = r.U32();
  return r.ok();
}

struct TimeSyncSocket::Impl {
  asio::io_context io;
  udp::socket socket{io};
  udp::endpoint other;  // master: where to send; slave: the accepted master
  bool otherKnown = false;
};

TimeSyncSocket& TimeSyncSocket::Instance() {
  if (!g_instance) g_instance = std::make_unique<TimeSyncSocket>();
  return *g_instance;
}

void TimeSyncSocket::Destroy() { g_instance.reset(); }

TimeSyncSocket::TimeSyncSocket() : impl_(std::make_unique<Impl>()) {
  char text[101] = {};
  ProfileReadString("СвязьГИД", "СинхронизацияВремени", "", text, sizeof text);
  if (!text[0]) return;
  // One setting holds both the role and the port. The role is looked for anywhere in the text, and
  // the master's word wins if both are there.
  if (std::strstr(text, "главный")) master_ = true;
  else if (std::strstr(text, "ведомый")) slave_ = true;
  // Blanking everything but digits leaves the port for atoi, which skips leading spaces: "главный
  // 5000" gives 5000. This has to follow the search for the role, whose letters it wipes out.
  for (char* c = text; *c; ++c)
    if (!std::isdigit(static_cast<unsigned char>(*c))) *c = ' ';
  port_ = static_cast<uint16_t>(std::atoi(text));
  // A text without digits gives 0 and ends here too. Clearing both roles keeps Pulse idle, which
  // matters because the socket is never opened on this path.
  if (port_ <= 1023) {
    const std::string message = ResourceText(13252).narrow;
    const std::string caption = ResourceText(13253).narrow;
    wl::MessageBox(wl::kNoHandle, message.c_str(), caption.c_str(), wl::MB_OK | wl::MB_ICONERROR | kTaskModal);
    master_ = slave_ = false;
    return;
  }
  char address[50] = {};
  ProfileReadString("СвязьГИД", "АдресСинхронизацииВремени", master_ ? "255.255.255.255" : "", address,
                    sizeof address);
  boost::system::error_code ec;
  // A text that is no IPv4 address leaves `otherKnown` false: a master then sends nothing and a
  // slave refuses every datagram.
  const asio::ip::address_v4 other = asio::ip::make_address_v4(address, ec);
  if (!ec) {
    // The two roles use neighbouring ports, so both can run on one machine. With port 5000 the
    // master binds 5000 and sends to 5001, where the slave listens. On a slave only the address of
    // `other` is used, to compare the sender.
    impl_->other = udp::endpoint(other, static_cast<uint16_t>(port_ + 1));
    impl_->otherKnown = true;
  } else if (slave_) {
    LogError("[СвязьГИД] АдресСинхронизацииВремени: не указан адрес главного рабочего места, время не принимается");
  }
  impl_->socket.open(udp::v4(), ec);
  if (ec) SystemFailureAt("\"ошибка создания сокета\"", "timesync", __LINE__);
  impl_->socket.set_option(asio::socket_base::broadcast(true), ec);
  // Pulse runs between other work of the program and must not wait for the network.
  impl_->socket.non_blocking(true, ec);
  impl_->socket.bind(udp::endpoint(udp::v4(), master_ ? port_ : static_cast<uint16_t>(port_ + 1)), ec);
  if (ec) SystemFailureAt("\"ошибка привязки сокета\"", "timesync", __LINE__);
}

TimeSyncSocket::~TimeSyncSocket() {
  boost::system::error_code ec;
  impl_->socket.close(ec);
}

bool TimeSyncSocket::Accept(const TimeSyncDatagram& d, uint32_t senderAddress) {
  // Anyone on the network can send to the port: only the configured master
  // sets this clock, only with a speed the clock has, only going forward.
  if (!impl_->otherKnown || senderAddress != impl_->other.address().to_v4().to_uint()) return false;
  if (d.speed > uint32_t(GameClock::kMaxSpeed)) return false;
  const uint32_t now = plat::GetTickCount();
  // The unsigned difference stays right when the tick count wraps to 0. With `lastCounter_` at
  // 500, a datagram numbered 500 or 499 is refused as a repeat or a late one; number 1 is taken
  // once more than 10000 ms have passed since the last accepted datagram.
  const bool restarted = everAccepted_ && now - lastAccepted_ > kCounterRestartMs;
  if (everAccepted_ && d.counter <= lastCounter_ && !restarted) return false;
  lastCounter_ = d.counter;
  lastAccepted_ = now;
  everAccepted_ = true;
  return true;
}

void TimeSyncSocket::Pulse() {
  if (!master_ && !slave_) return;
  const uint32_t now = plat::GetTickCount();
  if (now - lastExchange_ < kStepMs) return;
  lastExchange_ = now;
  GameClock& clock = GameClock::Instance();
  boost::system::error_code ec;
  if (master_) {
    if (!impl_->otherKnown) return;
    // Counted before sending, so the first datagram carries 1.
    ++counter_;
    qz::ByteWriter w;
    w.U32(static_cast<uint32_t>(clock.Now()));
    w.U32(static_cast<uint32_t>(clock.IsPaused() ? 0 : clock.Speed()));
    w.U32(counter_);
    impl_->socket.send_to(asio::buffer(w.Out()), impl_->other, 0, ec);
    return;
  }
  // The limit keeps a backlog from holding up the caller; refused datagrams count towards it. When
  // several are accepted in one step, the last one decides the clock.
  for (int i = 0; i < kReadsPerStep; ++i) {
    const size_t pending = impl_->socket.available(ec);
    if (ec || pending < kTimeSyncDatagramSize) return;
    uint8_t bytes[64];
    udp::endpoint from;
    const size_t got = impl_->socket.receive_from(asio::buffer(bytes), from, 0, ec);
    if (ec) return;
    TimeSyncDatagram d;
    // Accept stands last because it records the counter and the time of what it takes; a malformed
    // datagram must not reach it.
    if (!ReadTimeSyncDatagram(bytes, got, d) || !from.address().is_v4() || !Accept(d, from.address().to_v4().to_uint())) {
      ++refused_;
      continue;
    }
    const bool stands = clock.IsPaused() || clock.Speed() == 0;
    if (stands && d.speed != 0) clock.Resume();
    else if (!stands && d.speed == 0) clock.Pause();
    clock.Set(static_cast<int32_t>(d.gameTime), static_cast<int32_t>(d.speed > 1 ? d.speed - 1 : d.speed));
  }
}

void TimeSyncPulse() {
  // Idle turns come before the settings file is known (a box at start-up);
  // the object reads its setting once that is there.
  if (!g_instance && ProfileFilePath().empty()) return;
  TimeSyncSocket::Instance().Pulse();
}
