// The set-up of the block sets from the station markup at loading: the
// link routes of the block buttons, the pairing of the two ends of a haul,
// the button aliases and the checks of the markup.
#include <algorithm>
#include <cstring>

#include <boost/format.hpp>

#include "BlockSupport.h"
#include "Se/Adjacency.h"
#include "Se/SeGlobal.h"
#include "Se/Signals.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "interlocking/Blocks.h"
#include "interlocking/ElementAccess.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "wl/msgbox.h"
#include "wl/types.h"
#include "qzlib/GameSlots.h"

using namespace blocks;

namespace {

// What this file keeps of the game in hand.
struct BlockMarkupGame {
  // Set by BlockDirectionStation when an end signal has no track section on either side.
  // SetUpBlockSets clears it at its start, so the value always tells of the latest set-up.
  bool markupFailed = false;
};
constinit const GameSlot<BlockMarkupGame> kBlockMarkupGameSlot("block markup");
BlockMarkupGame& Game() { return *kBlockMarkupGameSlot; }

// The address is tested before the fields are read, so 0 may be passed and gives false.
bool IsHaulSection(DbAddr object) {
  const o_base o(object);
  return o.Address() != 0 && o.OBJ_NATURE == 1 && o.OBJTYPE == 1;
}

// A markup error: the box, then the stop.
[[noreturn]] void MarkupStop(const std::string& button, const std::string& text) {
  // The station number is the last byte of the button name, read as unsigned so that a code above
  // 127 does not come out negative; an empty name gives 0.
  const int station = button.empty() ? 0 : static_cast<unsigned char>(button.back());
  const std::string message = (boost::format("АБ - кнопка %s (ст. %d)\n%s\n\n") % button % station % text).str();
  wl::MessageBox(wl::kNoHandle, message.c_str(), "ВНИМАНИЕ !", wl::MB_OK | wl::MB_TOPMOST);
  SystemFailureText(message.c_str());
}

// The OR_STATE of each route-object record of the route, in route order.
std::vector<int> RouteObjectPositions(DbAddr route) {
  std::vector<int> positions;
  for (DbAddr membership : Members(recstore::ROUTE_OR_SET, route)) {
    recstore::OrRec rec{};
    recstore::SetCurrentRecord(membership);
    // A record that cannot be read still adds a 0. The list keeps one entry per membership, so
    // RoutesEquivalent can use the same index for objects and positions.
    positions.push_back(recstore::ReadRecord(rec) == recstore::kOk ? rec.OR_STATE : 0);
  }
  return positions;
}

// A route-object record stands for its route.
DbAddr RouteOf(DbAddr record) {
  int type = 0;
  // The type query works on the current record, so the record is made current first. Zero, a
  // failed move or a failed query all give 0.
  if (record == 0 || recstore::SetCurrentRecord(record) != recstore::kOk || recstore::CurrentRecordType(&type) != 0)
    return 0;
  return type == recstore::OR__REC ? Owner(recstore::ROUTE_OR_SET, record) : record;
}

// A cleared BlockMarkup counts as empty; the first button or the first object is enough to make it
// filled.
bool MarkupFilled(const BlockMarkup& m) { return m.buttons[0] != 0 || m.objects[0] != 0; }

// The station code next to a haul end section: of its first neighbour that
// is no haul section, else of the approach after the apostrophe of its name.
int32_t EndStation(DbAddr section) {
  if (!IsHaulSection(section)) return 0;
  // Neighbours are tried in the order of the pair, and another haul section is passed over because
  // it lies on the same stretch and names no station.
  const NeighbourPair pair = AdjacencyNeighbours(section);
  for (DbAddr n : {pair.first, pair.second})
    if (n != 0 && !IsHaulSection(n)) return StationCodeByIndex(o_base(n).StationNumber());
  return ApproachOfObjectName(o_base(section).OBJNAME);
}

// The number written after the first apostrophe of the name, else the
// name's last character.
uint8_t EndCodeOfName(const o_base& section) {
  // The length is bounded by the field size, because a name that fills the field whole has no
  // closing zero.
  const std::string name(section.OBJNAME, strnlen(section.OBJNAME, sizeof section.OBJNAME));
  const size_t apostrophe = name.find('\'');
  // A name ending in '12 gives 12. An apostrophe with no digits after it gives 0, and the cast
  // keeps the low byte alone.
  if (apostrophe != std::string::npos) return static_cast<uint8_t>(std::atoi(name.c_str() + apostrophe + 1));
  // Here the character's code is returned, not its digit value: a name ending in "5" gives 53.
  return name.empty() ? 0 : static_cast<uint8_t>(name.back());
}

// 1 for a name of the odd direction ("Н" without "У", "Ч" with "У").
int DirectionBitOfName(const std::string& name) {
  if (name.empty()) return 0;
  const bool withU = name.find("У") != std::string::npos || name.find("у") != std::string::npos;
  if (name[0] == "Н"[0] || name[0] == "н"[0]) return withU ? 0 : 1;
  if (name[0] == "Ч"[0] || name[0] == "ч"[0]) return withU ? 1 : 0;
  return 0;
}

}  // namespace

