// The train-graph file: header, versions, writer, restore, names and the
// timed save.
#include "Hem/HemFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIdentity.h"
#include "Hem/HemLoading.h"
#include "Hem/HemTextDump.h"
#include "Asoup_lang/AsoupStore.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"

namespace {

constexpr size_t kMaxBuildText = 78;  // with its zero byte
constexpr size_t kSpecInfoItemSize = 37;
constexpr size_t kWarningRecordSize = 97;
constexpr size_t kMaxOldEventSize = 48;

// The numbered formats: their thread record and event sizes.
struct HemRecordVersion {
  uint16_t version;
  uint16_t threadSize;
  uint16_t eventSize;
};
constexpr HemRecordVersion kHemRecordVersionTable[] = {
    {0x200, 181, 24}, {0x310, 181, 24}, {0x320, 181, 24}, {0x321, 181, 24}, {0x330, 225, 24},
};

// There is no row for version 0, whose events have the current record size, so callers deal with 0
// before they use the row.
const HemRecordVersion* VersionRow(int32_t version) {
  for (const HemRecordVersion& row : kHemRecordVersionTable)
    if (row.version == version) return &row;
  return nullptr;
}

// A 181-byte thread of the old formats: the first locomotive number, then
// everything from the train number on; the rest keeps a new record's values.
HemThreadRecord ConvertThread181(const uint8_t* old) {
  HemThreadRecord r{};
  auto* bytes = reinterpret_cast<uint8_t*>(&r);
  // The 4 and 177 bytes make up the old 181. They land at 0 to 3 and 48 to 224, and bytes 4 to 47
  // keep what the initialiser gave them.
  std::memcpy(bytes, old, 4);
  std::memcpy(bytes + 48, old + 4, 177);
  // TF_NOTACCOUNT is not carried over, and a thread with TF_ACCOUNT also gets TF_NEED_ACCMARK.
  uint32_t flags = qz::Value(r.flags_data) & ~uint32_t(TF_NOTACCOUNT);
  if (flags & TF_ACCOUNT) flags |= TF_NEED_ACCMARK;
  r.flags_data = flags;
  return r;
}

// Ops takes one byte in the old event and is wider here, so the 19 bytes after it move from offset
// 5 to offset 8: 4 + 1 + 19 = 24.
HemEventRecord ConvertEvent24(const uint8_t* old) {
  HemEventRecord e{};
  auto* bytes = reinterpret_cast<uint8_t*>(&e);
  std::memcpy(bytes, old, 4);
  e.Ops = old[4];
  std::memcpy(bytes + 8, old + 5, 19);
  return e;
}

// The longest text block read back: far more than any dialog writes, so
// that a damaged length is refused before anything is allocated for it.
constexpr int32_t kMaxTextBlock = 1 << 20;

bool ReadTextBlock(qz::ByteReader& in, std::string& out) {
  const int32_t n = in.I32();
  if (!in.ok()) return false;
  if (n < 0 || n > kMaxTextBlock || !in.Has(static_cast<size_t>(n))) {
    LogError("ГИД: блок текста длиной %ld отвергнут: осталось %zu байт", long(n), in.Left());
    // Failing the reader itself, and not just this call, makes later in.ok() checks further up
    // stop as well.
    in.Fail();
    return false;
  }
  out.assign(in.View(static_cast<size_t>(n)));
  return in.ok();
}

// The fields lie at odd offsets such as 17 and 21, where a direct uint32_t read would be
// misaligned; memcpy has no such demand.
uint32_t U32At(const uint8_t* bytes, size_t offset) {
  uint32_t v;
  std::memcpy(&v, bytes + offset, 4);
  return v;
}

// The special-information items of one thread; with `keep`, those whose
// time lies before `now` are kept.
bool ReadSpecInfo(qz::ByteReader& in, bool keep, time_t now, std::vector<THemGlobal::SpecInfoItem>& out) {
  const int32_t count = in.I32();
  // A count that the remaining bytes could not hold at 37 bytes an item is refused before the
  // loop. Texts come on top of that, so the reads inside still check for themselves.
  if (!in.ok() || count < 0 || !in.HasElements(static_cast<uint64_t>(count), kSpecInfoItemSize)) {
    in.Fail();
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    THemGlobal::SpecInfoItem item;
    in.Bytes(item.bytes, sizeof item.bytes);
    // The field at 21 serves as a yes or no: nonzero means that a text block follows this item
    // directly.
    if (U32At(item.bytes, 21) != 0) {
      if (!ReadTextBlock(in, item.text)) return false;
      item.hasText = true;
    }
    if (!in.ok()) return false;
    // Items that are not kept have been read all the same, because the next record begins right
    // behind the last of them.
    if (keep && static_cast<int32_t>(U32At(item.bytes, 17)) < now) out.push_back(std::move(item));
  }
  return true;
}

// Goes by the field at 21 and not by hasText, since that field is what ReadSpecInfo tests. Both
// sides must agree on whether a block follows, or all that comes after is read at the wrong place.
void WriteSpecInfo(qz::ByteWriter& out, const std::vector<THemGlobal::SpecInfoItem>& items) {
  out.I32(static_cast<int32_t>(items.size()));
  for (const THemGlobal::SpecInfoItem& item : items) {
    out.Bytes(item.bytes, sizeof item.bytes);
    if (U32At(item.bytes, 21) != 0) HemWriteBlock(out, item.text);
  }
}

// A thread block of a vector.
void WriteThreads(qz::ByteWriter& out, THemGlobal& g, Vect_thread& v, bool analysis) {
  // Counts first, with the same test as the writing loop below. The reader goes by this number, so
  // a thread left out in one loop must be left out in the other.
  int32_t count = 0;
  for (int32_t i = 0; i < v.Count(); ++i)
    if (!(analysis && v.At(i)->IsStationPseudoPe())) ++count;
  out.I32(count);
  for (int32_t i = 0; i < v.Count(); ++i) {
    const HemThread* t = v.At(i);
    if (analysis && t->IsStationPseudoPe()) continue;
    HemThreadRecord r = t->ToRecord();
    const auto items = g.specInfo.find(t->ThId);
    const bool hasItems = items != g.specInfo.end() && !items->second.empty();
    // The spare slots and the places in the shared arrays are this run's
    // own: a reader makes its own reserve.
    r.reserv = 0;
    r.first_idx = 0;
    r.first_imidx = 0;
    // In the file this field is a flag: nonzero tells the reader that a block of
    // special-information items follows the events.
    r.specInfo = hasItems ? 1 : 0;
    out.Record(r);
    WriteEventRecords(out, v.Events(i));
    if (hasItems) WriteSpecInfo(out, items->second);
  }
}

bool IsMarkKind(uint32_t cat) {
  return cat == ha_ICNTXT_SPN || cat == ha_ICNTXT_INFO || (cat >= ha_WARN_ON && cat <= ha_ICNTXT_STN);
}

// Moves a fact event past the restore time back to it (partial restore);
// false when it is to be dropped.
bool CutBack(HemEvent& e, const HemEvent* prev, time_t now) {
  // These events keep their place, so moving the time is enough. The other kinds need a new
  // position along the span as well.
  if (e.IsStationEvent() || (e.Cat >= ha_SPANSTOP && e.Cat <= ha_SPANSTOP_INFO)) {
    e.Moment = now;
    return true;
  }
  if (!prev) return false;
  const int64_t dt = int64_t(e.Moment) - prev->Moment;
  // A dt of zero would be the divisor below. When the previous event already stands at the restore
  // time, a second one moved there is dropped.
  if (dt == 0 || prev->Moment == now) return false;
  // Between two span events, Waynum counts from the event's own station. With the same station the
  // two values compare directly; with different ones D turns the previous value round to the other
  // end.
  const int64_t D = HemStationDistance(e.ESR, e.Park);
  const int64_t P = e.Waynum, Pp = prev->Waynum;
  const bool same = e.ESR == prev->ESR;
  const int64_t span = prev->IsStationEvent() ? (same ? P : D - P) : (same ? P - Pp : D - Pp - P);
  // The distance covered by the restore time, in proportion to the time passed. Span events of one
  // station at 200 and 600, timed 100 and 200, with now 150: 50 * 400 / 100 = 200, so the event is
  // put at 400. With different stations, D 1000, 200 before and 300 after, the span is 500, the
  // delta 250 and the new place 1000 - 200 - 250 = 550.
  const int64_t delta = (int64_t(now) - prev->Moment) * span / dt;
  const int64_t way = prev->IsStationEvent() ? delta : same ? Pp + delta : D - Pp - delta;
  e.Moment = now;
  e.Waynum = static_cast<int32_t>(std::clamp<int64_t>(way, INT32_MIN, INT32_MAX));
  return true;
}

// What the section readers share. It holds references to the caller's objects, so it must not
// outlive the HemRestoreFromBytes call that builds it.
struct FileReading {
  THemGlobal& g;
  qz::ByteReader& in;
  int32_t version;
  HemBuild build;
  const HemRestoreOptions& options;
};

void Normalize(Vect_thread& v, int32_t index, time_t now) {
  int32_t spanStop = -1;
  // Each stop implied between two spans takes two slots of the reserve: while
  // a pass grew the thread and used its reserve up, it gets two more and is
  // normalized again, so that a restored thread holds all of them and reads
  // back as it is written. A pass adds at most one pair where two spans met,
  // so the thread's own events bound the passes.
  const int32_t passes = v.At(index)->fact;
  // A thread with 10 facts that gains a pair has 12 and may have no reserve left, so it gets
  // another pass with fresh slots. A pass that adds nothing ends the loop, and pass 10 would be
  // the last in any case.
  for (int32_t pass = 0;; ++pass) {
    v.EnsureEventReserve(index, 2);
    HemThread* t = v.At(index);
    const int32_t before = t->fact;
    HemNormalize(*t, nullptr, spanStop, now);
    t = v.At(index);
    if (t->reserv >= 2 || t->fact <= before || pass >= passes) break;
  }
}

// The vReal section.
bool ReadRealThreads(FileReading& f, int32_t& restored) {
  // Reads the count, then for each thread its record, its events and, when flagged, its items.
  // Whatever is dropped on the way must still be consumed in full, since the file has no marks
  // from which a reader could find its place again.
  const int32_t count = f.in.I32();
  if (!f.in.ok() || count < 0) return false;
  // The row is there for a nonzero version, because HemRestoreFromBytes refuses versions without
  // one before it comes here.
  const size_t eventSize = f.version == 0 ? sizeof(HemEventRecord) : VersionRow(f.version)->eventSize;
  const time_t now = f.options.now;
  const bool partial = !f.options.full && !f.options.analysis;
  for (int32_t n = 0; n < count; ++n) {
    HemThreadRecord rec{};
    if (!HemReadThreadRecord(f.in, f.version, f.build, rec)) return false;
    const int32_t pe = rec.PeDBA;
    const bool ofUnit = pe >= 1 && pe <= kHighestUnitAddress;
    const HemThread read = HemThread::FromRecord(rec);
    HemThread copy = read.CopyForSave(true);
    HemApplyCategory(copy, f.g);
    // Summed in 64 bits, as three 32-bit counts from a file could overflow. The check refuses a
    // total that the remaining bytes cannot hold before any event is read.
    const int64_t total = int64_t(read.fact) + read.predict + read.reserv;
    if (!f.in.HasElements(static_cast<uint64_t>(total), eventSize)) return false;
    std::vector<HemEvent> facts, predicted;
    bool cut = false;
    for (int64_t j = 0; j < total; ++j) {
      HemEvent e;
      if (!HemReadEvent(f.in, f.version, f.build, e)) return false;
      const bool isFact = j < read.fact;
      // After the cut the remaining facts are read and dropped, while the predicted events behind
      // them are still taken.
      if (cut && isFact) continue;
      if (!f.options.analysis) {
        // Without TE_TEMP on the thread's last fact, HemExportThread no longer passes that event
        // over.
        if (j == read.fact - 1 && (e.Ops & TE_TEMP)) e.Ops &= ~TE_TEMP;
        e.Ops &= ~kTeCrossesBorder;
      }
      // Mark events stay just with threads whose PeDBA is a unit address.
      if (!ofUnit && IsMarkKind(e.Cat)) continue;
      // The first fact at or past the restore time ends the facts. It is moved back to that time
      // if CutBack can place it, and dropped when it is the thread's first event.
      if (partial && e.Moment >= now && isFact) {
        cut = true;
        if (j == 0 || !CutBack(e, facts.empty() ? nullptr : &facts.back(), now)) continue;
      }
      if (isFact)
        facts.push_back(e);
      else if (j < int64_t(read.fact) + read.predict)
        predicted.push_back(e);
    }
    int32_t index = -1;
    if (!facts.empty() || !predicted.empty()) {
      if (facts.empty()) copy.ThId = 0;  // a predicted thread takes a new id
      if (f.options.savedGame && ofUnit) copy.PeDBA = pe;
      index = f.g.vReal.AddRaw(copy, !facts.empty());
      if (index < 0) {
        LogError("ГИД: нить %u файла уже есть, пропущена", unsigned(copy.ThId));
      } else {
        // LoadEvents gets one list with the facts in front; the number passed with it tells where
        // the predictions begin. Events from the reserve slots went into neither list.
        std::vector<HemEvent> all = facts;
        all.insert(all.end(), predicted.begin(), predicted.end());
        f.g.vReal.LoadEvents(index, all, static_cast<int32_t>(facts.size()));
      }
    }
    bool keepItems = false;
    uint16_t id = 0;
    if (index >= 0) {
      const HemThread* t = f.g.vReal.At(index);
      // The id is taken from the stored thread and not from the record, because a predicted thread
      // was added with id 0.
      id = t->ThId;
      // A unit's thread with nothing but an ha_DISFORM fact is removed again. Its items still
      // follow in the file, so the code goes on with keepItems false.
      if (ofUnit && t->fact == 1 && f.g.vReal.Events(index)[0].Cat == ha_DISFORM) {
        f.g.vReal.RemoveAt(index);
        index = -1;
      } else {
        keepItems = ofUnit;
        ++restored;
      }
    }
    // Tested on the record and not on the index: the items are in the file even when the thread
    // itself was skipped.
    if (rec.specInfo != 0) {
      std::vector<THemGlobal::SpecInfoItem> items;
      if (!ReadSpecInfo(f.in, keepItems, now, items)) return false;
      if (keepItems && !items.empty()) f.g.specInfo[id] = std::move(items);
    }
    if (index >= 0 && ofUnit) Normalize(f.g.vReal, index, now);
  }
  return f.in.ok();
}

bool ReadWarnings(FileReading& f) {
  const int32_t count = f.in.I32();
  // 97 bytes a record is the least the section can take, as texts come in addition. ReadTextBlock
  // and the check of the reader catch a shortage later on.
  if (!f.in.ok() || count < 0 || !f.in.HasElements(static_cast<uint64_t>(count), kWarningRecordSize)) return false;
  f.g.restoredWarnings.clear();
  for (int32_t i = 0; i < count; ++i) {
    THemGlobal::RestoredWarning w;
    f.in.Bytes(w.bytes, sizeof w.bytes);
    // The field at 70 is the flag that HemSaveWarnings writes as 0 or 1.
    if (U32At(w.bytes, 70) != 0) {
      if (!ReadTextBlock(f.in, w.text)) return false;
      w.hasText = true;
    }
    if (!f.in.ok()) return false;
    // The kind is the one byte at 14; the next bytes are the distance.
    if (w.hasText || w.bytes[14] == 1) f.g.restoredWarnings.push_back(std::move(w));
  }
  return true;
}

}  // namespace

