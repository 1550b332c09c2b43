// Response tables: the search of an event through a table and its bases.
#include "impl.h"

namespace wl {

// The first match wins: the table's own entries come before its bases, which are searched depth
// first in their order, so a derived entry hides a base's. `ev.entry` points into the table
// itself.
bool FindInTable(const TResponseTable* table, TEventInfo& ev) {
  if (!table) return false;
  for (const TResponseEntry& e : table->entries) {
    if (e.kind != ev.kind) continue;
    bool match = false;
    switch (e.kind) {
      case TResponseEntry::Message: match = e.msg == ev.msg; break;
      case TResponseEntry::Command:
      case TResponseEntry::CommandEnable: match = e.id == ev.id; break;
      case TResponseEntry::Notify: match = e.id == ev.id && e.code == ev.code; break;
    }
    if (match) {
      ev.entry = &e;
      return true;
    }
  }
  for (auto base : table->bases)
    if (FindInTable(base(), ev)) return true;
  return false;
}

TResponseEntry EvSizeMsg() {
  return {TResponseEntry::Message, WM_SIZE, 0, 0,
          [](TWindow& w, WPARAM wp, LPARAM lp) -> LRESULT {
            // WM_SIZE packs the width into the low word and the height into the high one:
            // 0x02580320 is 800 by 600.
            w.EvSize(static_cast<unsigned>(wp), TSize(LoWord(static_cast<uintptr_t>(lp)), HiWord(static_cast<uintptr_t>(lp))));
            return 0;
          },
          {}};
}
}  // namespace wl
