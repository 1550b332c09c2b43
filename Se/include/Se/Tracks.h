#pragma once
// Track elements: the painted elements (o_spaint) with the track strips and
// their kinds, and the switches (o_ipaint <- o_switch). Each class's public
// constructor recognises: it copies the element and keeps OBJTYPE only
// when the class accepts it (ClassifyObject offers the element in turn).
//
// A switch is drawn as one vector icon chosen by its state, not from
// picture pieces. Its state byte carries the position in bits 0 and 1 (0
// none: being thrown or trailed; 2 plus, 1 minus) and, while the position
// is lost, the last position in bits 2 and 3.
#include <cstdint>
#include <string>
#include <vector>

#include "Se/Painted.h"
#include "Se/o_base.h"

class o_strip : public o_spaint {
 public:
  explicit o_strip(const o_base& o) : o_spaint(o, SeCopy{}) { Accept(SeClass::o_strip, OBJTYPE == 3); }
  // Reads the element at the address; one that is not a track element
  // (OBJ_NATURE 1) is made empty of meaning: OBJTYPE and OBJ_NATURE 0 and
  // the first four bytes of its name 0.
  explicit o_strip(recstore::DbAddr address);

  // Writes the painted element's event records, then keeps the number
  // board the strip belongs to (its master) in step: the board refreshes
  // itself, a board left unlit drops the number it showed for the strip,
  // and a plain strip of a tracked station tells the train graph that it
  // became occupied (44) or free (45).
  void StateChanged(int oldState, int newState);

 protected:
  o_strip(const o_base& o, SeCopy c) : o_spaint(o, c) {}
};
SE_ELEMENT_CLASS(o_approach, o_strip, OBJTYPE == 1);
SE_ELEMENT_CLASS(o_bound, o_strip, OBJTYPE == 4);
SE_ELEMENT_CLASS(o_hole, o_strip, OBJTYPE == 5);
SE_ELEMENT_CLASS(o_fake, o_strip, OBJTYPE == 28);

// The icon-painted element.
class o_ipaint : public o_base {
 public:
  // Draws the vector icon of the element's painted state at its anchor
  // cell, in the station's open window only; then its marking frame.
  void Paint(wl::TDC& dc);
  // Invalidates the 10 x 10 pixel square at the anchor cell.
  void Invalidate(wl::TWindow* window, wl::TDC* dc, bool whole);

 protected:
  o_ipaint(const o_base& o, SeCopy c) : o_base(o, c) {}
};

class o_switch : public o_ipaint {
 public:
  explicit o_switch(const o_base& o) : o_ipaint(o, SeCopy{}) { Accept(SeClass::o_switch, OBJTYPE == 2); }
  // The switch at a station cell; none there: a new switch at that cell
  // (OBJTYPE 2, OBJ_NATURE 4, no record).
  o_switch(int stationNumber, int x, int y);

  // The position 0..3 from the state view: bits 0 and 1, or the last
  // position kept in bits 2 and 3 while those are 0.
  int Position() const;
  // Reacts to losing and regaining the position (alarm, event protocol,
  // the "!", "+" and "-" lamps); the state the live byte ends with.
  int StateChanged(int oldState, int newState);
  // Invalidates the switch at every place its name is drawn, with the
  // sections the namesakes belong to.
  void Invalidate(wl::TWindow* window, wl::TDC* dc, bool whole);
  // The first other record with the same name, in key order; 0 when none.
  recstore::DbAddr FindNamesake() const;
  // Bits 0 and 1 of the switch's flag word, asked of the model (here, or on
  // a pupil's workstation of the teacher's server), are not both 0.
  bool IsPositioned() const;
  // The switch has no position in the state view and the element its
  // repeater chain leads to has a fault whose text says it was trailed
  // through ("ВЗРЕЗ_В_МИНУС", "ВЗРЕЗ_В_ПЛЮС"); the model asked as above.
  bool CheckTrailThrough() const;
  // Queues a timed throw command for the switch (the command character is
  // the command's kind): with no delay when its layout element throws the
  // switch itself; a throw to plus ('"', '$', '&') then gives the layout
  // binding 2, one to minus ('#', '%', '\'') 1.
  void QueueCommand(int32_t delay, char command, uint8_t value) const;
  // The cell grid under the switch must show the icon it was marked up
  // with (else the fatal stop with the markup message); the cell then
  // draws no icon of its own.
  void CheckMarkup() const;

 protected:
  o_switch(const o_base& o, SeCopy c) : o_ipaint(o, c) {}
};

// The record addresses of the elements with exactly the name, in key order.
std::vector<recstore::DbAddr> ObjectRecordsNamed(const std::string& name);

// The speed over switches for a train number: passenger numbers (1 to 999,
// 6001 to 6999) [ТренажерНастройка] "СкоростьНаСтрелкахПасс" (50), others
// "СкоростьНаСтрелкахГруз" (40); each read once per run, 0 or below gives
// the default.
int SwitchSpeedLimit(int32_t trainNumber);

// The game clock's alarm callback for the model's elements (the key is the
// element's record address).
void EventAlarmHandler(void* object);

// The simulation timings, in whole seconds: zero until the loading pass
// fills them.
struct SimTimings {
  int32_t singleThrow = 0;
  int32_t namesakeThrow = 0;
  int32_t switchAlarmDelay = 0;
  static SimTimings& Instance();
  // 3, 6 and 10; 6, 12 and 15 while an exchange mode runs with a physical
  // layout or control panel connected.
  void Fill();
};

// A fault text that says the switch was trailed through: it begins with
// "ВЗРЕЗ_В_МИНУС" or "ВЗРЕЗ_В_ПЛЮС" (1251).
bool IsTrailThroughText(const char* text);

