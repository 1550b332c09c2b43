// Loading the station objects into the model memory.
#include "Se/ObjectTable.h"

#include <cstring>
#include <vector>
#include <utility>

#include "Se/ElementEvents.h"
#include "Se/ModelMemory.h"
#include "Se/Painted.h"
#include "Se/SeGlobal.h"
#include "Se/Tracks.h"
#include "Se/o_base.h"
#include "Se/composition/StationLoading.h"
#include "Se/composition/Composition.h"
#include "qzlib/DbSlots.h"
#include "qzlib/EventPro.h"
#include "qzlib/error.h"
#include "recstore/engine.h"
#include "wl/lang.h"
#include "wl/mdi.h"
#include "wl/msgbox.h"
#include "wl/preload.h"
#include "wl/uicp.h"
#include "qzlib/GameSlots.h"

namespace {

using recstore::DbAddr;

// The special index of an object without an index of its own.
constexpr int16_t kNoOwnIndex = -16;

// A missing text becomes an empty string, because std::string must not be built from a null
// pointer.
std::string Text(uint32_t id) { return ResourceText(id).narrow ? ResourceText(id).narrow : ""; }

// A name that fills its field has no terminator, hence the bounded length.
std::string NameOf(const char* name, size_t width) { return std::string(name, strnlen(name, width)); }

// A composition whose records the model cannot hold: the start stops with
// a text naming the object, before anything is written out of bounds.
[[noreturn]] void StopDamagedObject(const std::string& name, const std::string& why) {
  SystemFailure("Повреждена композиция станций: объект \"" + name + "\": " + why);
}

// The name (1251 on return) converted from 866 in place over its length;
// with several stations the suffix byte stays as it is. The converted name
// keeps its length (a one-byte code page).
void ConvertName(char* name, size_t width) {
  const size_t length = strnlen(name, width);
  // With three stations a name of two letters plus the byte 2 has length 3: two bytes are
  // converted and the byte 2 is left, as it is a number and not a character. With one station the
  // whole name is converted.
  const bool keepSuffix = StationTable().size() > 1 && length > 0;
  const size_t converted = keepSuffix ? length - 1 : length;
  const std::string text = Cp866To1251(std::string(name, converted));
  // Checked before the copy, since a longer text would run over the suffix byte or past the field.
  if (text.size() != converted) SystemFailureAt("A", "Db_obj", 180);
  std::memcpy(name, text.data(), converted);
}

// A yes/no question to the operator in a box of the main window; without a
// main window nothing is asked and the answer is no.
bool AskToStop(const std::string& question, unsigned defaultButton) {
  // The caller chooses what Enter answers: MB_DEFBUTTON1 preselects Yes, which stops the start,
  // and MB_DEFBUTTON2 preselects No, which goes on.
  wl::TWindow* main = SeGlobal().MainWindow();
  if (!main) return false;
  const int answer = wl::MessageBox(main->GetHandle(), Cp1251ToUi(question).c_str(), Text(12580).c_str(),
                                    wl::MB_YESNO | wl::MB_ICONQUESTION | defaultButton);
  return answer == wl::IDYES;
}

// The progress line of the start-up window, when it exists.
class ProgressLine {
 public:
  // The step lasts as long as the object: the constructor begins it and the destructor ends it, so
  // the braces in LoadObjectTable mark where each start-up step is over.
  explicit ProgressLine(uint32_t textId) {
    if (CPreLoadWindow* w = CPreLoadWindow::Instance) w->BeginStep(Text(textId).c_str());
  }
  ~ProgressLine() {
    if (CPreLoadWindow* w = CPreLoadWindow::Instance) w->EndStep(0);
  }
  void Show(int done, int total) {
    if (CPreLoadWindow* w = CPreLoadWindow::Instance) w->SetProgress(done, total);
  }
};

// Must run once on fresh data: a second run would convert bytes that are already in 1251. The walk
// goes by record type and not by name, so rewriting the names does not disturb its order.
void ConvertButtonNames() {
  for (int s = recstore::FirstRecord(recstore::BUTTON_REC); s == recstore::kOk;
       s = recstore::NextRecord(recstore::BUTTON_REC)) {
    recstore::ButtonRec b{};
    if (recstore::ReadRecord(b) != recstore::kOk) continue;
    ConvertName(b.BUTTON_NAME, sizeof b.BUTTON_NAME);
    recstore::WriteRecord(b);
  }
}

// The record table of the pass: which record owns each index.
struct LoadState {
  // Indexed by HARD_POS; 0 means the index is free. The first record to claim an index keeps it.
  std::vector<DbAddr> owner;
  // Records with the switch bit, set aside for the second pass in LoadObjectTable.
  std::vector<DbAddr> switches;
};

// Checks one record and enters it into the model memory, growing the memory as higher indexes turn
// up. It may read other records on the way, so the caller has to restore the walk's current record
// afterwards.
void TakeObject(DbAddr address, recstore::ObjRec& rec, bool savedData, int32_t& highest, LoadState& state) {
  ModelMemory& memory = ModelMemory::Instance();
  const std::string name = NameOf(rec.OBJNAME, sizeof rec.OBJNAME);
  const int16_t pos = rec.HARD_POS;
  // Objects without an own index are passed over only with saved data; in a fresh load the same
  // -16 falls into the negative test below and stops the start.
  if (savedData && pos == kNoOwnIndex) return;
  if (pos < 0) StopDamagedObject(name, "неверный индекс в памяти модели " + std::to_string(pos));
  const int32_t i = pos;
  // The last byte of the name is the station number. An empty name, or a number beyond the station
  // table, skips the range check; the check itself looks at the upper limit alone.
  const size_t station = name.empty() ? 0 : static_cast<unsigned char>(name.back());
  if (station >= 1 && station <= StationTable().size() && i > StationTable()[station - 1].LastIndex)
    StopDamagedObject(name, "индекс " + std::to_string(i) + " вне номеров станции (до " +
                                std::to_string(StationTable()[station - 1].LastIndex) + ")");
  if (!IsKnownObjectType(static_cast<unsigned char>(rec.OBJTYPE)))
    StopDamagedObject(name, "неизвестный тип объекта " + std::to_string(static_cast<unsigned char>(rec.OBJTYPE)));
  if (i > highest) highest = i;
  // Grows with a reserve so that not every new index causes a growth: index 300 in a memory of 257
  // gives 557 entries. LoadObjectTable cuts the reserve off at the end.
  if (static_cast<uint32_t>(highest) >= memory.Count()) memory.SetCount(static_cast<uint32_t>(highest) + 257);
  if (state.owner.size() < memory.Count()) state.owner.resize(memory.Count(), 0);

  DbAddr& owner = state.owner[static_cast<size_t>(i)];
  // Two records may share an index. With equal names this passes silently; with different names
  // the operator may stop the start, and if he goes on the first owner stays.
  if (owner != 0 && owner != address) {
    recstore::ObjRec other{};
    ReadObjectRecord(owner, other);
    const std::string otherName = NameOf(other.OBJNAME, sizeof other.OBJNAME);
    if (otherName != name &&
        AskToStop(Text(14314) + " " + std::to_string(i) + ": " + otherName + ", " + name + "\n" + Text(14315),
                  wl::MB_DEFBUTTON1))
      SystemFailureText("Завершение по указанию пользователя");
  } else if (owner == 0) {
    owner = address;
  }

  std::vector<uint32_t>& repeaters = memory.Repeaters();
  // In fresh data OBJ_IN_ROUTE carries a load-time value. It is moved into the repeater table, or
  // handed on as an approach entry for nature 1 with type 1, and then zeroed in the record, so
  // that the field starts empty.
  if (!savedData && rec.OBJ_IN_ROUTE != 0) {
    if (rec.OBJ_NATURE == 1 && rec.OBJTYPE == 1) {
      TheElementEvents().AddApproachEntry(address, rec);
    } else {
      // The value is the index of the master this object repeats; checked
      // against the memory once the pass knows its size.
      if (repeaters[static_cast<size_t>(i)] == 0) {
        repeaters[static_cast<size_t>(i)] = rec.OBJ_IN_ROUTE;
      } else {
        // A second master for the same index is accepted only from a record of nature exactly 4
        // whose name equals that of the index's owner; the master entered first remains.
        recstore::ObjRec first{};
        ReadObjectRecord(state.owner[static_cast<size_t>(i)], first);
        if (NameOf(first.OBJNAME, sizeof first.OBJNAME) != name || rec.OBJ_NATURE != 4)
          SystemFailure("Неверный повторитель [" + std::to_string(i) + "]=" +
                        std::to_string(repeaters[static_cast<size_t>(i)]) + " (" + name + ")");
      }
    }
    rec.OBJ_IN_ROUTE = 0;
    // The record is made current again before writing, because the steps above may have moved the
    // position and the write would then hit another record.
    if (recstore::SetCurrentRecord(address) == recstore::kOk) recstore::WriteRecord(rec);
  }
  memory.BitCounts()[static_cast<size_t>(i)] = static_cast<uint8_t>(rec.HARD_BITS);
  // With a master index inside the memory, the object takes what Live holds for that master at
  // this moment; with 0 or an index outside, it starts from the code of its own STATE[0].
  const uint32_t master = repeaters[static_cast<size_t>(i)];
  memory.Live()[static_cast<size_t>(i)] = master >= 1 && master < memory.Count()
                                              ? memory.Live()[master]
                                              : static_cast<uint8_t>(rec.STATE[0].CODE);
  // A bit test, so mixed natures such as 5 or 12 are collected together with plain 4.
  if (rec.OBJ_NATURE & 4) state.switches.push_back(address);
}

// Demands that each master index lies inside the memory and that a master is not a repeater
// itself. With entry 7 pointing to 5 and entry 5 pointing to 3, the start stops at 7. Index 0
// stands for "no master", so the walk begins at 1.
void CheckRepeaters(const LoadState& state) {
  ModelMemory& memory = ModelMemory::Instance();
  const std::vector<uint32_t>& repeaters = std::as_const(memory).Repeaters();
  for (uint32_t i = 1; i < memory.Count(); ++i) {
    const uint32_t r = repeaters[i];
    // Has to come before the next test, which uses r as an index.
    if (r >= memory.Count()) SystemFailureFmt("Неверный повторитель [%d]=%d", i, static_cast<int32_t>(r));
    if (r != 0 && repeaters[r] != 0) {
      recstore::ObjRec rec{};
      // The owner is read just to name the object in the message; the suffix byte is split off and
      // shown as a number.
      if (i < state.owner.size()) ReadObjectRecord(state.owner[i], rec);
      const std::string name = NameOf(rec.OBJNAME, sizeof rec.OBJNAME);
      const int station = name.empty() ? 0 : static_cast<unsigned char>(name.back());
      const std::string text = Text(14316) + " " + (name.empty() ? name : name.substr(0, name.size() - 1)) + " " +
                               Text(14317) + " " + std::to_string(station);
      if (wl::TWindow* main = SeGlobal().MainWindow())
        wl::MessageBox(main->GetHandle(), Cp1251ToUi(text).c_str(), Text(12580).c_str(), wl::MB_OK | wl::MB_ICONSTOP);
      SystemFailure(text);
    }
  }
}

}  // namespace

