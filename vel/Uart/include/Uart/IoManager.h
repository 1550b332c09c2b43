#pragma once
// The channel layer's frame buffers: the time-stamped 3072-byte buffer that
// every received or sent frame travels in, the process-wide pool that hands
// them out and carries complete received frames from the channel threads to
// the model thread in arrival order, and the two frame containers (tk and
// Trakt) that carry several short frames inside one.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sync.h"

inline constexpr int kIoBufferSize = 3072;
// Buffers the pool allows per channel (and once more for the workstation).
inline constexpr int kIoBuffersPerChannel = 333;

struct IO_tstamp_buffer {
  // Bytes used in data; for a frame in a send queue the read position.
  int32_t length = 0;
  // Protocol kind of the frame (14 for panel-board frames).
  uint8_t kind = 0;
  uint8_t data[kIoBufferSize] = {};
  // Game time (seconds) when handed out or taken for the model.
  uint32_t timeStamp = 0;
  // Index of the channel that received the frame; -1 until stamped.
  int32_t channel = -1;
  IO_tstamp_buffer* next = nullptr;
  uint8_t spare = 0;

  int FreeSpace() const { return kIoBufferSize - length; }
  // Length, time stamp, channel and link 0; then a copy of `source` (with
  // its link cleared), or zeroed data without one.
  void Reset(const IO_tstamp_buffer* source = nullptr);
  // Kind, `size` bytes and the time stamp; a size outside 1..3072 (or no
  // bytes) is logged and refused (0).
  uint8_t fill(uint8_t frameKind, const void* bytes, int size, uint32_t stamp);
};

// A singly linked list of buffers through their next fields, under its own
// lock.
class BufferList {
 public:
  IO_tstamp_buffer* PopHead();
  void PushHead(IO_tstamp_buffer* buffer);
  void Append(IO_tstamp_buffer* buffer);
  IO_tstamp_buffer* TakeTail();
  IO_tstamp_buffer* Head();
  int Count();
  plat::CriticalSection& Lock() { return lock_; }

 private:
  plat::CriticalSection lock_;
  IO_tstamp_buffer* head_ = nullptr;
  int count_ = 0;
};

class IO_manager {
 public:
  // The process's pool, created on first use.
  static IO_manager& Instance();
  // Frees the process's pool's listed buffers at the channel layer's end
  // (nothing when it was never created).
  static void ShutDown();

  IO_manager() = default;
  ~IO_manager() { destroy(); }
  IO_manager(const IO_manager&) = delete;
  IO_manager& operator=(const IO_manager&) = delete;

  // A buffer from the free list or a new one while the limit allows; null
  // when neither. Channel -1, length 0, the kind and the game time now.
  IO_tstamp_buffer* Alloc(uint8_t kind);
  IO_tstamp_buffer* AllocStamped();
  // Gives a buffer back to the free list (its tail).
  void Free(IO_tstamp_buffer* buffer);
  // A complete received frame, and the oldest one for the model.
  void PushReceived(IO_tstamp_buffer* buffer);
  IO_tstamp_buffer* TakeReceived();

  void AddChannels(int count);
  void AddClient();
  void RemoveClient();
  // Deletes the listed buffers and logs the buffers still out (which it
  // leaves to their holders).
  void destroy();

  int Allocated() const { return allocated_.load(); }
  int Limit() const { return limit_.load(); }
  BufferList& FreeList() { return free_; }
  BufferList& ReceivedList() { return received_; }

 private:
  std::atomic<int> allocated_{0};
  std::atomic<int> limit_{0};
  plat::CriticalSection mainLock_;
  BufferList free_;
  BufferList received_;
};

// The game time for time stamps (seconds).
uint32_t UartGameTime();

// A dump line of the buffer: the time (with `withStamp` the time of day and
// the buffer's stamp, else the time with milliseconds), the caption and the
// data bytes in hex. Returns the text's length.
int UartTimeStampText(const IO_tstamp_buffer& buffer, std::string& text, const char* caption, bool withStamp);
// A panel or LocoNet message of `size` bytes as a kind-14 frame; 0 (and an
// empty buffer) without a message or for one whose second byte is 0xFE. A
// message shorter than its frame is padded with zeros.
uint8_t UartFillPanelFrame(IO_tstamp_buffer& buffer, const uint8_t* message, size_t size);

// The tk frame's length: the length field of a variable frame (types 12 and
// 13; above 20 counts as 20), else 20.
int UartTkLength(const uint8_t* frame);
// The checksum byte over the first `length` - 1 bytes.
uint8_t UartTkChecksum(const uint8_t* frame, int length);
// A tk frame whose tk length lies within the bytes held, is at least 3
// and whose bytes sum to 0.
bool UartTkFrameSound(const uint8_t* frame, int held);

// Wraps `source` as a frame of `targetKind` (a tk container for the Neva
// and Chdc words): 1, or 0 when it cannot be wrapped.
int UartWrapFrame(uint8_t targetKind, IO_tstamp_buffer& out, const IO_tstamp_buffer& source);
// Takes the first frame out of a kind-1 or kind-9 container buffer and
// shortens it: 1, or 0 when none is left. A buffer whose lengths or
// checksums do not hold yields nothing and is emptied.
int UartNextContainedFrame(IO_tstamp_buffer& out, IO_tstamp_buffer& container);
// A kind-1 buffer holding a tk fragment frame (a piece of a split frame).
bool UartIsTkFragment(const IO_tstamp_buffer& buffer);