// Returns the number of bytes added, count field included. ReadWarnings is the counterpart and
// must change together with it.
size_t HemSaveWarnings(qz::ByteWriter& out, const std::vector<THemGlobal::RestoredWarning>& warnings) {
  const size_t before = out.Out().size();
  out.I32(static_cast<int32_t>(warnings.size()));
  for (const THemGlobal::RestoredWarning& w : warnings) {
    // The record's text-block field tells a reader whether a block follows.
    uint8_t bytes[kWarningRecordSize];
    std::memcpy(bytes, w.bytes, sizeof bytes);
    // Set afresh from hasText in a copy of the record, so whatever the bytes held there before
    // cannot promise a block that is not written.
    const uint32_t flag = w.hasText ? 1u : 0u;
    std::memcpy(bytes + 70, &flag, sizeof flag);
    out.Bytes(bytes, sizeof bytes);
    if (w.hasText) HemWriteBlock(out, w.text);
  }
  return out.Out().size() - before;
}

namespace {

bool ReadAsoupThreads(FileReading& f) {
  Vect_thread& v = f.g.vASOUP;
  // A graph that already has ASOUP threads keeps them. Nothing is consumed in this case, so the
  // reader still stands at the start of this section.
  if (v.Count() != 0) return true;
  const int32_t count = f.in.I32();
  if (!f.in.ok() || count < 0) return false;
  const size_t eventSize = f.version == 0 ? sizeof(HemEventRecord) : VersionRow(f.version)->eventSize;
  for (int32_t n = 0; n < count; ++n) {
    HemThreadRecord rec{};
    if (!HemReadThreadRecord(f.in, f.version, f.build, rec)) return false;
    const HemThread read = HemThread::FromRecord(rec);
    const int64_t total = int64_t(read.fact) + read.predict;
    if (!f.in.HasElements(static_cast<uint64_t>(total), eventSize)) return false;
    std::vector<HemEvent> facts;
    for (int64_t j = 0; j < total; ++j) {
      HemEvent e;
      if (!HemReadEvent(f.in, f.version, f.build, e)) return false;
      // Outside analysis, events at or after the current time are left out, predicted ones
      // included. The flag makes NetHemRefresh read the shared file again although it has not
      // changed, so they can come in as time passes.
      if (!f.options.analysis && e.Moment >= f.options.now) {
        f.g.eventsLeftOut = true;
        continue;
      }
      if (j < read.fact) facts.push_back(e);
    }
    // Predicted events were read but not collected, so a thread without a usable fact is not
    // added.
    const int32_t index = facts.empty() ? -1 : v.AddRaw(read.CopyForSave(true), true);
    uint16_t id = 0;
    if (index >= 0) {
      v.LoadEvents(index, facts, static_cast<int32_t>(facts.size()));
      id = v.At(index)->ThId;
    }
    if (rec.specInfo != 0) {
      std::vector<THemGlobal::SpecInfoItem> items;
      if (!ReadSpecInfo(f.in, index >= 0, f.options.now, items)) return false;
      if (index >= 0 && !items.empty()) f.g.specInfo[id] = std::move(items);
    }
    if (index >= 0) Normalize(v, index, f.options.now);
  }
  return true;
}

void ClearVector(THemGlobal& g, Vect_thread& v) {
  while (v.Count() > 0) {
    // The items are found by the thread's id, so they are erased while the thread is still there
    // to give it.
    g.specInfo.erase(v.At(v.Count() - 1)->ThId);
    v.RemoveAt(v.Count() - 1);
  }
}

// The file calls below take their paths through this conversion, while the log messages use the
// path as it was given.
std::filesystem::path FsPath(const std::string& path) { return plat::NormalizePath(plat::ToUtf8(path)); }

std::string Folder(const char* key, bool* set = nullptr) {
  char folder[260] = {};
  // Handing on 248 instead of 260 leaves 12 characters, the length of a shift file name: eight
  // digits and ".hem".
  ProfileReadPath("пути", key, "", folder, sizeof folder - 12, true);
  if (set) *set = folder[0] != '\0';
  return folder;
}

bool WriteGraphFile(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  const std::filesystem::path p = FsPath(path);
  // An error here is not looked at, because the write that follows fails without the folder and
  // logs it.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  if (!plat::WriteFileAtomic(p, bytes)) {
    LogError("ГИД: файл %s не записан (ошибка %d)", path.c_str(), errno);
    return false;
  }
  return true;
}

}  // namespace

