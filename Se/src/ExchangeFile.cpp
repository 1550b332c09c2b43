// The object exchange file: the table of the station's objects, then its
// state bytes and the heartbeat, written under byte-range locks.
#include "Se/ExchangeFile.h"
#include "Se/ElementEvents.h"
#include "Se/StationIdentity.h"

#include <boost/format.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Se/composition/Composition.h"
#include "platform/byte_lock.h"
#include "platform/codepage.h"
#include "qzlib/ByteImage.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "wl/lang.h"
#include "qzlib/GameSlots.h"

namespace {

// 13 bytes of name, one of type, one of bits and two for the position in the slice.
constexpr size_t kEntrySize = 17;
constexpr size_t kEntryName = 13;

// The name field of an entry: at most 13 characters; a shorter name is
// padded with blanks to 12 and ended by a zero byte.
void PutName(qz::ByteWriter& out, const std::string& name) {
  // The zeroed field supplies the closing byte: "AB" becomes AB, ten blanks and a zero. A name of
  // 13 characters fills the field and has no zero after it.
  char field[kEntryName] = {};
  const size_t n = std::min(name.size(), kEntryName);
  std::memcpy(field, name.data(), n);
  for (size_t i = n; i < kEntryName - 1; ++i) field[i] = ' ';
  out.Bytes(field, sizeof field);
}

// pwrite may take only part of the data, so the rest is sent again from the new offset. An
// interrupted call is repeated; a result of 0 counts as failure, or the loop might never end.
bool WriteAll(int fd, const void* data, size_t size, off_t offset) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(fd, p, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

// A line of the language dictionary's format with its values; a format
// that does not take them gives the values alone, so that a damaged pack
// never breaks the list.
template <typename... Args>
std::string Line(uint32_t id, const Args&... args) {
  const ResourceText text(id);
  const std::string format = text.narrow ? text.narrow : "";
  try {
    boost::format f(format);
    ((void)(f % args), ...);
    // Too few arguments in the format show up only here, a malformed format already at
    // construction and too many values while they are fed in; all three must stay inside the try.
    return f.str();
  } catch (const boost::io::format_error&) {
    std::string values;
    ((values += boost::str(boost::format("%1% ") % args)), ...);
    return values + "\r\n";
  }
}

// The type word of the list: approach, switch, track, signal, indicator.
std::string TypeWord(uint8_t type) {
  switch (type) {
    case 1: return ResourceText(12466).narrow;
    case 2: return ResourceText(12467).narrow;
    case 3: case 4: case 5: return ResourceText(12468).narrow;
    case 6: case 7: case 8: return ResourceText(12469).narrow;
    case 9: case 11: case 12: case 14: case 15: case 16: case 17: case 18: case 19: case 29:
      return ResourceText(12470).narrow;
    default: return {};  // the model's other kinds have no word of their own
  }
}

void WriteTextTwin(const std::filesystem::path& path, const std::string& stationName,
                   const std::vector<ExchangeEntry>& entries, int32_t first, int32_t header, int32_t length) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) SystemFailureText("\"Не записать информацию о выводимых объектах\"");
  std::string text = Line(12464, stationName) + Line(12465);
  unsigned number = 0;
  for (const ExchangeEntry& e : entries) {
    // The position counts from the start of the slice, and adding the header gives the byte in
    // object.inf. With two entries the header is 42 bytes, so position 5 is byte 47.
    const int position = e.Index - first;
    char line[160];
    std::snprintf(line, sizeof line, " %3u.  |  %-15s | %2u (%8s) |  %5d     |  %d (%d) \r\n", ++number,
                  e.Name.c_str(), unsigned{e.Type}, TypeWord(e.Type).c_str(), int{e.Bits}, position,
                  position + header);
    text += line;
  }
  text += Line(12465);
  text += Line(12471, static_cast<int>(entries.size()));
  text += Line(12472, 0, header - 1);
  text += Line(12473, header, header + length);
  text += Line(12474, header + length);
  text += Line(12475, header + length + 1);
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Buffered text may fail to reach the disk only at closing, so the result of fclose counts as
  // well.
  if (std::fclose(f) != 0 || !ok) SystemFailureText("\"Не записать информацию о выводимых объектах\"");
}

