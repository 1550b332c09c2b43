// The information tip, the class-index validator and the services' combo box.
#include "wl/infotip.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "wl/geometry.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace wl {

namespace {
// Counts the terminating zero, so a tip holds at most 1023 bytes of text.
constexpr size_t kTipTextSize = 1024;
constexpr int kTipMargin = 3;
// The gap left between the point and a tip placed above and left of it.
constexpr int kTipFlipGap = 27;
}  // namespace

TInfoTip::TInfoTip(TWindow* parent, TModule* module) : TWindow(parent, nullptr, module) {
  Attr.Style = WS_POPUP | WS_DISABLED | WS_BORDER;
  Attr.ExStyle = WS_EX_TOPMOST;
  // The toolkit's small font stands for the status bar's.
  font_ = TFont("DejaVu Sans", -9);
}

TInfoTip::~TInfoTip() = default;

// The text is measured first, then half the spare client height becomes the margin on both axes: a
// client 20 high with text 14 high puts the text at (3, 3).
void TInfoTip::Paint(TDC& dc, bool, TRect&) {
  const TRect client = GetClientRect();
  dc.FillRect(client, TBrush(GetSysColor(COLOR_INFOBK)));
  dc.SelectObject(font_);
  dc.SetTextColor(GetSysColor(COLOR_INFOTEXT));
  dc.SetBkMode(TRANSPARENT);
  TRect measured(0, 0, 0, 0);
  dc.DrawText(text_, measured, DT_CENTER | DT_CALCRECT);
  const int dx = (client.Height() - measured.Height()) / 2;
  TRect at = measured;
  at.Offset(dx, dx);
  dc.DrawText(text_, at, DT_CENTER);
  dc.RestoreFont();
}

// A failed or empty format leaves the old text in place, and an unchanged text returns early, so
// repeated calls cause no resizing or repainting. The size comes from the same font and flags that
// Paint uses; the position is left alone.
void SetTipText(TInfoTip* tip, const char* format, ...) {
  if (!tip || !format) return;
  char buffer[kTipTextSize];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n <= 0 || tip->text_ == buffer) return;
  tip->text_ = buffer;
  if (!tip->IsWindow()) return;
  TWindowDC dc(*tip);
  dc.SelectObject(tip->font_);
  TRect r(0, 0, 0, 0);
  dc.DrawText(tip->text_, r, DT_CENTER | DT_CALCRECT);
  tip->SetWindowPos(0, 0, r.Width() + 2 * kTipMargin, r.Height() + 2 * kTipMargin, SWP_NOMOVE | SWP_NOACTIVATE);
  tip->Invalidate();
  tip->UpdateWindow();
}

// The tip's present size decides the placement, so the text has to be set before the move. Passing
// the right or the bottom edge flips the tip on both axes. With a work area ending at 1920, a tip
// 100 wide at x 1850 would end at 1950, so it moves to 1723 and ends 27 short of the point.
void MoveWindowWithinDesktop(TInfoTip* tip, const TPoint& point) {
  if (!tip || !tip->IsWindow()) return;
  TRect r = tip->GetWindowRect();
  r.MoveTo(point.x, point.y);
  TRect work;
  GetDesktopRect(work);
  if (r.right > work.right || r.bottom > work.bottom) r.Offset(-(r.Width() + kTipFlipGap), -(r.Height() + kTipFlipGap));
  tip->SetWindowPos(r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------

namespace {
// The parts of the validator's box: the index's name by kind, the allowed
// values, and the caption.
constexpr uint32_t kTextNegabName[3] = {12876, 12877, 12878};
constexpr uint32_t kTextNegabMustBe = 12879;
constexpr uint32_t kTextNegabUpToThree = 12880;
constexpr uint32_t kTextNegabUpToSix = 12881;
constexpr uint32_t kTextNegabOrEight = 12882;
constexpr uint32_t kTextNegabCaption = 12883;
constexpr size_t kNegabBoxText = 160;
}  // namespace

// An unknown kind becomes 1, which keeps the index kind_ - 1 in Error within the table of names.
TNegabValidator::TNegabValidator(int kind) : kind_(kind >= 1 && kind <= 3 ? kind : 1) {}

// Kind 1 takes 3 but not 4, the other kinds take 6 but not 7, and 8 passes for all of them. A null
// or empty text reads as 0 and passes.
bool TNegabValidator::IsValid(const char* text) const {
  const long v = std::strtol(text ? text : "", nullptr, 10);
  return v == 8 || v < (kind_ == 1 ? 4 : 7);
}

void TNegabValidator::Error(TWindow* owner) {
  TValidator::Error(owner);
  MessageBeep(MB_ICONERROR);
  std::string text = ResourceText(kTextNegabName[kind_ - 1]).narrow;
  text += ResourceText(kTextNegabMustBe).narrow;
  text += ResourceText(kind_ == 1 ? kTextNegabUpToThree : kTextNegabUpToSix).narrow;
  text += ResourceText(kTextNegabOrEight).narrow;
  // Leaves at most 159 bytes, as the limit counts a terminator.
  if (text.size() >= kNegabBoxText) text.resize(kNegabBoxText - 1);
  MessageBox(owner ? owner->GetHandle() : kNoHandle, text.c_str(), ResourceText(kTextNegabCaption).narrow,
             MB_OK | MB_ICONERROR);
}

// ---------------------------------------------------------------------------

namespace {
constexpr uint32_t kTextFirstService = 7101, kTextLastService = 7120;
// These head the list in this order, not in the order of their numbers.
constexpr uint32_t kTextFirstThreeServices[3] = {7107, 7110, 7108};
}  // namespace

TOrgListComboBox::TOrgListComboBox(TWindow* parent, int resourceId, unsigned textLimit, bool threeOnly, TModule* module)
    : TComboBox(parent, resourceId, textLimit, module), threeOnly_(threeOnly) {}

// The three leading services are added first, and the full list then skips them so that none
// appears twice: 7101 to 7120 gives 20 ids, 17 of them added by the loop.
void TOrgListComboBox::SetupWindow() {
  TComboBox::SetupWindow();
  ClearList();
  auto add = [this](uint32_t id) {
    std::string text = ResourceText(id).narrow;
    // A limit of 10 keeps 9 bytes; a limit of 0 leaves the text whole.
    if (textLimit_ > 0 && text.size() >= textLimit_) text.resize(textLimit_ - 1);
    const int at = AddString(text.c_str());
    // The text id goes with the item, so SelectByData can find a service whatever its place in the
    // list.
    if (at >= 0) SetItemData(at, static_cast<intptr_t>(id));
  };
  for (uint32_t id : kTextFirstThreeServices) add(id);
  if (threeOnly_) return;
  for (uint32_t id = kTextFirstService; id <= kTextLastService; ++id)
    if (id != kTextFirstThreeServices[0] && id != kTextFirstThreeServices[1] && id != kTextFirstThreeServices[2]) add(id);
}

void TOrgListComboBox::SelectByData(intptr_t value) {
  for (int i = 0, n = GetCount(); i < n; ++i)
    if (GetItemData(i) == value) {
      SetSelIndex(i);
      return;
    }
  // A value that no item carries falls back to the first item.
  SetSelIndex(0);
}

}  // namespace wl