bool BlockMarkupFailed() { return Game().markupFailed; }

// Writes just the slots the route fills, so the caller must clear the array beforehand, as
// BuildBlockMarkup does. An unconnected button or a fifth one is fatal, and the test comes before
// the write to keep the array in bounds.
void ReadRouteButtons(DbAddr route, DbAddr buttons[4], bool withAliases) {
  const std::vector<DbAddr> list = RouteButtons(route);
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == 0) BlockFatal("Sim_ab", 392);
    if (i >= 4) BlockFatal("Sim_ab", 395);
    buttons[i] = list[i];
  }
  if (withAliases) CollectButtonAliases(route);
}

// Gives false for more than five objects or for an unconnected one. The markup may then be partly
// filled, so the caller must not use it after a false result.
bool BuildBlockMarkup(BlockMarkup& markup, DbAddr route) {
  markup = BlockMarkup{};
  ReadRouteButtons(route, markup.buttons, true);
  const std::vector<DbAddr> objects = RouteObjects(route);
  if (objects.size() > 5) return false;
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i] == 0) return false;
    markup.objects[i] = objects[i];
  }
  return true;
}

// Routes that share the first haul section and pass RoutesEquivalent describe the same buttons
// under other names. Their buttons are paired by place in the route: the second button of the
// other route becomes an alias of the second button here.
void CollectButtonAliases(DbAddr route) {
  const std::vector<DbAddr> objects = RouteObjects(route);
  if (objects.empty() || !IsHaulSection(objects.front())) return;
  const std::vector<DbAddr> linkButtons = RouteButtons(route);
  for (DbAddr membership : Members(recstore::OBJ_OR_SET, objects.front())) {
    const DbAddr other = Owner(recstore::ROUTE_OR_SET, membership);
    if (other == 0 || other == route || !RoutesEquivalent(route, other)) continue;
    const std::vector<DbAddr> buttons = RouteButtons(other);
    for (size_t i = 0; i < buttons.size() && i < linkButtons.size(); ++i) {
      if (buttons[i] == 0) BlockFatal("Sim_ab", 356);
      const auto& aliases = SeGlobal().Aliases();
      // The list is searched for each button anew, so a pair added one pass earlier is already
      // seen and no pair is entered twice, even when the same route is read again.
      const bool known = std::any_of(aliases.begin(), aliases.end(), [&](const auto& p) {
        return p.first == linkButtons[i] && p.second == buttons[i];
      });
      if (!known && buttons[i] != linkButtons[i]) SeGlobal().AddAlias(linkButtons[i], buttons[i]);
    }
  }
}

// Two routes are equivalent when their objects agree in order and they have equally many buttons.
// The position of the first switch is not compared; the second switch settles the walk.
bool RoutesEquivalent(DbAddr x, DbAddr y) {
  // Either argument may be a route or one of its route-object records, so both are brought to the
  // route first.
  x = RouteOf(x);
  y = RouteOf(y);
  if (x == y) return true;
  const std::vector<DbAddr> ox = RouteObjects(x), oy = RouteObjects(y);
  const std::vector<int> px = RouteObjectPositions(x), py = RouteObjectPositions(y);
  auto isSwitch = [](DbAddr o) { return (o_base(o).OBJ_NATURE & 0xFF) == 4; };
  std::vector<std::pair<DbAddr, int>> xSwitches;
  for (size_t i = 0; i < ox.size(); ++i)
    if (ox[i] != 0 && isSwitch(ox[i])) xSwitches.emplace_back(ox[i], px[i]);
  bool seenSwitch = false;
  for (size_t i = 0; i < ox.size(); ++i) {
    if (ox[i] == 0 || i >= oy.size() || ox[i] != oy[i]) return false;
    if (!isSwitch(oy[i])) continue;
    if (seenSwitch) {
      // With switches S1 and S2 in both routes, S2 in position 1 in both ends the walk with the
      // objects taken as equal. S2 in position 1 in x and 2 in y falls through to the next test
      // and makes the routes differ.
      if (std::find(xSwitches.begin(), xSwitches.end(), std::pair{oy[i], py[i]}) != xSwitches.end()) break;
      if (px[i] != py[i]) return false;
    }
    seenSwitch = true;
  }
  return RouteButtons(x).size() == RouteButtons(y).size();
}

