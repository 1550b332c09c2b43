// The mark type choice.
#include "HemWindow/HemMarkDialogs.h"

#include <cstring>
#include <string>

#include "Hem/HemTextDrawer.h"
#include "qzlib/error.h"
#include "wl/colorbutton.h"
#include "wl/colorpopup.h"
#include "wl/dc.h"
#include "wl/dialog.h"
#include "wl/lang.h"

namespace {
// Two dialogs over a table of mark types. The choice dialog closes with the picked type as its
// result, and its set-up command opens the second dialog on the same table. The set-up dialog
// edits that table in place as the user works, so OK has only to flag the change, while Cancel
// puts back a copy taken at construction. A colour travels from the popup's messages through
// WindowProc to TakeColour, which updates button, table entry and sample together.
constexpr int kSetup = 908;

// A system colour of the table (its index with the top bit) as the screen
// shows it.
wl::TColor ScreenColour(uint32_t c) { return (c & 0x80000000u) ? wl::GetSysColor(int(c & 0xFF)) : c; }
}  // namespace

TMarkTypeChoiceDlg::TMarkTypeChoiceDlg(wl::TWindow* parent, unsigned resId, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module) {
  // Each button's control id is the mark type itself, which lets EvCommand turn a command id
  // straight into the dialog's result.
  for (int kind = 0; kind < kHemMarkKinds; ++kind)
    buttons_[kind] = new wl::ColorButton(this, kHemFirstMarkType + kind);
}

void TMarkTypeChoiceDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  ShowColours();
  KeepOnScreen();
}

// A type with no table entry keeps the colours its button already has.
void TMarkTypeChoiceDlg::ShowColours() {
  for (int kind = 0; kind < kHemMarkKinds; ++kind)
    if (const HemMarkEntry* e = table_.Entry(kHemFirstMarkType + kind))
      buttons_[kind]->SetColors(ScreenColour(e->background), ScreenColour(e->text));
}

wl::LRESULT TMarkTypeChoiceDlg::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  const int type = static_cast<int>(id);
  // The range is half open: the last type accepted is kHemFirstMarkType + kHemMarkKinds - 1.
  if (type >= kHemFirstMarkType && type < kHemFirstMarkType + kHemMarkKinds) {
    Destroy(type);
    return 0;
  }
  // Choosing no mark and cancelling end with the same result, so the caller cannot tell them
  // apart.
  if (type == kMarkChoiceNone || type == wl::IDCANCEL) {
    Destroy(kMarkChoiceNone);
    return 0;
  }
  if (type == kSetup) {
    // The set-up works on this dialog's table; the buttons show its result.
    TMarkSetupDlg setup(this, table_);
    setup.Execute();
    // Needed after OK and Cancel alike, since the set-up may have changed the shared table or put
    // it back.
    ShowColours();
    return 0;
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

// ---- the mark set-up ---------------------------------------------------------------

namespace {
constexpr int kOk = 901, kCancel = 902, kTypes = 101, kLabel = 102, kBackground = 103, kText = 104, kSample = 105;
constexpr unsigned kLabelLimit = 5;
constexpr uint32_t kNoColour = 0xFFFFFFFFu;
}  // namespace

DEFINE_RESPONSE_TABLE1(TMarkSetupDlg, TRpcDialog,
  wl::EvCommand(kOk, &TMarkSetupDlg::CmOk),
  wl::EvCommand(kCancel, &TMarkSetupDlg::CmCancel),
  wl::EvCommand(wl::IDCANCEL, &TMarkSetupDlg::CmCancel),
  wl::EvCommand(kBackground, &TMarkSetupDlg::CmBackground),
  wl::EvCommand(kText, &TMarkSetupDlg::CmText),
  wl::EvChildNotify(kTypes, wl::LBN_SELCHANGE, &TMarkSetupDlg::TypeChosen),
  wl::EvChildNotify(kLabel, wl::EN_CHANGE, &TMarkSetupDlg::LabelChanged))

TMarkSetupDlg::TMarkSetupDlg(wl::TWindow* parent, HemMarkTable& table, unsigned resId, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module), table_(table), saved_(table), savedChanged_(table.Changed()) {
  // The copy only brings the table back; it never writes itself.
  saved_.SetChanged(false);
  types_ = new wl::TListBox(this, kTypes);
  label_ = new wl::TEdit(this, kLabel, kLabelLimit);
  background_ = new wl::ColorButton(this, kBackground);
  text_ = new wl::ColorButton(this, kText);
  sample_ = new wl::TStatic(this, kSample);
}

void TMarkSetupDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  for (int kind = 0; kind < kHemMarkKinds; ++kind) {
    const int32_t type = kHemFirstMarkType + kind;
    // The type is stored with the row at the index AddString returned, so later lookups do not
    // depend on the order of the rows.
    const int at = types_->AddString(ResourceText(uint32_t(type)).narrow);
    types_->SetItemData(at, type);
  }
  types_->SetSelIndex(0);
  // Selecting a row from code sends no LBN_SELCHANGE, so the fields are filled by a direct call.
  TypeChosen();
  KeepOnScreen();
}

