#include "qzlib/OrdEsr.h"

#include <mutex>
#include <vector>
#include "qzlib/GameSlots.h"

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

// The station codes of the game in hand.
constinit const GameSlot<OrdEsrState> kStateSlot("station codes");

OrdEsrState& State() { return *kStateSlot; }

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

namespace {

// One conversion either way: the cached pair, else the creator's answer,
// kept when it is one. A station number must fit its byte.
int32_t Convert(bool ofNumber, int32_t key) {
  OrdEsrState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  for (const OrdEsrPair& p : s.pairs)
    if (ofNumber ? p.number == key : p.code == key) return ofNumber ? p.code : p.number;
  if (!s.creator) return OE_t::kInvalid;
  int32_t answer = OE_t::kInvalid;
  if (ofNumber)
    s.creator->CodeOfNumber(answer, key);
  else
    s.creator->NumberOfCode(answer, key);
  const int32_t number = ofNumber ? key : answer;
  if (answer == OE_t::kInvalid || number <= 0 || number > 255) return OE_t::kInvalid;
  s.pairs.push_back({static_cast<uint8_t>(number), ofNumber ? answer : key});
  return answer;
}

}  // namespace

int32_t EsrOfStationNumber(uint8_t number) { return Convert(true, number); }

uint8_t StationNumberOfEsr(int32_t code) { return static_cast<uint8_t>(Convert(false, code)); }
