#pragma once
// The dialog that sets the two automatic-block options of a possession
// window on one track of a span (template 75): the box of the options is
// captioned with the span's other track. It works on the caller's working
// copy of the warning record; the caller applies the record only when the
// dialog answers kAutoBlockStored.
#include "Hem/HemWarnings.h"
#include "wl/rpcdialog.h"

namespace wl {
class TButton;
class TCheckBox;
}  // namespace wl

inline constexpr int kAutoBlockStored = 901;
inline constexpr int kAutoBlockCancelled = 902;
// The options' bits of the record's flags word.
inline constexpr int32_t kAutoBlockFirstOption = 0x20;
inline constexpr int32_t kAutoBlockSecondOption = 0x40;

class TAutoBlockWorkDlg : public TRpcDialog {
 public:
  TAutoBlockWorkDlg(wl::TWindow* parent, HemWarningRecord& record, wl::TModule* module = nullptr);

  void SetupWindow() override;
  void CmOk();
  void CmCancel();
  // The track that stays open: 2 when track 1 is closed, else 1.
  int32_t OtherTrack() const { return otherTrack_; }

  DECLARE_RESPONSE_TABLE(TAutoBlockWorkDlg)

 private:
  HemWarningRecord& record_;
  int32_t otherTrack_;
  wl::TButton* group_;
  wl::TCheckBox* first_;
  wl::TCheckBox* second_;
};
