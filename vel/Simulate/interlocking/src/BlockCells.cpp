// The block-set records, their handles, the saved block and the entry
// points through which buttons, routes and trains reach the block sets.
#include <algorithm>
#include <cstring>

#include <boost/format.hpp>

#include "BlockSupport.h"
#include "ButtonNames.h"
#include "Operator/ApproachDirectory.h"
#include "Se/AdjIter.h"
#include "Se/ModelMemory.h"
#include "Se/Painted.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Se/SimulationServices.h"
#include "Simulate/NeighbourServices.h"
#include "interlocking/Blocks.h"
#include "interlocking/ElementAccess.h"
#include "qzlib/ByteImage.h"
#include "qzlib/error.h"
#include "recstore/engine.h"
#include "wl/msgbox.h"
#include "wl/types.h"
#include "qzlib/GameSlots.h"

namespace {

// What this file keeps of the game in hand.
struct BlockSetUpRunGame {
  // While true, ApproachHold leaves the lock time alone and HandleBlockButton may create a set for
  // a button that no set claims.
  bool setUpRunning = false;
};
constinit const GameSlot<BlockSetUpRunGame> kBlockSetUpRunGameSlot("block set-up run");
BlockSetUpRunGame& Game() { return *kBlockSetUpRunGameSlot; }

}  // namespace

namespace blocks {

// Gathers all addresses before the caller sees them, so callers may run further walks for each
// entry, as RouteButtons does with Owner. A null owner, one that cannot be made current and one
// without members all give an empty list.
std::vector<DbAddr> Members(int set, DbAddr owner) {
  std::vector<DbAddr> list;
  if (owner == 0 || recstore::SetCurrentOwner(set, owner) != recstore::kOk) return list;
  for (int s = recstore::FirstMember(set); s == recstore::kOk; s = recstore::NextMember(set)) {
    DbAddr at = 0;
    recstore::GetCurrentMember(set, &at);
    list.push_back(at);
    // The walks in between may move the set's currency: keep our place.
    recstore::SetCurrentOwner(set, owner);
    recstore::SetCurrentMember(set, at);
  }
  return list;
}

// Moves the current record: on success the owner is current afterwards, so a caller in the middle
// of its own walk must restore its place. Returns 0 when there is no owner.
DbAddr Owner(int set, DbAddr member) {
  if (member == 0 || recstore::SetCurrentRecord(member) != recstore::kOk) return 0;
  if (recstore::FindOwner(set) != recstore::kOk) return 0;
  DbAddr at = 0;
  recstore::GetCurrentRecord(&at);
  return at;
}

// Routes and buttons are joined by link records, each a member of one set under the route and of
// another under the button. The walk goes down from the route and up to the button. A link without
// a button leaves a 0 in the list.
std::vector<DbAddr> RouteButtons(DbAddr route) {
  std::vector<DbAddr> buttons;
  for (DbAddr br : Members(recstore::ROUTE_BR_SET, route)) buttons.push_back(Owner(recstore::BUTN_BR_SET, br));
  return buttons;
}

std::vector<DbAddr> RouteObjects(DbAddr route) {
  std::vector<DbAddr> objects;
  for (DbAddr orr : Members(recstore::ROUTE_OR_SET, route)) objects.push_back(Owner(recstore::OBJ_OR_SET, orr));
  return objects;
}

// Goes the opposite way to RouteButtons and takes only the first link, so a button of several
// routes yields just one of them.
DbAddr FirstRouteOfButton(DbAddr button) {
  const std::vector<DbAddr> memberships = Members(recstore::BUTN_BR_SET, button);
  return memberships.empty() ? 0 : Owner(recstore::ROUTE_BR_SET, memberships.front());
}

std::string ButtonName(DbAddr button) {
  recstore::ButtonRec rec{};
  if (button == 0 || recstore::SetCurrentRecord(button) != recstore::kOk || recstore::ReadRecord(rec) != recstore::kOk)
    return {};
  // The length is bounded by the field because a name that fills it has no terminating zero.
  return std::string(rec.BUTTON_NAME, strnlen(rec.BUTTON_NAME, sizeof rec.BUTTON_NAME));
}

DbAddr ButtonByName(const std::string& name) {
  // A name that would leave no room for the terminating zero is refused before the key search.
  if (name.empty() || name.size() >= sizeof(recstore::ButtonRec::BUTTON_NAME)) return 0;
  if (recstore::FindKey(recstore::BUTTON_NAME, std::string_view(name)) != recstore::kOk) return 0;
  DbAddr at = 0;
  recstore::GetCurrentRecord(&at);
  return at;
}

// Negative indexes become 0, the value that LiveState and SetLamp treat as "no state".
int32_t StateIndexOf(DbAddr object) { return object == 0 ? 0 : std::max<int32_t>(0, ObjectMemoryIndex(object)); }

// An index of 0 or less, or one outside the model's memory, reads as dark, so callers can pass an
// unresolved lamp without a check.
uint8_t LiveState(int32_t index) {
  ModelMemory& memory = ModelMemory::Instance();
  return index > 0 && memory.Contains(index) ? memory.LiveView()[static_cast<size_t>(index)] : 0;
}

void SetLamp(int32_t index, uint8_t value) {
  if (index > 0) SetObjectState(index, value);
}

// The lamp is found through the button's own name: an object of the same name counts only if its
// nature is 8. Every failure gives 0, which SetLamp ignores.
int32_t ButtonLampIndex(DbAddr button) {
  recstore::ObjRec lamp{};
  const std::string name = ButtonName(button);
  if (name.empty() || FindObjectRecordByName(name, &lamp) == 0 || lamp.OBJ_NATURE != 8) return 0;
  return std::max<int32_t>(0, lamp.HARD_POS);
}

bool SetUpRunning() { return Game().setUpRunning; }

// Applies the block's approach lock time before the recheck, except during a set-up run, when only
// the recheck is done.
void ApproachHold(DbAddr section) {
  if (!Game().setUpRunning) ApproachMaxUpdate(BlockApproachLockTime(), section);
  ApproachRecheck(section);
}

void ApproachRelease(DbAddr section) { ApproachRecheck(section); }

void TemplateWarning(DbAddr object, int32_t templateNumber, int32_t trainNumber) {
  const std::string text = ObjectTemplateText(object, templateNumber, trainNumber);
  if (!text.empty())
    MdiMessageBox(text.c_str(), "Внимание!", wl::MB_OK | wl::MB_TOPMOST | wl::MB_SYSTEMMODAL);
}

void BlockFatal(const char* source, int line) { SystemFailureAt("A", source, line); }

}  // namespace blocks

