#pragma once
// What the start-up and its loading pass call of the station model.
#include <cstdint>
#include <string>
#include <vector>

#include "Se/composition/Composition.h"

// Reads the composition station by station into the station table (station
// i gets the number i + 1) and the table of icon sets and opens the record
// store from it. The station objects are loaded from the store afterwards
// by the station-element model (LoadObjectTable, Se/ObjectTable.h).
void ReadStationComposition(const std::string& compositionFile, bool savedData);
// Whether the store was made empty when it was opened (the composition
// carried no store files).
bool RecordStoreInitialisedEmpty();
// Whether the start continues a saved game: the settings name saved data to
// restore ([вводные] "СохрДанные").
bool RestoringSavedData();

// The stations of the composition, in file order.
std::vector<StationRecord>& StationTable();
// The shared tables of the composition.
CompositionTables& TheCompositionTables();

// The pre-drawing pass over the station objects; on a simulator then the
// freight-point descriptions (a progress step of their own), the per-object
// flag bytes and the check of the station headers for duplicate ESR codes.
void PrepareStationObjects();