namespace {

// Numbers the unnumbered ends of every element's picture, as the first ask
// for the ends would. The numbers depend on the picture alone, so doing it
// here gives the numbers the element would get later.
void NumberPictureEnds() {
  // The addresses are collected first, because EndCount reads and rewrites picture records and so
  // moves the position that NextRecord continues from.
  std::vector<DbAddr> elements;
  for (int s = recstore::FirstRecord(recstore::OBJ_REC); s == recstore::kOk;
       s = recstore::NextRecord(recstore::OBJ_REC)) {
    DbAddr address = 0;
    if (recstore::GetCurrentRecord(&address) == recstore::kOk) elements.push_back(address);
  }
  for (DbAddr address : elements) {
    const o_base element(address);
    if (element.Address() == 0) continue;
    // Called for its effect: it writes the missing end numbers into the picture records, and the
    // count is not needed.
    o_spaint(element).EndCount();
  }
}

}  // namespace

// Runs in a fixed order: names are converted, every object is entered, the memory is cut to its
// real size, the repeaters are checked, the switch members are classified, and the steps that need
// finished objects and button names come last.
void LoadObjectTable(bool savedData) {
  ModelMemory& memory = ModelMemory::Instance();
  LoadState state;
  int32_t highest = 0;
  {
    ProgressLine line(14312);
    if (!savedData) ConvertButtonNames();
  }
  {
    ProgressLine line(14313);
    // Restored states fix the size of the memory at once. Setting highest to the last index keeps
    // the later cut from shrinking it; otherwise the memory starts empty and grows with the
    // objects.
    if (savedData && TheElementEvents().RestoreSavedData(memory.Live())) {
      memory.SetCount(static_cast<uint32_t>(memory.Live().size()));
      highest = static_cast<int32_t>(memory.Count()) - 1;
    } else {
      memory.Clear();
      memory.GrowToHold(0);
    }
    int k = 0;
    for (int s = recstore::FirstRecord(recstore::OBJ_REC); s == recstore::kOk;
         s = recstore::NextRecord(recstore::OBJ_REC), ++k) {
      // The number of records is not known ahead, so the total runs 500 in front of the count: 1
      // of 501 at first, 513 of 1013 after 512 records. The line is refreshed for every 16th
      // record.
      if (k % 16 == 0) line.Show(k + 1, k + 501);
      DbAddr address = 0;
      recstore::GetCurrentRecord(&address);
      recstore::ObjRec rec{};
      if (recstore::ReadRecord(rec) != recstore::kOk) continue;
      if (!savedData) {
        ConvertName(rec.OBJNAME, sizeof rec.OBJNAME);
        recstore::WriteRecord(rec);
      }
      TakeObject(address, rec, savedData, highest, state);
      // The walk's position is the record's: put it back after the reads.
      recstore::SetCurrentRecord(address);
    }
  }
  // Cuts the growth reserve: a highest index of 300 leaves 301 entries. It must precede
  // CheckRepeaters, or a master index pointing into the reserve would pass as valid.
  memory.SetCount(static_cast<uint32_t>(highest) + 1);
  // Brought to the same size, so that the copy below reads inside the table even when no object
  // was taken.
  state.owner.resize(memory.Count(), 0);
  for (uint32_t i = 0; i < memory.Count(); ++i) memory.RecordAddresses()[i] = state.owner[i];
  CheckRepeaters(state);
  // Index 0 means "no master" in the repeater table, so an object sitting there is put to the
  // operator, with going on as the preselected answer.
  if (state.owner[0] != 0) {
    recstore::ObjRec rec{};
    ReadObjectRecord(state.owner[0], rec);
    if (AskToStop(Text(14318) + " " + NameOf(rec.OBJNAME, sizeof rec.OBJNAME) + "\n" + Text(14315), wl::MB_DEFBUTTON2))
      SystemFailureText("Завершение по указанию пользователя");
  }
  memory.GrowToHold(1);
  memory.CopyLiveToOthers();
  for (DbAddr address : state.switches) {
    o_base element(address);
    // Just the members of nature exactly 4 reach ClassifyObject with their name; in those with
    // further bits the element's name is blanked first.
    if (element.OBJ_NATURE != 4) std::memset(element.OBJNAME, 0, sizeof element.OBJNAME);
    ClassifyObject(element);
    if (element.Class() == SeClass::o_switch) o_switch(element).CheckMarkup();
    // Index 0 and indexes outside the memory are left alone.
    if (element.HARD_POS > 0 && static_cast<uint32_t>(element.HARD_POS) < memory.Count())
      memory.Live()[static_cast<size_t>(element.HARD_POS)] = static_cast<uint8_t>(element.STATE[0].CODE);
  }
  NumberPictureEnds();
  WindowOriginsFromButtons();
  TheElementEvents().GenerateHauls();
}

