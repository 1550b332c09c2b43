#pragma once
// The undo records of the graph edits. Until the undo of edits agreed with
// the peers is built, an operation's record keeps nothing.
#include <cstdint>

struct HemUndo {
  // Operation `kind` 1 (one thread) or 2 (two) on threads `a` and `b`.
  static void SaveOperation(int32_t kind, uint16_t a, uint16_t b);
};
