// Track-section adjacency from the station pictures (see Adjacency.h and
// Se/README.md, "Adjacency").
#include "Se/Adjacency.h"

#include <cstdio>
#include <map>

#include "Se/ModelMemory.h"
#include "Se/ObjectDescription.h"
#include "Se/Painted.h"
#include "Se/SeGlobal.h"
#include "StaticModel.h"
#include "qzlib/DbSlots.h"
#include "qzlib/error.h"
#include "recstore/engine.h"
#include "qzlib/GameSlots.h"

namespace {

// What this file keeps of the game in hand.
struct AdjacencyGame {
  // While set, AdjacencyNeighbours accepts non-track elements and neither reads nor fills the run
  // cache.
  bool relaxed = false;
};
constinit const GameSlot<AdjacencyGame> kAdjacencyGameSlot("adjacency search");
AdjacencyGame& Game() { return *kAdjacencyGameSlot; }

// The run cache: the sections whose neighbours cannot change, with their
// pairs. A section with a switch member is never cached.
// The adjacency runs of the game in hand.
constinit const GameSlot<std::map<DbAddr, NeighbourPair>> kRunCacheSlot("adjacency runs");

std::map<DbAddr, NeighbourPair>& RunCache() { return *kRunCacheSlot; }

bool Simulating() { return ExchangeMode() != Exchange::Field; }

// The element's place in the memory tables, or -1 for none, for the marker and for an element
// without a description.
int IndexOf(DbAddr element) {
  if (element == 0 || element == kAdjacencyMarker) return -1;
  const ObjectDescription d = DescriptionOf(element);
  return d.present ? d.hardPos : -1;
}

std::string Label(DbAddr element) {
  if (element == kAdjacencyMarker) return "<...>";
  const o_base e(element);
  if (element == 0 || e.Address() == 0) return "<пусто>";
  const std::string name = e.FullName();
  std::string label;
  if (!name.empty()) {
    // The last byte of a full name is shown as a number: a name of "AB" and the byte 5 gives
    // "AB(5)". That label gets 5 spaces in front and is then filled up to 15 bytes.
    char code[8];
    std::snprintf(code, sizeof code, "(%u)", static_cast<unsigned>(static_cast<uint8_t>(name.back())));
    label = name.substr(0, name.size() - 1) + code;
  }
  if (label.size() < 15) label = std::string((15 - label.size()) / 2, ' ') + label;
  if (label.size() < 15) label.resize(15, ' ');
  return label;
}

[[noreturn]] void TooManyNeighbours(DbAddr section, DbAddr first, DbAddr second, DbAddr candidate) {
  RaiseErrorFmt("Ошибка разметки: участок имеет более двух соседей\r\n%s",
                AdjacencyDescribe({{"Участок ", section},
                                   {"соседствует с ", first},
                                   {", ", second},
                                   {", ", candidate}}));
}

[[noreturn]] void WrongStep(DbAddr from, DbAddr current, const NeighbourPair& pair) {
  RaiseErrorFmt("Внутренняя ошибка: неправильный переход\r\n%s",
                AdjacencyDescribe({{"Участок ", current},
                                   {"не соседствует с ", from},
                                   {". Его соседи ", pair.first},
                                   {"и ", pair.second}}));
}

// Several pictures of one section may report the same neighbour, so none and repeated candidates
// are skipped. A third different one raises the layout error.
void AddNeighbour(NeighbourPair& pair, DbAddr candidate, DbAddr section) {
  if (candidate == 0 || candidate == pair.first || candidate == pair.second) return;
  if (pair.first == 0) {
    pair.first = candidate;
  } else if (pair.second == 0) {
    pair.second = candidate;
  } else {
    TooManyNeighbours(section, pair.first, pair.second, candidate);
  }
}

// A cached section s lists a neighbour n: when n is cached later, s must be
// one of n's neighbours (the runs join at n), else the layout is
// inconsistent.
void AddToCache(DbAddr s, const NeighbourPair& pair) {
  std::map<DbAddr, NeighbourPair>& cache = RunCache();
  // Example: A is cached with neighbours X and S. If S now comes with the pair B and C, A is in
  // neither place and is reported as a third neighbour of S. The check comes before the insertion,
  // so a rejected pair does not enter the cache.
  for (const auto& [other, itsPair] : cache) {
    if (itsPair.first != s && itsPair.second != s) continue;
    if (other != pair.first && other != pair.second) TooManyNeighbours(s, pair.first, pair.second, other);
  }
  cache[s] = pair;
}

}  // namespace

