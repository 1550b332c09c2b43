#pragma once
// Number boards: hard boards (type 11), soft boards (type 12) and the haul
// boards (o_peregon, a soft board whose element, or whose master, leads two
// or more slaves). Recognisers as in Tracks.h.
#include "Se/Signals.h"

class o_numbas : public o_signal_base {
 protected:
  o_numbas(const o_base& o, SeCopy c) : o_signal_base(o, c) {}
};
class o_numberHard : public o_numbas {
 public:
  explicit o_numberHard(const o_base& o) : o_numbas(o, SeCopy{}) { Accept(SeClass::o_numberHard, OBJTYPE == 11); }

 protected:
  o_numberHard(const o_base& o, SeCopy c) : o_numbas(o, c) {}
};
class o_number : public o_numberHard {
 public:
  explicit o_number(const o_base& o) : o_numberHard(o) { Accept(SeClass::o_number, true); }

 protected:
  o_number(const o_base& o, SeCopy c) : o_numberHard(o, c) {}
};
class o_numberSoft : public o_numbas {
 public:
  explicit o_numberSoft(const o_base& o) : o_numbas(o, SeCopy{}) { Accept(SeClass::o_numberSoft, OBJTYPE == 12); }

 protected:
  o_numberSoft(const o_base& o, SeCopy c) : o_numbas(o, c) {}
};
class o_peregon : public o_numberSoft {
 public:
  // A soft board taken as a haul board (the classification decides which).
  explicit o_peregon(const o_base& o) : o_numberSoft(o) { Accept(SeClass::o_peregon, true); }
};
