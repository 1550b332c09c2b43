// A layout driver in place of a physical layout: it listens on a local
// socket, follows the game second that the program sends, and at the
// seconds its script names reports pieces of sections occupied or free, as
// the layout's sensors would. Script seconds count from the first game
// second the program sends. The speeds the program sends to the layout's
// trains are printed. The protocol is that of vel/Layout/README.md.
//
//   fakelayout --socket=PATH --script=FILE
//
// Script lines (UTF-8; '#' begins a comment):
//   <second> <station> <section> <from>..<to> occupied|free
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Layout/LayoutLines.h"
#include "platform/socket_io.h"

namespace {

volatile sig_atomic_t g_stop = 0;

struct Step {
  int32_t second = 0;
  std::string line;  // the report as sent
};

bool Int(const std::string& text, int32_t& out) {
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

bool ReadScript(const char* path, std::vector<Step>& steps) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "fakelayout: cannot read %s\n", path);
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string second, station, section, span, state;
    if (!(words >> second)) continue;
    size_t dots = std::string::npos;
    Step step;
    int32_t st = 0, from = 0, to = 0;
    if (!(words >> station >> section >> span >> state) || !Int(second, step.second) || !Int(station, st) ||
        (dots = span.find("..")) == std::string::npos || !Int(span.substr(0, dots), from) ||
        !Int(span.substr(dots + 2), to) || (state != "occupied" && state != "free")) {
      std::fprintf(stderr, "fakelayout: %s:%d: not \"<second> <station> <section> <from>..<to> occupied|free\"\n",
                   path, number);
      return false;
    }
    step.line = std::string(state == "occupied" ? "OCCUPIED " : "FREE ") + std::to_string(st) + " " + section + " " +
                std::to_string(from) + " " + std::to_string(to);
    steps.push_back(step);
  }
  return true;
}

int Listen(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return -1;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  ::unlink(path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SendLine(int fd, const std::string& line) { return plat::SendAll(fd, line + "\n"); }

// Serves one connection; the script goes on where it stood.
void Serve(int fd, const std::vector<Step>& steps, size_t& next, int32_t& first) {
  LayoutLineSplitter splitter;
  while (!g_stop) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (const std::string& line : splitter.Feed(std::string_view(buffer, static_cast<size_t>(n)))) {
      int32_t second = 0;
      if (line.rfind("TIME ", 0) == 0 && Int(line.substr(5), second)) {
        if (first < 0) first = second;
        second -= first;
        for (; next < steps.size() && steps[next].second <= second; ++next) {
          if (!SendLine(fd, steps[next].line)) return;
          std::printf("at %d sent: %s\n", static_cast<int>(second), steps[next].line.c_str());
        }
      } else if (line.rfind("SPEED ", 0) == 0 || line.rfind("PLACED ", 0) == 0) {
        std::printf("%s\n", line.c_str());
      } else {
        std::printf("unknown line dropped: %.80s\n", line.c_str());
      }
      std::fflush(stdout);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string socketPath, scriptPath;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--socket=", 0) == 0) socketPath = a.substr(9);
    else if (a.rfind("--script=", 0) == 0) scriptPath = a.substr(9);
    else {
      std::fprintf(stderr, "usage: fakelayout --socket=PATH --script=FILE\n");
      return 2;
    }
  }
  if (socketPath.empty() || scriptPath.empty()) {
    std::fprintf(stderr, "usage: fakelayout --socket=PATH --script=FILE\n");
    return 2;
  }
  std::vector<Step> steps;
  if (!ReadScript(scriptPath.c_str(), steps)) return 2;
  struct sigaction stop {};
  stop.sa_handler = [](int) { g_stop = 1; };
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGINT, &stop, nullptr);
  const int server = Listen(socketPath);
  if (server < 0) {
    std::fprintf(stderr, "fakelayout: cannot listen on %s: %s\n", socketPath.c_str(), std::strerror(errno));
    return 1;
  }
  std::printf("listening on %s, %zu script steps\n", socketPath.c_str(), steps.size());
  std::fflush(stdout);
  size_t next = 0;
  int32_t first = -1;  // the first game second heard: the script's second 0
  while (!g_stop) {
    pollfd p{server, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    const int fd = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::printf("connected\n");
    std::fflush(stdout);
    Serve(fd, steps, next, first);
    ::close(fd);
    std::printf("disconnected\n");
    std::fflush(stdout);
  }
  ::close(server);
  ::unlink(socketPath.c_str());
  return 0;
}
