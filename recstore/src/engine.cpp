// The record-store operations over the in-memory state.
#include "engine_state.h"
#include "recstore/opening.h"

#include "qzlib/DryRun.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <limits>

namespace recstore::detail {

namespace {

struct Layouts {
  std::array<TypeLayout, kRecordTypes> types;
  std::array<KeyLayout, kKeys> keys;
};

KeyPart PartOf(const FieldInfo& f) { return {f.kind, f.offset, f.width}; }

Layouts BuildLayouts() {
  Layouts l;
  for (int t = 0; t < kRecordTypes; ++t) {
    l.types[t].info = &AllRecords()[t];
    l.types[t].dataFile = DataFileIndex(AllRecords()[t].file);
  }
  // A set's position in ownedSets or memberSets is also the position of its link in a record's
  // owns or member vector. OwnedSlot and MemberSlot translate a set index into that position.
  for (int s = 0; s < kSets; ++s) {
    const SetInfo& set = AllSets()[s];
    l.types[set.owner - OBJ_REC].ownedSets.push_back(s);
    for (int m : set.members)
      if (m != 0) l.types[m - OBJ_REC].memberSets.push_back(s);
  }
  int count = 0;
  const FieldInfo* fields = AllFields(&count);
  int k = 0;
  for (int i = 0; i < count; ++i) {
    const FieldInfo& f = fields[i];
    if (f.keyFile < 0) continue;
    KeyLayout& key = l.keys.at(k);
    key.field = &f;
    key.typeIndex = f.number / 1000;
    key.fileNumber = f.keyFile;
    if (f.kind == FieldKind::kCompound) {
      for (int c : f.components) key.parts.push_back(PartOf(*FindFieldInfo(c)));
    } else {
      key.parts.push_back(PartOf(f));
    }
    l.types[key.typeIndex].keys.push_back(k);
    ++k;
  }
  for (const TypeLayout& t : l.types)
    if (t.keys.size() > 5) SYSTEM_FAILURE_HERE("\"keys\"");  // KeyValues holds five
  return l;
}

const Layouts& AllLayouts() {
  static const Layouts layouts = BuildLayouts();
  return layouts;
}

}  // namespace

namespace {
// A game's store belongs to its game: a game loaded after another starts
// with an empty, closed store, as in a fresh process.
constinit const GameSlot<Engine> kRecordStoreSlot("record store");
}  // namespace

Engine& State() { return *kRecordStoreSlot; }

const TypeLayout& Layout(int typeIndex) { return AllLayouts().types[typeIndex]; }
const KeyLayout& Key(int keyIndex) { return AllLayouts().keys[keyIndex]; }

// The numbers have a gap: file 4 takes index 3, while 3 and other unlisted numbers give -1, which
// Lookup turns into nullptr.
int DataFileIndex(int fileNumber) {
  switch (fileNumber) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    default: return -1;
  }
}

