#pragma once
// The About box of the duty-shift component (template 101) and its link
// control `CLinkStatic` over static 206: the link's text in link colours,
// underlined while the mouse is over it, a tool tip, the pointing hand,
// and the address opened by the desktop's opener when it is clicked.
#include "Dutyroll/LinkAddress.h"
#include "wl/dialog.h"

#include <string>

namespace dutyroll {

enum : int { kAboutTemplate = 101, kIdLink = 206 };

class CLinkStatic : public wl::TStatic {
 public:
  CLinkStatic(wl::TWindow* parent, int resourceId, wl::TModule* module);
  // Attaching: the address from the text, the fonts, the size, the cursor
  // and the tool tip.
  void SetupWindow() override;

  // The setters repaint the control when it exists.
  void SetLinkAddress(const std::string& address);
  const std::string& LinkAddress() const { return address_; }
  const std::string& ToolTipText() const { return toolTip_; }
  // kSystemHover as the hover colour is the system's highlight colour.
  enum : uint32_t { kSystemHover = 0xFFFFFFFFu };
  void SetColours(uint32_t link, uint32_t visited, uint32_t hover);
  uint32_t LinkColour() const { return linkColour_; }
  uint32_t VisitedColour() const { return visitedColour_; }
  uint32_t HoverColour() const { return hoverColour_; }
  void SetVisited(bool visited);
  bool Visited() const { return visited_; }
  bool Hovering() const { return hovering_; }
  // 0: the default link cursor (the pointing hand).
  void SetLinkCursor(unsigned cursor);
  unsigned LinkCursor() const { return cursor_; }
  // 1: always underlined; -1: underlined while the mouse is over it; any
  // other value: never.
  void SetUnderlineMode(int mode);
  int UnderlineMode() const { return underline_; }
  void SetAutoSize(bool on);
  bool AutoSize() const { return autoSize_; }
  void SetToolTipPrefix(bool on);
  bool ToolTipPrefix() const { return prefix_; }
  // The program that opens the address (tests give their own).
  void SetOpener(std::string opener) { opener_ = std::move(opener); }

  // What the parent hands on from the control's notifications.
  void MouseEntered();
  void MouseLeft();
  void Clicked();
  // The colour the text is drawn in now.
  uint32_t TextColour() const;

 private:
  void Repaint();
  void Resize();
  void RenewToolTip();

  std::string address_, toolTip_;
  uint32_t linkColour_ = kLinkColour, visitedColour_ = kVisitedColour, hoverColour_ = kHoverColour;
  bool hovering_ = false, visited_ = false;
  int underline_ = -1;
  bool autoSize_ = true, prefix_ = true;
  unsigned cursor_ = 0;
  std::string opener_ = "xdg-open";
};

class CAboutDlg : public wl::TDialog {
 public:
  CAboutDlg(wl::TWindow* parent, wl::TModule* module);
  CLinkStatic& Link() { return *link_; }
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

 private:
  CLinkStatic* link_;  // a child: the dialog deletes it
};

}  // namespace dutyroll