void TMarkSetupDlg::TypeChosen() {
  const int i = types_->GetSelIndex();
  if (i < 0) return;
  current_ = static_cast<int32_t>(types_->GetItemData(i));
  const HemMarkEntry* e = table_.Entry(current_);
  if (!e) return;
  // Setting the edit's text raises EN_CHANGE. The flag makes LabelChanged ignore it, so that
  // loading a type does not write to the table.
  loading_ = true;
  // The label may fill its whole array with no closing zero, so its length is bounded by the array
  // size.
  label_->SetText(std::string(e->label, strnlen(e->label, sizeof e->label)).c_str());
  loading_ = false;
  const wl::TColor buttonText = wl::GetSysColor(wl::COLOR_BTNTEXT);
  background_->SetColors(ScreenColour(e->background), buttonText);
  text_->SetColors(ScreenColour(e->text), buttonText);
  RepaintSample();
}

void TMarkSetupDlg::LabelChanged() {
  if (loading_ || !label_->IsWindow()) return;
  // An empty edit keeps the label the type had.
  table_.SetLabel(current_, label_->GetText().c_str());
  RepaintSample();
}

void TMarkSetupDlg::ChooseColour(wl::ColorButton* button) {
  HemMarkEntry* e = table_.Entry(current_);
  if (!e) return;
  // Set before the popup runs, because WindowProc and TakeColour do nothing without it, and
  // cleared only after the last TakeColour below.
  remembered_ = button;
  // Kept already resolved to a screen colour, so WindowProc can hand it to TakeColour as it is.
  initial_ = ScreenColour(button == background_ ? e->background : e->text);
  const wl::TRect r = button->GetWindowRect();
  wl::TColorChoicePopup popup(this, wl::TPoint(r.right, r.top), initial_, "", "");
  popup.Execute();
  // The colour the button shows once the popup has closed is the type's.
  TakeColour(button->GetBkColor());
  remembered_ = nullptr;
}

void TMarkSetupDlg::TakeColour(wl::TColor c) {
  HemMarkEntry* e = table_.Entry(current_);
  // The remembered button decides which of the entry's two colours is written.
  if (!e || !remembered_) return;
  remembered_->SetColors(c, wl::GetSysColor(wl::COLOR_BTNTEXT));
  (remembered_ == background_ ? e->background : e->text) = c;
  RepaintSample();
}

// Gives the sample's place in client coordinates, or an empty rectangle while either window does
// not exist. With the client area starting at screen point (250, 150), an 80 by 20 sample at (300,
// 200) becomes (50, 50, 130, 70).
wl::TRect TMarkSetupDlg::SampleRect() const {
  if (!IsWindow() || !sample_->IsWindow()) return {};
  const wl::TRect r = sample_->GetWindowRect();
  const wl::TPoint a = ScreenToClient({r.left, r.top});
  return {a.x, a.y, a.x + r.Width(), a.y + r.Height()};
}

void TMarkSetupDlg::RepaintSample() {
  const wl::TRect r = SampleRect();
  // No erase is asked for, as Paint fills the whole rectangle itself.
  if (!r.IsEmpty()) InvalidateRect(r, false);
}

void TMarkSetupDlg::Paint(wl::TDC& dc, bool erase, wl::TRect& rect) {
  // The base paints first, so the sample lands on top of it.
  TRpcDialog::Paint(dc, erase, rect);
  const wl::TRect r = SampleRect();
  const HemMarkEntry* e = table_.Entry(current_);
  if (r.IsEmpty() || !e) return;
  // The static's own background, without an outline.
  dc.FillRect(r, wl::TBrush(wl::GetSysColor(wl::COLOR_BTNFACE)));
  // No colour erases here: a face of the dialog's own colour still shows.
  HemPaintContext paint;
  paint.background = kNoColour;
  paint.highlight = kNoColour;
  HemTextDrawer drawer(dc, HemTextDrawer::kButtonMode, HemMarkLabelFont(), paint.numberFont, paint);
  // The button is placed by its centre: a sample of (50, 50, 130, 70) gives (90, 60).
  drawer.DrawMarkButton({(r.left + r.right) / 2, (r.top + r.bottom) / 2}, ScreenColour(e->background),
                        ScreenColour(e->text), std::string(e->label, strnlen(e->label, sizeof e->label)));
}

wl::LRESULT TMarkSetupDlg::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  if (msg == wl::kColorPopupPreview || msg == wl::kColorPopupChosen || msg == wl::kColorPopupCancel) {
    if (!remembered_) {
      // A colour with no popup of ours open: logged, nothing changes.
      LogError("Vel\\Mrkstpdl: сообщение цвета %u без открытой палитры", unsigned(msg));
      return 0;
    }
    wl::TColor c = static_cast<wl::TColor>(wParam);
    // In a preview or a choice, a set top bit means no plain colour. kDefaultColor brings back the
    // colour held when the popup opened, and other such values are dropped. A cancel passes its
    // colour on without this test.
    if (msg != wl::kColorPopupCancel && (c & 0x80000000u)) {
      if (c != wl::TColorChoicePopup::kDefaultColor) return 0;
      c = initial_;
    }
    TakeColour(c);
    return 0;
  }
  return TRpcDialog::WindowProc(msg, wParam, lParam);
}

void TMarkSetupDlg::CmOk() {
  // The edits are already in the table, so OK marks it changed even if the user altered nothing.
  table_.SetChanged(true);
  Destroy(kOk);
}

void TMarkSetupDlg::CmCancel() {
  table_ = saved_;
  // The flag comes from savedChanged_, since the copy's own flag was cleared in the constructor.
  // It is set after the assignment so that the assignment cannot disturb it.
  table_.SetChanged(savedChanged_);
  Destroy(kCancel);
}
