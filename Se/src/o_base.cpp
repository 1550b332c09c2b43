// The element base: construction from the record store, the element's
// relations in the store and the one write path of stored records.
#include "Se/o_base.h"

#include <cstring>
#include <utility>

#include "Se/ModelMemory.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/DbSlots.h"
#include "qzlib/error.h"
#include "recstore/engine.h"
#include "wl/dc.h"

namespace {

using recstore::DbAddr;

// Record-store operations on addresses that may be stale: the errors of a
// bad address or record type give the empty object, never the stop.
class TolerantStore : public DbSlotHold {
 public:
  TolerantStore() : DbSlotHold(recstore::kBadAddress, recstore::kBadField) {}
};

// A name that fills the whole field has no terminator, hence the bound.
size_t NameLength(const char* name) { return strnlen(name, sizeof obj_rec::OBJNAME); }

}  // namespace

// Numbers count from 1; 0 or one past the table gives the first station. Elements keep the address
// of the result, so the table must not move while they live.
const StationRecord& StationOrFirst(int number) {
  // Static, so that the reference stays good when the table is empty.
  static const StationRecord none;
  const std::vector<StationRecord>& t = StationTable();
  if (t.empty()) return none;
  if (number < 1 || static_cast<size_t>(number) > t.size()) return t.front();
  return t[static_cast<size_t>(number) - 1];
}

// Clears the record part alone and then sets the fields for which zero would be a real value.
// HARD_POS -1 means no place in the model memory, and station_ is never left null, so later code
// uses it unchecked.
void o_base::MakeEmpty(const StationRecord* station) {
  std::memset(static_cast<obj_rec*>(this), 0, sizeof(obj_rec));
  HARD_GROUP = static_cast<char>(0xFF);
  HARD_START = static_cast<char>(0xFF);
  HARD_POS = -1;
  station_ = station ? station : &StationOrFirst(1);
  address_ = 0;
  class_ = SeClass::o_base;
}

o_base::o_base() { MakeEmpty(nullptr); }

// On failure the element stays as it was. The cell is still in the store's common space
// afterwards, and the class is plain o_base; the caller makes both fit.
bool o_base::ReadAt(DbAddr address) {
  obj_rec image{};
  if (!ReadObjectRecord(address, image)) return false;
  static_cast<obj_rec&>(*this) = image;
  address_ = address;
  class_ = SeClass::o_base;
  // The last byte of the name is the station number; an empty name gives 0 and so the first
  // station.
  station_ = &StationOrFirst(static_cast<unsigned char>(Suffix()));
  return true;
}

// Must run once per read, after station_ is set: a stored 130 with origin 100 becomes 30, and a
// second run would subtract again. write() adds the origin back.
void o_base::MakeRelative() {
  OBJ_X = static_cast<int16_t>(OBJ_X - station_->Origin[0]);
  OBJ_Y = static_cast<int16_t>(OBJ_Y - station_->Origin[1]);
}

o_base::o_base(DbAddr address) {
  MakeEmpty(nullptr);
  if (ReadAt(address)) MakeRelative();
}

o_base::o_base(const std::string& name, bool exact) {
  MakeEmpty(nullptr);
  if (name.empty() || name.size() > sizeof OBJNAME) return;
  if (!recstore::IsOpen()) return;
  int s = recstore::FindKey(recstore::OBJNAME, name);
  // A name that is no key by itself may still begin one: the next key in order is then the first
  // candidate, and the comparison below accepts it if it starts with the name asked for.
  if (s == recstore::kNotFound) s = recstore::NextKey(recstore::OBJNAME);
  if (s != recstore::kOk) return;
  DbAddr a = 0;
  recstore::GetCurrentRecord(&a);
  obj_rec image{};
  if (!ReadObjectRecord(a, image)) return;
  const size_t length = NameLength(image.OBJNAME);
  if (length < name.size() || std::memcmp(image.OBJNAME, name.data(), name.size()) != 0) return;
  // With exact set, a longer name that merely begins with the one asked for is refused.
  if (exact && length != name.size()) return;
  static_cast<obj_rec&>(*this) = image;
  address_ = a;
  ClassifyObject(*this);
}

o_base::o_base(int stationNumber, int x, int y, int type, int nature)
    : o_base(StationOrFirst(stationNumber), x, y, type, nature) {}