// Reads two numbers split by one character each and then the next number found: "3.14.beta27"
// gives 3, 14 and 27. A text without all three gives the default build, which also stands for an
// empty text. Numbers too large for 32 bits stay at the largest value.
HemBuild HemBuildNumber(const char* text) {
  HemBuild b;
  if (!text) return b;
  const char* p = text;
  auto digits = [&](uint32_t& out) {
    const char* start = p;
    uint64_t v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) v = std::min<uint64_t>(v * 10 + uint64_t(*p++ - '0'), UINT32_MAX);
    out = static_cast<uint32_t>(v);
    return p != start;
  };
  uint32_t a = 0, c = 0, d = 0;
  if (!digits(a) || !*p) return b;
  ++p;
  if (!digits(c) || !*p) return b;
  ++p;
  while (*p && !std::isdigit(static_cast<unsigned char>(*p))) ++p;
  if (!digits(d)) return b;
  return {a, c, d};
}

// Tag, a version of 0 and the build text, in the order HemReadFileHeader expects. Version 0 is
// what tells that reader that a build text follows.
void HemWriteFileHeader(qz::ByteWriter& out) {
  out.Bytes(kHemFileTag, 7);
  out.U16(0);
  out.Bytes(kHemBuildText, sizeof kHemBuildText);  // with its zero byte
}

