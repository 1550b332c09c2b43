#pragma once
// Special information on the threads of the executed graph: delay reports
// (kind 2) and coupling reports (kind 3), each tied to one stop of a train
// at a station and a moment. The items of a thread are
// `THemGlobal::specInfo[ThId]`, saved with the thread in the train-graph
// file; an item's 37 bytes are `SpecialInfoItem`, its text is kept beside
// them (the record's text field only marks that a text goes with it).
//
// Every change of a thread's items is a row of the special-information
// command table, run by `RunSpecialInfoCommand` with its caller's rights.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "engine/RoadCaller.h"

struct HemEvent;

inline constexpr int32_t kSpecInfoDelay = 2;
inline constexpr int32_t kSpecInfoCoupling = 3;
// Set in `flags` when the place was taken from the placing dialog.
inline constexpr uint8_t kSpecInfoPlacedByDialog = 0x40;
// The thread's flag while a placing dialog is open for it.
inline constexpr uint32_t kThreadSpecInfoOpen = 0x1000;
// A stop longer than this (seconds after its first event) takes reports.
inline constexpr time_t kSpecInfoLongStop = 60;
// A report placed on a stop lies this long after its first event.
inline constexpr time_t kSpecInfoPlaceOffset = 59;

#pragma pack(push, 1)
struct SpecialInfoItem {
  int32_t kind;
  uint8_t flags;
  int32_t station;
  int32_t park;  // -1 none
  int32_t way;   // -1 none
  int32_t moment;
  uint32_t text;  // non-zero: a text goes with the item
  int32_t party;  // delay: the responsible service (its text id)
  int32_t valueA;  // delay: reason code; coupling: first number
  int32_t valueB;  // delay: minutes; coupling: second number
};
#pragma pack(pop)
static_assert(sizeof(SpecialInfoItem) == 37);

using SpecInfoStored = THemGlobal::SpecInfoItem;

// The fields of a stored item, and back (the text mark follows the stored
// item's text).
SpecialInfoItem SpecialInfoFields(const SpecInfoStored& item);
void SetSpecialInfoFields(SpecInfoStored& item, const SpecialInfoItem& fields);
// The item's text, set or removed (an empty text removes it).
void SetSpecialInfoText(SpecInfoStored& item, const std::string& text);

// Same report: kind, station, park, way and moment equal.
bool SameSpecialInfo(const SpecInfoStored& a, const SpecInfoStored& b);

// The stations of the thread's events where it stood longer than 60 s, in
// the order of their first long stop, each once.
std::vector<int32_t> LongStopStations(std::span<const HemEvent> events);
// The stop search from the station event `from`: the index of the last
// event of the stop it begins, or -1 when the thread has none there.
int32_t StopEnd(std::span<const HemEvent> events, int32_t from);
// The first run of two or more consecutive station events at `station`:
// its first and last index; false when there is none.
bool FirstStationRun(std::span<const HemEvent> events, int32_t station, int32_t& first, int32_t& last);
// The index of the first station event at station, park and way, from
// `start` on; -1 none.
int32_t FindStationEvent(std::span<const HemEvent> events, int32_t station, int32_t park, int32_t way,
                         int32_t start = 0);

// Both events are station events at the item's station, park and way and
// the item's moment lies between theirs, inclusive.
bool SpecialInfoInStop(const SpecInfoStored& item, const HemEvent& first, const HemEvent& last);
// The index of the first item that lies in the stop, or -1.
int32_t FindSpecialInfoForStop(const std::vector<SpecInfoStored>& items, const HemEvent& first,
                               const HemEvent& last);
// Whether the thread has delay or coupling reports; `stations` gets their
// distinct station codes in order of first appearance.
bool SpecialInfoStations(const THemGlobal& g, uint16_t thId, std::vector<int32_t>* stations = nullptr);
// The index of the item that denotes the same report (overwritten with
// `replace`); otherwise, with `replace`, the item is appended and the new
// count returned; -1 otherwise.
int32_t StoreSpecialInfo(std::vector<SpecInfoStored>& items, const SpecInfoStored& item, bool replace);

// A change of a thread's special information.
struct SpecialInfoCommand {
  enum class Kind : uint8_t {
    Store,   // StoreSpecialInfo with the replace flag
    Put,     // the item at `index` becomes `item`
    Remove,  // the item at `index` goes
  };
  Kind kind = Kind::Store;
  uint16_t thId = 0;
  int32_t index = -1;
  SpecInfoStored item;
  RoadCaller caller;
};
// Runs the command's row (with `dryRun`, changing nothing) once its caller
// may: the row's result (the stored index, or 1 for a put or a removal), -1
// when the command does not act (no such thread or item, or refused). A
// change redraws the thread.
int32_t RunSpecialInfoCommand(THemGlobal& g, const SpecialInfoCommand& command, bool dryRun = false);
