#pragma once
// Locks on byte ranges of an open file, shared or exclusive.
//
// They belong to the open file (the open file description), not to the
// process: two opens of one file in the same process conflict with each other
// as two handles do on Windows, and so do opens in different processes. A
// lock ends with Unlock or when the last descriptor of that open is closed.
// Unlike Windows the locks are advisory: they stop other lockers, not reads
// and writes. Locking a range again through the same open converts it
// (shared <-> exclusive) instead of failing.
// A shared lock needs a descriptor open for reading, an exclusive one a
// descriptor open for writing (EBADF otherwise).
#include <cstdint>

namespace plat {

enum class LockKind { Shared, Exclusive };

struct ByteRangeLock {
  // All return false with errno set on failure. TryLock fails with EAGAIN
  // when another open holds a conflicting lock. `length` must be > 0 and the
  // range must fit in a signed 64-bit offset (EINVAL otherwise); a zero length
  // would mean "to the end of the file and beyond" to the kernel.
  static bool Lock(int fd, uint64_t offset, uint64_t length, LockKind kind);  // waits
  static bool TryLock(int fd, uint64_t offset, uint64_t length, LockKind kind);
  static bool Unlock(int fd, uint64_t offset, uint64_t length);
};

}  // namespace plat
