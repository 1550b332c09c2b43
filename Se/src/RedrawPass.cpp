// The redraw pass (see RedrawPass.h): the scan of live against processed
// states with the repair of unknown codes, the repeaters, blinking and the
// invalidation of the changed elements in their station windows; and the
// painting of a rectangle of a station.
#include "Se/RedrawPass.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "Se/ElementEvents.h"
#include "Se/ExchangeFile.h"
#include "Se/ModelMemory.h"
#include "Se/Boards.h"
#include "Se/Painted.h"
#include "Se/SeGlobal.h"
#include "Se/Tracks.h"
#include "Se/o_base.h"
#include "Se/composition/StationLoading.h"
#include "platform/tick.h"
#include "qzlib/EventPro.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "wl/dc.h"
#include "wl/window.h"

namespace {

// The tick of the last blink step taken, and whether it has been taken at all. Clearing both makes
// the next pass start the clock at its own time.
struct BlinkClock {
  uint32_t base = 0;
  bool set = false;
} g_blink;

// True if any of the given bits is set. Where the code compares the whole OBJ_NATURE byte with 4
// instead, an element with further bits set does not match.
bool Nature(const o_base& e, int bit) { return (static_cast<unsigned char>(e.OBJ_NATURE) & bit) != 0; }
int Type(const o_base& e) { return static_cast<unsigned char>(e.OBJTYPE); }

// The part of a state byte that is looked up in the element's state table. For 0x86 a switch-kind
// element gives 2, another gives 6.
uint8_t CodeOf(const o_base& e, uint8_t state) { return Nature(e, 4) ? (state & 3) : (state & 0x7F); }

// The operations of an element's own class. The classes hide their bases'
// operations instead of overriding them, so the class tag that
// ClassifyObject gave picks the operation: switches their own, strips and
// number boards and the lamp classes theirs, and the other painted classes
// (signals, plain lamps) those of the painted element. An element of no class does nothing.
void ElementStateChanged(o_base& e, int oldState, int newState) {
  switch (e.Class()) {
    case SeClass::o_base: return;
    case SeClass::o_switch: o_switch(e).StateChanged(oldState, newState); return;
    case SeClass::o_strip: o_strip(e).StateChanged(oldState, newState); return;
    case SeClass::o_approach: o_approach(e).StateChanged(oldState, newState); return;
    case SeClass::o_bound: o_bound(e).StateChanged(oldState, newState); return;
    case SeClass::o_hole: o_hole(e).StateChanged(oldState, newState); return;
    case SeClass::o_fake: o_fake(e).StateChanged(oldState, newState); return;
    case SeClass::o_number: case SeClass::o_numberSoft: case SeClass::o_peregon:
      o_numbas(e).StateChanged(oldState, newState);
      return;
    default:
      if (!LampStateChanged(e, oldState, newState)) o_spaint(e).StateChanged(oldState, newState);
      return;
  }
}

// Reports a change of the displayed byte alone, as blinking makes it, with the processed state
// unchanged. The lamp classes are asked first, and the base operation runs only if they decline.
void ElementAuxStateChanged(o_base& e, int oldDisplay, int newDisplay) {
  if (!LampAuxStateChanged(e, oldDisplay, newDisplay)) e.AuxStateChanged(oldDisplay, newDisplay);
}

void ElementInvalidate(o_base& e, wl::TWindow* window, wl::TDC* dc, bool whole) {
  switch (e.Class()) {
    case SeClass::o_base: return;
    case SeClass::o_switch: o_switch(e).Invalidate(window, dc, whole); return;
    default: o_spaint(e).Invalidate(window, dc, whole); return;
  }
}

void ElementPaint(o_base& e, wl::TDC& dc) {
  switch (e.Class()) {
    case SeClass::o_base: return;
    case SeClass::o_switch: o_switch(e).Paint(dc); return;
    case SeClass::o_number: case SeClass::o_numberSoft: case SeClass::o_peregon: o_numbas(e).Paint(dc); return;
    default:
      if (!LampPaint(e, dc)) o_spaint(e).Paint(dc);
      return;
  }
}

// Code 5 reports a state code that the element's table does not hold, code 6 a blink bit on a
// switch-kind element. Only the two low bits of the live byte go into the event.
void WriteRepairEvent(const o_base& e, int code, uint8_t live) {
  EventBody body = MakeEventBody(kEventSystem, code);
  SetEventStation(body, e.StationNumber());
  body.flags = live & 3;
  body.object = e.Address();
  EventPro::Instance().Add(body);
}

// 1 for a name ending in "#", 2 for one of four characters or more ending
// in "сп" (1251), else 0; the name without its station suffix.
int NameKind(const o_base& e) {
  const std::string name = e.BaseName();
  if (!name.empty() && name.back() == '#') return 1;
  // One is added to the length before the test, so a three-byte base name ending in the pair
  // passes, while the bare pair gives 0.
  if (name.size() + 1 >= 4 && name.size() >= 2 && static_cast<unsigned char>(name[name.size() - 2]) == 0xF1 &&
      static_cast<unsigned char>(name[name.size() - 1]) == 0xEF)
    return 2;
  return 0;
}

// Index 0 is not compared, which leaves 0 free to mean that no difference is left. The search
// starts at 1 each time, since handling one element may change the live byte of a lower index.
uint32_t FirstDifference(ModelMemory& m) {
  const std::vector<uint8_t>& live = m.Live();
  const std::vector<uint8_t>& done = m.Processed();
  for (uint32_t i = 1; i < m.Count(); ++i)
    if (live[i] != done[i]) return i;
  return 0;
}

// Read once at the start of the pass, so that all its steps see the same conditions and the same
// time.
struct PassFlags {
  bool marking = false;
  bool channel = false;
  bool tracking = false;
  uint32_t now = 0;
};

void MarkHandled(const PassFlags& f, uint32_t i, uint32_t address) {
  TheElementEvents().NoteChangedObject(address);
  if (f.marking) TheElementEvents().MarkStationChanged(static_cast<int32_t>(i), 1);
}

// The channel branch of a handled change: the element's code applied to the
// live states, and what changed with it sent to the layout.
void ApplyThroughChannels(ModelMemory& m, uint32_t i) {
  std::vector<uint8_t>& live = m.Live();
  if (TheElementEvents().LayoutHardwarePresent()) {
    // The channel layer is given the whole live array, so other elements may change along with
    // this one. The copy shows afterwards which bytes have to go to the layout.
    const std::vector<uint8_t> copy = live;
    TheElementEvents().UartApplyObjectCode(live, i);
    // Marked bytes are fetched before the comparison, so the layout is sent the fetched states.
    for (uint32_t j = 1; j < m.Count(); ++j)
      if (live[j] & kStateFetchAgain) TheElementEvents().UartBitProcess(std::as_const(m).RecordAddresses()[j]);
    for (uint32_t j = 1; j < m.Count(); ++j)
      if (live[j] != copy[j]) PassStateToLayout(static_cast<int32_t>(j), live[j]);
  } else {
    TheElementEvents().UartApplyObjectCode(live, i);
    if ((live[i] & kStateFetchAgain) && TheElementEvents().UartNeedsRefetch(std::as_const(m).RecordAddresses()[i]))
      TheElementEvents().UartBitProcess(std::as_const(m).RecordAddresses()[i]);
  }
}

// The repair loop of one changed index.
void HandleChange(ModelMemory& m, const PassFlags& f, uint32_t i) {
  // Settles one differing index. The loop below either repairs the live byte and tries again, or
  // returns; an index that still differs after a return is found again by the main scan.
  std::vector<uint8_t>& live = m.Live();
  std::vector<uint8_t>& done = m.Processed();
  const uint32_t address = std::as_const(m).RecordAddresses()[i];
  o_base e(address);

  // A byte with this mark is a request to fetch, not a state to show. After the fetch the main
  // scan compares the index afresh. If the mark survives the fetch it is cleared here, or the same
  // index would come back without end.
  if (live[i] & kStateFetchAgain) {
    // A hard board brings its state and its section's in step first.
    if (Type(e) == 11) o_numbas::At(address).Refresh();
    TheElementEvents().UartBitProcess(address);
    if (live[i] & kStateFetchAgain) {
      LogError("Зацикливание при получении состояния объекта");
      live[i] &= static_cast<uint8_t>(~kStateFetchAgain);
    }
    return;
  }
  // With both bits live and the first already processed, the newly arrived bit wins: processed 1
  // and live 3 become live 2.
  if (Type(e) == 9 && e.HARD_BITS == 2 && (live[i] & 2) && (done[i] & 1) &&
      TheElementEvents().TelecontrolLampListed(address))
    live[i] &= 0xFE;

  for (;;) {
    const uint8_t code = CodeOf(e, live[i]);
    int k = e.StateIndex(code);
    if (k < 0) {
      const bool both = (live[i] & 3) == 3;
      if (Nature(e, 1) && both) {
        // Both position bits together are reduced to the first, 3 becoming 1. If the frame has not
        // already changed the live byte, the processed one is set with it, so the next turn sees
        // no state change.
        const uint8_t v = live[i] & 0xFD;
        TheElementEvents().UartProcessFrame(address, v);
        if ((live[i] & 3) == 3) done[i] = live[i] = v;
        continue;
      }
      // The same reduction as above, but no frame is sent and the processed byte stays, so the
      // result is handled as an ordinary change.
      if (Nature(e, 8) && both) {
        live[i] &= 0xFD;
        continue;
      }
      // Here the second bit wins, and the assignment also drops every higher bit of the live byte.
      if (Nature(e, 2) && e.HARD_BITS == 2 && both) {
        live[i] = 2;
        continue;
      }
      if (!(live[i] & kStateFetchAgain)) WriteRepairEvent(e, 5, live[i]);
      // A switch-kind element with both bits set falls back to its processed state or to 0, as the
      // tracking setting says, and is then looked up again.
      if (Nature(e, 4) && both) {
        const uint8_t v = TheElementEvents().SpyKeepsBadSwitchState() ? done[i] : 0;
        TheElementEvents().UartProcessFrame(address, v);
        live[i] = v;
        continue;
      }
      // The last resort is to return to the processed byte. The two arrays then agree, which takes
      // the index out of the scan.
      TheElementEvents().UartProcessFrame(address, done[i]);
      live[i] = done[i];
      return;
    }
    if (Nature(e, 4) && (live[i] & kStateBlink)) {
      WriteRepairEvent(e, 6, live[i]);
      // The channel layer's report marks the byte fetch-again (0x20); the
      // repaired byte is set after it, as the unknown-code repair does, so
      // the element settles. Set before it, the fetch read the bits back
      // with the field's 0x80 and the element looped until the pass's guard,
      // which left whichever byte its count ended on and no later index
      // handled.
      TheElementEvents().UartProcessFrame(address, done[i]);
      live[i] = done[i];
      return;
    }
    MarkHandled(f, i, address);
    // With processed 0x02 and live 0x42 the position is 2 in both, so processed becomes 0x42 and
    // the two agree again. The display byte and the element's handler are left alone.
    if (Nature(e, 4) && (live[i] & 3) == (done[i] & 3)) {
      // Changes outside the position bits of a switch-kind element are taken
      // silently.
      done[i] = static_cast<uint8_t>((done[i] & 3) | (live[i] & 0xFC));
      return;
    }
    // This comes before the state change is reported, because it may rewrite the live byte; the
    // element is then told the state that results.
    if (f.channel) ApplyThroughChannels(m, i);
    // ElementStateChanged chooses its operation by the class tag set here.
    ClassifyObject(e);
    const uint8_t oldState = done[i];
    // A byte that differs only in the redraw mark asks for painting and is no change of state, so
    // the element is not told.
    if ((live[i] ^ oldState) & ~kStateRedrawMark) ElementStateChanged(e, oldState, live[i]);
    done[i] = live[i];
    const uint8_t newState = live[i];
    // The live byte may no longer be the one looked up at the top of the loop, since the channel
    // step can write to it. An unknown code goes round once more for repair.
    if (e.StateIndex(CodeOf(e, live[i])) < 0) continue;
    if (m.ExportFlags()[i] & 2) {
      ExchangeFile::Instance().MarkChanged(static_cast<int32_t>(i));
      TheElementEvents().OutsideLinksStationChanged(e.StationCode());
    }
    if (f.tracking && !TheElementEvents().SpyTrackingListEmpty() && TheElementEvents().SpyIsWatched(address))
      TheElementEvents().SpyObjectChanged(address, newState & kStateCompareMask, oldState & kStateCompareMask, Type(e),
                                          NameKind(e), static_cast<int>(i));
    if (Type(e) == 9 && e.BaseName().rfind("tu_", 0) == 0)
      TheElementEvents().TelecontrolLampHook(address, newState & kStateCompareMask);
    if (newState & kStateBlink) {
      // Odd blink periods show the table's first code, even ones the element's own. Blink uses the
      // same formula on the same time, so an element that starts blinking now is in step with the
      // others.
      m.Display()[i] = ((f.now / kBlinkPeriodMs) & 1) ? static_cast<uint8_t>(e.STATE[0].CODE)
                                                      : static_cast<uint8_t>(e.STATE[k].CODE);
      m.SetBlink(static_cast<uint16_t>(i), true);
    } else {
      m.SetBlink(static_cast<uint16_t>(i), false);
      // A switch-kind element displays only its position bits, so its higher bits do not cause a
      // repaint.
      m.Display()[i] = Nature(e, 4) ? (newState & 3) : newState;
    }
    return;
  }
}

void MainScan(ModelMemory& m, const PassFlags& f) {
  const int n = static_cast<int>(m.Count());
  // Guards against elements that keep changing each other. With a count of 100, the 101st change
  // starts the second round and the 202nd ends the scan, so at most 201 are handled; what still
  // differs waits for the next pass.
  int countdown = n;
  bool fighting = false;
  for (uint32_t i = FirstDifference(m); i != 0; i = FirstDifference(m)) {
    if (--countdown < 0) {
      if (fighting) break;
      fighting = true;
      countdown = n;
      DebugTrace().Print("Начало борьбы с зацикливанием");
    }
    HandleChange(m, f, i);
  }
  if (fighting) DebugTrace().Print("Конец борьбы с зацикливанием");
}

// Runs after the main scan, so that masters have their new states. Indexes are taken upwards: a
// repeater of a lower-numbered repeater follows in the same pass, one of a higher-numbered
// repeater follows a pass later.
void Repeaters(ModelMemory& m, const PassFlags& f) {
  std::vector<uint8_t>& live = m.Live();
  std::vector<uint8_t>& done = m.Processed();
  for (uint32_t i = 1; i < m.Count(); ++i) {
    const uint32_t master = std::as_const(m).Repeaters()[i];
    // A master of 0 or one beyond the count means that the element repeats nothing.
    if (master < 1 || master >= m.Count() || done[i] == done[master]) continue;
    o_base e(std::as_const(m).RecordAddresses()[i]);
    ClassifyObject(e);
    if (static_cast<unsigned char>(e.OBJ_NATURE) != 4 && ((done[i] ^ done[master]) & ~kStateRedrawMark))
      ElementStateChanged(e, done[i], done[master]);
    // Live and processed are set together, otherwise the next main scan would take the copy for a
    // new change.
    live[i] = done[i] = done[master];
    m.Display()[i] = m.Display()[master];
    m.FollowBlink(static_cast<uint16_t>(i), static_cast<uint16_t>(master));
    MarkHandled(f, i, std::as_const(m).RecordAddresses()[i]);
    if (f.channel) TheElementEvents().UartSendObjectByte(std::as_const(m).RecordAddresses()[i], done[i]);
  }
}

void Blink(ModelMemory& m, const PassFlags& f) {
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms. After a long pause the loop catches up by whole periods, but the phase depends on the pass
  // time, so only the first turn can alter what is shown.
  while (f.now - g_blink.base >= kBlinkPeriodMs) {
    g_blink.base += kBlinkPeriodMs;
    // A sorted copy gives index order and is not disturbed if the blink list changes during the
    // loop; that is also why each entry is checked again below.
    std::vector<uint16_t> list = m.BlinkList();
    std::sort(list.begin(), list.end());
    for (uint16_t i : list) {
      if (!m.IsBlinking(i) || i >= m.Count()) continue;
      o_base e(std::as_const(m).RecordAddresses()[i]);
      const int k = e.StateIndex(m.Processed()[i] & 0x1F);
      // A blinking element must have its processed code in its table, since STATE[k] is read
      // below.
      if (k < 0) SystemFailureAt("A", "Objdraw", 838);
      const uint8_t old = m.Display()[i];
      const uint8_t now = ((f.now / kBlinkPeriodMs) & 1) ? static_cast<uint8_t>(e.STATE[0].CODE)
                                                         : static_cast<uint8_t>(e.STATE[k].CODE);
      m.Display()[i] = now;
      const int t = Type(e);
      // Only these types are told of the phase change. For the others the new display byte is
      // enough, as InvalidateChanged compares it with the painted one.
      if (t == 11 || t == 12 || t == 18) {
        ClassifyObject(e);
        if ((old ^ now) & ~kStateRedrawMark) ElementAuxStateChanged(e, old, now);
      }
    }
  }
}

// A context on a station's window mapped for its scale and origin.
struct StationContext {
  StationRecord* station = nullptr;
  std::unique_ptr<wl::TDC> dc;
};

// Serves as a step to the next station when the table is in ascending index order. The station
// returned may begin above the index asked for, so callers have to check FirstIndex.
StationRecord* FirstWindowAtOrAbove(std::vector<StationRecord>& t, int32_t index) {
  for (StationRecord& s : t)
    if (StationWindow(s) && s.LastIndex >= index) return &s;
  return nullptr;
}

std::unique_ptr<wl::TDC> WindowContext(StationRecord& s) {
  std::unique_ptr<wl::TDC> dc = std::make_unique<wl::TWindowDC>(*s.Window);
  CellToWindow(s, *dc, 0, 0);
  return dc;
}

void InvalidateChanged(ModelMemory& m) {
  std::vector<StationRecord>& t = StationTable();
  StationRecord* station = FirstWindowAtOrAbove(t, 1);
  if (!station) return;
  // A window's context is made only when one of its elements changed: on
  // most passes nothing did, and making one is far dearer than the scan.
  std::unique_ptr<wl::TDC> dc;
  std::vector<uint8_t>& painted = m.PaintView();
  for (uint32_t i = static_cast<uint32_t>(std::max<int32_t>(station->FirstIndex, 1)); i < m.Count(); ++i) {
    if (m.Display()[i] == painted[i]) continue;
    if (static_cast<int32_t>(i) > station->LastIndex) {
      // Stations without a window are passed over here. The context belongs to the previous
      // station's window and is dropped with it.
      station = FirstWindowAtOrAbove(t, static_cast<int32_t>(i));
      if (!station) return;
      dc.reset();
    }
    // An index of a station without a window keeps its painted byte.
    if (static_cast<int32_t>(i) < station->FirstIndex) continue;
    o_base e(std::as_const(m).RecordAddresses()[i]);
    if (e.Address() == 0 || !IsClassifiable(e)) continue;
    ClassifyObject(e);
    // The redraw mark is read from the painted byte, so this has to come before the next line
    // overwrites it.
    const bool whole = (painted[i] & kStateRedrawMark) || Nature(e, 4);
    painted[i] = m.Display()[i];
    if (!dc) dc = WindowContext(*station);
    ElementInvalidate(e, station->Window, dc.get(), whole);
    TheElementEvents().MarkStationPanel(e.Address());
  }
}

}  // namespace

