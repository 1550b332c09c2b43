// fieldpeer: plays field equipment on the other end of a channel.
//
//   fieldpeer --pty=PATH | --tcp-listen=PORT | --tcp-connect=PORT | --udp=OWN:PEER
//             [--script=FILE] [--seconds=N] [--port-file=FILE]
//   fieldpeer --tstk-connect=PORT [--seconds=N]
//   fieldpeer --free-port
//
// Opens its end (a serial device or pseudo-terminal, a TCP listener or
// client on 127.0.0.1, a UDP socket on 127.0.0.1), sends the script's bytes
// and writes every byte received, in hex, one line per read, on standard
// output. The script has one step a line (Script.h: hex bytes, a pause, or
// a Trakt, tk or Neman frame built with its checksum); it starts once the
// other side is there (connected, for TCP). Ends after N seconds (default
// 60). A listener on port 0 takes one from the system and writes it to the
// port file (or standard output) before it waits.
//
// --tstk-connect plays the outside train-graph client of the workstation's
// TS/TK server instead: it connects (trying again until the workstation
// listens), checks the sums of every TS frame, answers each good one with
// its TK and logs both (TsClient.h); it ends when the workstation closes
// the connection or after N seconds. --free-port writes a loopback TCP
// port that is free now and ends.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Script.h"
#include "TsClient.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: fieldpeer --pty=PATH | --tcp-listen=PORT | --tcp-connect=PORT | --udp=OWN:PEER "
               "[--script=FILE] [--seconds=N] [--port-file=FILE]\n"
               "       fieldpeer --tstk-connect=PORT [--seconds=N]\n"
               "       fieldpeer --free-port\n");
  return 2;
}

bool ParsePort(const std::string& text, uint16_t& port) {
  char* end = nullptr;
  const unsigned long p = std::strtoul(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || p > 65535) return false;
  port = static_cast<uint16_t>(p);
  return true;
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

void LogBytes(const char* what, const uint8_t* data, ssize_t n) {
  std::printf("%s %zd:", what, n);
  for (ssize_t i = 0; i < n; ++i) std::printf(" %02X", data[i]);
  std::printf("\n");
  std::fflush(stdout);
}

bool SendAll(int fd, const uint8_t* data, size_t n, const sockaddr_in* to) {
  size_t done = 0;
  while (done < n) {
    const ssize_t w = to ? sendto(fd, data + done, n - done, 0, reinterpret_cast<const sockaddr*>(to), sizeof *to)
                         : write(fd, data + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 1000);
        continue;
      }
      return false;
    }
    done += static_cast<size_t>(w);
  }
  return true;
}

int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  socklen_t n = sizeof a;
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
    std::fprintf(stderr, "fieldpeer: no free port: %s\n", std::strerror(errno));
    return 1;
  }
  std::printf("%u\n", ntohs(a.sin_port));
  close(s);
  return 0;
}