// Returns -1 for a wrong tag or a header that breaks off, the number of an old format, or 0 with
// buildText filled in. A text without a zero byte within 78 bytes is refused, so a damaged file
// cannot make it grow further.
int32_t HemReadFileHeader(qz::ByteReader& in, std::string& buildText) {
  buildText.clear();
  const std::string_view tag = in.View(7);
  const uint16_t version = in.U16();
  if (!in.ok() || tag != std::string_view(kHemFileTag, 7)) return -1;
  if (version != 0) return version;
  for (size_t i = 0; i < kMaxBuildText; ++i) {
    const uint8_t c = in.U8();
    if (!in.ok()) return -1;
    if (c == 0) return 0;
    buildText.push_back(static_cast<char>(c));
  }
  buildText.clear();
  return -1;
}

// An old format needs a row in the table. For version 0 the build must not be newer than this
// program's own, since a newer one may use records unknown here.
bool HemIsFileVersionSupported(int32_t version, const HemBuild& build) {
  if (version < 0) return false;
  if (version != 0) return VersionRow(version) != nullptr;
  return build <= HemBuildNumber(kHemBuildText);
}

size_t HemOldStationRowSize(int32_t version) {
  if (version == 0x200) return 34;
  if (version == 0x310 || version == 0x320) return 62;
  return sizeof(HemStationRowRecord);
}

