#include "qzlib/EventPro.h"

#include "qzlib/DryRun.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/codepage.h"
#include "platform/named_mutex.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace {

// Writes and reads the whole range, going on after interrupted or partial
// transfers; returns the bytes moved (short only at the end of the file or
// on an error, with errno set).
ssize_t PWriteAll(int fd, const void* data, size_t size, off_t at) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(fd, static_cast<const char*>(data) + done, size - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

ssize_t PReadAll(int fd, void* data, size_t size, off_t at) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, static_cast<char*>(data) + done, size - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

off_t SlotOffset(int32_t slot) {
  return DiskLoop::kHeaderSize + static_cast<off_t>(DiskLoop::kRecordSize) * slot;
}

}  // namespace

EventBody MakeEventBody(int32_t kind, int code) {
  EventBody body{};
  body.kind = kind;
  body.code = static_cast<uint8_t>(code);
  body.flags = 1;
  return body;
}

bool SetEventStation(EventBody& body, int stationNumber) {
  if (stationNumber < 0 || stationNumber > 255) {
    // The record has one byte for the station: a larger number would be
    // stored as some other station.
    LogError("Протокол событий: номер станции %d не помещается в запись (код %d)", stationNumber, body.code);
    body.station = 0;
    return false;
  }
  body.station = static_cast<uint8_t>(stationNumber);
  return true;
}

DiskLoop::DiskLoop() {
  header_.writeIndex = -1;
  header_.check = 0;
  header_.timeSpan = kMinTimeSpan;
}

DiskLoop::~DiskLoop() { Close(); }

int DiskLoop::OpenFile() {
  std::string native = plat::ToUtf8(path_);
  int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_DSYNC, 0644);
  if (fd < 0) return errno;
  // The file is not shared: a second opener, in this process or another,
  // is refused as long as this descriptor lives.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    ::close(fd);
    return error;
  }
  fd_ = fd;
  return 0;
}

int DiskLoop::Open(const std::string& path, const char* tag, int32_t timeSpan) {
  if (fd_ >= 0) SYSTEM_FAILURE_HERE("DiskLoop::Open twice");
  path_ = path;
  if (int error = OpenFile()) {
    path_.clear();
    return error;
  }
  Attach(tag, timeSpan);
  return 0;
}

const char* DiskLoop::CheckHeader(int64_t size) {
  if ((size - kHeaderSize) % kRecordSize != 0) return "размер не кратен записи";
  if (header_.check != ~header_.writeIndex) return "неверная контрольная сумма";
  int64_t records = (size - kHeaderSize) / kRecordSize;
  if (header_.writeIndex < 0 || header_.writeIndex > records) return "индекс записи за концом файла";
  return nullptr;
}

void DiskLoop::SetAside(const char* why) {
  time_t now = time(nullptr);
  struct tm lt {};
  localtime_r(&now, &lt);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &lt);
  namespace fs = std::filesystem;
  fs::path from(plat::ToUtf8(path_));
  fs::path aside;
  for (int n = 0; n < 1000; ++n) {
    std::string name = from.filename().string() + "." + stamp + (n ? "-" + std::to_string(n) : "") + ".bad";
    aside = from.parent_path() / name;
    if (!fs::exists(aside)) break;
  }
  ::close(fd_);
  fd_ = -1;
  std::error_code ec;
  fs::rename(from, aside, ec);
  if (ec) {
    SystemFailureFmt("Испорчен файл протоколов '%s' (%s) и его не отложить: %s", path_, why, ec.message());
  }
  LogError("Испорчен файл протоколов '%s' (%s): он сохранён как '%s', начат новый файл", path_.c_str(), why,
           plat::FromUtf8(aside.string()).c_str());
  if (int error = OpenFile()) {
    char text[600];
    std::snprintf(text, sizeof text, "Не открыть файл протоколов '%s' (ошибка %lXh)", path_.c_str(),
                  static_cast<unsigned long>(error));
    SystemFailureText(text);
  }
}

void DiskLoop::Attach(const char* tag, int32_t timeSpan) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) SYSTEM_FAILURE_HERE("fstat(system.pro)");
  int64_t size = st.st_size;
  startTime_ = 0;
  if (size > kHeaderSize - 1) {
    if (PReadAll(fd_, &header_, sizeof header_, 0) != static_cast<ssize_t>(sizeof header_))
      SYSTEM_FAILURE_HERE("read(system.pro header)");
    if (const char* why = CheckHeader(size)) {
      SetAside(why);
      size = 0;
    } else {
      records_ = static_cast<int32_t>((size - kHeaderSize) / kRecordSize);
      if (records_ > 0 && PReadAll(fd_, &startTime_, sizeof startTime_, kHeaderSize) != static_cast<ssize_t>(sizeof startTime_))
        SYSTEM_FAILURE_HERE("read(system.pro record 0)");
      inOrder_ = RingInTimeOrder();
    }
  }
  if (size <= kHeaderSize - 1) {
    std::memset(&header_, 0, sizeof header_);
    std::strncpy(header_.tag, tag ? tag : "", sizeof header_.tag);
    header_.writeIndex = 0;
    header_.check = ~0;
    records_ = 0;
    inOrder_ = true;
  }
  header_.timeSpan = std::max(timeSpan, kMinTimeSpan);
  base_ = -1;
  count_ = 0;
  dirty_ = false;
  readBuffer_ = false;
  read_ = -1;
  readAtOldest_ = false;
}

