#pragma once
// Small lookups over the station objects, the model memory and the record
// store that the simulation, the interlocking logic and the windows share,
// and the start states of the simulation's objects. All run under the model
// lock (defined by the simulation engine, vel/Simulate/engine).
#include <cstdint>
#include <string>
#include <vector>

// The object's HARD_POS; 0 (no object) after a record-store error, which is
// logged.
int16_t ObjectMemoryIndex(uint32_t object);
// The record address of the object at a model-memory index; 0 for none.
uint32_t ObjectDbaByIndex(uint16_t index);
// Sets the state byte at an index through the live view and the layout
// binding of that index.
void SetObjectStateByIndex(uint16_t index, uint8_t state);
// The first and last model-memory index of a station (1..count).
bool StationMemoryRange(uint8_t station, int32_t& first, int32_t& last);
// The button record of `name` at the station with code `code`; 0 for none.
uint32_t FindStationButton(const char* name, int32_t code);
// The object itself, then every object that repeats its state byte, in
// index order; computed once per object and kept until ClearSharingCache.
const std::vector<uint32_t>& ObjectsSharingStateByte(uint32_t object);
// The object itself for positions below 1, else that entry; 0 beyond.
uint32_t SharingObjectAt(uint32_t object, int position);
// Forgets the sharing lists (a restored game may renumber the objects).
void ClearSharingCache();
// The first character of the name is one of "bwxyzk".
bool IsBlockLetter(const char* name);
// "БлокировкаПодходовАБ" of "ТренажерНастройка", default (and for 0) 300.
int32_t GetBlockApproachLockTime();

// The start states of the "+" and "~" objects (OBJ_NATURE 8) of stations
// whose kind word is 1 or 2.
void InitSimulationObjects();
void InitPlusObjects();
void InitPlusObject(uint16_t index);
void InitTildeObjects();
