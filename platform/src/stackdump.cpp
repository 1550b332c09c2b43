#include "platform/stackdump.h"

#include <unistd.h>

#include <boost/stacktrace.hpp>
#include <sstream>

namespace plat {

std::string StackTraceText(int skip) {
  // One more frame: this function itself.
  boost::stacktrace::stacktrace st(static_cast<std::size_t>(skip) + 1, static_cast<std::size_t>(-1));
  std::ostringstream out;
  out << st;
  return out.str();
}

bool WriteStackTrace(int fd, int skip) {
  std::string text = StackTraceText(skip + 1);
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace plat
