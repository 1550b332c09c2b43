// The telecontrol indicator of the main tool bar (see TuToolBar.h).
#include "Tu/TuToolBar.h"

#include <vector>

#include "Tu/TuPeriodic.h"
#include "qzlib/GameClock.h"
#include "vel/CommandIds.h"
#include "wl/controlbar.h"
#include "wl/lang.h"

namespace {

// The main tool bar: a window of the frame, not of a game.
wl::TControlBar* g_bar = nullptr;

}  // namespace

void SetTuToolBar(wl::TControlBar* bar) { g_bar = bar; }

TLangImageGadget* TuToolBarIndicator() {
  return g_bar ? dynamic_cast<TLangImageGadget*>(g_bar->GadgetWithId(kTuToolBarIndicator)) : nullptr;
}

void UpdateTuToolBarIndicator(TuSystem& system) {
  if (!g_bar) return;
  const bool wanted = system.ready && system.OptionOn(kTuOptToolBarIndicator);
  const std::vector<unsigned> ids = g_bar->GadgetIds();
  size_t at = ids.size();
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == kTuToolBarIndicator) at = i;
  const bool shown = at < ids.size();
  if (wanted == shown) return;
  if (!wanted) {
    // The separator after it, the indicator, the separator before it.
    if (at + 1 < ids.size() && ids[at + 1] == 0) g_bar->RemoveAt(at + 1);
    g_bar->RemoveAt(at);
    if (at > 0 && ids[at - 1] == 0) g_bar->RemoveAt(at - 1);
    return;
  }
  const size_t before = ids.size() >= 2 ? ids.size() - 2 : 0;
  g_bar->InsertSeparatorAt(before);
  g_bar->InsertAt(before + 1, std::make_unique<TLangImageGadget>(kTuIndicatorStrip, kTuToolBarIndicator,
                                                                 kTuIndicatorImages, 0));
  g_bar->InsertSeparatorAt(before + 2);
  SetTuToolImage(system, 0, GameClock::Instance().Now());
}

void ShowTuToolImage(const TuSystem& system) {
  if (TLangImageGadget* indicator = TuToolBarIndicator()) indicator->SelectImage(system.toolImage);
}