o_base::o_base(const StationRecord& station, int x, int y, int type, int nature) {
  MakeEmpty(&station);
  // The cell is kept even if nothing is found there, so the result is then an empty element with a
  // position.
  OBJ_X = static_cast<int16_t>(x);
  OBJ_Y = static_cast<int16_t>(y);
  if (!recstore::IsOpen()) return;
#pragma pack(push, 1)
  // The search key is two 16-bit numbers without padding, in the common cell space, so the origin
  // is added first.
  struct {
    int16_t x, y;
  } cell{static_cast<int16_t>(x + station.Origin[0]), static_cast<int16_t>(y + station.Origin[1])};
#pragma pack(pop)
  int s = recstore::FindKey(recstore::OBJ_COORD, &cell, sizeof cell);
  // Several records can lie in one cell, so the walk goes on until one matches or the cell
  // changes.
  for (; s == recstore::kOk; s = recstore::NextKey(recstore::OBJ_COORD)) {
    DbAddr a = 0;
    recstore::GetCurrentRecord(&a);
    obj_rec image{};
    if (!ReadObjectRecord(a, image)) return;
    if (image.OBJ_X != cell.x || image.OBJ_Y != cell.y) return;
    // A type outranks the nature, which is a mask: nature 5 accepts a record with bit 1 or bit 4.
    // With both 0 the first record in the cell is taken.
    const bool match = type != 0 ? static_cast<unsigned char>(image.OBJTYPE) == type
                       : nature != 0 ? (static_cast<unsigned char>(image.OBJ_NATURE) & (nature & 0xFF)) != 0
                                     : true;
    if (!match) continue;
    static_cast<obj_rec&>(*this) = image;
    address_ = a;
    station_ = &station;
    MakeRelative();
    ClassifyObject(*this);
    return;
  }
}

std::string o_base::FullName() const { return std::string(OBJNAME, NameLength(OBJNAME)); }

std::string o_base::BaseName() const {
  const size_t n = NameLength(OBJNAME);
  return n == 0 ? std::string() : std::string(OBJNAME, n - 1);
}

char o_base::Suffix() const {
  const size_t n = NameLength(OBJNAME);
  return n == 0 ? '\0' : OBJNAME[n - 1];
}

// A refused element gets type 0, which write() takes as an order to delete its stored record.
void o_base::Accept(SeClass cls, bool accepted) {
  if (accepted && OBJTYPE != 0) class_ = cls;
  else OBJTYPE = 0;
}

void o_base::StateChanged(int, int) {}
void o_base::AuxStateChanged(int, int) {}
void o_base::Invalidate(wl::TWindow*, wl::TDC*, bool) {}
void o_base::Paint(wl::TDC&) {}
void o_base::BuildPicture() {}

void o_base::PaintFrame(wl::TDC& dc) {
  const uint8_t marks = static_cast<uint8_t>(OBJ_BROKED);
  const bool light = (marks & 0x80) != 0;
  wl::TColor colour = wl::Rgb(0, 0, 255);
  // Bit 0x20 outranks 0x10, and 0x80 turns either to green: 0x30 is yellow, 0x90 green. With
  // neither of the two the frame stays blue, even if 0x80 is set.
  if (marks & 0x20) colour = light ? wl::Rgb(0, 255, 0) : wl::Rgb(255, 255, 0);
  else if (marks & 0x10) colour = light ? wl::Rgb(0, 255, 0) : wl::Rgb(255, 0, 0);
  dc.SelectObject(wl::TPen(colour, 1));
  const int x = 8 * OBJ_X, y = 8 * OBJ_Y;
  dc.MoveTo(x, y);
  dc.LineTo(x, y + 8);
  dc.LineTo(x + 8, y + 8);
  dc.LineTo(x + 8, y);
  dc.LineTo(x, y);
  dc.RestorePen();
}

