#include "HemWindow/HemWindows.h"
#include "HemWindow/IndividualAccountList.h"

#include "Hem/HemGlobal.h"
#include "Hem/HemProperties.h"
#include "Hem/HemRunTimes.h"
#include "HemWindow/HemAccount.h"
#include "HemWindow/HemColorFontDlg.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemLayout.h"
#include "HemWindow/PEGroupsDlg.h"
#include "HemWindow/PriorCategories.h"
#include "HemWindow/SpeedList.h"
#include "HemWindow/TabsEditor.h"
#include "Net/HemNetState.h"
#include "Net/PeerExchange.h"
#include "Net/UserList.h"
#include "Prd/ForecastServices.h"
#include "interlocking/Topology.h"
#include "Se/StationNames.h"
#include "platform/codepage.h"
#include "qzlib/trace.h"
#include "vel/CommandRows.h"

#include <algorithm>
#include <string>
#include "wl/lang.h"
#include "wl/notavailable.h"

wl::TWindow* NewTrainGraphLayout(int32_t rememberedScale) {
  THemGlobal& g = HEM_global();
  if (g.layoutWindow) return nullptr;  // only one layout at a time
  auto* layout = new THemLayoutGraph(g, nullptr, nullptr);
  if (THemGraph* graph = layout->Graph()) graph->SetRememberedScale(rememberedScale);
  return layout;
}

void TraceTrainGraphWindow() {
  const auto* graph = dynamic_cast<const THemGraph*>(HEM_global().graphWindow);
  if (!graph || !graph->IsWindow()) {
    DebugTrace().Print("Окно графика: нет");
  } else {
    std::string trains;
    for (int32_t number : graph->DrawnTrainNumbers()) trains += " " + std::to_string(number);
    DebugTrace().PrintFmt("Окно графика: нитей %d, поезда:%s", int(graph->DrawnThreadCount()), trains.c_str());
  }
  // The marks of the accounting strips, for the run's summary.
  if (const HemAccount* strips = HemAccountChain(HEM_global()))
    for (const std::string& mark : strips->Describe()) DebugTrace().Print(("Accounting mark: " + mark).c_str());
  DebugTrace().Flush();
}
namespace {
// The operator's right to name the graph's data files.
constexpr uint32_t kFilesRight = 0x10;
}  // namespace

