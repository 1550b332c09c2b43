#pragma once
// Status bars: a row of text gadgets along the bottom of a frame, with tool
// tips. A gadget is a field with an id and a text; a time gadget asks a
// callback for its text once a second. The bar's tool tip covers the tools
// the program names (by gadget id and rectangle); when the pointer rests on
// one, the bar hears WM_NOTIFY with TTN_NEEDTEXT for that tool and shows the
// text its EvNotify put in the record.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wl/dc.h"
#include "wl/mdi.h"

namespace wl {

inline constexpr int TTN_NEEDTEXT = -520;
// The record of TTN_NEEDTEXT: the tool's id in the header; the handler
// writes the text (at most 79 characters and a zero) into szText.
struct TToolTipText {
  NMHDR hdr;
  char szText[80] = {};
};

class TGadget {
 public:
  explicit TGadget(int id) : id_(id) {}
  virtual ~TGadget() = default;
  int GetId() const { return id_; }
  // The gadget's place in the bar (set by the bar's layout).
  const TRect& GetBounds() const { return bounds_; }
  void SetBounds(const TRect& r) { bounds_ = r; }
  virtual std::string GetText() const { return {}; }
  // The width the gadget asks for with the bar's font metrics (0: share
  // what is left).
  virtual int DesiredWidth(TDC& dc) const;
  // Called once a second by the bar; true when the text changed.
  virtual bool Refresh() { return false; }

 private:
  int id_;
  TRect bounds_;
};

class TTextGadget : public TGadget {
 public:
  // numChars: the width in average characters (0: the rest of the bar).
  TTextGadget(int id, const char* text = "", int numChars = 0, bool shrinkWrap = false);
  std::string GetText() const override { return text_; }
  void SetText(const char* text);
  int DesiredWidth(TDC& dc) const override;

 protected:
  std::string text_;
  int numChars_;
  bool shrinkWrap_;
};

// A text gadget whose text comes from a callback (a clock).
class TTimeGadget : public TTextGadget {
 public:
  using TimeSource = std::function<std::string()>;
  TTimeGadget(int id, TimeSource source, const char* initialText, bool shrinkWrap = true);
  bool Refresh() override;

 private:
  TimeSource source_;
};

class TStatusBar : public TWindow {
 public:
  enum TBorderStyle { None, Plain, Raised, Recessed, Embossed };
  enum TModeIndicator { ExtendSelection = 1, CapsLock = 2, NumLock = 4, ScrollLock = 8, Overtype = 16,
                        RecordingMacro = 32 };
  TStatusBar(TWindow* parent = nullptr, TBorderStyle style = Recessed, unsigned modeIndicators = 0,
             const TFont* font = nullptr, TModule* module = nullptr);
  ~TStatusBar() override;

  // The bar owns its gadgets; the first gadget (id 0) is the message field.
  void Insert(std::unique_ptr<TGadget> gadget);
  TGadget* GadgetWithId(int id) const;
  const std::vector<std::unique_ptr<TGadget>>& Gadgets() const { return gadgets_; }
  void SetText(const char* text);  // the message field
  // Places the gadgets again and repaints.
  void LayoutSession();
  const TFont& GetFont() const { return font_; }

  // The tool tip: tools by id with their rectangles in the bar.
  void SetToolRect(unsigned toolId, const TRect& rect);
  bool HasTool(unsigned toolId) const;
  TRect ToolRect(unsigned toolId) const;
  // The tip text of a tool as the bar's handlers give it (what a pointer
  // resting on the tool would show); empty when no handler gave one.
  std::string RequestToolTipText(unsigned toolId);

  // WM_NOTIFY: the record in lParam.
  virtual LRESULT EvNotify(unsigned id, NMHDR& info);
  void Paint(TDC& dc, bool erase, TRect& rect) override;
  void EvSize(unsigned sizeType, const TSize& size) override;
  void EvTimer(unsigned timerId) override;
  void SetupWindow() override;
  LRESULT WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void CreateScreenObject() override;

 private:
  std::vector<std::unique_ptr<TGadget>> gadgets_;
  std::vector<std::pair<unsigned, TRect>> tools_;
  TBorderStyle style_;
  TFont font_;
};

}  // namespace wl
