/*
 * Keeps a bounded pool of message buffers and takes apart or wraps the frames they carry. A buffer
 * comes from Alloc, may wait in the received list until TakeReceived hands it out oldest first,
 * and returns through Free for reuse. The pool grows one buffer at a time under a limit that
 * follows channels and clients. The frame functions work on the caller's buffers; the container
 * ones cut out one message per call and rewrite the rest as a shorter container.
 */
#include "Uart/IoManager.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>

#include "Uart/TraktFrame.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"

void IO_tstamp_buffer::Reset(const IO_tstamp_buffer* source) {
  length = 0;
  timeStamp = 0;
  channel = 0;
  next = nullptr;
  if (source) {
    *this = *source;
    // The copy brought the source's link along; kept, it would tie this buffer into a foreign
    // list.
    next = nullptr;
  } else {
    std::memset(data, 0, sizeof data);
  }
}

// Refused input leaves the buffer as it was. On success the channel and link stay untouched, and
// bytes past size keep their earlier contents, so readers must go by length.
uint8_t IO_tstamp_buffer::fill(uint8_t frameKind, const void* bytes, int size, uint32_t stamp) {
  if (size < 1 || size > kIoBufferSize || !bytes) {
    LogError("IO_tstamp_buffer::fill - bad size (+dmp)");
    return 0;
  }
  kind = frameKind;
  std::memcpy(data, bytes, static_cast<size_t>(size));
  length = size;
  timeStamp = stamp;
  return 1;
}

IO_tstamp_buffer* BufferList::PopHead() {
  plat::CsGuard g(lock_);
  IO_tstamp_buffer* b = head_;
  if (b) {
    head_ = b->next;
    b->next = nullptr;
    --count_;
  }
  return b;
}

void BufferList::PushHead(IO_tstamp_buffer* buffer) {
  plat::CsGuard g(lock_);
  buffer->next = head_;
  head_ = buffer;
  ++count_;
}

void BufferList::Append(IO_tstamp_buffer* buffer) {
  plat::CsGuard g(lock_);
  buffer->next = nullptr;
  IO_tstamp_buffer** link = &head_;
  while (*link) link = &(*link)->next;
  *link = buffer;
  ++count_;
}

// Walks the links, not the nodes, so cutting off the only buffer also clears head_. Together with
// PushHead this makes a queue: pushing 1, 2, 3 gives the list 3, 2, 1, and 1 is taken first.
IO_tstamp_buffer* BufferList::TakeTail() {
  plat::CsGuard g(lock_);
  IO_tstamp_buffer** link = &head_;
  if (!*link) return nullptr;
  while ((*link)->next) link = &(*link)->next;
  IO_tstamp_buffer* b = *link;
  *link = nullptr;
  --count_;
  return b;
}

IO_tstamp_buffer* BufferList::Head() {
  plat::CsGuard g(lock_);
  return head_;
}

int BufferList::Count() {
  plat::CsGuard g(lock_);
  return count_;
}

namespace {
// Made on first use and left to the channel layer's end (ShutDown): a
// static destructor would run after the error log is gone.
std::atomic<IO_manager*> g_pool{nullptr};
std::mutex g_poolMade;
}  // namespace

IO_manager& IO_manager::Instance() {
  IO_manager* pool = g_pool.load();
  if (pool) return *pool;
  std::lock_guard g(g_poolMade);
  if (!g_pool.load()) g_pool = new IO_manager();
  return *g_pool.load();
}

void IO_manager::ShutDown() {
  std::lock_guard g(g_poolMade);
  IO_manager* pool = g_pool.exchange(nullptr);
  delete pool;
}

uint32_t UartGameTime() { return static_cast<uint32_t>(GameClock::Instance().Now()); }

