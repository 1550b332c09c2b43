// The duty data's lists, the duty file's archive encodings and its reading
// and writing.
#include "Dutyroll/DutyShiftData.h"

#include "platform/codepage.h"
#include "platform/files.h"
#include "qzlib/IniText.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace dutyroll {

namespace {

constexpr std::string_view kHeader = "Dutyroll";
// A duty file holds a few hundred names; more than this is no duty file,
// and only its first bytes are read.
constexpr size_t kMaxFileBytes = 16u << 20;
// The settings value is read into 256 bytes, its terminator included.
constexpr size_t kMaxSettingBytes = 255;

auto FindByName(std::vector<CDutyPerson>& entries, std::string_view name) {
  return std::find_if(entries.begin(), entries.end(), [&](const CDutyPerson& p) { return p.name == name; });
}

// The length of an archive string after its first byte: one byte below
// 0xFF, else a 16-bit value below 0xFFFF, else a 32-bit value. `first` is
// the byte already read.
uint32_t ReadLengthTail(qz::ByteReader& in, uint8_t first) {
  if (first < 0xFF) return first;
  const uint16_t word = in.U16();
  if (word < 0xFFFF) return word;
  return in.U32();
}

bool ReadPerson(qz::ByteReader& in, CDutyPerson& person) {
  person.id = in.I32();
  person.name = ReadArchiveString(in);
  return in.ok();
}

void WritePerson(qz::ByteWriter& out, const CDutyPerson& person) {
  out.I32(person.id);
  WriteArchiveString(out, person.name);
}

}  // namespace

bool CDutyPersonList::MoveToFront(std::string_view name) {
  auto it = FindByName(entries_, name);
  if (it == entries_.end()) return false;
  std::rotate(entries_.begin(), it, it + 1);
  return true;
}

void CDutyPersonList::AddAtFront(std::string_view name) {
  entries_.insert(entries_.begin(), CDutyPerson{NextFreeId(), std::string(name)});
}

void CDutyPersonList::AddOrSelect(std::string_view name) {
  if (!MoveToFront(name)) AddAtFront(name);
}

void CDutyPersonList::RenameFront(std::string_view name) {
  if (!entries_.empty()) entries_.front().name = name;
}

