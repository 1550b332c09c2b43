// The menu command table of the MDI client.
#include "frame/MenuCommands.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>

#include "BlackBox/BlackBoxDialogs.h"
#include "Dspr/ForecastShell.h"
#include "Hem/HemGlobal.h"
#include "HemWindow/HemWindows.h"
#include "Layout/LayoutHardware.h"
#include "Layout/LayoutShell.h"
#include "Lgk/FaultDialogs.h"
#include "Net/NetShell.h"
#include "Net/PeerExchange.h"
#include "Net/TeamFeature.h"
#include "Operator/OperatorDialogs.h"
#include "Station/StationShell.h"
#include "Trn_window/TrnWindows.h"
#include "Tu/TuShell.h"
#include "Uart/ChannelDialogs.h"
#include "com/runtime.h"
#include "frame/MainFrame.h"
#include "frame/MenuTexts.h"
#include "frame/PendingParts.h"
#include "platform/codepage.h"
#include "platform/process.h"
#include "qzlib/GameClock.h"
#include "qzlib/profile.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/printer.h"
#include "wl/uicp.h"

using namespace wl;
using Client = TVelMDIClient;

namespace {

// ---------------------------------------------------------------------------
// Conditions of the enablers

const FrameServices& Svc() { return ProcessFrameServices(); }
// A service that was not provided reads as "no", so the conditions built on this need no null test
// of their own.
bool Call(bool (*fn)()) { return fn && fn(); }
bool DisplayOnly() { return Call(Svc().viewOnlyStart); }
bool Simulator() { return Call(Svc().isSimulatorMode); }
// Without the service the mode reads as 0, the value ViewTitle also tests for.
int32_t ExchangeMode() { return Svc().exchangeMode ? Svc().exchangeMode() : 0; }
int32_t StationCount() { return Svc().stationCount ? Svc().stationCount() : 0; }
// The low ten bits of a Windows language id are the primary language, and 38 is Latvian: 0x0426 &
// 0x3FF = 0x26 = 38. Regional variants therefore count as well.
bool Latvian() { return (CurrentLanguageId() & 0x3FF) == 38; }
bool GraphLayout() { return HEM_global().layoutWindow != nullptr; }
bool GraphWindow() { return HEM_global().graphWindow != nullptr; }
bool GraphOn() { return HEM_global().graphOn; }
// The common gate of the graph's editing modes. The enablers grey the items by it and the Switch
// functions test it again, since a command can arrive without its menu item having been refreshed.
bool GraphEdit() {
  return !Simulator() && !DisplayOnly() && GraphLayout() && GraphOn() && (HEM_global().options2 & GID_SHOW);
}

std::string Setting(const char* section, const char* key, const char* def = "") {
  // With no profile file the default is returned without a read. Otherwise the value is cut to
  // what fits in the buffer with its terminator, 599 bytes.
  if (ProfileFilePath().empty()) return def;
  char buf[600] = {};
  ProfileReadString(section, key, def, buf, sizeof buf);
  return buf;
}
bool KeySteppedTime() { return Setting("настройка", "Время") == "клавиша"; }
bool LgkConnect() { return !ProfileFilePath().empty() && ProfileReadBool("dbLGK", "connect", false); }
bool NotShnDc() { return Setting("настройка", "Должность") != "ШН ДЦ"; }

// "Просмотр ЧЯ." before the titles of windows while a black box is viewed.
std::string ViewTitle(const std::string& title) {
  // Only the prefix is converted here; the title must already be in the encoding of the user
  // interface, which is why OpenStationWindow converts its caption first.
  if (!BlackBoxRecording() && ExchangeMode() == 0) return Cp1251ToUi("Просмотр ЧЯ.") + title;
  return title;
}

const WindowStateIdentity* IdentityOf(const TMDIChild* child) {
  // The identity is a second base that a client window may or may not have. A window without it,
  // or a child with no client window, gives null, and the callers treat that as not a station.
  return child ? dynamic_cast<const WindowStateIdentity*>(child->GetClientWindow()) : nullptr;
}
bool IsStationIdentity(const WindowStateIdentity* id) {
  return id && (id->WindowStateKind() == kWsStation700 || id->WindowStateKind() == kWsStation);
}
// Looks at the active child only. A station window behind another window does not count, so the
// station tools act on what the operator has in front.
const WindowStateIdentity* StationChild(Client& c) {
  const WindowStateIdentity* id = IdentityOf(c.GetActiveMDIChild());
  return IsStationIdentity(id) ? id : nullptr;
}
// The number is the one-based station number, the same that OpenStationWindow takes.
TMDIChild* StationWindowOf(Client& c, int32_t n) {
  for (TMDIChild* child : c.GetMDIChildren()) {
    const WindowStateIdentity* id = IdentityOf(child);
    if (IsStationIdentity(id) && id->StationNumber() == n) return child;
  }
  return nullptr;
}
TMDIChild* ChildOf(Client& c, const TWindow* clientWindow) {
  // Without this test a null argument would match a child that has no client window.
  if (!clientWindow) return nullptr;
  for (TMDIChild* child : c.GetMDIChildren())
    if (child->GetClientWindow() == clientWindow) return child;
  return nullptr;
}
TMDIChild* ChildOfKind(Client& c, int32_t kind) {
  for (TMDIChild* child : c.GetMDIChildren())
    if (const WindowStateIdentity* id = IdentityOf(child); id && id->WindowStateKind() == kind) return child;
  return nullptr;
}
bool ActiveIsMaximized(Client& c) {
  TMDIChild* a = c.GetActiveMDIChild();
  return a && a->IsMaximized();
}

TMenu* FrameMenu(Client& c) { return c.GetFrame() ? c.GetFrame()->GetMenu() : nullptr; }
void SetMenuCheck(Client& c, unsigned id, bool on) {
  if (TMenu* m = FrameMenu(c)) m->CheckCommand(id, on);
}

// The shared way to show a new document: a null document opens nothing, otherwise the child is
// created and brought to the front.
void OpenChild(Client& c, const std::string& title, TWindow* doc) {
  if (!doc) return;
  auto* child = new TVelMDIChild(c, title.c_str(), doc);
  // Has to come before Create, which reads the style, and before the activation, which changes
  // which child is active. A new window thus opens maximized when the current one is.
  if (ActiveIsMaximized(c)) child->Attr.Style |= WS_MAXIMIZE;
  child->Create();
  c.ActivateChild(child);
}

// Closes the open station windows whose code passes the test.
template <class Test>
void CloseStations(Client& c, Test test) {
  for (TMDIChild* child : c.GetMDIChildren()) {
    const WindowStateIdentity* id = IdentityOf(child);
    // The close is posted, not carried out here, so no child is destroyed while the list is being
    // walked.
    if (IsStationIdentity(id) && test(id->StationCode())) child->PostMessage(WM_CLOSE);
  }
}
template <class Test>
bool AnyStation(Client& c, Test test) {
  // Uses the same kind of test as CloseStations, so an item is live exactly when its command would
  // find a window to close.
  for (TMDIChild* child : c.GetMDIChildren()) {
    const WindowStateIdentity* id = IdentityOf(child);
    if (IsStationIdentity(id) && test(id->StationCode())) return true;
  }
  return false;
}
bool Code700(int32_t code) { return code >= 700 && code <= 799; }

// ---------------------------------------------------------------------------
// Entries

TResponseEntry Cmd(unsigned id, void (*fn)(Client&)) {
  return {TResponseEntry::Command, WM_COMMAND, id, 0,
          [fn](TWindow& w, WPARAM, LPARAM) -> LRESULT {
            // The cast to a reference throws if the table is ever attached to a window that is not
            // the MDI client.
            fn(dynamic_cast<Client&>(w));
            return 0;
          },
          {}};
}
TResponseEntry En(unsigned id, void (*fn)(Client&, TCommandEnabler&)) {
  return {TResponseEntry::CommandEnable, WM_COMMAND, id, 0, {},
          [fn](TWindow& w, TCommandEnabler& ce) { fn(dynamic_cast<Client&>(w), ce); }};
}
TResponseEntry EnIf(unsigned id, bool (*test)()) {
  // The test runs each time the item's state is asked for, not when the table is built, so the
  // item follows later changes.
  return {TResponseEntry::CommandEnable, WM_COMMAND, id, 0, {}, [test](TWindow&, TCommandEnabler& ce) { ce.Enable(test()); }};
}
// A command whose handler does nothing and whose item is disabled.
void Inert(std::vector<TResponseEntry>& t, unsigned id) {
  t.push_back(Cmd(id, [](Client&) {}));
  t.push_back(EnIf(id, [] { return false; }));
}

// ---------------------------------------------------------------------------
// Train-graph mode switches

void SwitchStations(Client& c);

// Turns thread editing on or off. Editing, station input and the forecast display exclude one
// another, so turning it on first leaves the station input and then drops the forecast flag.
void SwitchEdit(Client& c) {
  if (!GraphEdit()) return;
  THemGlobal& g = HEM_global();
  // This cannot recurse back: with the station bit set, SwitchStations skips its own call of
  // SwitchEdit and only clears the bit. The call in the other direction ends the same way.
  if (g.options & kHemModeStations) SwitchStations(c);
  bool checked = g.options & kHemModeEdit;
  // The pane gets the state that is about to be set, so it appears when editing was off and
  // disappears when it was on.
  HemLayoutShowEditPane(!checked);
  g.options ^= kHemModeEdit;
  if (g.options & kHemModeEdit) g.options &= ~kHemModeShowForecast;
  SetMenuCheck(c, 51684, g.options & kHemModeEdit);
  if (TMDIChild* child = ChildOf(c, g.layoutWindow)) c.ActivateChild(child);
}

void SwitchShowForecast(Client& c) {
  if (!GraphEdit()) return;
  THemGlobal& g = HEM_global();
  g.options ^= kHemModeShowForecast;
  if (g.options & kHemModeShowForecast) {
    // SwitchEdit clears the forecast flag only when it turns editing on. Here it turns it off, so
    // the flag just set survives.
    if (g.options & kHemModeEdit) SwitchEdit(c);
    g.options &= ~kHemModeStations;
  }
}

// With editing on, one call leaves editing off, station input on, the forecast display off and
// free editing on. A second call clears only the station bit and leaves free editing as it is.
void SwitchStations(Client& c) {
  if (!GraphEdit()) return;
  THemGlobal& g = HEM_global();
  // Entering the station input leaves the thread editing first.
  if (!(g.options & kHemModeStations) && (g.options & kHemModeEdit)) SwitchEdit(c);
  g.options ^= kHemModeStations;
  if (g.options & kHemModeStations) {
    g.options &= ~kHemModeShowForecast;
    // Station input relies on free editing; the command that turns free editing off therefore
    // clears the station bit too.
    g.options |= kHemModeFreeEdit;
  }
}

bool g_scaleChecked = false;

// Toggles between scale checked with the account pane hidden, and unchecked with it shown,
// provided ACCOUNT_SHOW is set. With no graph window and nothing checked, it changes no mode and
// only rewrites the menu's check mark.
void SwitchScale(Client& c) {
  THemGlobal& g = HEM_global();
  if (!g.layoutWindow) return;
  bool account = g.options2 & ACCOUNT_SHOW;
  if (g_scaleChecked) {
    if (g.graphWindow) {
      g.options &= ~kHemModeSpecialView;
      HemGraphDropSpecialView();
      HemGraphCloseAuxWindow();
    }
    // The special-view bit is tested after the block above, which clears it only when there is a
    // graph window. Without one the bit can still be set, and the pane then stays hidden.
    if (account && !(g.options & kHemModeSpecialView)) HemLayoutShowAccountPane(true);
    g_scaleChecked = false;
  } else if (g.graphWindow) {
    // A special view that is already on is ended first, and the scale stays unchecked; it takes
    // another call to check it.
    if (g.options & kHemModeSpecialView) {
      if (account) HemLayoutShowAccountPane(true);
      g.options &= ~kHemModeSpecialView;
      HemGraphDropSpecialView();
      g_scaleChecked = false;
    } else {
      if (account) HemLayoutShowAccountPane(false);
      g_scaleChecked = true;
    }
  }
  SetMenuCheck(c, 51696, g_scaleChecked);
}

void SignalForecast(int signal) {
  // The leading side tells all the others, while any other side tells only the leading one.
  if (HemNetState::Instance().Leads()) HemNetSignalAll(signal);
  else HemNetSignalLeading(signal);
}

bool g_forecastInputCheck = true;
// Above zero only while Preview is inside PreviewWindow. It is a counter and not a flag, so an
// inner preview that ends does not hide an outer one.
int g_openPreviews = 0;

// ---------------------------------------------------------------------------
// Printing

bool GraphChildActive(Client& c) {
  TMDIChild* a = c.GetActiveMDIChild();
  // The layout test comes first because a missing layout is null and would equal the client window
  // of a child that has none.
  return a && GraphLayout() && a->GetClientWindow() == HEM_global().layoutWindow;
}

void ShowNoPrinter() {
  MessageBox(kNoHandle, ResourceText(13992).narrow, ResourceText(13991).narrow, MB_OK | MB_ICONWARNING);
}

void PrintActive(Client& c) {
  TMDIChild* a = c.GetActiveMDIChild();
  if (!a || !a->GetClientWindow()) return;
  // Kind 0 is the train graph's printer and 3 the one for other windows; the kinds index
  // kPrinterFiles, so each keeps its own setup.
  TPrinter* p = GetPrinterFor(GraphChildActive(c) ? 0 : 3);
  if (!p) return ShowNoPrinter();
  p->PrintWindow(*a->GetClientWindow(), a->GetCaption().c_str());
}

void Preview(TWindow* window, int kind) {
  if (!window) return;
  TPrinter* p = GetPrinterFor(kind);
  if (!p) return ShowNoPrinter();
  ++g_openPreviews;
  p->PreviewWindow(*window, ResourceText(12001).narrow);
  --g_openPreviews;
}

void PrinterSetup(Client& c, int kind) {
  TPrinter* p = GetPrinterFor(kind);
  if (!p) return ShowNoPrinter();
  p->Setup(&c);
}

// ---------------------------------------------------------------------------
// Outside components

// Logic-fault database client: {199CABF3-77F0-4DAD-A5A0-78F40749F13F},
// interface {D1968F2F-A867-4DEC-BAB9-9E1DB65BF4E2}.
void LgkClient(Client&, bool /*variantB*/) {
  GUID clsid{}, iid{};
  com::ParseGuid("{199CABF3-77F0-4DAD-A5A0-78F40749F13F}", clsid);
  com::ParseGuid("{D1968F2F-A867-4DEC-BAB9-9E1DB65BF4E2}", iid);
  // Success is remembered because only a successful CoInitializeEx, including one that finds COM
  // already initialized on the thread, may be paired with CoUninitialize. A thread set up earlier
  // in another mode makes it fail, and that setup must be left alone.
  bool init = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  void* object = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &object);
  if (FAILED(hr) || !object) {
    // Declares that the text takes one string, the argument snprintf fills in below. A changed
    // resource text must keep to that.
    RegisterResourceFormat(13994, "s");
    char text[600];
    std::snprintf(text, sizeof text, ResourceText(13994).narrow, "LGK client");
    MessageBox(kNoHandle, text, ResourceText(13991).narrow, MB_OK | MB_ICONERROR);
  } else {
    // The component's operations come with the logic-fault control; this
    // build has no component registered under the class.
    static_cast<IUnknown*>(object)->Release();
  }
  if (init) CoUninitialize();
}

