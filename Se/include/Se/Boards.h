#pragma once
// Number boards: hard boards (type 11), soft boards (type 12) and the haul
// boards (o_peregon, a soft board whose element, or whose master, leads two
// or more slaves). Recognisers as in Tracks.h.
#include "Se/Signals.h"

SE_ELEMENT_BASE(o_numbas, o_signal_base);
SE_ELEMENT_CLASS(o_numberHard, o_numbas, OBJTYPE == 11);
SE_ELEMENT_REFINED(o_number, o_numberHard, true);
SE_ELEMENT_CLASS(o_numberSoft, o_numbas, OBJTYPE == 12);
class o_peregon : public o_numberSoft {
 public:
  // A soft board taken as a haul board (the classification decides which).
  explicit o_peregon(const o_base& o) : o_numberSoft(o) { Accept(SeClass::o_peregon, true); }
};
