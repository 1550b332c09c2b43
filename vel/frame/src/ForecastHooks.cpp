// The forecast's worker reaches the rest of the program through these: the
// shell's forecast entries, the post of its completion to the MDI client and
// the train-graph exchange's leader.
#include "frame/ModelHooks.h"
#include "Prd/NormForecastDlg.h"
#include "Prd/RegimMainWayDlg.h"
#include "Prd/SpecWayDlg.h"

#include "Dspr/DispPrik.h"
#include "Dspr/ForecastShell.h"
#include "frame/Placement.h"
#include "Net/PeerExchange.h"
#include "Prd/ForecastServices.h"
#include "Prd/ForecastWorker.h"
#include "HemWindow/HemTrainAnalysis.h"
#include "shell/Notifications.h"
#include "wl/window.h"

namespace {

bool PostForecastDone(TForecastThread* thread) {
  return wl::PostMessage(NotificationTarget(), WM_FORECAST_DONE, 0, reinterpret_cast<wl::LPARAM>(thread));
}

// The automatic joining's worker hands its pairs to the GUI thread the
// same way.
bool PostTrainAnalysisDone(CAnalizeTrainInfo* info) {
  return wl::PostMessage(NotificationTarget(), WM_TRAIN_ANALYSIS_DONE, 0, reinterpret_cast<wl::LPARAM>(info));
}

bool OtherWorkstationLeads() { return HemNetActive() && !HemNetState::Instance().Leads(); }

// The leader is the tracking server of the train-graph link; none known,
// the request is not sent.
bool LeaderAddress(uint32_t& address, uint16_t& port) {
  Nx_ChanId_t c;
  if (!HemTrackingServerChannel(c)) return false;
  address = c.address;
  port = c.port;
  return true;
}

bool WorkerReady() { return ForecastWorkerIdle(); }

int32_t ItemsTotal() {
  TForecastThread* t = ForecastThreadInstance();
  return t && !ForecastWorkerIdle() ? t->itemCount.load() : 0;
}

int32_t ItemsDone() {
  TForecastThread* t = ForecastThreadInstance();
  return t && !ForecastWorkerIdle() ? t->highestPosition.load() : 0;
}

}  // namespace

void InstallDialogPlacementStore() {
  DialogPlacementStore store;
  store.load = [](const char* name) { return DialogPosition(name).GetRect(); };
  store.save = [](const char* name, const wl::TRect& rect) {
    DialogPosition position(name);
    position.SetRect(rect.left, rect.top, rect.right, rect.bottom);
  };
  SetDialogPlacementStore(store);
}

void InstallForecastHooks() {
  ForecastLinks links;
  links.postDone = PostForecastDone;
  links.otherLeads = OtherWorkstationLeads;
  links.leaderAddress = LeaderAddress;
  links.signalPeer = HemNetSignalPeer;
  SetForecastLinks(links);
  SetTrainAnalysisPoster(PostTrainAnalysisDone);
  ForecastShellEntries entries;
  entries.start = StartForecastRun;
  entries.ready = WorkerReady;
  entries.total = ItemsTotal;
  entries.done = ItemsDone;
  entries.inputsReset = [] { ForecastStationListReset(); };
  entries.inputsFree = ForecastStationListFree;
  entries.regimMainWay = [](wl::TWindow* parent) { RunRegimMainWayDialog(parent); };
  entries.specWay = [](wl::TWindow* parent) { RunSpecWayDialog(parent); };
  entries.normForecast = [](wl::TWindow* parent) { RunNormForecastDialog(parent); };
  SetForecastShellEntries(entries);
  // The order dialog prints on the printer of the dispatcher orders.
  InstallDialogPlacementStore();
}
