// Switch sections: a track section whose slaves are its switch members.
// From the section's picture pieces each switch gets a descriptor of the
// ends that each of its positions reaches; the descriptors make a decision
// tree over the switches, which answers which ends the section joins for
// given positions and which switches a passage needs thrown.
//
// The pieces come from the composition: a picture that makes no switch
// section is logged and gives no descriptors, never a stop.
#include <algorithm>

#include "Se/Adjacency.h"
#include "Se/ModelMemory.h"
#include "Se/Painted.h"
#include "qzlib/error.h"

namespace {

constexpr int kSwitchNature = 4;
// Shares its value with the number of bit 31, so a real end has to stay below 31 to be told from
// none.
constexpr int kNoEnd = 31;

std::vector<PieceHeader> PiecesOf(const o_base& element) {
  std::vector<PieceHeader> all;
  for (PictureCursor c(element); c.AtPiece(); c.Next()) all.push_back(c.Header());
  return all;
}

// The number of the lowest set bit, looked for in the low half first; 31
// for none.
int LowBit(uint32_t m) {
  if ((m & 0xFFFF) != 0) return __builtin_ctz(m & 0xFFFF);
  if (m != 0) return __builtin_ctz(m);
  return kNoEnd;
}

// An empty inner set lies within anything, so a main path that gathered no pieces counts as within
// the common ends of each switch.
bool Within(uint32_t inner, uint32_t outer) { return (inner & ~outer) == 0; }

// The working state of one build: the canonical end of each end number,
// the main-path masks.
struct Build {
  // Indexed by end number; the value is the lowest end number drawn at the same point.
  std::vector<int> canonical;
  // One set of end bits for each side of the section.
  uint32_t p = 0, q = 0;
  bool damaged = false;

  // A number past the table stands for itself. One that is negative or above 31 gives no bit and
  // sets damaged, since a shift of 32 or more is undefined; the loops over the pieces check the
  // flag after each piece.
  uint32_t Bit(int end) {
    const int e = end >= 0 && static_cast<size_t>(end) < canonical.size() ? canonical[static_cast<size_t>(end)] : end;
    if (e < 0 || e >= 32) {
      damaged = true;
      return 0;
    }
    return 1u << e;
  }
  // Puts a piece's ends on the two sides by the end it shares with the path so far, turning the
  // piece round if needed. After 0-1 and 0-2, p is {0} and q is {1,2}; a piece 2-3 then adds 3 to
  // p. A piece that touches neither side is dropped, so the order of the pieces matters.
  void Extend(uint32_t a, uint32_t b) {
    if ((a & p) != 0 || (b & q) != 0) {
      p |= a;
      q |= b;
    } else if ((b & p) != 0 || (a & q) != 0) {
      p |= b;
      q |= a;
    } else if (p == 0 && q == 0) {
      p = a;
      q = b;
    }
  }
};

// Ends at one point share the number of the first, so pieces drawn to either of them meet in one
// bit: if end 2 lies where end 0 does, the table is {0, 1, 0}. An end without a descriptor keeps
// its own number.
Build StartBuild(o_spaint& section) {
  Build b;
  const int count = section.EndCount();
  for (int i = 0; i < count; ++i) {
    const auto end = section.EndDescriptor(i);
    int canonical = i;
    for (int j = 0; j < i && end; ++j) {
      const auto other = section.EndDescriptor(j);
      if (other && other->x == end->x && other->y == end->y) {
        canonical = j;
        break;
      }
    }
    b.canonical.push_back(canonical);
  }
  return b;
}

// Descriptors of the switch members (step 2); false when there are more
// than the capacity.
bool MemberDescriptors(const o_spaint& section, size_t capacity, std::vector<SwitchDescriptor>& out) {
  out.clear();
  ModelMemory& memory = ModelMemory::Instance();
  // The place n is also the index into a piece's required states, so the walk stops at the first
  // slave that is no switch instead of skipping it.
  for (long n = 0;; ++n) {
    o_base slave;
    if (!section.SlaveAt(n, slave) || (slave.OBJ_NATURE & kSwitchNature) == 0) break;
    // Tested once a further switch is found: with capacity 4, four switches pass and a fifth
    // fails.
    if (static_cast<size_t>(n) >= capacity) {
      LogError("Недостаточно места для построения внутренних структур o_spaint cntSwDesc=%ld >= %zu=sz", n, capacity);
      return false;
    }
    SwitchDescriptor d;
    d.sw = slave.Address();
    const uint8_t state =
        slave.HARD_POS > 0 && memory.Contains(slave.HARD_POS) ? memory.LiveView()[static_cast<size_t>(slave.HARD_POS)] : 0;
    // Required starts equal to current, so a switch that no piece speaks for needs no throw.
    d.current = d.required = state & 3;
    out.push_back(d);
  }
  return true;
}

// The masks of the pieces (step 3); false for a required state other than
// 0, 1 and 2.
bool AddPieceMasks(const PieceHeader& h, Build& b, std::vector<SwitchDescriptor>& d) {
  const uint32_t a = b.Bit(h.ends[0].number), c = b.Bit(h.ends[1].number), mask = a | c;
  bool stateZero = false;
  for (size_t i = 0; i < d.size(); ++i) {
    // The piece says nothing of this switch, so its ends count as reached in all three states.
    if (i >= h.slaveCount) {
      d[i].state0 |= mask;
      d[i].state1 |= mask;
      d[i].state2 |= mask;
      continue;
    }
    switch (h.required[i]) {
      case 0: d[i].state0 |= mask, stateZero = true; break;
      case 1: d[i].state1 |= mask; break;
      case 2: d[i].state2 |= mask; break;
      default: return false;
    }
  }
  // A piece that asks state 0 of some switch adds its ends to the masks but stays off the main
  // path.
  if (!stateZero) b.Extend(a, c);
  return true;
}

}  // namespace