// Reuses the longest-freed buffer and grows only when none is free. Null means the limit is
// reached or memory ran out, so callers must check. A reused buffer still holds its old data
// bytes; only the header fields are set anew.
IO_tstamp_buffer* IO_manager::Alloc(uint8_t kind) {
  IO_tstamp_buffer* b = free_.PopHead();
  if (!b) {
    // The slot is taken before the buffer is made, so that threads
    // allocating at once never pass the limit between them.
    int count = allocated_.load();
    do {
      // A failed exchange loads the current value into count, so the limit is tested afresh each
      // turn. With one slot left, one of two competing threads gets it and the other returns null.
      if (count >= limit_.load()) return nullptr;
    } while (!allocated_.compare_exchange_weak(count, count + 1));
    b = new (std::nothrow) IO_tstamp_buffer();
    if (!b) {
      // Gives the reserved slot back; otherwise each failed allocation would shrink the pool for
      // good.
      --allocated_;
      return nullptr;
    }
  }
  b->channel = -1;
  b->length = 0;
  b->kind = kind;
  b->next = nullptr;
  b->timeStamp = UartGameTime();
  return b;
}

IO_tstamp_buffer* IO_manager::AllocStamped() {
  IO_tstamp_buffer* b = Alloc(0);
  if (b) b->timeStamp = UartGameTime();
  return b;
}

void IO_manager::Free(IO_tstamp_buffer* buffer) {
  if (buffer) free_.Append(buffer);
}

void IO_manager::PushReceived(IO_tstamp_buffer* buffer) {
  if (!buffer) return;
  plat::CsGuard g(mainLock_);
  received_.PushHead(buffer);
}

IO_tstamp_buffer* IO_manager::TakeReceived() {
  plat::CsGuard g(mainLock_);
  IO_tstamp_buffer* b = received_.TakeTail();
  if (b) b->timeStamp = UartGameTime();
  return b;
}

void IO_manager::AddChannels(int count) { limit_ += kIoBuffersPerChannel * (count + 1); }
void IO_manager::AddClient() { limit_ += kIoBuffersPerChannel; }
// Only lowers the ceiling: buffers already made stay in circulation, and Alloc makes no new ones
// until the limit is above the count again.
void IO_manager::RemoveClient() { limit_ -= kIoBuffersPerChannel; }

void IO_manager::destroy() {
  for (BufferList* list : {&free_, &received_}) {
    while (IO_tstamp_buffer* b = list->PopHead()) {
      delete b;
      --allocated_;
    }
  }
  // What remains in the count are buffers still held outside both lists; they are not deleted
  // here.
  if (allocated_.load() != 0) LogError("IO_manager::destroy - don't deleted %d buffer(s)", allocated_.load());
}

int UartTimeStampText(const IO_tstamp_buffer& buffer, std::string& text, const char* caption, bool withStamp) {
  char line[128];
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  if (withStamp) {
    const uint32_t s = buffer.timeStamp % 86400u;
    std::snprintf(line, sizeof line, "%02u:%02u:%02u-%02u:%02u:%02u %s", unsigned(utc.tm_hour), unsigned(utc.tm_min),
                  unsigned(utc.tm_sec), s / 3600, s / 60 % 60, s % 60, caption ? caption : "");
  } else {
    const int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::snprintf(line, sizeof line, "%02d:%02d:%02d.%3d %s", utc.tm_hour, utc.tm_min, utc.tm_sec, ms,
                  caption ? caption : "");
  }
  text = line;
  const int held = buffer.length < 0 ? 0 : (buffer.length > kIoBufferSize ? kIoBufferSize : buffer.length);
  for (int i = 0; i < held; ++i) {
    std::snprintf(line, sizeof line, " %02X", buffer.data[i]);
    text += line;
  }
  return static_cast<int>(text.size());
}

