#pragma once
// The telesignal tract check of one station: every telesignal bit of the
// station's ".nts" file (a header before each group of 16 bits), coloured
// by the frames the channel layer feeds: light red for a 1, light blue for
// a 0, light grey while no frame came for 7 seconds. A frame of kind 128
// marks the bits that are set in the high byte of the item data instead.
// One check can be open at a time. GUI thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qzlib/NtsFile.h"

namespace wl { class TWindow; }

// The item data: colour in the low three bytes (red in the lowest), the
// kind-128 mark in the high byte.
inline constexpr uint32_t kTractRed = 0x00C0C0FFu;
inline constexpr uint32_t kTractBlue = 0x00FFC0C0u;
inline constexpr uint32_t kTractGrey = 0x00D3D3D3u;
inline constexpr int kTractFrameState = 0;
inline constexpr int kTractFrameMarks = 128;
// Milliseconds without frames after which the items go grey.
inline constexpr uint32_t kTractNoDataMs = 7000;

// The list of a station (number 1..255): its ".nts" file, named by the
// station record's text up to its first '.' ("noname" without one), in the
// composition's folder; the default name of a bit is the text 12067.
NtsList LoadStationNts(int32_t stationNumber);

// The colouring of the items of a list.
class TractCheckItems {
 public:
  explicit TractCheckItems(size_t count) : data_(count, kTractGrey) {}
  // One frame: byte i's bits, most significant first, are items
  // i x 8 + i / 2 + 1 + place (the header of each group skipped); items
  // past the list are not there to colour. True when an item changed.
  bool Feed(const uint8_t* bytes, size_t length, int kind);
  // All items grey (their marks kept); true when an item changed.
  bool Grey();
  const std::vector<uint32_t>& Data() const { return data_; }

 private:
  std::vector<uint32_t> data_;
};

// `CCheckTractTS` for the station of a station window, modeless; nothing
// when the station's code is below 10000 or a check is open.
void RunCheckTractTS(wl::TWindow* parent, int32_t stationCode);
// The open tract check window, or none.
wl::TWindow* OpenTractCheck();
void CloseTractCheck();

// The channel layer's frames of a station: ignored unless the open check
// belongs to this station and a byte is there. The telesignal channel
// table is not built yet, so the check takes the station's frames of any
// channel.
void TractCheckFeed(int32_t stationNumber, int32_t channel, bool allSignals, const uint8_t* bytes, size_t length,
                    int kind);
// The station's data stopped: the open check of this station goes grey.
void TractCheckRefresh(int32_t stationNumber);
void TractCheckRefreshAll();
// The no-data timer's work at the tick count `nowMs`: grey once 7 s passed
// since the last frame (the window's timer calls it).
void TractCheckTimerTick(uint32_t nowMs);

// What the open check shows: its station, the list, the item data, the
// frame counters and whether it shows data (not grey).
struct TractCheckView {
  int32_t station = 0;
  const std::vector<NTS>* list = nullptr;
  const std::vector<uint32_t>* data = nullptr;
  int framesState = 0, framesMarks = 0;
  bool receiving = false;
};
TractCheckView OpenTractCheckView();
