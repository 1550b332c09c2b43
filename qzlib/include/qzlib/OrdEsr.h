#pragma once
// The ordered-ESR creator of the shared station functions: the program
// hands over, at start-up, the object that turns station numbers into ESR
// codes and back. Until one is registered the shared functions have none
// and answer nothing.
#include <cstdint>

namespace OE_t {

class Creator {
 public:
  virtual ~Creator() = default;
  // The ESR code of a station number.
  virtual void CodeOfNumber(int32_t& code, int32_t number) const = 0;
  // The station number of an ESR code.
  virtual void NumberOfCode(int32_t& number, int32_t code) const = 0;
};

}  // namespace OE_t

// Registers the creator (none unregisters); the caller keeps it alive.
void SetOrdEsrCreator(const OE_t::Creator* creator);
// The registered creator, or none.
const OE_t::Creator* OrdEsrCreator();
