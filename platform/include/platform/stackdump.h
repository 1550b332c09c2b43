#pragma once
// Text stack traces written where the system writes a minidump.
#include <string>

namespace plat {

// Appends the current thread's stack, one frame a line ("#N module+0xOFFSET
// function at file:line", the last two where known), to the open file
// descriptor. `skip` frames of the caller's own are left out. Returns false
// when nothing could be written.
bool WriteStackTrace(int fd, int skip = 0);

// The current thread's stack as text.
std::string StackTraceText(int skip = 0);

}  // namespace plat
