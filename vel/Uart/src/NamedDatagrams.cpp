// Named datagrams over UDP.
#include "Uart/NamedDatagrams.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <mutex>

#include "qzlib/ByteImage.h"
#include "qzlib/profile.h"

namespace {

// The process-wide part: endpoints alive, the one-time adapter set-up.
std::atomic<int> g_endpoints{0};
std::mutex g_adapterLock;
bool g_adapterReady = false;

// Brings a name to the one form used as map key and in comparisons. A name padded with spaces,
// ended by a zero or given plainly yields the same result: "AB  " and "AB" are equal. The zero is
// looked for first, so that spaces standing before it are stripped too.
std::string CutName(std::string_view name) {
  std::string n(name.substr(0, std::min(name.size(), kDatagramNameLength)));
  const size_t zero = n.find('\0');
  if (zero != std::string::npos) n.resize(zero);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n;
}

// Both sides hold network byte order, so they compare without conversion.
bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

}  // namespace

bool DatagramNameMap::Add(std::string_view name, std::string_view address) {
  if (name.empty() || name.size() > kDatagramNameLength) return false;
  const size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string host(address.substr(0, colon));
  const std::string_view portText = address.substr(colon + 1);
  unsigned port = 0;
  const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  // The whole text after the last colon must be a number: "5000x", "0" and "70000" are refused.
  if (ec != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535) return false;
  if (host == "localhost") host = "127.0.0.1";
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  // Takes numeric IPv4 only; no host name is looked up, which is why localhost is replaced above.
  if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) return false;
  // A name added again replaces its earlier address.
  names_[CutName(name)] = a;
  return true;
}

DatagramNameMap DatagramNameMap::FromSettings() {
  DatagramNameMap map;
  for (const std::string& name : ProfileListNames(kDatagramNamesSection)) {
    char value[64] = {};
    ProfileReadString(kDatagramNamesSection, name.c_str(), "", value, sizeof value);
    // The result is not looked at: an entry with a malformed address is left out and the others
    // still load.
    map.Add(name, value);
  }
  return map;
}

// The pointer leads into the map's own entry, so it holds only as long as that entry does.
const sockaddr_in* DatagramNameMap::Find(std::string_view name) const {
  const auto it = names_.find(CutName(name));
  return it == names_.end() ? nullptr : &it->second;
}

std::string DatagramNameMap::NameOf(const sockaddr_in& from) const {
  for (const auto& [name, address] : names_)
    if (SameAddress(address, from)) return name;
  return {};
}

bool ReadNamedDatagram(std::string_view payload, const sockaddr_in& sender, const DatagramNameMap& names,
                       std::string_view self, NamedDatagram& out) {
  if (payload.size() < kDatagramHeaderSize || payload.size() > kDatagramHeaderSize + kDatagramDataSize) return false;
  qz::ByteReader r(payload);
  const std::string from = CutName(r.View(kDatagramNameLength));
  const std::string to = CutName(r.View(kDatagramNameLength));
  const std::string_view data = r.View(payload.size() - kDatagramHeaderSize);
  if (!r.ok() || from.empty() || to != CutName(self)) return false;
  const sockaddr_in* known = names.Find(from);
  // The name in the header must belong to the address and port the datagram came from. Send meets
  // this by transmitting from the socket bound to the endpoint's own name. The output is filled
  // only after this last check, so a refused datagram leaves it untouched.
  if (!known || !SameAddress(*known, sender)) return false;
  out.from = from;
  out.to = to;
  out.data.assign(data);
  return true;
}

// Both names sit in fixed fields padded with spaces, which CutName takes off again on reading.
// Data beyond kDatagramDataSize is cut without notice, whereas SetData refuses it.
std::string WriteNamedDatagram(std::string_view from, std::string_view to, std::string_view data) {
  std::string payload(kDatagramHeaderSize, ' ');
  const std::string f = CutName(from), t = CutName(to);
  payload.replace(0, f.size(), f);
  payload.replace(kDatagramNameLength, t.size(), t);
  payload.append(data.substr(0, std::min(data.size(), kDatagramDataSize)));
  return payload;
}