// Crosses the haul to its far end section and goes through the routes that hold that section. The
// first one that starts with a block button other than our own is taken as the other end. When the
// result is false, the other markup has not been touched.
bool MatchOtherEndMarkup(const BlockMarkup& own, BlockMarkup& other) {
  if (own.objects[0] == 0 || !IsHaulSection(own.objects[0])) return false;
  const DbAddr far = HaulFarEnd(own.objects[0]);
  if (far == 0) return false;
  for (DbAddr membership : Members(recstore::OBJ_OR_SET, far)) {
    const DbAddr route = Owner(recstore::ROUTE_OR_SET, membership);
    const std::vector<DbAddr> buttons = RouteButtons(route);
    if (buttons.empty() || buttons.front() == 0 || buttons.front() == own.buttons[0]) continue;
    const std::string name = ButtonName(buttons.front());
    if (!IsBlockLetter(name.c_str())) continue;
    if (!BuildBlockMarkup(other, route)) MarkupStop(name, "Тест");
    const int32_t kind = BlockKindOfCode(static_cast<unsigned char>(name[0]));
    const int count = BlockLampCountOfKind(kind);
    // The lamps start at object 1, or at object 2 for kBlockDncPermit. With two lamps that
    // compares objects 1 and 2, or 2 and 3; the bound of 5 keeps the index inside the markup.
    const int first = kind == kBlockDncPermit ? 2 : 1;
    for (int i = first; i < count + first && i < 5; ++i) {
      if (own.objects[i] == 0 || other.objects[i] == 0) MarkupStop(name, "(частичное соответствие)");
      // For kBlockPB it is enough that both ends have the object; they need not be the same one.
      if (kind == kBlockPB) continue;
      bool matched = false;
      // Lamps may stand in a different order at the two ends, so each own lamp is looked for among
      // all lamps of the other end. ResolveObject is applied to both sides before comparing.
      for (int j = count + first - 1; j >= first && j < 5 && !matched; --j)
        matched = ResolveObject(own.objects[i]) == ResolveObject(other.objects[j]);
      if (!matched) {
        int32_t a = 0, b = 0;
        SpanStationsOfObject(own.objects[0], a, b);
        MarkupStop(name, (boost::format("частичное соответствие комплекта АБ (перегон %s)") % StationPairText(a, b)).str());
      }
    }
    return true;
  }
  return false;
}

// Gives the result of SetUp, or -1 when no set is made. A set is made from the first button of a
// route; the route's further buttons get -1.
int CreateBlockSetFromButton(const std::string& name) {
  const DbAddr button = ButtonByName(name);
  const std::vector<DbAddr> memberships = Members(recstore::BUTN_BR_SET, button);
  if (memberships.empty()) return -1;
  if (recstore::SetCurrentRecord(memberships.front()) != recstore::kOk) MarkupStop(name, "(нет связника)");
  const DbAddr route = Owner(recstore::ROUTE_BR_SET, memberships.front());
  if (route == 0) MarkupStop(name, "Не размечена АБ");
  const std::vector<DbAddr> buttons = RouteButtons(route);
  if (buttons.empty() || buttons.front() != button) return -1;
  BlockMarkup own, other;
  if (!BuildBlockMarkup(own, route)) return -1;
  // No matching far end is not an error: the markup is cleared, and SetUp then gets a null pointer
  // for the other end.
  if (!MatchOtherEndMarkup(own, other)) other = BlockMarkup{};
  const bool otherFilled = MarkupFilled(other);
  std::vector<BlockCell>& list = BlockCellList();
  for (int i = static_cast<int>(list.size()) - 2; i >= 0; --i) {
    const BlockCell& c = list[static_cast<size_t>(i)];
    // Zero is ruled out first, otherwise a missing section would match a cell whose end is not yet
    // known.
    auto isEnd = [&c](DbAddr o) {
      return o != 0 && (c.At(BlockCell::kEndA) == static_cast<int32_t>(o) || c.At(BlockCell::kEndB) == static_cast<int32_t>(o));
    };
    if (isEnd(own.objects[0]) || (otherFilled && isEnd(other.objects[0]))) return -1;
  }
  std::unique_ptr<Block_Complect_t> handle = NewBlockSetOfCode(static_cast<unsigned char>(name[0]));
  return handle->SetUp(&own, otherFilled ? &other : nullptr);
}

