#pragma once
// The graph object's predicted threads: a dispatcher's forecast of one
// train's next run, made at a point of the graph window and carried towards
// the station the dispatcher chose (TF_PREDICT threads of the executed
// graph), and the mark of a normative train that is to be forecast.
#include <cstdint>
#include <functional>
#include <vector>

#include "Hem/HemRecords.h"

class THemGlobal;

// A thread with `first` as its one fact event and a predicted stop at the
// same station and moment (both on park 1, way 1), TF_PREDICT, added to the
// executed graph; `identify` (the identification dialog) is asked for it.
// On OK its forecast start becomes the first event's moment, the matching
// normative thread is marked to be forecast, and the normative route (else
// the thread's own) is applied when it leads elsewhere. On cancel, or when
// the graph has no id left, the thread is gone again. Its ThId, 0 for none.
uint16_t CreatePredictedThread(THemGlobal& g, const HemEvent& first, const std::function<bool(uint16_t thId)>& identify);
// A thread of two events onto a route of at least two stations: the
// forecast stops at the route's last station, the second event moves to the
// route's second station, later by the run over the first span, both on way
// 1, the first event marked as set by hand. False, changing nothing, for
// any other thread or route.
bool ApplyPredictedRoute(THemGlobal& g, HemThread& t, const std::vector<int32_t>& route);
// A TF_PREDICT thread of exactly two events, both at its first station,
// takes the route from that station to `station`; the matching normative
// thread is marked. False when nothing was applied.
bool ExtendPredicted(THemGlobal& g, uint16_t thId, int32_t station);
// Flips TF_PREDICT of a normative thread; clearing it also removes every
// predicted thread of the executed graph with the same train number.
void TogglePredict(THemGlobal& g, uint16_t normThId);
// The matching normative thread of a thread, null for none.
HemThread* MatchingNormative(THemGlobal& g, const HemThread& t);
