#pragma once
// Pack files: bytes compressed by a run-length code behind the 7-byte header
// "QZPack" and a zero byte. Station composition files are stored packed or
// plain; the reader delivers a plain file's bytes as they stand. The layout
// is in qzpack/README.md.
//
// Opening and closing the file are the caller's business: Attach takes a
// descriptor the caller opened, Detach hands it back. A stream is a plain
// value: a copy saves a reading position (a run partly delivered included),
// and assigning the copy back returns to it.
#include <cstdint>

enum class PackError : uint8_t {
  None = 0,
  Io = 1,       // the file could not be read, written or positioned
  Damaged = 2,  // a packed file holds a run that no writer makes (count 0 or 1)
};

struct PackStream {
  uint8_t value = 0;     // reader: byte being delivered; writer: byte of the last unit
  uint8_t count = 0;     // reader: copies still to deliver; writer: length of the last unit
  int32_t descriptor = -1;
  int32_t packed = 0;    // 1 when the file begins with the header (decided at offset 0)
  int32_t position = 0;  // file offset at which the next operation goes on
  PackError error = PackError::None;  // why the last call returned -1

  // Seeks the descriptor to 0 and starts the stream there.
  void Attach(int fd);
  // Hands the descriptor back and leaves -1 in the stream.
  int Detach();
};

inline constexpr char kPackHeader[7] = {'Q', 'Z', 'P', 'a', 'c', 'k', '\0'};

// Delivers up to `n` bytes: n, or fewer when the data end; -1 when reading
// fails or the packed data are damaged (see `error`).
int32_t QZPackRead(PackStream& stream, void* destination, int32_t n);
// Writes `n` bytes packed (the header first at offset 0). Returns n; -1 for
// n of 0 or below, or when the file takes fewer bytes than written. A
// sequence of writes on one stream makes the same file as one write.
int32_t QZPackWrite(PackStream& stream, const void* source, int32_t n);
