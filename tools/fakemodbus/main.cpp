// fakemodbus: a Modbus/TCP server on loopback in place of a layout's
// controller. It prints every write as
//   unit U module M register R <- B1 B2 ...
// and plays a script of "<second> <module> <register> <byte>" lines into
// its registers (rail currents, button bits), each at its second after the
// start. Usage: fakemodbus [--port N] [--script FILE] [--seconds S]
// With port 0 (the default) the port is ephemeral; the first line printed
// is "listening 127.0.0.1:PORT" once the server accepts connections.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ModbusServer.h"

namespace {

struct ScriptLine {
  double second = 0;
  int module = 0, reg = 0, value = 0;
};

// Lines that do not read as four numbers in range are reported and left out.
std::vector<ScriptLine> ReadScript(const char* path) {
  std::vector<ScriptLine> lines;
  std::ifstream in(path);
  if (!in) std::fprintf(stderr, "fakemodbus: cannot read %s\n", path);
  std::string text;
  int number = 0;
  while (std::getline(in, text) && lines.size() < 10000) {
    ++number;
    if (text.size() > 200) text.resize(200);
    const size_t hash = text.find('#');
    if (hash != std::string::npos) text.resize(hash);
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream words(text);
    ScriptLine line;
    if (!(words >> line.second >> line.module >> line.reg >> line.value) || line.second < 0 || line.second > 86400 ||
        line.module < 0 || line.module > 255 || line.reg < 0 || line.reg > 255 || line.value < 0 ||
        line.value > 0xFFFF) {
      std::fprintf(stderr, "fakemodbus: %s:%d is not \"<second> <module> <register> <byte>\"\n", path, number);
      continue;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  double seconds = 0;
  const char* script = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc)
      port = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--script") == 0 && i + 1 < argc)
      script = argv[++i];
    else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else {
      std::fprintf(stderr, "usage: fakemodbus [--port N] [--script FILE] [--seconds S]\n");
      return 2;
    }
  }
  std::vector<ScriptLine> lines;
  if (script) lines = ReadScript(script);
  ModbusLoopbackServer server(port);
  if (!server.Listening()) {
    std::fprintf(stderr, "fakemodbus: cannot listen on port %d\n", port);
    return 1;
  }
  server.SetWriteObserver([](const ModbusRecordedWrite& w) {
    std::printf("%s\n", w.Text().c_str());
    std::fflush(stdout);
  });
  std::printf("listening %s\n", server.Address().c_str());
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  size_t next = 0;
  for (;;) {
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (; next < lines.size(); ++next) {
      // The script's lines in order; one not yet due holds back those after it.
      if (lines[next].second > now) break;
      server.SetInput(lines[next].module, lines[next].reg, static_cast<uint16_t>(lines[next].value));
      std::printf("script %.1f module %d register %d = %d\n", lines[next].second, lines[next].module, lines[next].reg,
                  lines[next].value);
      std::fflush(stdout);
    }
    if (seconds > 0 && now >= seconds) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}