// Event texts are the slide records that belong to no element's picture. They are expected ahead
// of the picture pieces: the walk ends at the first record that is a member of a set. With an
// empty store the table is still set, to no entries.
void BuildEventTextTable(bool storeInitialisedEmpty) {
  std::vector<EventTextEntry> entries;
  if (!storeInitialisedEmpty) {
    for (int s = recstore::FirstRecord(recstore::SLIDE_REC); s == recstore::kOk;
         s = recstore::NextRecord(recstore::SLIDE_REC)) {
      if (recstore::IsMember(recstore::SLIDE_SET) == recstore::kOk) break;
      recstore::SlideRec rec{};
      if (recstore::ReadRecord(rec) != recstore::kOk) break;
      EventTextEntry e;
      // Layout of a text record: byte 0 is the code, byte 1 the second value, and the text fills
      // the rest, possibly without a terminator.
      e.code = static_cast<uint8_t>(rec.SLIDE_DATA[0]);
      e.second = static_cast<uint8_t>(rec.SLIDE_DATA[1]);
      e.text = NameOf(rec.SLIDE_DATA + 2, sizeof rec.SLIDE_DATA - 2);
      entries.push_back(std::move(e));
    }
  }
  SetEventTextTable(std::move(entries));
}

// Reads the visible area of each station from marker buttons, whose names are a prefix plus the
// station number as one byte: "_show_1_" followed by the byte 2 sets the top left corner of
// station 2, "_show_2_" the bottom right.
void WindowOriginsFromButtons() {
  std::vector<StationRecord>& stations = StationTable();
  auto take = [&](const char* prefix, bool topLeft) {
    const size_t n = std::strlen(prefix);
    int s = recstore::FindKey(recstore::BUTTON_NAME, std::string(prefix));
    // The bare prefix is normally no name of its own; the failed search leaves the position in the
    // index, and the next key is the first name after it. Names with the prefix stand together, so
    // the first other name ends the loop.
    if (s == recstore::kNotFound) s = recstore::NextKey(recstore::BUTTON_NAME);
    for (; s == recstore::kOk; s = recstore::NextKey(recstore::BUTTON_NAME)) {
      recstore::ButtonRec b{};
      if (recstore::ReadRecord(b) != recstore::kOk) break;
      const std::string name = NameOf(b.BUTTON_NAME, sizeof b.BUTTON_NAME);
      if (name.compare(0, n, prefix) != 0) break;
      const size_t number = name.size() > n ? static_cast<unsigned char>(name.back()) : 0;
      if (number < 1 || number > stations.size()) continue;
      StationRecord& st = stations[number - 1];
      StationRecord::Point& p = topLeft ? st.ViewTopLeft : st.ViewBottomRight;
      // Button coordinates are stored in the common field and become relative to the station: x
      // 210 with an origin of 200 gives 10.
      p.x = b.BUTTON_X - st.Origin[0];
      p.y = b.BUTTON_Y - st.Origin[1];
    }
  };
  take("_show_1_", true);
  take("_show_2_", false);
  for (StationRecord& st : stations) {
    // One negative coordinate discards both corners, and the view becomes the whole station.
    if (st.ViewTopLeft.x < 0 || st.ViewTopLeft.y < 0 || st.ViewBottomRight.x < 0 || st.ViewBottomRight.y < 0) {
      st.ViewTopLeft = {0, 0};
      st.ViewBottomRight = {st.Columns, st.Rows};
    }
  }
}

