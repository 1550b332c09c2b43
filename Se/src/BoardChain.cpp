// The track chains of the number boards: a board names its stretch of
// track by its two end sections; at start the ends are replaced by every
// section between them along the track, so that the board can follow a
// train over its whole stretch.
#include <algorithm>
#include <cstdio>
#include <deque>

#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "qzlib/DbSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "wl/lang.h"
#include "qzlib/GameSlots.h"

using recstore::DbAddr;

namespace {

// Language texts of the board faults.
constexpr uint32_t kTextFirstHasNoNeighbour = 13221;
constexpr uint32_t kTextAlreadyOnBoard = 13223;
constexpr uint32_t kTextSecondUnreachable = 14432;

// A stretch longer than this is taken as one that never reaches its end.
constexpr size_t kMaxChain = 65536;

// What this file keeps of the game in hand.
struct BoardChainGame {
  bool lampForm = false;
  // The boards with fewer than two sections, without those of an approach; ReadNumberBoards fills
  // the list anew at each call.
  std::vector<DbAddr> boards;
};
constinit const GameSlot<BoardChainGame> kBoardChainGameSlot("board chain");
BoardChainGame& Game() { return *kBoardChainGameSlot; }

class StoreHold : public DbSlotHold {
 public:
  StoreHold() : DbSlotHold(recstore::kBadAddress, recstore::kBadField) {}
};

// One step outward at an end of the chain; false when the track does not
// lead on there.
bool ExtendChain(std::deque<DbAddr>& chain, bool atFront) {
  if (chain.size() < 2) return false;
  // x is the end of the chain and p the entry before it, which gives the direction. After a gap p
  // is 0, and the neighbour test then asks whether x has an open side.
  const DbAddr x = atFront ? chain[0] : chain[chain.size() - 1];
  const DbAddr p = atFront ? chain[1] : chain[chain.size() - 2];
  if (!AdjacencyIsNeighbour(p, x)) return false;
  DbAddr n = AdjacencyNext(p, x);
  // The next section must also name x as its neighbour; a one-sided link stops the chain here.
  if (n != 0 && !AdjacencyIsNeighbour(x, n)) return false;
  const bool beyondGap = n == 0;
  if (beyondGap) {
    n = AdjacencyNextTrack(p, x);
    if (n == 0) return false;
  }
  // Beyond a non-track element the chain goes on after a none entry.
  if (atFront) {
    if (beyondGap) chain.push_front(0);
    chain.push_front(n);
  } else {
    if (beyondGap) chain.push_back(0);
    chain.push_back(n);
  }
  return true;
}

bool NearAnEnd(const std::deque<DbAddr>& chain, DbAddr b) {
  const size_t n = chain.size();
  // A step adds at most two entries at an end, the none entry and the section, so looking at three
  // from each end cannot miss a section just reached. The limit of n keeps the indices inside a
  // chain of two.
  for (size_t k = 0; k < std::min<size_t>(3, n); ++k)
    if (chain[k] == b || chain[n - 1 - k] == b) return true;
  return false;
}

// Returns the owner of the element in SLAVE_SET, or 0 if it is no member or a store call fails.
DbAddr OwnerInSlaveSet(DbAddr element) {
  StoreHold hold;
  if (recstore::SetCurrentRecord(element) != recstore::kOk || recstore::IsMember(recstore::SLAVE_SET) != recstore::kOk)
    return 0;
  if (recstore::FindOwner(recstore::SLAVE_SET) != recstore::kOk) return 0;
  DbAddr owner = 0;
  recstore::GetCurrentRecord(&owner);
  return owner;
}

}  // namespace

bool NumberBoardLampForm() { return Game().lampForm; }
const std::vector<DbAddr>& NumberBoardList() { return Game().boards; }

void NumberBoardFault(DbAddr element, DbAddr board, const char* text) {
  const o_base e(element), b(board);
  char message[512];
  std::snprintf(message, sizeof message, "Ошибка: %s [объект '%s'(ст.%d);табло '%s'(ст.%d)]", text,
                e.BaseName().c_str(), static_cast<unsigned char>(e.Suffix()), b.BaseName().c_str(),
                static_cast<unsigned char>(b.Suffix()));
  SystemFailure(message);
}

