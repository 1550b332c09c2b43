#pragma once
// The observer log "_spy.dbg" in the working folder: the train graph's
// actions and the states of the objects the operator picked out on a
// station window, while [отладка] "ВизуализацияСостоянияОтслеживания" is on.
// Every piece of text is followed by "|"; the file is opened and closed
// around every write so it can be read while the program runs.
#include <cstdint>
#include <string>

// The log's name of an action kind: "ha_ENTER", ...; "ha_?(<code>)" for a
// code without a name.
std::string SpyActionName(uint32_t kind);
// A short text of a unit kind for the log's unit row.
std::string SpyUnitKindText(int kind);

// Adds an object to the watch list (a model-memory index, or a value of
// 0x1000000 or more taken as it is); the next write starts the file anew.
void SpyWatchObject(uint32_t indexOrAddress);
// [отладка] "ОбъектыОтслеживания": a comma-separated list of objects to
// watch from the start, each "<name>:<station number>" (the name without its
// station suffix); an entry naming no object is logged and skipped.
void SpyWatchObjectsOfSetting(const std::string& value);
// Writes an action line when it touches a watched object.
void SpyLogAction(uint32_t kind, int32_t unit, uint32_t object, int32_t moment, uint32_t other);
// Writes the state table after a settled change of a watched object.
void SpyLogWatchTable(uint32_t changedObject);
