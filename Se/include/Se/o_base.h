#pragma once
// The station element: a copy of its OBJ_REC record, the station it belongs
// to and the record-store address it was read from. Elements are small
// values built wherever code needs one and dropped after use; they own
// nothing. The element's state lives apart, in the model memory, at its
// HARD_POS.
//
// The class of an element is a tag carried in the value (SeClass), so that
// copying an element copies its class and ClassifyObject can give a generic
// o_base its concrete class in place. The C++ classes of the families
// (Tracks.h, Signals.h, Lamps.h, Boards.h) are the recognisers: each is built
// from any element and keeps OBJTYPE only when it accepts it.
#include <cstdint>
#include <string>
#include <vector>

#include "recstore/schema.h"

struct StationRecord;
namespace wl {
class TDC;
class TWindow;
}

using obj_rec = recstore::ObjRec;

// The concrete classes, in the order the classification offers them (the
// bases of the tree after them).
enum class SeClass : uint8_t {
  o_base = 0,
  o_switch, o_strip, o_lamp, o_lmpoff, o_lmpoff_req, o_swlamp, o_number, o_numberSoft, o_peregon,
  o_sema_t, o_sema_s, o_sema_i, o_sema_h, o_sema_routine, o_approach, o_bound, o_hole, o_fake,
  o_voice, o_voice_win, o_lmpulse, o_locksw_all, o_locksw_odd, o_locksw_even, o_counter, o_permit,
  // Bases that no element is classified into.
  o_spaint, o_ipaint, o_signal_base, o_sema, o_numbas, o_numberHard,
};
// The class's name ("o_switch").
const char* SeClassName(SeClass c);

// Marks a base constructor that copies without recognising.
struct SeCopy {};

class o_base : public obj_rec {
 public:
  // The empty object: of the first station, no record, HARD_POS -1.
  o_base();
  // Reads the OBJ_REC at `address`; the station from the name's suffix, the
  // cell relative to it. Not classified. Any failure: the empty object.
  explicit o_base(recstore::DbAddr address);
  // The OBJNAME key equal to `name` or the next greater one whose name
  // begins with `name` (and, with `exact`, has its length); classified. The
  // station stays the first and the cell as stored. Else the empty object.
  o_base(const std::string& name, bool exact);
  // The element at a station cell: with `type` not 0 the first of that
  // OBJTYPE there, else with `nature` not 0 the first whose OBJ_NATURE
  // shares a bit with it (low byte), else the first; classified, cell
  // relative. Else the empty object of that station at the cell.
  o_base(int stationNumber, int x, int y, int type = 0, int nature = 0);
  o_base(const StationRecord& station, int x, int y, int type = 0, int nature = 0);

  SeClass Class() const { return class_; }
  const StationRecord& Station() const { return *station_; }
  recstore::DbAddr Address() const { return address_; }
  const obj_rec& Image() const { return *this; }
  // The name without the station suffix, and the suffix byte (0: none).
  std::string BaseName() const;
  char Suffix() const;
  std::string FullName() const;
  // The name split at its suffix byte: the base name and the short name of
  // its station (either output may be absent); and the qualified name,
  // "<base name>(<station short name>)" (Se/ObjectServices.cpp).
  void NameAndStation(std::string* base, std::string* station) const;
  std::string QualifiedName() const;

  // The eight operations of every element, in their binding order. The
  // base does nothing but write; the families' behaviour comes with their
  // drawing.
  void StateChanged(int oldState, int newState);
  void AuxStateChanged(int oldDisplay, int newDisplay);
  void Invalidate(wl::TWindow* window, wl::TDC* dc, bool whole);
  void Paint(wl::TDC& dc);
  // The marking frame: an 8 x 8 square at the element's cell, its colour
  // by the OBJ_BROKED marks (0x20 yellow, 0x10 red, either light green with
  // 0x80; blue without marks).
  void PaintFrame(wl::TDC& dc);
  void BuildPicture();
  // Writes the image back to the record store (see the folder's README).
  void write();

