// The orders file and the order dialog's settings file.
#include "Dspr/DsprOrders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/byte_lock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameClock.h"

namespace fs = std::filesystem;

namespace {

// "GDSPR Ambrin 1999" and three zero bytes; a file is recognised by the 17
// characters and the first zero.
constexpr char kHeaderText[20] = "GDSPR Ambrin 1999";
constexpr size_t kHeaderCheckedBytes = 18;
constexpr size_t kRecordSize = sizeof(DsprOrderRecord);

void SetWhy(std::string* why, std::string text) {
  if (why) *why = std::move(text);
}

std::string SystemReason(int error) { return std::strerror(error); }

// Moves all of `size` bytes at `offset` with `step` (pread or pwrite),
// going on after an interruption or a partial move; false with errno set
// otherwise (EIO for an end of file).
template <typename Byte, typename Step>
bool WholeAt(Step step, int fd, Byte* p, size_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t n = step(fd, p, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// Writes all of `size` bytes at `offset`; false with errno set otherwise.
bool WriteAt(int fd, const void* data, size_t size, uint64_t offset) {
  return WholeAt(::pwrite, fd, static_cast<const char*>(data), size, offset);
}

// Reads exactly `size` bytes at `offset`; false on a short read or error.
bool ReadAt(int fd, void* data, size_t size, uint64_t offset) {
  return WholeAt(::pread, fd, static_cast<char*>(data), size, offset);
}

// Copies a text into a fixed field: at most `width` bytes, the rest zeros.
void CopyField(char* field, size_t width, const char* text) {
  std::memset(field, 0, width);
  if (!text) return;
  size_t length = ::strnlen(text, width);
  std::memcpy(field, text, length);
}

std::string BoundedField(const char* field, size_t width) { return std::string(field, ::strnlen(field, width)); }

uint64_t SlotOffset(int32_t slot) { return kDsprHeaderSize + uint64_t(slot) * kRecordSize; }

// The slot the most recent record went to.
int32_t LastSlot(const OrdersFile& file) { return file.nextSlot() == 0 ? kDsprRingSlots - 1 : file.nextSlot() - 1; }

// Year and month of a game time, as one comparable count.
int MonthIndex(int32_t gameTime) {
  time_t t = gameTime;
  struct tm parts {};
  if (!::localtime_r(&t, &parts)) return 0;
  return parts.tm_year * 12 + parts.tm_mon;
}

}  // namespace

fs::path DsprFilePath(std::string_view folder1251, const char* name) {
  const std::string folder(folder1251.substr(0, folder1251.find('\0')));
  if (folder.empty()) return fs::path(name);
  return plat::NormalizePath(plat::ToUtf8(folder)) / name;
}

fs::path OrdersFilePath(const DsprSettings& settings) {
  return DsprFilePath(BoundedField(settings.ordersFolder, sizeof settings.ordersFolder), kOrdersFileName);
}

fs::path DsprSettingsPath() {
  std::string folder;
  plat::RegKey key;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, "Software\\Ambrin\\Vel\\Paths", key) == plat::RegOk) {
    if (key.GetString(kDsprSettingsFolderValue, folder) != plat::RegOk) folder.clear();
  }
  // The value is read as at most 260 bytes with its terminator.
  if (folder.size() > 259) folder.resize(259);
  return DsprFilePath(folder, kDsprSettingsFileName);
}

OrdersFile::OrdersFile(OrdersFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), nextSlot_(other.nextSlot_), records_(other.records_) {}

OrdersFile& OrdersFile::operator=(OrdersFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    nextSlot_ = other.nextSlot_;
    records_ = other.records_;
  }
  return *this;
}