// The earlier value is kept and put back, so scopes may be nested: leaving an inner one does not
// end the relaxation of the outer one.
AdjacencyRelaxedScope::AdjacencyRelaxedScope() : was_(Game().relaxed) { Game().relaxed = true; }
AdjacencyRelaxedScope::~AdjacencyRelaxedScope() { Game().relaxed = was_; }
bool AdjacencyRelaxed() { return Game().relaxed; }

// None counts as track here, so a caller that needs a real element must test for 0 itself. An
// element without a description is logged and taken as non-track.
bool AdjacencyIsTrack(DbAddr element) {
  if (element == 0) return true;
  const ObjectDescription d = DescriptionOf(element);
  if (!d.present) {
    LogError("Сбой системы:#A=> Adjacency : 72");
    return false;
  }
  return d.nature == 1;
}

// Maps a repeater to the element it repeats; everything else, 0 included, comes back unchanged.
// The low 16 bits of a repeaters entry are the index of the master, and 0 there means that the
// element is no repeater.
DbAddr AdjacencyMasterOf(DbAddr element) {
  const int index = IndexOf(element);
  const ModelMemory& memory = ModelMemory::Instance();
  const std::vector<uint32_t>& repeaters = memory.Repeaters();
  if (index <= 0 || static_cast<size_t>(index) >= repeaters.size()) return element;
  const uint32_t master = repeaters[index] & 0xFFFF;
  if (master == 0) return element;
  if (master >= repeaters.size() || master >= memory.RecordAddresses().size()) return element;
  // A master must have an empty entry of its own, which is why one lookup is enough and no chain
  // has to be followed.
  if (repeaters[master] != 0) SystemFailureAt("Повторитель повторителя ?", "Adjacency", 474);
  return memory.RecordAddresses()[master];
}

// Number 0 is the section itself and number n its n-th repeater; 0 is returned past the last, so
// callers count up until they get it. If entries 5 and 9 both name master 2, then n = 1 gives
// record 5, n = 2 gives record 9 and n = 3 gives 0.
DbAddr AdjacencyElementOrRepeater(DbAddr section, int n) {
  if (n == 0) return section;
  const int index = IndexOf(section);
  if (index <= 0 || n < 0) return 0;
  // The repeaters of every master, in index order, from one pass over the
  // memory while its links stay as they are.
  StaticModel& model = CurrentStaticModel();
  const ModelMemory& memory = ModelMemory::Instance();
  // The table is built anew when the link version has moved on; otherwise changed links would
  // still answer with the old repeaters.
  if (!model.repeatersBuilt || model.repeatersLinkVersion != memory.LinkVersion()) {
    model.repeaters.clear();
    const std::vector<uint32_t>& repeaters = memory.Repeaters();
    const std::vector<uint32_t>& addresses = memory.RecordAddresses();
    for (size_t i = 1; i < repeaters.size() && i < addresses.size(); ++i)
      if ((repeaters[i] & 0xFFFF) != 0) model.repeaters[repeaters[i] & 0xFFFF].push_back(addresses[i]);
    model.repeatersBuilt = true;
    model.repeatersLinkVersion = memory.LinkVersion();
  }
  const auto found = model.repeaters.find(static_cast<uint32_t>(index));
  if (found == model.repeaters.end() || static_cast<size_t>(n) > found->second.size()) return 0;
  return found->second[static_cast<size_t>(n) - 1];
}

namespace {

// Finds the element whose painted end meets the given end of this one. The answer is 0 if the
// element cannot be classified, has no such end, or nothing joins there.
DbAddr NeighbourAtEnd(DbAddr element, int end) {
  o_base e(element);
  if (e.Address() == 0 || !IsClassifiable(e)) return 0;
  ClassifyObject(e);
  const o_spaint painted(e);
  const std::optional<objgrid::EndDescriptor> d = painted.EndDescriptor(end);
  if (!d) return 0;
  objgrid::EndDescriptor at = *d;
  // The descriptor counts from the picture's anchor, while ends are matched by their place on the
  // station: an end at x = 3 of an object at OBJ_X = 10 is looked for at 13.
  at.x += painted.OBJ_X, at.y += painted.OBJ_Y;
  const objgrid::JoiningEnd j = FindJoiningEnd(at, PaintedEndsAtCell());
  if (j.rank == 0) return 0;
  // The joining end carries the anchor of its picture, and the station with that anchor identifies
  // the neighbour.
  return o_base(painted.Station(), j.anchorX, j.anchorY).Address();
}

}  // namespace