// General ASOUP help: the configured address opened by the system's viewer,
// the address as one argument.
void AsoupHelp(Client&) {
  // The address is limited to 512 bytes. An unset one ends the command quietly, and the menu item
  // is disabled by the same setting.
  std::string help = Setting("настройка", "общая_справка_АСОУП").substr(0, 512);
  if (help.empty()) return;
  plat::StartedProcess p = plat::StartProcess({"xdg-open", plat::ToUtf8(help)});
  // Tests only whether the process was started; what the viewer then does with the address is not
  // reported.
  if (!p) {
    RegisterResourceFormat(13994, "s");
    char text[600];
    std::snprintf(text, sizeof text, ResourceText(13994).narrow, "xdg-open");
    MessageBox(kNoHandle, text, ResourceText(13991).narrow, MB_OK | MB_ICONERROR);
  }
}

void StopWatching(Client& c) {
  if (!KeySteppedTime() || HemNetActive()) return;
  // A reference to the shared state, so the assignments below take effect at once for the enabler,
  // which shows a check for anything but 0.
  int32_t& state = ObjectWatchState();
  if (state == 0) {
    state = 1;
  } else if (state != 2) {
    // State 1 falls back to 0 without a question. Only state 2, where a named object is being
    // watched, asks first.
    state = 0;
  } else {
    std::string station, object;
    WatchedObjectNames(station, object);
    std::string q = "На ст. " + station + " ведется слежение за состоянием " + object + ". Остановить?";
    int answer = MessageBox(c.GetHandle(), Cp1251ToUi(q).c_str(), Cp1251ToUi("Предупреждение!").c_str(), MB_YESNO);
    // Everything but an explicit No ends the watching, including a box that returns some other
    // value.
    if (answer != IDNO) state = 0;
  }
}

