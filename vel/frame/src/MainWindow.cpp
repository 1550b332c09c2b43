// Building the main window, its first menus, and the reopening of the
// windows of the last run.
#include "frame/MainFrame.h"

#include <algorithm>
#include <cstring>

#include "FrameInternal.h"
#include "Hem/HemGlobal.h"
#include "Se/StationIdentity.h"
#include "Layout/LayoutHardware.h"
#include "Se/SeGlobal.h"
#include "Station/StationShell.h"
#include "Tu/TuOptions.h"
#include "Tu/TuSystem.h"
#include "qzlib/profile.h"
#include "shell/CommandLine.h"
#include "shell/ExchangeMode.h"
#include "frame/Clock.h"
#include "frame/DockParamWindow.h"
#include "frame/ToolBar.h"
#include "frame/MenuTexts.h"
#include "frame/ReferenceMenu.h"
#include "BlackBox/BlackBoxMain.h"
#include "Net/StationLabels.h"
#include "platform/display_keys.h"
#include "qzlib/trace.h"
#include "wl/geometry.h"
#include "wl/lang.h"

using namespace wl;
using namespace frame_detail;

namespace frame_detail {
// Builds the main frame with its MDI client, status bar and tool bars, then fits the menu to the
// kind of workstation. BuildMainWindow comes first: it fills these three pointers, which are null
// until then and which the accessors below hand out as they are. BuildMainMenus comes later and
// works on that frame: it adds the station items, posts the commands that reopen the last run's
// windows, and then prunes the menu by one MainMenuMode read at its start.
TVelMDIClient* g_client = nullptr;
TVelDecMDIFrame* g_frame = nullptr;
TVelStatusBar* g_statusBar = nullptr;
}  // namespace frame_detail

// The one table of callbacks is a function-local static, so it exists from the first call on,
// whoever makes it. The reference is writable: whoever fills in a service changes what later
// callers see.
FrameServices& ProcessFrameServices() {
  static FrameServices services{};
  return services;
}

// Only these three count as required. Other services, such as viewOnlyStart or stationCaption, may
// stay null, and the menu commands test them before each call.
bool FrameServicesComplete() {
  const FrameServices& s = ProcessFrameServices();
  return s.mainTimer && s.heartbeat && s.notification;
}

TVelMDIClient* VelMDIClient() { return g_client; }
TVelDecMDIFrame* VelMainFrame() { return g_frame; }
TVelStatusBar* VelStatusBar() { return g_statusBar; }

namespace {
// Mprintf's texts go to the message field of the main window's status bar
// while there is one.
void ShowInMessageBar(const std::string& text) {
  // The bar object is created before its window, so the pointer alone is not enough. A text that
  // arrives while there is no window is dropped, not kept for later.
  if (g_statusBar && g_statusBar->IsWindow()) g_statusBar->SetText(text.c_str());
}

// Popups are looked up by title and not by id, so these texts must be in the same language as the
// menu that is searched.
const char* Text(uint32_t id) { return ResourceText(id).narrow; }
}  // namespace

