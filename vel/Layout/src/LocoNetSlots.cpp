// The locomotive slots: which slot the command station gave to which
// locomotive, learnt from its slot reads, and the commands kept pending
// until a locomotive's slot is known.
#include <chrono>

#include "Layout/LocoNet.h"

namespace {

LocoNetTables& Tables() { return *kLocoNetTablesSlot; }

// Taken from the steady clock, so setting the computer's time doesn't disturb the interval in
// LocoNetSetSpeed. The values are good for differences only.
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr int64_t kNullMoveHoldMs = 120000;

void Send3(uint8_t a, uint8_t b, uint8_t c) { LocoNetSend(LocoNetMessage::Build({a, b, c})); }

}  // namespace

// Splits the address into two seven-bit bytes, high part first: 1234 goes as 9 and 82. Addresses
// up to 16383 fit.
void LocoNetRequestLocoAddress(uint16_t locomotive) {
  Send3(0xBF, static_cast<uint8_t>((locomotive >> 7) & 0x7F), static_cast<uint8_t>(locomotive & 0x7F));
}

void LocoNetNullMove(uint8_t slot) { Send3(0xBA, slot, slot); }

void LocoNetRequestSlotOfLoco(uint16_t locomotive) {
  const auto at = Tables().locos.find(locomotive);
  if (at != Tables().locos.end()) Send3(0xBB, at->second.slot, 0);
}

// Searches by slot in a table keyed by locomotive; 0 means that no locomotive is known for the
// slot.
uint16_t LocoNetSlotLoco(uint8_t slot) {
  for (const auto& [loco, entry] : Tables().locos)
    if (entry.slot == slot) return loco;
  return 0;
}

// False means held back, not failed: the slot is unknown, so the address is requested and the
// value waits in the given table for LocoNetSlotRead.
bool LocoNetSendSlotCommand(uint16_t locomotive, uint8_t value, uint8_t opcode, uint8_t mask,
                            std::map<uint16_t, uint8_t>& pending) {
  const auto at = Tables().locos.find(locomotive);
  if (at != Tables().locos.end()) {
    // Bit 7 marks an opcode on LocoNet: a larger value goes as the largest.
    Send3(opcode, at->second.slot, value > 0x7F ? uint8_t{0x7F} : value);
    return true;
  }
  LocoNetRequestLocoAddress(locomotive);
  const auto held = pending.find(locomotive);
  if (held == pending.end())
    pending.emplace(locomotive, value);
  else
    held->second = static_cast<uint8_t>((held->second & ~mask) | (value & mask));
  return false;
}

bool LocoNetSetFunctionBits(uint16_t locomotive, uint8_t value, uint8_t mask) {
  value &= mask;
  const auto at = Tables().locos.find(locomotive);
  if (at != Tables().locos.end()) {
    // The command carries the whole function byte, so the bits outside the mask are filled in from
    // the stored copy: stored 30h with mask 10h and value 0 sends 20h. The copy changes before the
    // station confirms; the slot request below brings back the station's own values.
    at->second.functions = static_cast<uint8_t>((at->second.functions & ~mask) | value);
    value = at->second.functions;
  }
  if (!LocoNetSendSlotCommand(locomotive, value, 0xA1, mask, Tables().pendingFunctions)) return false;
  LocoNetRequestSlotOfLoco(locomotive);
  return true;
}

bool LocoNetSetDirection(uint16_t locomotive, bool forward) {
  return LocoNetSetFunctionBits(locomotive, forward ? kLocoForward : 0, kLocoForward);
}

bool LocoNetSetLight(uint16_t locomotive, bool on) {
  return LocoNetSetFunctionBits(locomotive, on ? kLocoLight : 0, kLocoLight);
}

bool LocoNetSetSpeed(uint16_t locomotive, uint8_t speed) {
  LocoNetTables& t = Tables();
  const int64_t now = NowMs();
  // A negative time means that no speed was set yet. The time is not renewed while the hold lasts,
  // so for one locomotive with a known slot, speeds set at 0, 60 and 130 seconds send a null move
  // at 0 and at 130. Changing the locomotive ends the hold at once.
  const bool held = t.lastSpeedMs >= 0 && t.lastSpeedLoco == locomotive && now - t.lastSpeedMs <= kNullMoveHoldMs;
  if (!held) {
    t.lastSpeedLoco = locomotive;
    t.lastSpeedMs = now;
    const auto at = t.locos.find(locomotive);
    if (at != t.locos.end()) LocoNetNullMove(at->second.slot);
  }
  return LocoNetSendSlotCommand(locomotive, speed, 0xA0, 0xFF, t.pendingSpeeds);
}

// The second locomotive's bits are cleared only if the first one's clearing was sent. The result
// speaks for the second locomotive alone.
bool LocoNetUncouple(uint16_t first, uint8_t firstBits, uint16_t second, uint8_t secondBits) {
  if (LocoNetSetFunctionBits(first, 0, kLocoUncoupleBits)) LocoNetSetFunctionBits(second, 0, kLocoUncoupleBits);
  LocoNetSetFunctionBits(first, firstBits, kLocoUncoupleBits);
  return LocoNetSetFunctionBits(second, secondBits, kLocoUncoupleBits);
}

void LocoNetSlotRead(const LocoNetMessage& message) {
  LocoNetTables& t = Tables();
  // Byte 9 carries the address's high bits: a shorter message names no
  // locomotive and is never read as locomotive 0.
  if (message.length != 14) {
    ++t.shortSlotReads;
    return;
  }
  const uint8_t slot = message.data[2];
  const uint8_t status = message.data[3];
  const uint8_t functions = message.data[6];
  const uint16_t locomotive = static_cast<uint16_t>(message.data[9] * 128 + message.data[4]);
  // For a known locomotive only the slot and functions are renewed. Commands are held only for
  // unknown ones, so there is nothing to send.
  const auto known = t.locos.find(locomotive);
  if (known != t.locos.end()) {
    known->second.slot = slot;
    known->second.functions = functions;
    return;
  }
  // Entered before the held commands are sent, as they look the slot up here and would otherwise
  // be held again.
  t.locos.emplace(locomotive, LocoNetTables::Loco{slot, functions});
  if ((status & 0x30) == 0x20) LocoNetNullMove(slot);
  if (const auto speed = t.pendingSpeeds.find(locomotive); speed != t.pendingSpeeds.end()) {
    // Copied before the erase, which ends the iterator's life.
    const uint8_t value = speed->second;
    t.pendingSpeeds.erase(speed);
    LocoNetSetSpeed(locomotive, value);
  }
  if (const auto f = t.pendingFunctions.find(locomotive); f != t.pendingFunctions.end()) {
    const bool forward = f->second != 0;
    t.pendingFunctions.erase(f);
    LocoNetSetFunctionBits(locomotive, forward ? kLocoForward : 0, kLocoForward);
  }
}