void SaveGame(Client& c) {
  // Repeats the conditions of the menu item; the server-side test follows separately because it
  // concerns the team mode.
  if (!Simulator() || ExchangeMode() == 2 || layout_hardware_kind(kLayoutQueryLayout) == 1) return;
  if (!CurrentTeamMode().ServerSide) return;
  // The window profiles are stored only when the dialog returns 901; any other result leaves them
  // as they were.
  if (RunTrnSaveGameDlg(c.GetFrame()) == 901) c.SaveWindowProfiles();
}

void ChannelProtocol(Client& c) {
  // There is at most one protocol window: an open one is brought forward instead of creating a
  // second.
  if (TMDIChild* open = ChildOfKind(c, kWsProtocol)) return c.ActivateChild(open);
  std::string title = ViewTitle(ResourceText(13022).narrow);
  OpenChild(c, title, NewChannelProtocolList(title.c_str()));
}

void TractionConfig(Client& c) {
  const WindowStateIdentity* id = StationChild(c);
  // The item is enabled for any active station window; the code range, 1000 to 99999, is tested
  // only here. An open tract check blocks the command as well.
  if (!id || id->StationCode() < 1000 || id->StationCode() > 99999 || OpenTractCheck()) return;
  std::string title = ViewTitle(ResourceText(13023).narrow);
  // Station numbers start at 1 while the window takes an index from 0, so station 1 is passed as
  // 0.
  OpenChild(c, title, NewZConfigTrakt(id->StationNumber() - 1, title.c_str()));
}