void ResetBlinkClock() { g_blink = {}; }

void DrawObjectsPass() { DrawObjectsPassAt(plat::GetTickCount()); }

void DrawObjectsPassAt(uint32_t now) {
  ModelMemory& m = ModelMemory::Instance();
  // Index 0 is not used for an element, so a count below 2 leaves nothing to do.
  if (m.Count() < 2) return;
  ElementEvents& events = TheElementEvents();
  PassFlags f;
  f.marking = ExchangeMode() == Exchange::Server || events.LeadsPeerExchange();
  f.channel = events.UartChannelsRunning();
  f.tracking = events.SpyTrackingOn();
  f.now = now;
  if (!g_blink.set) {
    g_blink.set = true;
    g_blink.base = now;
  }
  events.OpenStationChangeNotes();

  if (f.tracking) {
    // The processed states are kept as they were before the scan, for the closing tracking call
    // further down.
    m.Tracking() = m.Processed();
    for (int s = events.NextStationActivityChange(false); s != 0; s = events.NextStationActivityChange(false))
      events.SpyStationAction(s, 7);
    events.SpyObjectChanged(0, 0, 0, 0, 0, 0);
  }
  MainScan(m, f);
  Repeaters(m, f);
  if (f.tracking) {
    // The views are turned to the kept copy just for the call that follows and must be restored
    // before the later steps read the memory.
    m.BindViews(ModelMemory::Array::Tracking, ModelMemory::Array::Tracking, ModelMemory::Array::Painted);
    events.SpyObjectChanged(0, 0, 0, 0, 0, 0);
    m.RestoreViews();
    for (int s = events.NextStationActivityChange(true); s != 0; s = events.NextStationActivityChange(true))
      events.SpyStationAction(s, 8);
  }
  // Blinking follows the scan and the repeaters, which both change the blink list, and precedes
  // the invalidation, which compares the resulting display bytes.
  Blink(m, f);
  events.ApplyStationChangeNotes();
  // InvalidateChanged indexes the painted bytes up to the count, so the array must be at least
  // that long.
  if (m.PaintView().size() < m.Count()) SystemFailureAt("A", "Objdraw", 867);
  events.BuildStationPanels();
  InvalidateChanged(m);
  events.RefreshStationPanels();
  if (f.marking) events.SendStationSlices();
  events.OutsideLinksEndOfPass();
  if (events.UartHasPending()) events.UartProcessPending();
  if (f.channel) events.ChannelPostPass();
}

