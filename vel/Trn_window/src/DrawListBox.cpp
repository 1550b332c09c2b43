/*
 * An owner-drawn list box whose tooltip appears only for items too wide for their row. Each
 * drawing records the item's rectangle and gives its tool either that rectangle or, when the text
 * fits, an empty one. The empty rectangle is thus a marker that SetTooltip, EvVScroll and
 * KeepTipBack read, and TextAt never matches it.
 */
#include "Trn_window/DrawListBox.h"

#include <cstdlib>

namespace {

// The system colour of an inactive border, behind a selected item of a
// list without the focus.
constexpr wl::TColor kInactiveBorder = wl::Rgb(180, 180, 180);
constexpr wl::TColor kFocusFrame = wl::Rgb(255, 0, 0);

// The last position of the mouse over any of the lists.
wl::TPoint& LastMousePosition() {
  // The start lies far enough outside that the first move inside any list counts as a real one.
  // The position is shared by all lists.
  static wl::TPoint last{-100, -100};
  return last;
}

}  // namespace

const CListTooltip::Tool* CListTooltip::GetTool(int id) const {
  const auto it = tools_.find(id);
  return it == tools_.end() ? nullptr : &it->second;
}

bool CListTooltip::SetToolRect(int id, const wl::TRect& rect) {
  const auto it = tools_.find(id);
  if (it == tools_.end()) return false;
  it->second.rect = rect;
  return true;
}

std::string CListTooltip::TextAt(const wl::TPoint& p) const {
  for (const auto& [id, tool] : tools_)
    if (!tool.rect.IsEmpty() && p.x >= tool.rect.left && p.x < tool.rect.right && p.y >= tool.rect.top &&
        p.y < tool.rect.bottom)
      return tool.text;
  return {};
}

CDrawListBox::CDrawListBox(wl::TWindow* parent, int resourceId, wl::TModule* module)
    : wl::TListBox(parent, resourceId, module) {}

CDrawListBox::CDrawListBox(wl::TWindow* parent, int id, int x, int y, int w, int h, wl::TModule* module)
    : wl::TListBox(parent, id, x, y, w, h, module) {}

// The style must be set before the base class creates the widget from Attr.
void CDrawListBox::MakeWidget() {
  Attr.Style |= wl::LBS_OWNERDRAWFIXED;
  wl::TListBox::MakeWidget();
}

void CDrawListBox::SetTooltip(CListTooltip* tooltip) {
  tooltip_ = tooltip;
  if (!HasLiveTooltip()) return;
  // The tool for the whole window goes first, since tools per item take its place.
  tooltip_->DelTool(CListTooltip::kWholeWindowTool);
  for (int i = 0; i < GetCount(); ++i) {
    const std::string text = GetString(i);
    if (text.empty()) continue;
    const wl::TRect rect = DrawnItemRect(i);
    if (const CListTooltip::Tool* tool = tooltip_->GetTool(i)) {
      // An empty rectangle means that the drawn text fits, so it must not be overwritten here.
      if (!tool->rect.IsEmpty()) tooltip_->SetToolRect(i, rect);
    } else {
      tooltip_->AddTool(i, rect, text);
    }
  }
}

void CDrawListBox::DrawItem(wl::TDC& dc, int index, const wl::TRect& rect, bool selected) {
  unsigned state = 0;
  if (!IsWindowEnabled()) state |= ODS_DISABLED;
  // A selected item drawn this way also counts as focused; the inactive background needs a direct
  // DrawItemState call with ODS_SELECTED alone.
  if (selected) state |= ODS_SELECTED | ODS_FOCUS;
  DrawItemState(dc, index, rect, state);
}

void CDrawListBox::DrawItemState(wl::TDC& dc, int index, const wl::TRect& rect, unsigned state) {
  if (index < 0 || index >= GetCount()) return;
  const std::string text = GetString(index);
  // A text that doesn't fit kItemTextBytes with its terminator is not drawn, and its rectangle is
  // not recorded.
  if (text.size() + 1 > kItemTextBytes) return;
  drawn_[index] = rect;

  TItemStyle style;
  style.textColor = wl::GetSysColor(wl::COLOR_WINDOWTEXT);
  // The default colour is set first, so GetItemStyle need change only what differs.
  GetItemStyle(index, style);
  wl::TFont font = style.font;
  font.weight = style.weight;
  dc.SelectObject(font);

  wl::TColor textColor = style.textColor;
  wl::TColor background = wl::GetSysColor(wl::COLOR_WINDOW);
  if (state & ODS_DISABLED) {
    background = wl::GetSysColor(wl::COLOR_BTNFACE);
  } else if ((state & ODS_SELECTED) && (state & ODS_FOCUS)) {
    textColor = wl::GetSysColor(wl::COLOR_HIGHLIGHTTEXT);
    background = wl::GetSysColor(wl::COLOR_HIGHLIGHT);
  } else if (state & ODS_SELECTED) {
    background = kInactiveBorder;
  }
  dc.FillRect(rect, wl::TBrush(background));

  const wl::TSize extent = dc.GetTextExtent(text);
  // In a row 100 wide, a text of 120 keeps the row's rectangle for its tip, while one of 80 gets
  // the empty rectangle.
  if (HasLiveTooltip() && tooltip_->GetTool(index) != nullptr)
    tooltip_->SetToolRect(index, rect.Width() >= extent.cx ? wl::TRect() : rect);

  const wl::TColor oldText = dc.SetTextColor(textColor);
  const wl::TColor oldBack = dc.SetBkColor(background);
  dc.TextOut(rect.left, rect.top, text);
  if (state & ODS_FOCUS) dc.FrameRect(rect, wl::TBrush(kFocusFrame));
  dc.SetTextColor(oldText);
  dc.SetBkColor(oldBack);
  dc.RestoreFont();
}

void CDrawListBox::EvMouseMove(const wl::TPoint& point) {
  wl::TPoint& last = LastMousePosition();
  // Moves of less than two pixels on both axes are dropped, so a mouse at rest doesn't bring the
  // tooltip back.
  if (std::abs(point.x - last.x) < 2 && std::abs(point.y - last.y) < 2) return;
  last = point;
  if (HasLiveTooltip() && !tooltip_->IsWindowEnabled()) {
    tooltip_->EnableWindow(true);
    tooltip_->Activate(true);
    tooltip_->Show();
  }
}

void CDrawListBox::EvVScroll() {
  if (!HasLiveTooltip()) return;
  for (int i = 0; i < GetCount(); ++i) {
    const CListTooltip::Tool* tool = tooltip_->GetTool(i);
    // Only items whose text was cut get their rectangle renewed, from the last one drawn.
    if (tool != nullptr && !tool->rect.IsEmpty()) tooltip_->SetToolRect(i, DrawnItemRect(i));
  }
}

wl::TRect CDrawListBox::DrawnItemRect(int index) const {
  const auto it = drawn_.find(index);
  return it == drawn_.end() ? wl::TRect() : it->second;
}

bool CDrawListBox::KeepTipBack(int item) const {
  if (!HasLiveTooltip()) return false;
  const CListTooltip::Tool* tool = tooltip_->GetTool(item);
  return tool != nullptr && tool->rect.IsEmpty();
}