TVelDecMDIFrame* BuildMainWindow(TApplication& app, TModule* resources, const char* appName) {
  auto* client = new TVelMDIClient(resources);
  g_client = client;
  auto* frame = new TVelDecMDIFrame(appName, kMainMenuId, *client, false, resources);
  g_frame = frame;
  TRect r;
  if (CAllWindowsState* store = AllWindowsState()) r = store->GetMainRect();
  // An empty rectangle means there is no store or it holds no place for the window. The
  // replacement comes from the monitor at point (0, 0), or is 1024 by 768 when that query fails,
  // and it is also written to the store so that the store stops holding an empty one.
  if (r.IsEmpty()) {
    TRect monitor;
    int m = ScreenFacts().MonitorFromPoint(TPoint(0, 0));
    if (!ScreenFacts().MonitorInfo(m, monitor, r)) r = TRect(0, 0, 1024, 768);
    if (CAllWindowsState* store = AllWindowsState()) store->SetMainRect(r.left, r.top, r.right, r.bottom);
  }
  // The store keeps edges while Attr wants a corner and a size: edges 100, 50, 900, 650 give X
  // 100, Y 50, W 800, H 600.
  frame->Attr.X = r.left;
  frame->Attr.Y = r.top;
  frame->Attr.W = r.Width();
  frame->Attr.H = r.Height();

  auto* bar = new TVelStatusBar(frame);
  bar->Insert(std::make_unique<TTimeGadget>(static_cast<int>(kClockGadgetId), [] { return ClockText(); }, "00:00:00"));
  // The pointer is set before the hook goes in, so the first text passed to ShowInMessageBar
  // already finds the bar.
  g_statusBar = bar;
  SetMessageBarHook(&ShowInMessageBar);
  frame->Insert(*bar, TDecoratedMDIFrame::Bottom);
  BuildToolBar(*frame, CurrentToolBarFacts(), resources);
  // The train graph's indicator bar waits hidden until the graph shows it.
  BuildDockParamWindow(*frame, resources);
  app.SetMainWindow(frame);
  return frame;
}

// The two removals are independent. Team modes 0 and 2 lose the save item, another value such as 1
// keeps it, and the language item depends on the flag alone.
void PruneMainMenuAtStart(TMenu& menu, int32_t teamMode, bool languageChoiceOffered) {
  if (teamMode == 0 || teamMode == 2) menu.RemoveCommandEverywhere(kCmSaveGame, true);
  if (!languageChoiceOffered) menu.RemoveCommandEverywhere(kCmSwitchLanguage, true);
}

namespace {

void RemoveAll(TMenu& menu, std::initializer_list<unsigned> ids) {
  for (unsigned id : ids) menu.RemoveCommandEverywhere(id);
}

void RemovePopups(TMenu& menu, std::initializer_list<uint32_t> titles) {
  for (uint32_t t : titles) menu.RemovePopup(Text(t));
}

// Removes by position, not by id, so the result depends on what earlier removals have left in the
// popup. A title that is not found changes nothing.
void RemoveFirstItems(TMenu& menu, uint32_t title, size_t n) {
  TMenuItem* p = menu.FindPopup(Text(title));
  if (!p) return;
  // Keeps the end of the erased range inside the list: asked for 2 items of a popup that has 1, it
  // takes that 1.
  n = std::min(n, p->popup.size());
  p->popup.erase(p->popup.begin(), p->popup.begin() + static_cast<std::ptrdiff_t>(n));
  // The erase can leave the list empty, and then the items no longer show that this entry is a
  // popup; the flag does.
  p->popupHolder = true;
  // The item list was edited directly and not through a method of the menu, so the menu has to be
  // told of the change.
  menu.Touch();
}

// Command ids and text ids run in step: a count of 3 pairs firstId, firstId + 1 and firstId + 2
// with firstText, firstText + 1 and firstText + 2. Both ranges must therefore be contiguous and in
// the same order.
TMenuItem NewPopup(uint32_t title, unsigned firstId, uint32_t firstText, int count) {
  std::vector<TMenuItem> items;
  for (int i = 0; i < count; ++i) items.push_back(TMenu::MakeCommand(firstId + static_cast<unsigned>(i), Text(firstText + static_cast<uint32_t>(i))));
  return TMenu::MakePopup(Text(title), std::move(items));
}

}  // namespace

