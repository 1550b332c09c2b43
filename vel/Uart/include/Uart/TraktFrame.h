#pragma once
// The Trakt frame's header test and CRC. A Trakt frame starts with its
// 16-bit length (CRC included) and its 16-bit type, little-endian, and ends
// with the CRC-16/CCITT-FALSE of every byte before it.
#include <cstddef>
#include <cstdint>

inline constexpr uint16_t kTraktContainerType = 1141;
inline constexpr int kTraktHeaderSize = 14;

uint16_t TraktFrameLength(const uint8_t* frame);
uint16_t TraktFrameType(const uint8_t* frame);
// The length field fits the type: a container (1141) 32..3072 bytes (it
// holds at least one whole frame), any other type 16..256. False when fewer
// than 4 bytes are held.
bool TraktFrameLengthOk(const uint8_t* frame, size_t held);
// The stored CRC equals the CRC over length - 2 bytes; false when the
// length field is below 16 or beyond the bytes held.
bool TraktFrameCrcOk(const uint8_t* frame, size_t held);
// Stores the CRC over length - 2 bytes in the frame's last two bytes; the
// caller holds at least the length field's bytes (and at least 16).
void TraktFrameSetCrc(uint8_t* frame);
