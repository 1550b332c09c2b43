#pragma once
// Lamps, sounds, lock lamps, counters and permits. Recognisers as in
// Tracks.h; o_lmpoff_req and o_voice_win first apply the test of their base,
// so in the classification's order they take nothing.
//
// The operations a class overrides are declared in it and hide those of
// o_spaint; the redraw pass calls them on an element of the class, with the
// old state (processed) and the new one (live). Everything runs on the GUI
// thread inside the redraw pass or under the model lock.
#include <cstdint>

#include "Se/Signals.h"
#include "Se/SoundMessages.h"

class o_lamp : public o_signal_base {
 public:
  explicit o_lamp(const o_base& o) : o_signal_base(o, SeCopy{}) { Accept(SeClass::o_lamp, OBJTYPE == 9); }
  explicit o_lamp(recstore::DbAddr address) : o_lamp(o_base(address)) {}
  // Only a plain lamp (type 9) that is lit in the state view is open.
  bool IsOpen() const;

 protected:
  o_lamp(const o_base& o, SeCopy c) : o_signal_base(o, c) {}
};

// The link-control lamp: lit while the link to a station's field equipment
// is lost; it starts to blink EXTENT_WAY seconds later (0 meaning 5) and is
// steady again STAGE_END seconds after the link is back.
class o_lmpoff : public o_lamp {
 public:
  explicit o_lmpoff(const o_base& o) : o_lamp(o, SeCopy{}) { Accept(SeClass::o_lmpoff, OBJTYPE == 15 || OBJTYPE == 16); }
  void StateChanged(int oldState, int newState);
  // STATE[1].ICCLR takes the colour of a good (STATE[2]) or lost (STATE[0])
  // link, in the image and the stored record, and so do the records of the
  // elements repeating the lamp; all are marked for redraw.
  void SetLinkColour(bool good);

 protected:
  o_lmpoff(const o_base& o, SeCopy c) : o_lamp(o, c) {}
};
SE_ELEMENT_REFINED(o_lmpoff_req, o_lmpoff, OBJTYPE == 15);

// The route blink lamp: its route's track elements blink while it is lit
// ([настройка] "Стр_Комплект" on).
class o_swlamp : public o_lamp {
 public:
  explicit o_swlamp(const o_base& o) : o_lamp(o, SeCopy{}) { Accept(SeClass::o_swlamp, OBJTYPE == 14); }
  void StateChanged(int oldState, int newState);
  void BuildPicture() {}

 protected:
  o_swlamp(const o_base& o, SeCopy c) : o_lamp(o, c) {}
};

// The sound element: a change of a type-19 element asks the main frame to
// sound it ([настройка] "Звук" on).
class o_voice : public o_lamp {
 public:
  explicit o_voice(const o_base& o) : o_lamp(o, SeCopy{}) { Accept(SeClass::o_voice, OBJTYPE == 17 || OBJTYPE == 19); }
  void StateChanged(int oldState, int newState);

 protected:
  o_voice(const o_base& o, SeCopy c) : o_lamp(o, c) {}
};
SE_ELEMENT_REFINED(o_voice_win, o_voice, OBJTYPE == 19);

// The pulse lamp: a blinking state falls back to the basic one at the first
// blink phase that shows the basic state.
class o_lmpulse : public o_lamp {
 public:
  explicit o_lmpulse(const o_base& o) : o_lamp(o, SeCopy{}) { Accept(SeClass::o_lmpulse, OBJTYPE == 18); }
  void AuxStateChanged(int oldDisplay, int newDisplay);

 protected:
  o_lmpulse(const o_base& o, SeCopy c) : o_lamp(o, c) {}
};
SE_ELEMENT_CLASS(o_locksw_all, o_lamp, OBJTYPE == 22);
SE_ELEMENT_CLASS(o_locksw_odd, o_lamp, OBJTYPE == 24);
SE_ELEMENT_CLASS(o_locksw_even, o_lamp, OBJTYPE == 23);

// The counter of button presses: its count (0..9999) is the number of its
// entry in the board-text table, shown as four digits.
class o_counter : public o_lamp {
 public:
  explicit o_counter(const o_base& o) : o_lamp(o, SeCopy{}) { Accept(SeClass::o_counter, OBJTYPE == 25); }
  // Reads the element at the address; keeps OBJTYPE only when it is 25.
  explicit o_counter(recstore::DbAddr address) : o_counter(o_base(address)) {}

  int32_t Count() const;
  // Stores count modulo 10000; a repeater keeps nothing.
  void SetCount(int64_t count);
  // The start count: the current one when a saved game goes on or on a
  // pupil's workstation, else the low byte of the address of the first
  // slave (or of the counter itself).
  void InitCount();
  // The picture, then the count in white on its first piece.
  void Paint(wl::TDC& dc);

 protected:
  o_counter(const o_base& o, SeCopy c) : o_lamp(o, c) {}
};

// The permission lamp: lit, it holds back the trains waiting on its
// master's approach and lets them appear after [ТренажерНастройка]
// "ЗадержкаПоявленияНаПодходе" seconds.
class o_permit : public o_lamp {
 public:
  explicit o_permit(const o_base& o) : o_lamp(o, SeCopy{}) { Accept(SeClass::o_permit, OBJTYPE == 29); }
  void StateChanged(int oldState, int newState);

 protected:
  o_permit(const o_base& o, SeCopy c) : o_lamp(o, c) {}
};

// A set of station numbers 1..79 (bit n for station n).
struct StationSet {
  uint8_t bits[10] = {};
  bool Has(int n) const { return n > 0 && n < 80 && (bits[n / 8] >> (n % 8) & 1) != 0; }
  void Set(int n) { if (n > 0 && n < 80) bits[n / 8] |= static_cast<uint8_t>(1u << (n % 8)); }
  void Clear() { for (uint8_t& b : bits) b = 0; }
  void Intersect(const StationSet& o) { for (int i = 0; i < 10; ++i) bits[i] &= o.bits[i]; }
  void Fill() { Clear(); for (int n = 1; n < 80; ++n) Set(n); }
};
// A station set from [section] key: a yes word names all stations, a list
// of numbers (station codes above 255) names those.
StationSet ReadStationSet(const char* section, const char* key);

// The operations of the lamp classes for an element of any class: each
// calls the lamp class's own operation and answers true when the element's
// class has one (o_lmpoff, o_swlamp, o_voice and o_permit change states,
// o_lmpulse the blink phases, o_counter paints); false leaves the element
// to the operation of its base.
bool LampStateChanged(const o_base& element, int oldState, int newState);
bool LampAuxStateChanged(const o_base& element, int oldDisplay, int newDisplay);
bool LampPaint(const o_base& element, wl::TDC& dc);
// The lamps' share of the redraw module's start-up pass: every counter
// (type 25) gets its start count and is marked for redraw in the painted
// states; the index of every switch-lock lamp is recorded in its station's
// record as its all (22), odd (24) or even (23) lock lamp.
void LampsStartUp();

// The game clock's alarm callback for the model's elements (the key is the
// element's record address).
void EventAlarmHandler(void* object);
// A link-control lamp's alarm (types 15 and 16; others are left alone): a
// lit lamp starts to blink, a blinking one is lit again and the link is
// reported restored; a dark one stays dark.
void LinkLampAlarm(const o_base& element);

// The one-time start pass of the link-control lamps: sets the alarm handler,
// spreads the lamps' first alarms over 1..16 seconds by their addresses,
// gives the elements repeating a lamp its link colour, and lights the lamps.
// 1 on the first call, 0 (nothing done) on every later one.
int LampOffStartPass();
