#pragma once
// The channel exchange with the model: the start-up of the channel layer,
// the exchange step that takes one received buffer at a time, puts relayed
// pieces together, unpacks containers and hands each message to the
// handler of its protocol kind, and the rule by which new bits combine with
// an object's state byte.
#include <cstdint>
#include <string>
#include <vector>

#include "Uart/IoManager.h"

// 1 when the layer is not started or nothing is pending; the intake's
// result (0) when a frame could not be taken; 0 after a buffer.
uint32_t UartPostStep(uint8_t* modelMemory);
// The same over a memory of `count` state bytes: no write goes past it.
uint32_t UartPostStep(uint8_t* modelMemory, uint32_t count);

// Whether the channel layer has been started (and not shut down).
bool UartExchangeInitialised();
// The mode the layer was started in: 0 display of field equipment, 1
// simulation with field channels.
int UartExchangeMode();
// Whether received Neva and Trakt frames are an outside trainer's commands.
bool UartExchangeExternalTrainer();

// What the exchange step handed on: messages by kind (the handlers of the
// kinds come with their parts; until then a message is dispatched and
// dropped uncounted) and the last message's kind and length.
struct UartDispatchLog {
  uint32_t byKind[16] = {};
  uint8_t lastKind = 0;
  int lastLength = 0;
  uint8_t lastFirstByte = 0;
};
const UartDispatchLog& UartDispatched();

// Relayed pieces of a long frame (tk frames of type 12, subscriber 254,
// third byte 110xxxxx), arriving last first, put back together.
class RelayReassembly {
 public:
  static constexpr int kArea = 3089;
  // Takes one piece: true with the whole message in `out` once piece 0
  // completes it. A piece that does not fit starts nothing (logged once).
  bool Add(const IO_tstamp_buffer& piece, IO_tstamp_buffer& out);

 private:
  uint8_t area_[kArea] = {};
  int total_ = 0;
  int previous_ = -1;
  bool badLogged_ = false;
};

// The new state byte of an object from its old state `s`, the new bits
// `m`, the flags `f`, the set value `c` and the clear mask `d`.
uint8_t UartCombineState(uint8_t s, uint8_t m, uint8_t f, uint8_t c, uint8_t d);

// One line per channel: its title, whether it runs, the bytes it received,
// the counters of its status text, its stop error and its note.
std::vector<std::string> UartChannelSummary();
