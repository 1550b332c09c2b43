// The station-element model's context and its station services.
#include "Se/SeGlobal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Se/ElementEvents.h"
#include "Se/ModelMemory.h"
#include "Se/o_base.h"
#include "Se/composition/IconFont.h"
#include "Se/composition/StationLoading.h"
#include "wl/dc.h"
#include "wl/mdi.h"
#include "wl/timedbox.h"
#include "wl/msgbox.h"
#include "wl/uicp.h"
#include "wl/window.h"
#include "qzlib/GameSlots.h"

// The station-element context of the game in hand.
constinit const GameSlot<SeGlobalContext> kSeGlobalSlot("station-element context");

SeGlobalContext& SeGlobal() { return *kSeGlobalSlot; }

std::vector<StationRecord>& SeGlobalContext::Stations() { return StationTable(); }
int SeGlobalContext::StationCount() { return static_cast<int>(StationTable().size()); }
StationRecord* SeGlobalContext::Station(int n) {
  std::vector<StationRecord>& t = StationTable();
  if (n < 1 || static_cast<size_t>(n) > t.size()) return nullptr;
  return &t[static_cast<size_t>(n) - 1];
}
std::vector<IconSet>& SeGlobalContext::IconSets() { return IconSetTable(); }
CompositionTables& SeGlobalContext::Tables() { return TheCompositionTables(); }
FontSet& SeGlobalContext::Fonts() { return TheFontSet(); }

void SeGlobalContext::AddAlias(uint32_t value, uint32_t key) {
  auto at = std::upper_bound(aliases_.begin(), aliases_.end(), key,
                             [](uint32_t k, const std::pair<uint32_t, uint32_t>& p) { return k < p.second; });
  aliases_.insert(at, {value, key});
}

FaultFacade* SeGlobalContext::FaultManager() {
  // Asked again while there is none: the fault service starts late in the
  // loading pass, after the elements have been written.
  if (fault_ == nullptr) fault_ = TheElementEvents().CreateFaultFacade();
  return fault_;
}

bool IsSimulatorMode() {
  const SeGlobalContext& c = SeGlobal();
  return c.ModelCommandSink() || ExchangeMode() == Exchange::Local;
}

bool PanelExtensionsLoaded() { return TheCompositionTables().PultExt.has_value(); }

namespace {
bool g_loadingInProgress = false;
}
bool LoadingInProgress() { return g_loadingInProgress; }
void SetLoadingInProgress(bool on) { g_loadingInProgress = on; }

std::string StationRoleWords(int32_t flags) {
  const bool dsp = (flags & 2) != 0, dnc = (flags & 1) != 0;
  if (dsp && dnc) return "ДСП,ДНЦ";
  if (dsp) return "ДСП";
  if (dnc) return "ДНЦ";
  return {};
}

std::string ControlModeText(int32_t mode, uint8_t flags) {
  const char* text = nullptr;
  switch (mode) {
    case 1: text = "СУ"; break;
    case 2: text = (flags & 1) ? "АУ" : "РУ"; break;
    case 3: text = "ДУ"; break;
    default: return {};
  }
  return Cp1251ToUi(text);
}

std::string StationControlModeText(int n) {
  const StationRecord* st = SeGlobal().Station(n);
  if (!st || !IsSimulatorMode()) return {};
  return ControlModeText(st->ControlMode, st->ControlFlags);
}

void StationTitle(int n, char* buffer, size_t length) {
  const StationRecord* st = SeGlobal().Station(n);
  if (!st || !buffer || length == 0) return;
  std::string title = " " + std::to_string(n) + ": " + st->StationName;
  if (st->EsrCode < 700 || st->EsrCode > 799) {
    char code[16];
    std::snprintf(code, sizeof code, "%05d", static_cast<int>(st->EsrCode));
    title += std::string(", ЕСР ") + code + ", ";
    if (const std::string km = TheElementEvents().KilometreText(st->Position); !km.empty()) title += "ПЗ " + km;
  }
  if (const std::string mode = StationControlModeText(n); !mode.empty()) title += " [" + mode + "]";
  int sameCode = 0;
  for (const StationRecord& other : StationTable())
    if (other.EsrCode == st->EsrCode) ++sameCode;
  if (sameCode >= 2)
    if (const std::string roles = StationRoleWords(st->RoleFlags); !roles.empty()) title += " {" + roles + "}";
  const size_t n2 = std::min(title.size(), length - 1);
  std::memcpy(buffer, title.data(), n2);
  buffer[n2] = '\0';
}

std::string SpyUnitText(int32_t number) {
  char title[256] = {};
  StationTitle(number, title, sizeof title);
  return title;
}

void SetStationControlMode(int n, int32_t mode) {
  StationRecord* st = SeGlobal().Station(n);
  if (!st) return;
  st->ControlMode = mode;
  if (wl::TWindow* w = StationWindow(*st)) {
    char title[151] = {};
    StationTitle(n, title, sizeof title);
    w->SetCaption(Cp1251ToUi(title).c_str());
  }
}

std::string StationLabelText(const StationRecord& station) {
  const std::string label(station.Label, strnlen(station.Label, sizeof station.Label));
  return Cp1251ToUi(label.empty() ? StationRoleWords(station.RoleFlags) : label);
}

