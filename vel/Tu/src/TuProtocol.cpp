// The telecontrol protocol file "tu.pro": its writer, its reader and the
// text of its records.
#include "Tu/TuProtocol.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Se/StationIdentity.h"
#include "Tu/TuSystem.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

constexpr size_t kRecordSize = sizeof(TuProtocolRecord);

// Whether this game logged a damaged header already.
constinit const GameSlot<bool> kHeaderLoggedSlot("telecontrol protocol header logged");

// Owns one descriptor and closes it on every return path. Copying is barred because two owners
// would close the same number twice.
class File {
 public:
  explicit File(int fd) : fd_(fd) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  int fd() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

bool WriteAt(int fd, const void* data, size_t size, off_t at) {
  // A short write counts as a failure.
  return ::pwrite(fd, data, size, at) == static_cast<ssize_t>(size);
}

// No value means the file could not be opened or read; an empty file gives an empty string.
std::optional<std::string> ReadWhole(const std::string& path) {
  File f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!f.ok()) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(f.fd(), buffer, sizeof buffer);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    bytes.append(buffer, size_t(got));
  }
  return bytes;
}

std::string KindText(uint8_t kind) {
  uint32_t id = kTextTuKindOther;
  // Named kinds are the tens from 10 to 80: 30 takes the text at kTextTuKind10 + 2, while 35 or 90
  // takes the common one.
  if (kind % 10 == 0 && kind >= 10 && kind <= 80) id = kTextTuKind10 + (kind / 10 - 1);
  return ResourceText(id).narrow;
}

}  // namespace

std::string TuProtocolPath() {
  char folder[260];
  ProfileReadPath("пути", "Протоколы", "", folder, sizeof folder, true);
  return std::string(folder) + "tu.pro";
}

// The header is the offset of the next record. Zero means start from the first slot, and any other
// value must fall on a record boundary within the limits.
bool TuProtocolHeaderValid(int32_t header) {
  return header == 0 || (header >= kTuProtocolFirst && header <= kTuProtocolLimit &&
                         (header - kTuProtocolFirst) % int32_t(kRecordSize) == 0);
}

int TuProtocolWrite(int32_t station, int kind, const uint8_t code[8]) {
  return TuProtocolWrite(TuProtocolPath(), GameClock::Instance().CurrentGameTime(), station, kind, code);
}