bool HemReadThreadRecord(qz::ByteReader& in, int32_t version, const HemBuild& build, HemThreadRecord& out) {
  // Version 0 with a default build, as from an empty build text, is read with the 181-byte thread
  // layout. HemReadEvent makes no such difference and uses the current event record for version 0.
  const HemRecordVersion* row = version == 0 && build == HemBuild{} ? &kHemRecordVersionTable[0] : VersionRow(version);
  if (version == 0 && build != HemBuild{}) {
    out = in.Record<HemThreadRecord>();
  } else if (row) {
    uint8_t old[sizeof(HemThreadRecord)] = {};
    in.Bytes(old, row->threadSize);
    out = ConvertThread181(old);
  } else {
    in.Fail();
    return false;
  }
  // Negative counts are refused here, so the callers can add them up and use them as loop bounds
  // without a test of their own.
  if (!in.ok() || out.fact < 0 || out.predict < 0 || out.reserv < 0) {
    in.Fail();
    return false;
  }
  return true;
}

bool HemReadEvent(qz::ByteReader& in, int32_t version, const HemBuild&, HemEvent& out) {
  if (version == 0) {
    out = HemEvent::FromRecord(in.Record<HemEventRecord>());
    return in.ok();
  }
  const HemRecordVersion* row = VersionRow(version);
  if (!row || row->eventSize > kMaxOldEventSize) {
    // The table is this program's own; a wrong size is refused, never read.
    in.Fail();
    return false;
  }
  uint8_t old[kMaxOldEventSize] = {};
  in.Bytes(old, row->eventSize);
  out = HemEvent::FromRecord(ConvertEvent24(old));
  return in.ok();
}

bool HemWriteBlock(qz::ByteWriter& out, std::string_view block) {
  if (block.size() >= 0xFFFFFFFFu) {
    LogError("ГИД: блок текста длиной %zu не записан", block.size());
    return false;
  }
  out.I32(static_cast<int32_t>(block.size()));
  out.Bytes(block);
  return true;
}

