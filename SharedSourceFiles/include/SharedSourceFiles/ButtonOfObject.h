#pragma once
// The button of a station object in the record store.
#include "recstore/schema.h"

// The button record named for the object: "=" and the object's name, or
// the name itself when it begins with "^". Of several buttons of that name
// the one furthest left is taken, then the one highest up (coordinates
// below 32767). The button becomes the current record; 0 when there is
// none (the current record is then the last one looked at).
recstore::DbAddr ButtonOfObject(recstore::DbAddr object);
