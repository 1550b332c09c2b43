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
#include <string>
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

// One transferred station. The record is copied as a block: its four
// images live in the transfer's image store, the entry holding their
// handles (slot + 1, 0 none); the transfer frees them with the entry.
#pragma pack(push, 1)
struct ExtArmsTransferEntry {
  int32_t station;            // ESR code
  uint8_t number;             // station number, carried by the frames
  uint32_t changed;           // set by a change notice
  uint32_t unsent;            // set by every rebuild
  int32_t imageLength;        // 0 until the first build
  uint8_t sequence;           // the first frame carries 0x34
  int32_t nextRefresh[2];     // state, flash (game seconds)
  int32_t refreshPosition[2]; // byte offsets
  uint32_t previous[2];       // the bytes last sent (state, flash)
  uint32_t current[2];
};
#pragma pack(pop)
static_assert(sizeof(ExtArmsTransferEntry) == 50, "ExtArmsTransferEntry is 50 bytes");

// Packs the objects (model-memory states and telesignal widths) into the
// two images (as long as `count` bytes, zeroed by the caller); gives the
// number of bytes used.
size_t ExtArmsPackImages(const uint8_t* states, const uint8_t* widths, size_t count, uint8_t* state, uint8_t* flash);

// The transfer table ("Распечатка") and the signal table ("РаспечаткаСАТ")
// of a station, as lines of the system trace; none when the station has
// no slice.
std::vector<std::string> ExtArmsTransferTableLines(int32_t code, int32_t number);
std::vector<std::string> ExtArmsSignalTableLines(int32_t code, int32_t number);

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
  // An image of the entry to write: made empty (its handle stored) when
  // it has none yet. Any earlier reference into the store may move then.
  std::vector<uint8_t>& WriteImage(ExtArmsTransferEntry& e, bool current, int image);
  // An image to read; an empty one while it has none.
  const std::vector<uint8_t>& ReadImage(uint32_t handle) const;
  void FreeImages(ExtArmsTransferEntry& e);

  ExtIoTicks ticks_;
  ExtArmsSeconds seconds_;
  std::vector<ExtArmsTransferEntry> stations_;
  std::vector<std::vector<uint8_t>> images_;  // by handle - 1
  std::vector<uint32_t> freeImages_;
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