void TractCheck(Client& c) {
  const WindowStateIdentity* id = StationChild(c);
  if (!id || id->StationCode() < 10000 || OpenTractCheck()) return;
  RunCheckTractTS(&c, id->StationCode());
}

void LocoUtility(Client&, unsigned id) {
  // The ten ids map to positions 0 to 9, so 11934 asks for position 4. A position whose number is
  // 0 holds no locomotive, and the command ends without a message.
  int32_t loco = LayoutLocoNumber(static_cast<int>(id - 11930));
  if (loco == 0) return;
  GUID clsid{}, iid{};
  com::ParseGuid("{F255A6DF-E7CE-4746-BD3C-83E8BA8FF5DD}", clsid);
  com::ParseGuid("{6CE3BB9B-DAA9-4547-BC7C-680004EF51C7}", iid);
  bool init = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  void* object = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &object);
  // The reference must be given back before CoUninitialize below, since the component may be
  // unloaded there.
  if (object) static_cast<IUnknown*>(object)->Release();
  if (FAILED(hr)) {
    // A missing utility is an expected problem of the installation, not an
    // impossible state: the operator is told and the program goes on.
    RegisterResourceFormat(13994, "s");
    char text[600];
    std::snprintf(text, sizeof text, ResourceText(13994).narrow, "ILocoUtility");
    MessageBox(kNoHandle, text, ResourceText(13991).narrow, MB_OK | MB_ICONERROR);
  }
  if (init) CoUninitialize();
}