NamedDatagramEndpoint::NamedDatagramEndpoint(std::string_view name, DatagramNameMap names)
    : name_(CutName(name)), names_(std::move(names)) {
  // Keeps the starts of several endpoints apart, as the channel layer
  // expects of its adapter.
  if (g_endpoints.fetch_add(1) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // Non-blocking, because Receive reads it until nothing is left and would otherwise hang there.
  cancelFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  {
    std::lock_guard<std::mutex> lock(g_adapterLock);
    g_adapterReady = true;
  }
  // status_ tells whether the cancel descriptor exists; the outcome of registering the name goes
  // into rc_ alone.
  status_ = cancelFd_ >= 0 ? kNrcDone : kNrcFailed;
  rc_ = kNrcDone;
  if (status_ == kNrcDone) AddGroupName();
}

NamedDatagramEndpoint::~NamedDatagramEndpoint() {
  // What is pending is cancelled before the name goes.
  for (int i = 0; i < 5 && rc_.load() == kNrcPending && receiver_.joinable(); ++i) Cancel();
  // ReceiveLoop uses the buffer and both descriptors, so it must have ended before they are
  // cleared and closed.
  JoinReceiver();
  std::memset(buffer_, 0, sizeof buffer_);
  length_ = 0;
  DeleteName();
  if (cancelFd_ >= 0) close(cancelFd_);
  g_endpoints.fetch_sub(1);
}

uint8_t NamedDatagramEndpoint::AddGroupName() { return Register(true); }
uint8_t NamedDatagramEndpoint::AddName() { return Register(false); }

uint8_t NamedDatagramEndpoint::Register(bool group) {
  const sockaddr_in* address = names_.Find(name_);
  // An endpoint holds one name at a time. The constructor already takes the group name, so after
  // success a further AddName gives kNrcDuplicateName until DeleteName is called.
  if (!address || fd_ >= 0) return rc_ = (fd_ >= 0 ? kNrcDuplicateName : kNrcFailed);
  // A name already held elsewhere is one whose address cannot be bound
  // alone; a group name shares it.
  bool held = false;
  {
    // The probe sets no reuse options, so its bind fails even where the present holder allows
    // sharing. It is closed before the real bind, or it would stand in the way itself.
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return rc_ = kNrcFailed;
    if (bind(probe, reinterpret_cast<const sockaddr*>(address), sizeof *address) != 0) held = errno == EADDRINUSE;
    close(probe);
  }
  if (held && !group) return rc_ = kNrcDuplicateName;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return rc_ = kNrcFailed;
  const int one = 1;
  // Sharing takes effect only if these options are set before bind, and the port is shared only
  // among sockets that set SO_REUSEPORT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
  if (bind(fd, reinterpret_cast<const sockaddr*>(address), sizeof *address) != 0) {
    close(fd);
    return rc_ = kNrcFailed;
  }
  fd_ = fd;
  bound_ = *address;
  // For a shared group name kNrcDuplicateName is no failure: the socket is bound and usable.
  return rc_ = held ? kNrcDuplicateName : kNrcDone;
}

uint8_t NamedDatagramEndpoint::DeleteName() {
  if (fd_ < 0) return kNrcFailed;
  close(fd_);
  fd_ = -1;
  return kNrcDone;
}

// Receive clears this same buffer and fills it with what arrives, so data for Send has to be set
// after the last Receive.
bool NamedDatagramEndpoint::SetData(std::string_view bytes) {
  if (bytes.size() > kDatagramDataSize) return false;
  std::memcpy(buffer_, bytes.data(), bytes.size());
  length_ = bytes.size();
  return true;
}

void NamedDatagramEndpoint::JoinReceiver() {
  if (receiver_.joinable()) receiver_.join();
}

// Starts a thread that takes one datagram and returns at once with kNrcPending. The event must
// outlive the receive, because the thread keeps a pointer to it. The former thread is joined
// first: it writes the same buffer, and assigning over a joinable std::thread would end the
// program.
uint8_t NamedDatagramEndpoint::Receive(plat::Event& done) {
  if (rc_.load() == kNrcPending) Cancel();
  JoinReceiver();
  done.Reset();
  std::memset(buffer_, 0, sizeof buffer_);
  length_ = 0;
  if (fd_ < 0) {
    rc_ = kNrcFailed;
    done.Set();
    return kNrcFailed;
  }
  uint64_t drained;
  // A Cancel that wrote just as the former receive finished leaves its signal behind; undrained,
  // it would end the new receive at once.
  while (read(cancelFd_, &drained, sizeof drained) > 0) {
  }
  // Set before the thread starts, or it could overwrite the result of a receive that ends quickly.
  rc_ = kNrcPending;
  receiver_ = std::thread(&NamedDatagramEndpoint::ReceiveLoop, this, &done);
  return kNrcPending;
}

void NamedDatagramEndpoint::ReceiveLoop(plat::Event* done) {
  // One more byte than a whole datagram, so that a longer one shows.
  char payload[kDatagramHeaderSize + kDatagramDataSize + 1];
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {cancelFd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      rc_ = kNrcFailed;
      break;
    }
    // Looked at before the socket: if both are ready, cancelling wins and the datagram stays
    // queued for the next receive.
    if (fds[1].revents & POLLIN) {
      rc_ = kNrcCancelled;
      break;
    }
    if (!(fds[0].revents & POLLIN)) continue;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t got = recvfrom(fd_, payload, sizeof payload, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      rc_ = kNrcFailed;
      break;
    }
    NamedDatagram d;
    if (!ReadNamedDatagram(std::string_view(payload, size_t(got)), from, names_, name_, d)) {
      // Too long, from a name the map does not hold or for another name:
      // the receive fails, nothing of it is kept.
      rc_ = kNrcFailed;
      break;
    }
    std::memcpy(buffer_, d.data.data(), d.data.size());
    length_ = d.data.size();
    sender_ = d.from;
    // Stored after buffer, length and sender, so whoever reads kNrcDone finds them complete.
    rc_ = kNrcDone;
    break;
  }
  // Reached on failure and cancel as well, so a waiter is always woken and must read rc_ for the
  // outcome.
  done->Set();
}