void ComputeExportFlags() {
  if (SeGlobal().StartsWithoutStations()) return;
  ModelMemory& memory = ModelMemory::Instance();
  // Addresses are gathered before the work, since loading elements and finding their masters may
  // move the walk's position.
  std::vector<DbAddr> all;
  for (int s = recstore::FirstRecord(recstore::OBJ_REC); s == recstore::kOk; s = recstore::NextRecord(recstore::OBJ_REC)) {
    DbAddr a = 0;
    recstore::GetCurrentRecord(&a);
    all.push_back(a);
  }
  for (DbAddr a : all) {
    o_base element(a);
    if (element.HARD_POS <= 0 || static_cast<uint32_t>(element.HARD_POS) >= memory.Count()) continue;
    const int type = static_cast<unsigned char>(element.OBJTYPE);
    // Bit 1 comes from ExtYugStationBits. Bit 2 goes to elements whose type is neither 15 nor 16
    // and whose master is not of these types either: type 3 under a master of type 15 does not get
    // it.
    uint8_t flags = TheElementEvents().ExtYugStationBits(type, element.HARD_POS, element.BaseName()) ? 1 : 0;
    if (type != 15 && type != 16) {
      const DbAddr master = element.Find();
      o_base m(master);
      const int masterType = static_cast<unsigned char>(m.OBJTYPE);
      if (master == a || (masterType != 15 && masterType != 16)) flags |= 2;
    }
    memory.ExportFlags()[static_cast<size_t>(element.HARD_POS)] = flags;
  }
}