using namespace blocks;

// ---- The list and the handles ----

// The block cells of the game in hand.
constinit const GameSlot<std::vector<BlockCell>> kBlockCellListSlot("block cells");

// A cell's position in this vector is its set number, the one passed around as `index` and kept by
// the approach zones. Adding a cell may move the storage, so a reference to a cell must not be
// kept across the creation of a handle that appends one.
std::vector<BlockCell>& BlockCellList() { return *kBlockCellListSlot; }

// Binds to a live cell or appends a blank one. With 5 cells, index 2 binds to cell 2 if that is
// live; index -1, index 5 or a cell whose own Index is -1 gives a new cell at position 5, marked
// in flags_ as added by this handle.
Block_Complect_t::Block_Complect_t(int index) {
  std::vector<BlockCell>& list = BlockCellList();
  if (index >= 0 && static_cast<size_t>(index) < list.size() && list[static_cast<size_t>(index)].Index() >= 0) {
    position_ = index;
    return;
  }
  BlockCell fresh{};
  fresh.Index() = -1;
  list.push_back(fresh);
  position_ = static_cast<int>(list.size()) - 1;
  flags_ = 1;
}

Block_Complect_t::~Block_Complect_t() {
  std::vector<BlockCell>& list = BlockCellList();
  // A cell still marked as this handle's addition goes away with the handle, but only while it is
  // last. Removing it from the middle would shift the numbers of the sets behind it.
  if ((flags_ & 1) && !list.empty() && position_ == static_cast<int>(list.size()) - 1) list.pop_back();
}

// Looked up by position on each call, since the vector may have been moved by another handle in
// the meantime.
BlockCell& Block_Complect_t::Cell() { return BlockCellList()[static_cast<size_t>(position_)]; }

// When both ends are the same section, the section cannot tell them apart and the holder's station
// decides. Otherwise anything that is not end B counts as A: with ends 10 and 20, section 20 gives
// false, while 10 and 30 give true.
bool Block_Complect_t::IsAtEndA(DbAddr holder, DbAddr end) {
  BlockCell& c = Cell();
  if (c.EndA() == c.EndB() && c.EndA() != 0) return o_base(holder).StationCode() == c.StationA();
  return static_cast<int32_t>(end) == c.EndA() || static_cast<int32_t>(end) != c.EndB();
}

