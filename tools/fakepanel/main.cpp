// The input and output modules of a Tarnix control panel in place of the
// real panel's: it opens the far end of the panel-table line (a
// pseudo-terminal that socat links to the program's "COMn"), answers every
// request frame (an output module's lamp or blink image with the 4-byte
// answer, a poll with the input module's 20-byte image), prints each
// output module's images when they change, and plays its script's button
// presses, counting seconds from the first frame received, K script
// seconds to a real second.
//
//   fakepanel --port=PATH --script=FILE [--speed=K]
//
// Script lines ('#' begins a comment):
//   <second> <module> <byte>.<bit> pressed|released
// with a module number of the panel description (20..23 are the input
// modules at 16..19), byte 0..15 and bit 0..7.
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
#include "Uart/DcPult.h"

namespace {

volatile sig_atomic_t g_stop = 0;

struct Step {
  int second = 0;
  int module = 0;
  uint8_t address = 0;
  int byteIndex = 0, bit = 0;
  bool pressed = false;
};

bool ReadScript(const char* path, std::vector<Step>& steps) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "fakepanel: cannot read %s\n", path);
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string second, module, place, state, extra;
    if (!(words >> second)) continue;
    Step s;
    bool ok = static_cast<bool>(words >> module >> place >> state) && !(words >> extra) && scriptedport::Int(second, s.second) &&
              s.second >= 0 && scriptedport::Int(module, s.module);
    const int address = ok ? PanelModuleAddress(static_cast<uint32_t>(s.module)) : -1;
    const size_t dot = place.find('.');
    ok = ok && address >= 16 && address <= 19 && dot != std::string::npos && scriptedport::Int(place.substr(0, dot), s.byteIndex) &&
         scriptedport::Int(place.substr(dot + 1), s.bit) && s.byteIndex >= 0 && s.byteIndex < 16 && s.bit >= 0 && s.bit < 8 &&
         (state == "pressed" || state == "released");
    if (!ok) {
      std::fprintf(stderr, "fakepanel: %s:%d: expected <second> <input module 20..23> <byte>.<bit> pressed|released\n",
                   path, number);
      return false;
    }
    s.address = static_cast<uint8_t>(address);
    s.pressed = state == "pressed";
    steps.push_back(s);
  }
  return true;
}

std::string Hex(const uint8_t* b, int n) {
  std::string out;
  char t[4];
  for (int i = 0; i < n; ++i) {
    std::snprintf(t, sizeof t, i ? " %02X" : "%02X", b[i]);
    out += t;
  }
  return out;
}

bool Write(int fd, const PanelFrame& f) { return write(fd, f.data, static_cast<size_t>(f.length)) == f.length; }

struct Output {
  uint8_t lamps[16], blink[16];
  bool known = false;
};

}  // namespace

int main(int argc, char** argv) {
  scriptedport::Arguments args;
  if (!scriptedport::ParseArguments(argc, argv, "fakepanel", args)) return 2;
  const char* port = args.port;
  const int speed = args.speed;
  std::vector<Step> steps;
  if (!ReadScript(args.script, steps)) return 2;
  const int fd = scriptedport::OpenRawPort("fakepanel", port);
  if (fd < 0) return 1;
  signal(SIGTERM, [](int) { g_stop = 1; });
  signal(SIGINT, [](int) { g_stop = 1; });
  setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("listening on %s\n", port);

  using Clock = std::chrono::steady_clock;
  bool started = false;
  Clock::time_point start;
  size_t next = 0;
  // Input module address -> its image (a pressed button's bit is 0).
  std::map<uint8_t, std::vector<uint8_t>> inputs;
  std::map<uint8_t, Output> outputs;
  std::vector<uint8_t> held;
  // The input module whose last change no poll has answered yet (0: none).
  uint8_t unseen = 0;
  const auto elapsed = [&] {
    return started ? static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() *
                                      speed / 1000)
                   : 0;
  };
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
      held.insert(held.end(), buffer, buffer + n);
    }
    // Frames of 4 or 20 bytes; a byte that starts neither is dropped.
    while (held.size() >= 2) {
      if (held[1] != 2 && held[1] != 18) {
        held.erase(held.begin());
        continue;
      }
      const size_t length = static_cast<size_t>(held[1]) + 2;
      if (held.size() < length) break;
      PanelFrame f;
      std::memcpy(f.data, held.data(), length);
      f.length = static_cast<int32_t>(length);
      held.erase(held.begin(), held.begin() + static_cast<long>(length));
      if (!f.IsValid()) {
        std::printf("at %d invalid: %s\n", elapsed(), Hex(f.data, f.length).c_str());
        continue;
      }
      if (!started) {
        started = true;
        start = Clock::now();
      }
      const uint8_t address = f.data[0], type = f.data[2];
      if (type == kPanelPoll) {
        std::vector<uint8_t>& image = inputs[address];
        if (image.empty()) image.assign(16, 0xFF);
        uint8_t answer[19] = {address, 18, kPanelAnswer};
        std::memcpy(answer + 3, image.data(), 16);
        Write(fd, PanelFrame::Build(answer, 19));
        if (address == unseen) unseen = 0;
        continue;
      }
      if (type == kPanelLampBits || type == kPanelBlinkBits) {
        Output& o = outputs[address];
        if (!o.known) {
          std::memset(o.lamps, 0xFF, 16);
          std::memset(o.blink, 0xFF, 16);
          o.known = true;
        }
        uint8_t* image = type == kPanelLampBits ? o.lamps : o.blink;
        if (f.length == kPanelFrameMax && std::memcmp(image, f.data + 3, 16) != 0) {
          std::memcpy(image, f.data + 3, 16);
          std::printf("at %d module %d %s %s\n", elapsed(), address, type == kPanelLampBits ? "lamps" : "blink",
                      Hex(image, 16).c_str());
        }
      }
      const uint8_t answer[3] = {address, 2, kPanelAnswer};
      Write(fd, PanelFrame::Build(answer, 3));
    }
    // A step waits until the poll of the module has answered the step
    // before it, so that a short press is never lost between two polls.
    while (started && next < steps.size() && steps[next].second <= elapsed() && unseen == 0) {
      const Step& s = steps[next++];
      unseen = s.address;
      std::vector<uint8_t>& image = inputs[s.address];
      if (image.empty()) image.assign(16, 0xFF);
      const uint8_t mask = static_cast<uint8_t>(1u << s.bit);
      image[static_cast<size_t>(s.byteIndex)] =
          static_cast<uint8_t>(s.pressed ? image[static_cast<size_t>(s.byteIndex)] & ~mask
                                         : image[static_cast<size_t>(s.byteIndex)] | mask);
      std::printf("at %d module %d %d.%d %s\n", elapsed(), s.module, s.byteIndex, s.bit,
                  s.pressed ? "pressed" : "released");
    }
  }
  close(fd);
  return 0;
}
