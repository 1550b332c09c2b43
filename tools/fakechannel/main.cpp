// fakechannel: the field side of the program's recording channel.
//
//   fakechannel <socket path> [--send=STATION:WORD]... [--after=MS] [--seconds=N]
//
// Listens on a local stream socket for the program, records every block the
// program sends (one line each on standard output), and once the program has
// connected and `--after` milliseconds have passed sends the code words of
// `--send` (WORD decimal or 0x hexadecimal) as a field channel would. Ends
// when the program closes the connection or after N seconds (default 60).
// Frames: README.md.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzlib/ByteImage.h"

namespace {

struct Word {
  // ParseWord admits 0 to 255, though a frame carries the station in four bytes.
  int32_t station;
  uint32_t word;
};

int Usage() {
  std::fprintf(stderr, "usage: fakechannel <socket path> [--send=STATION:WORD]... [--after=MS] [--seconds=N]\n");
  return 2;
}

// Splits at the first colon and fills `w` only on success: "5:0x1A" gives station 5 and word 26,
// while "5x:1" is refused because the number must end exactly at the colon.
bool ParseWord(const std::string& text, Word& w) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  char* end = nullptr;
  const long station = std::strtol(text.c_str(), &end, 10);
  if (end != text.c_str() + colon || station < 0 || station > 255) return false;
  // Base 0 lets the prefix choose the notation: 26 and 0x1A are the same word, and a leading 0
  // means octal, so 010 is 8.
  const unsigned long word = std::strtoul(text.c_str() + colon + 1, &end, 0);
  if (*end != '\0' || word > 0xFFFFFFFFul) return false;
  w = {int32_t(station), uint32_t(word)};
  return true;
}

std::string Frame(const Word& w) {
  qz::ByteWriter out;
  // The length counts the station and the word, 4 + 4 bytes, but not its own two, so the whole
  // frame is 10 bytes.
  out.U16(8);
  out.I32(w.station);
  out.U32(w.word);
  return out.Take();
}

// Expects one whole frame, whose length main has already checked to be at least 4, so the station
// is present; the block after it may be empty.
void Report(const std::string& frame) {
  qz::ByteReader r(frame);
  r.U16();
  const int32_t station = r.I32();
  std::string line = "fakechannel: received for station " + std::to_string(station) + ":";
  char hex[8];
  const std::string_view block = r.View(r.Left());
  for (unsigned char c : block) {
    std::snprintf(hex, sizeof hex, " %02X", c);
    line += hex;
  }
  // A block of four bytes is also shown as one number, read the same way as Frame writes a word.
  if (block.size() == 4) {
    char word[32];
    std::snprintf(word, sizeof word, " (code word 0x%06X)", unsigned(qz::ByteReader(block).U32()));
    line += word;
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string path = argv[1];
  std::vector<Word> words;
  long afterMs = 1000, seconds = 60;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    Word w{};
    if (a.rfind("--send=", 0) == 0 && ParseWord(a.substr(7), w)) {
      words.push_back(w);
    } else if (a.rfind("--after=", 0) == 0) {
      afterMs = std::strtol(a.c_str() + 8, nullptr, 10);
    } else if (a.rfind("--seconds=", 0) == 0) {
      seconds = std::strtol(a.c_str() + 10, nullptr, 10);
    } else {
      return Usage();
    }
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its terminating null as well, which the copy below includes.
  if (path.size() >= sizeof address.sun_path) return Usage();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ::unlink(path.c_str());
  // Binding fails on a path that already exists, so a socket file left by an earlier run has to be
  // removed first.
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 1) != 0) {
    std::perror("fakechannel: listen");
    return 1;
  }
  std::printf("fakechannel: listening on %s\n", path.c_str());
  std::fflush(stdout);

  using Clock = std::chrono::steady_clock;
  // The time runs from here, not from the connection, so waiting for the program uses it up too.
  const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
  int peer = -1;
  Clock::time_point sendAt{};
  bool sent = words.empty();
  std::string pending;
  while (Clock::now() < end) {
    // One descriptor is watched at a time: the listener until the program connects, then the
    // connection. The 50 ms limit lets the loop notice `sendAt` and `end` while the line is quiet.
    pollfd p{peer >= 0 ? peer : listener, POLLIN, 0};
    ::poll(&p, 1, 50);
    if (peer < 0) {
      if (p.revents & POLLIN) {
        peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer >= 0) {
          std::printf("fakechannel: the program connected\n");
          std::fflush(stdout);
          sendAt = Clock::now() + std::chrono::milliseconds(afterMs);
        }
      }
      // These poll results belong to the listener and must not be read as the new connection's.
      continue;
    }
    if (!sent && Clock::now() >= sendAt) {
      for (const Word& w : words) {
        const std::string frame = Frame(w);
        // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that
        // would end the process.
        if (::send(peer, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size())) break;
        std::printf("fakechannel: sent to station %d the code word 0x%06X\n", int(w.station), unsigned(w.word));
      }
      std::fflush(stdout);
      // Stays set for the rest of the run, so a later connection does not get the words again.
      sent = true;
    }
    if (p.revents & (POLLIN | POLLHUP)) {
      char buffer[256];
      const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
      if (n <= 0) {
        std::printf("fakechannel: the program closed the channel\n");
        break;
      }
      pending.append(buffer, size_t(n));
      // A stream keeps no frame boundaries: one read may bring several frames or part of one, and
      // the unfinished rest stays in `pending` for the next read.
      while (pending.size() >= 2) {
        const uint16_t length = qz::ByteReader(pending).U16();
        if (length < 4 || length > 64) {
          std::printf("fakechannel: damaged frame (length %u); closing\n", unsigned(length));
          // Bytes of the dropped connection must not be taken for the start of the next one's
          // first frame; with `peer` at -1 the loop accepts again.
          pending.clear();
          ::close(peer);
          peer = -1;
          break;
        }
        // With length 8 a frame is complete at 10 bytes; at 7 the loop waits for more.
        if (pending.size() < 2 + size_t(length)) break;
        Report(pending.substr(0, 2 + size_t(length)));
        pending.erase(0, 2 + size_t(length));
      }
    }
  }
  if (peer >= 0) ::close(peer);
  ::close(listener);
  ::unlink(path.c_str());
  return 0;
}
