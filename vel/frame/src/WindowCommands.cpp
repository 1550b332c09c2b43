// The frame's own rows of the command table: the MDI children, the station
// and train-graph windows, the windows of the protocol and the traction,
// the key-stepped clock, the game's save and the end of the program.
#include "frame/WindowCommands.h"

#include <string>

#include "BlackBox/BlackBoxDialogs.h"
#include "FrameCommandRows.h"
#include "Hem/HemGlobal.h"
#include "HemWindow/HemWindows.h"
#include "Layout/LayoutHardware.h"
#include "Net/NetShell.h"
#include "Net/PeerExchange.h"
#include "Net/TeamFeature.h"
#include "Operator/SetunMonitors.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Station/StationShell.h"
#include "StationWindow/VelStation.h"
#include "Tu/TuShell.h"
#include "Uart/ProtocolWindows.h"
#include "frame/CommandTable.h"
#include "frame/EventSounds.h"
#include "frame/ReferenceMenu.h"
#include "frame/MainFrame.h"
#include "frame/Placement.h"
#include "frame/ToolBar.h"
#include "platform/codepage.h"
#include "shell/ExchangeMode.h"
#include "shell/MainTick.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/uicp.h"

using namespace wl;
using Client = TVelMDIClient;

namespace {

// A cast to a reference throws std::bad_cast if the client is of another class, so rows that use
// this must be run on a TVelMDIClient.
Client& VelClient(const CommandCall& call) { return dynamic_cast<Client&>(call.client); }

// "Просмотр ЧЯ." before the titles of windows while a black box is viewed.
std::string ViewTitle(const std::string& title, const ShellFacts& facts) {
  // The prefix needs both conditions: field exchange and no recording in progress.
  if (!BlackBoxRecording() && facts.exchangeMode == Exchange::Field) return Cp1251ToUi("Просмотр ЧЯ.") + title;
  return title;
}

// Accepts null and gives null for a child whose document has no identity, so callers can pass the
// active child unchecked.
const WindowStateIdentity* IdentityOf(const TMDIChild* child) {
  return child ? dynamic_cast<const WindowStateIdentity*>(child->GetClientWindow()) : nullptr;
}
bool IsStationIdentity(const WindowStateIdentity* id) {
  return id && (id->WindowStateKind() == kWsStation700 || id->WindowStateKind() == kWsStation);
}
// The active child's identity if it is a station window, otherwise null; the station tools use it
// to find their target.
const WindowStateIdentity* StationChild(TMDIClient& c) {
  const WindowStateIdentity* id = IdentityOf(c.GetActiveMDIChild());
  return IsStationIdentity(id) ? id : nullptr;
}
// Compares the station's number, which counts from 1, and not its code.
TMDIChild* StationWindowOf(TMDIClient& c, int32_t n) {
  for (TMDIChild* child : c.GetMDIChildren()) {
    const WindowStateIdentity* id = IdentityOf(child);
    if (IsStationIdentity(id) && id->StationNumber() == n) return child;
  }
  return nullptr;
}
TMDIChild* ChildOfKind(TMDIClient& c, int32_t kind) {
  for (TMDIChild* child : c.GetMDIChildren())
    if (const WindowStateIdentity* id = IdentityOf(child); id && id->WindowStateKind() == kind) return child;
  return nullptr;
}
bool ActiveIsMaximized(TMDIClient& c) {
  TMDIChild* a = c.GetActiveMDIChild();
  return a && a->IsMaximized();
}

// Wraps a new document in a child and brings it to the front. A null document opens nothing, so
// callers may pass the result of a factory straight in.
void OpenChild(Client& c, const std::string& title, TWindow* doc) {
  if (!doc) return;
  auto* child = new TVelMDIChild(c, title.c_str(), doc);
  // Must be asked before Create, while the previously active child is still the active one.
  if (ActiveIsMaximized(c)) child->Attr.Style |= WS_MAXIMIZE;
  child->Create();
  c.ActivateChild(child);
}

// Closes the open station windows whose code passes the test.
template <class Test>
void CloseStations(TMDIClient& c, Test test) {
  for (TMDIChild* child : c.GetMDIChildren()) {
    const WindowStateIdentity* id = IdentityOf(child);
    // Posted, so no child disappears while the list is being walked; the windows close later, each
    // through its own close handling.
    if (IsStationIdentity(id) && test(id->StationCode())) child->PostMessage(WM_CLOSE);
  }
}
template <class Test>
bool AnyStation(TMDIClient& c, Test test) {
  // Uses the same identity check as CloseStations, so a menu item is enabled exactly when there is
  // a window for its command to close.
  for (TMDIChild* child : c.GetMDIChildren()) {
    const WindowStateIdentity* id = IdentityOf(child);
    if (IsStationIdentity(id) && test(id->StationCode())) return true;
  }
  return false;
}
bool Code700(int32_t code) { return code >= 700 && code <= 799; }
bool NotCode700(int32_t code) { return !Code700(code); }
bool AnyCode(int32_t) { return true; }

void StopWatching(const CommandCall& call) {
  // The watch belongs to the key-stepped clock and is left alone while the network is active.
  if (!call.facts.keyStepMode || HemNetActive()) return;
  int32_t& state = ObjectWatchState();
  // State 0 becomes 1, and 1 goes back to 0. State 2 means an object is being watched, and leaving
  // it needs the user's consent.
  if (state == 0) {
    state = 1;
  } else if (state != 2) {
    state = 0;
  } else {
    std::string station, object;
    WatchedObjectNames(station, object);
    std::string q = "На ст. " + station + " ведется слежение за состоянием " + object + ". Остановить?";
    int answer = MessageBox(call.client.GetHandle(), Cp1251ToUi(q).c_str(), Cp1251ToUi("Предупреждение!").c_str(), MB_YESNO);
    // Only an explicit No keeps the watch; another result, even that of a box that failed to open,
    // ends it.
    if (answer != IDNO) state = 0;
  }
}

// Shared by the menu's enable test and by SaveGame, so both follow one rule: the simulator, not as
// a pupil, and not with a layout of kind 1.
bool SaveGameAllowed(const ShellFacts& f) {
  return f.simulator && f.exchangeMode != Exchange::Pupil && layout_hardware_kind(kLayoutQueryLayout) != 1;
}

void SaveGame(const CommandCall& call) {
  // The condition is tested again here, so the command does not depend on the state the menu item
  // had when it was last drawn.
  if (!SaveGameAllowed(call.facts)) return;
  // Saving also needs the server side of the team mode, which the enable test does not look at.
  if (!CurrentTeamMode().ServerSide) return;
  // The window profiles are written only on this one result of the dialog, so the other results
  // leave the stored window state as it was.
  if (RunTrnSaveGameDlg(call.client.GetFrame()) == 901) VelClient(call).SaveWindowProfiles();
}

void ChannelProtocol(const CommandCall& call) {
  // There is one protocol window at most: an open one is brought to the front instead of a second
  // being made.
  if (TMDIChild* open = ChildOfKind(call.client, kWsProtocol)) return call.client.ActivateChild(open);
  std::string title = ViewTitle(ResourceText(kTextChannelProtocol).narrow, call.facts);
  OpenChild(VelClient(call), title, NewChannelProtocolList(title.c_str()));
}

void TractionConfig(const CommandCall& call) {
  const WindowStateIdentity* id = StationChild(call.client);
  // Accepts codes from 1000 to 99999 and only while no tract check is open. The menu row tests
  // just for an active station window, so the range has to be checked here.
  if (!id || id->StationCode() < 1000 || id->StationCode() > 99999 || OpenTractCheck()) return;
  std::string title = ViewTitle(ResourceText(kTextTractionConfig).narrow, call.facts);
  // Station numbers count from 1, the index passed here from 0: station 5 is passed as 4.
  OpenChild(VelClient(call), title, NewZConfigTrakt(id->StationNumber() - 1, title.c_str()));
}

void TractCheck(const CommandCall& call) {
  const WindowStateIdentity* id = StationChild(call.client);
  // The same conditions as the row's enable test, where the code has to be above 9999.
  if (!id || id->StationCode() < 10000 || OpenTractCheck()) return;
  RunCheckTractTS(&call.client, id->StationCode());
}

void MaximizeOrRestoreChild(const CommandCall& call) {
  TMDIChild* a = call.client.GetActiveMDIChild();
  if (!a) return;
  TWindow::TPlacement p;
  // An iconic child is not maximized, but the command should open it, so it is restored just as a
  // maximized one is.
  bool iconic = a->GetWindowPlacement(p) && p.showCmd == SW_MINIMIZE;
  if (a->IsMaximized() || iconic) a->Restore();
  else a->Maximize();
}

// Null when the client sits in another kind of frame; the rows below test for that before using
// it.
TVelDecMDIFrame* FrameOf(const CommandCall& call) { return dynamic_cast<TVelDecMDIFrame*>(call.client.GetFrame()); }

}  // namespace

