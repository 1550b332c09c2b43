#pragma once
// A mutex shared by all processes of the user, named by a path or a plain
// name, as the system uses one to keep a second copy of a program or a second
// writer of a file out.
//
// It is a lock file in the runtime folder ($XDG_RUNTIME_DIR/vel-locks, or
// /tmp/vel-locks-<uid> without a runtime folder) held with flock. The kernel
// drops the lock when the holder ends, however it ends. Within one process a
// table of held names makes a second claim fail as well, from any thread and
// through any object: the mutex is not re-entrant.
//
// Release removes the lock file while still holding it, so the folder keeps
// only the held names' files. A claim that locked a file checks that the path
// still names that file (device and inode) and otherwise opens again, so two
// processes never hold one name through two files. The descriptor is closed
// on exec; a child made by fork without exec shares the parent's lock.
#include "platform/tick.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace plat {

class NamedMutex {
 public:
  // The mutex of a file or folder: spellings of one path ('\' or '/',
  // relative or absolute, "." and "..", symbolic links on the way) name the
  // same mutex.
  static NamedMutex ForPath(const std::filesystem::path& path);
  // The mutex of a name that is not a path (compared byte for byte).
  static NamedMutex ForName(std::string_view name);

  NamedMutex(NamedMutex&& other) noexcept;
  NamedMutex& operator=(NamedMutex&& other) noexcept;
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;
  ~NamedMutex() { Unlock(); }

  // Claims the mutex without waiting: false when another process or another
  // claim in this process (this object included) holds it. Throws
  // std::system_error when the lock file cannot be made (for example when the
  // lock folder is not a private folder of this user).
  bool TryLock();
  // Claims the mutex, waiting up to `timeoutMs` (kInfinite: without limit).
  // The wait polls every few milliseconds; there is no fairness between
  // waiters. False on timeout, and at once when this object holds it already.
  bool Lock(uint32_t timeoutMs = kInfinite);
  // Releases the mutex if this object holds it.
  void Unlock();

  bool IsHeld() const { return fd_ >= 0; }
  const std::filesystem::path& LockFile() const { return lockFile_; }

 private:
  explicit NamedMutex(std::filesystem::path lockFile) : lockFile_(std::move(lockFile)) {}

  std::filesystem::path lockFile_;
  int fd_ = -1;
};

}  // namespace plat
