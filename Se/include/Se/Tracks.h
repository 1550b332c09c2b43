#pragma once
// Track elements: the painted elements (o_spaint) with the track strips and
// their kinds, and the switches (o_ipaint <- o_switch). Each class's public
// constructor recognises: it copies the element and keeps OBJTYPE only
// when the class accepts it (ClassifyObject offers the element in turn).
#include "Se/o_base.h"

class o_spaint : public o_base {
 protected:
  o_spaint(const o_base& o, SeCopy c) : o_base(o, c) {}
};
class o_strip : public o_spaint {
 public:
  explicit o_strip(const o_base& o) : o_spaint(o, SeCopy{}) { Accept(SeClass::o_strip, OBJTYPE == 3); }

 protected:
  o_strip(const o_base& o, SeCopy c) : o_spaint(o, c) {}
};
class o_approach : public o_strip {
 public:
  explicit o_approach(const o_base& o) : o_strip(o, SeCopy{}) { Accept(SeClass::o_approach, OBJTYPE == 1); }

 protected:
  o_approach(const o_base& o, SeCopy c) : o_strip(o, c) {}
};
class o_bound : public o_strip {
 public:
  explicit o_bound(const o_base& o) : o_strip(o, SeCopy{}) { Accept(SeClass::o_bound, OBJTYPE == 4); }

 protected:
  o_bound(const o_base& o, SeCopy c) : o_strip(o, c) {}
};
class o_hole : public o_strip {
 public:
  explicit o_hole(const o_base& o) : o_strip(o, SeCopy{}) { Accept(SeClass::o_hole, OBJTYPE == 5); }

 protected:
  o_hole(const o_base& o, SeCopy c) : o_strip(o, c) {}
};
class o_fake : public o_strip {
 public:
  explicit o_fake(const o_base& o) : o_strip(o, SeCopy{}) { Accept(SeClass::o_fake, OBJTYPE == 28); }

 protected:
  o_fake(const o_base& o, SeCopy c) : o_strip(o, c) {}
};
class o_ipaint : public o_base {
 protected:
  o_ipaint(const o_base& o, SeCopy c) : o_base(o, c) {}
};
class o_switch : public o_ipaint {
 public:
  explicit o_switch(const o_base& o) : o_ipaint(o, SeCopy{}) { Accept(SeClass::o_switch, OBJTYPE == 2); }

 protected:
  o_switch(const o_base& o, SeCopy c) : o_ipaint(o, c) {}
};