// Fills both ends from one or two markups; `own` must not be null. A missing end A is derived as
// the far end of the haul seen from the other markup, and without `other` end B is derived from A.
// If `other` names no object, B stays 0 and TakeOtherEnd can supply it later.
bool Block_Complect_t::TakeEnds(const BlockMarkup* own, const BlockMarkup* other, int failLine, const char* source) {
  BlockCell& c = Cell();
  c.EndA() = static_cast<int32_t>(own->objects[0]);
  if (c.EndA() == 0) {
    if (!other || other->objects[0] == 0) {
      LogError("Сбой системы:#%s=> %s : %d", source, "A", failLine);
      return false;
    }
    c.EndA() = static_cast<int32_t>(HaulFarEnd(other->objects[0]));
  }
  c.EndB() = other ? static_cast<int32_t>(other->objects[0]) : static_cast<int32_t>(HaulFarEnd(c.EndA()));
  return true;
}

bool Block_Complect_t::TakeOtherEnd(const BlockMarkup* other) {
  if (!other) return false;
  BlockCell& c = Cell();
  const int32_t end = static_cast<int32_t>(other->objects[0]);
  // With both ends known nothing is written: the call only tells whether the markup belongs to
  // this set.
  if (c.EndA() != 0 && c.EndB() != 0) return end == c.EndA() || end == c.EndB();
  if (c.EndA() == 0)
    c.EndA() = end;
  else if (c.EndB() == 0)
    c.EndB() = end;
  return true;
}

// Letters and powers of two are two notations for the same kinds: 'y' and 16 both give
// kBlockOneWay. An unknown code is a system failure, not a default kind.
int32_t BlockKindOfCode(int code) {
  switch (code) {
    case 'k': case 'x': case 1: case 4: return kBlockAB;
    case 'b': case 2: return kBlockPB;
    case 'y': case 16: return kBlockOneWay;
    case 'z': case 32: return kBlockSetun;
    case 'w': case 64: return kBlockDncPermit;
    default: BlockFatal("Sim_ab", 504);
  }
}

// BlockCellsRestoreBlock compares saved cells with this count, so a change here makes it refuse
// games saved with the old one.
int32_t BlockLampCountOfKind(int32_t kind) { return kind == kBlockPB || kind == kBlockSetun ? 2 : 3; }

