#pragma once
// The observers' move report to the train graph and the stop in front of a
// closed signal that may follow it.
#include <cstdint>

#include "recstore/schema.h"

// Reports the move (kind, unit, section, moment) to the train graph; with
// [настройка] "ОстВхСв" on, the answer is the signal-stop check's, else 0.
int SpyEmitMove(uint32_t kind, recstore::DbAddr unit, recstore::DbAddr section, int32_t moment);
// A train whose head stands on the section in front of a closed signal
// facing its way on: ha_SPANSEMASTOP (1), or, on an approach before a
// station track, a provisional station stop on that track (0).
int SpyCheckSignalStop(recstore::DbAddr unit, recstore::DbAddr section, int32_t moment);
// Kinds 0, 8 and 10: the units whose movements the train graph records.
bool SpyIsTrainKind(int kind);
// The signal of `type` (7 or 8; 0: either) among the section's slaves that
// guards the section's end towards `towards` (its STAGE_END); 0 when none.
recstore::DbAddr SpySignalFacing(recstore::DbAddr section, recstore::DbAddr towards, int type);
// The section a signal belongs to (the owner of the signal in SLAVE_SET)
// and the neighbour of that section at the end the signal guards (its
// STAGE_END): the faced section, or 0 when the signal has no section.
recstore::DbAddr SpySignalTarget(recstore::DbAddr signal, recstore::DbAddr* owner = nullptr,
                                 recstore::DbAddr* faced = nullptr);
