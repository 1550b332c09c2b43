#pragma once
// The far end of a serial line on a pseudo-terminal, as the tests play a
// field peer on it: the program opens the slave side by its name, the test
// reads and writes the master side, which does not block.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "testsupport/wait.h"

namespace testsupport {

// Bytes as "%02X " each, for the messages of failed waits.
inline std::string HexBytes(const std::vector<uint8_t>& b) {
  std::string out;
  char t[4];
  for (uint8_t x : b) {
    std::snprintf(t, sizeof t, "%02X ", x);
    out += t;
  }
  return out;
}

struct PtyLine {
  int master = -1, slave = -1;
  std::string slaveName;
  // What the program sent and the test has not taken yet.
  std::vector<uint8_t> heard;
  PtyLine() {
    char name[128] = {};
    EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    slaveName = name;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~PtyLine() {
    close(slave);
    close(master);
  }
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;
  void Drain() {
    uint8_t buffer[512];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) heard.insert(heard.end(), buffer, buffer + n);
  }
  // Waits until `count` bytes came after those taken so far, and takes them.
  std::vector<uint8_t> Take(size_t count) {
    EXPECT_TRUE(WaitUntil(
        [&] {
          Drain();
          return heard.size() >= count;
        },
        std::to_string(count) + " bytes from the program", [&] { return HexBytes(heard); }));
    std::vector<uint8_t> out(heard.begin(), heard.begin() + static_cast<long>(std::min(count, heard.size())));
    heard.erase(heard.begin(), heard.begin() + static_cast<long>(out.size()));
    return out;
  }
  void Say(const std::vector<uint8_t>& b) {
    ASSERT_EQ(write(master, b.data(), b.size()), static_cast<ssize_t>(b.size()));
  }
};

}  // namespace testsupport
