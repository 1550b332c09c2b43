// The classification of a generic element into its concrete class: the
// element is offered to each class's recogniser in a fixed order and the
// first that keeps its OBJTYPE wins.
#include "Se/Boards.h"
#include "Se/Lamps.h"
#include "Se/Signals.h"
#include "Se/Tracks.h"
#include "qzlib/error.h"

namespace {

template <typename C>
o_base Offer(const o_base& o) {
  // Only the o_base part of the recogniser's object survives the return, so its verdict has to be
  // readable there: OBJTYPE is 0 when the class refused the element.
  return C(o);
}

// Soft boards become haul boards when they, or the element their state
// index repeats, lead two or more slaves.
o_base OfferBoard(const o_base& o) {
  // The hard board is tried first. A soft board with exactly one slave stays soft; only one
  // without slaves looks to its master, and only when that is another element. If both refuse, the
  // returned OBJTYPE of 0 passes the element on to the next recogniser.
  o_number hard(o);
  if (hard.OBJTYPE != 0) return hard;
  o_numberSoft soft(o);
  if (soft.OBJTYPE == 0) return soft;
  if (o.SlaveCount() >= 2) return o_peregon(o);
  if (o.SlaveCount() == 0) {
    const recstore::DbAddr master = o.Find();
    if (master != 0 && master != o.Address() && o_base(master).SlaveCount() >= 2) return o_peregon(o);
  }
  return soft;
}

using Recogniser = o_base (*)(const o_base&);
// An element that two classes would accept goes to the earlier one, so moving a line can change
// the class of existing elements.
constexpr Recogniser kOrder[] = {
    &Offer<o_switch>,     &Offer<o_strip>,       &Offer<o_lamp>,        &Offer<o_lmpoff>,      &Offer<o_lmpoff_req>,
    &Offer<o_swlamp>,     &OfferBoard,           &Offer<o_sema_t>,      &Offer<o_sema_s>,      &Offer<o_sema_i>,
    &Offer<o_sema_h>,     &Offer<o_sema_routine>, &Offer<o_approach>,   &Offer<o_bound>,       &Offer<o_hole>,
    &Offer<o_fake>,       &Offer<o_voice>,       &Offer<o_voice_win>,   &Offer<o_lmpulse>,     &Offer<o_locksw_all>,
    &Offer<o_locksw_odd>, &Offer<o_locksw_even>, &Offer<o_counter>,     &Offer<o_permit>,
};
static_assert(std::size(kOrder) == 24);

}  // namespace

// Only the types some class accepts reach the recognisers (a board's
// recogniser reads the store).
bool IsKnownObjectType(int type) {
  // Besides 0, which marks a refusal, the numbers 10, 13, 21, 26 and 27 are gaps in the range. A
  // type that a new recogniser accepts must be added here too, or its elements are never offered.
  switch (type) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 11: case 12: case 14: case 15:
    case 16: case 17: case 18: case 19: case 20: case 22: case 23: case 24: case 25: case 28: case 29: case 30:
      return true;
    default:
      return false;
  }
}

// The type is taken as an unsigned byte, the same way ClassifyFromOutside reports it.
bool IsClassifiable(const o_base& object) { return IsKnownObjectType(static_cast<unsigned char>(object.OBJTYPE)); }

// Leaves the object unchanged and answers o_base when no class takes it, where ClassifyObject
// treats that as a system failure.
SeClass ClassOf(const o_base& object) {
  if (!IsClassifiable(object)) return SeClass::o_base;
  for (Recogniser offer : kOrder) {
    o_base candidate = offer(object);
    if (candidate.OBJTYPE != 0) return candidate.Class();
  }
  return SeClass::o_base;
}

// Replaces the object by the form its recogniser returned, so callers go on with the classified
// element.
void ClassifyObject(o_base& object) {
  if (IsClassifiable(object)) {
    for (Recogniser offer : kOrder) {
      o_base candidate = offer(object);
      if (candidate.OBJTYPE != 0) {
        object = candidate;
        return;
      }
    }
  }
  SystemFailureAt("A", "object", 75);
}

// Turns an unknown type into a logged refusal before ClassifyObject, which would end in a system
// failure, is reached.
bool ClassifyFromOutside(o_base& object) {
  if (!IsClassifiable(object)) {
    LogError("Объект %s неизвестного типа %d отклонён", object.FullName().c_str(),
             static_cast<unsigned char>(object.OBJTYPE));
    return false;
  }
  ClassifyObject(object);
  return true;
}

const char* SeClassName(SeClass c) {
  static const char* const kNames[] = {
      "o_base",       "o_switch",     "o_strip",       "o_lamp",        "o_lmpoff",     "o_lmpoff_req", "o_swlamp",
      "o_number",     "o_numberSoft", "o_peregon",     "o_sema_t",      "o_sema_s",     "o_sema_i",     "o_sema_h",
      "o_sema_routine", "o_approach", "o_bound",       "o_hole",        "o_fake",       "o_voice",      "o_voice_win",
      "o_lmpulse",    "o_locksw_all", "o_locksw_odd",  "o_locksw_even", "o_counter",    "o_permit",     "o_spaint",
      "o_ipaint",     "o_signal_base", "o_sema",       "o_numbas",      "o_numberHard",
  };
  // Checks only the number of names. Their order must follow SeClass by hand, since the
  // enumerator's value is the subscript.
  static_assert(std::size(kNames) == static_cast<size_t>(SeClass::o_numberHard) + 1);
  return kNames[static_cast<size_t>(c)];
}
