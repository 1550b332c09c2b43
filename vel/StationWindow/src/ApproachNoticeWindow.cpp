// The approach notice window: the station's name in the text of the
// language pack, in the station event message under the main window's MDI
// client.
#include "StationWindow/ApproachNoticeWindow.h"

#include <memory>
#include <string>

#include "Trn_window/StationDialogs.h"
#include "interlocking/BellLists.h"
#include "Se/StationIdentity.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/mdi.h"

namespace {

// The approach notice: it carries the token the bell knows it by, and
// when it goes away the station's bell forgets that token.
class CApprUsedMsgDlg : public CApprEventDlg {
 public:
  CApprUsedMsgDlg(wl::TWindow* parent, int32_t station, const std::string& text, unsigned resId, uint32_t token)
      : CApprEventDlg(parent, station, text.c_str(), resId), token_(token) {}
  void CleanupWindow() override {
    COccupayBellList::Instance().ForgetWindow(StationCode(), token_);
    CApprEventDlg::CleanupWindow();
  }
  // A notice kept from an earlier bell (of an earlier game) answers for the
  // bell that asks now.
  void SetToken(uint32_t token) { token_ = token; }

  DECLARE_RESPONSE_TABLE(CApprUsedMsgDlg)
 private:
  uint32_t token_;
};

DEFINE_RESPONSE_TABLE1(CApprUsedMsgDlg, CApprEventDlg)

wl::TWindow* NoticeParent() {
  wl::TApplication* app = wl::GetApplicationObject();
  auto* frame = app ? dynamic_cast<wl::TMDIFrame*>(app->GetMainWindow()) : nullptr;
  return frame ? static_cast<wl::TWindow*>(frame->GetClientWindow()) : nullptr;
}

// The station's notice among the parent's children: a closed notice leaves
// them and deletes itself; one whose window went with its parent's stays
// there without a window.
CApprUsedMsgDlg* NoticeOf(wl::TWindow& parent, int32_t stationCode) {
  for (wl::TWindow* child : parent.Children())
    if (auto* notice = dynamic_cast<CApprUsedMsgDlg*>(child); notice && notice->StationCode() == stationCode) return notice;
  return nullptr;
}

// The pack's text with the station's name in place of its "%s" (the text
// is taken as it stands, not as a format), at most 1024 characters.
std::string NoticeText(int32_t stationCode) {
  const char* pattern = ResourceText(kTextApproachNotice).narrow;
  std::string text = pattern ? pattern : "";
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, StationDisplayName(stationCode));
  if (text.size() > 1024) text.resize(1024);
  return text;
}

}  // namespace

uint32_t OpenApproachNoticeWindow(int32_t stationCode, uint32_t token) {
  wl::TWindow* parent = NoticeParent();
  if (!parent) return 0;
  // One notice per station: one left without a window is deleted when the
  // next is made.
  CApprUsedMsgDlg* kept = NoticeOf(*parent, stationCode);
  if (kept && !kept->IsWindow()) {
    delete kept;
    kept = nullptr;
  }
  if (kept) {
    kept->SetToken(token);
    return kept->GetHandle();
  }
  auto notice = std::make_unique<CApprUsedMsgDlg>(parent, stationCode, NoticeText(stationCode), kApproachNoticeDialog, token);
  if (!notice->Create()) return 0;
  return notice.release()->GetHandle();
}

void CloseApproachNoticeWindow(uint32_t window) {
  // At once, not posted: a notice asked for after this close must not find
  // this window still there and be closed with it.
  if (window != 0) wl::SendMessage(window, wl::WM_CLOSE);
}
