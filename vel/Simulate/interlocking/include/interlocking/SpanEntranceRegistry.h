#pragma once
// The registry of the span-entrance messages that are shown: a message
// about a unit standing before a station's entrance is registered under the
// unit's number (without its marker bit 20) and its key section while its
// window is open, and the entrance-signal notifier shows no second message
// for a pair it holds. The messages are windows (registered on the GUI
// thread); the notifier asks from the model's thread: both are guarded.
#include <cstdint>

// A unit's number as the message names it: NOMER_PE without bit 20.
inline constexpr int32_t kSpanEntranceNumberMask = ~int32_t{0x100000};

void SpanEntranceRegister(int32_t unitNumber, uint32_t keySection);
void SpanEntranceUnregister(int32_t unitNumber, uint32_t keySection);
bool SpanEntranceRegistered(int32_t unitNumber, uint32_t keySection);
