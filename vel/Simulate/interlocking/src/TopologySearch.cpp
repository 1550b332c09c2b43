// Route search in the topology: a breadth-first search over the triples
// finds the shortest chain of nodes, and each step between two nodes is then
// replaced by the stations of the section with those ends. An origin or a
// destination inside a section starts or ends at that section's ends.
//
// All state of a search lives in its candidate list, so searches on several
// threads may run at once on the same snapshot.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>

#include "interlocking/Topology.h"

namespace {

// The node pair the search must reach: (node, -1), or the two ends of the
// section that holds the destination inside.
struct DestinationPair {
  int32_t x = 0;
  int32_t y = -1;
};

bool Contains(const CodeList& codes, int32_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool IsPair(int32_t a, int32_t b, const DestinationPair& pair) {
  return (a == pair.x && b == pair.y) || (a == pair.y && b == pair.x);
}

// The entries of a section from index `from` to index `to`, both included,
// walking backwards when `to` lies before `from`.
CodeList Entries(const TopologySection& s, int32_t from, int32_t to) {
  CodeList out;
  if (from < 0 || to < 0 || from >= s.Count || to >= s.Count) return out;
  if (from <= to)
    for (int32_t i = from; i <= to; ++i) out.push_back(s.Codes[i]);
  else
    for (int32_t i = from; i >= to; --i) out.push_back(s.Codes[i]);
  return out;
}

// The last occurrence of the code among the inner stations, or -1.
int32_t LastInner(const TopologySection& s, int32_t code) {
  for (int32_t i = s.Count - 2; i >= 1; --i)
    if (s.Codes[i] == code) return i;
  return -1;
}

int32_t FirstIndex(const TopologySection& s, int32_t code) { return SectionIndexOf(s, code); }

int32_t LastIndex(const TopologySection& s, int32_t code) {
  for (int32_t i = s.Count - 1; i >= 0; --i)
    if (s.Codes[i] == code) return i;
  return -1;
}

const TopologyTriple* FindTriple(const Topology& t, int32_t a, int32_t b, int32_t c) {
  for (const TopologyTriple& x : t.Triples)
    if (x.First == a && x.Middle == b && x.Third == c) return &x;
  return nullptr;
}

// One level after another: each candidate (a chain of nodes) grows by every
// transition its last two nodes allow. The first chain that reaches the
// destination pair is the answer; it has the fewest nodes, ties going to the
// earlier candidate and, for one candidate, the earlier triple.
CodeList FindNodePath(const Topology& topology, std::list<CodeList>& candidates, const DestinationPair& goal) {
  // The chain once it ends at the goal, or empty when it cannot.
  auto atGoal = [&](CodeList& path, bool& reached) -> bool {
    reached = false;
    const int32_t r = path.back();
    if (goal.y == -1) {
      reached = r == goal.x;
      return true;
    }
    if (r != goal.x && r != goal.y) return true;
    const int32_t other = r == goal.x ? goal.y : goal.x;
    const int32_t before = path[path.size() - 2];
    if (before == other) {
      reached = true;
      return true;
    }
    // The chain must run along the destination's section: one more step.
    if (!FindTriple(topology, before, r, other) || Contains(path, other)) return false;
    path.push_back(other);
    reached = true;
    return true;
  };

  while (!candidates.empty()) {
    std::list<CodeList> copies;
    for (auto it = candidates.begin(); it != candidates.end();) {
      const CodeList base = *it;
      const int32_t p = base[base.size() - 2], q = base.back();
      bool extended = false;
      for (const TopologyTriple& t : topology.Triples) {
        if (t.First != p || t.Middle != q) continue;
        const int32_t r = t.Third;
        // A continuation that returns to a station of the chain, or that
        // reaches the destination's section and cannot run along it, is
        // passed over; the chain's other continuations stay.
        if (!Contains(base, r)) {
          CodeList grown = base;
          grown.push_back(r);
          bool reached = false;
          const bool keep = atGoal(grown, reached);
          if (reached) return grown;
          if (keep && !extended) {
            *it = std::move(grown);
            extended = true;
          } else if (keep) {
            copies.push_back(std::move(grown));
          }
        }
        if (t.SharedPair == 0) break;  // no other triple has this pair
      }
      if (!extended)
        it = candidates.erase(it);
      else
        ++it;
    }
    candidates.splice(candidates.end(), copies);
  }
  return {};
}

}  // namespace

CodeList TopologyFindPath(const Topology& topology, int32_t origin, int32_t destination) {
  if (destination == 0) return {};
  std::list<CodeList> candidates;

  // The origin as a node.
  for (const TopologyTriple& t : topology.Triples) {
    if (t.First != origin) continue;
    if (t.Middle == destination) {
      if (const TopologySection* s = topology.FindSectionOfPair(origin, destination)) {
        if (s->Count == 0) return {};
        return s->FirstEnd == origin ? Entries(*s, 0, s->Count - 1) : Entries(*s, s->Count - 1, 0);
      }
      return {origin, destination};
    }
    candidates.push_back({origin, t.Middle});
  }

  // The origin inside a section: start from both of its ends.
  bool originInside = false;
  if (candidates.empty()) {
    const TopologySection* s = topology.FindSectionWithInner(origin);
    if (!s) return {};
    originInside = true;
    candidates.push_back({s->FirstEnd, s->SecondEnd});
    if (s->SecondEnd != destination) {
      candidates.push_back({s->SecondEnd, s->FirstEnd});
      if (s->FirstEnd == destination) candidates.pop_front();
    }
  }

  DestinationPair goal;
  bool destinationInside = false;
  if (topology.IsNode(destination)) {
    goal = {destination, -1};
  } else if (const TopologySection* s = topology.FindSectionWithInner(destination)) {
    goal = {s->FirstEnd, s->SecondEnd};
    destinationInside = true;
  } else {
    return {};
  }

  // Both inside the same section: the stretch between them.
  if (originInside && destinationInside) {
    for (const CodeList& c : candidates) {
      if (!IsPair(c[0], c[1], goal)) continue;
      const TopologySection* s = topology.FindSectionOfPair(c[0], c[1]);
      if (!s) continue;
      const int32_t from = LastInner(*s, origin), to = LastInner(*s, destination);
      if (from < 0 || to < 0) return {};
      return Entries(*s, from, to);
    }
  }

  // The origin inside a section whose end is the destination node.
  if (originInside) {
    CodeList c = candidates.front();
    candidates.pop_front();
    if (c[1] == destination && goal.y == -1) {
      if (const TopologySection* s = topology.FindSectionOfPair(c[0], c[1])) {
        if (s->FirstEnd == c[0]) {
          const int32_t at = FirstIndex(*s, origin);
          if (at >= 0) return Entries(*s, at, s->Count - 1);
        } else {
          const int32_t at = LastIndex(*s, origin);
          if (at >= 0) return Entries(*s, at, 0);
        }
      }
    }
    candidates.push_back(std::move(c));
  }

  // The destination inside the section that a first step enters.
  if (destinationInside) {
    for (const CodeList& c : candidates) {
      if (!IsPair(c[0], c[1], goal)) continue;
      const TopologySection* s = topology.FindSectionOfPair(c[0], c[1]);
      if (!s) continue;
      if (s->FirstEnd == c[0]) {
        const int32_t at = FirstIndex(*s, destination);
        if (at >= 0) return Entries(*s, 0, at);
      } else {
        const int32_t at = LastIndex(*s, destination);
        if (at >= 0) return Entries(*s, s->Count - 1, at);
      }
    }
  }

  CodeList chain = FindNodePath(topology, candidates, goal);
  if (chain.empty()) return {};

  // The origin's part of its section in front of the chain.
  size_t expandFrom = 0;
  if (originInside && chain.size() >= 2) {
    if (const TopologySection* s = topology.FindSectionOfPair(chain[0], chain[1])) {
      const int32_t at = FirstIndex(*s, origin);
      CodeList head;
      if (at >= 0 && s->FirstEnd == chain[0])
        head = Entries(*s, at, s->Count - 2);
      else if (at >= 0)
        head = Entries(*s, at, 1);
      if (!head.empty()) {
        chain.erase(chain.begin());
        chain.insert(chain.begin(), head.begin(), head.end());
        expandFrom = head.size();
      }
    }
  }

  // The stations between every two nodes.
  CodeList route(chain.begin(), chain.begin() + static_cast<long>(expandFrom));
  const size_t lastPair = destinationInside ? chain.size() - 2 : chain.size() - 1;
  for (size_t i = expandFrom; i < chain.size(); ++i) {
    route.push_back(chain[i]);
    if (i + 1 >= chain.size() || i >= lastPair) continue;
    const TopologySection* s = topology.FindSectionOfPair(chain[i], chain[i + 1]);
    if (!s || s->Count < 3) continue;
    const CodeList inner = s->FirstEnd == chain[i] ? Entries(*s, 1, s->Count - 2) : Entries(*s, s->Count - 2, 1);
    route.insert(route.end(), inner.begin(), inner.end());
  }

  // The destination's part of its section at the end.
  if (destinationInside && route.size() >= 2) {
    const int32_t last = route.back(), beforeLast = route[route.size() - 2];
    if (const TopologySection* s = topology.FindSectionOfPair(beforeLast, last)) {
      CodeList tail;
      if (s->FirstEnd == beforeLast) {
        const int32_t at = FirstIndex(*s, destination);
        if (at >= 1) tail = Entries(*s, 1, at);
      } else {
        const int32_t at = LastIndex(*s, destination);
        if (at >= 0 && at <= s->Count - 2) tail = Entries(*s, s->Count - 2, at);
      }
      if (!tail.empty()) {
        route.pop_back();
        route.insert(route.end(), tail.begin(), tail.end());
      }
    }
  }
  return route;
}

CodeList TopologyFindPath(int32_t origin, int32_t destination) {
  const auto topology = CurrentTopology();
  return topology ? TopologyFindPath(*topology, origin, destination) : CodeList{};
}

int32_t SameFirstFourDigits(int32_t value, const CodeList& codes, bool& found) {
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, "%04d", value);
  for (int32_t code : codes) {
    char text[16];
    std::snprintf(text, sizeof text, "%05d", code);
    if (std::strncmp(wanted, text, 4) == 0) {
      found = true;
      return code;
    }
  }
  found = false;
  return 0;
}

CodeList FindPathWithSubstitution(const Topology& topology, int32_t origin, int32_t destination) {
  bool matched = false;
  for (const auto& [key, members] : topology.GroupMembers) {
    SameFirstFourDigits(destination, members, matched);
    if (matched) {
      destination = key;
      break;
    }
  }
  // A four-digit code without its check digit gets the digit 0.
  if (!matched && destination >= 0 && destination < 10000) destination *= 10;

  CodeList route = TopologyFindPath(topology, origin, destination);
  if (route.empty()) return route;
  for (const CodeList& line : topology.Lines)
    if (Contains(line, route.back())) return route;
  size_t cutAfter = route.size();
  for (size_t i = 0; i < route.size(); ++i)
    if (Contains(topology.AreaBoundaries, route[i])) cutAfter = i;
  if (cutAfter < route.size()) {
    const size_t first = static_cast<size_t>(std::find(route.begin(), route.end(), route[cutAfter]) - route.begin());
    route.resize(first + 1);
  }
  return route;
}

CodeList FindPathWithSubstitution(int32_t origin, int32_t destination) {
  const auto topology = CurrentTopology();
  return topology ? FindPathWithSubstitution(*topology, origin, destination) : CodeList{};
}
