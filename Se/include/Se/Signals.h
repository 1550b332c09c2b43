#pragma once
// Signals: the signal-like base (o_signal_base, also the base of lamps and
// number boards) and the signal kinds. Recognisers as in Tracks.h.
#include "Se/Tracks.h"

class o_signal_base : public o_spaint {
 public:
  // Reads the element at the address, of this class, not recognised.
  explicit o_signal_base(recstore::DbAddr address) : o_spaint(o_base(address), SeCopy{}) {}

 protected:
  o_signal_base(const o_base& o, SeCopy c) : o_spaint(o, c) {}
};
SE_ELEMENT_BASE(o_sema, o_signal_base);
SE_ELEMENT_CLASS(o_sema_t, o_sema, OBJTYPE == 7);
SE_ELEMENT_CLASS(o_sema_s, o_sema, OBJTYPE == 6);
SE_ELEMENT_CLASS(o_sema_i, o_sema, OBJTYPE == 8);
SE_ELEMENT_CLASS(o_sema_h, o_sema, OBJTYPE == 20);
SE_ELEMENT_CLASS(o_sema_routine, o_sema, OBJTYPE == 30);