// The pictures' ends and the cells they meet in do not change while the
// polygon stays loaded: each answer is kept.
DbAddr AdjacencyNeighbourAtEnd(DbAddr element, int end) {
  if (!recstore::IsOpen()) return NeighbourAtEnd(element, end);
  const uint64_t key = StaticModelKey(element, static_cast<uint32_t>(end));
  {
    StaticModel& model = CurrentStaticModel();
    // An answer of 0 is kept too, so a hit is told by the entry being there and not by its value.
    if (const auto hit = model.neighbourAtEnd.find(key); hit != model.neighbourAtEnd.end()) return hit->second;
  }
  const uint64_t before = recstore::LayoutGeneration();
  const DbAddr found = NeighbourAtEnd(element, end);
  // A search that numbered a picture's ends in the store is not kept: the
  // next one reads the numbered ends.
  if (recstore::LayoutGeneration() == before) CurrentStaticModel().neighbourAtEnd[key] = found;
  return found;
}

EndNeighbours AdjacencyEndNeighbours(DbAddr element) {
  EndNeighbours n;
  const o_base e(element);
  if (e.Address() == 0) return n;
  o_spaint painted(e);
  painted.EndCount();  // the ends are numbered before they are asked for
  const std::optional<std::pair<int, int>> ends = painted.LiveEnds();
  if (!ends) return n;
  n.first = AdjacencyNeighbourAtEnd(element, ends->first);
  n.second = AdjacencyNeighbourAtEnd(element, ends->second);
  n.count = (n.first != 0) + (n.second != 0);
  return n;
}

// Gathers the pair from the section's own picture and then from its repeaters, so asking for a
// repeater gives the pair of its master. Which neighbour comes first depends only on the order in
// which they are found; callers must not read a direction into it.
NeighbourPair AdjacencyNeighbours(DbAddr element) {
  const DbAddr section = AdjacencyMasterOf(element);
  if (section == 0 || (!Game().relaxed && !AdjacencyIsTrack(section))) SystemFailureAt("A", "Adjacency", 492);
  // Relaxed pairs may hold non-track elements. Keeping them out of the cache stops a later strict
  // search from getting them, and a cached strict pair would hide them from a relaxed one.
  if (!Game().relaxed) {
    auto hit = RunCache().find(section);
    if (hit != RunCache().end()) return hit->second;
  }
  NeighbourPair pair;
  bool cacheable = true;
  for (int n = 0; n < 65536; ++n) {
    const DbAddr shown = AdjacencyElementOrRepeater(section, n);
    if (shown == 0) break;
    EndNeighbours ends = AdjacencyEndNeighbours(shown);
    // A neighbour is found through whichever picture touches, possibly a repeater, so it is mapped
    // to its master before it is compared or stored.
    DbAddr found[2] = {AdjacencyMasterOf(ends.first), AdjacencyMasterOf(ends.second)};
    // A dropped non-track neighbour also lowers the count; with it left at 2 the loop would stop
    // before the repeaters were asked for the missing side.
    for (DbAddr& f : found)
      if (!Game().relaxed && f != 0 && !AdjacencyIsTrack(f)) f = 0, --ends.count;
    for (DbAddr f : found) AddNeighbour(pair, f, section);
    if (n == 0) {
      o_spaint painted{o_base(shown)};
      if (painted.EndCount() > 2) {
        cacheable = false;  // a switch section: its neighbours follow the switches
        break;
      }
    }
    // One picture with both ends joined is enough even if both lead to the same master, in which
    // case the pair keeps a free place.
    if ((pair.first != 0 && pair.second != 0) || ends.count == 2) break;
  }
  if (!Game().relaxed && cacheable) AddToCache(section, pair);
  return pair;
}

// An element of 0 asks whether the section has an open side. AdjIter::Next and ExtendChain pass 0
// this way after a gap.
bool AdjacencyIsNeighbour(DbAddr element, DbAddr section) {
  if (section == 0) return false;
  const NeighbourPair pair = AdjacencyNeighbours(section);
  return pair.first == element || pair.second == element;
}

bool AdjacencyAreMutual(DbAddr a, DbAddr b) {
  if (b == 0 || a == 0) return false;
  return AdjacencyIsNeighbour(a, b) && AdjacencyIsNeighbour(b, a);
}

