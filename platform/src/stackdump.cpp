#include "platform/stackdump.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

// With libbacktrace the frames carry their function, source file and line
// from the program's debug information; without it (a build that lacks the
// library) only the names that the dynamic symbol tables give.
#ifdef VEL_STACKTRACE_BACKTRACE
#define BOOST_STACKTRACE_USE_BACKTRACE
#endif
#include <boost/stacktrace.hpp>

namespace plat {

namespace {

// "#N module+0xOFFSET function at file:line": the module and the offset
// in it hold whatever the load address of a position-independent program,
// so `addr2line -e module -f OFFSET` finds the line even without the rest.
// `program` is the program's own file: the loader names it as it was
// started (a relative path), which names no file from elsewhere.
std::string FrameLine(std::size_t number, const boost::stacktrace::frame& frame, const std::string& program) {
  std::string line = "#" + std::to_string(number) + " ";
  const void* address = frame.address();
  Dl_info info{};
  char offset[48];
  if (address && ::dladdr(address, &info) != 0 && info.dli_fname) {
    std::snprintf(offset, sizeof offset, "+0x%zx",
                  static_cast<std::size_t>(static_cast<const char*>(address) - static_cast<const char*>(info.dli_fbase)));
    const bool relative = info.dli_fname[0] != '/';
    line += (relative && !program.empty() ? program : std::string(info.dli_fname)) + offset;
  } else {
    std::snprintf(offset, sizeof offset, "%p", address);
    line += offset;
  }
  const std::string name = frame.name();
  if (!name.empty()) line += " " + name;
  const std::string file = frame.source_file();
  if (!file.empty()) line += " at " + file + ":" + std::to_string(frame.source_line());
  return line + "\n";
}

}  // namespace

std::string StackTraceText(int skip) {
  // One more frame: this function itself.
  boost::stacktrace::stacktrace st(static_cast<std::size_t>(skip) + 1, static_cast<std::size_t>(-1));
  std::error_code ec;
  const std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  std::string text;
  for (std::size_t i = 0; i < st.size(); ++i) text += FrameLine(i, st[i], program);
  return text;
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