// A row ties a command id to its handler, then optionally to an enable test and a check-mark test.
// The client reaches them through RunCommandRow and EnableCommandRow.
void AddWindowCommands(CommandRows& t) {
  // The MDI children and the main window.
  t.push_back(Row(kCmMaximizeChild, MaximizeOrRestoreChild));
  t.push_back(Row(kCmMaximizeAllChildren,
                  [](const CommandCall& c) {
                    // Sent as a system command so that it passes through
                    // TVelMDIChild::EvSysCommand, which sizes the child by the display rules
                    // instead of the stock maximize.
                    for (TMDIChild* child : c.client.GetMDIChildren()) child->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
                  },
                  [](const CommandCall& c) { return !c.client.GetMDIChildren().empty(); }));
  // Handler and enable test take the same predicate; if one is changed the other must follow. This
  // row covers the codes outside 700 to 799, the next one those inside.
  t.push_back(Row(kCmCloseDistrictStationWindows, [](const CommandCall& c) { CloseStations(c.client, NotCode700); },
                  [](const CommandCall& c) { return AnyStation(c.client, NotCode700); }));
  t.push_back(Row(kCmCloseNode700Windows, [](const CommandCall& c) { CloseStations(c.client, Code700); },
                  [](const CommandCall& c) { return AnyStation(c.client, Code700); }));
  t.push_back(Row(kCmCloseAllStationWindows, [](const CommandCall& c) { CloseStations(c.client, AnyCode); },
                  [](const CommandCall& c) { return AnyStation(c.client, AnyCode); }));
  // Enabled while the frame is not yet maximized. IsMaximizedFrame also sees the style bit that
  // CmMaximizeAll sets, so the item turns grey after its own command.
  t.push_back(Row(kCmMaximizeAllScreens, [](const CommandCall& c) { if (auto* f = FrameOf(c)) f->CmMaximizeAll(); },
                  [](const CommandCall& c) { return FrameOf(c) && !FrameOf(c)->IsMaximizedFrame(); }));
  t.push_back(Row(kCmMinimizeProgram, [](const CommandCall& c) { if (auto* f = FrameOf(c)) f->CmMinimize(); },
                  [](const CommandCall& c) { return FrameOf(c) && !FrameOf(c)->IsMinimizedFrame(); }));
  t.push_back(Row(kCmRestoreProgram, [](const CommandCall& c) { if (auto* f = FrameOf(c)) f->CmRestore(); },
                  [](const CommandCall& c) {
                    return FrameOf(c) && (FrameOf(c)->IsMaximizedFrame() || FrameOf(c)->IsMinimizedFrame());
                  }));
  // Written out in full: first and last id are the same, there is no enable test, and the check
  // mark follows the bar's visibility.
  t.push_back({kCmToolBar, kCmToolBar, [](const CommandCall&) { ShowToolBar(!ToolBarVisible()); }, nullptr,
               [](const CommandCall&) { return ToolBarVisible(); }, nullptr});
  t.push_back(Row(kCmSwitchLanguage, [](const CommandCall& c) { CmSwitchLanguage(VelClient(c)); }));

  // The game.
  t.push_back(Row(kCmSaveGame, SaveGame, [](const CommandCall& c) { return SaveGameAllowed(c.facts); }));
  t.push_back(Row(kCmExit, [](const CommandCall& c) {
    // The main window closes as its close box does.
    if (c.client.GetFrame()) c.client.GetFrame()->PostMessage(WM_CLOSE);
  }));

  // The station and train-graph windows.
  t.push_back(Row(kCmTrainGraphWindow, [](const CommandCall& c) { OpenTrainGraphWindow(VelClient(c)); },
                  [](const CommandCall&) { return HEM_global().graphOn; },
                  [](const CommandCall&) { return HEM_global().graphWindow != nullptr; }));
  // The station's number is the distance from the train graph's id: kCmTrainGraphWindow + 3 opens
  // station 3. The ids must therefore follow that one without a gap.
  t.push_back(RowRange(kCmStationWindowFirst, kCmStationWindowLast,
                       [](const CommandCall& c) {
                         OpenStationWindow(VelClient(c), static_cast<int32_t>(c.id - kCmTrainGraphWindow));
                       },
                       [](const CommandCall& c) {
                         return StationMayOpen(static_cast<int32_t>(c.id - kCmTrainGraphWindow), c.facts);
                       }));
  // The check-mark test is added to the row just pushed, so this has to stay directly after the
  // push.
  t.back().checked = [](const CommandCall& c) {
    return StationWindowOf(c.client, static_cast<int32_t>(c.id - kCmTrainGraphWindow)) != nullptr;
  };
  // The outside programs' report items, which the reference-data menu's
  // items share: an id of an installed reference item opens its target.
  t.push_back(RowRange(kCmOutsideReportFirst, kCmOutsideReportLast,
                       [](const CommandCall& c) { ReferenceMenuCommand(c.id, c.client.GetHandle()); },
                       [](const CommandCall&) { return true; }));

  // Protocol and station tools.
  auto notDisplayOnly = [](const CommandCall& c) { return !c.facts.displayOnly; };
  t.push_back(Row(kCmChannelProtocol, ChannelProtocol, notDisplayOnly));
  // Repeats the checks made in TractCheck and adds the display-only mode, which the handler itself
  // does not test.
  t.push_back(Row(kCmTractCheck, TractCheck, [](const CommandCall& c) {
    const WindowStateIdentity* id = StationChild(c.client);
    return id && id->StationCode() > 9999 && !OpenTractCheck() && !c.facts.displayOnly;
  }));
  t.push_back(Row(kCmTractionConfig, TractionConfig,
                  [](const CommandCall& c) { return StationChild(c.client) && !c.facts.displayOnly; }));

  // The key-stepped clock and the object watch.
  auto keyStep = [](const CommandCall& c) { return c.facts.keyStepMode; };
  // The mark is shown in state 1 as well as in state 2, when an object is really being watched.
  t.push_back(Row(kCmObjectWatch, StopWatching, keyStep, [](const CommandCall&) { return ObjectWatchState() != 0; }));
  t.push_back(Row(kCmAutoScrollStep, [](const CommandCall&) { AutoScrollTick(); }, keyStep));
  t.push_back(InertRow(kCmAutoScrollInert));

  // The event sounds' command queue.
  t.push_back(Row(kCmCommandQueue, [](const CommandCall&) { ReplayLastSound(); },
                  [](const CommandCall&) { return SoundWindowExists(); }));

  // The special view's reference items and the warning cancel: inert here.
  for (unsigned i = 0; i < 6; ++i) t.push_back(InertRow(kCmOrdersFirst + i));
  for (unsigned i = 0; i < 3; ++i) t.push_back(InertRow(kCmViewReportsFirst + i));
  t.push_back(InertRow(kCmHelpFirst));
  t.push_back(InertRow(kCmWarningCancel));
}

