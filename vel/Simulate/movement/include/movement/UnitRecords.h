#pragma once
// The rolling units of the record store as the unit lists show them: the
// list items that the record procedures fill (and that travel between
// workstations byte for byte), and the client-side fetches that grow their
// buffers until every item fits. The record procedures themselves are the
// model interface's routines (Net/ModelInterface.h: rpcgetPeList,
// rpcdbReadRecord, ...).
#include <cstdint>
#include <string>
#include <vector>

#include "recstore/schema.h"

#pragma pack(push, 1)
// A unit's view: its PE_REC data, its address, the game second of the view.
struct UnitView {
  char data[191];
  int32_t address;
  double second;
  uint8_t zero;
};
static_assert(sizeof(UnitView) == 204);

struct UnitListItem {
  UnitView view;
  int32_t stationA;    // 0 when unknown
  int32_t stationB;    // 0 when the unit is not on a haul
  int32_t wagonCount;  // WAG_REC members of its WL_SET
  char headName[13];   // the element in G_PE, zero-filled when none
  int32_t minusOne;
  int32_t place1, place2;  // the head element's train-graph place, 0 when none

  static UnitListItem Build(recstore::DbAddr unit);
};
static_assert(sizeof(UnitListItem) == 241);

struct WagonListItem {
  char data[74];
  int32_t address;  // 0 when the wagon could not be read
  int32_t humpStation;
  char humpName[50];
  char sortingReport[366];
  uint8_t humpKnown;

  static WagonListItem Build(recstore::DbAddr wagon);
};
static_assert(sizeof(WagonListItem) == 499);

// A wagon of a siding: its data, address and the address of its unit.
struct SidingWagonRecord {
  char data[74];
  int32_t address;
  int32_t unit;
};
static_assert(sizeof(SidingWagonRecord) == 82);
#pragma pack(pop)

// The addresses of every rolling unit of the record store, in record order.
std::vector<recstore::DbAddr> UnitRecords();

// The units (all of them with the flag, else those without bit 20 of
// NOMER_PE): the buffer starts with room for 100 and is grown to count + 10
// while the count does not fit. Gives the count; `items` keeps the last
// buffer (its first min(count, size) entries are filled).
int32_t FetchUnitList(std::vector<UnitListItem>& items, bool all);
// The wagons of a unit, grown the same way.
int32_t FetchWagonList(recstore::DbAddr unit, std::vector<WagonListItem>& items);
// Where the unit stands: "перегон A-B", "ст.NAME" or "--".
std::string ObjectPlaceText(const UnitListItem& item);
