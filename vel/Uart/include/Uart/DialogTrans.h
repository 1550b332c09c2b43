#pragma once
// The train-information sender: the sections of line (circles) of
// [Диалог-Транс], the packet of the tracked rolling units sent every 5 s on
// the channel named by "ПоездныеПосылки", and the Dialog frames received
// for a circle, which become telesignals. GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "Uart/FieldPartners.h"
#include "Uart/IoManager.h"
#include "Uart/Telesignals.h"

#pragma pack(push, 1)
struct DialogTransCircle {
  uint16_t key;
  int32_t subscriberBase;
  char name[100];  // at most 99 characters and a NUL
  int32_t startCode;
  int32_t endCode;
};
static_assert(sizeof(DialogTransCircle) == 114);

struct DialogTransEntry {
  uint32_t id;
  uint8_t flags;
  uint16_t systemNumber;
  uint16_t actualNumber;
  int32_t stationCode;
  int32_t occupancy;
  uint16_t objectType;
  char objectName[4];
  uint16_t zero;
};
static_assert(sizeof(DialogTransEntry) == 25);
#pragma pack(pop)

inline constexpr uint32_t kDialogSendPeriodMs = 5000;
inline constexpr int kDialogMaxRecords = 83;
inline constexpr int kDialogPacketHead = 54;
inline constexpr int kDialogRecordSize = 36;

// Whether [Диалог-Транс] names a circle ("Круг_…", any case) or a channel.
bool DialogTransConfigured();

class DialogTransSender {
 public:
  // The sender, created on first use (it reads the circles then).
  static DialogTransSender& Instance();
  static bool Exists();
  // Frees it (shut-down).
  static void Shutdown();

  // Reads the circles and the channel name; a bad circle value is shown in
  // a message box and skipped.
  void UartParamParse();
  bool DialogTransFindCircle(uint32_t key, int32_t& subscriberBase) const;
  // The train entries built anew from the tracked units.
  void DialogTransRefresh();
  // Sends the packet once 5 s have passed since the last (tick `nowMs`):
  // the channel's send result, -1 when it was not yet time, 0 when no
  // channel has the name.
  int DialogTransSendStep(uint32_t nowMs);
  // The packet of the current entries.
  std::vector<uint8_t> Packet() const;

  const std::vector<DialogTransCircle>& Circles() const { return circles_; }
  const std::vector<DialogTransEntry>& Entries() const { return entries_; }
  const std::string& ChannelName() const { return channel_; }

 private:
  DialogTransSender();
  std::vector<DialogTransCircle> circles_;
  std::vector<DialogTransEntry> entries_;
  uint32_t lastSend_ = 0;
  std::string channel_;
};

// The entry of one unit (its id, numbers and position part).
DialogTransEntry DialogTransEntryOf(const DialogTrainUnit& unit);
// The occupancy signal of a telesignal address.
int32_t DialogOccupancySignal(uint16_t subscriber, uint16_t bit);
// The redraw pass's step: sends while the sender exists with a circle.
void DialogTransPassStep();
// A received Dialog message: 1 when it belonged to a circle.
int DialogFrameHandler(const IO_tstamp_buffer& message, UartImage image);