// Address and type choose the action: both set update the record, an address without a type
// deletes it, a type without an address creates one. The element itself keeps its relative cell;
// the copy is what gets stored.
void o_base::write() {
  LogError("Вызов o_base::write из vel!");
  ModelMemory& memory = ModelMemory::Instance();
  // The store keeps cells in the common cell space.
  obj_rec image = *this;
  image.OBJ_X = static_cast<int16_t>(OBJ_X + station_->Origin[0]);
  image.OBJ_Y = static_cast<int16_t>(OBJ_Y + station_->Origin[1]);
  if (address_ != 0 && OBJTYPE != 0) {
    obj_rec stored{};
    // An unchanged record is not written again.
    if (ReadObjectRecord(address_, stored) && std::memcmp(&stored, &image, sizeof image) != 0 &&
        recstore::SetCurrentRecord(address_) == recstore::kOk)
      recstore::WriteRecord(image);
  } else if (address_ != 0) {
    if (recstore::SetCurrentRecord(address_) == recstore::kOk) {
      // The record is blanked while it is still current, before the deletion.
      const obj_rec zero{};
      recstore::WriteRecord(zero);
      recstore::DeleteRecord();
    }
    address_ = 0;
  } else if (OBJTYPE != 0) {
    const std::string name = FullName();
    bool shared = false;
    // A switch whose name is already stored takes over that record's HARD_POS, so both share one
    // state in the model memory. Others get the next free place, which is the present count.
    if ((OBJ_NATURE & 4) != 0 && recstore::FindKey(recstore::OBJNAME, name) == recstore::kOk) {
      DbAddr a = 0;
      recstore::GetCurrentRecord(&a);
      obj_rec namesake{};
      if (ReadObjectRecord(a, namesake)) {
        HARD_POS = namesake.HARD_POS;
        shared = true;
      }
    }
    if (!shared) HARD_POS = static_cast<int16_t>(memory.Count());
    // The copy was made before the place was known, so it has to be set here too.
    image.HARD_POS = HARD_POS;
    if (recstore::CreateRecord(image) == recstore::kOk) recstore::GetCurrentRecord(&address_);
  }
  // Read as unsigned, an unset -1 becomes 65535 and fails the check below in a smaller memory.
  const uint32_t index = static_cast<uint16_t>(HARD_POS);
  if (index > memory.Count()) SystemFailureAt("A", "o_base", 488);
  // Equal to the count means a new place, which is set up here. A shared place is below the count
  // and keeps its states and its record address.
  if (index == memory.Count()) {
    memory.GrowToHold(index);
    memory.RecordAddresses()[index] = address_;
    memory.Repeaters()[index] = 0;
    const uint8_t code = static_cast<uint8_t>(STATE[0].CODE);
    // All four state arrays start from the code of the first state, so none of them differs from
    // another at the start.
    memory.Processed()[index] = memory.Live()[index] = memory.Painted()[index] = memory.Display()[index] = code;
  }
}

// Goes through the master, so a repeater answers with its master's record and not its own
// address_. An element without a place gives 0.
DbAddr o_base::Find() const {
  if (HARD_POS < 1) return 0;
  ModelMemory& memory = ModelMemory::Instance();
  const uint32_t master = memory.MasterOf(static_cast<uint32_t>(HARD_POS));
  return master < memory.Count() ? std::as_const(memory).RecordAddresses()[master] : 0;
}

void o_base::MarkForRedraw(std::vector<uint8_t>& states) const {
  if (HARD_POS < 0) return;
  const uint32_t index = static_cast<uint32_t>(HARD_POS);
  if (index < states.size()) states[index] |= kStateRedrawMark;
  // Each entry holds the index of the master that place repeats: for an element at 7, the entries
  // equal to 7 are marked as well.
  const std::vector<uint32_t>& repeaters = std::as_const(ModelMemory::Instance()).Repeaters();
  for (size_t i = 0; i < repeaters.size() && i < states.size(); ++i)
    if (repeaters[i] == index) states[i] |= kStateRedrawMark;
}

int o_base::StateIndex(int code) const {
  // STATE is read for three entries at most, whatever the stored count says.
  const int count = std::min<int>(static_cast<unsigned char>(STAT_COUNT), 3);
  for (int i = 0; i < count; ++i)
    if (static_cast<unsigned char>(STATE[i].CODE) == (code & 0xFF)) return i;
  return -1;
}

// Compares addresses, not contents, so a station record from outside the table counts as number 1.
int o_base::StationNumber() const {
  const std::vector<StationRecord>& t = StationTable();
  for (size_t i = 0; i < t.size(); ++i)
    if (&t[i] == station_) return static_cast<int>(i + 1);
  return 1;
}

int32_t o_base::StationCode() const { return station_->EsrCode; }

long o_base::SlaveCount() const {
  if (address_ == 0) return 0;
  TolerantStore hold;
  long count = 0;
  if (recstore::SetCurrentOwner(recstore::SLAVE_SET, address_) != recstore::kOk) return 0;
  if (recstore::MemberCount(recstore::SLAVE_SET, &count) != recstore::kOk) return 0;
  return count;
}