// Decides from its arguments alone. The lowest rights bit matters only for a pupil or a server:
// rights 0x02 are refused there but accepted in field exchange, and 0x03 pass in both.
bool StationMayOpen(int32_t n, int32_t stationCount, bool shown, uint8_t rights, Exchange exchangeMode) {
  if (n < 1 || n > stationCount || !shown) return false;
  return !((exchangeMode == Exchange::Pupil || exchangeMode == Exchange::Server) && !(rights & 0x01));
}

bool StationMayOpen(int32_t n, const ShellFacts& facts) {
  const int32_t count = StationCount();
  // Checked here as well as in the other overload, because the arguments below are evaluated
  // before that call and would ask about a station that does not exist.
  if (n < 1 || n > count) return false;
  return StationMayOpen(n, count, IsStationShown(n), RightsOfStation(n), facts.exchangeMode);
}

// Opens the window of station n, counted from 1, or brings the open one to the front. It checks
// the permission itself, so it can also be called from outside the menu.
void OpenStationWindow(TVelMDIClient& c, int32_t n) {
  const ShellFacts facts = CurrentShellFacts();
  if (!StationMayOpen(n, facts)) return;
  // Done before looking for an open window, so the station is selected in both cases.
  SelectTuStation(n);
  if (TMDIChild* open = StationWindowOf(c, n)) return c.ActivateChild(open);
  // The text is cut to 150 bytes while it is still in the single-byte code page; after the
  // conversion a cut could split a character.
  std::string title = ViewTitle(Cp1251ToUi(SpyUnitText(n).substr(0, 150)), facts);
  // The factory takes an index from 0, hence n - 1.
  OpenChild(c, title, NewStationWindow(n - 1, title.c_str(), ShellCommandRoad()));
  // A "Setun" desk shows the station on the monitor its slot names.
  if (TMDIChild* opened = StationWindowOf(c, n)) PlaceOnMonitor(opened, DcSetunButtonIndex(0, StationCode(n)));
}

void OpenTrainGraphWindow(TVelMDIClient& c) {
  if (!HEM_global().graphOn) return;
  // The open graph is recognised by its layout window, and its child is activated instead of a
  // second graph being built.
  if (TMDIChild* open = MdiChildOf(c, HEM_global().layoutWindow)) return c.ActivateChild(open);
  // The graph opens at the scale it had when it was last closed.
  int32_t scale = 0;
  // This is the scale that TVelMDIChild::EvClose stored. Without a store or a record it stays 0.
  if (CAllWindowsState* store = AllWindowsState())
    if (const int i = store->Find(0, 0, kWsGraph); i >= 0) scale = store->GetScale(i);
  TWindow* layout = NewTrainGraphLayout(scale);
  if (!layout) return;
  // Stored globally so that the next call finds the open graph, and so that the frame's close
  // message with code 0 knows which window to close.
  HEM_global().layoutWindow = layout;
  auto* child = new TVelMDIChild(c, c.GetCaption().c_str(), layout);
  child->Create();
  // The child has to exist as a window before it can be placed on its monitor, so this comes after
  // Create.
  PlaceOnMonitor(child, DcSetunButtonIndex(kSetunRoleGraph, 0));
}
