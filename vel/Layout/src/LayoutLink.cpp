/*
 * Runs the connection to the layout driver on a thread of its own. Run connects, sends the game
 * second when it changes, and passes received bytes through a LayoutLineSplitter to
 * HandleLayoutLine, which updates the registry and queues timed commands. Send may be called from
 * other threads: fd_ tells it whether there is a connection, and writeLock_ keeps its writes apart
 * from those of Run and from the closing of the socket.
 */
#include "LayoutLink.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "Layout/LayoutLines.h"
#include "Layout/LayoutRegistry.h"
#include "Simulate/TimedCommandQueue.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "platform/socket_io.h"

namespace {

int ConnectTo(const std::string& path) {
  sockaddr_un address{};
  // The path must be shorter than sun_path, so that the zeroed address keeps a terminating zero
  // after it.
  if (path.empty() || path.size() >= sizeof address.sun_path) return -1;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void HandleLayoutLine(const std::string& line, LayoutRegistry& registry, TimedCommandQueue& queue, int32_t due) {
  if (line.empty() || line == "\r") return;
  LayoutReport report;
  std::string why;
  std::vector<TimedCommandPlace> places;
  // The registry sees only a line that parsed, and why comes from whichever of the two steps
  // refused it.
  if (!ParseLayoutReport(line, report, why) || !registry.ApplyReport(report, places, why)) {
    // Shown as received, in the narrow code page of the log.
    LogError("Макет: строка \"%.*s\" отброшена: %s", static_cast<int>(std::min<size_t>(line.size(), 80)), line.c_str(),
             why.c_str());
    return;
  }
  const TimedCommandKind kind = report.occupied ? TimedCommandKind::LayoutOccupied : TimedCommandKind::LayoutReleased;
  for (const TimedCommandPlace& place : places) {
    if (due < 0) {
      queue.AddForPlace(kind, place);
    } else {
      queue.Add(TimedCommand{due, kind, place.section, 0, place});
    }
  }
}

// thread_ is the last member declared, so the others are ready when Run starts. The registry,
// queue and clock are held by reference and must outlive the link.
LayoutLink::LayoutLink(std::string socketPath, LayoutRegistry& registry, TimedCommandQueue& queue, GameClock& clock)
    : path_(std::move(socketPath)), registry_(registry), queue_(queue), clock_(clock), thread_([this] { Run(); }) {}

LayoutLink::~LayoutLink() {
  stop_ = true;
  // The join must come before the members go, as Run uses them to its end; its waits are cut into
  // 100 ms steps so that it notices stop_ soon.
  if (thread_.joinable()) thread_.join();
  const int fd = fd_.exchange(-1);
  if (fd >= 0) ::close(fd);
}

void LayoutLink::Send(const std::string& line) {
  std::lock_guard<std::mutex> guard(writeLock_);
  const int fd = fd_.load();
  // Without a connection the line is dropped, not kept for later.
  if (fd >= 0) plat::SendAll(fd, line + "\n");
}

void LayoutLink::Run() {
  using namespace std::chrono_literals;
  // Limits the log to one message per outage, however many attempts fail; a successful connection
  // resets it.
  bool told = false;
  while (!stop_) {
    int fd = fd_.load();
    if (fd < 0) {
      fd = ConnectTo(path_);
      if (fd < 0) {
        if (!told) LogError("Макет: нет связи с драйвером макета (%s)", path_.c_str());
        told = true;
        for (int i = 0; i < 5 && !stop_; ++i) std::this_thread::sleep_for(100ms);
        continue;
      }
      told = false;
      fd_ = fd;
    }
    // A new splitter for each connection keeps half a line from a lost one from joining the first
    // line of the next.
    LayoutLineSplitter splitter;
    int32_t sent = -1;
    bool lost = false;
    while (!stop_ && !lost) {
      const int32_t now = clock_.CurrentGameTime();
      // Seconds the clock jumps over are not sent: from 40 to 43 only 43 goes out.
      if (now != sent) {
        std::lock_guard<std::mutex> guard(writeLock_);
        lost = !plat::SendAll(fd, FormatLayoutTime(now) + "\n");
        sent = now;
      }
      pollfd p{fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, 100);
      // A time-out or an interrupted wait leads back to the checks of stop_ and the clock.
      if (ready <= 0) continue;
      char buffer[512];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      // A result of 0 means that the driver closed its end.
      if (n <= 0) {
        lost = true;
        break;
      }
      for (const std::string& line : splitter.Feed(std::string_view(buffer, static_cast<size_t>(n))))
        // The simulation may run some seconds behind the clock: the report
        // is due at the clock's second, which the driver saw.
        HandleLayoutLine(line, registry_, queue_, clock_.CurrentGameTime());
      if (splitter.overlong != 0) {
        LogError("Макет: строка длиннее %zu байт отброшена", kLayoutLineMax);
        splitter.overlong = 0;
      }
    }
    if (lost) LogError("Макет: связь с драйвером макета потеряна");
    // Held while the socket closes, so that Send cannot write to a descriptor number already
    // closed or reused.
    std::lock_guard<std::mutex> guard(writeLock_);
    fd_ = -1;
    ::close(fd);
  }
}
