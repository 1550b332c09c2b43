// Any bytes as what the recording channel received: frames are taken off
// until more bytes are needed or a length is damaged; each frame taken
// shortens the bytes by its whole size, and a damaged one takes nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Uart/RecordingChannel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string pending(reinterpret_cast<const char*>(data), size);
  for (;;) {
    const size_t before = pending.size();
    int32_t station = 0;
    uint32_t word = 0;
    const RecordingFrame f = TakeRecordingFrame(pending, station, word);
    if (f == RecordingFrame::NeedMore || f == RecordingFrame::Damaged) {
      if (pending.size() != before) __builtin_trap();
      break;
    }
    if (pending.size() >= before || before - pending.size() < 6) __builtin_trap();
  }
  return 0;
}