// Completes before it returns. It ends a pending receive and does not restart it, so the caller
// must call Receive again.
uint8_t NamedDatagramEndpoint::Send(std::string_view destination, plat::Event& done) {
  if (rc_.load() == kNrcPending) Cancel();
  JoinReceiver();
  done.Reset();
  const sockaddr_in* to = names_.Find(destination);
  uint8_t rc = kNrcFailed;
  if (to && fd_ >= 0) {
    const std::string payload = WriteNamedDatagram(name_, destination, std::string_view(buffer_, length_));
    if (sendto(fd_, payload.data(), payload.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(to), sizeof *to) ==
        ssize_t(payload.size()))
      rc = kNrcDone;
  }
  rc_ = rc;
  done.Set();
  return rc;
}

// Returns 0x24 when nothing is pending. After kNrcDone the thread has ended, though the receive
// may have finished by itself meanwhile; rc_ tells which.
uint8_t NamedDatagramEndpoint::Cancel() {
  if (!receiver_.joinable() || rc_.load() != kNrcPending) return 0x24;
  const uint64_t one = 1;
  if (write(cancelFd_, &one, sizeof one) != sizeof one) return kNrcFailed;
  JoinReceiver();
  return kNrcDone;
}

bool NamedDatagramEndpoint::AdapterAddress(uint8_t* out, size_t size) const {
  if (!out || size < 6 || fd_ < 0) return false;
  std::memcpy(out, &bound_.sin_addr.s_addr, 4);
  std::memcpy(out + 4, &bound_.sin_port, 2);
  return true;
}
