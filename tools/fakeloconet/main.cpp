// A LocoNet command station in place of a physical layout's: it opens the
// far end of a serial line (a pseudo-terminal that socat links to the
// program's "COMn"), prints each message it receives, answers an address
// request (0xBF) with the slot read (0xE7) of that locomotive in a slot of
// its own, and plays its script's sensor reports (0xB2), counting seconds
// from the power-on message (0x83), K game seconds to a real second.
//
//   fakeloconet --port=PATH --script=FILE [--speed=K]
//
// Script lines ('#' begins a comment):
//   <second> <board>:<sensor> occupied|free
// with boards 1..256 and sensors 1..16 (sixteen inputs a board).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptedPort.h"
#include "Uart/DcLoconet.h"

namespace {

volatile sig_atomic_t g_stop = 0;

struct Step {
  int second = 0;
  int board = 0, sensor = 0;
  bool occupied = false;
};

bool ReadScript(const char* path, std::vector<Step>& steps) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "fakeloconet: cannot read %s\n", path);
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string second, place, state, extra;
    if (!(words >> second)) continue;
    Step s;
    bool ok = static_cast<bool>(words >> place >> state) && !(words >> extra) && scriptedport::Int(second, s.second) && s.second >= 0;
    const size_t at = place.find(':');
    ok = ok && at != std::string::npos && scriptedport::Int(place.substr(0, at), s.board) && scriptedport::Int(place.substr(at + 1), s.sensor) &&
         s.board >= 1 && s.board <= 256 && s.sensor >= 1 && s.sensor <= 16 && (state == "occupied" || state == "free");
    if (!ok) {
      std::fprintf(stderr, "fakeloconet: %s:%d: expected <second> <board>:<sensor> occupied|free\n", path, number);
      return false;
    }
    s.occupied = state == "occupied";
    steps.push_back(s);
  }
  return true;
}

std::string Hex(const LocoNetMessage& m) {
  std::string out;
  char t[4];
  for (int i = 0; i < m.length; ++i) {
    std::snprintf(t, sizeof t, i ? " %02X" : "%02X", m.data[i]);
    out += t;
  }
  return out;
}

// The report of a board's input as the feedback modules send it.
LocoNetMessage SensorReport(int board, int sensor, bool occupied) {
  const int n = (board - 1) * 16 + (sensor - 1);
  const uint8_t in1 = static_cast<uint8_t>((n >> 1) & 0x7F);
  const uint8_t in2 = static_cast<uint8_t>(0x40 | ((n & 1) ? 0x20 : 0) | (occupied ? 0x10 : 0) | ((n >> 8) & 0x0F));
  return LocoNetMessage::Build({0xB2, in1, in2});
}

// A slot read of a locomotive in a slot, idle, stopped, forward.
LocoNetMessage SlotRead(int locomotive, int slot) {
  uint8_t b[13] = {0xE7, 14, static_cast<uint8_t>(slot), 0x20, static_cast<uint8_t>(locomotive & 0x7F), 0, 0x20,
                   0,    0,  static_cast<uint8_t>((locomotive >> 7) & 0x7F), 0, 0, 0};
  return LocoNetMessage::Build(b, 13);
}

bool Write(int fd, const LocoNetMessage& m) { return write(fd, m.data, static_cast<size_t>(m.length)) == m.length; }

}  // namespace

int main(int argc, char** argv) {
  scriptedport::Arguments args;
  if (!scriptedport::ParseArguments(argc, argv, "fakeloconet", args)) return 2;
  const char* port = args.port;
  const int speed = args.speed;
  std::vector<Step> steps;
  if (!ReadScript(args.script, steps)) return 2;
  const int fd = scriptedport::OpenRawPort("fakeloconet", port);
  if (fd < 0) return 1;
  signal(SIGTERM, [](int) { g_stop = 1; });
  signal(SIGINT, [](int) { g_stop = 1; });
  setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("listening on %s\n", port);

  using Clock = std::chrono::steady_clock;
  bool powered = false;
  Clock::time_point start;
  size_t next = 0;
  std::map<int, int> slots;  // locomotive -> slot
  LocoNetMessage collecting;
  while (!g_stop) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, 50);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && (p.revents & POLLIN)) {
      uint8_t buffer[256];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) {
        if (n < 0 && errno == EAGAIN) continue;
        std::printf("line closed\n");
        break;
      }
      for (ssize_t i = 0; i < n; ++i) {
        const uint8_t b = buffer[i];
        if (b & 0x80) collecting = LocoNetMessage();
        if (collecting.length == 0 && !(b & 0x80)) continue;
        if (collecting.length >= kLocoNetMessageMax) continue;
        collecting.data[collecting.length++] = b;
        if (!collecting.IsComplete()) continue;
        std::printf("received: %s%s\n", Hex(collecting).c_str(), collecting.IsValid() ? "" : " (damaged)");
        if (collecting.IsValid() && collecting.data[0] == 0x83 && !powered) {
          powered = true;
          start = Clock::now();
        }
        if (collecting.IsValid() && collecting.data[0] == 0xBF) {
          const int loco = collecting.data[1] * 128 + collecting.data[2];
          const auto [at, fresh] = slots.emplace(loco, static_cast<int>(slots.size()) + 1);
          (void)fresh;
          const LocoNetMessage answer = SlotRead(loco, at->second);
          Write(fd, answer);
          std::printf("sent: %s (slot %d of locomotive %d)\n", Hex(answer).c_str(), at->second, loco);
        }
        collecting = LocoNetMessage();
      }
    }
    if (!powered) continue;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() * speed / 1000;
    while (next < steps.size() && steps[next].second <= seconds) {
      const Step& s = steps[next++];
      const LocoNetMessage report = SensorReport(s.board, s.sensor, s.occupied);
      Write(fd, report);
      std::printf("at %d sent: %s (sensor %d:%d %s)\n", s.second, Hex(report).c_str(), s.board, s.sensor,
                  s.occupied ? "occupied" : "free");
    }
  }
  close(fd);
  return 0;
}
