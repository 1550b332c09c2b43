#pragma once
// What the scripted serial peers (the fake command station and the fake
// panel modules) share: the whole-number parse of their script words, the
// command line "--port=PATH --script=FILE [--speed=1..100]" and the raw
// opening of the pseudo-terminal's far end.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace scriptedport {

// The whole text as a number, nothing before or after it.
inline bool Int(const std::string& text, int& out) {
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && p == text.data() + text.size();
}

struct Arguments {
  const char* port = nullptr;
  const char* script = nullptr;
  int speed = 1;  // script seconds to a real second
};

// The command line; false, with the usage line on stderr, when the port or
// the script is missing or the speed is outside 1..100.
inline bool ParseArguments(int argc, char** argv, const char* program, Arguments& a) {
  bool speedOk = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--port=", 7) == 0) a.port = argv[i] + 7;
    if (std::strncmp(argv[i], "--script=", 9) == 0) a.script = argv[i] + 9;
    if (std::strncmp(argv[i], "--speed=", 8) == 0)
      speedOk = Int(argv[i] + 8, a.speed) && a.speed >= 1 && a.speed <= 100;
  }
  if (a.port && a.script && speedOk) return true;
  std::fprintf(stderr, "usage: %s --port=PATH --script=FILE [--speed=1..100]\n", program);
  return false;
}

// Opens the port for reading and writing in raw mode; -1, with the reason
// on stderr, when it cannot be opened.
inline int OpenRawPort(const char* program, const char* port) {
  const int fd = open(port, O_RDWR | O_NOCTTY);
  if (fd < 0) {
    std::fprintf(stderr, "%s: cannot open %s: %s\n", program, port, std::strerror(errno));
    return -1;
  }
  termios tio{};
  if (tcgetattr(fd, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
  }
  return fd;
}

}  // namespace scriptedport