// The image is changed only after a successful read, so for section 0 the caller's zeroed image
// stays and yields track 0. The result tells of the read, not of the write.
bool MarkBlockEndObject(recstore::ObjRec& image, DbAddr section, bool live) {
  recstore::ObjRec read{};
  if (section == 0 || !ReadObjectRecord(section, read)) return false;
  image = read;
  image.OBJ_BROKED = live ? 1 : 0;
  // WriteRecord works on the current record, so the section must be made current before it.
  if (recstore::SetCurrentRecord(section) == recstore::kOk) recstore::WriteRecord(image);
  return true;
}

// Finds the station from the signal on end A, or on end B if A is missing or carries nothing.
// Without such a signal the direction is read from the name of an end section. The track number
// must already be in the cell, as both ways use its parity.
int32_t BlockDirectionStation(BlockCell& c) {
  DbAddr end = static_cast<DbAddr>(c.EndA());
  if (end == 0 || o_base(end).Address() == 0 || o_base(end).SlaveCount() == 0) end = static_cast<DbAddr>(c.EndB());
  const o_base section(end);
  o_base signal;
  if (section.Address() != 0 && section.SlaveCount() > 0 && section.SlaveAt(0, signal)) {
    // The station the signal leads into: of the section joined in front of
    // it, or, at the edge of a drawing where none joins, the signal's own.
    // The section the signal stands on will not do there: a haul may be
    // drawn whole by one station while its last section carries the other
    // station's entry signal.
    const auto [own, joined] = o_sema(signal).TrackSection();
    if (own == 0 && joined == 0) {
      const std::string text =
          (boost::format("      КРИТИЧЕСКАЯ ОШИБКА РАЗМЕТКИ       \nПроверьте разметку светофора %s (ст. %d)\nНе "
                         "определить направление движения по светофору.\n") %
           signal.BaseName() % signal.StationNumber())
              .str();
      wl::MessageBox(wl::kNoHandle, text.c_str(), "Ошибка разметки!", wl::MB_OK | wl::MB_TOPMOST | wl::MB_ICONERROR);
      Game().markupFailed = true;
      LogError("%s", text.c_str());
      return 0;
    }
    const int32_t trackStation =
        StationCodeByIndex(joined != 0 ? o_base(joined).StationNumber() : signal.StationNumber());
    // Differing parity means the station the signal leads into, equal parity the opposite one.
    // Track 1 with EXTENT_WAY 0 gives trackStation; track 1 with EXTENT_WAY 1 gives the other
    // station of the pair.
    if (((c.trackNumber ^ signal.EXTENT_WAY) & 1) == 1) return trackStation;
    return c.StationB() == trackStation ? c.StationA() : c.StationB();
  }
  const bool useB = c.EndA() == 0 || IsTrackEndSection(static_cast<DbAddr>(c.EndA()));
  const o_base named(static_cast<DbAddr>(useB ? c.EndB() : c.EndA()));
  const int bit = DirectionBitOfName(named.BaseName());
  // If end A's name gives bit 1, track 1 yields station A and track 2 yields station B; when end B
  // is used, the two are exchanged.
  if (bit == (c.trackNumber & 1)) return useB ? c.StationB() : c.StationA();
  return useB ? c.StationA() : c.StationB();
}