// The second message byte counts what follows the first two, so 5 gives a frame of 7. If only 4
// bytes were passed, the last 3 stay zero from the scratch array. An empty message or a second
// byte of 0xFE clears data and length.
uint8_t UartFillPanelFrame(IO_tstamp_buffer& buffer, const uint8_t* message, size_t size) {
  int length = 0;
  if (message && size > 0) {
    if (size <= 1)
      length = 2;
    else if (message[1] != 0xFE)
      length = static_cast<uint8_t>(message[1] + 2);
  }
  if (length == 0) {
    std::memset(buffer.data, 0, sizeof buffer.data);
    buffer.length = 0;
    return 0;
  }
  uint8_t bytes[256] = {};
  std::memcpy(bytes, message, size < static_cast<size_t>(length) ? size : static_cast<size_t>(length));
  return buffer.fill(14, bytes, length, UartGameTime());
}

int UartTkLength(const uint8_t* frame) {
  if (frame[0] != 12 && frame[0] != 13) return 20;
  const int length = frame[2] & 0x1F;
  return length > 20 ? 20 : length;
}

// The last byte is left out of the sum and makes the whole frame add up to 0 modulo 256. For 12,
// 255, 0xE5, 0 the sum is 496, or 240 in a byte, so the checksum is 0x10.
uint8_t UartTkChecksum(const uint8_t* frame, int length) {
  uint8_t sum = 0;
  for (int i = 0; i + 1 < length; ++i) sum = static_cast<uint8_t>(sum + frame[i]);
  return static_cast<uint8_t>(0u - sum);
}

bool UartTkFrameSound(const uint8_t* frame, int held) {
  if (held < 3) return false;
  const int length = UartTkLength(frame);
  if (length < 3 || length > held) return false;
  return UartTkChecksum(frame, length) == frame[length - 1];
}

namespace {
constexpr uint8_t kEmptyTkContainer[5] = {12, 255, 0xE5, 0, 0x10};

bool IsTkContainer(const IO_tstamp_buffer& b) {
  return b.length >= 3 && b.data[0] == 12 && (b.data[2] >> 5) == 7 && (b.data[1] == 255 || b.data[1] == 159);
}

void MakeEmptyTkContainer(IO_tstamp_buffer& b) {
  std::memcpy(b.data, kEmptyTkContainer, sizeof kEmptyTkContainer);
  b.length = sizeof kEmptyTkContainer;
}

int NextFromTk(IO_tstamp_buffer& out, IO_tstamp_buffer& c) {
  if (!IsTkContainer(c)) {
    if (!UartTkFrameSound(c.data, c.length)) {
      c.length = 0;
      return 0;
    }
    // A plain tk frame is the one message of its buffer.
    out = c;
    out.next = nullptr;
    out.length = UartTkLength(c.data);
    // Leaves a container without messages, so the next call returns 0 instead of the same frame
    // again.
    MakeEmptyTkContainer(c);
    return 1;
  }
  const int length = UartTkLength(c.data);
  // A container has 5 bytes of its own plus 6 per message, so under the cap of 20 only 5, 11 and
  // 17 pass. A broken one is emptied, which ends a caller's loop.
  if (length < 5 || length > c.length || (length - 5) % 6 != 0 || !UartTkFrameSound(c.data, c.length)) {
    c.length = 0;
    return 0;
  }
  if (length < 11) return 0;
  const uint8_t kind = c.data[3];
  if ((kind != 4 && kind != 5) || c.data[4] != 4) {
    c.length = 0;
    return 0;
  }
  if (!out.fill(kind, c.data + 5, 4, c.timeStamp)) return 0;
  const int shorter = length - 6;
  // Moves the later messages over the one just read. From a length of 17, bytes 9 to 16 go to 3 to
  // 10; then the length byte becomes 0xEB, byte 9 is zeroed and byte 10 takes the new checksum.
  std::memmove(c.data + 3, c.data + 9, static_cast<size_t>(length - 9));
  c.data[2] = static_cast<uint8_t>(0xE0 | shorter);
  c.data[shorter - 2] = 0;
  c.data[shorter - 1] = UartTkChecksum(c.data, shorter);
  c.length = shorter;
  return 1;
}

int NextFromTrakt(IO_tstamp_buffer& out, IO_tstamp_buffer& c) {
  const size_t held = c.length < 0 ? 0 : static_cast<size_t>(c.length);
  if (held < 4 || TraktFrameType(c.data) != kTraktContainerType) return 0;
  const int outer = TraktFrameLength(c.data);
  if (!TraktFrameLengthOk(c.data, held) || !TraktFrameCrcOk(c.data, held)) {
    c.length = 0;
    return 0;
  }
  const uint8_t* inner = c.data + kTraktHeaderSize;
  // With an outer length of 16 the room is 0, so no inner length passes and the used-up container
  // is cleared.
  const size_t room = static_cast<size_t>(outer - 16);
  const int innerLength = TraktFrameLength(inner);
  if (innerLength < 16 || static_cast<size_t>(innerLength) > room || !TraktFrameLengthOk(inner, room) ||
      !TraktFrameCrcOk(inner, room)) {
    c.length = 0;
    return 0;
  }
  if (!out.fill(9, inner, innerLength, c.timeStamp)) return 0;
  // The rest of the container (and the room of its CRC) moves up.
  const int rest = outer - kTraktHeaderSize - innerLength;
  std::memmove(c.data + kTraktHeaderSize, c.data + kTraktHeaderSize + innerLength, static_cast<size_t>(rest));
  const int shorter = outer - innerLength;
  c.data[0] = static_cast<uint8_t>(shorter);
  c.data[1] = static_cast<uint8_t>(shorter >> 8);
  TraktFrameSetCrc(c.data);
  c.length = shorter;
  return 1;
}
}  // namespace

