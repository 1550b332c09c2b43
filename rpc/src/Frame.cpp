/*
 * Converts between frames in memory and their byte layout, and turns interface UUID text into the
 * 16-byte record a frame carries. The reader and the writer handle the head fields in the same
 * order, so a change to one needs the same change in the other. Faults are ordinary frames built
 * through the same writer.
 */
#include "rpc/Frame.h"

#include "qzlib/ByteImage.h"

namespace rpc {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ParseUuid(std::string_view text, std::array<uint8_t, 16>& out) {
  // The text is the groups of the record in reading order: Data1 (8
  // digits), Data2, Data3 (4 each), then Data4 as 4 and 12 digits.
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return false;
  uint8_t bytes[16];
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '-') continue;
    const int hi = HexDigit(text[i]);
    const int lo = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    if (hi < 0 || lo < 0 || n >= 16) return false;
    bytes[n++] = static_cast<uint8_t>(hi << 4 | lo);
    ++i;
  }
  // A stray dash is skipped above, so the count catches it: two extra dashes side by side can
  // leave 30 digits, 15 bytes.
  if (n != 16) return false;
  // Data1, Data2 and Data3 are little-endian in the record.
  const uint8_t order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  // Text 05e75f44 is read as 05 e7 5f 44 and stored as 44 5f e7 05. `out` is written only on
  // success.
  for (size_t i = 0; i < 16; ++i) out[i] = bytes[order[i]];
  return true;
}

bool ReadFrameHead(const uint8_t* data, size_t size, FrameHeader& out) {
  qz::ByteReader r(data, size);
  out.length = r.U32();
  const uint8_t kind = r.U8();
  out.flags = r.U8();
  out.procedure = r.U16();
  out.callId = r.U32();
  r.Bytes(out.iface.uuid.data(), out.iface.uuid.size());
  out.iface.major = r.U16();
  out.iface.minor = r.U16();
  // The fields are already in `out` when a check fails, because the server builds its fault from
  // them.
  if (!r.ok()) return false;
  if (kind > static_cast<uint8_t>(FrameKind::Fault)) return false;
  out.kind = static_cast<FrameKind>(kind);
  // The lower bound comes first: a length below kHeaderSize would wrap in the unsigned
  // subtraction.
  return out.length >= kHeaderSize && out.length - kHeaderSize <= kMaxPayload;
}

std::string WriteFrame(FrameKind kind, const InterfaceId& iface, uint16_t procedure, uint32_t callId,
                       std::string_view payload) {
  qz::ByteWriter w;
  w.U32(static_cast<uint32_t>(kHeaderSize + payload.size()));
  w.U8(static_cast<uint8_t>(kind));
  w.U8(0);
  w.U16(procedure);
  w.U32(callId);
  w.Bytes(iface.uuid.data(), iface.uuid.size());
  w.U16(iface.major);
  w.U16(iface.minor);
  w.Bytes(payload);
  return w.Take();
}

std::string WriteFault(const InterfaceId& iface, uint16_t procedure, uint32_t callId, uint32_t code) {
  qz::ByteWriter payload;
  payload.U32(code);
  return WriteFrame(FrameKind::Fault, iface, procedure, callId, payload.Out());
}

}  // namespace rpc