// Reads the sections in the order in which SaveGraph writes them. Threads are added to what the
// graph holds, so NetHemRefresh clears it beforehand. On a bad version the graph is left as it
// was; on damage the result tells the stage that failed.
HemRestoreResult HemRestoreFromBytes(THemGlobal& g, std::string_view bytes, const HemRestoreOptions& options) {
  HemRestoreResult result;
  // Ten bytes hold no more than the tag, the version and an empty build text, so there is no graph
  // to read. This counts as restored, with no threads.
  if (bytes.size() <= 10) {
    g.eventsLeftOut = false;
    g.restored = true;
    return result;
  }
  qz::ByteReader in(bytes);
  std::string buildText;
  const int32_t version = HemReadFileHeader(in, buildText);
  const HemBuild build = HemBuildNumber(buildText.c_str());
  if (!HemIsFileVersionSupported(version, build)) {
    char text[400];
    if (version == 0)
      std::snprintf(text, sizeof text, "Отсутствует функция преобразования HEM ver.%s(%hx) для VEL ver.%s.",
                    buildText.c_str(), static_cast<unsigned short>(0), kHemBuildText);
    else
      std::snprintf(text, sizeof text,
                    "Версия HEM =%s текущая версия VEL %s более ранняя . Отсутствует функция преобразования ",
                    buildText.c_str(), kHemBuildText);
    result.status = HemRestoreStatus::BadVersion;
    result.message = text;
    return result;
  }
  g.eventsLeftOut = false;
  // The station tables are the axis's own; they are passed over.
  const size_t sizes[3] = {HemOldStationRowSize(version), sizeof(HemRowGroup), sizeof(HemRowLine)};
  for (const size_t size : sizes) {
    const int32_t n = in.I32();
    if (!in.ok() || n < 0 || !in.HasElements(static_cast<uint64_t>(n), size)) {
      result.status = HemRestoreStatus::Damaged;
      result.message = "таблицы станций";
      return result;
    }
    in.Skip(static_cast<size_t>(n) * size);
  }
  FileReading f{g, in, version, build, options};
  int32_t restored = 0;
  if (!ReadRealThreads(f, restored)) {
    // A partly read graph is worse than none for the caller, so the threads go, together with
    // their items.
    ClearVector(g, g.vReal);
    result.status = HemRestoreStatus::Damaged;
    result.message = "нити исполненного графика";
    return result;
  }
  // The ASOUP threads of a graph that holds some already are passed over
  // unread; the store block behind them is then out of reach.
  const bool storeInReach = g.vASOUP.Count() == 0;
  // The warnings lie before the ASOUP threads in the file. The executed threads read before stay
  // in the graph on this failure, which is why their number is still reported.
  if (!ReadWarnings(f) || !ReadAsoupThreads(f)) {
    ClearVector(g, g.vASOUP);
    result.status = HemRestoreStatus::Damaged;
    result.message = "предупреждения или нити АСОУП";
    result.threads = restored;
    return result;
  }
  // Block 10: the parsed ASOUP store. A file written before the store
  // existed ends here and leaves the store as it is; a damaged block keeps
  // the entries read before the damage.
  if (storeInReach && in.Left() > 0) {
    ParseError error;
    if (!AsoupStoreLoad(AsoupStore(), in, {}, &error))
      LogError("%s", ("ГИД: хранилище сообщений АСОУП прочитано не полностью. " + ParseErrorAtLine(error)).c_str());
  }
  // Runs after both vectors are filled, as ids can be compared just when all threads are in.
  g.ReissueCollidingAsoupIds();
  g.ids.ForgetRange();
  // Set on success alone, apart from the short file above. NetHemRefresh relies on it to tell
  // whether its shared file came through.
  g.restored = true;
  result.status = HemRestoreStatus::Restored;
  result.threads = restored;
  return result;
}

// The order of the sections is the file format: HemRestoreFromBytes reads them one after another,
// so a change here needs the same change there.
std::string THemGlobal::SaveGraph() {
  const bool analysis = ProfileReadBool("отладка", "АнализГИД", false);
  qz::ByteWriter out;
  HemWriteFileHeader(out);
  out.I32(static_cast<int32_t>(stationRows.size()));
  for (const HemStationRow& r : stationRows) out.Record(HemRowToRecord(r));
  out.I32(static_cast<int32_t>(rowGroups.size()));
  for (const HemRowGroup& r : rowGroups) out.Record(r);
  out.I32(static_cast<int32_t>(rowLines.size()));
  for (const HemRowLine& r : rowLines) out.Record(r);
  WriteThreads(out, *this, vReal, analysis);
  const HemWarningStore& store = HemWarningStoreInUse();
  // Without a warning store that supplies records, the ones read from the last file are written
  // back and are not lost with this save.
  HemSaveWarnings(out, store.records ? store.records() : restoredWarnings);
  WriteThreads(out, *this, vASOUP, analysis);
  SaveAsoupStore(AsoupStore(), out);
  return std::string(out.Out());
}

