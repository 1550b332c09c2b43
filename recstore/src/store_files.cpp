// Reading and writing the store's files (layout in README.md).
#include "engine_state.h"
#include "recstore/opening.h"

#include "platform/files.h"
#include "qzlib/ByteImage.h"
#include "qzlib/crc.h"

#include <boost/format.hpp>

#include <cerrno>
#include <cstring>

namespace recstore::detail {

namespace {

using qz::ByteReader;
using qz::ByteWriter;

// Loads the store from its folder into the shared engine state, writes it back, and can give the
// same bytes as one string. A file is a fixed header plus a body, and the header's lengths,
// checksums and counts let a load refuse a file that does not fit. Loading runs in a strict order:
// dictionary, data files, the per-type address lists, set chains, then key files, since the later
// steps look up records put in place by the earlier ones. A refused file leaves its reason in
// openError and returns a status.
constexpr char kMagic[8] = {'R', 'E', 'C', 'S', 'T', 'O', 'R', 'E'};
constexpr uint16_t kLayoutVersion = 1;
// Must equal what Wrap writes before the body: 8 bytes of magic, two 16-bit fields and five 32-bit
// fields, 8 + 4 + 20 = 32.
constexpr size_t kHeaderSize = 32;

struct Header {
  uint16_t version = 0;
  uint16_t fileNumber = 0;
  uint32_t dictionaryCrc = 0;
  uint32_t bodyLength = 0;
  uint32_t bodyCrc = 0;
  // The two counts depend on the kind of file. A data file holds its highest slot ever given out
  // in countA and its live records in countB; a key file holds its number of keys and the total of
  // their entries.
  uint32_t countA = 0;
  uint32_t countB = 0;
};

std::string Fmt(const char* format, auto... args) {
  boost::format f(format);
  // With the error bits off, a format whose placeholders and arguments differ in number gives an
  // imperfect text instead of throwing while an error is being reported.
  f.exceptions(boost::io::no_error_bits);
  (void)(f % ... % args);
  return f.str();
}

// Sets the reason of a refused file and gives the status for it.
int Damaged(const std::filesystem::path& path, const std::string& why) {
  State().openError = Fmt("Файл базы данных %s не принят: %s", path.string(), why);
  return kDamagedFile;
}

// The field order here is the one ReadChecked reads back, so the two must change together, along
// with kHeaderSize and kLayoutVersion.
std::string Wrap(int fileNumber, uint32_t countA, uint32_t countB, const std::string& body) {
  ByteWriter w;
  w.Bytes(kMagic, sizeof kMagic);
  w.U16(kLayoutVersion);
  w.U16(static_cast<uint16_t>(fileNumber));
  w.U32(StoreDictionaryCrc());
  w.U32(static_cast<uint32_t>(body.size()));
  w.U32(Crc32(body.data(), body.size()));
  w.U32(countA);
  w.U32(countB);
  w.Bytes(body);
  return w.Take();
}

// Reads a file and checks its header; `body` gets the bytes after it.
// kFileOpenFailed (passed through the hook) when the file is missing and the
// hook lets that pass: `missing` is then set.
int ReadChecked(const std::filesystem::path& path, int fileNumber, Header& h, std::string& body,
                bool& missing) {
  missing = false;
  std::string bytes;
  if (!plat::ReadWholeFile(path, bytes)) {
    // errno still belongs to the failed read here, so it has to be examined before any other call
    // can change it.
    int status = (errno == ENOENT || errno == EACCES || errno == EISDIR || errno == ENOTDIR)
                     ? kFileOpenFailed
                     : kFileReadFailed;
    Fail(status);  // stops the program unless the status is expected
    missing = true;
    return kOk;
  }
  // The size test comes first, so the comparison has its 8 bytes and the reads below find a full
  // header.
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return Damaged(path, "это не файл базы данных");
  ByteReader r(bytes);
  r.Skip(sizeof kMagic);
  h.version = r.U16();
  h.fileNumber = r.U16();
  h.dictionaryCrc = r.U32();
  h.bodyLength = r.U32();
  h.bodyCrc = r.U32();
  h.countA = r.U32();
  h.countB = r.U32();
  if (h.version != kLayoutVersion)
    return Damaged(path, Fmt("версия формата %u, программа читает версию %u", h.version, kLayoutVersion));
  if (h.fileNumber != fileNumber)
    return Damaged(path, Fmt("это файл %u базы данных, а не файл %u", h.fileNumber, fileNumber));
  if (h.dictionaryCrc != StoreDictionaryCrc()) return Damaged(path, "файл другой схемы базы данных");
  // The size is known to be at least 32 by now, so the subtraction cannot wrap. A file of 100
  // bytes must claim a body of 68.
  if (h.bodyLength != bytes.size() - kHeaderSize)
    return Damaged(path, Fmt("длина данных %u байт вместо %u", bytes.size() - kHeaderSize, h.bodyLength));
  body = bytes.substr(kHeaderSize);
  if (Crc32(body.data(), body.size()) != h.bodyCrc) return Damaged(path, "не сходится контрольная сумма");
  return kOk;
}

// Reads one data file into a local list and moves it into the engine after the whole body has been
// accepted. An expected missing file returns kOk and leaves the DataFile as it was.
int LoadDataFile(int index) {
  Engine& e = State();
  DataFile& file = e.files[index];
  const std::filesystem::path path = FilePath(e.dataFolder, file.number);
  Header h;
  std::string body;
  bool missing = false;
  int status = ReadChecked(path, file.number, h, body, missing);
  if (status != kOk || missing) return status;
  if (h.countA > kMaxSlot) return Damaged(path, "слишком много записей");
  // Slots are distinct and lie between 1 and countA, so there cannot be more records than countA.
  if (h.countB > h.countA) return Damaged(path, "записей больше, чем адресов");
  // The header's highest slot is a claim: it sets the next address given
  // out, and the slot table holds only the records that are there.
  std::vector<std::pair<uint32_t, std::unique_ptr<Rec>>> records;
  ByteReader r(body);
  uint32_t previous = 0;
  for (uint32_t n = 0; n < h.countB; ++n) {
    uint32_t slot = r.U32();
    int type = r.U16();
    if (!r.ok()) break;
    // Slots must rise strictly, and since previous starts at 0, slot 0 is refused too. With countA
    // = 5, the slots 2, 5 pass, while 2, 2 or a slot 6 do not.
    if (slot <= previous || slot > h.countA) return Damaged(path, Fmt("неверный адрес записи %u", slot));
    previous = slot;
    const RecordInfo* info = FindRecordInfo(type);
    if (info == nullptr || info->file != file.number)
      return Damaged(path, Fmt("запись %u неизвестного типа %d", slot, type));
    const int typeIndex = type - OBJ_REC;
    const TypeLayout& t = Layout(typeIndex);
    // Each set link is three 32-bit numbers, hence 12 bytes. A type with two owned sets and one
    // member set needs its image size plus 36 bytes. Failing the reader makes the check after the
    // loop report the body as cut short.
    if (!r.Has(info->size + 12 * (t.ownedSets.size() + t.memberSets.size()))) {
      r.Fail();
      break;
    }
    auto rec = std::make_unique<Rec>();
    rec->typeIndex = typeIndex;
    rec->image.resize(info->size);
    r.Bytes(rec->image.data(), info->size);
    rec->owns.resize(t.ownedSets.size());
    for (OwnerLink& o : rec->owns) {
      o.first = r.U32();
      o.last = r.U32();
      o.count = r.U32();
    }
    rec->member.resize(t.memberSets.size());
    for (MemberLink& m : rec->member) {
      m.owner = r.U32();
      m.prev = r.U32();
      m.next = r.U32();
    }
    records.emplace_back(slot, std::move(rec));
  }
  if (!r.ok()) return Damaged(path, "данные оборваны");
  if (r.Left() != 0) return Damaged(path, "лишние данные в конце");
  // The highest slot is kept even when its record is gone, so the address of a deleted record is
  // not given out again after a reload.
  file.lastSlot = h.countA;
  file.slots.Clear();
  for (auto& [slot, rec] : records) file.slots.Put(slot, std::move(rec));
  return kOk;
}

// True when `a` is 0 or a record of type `type` (any member type of the set
// when `type` is 0).
bool LinkTargetOk(DbAddr a, int type, int setIndex) {
  // Zero stands for no link: an unconnected member, an empty set or the end of a chain.
  if (a == 0) return true;
  Rec* rec = Lookup(a);
  if (rec == nullptr) return false;
  if (type != 0) return OBJ_REC + rec->typeIndex == type;
  return MemberSlot(rec->typeIndex, setIndex) >= 0;
}

// Checks every set chain: each owner's members lead from first to last with
// matching back links and owner, their number is the owner's count, and no
// connected member lies outside its owner's chain. Every member link of
// every record is checked before any chain is walked, so a walk only ever
// steps onto live members of its set.
int CheckSets() {
  Engine& e = State();
  const std::filesystem::path path = FilePath(e.dataFolder, 0);
  // Both arrays are indexed by set: connected counts the members that name an owner, reached
  // counts those found by walking from the owners.
  std::array<uint64_t, kSets> connected{}, reached{};
  for (DataFile& file : e.files) {
    const std::filesystem::path here = FilePath(e.dataFolder, file.number);
    for (const auto& [slot, rec] : file.slots.Live()) {
      const TypeLayout& t = Layout(rec->typeIndex);
      for (size_t i = 0; i < t.memberSets.size(); ++i) {
        int s = t.memberSets[i];
        const MemberLink& m = rec->member[i];
        // The owner must have the set's owner type, while the neighbours may be of any member type
        // of the set. A record without an owner must not have neighbours either.
        if (!LinkTargetOk(m.owner, AllSets()[s].owner, s) || !LinkTargetOk(m.prev, 0, s) ||
            !LinkTargetOk(m.next, 0, s) || (m.owner == 0 && (m.prev != 0 || m.next != 0)))
          return Damaged(here, Fmt("неверные связи записи %u в наборе %s", slot, AllSets()[s].name));
        if (m.owner != 0) ++connected[s];
      }
    }
  }
  for (DataFile& file : e.files) {
    const std::filesystem::path here = FilePath(e.dataFolder, file.number);
    for (const auto& [slot, rec] : file.slots.Live()) {
      DbAddr self = MakeAddress(file.number, slot);
      const TypeLayout& t = Layout(rec->typeIndex);
      for (size_t i = 0; i < t.ownedSets.size(); ++i) {
        int s = t.ownedSets[i];
        const OwnerLink& o = rec->owns[i];
        const std::string bad = Fmt("неверный набор %s записи %u", AllSets()[s].name, slot);
        if (!LinkTargetOk(o.first, 0, s) || !LinkTargetOk(o.last, 0, s)) return Damaged(here, bad);
        DbAddr previous = 0, at = o.first;
        // The stored count bounds the walk, so links that form a ring cannot keep it going
        // forever.
        for (uint32_t n = 0; n < o.count; ++n) {
          if (at == 0) return Damaged(here, bad);
          Rec* member = Lookup(at);
          const MemberLink& m = member->member[MemberSlot(member->typeIndex, s)];
          // Comparing the back link also keeps a member from being counted twice: a second visit
          // would arrive from a different predecessor than the one it stores.
          if (m.owner != self || m.prev != previous) return Damaged(here, bad);
          previous = at;
          at = m.next;
        }
        // After count steps the chain must be finished and the last member must be the one stepped
        // on last. For an empty set this means count, first and last are all 0.
        if (at != 0 || o.last != previous) return Damaged(here, bad);
        reached[s] += o.count;
      }
    }
  }
  // The walks count a member at most once, so equal totals mean no member was left out. If three
  // records name an owner but its chain holds two, the totals are 3 and 2 and the store is
  // refused.
  for (int s = 0; s < kSets; ++s)
    if (connected[s] != reached[s])
      return Damaged(path, Fmt("члены набора %s вне цепочки владельца", AllSets()[s].name));
  return kOk;
}

// Rebuilds the indexes of the keys kept in this file. The file lists addresses alone; the key
// values are taken from the record images, so the data files must be loaded and byType filled
// beforehand.
int LoadKeyFile(int fileNumber) {
  Engine& e = State();
  const std::filesystem::path path = FilePath(e.dataFolder, fileNumber);
  Header h;
  std::string body;
  bool missing = false;
  int status = ReadChecked(path, fileNumber, h, body, missing);
  if (status != kOk) return status;
  if (missing) {
    // Only when the missing file was expected: the keys follow storage order.
    for (int k = 0; k < kKeys; ++k) {
      const KeyLayout& key = Key(k);
      if (key.fileNumber != fileNumber) continue;
      KeyIndex& index = e.keys[k];
      const TypeLayout& t = Layout(key.typeIndex);
      // The key's position among the keys of its record type, which is also its place in the
      // record's keySeq.
      int slotInType = static_cast<int>(std::find(t.keys.begin(), t.keys.end(), k) - t.keys.begin());
      for (DbAddr a : e.byType[key.typeIndex]) {
        Rec* rec = Lookup(a);
        // The sequence number orders entries with equal values, so here such records follow each
        // other in the order of byType.
        rec->keySeq[slotInType] = index.nextSeq++;
        index.map.emplace(MakeEntry(KeyValueOf(key, rec->image.data()), rec->keySeq[slotInType]), a);
      }
    }
    return kOk;
  }
  ByteReader r(body);
  uint32_t keysHere = 0;
  for (int k = 0; k < kKeys; ++k) {
    const KeyLayout& key = Key(k);
    if (key.fileNumber != fileNumber) continue;
    ++keysHere;
    int field = r.U16();
    uint32_t count = r.U32();
    if (!r.ok()) return Damaged(path, "данные оборваны");
    // Key lists stand in the file in the order of the key table, and the stored field number
    // confirms that this list belongs to the expected key.
    if (field != key.field->number) return Damaged(path, Fmt("ключ %d вместо ключа %s", field, key.field->name));
    if (count != e.byType[key.typeIndex].size())
      return Damaged(path, Fmt("ключ %s: %u значений на %u записей", key.field->name, count,
                               e.byType[key.typeIndex].size()));
    const TypeLayout& t = Layout(key.typeIndex);
    size_t slotInType = std::find(t.keys.begin(), t.keys.end(), k) - t.keys.begin();
    KeyIndex& index = e.keys[k];
    for (uint32_t n = 0; n < count; ++n) {
      DbAddr a = r.U32();
      if (!r.ok()) return Damaged(path, "данные оборваны");
      Rec* rec = Lookup(a);
      // LoadFiles set these numbers to 0, so a nonzero one shows that the address was already
      // listed under this key.
      if (rec == nullptr || rec->typeIndex != key.typeIndex || rec->keySeq[slotInType] != 0)
        return Damaged(path, Fmt("ключ %s: неверный адрес %u", key.field->name, a));
      // New sequence numbers are handed out in file order, so records with equal values keep the
      // order they had when saved, even where it differs from address order.
      KeyEntry entry = MakeEntry(KeyValueOf(key, rec->image.data()), index.nextSeq++);
      // Equal values pass because the sequence number rises. A smaller value after a greater one
      // means the list does not match the records.
      if (!index.map.empty() && entry < index.map.rbegin()->first)
        return Damaged(path, Fmt("ключ %s не упорядочен", key.field->name));
      rec->keySeq[slotInType] = entry.seq;
      index.map.emplace_hint(index.map.end(), entry, a);
    }
  }
  if (h.countA != keysHere) return Damaged(path, "не то число ключей");
  if (r.Left() != 0) return Damaged(path, "лишние данные в конце");
  return kOk;
}

int CheckDictionary() {
  Engine& e = State();
  const std::filesystem::path path = e.dictionaryFolder / "db_mns.dbd";
  std::string bytes;
  if (!plat::ReadWholeFile(path, bytes)) {
    e.openError = Fmt("Не прочитать словарь базы данных %s", path.string());
    return kBadDictionary;
  }
  // The comparison is byte for byte, so even a changed space or line ending in the dictionary file
  // refuses the store.
  if (bytes != StoreDictionary()) {
    e.openError = Fmt("Словарь %s описывает другую базу данных", path.string());
    return kBadDictionary;
  }
  return kOk;
}

// Writes the records in the form LoadDataFile reads: slot, type, image, owner links, member links.
// The number of links is not stored, as the loader takes it from the type's layout.
std::string DataBody(const DataFile& file, uint32_t* live) {
  ByteWriter w;
  *live = 0;
  for (const auto& [slot, rec] : file.slots.Live()) {
    ++*live;
    w.U32(slot);
    w.U16(static_cast<uint16_t>(OBJ_REC + rec->typeIndex));
    w.Bytes(rec->image.data(), rec->image.size());
    for (const OwnerLink& o : rec->owns) {
      w.U32(o.first);
      w.U32(o.last);
      w.U32(o.count);
    }
    for (const MemberLink& m : rec->member) {
      w.U32(m.owner);
      w.U32(m.prev);
      w.U32(m.next);
    }
  }
  return w.Take();
}

// Stores the addresses in map order without values or sequence numbers; the position in the list
// is what carries the order of equal values to the next load.
std::string KeyBody(int fileNumber, uint32_t* keys, uint32_t* entries) {
  Engine& e = State();
  ByteWriter w;
  *keys = *entries = 0;
  for (int k = 0; k < kKeys; ++k) {
    if (Key(k).fileNumber != fileNumber) continue;
    ++*keys;
    const KeyMap& map = e.keys[k].map;
    w.U16(static_cast<uint16_t>(Key(k).field->number));
    w.U32(static_cast<uint32_t>(map.size()));
    for (const auto& [entry, address] : map) w.U32(address);
    *entries += static_cast<uint32_t>(map.size());
  }
  return w.Take();
}

}  // namespace

// The number is padded to three digits, so file 4 becomes db_mns.004.
std::filesystem::path FilePath(const std::filesystem::path& folder, int fileNumber) {
  return folder / Fmt("db_mns.%03d", fileNumber);
}

int LoadFiles() {
  Engine& e = State();
  int status = CheckDictionary();
  if (status != kOk) return status;
  for (int i = 0; i < kDataFiles; ++i) {
    status = LoadDataFile(i);
    if (status != kOk) return status;
  }
  // Runs after all data files are in, because links may lead from one file to another and both
  // CheckSets and LoadKeyFile rely on complete contents.
  for (DataFile& file : e.files)
    for (const auto& [slot, rec] : file.slots.Live()) {
      rec->keySeq.assign(Layout(rec->typeIndex).keys.size(), 0);
      e.byType[rec->typeIndex].insert(MakeAddress(file.number, slot));
    }
  status = CheckSets();
  if (status != kOk) return status;
  for (int i = 0; i < kFiles; ++i) {
    if (!AllFiles()[i].keyFile) continue;
    status = LoadKeyFile(AllFiles()[i].number);
    if (status != kOk) return status;
  }
  return kOk;
}

// Writes the data files first, then the key files, and stops at the first write that fails, with
// the path and system error in openError.
int SaveFiles() {
  Engine& e = State();
  for (const DataFile& file : e.files) {
    uint32_t live = 0;
    std::string body = DataBody(file, &live);
    std::filesystem::path path = FilePath(e.dataFolder, file.number);
    if (!plat::WriteFileAtomic(path, Wrap(file.number, file.lastSlot, live, body))) {
      e.openError = Fmt("Не записать файл базы данных %s: %s", path.string(), std::strerror(errno));
      return kWriteFailed;
    }
  }
  for (int i = 0; i < kFiles; ++i) {
    if (!AllFiles()[i].keyFile) continue;
    int number = AllFiles()[i].number;
    uint32_t keys = 0, entries = 0;
    std::string body = KeyBody(number, &keys, &entries);
    std::filesystem::path path = FilePath(e.dataFolder, number);
    if (!plat::WriteFileAtomic(path, Wrap(number, keys, entries, body))) {
      e.openError = Fmt("Не записать файл базы данных %s: %s", path.string(), std::strerror(errno));
      return kWriteFailed;
    }
  }
  return kOk;
}

}  // namespace recstore::detail

namespace recstore {

// Builds the same bytes in the same file order as SaveFiles, joined into one string without
// touching the disk. The result is empty when the store is not open.
std::string ContentsImage() {
  using namespace detail;
  Engine& e = State();
  if (!e.open) return {};
  std::string image;
  for (const DataFile& file : e.files) {
    uint32_t live = 0;
    const std::string body = DataBody(file, &live);
    image += Wrap(file.number, file.lastSlot, live, body);
  }
  for (int i = 0; i < kFiles; ++i) {
    if (!AllFiles()[i].keyFile) continue;
    const int number = AllFiles()[i].number;
    uint32_t keys = 0, entries = 0;
    const std::string body = KeyBody(number, &keys, &entries);
    image += Wrap(number, keys, entries, body);
  }
  return image;
}

}  // namespace recstore