// Fills the table with pairs: Cmd says what an id does, and En or EnIf with the same id says when
// its item is live and checked. An id without the second entry has no condition in this table. A
// new command belongs here with both, unless it may be chosen at any time.
void BuildTable(std::vector<TResponseEntry>& t) {
  // Windows and interface.
  t.push_back(Cmd(9200, [](Client& c) {
    TMDIChild* a = c.GetActiveMDIChild();
    if (!a) return;
    TWindow::TPlacement p;
    // A minimized child is recognized by its placement. It is restored just like a maximized one;
    // only a child of normal size is maximized.
    bool iconic = a->GetWindowPlacement(p) && p.showCmd == SW_MINIMIZE;
    if (a->IsMaximized() || iconic) a->Restore();
    else a->Maximize();
  }));
  t.push_back(Cmd(9071, [](Client& c) {
    // Sends the same system command as the child's own maximize button, and waits for each child
    // before going on to the next.
    for (TMDIChild* child : c.GetMDIChildren()) child->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  }));
  t.push_back(En(9071, [](Client& c, TCommandEnabler& ce) { ce.Enable(!c.GetMDIChildren().empty()); }));
  // This and the next two commands split the station windows by code: those outside 700 to 799,
  // those inside, and all of them. Each enabler repeats its command's test.
  t.push_back(Cmd(18108, [](Client& c) { CloseStations(c, [](int32_t code) { return !Code700(code); }); }));
  t.push_back(En(18108, [](Client& c, TCommandEnabler& ce) { ce.Enable(AnyStation(c, [](int32_t code) { return !Code700(code); })); }));
  t.push_back(Cmd(11883, [](Client& c) { CloseStations(c, Code700); }));
  t.push_back(En(11883, [](Client& c, TCommandEnabler& ce) { ce.Enable(AnyStation(c, Code700)); }));
  t.push_back(Cmd(11884, [](Client& c) { CloseStations(c, [](int32_t) { return true; }); }));
  t.push_back(En(11884, [](Client& c, TCommandEnabler& ce) { ce.Enable(AnyStation(c, [](int32_t) { return true; })); }));
  t.push_back(Cmd(9076, [](Client&) { ShowToolBar(!ToolBarVisible()); }));
  t.push_back(En(9076, [](Client&, TCommandEnabler& ce) { ce.SetCheck(ToolBarVisible() ? 1 : 0); }));
  t.push_back(Cmd(1900, [](Client& c) { CmSwitchLanguage(c); }));
  t.push_back(Cmd(24346, SaveGame));
  t.push_back(EnIf(24346, [] { return Simulator() && ExchangeMode() != 2 && layout_hardware_kind(kLayoutQueryLayout) != 1; }));

  // Printing.
  t.push_back(Cmd(24337, PrintActive));
  auto printEnable = [](Client& c, TCommandEnabler& ce) {
    // The graph needs its own printer to exist, whereas for other windows the setting decides and
    // no printer is looked up.
    ce.Enable(GraphChildActive(c) ? GetPrinterFor(0) != nullptr : PrintObjNamesSetting());
  };
  t.push_back(En(24337, printEnable));
  t.push_back(Cmd(24338, [](Client&) {}));
  t.push_back(En(24338, printEnable));
  auto previewEnable = [](Client& c, TCommandEnabler& ce) { ce.Enable(GraphChildActive(c) && GetPrinterFor(0)); };
  t.push_back(Cmd(24342, [](Client& c) {
    TMDIChild* a = c.GetActiveMDIChild();
    if (a) Preview(a->GetClientWindow(), GraphChildActive(c) ? 0 : 3);
  }));
  t.push_back(En(24342, previewEnable));
  // Previews the graph layout itself with printer kind 1, whichever child is active; Preview
  // ignores a null layout.
  t.push_back(Cmd(24343, [](Client&) { Preview(HEM_global().layoutWindow, 1); }));
  t.push_back(En(24343, previewEnable));
  t.push_back(Cmd(24344, [](Client& c) { PrinterSetup(c, 0); }));
  t.push_back(EnIf(24344, [] { return !Latvian(); }));
  t.push_back(Cmd(24345, [](Client& c) { PrinterSetup(c, 1); }));
  t.push_back(EnIf(24345, [] { return !Latvian(); }));

  // Train graph.
  t.push_back(Cmd(5000, OpenTrainGraphWindow));
  t.push_back(En(5000, [](Client&, TCommandEnabler& ce) {
    ce.Enable(GraphOn());
    ce.SetCheck(GraphWindow() ? 1 : 0);
  }));
  t.push_back(Cmd(9070, [](Client& c) { RunGraphProperties(&c, 0); }));
  t.push_back(EnIf(9070, [] { return GraphLayout() && !Latvian(); }));
  t.push_back(Cmd(11842, [](Client& c) { RunGraphProperties(&c, 1); }));
  t.push_back(EnIf(11842, [] { return GraphLayout() && !Latvian(); }));
  t.push_back(Cmd(9090, [](Client& c) { RunGraphProperties(&c, 3); }));
  t.push_back(EnIf(9090, TrainCategoryTableLoaded));
  t.push_back(Cmd(9082, [](Client& c) { RunHemColorFontDlg(&c); }));
  t.push_back(EnIf(9082, [] { return GraphLayout() && !Latvian(); }));
  t.push_back(Cmd(11848, [](Client& c) { RunRecalcSpeedList(&c); }));
  t.push_back(EnIf(11848, [] { return !Latvian() && GraphWindow() && HEM_global().threadCount > 0; }));
  t.push_back(Cmd(11863, [](Client& c) { RunHemTabsEditorDlg(&c); }));
  t.push_back(Cmd(11859, [](Client& c) { RunIndividualAccountList(&c); }));
  t.push_back(EnIf(11859, HemAccountListReady));
  t.push_back(Cmd(24321, [](Client&) { HemUndoLast(); }));
  // Undo needs an editable graph, a store to undo from and no edit still in progress.
  t.push_back(EnIf(24321, [] { return GraphEdit() && HemUndoStorePresent() && HemEditClosed(); }));
  t.push_back(Cmd(51684, SwitchEdit));
  t.push_back(En(51684, [](Client&, TCommandEnabler& ce) {
    ce.Enable(GraphEdit() && HemEditClosed());
    // The check is read from the option bit on each refresh. This keeps the items right when one
    // mode switch clears another's bit directly, as SwitchShowForecast does with the station bit.
    ce.SetCheck(HEM_global().options & kHemModeEdit ? 1 : 0);
  }));
  t.push_back(Cmd(11839, SwitchShowForecast));
  t.push_back(En(11839, [](Client&, TCommandEnabler& ce) {
    ce.Enable(GraphEdit() && HemEditClosed());
    ce.SetCheck(HEM_global().options & kHemModeShowForecast ? 1 : 0);
  }));
  t.push_back(Cmd(11844, SwitchStations));
  t.push_back(En(11844, [](Client&, TCommandEnabler& ce) {
    ce.Enable(GraphEdit() && HemEditClosed());
    ce.SetCheck(HEM_global().options & kHemModeStations ? 1 : 0);
  }));
  t.push_back(Cmd(51698, [](Client&) {
    THemGlobal& g = HEM_global();
    if (!g.layoutWindow) return;
    // Remembers the state before the toggle: leaving free editing also ends station input, which
    // cannot run without it, while entering it touches nothing else.
    bool was = g.options & kHemModeFreeEdit;
    g.options ^= kHemModeFreeEdit;
    if (was) g.options &= ~kHemModeStations;
  }));
  t.push_back(En(51698, [](Client&, TCommandEnabler& ce) {
    ce.Enable(GraphEdit());
    ce.SetCheck(HEM_global().options & kHemModeFreeEdit ? 1 : 0);
  }));
  t.push_back(Cmd(51686, [](Client&) {
    if (GraphLayout()) HEM_global().options ^= kHemModeBind;
  }));
  t.push_back(EnIf(51686, [] { return false; }));
  t.push_back(Cmd(51696, SwitchScale));
  t.push_back(En(51696, [](Client& c, TCommandEnabler& ce) {
    TMDIChild* a = c.GetActiveMDIChild();
    // Active means the layout window is the client of the active child; with another child in
    // front the scale cannot be switched.
    ce.Enable(GraphLayout() && a && a->GetClientWindow() == HEM_global().layoutWindow);
  }));
  t.push_back(Cmd(51699, [](Client&) {
    HemSaveGraph(false);
    HemWriteAnalysisFile();
  }));
  t.push_back(EnIf(51699, GraphOn));
  t.push_back(Cmd(9084, [](Client& c) { RunPEGroupsDlg(&c); }));
  t.push_back(EnIf(9084, [] { return TrainCategoryTableLoaded() && !Latvian(); }));
  t.push_back(Cmd(11864, [](Client& c) { RunPriorCategories(&c); }));
  t.push_back(EnIf(11864, [] { return TrainCategoryTableLoaded() && !Latvian(); }));
  t.push_back(Cmd(11885, [](Client& c) {
    // The enabler makes the same test, but the panel's state may change between the refresh of the
    // menu and the command, so it is asked again before the close is posted.
    if (!TrainGraphMayClose(Call(Svc().panelExtensionPresent), DcSetunButtonIsOn(1))) return;
    if (TMDIChild* child = ChildOf(c, HEM_global().layoutWindow)) child->PostMessage(WM_CLOSE);
  }));
  t.push_back(EnIf(11885, [] { return TrainGraphMayClose(Call(Svc().panelExtensionPresent), DcSetunButtonIsOn(1)); }));

  // Speed warnings.
  auto warnings = [] { return !WarningsTableEmpty(); };
  t.push_back(Cmd(9083, [](Client& c) { RunFullWarningList(&c); }));
  t.push_back(EnIf(9083, [] { return WarningsCountByKey(1) > 0; }));
  t.push_back(Cmd(11873, [](Client& c) { WarningsReadFile(&c); }));
  t.push_back(Cmd(11869, [](Client& c) { WarningsWriteFile(&c); }));
  t.push_back(EnIf(11869, warnings));
  t.push_back(Cmd(11851, [](Client&) { HemGraphExportWarnings(1); }));
  t.push_back(EnIf(11851, warnings));
  t.push_back(Cmd(11852, [](Client&) { HemGraphExportWarnings(2); }));
  t.push_back(EnIf(11852, warnings));
  t.push_back(Cmd(11854, [](Client&) { HemGraphImportWarnings(1); }));
  t.push_back(Cmd(11840, [](Client&) { HemGraphImportWarnings(2); }));
  t.push_back(Cmd(11856, [](Client&) { HemClearWarnings(1); }));
  t.push_back(EnIf(11856, warnings));
  t.push_back(Cmd(11861, [](Client&) { HemClearWarnings(2); }));
  t.push_back(EnIf(11861, warnings));

  // Forecast.
  t.push_back(Cmd(11830, [](Client&) {
    THemGlobal& g = HEM_global();
    // A forecast would run unseen if its display were off, so the display is turned on first. The
    // layout is repainted only when that changed something.
    if (!(g.options2 & VISIBLE_PREDICT)) {
      g.options2 |= VISIBLE_PREDICT;
      if (g.layoutWindow) g.layoutWindow->Invalidate();
    }
    StartForecast();
  }));
  // Two conditions: forecast commands must be allowed, and the thread that computes must be ready
  // for a new run. The dialogs below need only the first.
  t.push_back(EnIf(11830, [] { return ForecastCommandsAllowed() && ForecastThreadReady(); }));
  t.push_back(Cmd(11833, [](Client& c) { RunNormForecastDlg(&c); }));
  t.push_back(EnIf(11833, ForecastCommandsAllowed));
  t.push_back(Cmd(11850, [](Client& c) { RunRegimMainWayDlg(&c); }));
  t.push_back(EnIf(11850, ForecastCommandsAllowed));
  t.push_back(Cmd(11853, [](Client& c) { RunSpecWayDlg(&c); }));
  t.push_back(EnIf(11853, ForecastCommandsAllowed));
  t.push_back(Cmd(11875, [](Client&) {
    HEM_global().options ^= kHemModeForecastExchange;
    SignalForecast(27);
  }));
  t.push_back(En(11875, [](Client&, TCommandEnabler& ce) {
    ce.Enable(ForecastCommandsAllowed());
    ce.SetCheck(HEM_global().options & kHemModeForecastExchange ? 1 : 0);
  }));
  t.push_back(Cmd(11832, [](Client&) {
    HEM_global().options ^= kHemModeForecastLink;
    SignalForecast(24);
  }));
  t.push_back(En(11832, [](Client&, TCommandEnabler& ce) {
    ce.Enable(ForecastCommandsAllowed());
    // The check needs both the chosen option and an actual link, so a link that was asked for but
    // is not there shows as unchecked.
    ce.SetCheck((HEM_global().options & kHemModeForecastLink) && HEM_global().forecastLink ? 1 : 0);
  }));
  t.push_back(Cmd(11870, [](Client&) {
    g_forecastInputCheck = !g_forecastInputCheck;
    // Turning the check off runs the test of the station lists once; turning it on only changes
    // the flag that ForecastInputCheck reports.
    if (!g_forecastInputCheck) ForecastCheckStationLists();
  }));
  t.push_back(En(11870, [](Client&, TCommandEnabler& ce) {
    ce.Enable(HEM_global().options & PREDICT);
    ce.SetCheck(g_forecastInputCheck ? 1 : 0);
  }));

  // Protocols, black box and reference lists.
  auto notDisplayOnly = [] { return !DisplayOnly(); };
  t.push_back(Cmd(51693, [](Client& c) { RunProtocolViewer(&c, "ZProtTu"); }));
  t.push_back(EnIf(51693, notDisplayOnly));
  t.push_back(Cmd(9074, [](Client& c) { RunProtocolViewer(&c, "ZProtEc"); }));
  t.push_back(EnIf(9074, notDisplayOnly));
  t.push_back(Cmd(9079, [](Client& c) { RunProtocolViewer(&c, "ZProtSys"); }));
  t.push_back(EnIf(9079, notDisplayOnly));
  t.push_back(Cmd(9078, [](Client& c) { RunProtocolViewer(&c, "ZProtPE"); }));
  t.push_back(EnIf(9078, [] { return !DisplayOnly() && !Latvian() && NotShnDc(); }));
  t.push_back(Cmd(9081, ChannelProtocol));
  t.push_back(EnIf(9081, notDisplayOnly));
  t.push_back(Cmd(11865, [](Client& c) { RunViewFileError(&c); }));
  t.push_back(Cmd(11891, [](Client& c) { RunCopyBBXDialog(&c); }));
  t.push_back(EnIf(11891, [] {
    // A display-only workstation and one without a profile end here, before the folder is read or
    // the disk is touched.
    if (DisplayOnly() || ProfileFilePath().empty()) return false;
    char folder[300] = {};
    ProfileReadPath("пути", "ЧерныйЯщик", "", folder, sizeof folder, false);
    // An unset folder is refused first, since the file name alone would be looked for in the
    // current directory. The disk is asked on each refresh, so the item wakes up once the file
    // appears.
    return folder[0] && std::filesystem::exists(std::filesystem::path(folder) / "system.bbx");
  }));
  t.push_back(Cmd(11895, [](Client& c) { RunLookBBXDialog(&c); }));
  // These viewers open only from a program that is itself recording.
  t.push_back(EnIf(11895, BlackBoxRecording));
  t.push_back(Cmd(11897, [](Client& c) { RunLookBBXDialog(&c); }));
  t.push_back(EnIf(11897, BlackBoxRecording));
  t.push_back(Cmd(11896, [](Client& c) { RunLookNetBBXDialog(&c); }));
  t.push_back(EnIf(11896, BlackBoxRecording));
  t.push_back(Cmd(11898, [](Client& c) { RunLookHEMDialog(&c); }));
  t.push_back(EnIf(11898, BlackBoxRecording));
  t.push_back(Cmd(9091, StopWatching));
  t.push_back(En(9091, [](Client&, TCommandEnabler& ce) {
    // The enabler looks at the time setting alone; StopWatching also refuses while the network is
    // active.
    ce.Enable(KeySteppedTime());
    ce.SetCheck(ObjectWatchState() != 0 ? 1 : 0);
  }));
  t.push_back(Cmd(108, [](Client&) {
    // The service is optional, and without it the key does nothing.
    if (Svc().autoScrollTick) Svc().autoScrollTick();
  }));
  t.push_back(EnIf(108, KeySteppedTime));
  Inert(t, 109);
  t.push_back(Cmd(11855, [](Client& c) { RunListPEstation(&c); }));
  t.push_back(EnIf(11855, notDisplayOnly));
  t.push_back(Cmd(9089, [](Client& c) { RunVagenTable(&c); }));
  t.push_back(EnIf(9089, [] { return false; }));
  t.push_back(Cmd(11843, [](Client& c) { RunNxShowDialog(&c); }));
  t.push_back(EnIf(11843, [] { return false; }));
  t.push_back(Cmd(11849, [](Client& c) { RunChanDlg(&c); }));
  t.push_back(Cmd(11847, [](Client& c) { RunVelInfo(&c); }));
  t.push_back(Cmd(11858, AsoupHelp));
  t.push_back(EnIf(11858, [] { return !Setting("настройка", "общая_справка_АСОУП").empty(); }));

  // Telecontrol and station tools.
  t.push_back(Cmd(11834, TractCheck));
  t.push_back(En(11834, [](Client& c, TCommandEnabler& ce) {
    const WindowStateIdentity* id = StationChild(c);
    // The mirror of the handler's test: above 9999 here, refused below 10000 there. It is also
    // greyed while a tract check is open, so only one runs at a time.
    ce.Enable(id && id->StationCode() > 9999 && !OpenTractCheck() && !DisplayOnly());
  }));
  t.push_back(Cmd(9102, TractionConfig));
  t.push_back(En(9102, [](Client& c, TCommandEnabler& ce) { ce.Enable(StationChild(c) && !DisplayOnly()); }));

  // Faults and logic-fault control.
  t.push_back(Cmd(11950, [](Client& c) { RunFullFaultList(&c); }));
  // The list is asked for on each refresh, and the item is live when it has at least one entry.
  t.push_back(EnIf(11950, [] { return rpcfaultGetFullList(10) > 0; }));
  t.push_back(Cmd(11829, [](Client& c) { RunProtocolFaultDialog(&c); }));
  t.push_back(EnIf(11829, [] { return !Latvian(); }));
  t.push_back(Cmd(11866, [](Client& c) { LgkClient(c, false); }));
  t.push_back(EnIf(11866, LgkConnect));
  t.push_back(Cmd(11868, [](Client& c) { LgkClient(c, true); }));
  t.push_back(EnIf(11868, LgkConnect));
  t.push_back(Cmd(11881, [](Client& c) { RunSetupLGKDlg(&c); }));
  t.push_back(EnIf(11881, LgkConnect));

  // Duty shift, orders, logon, sound.
  t.push_back(Cmd(51673, [](Client& c) { RunDutyShiftRegistration(&c); }));
  t.push_back(Cmd(51694, [](Client& c) { RunDispPrik(&c); }));
  t.push_back(EnIf(51694, [] { return NotShnDc() && !Latvian(); }));
  t.push_back(Cmd(9088, [](Client& c) { RunLogonDialog(&c); }));
  t.push_back(Cmd(9092, [](Client&) { ReplayLastSound(); }));
  t.push_back(EnIf(9092, SoundWindowExists));

  // Physical layout and locomotives.
  t.push_back(Cmd(11812, [](Client& c) { RunNetConnectionsDlg(&c); }));
  t.push_back(EnIf(11812, [] { return ExchangeMode() == 3; }));
  t.push_back(Cmd(11813, [](Client& c) { RunLocoCalibrationDlg(&c); }));
  t.push_back(Cmd(11882, [](Client& c) { RunLocoSendCommandDlg(&c); }));
  t.push_back(Cmd(11814, [](Client& c) { RunScaleSpeedDlg(&c); }));
  t.push_back(EnIf(11814, [] { return layout_hardware_kind(kLayoutQueryLayout) == 1; }));
  t.push_back(Cmd(11820, [](Client& c) {
    // The refresh must come first, as both uses of the count below rely on it. An open dialog is
    // passed the new count even when it is 0, while a closed one opens only when there is a
    // locomotive.
    LayoutLocoRefresh();
    if (TrainSpottingDlgOpen() || LayoutLocoCount() > 0) OpenTrainSpottingDlg(&c, LayoutLocoCount());
  }));
  // These entries are written out because Cmd takes a plain function pointer, which cannot carry
  // the id. Each lambda keeps its own copy.
  for (unsigned id = 11930; id <= 11939; ++id) {
    t.push_back({TResponseEntry::Command, WM_COMMAND, id, 0,
                 [id](TWindow& w, WPARAM, LPARAM) -> LRESULT {
                   LocoUtility(dynamic_cast<Client&>(w), id);
                   return 0;
                 },
                 {}});
    t.push_back(EnIf(id, LayoutUtilityAvailable));
  }
  t.push_back(Cmd(40002, [](Client& c) { RunDbgHitch(&c); }));

  // The end of the program: the main window closes as its close box does.
  t.push_back(Cmd(24310, [](Client& c) {
    // Posted rather than called, so this handler has returned before the frame begins to close and
    // take the client with it.
    if (c.GetFrame()) c.GetFrame()->PostMessage(WM_CLOSE);
  }));
  // Items of the main menu whose windows belong to subsystems that have no
  // command of the client yet (black-box replay, telecontrol menu and
  // commands, game participants and scenario, faults and repair, rolling
  // units, locomotives, consists, loads, station work, ASOUP).
  static const std::pair<unsigned, const char*> kLater[] = {
      {11894, "BlackBoxReplay"}, {11857, "CMenuStTU"},        {51672, "TuCommandList"},  {9066, "ParticipantList"},
      {24365, "ScenarioInputs"}, {11862, "FaultInjection"},   {51697, "RepairService"},  {51676, "FailureList"},
      {9077, "RollingUnitList"}, {51679, "LocomotiveList"},   {51690, "ConsistList"},    {51691, "LoadList"},
      {51695, "StationWork"},    {51692, "AsoupMessages"}};
  for (const auto& [id, name] : kLater) {
    // A plain copy of the pointer, since capturing a structured binding in a lambda is not allowed
    // before C++20. It points to a string literal, so it stays valid as long as the table does.
    const char* n = name;
    t.push_back({TResponseEntry::Command, WM_COMMAND, id, 0,
                 [n](TWindow&, WPARAM, LPARAM) -> LRESULT {
                   ShowNotAvailableYet(n);
                   return 0;
                 },
                 {}});
  }

  // Reference-data commands and 11846: inert at the client.
  for (unsigned id : {44001u, 44002u, 44003u, 44004u, 44005u, 44006u, 44101u, 44102u, 44103u, 44201u, 11846u}) Inert(t, id);
}

}  // namespace

