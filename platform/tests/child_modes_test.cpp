// Modes in which the platform test binary runs as the second process of a
// cross-process test. Started as "<binary> --plat-child <mode> <args...>"; the
// mode runs before GoogleTest's main and ends the process with its result.
//   mutex-try <name>                  0 acquired, 3 busy
//   mutex-hold <name> <ready file>    takes the mutex, creates the ready file,
//                                     then waits to be killed (a minute at most)
//   range-try <file> <off> <len> s|x  0 locked, 3 busy
#include "platform/byte_lock.h"
#include "platform/named_mutex.h"
#include "test_support.h"
#include "testsupport/support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using testsupport::OwnArguments;

int RunMode(const std::vector<std::string>& a) {
  using namespace plat_test;
  const std::string& mode = a[2];
  try {
    if (mode == "mutex-try" && a.size() == 4) {
      plat::NamedMutex m = plat::NamedMutex::ForName(a[3]);
      return m.TryLock() ? kChildAcquired : kChildBusy;
    }
    if (mode == "mutex-hold" && a.size() == 5) {
      plat::NamedMutex m = plat::NamedMutex::ForName(a[3]);
      if (!m.TryLock()) return kChildBusy;
      std::ofstream(a[4]) << "ready";
      ::sleep(60);
      return kChildAcquired;
    }
    if (mode == "range-try" && a.size() == 7) {
      int fd = ::open(a[3].c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0) return kChildError;
      const plat::LockKind kind = a[6] == "s" ? plat::LockKind::Shared : plat::LockKind::Exclusive;
      if (plat::ByteRangeLock::TryLock(fd, std::stoull(a[4]), std::stoull(a[5]), kind)) return kChildAcquired;
      return errno == EAGAIN ? kChildBusy : kChildError;
    }
  } catch (...) {
  }
  return kChildError;
}

[[maybe_unused]] const int kChildHook = [] {
  std::vector<std::string> args = OwnArguments();
  if (args.size() >= 3 && args[1] == "--plat-child") ::_exit(RunMode(args));
  return 0;
}();

}  // namespace
