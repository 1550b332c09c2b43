#pragma once
// The list box of the coloured lists (the yards' track and train lists,
// the repair duties): it draws every item itself in the weight and colour
// that the derived list chooses, and keeps one tooltip tool per item so
// that only an item whose text does not fit shows its whole text in a tip.
// GUI thread only.
#include <map>
#include <string>

#include "wl/dc.h"
#include "wl/dialog.h"

// The tools of a list's tooltip: one per item id, each with the rectangle
// it answers in and its text. The list does not own it; a tooltip whose
// window is gone touches nothing.
class CListTooltip {
 public:
  struct Tool {
    wl::TRect rect;
    std::string text;
  };
  // The whole window's tool id, which SetTooltip removes first.
  static constexpr int kWholeWindowTool = -1;

  bool IsWindow() const { return alive_; }
  void DestroyWindow() { alive_ = false; }
  bool IsWindowEnabled() const { return enabled_; }
  void EnableWindow(bool on) { enabled_ = on; }
  void Activate(bool on) { active_ = on; }
  bool IsActive() const { return active_; }
  void Show() { shown_ = true; }
  bool IsShown() const { return shown_; }

  // With TTF_SUBCLASS, as the list adds them.
  void AddTool(int id, const wl::TRect& rect, const std::string& text) { tools_[id] = {rect, text}; }
  void DelTool(int id) { tools_.erase(id); }
  const Tool* GetTool(int id) const;
  bool SetToolRect(int id, const wl::TRect& rect);
  int GetToolCount() const { return static_cast<int>(tools_.size()); }
  // The text of the tool whose rectangle holds the point; empty for none
  // (an empty rectangle holds nothing).
  std::string TextAt(const wl::TPoint& point) const;

 private:
  std::map<int, Tool> tools_;
  bool alive_ = true, enabled_ = false, active_ = false, shown_ = false;
};

// An item's style, filled with the defaults and handed to GetItemStyle.
struct TItemStyle {
  wl::TFont font;
  int weight = wl::FW_NORMAL;
  wl::TColor textColor = 0;
};

class CDrawListBox : public wl::TListBox {
 public:
  // The owner-drawn states of an item.
  enum : unsigned { ODS_SELECTED = 0x1, ODS_DISABLED = 0x4, ODS_FOCUS = 0x10 };
  // The longest item text drawn, with its terminator.
  static constexpr size_t kItemTextBytes = 200;

  CDrawListBox(wl::TWindow* parent, int resourceId, wl::TModule* module = nullptr);
  CDrawListBox(wl::TWindow* parent, int id, int x, int y, int w, int h, wl::TModule* module = nullptr);

  // The derived list's choice of an item's weight and text colour.
  virtual void GetItemStyle(int index, TItemStyle& style) = 0;

  // Keeps the tooltip (not owned) and, while its window exists, builds a
  // tool for every item that has a text: a missing one is added, one with
  // a rectangle follows its item, one with an empty rectangle stays so.
  void SetTooltip(CListTooltip* tooltip);
  CListTooltip* Tooltip() const { return tooltip_; }

  // The toolkit's drawing of an item: the selected item is the focused one
  // while the list is enabled.
  void DrawItem(wl::TDC& dc, int index, const wl::TRect& rect, bool selected) override;
  // One item in the owner-drawn states `state` (ODS_*).
  void DrawItemState(wl::TDC& dc, int index, const wl::TRect& rect, unsigned state);
  // A move of the mouse over the list: movements below 2 pixels either way
  // are ignored; otherwise a disabled tooltip is enabled, activated and shown.
  void EvMouseMove(const wl::TPoint& point);
  // After scrolling (the items drawn anew), the tools with a rectangle
  // follow their items.
  void EvVScroll();
  // TTN_SHOW for an item: true (the tip is kept back) when its tool has an
  // empty rectangle.
  bool KeepTipBack(int item) const;
  // An item's rectangle as it was last drawn; empty before that.
  wl::TRect DrawnItemRect(int index) const;

 protected:
  void MakeWidget() override;

 private:
  bool HasLiveTooltip() const { return tooltip_ != nullptr && tooltip_->IsWindow(); }
  CListTooltip* tooltip_ = nullptr;
  // Where each item was drawn last: the tools' rectangles follow it.
  std::map<int, wl::TRect> drawn_;
};