// Gives the neighbour on the far side from "from". With the pair A and B, coming from A gives B;
// with A and none, coming from 0 gives A.
DbAddr AdjacencyNext(DbAddr from, DbAddr current) {
  if (current == 0 || current == kAdjacencyMarker) SystemFailureText("Error: AdjacencyNext(***,NULL_DBA)");
  const NeighbourPair pair = AdjacencyNeighbours(current);
  if (from == pair.first || from == pair.second) {
    const DbAddr result = from == pair.first ? pair.second : pair.first;
    // Outside field exchange a missing way on, like a wrong "from" below, is looked for in the
    // pictures. In field exchange the first is returned as 0 and the second raises an error.
    if (result == 0 && Simulating()) return AdjacencyFallbackNext(from, current);
    return result;
  }
  if (Simulating()) return AdjacencyFallbackNext(from, current);
  WrongStep(from, current, pair);
}

// Like AdjacencyNext, but a neighbour that does not list the current element in return is answered
// with 0. A way found by the fallback for a missing neighbour is returned at once, without that
// test.
DbAddr AdjacencyNextChecked(DbAddr from, DbAddr current) {
  const NeighbourPair pair = AdjacencyNeighbours(current);
  DbAddr result;
  if (from == pair.first || from == pair.second) {
    result = from == pair.first ? pair.second : pair.first;
    if (result == 0 && Simulating()) {
      const DbAddr fallback = AdjacencyFallbackNext(from, current);
      if (fallback != 0) return fallback;
    }
  } else {
    result = AdjacencyNext(from, current);
  }
  if (result != 0 && !AdjacencyIsNeighbour(current, result)) return 0;
  return result;
}

DbAddr AdjacencyFallbackNext(DbAddr from, DbAddr current) {
  if (from == 0) return 0;
  const o_base f(from), c(current);
  if (f.Address() == 0 || c.Address() == 0) return 0;
  // The fallback is meant for sections with members: at least one of the two must have slaves, and
  // both must belong to the same station.
  if (f.SlaveCount() == 0 && c.SlaveCount() == 0) return 0;
  if (f.StationNumber() != c.StationNumber()) return 0;
  o_spaint fromPicture(f);
  const JoinedEnds entry = fromPicture.JoiningEnds(current);
  if (!entry.found) WrongStep(from, current, AdjacencyNeighbours(current));
  const o_spaint currentPicture(c);
  const std::optional<std::pair<int, int>> ends = currentPicture.CurrentEnds();
  if (!ends) return 0;
  int exit = -1;
  // The way out is the current end that has a segment to the end of entry. Example: the current
  // ends are 0 and 1 and the train enters by end 2; with a segment between 0 and 2 the exit is 0,
  // though the entry is not a current end.
  if (currentPicture.HasSegment(ends->first, entry.theirs)) {
    exit = ends->first;
  } else if (currentPicture.HasSegment(ends->second, entry.theirs)) {
    exit = ends->second;
  }
  if (exit < 0) return 0;
  const DbAddr next = AdjacencyNeighbourAtEnd(current, exit);
  return next != 0 && AdjacencyIsTrack(next) ? next : 0;
}

// Steps over non-track elements to the next track one, or to 0 where the way ends: from S over N1
// and N2 to T it returns T. The whole walk has to be relaxed, since a strict search drops N1 and
// N2 from the pairs.
DbAddr AdjacencyNextTrack(DbAddr from, DbAddr current) {
  AdjacencyRelaxedScope relaxed;
  DbAddr previous = current;
  DbAddr x = AdjacencyNext(from, current);
  // Bounded: a walk through more elements than the store can hold loops.
  for (int steps = 0; x != 0 && steps < 65536; ++steps) {
    if (AdjacencyIsTrack(x)) break;
    const DbAddr next = AdjacencyNext(previous, x);
    previous = x;
    x = next;
  }
  return x;
}

std::string AdjacencyDescribe(const std::vector<std::pair<std::string, DbAddr>>& pieces) {
  std::string text;
  // Layer 1 shows the elements themselves and layer n their repeater number n - 1. The first layer
  // in which no piece has a real element ends the text.
  for (int layer = 1; layer < 65536; ++layer) {
    std::string line = "слой " + std::to_string(layer) + ": ";
    bool names = false;
    for (const auto& [words, element] : pieces) {
      DbAddr shown = element;
      if (layer > 1) shown = element == 0 || element == kAdjacencyMarker ? 0 : AdjacencyElementOrRepeater(element, layer - 1);
      if (shown != 0 && shown != kAdjacencyMarker && o_base(shown).Address() != 0) names = true;
      line += words + Label(shown);
    }
    if (!names) break;
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}
