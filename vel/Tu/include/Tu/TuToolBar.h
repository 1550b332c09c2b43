#pragma once
// The telecontrol indicator of the main tool bar: a picture of the strip
// 29 of the language pack (30 pictures) that shows the state of the last
// command sent (TuSystem::toolImage), between two separators before the
// bar's last two gadgets. Shown while telecontrol is ready and option 26
// is on. GUI thread only.
#include "Tu/TuSystem.h"

namespace wl {
class TControlBar;
}
class TLangImageGadget;

inline constexpr unsigned kTuIndicatorStrip = 29;
inline constexpr int kTuIndicatorImages = 30;

// The main tool bar, handed over by the start-up once the frame has it;
// none forgets it (a bar that is going away).
void SetTuToolBar(wl::TControlBar* bar);
// Puts the indicator on the bar when telecontrol is ready and option 26 is
// on, at image 0; takes it off, with its separators, when the option is off.
void UpdateTuToolBarIndicator(TuSystem& system);
// Shows the system's image on the indicator.
void ShowTuToolImage(const TuSystem& system);
// The indicator on the bar, or none.
TLangImageGadget* TuToolBarIndicator();
