/*
 * Builds a classroom of network namespaces and carries its database connections out to the
 * machine. The constructor moves the calling thread into a private namespace holding the bridge,
 * and each workstation is a further namespace, kept as an open descriptor and joined to the bridge
 * by a veth pair. Work inside a workstation is done on a short-lived thread that enters the
 * namespace, so the caller's own never changes. Objects are built, extended with pupils and
 * destroyed on one thread, since namespaces belong to threads.
 */
#include "testsupport/ClassroomNetwork.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "testsupport/support.h"

namespace testsupport {

namespace {

// The ip tool run in the calling thread's namespace; true when it succeeded.
bool Ip(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/usr/sbin/ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunTool(argv, {}, 10000).Succeeded();
}

// Asks for the thread's own entry, as /proc/self would give the main thread's namespace. The open
// descriptor keeps the namespace alive after its thread has ended.
int NamespaceOfThisThread() { return ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC); }

// Runs `f` on a thread that entered the namespace `ns` first.
template <class F>
void InNamespace(int ns, F f) {
  // When the namespace cannot be entered `f` is not run, so results that it fills keep the
  // caller's initial values. The join lets `f` refer to the caller's locals.
  std::thread t([&] {
    if (::setns(ns, CLONE_NEWNET) == 0) f();
  });
  t.join();
}

// `host` in host order: the loopback, or every address of the namespace.
int ListenOn(uint16_t port, uint32_t host) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(host);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int ConnectToLoopback(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

ClassroomNetwork::ClassroomNetwork(uint16_t databasePort) : databasePort_(databasePort) {
  // Opened before unshare: afterwards this descriptor is the way back for the destructor and the
  // relay's way out to the machine.
  machine_ = NamespaceOfThisThread();
  if (machine_ < 0 || ::access("/usr/sbin/ip", X_OK) != 0 || ::unshare(CLONE_NEWNET) != 0) return;
  entered_ = true;
  if (!Ip({"link", "set", "lo", "up"}) || !Ip({"link", "add", "br0", "type", "bridge"}) ||
      !Ip({"link", "set", "br0", "up"}) || !AddWorkstation(kTeacherAddress))
    return;
  // On every address of the teacher's workstation: the teacher reaches its
  // database on its loopback, a pupil at the teacher's address, as in a
  // classroom with the database on the teacher's computer.
  InNamespace(workstations_[kTeacherAddress], [&] { listener_ = ListenOn(kClassroomDatabasePort, INADDR_ANY); });
  if (listener_ < 0) return;
  // Started last: the relay reads the descriptors without a lock, and they stay unchanged until it
  // is joined.
  relay_ = std::thread([this] { Relay(); });
  available_ = true;
}

ClassroomNetwork::~ClassroomNetwork() {
  // The relay sees the flag within about 100 ms, its poll timeout; the listener is closed after
  // the join because the relay still polls it.
  stop_ = true;
  if (relay_.joinable()) relay_.join();
  if (listener_ >= 0) ::close(listener_);
  for (auto& [address, ns] : workstations_) ::close(ns);
  // The classroom's namespaces go with the last reference to them.
  if (entered_) ::setns(machine_, CLONE_NEWNET);
  if (machine_ >= 0) ::close(machine_);
}

bool ClassroomNetwork::AddWorkstation(const std::string& address) {
  int ns = -1;
  std::thread t([&] {
    if (::unshare(CLONE_NEWNET) == 0) ns = NamespaceOfThisThread();
  });
  t.join();
  if (ns < 0) return false;
  workstations_[address] = ns;
  // The new entry is already counted: the teacher gets veth1, the first pupil veth2.
  const std::string veth = "veth" + std::to_string(workstations_.size());
  // Taken outside the lambda, where gettid would name the helper thread, which is in the
  // workstation.
  const std::string classroom = std::to_string(::gettid());  // this thread lives in the classroom
  bool ok = false;
  InNamespace(ns, [&] {
    ok = Ip({"link", "set", "lo", "up"}) && Ip({"link", "add", "eth0", "type", "veth", "peer", "name", veth}) &&
         Ip({"addr", "add", address + "/24", "dev", "eth0"}) && Ip({"link", "set", "eth0", "up"}) &&
         Ip({"link", "set", veth, "netns", classroom});
  });
  // The peer end has left the workstation for this namespace, where br0 is, so it is attached and
  // brought up from here.
  return ok && Ip({"link", "set", veth, "master", "br0"}) && Ip({"link", "set", veth, "up"});
}

std::string ClassroomNetwork::AddPupil() {
  const std::string address = "10.77.0." + std::to_string(11 + pupils_++);
  return AddWorkstation(address) ? address : std::string();
}

plat::CapturedRun ClassroomNetwork::Run(const std::string& address, const std::vector<std::string>& argv,
                                        const plat::CaptureOptions& options, uint32_t limitMs) {
  plat::CapturedRun run;
  const auto it = workstations_.find(address);
  if (it == workstations_.end()) return run;
  InNamespace(it->second, [&] { run = RunTool(argv, options, limitMs); });
  return run;
}

bool ClassroomNetwork::InWorkstation(const std::string& address, const std::function<void()>& f) {
  const auto it = workstations_.find(address);
  if (it == workstations_.end()) return false;
  InNamespace(it->second, f);
  return true;
}

void ClassroomNetwork::Relay() {
  // New sockets of this thread are the machine's; the listener stays the
  // teacher's.
  if (::setns(machine_, CLONE_NEWNET) != 0) return;
  std::vector<std::pair<int, int>> pairs;
  while (!stop_) {
    // Entry 0 is the listener and pair i has entries 1 + 2i and 2 + 2i: the second side of pair 1
    // is entry 4.
    std::vector<pollfd> fds{{listener_, POLLIN, 0}};
    for (auto [a, b] : pairs) {
      fds.push_back({a, POLLIN, 0});
      fds.push_back({b, POLLIN, 0});
    }
    if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
    std::vector<std::pair<int, int>> kept;
    for (size_t i = 0; i < pairs.size(); ++i) {
      bool open = true;
      for (int side = 0; side < 2 && open; ++side) {
        const pollfd& p = fds[1 + 2 * i + side];
        // Hang-ups and errors are read as well: the read then gives 0 or -1, which ends the pair.
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char bytes[16384];
        const ssize_t n = ::read(p.fd, bytes, sizeof bytes);
        const int to = side == 0 ? pairs[i].second : pairs[i].first;
        if (n <= 0 || ::write(to, bytes, static_cast<size_t>(n)) != n) open = false;
      }
      if (open) {
        kept.push_back(pairs[i]);
      } else {
        ::close(pairs[i].first);
        ::close(pairs[i].second);
      }
    }
    // New connections are accepted after the pairs were served, as `fds` has no entries for them
    // until the next round.
    pairs.swap(kept);
    if (fds[0].revents & POLLIN) {
      const int inside = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      const int outside = inside >= 0 ? ConnectToLoopback(databasePort_) : -1;
      if (outside >= 0) pairs.emplace_back(inside, outside);
      else if (inside >= 0) ::close(inside);
    }
  }
  for (auto [a, b] : pairs) {
    ::close(a);
    ::close(b);
  }
}

}  // namespace testsupport
