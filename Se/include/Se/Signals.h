#pragma once
// Signals: the signal-like base (o_signal_base, also the base of lamps and
// number boards) and the signal kinds. Recognisers as in Tracks.h.
//
// Each kind fixes which state codes mean open and closed; the rest of the
// system asks the signal (o_sema::IsOpen, o_sema::OpenStateCode) and never
// compares signal states with numbers of its own. A signal stands at one
// end (STAGE_END) of its track section's picture and is a slave of that
// section in SLAVE_SET. The searches here (the section of a signal, the
// signal at a joint, the next signal ahead, the nearest unit approaching a
// signal) read the record store and the adjacency: model lock held.
#include <climits>
#include <vector>
#include <cstdint>
#include <string>
#include <utility>

#include "Se/Tracks.h"
#include "recstore/schema.h"

class o_signal_base : public o_spaint {
 public:
  // Reads the element at the address, of this class, not recognised.
  explicit o_signal_base(recstore::DbAddr address) : o_spaint(o_base(address), SeCopy{}) {}

 protected:
  o_signal_base(const o_base& o, SeCopy c) : o_spaint(o, c) {}
};

// The approach search's answer.
struct ApproachResult {
  recstore::DbAddr unit = 0;  // 0 = none
  int32_t distance = INT_MAX;  // metres; INT_MAX = none
  int32_t foundByTail = 0;
  int32_t spare = 0;
  int32_t steps = 0;  // sections stepped back before the unit was found
  int32_t kind = 0;   // the unit's TIP_PE
};

class o_sema : public o_signal_base {
 public:
  // The element as a signal; its kind comes from its OBJTYPE.
  explicit o_sema(const o_base& signal) : o_signal_base(signal, SeCopy{}) {}

  // The live state at the signal's index means open for its kind.
  bool IsOpen() const;
  // The state code of the open or the closed signal of its kind.
  int OpenStateCode(bool open) const;
  // The signal's section (its master) and the section joined at the
  // signal's end of that section's picture; (0, 0) without a master
  // (logged).
  std::pair<recstore::DbAddr, recstore::DbAddr> TrackSection() const;
  // From the end section into the signal's section and out the other way,
  // then back, leads to the end section again.
  bool TrackSectionConsistent() const;
  // The master element's byte in the state view; 0 without a record.
  uint8_t MasterState() const;
  // The first signal of the same type met along the track beyond the
  // signal, 0 when none.
  recstore::DbAddr NextSignalAhead() const;
  // The rolling unit nearest to the signal, sought section by section
  // backwards up to `limit` sections (2 from an approach track on) and not
  // beyond another signal (found into `foundSignal`). False only when the
  // signal has no section.
  bool NearestApproachingUnit(ApproachResult& result, recstore::DbAddr& foundSignal, int limit) const;

 protected:
  o_sema(const o_base& o, SeCopy c) : o_signal_base(o, c) {}
};
SE_ELEMENT_CLASS(o_sema_t, o_sema, OBJTYPE == 7);
SE_ELEMENT_CLASS(o_sema_s, o_sema, OBJTYPE == 6);
SE_ELEMENT_CLASS(o_sema_i, o_sema, OBJTYPE == 8);
SE_ELEMENT_CLASS(o_sema_routine, o_sema, OBJTYPE == 30);

// The hump signal.
class o_sema_h : public o_sema {
 public:
  explicit o_sema_h(const o_base& o) : o_sema(o, SeCopy{}) { Accept(SeClass::o_sema_h, OBJTYPE == 20); }
  // Reads the element at the address; keeps OBJTYPE only when it is 20.
  explicit o_sema_h(recstore::DbAddr address) : o_sema_h(o_base(address)) {}
  // The direction letter after "hill": '+' 1, '-' 2, '0' 0; any other is
  // logged and gives 0.
  static int ButtonDirection(const std::string& buttonName);
  // The speed a unit may pass the open signal at: the high four bits of
  // GRADIENT in state 1, the low four in state 2, else 0.
  int AspectSpeed() const;

 protected:
  o_sema_h(const o_base& o, SeCopy c) : o_sema(o, c) {}
};

// A small owner of one signal-like element, asked whether it is open.
class o_signal {
 public:
  // Reads the element, gives it the class o_sema_i and classifies it, so it
  // answers as its actual class.
  explicit o_signal(recstore::DbAddr address);
  virtual ~o_signal();
  o_signal(const o_signal&) = delete;
  o_signal& operator=(const o_signal&) = delete;
  virtual bool IsOpen() const;
  virtual bool IsClosed() const { return !IsOpen(); }
  const o_base& Element() const { return *element_; }

 private:
  o_base* element_;
};

// Where two track sections meet: the picture element of the first at the
// joint, the element joined there, the end code, and whether the second
// section is the one reached from the joined element in direction 1.
struct SectionJoint {
  recstore::DbAddr element = 0;
  recstore::DbAddr neighbour = 0;
  int end = 0;
  bool direction = true;
};
SectionJoint FindSectionJoint(recstore::DbAddr first, recstore::DbAddr second);

// Types 7 and 30 go together; any other type only with itself.
bool SignalTypesCompatible(int a, int b);
// The first signal standing at the joint of the section towards the
// neighbour whose type fits (any with type 0); 0 when none. A section of 0
// is logged.
recstore::DbAddr SignalAtJoint(recstore::DbAddr section, recstore::DbAddr neighbour, int type);
// The signals standing at the joint of the section towards the neighbour
// (the slaves of its elements at that picture end), in the order found,
// each once; with a type other than 0 only that type, one per element.
std::vector<recstore::DbAddr> SignalsAtJoint(recstore::DbAddr section, recstore::DbAddr neighbour, int type);

// Passing signals on hauls, made for the physical layout.
std::string PassingSignalName(int counter, int firstStation, int lastStation, char stationByte);
// Makes `object` a stored passing signal (type 30) at the joint, with a
// state index taken below its station's range; a name that is empty, too
// long or taken, a joint without an element, or no free index leave it the
// empty object (the last logged).
void AddPassingSignal(o_base& object, const std::string& name, const SectionJoint& joint);
