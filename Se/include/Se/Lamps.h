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
class o_lmpoff : public o_lamp {
 public:
  explicit o_lmpoff(const o_base& o) : o_lamp(o, SeCopy{}) { Accept(SeClass::o_lmpoff, OBJTYPE == 15 || OBJTYPE == 16); }

 protected:
  o_lmpoff(const o_base& o, SeCopy c) : o_lamp(o, c) {}
};
class o_lmpoff_req : public o_lmpoff {
 public:
  explicit o_lmpoff_req(const o_base& o) : o_lmpoff(o) { Accept(SeClass::o_lmpoff_req, OBJTYPE == 15); }

 protected:
  o_lmpoff_req(const o_base& o, SeCopy c) : o_lmpoff(o, c) {}
};
class o_swlamp : public o_lamp {
 public:
  explicit o_swlamp(const o_base& o) : o_lamp(o, SeCopy{}) { Accept(SeClass::o_swlamp, OBJTYPE == 14); }

 protected:
  o_swlamp(const o_base& o, SeCopy c) : o_lamp(o, c) {}
};
class o_voice : public o_lamp {
 public:
  explicit o_voice(const o_base& o) : o_lamp(o, SeCopy{}) { Accept(SeClass::o_voice, OBJTYPE == 17 || OBJTYPE == 19); }

 protected:
  o_voice(const o_base& o, SeCopy c) : o_lamp(o, c) {}
};
class o_voice_win : public o_voice {
 public:
  explicit o_voice_win(const o_base& o) : o_voice(o) { Accept(SeClass::o_voice_win, OBJTYPE == 19); }

 protected:
  o_voice_win(const o_base& o, SeCopy c) : o_voice(o, c) {}
};
class o_lmpulse : public o_lamp {
 public:
  explicit o_lmpulse(const o_base& o) : o_lamp(o, SeCopy{}) { Accept(SeClass::o_lmpulse, OBJTYPE == 18); }

 protected:
  o_lmpulse(const o_base& o, SeCopy c) : o_lamp(o, c) {}
};
class o_locksw_all : public o_lamp {
 public:
  explicit o_locksw_all(const o_base& o) : o_lamp(o, SeCopy{}) { Accept(SeClass::o_locksw_all, OBJTYPE == 22); }

 protected:
  o_locksw_all(const o_base& o, SeCopy c) : o_lamp(o, c) {}
};
class o_locksw_odd : public o_lamp {
 public:
  explicit o_locksw_odd(const o_base& o) : o_lamp(o, SeCopy{}) { Accept(SeClass::o_locksw_odd, OBJTYPE == 24); }

 protected:
  o_locksw_odd(const o_base& o, SeCopy c) : o_lamp(o, c) {}
};
class o_locksw_even : public o_lamp {
 public:
  explicit o_locksw_even(const o_base& o) : o_lamp(o, SeCopy{}) { Accept(SeClass::o_locksw_even, OBJTYPE == 23); }

 protected:
  o_locksw_even(const o_base& o, SeCopy c) : o_lamp(o, c) {}
};
class o_counter : public o_lamp {
 public:
  explicit o_counter(const o_base& o) : o_lamp(o, SeCopy{}) { Accept(SeClass::o_counter, OBJTYPE == 25); }
  // Reads the element at the address; keeps OBJTYPE only when it is 25.
  explicit o_counter(recstore::DbAddr address) : o_counter(o_base(address)) {}

 protected:
  o_counter(const o_base& o, SeCopy c) : o_lamp(o, c) {}
};
class o_permit : public o_lamp {
 public:
  explicit o_permit(const o_base& o) : o_lamp(o, SeCopy{}) { Accept(SeClass::o_permit, OBJTYPE == 29); }

 protected:
  o_permit(const o_base& o, SeCopy c) : o_lamp(o, c) {}
};
