#pragma once
// For the tests between processes: a workstation's peer exchange in a
// process of its own (the nx_peer tool), driven by lines on its stdin and
// read by lines from its stdout; raw sockets on loopback for the side of a
// peer that the test plays itself; a private folder per test.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Net/NxFrame.h"
#include "testsupport/ports.h"

extern char** environ;

namespace nxtest {

inline uint32_t Ms() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Ports of one test run: a block of its own per process, which no other
// test process and no other listener has.
inline uint16_t PortBase() { return testsupport::ReservedPortBlock(); }

class Folder {
 public:
  explicit Folder(const std::string& name) {
    path_ = std::filesystem::temp_directory_path() / ("nx_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const auto p = path_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

class PeerProcess {
 public:
#ifdef NX_PEER_TOOL
  // The nx_peer tool on a settings file (with a server address: a pupil's).
  explicit PeerProcess(const std::string& ini, const std::string& server = "")
      : PeerProcess(server.empty() ? std::vector<std::string>{NX_PEER_TOOL, ini}
                                   : std::vector<std::string>{NX_PEER_TOOL, ini, server}) {}
#endif
  // A tool driven the same way: argv[0] its path.
  explicit PeerProcess(std::vector<std::string> args) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.emplace_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
    fcntl(out_, F_SETFL, O_NONBLOCK);
  }
  ~PeerProcess() {
    if (pid_ > 0) {
      Say("quit");
      const uint32_t until = Ms() + 3000;
      int status = 0;
      while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (int32_t(Ms() - until) > 0) {
          kill(pid_, SIGKILL);
          waitpid(pid_, &status, 0);
          break;
        }
        usleep(10000);
      }
    }
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
  }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  bool Alive() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  void Say(const std::string& line) {
    const std::string l = line + "\n";
    if (in_ >= 0) (void)!write(in_, l.data(), l.size());
  }
  // The next line beginning with `prefix` within `ms`; lines before it are
  // kept in Seen().
  std::optional<std::string> Wait(const std::string& prefix, uint32_t ms) {
    const uint32_t until = Ms() + ms;
    for (;;) {
      while (next_ < lines_.size()) {
        const std::string& l = lines_[next_++];
        if (l.rfind(prefix, 0) == 0) return l;
      }
      const int32_t left = int32_t(until - Ms());
      if (left <= 0) return std::nullopt;
      ReadSome(left);
    }
  }
  // Every line read so far that begins with `prefix`, after reading for `ms`.
  std::vector<std::string> Collect(const std::string& prefix, uint32_t ms) {
    const uint32_t until = Ms() + ms;
    for (int32_t left; (left = int32_t(until - Ms())) > 0;) ReadSome(left);
    std::vector<std::string> out;
    for (const std::string& l : lines_)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  // Reads until `count` lines with `prefix` were seen or `ms` passed.
  size_t CountUntil(const std::string& prefix, size_t count, uint32_t ms) {
    const uint32_t until = Ms() + ms;
    for (;;) {
      size_t n = 0;
      for (const std::string& l : lines_)
        if (l.rfind(prefix, 0) == 0) ++n;
      const int32_t left = int32_t(until - Ms());
      if (n >= count || left <= 0) return n;
      ReadSome(left);
    }
  }
  void SkipSeen() { next_ = lines_.size(); }

 private:
  void ReadSome(int32_t ms) {
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, std::min(ms, 100)) <= 0) return;
    char buf[4096];
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) {
      usleep(10000);
      return;
    }
    partial_.append(buf, size_t(n));
    for (size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
      lines_.push_back(partial_.substr(0, nl));
      partial_.erase(0, nl + 1);
    }
  }
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string partial_;
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

// The loopback address `ip` (127.x.y.z) with `port` (0: any).
inline sockaddr_in LoopbackAddress(const char* ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, ip, &a.sin_addr);
  return a;
}