void THemGlobal::RestoreGraph() {
  if (!ProfileReadBool("отладка", "ВосстановлениеГИД", true)) return;
  HemRestoreOptions options;
  options.analysis = ProfileReadBool("отладка", "АнализГИД", false);
  options.full = ProfileReadBool("отладка", "ВосстановлениеПолногоГИД", true);
  options.savedGame = ProfileHasValue("вводные", "СохрДанные");
  options.now = GameClock::Instance().CurrentGameTime();
  // Set before the file is tried, so SaveAll may write even when there is no working copy to read.
  saveAllowed = true;
  // "СохранениеГИД" only keeps the graph from being written: a working copy
  // on disk is restored all the same.
  const std::optional<std::string> path = HemWorkCopyPath();
  std::string bytes;
  if (!plat::ReadWholeFile(FsPath(*path), bytes)) return;
  const HemRestoreResult r = HemRestoreFromBytes(*this, bytes, options);
  if (!options.analysis && (r.status == HemRestoreStatus::Restored || r.status == HemRestoreStatus::Empty))
    HemTextDump(*this, "Restored");
  if (r.status == HemRestoreStatus::BadVersion || r.status == HemRestoreStatus::Damaged) {
    // The file stays as it was, beside the new working copy of this run.
    const std::string aside = *path + kHemRefusedSuffix;
    std::error_code ec;
    std::filesystem::rename(FsPath(*path), FsPath(aside), ec);
    // The refused file could not be moved away, so this flag makes SaveAll leave the working copy
    // alone.
    if (ec) workCopyRefused = true;
    LogError("ГИД: файл %s не восстановлен: %s; %s", path->c_str(), r.message.c_str(),
             ec ? "файл не будет перезаписан" : ("сохранён как " + aside).c_str());
  }
  char line[160];
  std::snprintf(line, sizeof line, "ГИД восстановлен из %s: нитей %d", path->c_str(), r.threads);
  DebugTrace().Print(line);
  DebugTrace().Flush();
}

// The shift starts at 6 or 18, but the switch comes an hour later: 18:59 still belongs to 06:00,
// and 19:00 to 18:00. Hours before 7 go back to 18:00 of the day before.
time_t HemShiftStart(time_t t) {
  struct tm tm {};
  if (!gmtime_r(&t, &tm)) return t;
  tm.tm_min = tm.tm_sec = 0;
  if (tm.tm_hour >= 19) {
    tm.tm_hour = 18;
  } else if (tm.tm_hour >= 7) {
    tm.tm_hour = 6;
  } else {
    tm.tm_hour = 18;
    // On the first of a month this gives day 0, which timegm turns into the last day of the month
    // before.
    tm.tm_mday -= 1;
  }
  return timegm(&tm);
}

// Year, month, day and starting hour of the shift, two digits each, so all saves of one shift go
// to the same file. Empty when the time cannot be converted.
std::string HemShiftFileName(time_t t) {
  const time_t start = HemShiftStart(t);
  struct tm shift {};
  if (!gmtime_r(&start, &shift)) return {};
  char name[32];
  std::snprintf(name, sizeof name, "%02d%02d%02d%02d.hem", shift.tm_year % 100, shift.tm_mon + 1, shift.tm_mday,
                shift.tm_hour);
  return name;
}

std::string HemWorkCopyPath() { return Folder("ЧерныйЯщик") + kHemWorkCopyName; }

// No value means that this copy is not to be written: the server copy without a folder, the
// working copy with its saving switched off, or a time that gives no name. Any other type gives
// the shift file.
std::optional<std::string> HemGraphFilePath(int type, time_t now) {
  bool set = false;
  if (type == kHemServerCopy) {
    const std::string folder = Folder("ВыводНаСервер", &set);
    if (!set) return std::nullopt;
    const std::string name = HemShiftFileName(now);
    if (name.empty()) return std::nullopt;
    return folder + name;
  }
  if (type == kHemWorkCopy) {
    if (!ProfileReadBool("отладка", "СохранениеГИД", true)) return std::nullopt;
    return HemWorkCopyPath();
  }
  const std::string folder = Folder("ЧерныйЯщик");
  const std::string name = HemShiftFileName(now);
  if (name.empty()) return std::nullopt;
  return folder + name;
}

// The graph is turned into bytes once and the same bytes go to each destination. A copy that fails
// is logged by WriteGraphFile and does not hold up the others.
void THemGlobal::SaveAll(bool periodic) {
  if (graphActive == 0 || !saveAllowed) return;
  const time_t now = GameClock::Instance().CurrentGameTime();
  // The first call starts the interval, so a periodic one saves nothing yet, while a direct one
  // goes on and writes.
  if (!lastSaveSet) {
    lastSave = now;
    lastSaveSet = true;
  }
  // The absolute difference lets a game clock that was set far back trigger a save too, instead of
  // stopping the saves until it catches up.
  if (periodic && std::llabs(static_cast<long long>(now - lastSave)) < kHemSaveInterval) return;
  lastSave = now;
  if (periodic) RegularTextDump(now);
  const std::string bytes = SaveGraph();
  for (const int type : {kHemShiftFile, kHemWorkCopy, kHemServerCopy}) {
    if (type == kHemWorkCopy && workCopyRefused) continue;
    if (const std::optional<std::string> path = HemGraphFilePath(type, now)) WriteGraphFile(*path, bytes);
  }
}