const TResponseTable* MdiClientMenuCommands() {
  // Built on the first call and kept until the program ends, so the returned pointer may be
  // stored. Only the entries are fixed; their conditions are worked out on each refresh.
  static const TResponseTable table = [] {
    TResponseTable t;
    BuildTable(t.entries);
    return t;
  }();
  return &table;
}

bool ForecastInputCheck() { return g_forecastInputCheck; }
int OpenPreviewCount() { return g_openPreviews; }

// ---------------------------------------------------------------------------
// The ranges and the windows the commands open

LRESULT TVelMDIClient::EvCommand(unsigned id, THandle control, unsigned notifyCode) {
  // The station commands are a range and not table entries: 5012 opens station 12. Requiring no
  // control handle limits this to menu choices and posted commands such as those of
  // ReopenLastWindows. Id 5000, the graph window, lies outside and is in the table.
  if (control == kNoHandle && id >= 5001 && id <= 5255) {
    OpenStationWindow(*this, static_cast<int32_t>(id - 5000));
    return 0;
  }
  // These ids are accepted with no action, so they do not reach the base class. EvCommandEnable
  // keeps their items live.
  if (control == kNoHandle && id >= 20050 && id <= 20070) return 0;
  return TMDIClient::EvCommand(id, control, notifyCode);
}

