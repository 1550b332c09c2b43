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
