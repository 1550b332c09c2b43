// The approach notice window: the station's name in the text of the
// language pack, in a small modeless window under the main window's MDI
// client (group box 101, text 102, close button 103).
#include "StationWindow/ApproachNoticeWindow.h"

#include <memory>
#include <string>

#include "interlocking/BellLists.h"
#include "Se/StationIdentity.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/mdi.h"
#include "wl/rpcdialog.h"

namespace {

constexpr int kGroupBox = 101;
constexpr int kTextEdit = 102;
constexpr int kCloseButton = 103;

// The approach event dialog: a station's notice text in a read-only edit.
class CApprEventDlg : public TRpcDialog {
 public:
  CApprEventDlg(wl::TWindow* parent, int32_t station, std::string text, unsigned resId)
      : TRpcDialog(parent, wl::TResId(resId)), station_(station), text_(std::move(text)) {
    edit_ = new wl::TEdit(this, kTextEdit);
  }

  void SetupWindow() override {
    TRpcDialog::SetupWindow();
    edit_->SetText(text_.c_str());
    edit_->SetReadOnly(true);
  }
  void CmClose() { CloseWindow(0); }
  int32_t Station() const { return station_; }

  DECLARE_RESPONSE_TABLE(CApprEventDlg)

 private:
  int32_t station_;
  std::string text_;
  wl::TEdit* edit_;
};

DEFINE_RESPONSE_TABLE1(CApprEventDlg, TRpcDialog, wl::EvCommand(kCloseButton, &CApprEventDlg::CmClose))

// The approach notice: it carries the token the bell knows it by, and
// when it goes away the station's bell forgets that token.
class CApprUsedMsgDlg : public CApprEventDlg {
 public:
  CApprUsedMsgDlg(wl::TWindow* parent, int32_t station, std::string text, unsigned resId, uint32_t token)
      : CApprEventDlg(parent, station, std::move(text), resId), token_(token) {}
  void CleanupWindow() override {
    COccupayBellList::Instance().ForgetWindow(Station(), token_);
    CApprEventDlg::CleanupWindow();
  }
  // A notice kept from an earlier bell (of an earlier game) answers for the
  // bell that asks now.
  void SetToken(uint32_t token) { token_ = token; }

 private:
  uint32_t token_;
};

wl::TWindow* NoticeParent() {
  wl::TApplication* app = wl::GetApplicationObject();
  auto* frame = app ? dynamic_cast<wl::TMDIFrame*>(app->GetMainWindow()) : nullptr;
  return frame ? static_cast<wl::TWindow*>(frame->GetClientWindow()) : nullptr;
}

// The station's notice among the parent's children (the parent owns them,
// and deletes them when it goes).
CApprUsedMsgDlg* NoticeOf(wl::TWindow& parent, int32_t stationCode) {
  for (wl::TWindow* child : parent.Children())
    if (auto* notice = dynamic_cast<CApprUsedMsgDlg*>(child); notice && notice->Station() == stationCode) return notice;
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
  // One notice per station: a closed one is deleted when the next is made.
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
