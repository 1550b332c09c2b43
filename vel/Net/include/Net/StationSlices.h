#pragma once
// The station slices of the model memory between the teacher's server and
// the pupils: the redraw pass marks each changed model index and hands the
// changed slices on at its end; a pupil applies each slice it receives.
#include <cstddef>
#include <cstdint>
#include <vector>

// Records a changed model-memory byte (index 0 belongs to no station).
void MarkStationChanged(int32_t index, int kind);
// Marks the first and the last byte of every station.
void MarkAllStationsChanged();
// Sends every pending change: with address and port 0 to every receiver
// that may view the station, else to that peer only. The changes are used up.
void SendChangedSlices(uint32_t address, uint16_t port);
// The changes waiting to be sent, one range per station: its ESR code and
// the first and last changed index.
struct PendingSlice {
  int32_t code = 0;
  int32_t from = 0, to = 0;
  bool operator==(const PendingSlice&) const = default;
};
std::vector<PendingSlice> PendingSlices();
// SendChangedSlices to every receiver.
void SendStationSlices();

// The 37-byte head of a slice.
inline constexpr size_t kSliceHead = 37;
struct SliceHeader {
  int32_t second = 0;
  int32_t speed = 0;
  int32_t timeMode = 0;
  int32_t code = 0;
  int32_t flags = 0;
  int32_t controlMode = 0;
  int32_t offset = 0;
  int32_t length = 0;
  int32_t redCapVersion = 0;
  uint8_t boards = 0;
};
// False for a payload shorter than the head, a negative offset or length,
// or a length beyond the payload.
bool ReadSliceHeader(const uint8_t* data, size_t size, SliceHeader& out);
std::vector<uint8_t> PackSliceHeader(const SliceHeader& header);

// The handler of sub-kind 17: keeps the slice (from the server's row only)
// and runs the pupil's step at once.
void StoreReceivedSlice(const uint8_t* data, size_t size, uint32_t address, uint16_t port);
// Applies a slice to `memory` of `size` bytes; false when it was refused.
bool ApplySlice(const uint8_t* data, size_t size, uint8_t* memory, uint32_t memorySize);

// The slices a pupil applied for station `station` (a number from 1) in
// this game.
uint32_t SlicesReceived(int32_t station);
// The client table (rows with their rights and connected marks) and the
// slices received per station, into the debug trace (system.dbg), for a
// run that nobody watches.
void TraceClientTable();
