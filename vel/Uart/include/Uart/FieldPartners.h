#pragma once
// What the channel layer asks of the subsystems above it when commands and
// link reports come from the field: the telecontrol's decoding and execution
// of received code words and its receipts, the telesignal tract check, the
// set of active stations, the observers, the train graph and the logic-fault
// alarm, and the rolling units of the train-information packet. The channel
// layer stands below them all and calls none of them by name: the start-up
// installs one implementation (vel/shell) before the channels start. Until
// one is installed every question answers "nothing" and every report goes
// nowhere. GUI thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Uart/RelayBoard.h"

// A telecontrol command record as its 132 bytes (the telecontrol's
// `TuCommand`): key object fields at offsets 16 and 20 (32-bit), the flag
// byte at offset 122.
using UartTuRecord = std::array<uint8_t, 132>;

// One rolling unit as the train-information packet needs it, read under the
// model lock by the partner.
struct DialogTrainUnit {
  uint32_t id = 0;            // the unit record's id
  uint32_t address = 0;       // the unit record's address
  int parity = 0;             // the movement parity of its head section
  int32_t trainNumber = 0;    // NOMER_PE
  uint32_t headSection = 0;   // G_PE (record address, 0 none)
  int32_t stationCode = 0;    // the head section's station code
  uint8_t sectionKind = 0;    // the head section's kind byte
  uint8_t sectionSubKind = 0; // its sub-kind byte
  bool hasRecord20000 = false;
  bool linkedRecordTest = false;
  std::string sectionName;    // the head section's name
  // The head section's telesignal address (UartObjectTsAddress): no
  // address is the bit 0xF0F9.
  uint16_t tsSubscriber = 0;
  uint16_t tsBit = 0xF0F9;
};

class UartFieldPartners {
 public:
  virtual ~UartFieldPartners() = default;
  // A code word from a channel (source 5): decoded and its commands
  // executed; false with the decoder's text when it yields no command.
  virtual bool ExecuteCodeWord(uint32_t word, std::string& message) = 0;
  // The station's telecontrol commands of that code executed; false with
  // the lookup's text when none has it.
  virtual bool ExecuteStationCode(int32_t station, uint32_t code, std::string& message) = 0;
  // TuTraktReceipt.
  virtual void TraktReceipt(int status, int32_t result, uint16_t sender, uint32_t word, uint16_t receiver) = 0;
  // TractCheckFeed and TractCheckRefresh.
  virtual void TractCheckFeed(int32_t station, int32_t subscriberIndex, int checkMode, const uint8_t* data,
                              size_t length, int plane) = 0;
  virtual void TractCheckRefresh(int32_t station) = 0;
  // SetStationActive.
  virtual void SetStationActive(int32_t station, bool active) = 0;
  // SpyStationTracked.
  virtual bool StationTracked(int32_t station) = 0;
  // HemEventIntake of an action without unit at the game second `moment`.
  virtual void TrainGraphAction(uint32_t action, uint32_t object, int32_t moment) = 0;
  // LgkAlarmSet.
  virtual void LogicAlarm(int32_t station, bool up) = 0;
  // A configuration report (type 1299) of a station for the open
  // traction-configuration windows.
  virtual void TraktConfigReport(int32_t station, uint16_t type, const uint8_t* data, size_t length) = 0;
  // The table of a station's relay-board status report (type 1284) for the
  // open traction-configuration windows (their message 1317).
  virtual void RelayBoardReport(int32_t station, const RelayBoardTable& table) = 0;
  // The commands of an outside "Неман" workstation: StationIndexByCode (0
  // none), DecodeRouteCommandText and DecodeSwitchCommandText over the
  // station's command table, and ExecuteTuCommand with a priority (10, or
  // 30 for a cancel).
  virtual int32_t StationIndexByCode(int32_t code) = 0;
  virtual bool DecodeRouteCommandText(const char* text, int32_t station, UartTuRecord& record) = 0;
  virtual bool DecodeSwitchCommandText(const char* text, int32_t station, UartTuRecord& record) = 0;
  virtual void ExecuteTuCommand(int32_t station, const UartTuRecord& record, int priority) = 0;
  // The rolling units of the record store.
  virtual std::vector<DialogTrainUnit> TrainUnits() = 0;
  // The poll codes of a station (number from 1): up to four bytes, a 0
  // ends the list.
  virtual void StationPollCodes(int32_t station, uint8_t (&codes)[4]) = 0;
  // The station object a record stands for: its redirection chain followed
  // to the current record (the address itself when it has none).
  virtual uint32_t CurrentObject(uint32_t address) { return address; }
  // A stepped state to the layout elements bound to a model-memory index.
  virtual void LayoutSend(int32_t, int32_t) {}
};

// Installs the implementation (null: the one that does nothing); the
// caller keeps it alive while installed.
void UartSetFieldPartners(UartFieldPartners* partners);
UartFieldPartners& UartPartners();