void DiskLoop::Close() {
  if (fd_ < 0) return;
  Flush();
  ::close(fd_);
  fd_ = -1;
  base_ = -1;
  count_ = 0;
  readBuffer_ = false;
  header_.writeIndex = -1;
}

int DiskLoop::AddRecord(int32_t time, const EventBody& body) {
  // A record is a change of the game (a dry run ends here).
  NoteGameChange();
  const bool passOver = int64_t{time} - startTime_ > header_.timeSpan;
  // A buffer that the reader filled is never written back as new records.
  if (header_.writeIndex != base_ || readBuffer_ || count_ >= kBufferRecords || passOver) {
    if (dirty_) Flush();
    base_ = header_.writeIndex;
    count_ = 0;
    readBuffer_ = false;
  }
  buffer_[count_].time = time;
  buffer_[count_].body = body;
  dirty_ = true;
  return ++count_;
}

void DiskLoop::Flush() {
  if (dirty_ && count_ > 0 && fd_ >= 0) {
    const int32_t first = buffer_[0].time;
    if (int64_t{first} - startTime_ > header_.timeSpan) {
      // The pass is over: the rest of the previous pass goes, writing
      // restarts at slot 0.
      if (::ftruncate(fd_, SlotOffset(header_.writeIndex)) != 0) SystemFailureText("Ошибка усечения файла протоколов");
      records_ = header_.writeIndex;
      header_.writeIndex = 0;
      // The buffer now belongs to slot 0. Left at its old slot it could
      // equal the new write index by chance, and the next Add would append
      // to records already written.
      base_ = 0;
      startTime_ = first;
    }
    // Removing the oldest records keeps a ring in time order; a record
    // earlier than the one before it does not.
    if (first < header_.lastTime && records_ > 0) inOrder_ = false;
    for (int i = 1; i < count_; ++i)
      if (buffer_[i].time < buffer_[i - 1].time) inOrder_ = false;
    const size_t bytes = static_cast<size_t>(count_) * kRecordSize;
    ssize_t written = PWriteAll(fd_, buffer_, bytes, SlotOffset(header_.writeIndex));
    if (written != static_cast<ssize_t>(bytes)) SystemFailureText("Ошибка записи в файл протоколов");
    header_.writeIndex += static_cast<int32_t>(written / kRecordSize);
    header_.check = ~header_.writeIndex;
    header_.lastTime = buffer_[count_ - 1].time;
    records_ = std::max(records_, header_.writeIndex);
    if (PWriteAll(fd_, &header_, sizeof header_, 0) != static_cast<ssize_t>(sizeof header_))
      SystemFailureText("Ошибка записи в файл протоколов");
    if (::fdatasync(fd_) != 0) SystemFailureText("Ошибка записи в файл протоколов");
  }
  dirty_ = false;
}

bool DiskLoop::ReadBlock() {
  Flush();
  if (fd_ < 0) SystemFailureAt("hFile", "DiskLoop", 182);
  if (read_ < 0) read_ = 0;  // no read position yet: from the first slot
  for (int attempt = 0; attempt < 2; ++attempt) {
    ssize_t got = PReadAll(fd_, buffer_, sizeof buffer_, SlotOffset(read_));
    if (got < 0) SystemFailureAt("ReadFile", "DiskLoop", 186);
    count_ = static_cast<int>(got / kRecordSize);
    readBuffer_ = true;
    if (count_ > 0) {
      base_ = read_;
      return true;
    }
    base_ = -1;
    count_ = 0;
    read_ = 0;
  }
  return false;
}

bool DiskLoop::Next(int32_t& time, EventBody& body) {
  if (fd_ < 0 || read_ < 0) return false;
  if (read_ == header_.writeIndex && !readAtOldest_) return false;  // past the newest record
  readAtOldest_ = false;
  if (read_ >= records_) {
    // Past the last slot: the ring goes on at slot 0, unless that is where
    // it began.
    read_ = 0;
    if (header_.writeIndex == 0) return false;
  }
  if (!readBuffer_ || dirty_ || read_ < base_ || read_ >= base_ + count_) {
    ReadBlock();
    if (read_ < base_ || read_ >= base_ + count_) SystemFailureAt("ReadBlock", "DiskLoop", 238);
  }
  const EventRecord& r = buffer_[read_ - base_];
  time = r.time;
  body = r.body;
  ++read_;
  return true;
}

