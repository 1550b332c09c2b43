// faultproxy: a faulty link between one workstation and its server, for the
// classroom's network namespaces.
//
//   faultproxy --near=NS --far=NS --pupil=ADDR --server=ADDR [--seed=N] [--every=N] [--most=N]
//              [--seconds=N] [--to-server=PORT[:KIND[:MOST[:EVERY[:FAULTS]]]]]... [--to-pupil=...]...
//              [--udp=PORT]...
//
// The pupil's namespace is linked to namespace `near`, which holds the
// server's address; the hub sees namespace `far` at the pupil's address.
// The proxy listens in `near` on each --to-server port and connects from
// `far` to the server's, and the other way for --to-pupil; datagrams on the
// --udp ports go across unchanged, from and to the same ports. So both ends
// see the addresses they would see without it.
//
// A TCP stream is cut into the units of its protocol (KIND "frames": the
// peer exchange's frames; "parcels": the start-up transfer's parcels and
// receipts; "plain", the default: no units, passed as it comes) and, with a
// generator seeded by --seed and the stream's order, one unit in each run of
// EVERY (default --every, 25; at a random place in the run) is dropped, sent
// twice, held back behind the next one, or damaged (one bit flipped, which
// the protocol's sums must find), at most MOST (default --most, 6) of each
// per stream. The kinds take turns (the one done least so far goes first),
// so a stream of 4 × EVERY units has had each. FAULTS names the
// faults a port's streams get (default all): d dropped, u sent twice, h
// held back, x damaged. Every fault is one line on
// standard output; at the end, one line per stream with its counts. Ends
// after --seconds (default 600) or at SIGTERM/SIGINT.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

enum class Kind { Plain, Frames, Parcels };
enum Fault { Drop, Duplicate, Reorder, Damage, FaultKinds };
const char* const kFaultNames[FaultKinds] = {"dropped", "duplicated", "held back", "damaged"};

// The bytes one direction may hold before the proxy stops reading it.
constexpr size_t kMaxHeld = 16u << 20;
// A unit held back waits this long for the next one.
constexpr int kHoldMs = 300;
// Bytes that may be the start of a parcel wait this long before they pass
// as a receipt.
constexpr int kSettleMs = 30;

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int g_near = -1, g_far = -1;  // namespace descriptors

