#pragma once
// Lamps, sounds, lock lamps, counters and permits. Recognisers as in
// Tracks.h; o_lmpoff_req and o_voice_win first apply the test of their base,
// so in the classification's order they take nothing.
#include "Se/Signals.h"

class o_lamp : public o_signal_base {
 public:
  explicit o_lamp(const o_base& o) : o_signal_base(o, SeCopy{}) { Accept(SeClass::o_lamp, OBJTYPE == 9); }
  explicit o_lamp(recstore::DbAddr address) : o_lamp(o_base(address)) {}

 protected:
  o_lamp(const o_base& o, SeCopy c) : o_signal_base(o, c) {}
};
SE_ELEMENT_CLASS(o_lmpoff, o_lamp, OBJTYPE == 15 || OBJTYPE == 16);
SE_ELEMENT_REFINED(o_lmpoff_req, o_lmpoff, OBJTYPE == 15);
SE_ELEMENT_CLASS(o_swlamp, o_lamp, OBJTYPE == 14);
SE_ELEMENT_CLASS(o_voice, o_lamp, OBJTYPE == 17 || OBJTYPE == 19);
SE_ELEMENT_REFINED(o_voice_win, o_voice, OBJTYPE == 19);
SE_ELEMENT_CLASS(o_lmpulse, o_lamp, OBJTYPE == 18);
SE_ELEMENT_CLASS(o_locksw_all, o_lamp, OBJTYPE == 22);
SE_ELEMENT_CLASS(o_locksw_odd, o_lamp, OBJTYPE == 24);
SE_ELEMENT_CLASS(o_locksw_even, o_lamp, OBJTYPE == 23);
class o_counter : public o_lamp {
 public:
  explicit o_counter(const o_base& o) : o_lamp(o, SeCopy{}) { Accept(SeClass::o_counter, OBJTYPE == 25); }
  // Reads the element at the address; keeps OBJTYPE only when it is 25.
  explicit o_counter(recstore::DbAddr address) : o_counter(o_base(address)) {}

 protected:
  o_counter(const o_base& o, SeCopy c) : o_lamp(o, c) {}
};
SE_ELEMENT_CLASS(o_permit, o_lamp, OBJTYPE == 29);
