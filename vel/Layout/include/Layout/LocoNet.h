#pragma once
// What the program says over LocoNet: the opcode table by which received
// messages are dispatched and described, the sends that take no locomotive
// slot (power, busy, switch requests, the fast-clock slot poll), the start
// sequence, the sensor reports, and the locomotive slots (a command for a
// locomotive whose slot is not known yet asks for it and is replayed when
// the slot read comes). Everything runs on the GUI thread; the tables
// belong to the game in hand.
#include <cstdint>
#include <map>
#include <string>

#include "Uart/DcLoconet.h"
#include "qzlib/GameSlots.h"

// One record of the opcode table.
struct LocoNetOpcode {
  uint8_t opcode;
  const char* shortName;  // may be null
  const char* description;
  void (*receive)(const LocoNetMessage&);                    // may be null
  void (*describe)(const LocoNetMessage&, std::string& out);  // may be null
};
inline constexpr int kLocoNetOpcodeCount = 24;
// The 24 records, in their order.
const LocoNetOpcode* LocoNetOpcodeTable();

// False for a message that is not valid; else its receive routine (when it
// has one) runs and the answer is true.
bool LocoNetDispatch(const LocoNetMessage& message);
// The record's short name (or its description) and its details; "Ошибка КС"
// for a message that is not valid.
std::string LocoNetDescribe(const LocoNetMessage& message);
// Offers the message to every channel of kind 13; none: nothing is sent.
void LocoNetSend(const LocoNetMessage& message);
// Makes LocoNetDispatch the channel layer's handler of received messages.
void InstallLocoNetReceiver();

void LocoNetPowerOn();
void LocoNetPowerOff();
void LocoNetSendBusy();
// LocoNetRequestClockSlot (0xBB, slot 123): Layout/LayoutHardware.h.

// The start of a LocoNet layout or panel: power on, busy, the clock-slot
// poll, then the poll timer of 90000 ms.
inline constexpr unsigned kLocoNetPollMs = 90000;
void LocoNetStart();
// What starts the main window's poll timer: set once by the frame.
void SetLocoNetPollTimerStarter(void (*start)(unsigned intervalMs));

// Address 1..2048, direction 'c' (closed) or 't' (thrown): the request with
// the output on, then off; false (nothing sent) for anything else.
bool LocoNetSwitchRequest(int address, char direction);

// The receive routine of 0xB2: a changed report (any report while the
// panel is of the Brisal kind) goes to the layout's sensor entry.
void LocoNetSensorReport(const LocoNetMessage& message);
// The sensor id of a 0xB2 report (board - 1 high, input - 1 low, sixteen
// inputs a board) and its state.
uint16_t LocoNetSensorId(const LocoNetMessage& message);
int LocoNetSensorState(const LocoNetMessage& message);

// The last reported state of each sensor, and the locomotive slots.
struct LocoNetTables {
  std::map<uint16_t, int> sensors;
  struct Loco {
    uint8_t slot = 0;
    uint8_t functions = 0;
  };
  std::map<uint16_t, Loco> locos;
  std::map<uint16_t, uint8_t> pendingSpeeds;
  std::map<uint16_t, uint8_t> pendingFunctions;
  uint16_t lastSpeedLoco = 0;
  int64_t lastSpeedMs = -1;  // -1: none yet
  // Slot reads too short to carry a locomotive, dropped.
  uint32_t shortSlotReads = 0;
};
inline constinit const GameSlot<LocoNetTables> kLocoNetTablesSlot("LocoNet tables");

// The function byte's bits.
enum : uint8_t { kLocoForward = 0x20, kLocoLight = 0x10, kLocoUncoupleBits = 0x0F };

void LocoNetRequestLocoAddress(uint16_t locomotive);
void LocoNetNullMove(uint8_t slot);
void LocoNetRequestSlotOfLoco(uint16_t locomotive);
// The locomotive the table holds for the slot, 0 when none.
uint16_t LocoNetSlotLoco(uint8_t slot);
bool LocoNetSendSlotCommand(uint16_t locomotive, uint8_t value, uint8_t opcode, uint8_t mask,
                            std::map<uint16_t, uint8_t>& pending);
bool LocoNetSetFunctionBits(uint16_t locomotive, uint8_t value, uint8_t mask);
bool LocoNetSetDirection(uint16_t locomotive, bool forward);
bool LocoNetSetLight(uint16_t locomotive, bool on);
bool LocoNetSetSpeed(uint16_t locomotive, uint8_t speed);
bool LocoNetUncouple(uint16_t first, uint8_t firstBits, uint16_t second, uint8_t secondBits);
// The receive routine of 0xE7; a message of other than 14 bytes is counted
// and dropped.
void LocoNetSlotRead(const LocoNetMessage& message);
