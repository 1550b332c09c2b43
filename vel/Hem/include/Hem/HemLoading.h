#pragma once
// What the loading pass calls of the train graph model.
#include <cstdint>

// The graph's start-up pass (`THemGlobal::Start`): its settings, options,
// category file and station axis, and the restore of its working copy.
// `numberBoards` is the value of ReadNumberBoards (0 in a view-only start,
// which reads no boards).
void HemReadSettings(int32_t numberBoards);

// Hands the warnings that the restore read to their owner (none is built
// yet: they stay with the graph).
void HemApplyRestoredWarnings(int32_t numberBoards);
