#pragma once
// The subscribers' telesignal tables built from the station data at the
// channels' start-up: the object records of the store (or the precompiled
// equipment tables), the logic fund, the bit pairs; the re-sending of an
// object's range, the diagnostic dump and the command sink that steps a
// clicked object's state in the simulation with field channels.
#include <cstdint>
#include <string>
#include <vector>

#include "Uart/GroupTable.h"
#include "Uart/Telesignals.h"

struct UartBitPairSpec {
  int32_t subscriber;
  int32_t first;
  int32_t second;
};

// What the station data gives the channel layer; the shell hands it over
// before the channels start. Each part is empty when the composition has
// none.
struct UartStationData {
  std::vector<UartStationGroups> stations;  // by station index
  std::vector<LgRecord> logic;
  std::vector<LgPair> pairs;  // in the operand order
  std::vector<UartBitPairSpec> bitPairs;
  std::vector<EqRamEntry> equipment;  // the precompiled tables' entries
  bool precompiled = false;
};
void UartSetStationData(UartStationData data);
const UartStationData& UartStationDataHeld();

// Whether the record store holds an object record.
bool UartStoreHoldsObjects();
// The build, in its order; 1 when done.
int UartIniTables();
int UartBuildTsBits(bool precompiled);
int UartMarkLogicBits();
void UartBuildBitPairs();
int UartLoadEquipmentList();
int UartLoadLogicFund();
void UartLogicPulseTable();
// The rotation of a binding of a field of `count` bits at `address`.
void UartSetFieldShift(TsBinding& binding, int32_t address, int count, int correction);
// The range of the range record whose output is the object, back to rest;
// false when there is none.
bool UartIniLoad(int32_t index, UartImage image);
// The dump into the debug trace (when the registry value "SourceSAT" is
// set), and its lines.
void UART_SourceSatTable();
// The registry's "SourceSAT" value asked now (the dump asks once per run).
bool UartSourceSatWanted();
std::vector<std::string> UartSourceSatLines();
// The record address of the object of exactly that name (with its station
// character), 0 when none or before the tables are built.
uint32_t UartObjectByName(const char* name);
// Steps the state of the object at `address` through its list of states.
uint32_t UartObjectStepSink(uint8_t* modelMemory, uint32_t count, uint32_t address);

// The object's own telesignal addresses (subscriber low, bit high), at
// most `capacity` (below 2 a fatal stop): from the equipment RAM when the
// tables are precompiled, else from its station's telesignal groups.
int UartObjectTsIdList(uint16_t object, int capacity, uint32_t* out);

// The pulse entries bound to a model position, at most `maximum` of each
// kind: from the telesignal tables (ish), the equipment RAM (eq) and the
// logic's pulse table (dmp). Each entry is (subscriber, bit).
int PulseEntriesIsh(uint32_t position, int maximum, uint32_t* entries);
int PulseEntriesEq(uint32_t position, int maximum, uint32_t* entries);
int PulseEntriesDmp(uint32_t position, int maximum, uint32_t* entries);
