// The About box and its link.
#include "AboutDlg.h"

#include "platform/codepage.h"
#include "wl/dc.h"
#include "wl/msgbox.h"

namespace dutyroll {

// The control handles no mouse messages itself: the parent gets the notifications, and
// CAboutDlg::EvCommand calls MouseEntered, MouseLeft or Clicked in return.
CLinkStatic::CLinkStatic(wl::TWindow* parent, int resourceId, wl::TModule* module)
    : wl::TStatic(parent, resourceId, 0, module) {
  // Clicks and the mouse's coming and going are told to the parent.
  Attr.Style |= wl::SS_NOTIFY;
}

void CLinkStatic::SetupWindow() {
  wl::TStatic::SetupWindow();
  const std::string text = GetText();
  // An address given by SetLinkAddress before the window existed wins over the control's text.
  if (address_.empty()) address_ = LinkAddressOfText(text);
  // An empty control shows its address; this comes before Resize, which measures the text.
  if (text.empty()) SetText(address_.c_str());
  Resize();
  SetLinkCursor(cursor_);
  // Mode -1 keeps the control's own font until the mouse first comes over.
  underline_ = -1;
  RenewToolTip();
  Repaint();
}

void CLinkStatic::SetLinkAddress(const std::string& address) {
  address_ = address;
  if (!IsWindow()) return;
  Resize();
  RenewToolTip();
  Repaint();
}

void CLinkStatic::SetColours(uint32_t link, uint32_t visited, uint32_t hover) {
  linkColour_ = link;
  visitedColour_ = visited;
  // The system colour is looked up once, at this call, and kept as a plain value.
  hoverColour_ = hover == kSystemHover ? wl::GetSysColor(wl::COLOR_HIGHLIGHT) : hover;
  Repaint();
}

void CLinkStatic::SetVisited(bool visited) {
  visited_ = visited;
  Repaint();
}

void CLinkStatic::SetLinkCursor(unsigned cursor) {
  cursor_ = cursor;
  // The 0 stays in cursor_, so LinkCursor() returns 0 while the hand is shown.
  if (IsWindow()) SetCursor(GetModule(), cursor_ ? cursor_ : wl::TWindow::kHandCursor);
}

void CLinkStatic::SetUnderlineMode(int mode) {
  if (mode == underline_) return;
  underline_ = mode;
  if (IsWindow()) SetUnderline(mode == 1);
  Repaint();
}

void CLinkStatic::SetAutoSize(bool on) {
  autoSize_ = on;
  Resize();
}

void CLinkStatic::SetToolTipPrefix(bool on) {
  prefix_ = on;
  RenewToolTip();
}

uint32_t CLinkStatic::TextColour() const {
  // Hovering outranks visited, so a visited link also takes the hover colour under the mouse.
  if (hovering_) return hoverColour_;
  return visited_ ? visitedColour_ : linkColour_;
}

void CLinkStatic::Repaint() {
  if (!IsWindow()) return;
  SetTextColor(TextColour());
  Invalidate();
}

void CLinkStatic::RenewToolTip() {
  // The text is kept even without a window; SetupWindow calls this again to hand it to the
  // control.
  toolTip_ = LinkToolTip(address_, prefix_);
  if (IsWindow()) SetToolTip(toolTip_);
}

// The control takes its text's size in the underlined font; the edge the
// text is aligned to stays where it is.
void CLinkStatic::Resize() {
  if (!autoSize_ || !IsWindow() || !GetParent()) return;
  const bool underlined = IsUnderlined();
  // Measured underlined whatever the current state, so the size also fits the text when hovering
  // underlines it; the earlier state is put back afterwards.
  SetUnderline(true);
  const wl::TSize text = TextExtent();
  SetUnderline(underlined);
  const wl::TRect window = GetWindowRect(), client = GetClientRect();
  // Window minus client size is the border, which the text extent lacks.
  const int width = text.cx + (window.Width() - client.Width());
  const int height = text.cy + (window.Height() - client.Height());
  const wl::TPoint origin = GetParent()->ScreenToClient({window.left, window.top});
  int left = origin.x;
  const uint32_t align = Attr.Style & wl::SS_TYPEMASK;
  // With a window 200 wide and a new width of 120, centred text moves left by 40 and right-aligned
  // text by 80; a wider text gives a negative shift.
  if (align == wl::SS_CENTER) left += (window.Width() - width) / 2;
  else if (align == wl::SS_RIGHT) left += window.Width() - width;
  MoveWindow({left, origin.y, left + width, origin.y + height}, true);
}

void CLinkStatic::MouseEntered() {
  if (hovering_) return;
  hovering_ = true;
  if (underline_ == -1) SetUnderline(true);
  Repaint();
}

void CLinkStatic::MouseLeft() {
  if (!hovering_) return;
  hovering_ = false;
  if (underline_ != 1) SetUnderline(false);
  Repaint();
}

// A failed opening leaves the link unvisited and names the error.
void CLinkStatic::Clicked() {
  // The hover state ends before the opening, so the repaint shows the link or visited colour, and
  // a later MouseLeft returns at once.
  hovering_ = false;
  if (underline_ != 1) SetUnderline(false);
  const LinkOpening opened = OpenLinkAddress(address_, opener_);
  visited_ = opened.Opened();
  Repaint();
  if (!opened.Opened()) {
    wl::MessageBeep(wl::MB_ICONEXCLAMATION);
    wl::MessageBox(GetParent() ? GetParent()->GetHandle() : wl::kNoHandle, opened.failure.c_str(), "",
                   wl::MB_OK | wl::MB_ICONEXCLAMATION);
  }
}

CAboutDlg::CAboutDlg(wl::TWindow* parent, wl::TModule* module)
    : wl::TDialog(parent, kAboutTemplate, module), link_(new CLinkStatic(this, kIdLink, module)) {}

wl::LRESULT CAboutDlg::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  // A command with this id but no control handle is no notification from the link and goes to the
  // base class.
  if (static_cast<int>(id) == kIdLink && control != wl::kNoHandle) {
    switch (notifyCode) {
      case wl::STN_CLICKED: link_->Clicked(); break;
      case wl::STN_MOUSEENTER: link_->MouseEntered(); break;
      case wl::STN_MOUSELEAVE: link_->MouseLeft(); break;
      default: break;
    }
    return 0;
  }
  return wl::TDialog::EvCommand(id, control, notifyCode);
}

}  // namespace dutyroll