// The whole value as a decimal number, 0 for an empty or other value.
int32_t ReadStationCode() {
  char value[64] = {};
  ProfileReadString("настройка", "ПередачаСтанции", "", value, sizeof value);
  char* end = nullptr;
  // strtol sets errno only on failure, so an old ERANGE has to be cleared first.
  errno = 0;
  const long code = std::strtol(value, &end, 10);
  if (end == value || *end != '\0' || errno == ERANGE || code < INT32_MIN || code > INT32_MAX) return 0;
  return static_cast<int32_t>(code);
}

}  // namespace

ExchangeFile::~ExchangeFile() {
  if (fd_ >= 0) close(fd_);
}

namespace {
// The game in hand's object exchange file.
constinit const GameSlot<ExchangeFile> kExchangeFileSlot("object exchange file");
}  // namespace

ExchangeFile& ExchangeFile::Instance() { return *kExchangeFileSlot; }

// Builds the entries from the configured station's slice of the model, opens the file and writes
// the first states. False when the station is not found, its range is invalid or the file cannot
// be opened.
bool ExchangeFile::Create() {
  const int32_t code = ReadStationCode();
  const int station = StationIndexByCode(code);
  if (station == 0) return false;
  const StationRecord& st = *SeGlobal().Station(station);
  ModelMemory& memory = ModelMemory::Instance();
  const int32_t first = st.FirstIndex, last = st.LastIndex;
  if (first < 0 || last < first) return false;
  std::vector<ExchangeEntry> entries;
  // A slice may reach past the highest index in use: those bytes read 0.
  for (int32_t i = first; i <= last && static_cast<uint32_t>(i) < memory.Count(); ++i) {
    const uint32_t address = std::as_const(memory).RecordAddresses()[static_cast<size_t>(i)];
    if (address == 0) continue;
    const o_base object(address);
    // An element whose Find leads to another record is left out of the table; its state byte still
    // lies in the slice.
    if (object.Address() == 0 || object.Find() != address) continue;
    ExchangeEntry e;
    e.Name.assign(object.OBJNAME, strnlen(object.OBJNAME, sizeof object.OBJNAME));
    if (!e.Name.empty()) e.Name.pop_back();  // the station's suffix
    e.Type = static_cast<uint8_t>(object.OBJTYPE);
    e.Bits = static_cast<uint8_t>(object.HARD_BITS);
    e.Index = i;
    entries.push_back(std::move(e));
  }
  char folder[1024] = {};
  ProfileReadPath("пути", "ПередачаСтанции", "", folder, sizeof folder, true);
  std::filesystem::path dir = *folder ? std::filesystem::path(plat::ToUtf8(folder)) : std::filesystem::current_path();
  // LastIndex is inclusive while Open takes an end one past it.
  if (!Open(dir, code, first, last + 1, entries, st.StationName)) return false;
  station_ = station;
  // Open has marked the whole slice as changed, so this call tries to write all of it. If the
  // range is locked by someone else, it stays marked for a later call.
  WriteStates();
  return true;
}

// Writes the table once, then keeps a second descriptor open for the states. The members are set
// only after both steps succeeded, so a failed Open leaves the object closed and may be tried
// again.
bool ExchangeFile::Open(const std::filesystem::path& folder, int32_t code, int32_t first, int32_t end,
                        const std::vector<ExchangeEntry>& entries, const std::string& stationName) {
  if (fd_ >= 0) return false;
  // The number of entries is written as a signed 16-bit value, hence the limit of 0x7FFF.
  if (first < 0 || end <= first || end > kNoEnd || entries.size() > 0x7FFF) return false;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return false;
  const std::filesystem::path path = folder / "object.inf";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const int16_t n = static_cast<int16_t>(entries.size());
  // The 8 bytes are the station code (4) and the number of entries, written before and after them
  // (2 + 2).
  const int32_t header = static_cast<int32_t>(kEntrySize * entries.size() + 8);
  const int32_t length = end - first;
  qz::ByteWriter out;
  out.I32(code);
  out.I16(n);
  for (const ExchangeEntry& e : entries) {
    PutName(out, e.Name);
    out.U8(e.Type);
    out.U8(e.Bits);
    out.I16(static_cast<int16_t>(e.Index - first));
  }
  out.I16(n);
  // The lock covers the state bytes and the heartbeat too, although only the table is written
  // under it.
  const uint64_t size = static_cast<uint64_t>(header) + static_cast<uint64_t>(length) + 1;
  const std::string& table = out.Out();
  bool ok = table.size() == static_cast<size_t>(header) && plat::ByteRangeLock::Lock(fd, 0, size, plat::LockKind::Exclusive);
  if (ok) {
    ok = WriteAll(fd, table.data(), table.size(), 0);
    plat::ByteRangeLock::Unlock(fd, 0, size);
  }
  close(fd);
  if (!ok) return false;
  // Reopened without O_TRUNC, which would wipe the table just written.
  fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  fd_ = fd;
  path_ = path;
  code_ = code;
  header_ = header;
  first_ = first;
  end_ = end;
  changedStart_ = first;
  changedEnd_ = end;
  std::filesystem::path twin = path;
  // Appends to the whole name, giving object.inf_txt.
  twin += "_txt";
  WriteTextTwin(twin, stationName, entries, first, header, length);
  return true;
}