// Completes a set in a fixed order: ends, stations, track number, direction, end codes. Each step
// reads what the earlier ones put into the cell.
void FinishBlockSet(Block_Complect_t& handle) {
  BlockCell& c = handle.Cell();
  if (c.EndA() == 0) c.EndA() = static_cast<int32_t>(HaulFarEnd(static_cast<DbAddr>(c.EndB())));
  if (c.EndB() == 0) c.EndB() = static_cast<int32_t>(HaulFarEnd(static_cast<DbAddr>(c.EndA())));
  const DbAddr endA = static_cast<DbAddr>(c.EndA()), endB = static_cast<DbAddr>(c.EndB());
  // A haul of one section has the same section at both ends, so its neighbours cannot tell A from
  // B and the stations come from the span instead.
  if (endA == endB && endA != 0) {
    int32_t first = 0, second = 0;
    SpanStationsOfObject(endA, first, second);
    const std::string button = ButtonName(handle.EndButton(true));
    const int32_t own = button.empty() ? 0 : StationCodeByIndex(static_cast<unsigned char>(button.back()));
    // Station A has to be the one of the set's own button. A span of 3 and 7 with a button of
    // station 7 becomes A = 7, B = 3.
    if (second == own && own != 0) std::swap(first, second);
    c.StationA() = first;
    c.StationB() = second;
  } else {
    c.StationA() = EndStation(endA);
    c.StationB() = EndStation(endB);
  }
  recstore::ObjRec imageA{}, imageB{};
  const bool live = c.Index() >= 0;
  const bool readA = MarkBlockEndObject(imageA, endA, live);
  const bool readB = MarkBlockEndObject(imageB, endB, live);
  // The high bit is no part of the track number: 0x81 gives track 1. An end that was not read
  // gives 0.
  const int trackA = imageA.STAGE_END & 0x7F, trackB = imageB.STAGE_END & 0x7F;
  if (c.Kind() != kBlockPB && readA && readB && trackA != trackB) {
    std::string button = ButtonName(handle.EndButton(true));
    if (button.empty()) button = ButtonName(handle.EndButton(false));
    if (button.empty()) BlockFatal("Sim_ab", 2470);
    MarkupStop(button, (boost::format("неправильно размечен путь перегона\r\nосн. комплект - путь %d : повторитель - путь %d") %
                        trackA % trackB)
                           .str());
  }
  // End A's track wins and end B's stands in when A has none: 0 and 2 give 2. This must precede
  // BlockDirectionStation.
  c.trackNumber = static_cast<uint8_t>(trackA != 0 ? trackA : trackB);
  if (BlockDirectionStation(c) != c.StationA()) handle.ChangeDirection();
  // One name cannot give two different end codes, so a one-section haul takes the station indexes.
  // The ends are read from the cell again because the direction may have been changed just above.
  if (c.EndA() == c.EndB() && c.EndA() != 0) {
    c.endCodeA = StationIndexByCode(c.StationA());
    c.endCodeB = StationIndexByCode(c.StationB());
  } else {
    c.endCodeA = EndCodeOfName(o_base(static_cast<DbAddr>(c.EndA())));
    c.endCodeB = EndCodeOfName(o_base(static_cast<DbAddr>(c.EndB())));
  }
  if (handle.EndButton(true) == 0 && (c.DirLampA() != 0 || c.DirLampB() != 0)) {
    c.Kind() = kBlockAB;
    c.Index() = -1;
  }
}

void AttachDirectionButtons(const std::string& name) {
  if (name.empty() || name[0] != 'k') return;
  const DbAddr button = ButtonByName(name);
  const DbAddr route = FirstRouteOfButton(button);
  if (button == 0 || route == 0) return;
  std::vector<DbAddr> objects = RouteObjects(route);
  // Unconnected members come as 0 and would match cells whose end is still 0.
  objects.erase(std::remove(objects.begin(), objects.end(), DbAddr{0}), objects.end());
  BlockMarkup markup;
  markup.buttons[0] = button;
  for (int i = static_cast<int>(BlockCellList().size()) - 1; i >= 0 && !objects.empty(); --i) {
    for (auto at = objects.begin(); at != objects.end();) {
      const BlockCell& c = BlockCellList()[static_cast<size_t>(i)];
      const int32_t object = static_cast<int32_t>(*at);
      if (c.At(BlockCell::kEndA) != object && c.At(BlockCell::kEndB) != object) {
        ++at;
        continue;
      }
      // A set that already has a direction lamp keeps it. The object is struck off in either case,
      // so the loop below makes no separate record for it.
      if (c.At(BlockCell::kDirLampA) == 0 && c.At(BlockCell::kDirLampB) == 0) {
        // For an object found at end B the set is turned round before SetUp gets the markup.
        if (c.At(BlockCell::kEndB) == object) RebuildAsKind(i)->ChangeDirection();
        Block_KB view(i);
        markup.objects[0] = *at;
        view.SetUp(&markup, nullptr);
      }
      at = objects.erase(at);
    }
  }
  // What is left belongs to no set in the list, so each such object gets a record of its own.
  for (DbAddr object : objects) {
    std::unique_ptr<Block_Complect_t> record = NewBlockSetOfCode('k');
    record->Cell().Index() = record->Position();
    record->KeepRecord();
    Block_KB view(record->Position());
    markup.objects[0] = object;
    view.SetUp(&markup, nullptr);
  }
}