// Counts from 0 and walks from the first member on each call. Past the last member it gives 0,
// which is how loops over SlaveAt find their end.
DbAddr o_base::SlaveRecordAt(long n) const {
  if (address_ == 0 || n < 0) return 0;
  TolerantStore hold;
  if (recstore::SetCurrentOwner(recstore::SLAVE_SET, address_) != recstore::kOk) return 0;
  int s = recstore::FirstMember(recstore::SLAVE_SET);
  for (long k = 0; s == recstore::kOk && k < n; ++k) s = recstore::NextMember(recstore::SLAVE_SET);
  if (s != recstore::kOk) return 0;
  DbAddr a = 0;
  recstore::GetCurrentMember(recstore::SLAVE_SET, &a);
  return a;
}

// Without a slave at n the target is left alone; if its record can't be read, the target is
// overwritten with an empty element.
bool o_base::SlaveAt(long n, o_base& into) const {
  const DbAddr a = SlaveRecordAt(n);
  if (a == 0) return false;
  into = o_base(a);
  return into.Address() != 0;
}

DbAddr o_base::MasterAddress() const {
  if (address_ == 0) return 0;
  int s;
  {
    // The block ends the tolerance before the status is judged: no owner gives 0, while any other
    // error of the search stops the program.
    TolerantStore hold;
    if (recstore::SetCurrentRecord(address_) != recstore::kOk) return 0;
    s = recstore::FindOwner(recstore::SLAVE_SET);
  }
  if (s == recstore::kEnd) return 0;
  if (s != recstore::kOk) SystemFailureAt("A", "o_base", 637);
  DbAddr a = 0;
  recstore::GetCurrentRecord(&a);
  return a;
}

bool o_base::HasTrackSlave() const {
  const long n = SlaveCount();
  for (long k = 0; k < n; ++k) {
    o_base slave;
    // Tests for exactly 1, not for the bit, as GetLength does.
    if (SlaveAt(k, slave) && slave.OBJ_NATURE == 1) return true;
  }
  return false;
}

void o_base::SetMarking(uint8_t flags) {
  // The low four bits are kept and the high four replaced: 0x25 with flags 0x10 becomes 0x15.
  // Flags without a high bit just clear the marking, so 0x03 gives 0x05.
  uint8_t broked = static_cast<uint8_t>(OBJ_BROKED) & 0x0F;
  if ((flags & 0xF0) != 0) broked |= flags;
  OBJ_BROKED = static_cast<char>(broked);
  if (address_ != 0) {
    TolerantStore hold;
    if (recstore::SetCurrentRecord(address_) == recstore::kOk)
      recstore::WriteField(recstore::OBJ_BROKED, &OBJ_BROKED, 1);
  }
  MarkForRedraw(ModelMemory::Instance().Painted());
}

int32_t o_base::GetLength(DbAddr address) {
  obj_rec image{};
  if (!ReadObjectRecord(address, image) || image.OBJ_NATURE != 1) return 0;
  return image.EXTENT_WAY;
}

// Gives -1 for an unreadable record, which no stored type from 0 to 255 can equal.
int ObjectRecordType(DbAddr address) {
  obj_rec r;
  return ReadObjectRecord(address, r) ? static_cast<unsigned char>(r.OBJTYPE) : -1;
}

// On failure the buffer is all zeros, even after a broken read. On success the record is left as
// the store's current one.
bool ReadObjectRecord(DbAddr address, obj_rec& buffer) {
  std::memset(&buffer, 0, sizeof buffer);
  if (address == 0 || !recstore::IsOpen()) return false;
  TolerantStore hold;
  if (recstore::SetCurrentRecord(address) != recstore::kOk) return false;
  int type = 0;
  // The address may lead to another kind of record, which must not be read into an obj_rec.
  if (recstore::CurrentRecordType(&type) != recstore::kOk || type != recstore::OBJ_REC) return false;
  if (recstore::ReadRecord(buffer) != recstore::kOk) {
    std::memset(&buffer, 0, sizeof buffer);
    return false;
  }
  return true;
}

// Loads the master of the given element, not the element itself. Without a master the result is
// left untouched.
bool LoadObjectClassified(const o_base& object, o_base& result) {
  const recstore::DbAddr master = object.MasterAddress();
  if (master == 0) return false;
  result = o_base(master);
  if (IsClassifiable(result)) ClassifyObject(result);
  return true;
}