// Keeps one half-open range instead of a list: marking 5 and then 9 gives 5 to 10, and the indexes
// between are written along. Indexes outside the station's slice are ignored.
void ExchangeFile::MarkChanged(int32_t index) {
  if (index < first_ || index >= end_) return;
  if (changedStart_ >= changedEnd_) {
    changedStart_ = index;
    changedEnd_ = index + 1;
    return;
  }
  changedStart_ = std::min(changedStart_, index);
  changedEnd_ = std::max(changedEnd_, index + 1);
}

int ExchangeFile::WriteStates() {
  if (fd_ < 0) return 0;
  const std::vector<uint8_t>& live = ModelMemory::Instance().Live();
  // The station is tested first, so the element events, which must be installed when asked for,
  // are not needed while no station is set.
  return WriteStates(live.data(), live.size(), station_ != 0 && TheElementEvents().IsStationActive(station_));
}

// Writes the changed range and then the heartbeat, each under its own lock. Returns 0, also when
// there was nothing to do, or errno when a lock was not obtained.
int ExchangeFile::WriteStates(const uint8_t* image, size_t size, bool active) {
  if (fd_ < 0) return 0;
  ++calls_;
  if (changedStart_ >= changedEnd_) {
    // With nothing changed, calls are only counted until kIdleRewrite is reached; then the first
    // state byte is rewritten so that the heartbeat still moves.
    if (calls_ < kIdleRewrite) return 0;
    changedStart_ = first_;
    changedEnd_ = first_ + 1;
  }
  if (active) {
    // 0 is kept for an inactive station, so a counter that wraps goes on at 1.
    if (++heartbeat_ == 0) heartbeat_ = 1;
  } else {
    heartbeat_ = 0;
  }
  // With a header of 42, a slice from 100 and a change at 103, writing starts at byte 45.
  const uint64_t offset = static_cast<uint64_t>(header_ + (changedStart_ - first_));
  const size_t count = static_cast<size_t>(changedEnd_ - changedStart_);
  // Does not wait for another holder of the range. The changed range is kept on failure, so the
  // next call tries again with the states of that moment.
  if (!plat::ByteRangeLock::TryLock(fd_, offset, count, plat::LockKind::Exclusive)) return errno;
  // Indexes the image does not reach (a model smaller than the slice) read 0.
  std::vector<uint8_t> bytes(count, 0);
  for (size_t i = 0; i < count; ++i) {
    const size_t index = static_cast<size_t>(changedStart_) + i;
    if (index < size) bytes[i] = image[index];
  }
  const bool written = WriteAll(fd_, bytes.data(), count, static_cast<off_t>(offset));
  plat::ByteRangeLock::Unlock(fd_, offset, count);
  // Emptied only after a complete write; otherwise the same bytes are due again.
  if (written) changedStart_ = changedEnd_;
  // The heartbeat is the single byte after the last state: header 42 and ten states put it at byte
  // 52.
  const uint64_t beat = static_cast<uint64_t>(header_ + (end_ - first_));
  if (!plat::ByteRangeLock::TryLock(fd_, beat, 1, plat::LockKind::Exclusive)) return errno;
  const uint8_t low = static_cast<uint8_t>(heartbeat_ & 0xFF);
  WriteAll(fd_, &low, 1, static_cast<off_t>(beat));
  // Reset only once the heartbeat lock was obtained, so a missed beat does not start a new idle
  // period.
  calls_ = 0;
  plat::ByteRangeLock::Unlock(fd_, beat, 1);
  return 0;
}

void WriteObjectExchangeFile() { ExchangeFile::Instance().WriteStates(); }