// Works in three passes: gather the button names, handle them, then finish the sets. Finishing
// waits for the whole list because it compares neighbouring sets.
void SetUpBlockSets() {
  ModelAccessScope access;
  SetSetUpRunning(true);
  Game().markupFailed = false;
  std::vector<std::string> names;
  // The letter k comes last: AttachDirectionButtons looks for sets already in the list and makes a
  // new record for an object it does not find there.
  for (const char letter : std::string("bwxyzk")) {
    std::string previous;
    int status = recstore::FindKey(recstore::BUTTON_NAME, std::string_view(&letter, 1));
    // The key sought is a single letter. If no button has just that name, the next key is the
    // first one after it, and the walk ends at the first name with another letter.
    if (status == recstore::kNotFound) status = recstore::NextKey(recstore::BUTTON_NAME);
    for (; status == recstore::kOk; status = recstore::NextKey(recstore::BUTTON_NAME)) {
      recstore::ButtonRec rec{};
      recstore::ReadRecord(rec);
      const std::string name(rec.BUTTON_NAME, strnlen(rec.BUTTON_NAME, sizeof rec.BUTTON_NAME));
      if (name.empty() || name[0] != letter) break;
      if (recstore::OwnsMembers(recstore::BUTN_BR_SET) == recstore::kOk && name != previous) names.push_back(name);
      previous = name;
    }
  }
  // Buttons are taken whole before any is handled: handling walks the keys.
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // Buttons in y are handled as released, the other block letters as pressed. The last argument
    // is 1 here and 0 when a command comes through RunKind.
    if (name[0] == 'y')
      HandleBlockButton(name, 0, 1);
    else if (name[0] == 'k')
      AttachDirectionButtons(name);
    else
      HandleBlockButton(name, 1, 1);
    Mprintf("Настройка АБ %d%%", static_cast<int>(100 * (i + 1) / names.size()));
  }
  // Sized after all buttons are handled, since handling adds cells to the list.
  std::vector<bool> paired(BlockCellList().size(), false);
  for (int n = static_cast<int>(paired.size()) - 1; n >= 0; --n) {
    if (paired[static_cast<size_t>(n)]) continue;
    std::unique_ptr<Block_Complect_t> a = RebuildAsKind(n);
    FinishBlockSet(*a);
    // Must follow FinishBlockSet, which fills in end A when it was missing.
    HaulChainList::Instance().AddFor(static_cast<DbAddr>(a->Cell().EndA()));
    for (int m = n - 1; m >= 0; --m) {
      std::unique_ptr<Block_Complect_t> b = RebuildAsKind(m);
      // The search stops at the first cell of another kind or with a foreign button, so sets that
      // belong together must lie next to each other in the list.
      if (b->Cell().Kind() != a->Cell().Kind() || a->IsForeignButton(b->EndButton(true))) break;
      const int32_t ownA = a->Cell().Index(), ownB = b->Cell().Index();
      // The indication is reset under index -1 and the real index is put back at once.
      a->Cell().Index() = -1;
      a->ResetIndication();
      a->Cell().Index() = ownA;
      // Runs while the cell still has its real index, because FinishBlockSet takes a negative
      // index as a set that is not live.
      FinishBlockSet(*b);
      b->Cell().Index() = -1;
      b->ResetIndication();
      b->Cell().Index() = ownB;
      // Keeps the outer walk from finishing this set a second time.
      paired[static_cast<size_t>(m)] = true;
    }
    if (a->Cell().Kind() == kBlockPB) a->ResetIndication();
  }
  SetSetUpRunning(false);
}