  // The record address of the master of the element's state index (0 when
  // HARD_POS is below 1).
  recstore::DbAddr Find() const;
  // Sets 0x40 at the element's index and at every index repeating it.
  void MarkForRedraw(std::vector<uint8_t>& states) const;
  // Position of `code` among the STATE codes, -1 when none.
  int StateIndex(int code) const;
  int StationNumber() const;
  int32_t StationCode() const;

  long SlaveCount() const;
  recstore::DbAddr SlaveRecordAt(long n) const;
  bool SlaveAt(long n, o_base& into) const;
  // The owner of the element in SLAVE_SET, 0 when none.
  recstore::DbAddr MasterAddress() const;
  bool HasTrackSlave() const;
  bool IsTrackApproach() const { return OBJTYPE == 1 && OBJ_NATURE == 1; }
  // Keeps the low four bits of OBJ_BROKED and ORs in `flags` when it has a
  // bit in 0xF0; writes the record and marks the element for redraw.
  void SetMarking(uint8_t flags);
  static int32_t GetLength(recstore::DbAddr address);

 protected:
  o_base(const o_base& from, SeCopy) : o_base(from) {}
  // The recogniser's verdict: the class when accepted, else OBJTYPE 0.
  void Accept(SeClass cls, bool accepted);

 private:
  friend void ClassifyObject(o_base& object);
  void MakeEmpty(const StationRecord* station);
  void MakeRelative();
  bool ReadAt(recstore::DbAddr address);

  const StationRecord* station_;
  recstore::DbAddr address_ = 0;
  SeClass class_ = SeClass::o_base;
};

// The element classes of the families. Every class has the protected copy
// constructor its derived classes build on; a recognising class also a
// public constructor from any element that keeps OBJTYPE only when
// `accepts` holds for it. A refining class first applies its base's test.
#define SE_ELEMENT_BASE(Name, Base)                      \
  class Name : public Base {                             \
   protected:                                            \
    Name(const o_base& o, SeCopy c) : Base(o, c) {}      \
  }
#define SE_ELEMENT_CLASS(Name, Base, accepts)                                                  \
  class Name : public Base {                                                                   \
   public:                                                                                     \
    explicit Name(const o_base& o) : Base(o, SeCopy{}) { Accept(SeClass::Name, (accepts)); } \
                                                                                               \
   protected:                                                                                  \
    Name(const o_base& o, SeCopy c) : Base(o, c) {}                                            \
  }
#define SE_ELEMENT_REFINED(Name, Base, accepts)                                 \
  class Name : public Base {                                                    \
   public:                                                                      \
    explicit Name(const o_base& o) : Base(o) { Accept(SeClass::Name, (accepts)); } \
                                                                                \
   protected:                                                                   \
    Name(const o_base& o, SeCopy c) : Base(o, c) {}                             \
  }

// Gives the object its concrete class. An OBJTYPE that no class accepts is
// an impossible state of the program's own model (fatal); a record from
// outside is checked with IsClassifiable first.
void ClassifyObject(o_base& object);
// Whether ClassifyObject accepts the object (no fatal stop).
bool IsClassifiable(const o_base& object);
// Whether some class accepts the OBJTYPE.
bool IsKnownObjectType(int type);
// The classification of an element that a peer or a command named: one no
// class accepts is logged and refused (false), not the fatal stop.
bool ClassifyFromOutside(o_base& object);
// The class the object would get, o_base when none.
SeClass ClassOf(const o_base& object);

// Reads the master of `object` into `result`, classified; false when it
// has none.
bool LoadObjectClassified(const o_base& object, o_base& result);
// The 48-byte record at the address into `buffer` (zeroed first).
bool ReadObjectRecord(recstore::DbAddr address, obj_rec& buffer);
// The OBJTYPE (0 to 255) of the element record at the address; -1 when
// there is none.
int ObjectRecordType(recstore::DbAddr address);

// The station of a 1-based number, the first when out of range (a static
// empty station when there are none).
const StationRecord& StationOrFirst(int number);