// Works in stages: the graph item, the field or non-field set, the view-only set, then the
// telecontrol and layout items. The order matters, because RemoveFirstItems counts what the stages
// before it left and the last stage searches for an item the view-only stage may have removed.
void PruneMainMenuByMode(TMenu& menu, const MainMenuMode& mode) {
  if (!mode.trainGraphEnabled) menu.RemoveCommandEverywhere(kCmTrainGraphWindow);
  if (mode.exchangeMode == Exchange::Field) {
    RemoveAll(menu, {kCmStationTimetable, kCmMarks, kCmFaultReconcile});
    RemovePopups(menu, {kTextPopupBlackBox});
    // The special view is looked at only for field exchange; in the other modes the flag has no
    // effect.
    if (mode.specialView) {
      if (TMenuItem* p = menu.FindPopup(Text(kTextPopupWarnings))) {
        (void)p;
        RemoveAll(menu, {kCmWarningInput, kCmWarningCancel});
      }
      RemovePopups(menu, {kTextPopupTrainGraph, kTextPopupForecast, kTextPopupTelecontrol, kTextPopupProtocols});
      RemoveAll(menu, {kCmRecalcSpeeds, kCmAsoupHelp});
      RemovePopups(menu, {kTextPopupReferenceLists});
      auto& items = menu.Items();
      // Each insertion lengthens the list by one, so places 3, 4 and 5 put the new popups side by
      // side: with 5 items left, the old fourth item ends up seventh. With only 2 left, the limits
      // become 2, 3 and 4 and the popups are appended in the same order.
      size_t at = std::min<size_t>(3, items.size());
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), NewPopup(kTextPopupOrders, kCmOrdersFirst, kTextOrdersFirstItem, 6));
      at = std::min<size_t>(4, items.size());
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), NewPopup(kTextPopupViewReports, kCmViewReportsFirst, kTextViewReportsFirstItem, 3));
      at = std::min<size_t>(5, items.size());
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), NewPopup(kTextPopupHelp, kCmHelpFirst, kTextHelpFirstItem, 1));
      menu.Touch();
    }
  } else {
    RemoveAll(menu, {kCmTractCheck, kCmChannelProtocol, kCmTractionConfig, kCmAsoupHelp});
    if (mode.simulator)
      RemoveAll(menu, {kCmProtocolEc, kCmProtocolTu, kCmProtocolSys, kCmWriteWarnings, kCmReadWarnings, kCmLgkJournal,
                       kCmLgkTrace});
    RemovePopups(menu, {kTextPopupProtocols});
    if (mode.exchangeMode == Exchange::Pupil)
      if (TMenuItem* p = menu.FindPopup(Text(kTextPopupBlackBox))) {
        std::string title = Text(kTextPopupServerArchives);
        auto& items = p->popup;
        for (size_t i = 0; i < items.size(); ++i)
          if (items[i].IsPopup() && TMenu::ItemText(items[i]) == title) {
            // The erase shifts the following items down, so the search ends here; only the first
            // popup with this title goes.
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            menu.Touch();
            break;
          }
      }
  }
  // The view-only workstation's removals. They take the game's own items
  // (participants, scenario, train switch-on, faults, repair, rolling
  // units), so a simulator, where those items are the game, keeps them.
  if (mode.viewOnly) {
    // The protocols popup is also removed by the non-field branch. This list repeats it so that it
    // does not depend on which branch ran.
    RemovePopups(menu, {kTextPopupTelecontrol, kTextPopupProtocols});
    RemoveAll(menu, {kCmTuCommands, kCmAllWarnings, kCmCommandQueue});
    RemovePopups(menu, {kTextPopupStations, kTextPopupReferenceLists});
    RemoveAll(menu, {kCmParticipants, kCmProtocolEc, kCmProtocolTu, kCmProtocolPe, kCmRollingUnits, kCmProtocolSys,
                     kCmChannelProtocol, kCmTractCheck, kCmWarningInput, kCmCopyBlackBox, kCmEditThreads,
                     kCmStationInput, kCmWriteWarnings, kCmReadWarnings, kCmSaveGraph});
    // Counts from the top of what the removals by id have left, so moving this call above them
    // could take a different item. When the special view has already removed the popup, nothing
    // happens.
    RemoveFirstItems(menu, kTextPopupTrainGraph, 1);
    RemoveAll(menu, {kCmMaximizeAllChildren, kCmScenario});
    RemoveFirstItems(menu, kTextPopupGame, 2);
    RemoveAll(menu, {kCmRepair, kCmFailures, kCmFaultInjection, kCmLocomotives, kCmConsists, kCmLoads, kCmStationWork,
                     kCmAsoupMessages});
    if (mode.viewOnly) RemoveFirstItems(menu, kTextPopupWindow, 1);
  }
  if (!mode.tuMenuConfigured) menu.RemoveCommandEverywhere(kCmStationTuMenu);
  // There are three outcomes: without layout or panel the locomotive items go, a server or a
  // non-pupil simulator gets one more item, and the remaining modes keep the menu as it is.
  if (!mode.layoutOrPanel) {
    RemoveAll(menu, {kCmLocoSendCommand, kCmLocoCalibration, kCmScaleSpeed});
  } else if (mode.exchangeMode == Exchange::Server || (mode.simulator && mode.exchangeMode != Exchange::Pupil)) {
    // The view-only stage removes kCmStationInput, so on such a workstation no popup holds it and
    // the item is not added.
    if (TMenuItem* holder = menu.PopupHolding(kCmStationInput)) {
      auto& items = holder->popup;
      for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].IsPopup() && items[i].id == kCmTrainSpotting) {
          items.insert(items.begin() + static_cast<std::ptrdiff_t>(i), TMenu::MakeCommand(kCmLocoSendCommand, Text(kTextLayoutAndPanel)));
          menu.Touch();
          // Needed for more than speed: the insertion moves the train spotting item to i + 1,
          // where the loop would find it again and insert without end.
          break;
        }
    }
  }
}

