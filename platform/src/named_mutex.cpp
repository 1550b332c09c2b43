#include "platform/named_mutex.h"

#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace plat {
namespace {

// Lock files held by this process, guarded by HeldGuard().
std::mutex& HeldGuard() {
  static std::mutex m;
  return m;
}
std::set<std::string>& HeldFiles() {
  static std::set<std::string> s;
  return s;
}

uint64_t Fnv1a64(std::string_view text) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

// The lock file's name: the key's hash, then a readable hint of what it locks.
std::string LockFileName(std::string_view key, std::string_view hint) {
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a64(key)));
  std::string name = hash;
  name += '-';
  for (char c : hint.substr(0, 40)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    name += plain ? c : '_';
  }
  name += ".lock";
  return name;
}

fs::path LockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return fs::path(runtime) / "vel-locks";
  // /tmp is shared by all users: a folder of our own keeps others from
  // planting or blocking our lock files.
  return fs::path("/tmp") / ("vel-locks-" + std::to_string(::geteuid()));
}

[[noreturn]] void Fail(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

// Opens (creating) the lock file inside a folder that must be a real folder
// owned by this user and writable by nobody else.
int OpenLockFile(const fs::path& file) {
  const fs::path folder = file.parent_path();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) Fail(errno, "cannot create lock folder " + folder.string());
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dfd < 0) Fail(errno, "cannot open lock folder " + folder.string());
  struct stat st {};
  if (::fstat(dfd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
    ::close(dfd);
    Fail(EPERM, "lock folder " + folder.string() + " is not private to this user");
  }
  int fd = ::openat(dfd, file.filename().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  int e = errno;
  ::close(dfd);
  if (fd < 0) Fail(e, "cannot open lock file " + file.string());
  return fd;
}

}  // namespace

NamedMutex NamedMutex::ForPath(const fs::path& path) {
  fs::path p = NormalizePath(path.string());
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  if (ec) abs = p;
  fs::path canon = fs::weakly_canonical(abs, ec);
  if (ec) canon = abs.lexically_normal();
  std::string key = canon.string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  fs::path hintPath(key);
  return NamedMutex(LockFolder() / LockFileName("path:" + key, hintPath.filename().string()));
}

NamedMutex NamedMutex::ForName(std::string_view name) {
  return NamedMutex(LockFolder() / LockFileName("name:" + std::string(name), name));
}

NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : lockFile_(std::move(other.lockFile_)), fd_(std::exchange(other.fd_, -1)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
  if (this != &other) {
    Unlock();
    lockFile_ = std::move(other.lockFile_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

// True when the descriptor and the path name one file: a holder that
// released the name has removed its file, and a claim that locked that old
// file in between holds nothing another process can see.
static bool SameFileAsPath(int fd, const fs::path& file) {
  struct stat held {}, named {};
  if (::fstat(fd, &held) != 0) return false;
  if (::lstat(file.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool NamedMutex::TryLock() {
  std::lock_guard<std::mutex> g(HeldGuard());
  if (fd_ >= 0 || HeldFiles().count(lockFile_.string())) return false;
  for (;;) {
    int fd = OpenLockFile(lockFile_);
    for (;;) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      if (e == EWOULDBLOCK) return false;
      Fail(e, "cannot lock " + lockFile_.string());
    }
    if (SameFileAsPath(fd, lockFile_)) {
      HeldFiles().insert(lockFile_.string());
      fd_ = fd;
      return true;
    }
    // The file was removed by its holder's release after we opened it:
    // the name is free, claim it again through the path.
    ::close(fd);
  }
}

bool NamedMutex::Lock(uint32_t timeoutMs) {
  if (IsHeld()) return false;
  const auto start = std::chrono::steady_clock::now();
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (TryLock()) return true;
    if (timeoutMs != kInfinite &&
        std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs))
      return false;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(10));
  }
}

void NamedMutex::Unlock() {
  if (fd_ < 0) return;
  std::lock_guard<std::mutex> g(HeldGuard());
  // Removed while still held, so that only the holder ever removes it and a
  // claim that opened it meanwhile sees it gone and opens again.
  ::unlink(lockFile_.c_str());
  ::close(fd_);  // drops the flock
  fd_ = -1;
  HeldFiles().erase(lockFile_.string());
}

}  // namespace plat