namespace {
// The single rule for opening a station, used by both the menu item and the command. The number
// must be in the table, the station must be shown if there is a service that says so, and modes 2
// and 3 also need the right.
bool StationMayOpen(int32_t n) {
  if (n < 1 || n > StationCount()) return false;
  if (Svc().isStationShown && !Svc().isStationShown(n)) return false;
  int32_t mode = ExchangeMode();
  // Only the lowest bit of the rights counts here: rights of 3 allow the window and rights of 6 do
  // not. The other modes do not ask for rights at all.
  if ((mode == 2 || mode == 3) && !(RightsOfStation(n) & 0x01)) return false;
  return true;
}
}  // namespace

void TVelMDIClient::EvCommandEnable(TCommandEnabler& ce) {
  unsigned id = ce.GetId();
  if (id >= 5001 && id <= 5255) {
    int32_t n = static_cast<int32_t>(id - 5000);
    ce.Enable(StationMayOpen(n));
    // The check mark shows that a window of this station is open, even if it is not the active
    // one.
    ce.SetCheck(StationWindowOf(*this, n) ? 1 : 0);
    return;
  }
  if (id >= 20050 && id <= 20070) {
    ce.Enable(true);
    return;
  }
  TMDIClient::EvCommandEnable(ce);
}

void OpenStationWindow(TVelMDIClient& c, int32_t n) {
  // The test is needed here too: the commands posted for the last run's windows do not go through
  // the menu and may name a station that this workstation may not open.
  if (!StationMayOpen(n)) return;
  // Comes before the search for an open window, so choosing a station selects it even when its
  // window is only brought forward.
  SelectTuStation(n);
  if (TMDIChild* open = StationWindowOf(c, n)) return c.ActivateChild(open);
  // Cut while still in code page 1251, where a character is one byte; after the conversion a cut
  // could fall inside a character. A missing service gives an empty caption.
  std::string caption = Svc().stationCaption ? Svc().stationCaption(n).substr(0, 150) : std::string();
  std::string title = ViewTitle(Cp1251ToUi(caption));
  OpenChild(c, title, NewStationWindow(n - 1, title.c_str()));
}

