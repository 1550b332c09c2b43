#pragma once
// Moves and stretches the controls of a resizable dialog when its size
// changes. The dialog registers its controls with an anchoring rule once its
// window exists, lets the helper remember the layout and calls Resize from
// its size handling. The changes are always measured against the layout
// remembered last, so that repeated resizes do not add up errors.
#include <memory>
#include <vector>

#include "wl/window.h"

namespace wl {

class CCtrlResize {
 public:
  // The rule's bits.
  enum : unsigned {
    kTopStays = 1,       // with kBottomFollows the control stretches vertically
    kLeftStays = 2,      // with kRightFollows it stretches horizontally
    kRightFollows = 4,   // the right edge follows the dialog's right edge
    kBottomFollows = 8,  // the bottom edge follows the dialog's bottom edge
  };

  struct CControlInfo {
    virtual ~CControlInfo() = default;
    int id = 0;
    unsigned rule = 0;
    TRect rect;  // in the dialog's client coordinates, as remembered
    // The window object attached to the control (not the control's own
    // object, which its dialog owns).
    std::unique_ptr<TTempWindow> window;
  };

  CCtrlResize() = default;
  ~CCtrlResize();
  CCtrlResize(const CCtrlResize&) = delete;
  CCtrlResize& operator=(const CCtrlResize&) = delete;

  void SetWindow(TWindow* dialog) { window_ = dialog; }
  // Looks the control up by its id in the dialog (whose window must exist)
  // and appends it; false when there is no dialog or no such control.
  // `rect` stands until Remember replaces it.
  bool AddControl(int id, unsigned rule, const TRect& rect = TRect());
  // Stores the dialog's client rectangle and every control's rectangle;
  // 1 without a window, else 0.
  int Remember();
  // Repositions the controls; with onlyVisible nothing is done while the
  // dialog is hidden.
  void Resize(bool onlyVisible = true);

  const std::vector<std::unique_ptr<CControlInfo>>& Controls() const { return controls_; }

 private:
  TWindow* window_ = nullptr;
  TRect remembered_;
  std::vector<std::unique_ptr<CControlInfo>> controls_;
};

}  // namespace wl
