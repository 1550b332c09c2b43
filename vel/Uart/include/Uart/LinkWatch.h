#pragma once
// The link watch of the field's controlled points (subscribers): a link
// counts as established once every expected telesignal bit of the
// subscriber came at least once, and as lost when no tk frame of it came
// for 50 seconds of game time. Establishing and losing are reported to the
// train graph, the logic-fault alarm, the event protocol and the set of
// active stations; with "КонтрольСвязиВиден" a station without its link
// shows blank. It works on the tk and skps frames of types 1, 2, 12 and 13.
// GUI thread only.
#include <cstdint>
#include <vector>

#include "Uart/GroupTable.h"
#include "Uart/IoManager.h"
#include "Uart/Telesignals.h"

inline constexpr int32_t kLinkNone = 0;
inline constexpr int32_t kLinkPart = 1;
inline constexpr int32_t kLinkOk = 2;
// Game seconds a link lives after its last counted frame.
inline constexpr int32_t kLinkLifetime = 50;
// The received set holds this many bits.
inline constexpr int32_t kLinkReceivedBits = 256;
// Train-graph actions of a link coming up and going.
inline constexpr uint32_t kLinkUpAction = 38;
inline constexpr uint32_t kLinkLostAction = 37;
inline constexpr uint32_t kLinkObjectBase = 0x7B000000;

struct UartLinkWatchSettings {
  bool watchOn = false;  // [настройка] "КонтрольСвязи"
  bool visible = false;  // [настройка] "КонтрольСвязиВиден"
  bool poll = false;     // "КонтрольСвязи"'s text holds "опрос"
  bool noSecondGroupError = false;  // [совместимость] "ОшибкаНет2Группы"
};
UartLinkWatchSettings& UartLinkWatchOptions();
// Reads the settings; with precompiled tables the watch and the blanking
// are off.
void UartReadLinkWatchSettings(bool precompiled);
// Installs the built records: expected bits above the received set's size
// are cut to it (logged once).
void UartLinkWatchInstall(std::vector<UartWatchRecord> records);

// A tk or skps frame of type 1, 2, 12 or 13 with the watch on: counted
// against its subscriber's record and decoded (into the saved copy while a
// blanked station has no link).
void UartLinkWatchEntry(const IO_tstamp_buffer& frame, UartImage image);
// After the exchange loop: records whose deadline passed by the game time
// `now` are reset, established ones reported lost.
void UartLinkWatchStep(UartImage image, uint32_t now);
void UartLinkWatchStep(UartImage image);
// A station's link is lost (1) or restored (0): the tract check, the active
// stations, and for an observed station the train graph, the logic-fault
// alarm and the event protocol.
void UartObjectChanged(int station, int lost);
// Every watched station reported lost, the records unchanged.
void UartReportAllLost();
// Sets `count` bits of the received set from bit `first` (bits past the
// set are not there to set).
void UartLinkMarkBits(UartWatchRecord& record, int32_t first, int32_t count);
// Marks the received runs of a type-12 frame.
void UartLinkMarkRuns(UartWatchRecord& record, const IO_tstamp_buffer& frame);
int32_t UartLinkBitsSet(const UartWatchRecord& record);
// Direction 1: the station's slice of the model memory into the saved copy,
// zeroed in the memory; direction 0: back.
void UartStationMemorySwap(int32_t lastObject, UartImage image, int32_t firstObject, int direction);
// The saved-state copy (one byte per model index).
std::vector<uint8_t>& UartLinkSavedCopy();
// Back to the start: settings off, copy and logged-once marks cleared.
void UartLinkWatchReset();
