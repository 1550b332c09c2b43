#pragma once
// What the loading pass calls of the train graph model. For now the
// settings read are the dispatcher's area and the accounting categories;
// there are no restored warnings to apply yet.
#include <cstdint>

// Reads the train-graph settings; `numberBoards` is the value of
// ReadNumberBoards (0 in a view-only start, which reads no boards).
void HemReadSettings(int32_t numberBoards);

// Applies the restored warnings to the train graph.
void HemApplyRestoredWarnings(int32_t numberBoards);
