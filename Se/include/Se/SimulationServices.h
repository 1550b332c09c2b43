#pragma once
// Small lookups over the station objects, the model memory and the record
// store that the simulation, the interlocking logic and the windows share,
// and the start states of the simulation's objects. All run under the model
// lock. They belong to the element model, below everything that asks them.
#include <cstdint>
#include <string>
#include <vector>

#include "recstore/schema.h"

struct StationRecord;
class o_spaint;

// The record address of the first OBJ_REC that bears exactly the name, no
// redirection; 0 and the image (when given) cleared when there is none.
recstore::DbAddr FindObjectRecordByName(const std::string& name, recstore::ObjRec* image = nullptr);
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
// The object (resolved) itself, then every object that repeats its state
// byte, in index order; computed once per object and kept until
// ClearSharingCache.
const std::vector<uint32_t>& ObjectsSharingStateByte(uint32_t object);
// The object itself for positions below 1, else that entry; 0 beyond.
uint32_t SharingObjectAt(uint32_t object, int position);
// Forgets the sharing lists (a restored game may renumber the objects).
void ClearSharingCache();
// The record the object is redirected to (the master of its state index),
// else the object itself.
uint32_t ResolveObject(uint32_t object);
// The object of that name (without station character) at the first
// station, in station order, whose code is that of `stationOrCode` (a
// station number up to 255, else a code) and that is its own current
// record; 0 for none.
uint32_t FindObjectByStationCode(const char* name, int32_t stationOrCode);
// The route (ROUTE_REC) whose buttons begin with the list's buttons in
// order; with `reverse` the list is matched from its end backwards. The
// candidates are the routes of the first button of the list (its last with
// `reverse`) in the order of that button's BUTN_BR_SET. 0 for an empty list
// or no match.
uint32_t FindRouteByButtons(const std::vector<uint32_t>& buttons, bool reverse);
// The two end codes of the picture that the object's painted element shows
// now (both 0 when none matches).
void StationPairOfObject(uint32_t object, int32_t& first, int32_t& second);
// One end of an element's picture: its direction, the absolute cell at it
// (station cells), its code, the element's station and own cell.
struct ObjectEndRecord {
  int dx = 0, dy = 0;
  int16_t x = 0, y = 0;
  int32_t code = 0;
  const StationRecord* station = nullptr;
  int16_t elementX = 0, elementY = 0;
};
// Fills `record` with the cell at end `code` of the element's picture; an
// end code that no picture of the element has names the element's own cell
// (direction and code 0). Returns the record.
ObjectEndRecord& ObjectEndCell(ObjectEndRecord& record, o_spaint& element, int32_t code);
// The track section (resolved) drawn next to the end `direction` (an end
// code) of the object's picture; 0 when that is no track section.
uint32_t AdjacentTrackSection(uint32_t object, int32_t direction);
// The slaves (signals: OBJ_NATURE bit 0x02) of the objects sharing the
// object's state byte that stand at the end facing `section` (their
// HARD_BITS is that end's code), of OBJTYPE `wantedType` unless it is 0
// (then only the first of each object), each once, resolved.
std::vector<uint32_t> ObjectsFacingSection(uint32_t object, uint32_t section, int32_t wantedType);
// The distinct station codes of the objects sharing the object's state
// byte, in list order; whether one of them belongs to the station of `code`.
std::vector<int32_t> StationsOfSharingObjects(uint32_t object);
bool SharesStateWithStation(uint32_t object, int32_t code);
// The stations at the two ends of the haul of an approach section, packed
// as two 16-bit station numbers (see README.md, "Span ends"); 0 for any
// other object. `reference` -1 is none.
uint32_t SpanBoundaryCodes(uint32_t object, int32_t reference = -1);
// Both codes 0, then the station codes of SpanBoundaryCodes' high and low
// half; false when it answers 0.
bool SpanStationsOfObject(uint32_t object, int32_t& first, int32_t& second, int32_t reference = -1);
// The sections from `start` over `next` along the track, at most
// `stepLimit` + 2 and up to `target` when one is given; empty when the step
// limit is 0, a section is missing, start is the target, or the target is
// not reached.
std::vector<uint32_t> SectionPath(uint32_t start, uint32_t next, int32_t stepLimit, uint32_t target = 0);
// A track section that lacks a neighbour on at least one side.
bool IsTrackEndSection(uint32_t object);
// Where a track leaves the object's station: walking from the object to
// each side over approach sections, the last object before another
// station's, or the last object of a side that ends; the object itself
// when both sides turn back into its own station, and for an object that
// is no track section or has one neighbour only. An answer other than in
// that last case gets an empty OR__REC in its OBJ_OR_SET when it owns none.
uint32_t StationExitObject(uint32_t object);

// The current station suffix (the station number as the last character of
// its element names) and a word followed by it, in a buffer that the next
// call overwrites.
void SetCurrentStationSuffix(char suffix);
char CurrentStationSuffix();
const char* ObjectNameWithStation(const char* word);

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