// Goes through the saved records, drops those of stations that no longer match, and posts an
// opening command for those marked open. Records of closed windows stay in the store. A caller may
// pass its own stationCode; otherwise the station table is used if it has entries.
void ReopenLastWindows(CAllWindowsState& store, TWindow& target, bool trainGraphEnabled,
                       int32_t (*stationCode)(int32_t number)) {
  // Without the station table nothing can be checked: the records stay.
  if (!stationCode && StationCount() > 0) stationCode = &StationCode;
  // The index moves on only when the record stays. After a removal the next record slides into the
  // same place: with B stale in A, B, C, C is examined at index 1 too.
  for (int i = 0; i < store.Count();) {
    WindowStateRecord r;
    store.Get(r, i);
    if (r.kind == kWsGraph) {
      // With the graph switched off the record is kept but not acted on, so the window can come
      // back in a later run that has the graph.
      if (r.open && trainGraphEnabled) target.PostMessage(WM_COMMAND, kCmTrainGraphWindow, 0);
    } else if (r.kind == kWsStation700 || r.kind == kWsStation) {
      if (stationCode) {
        // The number alone is not enough: if the station list has changed, it may now belong to
        // another station, and the code shows that.
        if (stationCode(r.number) != r.code) {
          store.RemoveAt(i);
          continue;
        }
        // The station's number is carried in the command id, as an offset from the graph window's
        // command. The client's EvCommand turns it back into the number.
        if (r.open) target.PostMessage(WM_COMMAND, static_cast<WPARAM>(kCmTrainGraphWindow + r.number), 0);
      }
    }
    ++i;
  }
}

bool IsSpecialViewName(const char* value) {
  // The setting is compared as the 20 bytes it is read into.
  char wanted[20] = {};
  // Copies at most 19 bytes into a zeroed buffer, so the text stays terminated even when the
  // resource is longer, as strncpy alone would not ensure.
  std::strncpy(wanted, Text(kTextSpecialViewName), sizeof wanted - 1);
  // An unset value does not count as the special view. Only the first 19 bytes are compared, so a
  // longer resource text still matches a setting that was cut to fit its buffer.
  return value[0] != '\0' && std::strncmp(value, wanted, sizeof wanted - 1) == 0;
}

