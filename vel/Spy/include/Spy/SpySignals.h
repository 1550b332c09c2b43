#pragma once
// The signal watch: a station signal that closes in front of a train that
// made a provisional stop turns the stop into a recorded one, and a signal
// that opens reports to the information centre, places a unit in front of
// it on an empty numbered track, or starts the unit that waited there.
#include <cstdint>

#include "recstore/schema.h"

// The signal's own status codes (no short name in the observer log).
inline constexpr int32_t kSpySignalOpenedStatus = 11;
inline constexpr int32_t kSpySignalClosedStatus = 12;

// A signal of kind 7 left its passing state.
void SpySignalClosed(recstore::DbAddr signal);
// A signal entered its passing state (kind 8: 0 -> 0x81; kind 7: -> 1).
void SpySignalOpened(recstore::DbAddr signal);
// The signal that faces the movement from the signal's own section into
// the section it faces: of kind 7 for mode 4, else of kind 6; 0 when none
// or when the signal belongs to no section.
recstore::DbAddr SpySignalPartner(recstore::DbAddr signal, int mode);