// ---- Painting a rectangle of a station ----

std::vector<uint32_t> ObjectsInCellRect(const wl::TRect& cells) {
  // All four edges of the rectangle belong to it, and the coordinates are those stored in the
  // elements, not a station's own.
  std::vector<uint32_t> found;
  if (!recstore::IsOpen()) return found;
#pragma pack(push, 1)
  struct {
    int16_t x, y;
  } key{static_cast<int16_t>(cells.left), static_cast<int16_t>(cells.top)};
#pragma pack(pop)
  int s = recstore::FindKey(recstore::OBJ_COORD, &key, sizeof key);
  // With no element exactly at the top left corner, the walk starts at the next key.
  if (s == recstore::kNotFound) s = recstore::NextKey(recstore::OBJ_COORD);
  for (; s == recstore::kOk; s = recstore::NextKey(recstore::OBJ_COORD)) {
    recstore::DbAddr a = 0;
    recstore::GetCurrentRecord(&a);
    obj_rec image{};
    if (!ReadObjectRecord(a, image)) break;
    // Keys run by x and then by y, so the first x past the right edge ends the walk, while y can
    // only be filtered. For x 3 to 4 and y 5 to 6, (3,9) and (4,2) are skipped, (4,6) is taken and
    // (5,0) ends it.
    if (image.OBJ_X > cells.right) break;
    if (image.OBJ_X >= cells.left && image.OBJ_Y >= cells.top && image.OBJ_Y <= cells.bottom) found.push_back(a);
  }
  return found;
}

