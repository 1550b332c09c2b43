// The topology graph: its consistency check at load time and the routes
// through marks that the train graph asks for.
#include "interlocking/TopologyGraph.h"

#include <algorithm>
#include <cstdio>

namespace {

bool Contains(const CodeList& codes, int32_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

CodeList ListOf(const TopologySection& s) { return CodeList(s.Codes, s.Codes + s.Count); }

}  // namespace

// Collects, for each neighbour, the codes that may follow it: 1,2,3 and 1,2,4 give node 1 the
// entry 2 with 3 and 4. A code that never stands first gets a node with no entries.
TopologyNode::TopologyNode(int32_t code, const std::vector<TopologyTriple>& triples) : Code(code) {
  for (const TopologyTriple& t : triples)
    if (t.First == code) ByCode[t.Middle].insert(t.Third);
}

// Turns the codes into node pointers. All nodes must exist by then, so the graph calls this only
// after its last add.
void TopologyNode::LinkNeighbours(const std::map<int32_t, TopologyNode*>& nodes) {
  ByNode.clear();
  for (const auto& [neighbour, continuations] : ByCode) {
    auto key = nodes.find(neighbour);
    if (key == nodes.end()) continue;  // every code of a triple has its node
    std::vector<const TopologyNode*>& next = ByNode[key->second];
    for (int32_t c : continuations)
      if (auto n = nodes.find(c); n != nodes.end()) next.push_back(n->second);
  }
}

// The order matters: first a node for every code of every triple, then the links between them,
// then the check that walks those links.
TopologyGraph::TopologyGraph(const Topology& topology, std::vector<std::string>& problems) : topology_(topology) {
  auto add = [&](int32_t code) {
    if (byCode_.count(code)) return;
    // Each node has its own allocation, so the raw pointers in byCode_ and ByNode stay valid while
    // nodes_ grows.
    nodes_.push_back(std::make_unique<TopologyNode>(code, topology.Triples));
    byCode_[code] = nodes_.back().get();
  };
  for (const TopologyTriple& t : topology.Triples) {
    add(t.First);
    add(t.Middle);
    add(t.Third);
  }
  for (auto& node : nodes_) node->LinkNeighbours(byCode_);

  // A route that enters B from A and may go on to C needs a way on from C:
  // some triple (B, C, x).
  for (const auto& a : nodes_)
    for (const auto& [b, continuations] : a->ByNode)
      for (const TopologyNode* c : continuations) {
        // Code 0 as the third code ends the way, so it needs no continuation. The triple 1,2,3
        // needs one that starts with 2,3, while 1,2,0 needs nothing more.
        if (c->Code == 0 || b->ByCode.count(c->Code)) continue;
        char line[160];
        std::snprintf(line, sizeof line, " В топологии есть =%05d,%05d,%05d ,но нет связи =%05d,%05d,... ", a->Code,
                      b->Code, c->Code, b->Code, c->Code);
        problems.push_back(line);
      }
}

TopologyGraph::~TopologyGraph() = default;

const TopologyNode* TopologyGraph::Find(int32_t code) const {
  auto it = byCode_.find(code);
  return it == byCode_.end() ? nullptr : it->second;
}

// Stations inside a section need not occur in any triple, so the sections are searched too.
bool TopologyGraph::IsKnownStation(int32_t code) const {
  return Find(code) != nullptr || topology_.FindSectionContaining(code) != nullptr;
}

// Each mark as the node (or the two section ends) it stands for, flattened
// into distinct codes; of the last mark's section only the first end counts
// unless it was already taken.
CodeList TopologyGraph::MarksToNodes(const CodeList& marks) const {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (int32_t mark : marks) {
    // The node test comes first, because a node may also be listed in a section and must then
    // stand for itself. A second value of 0 means that there is no second end.
    if (Find(mark)) {
      pairs.emplace_back(mark, 0);
    } else {
      const TopologySection* s = topology_.FindSectionContaining(mark);
      pairs.emplace_back(s ? s->FirstEnd : 0, s ? s->SecondEnd : 0);
    }
  }
  CodeList nodes;
  // Zeros and codes already taken are dropped, so each code keeps its first place in the order.
  auto take = [&](int32_t code) {
    if (code == 0 || Contains(nodes, code)) return false;
    nodes.push_back(code);
    return true;
  };
  for (size_t i = 0; i + 1 < pairs.size(); ++i) {
    take(pairs[i].first);
    take(pairs[i].second);
  }
  if (!pairs.empty()) {
    const auto& last = pairs.back();
    // This must be read before take adds the first end, or it would always be true for a code
    // other than 0. With marks 10 and 15, where 10 is a node and 15 lies in section 10-20, 10 is
    // already present, so 20 is added and the result is 10, 20.
    const bool present = last.first != 0 && Contains(nodes, last.first);
    take(last.first);
    if (present) take(last.second);
  }
  return nodes;
}

void TopologyGraph::CollectRoutes(const CodeList& path, const TopologyNode* previous, const TopologyNode* current,
                                  const CodeList& nodeMarks, std::vector<CodeList>& routes) const {
  // No route visits a code twice, which also bounds the depth of the recursion in a network with
  // loops.
  if (current->Code == 0 || Contains(path, current->Code)) return;
  // Each call extends its own copy, so neighbouring branches start from the same path.
  CodeList here = path;
  here.push_back(current->Code);
  // The last node mark ends the search on this branch, even when other marks are still missing;
  // the route is then dropped.
  if (current->Code == nodeMarks.back()) {
    if (ContainsAllMarks(here, nodeMarks)) routes.push_back(std::move(here));
    return;
  }
  // The way on depends on where the route came from: only the continuations stored for previous
  // and current are followed. The first call has no previous node and tries every neighbour.
  if (previous) {
    auto allowed = previous->ByNode.find(current);
    if (allowed == previous->ByNode.end()) return;
    for (const TopologyNode* next : allowed->second) CollectRoutes(here, current, next, nodeMarks, routes);
  } else {
    for (const auto& [neighbour, continuations] : current->ByNode)
      CollectRoutes(here, current, neighbour, nodeMarks, routes);
  }
}

CodeList TopologyGraph::ExpandRoute(const CodeList& route, int32_t first, int32_t last) const {
  CodeList result;
  // Each pair of nodes is replaced by its section's codes without the last, which the next pair
  // begins with. For the route 10, 20 and the section 10,11,12,20 this adds 10,11,12, and 20
  // follows after the loop. The route must not be empty.
  for (size_t i = 0; i + 1 < route.size(); ++i) {
    CodeList part{route[i]};
    if (const TopologySection* s = topology_.FindSectionOfPair(route[i], route[i + 1]); s && s->Count > 0) {
      part = ListOf(*s);
      // The section may be written from the other end, so it is turned to start at route[i].
      if (part.back() == route[i]) std::reverse(part.begin(), part.end());
    }
    result.insert(result.end(), part.begin(), part.end() - (part.size() > 1 ? 1 : 0));
  }
  result.push_back(route.back());

  // The start is cut back to the first mark if the route contains it: 10,11,12,20 with first mark
  // 12 becomes 12,20.
  if (auto at = std::find(result.begin(), result.end(), first); at != result.end()) {
    result.erase(result.begin(), at);
  } else if (const TopologySection* s = topology_.FindSectionContaining(first)) {
    CodeList list = ListOf(*s);
    // Otherwise the route begins at one end of the mark's section, and that end must come last in
    // the list. With the route starting at 20, the section 10,11,12,20 and the mark 11, the codes
    // 11 and 12 go in front; 20 is left out, as it is already there.
    if (list.front() == result.front()) std::reverse(list.begin(), list.end());
    auto from = std::find(list.begin(), list.end(), first);
    if (from != list.end() && from + 1 <= list.end() - 1) result.insert(result.begin(), from, list.end() - 1);
  }

  // The same at the other end. Here the section must start with the route's last code, which is
  // skipped: after 20, the section 20,21,22,30 and the mark 22 add 21 and 22.
  if (auto at = std::find(result.begin(), result.end(), last); at != result.end()) {
    result.erase(at + 1, result.end());
  } else if (const TopologySection* s = topology_.FindSectionContaining(last)) {
    CodeList list = ListOf(*s);
    if (list.back() == result.back()) std::reverse(list.begin(), list.end());
    auto to = std::find(list.begin(), list.end(), last);
    if (to != list.end() && to != list.begin()) result.insert(result.end(), list.begin() + 1, to + 1);
  }
  return result;
}

std::vector<CodeList> TopologyGraph::RoutesThroughMarks(const CodeList& marks) const {
  std::vector<CodeList> routes;
  if (marks.empty()) return routes;
  for (int32_t mark : marks)
    if (!IsKnownStation(mark)) return routes;
  const CodeList nodeMarks = MarksToNodes(marks);
  if (nodeMarks.empty()) return routes;
  // When all marks fall on one node there is nothing to search; ExpandRoute adds the stations of a
  // section around it.
  if (nodeMarks.size() == 1) {
    routes.push_back(nodeMarks);
  } else {
    // A first node mark that no triple names has no way out.
    if (const TopologyNode* start = Find(nodeMarks.front())) CollectRoutes({}, nullptr, start, nodeMarks, routes);
  }
  for (CodeList& route : routes) route = ExpandRoute(route, marks.front(), marks.back());
  // ByNode is keyed by pointers, whose order says nothing about the codes, so sorting makes the
  // result repeatable.
  std::sort(routes.begin(), routes.end());
  return routes;
}

// Only presence counts; the marks may lie on the route in any order.
bool ContainsAllMarks(const CodeList& route, const CodeList& marks) {
  if (route.size() < marks.size()) return false;
  for (int32_t mark : marks)
    if (!Contains(route, mark)) return false;
  return true;
}

CodeList FindRouteThroughMarks(const Topology& topology, const CodeList& marks) {
  if (!topology.Graph || marks.empty()) return {};
  std::vector<CodeList> routes = topology.Graph->RoutesThroughMarks(marks);
  // Only a single route is taken as the answer. With none or several, the path search gets just
  // the first and last marks, and those between them have no influence.
  if (routes.size() == 1) return routes.front();
  return TopologyFindPath(topology, marks.front(), marks.back());
}

CodeList FindRouteThroughMarks(const CodeList& marks) {
  // The local pointer keeps the snapshot, and with it the graph, alive until the search returns.
  const auto topology = CurrentTopology();
  return topology ? FindRouteThroughMarks(*topology, marks) : CodeList{};
}
