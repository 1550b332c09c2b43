#pragma once
// Loading the station objects of the record store into the model memory,
// the event texts of the station data, the shown part of each station and
// the export flags; the button image the windows and the interlocking use.
#include <cstdint>
#include <string>
#include <vector>

#include "SharedSourceFiles/StationRoles.h"
#include "recstore/schema.h"

struct StationRecord;

// The pass over every OBJ_REC: indices, the record table, repeaters, bit
// counts and live states; then the switches are classified and the view
// areas set, and the ends of every element's picture are numbered (once
// for the polygon, so that the movement's first look at a picture writes
// nothing to the store and the caches of the static model stay).
// `savedData`: the start continues a saved game. A record whose
// index, repeater or type the model cannot hold stops the start with a text
// naming the object (a damaged composition).
void LoadObjectTable(bool savedData);

// The event texts: the SLIDE_REC records that belong to no SLIDE_SET, in
// storage order, handed to the event protocol's template table. An empty
// store gives an empty table.
void BuildEventTextTable(bool storeInitialisedEmpty);

// The view rectangles of the stations from the buttons "_show_1_" (top
// left) and "_show_2_" (bottom right); a station without both shows its
// whole grid.
void WindowOriginsFromButtons();

// The export flags (bit 1: the element's changes go to the outside links,
// bit 0: its station bit image carries it). Skipped when the start loads
// no stations.
void ComputeExportFlags();

// Checks every station's picture (its header rebuilt from the station
// record, the mode switch "РУ_") in station order; the first finding stops
// the program with its text. The checked stations stay for the application.
void CheckStationRoles();
const std::vector<StationCheck>& CheckedStations();

// A new model-memory index just below the station's range; below 1 is a
// refusal.
int32_t TakeIndexBelowStation(int stationNumber);

// The HARD_POS of the element of exactly that name when its OBJ_NATURE is
// 8, else 0.
int32_t NaturedObjectIndex(const std::string& name);

// A button as the windows and the interlocking find it (in memory only): the BUTTON_REC
// image with the cell relative to its station, the station, the address.
struct ButtonRecord {
  recstore::ButtonRec Image{};
  const StationRecord* Station = nullptr;
  recstore::DbAddr Address = 0;

  static ButtonRecord FindAtCell(int stationNumber, int x, int y);
  static ButtonRecord Load(recstore::DbAddr address);
  static ButtonRecord FindByName(const std::string& text, bool exact);
  bool Empty() const { return Address == 0; }
};

// At program exit: the model memory is released, the record store closed
// (which writes its files) and the engine's leftovers "vista.log" and
// "vista.taf" in the working folder deleted when present; a view-only start
// (which never opened the store) keeps them.
void ReleaseModelAtExit(bool viewOnlyStart);