namespace {

StationRecord* StationOfWindow(wl::TWindow* window) {
  for (StationRecord& s : StationTable())
    if (s.Window == window) return &s;
  return nullptr;
}

// The elements whose drawing crosses the border of the cell rectangle: the
// far ends of the object-grid lines that leave each border cell outwards.
std::vector<uint32_t> BorderElements(const StationRecord& station, const wl::TRect& c) {
  std::vector<uint32_t> found;
  auto at = [&](int x, int y, int dx, int dy) {
    for (const objgrid::GridCell& end : objgrid::TraceLinesToward(station, x, y, dx, dy, 4)) {
      o_base e(station, end.x, end.y, 0, -5);
      if (e.Address() != 0) found.push_back(e.Address());
    }
  };
  // The four sides are walked in turn, so a corner cell is visited twice, once for each outward
  // direction.
  for (int x = c.left; x <= c.right; ++x) at(x, c.top, 0, -1);
  for (int y = c.top; y <= c.bottom; ++y) at(c.right, y, 1, 0);
  for (int x = c.right; x >= c.left; --x) at(x, c.bottom, 0, 1);
  for (int y = c.bottom; y >= c.top; --y) at(c.left, y, -1, 0);
  return found;
}

}  // namespace

void PaintStationRect(wl::TWindow* window, wl::TDC& dc, const wl::TRect& cells, const wl::TRect& pixels) {
  StationRecord* station = StationOfWindow(window);
  if (!station || !recstore::IsOpen()) return;
  const std::vector<uint32_t> border = BorderElements(*station, cells);
  wl::TRect common = cells;
  // The border search works in the station's cells, the coordinate index in common ones. With an
  // origin of 100, station column 5 is looked up as 105.
  common.Offset(station->Origin[0], station->Origin[1]);
  const std::vector<uint32_t> inside = ObjectsInCellRect(common);

  std::vector<uint32_t> order;
  std::vector<uint32_t> others;
  for (uint32_t a : inside) {
    obj_rec image{};
    if (!ReadObjectRecord(a, image)) continue;
    // Switches go to the front and the rest is appended behind, so later elements are drawn over
    // the switches. Inserting at the front also reverses the switches among themselves.
    if (static_cast<unsigned char>(image.OBJ_NATURE) == 4) order.insert(order.begin(), a);
    else others.push_back(a);
  }
  // Taken before the other lists are appended; it is the boundary by which the loop below tells
  // switches from the rest.
  const size_t switches = order.size();
  order.insert(order.end(), border.begin(), border.end());
  order.insert(order.end(), others.begin(), others.end());

  for (size_t n = 0; n < order.size(); ++n) {
    o_base e(order[n]);
    if (e.Address() == 0 || !IsClassifiable(e)) continue;
    if (n < switches) {
      ClassifyObject(e);
      ElementPaint(e, dc);
      continue;
    }
    o_spaint copy(e);
    ClassifyObject(copy);
    ElementPaint(copy, dc);
  }
  // Only a window that implements the overlay interface gets this step. It is passed the station's
  // number counted from 1, so the first table record gives 1.
  if (auto* overlay = dynamic_cast<StationOverlayPainter*>(window))
    overlay->DrawRedCap(dc, static_cast<int>(station - StationTable().data()) + 1, pixels);
}