namespace {
// What this file keeps of the game in hand.
struct StationCheckGame {
  std::vector<StationCheck> checkedStations;
};
constinit const GameSlot<StationCheckGame> kStationCheckGameSlot("checked stations");
StationCheckGame& Game() { return *kStationCheckGameSlot; }
}

// Checks the stations in table order and stops at the first one with a message. Each result is
// stored before its messages are looked at, so the failing check is in the list too.
void CheckStationRoles() {
  Game().checkedStations.clear();
  const std::vector<StationRecord>& stations = SeGlobal().Stations();
  for (size_t i = 0; i < stations.size(); ++i) {
    StationCheck check;
    check.LookupName = check.DisplayName = "РУ_";
    const CompositionHeader header = CompositionHeader::Build(stations[i]);
    std::memcpy(check.Header.data(), &header, sizeof header);
    check.StationNumber = static_cast<int32_t>(i + 1);
    CheckStationRole(check);
    Game().checkedStations.push_back(check);
    if (!check.Messages.empty()) SystemFailureText(check.Messages.front().c_str());
  }
}

// The reference is to the live list, which CheckStationRoles clears and refills; do not hold its
// elements across that call.
const std::vector<StationCheck>& CheckedStations() { return Game().checkedStations; }

// Extends a station's range downwards by one and returns the new index. With FirstIndex 101 and
// the previous station ending at 98, calls give 100, 99 and then -1. At FirstIndex 1 the range
// stays as it is and 0 is returned, so callers must treat results below 1 as "no index".
int32_t TakeIndexBelowStation(int stationNumber) {
  std::vector<StationRecord>& stations = StationTable();
  if (stationNumber < 1 || static_cast<size_t>(stationNumber) > stations.size()) return -1;
  StationRecord& st = stations[static_cast<size_t>(stationNumber) - 1];
  // A new index may not reach into the previous station's own range.
  if (stationNumber > 1 && st.FirstIndex - 1 <= stations[static_cast<size_t>(stationNumber) - 2].LastIndex) return -1;
  if (st.FirstIndex - 1 >= 1) return --st.FirstIndex;
  return st.FirstIndex - 1;
}

