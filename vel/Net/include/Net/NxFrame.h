#pragma once
// The frames of the peer exchange on the wire (see vel/Net/README.md):
// a 17-byte header {0xA7, kind, data length L, number, CRC-32 of bytes
// 0..12}, then, when L > 0, the CRC-32 of the data and the L data bytes.
// All integers little-endian. The identify record (34 bytes) is the data of
// the first numbered frame a peer sends on a connection.
//
// Everything here reads bytes of a peer: it never stops the program and
// never reads past what it was given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qzlib/ByteImage.h"

inline constexpr uint8_t kNxFrameMark = 0xA7;
inline constexpr size_t kNxHeaderSize = 17;
inline constexpr size_t kNxDataCrcSize = 4;
// Kinds of frames that are no message: identify or pulse, acknowledgement.
inline constexpr uint32_t kNxKindControl = 0xFFFFFFFFu;
inline constexpr uint32_t kNxKindAck = 0xFFFFFFFEu;
// The kind of the notices that concern every kind of message.
inline constexpr uint32_t NWMSG_FOR_ALL = 127;
// The longest frame data this workstation takes from a peer. A header that
// announces more counts as damage: nothing that long is ever sent, and
// waiting for it would hold a buffer of the peer's choosing.
inline constexpr uint32_t kNxMaxDataLength = 8u * 1024 * 1024;

#pragma pack(push, 1)
struct NxFrameHeader {
  uint8_t mark;
  uint32_t kind;
  uint32_t length;
  uint32_t number;
  uint32_t headerCrc;
};
#pragma pack(pop)
static_assert(sizeof(NxFrameHeader) == kNxHeaderSize);

// 17 when L = 0, else 21 + L.
size_t NxFrameLength(uint32_t dataLength);
// The header at the front of `bytes` (at least 17 of them): mark and CRC.
bool NxHeaderValid(const uint8_t* bytes);
// The data CRC of a frame whose whole length is at hand.
bool NxDataValid(const uint8_t* frame);
// Reads the header fields (the caller has 17 bytes).
NxFrameHeader NxReadHeader(const uint8_t* bytes);

// Builds one frame. The number and both CRCs are filled in.
std::string NxBuildFrame(uint32_t kind, uint32_t number, const void* data, uint32_t length);
// Writes the number and the header CRC of a frame built earlier.
void NxStampFrame(uint8_t* frame, uint32_t number);

// What lies at the front of a receive buffer.
struct NxSplit {
  enum Kind { Incomplete, Whole, Drop } kind = Incomplete;
  size_t count = 0;  // bytes of the whole frame, or bytes to drop
};
NxSplit NxFrameSplit(const uint8_t* bytes, size_t size);

// The identify record.
inline constexpr size_t kNxIdentifySize = 34;
inline constexpr char kNxIdentifyText[] = "VUDA first";
struct NxIdentify {
  uint16_t port = 0;   // the sender's listening port (host order)
  uint32_t flags = 0;  // what the sender exchanges with us
};
std::string NxBuildIdentify(uint16_t port, uint32_t flags);
// The stages the check passed, 0..4: length, text, first CRC, second CRC.
// Only 4 is an identify.
int NxCheckIdentify(const uint8_t* data, size_t size, NxIdentify& out);

// "NWMSG_HEM" ... for the data kinds, "UNKNOWN" for any other.
const char* NxMessageTypeName(uint32_t kind);
