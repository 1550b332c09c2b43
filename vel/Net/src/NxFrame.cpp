/*
 * Builds and checks the two byte layouts exchanged between peers: message frames and the identify
 * record. A frame is a header followed, when it carries data, by a CRC of the data and the data
 * itself. NxBuildFrame lays one out and leaves number and header CRC to NxStampFrame, so a frame
 * can be renumbered without touching its data. NxFrameSplit cuts a received stream back into
 * frames, resuming at the next start mark after damage.
 */
#include "Net/NxFrame.h"

#include <cstring>

#include "qzlib/crc.h"

size_t NxFrameLength(uint32_t dataLength) {
  return dataLength == 0 ? kNxHeaderSize : kNxHeaderSize + kNxDataCrcSize + size_t(dataLength);
}

NxFrameHeader NxReadHeader(const uint8_t* bytes) {
  qz::ByteReader r(bytes, kNxHeaderSize);
  NxFrameHeader h;
  h.mark = r.U8();
  h.kind = r.U32();
  h.length = r.U32();
  h.number = r.U32();
  h.headerCrc = r.U32();
  return h;
}

bool NxHeaderValid(const uint8_t* bytes) {
  const NxFrameHeader h = NxReadHeader(bytes);
  // The CRC covers the 13 bytes before its own field: mark 1, kind 4, length 4, number 4.
  return h.mark == kNxFrameMark && h.headerCrc == Crc32(bytes, 13);
}

// The whole frame must be in memory, as h.length decides how far the CRC reads; NxFrameSplit tests
// the size first.
bool NxDataValid(const uint8_t* frame) {
  const NxFrameHeader h = NxReadHeader(frame);
  if (h.length == 0) return true;
  qz::ByteReader r(frame + kNxHeaderSize, kNxDataCrcSize);
  return r.U32() == Crc32(frame + kNxHeaderSize + kNxDataCrcSize, h.length);
}

void NxStampFrame(uint8_t* frame, uint32_t number) {
  // The number goes in before the CRC is taken, since bytes 9 to 12 are part of what it covers.
  std::memcpy(frame + 9, &number, 4);
  const uint32_t crc = Crc32(frame, 13);
  std::memcpy(frame + 13, &crc, 4);
}

std::string NxBuildFrame(uint32_t kind, uint32_t number, const void* data, uint32_t length) {
  qz::ByteWriter w;
  w.U8(kNxFrameMark);
  w.U32(kind);
  w.U32(length);
  w.U32(number);
  w.U32(0);
  if (length > 0) {
    w.U32(Crc32(data, length));
    w.Bytes(data, length);
  }
  std::string frame = w.Take();
  NxStampFrame(reinterpret_cast<uint8_t*>(frame.data()), number);
  return frame;
}

namespace {
// The offset of the next start mark after the first byte, or the whole
// buffer when there is none.
size_t NextMark(const uint8_t* bytes, size_t size) {
  // The search skips byte 0, the mark just rejected; finding it again would drop nothing and stall
  // the stream.
  const void* next = size > 1 ? std::memchr(bytes + 1, kNxFrameMark, size - 1) : nullptr;
  return next ? size_t(static_cast<const uint8_t*>(next) - bytes) : size;
}
}  // namespace

NxSplit NxFrameSplit(const uint8_t* bytes, size_t size) {
  if (size < kNxHeaderSize) return {};
  if (!NxHeaderValid(bytes)) return {NxSplit::Drop, NextMark(bytes, size)};
  const NxFrameHeader h = NxReadHeader(bytes);
  // Tested before waiting for the rest, or the stream would sit waiting for an oversized frame.
  if (h.length > kNxMaxDataLength) return {NxSplit::Drop, NextMark(bytes, size)};
  const size_t whole = NxFrameLength(h.length);
  if (size < whole) return {};
  if (!NxDataValid(bytes)) return {NxSplit::Drop, NextMark(bytes, size)};
  return {NxSplit::Whole, whole};
}

std::string NxBuildIdentify(uint16_t port, uint32_t flags) {
  qz::ByteWriter body;  // bytes 4..29
  body.FixedText(kNxIdentifyText, 20);
  body.U16(port);
  body.U32(flags);
  qz::ByteWriter w;
  w.U32(Crc32(body.Out().data(), body.Size()));
  w.Bytes(body.Out());
  w.U32(Crc32(w.Out().data(), w.Size()));
  return w.Take();
}

// Returns 4 on success and fills `out` only then; 0 to 3 name the first test that failed.
int NxCheckIdentify(const uint8_t* data, size_t size, NxIdentify& out) {
  if (size != kNxIdentifySize) return 0;
  qz::ByteReader r(data, size);
  const uint32_t firstCrc = r.U32();
  char text[20];
  r.Bytes(text, sizeof text);
  const uint16_t port = r.U16();
  const uint32_t flags = r.U32();
  const uint32_t secondCrc = r.U32();
  if (!r.ok()) return 0;
  // The text and its terminating zero.
  if (std::memcmp(text, kNxIdentifyText, sizeof kNxIdentifyText) != 0) return 1;
  if (firstCrc != Crc32(data + 4, 26)) return 2;
  if (secondCrc != Crc32(data, 30)) return 3;
  out.port = port;
  out.flags = flags;
  return 4;
}

const char* NxMessageTypeName(uint32_t kind) {
  switch (kind) {
    case 0: return "NWMSG_NONE";
    case 1: return "NWMSG_HEM";
    case 2: return "NWMSG_TRN";
    case 4: return "NWMSG_TIME";
    case 5: return "NWMSG_ASOUP_MESSAGE";
    case 127: return "NWMSG_FOR_ALL";
    default: return "UNKNOWN";
  }
}
