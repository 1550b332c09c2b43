// The receipts of telecontrol commands from field equipment.
#include "Tu/TuReceipts.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "Se/ModelMemory.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Tu/TuBlink.h"
#include "Tu/TuCommand.h"
#include "Tu/TuPeriodic.h"
#include "Tu/TuSystem.h"
#include "Uart/ChannelSet.h"
#include "interlocking/ElementAccess.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"
#include "qzlib/TuCodeWords.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace {

// The box keeps the whole program waiting for the answer.
constexpr unsigned kTaskModal = 0x2000;

// Waits for the operator's answer, so code after a call runs only once the box is closed.
void Warn(const std::string& text, uint32_t caption) {
  wl::MessageBox(wl::kNoHandle, text.c_str(), ResourceText(caption).narrow,
                 wl::MB_OK | wl::MB_ICONWARNING | wl::MB_TOPMOST | kTaskModal);
}

// The station's command whose eight code bytes are the two given ones.
std::optional<TuCommand> CommandOfCode(const TuSystem& system, int32_t station, const uint8_t (&code)[2]) {
  const TuStationEntry entry = FindStationEntry(system, station);
  // A zero station number in the entry means the station has no command table to search.
  if (entry.station == 0) return std::nullopt;
  const std::string_view table = system.Commands(entry);
  // The other six bytes of wanted are zero, so a record matches only when its bytes 2 to 7 are
  // zero as well. The code {5, 9} finds 05 09 00 00 00 00 00 00 but not 05 09 01 00 00 00 00 00.
  const uint8_t wanted[8] = {code[0], code[1]};
  for (size_t i = 0; i < table.size() / sizeof(TuCommand); ++i) {
    const TuCommand record = TuCommandAt(table, i);
    if (std::memcmp(record.code, wanted, sizeof wanted) == 0) return record;
  }
  return std::nullopt;
}

// The command's signal lamp goes dark.
void DarkenSignalLamp(const std::optional<TuCommand>& command) {
  // An empty command and one with no signal object both end here, so callers may pass whatever
  // CommandOfCode returned.
  if (!command || command->signalObject == 0) return;
  const o_base lamp(static_cast<recstore::DbAddr>(command->signalObject));
  if (lamp.Address() == 0) return;
  ModelAccessScope access;
  SetObjectState(qz::Value(lamp.HARD_POS), 0);
}

// The resource text is the format and must hold one int conversion. A result longer than 159
// characters is cut.
std::string Formatted(uint32_t id, int value) {
  char text[160];
  std::snprintf(text, sizeof text, ResourceText(id).narrow, value);
  return text;
}

}  // namespace

// Updates the tool image and the signal lamp for each accepted receipt, then goes on to a warning
// only when error is negative. The command may stay unknown: the text then carries the unnamed
// wording and the lamp steps do nothing.
void ShowTuReceipt(TuSystem& system, int result, int32_t error, int32_t stationCode, const uint8_t (&code)[2],
                   int32_t extra) {
  if (!system.ready || result < 0 || result > 11) return;
  const int32_t station = StationIndexByCode(stationCode);
  if (station < 1) return;
  // A station without a channel in the set is dropped before the tool image changes.
  if (UART_ChannelSet::Instance().IndexOf(station) < 0) return;
  const std::optional<TuCommand> command = CommandOfCode(system, station, code);
  const int32_t now = GameClock::Instance().Now();
  SetTuToolImage(system, result, now);
  if (command && command->signalObject != 0 && o_base(static_cast<recstore::DbAddr>(command->signalObject)).Address()) {
    // Result 3 toggles the lamp and 7 darkens it, whatever the error value is.
    if (result == 3) ToggleSignalLamp(system, *command);
    if (result == 7) DarkenSignalLamp(command);
  }
  if (error >= 0) return;
  const char* unnamed = ResourceText(kTextTractBitNoName).narrow;
  const std::string stationName = StationDisplayName(stationCode);
  std::string commandName = unnamed;
  if (command) {
    char name[100];
    if (TuCodeToText(system, command->textOffset, name, sizeof name, station)) commandName = name;
  }
  char codeText[160];
  std::snprintf(codeText, sizeof codeText, ResourceText(kTextTuReceiptCode).narrow, unsigned(code[0]),
                unsigned(code[1]));
  std::string text = std::string(ResourceText(kTextTuReceiptStation).narrow) +
                     (stationName.empty() ? unnamed : stationName) + "\n" +
                     Formatted(kTextTuReceiptStationCode, stationCode) + ResourceText(kTextTuReceiptCommand).narrow +
                     commandName + "\n" + codeText + "\n" + ResourceText(kTextTuReceiptResult).narrow;
  // Results 2 and 4 discard the text built above and show their own warning, even when
  // showReceiptErrors is off. The others add a line to the text.
  switch (result) {
    case 2:
    case 4:
      DarkenSignalLamp(command);
      Warn(ResourceText(result == 2 ? kTextTuChannelRefused : kTextTuReceiptNotDone).narrow, kTextTuErrorCaption);
      SetTuToolImage(system, 0, now);
      return;
    case 6: text += ResourceText(kTextTuReceiptResult6).narrow; break;
    case 8: text += ResourceText(kTextTuReceiptResult8).narrow; break;
    case 9: text += ResourceText(kTextTuReceiptResult9).narrow; break;
    case 10: text += ResourceText(kTextTuReceiptResult10).narrow; break;
    case 11:
      // These two errors end without a box: the lamp is left as it is and the tool image stays at
      // 11.
      if (error == -32 || error == -16) return;
      text += ResourceText(kTextTuReceiptResult11).narrow;
      break;
    default: break;
  }
  text += "\n" + Formatted(kTextTuReceiptError, error);
  if (extra != 0) text += Formatted(kTextTuReceiptExtra, extra);
  // The lamp goes dark and the tool image returns to 0 even when showReceiptErrors suppresses the
  // box.
  DarkenSignalLamp(command);
  if (system.showReceiptErrors) Warn(text, kTextTuReceiptCaption);
  SetTuToolImage(system, 0, now);
}

// Maps the incoming numbers onto ShowTuReceipt: status becomes its result, result its error and
// receiver its extra value. A sender without a station, or a station without a code, is ignored.
void TuTraktReceipt(TuSystem& system, int status, int32_t result, uint16_t sender, uint32_t word, uint16_t receiver) {
  if (status < 0 || status > 11) return;
  const int32_t station = TraktKpNumber(sender, 0);
  if (station < 1) return;
  const int32_t stationCode = StationCode(station);
  if (stationCode == 0) return;
  // The code is the low 16 bits, high byte first: 0x00051234 gives {0x12, 0x34}, and the upper
  // half is dropped.
  const uint8_t code[2] = {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
  ShowTuReceipt(system, status, result, stationCode, code, receiver);
}
