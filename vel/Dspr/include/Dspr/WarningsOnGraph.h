#pragma once
// The warnings' table as the train graph sees it: the record of a mark
// with the stations as codes and its text, and the store the start-up
// hands the graph (its marks' records, its file's warnings section and the
// warnings its restore read all go through the table).
#include "Dspr/WarningRecord.h"
#include "Hem/HemWarnings.h"

// The graph's form of a table entry: the stations as codes, the text.
HemWarningRecord GraphRecordOf(const WarningEntry& entry);
// The table becomes the graph's store of warnings (Hem/HemLoading.h).
void InstallWarningsOnGraph();
