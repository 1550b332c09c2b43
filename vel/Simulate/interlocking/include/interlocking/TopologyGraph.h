#pragma once
// The graph of the transition table: one node per station code of any triple.
// Built with every loaded topology; it proves the transitions consistent and
// enumerates the routes that pass a list of marks.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "interlocking/Topology.h"

struct TopologyNode {
  explicit TopologyNode(int32_t code, const std::vector<TopologyTriple>& triples);
  // Turns the continuation codes into the nodes that bear them.
  void LinkNeighbours(const std::map<int32_t, TopologyNode*>& nodes);

  int32_t Code;
  // Neighbour code to the codes a route may continue with after it.
  std::map<int32_t, std::set<int32_t>> ByCode;
  // Neighbour node to its continuation nodes, in ascending code order.
  std::map<const TopologyNode*, std::vector<const TopologyNode*>> ByNode;
};

class TopologyGraph {
 public:
  // Builds the nodes of the triples and checks that a route that enters a
  // node can always go on: each violation is a line in `problems` (empty
  // when the transitions are consistent).
  TopologyGraph(const Topology& topology, std::vector<std::string>& problems);
  ~TopologyGraph();
  TopologyGraph(const TopologyGraph&) = delete;
  TopologyGraph& operator=(const TopologyGraph&) = delete;

  bool IsKnownStation(int32_t code) const;
  // Every route that obeys the transitions from the first to the last mark
  // and passes all marks, expanded by the sections and sorted. The results
  // belong to the call: searches on several threads do not meet.
  std::vector<CodeList> RoutesThroughMarks(const CodeList& marks) const;
  size_t NodeCount() const { return nodes_.size(); }

 private:
  const TopologyNode* Find(int32_t code) const;
  CodeList MarksToNodes(const CodeList& marks) const;
  void CollectRoutes(const CodeList& path, const TopologyNode* previous, const TopologyNode* current,
                     const CodeList& nodeMarks, std::vector<CodeList>& routes) const;
  CodeList ExpandRoute(const CodeList& route, int32_t first, int32_t last) const;

  const Topology& topology_;
  std::vector<std::unique_ptr<TopologyNode>> nodes_;  // in order of creation
  std::map<int32_t, TopologyNode*> byCode_;
};