// The TS/TK client: every TS frame logged with its data and whether its
// sums are right, every good one confirmed.
int TsTkClient(uint16_t port, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int fd = -1;
  while (std::chrono::steady_clock::now() < deadline) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) break;
    close(fd);
    fd = -1;
    poll(nullptr, 0, 100);  // the workstation does not listen yet
  }
  if (fd < 0) {
    std::printf("no connection to 127.0.0.1/%u\n", port);
    return 0;
  }
  std::printf("connected to 127.0.0.1/%u\n", port);
  std::fflush(stdout);
  std::vector<uint8_t> input;
  uint8_t buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno != EINTR) return 1;
    if (r <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      std::printf("closed by the other end\n");
      break;
    }
    input.insert(input.end(), buffer, buffer + n);
    TsFrame frame;
    while (TakeTsFrame(input, frame)) {
      std::printf("TS %u station %d, %zu bytes, sums %s:", frame.number, frame.station, frame.data.size(),
                  frame.sumsRight ? "right" : "wrong");
      for (uint8_t b : frame.data) std::printf(" %02X", b);
      std::printf("\n");
      if (frame.sumsRight) {
        const std::vector<uint8_t> tk = TkReceipt(frame.number);
        if (!SendAll(fd, tk.data(), tk.size(), nullptr)) {
          std::printf("send failed: %s\n", std::strerror(errno));
          return 1;
        }
        std::printf("TK %u sent\n", frame.number);
      }
      std::fflush(stdout);
    }
  }
  std::printf("ended\n");
  close(fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string pty, script, portFile;
  bool tcpListen = false, tcpConnect = false, udp = false, tstk = false;
  uint16_t port = 0, peerPort = 0;
  int seconds = 60;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* name) { return a.substr(std::strlen(name)); };
    if (a == "--free-port") {
      return FreePort();
    } else if (a.rfind("--tstk-connect=", 0) == 0) {
      tstk = true;
      if (!ParsePort(value("--tstk-connect="), port)) return Usage();
    } else if (a.rfind("--pty=", 0) == 0) {
      pty = value("--pty=");
    } else if (a.rfind("--tcp-listen=", 0) == 0) {
      tcpListen = true;
      if (!ParsePort(value("--tcp-listen="), port)) return Usage();
    } else if (a.rfind("--tcp-connect=", 0) == 0) {
      tcpConnect = true;
      if (!ParsePort(value("--tcp-connect="), port)) return Usage();
    } else if (a.rfind("--udp=", 0) == 0) {
      udp = true;
      const std::string v = value("--udp=");
      const size_t colon = v.find(':');
      if (colon == std::string::npos || !ParsePort(v.substr(0, colon), port) ||
          !ParsePort(v.substr(colon + 1), peerPort))
        return Usage();
    } else if (a.rfind("--script=", 0) == 0) {
      script = value("--script=");
    } else if (a.rfind("--seconds=", 0) == 0) {
      seconds = std::atoi(value("--seconds=").c_str());
      if (seconds <= 0 || seconds > 3600) return Usage();
    } else if (a.rfind("--port-file=", 0) == 0) {
      portFile = value("--port-file=");
    } else {
      return Usage();
    }
  }
  if ((!pty.empty()) + tcpListen + tcpConnect + udp + tstk != 1) return Usage();
  if (tstk) return script.empty() ? TsTkClient(port, seconds) : Usage();
  std::vector<Step> steps;
  if (!script.empty()) {
    std::ifstream in(script);
    int badLine = 0;
    if (!in || !ParseScript(in, steps, badLine)) {
      std::fprintf(stderr, "fieldpeer: cannot read the script %s (line %d)\n", script.c_str(), badLine);
      return 2;
    }
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  auto msLeft = [&] {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
  };

  int fd = -1, listener = -1;
  sockaddr_in peer{};
  const sockaddr_in* to = nullptr;
  if (!pty.empty()) {
    fd = open(pty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(stderr, "fieldpeer: cannot open %s: %s\n", pty.c_str(), std::strerror(errno));
      return 1;
    }
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(fd, TCSANOW, &t);
    }
    std::printf("opened %s\n", pty.c_str());
  } else if (tcpListen || udp) {
    const int s = socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = Loopback(port);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || (!udp && listen(s, 1) != 0)) {
      std::fprintf(stderr, "fieldpeer: cannot bind port %u: %s\n", port, std::strerror(errno));
      return 1;
    }
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    const unsigned bound = ntohs(a.sin_port);
    if (!portFile.empty()) {
      const std::string temp = portFile + ".tmp";
      std::ofstream(temp) << bound << "\n";
      std::rename(temp.c_str(), portFile.c_str());
    }
    std::printf("%s on 127.0.0.1/%u\n", udp ? "bound" : "listening", bound);
    std::fflush(stdout);
    if (udp) {
      fd = s;
      peer = Loopback(peerPort);
      to = &peer;
    } else {
      listener = s;
      pollfd p{listener, POLLIN, 0};
      if (poll(&p, 1, msLeft()) <= 0) {
        std::printf("no connection\n");
        return 0;
      }
      sockaddr_in from{};
      socklen_t len = sizeof from;
      fd = accept4(listener, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC);
      if (fd < 0) return 1;
      std::printf("connection from %s/%u\n", inet_ntoa(from.sin_addr), ntohs(from.sin_port));
    }
  } else {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      std::fprintf(stderr, "fieldpeer: cannot connect to port %u: %s\n", port, std::strerror(errno));
      return 1;
    }
    std::printf("connected to 127.0.0.1/%u\n", port);
  }
  std::fflush(stdout);

  size_t next = 0;
  auto stepDue = std::chrono::steady_clock::now();
  uint8_t buffer[4096];
  while (msLeft() > 0) {
    const auto now = std::chrono::steady_clock::now();
    while (next < steps.size() && now >= stepDue) {
      const Step& s = steps[next++];
      if (!s.bytes.empty()) {
        if (!SendAll(fd, s.bytes.data(), s.bytes.size(), to)) {
          std::printf("send failed: %s\n", std::strerror(errno));
          return 1;
        }
        LogBytes("sent", s.bytes.data(), static_cast<ssize_t>(s.bytes.size()));
      }
      stepDue = now + std::chrono::milliseconds(s.waitMs);
    }
    int wait = msLeft();
    if (next < steps.size()) {
      const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(stepDue - now).count();
      wait = std::min<int>(wait, due < 0 ? 0 : static_cast<int>(due));
    }
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, wait);
    if (r < 0 && errno != EINTR) return 1;
    if (r <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      LogBytes("received", buffer, n);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      std::printf("closed by the other end\n");
      // A pseudo-terminal's other end may come again: wait a little.
      if (!pty.empty() && msLeft() > 0) {
        poll(nullptr, 0, 100);
        continue;
      }
      break;
    }
  }
  std::printf("ended\n");
  if (fd >= 0) close(fd);
  if (listener >= 0) close(listener);
  return 0;
}
