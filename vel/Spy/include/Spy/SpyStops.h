#pragma once
// Station stops: the normative graph's stop of a train at a station and the
// departure time a train gets when it starts moving after a stop.
#include <cstdint>

// A movement of parity `parity` (1 odd, 2 even, 0 unknown) over an approach
// whose STAGE_END is `stageEnd` runs on the wrong track: only where more
// than one track joins the two stations (`spanTracks`), and when an even
// movement meets bit 7 set or an odd one meets it clear.
bool SpyWrongWay(int spanTracks, int parity, uint8_t stageEnd);
// Only trains numbered 1 to 999 and 6001 to 6999 take their stop from the
// normative graph.
bool SpyHasNormativeStops(int32_t trainNumber);
// The normative graph's stop of the train at the station (a code): the
// first station stop or start of the thread with that number at the station
// must be a stop followed by a start there; `start` is the start's time and
// `duration` the time between them. False when there is none.
bool SpyNormativeStop(int32_t trainNumber, int32_t stationCode, int32_t& start, int32_t& duration);
// The departure time of a train that arrived at `arrival`, has a normative
// stop of `duration` seconds and moves at `now`: never earlier than two
// minutes ago, otherwise the end of the stop when that is past, else now.
int32_t SpyDepartureTime(int32_t arrival, int32_t duration, int32_t now);

#include "recstore/schema.h"

class SpyUnitRecord;

// A section that is a member of another object's slave set (a number
// board's).
bool SpyIsBoardSection(recstore::DbAddr object);
// A station track with a number board: not an approach, a board section,
// and its name (without the station suffix) carries a non-zero number after
// an apostrophe.
bool SpyIsNumberedTrack(recstore::DbAddr object);
// The signal at the section's end towards the neighbour: 1 open (or a board
// section before an approach), 2 closed long enough, 0 none. `kinds` bit 0
// asks for train signals (type 7, open within 15 s of closing), bit 1 for
// type 8 (state 0x81, 5 s), bit 2 for shunting signals (type 6).
int SpySignalAhead(recstore::DbAddr section, recstore::DbAddr neighbour, int kinds, recstore::DbAddr& signal);
// The head of the unit went from `left` into `entered`: an entry from the
// span (ha_ENTER) and an arrival on a station track (a stop or a passage).
// 1 when an arrival or an entry was recorded; `handled` says the train
// stops on the track.
int SpyTrackArrival(recstore::DbAddr left, recstore::DbAddr entered, SpyUnitRecord& unit, bool& handled);
// The head went from `behind` into `head` and no arrival applied: a
// departure from a station track (ha_START, its time back-dated to the
// normative stop) and the leaving onto the span (ha_LEAVE).
void SpyTrackDeparture(recstore::DbAddr behind, recstore::DbAddr head, SpyUnitRecord& unit, bool handled);
// A train whose head came onto a station track after a provisional stop
// there: the stop is recorded (ha_STOP).
void SpyStopBookkeeping(recstore::DbAddr behind, recstore::DbAddr head, SpyUnitRecord& unit);
// The station a train leaving the track `behind` over `head` heads for:
// walking on from the head, the neighbouring station of the first approach
// met (its number), 0 when another station track or the end of the track
// comes first.
int SpyInfoCentreNextStation(recstore::DbAddr behind, recstore::DbAddr head);
// The passage of a head from one section into the next, as the observers
// record it: the arrival, else the departure, then the stop bookkeeping.
void SpyRecordPassage(recstore::DbAddr from, recstore::DbAddr into, SpyUnitRecord& unit);