// Returns 0 with an empty list both for a section without switch members and for each failure, so
// callers can't tell these apart.
size_t o_spaint::SwitchDescriptors(size_t capacity, std::vector<SwitchDescriptor>& out) {
  std::vector<SwitchDescriptor> d;
  if (!MemberDescriptors(*this, capacity, d)) {
    out.clear();
    return 0;
  }
  Build b = StartBuild(*this);
  for (const PieceHeader& h : PiecesOf(*this))
    if (!AddPieceMasks(h, b, d) || b.damaged) {
      LogError("Ошибка изображения стрелочного участка %s: неверное состояние или конец", FullName().c_str());
      out.clear();
      return 0;
    }
  for (SwitchDescriptor& s : d) {
    // Pieces 0-1 for position 1 and 0-2 for position 2 give common {0} and other {1,2}; state1 and
    // state2 then shrink to {1} and {2}. The full masks are needed here, so common comes first.
    s.common = s.state1 & s.state2;
    s.other = (s.state1 | s.state2 | s.state0) & ~s.common;
    s.state1 &= ~s.common;
    s.state2 &= ~s.common;
    s.state0 &= ~s.common;
    // Tells on which side the common end lies. In that example p is {0} and the flag 1; drawn as
    // 1-0 and 2-0, p would be {1,2} and the flag 0.
    s.mainPath = Within(b.p, s.common) ? 1 : 0;
    if (s.common == 0) {
      LogError("ошибка в построении топологии стрелочного участка %s", FullName().c_str());
      out.clear();
      return 0;
    }
  }
  out.clear();
  // Switches with equal masks are kept once, the first standing for the rest, so the list can be
  // shorter than the member list.
  for (const SwitchDescriptor& s : d)
    if (std::none_of(out.begin(), out.end(), [&](const SwitchDescriptor& o) { return o.SameMasks(s); })) out.push_back(s);
  return out.size();
}