int32_t DiskLoop::TimeAt(int32_t slot) {
  int32_t t = 0;
  if (PReadAll(fd_, &t, sizeof t, SlotOffset(slot)) != static_cast<ssize_t>(sizeof t)) SystemFailureAt("ReadFile", "DiskLoop", 186);
  return t;
}

int32_t DiskLoop::FirstAtOrAfter(int32_t from, int32_t to, int32_t t) {
  // Invariant: every slot before `lo` is earlier than t, slot `hi` is not.
  int32_t lo = from, hi = to - 1;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (TimeAt(mid) < t)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

bool DiskLoop::SeekTime(int32_t t) {
  Flush();
  if (fd_ < 0 || records_ == 0) return false;
  const int32_t n = records_, w = header_.writeIndex;
  int32_t found = -1;
  if (inOrder_) {
    // Ring order, oldest first: the previous pass [w, n), then the current
    // pass [0, w); in a ring in time order both are sorted.
    const int32_t runs[2][2] = {{w, n}, {0, w}};
    for (const auto& run : runs) {
      if (run[0] >= run[1] || TimeAt(run[1] - 1) < t) continue;
      found = FirstAtOrAfter(run[0], run[1], t);
      break;
    }
  } else {
    // The game time went back somewhere in the ring (a new start of the
    // program set the clock back, for example): a bisection could land
    // anywhere, so the ring is read in order.
    found = ScanFirstAtOrAfter(t);
  }
  if (found < 0) return false;
  read_ = found;
  readAtOldest_ = read_ == w;
  return true;
}

int32_t DiskLoop::ScanFirstAtOrAfter(int32_t t) {
  const int32_t n = records_, w = header_.writeIndex;
  const int32_t runs[2][2] = {{w, n}, {0, w}};
  std::vector<EventRecord> block(kBufferRecords);
  for (const auto& run : runs) {
    for (int32_t slot = run[0]; slot < run[1];) {
      const int32_t want = std::min<int32_t>(kBufferRecords, run[1] - slot);
      ssize_t got = PReadAll(fd_, block.data(), static_cast<size_t>(want) * kRecordSize, SlotOffset(slot));
      if (got != static_cast<ssize_t>(want) * kRecordSize) SystemFailureAt("ReadFile", "DiskLoop", 186);
      for (int32_t i = 0; i < want; ++i)
        if (block[i].time >= t) return slot + i;
      slot += want;
    }
  }
  return -1;
}

bool DiskLoop::RingInTimeOrder() {
  const int32_t n = records_, w = header_.writeIndex;
  const int32_t runs[2][2] = {{w, n}, {0, w}};
  std::vector<EventRecord> block(kBufferRecords);
  bool first = true;
  int32_t previous = 0;
  for (const auto& run : runs) {
    for (int32_t slot = run[0]; slot < run[1];) {
      const int32_t want = std::min<int32_t>(kBufferRecords, run[1] - slot);
      ssize_t got = PReadAll(fd_, block.data(), static_cast<size_t>(want) * kRecordSize, SlotOffset(slot));
      if (got != static_cast<ssize_t>(want) * kRecordSize) SYSTEM_FAILURE_HERE("read(system.pro)");
      for (int32_t i = 0; i < want; ++i) {
        if (!first && block[i].time < previous) return false;
        previous = block[i].time;
        first = false;
      }
      slot += want;
    }
  }
  return true;
}

EventPro& EventPro::Instance() {
  static EventPro instance;
  return instance;
}

int EventPro::Add(const EventBody& body) { return AddRecord(GameClock::Instance().CurrentGameTime(), body); }

std::string SystemProtocolPath() {
  char folder[260];
  ProfileReadPath("пути", "Протоколы", "", folder, sizeof folder, true);
  return std::string(folder) + "system.pro";
}

int32_t SystemProtocolKeepTime() {
  // Read as text with the default "7": a key that is present but empty
  // counts as 0 hours and so as the minimum of 2.
  char value[16];
  ProfileReadString("настройка", "Хранение", "7", value, sizeof value);
  long hours = std::strtol(value, nullptr, 10);
  hours = std::clamp(hours, 2L, 0x7FFFFFFFL / 3600);
  return static_cast<int32_t>(hours * 3600);
}

bool AcquirePathMutex(const char* path, char /*replacement*/) {
  // The claims live as long as the process: the kernel drops them when it
  // ends, however it ends. They are never destroyed, so that no exit path
  // releases them while the table of held names is already gone.
  static auto& claims = *new std::vector<std::unique_ptr<plat::NamedMutex>>;
  auto mutex = std::make_unique<plat::NamedMutex>(plat::NamedMutex::ForPath(plat::ToUtf8(path ? path : "")));
  if (!mutex->TryLock()) return false;
  claims.push_back(std::move(mutex));
  return true;
}