void THemGlobal::NetHemInit() {
  // Forgetting the entry makes the next refresh read the shared file even if it has not changed
  // since.
  sharedEntry.reset();
  char folder[261] = {};
  ProfileReadString("ГИД", "Сеть_ГИД", "", folder, sizeof folder);
  sharedFolder = folder;
  if (!sharedFolder.empty() && sharedFolder.back() != ':' && sharedFolder.back() != '\\') sharedFolder += '\\';
}

// Returns 1 when the graph was replaced from the shared file. On 0 the graph stands as before, be
// it that there was nothing new or that the old one was put back.
int THemGlobal::NetHemRefresh() {
  if (sharedFolder.empty()) return 0;
  const time_t now = GameClock::Instance().CurrentGameTime();
  const std::string name = HemShiftFileName(now);
  if (name.empty()) return 0;
  const std::string shared = sharedFolder + name;
  struct stat st {};
  if (::stat(FsPath(shared).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  // Times in nanoseconds together with the size, so two writes within the same second can still be
  // told apart.
  const SharedEntry entry{static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
                          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                          static_cast<uint64_t>(st.st_size)};
  // An unchanged file is read again when the last restore left out events that were still in the
  // future.
  if (!eventsLeftOut && sharedEntry == entry) return 0;
  // Noted before the reading, so a file that fails is not tried again at each refresh unless it
  // changes or events were left out.
  sharedEntry = entry;
  std::string bytes;
  if (!plat::ReadWholeFile(FsPath(shared), bytes)) {
    // Nothing read, nothing lost: the graph stays until the file changes.
    LogError("ГИД: общий файл %s не прочитан, график остаётся прежним", shared.c_str());
    return 0;
  }
  // The graph as it stands comes back when the shared file does not read
  // through, so a damaged file never leaves this workstation without one.
  Vect_thread keptReal(ids), keptAsoup(ids);
  keptReal.CopyFrom(vReal);
  keptAsoup.CopyFrom(vASOUP);
  // Kept apart from the threads because ClearVector erases the items along with them.
  const auto keptSpecInfo = specInfo;
  const auto keptWarnings = restoredWarnings;
  const bool wasRestored = restored;
  restoredWarnings.clear();
  ClearVector(*this, vReal);
  ClearVector(*this, vASOUP);
  // The shared file becomes this workstation's working copy; when the copy
  // fails the old working copy is restored.
  if (const std::optional<std::string> work = HemGraphFilePath(kHemWorkCopy, now)) WriteGraphFile(*work, bytes);
  // Cleared so that a true value afterwards can come just from this restore. RestoreGraph returns
  // nothing, and it may also end early without reading.
  restored = false;
  RestoreGraph();
  if (!restored) {
    LogError("ГИД: общий файл %s не прочитан полностью, график остаётся прежним", shared.c_str());
    // Takes out whatever the failed restore added before the kept threads come back, so their ids
    // do not meet leftovers.
    ClearVector(*this, vReal);
    ClearVector(*this, vASOUP);
    vReal.CopyFrom(keptReal);
    vASOUP.CopyFrom(keptAsoup);
    specInfo = keptSpecInfo;
    restoredWarnings = keptWarnings;
    // Puts back the earlier answer, since the graph is again the one it belonged to.
    restored = wasRestored;
    FitStationRows(0, true);
    return 0;
  }
  HemApplyRestoredWarnings(0);
  FitStationRows(0, true);
  return 1;
}

// Called from SaveAll at a periodic save, so a dump can come no more often than those saves.
void THemGlobal::RegularTextDump(time_t now) {
  if (!ProfileReadBool("отладка", "ВыводГид2Текст", false)) return;
  char every[11] = {};
  ProfileReadString("отладка", "ВыводГид2Текст_Каждый_Час_Кратный", "", every, sizeof every);
  const long multiple = std::strtol(every, nullptr, 10);
  const time_t hour = now / 3600;
  // An empty or non-numeric setting gives 0, which stops here before it could become the divisor
  // below. The second test keeps it to one dump an hour.
  if (multiple <= 0 || hour == lastDumpHour) return;
  struct tm tm {};
  // With a multiple of 6 the dumps fall in hours 0, 6, 12 and 18. An hour that does not fit leaves
  // lastDumpHour as it is.
  if (!gmtime_r(&now, &tm) || tm.tm_hour % multiple != 0) return;
  lastDumpHour = hour;
  HemTextDump(*this, "regular");
}
