#include "Uart/ChannelRecord.h"

#include "Uart/DcBase.h"
#include "Uart/UartClue.h"

UART_ChannelRecord::~UART_ChannelRecord() {
  // The thread uses the converter: it is stopped and joined first.
  if (thread) {
    thread->RequestStop();
    thread->Join();
  }
  delete thread;
  thread = nullptr;
  delete converter;
  converter = nullptr;
}