// out and source must be different buffers, since out's length and kind are overwritten before
// source is read. On a return of 0, out has length 0 but already carries the target kind.
int UartWrapFrame(uint8_t targetKind, IO_tstamp_buffer& out, const IO_tstamp_buffer& source) {
  out.length = 0;
  out.kind = targetKind;
  const int held = source.length < 0 ? 0 : (source.length > kIoBufferSize ? kIoBufferSize : source.length);
  if (source.kind == targetKind) {
    out = source;
    out.next = nullptr;
    out.length = held;
    return 1;
  }
  if (targetKind != 1 && targetKind != 6) return 0;
  if (source.kind == 1 || source.kind == 6) {
    if (!UartTkFrameSound(source.data, held)) return 0;
    out = source;
    out.next = nullptr;
    out.kind = targetKind;
    out.length = UartTkLength(source.data);
    return 1;
  }
  if (source.kind == 4 || source.kind == 5) {
    if (held < 4) return 0;
    // The container layout that NextFromTk takes apart: 0xEB is 0xE0 plus length 11, then kind,
    // size 4, four data bytes, a zero and the checksum.
    const uint8_t frame[11] = {12, 255, 0xEB, source.kind, 4, source.data[0], source.data[1], source.data[2],
                               source.data[3], 0, 0};
    std::memcpy(out.data, frame, sizeof frame);
    out.data[10] = UartTkChecksum(out.data, 11);
    out.timeStamp = source.timeStamp;
    out.length = 11;
    return 1;
  }
  return 0;
}

// Meant to be called until it returns 0. Each success shortens container, so pass a buffer that
// may be altered.
int UartNextContainedFrame(IO_tstamp_buffer& out, IO_tstamp_buffer& container) {
  if (container.length <= 0 || container.length > kIoBufferSize) return 0;
  if (container.kind == 1) return NextFromTk(out, container);
  if (container.kind == 9) return NextFromTrakt(out, container);
  return 0;
}

bool UartIsTkFragment(const IO_tstamp_buffer& buffer) {
  return buffer.kind == 1 && buffer.length >= 3 && buffer.data[0] == 12 && buffer.data[1] == 254 &&
         (buffer.data[2] >> 5) == 6;
}
