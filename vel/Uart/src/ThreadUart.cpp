#include "Uart/ThreadUart.h"

TThreadUART::TThreadUART(UART_ChannelRecord* record, plat::CriticalSection* sharedLock, const char* name)
    : UartClue(name), sharedLock_(sharedLock), record_(record) {}

void DspPort::WriteControl(uint16_t value) {
  access_.Out16(base_, value);
  control_ = value;
}

uint16_t DspPort::Select(int bank) const {
  // Bank 0 is selected without mask B, every other bank without mask A.
  uint16_t word = static_cast<uint16_t>(control_ | maskA_ | maskB_ | maskC_);
  if (bank == 0)
    word = static_cast<uint16_t>(word & ~maskB_);
  else
    word = static_cast<uint16_t>(word & ~maskA_);
  return word;
}

uint16_t DspPort::Read(uint16_t address, int bank) {
  access_.Out16(base_, Select(bank));
  access_.Out16(static_cast<uint16_t>(base_ + 2), address);
  const uint16_t value = access_.In16(static_cast<uint16_t>(base_ + 4));
  access_.Out16(base_, control_);
  return value;
}

void DspPort::Write(uint16_t address, uint16_t value, int bank) {
  access_.Out16(base_, Select(bank));
  access_.Out16(static_cast<uint16_t>(base_ + 2), address);
  access_.Out16(static_cast<uint16_t>(base_ + 4), value);
  access_.Out16(base_, control_);
}
