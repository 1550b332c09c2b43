#pragma once
// The choice of a new mark's type: twenty buttons in the types' colours
// and labels, from the dialog's own mark table (released, and written when
// changed, with the dialog).
#include <cstdint>

#include "Hem/HemMarkTable.h"
#include "wl/rpcdialog.h"

namespace wl {
class ColorButton;
}

inline constexpr unsigned kDialogMarkTypeChoice = 22;
inline constexpr int kMarkChoiceNone = 902;

class TMarkTypeChoiceDlg : public TRpcDialog {
 public:
  TMarkTypeChoiceDlg(wl::TWindow* parent, unsigned resId = kDialogMarkTypeChoice, wl::TModule* module = nullptr);
  void SetupWindow() override;
  // A type's button ends the dialog with the type; 902 with none; 908
  // opens the mark set-up.
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
  HemMarkTable& Table() { return table_; }
  // The buttons take the table's colours.
  void ShowColours();

 private:
  HemMarkTable table_;
  wl::ColorButton* buttons_[kHemMarkKinds];
};

namespace wl {
class TEdit;
class TListBox;
class TStatic;
}  // namespace wl

inline constexpr unsigned kDialogMarkSetup = 18;

// The colours and labels of the mark types, on the choice dialog's table:
// OK keeps the changes (the table is marked changed), Cancel brings back
// the table as it was at the opening. A type's background and text colours
// are chosen in the colour popup, which shows each colour pointed at.
class TMarkSetupDlg : public TRpcDialog {
 public:
  TMarkSetupDlg(wl::TWindow* parent, HemMarkTable& table, unsigned resId = kDialogMarkSetup,
                wl::TModule* module = nullptr);
  void SetupWindow() override;
  void CmOk();
  void CmCancel();
  void CmBackground() { ChooseColour(background_); }
  void CmText() { ChooseColour(text_); }
  void TypeChosen();
  void LabelChanged();
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;
  // The dialog, then the sample: a mark button of the current type drawn
  // as the graph draws one, at the middle of static 105.
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  int32_t Current() const { return current_; }
  // The sample's rectangle in the dialog's client area (empty before set-up).
  wl::TRect SampleRect() const;

  DECLARE_RESPONSE_TABLE(TMarkSetupDlg)

 private:
  void ChooseColour(wl::ColorButton* button);
  void TakeColour(wl::TColor c);
  void RepaintSample();
  HemMarkTable& table_;
  HemMarkTable saved_;
  bool savedChanged_;
  int32_t current_ = kHemFirstMarkType;
  wl::TListBox* types_;
  wl::TEdit* label_;
  wl::ColorButton* background_;
  wl::ColorButton* text_;
  wl::TStatic* sample_;
  wl::ColorButton* remembered_ = nullptr;  // the button whose popup is open
  wl::TColor initial_ = 0;
  bool loading_ = false;
};