wl::TWindow* StationWindow(const StationRecord& station) {
  return station.Window && station.Window->IsWindow() ? station.Window : nullptr;
}

void CellToWindow(const StationRecord& station, wl::TDC& dc, int x, int y) {
  const double scale = station.Scale;
  const int s = static_cast<int>(scale * 100);
  dc.SetMapMode(wl::MM_ISOTROPIC);
  dc.SetWindowExt(wl::TSize(100, 100));
  dc.SetViewportExt(wl::TSize(s, s));
  dc.SetViewportOrg(wl::TPoint(static_cast<int>(std::ceil((x + station.CellOffset[0]) * 8 * scale)),
                               static_cast<int>(std::ceil((y + station.CellOffset[1]) * 8 * scale))));
}

bool ShownRect(const StationRecord& station, wl::TRect& rect) {
  const StationRecord::Point& a = station.ViewTopLeft;
  const StationRecord::Point& b = station.ViewBottomRight;
  const bool set = a.x >= 0 && a.y >= 0 && b.x >= 0 && b.y >= 0 &&
                   !(a.x == 0 && a.y == 0 && b.x == station.Columns && b.y == station.Rows);
  if (!set) {
    rect = wl::TRect();
    return false;
  }
  // Moved so that its top-left corner is the view origin.
  const int ox = station.CellOffset[0], oy = station.CellOffset[1];
  rect = wl::TRect(ox * 8, oy * 8, (b.x - a.x + ox) * 8 + 8, (b.y - a.y + oy) * 8 + 8);
  return true;
}

StationIdentity StationIdentityOf(int index) {
  const StationRecord* st = SeGlobal().Station(index + 1);
  if (!st) return {};
  return {st->EsrCode, st->RoleFlags};
}

std::pair<int32_t, uint8_t> IndexStatePair(const o_base& object) {
  ModelMemory& memory = ModelMemory::Instance();
  const int32_t index = object.HARD_POS;
  return {index, memory.Contains(index) ? memory.Live()[static_cast<size_t>(index)] : uint8_t{0}};
}

uint32_t MapAlias(uint32_t address, bool scanAll) {
  for (const auto& [value, key] : SeGlobal().Aliases()) {
    if (key == address) return value;
    if (!scanAll && key > address) break;
  }
  return address;
}

void PassStateToLayout(int32_t index, uint8_t state) {
  ModelMemory& memory = ModelMemory::Instance();
  bool isSwitch = false;
  if (memory.Contains(index)) {
    o_base element(std::as_const(memory).RecordAddresses()[static_cast<size_t>(index)]);
    isSwitch = (element.OBJ_NATURE & 4) != 0;
  }
  if (isSwitch && state == 0) state = static_cast<uint8_t>(TheElementEvents().LayoutBindingValue(index) & ~0x83);
  TheElementEvents().SetLayoutBindingState(index, state);
}

void FaultSecondHook(int32_t gameSecond) {
  if (FaultFacade* f = SeGlobal().FaultManager()) f->SecondPassed(gameSecond);
}

bool FaultAllowsState(int32_t index, uint8_t state) {
  FaultFacade* f = SeGlobal().FaultManager();
  return !f || f->AllowsState(index, state);
}

bool FaultStateChanged(int32_t index, uint8_t oldState, uint8_t newState) {
  FaultFacade* f = SeGlobal().FaultManager();
  if (!FaultAllowsState(index, newState)) return false;
  if (f) f->StateChanged(newState, oldState, index);
  return FaultAllowsState(index, newState);
}

bool FaultAllowsUnitAction(uint32_t unitAddress, int32_t action) {
  FaultFacade* f = SeGlobal().FaultManager();
  if (!f) return true;
  switch (action) {
    case 3: case 4: case 9: case 10: case 11: return f->AllowsUnitAction(unitAddress, 1);
    case 7: return f->AllowsUnitAction(unitAddress, 0);
    default: return true;
  }
}

void InitFaultObjects() { TheElementEvents().CreateFaultObjects(); }

int MdiMessageBox(const char* text, const char* caption, unsigned type) {
  wl::TWindow* owner = SeGlobal().MainWindow();
  return wl::MessageBox(owner ? owner->GetHandle() : wl::kNoHandle, text, caption, type);
}

int ShowTimedMessageBox(const char* text, const char* caption, int type) {
  wl::TMDIClient* owner = SeGlobal().MainWindow();
  TTimeMessageBox box(owner, text, caption, type, -1, 0, 0);
  return box.Execute();
}

void FocusActiveStationWindow() {
  wl::TMDIClient* client = SeGlobal().MainWindow();
  if (!client) return;
  if (wl::TMDIChild* child = client->GetActiveMDIChild())
    if (wl::TWindow* w = child->GetClientWindow()) {
      w->SetFocus();
      return;
    }
  client->SetFocus();
}

namespace {
// The negation of the launcher's state: 1 before any launch.
int g_notLaunched = 1;
}  // namespace

void LaunchExternalWorkstation() {
  g_notLaunched = TheElementEvents().LaunchExternalWorkstation() ? 0 : 1;
}

int MainWindowShowCommand(int command) { return (command & 0xF) != 0 && g_notLaunched == 0 ? 6 : command; }
