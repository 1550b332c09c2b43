#pragma once
// What the interlocking does when a set route's elements change under it:
// the decision whether a freed section releases its claim, the route, or
// nothing; the release of a route from one of its elements on; the closing
// of signals once a train is in the route; and the tests whether a route
// still stands. Route-objects are OR__REC addresses (the claims that
// elements carry), sections and switches OBJ_REC addresses.
//
// All run inside model access, with the model lock held.
#include <cstdint>
#include <vector>

#include "recstore/schema.h"

// For the route-object of a freed section: 1 the section alone is
// released, 0 the route is released from that section on, 2 nothing is.
int RouteReleaseDecision(recstore::DbAddr routeObject);
// Releases the route from that element to its end (the whole route when
// given the route itself), closing the signals that lead into it; writes
// the release record (kind 17).
void ReleaseRouteFrom(recstore::DbAddr routeObject);
// Closes every open signal of the route whose zone the route no longer
// holds whole (from the first section the signal covers on): after any
// release or cancel no signal stays open over sections free of its route.
void CloseSignalsOfReleasedRoute(recstore::DbAddr route);
// Releases the claims of the switches that are slaves of the section.
void ReleaseSwitchesOfSection(recstore::DbAddr section);
// The check of a section (0: none) of a shunting route; `flag` set when
// the section was freed or a switch moved, clear when it was occupied.
void ShuntingSectionCheck(recstore::DbAddr section, recstore::DbAddr routeObject, int flag);
// Closes the route's signal once the section in front of it belongs to
// the route (the train is in the route).
void RecheckRouteSignal(recstore::DbAddr routeObject);
// Closes the open signals of the section whose section in front is occupied.
void CloseSignalsBeforeOccupied(recstore::DbAddr section);
// A switch changed its position outside a throw: its route is examined
// again and the switch takes the new state.
void SwitchPositionChanged(recstore::DbAddr sw, uint8_t state);
// The claims of the routes that concern the section: its own claim, or,
// for a free approach section, those of the train routes that end at it.
std::vector<recstore::DbAddr> RoutesOfSection(recstore::DbAddr section);
void RecheckRoutesOfSection(recstore::DbAddr section);
// Whether the route still stands from the route-object to the next
// signal's zone (or its end), for a route of the type: every section
// claimed by it, showing locked free and with no unit on it (a shunting
// route's last section may be occupied), every switch claimed by it, in
// the route's position and with no throw queued.
bool IsRouteIntact(recstore::DbAddr routeObject, int type);
// The element (a section or a switch) changed what it shows: every open
// signal of the routes over it whose zone is no longer intact closes, the
// same game second. The occupancy reactions call it, and so does a fault
// that drives or repairs an element outside the setters.
void RecheckRoutesOver(recstore::DbAddr element);