// Takes one snapshot, which BuildMainMenus uses for both adding and pruning, so the two cannot
// disagree about the mode.
MainMenuMode CurrentMainMenuMode() {
  MainMenuMode m;
  m.exchangeMode = ExchangeMode();
  m.simulator = IsSimulatorMode();
  m.viewOnly = ViewOnlyStart();
  // The size matches the one IsSpecialViewName compares by; change both together.
  char view[20] = {};
  ProfileReadString("настройка", "Вид", "", view, sizeof view);
  m.specialView = IsSpecialViewName(view);
  m.tuMenuConfigured = TheTuSystem().OptionOn(kTuOptStationMenu);
  m.layoutOrPanel = layout_hardware_kind(kLayoutQueryLayout) != 0 || layout_hardware_kind(kLayoutQueryPanel) != 0;
  m.trainGraphEnabled = HEM_global().graphOn;
  return m;
}

namespace {

// The pictures of the language pack the menus and the tool bar use here.
constexpr unsigned kCheckMarkBitmap = 2010;   // the check mark of the mode items
constexpr unsigned kFirstNodeStationGlyph = 511;  // then 512, ... per node station
constexpr unsigned kGraphWindowGlyph = 443;
constexpr unsigned kComputeForecastGlyph = 30;
constexpr unsigned kShowForecastGlyph = 31;

std::unique_ptr<TButtonGadget> BarButton(unsigned glyph, unsigned id,
                                         TButtonGadget::TType type = TButtonGadget::Command) {
  return std::make_unique<TLangButton>(glyph, id, type, true);
}

bool IsNodeStationCode(int32_t code) { return code >= 700 && code <= 799; }

}  // namespace

// Adds one menu item per shown station and a button per node station, then the graph's buttons and
// check marks. The bar may be null, in which case only the menu is built.
void BuildStationItems(TMenu& menu, TControlBar* bar, const std::vector<ShownStation>& stations, bool trainGraphEnabled,
                       const TModule* pictures) {
  // The station list loses the items above its fixed ones (those that
  // close station windows).
  if (TMenuItem* popup = menu.FindPopup(Text(kTextPopupStations))) {
    const std::string fixed = Text(kTextCloseWindowsItem);
    auto& items = popup->popup;
    // Deletes from the top down to the first item whose text contains the fixed one. An empty
    // resource text deletes nothing, while a text that no item contains empties the popup.
    while (!items.empty() && !fixed.empty() && TMenu::ItemText(items.front()).find(fixed) == std::string::npos)
      items.erase(items.begin());
    popup->popupHolder = true;
    menu.Touch();
  }
  for (unsigned id : {kCmEditThreads, kCmStationInput}) menu.SetCheckBitmap(id, pictures, kCheckMarkBitmap);
  // A separator before the scale gadget (the clicks of scripts/operate-*
  // know the tool bar's places with it).
  if (bar) {
    const std::vector<unsigned> ids = bar->GadgetIds();
    const auto scale = std::find(ids.begin(), ids.end(), kCmScale);
    if (scale != ids.end()) bar->InsertSeparatorAt(static_cast<size_t>(scale - ids.begin()));
  }
  TMenuItem* popup = menu.FindPopup(Text(kTextPopupStations));
  // The counters advance separately. For codes 710, 12345 and 720 the menu gets places 0, 1 and 2,
  // but only 710 and 720 get buttons, with glyphs 511 and 512.
  size_t at = 0;
  int32_t k = 0;
  unsigned glyph = kFirstNodeStationGlyph;
  for (const ShownStation& s : stations) {
    // The number becomes part of a command id. Zero would give the graph window's own command, and
    // a number that is too high would leave the range kept for stations.
    if (s.number < 1 || s.number > static_cast<int32_t>(kCmStationWindowLast - kCmTrainGraphWindow)) continue;
    const unsigned command = kCmTrainGraphWindow + static_cast<unsigned>(s.number);
    if (popup) {
      InsertMenuTextW(popup->popup, static_cast<int>(at++), command, StationMenuItemText(s.facts, k++));
      menu.SetCheckBitmap(command, pictures, kCheckMarkBitmap);
      menu.Touch();
    }
    if (bar && IsNodeStationCode(s.facts.code)) bar->Insert(BarButton(glyph++, command));
  }
  if (bar) bar->InsertSeparator();
  if (trainGraphEnabled) {
    menu.SetCheckBitmap(kCmTrainGraphWindow, pictures, kCheckMarkBitmap);
    if (bar) {
      bar->Insert(BarButton(kGraphWindowGlyph, kCmTrainGraphWindow));
      bar->Insert(BarButton(kCmGraphProperties, kCmGraphProperties));
      bar->Insert(BarButton(kCmGraphDistrict, kCmGraphDistrict));
      bar->InsertSeparator();
      bar->Insert(BarButton(kComputeForecastGlyph, kCmComputeForecast));
      bar->Insert(BarButton(kShowForecastGlyph, kCmShowForecast, TButtonGadget::NonExclusive));
      bar->InsertSeparator();
    }
    for (unsigned id : {kCmShowForecast, kCmForecastExchange, kCmForecastLink, kCmForecastInputCheck})
      menu.SetCheckBitmap(id, pictures, kCheckMarkBitmap);
  } else {
    menu.RemoveCommandEverywhere(kCmTrainGraphWindow);
  }
}