// A socket of `type` in namespace `ns`.
int SocketIn(int ns, int type) {
  if (setns(ns, CLONE_NEWNET) != 0) return -1;
  return ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

sockaddr_in Address(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  a.sin_port = htons(port);
  return a;
}

int BoundIn(int ns, int type, uint16_t port) {
  const int fd = SocketIn(ns, type);
  if (fd < 0) return -1;
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  const sockaddr_in a = Address(INADDR_ANY, port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || (type == SOCK_STREAM && listen(fd, 16) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
uint32_t ByteSum(const uint8_t* p, size_t n) {
  uint32_t s = 0;
  for (size_t i = 0; i < n; ++i) s += p[i];
  return s;
}

// The length of the unit at the front of `b`: 0 while incomplete, and
// `raw` set when the bytes are none of the protocol's and pass unchanged.
size_t UnitLength(Kind kind, const std::vector<uint8_t>& b, bool settled, bool& raw) {
  raw = false;
  if (b.empty()) return 0;
  if (kind == Kind::Plain) {
    raw = true;
    return b.size();
  }
  if (kind == Kind::Frames) {
    if (b[0] != 0xA7) {
      raw = true;
      return 1;
    }
    if (b.size() < 17) return 0;
    const uint32_t length = Le32(&b[5]);
    if (length > (8u << 20)) {
      raw = true;
      return 1;
    }
    const size_t whole = 17 + (length > 0 ? 4 + size_t{length} : 0);
    return b.size() >= whole ? whole : 0;
  }
  if (b[0] != 0x01) {
    raw = true;
    return 1;
  }
  if (b.size() >= 13 && ByteSum(&b[1], 8) == Le32(&b[9]) && Le32(&b[5]) <= (1u << 20)) {
    const size_t whole = 17 + size_t{Le32(&b[5])};
    return b.size() >= whole ? whole : 0;
  }
  const bool receipt = b.size() >= 9 && ByteSum(&b[1], 4) == Le32(&b[5]);
  if (receipt && (b.size() >= 13 || settled)) return 9;
  if (b.size() >= 13 || (b.size() >= 9 && settled)) {
    raw = true;
    return 1;
  }
  return 0;
}

struct Direction {
  std::string name;
  Kind kind = Kind::Plain;
  std::mt19937 random;
  int every = 25, most = 6;
  unsigned allowed = (1u << FaultKinds) - 1;
  std::vector<uint8_t> in, out, held;
  Clock::time_point heldSince, lastInput;
  uint64_t units = 0;
  // The faulty unit of the current run of `every` units, and the run's end.
  uint64_t nextFaulty = 0, runEnd = 0;
  int faults[FaultKinds] = {};

  void Emit(const std::vector<uint8_t>& unit) { out.insert(out.end(), unit.begin(), unit.end()); }
  void ReleaseHeld() {
    if (held.empty()) return;
    Emit(held);
    held.clear();
  }
  std::string Describe(const std::vector<uint8_t>& unit) const {
    char text[96];
    if (kind == Kind::Frames)
      std::snprintf(text, sizeof text, "frame s#%u kind %u, %zu bytes", Le32(&unit[9]), Le32(&unit[1]), unit.size());
    else
      std::snprintf(text, sizeof text, "%s %u, %zu bytes", unit.size() == 9 ? "receipt" : "parcel", Le32(&unit[1]),
                    unit.size());
    return text;
  }
  void Take(std::vector<uint8_t> unit) {
    ++units;
    if (every > 0 && units > runEnd) {
      nextFaulty = runEnd + 1 + random() % static_cast<unsigned>(every);
      runEnd += static_cast<uint64_t>(every);
    }
    const int fault = every > 0 && units == nextFaulty ? NextFault() : -1;
    const uint32_t spot = random();
    if (fault < 0) {
      Emit(unit);
      ReleaseHeld();
      return;
    }
    ++faults[fault];
    std::printf("faultproxy: %s unit %llu (%s) %s\n", name.c_str(), static_cast<unsigned long long>(units),
                Describe(unit).c_str(), kFaultNames[fault]);
    std::fflush(stdout);
    switch (fault) {
      case Drop:
        break;
      case Duplicate:
        Emit(unit);
        Emit(unit);
        break;
      case Reorder:
        held = std::move(unit);
        heldSince = Clock::now();
        return;
      case Damage:
        unit[spot % unit.size()] ^= static_cast<uint8_t>(1u << ((spot >> 16) % 8));
        Emit(unit);
        break;
    }
    ReleaseHeld();
  }
  // The kind of the next fault: of the kinds still allowed, the one done
  // least so far, ties taken from a random start; -1 when none is left (a
  // unit is not held back while another is held).
  int NextFault() {
    const unsigned start = random() % FaultKinds;
    int best = -1;
    for (unsigned i = 0; i < FaultKinds; ++i) {
      const int k = static_cast<int>((start + i) % FaultKinds);
      if (!(allowed & (1u << k)) || faults[k] >= most || (k == Reorder && !held.empty())) continue;
      if (best < 0 || faults[k] < faults[best]) best = k;
    }
    return best;
  }
  // Cuts what came into units.
  void Split(Clock::time_point now) {
    for (;;) {
      const bool settled = now - lastInput >= std::chrono::milliseconds(kSettleMs);
      bool raw = false;
      const size_t n = UnitLength(kind, in, settled, raw);
      if (n == 0) break;
      std::vector<uint8_t> unit(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n));
      in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n));
      if (raw) {
        Emit(unit);
      } else {
        Take(std::move(unit));
      }
    }
    if (!held.empty() && now - heldSince >= std::chrono::milliseconds(kHoldMs)) ReleaseHeld();
  }
  // The stream ended: a held unit and an incomplete one go as they are.
  void Flush() {
    ReleaseHeld();
    Emit(in);
    in.clear();
  }
  bool Busy() const { return in.size() + out.size() + held.size() >= kMaxHeld; }
  void Report() const {
    std::printf("faultproxy: %s: %llu units, %d dropped, %d duplicated, %d held back, %d damaged\n", name.c_str(),
                static_cast<unsigned long long>(units), faults[Drop], faults[Duplicate], faults[Reorder],
                faults[Damage]);
  }
};

// A relayed connection. A side whose stream ended has its end passed on
// (a shut-down of writing on the other side) once what it sent is through;
// the pair goes when both streams ended so, or at an error.
struct Pair {
  int a = -1, b = -1;  // the accepted side, the connecting side
  bool connected = false, failed = false;
  bool aEnded = false, bEnded = false;  // the stream from a (from b) ended
  bool abShut = false, baShut = false;  // and its end was passed on
  Direction ab, ba;
  bool Done() const { return failed || (abShut && baShut); }
};

struct Listener {
  int fd;
  int connectNs;
  uint32_t target;
  uint16_t port;
  Kind kind;
  int most, every;
  unsigned faults;  // a bit for each fault the streams get
  std::string toward;
  int streams = 0;
};

struct UdpPort {
  int fd;
  bool near;  // in the near namespace (the pupil's side)
  uint16_t port;
};

uint32_t g_pupil = 0, g_server = 0;
unsigned g_seed = 1;
int g_every = 25, g_most = 6;
std::vector<Listener> g_listeners;
std::vector<std::unique_ptr<Pair>> g_pairs;
std::vector<UdpPort> g_udp;

int UdpSocket(bool near, uint16_t port) {
  for (const UdpPort& u : g_udp)
    if (u.near == near && u.port == port) return u.fd;
  const int fd = BoundIn(near ? g_near : g_far, SOCK_DGRAM, port);
  if (fd >= 0) g_udp.push_back({fd, near, port});
  return fd;
}

void Accept(Listener& l) {
  const int a = ::accept4(l.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (a < 0) return;
  const int b = SocketIn(l.connectNs, SOCK_STREAM);
  const sockaddr_in to = Address(l.target, l.port);
  if (b < 0 || (::connect(b, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
    ::close(a);
    if (b >= 0) ::close(b);
    return;
  }
  auto p = std::make_unique<Pair>();
  p->a = a;
  p->b = b;
  const int stream = ++l.streams;
  const std::string base = "tcp " + std::to_string(l.port) + " #" + std::to_string(stream) + " ";
  const bool fromPupil = l.toward == "server";
  p->ab.name = base + (fromPupil ? "pupil>server" : "server>pupil");
  p->ba.name = base + (fromPupil ? "server>pupil" : "pupil>server");
  for (Direction* d : {&p->ab, &p->ba}) {
    d->kind = l.kind;
    d->every = l.every;
    d->allowed = l.faults;
    d->most = l.most;
    d->lastInput = Clock::now();
  }
  p->ab.random.seed(g_seed * 7919u + l.port * 31u + static_cast<unsigned>(stream) * 2u);
  p->ba.random.seed(g_seed * 7919u + l.port * 31u + static_cast<unsigned>(stream) * 2u + 1u);
  g_pairs.push_back(std::move(p));
}

// Reads from `from` into `d`; false at its end or on an error.
bool ReadInto(int from, Direction& d) {
  uint8_t chunk[65536];
  const ssize_t n = ::read(from, chunk, sizeof chunk);
  if (n == 0) return false;
  if (n < 0) return errno == EAGAIN || errno == EINTR;
  d.in.insert(d.in.end(), chunk, chunk + n);
  d.lastInput = Clock::now();
  return true;
}

bool WriteFrom(int to, Direction& d) {
  if (d.out.empty()) return true;
  const ssize_t n = ::send(to, d.out.data(), d.out.size(), MSG_NOSIGNAL);
  if (n < 0) return errno == EAGAIN || errno == EINTR;
  d.out.erase(d.out.begin(), d.out.begin() + n);
  return true;
}

void RelayDatagram(const UdpPort& u) {
  uint8_t data[65536];
  sockaddr_in from{};
  socklen_t size = sizeof from;
  const ssize_t n = ::recvfrom(u.fd, data, sizeof data, 0, reinterpret_cast<sockaddr*>(&from), &size);
  if (n < 0) return;
  const int across = UdpSocket(!u.near, ntohs(from.sin_port));
  if (across < 0) return;
  const sockaddr_in to = Address(u.near ? g_server : g_pupil, u.port);
  ::sendto(across, data, static_cast<size_t>(n), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

bool ParsePort(const std::string& text, uint16_t& port, Kind& kind, int& most, int& every, unsigned& faults) {
  const size_t colon = text.find(':');
  const std::string number = text.substr(0, colon);
  std::string name = colon == std::string::npos ? "plain" : text.substr(colon + 1);
  char* end = nullptr;
  const long value = std::strtol(number.c_str(), &end, 10);
  if (number.empty() || *end || value < 1 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  most = g_most;
  every = g_every;
  faults = (1u << FaultKinds) - 1;
  // The letters of the faults, after the numbers.
  if (size_t at = name.find(':'); at != std::string::npos) {
    const size_t last = name.rfind(':');
    const std::string letters = name.substr(last + 1);
    if (!letters.empty() && letters.find_first_not_of("duhx") == std::string::npos) {
      faults = 0;
      for (char c : letters) faults |= 1u << (c == 'd' ? Drop : c == 'u' ? Duplicate : c == 'h' ? Reorder : Damage);
      name.resize(last);
    }
  }
  // The numbers after the kind: MOST, then EVERY.
  for (int* field : {&most, &every}) {
    const size_t at = name.find(':');
    if (at == std::string::npos) break;
    const std::string rest = name.substr(at + 1);
    const size_t next = rest.find(':');
    const std::string digits = rest.substr(0, next);
    const long m = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || *end || m < 0 || m > 1000000) return false;
    *field = static_cast<int>(m);
    name = name.substr(0, at) + (next == std::string::npos ? "" : rest.substr(next));
  }
  if (name == "plain") kind = Kind::Plain;
  else if (name == "frames") kind = Kind::Frames;
  else if (name == "parcels") kind = Kind::Parcels;
  else return false;
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: faultproxy --near=NS --far=NS --pupil=ADDR --server=ADDR [--seed=N] [--every=N] [--most=N]\n"
               "                  [--seconds=N] [--to-server=PORT[:plain|frames|parcels[:MOST[:EVERY[:duhx]]]]]... [--to-pupil=...]... "
               "[--udp=PORT]...\n");
  return 2;
}

int OpenNamespace(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return -1;
  return ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace

int main(int argc, char** argv) {
  std::string near, far;
  long seconds = 600;
  std::vector<std::pair<std::string, std::string>> tcp;  // toward, port text
  std::vector<uint16_t> udp;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    const std::string key = arg.substr(0, eq), value = eq == std::string::npos ? "" : arg.substr(eq + 1);
    auto number = [&](long low, long high, long& out) {
      char* end = nullptr;
      out = std::strtol(value.c_str(), &end, 10);
      return !value.empty() && !*end && out >= low && out <= high;
    };
    long n = 0;
    if (key == "--near") near = value;
    else if (key == "--far") far = value;
    else if (key == "--pupil" && inet_pton(AF_INET, value.c_str(), &g_pupil) == 1) {}
    else if (key == "--server" && inet_pton(AF_INET, value.c_str(), &g_server) == 1) {}
    else if (key == "--seed" && number(0, 1L << 30, n)) g_seed = static_cast<unsigned>(n);
    else if (key == "--every" && number(0, 1000000, n)) g_every = static_cast<int>(n);
    else if (key == "--most" && number(0, 1000000, n)) g_most = static_cast<int>(n);
    else if (key == "--seconds" && number(1, 86400, n)) seconds = n;
    else if (key == "--to-server") tcp.emplace_back("server", value);
    else if (key == "--to-pupil") tcp.emplace_back("pupil", value);
    else if (key == "--udp" && number(1, 65535, n)) udp.push_back(static_cast<uint16_t>(n));
    else return Usage();
  }
  g_near = OpenNamespace(near);
  g_far = OpenNamespace(far);
  if (g_near < 0 || g_far < 0 || g_pupil == 0 || g_server == 0) {
    std::fprintf(stderr, "faultproxy: the namespaces and both addresses are needed\n");
    return Usage();
  }
  for (const auto& [toward, text] : tcp) {
    uint16_t port = 0;
    Kind kind = Kind::Plain;
    int most = 0, every = 0;
    unsigned faults = 0;
    if (!ParsePort(text, port, kind, most, every, faults)) return Usage();
    const bool toServer = toward == "server";
    const int fd = BoundIn(toServer ? g_near : g_far, SOCK_STREAM, port);
    if (fd < 0) {
      std::fprintf(stderr, "faultproxy: cannot listen on port %u: %s\n", port, std::strerror(errno));
      return 1;
    }
    g_listeners.push_back({fd, toServer ? g_far : g_near, toServer ? g_server : g_pupil, port, kind, most, every, faults, toward});
  }
  for (uint16_t port : udp)
    if (UdpSocket(true, port) < 0 || UdpSocket(false, port) < 0) {
      std::fprintf(stderr, "faultproxy: cannot bind port %u: %s\n", port, std::strerror(errno));
      return 1;
    }
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  std::printf("faultproxy: relaying, seed %u, one unit in %d faulty, at most %d of each kind a stream\n", g_seed,
              g_every, g_most);
  std::fflush(stdout);
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (!g_stop && Clock::now() < end) {
    std::vector<pollfd> fds;
    for (const Listener& l : g_listeners) fds.push_back({l.fd, POLLIN, 0});
    const size_t udpAt = fds.size();
    for (const UdpPort& u : g_udp) fds.push_back({u.fd, POLLIN, 0});
    const size_t pairAt = fds.size();
    for (const auto& p : g_pairs) {
      short ea = 0, eb = 0;
      if (!p->aEnded && !p->ab.Busy()) ea |= POLLIN;
      if (!p->bEnded && p->connected && !p->ba.Busy()) eb |= POLLIN;
      if (!p->ba.out.empty()) ea |= POLLOUT;
      if (!p->connected || !p->ab.out.empty()) eb |= POLLOUT;
      fds.push_back({p->a, ea, 0});
      fds.push_back({p->b, eb, 0});
    }
    ::poll(fds.data(), fds.size(), 10);
    const Clock::time_point now = Clock::now();
    for (size_t i = 0; i < g_listeners.size(); ++i)
      if (fds[i].revents & POLLIN) Accept(g_listeners[i]);
    // (a datagram may bind a new port: its socket is polled from the next pass)
    for (size_t i = 0; i < pairAt - udpAt; ++i)
      if (fds[udpAt + i].revents & POLLIN) RelayDatagram(g_udp[i]);
    for (size_t i = 0; i < g_pairs.size() && pairAt + 2 * i + 1 < fds.size(); ++i) {
      Pair& p = *g_pairs[i];
      const short ra = fds[pairAt + 2 * i].revents, rb = fds[pairAt + 2 * i + 1].revents;
      if (!p.connected && (rb & (POLLOUT | POLLERR | POLLHUP))) {
        int error = 0;
        socklen_t size = sizeof error;
        getsockopt(p.b, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error != 0) p.failed = true;
        else p.connected = true;
      }
      if (!p.aEnded && (ra & (POLLIN | POLLHUP | POLLERR)) && !ReadInto(p.a, p.ab)) p.aEnded = true;
      if (!p.bEnded && p.connected && (rb & (POLLIN | POLLHUP | POLLERR)) && !ReadInto(p.b, p.ba)) p.bEnded = true;
      p.ab.Split(now);
      p.ba.Split(now);
      if (p.connected && !WriteFrom(p.b, p.ab)) p.failed = true;
      if (!WriteFrom(p.a, p.ba)) p.failed = true;
      // What is left of an ended stream passes as it is, then its end.
      if (p.aEnded) p.ab.Flush();
      if (p.bEnded) p.ba.Flush();
      if (p.connected && p.aEnded && !p.abShut && p.ab.out.empty()) {
        ::shutdown(p.b, SHUT_WR);
        p.abShut = true;
      }
      if (p.bEnded && !p.baShut && p.ba.out.empty()) {
        ::shutdown(p.a, SHUT_WR);
        p.baShut = true;
      }
    }
    for (size_t i = 0; i < g_pairs.size();) {
      Pair& p = *g_pairs[i];
      if (!p.Done()) {
        ++i;
        continue;
      }
      p.ab.Report();
      p.ba.Report();
      ::close(p.a);
      ::close(p.b);
      g_pairs.erase(g_pairs.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  for (const auto& p : g_pairs) {
    p->ab.Report();
    p->ba.Report();
  }
  std::fflush(stdout);
  return 0;
}