OrdersFile::~OrdersFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool CreateOrdersFile(const fs::path& path, std::string* why) {
  // The header goes to a temporary file first, which is then linked under
  // the name: a workstation that opens the file meanwhile sees a whole
  // header or no file, and a file made by another is never truncated.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::string pattern = (folder / "VELXXXXXX").string();
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    SetWhy(why, SystemReason(errno));
    return false;
  }
  ::fchmod(fd, 0644);  // mkstemp makes it the owner's alone
  char header[kDsprHeaderSize] = {};
  std::memcpy(header, kHeaderText, sizeof kHeaderText);
  bool ok = WriteAt(fd, header, sizeof header, 0);
  int error = errno;
  ::close(fd);
  if (ok && ::link(pattern.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  ::unlink(pattern.c_str());
  if (!ok) SetWhy(why, SystemReason(error));
  return ok;
}

std::optional<OrdersFile> OpenOrdersFile(const fs::path& path, bool forWriting, std::string* why) {
  OrdersFile file;
  file.fd_ = ::open(path.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (file.fd_ < 0) {
    SetWhy(why, SystemReason(errno));
    return std::nullopt;
  }
  // The lock covers every byte the file can ever have; it is held until the
  // object closes the file.
  if (!plat::ByteRangeLock::Lock(file.fd_, 0, kDsprFullFileSize,
                                 forWriting ? plat::LockKind::Exclusive : plat::LockKind::Shared)) {
    SetWhy(why, SystemReason(errno));
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(file.fd_, &st) != 0) {
    SetWhy(why, SystemReason(errno));
    return std::nullopt;
  }
  char header[kDsprHeaderSize];
  if (!ReadAt(file.fd_, header, sizeof header, 0)) {
    SetWhy(why, "not an orders file (short header)");
    return std::nullopt;
  }
  qz::ByteReader r(header, sizeof header);
  std::string_view text = r.View(20);
  const int32_t nextSlot = r.I32();
  if (text.substr(0, kHeaderCheckedBytes) != std::string_view(kHeaderText, kHeaderCheckedBytes)) {
    SetWhy(why, "not an orders file (header)");
    return std::nullopt;
  }
  const uint64_t length = static_cast<uint64_t>(st.st_size);
  if (length > kDsprFullFileSize || (length - kDsprHeaderSize) % kRecordSize != 0) {
    SetWhy(why, "damaged orders file (length " + std::to_string(length) + ")");
    return std::nullopt;
  }
  const auto records = static_cast<int32_t>((length - kDsprHeaderSize) / kRecordSize);
  // While the ring fills, nextSlot counts the records; once full it names
  // any slot (2000 standing for 0). Anything else would put the next order
  // or the "last" one in the wrong place.
  if (nextSlot < 0 || nextSlot > kDsprRingSlots || (records < kDsprRingSlots && nextSlot != records)) {
    SetWhy(why, "damaged orders file (next slot " + std::to_string(nextSlot) + ")");
    return std::nullopt;
  }
  file.nextSlot_ = nextSlot;
  file.records_ = records;
  return file;
}

bool AppendOrder(const fs::path& path, int32_t time, const char* confirmTime, int32_t number, const char* author,
                 const char* text, std::string* why) {
  if (time == 0 || number == 0 || !author || !text) {
    SetWhy(why, "no time, number, author or text");
    return false;
  }
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    std::string created;
    // Another workstation may make it at the same moment: its file is taken.
    if (!CreateOrdersFile(path, &created) && !fs::exists(path, ec)) {
      SetWhy(why, created);
      return false;
    }
  }
  auto file = OpenOrdersFile(path, true, why);
  if (!file) return false;

  DsprOrderRecord record{};
  record.time = time;
  CopyField(record.confirmTime, sizeof record.confirmTime - 1, confirmTime);
  record.number = number;
  CopyField(record.author, sizeof record.author, author);
  record.cancelled = 0;
  CopyField(record.text, sizeof record.text, text);

  int32_t slot;
  int32_t nextSlot;
  if (file->records() == kDsprRingSlots) {
    slot = file->nextSlot() == kDsprRingSlots ? 0 : file->nextSlot();
    nextSlot = slot + 1 == kDsprRingSlots ? 0 : slot + 1;
  } else {
    slot = file->records();
    nextSlot = file->nextSlot() + 1;
  }
  qz::ByteWriter w;
  w.I32(nextSlot);
  if (!WriteAt(file->fd(), &record, sizeof record, SlotOffset(slot)) ||
      !WriteAt(file->fd(), w.Out().data(), w.Out().size(), 20)) {
    SetWhy(why, SystemReason(errno));
    return false;
  }
  return true;
}

std::vector<DsprOrderRecord> QueryOrders(const fs::path& path, int32_t timeFrom, int32_t timeTo, int32_t numberFrom,
                                         int32_t numberTo, std::string_view pattern) {
  std::vector<DsprOrderRecord> kept;
  if (timeFrom == 0 && numberFrom == 0) return kept;
  if (numberFrom > 0 && numberTo == 0) numberTo = numberFrom;
  auto file = OpenOrdersFile(path, false);
  if (!file) return kept;
  std::string bytes(size_t(file->records()) * kRecordSize, '\0');
  if (!ReadAt(file->fd(), bytes.data(), bytes.size(), kDsprHeaderSize)) return kept;

  auto keep = [&](const DsprOrderRecord& record) {
    const int32_t t = record.time;
    const int32_t n = record.number;
    bool in = timeFrom != 0 ? (timeFrom <= t && (timeTo <= 0 || t <= timeTo)) : (numberFrom <= n && n <= numberTo);
    if (in && !pattern.empty()) in = OrderAuthor(record).find(pattern) != std::string::npos;
    if (in) kept.push_back(record);
  };
  // Oldest first: while the ring is full the slots from nextSlot on are the
  // older ones; while it fills there are none past nextSlot.
  const int32_t wrapped = file->records() == kDsprRingSlots ? file->nextSlot() : file->records();
  qz::ByteReader older(std::string_view(bytes).substr(size_t(wrapped) * kRecordSize));
  while (older.Left() >= kRecordSize) keep(older.Record<DsprOrderRecord>());
  qz::ByteReader newer(std::string_view(bytes).substr(0, size_t(wrapped) * kRecordSize));
  while (newer.Left() >= kRecordSize) keep(newer.Record<DsprOrderRecord>());
  return kept;
}

std::optional<DsprOrderRecord> ReadLastOrder(const fs::path& path) {
  auto file = OpenOrdersFile(path, false);
  if (!file) return std::nullopt;
  const int32_t slot = LastSlot(*file);
  if (slot >= file->records()) return std::nullopt;
  char bytes[kRecordSize];
  if (!ReadAt(file->fd(), bytes, sizeof bytes, SlotOffset(slot))) return std::nullopt;
  qz::ByteReader r(bytes, sizeof bytes);
  return r.Record<DsprOrderRecord>();
}

bool RewriteLastOrder(const fs::path& path, const DsprOrderRecord& record, std::string* why) {
  auto file = OpenOrdersFile(path, true, why);
  if (!file) return false;
  const int32_t slot = LastSlot(*file);
  if (slot >= file->records()) {
    SetWhy(why, "no order in the file");
    return false;
  }
  if (!WriteAt(file->fd(), &record, sizeof record, SlotOffset(slot))) {
    SetWhy(why, SystemReason(errno));
    return false;
  }
  return true;
}

std::string OrderAuthor(const DsprOrderRecord& record) { return BoundedField(record.author, sizeof record.author); }
std::string OrderText(const DsprOrderRecord& record) { return BoundedField(record.text, sizeof record.text); }

DsprLogFont DefaultDsprFont() {
  DsprLogFont font{};
  font.weight = 400;
  font.charSet = 1;  // DEFAULT_CHARSET
  return font;
}

DsprSettings DefaultDsprSettings(const char* dispatcherName) {
  DsprSettings s{};
  CopyField(s.dispatcherName, sizeof s.dispatcherName, dispatcherName);
  s.editorFont = s.printFont = s.journalFont = DefaultDsprFont();
  s.textColor = 0x000000;
  s.fieldColor = 0x0000FF;    // red
  s.bracketColor = 0xFF0000;  // blue
  s.markColor = 0x00FF00;     // green
  s.editorBack = 0xFFFFFF;
  s.journalBack = 0xFFFFFF;
  s.journalText = 0x000000;
  s.nextNumber = 1;
  s.printOnIssue = 0;
  return s;
}

void LoadDsprSettings(DsprSettings& settings, const char* dispatcherName) {
  char bytes[sizeof(DsprSettings)];
  bool good = false;
  // A longer file counts as good: only its first 785 bytes are read.
  int fd = ::open(DsprSettingsPath().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    good = ReadAt(fd, bytes, sizeof bytes, 0);
    ::close(fd);
  }
  if (good) {
    qz::ByteReader r(bytes, sizeof bytes);
    settings = r.Record<DsprSettings>();
    CopyField(settings.dispatcherName, sizeof settings.dispatcherName, dispatcherName);
    CheckOrderNumberRestart(settings);
    return;
  }
  settings = DefaultDsprSettings(dispatcherName);
}

bool SaveDsprSettings(DsprSettings& settings, std::string* why) {
  std::memset(settings.dispatcherName, 0, sizeof settings.dispatcherName);
  qz::ByteWriter w;
  w.Record(settings);
  // Other workstations may read it meanwhile: written aside, then renamed.
  const fs::path path = DsprSettingsPath();
  std::string temporary = ((path.has_parent_path() ? path.parent_path() : fs::path(".")) / "VELXXXXXX").string();
  {
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
      SetWhy(why, SystemReason(errno));
      return false;
    }
    ::fchmod(fd, 0644);  // mkstemp makes it the owner's alone
    bool ok = WriteAt(fd, w.Out().data(), w.Out().size(), 0);
    int error = errno;
    if (::close(fd) != 0 && ok) {
      ok = false;
      error = errno;
    }
    if (!ok) {
      ::unlink(temporary.c_str());
      SetWhy(why, SystemReason(error));
      return false;
    }
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    SetWhy(why, SystemReason(errno));
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

void CheckOrderNumberRestart(DsprSettings& settings) { CheckOrderNumberRestartAt(settings, GameClock::Instance().Now()); }

void CheckOrderNumberRestartAt(DsprSettings& settings, int32_t gameTime) {
  const int32_t last = settings.nextNumber - 1;
  if (last <= 0) return;
  const std::string name = BoundedField(settings.dispatcherName, sizeof settings.dispatcherName);
  const auto orders = QueryOrders(OrdersFilePath(settings), 0, 0, last, last, name);
  if (orders.empty()) return;
  if (MonthIndex(orders.back().time) < MonthIndex(gameTime)) settings.nextNumber = 1;
}
