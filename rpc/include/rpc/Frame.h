#pragma once
// Frames of the remote-procedure runtime: one length-prefixed frame per call,
// reply or fault on a TCP connection. The layout is in rpc/README.md.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rpc {

// An interface's identity: its UUID as the 16-byte GUID record (Data1,
// Data2 and Data3 little-endian, then Data4) and its version.
struct InterfaceId {
  std::array<uint8_t, 16> uuid{};
  uint16_t major = 0;
  uint16_t minor = 0;
  bool operator==(const InterfaceId&) const = default;
};

// "05e75f44-5d71-4c20-a3ac-3248f9c82010" -> the GUID record; false when the
// text is not of that form.
bool ParseUuid(std::string_view text, std::array<uint8_t, 16>& out);

enum class FrameKind : uint8_t { Call = 0, Reply = 1, Fault = 2 };

// The fixed part of every frame: the length field (bytes that follow it)
// and the 28 bytes of the header.
constexpr size_t kLengthFieldSize = 4;
constexpr size_t kHeaderSize = 28;
constexpr size_t kFrameHeadSize = kLengthFieldSize + kHeaderSize;
// The largest payload a frame may carry; a longer frame is refused before
// anything is allocated for it. Every array a call carries must fit.
constexpr size_t kMaxPayload = 4u << 20;

struct FrameHeader {
  uint32_t length = 0;  // bytes after the length field: header and payload
  FrameKind kind = FrameKind::Call;
  uint8_t flags = 0;
  uint16_t procedure = 0;
  uint32_t callId = 0;
  InterfaceId iface;

  size_t PayloadSize() const { return length >= kHeaderSize ? length - kHeaderSize : 0; }
};

// Fault codes a fault frame carries (its payload is one u32).
enum FaultCode : uint32_t {
  kFaultUnknownInterface = 1,  // interface UUID or version not served here
  kFaultProcedureRange = 2,    // procedure number outside the interface
  kFaultBadStubData = 3,       // the call's arguments do not decode
  kFaultTooBig = 4,            // frame longer than the maximum
  kFaultBadFrame = 5,          // not a call frame, or a damaged header
  kFaultServer = 6,            // the routine failed inside the server
  kFaultAccessDenied = 7,      // the caller's address is not served
};

// Reads the 32 bytes of a frame's head. False when they are short, the kind
// is unknown, or the length is outside [kHeaderSize, kHeaderSize +
// kMaxPayload]; the header is filled as far as it was read (call id
// included, so that a fault can answer the call).
bool ReadFrameHead(const uint8_t* data, size_t size, FrameHeader& out);

// A whole frame: head then payload.
std::string WriteFrame(FrameKind kind, const InterfaceId& iface, uint16_t procedure, uint32_t callId,
                       std::string_view payload);
std::string WriteFault(const InterfaceId& iface, uint16_t procedure, uint32_t callId, uint32_t code);

}  // namespace rpc