SwitchTree o_spaint::BuildSwitchTree() {
  SwitchTree tree;
  tree.nodes.push_back({});
  // This reference is good until the next push_back into nodes, so it serves the early return
  // alone.
  SwitchTree::Node& root = tree.nodes[0];
  std::vector<SwitchDescriptor> d;
  if (SwitchDescriptors(4, d) == 0) {
    const auto ends = LiveEnds();
    if (ends) root.ends = {ends->first, ends->second};
    return tree;
  }
  tree.descriptors = d;
  // Switches whose ends do not nest make no tree: the section is taken as
  // its live variant.
  auto Unbuildable = [&] {
    LogError("ошибка в построении топологии стрелочного участка %s", FullName().c_str());
    SwitchTree plain;
    plain.nodes.push_back({});
    if (const auto ends = LiveEnds()) plain.nodes[0].ends = {ends->first, ends->second};
    return plain;
  };
  auto child = [&](int node, int side) -> int& { return tree.nodes[static_cast<size_t>(node)].child[side]; };
  // Not to be asked of the root, which has no switch. The descriptor list doesn't change during
  // insertion, so these references survive the growth of nodes.
  auto desc = [&](int node) -> const SwitchDescriptor& {
    return tree.descriptors[static_cast<size_t>(tree.nodes[static_cast<size_t>(node)].descriptor)];
  };
  for (size_t i = 0; i < d.size(); ++i) {
    SwitchTree::Node node;
    node.sw = d[i].sw;
    node.descriptor = static_cast<int>(i);
    tree.nodes.push_back(node);
    const int n = static_cast<int>(tree.nodes.size() - 1);
    // The first switch opens side 0 whatever its flag; later ones join the side with the same
    // flag. Flags 1, 0, 1 give sides 0, 1, 0.
    int side = 0;
    if (child(0, 0) >= 0) side = d[i].mainPath == desc(child(0, 0)).mainPath ? 0 : 1;
    else if (child(0, 1) >= 0) side = d[i].mainPath == desc(child(0, 1)).mainPath ? 1 : 0;
    if (child(0, side) < 0) {
      child(0, side) = n;
      continue;
    }
    int u = 0, o = child(0, side);
    for (;;) {
      const SwitchDescriptor& od = desc(o);
      // The new switch covers the old one's ends, so it takes the old one's place and the old one
      // moves below it: with old ends {2,3} and a new state2 of {2,3}, under branch 0.
      if (Within(od.other, d[i].other)) {
        child(u, side) = n;
        if (Within(od.other, d[i].state2)) child(n, 0) = o;
        else if (Within(od.other, d[i].state1)) child(n, 1) = o;
        else return Unbuildable();
        break;
      }
      int below = -1;
      if ((d[i].other & od.state2) != 0) below = 0;
      else if ((d[i].other & od.state1) != 0) below = 1;
      else return Unbuildable();
      if (child(o, below) < 0) {
        child(o, below) = n;
        break;
      }
      u = o;
      side = below;
      o = child(o, below);
    }
  }
  for (int side = 0; side < 2; ++side) {
    const int c = child(0, side), other = child(0, 1 - side);
    // A side without switches ends at the common end of the switch opposite. A side with one gets
    // that switch's state 0 end, which TreeEnd answers when a position is not given.
    tree.nodes[0].ends[side] = c >= 0 ? LowBit(desc(c).state0) : other >= 0 ? LowBit(desc(other).common) : kNoEnd;
  }
  for (size_t k = 1; k < tree.nodes.size(); ++k) {
    SwitchTree::Node& node = tree.nodes[k];
    const SwitchDescriptor& own = tree.descriptors[static_cast<size_t>(node.descriptor)];
    for (int j = 0; j < 2; ++j) {
      if (node.child[j] >= 0) {
        node.ends[j] = LowBit(tree.descriptors[static_cast<size_t>(tree.nodes[static_cast<size_t>(node.child[j])].descriptor)].state0);
        // Parents are set after all insertions, because an insertion can push a node one level
        // down.
        tree.nodes[static_cast<size_t>(node.child[j])].parent = static_cast<int>(k);
      } else {
        node.ends[0] = LowBit(own.state2);
        node.ends[1] = LowBit(own.state1);
      }
    }
  }
  return tree;
}