int32_t NaturedObjectIndex(const std::string& name) {
  o_base element(name, true);
  // An exact comparison: a nature that has other bits besides 8 answers 0.
  return element.OBJ_NATURE == 8 ? element.HARD_POS : 0;
}

namespace {
ButtonRecord ButtonAt(DbAddr address) {
  ButtonRecord b;
  // Set before the first return, so that even an empty answer has a station.
  b.Station = &StationOrFirst(1);
  if (address == 0) return b;
  DbSlotHold hold(recstore::kBadAddress, recstore::kBadField);
  int type = 0;
  if (recstore::SetCurrentRecord(address) != recstore::kOk || recstore::CurrentRecordType(&type) != recstore::kOk ||
      type != recstore::BUTTON_REC || recstore::ReadRecord(b.Image) != recstore::kOk) {
    // A failed read may have left the image partly filled, hence the reset.
    b.Image = {};
    return b;
  }
  const std::string name = NameOf(b.Image.BUTTON_NAME, sizeof b.Image.BUTTON_NAME);
  b.Station = &StationOrFirst(name.empty() ? 1 : static_cast<unsigned char>(name.back()));
  // From here on the image holds coordinates relative to the station and differs from the stored
  // record; writing it back requires adding Origin again.
  b.Image.BUTTON_X = static_cast<int16_t>(b.Image.BUTTON_X - b.Station->Origin[0]);
  b.Image.BUTTON_Y = static_cast<int16_t>(b.Image.BUTTON_Y - b.Station->Origin[1]);
  // Set on success alone, which is how a found button differs from an empty answer.
  b.Address = address;
  return b;
}
}  // namespace

