#pragma once
// The hump-yard part of a polygon description: the statements of its own
// description file compiled into the text of "hill_def.qzm" (code page 1251).
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Topology.h"  // one statement and its error are shaped alike

// A station of the polygon as the hump yard sees it: its code and the names
// (UTF-8, without the suffix) of its objects.
struct HumpStation {
  int32_t code = 0;
  std::set<std::string> objects;
};

// The file's text. Throws TopologyDescriptionError for a statement that
// cannot be compiled.
std::string CompileHumpYard(const std::vector<TopologyStatement>& statements,
                            const std::map<std::string, HumpStation>& stations);
