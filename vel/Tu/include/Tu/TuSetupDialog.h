#pragma once
// The telecontrol setup dialog `CSetupTu` (template 78): the operator's 30
// telecontrol options as check boxes and the radio buttons of the default
// window, kept consistent while they are clicked; OK applies them to the
// telecontrol state and saves them ("НастройкаТУ"), button 162 shows the
// defaults, any other way out changes nothing.
#include "Tu/TuSystem.h"
#include "wl/rpcdialog.h"

class CSetupTu : public TRpcDialog {
 public:
  static constexpr int kTemplate = 78;
  // The controls besides the options' own.
  static constexpr int kDefaultsButton = 162;
  static constexpr int kRadioGroup = 146;
  // The control of each option (0..29).
  static int ControlOf(int option);

  CSetupTu(wl::TWindow* parent, TuSystem& system);
  void SetupWindow() override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

 private:
  bool Checked(int id) const;
  void Check(int id, bool on);
  void Enable(int id, bool on);
  bool KindLoaded(int kind) const;
  bool AnyKindLoaded() const;
  bool AnyKindChecked() const;
  // Shows `options` and enables the controls as they stand.
  void Show(const TuOptions& options);
  void ResetDefaultWindow();
  void Clicked(int id);
  void Ok();

  TuSystem& system_;
};

// Runs the dialog modally over `parent`; true when it ended with OK.
bool ShowTuSetupDialog(wl::TWindow* parent);
