#pragma once
// The process-wide recorder and what the channel layer, the cycle step and
// the shell call of it: recording the received parcels, drawing them again
// in view mode, the flush once a minute, the start and the close at exit.
#include <cstdint>
#include <string>

#include "BlackBox/BlackBoxFile.h"

namespace wl {
class TMenu;
}

// Builds the process-wide recorder, unopened, with the start text
// "main bbx", the message line and the top-most boxes; `length` is the
// channel layer's parcel length rule. Made again, it replaces the old one.
void CreateMainBlackBox(ParcelLengthFn length, BlackBoxNotifications notifications = {});
// Flushes and ends the process-wide recorder.
void DestroyMainBlackBox();
// The process-wide recorder, or none before CreateMainBlackBox.
BlackBox* MainBlackBox();

// Appends a received parcel to the process-wide recorder while it records.
void BlackBoxRecord(int32_t stamp, uint8_t kind, const uint8_t* payload, int length);
// The next due record of the replay at the game clock's second.
bool BlackBoxNextRecord(BbxRecord& out);
// Flushes when `now` is more than 59 s after the last flush.
void BlackBoxFlushIfDue(int32_t now);
void BlackBoxClose();

// The folder of "system.bbx": [пути] "ЧерныйЯщик" with its separator (the
// settings file's folder without the key).
std::string BlackBoxFolder();
// The storage period of [настройка] "Хранение" in seconds (days, at least 1).
int32_t BlackBoxStoragePeriod();

// Opens the process-wide recorder for recording or, in view mode, for
// replay, once per run (start record, future-records question, caption).
// `setCaption` gets "Просмотр ЧЯ." and the line-section title in view mode.
struct BlackBoxStartParts {
  bool viewMode = false;
  bool localExchange = false;  // exchange mode other than 0
  std::string lineSectionTitle;
  void (*setCaption)(const std::string& caption) = nullptr;
};
void BlackBoxStart(const BlackBoxStartParts& parts);
// Asks about records newer than the clock; may end the program, or cuts
// the ring to its first block.
void CheckFutureRecords(bool localExchange);
// Removes the black box's commands while it is neither recording nor
// replaying.
void AdjustBlackBoxMenu(wl::TMenu& menu);
