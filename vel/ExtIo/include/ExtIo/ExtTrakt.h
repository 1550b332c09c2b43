#pragma once
// The Trakt telesignal link: the simulated stations appear to an outside
// Trakt dispatching system as its controlled points. Every station goes
// through one channel of the Trakt protocol at least every 3000 ms and on
// the next poll after a change: a 0x0501 frame with its state image, a
// 0x0511 frame with its flash image and, when the state image is longer
// than the station's maximum data length, a 0x0512 frame with the rest.
// The frames come from the station's Trakt address and go to 0x1234.
// Everything runs on the GUI thread.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "ExtIo/ExtIoLink.h"
#include "Uart/TsTable.h"

inline constexpr uint16_t kTraktStateFrame = 0x0501;
inline constexpr uint16_t kTraktFlashFrame = 0x0511;
inline constexpr uint16_t kTraktRestFrame = 0x0512;
inline constexpr uint16_t kTraktReceiver = 0x1234;
inline constexpr uint32_t kTraktStationPeriodMs = 3000;
// The data a Trakt frame of at most 256 bytes carries.
inline constexpr size_t kTraktMaxData = 240;

// The images of a station's telesignal points: point k owns the bits of its
// mask in byte k / 8; its object's state (masked with 0x83) lights them when
// it meets the mask rotated right by the rotation, and bit 7 of the state
// lights them in the flash image. Every byte is then bit-reversed, and the
// state bytes past `maxLength` move to `rest`.
struct ExtTraktImages {
  std::vector<uint8_t> state, flash, rest;
};
ExtTraktImages ExtTraktBuildImages(const std::vector<const TsBinding*>& points, const uint8_t* memory,
                                   uint32_t first, uint32_t last, size_t maxLength);
// A byte with its bits in reverse order.
uint8_t ExtTraktReverse(uint8_t byte);
// A whole Trakt frame: length (data + 16), type, receiver, sender, time,
// id, reserve 0, data, CRC.
std::vector<uint8_t> ExtTraktFrame(uint16_t type, uint16_t sender, uint32_t time, const std::vector<uint8_t>& data);

// What the link needs of a station beside its slice: the index of its
// telesignal subscriber (its table is that of index + 1) and the longest
// data its frames carry; false when the station has none.
bool ExtTraktStationDescriptor(int32_t number, int32_t& subscriberIndex, size_t& maxLength);

class ExtTraktLink {
 public:
  explicit ExtTraktLink(ExtIoTicks ticks = {});

  bool Init();
  void StationChanged(int32_t code);
  // The station to send at tick t (false: none); it is due again at t + 3000.
  bool NextStation(uint32_t t, int32_t& code);
  void Poll();
  void Stop();

  bool Active() const { return channel_ >= 0; }
  const std::vector<int32_t>& Waiting() const { return waiting_; }
  const std::vector<std::pair<int32_t, uint32_t>>& Schedule() const { return schedule_; }
  // Stations sent so far (each a whole set of frames handed to the channel).
  uint32_t Sent() const { return sent_; }

 private:
  bool SendStation(int32_t code);

  ExtIoTicks ticks_;
  std::vector<int32_t> waiting_;
  std::vector<std::pair<int32_t, uint32_t>> schedule_;
  int32_t channel_ = -1;
  uint32_t sent_ = 0;
  bool restLogged_ = false;
};

ExtTraktLink& TheTraktLink();
void ExtTraktLinkStationChanged(int32_t code);
bool ExtTraktNextStation(uint32_t t, int32_t& code);
void ExtTraktLinkPoll();
void ExtTraktLinkStop();