// Writes one record into a ring of fixed slots and returns 1 only when both the record and the new
// header are on file. The path and time are arguments here; the shorter form supplies the
// configured path and the current game time.
int TuProtocolWrite(const std::string& path, int32_t time, int32_t station, int kind, const uint8_t code[8]) {
  if (station == 0 || !code) return 0;
  TuProtocolRecord record{};
  record.time = time;
  record.station = static_cast<int16_t>(station);
  record.kind = static_cast<uint8_t>(kind);
  std::memcpy(record.code, code, sizeof record.code);

  // O_EXCL lets only the call that really creates the file write the zero header. For an existing
  // file the open fails with EEXIST, which is the usual case, and its header is left alone.
  File created(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (created.ok()) {
    const int32_t zero = 0;
    if (!WriteAt(created.fd(), &zero, sizeof zero, 0)) return 0;
  } else if (errno != EEXIST) {
    return 0;
  }
  File f(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (!f.ok()) return 0;
  uint8_t headerBytes[4];
  // A file too short to hold a header ends the call, and nothing is written.
  if (::pread(f.fd(), headerBytes, sizeof headerBytes, 0) != ssize_t(sizeof headerBytes)) return 0;
  int32_t header = qz::ByteReader(headerBytes, sizeof headerBytes).I32();
  if (!TuProtocolHeaderValid(header)) {
    // The flag belongs to the game, so one damaged file doesn't fill the log. Writing goes on from
    // the first slot.
    bool& logged = *kHeaderLoggedSlot;
    if (!logged) LogError("Протокол ТУ %s: неверный заголовок %d, запись с начала", path.c_str(), int(header));
    logged = true;
    header = 0;
  }
  if (header == 0) header = kTuProtocolFirst;
  // The record goes before the header: if the header write then fails, the old offset remains and
  // the next call reuses the same slot.
  if (!WriteAt(f.fd(), &record, sizeof record, header)) return 0;
  int32_t next = header + int32_t(kRecordSize);
  // Past the limit the header returns to 0, and the next record replaces the one in the first
  // slot.
  if (next > kTuProtocolLimit) next = 0;
  return WriteAt(f.fd(), &next, sizeof next, 0) ? 1 : 0;
}

// Returns the records newest first, whether or not the ring has wrapped.
std::vector<TuProtocolRecord> TuProtocolRecords(std::string_view fileBytes) {
  std::vector<TuProtocolRecord> records;
  if (fileBytes.size() < kRecordSize) return records;
  qz::ByteReader r(fileBytes);
  const int32_t header = r.I32();
  // An incomplete record at the end of the file is dropped by the division.
  const size_t count = r.Left() / kRecordSize;
  std::vector<TuProtocolRecord> inFileOrder;
  inFileOrder.reserve(count);
  for (size_t i = 0; i < count; ++i) inFileOrder.push_back(r.Record<TuProtocolRecord>());
  // The slot the next record goes to: the ones before it are the newest.
  size_t split = count;
  // With 5 records and a header pointing to slot 2, the order is 1, 0, 4, 3, 2. A zero or invalid
  // header leaves the split at the end, and the file is simply reversed: 4, 3, 2, 1, 0.
  if (r.ok() && TuProtocolHeaderValid(header) && header != 0)
    split = std::min(count, size_t(header - kTuProtocolFirst) / kRecordSize);
  records.reserve(count);
  for (size_t i = split; i-- > 0;) records.push_back(inFileOrder[i]);
  for (size_t i = count; i-- > split;) records.push_back(inFileOrder[i]);
  return records;
}

std::optional<std::string> LoadTuProtocol(int32_t from, int32_t to, int32_t station) {
  return LoadTuProtocol(TuProtocolPath(), from, to, station);
}

std::optional<std::string> LoadTuProtocol(const std::string& path, int32_t from, int32_t to, int32_t station) {
  const std::optional<std::string> bytes = ReadWhole(path);
  // No value means there is no usable file. A file with no matching record still gives a text,
  // holding just the closing line end.
  if (!bytes || bytes->size() < kRecordSize) return std::nullopt;
  std::string text;
  for (const TuProtocolRecord& record : TuProtocolRecords(*bytes)) {
    // Both time limits are inclusive.
    if (record.station != station || record.time < from || record.time > to) continue;
    text += TuProtocolLine(record);
  }
  text += "\x0A\x0D";
  return text;
}

std::string TuProtocolLine(const TuProtocolRecord& record) {
  std::string line;
  char buffer[128];
  const time_t when = record.time;
  struct tm local {};
  localtime_r(&when, &local);
  std::strftime(buffer, sizeof buffer, "%d.%m.%y %H:%M:%S ", &local);
  line += buffer;
  line += StationShortName(record.station);
  line += ' ';

  const TuSystem& system = TheTuSystem();
  const TuStationEntry entry = FindStationEntry(system, record.station);
  const std::string_view table = system.Commands(entry);
  TuCommand command{};
  bool found = false;
  for (size_t i = 0, n = TuCommandCount(table); i < n && !found; ++i) {
    command = TuCommandAt(table, i);
    // All bytes of the code must agree; the first command that matches is taken.
    found = std::memcmp(command.code, record.code, sizeof record.code) == 0;
  }
  char name[64] = "";
  // The text is looked up only for a command that was found; a failed lookup also gives the
  // "unknown" text.
  if (!found || !TuCodeToText(system, command.textOffset, name, sizeof name, record.station))
    std::snprintf(name, sizeof name, "%s", ResourceText(kTextTuUnknownCommand).narrow);
  line += '"';
  line += name;
  line += '"';
  // After a search without success `command` still holds the last one tried, so it is cleared to
  // keep that name and code out of the line.
  if (!found) command = TuCommand{};
  const std::string shortName(command.name, strnlen(command.name, sizeof command.name));
  // The resource text serves as the format, so it must take exactly one string.
  std::snprintf(buffer, sizeof buffer, ResourceText(kTextTuCommandName).narrow, shortName.c_str());
  line += buffer;
  for (size_t i = 0, n = TuCodeLength(command); i < n; ++i) {
    std::snprintf(buffer, sizeof buffer, " %02X", unsigned(command.code[i]));
    line += buffer;
  }
  // The kind is shown only when the fourth code byte is set; a cleared command has zero there and
  // shows none.
  if (command.code[3] != 0) {
    line += " :";
    line += KindText(record.kind);
  }
  line += '\n';
  return line;
}

void TraceTuProtocol() {
  const TuSystem& system = TheTuSystem();
  if (!system.ready) return;
  for (const TuStationEntry& entry : system.stations) {
    const std::optional<std::string> text = LoadTuProtocol(0, INT32_MAX, entry.station);
    // All stations share one file, so if it can't be loaded for one there is no point in trying
    // the rest.
    if (!text) return;
    size_t from = 0;
    // Empty pieces are skipped, and whatever follows the last line feed is not printed, which
    // keeps the closing line end of `LoadTuProtocol` out of the trace.
    for (size_t end = text->find('\n'); end != std::string::npos; from = end + 1, end = text->find('\n', from))
      if (end > from) DebugTrace().Print(("Протокол ТУ: " + text->substr(from, end - from)).c_str());
  }
}