void ShowPositionlessSwitches(bool on, const StationRecord& station) {
  ModelMemory& m = ModelMemory::Instance();
  // The last column and row are origin plus size minus 1, because the search includes its edges:
  // origin 10 with 20 columns covers 10 to 29.
  const wl::TRect cells(station.Origin[0], station.Origin[1], station.Origin[0] + station.Columns - 1,
                        station.Origin[1] + station.Rows - 1);
  for (uint32_t a : ObjectsInCellRect(cells)) {
    o_base e(a);
    if (static_cast<unsigned char>(e.OBJ_NATURE) != 4 || !m.Contains(e.HARD_POS)) continue;
    const recstore::DbAddr masterAddress = e.MasterAddress();
    if (masterAddress == 0) continue;
    o_base master(masterAddress);
    // Only switches whose master has more than one hardware bit and stands at state 0 are
    // affected.
    if (master.HARD_BITS <= 1 || !m.Contains(master.HARD_POS) || m.StateOf(static_cast<uint32_t>(master.HARD_POS)) != 0)
      continue;
    const auto index = static_cast<uint32_t>(e.HARD_POS);
    if (on) {
      // Only the display byte is set. The live and processed states stay equal, so the scan sees
      // no change, while the invalidation finds a byte that differs from a painted one other than
      // 2.
      m.Display()[index] = 2;
      PassStateToLayout(static_cast<int32_t>(index), 2);
    } else {
      // Switching off does not write the display byte here; it marks the master for redrawing in
      // the state view and sends 0 to the layout.
      master.MarkForRedraw(m.StateView());
      PassStateToLayout(static_cast<int32_t>(index), 0);
    }
  }
}

void BindCountersAndSwitchLocks() {
  // The events object is told last, after the station objects and the lamps have been set up.
  PrepareStationObjects();
  LampsStartUp();
  TheElementEvents().ElementsBound();
}
