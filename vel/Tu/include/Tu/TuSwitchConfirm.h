#pragma once
// `CMouseTuSwitchPodtv` (template 71): which command a click on a switch
// gives. Button 1 answers 363 (the plus command), button 9 answers 472 (the
// minus command); the one the switch has no command for is disabled
// (commands: 1 plus only, 2 minus only, 3 both). Opened next to the cursor.
#include <string>

#include "wl/rpcdialog.h"

class CMouseTuSwitchPodtv : public TRpcDialog {
 public:
  static constexpr int kTemplate = 71;
  static constexpr int kPlusButton = 1, kMinusButton = 9;
  static constexpr int kAnswerPlus = 363, kAnswerMinus = 472;
  CMouseTuSwitchPodtv(wl::TWindow* parent, const char* caption, wl::TPoint cursor, int commands,
                      int templateId = kTemplate, wl::TModule* module = nullptr);
  DECLARE_RESPONSE_TABLE(CMouseTuSwitchPodtv)
 public:
  void SetupWindow() override;
  void CmPlus();
  void CmMinus();

 private:
  std::string caption_;
  wl::TPoint cursor_;
  int commands_;
};
