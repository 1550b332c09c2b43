#pragma once
// A list box that draws its own lines: every seventeenth line (0, 17, 34,
// ...) is a grey header line, the others are drawn in bold in the colour of
// their item data (its low 24 bits) on the window colour, or on light cyan
// when the data is 0x1000000 or more (a highlighted line). "+" and "k" ask
// the MDI client for command 108, "-" for command 109 (notification 1).
#include "wl/dialog.h"

namespace wl {

class TOwnerListBox : public TListBox {
 public:
  static constexpr int kHeaderEvery = 17;
  static constexpr intptr_t kHighlighted = 0x1000000;
  static constexpr unsigned kPlusCommand = 108, kMinusCommand = 109;

  TOwnerListBox(TWindow* parent, int resourceId, TModule* module = nullptr);
  void DrawItem(TDC& dc, int index, const TRect& rect, bool selected) override;
  // The character typed into the list, after the list's own handling.
  void EvChar(unsigned ch);

 protected:
  void MakeWidget() override;
};

}  // namespace wl