void OpenTrainGraphWindow(TVelMDIClient& c) {
  if (!GraphOn()) return;
  // With no layout yet the pointer is null and ChildOf finds nothing, so the code goes on to
  // create one.
  if (TMDIChild* open = ChildOf(c, HEM_global().layoutWindow)) return c.ActivateChild(open);
  TWindow* layout = NewTrainGraphLayout();
  if (!layout) return;
  // Stored before the child is created, so that code running during Create, and GraphLayout with
  // it, already finds the layout.
  HEM_global().layoutWindow = layout;
  auto* child = new TVelMDIChild(c, c.GetCaption().c_str(), layout);
  child->Create();
}

// ---------------------------------------------------------------------------
// Printers per kind of document

namespace {
// The position is the kind passed to GetPrinterFor, so the order must not change: with another
// order each kind of document would load the setup of a different one.
const char* const kPrinterFiles[4] = {"prnGID.prs", "prnAPP.prs", "prnPRIK.prs", "prnSTAT.prs"};
std::array<std::unique_ptr<TPrinter>, 4>& Printers() {
  static std::array<std::unique_ptr<TPrinter>, 4> printers;
  return printers;
}
std::string PrinterFile(int kind) {
  // Without a profile there is no settings folder, and the empty name tells GetPrinterFor to skip
  // loading.
  return ProfileFilePath().empty() ? std::string() : IniFolder(true) + kPrinterFiles[kind];
}
}  // namespace

// Returns the printer for a kind, creating it on first use, or null for a kind outside 0 to 3 or
// when there is no default printer. The table keeps ownership: a later call may rebuild the
// printers, so the pointer must not be held between commands.
TPrinter* GetPrinterFor(int kind) {
  if (kind < 0 || kind > 3) return nullptr;
  // The desktop sends no message when the default printer changes: the
  // printers are checked against it whenever one is asked for.
  static std::string seenDefault = DefaultPrinterName();
  // The remembered name is updated before the rebuild, so one change of the default causes one
  // rebuild.
  if (std::string now = DefaultPrinterName(); now != seenDefault) {
    seenDefault = now;
    RebuildPrinters();
  }
  auto& p = Printers()[static_cast<size_t>(kind)];
  // The saved setup is read only when an empty slot is filled; later calls return the same object
  // with whatever the setup dialog changed in it.
  if (!p) {
    p = std::make_unique<TPrinter>();
    std::string file = PrinterFile(kind);
    if (!file.empty()) p->LoadSetup(file);
  }
  if (p->GetError() == TPrinter::kNoDefaultPrinter) {
    // The slot is emptied so that the next request tries again and succeeds once a printer has
    // been added.
    p.reset();
    return nullptr;
  }
  return p.get();
}

void RebuildPrinters() {
  std::string def = DefaultPrinterName();
  for (auto& p : Printers()) {
    // Kinds nobody has asked for stay empty and are created on demand.
    if (!p) continue;
    // A printer is kept only if it has no error and already is the default device. The replacement
    // starts with a new object's own settings, because the saved file is read only into empty
    // slots.
    if (def.empty() || p->GetError() != TPrinter::kNoError || p->DeviceName() != def) p = std::make_unique<TPrinter>();
  }
}

void DeletePrinters() {
  // Leaves each slot empty, so a later request would create the printer again and read its saved
  // setup.
  for (auto& p : Printers()) p.reset();
}
