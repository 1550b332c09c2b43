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
class o_sema : public o_signal_base {
 protected:
  o_sema(const o_base& o, SeCopy c) : o_signal_base(o, c) {}
};
class o_sema_t : public o_sema {
 public:
  explicit o_sema_t(const o_base& o) : o_sema(o, SeCopy{}) { Accept(SeClass::o_sema_t, OBJTYPE == 7); }

 protected:
  o_sema_t(const o_base& o, SeCopy c) : o_sema(o, c) {}
};
class o_sema_s : public o_sema {
 public:
  explicit o_sema_s(const o_base& o) : o_sema(o, SeCopy{}) { Accept(SeClass::o_sema_s, OBJTYPE == 6); }

 protected:
  o_sema_s(const o_base& o, SeCopy c) : o_sema(o, c) {}
};
class o_sema_i : public o_sema {
 public:
  explicit o_sema_i(const o_base& o) : o_sema(o, SeCopy{}) { Accept(SeClass::o_sema_i, OBJTYPE == 8); }

 protected:
  o_sema_i(const o_base& o, SeCopy c) : o_sema(o, c) {}
};
class o_sema_h : public o_sema {
 public:
  explicit o_sema_h(const o_base& o) : o_sema(o, SeCopy{}) { Accept(SeClass::o_sema_h, OBJTYPE == 20); }

 protected:
  o_sema_h(const o_base& o, SeCopy c) : o_sema(o, c) {}
};
class o_sema_routine : public o_sema {
 public:
  explicit o_sema_routine(const o_base& o) : o_sema(o, SeCopy{}) { Accept(SeClass::o_sema_routine, OBJTYPE == 30); }

 protected:
  o_sema_routine(const o_base& o, SeCopy c) : o_sema(o, c) {}
};
