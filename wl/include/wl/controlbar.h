#pragma once
// Control bars: a row of button gadgets and separators along an edge of a
// decorated frame (a tool bar). A click on an enabled command button sends
// the button's command to the frame, which routes it as a menu command (the
// active MDI child's client window first). A non-exclusive button is a
// toggle: its state comes from the command's enabler, as a menu item's check
// mark does. On every idle turn the bar asks the frame's enablers for each
// button's state and repaints what changed.
//
// A dockable bar is docked at an edge of the frame or floats over it as a
// small window of its own. Dragging it by a point of its surface and letting
// go over the frame docks it: over the upper quarter at the top, the lower
// quarter at the bottom, between them over the left or the right half at
// that side (the bar then stands upright), and tells the bar (EvDocked);
// letting go outside the frame lets it float there.
#include <memory>
#include <string>
#include <vector>

#include "wl/dc.h"
#include "wl/gadget.h"
#include "wl/mdi.h"
#include "wl/window.h"

namespace wl {

// Edge codes of docking; alNone is a floating bar.
enum TAbsLocation { alNone = 0, alTop = 1, alBottom = 2, alLeft = 3, alRight = 4 };

class TControlBar : public TWindow {
 public:
  static constexpr int kSeparatorWidth = 6;
  // Button gadgets are drawn in squares of this side (the glyph centred).
  static constexpr int kButtonSide = 24;

  explicit TControlBar(TWindow* parent, const TFont* font = nullptr, TModule* module = nullptr);
  ~TControlBar() override;

  // A button in a square of kButtonSide, or wider (the place of a control
  // laid over it).
  void Insert(std::unique_ptr<TButtonGadget> gadget, int width = kButtonSide);
  void InsertSeparator(int width = kSeparatorWidth);
  // The same at place `index` of the gadgets (separators count; past the
  // end: at the end).
  void InsertAt(size_t index, std::unique_ptr<TButtonGadget> gadget, int width = kButtonSide);
  void InsertSeparatorAt(size_t index, int width = kSeparatorWidth);
  // Removes the gadget with this id; false when there is none.
  bool Remove(unsigned id);
  // Removes the gadget or separator at place `index`; false past the end.
  bool RemoveAt(size_t index);
  TButtonGadget* GadgetWithId(unsigned id) const;
  // The ids of the gadgets in order, 0 for a separator.
  std::vector<unsigned> GadgetIds() const;
  // The gadget's place in the bar (empty when there is none).
  TRect GadgetBounds(unsigned id) const;
  // The gadget under a client point, 0 for none or a separator.
  unsigned GadgetAt(TPoint p) const;

  // Places the gadgets again and repaints.
  void LayoutSession();
  // An upright bar stacks its gadgets from the top down.
  void SetVertical(bool vertical);
  bool IsVertical() const { return vertical_; }
  // Asks the enablers of the frame for every button's state; true when one
  // changed (the bar then repaints).
  bool UpdateButtonStates();
  // How stale the buttons may grow while only timers run: an idle turn asks
  // the enablers again after any other event (ActivityCount), and after only
  // timers once this long has passed; a press always asks first.
  static constexpr int64_t kTimerOnlyRefreshMs = 250;
  // Whether an idle turn asks the enablers, from the activity count and the
  // steady clock (ms) now and at the last asking (none yet: a negative time).
  static bool EnablersDue(uint64_t activity, int64_t nowMs, uint64_t lastActivity, int64_t lastMs);
  // What a click on the gadget does: an enabled command or toggle button
  // sends its command to the frame. False when the gadget is missing or
  // disabled.
  bool PressGadget(unsigned id);

  // The hint of a gadget: the tool tip over it (the default has none).
  virtual std::string GadgetHint(unsigned id);

  const TFont& GetFont() const { return font_; }

  // A bar made without WS_VISIBLE stays hidden when its frame shows.
  void SetupWindow() override;
  void Paint(TDC& dc, bool erase, TRect& rect) override;
  void EvSize(unsigned sizeType, const TSize& size) override;
  bool IdleAction(long idleCount) override;
  LRESULT WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void CreateScreenObject() override;
  // A press that goes nowhere else; the dockable bar starts a drag.
  virtual void EvBarButtonDown(TPoint) {}
  virtual void EvBarButtonUp(TPoint) {}
  // Whether a press on a gadget that takes no click (an indicator, a
  // disabled button) goes on as a press of the bar (a drag).
  virtual bool DragsFromGadgets() const { return false; }

 private:
  struct Item {
    std::unique_ptr<TButtonGadget> button;  // none: a separator
    int width = 0;
    TRect bounds;
    std::unique_ptr<TDib> glyph;
    bool glyphLoaded = false;
    unsigned glyphVersion = 0;  // of the gadget, when the glyph was made
  };
  void InsertItem(size_t index, Item item);
  const Item* ItemWithId(unsigned id) const;
  void PaintItem(TDC& dc, Item& item);

  std::vector<Item> items_;
  TFont font_;
  unsigned pressed_ = 0;  // the gadget the left button went down on
  bool vertical_ = false;
  uint64_t enabledAtActivity_ = 0;  // ActivityCount at the last asking
  int64_t enabledAtMs_ = -1;        // the steady clock then (-1: never asked)
};

class TDockableControlBar : public TControlBar {
 public:
  explicit TDockableControlBar(TWindow* parent, const TFont* font = nullptr, TModule* module = nullptr);

  TAbsLocation Edge() const { return edge_; }
  // Inserts the bar into its decorated frame at the edge and tells the bar
  // (EvDocked), as the user's docking does; alNone floats it where it is.
  void DockAt(TAbsLocation edge);
  // Takes the bar out of the frame's edges: a small window of its own with
  // its top left at the screen point.
  void FloatAt(TPoint screen);
  bool IsFloating() const { return edge_ == alNone; }
  // The edge a drop at a point of the frame's client area docks at, or
  // alNone outside it.
  static TAbsLocation EdgeForDrop(const TRect& frameClient, TPoint p);
  // The frame's notification that the bar has been docked at `edge`.
  virtual bool EvDocked(TAbsLocation edge);

 protected:
  void EvBarButtonDown(TPoint p) override;
  void EvBarButtonUp(TPoint p) override;

 private:
  TAbsLocation edge_ = alTop;
  bool dragging_ = false;
};

// A dockable bar that starts a drag from any point of its surface that
// takes no click, the free space of its gadgets included.
class TAnywhereDraggableControlBar : public TDockableControlBar {
 public:
  using TDockableControlBar::TDockableControlBar;

 protected:
  bool DragsFromGadgets() const override { return true; }
};

}  // namespace wl
