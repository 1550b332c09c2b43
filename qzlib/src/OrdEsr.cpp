#include "qzlib/OrdEsr.h"

#include <mutex>
#include <vector>

namespace {

struct OrdEsrPair {
  uint8_t number;
  int32_t code;
};

// The creator and the pairs learnt from it change together, under one lock:
// the channel threads convert as well as the GUI thread.
struct OrdEsrState {
  std::mutex lock;
  const OE_t::Creator* creator = nullptr;
  std::vector<OrdEsrPair> pairs;  // OrdEsrPairs
};

OrdEsrState& State() {
  static OrdEsrState state;
  return state;
}

}  // namespace

void SetOrdEsrCreator(const OE_t::Creator* creator) {
  OrdEsrState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.creator = creator;
  s.pairs.clear();
}

const OE_t::Creator* OrdEsrCreator() {
  OrdEsrState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.creator;
}

int32_t EsrOfStationNumber(uint8_t number) {
  OrdEsrState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  for (const OrdEsrPair& p : s.pairs)
    if (p.number == number) return p.code;
  if (!s.creator) return OE_t::kInvalid;
  int32_t code = OE_t::kInvalid;
  s.creator->CodeOfNumber(code, number);
  if (code != OE_t::kInvalid) s.pairs.push_back({number, code});
  return code;
}

uint8_t StationNumberOfEsr(int32_t code) {
  OrdEsrState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  for (const OrdEsrPair& p : s.pairs)
    if (p.code == code) return p.number;
  if (!s.creator) return OE_t::kInvalid;
  int32_t number = OE_t::kInvalid;
  s.creator->NumberOfCode(number, code);
  if (number <= 0 || number > 255) return OE_t::kInvalid;
  s.pairs.push_back({static_cast<uint8_t>(number), code});
  return static_cast<uint8_t>(number);
}
