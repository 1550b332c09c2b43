// The download window of a full load of the train graph from the tracking
// server.
#include <algorithm>

#include "Net/HemNetState.h"
#include "NxInternal.h"
#include "qzlib/ByteImage.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/mdi.h"
#include "wl/vectdialog.h"

namespace {

constexpr unsigned kDownloadDialog = 22004;
constexpr unsigned kWmClose = 16;

// The window of the load in hand; a GUI thread's object, like the windows.
TVectDialog*& Window() {
  static TVectDialog* window = nullptr;
  return window;
}

// The main window's MDI client, or the main window, or none.
wl::TWindow* DownloadParent() {
  wl::TApplication* app = wl::GetApplicationObject();
  wl::TWindow* main = app ? app->GetMainWindow() : nullptr;
  if (auto* frame = dynamic_cast<wl::TMDIFrame*>(main); frame && frame->GetClientWindow())
    return frame->GetClientWindow();
  return main;
}

const char* KindTrace(int32_t graphKind) {
  switch (graphKind) {
    case 1:
    case 2:
    case 4: return "Загрузка реального ГИД с сервера";
    case 8: return "Загрузка нормативного ГИД с сервера";
    case 16: return "Загрузка пометок АСОУП с сервера";
    default: return "Загрузка ГИД с сервера";
  }
}

void SetGauge(TVectDialog& window, int32_t perMille) {
  // Every step is shown: the dialog's own pacing would drop the last ones.
  if (window.Gauge) window.Gauge->SetValue(perMille);
}

}  // namespace

uint32_t HemNetDownloadCaption(int32_t graphKind) {
  switch (graphKind) {
    case 1:
    case 2:
    case 4: return kTextDownloadRealCaption;
    case 8: return kTextDownloadNormCaption;
    case 16: return kTextDownloadAsoupCaption;
    default: return kTextHemLinkWaitCaption;
  }
}

int32_t HemNetProgressPerMille(int32_t done, int32_t all) {
  if (all == 0) return 1000;
  // In 64 bits: done × 1000 overflows 32 bits from 2 147 484 threads on.
  const int64_t value = static_cast<int64_t>(done) * 1000 / all;
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, 1000));
}

void HemNetOnDisplayInfo(const std::vector<uint8_t>& s) {
  HemLinkWaitWindow(false);
  HemNetDownloadProgress(HemGetI32(s, 22), HemGetI32(s, 26), HemGetI32(s, 30));
}

void HemNetDownloadProgress(int32_t graphKind, int32_t done, int32_t all) {
  HemNetState& st = HemNetState::Instance();
  st.LastProgress = done;
  // The end of a load (or the tracking server's loss) closes the waiting
  // window too.
  if (done == kHemProgressEnd) HemLinkWaitWindow(false);
  TVectDialog*& window = Window();
  if (!window) {
    if (done == kHemProgressEnd) return;
    window = new TVectDialog(DownloadParent(), wl::TResId(kDownloadDialog));
    if (!window->Create()) {
      delete window;
      window = nullptr;
      NxLog("HemNetDownloadProgress: окно загрузки не создано");
      return;
    }
    window->SetCaption(ResourceText(kTextHemLinkWaitCaption).narrow);
    window->Show(wl::SW_SHOW);
    NxLog("TOTAL начало <%s> s#r#", "Загрузка ГИД с сервера");
  }
  if (graphKind != st.DownloadKind) {
    st.DownloadKind = graphKind;
    window->SetCaption(ResourceText(HemNetDownloadCaption(graphKind)).narrow);
    NxLog("TOTAL начало <%s> s#r#", KindTrace(graphKind));
  }
  NxLog("NX_DISPLAY_INFO COUNT-[%d(%d)] s#r#", done, all);
  SetGauge(*window, HemNetProgressPerMille(done, all));
  if (done == kHemProgressEnd && all == kHemProgressEnd) {
    SetGauge(*window, 1000);
    window->SendMessage(kWmClose, 0, 0);
    HemNetCloseDownloadWindow();
    NxLog("TOTAL конец s#r#");
    HemNetRepaintGraph();
  }
}

bool HemNetLoadInProgress() { return Window() != nullptr; }

TVectDialog* HemNetDownloadWindow() { return Window(); }

void HemNetCloseDownloadWindow() {
  TVectDialog*& window = Window();
  if (!window) return;
  if (window->IsWindow()) window->Destroy(0);
  delete window;
  window = nullptr;
}
