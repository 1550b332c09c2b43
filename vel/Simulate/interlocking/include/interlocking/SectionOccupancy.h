#pragma once
// The section-occupancy interface between the movement and the
// interlocking, both ways.
//
// What the movement engine hands the interlocking when a unit's head
// enters a section and when the last unit has left one: the section's
// occupation in the model memory, the reactions of the route logic
// (SectionOccupied, SectionFreed) and the section's train-number display.
// Sections are record addresses of track-section objects.
//
// What the interlocking tells the movement, which stands above it: a
// signal's aspect changed, a haul section's occupation changed. The
// movement's waiting lists hear them through OccupancyEvents, which the
// start-up installs once (InstallWaitingListeners, movement/Waiting.h); an
// event while none is installed is a fault of the start-up and stops.
#include <cstdint>

#include "recstore/schema.h"

// The element (the unit's head section when a unit is given and the
// element is 0) becomes occupied: the route logic reacts, the state byte
// shows it (bit 0 set, bits 0x81 kept) and its number display is rebuilt.
void HeadSectionRefresh(const recstore::PeRec* unit, recstore::DbAddr element);
// The section is free of units: the route logic reacts and the state byte
// shows it free (0x81, the blinking occupation, becomes 0x82; else 0).
void ReleaseSectionInInterlocking(recstore::DbAddr section);
// The section's train-number display forgets the unit that left it.
void TrainNumberLeftSection(recstore::DbAddr unit, recstore::DbAddr section);

// The block of the haul: the free run ahead of a section for a unit (the
// largest integer when no block governs the section), and the block's
// answer to a unit that asks to enter at a section (0: it may).
int32_t HaulFreeRunAhead(recstore::DbAddr unit, recstore::DbAddr section);
int32_t HaulBlockQuery(recstore::DbAddr section, recstore::DbAddr unit, int flag, int32_t value);

// A unit stopped with its head on an approach element whose next element is
// no approach element: the approach zones hear of it.
void UnitStoppedInApproach(recstore::DbAddr unit);

class OccupancyEvents {
 public:
  virtual ~OccupancyEvents() = default;
  // The aspect of the signal changed; `opened` when it was set open by a
  // route (the units waiting at it start).
  virtual void SignalChanged(recstore::DbAddr signal, bool opened) = 0;
  // A haul section's occupation changed: the unit running towards it plans
  // its movement again.
  virtual void SectionChanged(recstore::DbAddr section) = 0;
};

// Installs the listener (null uninstalls it).
void SetOccupancyEvents(OccupancyEvents* events);
bool OccupancyEventsInstalled();
