/*
 * Computes a CRC-32 and two 16-bit CRCs one byte at a time from 256-entry tables, and checks whole
 * files against an expected CRC-32. The tables are built on first use and only read afterwards, so
 * calls share no changing state. A file check runs from CheckFileCrc through FileCrc32 to Crc32.
 */
#include "qzlib/crc.h"

#include <array>
#include <fstream>
#include <vector>

#include "qzlib/error.h"

namespace {

// Built at first use by a function-local static: the run-time guarantees a
// concurrent first use waits until the table is complete.
const std::array<uint32_t, 256>& Crc32Table() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

const std::array<uint16_t, 256>& Crc16Table() {
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      // The byte starts in the high half because this CRC shifts left: for n = 1 the set bit
      // reaches 0x8000 after seven shifts, and the eighth gives 0x1021.
      uint16_t c = static_cast<uint16_t>(n << 8);
      for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? static_cast<uint16_t>((c << 1) ^ 0x1021) : static_cast<uint16_t>(c << 1);
      t[n] = c;
    }
    return t;
  }();
  return table;
}

const std::array<uint16_t, 256>& Crc16ReflectedTable() {
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint16_t c = static_cast<uint16_t>(n);
      // Bits leave at the low end here, so n = 0x80 ends as 0x8408.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0x8408) : static_cast<uint16_t>(c >> 1);
      t[n] = c;
    }
    return t;
  }();
  return table;
}

const std::array<uint8_t, 256>& BitReverseTable() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (int n = 0; n < 256; ++n) {
      uint8_t r = 0;
      // Bit k moves to bit 7 - k: 0x06 becomes 0x60.
      for (int k = 0; k < 8; ++k)
        if (n & (1 << k)) r |= static_cast<uint8_t>(0x80 >> k);
      t[n] = r;
    }
    return t;
  }();
  return table;
}

}  // namespace

uint32_t Crc32(const void* data, size_t length) {
  // The formula would also give 0 here; returning early leaves data untouched, so it may be null.
  if (length == 0) return 0;
  const auto& t = Crc32Table();
  auto* p = static_cast<const uint8_t*>(data);
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) crc = t[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

uint16_t Crc16Ccitt(const void* data, size_t length) {
  const auto& t = Crc16Table();
  auto* p = static_cast<const uint8_t*>(data);
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < length; ++i) crc = static_cast<uint16_t>((crc << 8) ^ t[((crc >> 8) ^ p[i]) & 0xFF]);
  return crc;
}

// There is no final inversion, so a long input can be done in pieces by passing each result as the
// next start; zero length returns start unchanged.
uint16_t Crc16Reflected(const void* data, size_t length, uint16_t start) {
  const auto& t = Crc16ReflectedTable();
  auto* p = static_cast<const uint8_t*>(data);
  uint16_t crc = start;
  for (size_t i = 0; i < length; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ t[(crc ^ p[i]) & 0xFF]);
  return crc;
}

// Opening at the end makes tellg give the size. An empty file counts as a failure, and *crc is
// written only on success.
bool FileCrc32(const std::string& path, uint32_t* crc) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  std::streamoff size = in.tellg();
  if (size <= 0) return false;
  std::vector<char> buffer;
  try {
    buffer.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  in.seekg(0);
  in.read(buffer.data(), size);
  if (in.gcount() != size) return false;
  *crc = Crc32(buffer.data(), buffer.size());
  return true;
}

void CheckFileCrc(const std::string& path, uint32_t expected) {
  uint32_t crc = 0;
  bool read = FileCrc32(path, &crc);
  if (read && crc == expected) return;
  if (read && crc == kOutdatedEditionCrc) RaiseErrorFmt("Требуется обновление файла %s", path);
  // Also reached when the file could not be read or is empty.
  RaiseErrorFmt("Испорчен файл %s", path);
}

uint8_t BitReverse8(uint8_t byte) { return BitReverseTable()[byte]; }