namespace {

// The kind selects the class that supplies the behaviour; the data stays in the cell. A new kind
// must also be added to BlockKindOfCode and to the check in BlockCellsRestoreBlock.
std::unique_ptr<Block_Complect_t> HandleOfKind(int32_t kind, int index) {
  switch (kind) {
    case kBlockAB: return std::make_unique<Block_AB>(index);
    case kBlockPB: return std::make_unique<Block_PB>(index);
    case kBlockOneWay: return std::make_unique<Block_AB_OneWay>(index);
    case kBlockSetun: return std::make_unique<Block_AB_Setun>(index);
    case kBlockDncPermit: return std::make_unique<Block_t>(index);
    default: BlockFatal("Sim_ab", 1'899);
  }
}

}  // namespace

std::unique_ptr<Block_Complect_t> RebuildAsKind(int index) {
  std::vector<BlockCell>& list = BlockCellList();
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return std::make_unique<Block_t>(-1);
  BlockCell& cell = list[static_cast<size_t>(index)];
  // Passes the cell's own Index, not the position. For a cell with Index -1 the handle therefore
  // gets a temporary blank cell, and callers see Index() below 0 or ends that match nothing.
  return HandleOfKind(cell.Kind(), cell.Index());
}

std::unique_ptr<Block_Complect_t> NewBlockSetOfCode(int code) {
  const int32_t kind = BlockKindOfCode(code);
  std::unique_ptr<Block_Complect_t> handle = HandleOfKind(kind, -1);
  // The kind must be stored in the cell, because RebuildAsKind later picks the handle's class from
  // it alone.
  handle->Cell().Kind() = kind;
  handle->Cell().LampCount() = BlockLampCountOfKind(kind);
  return handle;
}

// ---- The saved block ----

std::string BlockCellsSaveBlock() {
  qz::ByteWriter out;
  // Cells with Index -1 are written too, so the others keep their positions after a restore.
  for (const BlockCell& cell : BlockCellList()) out.Record(cell);
  return out.Take();
}

bool BlockCellsRestoreBlock(std::string_view block, std::string& error) {
  qz::ByteReader in(block);
  // Everything is read and checked here first, so a refused block leaves the current cells
  // untouched.
  std::vector<BlockCell> stored;
  bool valid = block.size() % sizeof(BlockCell) == 0;
  while (valid && in.Left() >= sizeof(BlockCell)) {
    BlockCell cell = in.Record<BlockCell>();
    const int32_t kind = cell.At(BlockCell::kKind);
    const bool knownKind = kind == kBlockAB || kind == kBlockPB || kind == kBlockOneWay || kind == kBlockSetun ||
                           kind == kBlockDncPermit;
    const int32_t index = cell.At(BlockCell::kIndex);
    // Index must be -1 or the cell's own position, because RebuildAsKind uses it as a position:
    // the third cell may hold only -1 or 2.
    valid = knownKind && cell.At(BlockCell::kLampCount) == BlockLampCountOfKind(kind) &&
            (index == -1 || index == static_cast<int32_t>(stored.size()));
    stored.push_back(cell);
  }
  if (!valid || !in.ok() || !in.AtEnd()) {
    error = "Ошибка при загрузке сохраненной игры";
    return false;
  }
  std::vector<BlockCell>& list = BlockCellList();
  for (size_t i = 0; i < stored.size(); ++i) {
    if (i < list.size())
      list[i] = stored[i];
    else
      list.push_back(stored[i]);
  }
  return true;
}

// ---- Entry points ----

void ResetBlockSystems() {
  BlockCellList().clear();
  HaulChainList::Instance().Clear();
  SeGlobal().ClearAliases();
}

void RefreshBlockSets() {
  ModelAccessScope access;
  // RelockHaul must not add cells, as growth of the vector would invalidate this loop.
  for (const BlockCell& cell : BlockCellList()) RelockHaul(cell);
}

void HandleBlockButton(const std::string& name, int press, int setUp) {
  ModelAccessScope access;
  const DbAddr button = ButtonByName(name);
  if (button == 0) return;
  const DbAddr mapped = MapAlias(button, setUp != 0);
  // During set-up a button that stands for another one is skipped; the call for the main button
  // does the work.
  if (setUp && mapped != button) return;
  int owner = -1;
  // Asks the sets from the newest to the oldest and stops at the first that does not call the
  // button foreign.
  for (int i = static_cast<int>(BlockCellList().size()) - 1; i >= 0 && owner < 0; --i)
    if (!RebuildAsKind(i)->IsForeignButton(mapped)) owner = i;
  // `setUp` only steers the alias mapping; creating a set depends on the game's set-up flag.
  if (owner < 0 && Game().setUpRunning) owner = CreateBlockSetFromButton(name);
  if (owner < 0) return;
  std::unique_ptr<Block_Complect_t> handle = RebuildAsKind(owner);
  if (handle->Cell().Index() < 0) return;
  // A result of 0 from OnButton asks for the direction change; any other result ends the press
  // here.
  if (handle->OnButton(mapped, press) == 0) handle->ChangeDirection();
}

// Returns the first live set with this end, or -1. Object 0 is excluded because it would match a
// set whose end is not yet known.
int BlockSetOfEndObject(DbAddr object) {
  const std::vector<BlockCell>& list = BlockCellList();
  for (size_t i = 0; object != 0 && i < list.size(); ++i)
    if (list[i].At(BlockCell::kIndex) >= 0 &&
        (list[i].At(BlockCell::kEndA) == static_cast<int32_t>(object) ||
         list[i].At(BlockCell::kEndB) == static_cast<int32_t>(object)))
      return static_cast<int>(i);
  return -1;
}

namespace {

// The live set whose end the section is, when its end mark is set; -1.
int SetOfMarkedEnd(DbAddr section) {
  recstore::ObjRec image{};
  // An end section without its mark gives -1 even if a set has it, and callers then fall back to
  // the haul signals.
  if (section == 0 || !ReadObjectRecord(section, image) || !(image.OBJ_BROKED & 1)) return -1;
  return BlockSetOfEndObject(section);
}

// The lit direction-button lamp (A first), 0 when both are dark.
int LitDirectionLamp(BlockCell& cell) {
  for (int32_t lamp : {cell.DirLampA(), cell.DirLampB()})
    if (lamp > 0 && LiveState(lamp) != 0) return lamp;
  return 0;
}

}  // namespace

int BlockMayEnter(DbAddr holder, DbAddr section) {
  ModelAccessScope access;
  const int set = SetOfMarkedEnd(section);
  if (set < 0) return HaulSignalIndex(holder, section);
  std::unique_ptr<Block_Complect_t> handle = RebuildAsKind(set);
  // A lit direction lamp answers before the set's own rule is asked, and its state index is the
  // result.
  if (const int lamp = LitDirectionLamp(handle->Cell())) return lamp;
  return handle->MayEnter(holder, section);
}

int BlockTrainAtEnd(DbAddr holder, DbAddr section, int entering, int trainNumber) {
  ModelAccessScope access;
  const int set = SetOfMarkedEnd(section);
  // Without a set only an entering train is tested against the haul signals; a leaving one gets 0.
  if (set < 0) return entering ? HaulSignalIndex(holder, section) : 0;
  std::unique_ptr<Block_Complect_t> handle = RebuildAsKind(set);
  if (const int lamp = LitDirectionLamp(handle->Cell())) return lamp;
  return handle->OnTrainAtEnd(holder, section, entering, trainNumber);
}

int HaulSignalIndex(DbAddr holder, DbAddr section) {
  const o_base haul(section);
  if (haul.Address() == 0 || haul.OBJTYPE != 1) return 0;
  // Callers such as BlockTrainAtEnd already hold this scope, so it has to nest.
  ModelAccessScope access;
  // Only the low seven bits are the track number: 0x83 gives track 3.
  const int track = haul.STAGE_END & 0x7F;
  for (long n = 0; n < haul.SlaveCount(); ++n) {
    o_base signal;
    if (!haul.SlaveAt(n, signal) || signal.OBJ_NATURE != 2) return 0;
    if (signal.OBJTYPE == 8) continue;
    // The route's last element is the track element at the section's end
    // that the signal guards.
    const std::optional<objgrid::EndDescriptor> end = o_spaint(haul).EndDescriptor(signal.STAGE_END);
    if (!end || !end->station || o_base(*end->station, end->x, end->y, 0, 1).Address() != holder) continue;
    // The indicator is found by a composed name: an odd EXTENT_WAY, track 3 and suffix M give
    // "pm_ЧО_3M". A dark or absent indicator does not end the search; the next signal is tried.
    const std::string name = std::string("pm_") + ((signal.EXTENT_WAY & 1) ? "ЧО_" : "НО_") + std::to_string(track) +
                             std::string(1, signal.Suffix());
    recstore::ObjRec image{};
    if (FindObjectByName(name, &image) != 0 && image.HARD_POS > 0 && LiveState(image.HARD_POS) != 0)
      return image.HARD_POS;
  }
  return 0;
}

int CheckTrainPlacementOnBlock(DbAddr section, int trainNumber) {
  if (section == 0) return 1;
  ModelAccessScope access;
  // Placing a train is tested as an entry without a holder. 0 means no objection; any other value
  // is reported as a block set the opposite way and refused with 1.
  if (BlockTrainAtEnd(0, section, 1, trainNumber) == 0) return 0;
  const std::string text = (boost::format("АБ в противоположном направлении\n для поезд N %d\n\n") % trainNumber).str();
  wl::MessageBox(wl::kNoHandle, text.c_str(), "ВНИМАНИЕ !", wl::MB_OK | wl::MB_TOPMOST);
  LogError("%s", text.c_str());
  return 1;
}

void RefreshBlockOccupancy(DbAddr section, int occupied) {
  if (section == 0) BlockFatal("Sim_ab", 2892);
  ModelAccessScope access;
  const HaulChain chain = HaulChainOfSection(section);
  if (!chain.sections.empty()) {
    const DbAddr routed = chain.FirstMemberOf(recstore::OBJ_OR_SET);
    const int set = routed == 0 ? -1 : BlockSetOfEndObject(routed);
    if (set >= 0) {
      std::unique_ptr<Block_Complect_t> handle = RebuildAsKind(set);
      // The state comes from the whole chain, not from `occupied`: one freed section does not free
      // the haul while another is still taken.
      handle->Cell().Occupied() = chain.AnyOccupied() ? 1 : 0;
      handle->ShowOccupancy();
      SetHaulSignalsAtSection(handle->Cell(), section);
      return;
    }
  }
  std::vector<BlockCell>& list = BlockCellList();
  recstore::ObjRec image{};
  int start = static_cast<int>(list.size()) - 1;
  if (ReadObjectRecord(section, image) && (image.OBJ_BROKED & 1)) {
    const int own = BlockSetOfEndObject(section);
    if (own >= 0) start = own;
  }
  // Reached when the chain yields no set. The walk goes down from the section's own set if its end
  // mark is set, otherwise from the last one.
  for (int i = start; i >= 0; --i) {
    std::unique_ptr<Block_Complect_t> handle = RebuildAsKind(i);
    BlockCell& cell = handle->Cell();
    const bool isEnd = cell.EndA() == static_cast<int32_t>(section) || cell.EndB() == static_cast<int32_t>(section);
    if (isEnd && occupied) {
      cell.Occupied() = 1;
      handle->ShowOccupancy();
      // Goes on, since the section may also be an end of an earlier set that must be shown
      // occupied too.
      continue;
    }
    if (isEnd) {
      // Occupied while some track section next to the end on either side is.
      const o_base start(section);
      if (start.OBJTYPE != 1) return;
      AdjIter it;
      it.SetObject(section);
      it.Start(AdjIter::kChecked);
      int flag = 0;
      // The bound keeps a closed ring of sections from holding the walk forever.
      for (int n = 0; n < 65536; ++n) {
        if (it.OBJTYPE == 1 && LiveState(it.HARD_POS) != 0) {
          flag = 1;
          break;
        }
        // A non-track element closes this side: the walk restarts from the end section with the
        // side-ended flag cleared.
        if (it.OBJTYPE != 1) {
          it.SetObject(section);
          it.ClearFlags(AdjIter::kSideEnded);
        }
        it.Next();
        if (it.Flags() & AdjIter::kSideEnded) break;
      }
      cell.Occupied() = flag;
      handle->ShowOccupancy();
      return;
    }
    // The end cases above come first, so a section that is both end and holder of a set is treated
    // as its end.
    if (cell.Holder() == static_cast<int32_t>(section)) {
      cell.Holder() = 0;
      handle->ShowOccupancy();
      return;
    }
  }
}

int32_t BlockKindOfObject(DbAddr object) {
  const int set = BlockSetOfEndObject(object);
  return set < 0 ? 0 : BlockCellList()[static_cast<size_t>(set)].At(BlockCell::kKind);
}

// Accepts the -1 of BlockSetOfEndObject and returns 0 for it, which the approach zones take as no
// restriction by direction.
int32_t BlockStationB(int index) {
  const std::vector<BlockCell>& list = BlockCellList();
  return index < 0 || static_cast<size_t>(index) >= list.size() ? 0
                                                                 : list[static_cast<size_t>(index)].At(BlockCell::kStationB);
}

// End codes take precedence over the track number, and their order does not matter. Code 0 fits
// any set: codes 0 and 5 select the first set with 5 at either end. The track number counts only
// when no set fits the codes.
int FindBlockSetByCodes(int trackNumber, int code1, int code2) {
  const std::vector<BlockCell>& list = BlockCellList();
  auto endCode = [](const BlockCell& c, int code) { return code == 0 || code == c.endCodeA || code == c.endCodeB; };
  for (size_t i = 0; i < list.size(); ++i)
    if (endCode(list[i], code1) && endCode(list[i], code2)) return static_cast<int>(i);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].trackNumber == trackNumber) return static_cast<int>(i);
  return -1;
}

void DispatcherPermissionButton(const std::string& name, int press) {
  // Acts on the press alone; the release must not repeat the change.
  if (!press) return;
  using buttonnames::StartsWithNoCase;
  ModelAccessScope access;
  // "О" + the name of a lit permission puts it out.
  if (StartsWithNoCase(name, "ОРОН") || StartsWithNoCase(name, "ОРОЧ"))
    SetObjectStateByName(name.substr(1), 0);
  else if (StartsWithNoCase(name, "РОН") || StartsWithNoCase(name, "РОЧ"))
    SetObjectStateByName(name, 1);
}

void blocks::SetSetUpRunning(bool on) { Game().setUpRunning = on; }