int OwnedSlot(int typeIndex, int setIndex) {
  const auto& v = Layout(typeIndex).ownedSets;
  auto it = std::find(v.begin(), v.end(), setIndex);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

int MemberSlot(int typeIndex, int setIndex) {
  const auto& v = Layout(typeIndex).memberSets;
  auto it = std::find(v.begin(), v.end(), setIndex);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// File 4 and slot 7 give 0x04000007. A slot wider than 24 bits would spill into the file number.
DbAddr MakeAddress(int fileNumber, uint32_t slot) {
  return (static_cast<DbAddr>(fileNumber) << 24) | slot;
}

Rec* Lookup(DbAddr address) {
  int file = DataFileIndex(static_cast<int>(address >> 24));
  if (file < 0) return nullptr;
  uint32_t slot = address & kMaxSlot;
  return State().files[file].slots.Get(slot);
}

// Turns the key fields into bytes whose left-to-right comparison gives the key's order. Integers
// go high byte first, and signed ones have the sign bit flipped so that negatives sort first: as
// 16-bit values, -1 becomes 7F FF and 1 becomes 80 01. In a compound key the first part weighs
// most.
KeyBytes KeyValueOf(const KeyLayout& key, const uint8_t* image) {
  KeyBytes out{};
  size_t at = 0;
  for (const KeyPart& p : key.parts) {
    const uint8_t* src = image + p.offset;
    switch (p.kind) {
      case FieldKind::kText:
        // Stopping at the first zero byte keeps leftover bytes behind a text's end from making two
        // equal texts differ.
        for (size_t i = 0; i < p.width && src[i] != 0; ++i) out[at + i] = src[i];
        break;
      case FieldKind::kInt16:
        out[at] = static_cast<uint8_t>(src[1] ^ 0x80);
        out[at + 1] = src[0];
        break;
      case FieldKind::kInt32:
      case FieldKind::kUInt32:
      case FieldKind::kAddress:
        out[at] = src[3];
        out[at + 1] = src[2];
        out[at + 2] = src[1];
        out[at + 3] = src[0];
        if (p.kind == FieldKind::kInt32) out[at] ^= 0x80;
        break;
      default:
        break;
    }
    at += p.width;
  }
  return out;
}

// The image must be complete, as the key values are read from it. A fresh sequence number per
// entry lets equal values stand side by side; the record keeps it because UpdateKeys and
// DeleteRecord need it to rebuild the exact entry.
void IndexRecord(DbAddr address, Rec& rec) {
  Engine& e = State();
  const TypeLayout& t = Layout(rec.typeIndex);
  rec.keySeq.resize(t.keys.size());
  for (size_t i = 0; i < t.keys.size(); ++i) {
    KeyIndex& key = e.keys[t.keys[i]];
    rec.keySeq[i] = key.nextSeq++;
    key.map.emplace(MakeEntry(KeyValueOf(Key(t.keys[i]), rec.image.data()), rec.keySeq[i]), address);
  }
  e.byType[rec.typeIndex].insert(address);
}

// Drops records, indexes and currency but leaves the folders, tuning, open flag and error text
// alone. The generation is raised rather than reset, so a number taken before the clearing does
// not match afterwards.
void ClearContents() {
  Engine& e = State();
  ++e.layoutGeneration;
  for (int i = 0; i < kDataFiles; ++i) {
    e.files[i] = DataFile{};
    // Replacing the DataFile drops its number, which MakeAddress needs. This relies on AllFiles
    // listing the data files first, in the order of DataFileIndex.
    e.files[i].number = AllFiles()[i].number;
  }
  for (auto& k : e.keys) k = KeyIndex{};
  for (auto& s : e.byType) s.clear();
  for (auto& p : e.scanPos) p.reset();
  for (auto& s : e.sets) s = SetCurrency{};
  e.current = 0;
}

// Errors go through RecordStoreError; ordinary outcomes such as kEnd and kNotFound go through
// Done, which records the status and returns it.
int Fail(int status) { return RecordStoreError(status); }
int Done(int status) {
  State().status = status;
  return status;
}

}  // namespace recstore::detail

namespace recstore {

using namespace detail;

namespace {

int TypeIndexOf(int type) { return FindRecordInfo(type) ? type - OBJ_REC : -1; }
int SetIndexOf(int set) { return FindSetInfo(set) ? set - SLAVE_SET : -1; }

// Finds the key index of a key field; -1 when the field is no key.
int KeyIndexOf(int field) {
  for (int k = 0; k < kKeys; ++k)
    if (Key(k).field->number == field) return k;
  return -1;
}

// The values of a record's keys, parallel to TypeLayout::keys (at most 5).
using KeyValues = std::array<KeyBytes, 5>;

void KeyValuesOf(const Rec& rec, KeyValues& out) {
  const TypeLayout& t = Layout(rec.typeIndex);
  for (size_t i = 0; i < t.keys.size(); ++i) out[i] = KeyValueOf(Key(t.keys[i]), rec.image.data());
}

// The walk of a key stands after `it`, an entry of the map.
void PlaceAt(KeyIndex& index, KeyMap::const_iterator it) {
  // The iterator makes the next step cheap but is used only while the map's version is the same;
  // the entry's value lets the walk find its place again after a change.
  index.pos = it->first;
  index.posAt = KeyIndex::Place{it, index.map.Version()};
}

// The walk stands before or after the whole key, or between entries.
void PlaceAt(KeyIndex& index, std::optional<KeyEntry> pos) {
  index.pos = pos;
  index.posAt.reset();
}

// Re-enters the record's keys whose values differ from `before`; a key
// whose value stayed keeps its place among equal values.
void UpdateKeys(Rec& rec, const KeyValues& before) {
  // The caller must take `before` ahead of overwriting the image, since the old entry is found by
  // its old value.
  Engine& e = State();
  const TypeLayout& t = Layout(rec.typeIndex);
  for (size_t i = 0; i < t.keys.size(); ++i) {
    KeyBytes after = KeyValueOf(Key(t.keys[i]), rec.image.data());
    if (before[i] == after) continue;
    KeyIndex& index = e.keys[t.keys[i]];
    const KeyEntry old = MakeEntry(before[i], rec.keySeq[i]);
    // The old entry above still needed the previous sequence number. The new one puts the record
    // behind the existing entries of its new value.
    rec.keySeq[i] = index.nextSeq++;
    index.map.Rekey(old, MakeEntry(after, rec.keySeq[i]));
  }
}

// What an operation needs before it starts, for example
// Needs().Current().Set(set).
struct Needs {
  bool current = false;         // a current record
  std::optional<int> type;      // a record type number
  std::optional<int> set;       // a set number
  std::optional<int> keyField;  // a key field number

  Needs Current() const { return With(&Needs::current, true); }
  Needs Type(int number) const { return With(&Needs::type, number); }
  Needs Set(int number) const { return With(&Needs::set, number); }
  Needs KeyField(int number) const { return With(&Needs::keyField, number); }

 private:
  template <typename T, typename V>
  Needs With(T Needs::*member, V value) const {
    Needs n = *this;
    n.*member = value;
    return n;
  }
};

// The entry of every operation: checks once, in one order, what the
// operation needs (the store is open, then the current record, then the
// record type, the set or the key field) and gives what it found. The first
// failed check is the status, passed through Fail.
struct Entry {
  int status = kOk;
  Engine& e = State();
  Rec* rec = nullptr;  // the current record, when needed
  int type = -1;       // type index, when needed
  int set = -1;        // set index, when needed
  int key = -1;        // key index, when needed
  explicit operator bool() const { return status == kOk; }
};

// Fills in what was asked for and leaves the rest at its defaults. Success does not touch the
// store's last status; the operation sets that itself through Done.
Entry Enter(const Needs& needs) {
  Entry in;
  auto failed = [&in](int status) {
    in.status = Fail(status);
    return in;
  };
  if (!in.e.open) return failed(kNotOpen);
  if (needs.current) {
    if (in.e.current == 0) return failed(kNoCurrentRecord);
    in.rec = Lookup(in.e.current);
    if (in.rec == nullptr) return failed(kBadAddress);
  }
  if (needs.type && (in.type = TypeIndexOf(*needs.type)) < 0) return failed(kBadField);
  if (needs.set && (in.set = SetIndexOf(*needs.set)) < 0) return failed(kBadField);
  if (needs.keyField && (in.key = KeyIndexOf(*needs.keyField)) < 0) return failed(kBadField);
  return in;
}

// The set's current owner record; status when there is none.
int CurrentOwnerOf(int setIndex, Rec** owner) {
  Engine& e = State();
  DbAddr a = e.sets[setIndex].owner;
  if (a == 0) return Fail(kNoCurrentOwner);
  *owner = Lookup(a);
  if (*owner == nullptr) return Fail(kBadAddress);
  return kOk;
}

// The slot is used as an index unchecked and is -1 for a type outside the set, so callers first
// test MemberSlot or OwnedSlot, or follow a link that proves the record takes part.
MemberLink& LinkOf(Rec& rec, int setIndex) { return rec.member[MemberSlot(rec.typeIndex, setIndex)]; }
OwnerLink& OwnerLinkOf(Rec& rec, int setIndex) { return rec.owns[OwnedSlot(rec.typeIndex, setIndex)]; }

// Takes a connected member out of its owner's chain; a set whose current
// member it was moves its current member to the one before.
void Unlink(DbAddr address, Rec& rec, int setIndex) {
  Engine& e = State();
  MemberLink& m = LinkOf(rec, setIndex);
  Rec* owner = Lookup(m.owner);
  OwnerLink& o = OwnerLinkOf(*owner, setIndex);
  // With the chain A, B, C, taking out B makes A.next C and C.prev A, and the count falls from 3
  // to 2.
  if (m.prev != 0) LinkOf(*Lookup(m.prev), setIndex).next = m.next;
  else o.first = m.next;
  if (m.next != 0) LinkOf(*Lookup(m.next), setIndex).prev = m.prev;
  else o.last = m.prev;
  --o.count;
  // If B was current, A takes its place and NextMember goes on with C. Removing the first member
  // leaves 0, from which NextMember starts at the new first.
  if (e.sets[setIndex].member == address) e.sets[setIndex].member = m.prev;
  // Cleared last, because the steps above still read prev and next. A zero owner marks the record
  // as unconnected.
  m = MemberLink{};
}

// Walks one type's records in address order, which is their order of creation. The position is
// held per type as an address, not an iterator, so the walk can go on after the record it stood on
// has been deleted.
int StepRecord(int type, bool forward, bool restart) {
  Entry in = Enter(Needs().Type(type));
  if (!in) return in.status;
  Engine& e = in.e;
  const int t = in.type;
  const auto& all = e.byType[t];
  auto& pos = e.scanPos[t];
  if (restart) pos.reset();
  std::set<DbAddr>::const_iterator it;
  if (forward) {
    it = pos ? all.upper_bound(*pos) : all.begin();
  } else {
    it = pos ? all.lower_bound(*pos) : all.end();
    // The record before lower_bound is the previous one. At begin() nothing lies before; the same
    // test covers an empty set, where begin() equals end().
    if (it == all.begin()) it = all.end();
    else --it;
  }
  if (it == all.end()) {
    // Forgetting the position makes the walk circular: NextRecord then begins at the first record
    // and PrevRecord at the last. The current record stays as it was.
    pos.reset();
    return Done(kEnd);
  }
  pos = *it;
  e.current = *it;
  return Done(kOk);
}

int StepMember(int set, int how) {  // 0 first, 1 next, 2 prev, 3 last
  Entry in = Enter(Needs().Set(set));
  if (!in) return in.status;
  Engine& e = in.e;
  const int s = in.set;
  Rec* owner = nullptr;
  int status = CurrentOwnerOf(s, &owner);
  if (status != kOk) return status;
  const OwnerLink& o = OwnerLinkOf(*owner, s);
  SetCurrency& cur = e.sets[s];
  Rec* member = cur.member ? Lookup(cur.member) : nullptr;
  DbAddr found = 0;
  switch (how) {
    case 0: found = o.first; break;
    // Without a current member, as right after SetCurrentOwner, next starts at the first member
    // and prev at the last.
    case 1: found = member ? LinkOf(*member, s).next : o.first; break;
    case 2: found = member ? LinkOf(*member, s).prev : o.last; break;
    default: found = o.last; break;
  }
  // Stored before the end test, so running off the chain leaves no current member and the
  // following step starts over.
  cur.member = found;
  if (found == 0) return Done(kEnd);
  e.current = found;
  return Done(kOk);
}

}  // namespace

int SetDictionaryFolder(const std::filesystem::path& folder) {
  if (folder.string().size() + 1 > kMaxFolderLength) return Fail(kPathTooLong);
  State().dictionaryFolder = folder;
  return Done(kOk);
}

int SetDataFolder(const std::filesystem::path& folder) {
  if (folder.string().size() + 1 > kMaxFolderLength) return Fail(kPathTooLong);
  State().dataFolder = folder;
  return Done(kOk);
}

const std::filesystem::path& DataFolder() {
  const auto& e = State();
  return e.dataFolder.empty() ? e.dictionaryFolder : e.dataFolder;
}

void SetTuning(const StoreTuning& tuning) { State().tuning = tuning; }
const StoreTuning& Tuning() { return State().tuning; }
bool IsOpen() { return State().open; }
const std::string& OpenErrorText() { return State().openError; }
int LastStatus() { return State().status; }

static bool IsStoreName(std::string_view name) {
  if (name.size() != 6) return false;
  for (size_t i = 0; i < 6; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != "DB_MNS"[i]) return false;
  return true;
}

int Open(std::string_view name, std::string_view mode) {
  Engine& e = State();
  e.openError.clear();
  if (e.open) return Fail(kAlreadyOpen);
  if (mode != "o") return Fail(kBadMode);
  if (!IsStoreName(name)) {
    e.openError = "неизвестная база данных " + std::string(name);
    return Fail(kBadDictionary);
  }
  // LoadFiles starts from an empty store. If it fails, whatever it had read is cleared again, so
  // the closed store holds no partial contents; the error text survives for OpenErrorText.
  ClearContents();
  int status = LoadFiles();
  if (status != kOk) {
    ClearContents();
    return Fail(status);
  }
  e.open = true;
  return Done(kOk);
}

int Close() {
  Engine& e = State();
  if (!e.open) return Done(kOk);
  e.openError.clear();
  // Saving must come before ClearContents drops the records. A failed save does not keep the store
  // open: the contents go all the same, and the caller learns of it from the status.
  int status = SaveFiles();
  e.open = false;
  ClearContents();
  if (status == kOk) return Done(kOk);
  LogError("%s", e.openError.c_str());  // the files on disk are not the store that was open
  return Fail(status);
}

int Initialise(std::string_view name) {
  Entry in = Enter(Needs());
  if (!in) return in.status;
  if (!IsStoreName(name)) return Fail(kBadDictionary);
  // The empty state is written to disk at once, and the store stays open even when that fails.
  ClearContents();
  int status = SaveFiles();
  return status == kOk ? Done(kOk) : Fail(status);
}

int Destroy(std::string_view name) {
  Engine& e = State();
  if (e.open) return Fail(kAlreadyOpen);
  if (!IsStoreName(name)) return Fail(kBadDictionary);
  const std::filesystem::path& folder = e.dataFolder.empty() ? e.dictionaryFolder : e.dataFolder;
  for (int i = 0; i < kFiles; ++i) {
    std::error_code ec;
    // This overload reports through ec instead of throwing, and ec is not read: a file that is
    // already absent does not stop the others, and the result is kOk either way.
    std::filesystem::remove(FilePath(folder, AllFiles()[i].number), ec);
  }
  return Done(kOk);
}

int SetCurrentRecord(DbAddr address) {
  Entry in = Enter(Needs());
  if (!in) return in.status;
  Engine& e = in.e;
  if (Lookup(address) == nullptr) return Fail(kBadAddress);
  e.current = address;
  return Done(kOk);
}

int GetCurrentRecord(DbAddr* address) {
  Entry in = Enter(Needs());
  if (!in) return in.status;
  Engine& e = in.e;
  if (e.current == 0) return Fail(kNoCurrentRecord);
  *address = e.current;
  return Done(kOk);
}

int CurrentRecordType(int* type) {
  Entry in = Enter(Needs().Current());
  if (!in) return in.status;
  Rec* rec = in.rec;
  *type = OBJ_REC + rec->typeIndex;
  return Done(kOk);
}

int ReadRecord(void* image, size_t capacity, int expectedType) {
  Entry in = Enter(Needs().Current());
  if (!in) return in.status;
  Rec* rec = in.rec;
  // An expectedType of 0 accepts any type; otherwise a caller with a fixed struct such as PeRec is
  // refused when the current record is of another type.
  if (expectedType != 0 && expectedType != OBJ_REC + rec->typeIndex) return Fail(kBadField);
  if (capacity < rec->image.size()) return Fail(kBufferTooSmall);
  std::memcpy(image, rec->image.data(), rec->image.size());
  return Done(kOk);
}

// A change of an element or picture record.
static void NoteRecordChange(const Rec& rec) {
  if (rec.typeIndex == 0 || rec.typeIndex == SLIDE_REC - OBJ_REC) ++State().layoutGeneration;
}

// A write of `size` bytes at `offset` of the record's image: a change of
// the description unless it changes only an element's working state (its
// route claim and fault marks, from OBJ_IN_ROUTE to the end).
static void NoteRecordWrite(const Rec& rec, size_t offset, const uint8_t* bytes, size_t size) {
  if (rec.typeIndex != 0 && rec.typeIndex != SLIDE_REC - OBJ_REC) return;
  // OBJ_IN_ROUTE starts at byte 43, so an element write confined to bytes 43 to 47 never enters
  // the loop. In a picture record every byte counts.
  const size_t working = rec.typeIndex == 0 ? offsetof(ObjRec, OBJ_IN_ROUTE) : rec.image.size();
  // Compares with the stored image, so it must run before the new bytes are copied in.
  for (size_t i = 0; i < size && offset + i < working; ++i)
    if (rec.image[offset + i] != bytes[i]) {
      NoteRecordChange(rec);
      return;
    }
}

uint64_t LayoutGeneration() { return State().layoutGeneration; }

int WriteRecord(const void* image, size_t size, int expectedType) {
  Entry in = Enter(Needs().Current());
  if (!in) return in.status;
  Rec* rec = in.rec;
  if (expectedType != 0 && expectedType != OBJ_REC + rec->typeIndex) return Fail(kBadField);
  if (size < rec->image.size()) return Fail(kBufferTooSmall);
  // The same bytes again change nothing (and end no dry run).
  if (std::memcmp(rec->image.data(), image, rec->image.size()) == 0) return Done(kOk);
  NoteGameChange();
  // The order matters: old key values first, then the change note, then the copy, then UpdateKeys,
  // which compares old values with the new image.
  KeyValues before;
  KeyValuesOf(*rec, before);
  NoteRecordWrite(*rec, 0, static_cast<const uint8_t*>(image), rec->image.size());
  std::memcpy(rec->image.data(), image, rec->image.size());
  UpdateKeys(*rec, before);
  return Done(kOk);
}

// The field of the current record's type, or nullptr.
static const FieldInfo* FieldOf(const Rec& rec, int field) {
  const FieldInfo* f = FindFieldInfo(field);
  // Field 5001 / 1000 is 5, the index of BUTTON_REC, so a field of another record type is refused.
  // Group parts and compound keys are refused next: a group is copied whole, and a compound key
  // has no bytes in the image.
  if (f == nullptr || field / 1000 != rec.typeIndex) return nullptr;
  if (f->kind == FieldKind::kGroupPart || f->kind == FieldKind::kCompound) return nullptr;
  return f;
}

int ReadField(int field, void* value, size_t capacity) {
  Entry in = Enter(Needs().Current());
  if (!in) return in.status;
  Rec* rec = in.rec;
  const FieldInfo* f = FieldOf(*rec, field);
  if (f == nullptr) return Fail(kBadField);
  if (capacity < f->width) return Fail(kBufferTooSmall);
  // These are raw image bytes: a text that fills its field comes back without a closing zero byte,
  // so the caller must bound it by the width.
  std::memcpy(value, rec->image.data() + f->offset, f->width);
  return Done(kOk);
}

int WriteField(int field, const void* value, size_t size) {
  Entry in = Enter(Needs().Current());
  if (!in) return in.status;
  Rec* rec = in.rec;
  const FieldInfo* f = FieldOf(*rec, field);
  if (f == nullptr) return Fail(kBadField);
  // The value must cover the full width, so shorter text has to be padded by the caller.
  if (size < f->width) return Fail(kBufferTooSmall);
  if (std::memcmp(rec->image.data() + f->offset, value, f->width) == 0) return Done(kOk);
  NoteGameChange();
  KeyValues before;
  KeyValuesOf(*rec, before);
  NoteRecordWrite(*rec, f->offset, static_cast<const uint8_t*>(value), f->width);
  std::memcpy(rec->image.data() + f->offset, value, f->width);
  UpdateKeys(*rec, before);
  return Done(kOk);
}

int CreateRecord(int type, const void* image, size_t size) {
  Entry in = Enter(Needs().Type(type));
  if (!in) return in.status;
  Engine& e = in.e;
  const int t = in.type;
  const TypeLayout& layout = Layout(t);
  if (size < layout.info->size) return Fail(kBufferTooSmall);
  DataFile& file = e.files[layout.dataFile];
  if (file.lastSlot >= kMaxSlot) return Fail(kFileFull);
  NoteGameChange();
  auto rec = std::make_unique<Rec>();
  rec->typeIndex = t;
  rec->image.assign(static_cast<const uint8_t*>(image), static_cast<const uint8_t*>(image) + layout.info->size);
  rec->owns.resize(layout.ownedSets.size());
  rec->member.resize(layout.memberSets.size());
  // Slots rise steadily and deletion does not lower lastSlot, so until the contents are cleared a
  // deleted record's address is not given to a new one.
  uint32_t slot = ++file.lastSlot;
  DbAddr address = MakeAddress(file.number, slot);
  NoteRecordChange(*rec);
  // Must precede Put, which takes over the record that rec holds.
  IndexRecord(address, *rec);
  file.slots.Put(slot, std::move(rec));
  e.current = address;
  return Done(kOk);
}

int DeleteRecord() {
  Entry in = Enter(Needs().Current());
  if (!in) return in.status;
  Rec* rec = in.rec;
  Engine& e = in.e;
  const TypeLayout& t = Layout(rec->typeIndex);
  // Refused before anything changes, so no member is left pointing at an owner that is gone.
  for (const OwnerLink& o : rec->owns)
    if (o.count != 0) return Fail(kHasMembers);
  NoteGameChange();
  NoteRecordChange(*rec);
  DbAddr address = e.current;
  for (size_t i = 0; i < t.memberSets.size(); ++i)
    if (rec->member[i].owner != 0) Unlink(address, *rec, t.memberSets[i]);
  // The entries are rebuilt from the image and the stored sequence numbers, so this has to happen
  // before Remove gives up the record.
  for (size_t i = 0; i < t.keys.size(); ++i)
    e.keys[t.keys[i]].map.erase(MakeEntry(KeyValueOf(Key(t.keys[i]), rec->image.data()), rec->keySeq[i]));
  e.byType[rec->typeIndex].erase(address);
  // Unlink has already moved the currency of sets in which the record was a member; this clears
  // what still names the address, such as a current owner.
  for (SetCurrency& s : e.sets) {
    if (s.owner == address) s = SetCurrency{};
    if (s.member == address) s.member = 0;
  }
  e.files[t.dataFile].slots.Remove(address & kMaxSlot);
  e.current = 0;
  return Done(kOk);
}

int FindKey(int keyField, const void* value, size_t size) {
  Entry in = Enter(Needs().KeyField(keyField));
  if (!in) return in.status;
  Engine& e = in.e;
  const int k = in.key;
  const KeyLayout& key = Key(k);
  // Lay the caller's value out as an image of the record type, so that it
  // normalises exactly as the stored records do.
  std::array<uint8_t, 256> image{};
  bool text = key.parts.size() == 1 && key.parts[0].kind == FieldKind::kText;
  if (text) {
    // Shorter text leaves zeros in the rest of the field; longer text is cut at the field's width.
    std::memcpy(image.data() + key.parts[0].offset, value, std::min<size_t>(size, key.parts[0].width));
  } else {
    if (size < key.field->width) return Fail(kBufferTooSmall);
    size_t at = 0;
    // A compound value is its parts packed in key order: with two 16-bit parts, bytes 0 and 1 go
    // to the first field's offset, bytes 2 and 3 to the second's.
    for (const KeyPart& p : key.parts) {
      std::memcpy(image.data() + p.offset, static_cast<const uint8_t*>(value) + at, p.width);
      at += p.width;
    }
  }
  KeyIndex& index = e.keys[k];
  // Sequence 0 places the probe ahead of stored entries with the same value, so among duplicates
  // the search lands on the one entered earliest, and NextEqualKey goes through the rest.
  KeyEntry probe = MakeEntry(KeyValueOf(key, image.data()), 0);
  auto it = index.map.upper_bound(probe);  // the first entry not less than the value
  if (it != index.map.end() && it->first.SameValue(probe)) {
    PlaceAt(index, it);
    e.current = it->second;
    return Done(kOk);
  }
  // After a miss the walk stands where the value would be, so NextKey continues with the next
  // greater key. The current record does not change.
  PlaceAt(index, probe);
  return Done(kNotFound);
}

int FindKey(int keyField, std::string_view text) { return FindKey(keyField, text.data(), text.size()); }

int FindKey(int keyField, int32_t number) {
  Entry in = Enter(Needs().KeyField(keyField));
  if (!in) return in.status;
  const int k = in.key;
  // A plain cast to 16 bits would wrap: 40000 would become -25536 and could find the wrong record.
  // Numbers out of range give kNotFound instead, with the walk placed so that NextKey yields the
  // first key after a number too small and kEnd after one too large.
  if (Key(k).field->width == 2) {
    Engine& e = in.e;
    if (number < std::numeric_limits<int16_t>::min()) {
      PlaceAt(e.keys[k], std::nullopt);  // before every key
      return Done(kNotFound);
    }
    if (number > std::numeric_limits<int16_t>::max()) {
      KeyIndex& index = e.keys[k];
      if (index.map.empty()) PlaceAt(index, std::nullopt);
      else PlaceAt(index, std::prev(index.map.end()));  // after every key
      return Done(kNotFound);
    }
    int16_t small = static_cast<int16_t>(number);
    return FindKey(keyField, &small, sizeof small);
  }
  return FindKey(keyField, &number, sizeof number);
}

int NextKey(int keyField) {
  Entry in = Enter(Needs().KeyField(keyField));
  if (!in) return in.status;
  Engine& e = in.e;
  const int k = in.key;
  KeyIndex& index = e.keys[k];
  // Steps the iterator directly while the map is unchanged; otherwise upper_bound finds the first
  // entry behind the remembered one, even if that one has been erased. Without a position the walk
  // starts at the first key, as it does again after kEnd.
  auto it = index.posAt && index.posAt->version == index.map.Version() ? std::next(index.posAt->it)
            : index.pos                                                  ? index.map.upper_bound(*index.pos)
                                                                         : index.map.begin();
  if (it == index.map.end()) {
    PlaceAt(index, std::nullopt);
    return Done(kEnd);
  }
  PlaceAt(index, it);
  e.current = it->second;
  return Done(kOk);
}

int NextEqualKey(int keyField) {
  Entry in = Enter(Needs().KeyField(keyField));
  if (!in) return in.status;
  Engine& e = in.e;
  KeyIndex& index = e.keys[in.key];
  if (!index.pos) return Done(kEnd);
  auto it = index.posAt && index.posAt->version == index.map.Version() ? std::next(index.posAt->it)
                                                                       : index.map.upper_bound(*index.pos);
  // Unlike in NextKey, an end here keeps the position. With keys 5, 5, 7, FindKey for 5 and one
  // NextEqualKey reach both fives, a second NextEqualKey returns kEnd, and NextKey then moves to
  // 7.
  if (it == index.map.end() || !it->first.SameValue(*index.pos)) return Done(kEnd);
  PlaceAt(index, it);
  e.current = it->second;
  return Done(kOk);
}

int LastKey(int keyField) {
  Entry in = Enter(Needs().KeyField(keyField));
  if (!in) return in.status;
  Engine& e = in.e;
  const int k = in.key;
  KeyIndex& index = e.keys[k];
  if (index.map.empty()) {
    PlaceAt(index, std::nullopt);
    return Done(kEnd);
  }
  // Among equal greatest values this is the one entered last; NextKey from here returns kEnd.
  auto last = std::prev(index.map.end());
  PlaceAt(index, last);
  e.current = last->second;
  return Done(kOk);
}

int FirstRecord(int type) { return StepRecord(type, true, true); }
int NextRecord(int type) { return StepRecord(type, true, false); }
int PrevRecord(int type) { return StepRecord(type, false, false); }
int LastRecord(int type) { return StepRecord(type, false, true); }

int SetCurrentOwner(int set, DbAddr address) {
  Entry in = Enter(Needs().Set(set));
  if (!in) return in.status;
  Engine& e = in.e;
  const int s = in.set;
  Rec* rec = Lookup(address);
  if (rec == nullptr) return Fail(kBadAddress);
  if (OwnedSlot(rec->typeIndex, s) < 0) return Fail(kNotOwnerType);
  // The member is cleared with the change of owner, because Connect and StepMember take the set's
  // member to be in the chain of its owner.
  e.sets[s] = SetCurrency{address, 0};
  return Done(kOk);
}

int GetCurrentOwner(int set, DbAddr* address) {
  Entry in = Enter(Needs().Set(set));
  if (!in) return in.status;
  Engine& e = in.e;
  const int s = in.set;
  if (e.sets[s].owner == 0) return Fail(kNoCurrentOwner);
  *address = e.sets[s].owner;
  return Done(kOk);
}

int SetCurrentMember(int set, DbAddr address) {
  Entry in = Enter(Needs().Set(set));
  if (!in) return in.status;
  Engine& e = in.e;
  const int s = in.set;
  Rec* rec = Lookup(address);
  if (rec == nullptr) return Fail(kBadAddress);
  if (MemberSlot(rec->typeIndex, s) < 0) return Fail(kNotMemberType);
  // The owner comes from the record's own link, so the two halves of the currency agree.
  DbAddr owner = LinkOf(*rec, s).owner;
  if (owner == 0) return Fail(kNotConnected);
  e.sets[s] = SetCurrency{owner, address};
  return Done(kOk);
}

int GetCurrentMember(int set, DbAddr* address) {
  Entry in = Enter(Needs().Set(set));
  if (!in) return in.status;
  Engine& e = in.e;
  const int s = in.set;
  if (e.sets[s].member == 0) return Fail(kNoCurrentMember);
  *address = e.sets[s].member;
  return Done(kOk);
}

int CurrentRecordBecomesOwner(int set) {
  Entry in = Enter(Needs().Current());
  if (!in) return in.status;
  return SetCurrentOwner(set, in.e.current);
}

int CurrentRecordBecomesMember(int set) {
  Entry in = Enter(Needs().Current());
  if (!in) return in.status;
  return SetCurrentMember(set, in.e.current);
}

int FirstMember(int set) { return StepMember(set, 0); }
int NextMember(int set) { return StepMember(set, 1); }
int PrevMember(int set) { return StepMember(set, 2); }
int LastMember(int set) { return StepMember(set, 3); }

int FindOwner(int set) {
  Entry in = Enter(Needs().Current().Set(set));
  if (!in) return in.status;
  Rec* rec = in.rec;
  const int s = in.set;
  if (MemberSlot(rec->typeIndex, s) < 0) return Fail(kNotMemberType);
  Engine& e = in.e;
  DbAddr owner = LinkOf(*rec, s).owner;
  if (owner == 0) return Done(kEnd);
  // The record being left becomes the set's current member, so NextMember goes on from it. This
  // must precede the next line, which overwrites e.current.
  e.sets[s] = SetCurrency{owner, e.current};
  e.current = owner;
  return Done(kOk);
}

int MemberCount(int set, long* count) {
  Entry in = Enter(Needs().Set(set));
  if (!in) return in.status;
  const int s = in.set;
  Rec* owner = nullptr;
  int status = CurrentOwnerOf(s, &owner);
  if (status != kOk) return status;
  *count = OwnerLinkOf(*owner, s).count;
  return Done(kOk);
}

int Connect(int set) {
  Entry in = Enter(Needs().Current().Set(set));
  if (!in) return in.status;
  Rec* rec = in.rec;
  const int s = in.set;
  if (MemberSlot(rec->typeIndex, s) < 0) return Fail(kNotMemberType);
  Rec* owner = nullptr;
  int status = CurrentOwnerOf(s, &owner);
  if (status != kOk) return status;
  MemberLink& m = LinkOf(*rec, s);
  // A record has one link per set, so it must be disconnected before it can join another owner's
  // chain.
  if (m.owner != 0) return Fail(kAlreadyConnected);
  NoteGameChange();
  NoteRecordChange(*rec);
  NoteRecordChange(*owner);
  Engine& e = in.e;
  DbAddr address = e.current;
  OwnerLink& o = OwnerLinkOf(*owner, s);
  // The member that the new one follows; 0 puts it first.
  DbAddr after = AllSets()[s].orderNext ? e.sets[s].member : o.last;
  // In an orderNext set with members A and B, a new N goes after the current A to give A, N, B;
  // without a current member it goes first. In other sets it follows the last.
  m.owner = e.sets[s].owner;
  m.prev = after;
  if (after != 0) {
    MemberLink& a = LinkOf(*Lookup(after), s);
    m.next = a.next;
    a.next = address;
  } else {
    m.next = o.first;
    o.first = address;
  }
  // Closes the chain from the other side for both branches above: the following member points back
  // to the new one, or the new one becomes the last.
  if (m.next != 0) LinkOf(*Lookup(m.next), s).prev = address;
  else o.last = address;
  ++o.count;
  // Repeated calls in an orderNext set therefore keep the order in which the records were
  // connected.
  e.sets[s].member = address;
  return Done(kOk);
}

int Disconnect(int set) {
  Entry in = Enter(Needs().Set(set));
  if (!in) return in.status;
  Engine& e = in.e;
  const int s = in.set;
  // The set's current member is taken out, which need not be the current record.
  DbAddr address = e.sets[s].member;
  if (address == 0) return Fail(kNoCurrentMember);
  Rec* rec = Lookup(address);
  if (rec == nullptr) return Fail(kBadAddress);
  NoteGameChange();
  NoteRecordChange(*rec);
  // The owner is noted before Unlink clears the link that names it.
  if (Rec* owner = Lookup(LinkOf(*rec, s).owner)) NoteRecordChange(*owner);
  Unlink(address, *rec, s);
  return Done(kOk);
}

int IsMember(int set) {
  Entry in = Enter(Needs().Current().Set(set));
  if (!in) return in.status;
  Rec* rec = in.rec;
  const int s = in.set;
  if (MemberSlot(rec->typeIndex, s) < 0) return Fail(kNotMemberType);
  // A yes or no answer as a status: kOk when connected, kEnd when not. A type that cannot be a
  // member of the set is an error instead.
  return Done(LinkOf(*rec, s).owner != 0 ? kOk : kEnd);
}

int OwnsMembers(int set) {
  Entry in = Enter(Needs().Current().Set(set));
  if (!in) return in.status;
  Rec* rec = in.rec;
  const int s = in.set;
  if (OwnedSlot(rec->typeIndex, s) < 0) return Fail(kNotOwnerType);
  // Answers like IsMember, from the count that Connect and Unlink maintain, without walking the
  // chain.
  return Done(OwnerLinkOf(*rec, s).count != 0 ? kOk : kEnd);
}

}  // namespace recstore