void RunGraphProperties(wl::TWindow* parent, int startPage, const ShellFacts& shell) {
  THemGlobal& g = HEM_global();
  if ((startPage == kHemPageShow || startPage == kHemPageCalc) && !g.layoutWindow) return;
  HemSheetFacts facts;
  facts.simulator = shell.simulator;
  facts.displayOnly = shell.displayOnly;
  facts.latvian = shell.latvian;
  // The calculation page's station list names each station as the names
  // pane does (UTF-8 for the list).
  facts.stationName = [](int32_t code) {
    const char* name = StationNamesList::Instance().NameOf(code, CurrentPrimaryLanguage());
    return name && *name ? plat::ToUtf8(name) : std::string("???");
  };
  facts.filesRight = UserHasRight(kFilesRight, CurrentUserId(), UserList());
  // The train-graph peer link: whether it is on, whether this workstation
  // leads the graph, and whether a peer station in use forbids joining.
  const HemNetState& net = HemNetState::Instance();
  facts.peerLinkOn = HemNetActive();
  facts.leadsGraph = net.Leads();
  facts.peerBlocksJoin = std::any_of(net.PeerStations.begin(), net.PeerStations.end(),
                                     [](const HemNetPeerStation& p) { return p.code != 0 && (p.flags & 1); });
  facts.reloadTopology = [](bool load) {
    UnloadTopology();
    if (load) LoadTopology();
  };
  // Deviations switched on are computed anew for the executed threads of
  // that class (passenger 1..999 and 6001..6999, freight 1001..3999); the
  // lateness against the normative graph likewise, a freight train's after
  // its deviations. Only threads of a unit carry either.
  facts.recompute = [](bool passenger, bool lateness) {
    THemGlobal& graph = HEM_global();
    for (int32_t i = 0; i < graph.vReal.Count(); ++i) {
      HemThread* t = graph.vReal.At(i);
      if (!t || !t->IsUnitBound()) continue;
      const int32_t n = t->ident.numberTrain;
      const bool isPassenger = (n >= 1 && n <= 999) || (n >= 6001 && n <= 6999);
      const bool isFreight = n >= 1001 && n <= 3999;
      if (!(passenger ? isPassenger : isFreight)) continue;
      if (!lateness || !passenger) HemComputeDeviations(*t, graph);
      if (lateness) ForecastComingLate(*t);
      HemRefreshThread(*t);
    }
    if (graph.graphWindow && graph.graphWindow->IsWindow()) graph.graphWindow->Invalidate();
  };
  // The normative threads of the time the graph window shows, drawn anew.
  facts.normReloaded = [] {
    THemGlobal& graph = HEM_global();
    auto* window = dynamic_cast<THemGraph*>(graph.graphWindow);
    if (!window || !window->IsWindow()) return;
    const HemGraphGeometry geometry = window->Geometry();
    graph.RefreshNormWindow(geometry.origin, geometry.XToTime(window->GetClientRect().Width()));
    window->RequestRedraw(2);
    if (graph.options2 & NORM_SHOW) window->Invalidate();
  };
  // A page's new option words: the layout's caption and every pane drawn
  // anew, the accounting strip and the running-time pane shown or hidden
  // by the words, and the ASOUP threads bound to a train rebuilt for what
  // is shown of them.
  facts.refreshWindows = [] {
    THemGlobal& graph = HEM_global();
    if (auto* layout = dynamic_cast<THemLayoutGraph*>(graph.layoutWindow)) {
      layout->UpdateCaption();
      layout->RedrawAllViews();
      layout->Invalidate();
      const uint32_t f = graph.options2;
      HemLayoutShowAccountPane((f & GID_SHOW) && (f & ACCOUNT_SHOW) && !(graph.options & kHemModeSpecialView));
      HemLayoutShowIndicatorPanel((f & PMT_SHOW) != 0);
    }
    for (int32_t i = 0; i < graph.vASOUP.Count(); ++i)
      if (HemThread* t = graph.vASOUP.At(i); t && t->idBinded != 0) t->flags_data |= TF_NEED_BUILD_IMAGE;
    if (graph.graphWindow && graph.graphWindow->IsWindow()) graph.graphWindow->Invalidate();
  };
  RunHemProperties(parent, startPage, facts);
}
void RunHemColorFontDlg(wl::TWindow* parent, bool printer) {
  HemColorFontDlg dialog(parent, HEM_global(), printer, LanguageModule());
  dialog.Execute();
}
void RunRecalcSpeedList(wl::TWindow* parent) { RunSpeedRatioList(HEM_global(), parent); }
void RunHemTabsEditorDlg(wl::TWindow* parent) { RunTabsEditor(HEM_global(), parent); }
void RunIndividualAccountList(wl::TWindow* parent) {
  TIndividualAccountList dialog(parent, HEM_global());
  dialog.Execute();
}
int RunPEGroupsDlg(wl::TWindow* parent) {
  TPEGroupsDlg dialog(parent, HEM_global().categories, 2);
  return dialog.Execute();
}
void RunPriorCategories(wl::TWindow* parent) {
  TPriorCategories dialog(parent, HEM_global());
  dialog.Execute();
}
void HemLayoutShowEditPane(bool show) {
  if (auto* layout = dynamic_cast<THemLayoutGraph*>(HEM_global().layoutWindow)) layout->ShowEditColumn(show);
}
void HemLayoutShowIndicatorPanel(bool show) {
  if (auto* layout = dynamic_cast<THemLayoutGraph*>(HEM_global().layoutWindow)) layout->ShowIndicatorPanel(show);
}
void HemGraphDropSpecialView() {
  if (auto* graph = dynamic_cast<THemGraph*>(HEM_global().graphWindow)) graph->LeaveZoom();
}
void HemGraphCloseAuxWindow() {
  // The rubber band the graph window has open.
  if (auto* graph = dynamic_cast<THemGraph*>(HEM_global().graphWindow)) graph->CloseRubber();
}