// A raw TCP peer played by the test.
class RawPeer {
 public:
  ~RawPeer() { Close(); }
  bool Connect(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = LoopbackAddress("127.0.0.1", port);
    for (int i = 0; i < 100; ++i) {
      if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
      close(fd_);
      usleep(50000);
      fd_ = socket(AF_INET, SOCK_STREAM, 0);
    }
    return false;
  }
  // Connects from the loopback address `source` (127.x.y.z), so that one
  // test can play peers of several addresses.
  bool ConnectFrom(const char* source, uint16_t port) {
    for (int i = 0; i < 100; ++i) {
      fd_ = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in from = LoopbackAddress(source, 0);
      sockaddr_in a = LoopbackAddress("127.0.0.1", port);
      if (bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
          connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
        return true;
      close(fd_);
      fd_ = -1;
      usleep(50000);
    }
    return false;
  }
  // Writes what the socket takes now; false once the peer closed it.
  bool WriteSome(const std::string& bytes, size_t& done) {
    while (done < bytes.size()) {
      const ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        done += size_t(n);
        continue;
      }
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
  }
  // Whether the other side closed the connection (what it sent is read
  // and dropped).
  bool ClosedByOther() {
    char buf[4096];
    for (;;) {
      const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) continue;
      if (n == 0) return true;
      return !(errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  void Adopt(int fd) { fd_ = fd; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int Fd() const { return fd_; }
  bool Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }
  // The frames that arrive within `ms` (stops early once `want` came).
  struct Frame {
    uint32_t kind, length, number;  // unpacked, so that checks can bind to them
    std::string data;
    uint32_t at;
  };
  std::vector<Frame> Read(uint32_t ms, size_t want = SIZE_MAX) {
    std::vector<Frame> out;
    const uint32_t until = Ms() + ms;
    for (int32_t left; out.size() < want && (left = int32_t(until - Ms())) > 0;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, std::min(left, 50)) > 0) {
        char buf[8192];
        const ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) {
          closedByPeer = true;
          break;
        }
        raw.append(buf, size_t(n));
        buffer_.append(buf, size_t(n));
      }
      for (;;) {
        const NxSplit s = NxFrameSplit(reinterpret_cast<const uint8_t*>(buffer_.data()), buffer_.size());
        if (s.kind == NxSplit::Incomplete) break;
        if (s.kind == NxSplit::Whole) {
          const NxFrameHeader h = NxReadHeader(reinterpret_cast<const uint8_t*>(buffer_.data()));
          Frame f{h.kind, h.length, h.number, {}, Ms()};
          if (f.length) f.data = buffer_.substr(kNxHeaderSize + kNxDataCrcSize, f.length);
          out.push_back(f);
        }
        buffer_.erase(0, s.count);
      }
    }
    return out;
  }
  std::string raw;  // every byte received
  bool closedByPeer = false;

 private:
  int fd_ = -1;
  std::string buffer_;
};

inline std::string Frame(uint32_t kind, uint32_t number, const std::string& data) {
  return NxBuildFrame(kind, number, data.data(), static_cast<uint32_t>(data.size()));
}
inline std::string Identify(uint16_t port, uint32_t flags = 0xFFFFFFFFu) {
  return Frame(kNxKindControl, 1, NxBuildIdentify(port, flags));
}
inline std::string Ack(uint32_t number) { return Frame(kNxKindAck, number, {}); }
// A header with a good checksum that announces 2^31 data bytes.
inline std::string OverlongHeader(uint32_t number) {
  std::string h = Frame(1, number, "x").substr(0, kNxHeaderSize);
  const uint32_t huge = 0x80000000u;
  std::memcpy(h.data() + 5, &huge, 4);
  NxStampFrame(reinterpret_cast<uint8_t*>(h.data()), number);
  return h;
}

// Raises this process's limit of open files to `want` (or the hard limit);
// children take it over.
inline rlim_t RaiseFileLimit(rlim_t want) {
  rlimit r{};
  getrlimit(RLIMIT_NOFILE, &r);
  if (r.rlim_cur < want) {
    r.rlim_cur = std::min(want, r.rlim_max);
    setrlimit(RLIMIT_NOFILE, &r);
    getrlimit(RLIMIT_NOFILE, &r);
  }
  return r.rlim_cur;
}

// The settings of one workstation: its exchange port and known peers.
inline std::string Settings(uint16_t port, const std::vector<std::string>& known = {}, const std::string& more = "") {
  std::string s = "[СвязьГИД]\nПорт_Обмена=" + std::to_string(port) + "\n";
  std::string lru;
  for (size_t i = 0; i < known.size(); ++i) {
    const char c = static_cast<char>('1' + i);
    lru += c;
    s += std::string("ИзвестныйАдрес_") + c + "=" + known[i] + "\n";
  }
  if (!lru.empty()) s += "LRUList=" + lru + "\n";
  return s + more;
}

}  // namespace nxtest