// Returns the sections from a to b along the track, both included and a first. As it is not known
// on which side of a the end b lies, the chain grows outward at both ends until b comes near one
// of them.
std::vector<DbAddr> BuildNumberBoardChain(DbAddr a, DbAddr b, DbAddr board) {
  std::deque<DbAddr> chain{a};
  const NeighbourPair first = AdjacencyNeighbours(a);
  const DbAddr next = first.first != 0 ? first.first : first.second;
  if (next == 0) NumberBoardFault(a, board, ResourceText(kTextFirstHasNoNeighbour).narrow);
  chain.push_back(next);
  // The ends take turns. If one cannot be extended the other is tried in the same round, and the
  // search stops once neither can or the limit is reached.
  for (bool atFront = true; !NearAnEnd(chain, b) && chain.size() < kMaxChain; atFront = !atFront)
    if (!ExtendChain(chain, atFront) && !ExtendChain(chain, !atFront)) break;

  // The none entries marked gaps for the walk and are not sections, so they must not reach the
  // slave set.
  std::vector<DbAddr> tracks;
  std::copy_if(chain.begin(), chain.end(), std::back_inserter(tracks), [](DbAddr e) { return e != 0; });
  const auto ia = std::find(tracks.begin(), tracks.end(), a);
  if (ia == tracks.end()) SystemFailureAt("\"не может быть\"", "Tab_num", 164);
  const auto ib = std::find(tracks.begin(), tracks.end(), b);
  if (ib == tracks.end()) NumberBoardFault(b, board, ResourceText(kTextSecondUnreachable).narrow);
  // The chain usually reaches beyond the stretch, so it is cut at a and b. Tracks X, b, Y, a, Z
  // give b, Y, a, which is then turned round to a, Y, b.
  std::vector<DbAddr> stretch = ia < ib ? std::vector<DbAddr>(ia, ib + 1) : std::vector<DbAddr>(ib, ia + 1);
  if (stretch.front() != a) std::reverse(stretch.begin(), stretch.end());
  return stretch;
}

void SetNumberBoardSlaves(const std::vector<DbAddr>& chain, DbAddr board) {
  // chain[0] is still connected to the board and is left out. Each other section must have no
  // owner yet; one that does is reported with the board that owns it.
  for (size_t k = 1; k < chain.size(); ++k) {
    const DbAddr owner = OwnerInSlaveSet(chain[k]);
    if (owner != 0) NumberBoardFault(chain[k], owner, ResourceText(kTextAlreadyOnBoard).narrow);
    StoreHold hold;
    if (recstore::SetCurrentOwner(recstore::SLAVE_SET, board) != recstore::kOk ||
        recstore::SetCurrentRecord(chain[k]) != recstore::kOk || recstore::Connect(recstore::SLAVE_SET) != recstore::kOk)
      SystemFailureAt("A", "Tab_num", 190);
  }
}

int32_t ReadNumberBoards(bool restoring) {
  Game().lampForm = ProfileReadBool("настройка", "Лампа_Номер", false);
  Game().boards.clear();
  // The addresses are gathered before any board is changed, because the scan moves by the store's
  // current record and the work below sets that record itself.
  std::vector<DbAddr> boards;
  if (recstore::IsOpen()) {
    StoreHold hold;
    for (int s = recstore::FirstRecord(recstore::OBJ_REC); s == recstore::kOk; s = recstore::NextRecord(recstore::OBJ_REC)) {
      recstore::ObjRec image{};
      DbAddr a = 0;
      recstore::GetCurrentRecord(&a);
      if (recstore::ReadRecord(image) == recstore::kOk && (image.OBJTYPE == 11 || image.OBJTYPE == 12)) boards.push_back(a);
    }
  }
  for (DbAddr address : boards) {
    const o_base board(address);
    const long members = board.SlaveCount();
    o_base first;
    // A board whose single section has type 1 only has its stored STATE updated and does not enter
    // the list.
    if (members == 1 && board.SlaveAt(0, first) && first.OBJTYPE == 1) {
      // A board of an approach takes its station's colour.
      recstore::ObjRec image = board.Image();
      image.STATE[0].ICCLR = static_cast<char>(StationBackgroundIndex(board.Station()));
      StoreHold hold;
      if (recstore::SetCurrentRecord(address) == recstore::kOk) recstore::WriteField(recstore::STATE, image.STATE, sizeof image.STATE);
      continue;
    }
    if (members < 2) {
      Game().boards.push_back(address);
      continue;
    }
    // When restoring, boards with two or more sections keep them as stored. Otherwise there must
    // be exactly two, the ends of the stretch.
    if (restoring) continue;
    if (members != 2) SystemFailureAt("A", "Tab_num", 246);
    // Both ends are read before the set changes. Then b is disconnected, since
    // SetNumberBoardSlaves connects every section after the first and would report b as already on
    // a board.
    const DbAddr a = board.SlaveRecordAt(0), b = board.SlaveRecordAt(1);
    {
      StoreHold hold;
      if (recstore::SetCurrentMember(recstore::SLAVE_SET, b) != recstore::kOk ||
          recstore::Disconnect(recstore::SLAVE_SET) != recstore::kOk)
        SystemFailureAt("A", "Tab_num", 250);
    }
    SetNumberBoardSlaves(BuildNumberBoardChain(a, b, address), address);
  }
  // The count covers the listed boards only, not those whose chains were built here.
  return static_cast<int32_t>(Game().boards.size());
}