bool CDutyPersonList::Remove(std::string_view name) {
  auto it = FindByName(entries_, name);
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

void CDutyPersonList::Rotate() {
  if (entries_.size() < 2) return;
  std::rotate(entries_.begin(), entries_.end() - 1, entries_.end());
}

int32_t CDutyPersonList::NextFreeId() const {
  // Of n entries at least one of the ids 1..n+1 is free.
  std::vector<bool> used(entries_.size() + 2, false);
  for (const CDutyPerson& p : entries_)
    if (p.id > 0 && static_cast<size_t>(p.id) < used.size()) used[static_cast<size_t>(p.id)] = true;
  for (size_t id = 1; id < used.size(); ++id)
    if (!used[id]) return static_cast<int32_t>(id);
  return static_cast<int32_t>(used.size());
}

void WriteArchiveCount(qz::ByteWriter& out, uint32_t count) {
  if (count < 0xFFFF) {
    out.U16(static_cast<uint16_t>(count));
    return;
  }
  out.U16(0xFFFF);
  out.U32(count);
}

uint32_t ReadArchiveCount(qz::ByteReader& in) {
  const uint16_t word = in.U16();
  if (word < 0xFFFF) return word;
  return in.U32();
}

void WriteArchiveString(qz::ByteWriter& out, std::string_view text) {
  const size_t n = text.size();
  if (n < 0xFF) {
    out.U8(static_cast<uint8_t>(n));
  } else if (n < 0xFFFE) {
    out.U8(0xFF);
    out.U16(static_cast<uint16_t>(n));
  } else {
    out.U8(0xFF);
    out.U16(0xFFFF);
    out.U32(static_cast<uint32_t>(n));
  }
  out.Bytes(text);
}

std::string ReadArchiveString(qz::ByteReader& in) {
  uint8_t first = in.U8();
  bool wide = false;
  uint32_t length = 0;
  if (first < 0xFF) {
    length = first;
  } else {
    const uint16_t word = in.U16();
    if (word == 0xFFFE) {
      // The wide mark: the length follows in the same forms and counts
      // 16-bit characters.
      wide = true;
      length = ReadLengthTail(in, in.U8());
    } else if (word < 0xFFFF) {
      length = word;
    } else {
      length = in.U32();
    }
  }
  if (!in.ok()) return {};
  if (!wide) {
    if (!in.Has(length)) {
      in.Fail();
      return {};
    }
    return std::string(in.View(length));
  }
  if (!in.HasElements(length, 2)) {
    in.Fail();
    return {};
  }
  const std::string_view bytes = in.View(size_t{length} * 2);
  std::u16string text(length, u'\0');
  qz::CopyView(text.data(), bytes);
  return plat::FromUtf16(text);
}

std::filesystem::path CDutyShiftData::DutyFilePath() const {
  if (settingsPath_.empty()) return {};
  std::string value = qz_ini::ReadIniValue(settingsPath_, "Файлы", "Relief").value_or("");
  if (value.size() > kMaxSettingBytes) value.resize(kMaxSettingBytes);
  if (value.empty()) return {};
  return plat::NormalizePath(plat::ToUtf8(value));
}

CDutyStation* CDutyShiftData::FindStation(int32_t esr) {
  for (CDutyStation& s : stations)
    if (s.esr == esr) return &s;
  return nullptr;
}

const CDutyStation* CDutyShiftData::FindStation(int32_t esr) const {
  return const_cast<CDutyShiftData*>(this)->FindStation(esr);
}

void CDutyShiftData::Serialize(qz::ByteReader& in, bool merge) {
  if (ReadArchiveString(in) != kHeader || !in.ok()) return;
  const uint32_t dispatcherCount = ReadArchiveCount(in);
  // Records are taken one by one: a count larger than the input ends the
  // reading at its end, and nothing is allocated for it in advance.
  for (uint32_t i = 0; i < dispatcherCount; ++i) {
    CDutyPerson person;
    if (!ReadPerson(in, person)) return;
    dispatchers.Append(std::move(person));
  }
  const uint32_t stationCount = ReadArchiveCount(in);
  for (uint32_t i = 0; i < stationCount; ++i) {
    CDutyStation station;
    station.esr = in.I32();
    station.name = ReadArchiveString(in);
    const uint32_t officerCount = ReadArchiveCount(in);
    for (uint32_t k = 0; k < officerCount && in.ok(); ++k) {
      CDutyPerson person;
      if (ReadPerson(in, person)) station.officers.Append(std::move(person));
    }
    // A station cut short is not taken.
    if (!in.ok()) return;
    if (CDutyStation* held = FindStation(station.esr)) {
      held->esr = station.esr;
      held->name = std::move(station.name);
      for (const CDutyPerson& p : station.officers.Entries()) held->officers.Append(p);
    } else if (merge) {
      stations.push_back(std::move(station));
    }
  }
}

void CDutyShiftData::Serialize(qz::ByteWriter& out) const {
  WriteArchiveString(out, kHeader);
  WriteArchiveCount(out, static_cast<uint32_t>(dispatchers.Size()));
  for (const CDutyPerson& p : dispatchers.Entries()) WritePerson(out, p);
  WriteArchiveCount(out, static_cast<uint32_t>(stations.size()));
  for (const CDutyStation& s : stations) {
    out.I32(s.esr);
    WriteArchiveString(out, s.name);
    WriteArchiveCount(out, static_cast<uint32_t>(s.officers.Size()));
    for (const CDutyPerson& p : s.officers.Entries()) WritePerson(out, p);
  }
}

void CDutyShiftData::Load(bool merge) {
  const std::filesystem::path path = DutyFilePath();
  if (path.empty()) return;
  // The file is made empty when it is not there, as a first workstation
  // starts the shared file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::string bytes;
  char buffer[4096];
  while (bytes.size() < kMaxFileBytes) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, kMaxFileBytes - bytes.size()));
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  qz::ByteReader in(bytes);
  Serialize(in, merge);
}

bool CDutyShiftData::Save() const {
  const std::filesystem::path path = DutyFilePath();
  if (path.empty()) return false;
  qz::ByteWriter out;
  Serialize(out);
  return plat::WriteFileAtomic(path, out.Out());
}

bool SurnameWithInitials(std::string_view name, std::string& out) {
  if (name.size() > 255) name = name.substr(0, 255);
  std::vector<std::string_view> words;
  size_t pos = 0;
  while (words.size() < 3) {
    pos = name.find_first_not_of(' ', pos);
    if (pos == std::string_view::npos) break;
    const size_t end = std::min(name.find(' ', pos), name.size());
    words.push_back(name.substr(pos, end - pos));
    pos = end;
  }
  if (words.empty()) return false;
  out.assign(words[0]);
  if (words.size() > 1) {
    out += ' ';
    out += words[1].front();
    out += '.';
  }
  if (words.size() > 2) {
    out += words[2].front();
    out += '.';
  }
  return true;
}

}  // namespace dutyroll
