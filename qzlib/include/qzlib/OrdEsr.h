#pragma once
// The ordered-ESR creator of the shared station functions: the program
// hands over, at start-up, the object that turns station numbers into ESR
// codes and back. Until one is registered the shared functions have none
// and answer nothing.
//
// The answers are kept in a process-wide cache of (station number, ESR
// code) pairs that lives as long as the creator that gave them: installing
// another creator (or none) forgets every pair. The cache may be asked from
// any thread.
#include <cstdint>

namespace OE_t {

// The answer of a creator, and of the conversions below, that knows
// nothing: no station has number 0, and no station has code 0.
constexpr int32_t kInvalid = 0;

class Creator {
 public:
  virtual ~Creator() = default;
  // The ESR code of a station number (kInvalid when there is none).
  virtual void CodeOfNumber(int32_t& code, int32_t number) const = 0;
  // The station number of an ESR code (kInvalid when there is none).
  virtual void NumberOfCode(int32_t& number, int32_t code) const = 0;
};

}  // namespace OE_t

// Registers the creator (none unregisters) and forgets the cached pairs;
// the caller keeps the creator alive.
void SetOrdEsrCreator(const OE_t::Creator* creator);
// The registered creator, or none.
const OE_t::Creator* OrdEsrCreator();

// The ESR code of a one-byte station number: the cached pair, else the
// creator's answer, which is cached unless it is OE_t::kInvalid. Without a
// creator OE_t::kInvalid.
int32_t EsrOfStationNumber(uint8_t number);
// The inverse: the station number of an ESR code, the same way. A number
// that does not fit a byte is no answer.
uint8_t StationNumberOfEsr(int32_t code);
