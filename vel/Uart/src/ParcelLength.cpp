#include "Uart/ParcelLength.h"

#include "Uart/DcBase.h"

// The available bytes are always those held, never an unbounded limit: a
// record read from a file must not send the text search past its block.
int ParcelLength(uint8_t kind, const uint8_t* payload, int available) {
  return UartMessageLength(kind, payload, available);
}
