#pragma once
// The dialog that changes the start and end of a speed warning or of a
// possession window the graph shows as a mark (template 84). It works on
// the caller's working copy of the warning record: the caller applies the
// record only when the dialog answers kWarningTimeStored.
#include "Hem/HemWarnings.h"
#include "wl/rpcdialog.h"

namespace wl {
class TDateTimePicker;
class TStatic;
}  // namespace wl

inline constexpr int kWarningTimeStored = 901;
inline constexpr int kWarningTimeCancelled = 902;

class TEditWarningTimeDlg : public TRpcDialog {
 public:
  TEditWarningTimeDlg(wl::TWindow* parent, HemWarningRecord& record, unsigned resId, wl::TModule* module = nullptr);

  void SetupWindow() override;
  // Start and end from the pickers; a second end before the new end goes.
  // A warning in force until it is cancelled keeps its ends: only its start
  // changes.
  void CmOk();
  void CmCancel();

  DECLARE_RESPONSE_TABLE(TEditWarningTimeDlg)

 private:
  HemWarningRecord& record_;
  wl::TStatic* startLabel_;
  wl::TStatic* endLabel_;
  wl::TDateTimePicker* start_;
  wl::TDateTimePicker* end_;
};
