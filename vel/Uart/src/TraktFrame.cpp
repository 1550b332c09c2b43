#include "Uart/TraktFrame.h"

#include "Uart/IoManager.h"
#include "qzlib/crc.h"

namespace {
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

uint16_t TraktFrameLength(const uint8_t* frame) { return Le16(frame); }
uint16_t TraktFrameType(const uint8_t* frame) { return Le16(frame + 2); }

bool TraktFrameLengthOk(const uint8_t* frame, size_t held) {
  if (held < 4) return false;
  const uint16_t length = TraktFrameLength(frame);
  if (TraktFrameType(frame) == kTraktContainerType) return length >= 32 && length <= kIoBufferSize;
  return length >= 16 && length <= 256;
}

bool TraktFrameCrcOk(const uint8_t* frame, size_t held) {
  if (held < 2) return false;
  const uint16_t length = TraktFrameLength(frame);
  if (length < 16 || length > held) return false;
  return Crc16Ccitt(frame, length - 2u) == Le16(frame + length - 2);
}

void TraktFrameSetCrc(uint8_t* frame) {
  const uint16_t length = TraktFrameLength(frame);
  if (length < 2) return;
  const uint16_t crc = Crc16Ccitt(frame, length - 2u);
  frame[length - 2] = static_cast<uint8_t>(crc);
  frame[length - 1] = static_cast<uint8_t>(crc >> 8);
}