int o_spaint::TreeEnd(const SwitchTree& tree, int side, std::span<const SwitchPosition> positions) {
  auto positionOf = [&](recstore::DbAddr sw) {
    for (const SwitchPosition& p : positions)
      if (p.sw == sw) return p.position;
    return -1;
  };
  int node = tree.nodes[0].child[side == 1 ? 1 : 0];
  if (node < 0) return tree.nodes[0].ends[side == 1 ? 1 : 0];
  for (;;) {
    const SwitchTree::Node& n = tree.nodes[static_cast<size_t>(node)];
    const int position = positionOf(n.sw);
    if (position < 0) return tree.nodes[0].ends[side == 1 ? 1 : 0];
    // Position 2 is branch 0, as in the building of the tree; other values, 0 included, take
    // branch 1.
    const int branch = position == 2 ? 0 : 1;
    if (n.child[branch] < 0) return n.ends[branch];
    node = n.child[branch];
  }
}

std::pair<recstore::DbAddr, recstore::DbAddr> o_spaint::SectionNeighbours(std::span<const SwitchPosition> positions) {
  const NeighbourPair plain = AdjacencyNeighbours(Address());
  if (positions.empty()) return {plain.first, plain.second};
  const SwitchTree tree = BuildSwitchTree();
  if (tree.nodes[0].child[0] < 0 && tree.nodes[0].child[1] < 0) return {plain.first, plain.second};
  recstore::DbAddr out[2] = {0, 0};
  for (int side = 0; side < 2; ++side) {
    const int end = TreeEnd(tree, side, positions);
    if (end >= 0 && end != kNoEnd) out[side] = AdjacencyNeighbourAtEnd(Address(), end);
  }
  return {out[0], out[1]};
}

size_t o_spaint::SwitchesToSet(int a, int b, std::vector<SwitchToSet>& out, size_t capacity) {
  out.clear();
  std::vector<SwitchDescriptor> d;
  // Works on the member list, not on SwitchDescriptors, so switches with equal masks are each
  // listed for throwing.
  if (!MemberDescriptors(*this, 4, d)) return 0;
  Build build = StartBuild(*this);
  for (const PieceHeader& h : PiecesOf(*this)) {
    // The passage matches in either direction, by the numbers as drawn and not the canonical ones.
    // If several pieces match, the last one decides.
    if ((h.ends[0].number == a && h.ends[1].number == b) || (h.ends[0].number == b && h.ends[1].number == a))
      for (size_t i = 0; i < d.size() && i < h.slaveCount; ++i) d[i].required = h.required[i];
    if (!AddPieceMasks(h, build, d) || build.damaged) {
      LogError("Ошибка изображения стрелочного участка %s: неверное состояние или конец", FullName().c_str());
      return 0;
    }
  }
  const uint32_t endA = build.Bit(a), endB = build.Bit(b);
  // A switch that reaches neither end in any state is left as it stands.
  for (SwitchDescriptor& s : d)
    if (((s.state0 | s.state1 | s.state2) & (endA | endB)) == 0) s.required = s.current;
  // Spreads the switches evenly over the length: 300 with two switches gives a step of 100 and
  // distances 100 and 200. Skipped switches still take up their step.
  const int step = EXTENT_WAY / static_cast<int>(d.size() + 1);
  // The first switch listed must touch end b; after it, touching either side of the main path is
  // enough.
  uint32_t exit = endB;
  int distance = 0;
  for (const SwitchDescriptor& s : d) {
    distance += step;
    if (s.required == s.current || ((s.state0 | s.state1 | s.state2) & exit) == 0) continue;
    if (out.size() >= capacity) SystemFailureAt("X", "O_spaint", 866);
    out.push_back({s.sw, s.required, distance});
    exit = build.p | build.q;
  }
  return out.size();
}
