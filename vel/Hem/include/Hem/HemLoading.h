#pragma once
// What the loading pass calls of the train graph model.
#include <cstdint>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemWarnings.h"

// The graph's start-up pass (`THemGlobal::Start`): its settings, options,
// category file and station axis, and the restore of its working copy.
// `numberBoards` is the value of ReadNumberBoards (0 in a view-only start,
// which reads no boards).
void HemReadSettings(int32_t numberBoards);

// The warnings' table stands above the graph: the start-up hands the graph
// its doors, and the table is then the one store of the warnings the
// graph shows and saves. Without them (the graph alone, its tests) the
// records the graph's file carried serve.
struct HemWarningStore {
  // The record of warning `number` (low 16 bits) with its text; false when
  // the table holds none.
  bool (*byNumber)(int32_t number, HemWarningRecord& out) = nullptr;
  // The records the graph file's warnings section is written from.
  std::vector<THemGlobal::RestoredWarning> (*records)() = nullptr;
  // Applies the records a graph file carried (each as a new warning, those
  // the warnings file's rules drop left out).
  void (*apply)(const std::vector<THemGlobal::RestoredWarning>& records) = nullptr;
  // Whether the warning no longer holds (`WarningIsVoid`).
  bool (*isVoid)(const WarningRecord& record) = nullptr;
  // Every table entry of warning `number` takes `thId` in its way field
  // (a unit's warning bound to its thread).
  void (*bindUnitThread)(uint16_t number, int32_t thId) = nullptr;
  // Releases the record's text block and clears its reference.
  void (*releaseText)(WarningRecord& record) = nullptr;
  // The unit's warning of `kind` bound to thread `thId`: its record and
  // its table index, -1 when there is none.
  int32_t (*unitWarning)(int32_t unit, int32_t number, int32_t thId, uint8_t kind, WarningRecord& out) = nullptr;
  // Enters the record again (`ApplyWarning` with `mode`).
  bool (*reenter)(WarningRecord& record, uint8_t mode) = nullptr;
  // Every table entry of dispatcher's mark `number` takes `link` as its
  // unit link (the word at byte 27), and the change goes to the peers.
  void (*linkMark)(uint16_t number, int32_t link) = nullptr;
  // The table's whole record of warning `number` (its text reference,
  // object and unit index included); false when the table holds none.
  bool (*wholeRecord)(uint16_t number, WarningRecord& out) = nullptr;
};
void HemSetWarningStore(const HemWarningStore& store);
const HemWarningStore& HemWarningStoreInUse();

// Hands the warnings that the restore read to the warnings' table (through
// the store's apply, after which the graph keeps none of them); without a
// store they stay with the graph and go onto it as marks.
void HemApplyRestoredWarnings(int32_t numberBoards);