ButtonRecord ButtonRecord::Load(DbAddr address) { return ButtonAt(address); }

ButtonRecord ButtonRecord::FindAtCell(int stationNumber, int x, int y) {
  const StationRecord& st = StationOrFirst(stationNumber);
#pragma pack(push, 1)
  // Packed because these bytes are the search key itself: two adjacent 16-bit values in common
  // field coordinates, without padding.
  struct {
    int16_t x, y;
  } cell{static_cast<int16_t>(x + st.Origin[0]), static_cast<int16_t>(y + st.Origin[1])};
#pragma pack(pop)
  if (recstore::IsOpen() && recstore::FindKey(recstore::BUTTON_COORD, &cell, sizeof cell) == recstore::kOk) {
    DbAddr a = 0;
    recstore::GetCurrentRecord(&a);
    return ButtonAt(a);
  }
  // Nothing at the cell: the answer carries the asked station and cell but no record address.
  ButtonRecord b;
  b.Station = &st;
  b.Image.BUTTON_X = static_cast<int16_t>(x);
  b.Image.BUTTON_Y = static_cast<int16_t>(y);
  return b;
}

// Without exact the text is a prefix, and the first name in key order that begins with it is
// taken.
ButtonRecord ButtonRecord::FindByName(const std::string& text, bool exact) {
  ButtonRecord empty;
  empty.Station = &StationOrFirst(1);
  if (text.empty() || text.size() > sizeof empty.Image.BUTTON_NAME || !recstore::IsOpen()) return empty;
  int s = recstore::FindKey(recstore::BUTTON_NAME, text);
  if (s == recstore::kNotFound) s = recstore::NextKey(recstore::BUTTON_NAME);
  if (s != recstore::kOk) return empty;
  DbAddr a = 0;
  recstore::GetCurrentRecord(&a);
  ButtonRecord b = ButtonAt(a);
  const std::string name = NameOf(b.Image.BUTTON_NAME, sizeof b.Image.BUTTON_NAME);
  // The next key may be any larger name: a search for "Abc" can land on "Abd". The comparison
  // turns that into an empty answer, and so does a button that could not be read.
  if (name.compare(0, text.size(), text) != 0 || (exact && name.size() != text.size())) return empty;
  return b;
}
