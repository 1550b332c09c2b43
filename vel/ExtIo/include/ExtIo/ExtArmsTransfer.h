#pragma once
// The TS transfer over a channel: the telesignal state of chosen stations
// goes to outside workstations through one of the program's own field
// channels, as raw frames to its converter. Each station keeps a state and
// a flash bit image and the copies last sent; changed bytes go as
// difference frames (at most 7 pairs), and paced by game time the whole
// images go again portion by portion (refresh frames of at most 14 bytes:
// the state image every 30 game seconds, the flash image every 600).
//
// Frame: 0x0C, station number, (c + 5) mod 32 | image << 5 | difference << 6,
// c data bytes, sequence number. Everything runs on the GUI thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "ExtIo/ExtIoLink.h"

// Game seconds of the transfer's clock (the game clock; tests drive their own).
using ExtArmsSeconds = std::function<int32_t()>;

inline constexpr uint32_t kExtArmsPollMs = 333;
inline constexpr int32_t kExtArmsStateRefresh = 30;
inline constexpr int32_t kExtArmsFlashRefresh = 600;
inline constexpr size_t kExtArmsMaxPairs = 7;
inline constexpr size_t kExtArmsMaxRefresh = 14;
// Frame offsets carry 8 bits: bytes past this many are not sent.
inline constexpr size_t kExtArmsMaxImage = 256;

struct ExtArmsTransferEntry {
  int32_t station = 0;  // ESR code
  uint8_t number = 0;   // station number, carried by the frames
  bool changed = false;
  bool unsent = false;
  int32_t imageLength = 0;  // 0 until the first build
  uint8_t sequence = 0x33;  // the first frame carries 0x34
  std::array<int32_t, 2> nextRefresh{};      // state, flash (game seconds)
  std::array<int32_t, 2> refreshPosition{};  // byte offsets
  std::array<std::vector<uint8_t>, 2> previous, current;
};

// Packs the objects (model-memory states and telesignal widths) into the
// two images (as long as `count` bytes, zeroed by the caller); gives the
// number of bytes used.
size_t ExtArmsPackImages(const uint8_t* states, const uint8_t* widths, size_t count, uint8_t* state, uint8_t* flash);

class ExtArmsTransfer {
 public:
  explicit ExtArmsTransfer(ExtIoTicks ticks = {}, ExtArmsSeconds seconds = {});

  bool Init();
  void StationChanged(int32_t code);
  void Poll();
  void Stop();

  bool Active() const { return active_; }
  const std::vector<ExtArmsTransferEntry>& Stations() const { return stations_; }

 private:
  void Rebuild(ExtArmsTransferEntry& e);
  bool Send(ExtArmsTransferEntry& e, int32_t second);
  bool Refresh(ExtArmsTransferEntry& e, int image, int32_t period, int32_t second);
  bool Difference(ExtArmsTransferEntry& e, int image);
  bool SendFrame(ExtArmsTransferEntry& e, int image, bool difference, const std::vector<uint8_t>& data);
  void StatusTrace();

  ExtIoTicks ticks_;
  ExtArmsSeconds seconds_;
  std::vector<ExtArmsTransferEntry> stations_;
  int32_t channel_ = -1;
  int32_t lastNoticed_ = 0;
  bool active_ = false;
  bool polled_ = false;
  uint32_t lastPoll_ = 0;
  bool debug_ = false;
  uint32_t lastStatus_ = 0;
  bool statusWritten_ = false;
};

ExtArmsTransfer& TheArmsTransfer();
bool ExtArmsTransferInit();
void ExtArmsTransferStationChanged(int32_t code);
void ExtArmsTransferPoll();
void ExtArmsTransferStop();
