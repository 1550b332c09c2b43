#pragma once
// The object reference: what the model knows now of one station object
// (its station, kind, state in words, pending commands, fault, the units
// standing on it and the yard it leads into; with [настройка] "отладка" a
// dump of its record and model position), and the small modeless dialog
// that a station window opens for the object under the pointer.
//
// The text is built twice: 8-bit (1251, ending with the end marker "\r")
// and wide; the dialog shows the wide one with the Latvian interface. The
// steps that need the model go to the local routine or to the server by
// IsModelLocal. GUI thread, which holds the model lock outside idle points.
#include <cstdint>
#include <string>

#include "recstore/schema.h"
#include "wl/rpcdialog.h"

namespace wl {
class TListBox;
class TWindow;
}  // namespace wl

inline constexpr unsigned kObjectReferenceTemplate = 26;
inline constexpr int kObjectReferenceList = 101;

// The object reference text of the object's current record `main`, asked
// for from the record under the pointer `hit`.
struct ObjectInfo {
  int32_t code = 0;
  uint8_t kind = 1;
  std::u16string wide;
  std::string narrow;
};
ObjectInfo ObjectInfoText(recstore::DbAddr main, recstore::DbAddr hit);

// The lines of a span's block section: its name, the kilometre posts of its
// ends when the span table knows them, the main track and the span's
// stations; appended to both texts.
void SpanSectionLines(recstore::DbAddr object, std::string& text, std::u16string& wide);
// The name (1251) and the name line's end text, appended to both texts.
void AppendNameLine(std::string& text, const std::string& name, std::u16string& wide);
// The object's state byte in the model memory (0 outside it).
uint8_t ObjectStateByte(recstore::DbAddr object);

// The units standing on a track section (at most 20), each with its index
// or its hidden reference, then the track's length lines and, for a dead
// end of a yard, the yard it belongs to; appended to `text`. `occupied`
// says whether the state marked the track occupied. Nothing without the
// observers or a simulator mode. The address of the last unit listed, 0
// when none.
recstore::DbAddr SectionUnitsText(std::string& text, const recstore::ObjRec& record, int occupied,
                                  recstore::DbAddr address, int type);

// The reference dialog of the object under the pointer.
class SprEcObject : public TRpcDialog {
 public:
  SprEcObject(wl::TWindow* parent, recstore::DbAddr main, recstore::DbAddr hit);

  DECLARE_RESPONSE_TABLE(SprEcObject)
 public:
  void SetupWindow() override;
  // A double click on a line: a depot line opens the depot dialog, a unit
  // line the unit's reference.
  void EvLineDblClk();

  wl::TListBox* List() const { return list_; }
  recstore::DbAddr Main() const { return main_; }

 private:
  recstore::DbAddr main_;
  recstore::DbAddr hit_;
  wl::TListBox* list_;
};

// Creates the dialog on the heap, owned by `parent`, and shows it.
SprEcObject* ShowSprEcObject(wl::TWindow* parent, recstore::DbAddr main, recstore::DbAddr hit);

// The unit a reference line names: its hidden reference, else the number
// read after "№" (hexadecimal after the unnumbered mark), with the marker
// "@" for an address and the index text otherwise. False for a line that
// names no unit.
struct UnitLineReference {
  int32_t unit = 0;
  std::string marker;
};
bool UnitReferenceOfLine(const std::string& line, UnitLineReference& out);

// The dump's lines of the pulse bindings of a model-memory index: those of
// the telesignal tables, the equipment RAM and the logic's pulse table (at
// most 20 each), written in the protocol kind of [настройка]
// "ФорматИмпульса" (default "trakt").
std::string PulseBindingsText(int32_t index);
