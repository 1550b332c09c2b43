#pragma once
// The control-panel descriptions of a "Setun" desk: the statements of their
// own description file compiled into the named table "T.PultExt" of the
// composition (a 32-bit count, then each description as a header text and
// its tree of items), and the station kinds the file gives.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Topology.h"  // one statement and its error are shaped alike

struct CompiledPanels {
  // The bytes of "T.PultExt".
  std::string table;
  // The station (its name, UTF-8, as the polygon writes it) and the kind
  // its station record takes in this composition.
  std::map<std::string, int32_t> kinds;
};

// Throws TopologyDescriptionError for a statement that cannot be compiled.
// `stationCodes`: the polygon's stations by name (UTF-8).
CompiledPanels CompilePanels(const std::vector<TopologyStatement>& statements,
                             const std::map<std::string, int32_t>& stationCodes);

// Bounds of a description, as the panel windows build them: deeper trees
// and more items are refused here rather than cut there.
inline constexpr int kMaxPanelDescriptionDepth = 16;
inline constexpr int kMaxPanelDescriptionItems = 2000;
