// The status bar of the main window with the clock gadget.
#include "frame/MainFrame.h"

#include <cstring>

#include "FrameInternal.h"
#include "frame/Clock.h"
#include "qzlib/trace.h"
#include "wl/lang.h"

using namespace wl;
using namespace frame_detail;

namespace {
// The clock gadget's tool tip: the time and the date of the game.
std::string ClockTipText() {
  // One snapshot serves both the time and the date, so they cannot disagree around midnight.
  const ClockFacts facts = CurrentClockFacts();
  return ClockText(facts) + "  " + DateText(nullptr, facts.now);
}
}  // namespace

TVelStatusBar::TVelStatusBar(TWindow* frame, TBorderStyle style, unsigned modeIndicators, const TFont* font,
                             TModule* module)
    : TStatusBar(frame, style, modeIndicators, font, module) {
}

TVelStatusBar::~TVelStatusBar() {
  DestroyScreenObject();
  // Only the registered bar removes the message hook; without this the hook would outlive the bar
  // it was set for.
  if (g_statusBar == this) {
    SetMessageBarHook(nullptr);
    g_statusBar = nullptr;
  }
}

void TVelStatusBar::EvSize(unsigned sizeType, const TSize& size) {
  TStatusBar::EvSize(sizeType, size);
  // The tool tip's area does not move by itself, so it is set again from the clock gadget's new
  // bounds.
  if (TGadget* g = GadgetWithId(static_cast<int>(kClockGadgetId))) SetToolRect(kClockGadgetId, g->GetBounds());
}

LRESULT TVelStatusBar::EvNotify(unsigned id, NMHDR& info) {
  LRESULT r = TStatusBar::EvNotify(id, info);
  if (info.code == TTN_NEEDTEXT && info.idFrom == kClockGadgetId) {
    auto& tip = reinterpret_cast<TToolTipText&>(info);
    // The text is made at each request, so the tip shows the present time.
    std::string text = ClockTipText();
    // strncpy adds no terminator when the text fills the buffer, so the last byte is set by hand.
    std::strncpy(tip.szText, text.c_str(), sizeof tip.szText - 1);
    tip.szText[sizeof tip.szText - 1] = 0;
  }
  return r;
}

