// Any bytes as the topology file: the check, the loader and the graph's
// consistency check; a file that loads is then searched between its first
// stations and, when its graph is small, asked for routes through marks.
#include <cstddef>
#include <cstdint>

#include "interlocking/Topology.h"
#include "interlocking/TopologyGraph.h"
#include "read_in_child.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = ScratchFile("topology.stn", data, size);
  TopologyFault fault;
  const auto topology = ReadTopologyFile(path, {3}, fault);
  if (!topology) return 0;
  CodeList codes;
  for (const TopologyTriple& t : topology->Triples) codes.push_back(t.First);
  for (const TopologySection& s : topology->Sections)
    for (int32_t i = 0; i < s.Count; ++i) codes.push_back(s.Codes[i]);
  if (codes.size() > 8) codes.resize(8);
  for (int32_t from : codes)
    for (int32_t to : codes) {
      TopologyFindPath(*topology, from, to);
      FindPathWithSubstitution(*topology, from, to / 10);
    }
  // Routes through marks enumerate every simple path: only small graphs.
  if (topology->Graph->NodeCount() <= 12 && codes.size() >= 2)
    FindRouteThroughMarks(*topology, {codes.front(), codes[codes.size() / 2], codes.back()});
  for (int32_t code : codes) {
    ReplaceStationCode(*topology, code);
    ContinueAlongLine(*topology, code, codes.front());
  }
  return 0;
}
