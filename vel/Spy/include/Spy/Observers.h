#pragma once
// What the redraw pass tells the train-movement observers: the tracking of
// object changes, the stations that became active or stopped being active,
// and the observers' setting on bad switch states. The observers come with
// their own library (SpyBase.cpp).
#include <cstdint>

// Tracking is on (the tracking settings) and the tracking list is not empty.
bool SpyTrackingOn();
bool SpyTrackingListEmpty();
// Whether the station of the object at a record address is under
// observation (an approach: either station at the ends of its span).
bool SpyIsWatched(uint32_t address);
// Whether the observers track a station (a number, or above the station
// count a code): the tracking list holds it and has it set.
bool SpyStationTracked(int32_t stationNumberOrCode);
// Switches the observation of one station (its code) on or off: a station
// that a peer's tracking server serves is not observed here. Unknown codes
// change nothing. Off also ends the open-end mark of the last event of the
// station's pseudo unit's thread.
void SpySetStationTracked(int32_t stationCode, bool on);
// The same for every station of the composition, in station order.
void SpySetAllStationsTracked(bool on);
// A change of an object of an observed station (its model-memory index);
// all arguments 0 is a processing call: before the redraw pass it reads the
// settings the first time, after the pass it settles the queued changes.
void SpyObjectChanged(uint32_t address, uint8_t newState, uint8_t oldState, int type, int nameKind, int index);
// A station action of the observers (7 stopped being active, 8 became active).
void SpyStationAction(int stationNumber, int kind);
// [настройка] "ОтклОшСтр": a switch's unknown state falls back to its
// processed state instead of 0.
bool SpyKeepsBadSwitchState();
// Adds an element (a model-memory index: the element owning it; a value of
// 0x1000000 or above: a record address) to the tracking display.
void SpyShowTracking(uint32_t indexOrAddress);
