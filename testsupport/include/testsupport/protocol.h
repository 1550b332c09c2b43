#pragma once
// The event protocol read back by the tests: every record of an open
// protocol loop, oldest first. Header only: the tests that read a protocol
// link the core library that writes it.
#include <climits>
#include <vector>

#include "qzlib/EventPro.h"

namespace testsupport {

// The records of the loop (the live protocol too: a read writes its buffer
// out first), oldest first; none when the loop holds none. The packed
// record is filled from locals, never through references into it.
inline std::vector<EventRecord> ProtocolRecords(DiskLoop& loop) {
  std::vector<EventRecord> out;
  int32_t time = 0;
  EventBody body{};
  if (loop.SeekTime(INT32_MIN))
    while (loop.Next(time, body)) out.push_back(EventRecord{time, body});
  return out;
}

}  // namespace testsupport
