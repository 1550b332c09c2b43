/*
 * Takes and drops advisory locks on byte ranges of an open file with Linux open-file-description
 * locks, which belong to the open description rather than to a process or thread. Each method goes
 * through one fcntl helper and reports failure as false with errno set.
 */
#include "platform/byte_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>

namespace plat {
namespace {

bool Apply(int fd, uint64_t offset, uint64_t length, short type, int cmd) {
  // fcntl takes a length of 0 as "to the end of file", so it is refused; subtracting keeps the
  // range check from overflowing.
  if (length == 0 || offset > static_cast<uint64_t>(INT64_MAX) ||
      length > static_cast<uint64_t>(INT64_MAX) - offset) {
    errno = EINVAL;
    return false;
  }
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required by open-file-description locks
  for (;;) {
    if (::fcntl(fd, cmd, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

short TypeOf(LockKind kind) { return kind == LockKind::Shared ? F_RDLCK : F_WRLCK; }

}  // namespace

bool ByteRangeLock::Lock(int fd, uint64_t offset, uint64_t length, LockKind kind) {
  return Apply(fd, offset, length, TypeOf(kind), F_OFD_SETLKW);
}

bool ByteRangeLock::TryLock(int fd, uint64_t offset, uint64_t length, LockKind kind) {
  if (Apply(fd, offset, length, TypeOf(kind), F_OFD_SETLK)) return true;
  if (errno == EACCES) errno = EAGAIN;  // POSIX allows either for "held by another"
  return false;
}

bool ByteRangeLock::Unlock(int fd, uint64_t offset, uint64_t length) {
  return Apply(fd, offset, length, F_UNLCK, F_OFD_SETLK);
}

}  // namespace plat