std::string ToolBarTraceLine(const TControlBar& bar) {
  std::string line = "Tool bar:";
  // Gadgets with id 0 are left out: ids 5001, 0, 5000 give "Tool bar: 5001 5000".
  for (unsigned id : bar.GadgetIds())
    if (id != 0) line += " " + std::to_string(id);
  return line;
}

void BuildMainMenus() {
  TVelDecMDIFrame* frame = VelMainFrame();
  TMenu* menu = frame ? frame->GetMenu() : nullptr;
  if (!menu) return;
  // A simulator's stations carry the short names of the roles that hold
  // them in the teacher's game.
  if (IsSimulatorMode()) FetchStationLabels();
  const MainMenuMode mode = CurrentMainMenuMode();
  CVelToolBar* bar = VelToolBar();
  // The station items go in before the pruning, so that on a view-only workstation they disappear
  // together with their popup.
  BuildStationItems(*menu, bar, ShownStations(), mode.trainGraphEnabled, LanguageModule());
  if (bar && bar->IsWindow()) bar->LayoutSession();
  // The windows open at the last close come back.
  CAllWindowsState* store = AllWindowsState();
  TVelMDIClient* client = VelMDIClient();
  const bool clientLive = client && client->IsWindow();
  // The commands are only posted here. They run when messages are next dispatched, by which time
  // the menu has normally been pruned and the bar laid out.
  if (store && clientLive) ReopenLastWindows(*store, *client, mode.trainGraphEnabled);
  // Scroll Lock at start opens the channels' protocol.
  if (clientLive && plat::ScrollLockOn()) client->PostMessage(WM_COMMAND, kCmChannelProtocol, 0);
  // The menu loses what this kind of workstation cannot use (the train
  // graph's item went with the station items when the graph is off).
  PruneMainMenuByMode(*menu, mode);
  AdjustBlackBoxMenu(*menu);
  InstallReferenceMenu(*menu);
  if (frame->IsWindow()) frame->DrawMenuBar();
  if (bar) {
    // Field equipment has no train radio.
    if (mode.exchangeMode == Exchange::Field) bar->Remove(kCmTrainRadio);
    // The bar was laid out above with the radio button still on it, so its removal calls for a
    // second layout.
    if (bar->IsWindow()) bar->LayoutSession();
    DebugTrace().PrintText(ToolBarTraceLine(*bar).c_str());
    DebugTrace().Flush();
  }
}
