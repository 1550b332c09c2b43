#pragma once
// The train graph's services that the forecast calls: the edits of a
// thread's predicted part (HemThread::AppendPredictEvent, RemoveEvent,
// LastTwoStations, MarkStopAtStation in Hem/HemRecords.h) and the lateness
// of a passenger train against its normative path.
#include <cstdint>
#include <ctime>

class Vect_thread;

// The lateness in whole minutes of train `number`'s event of `kind` at
// `station` at `moment` against the first event of the same kind at that
// station on a normative thread of the same number in `norm` (a day's
// difference folded away); 1441 when there is none.
int32_t HemNormativeLateness(Vect_thread& norm, int32_t number, int32_t station, uint32_t kind, time_t moment);
// The same over the normative graph of the game in hand.
int32_t HemNormativeLateness(int32_t number, int32_t station, uint32_t kind, time_t moment);
