// The ring file and the recorder: blocks with CRCs, a ring that grows to
// the storage period and wraps to a new block 0, the replay's forward
// reader and the block search.
#include "BlackBox/BlackBoxFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/named_mutex.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameClock.h"
#include "qzlib/crc.h"
#include "qzlib/error.h"

namespace {
// The two CRC copies frame the image. Between them lie the record count, the used byte count, the
// last stamp and, from byte 16 on, the records, each a 4-byte stamp, a kind byte and a payload.
constexpr int kOffCrc = 0, kOffCount = 4, kOffUsed = 8, kOffLast = 12, kOffArea = 16, kOffCrcCopy = 4092;
// How long LockMutex waits before it ends in SystemFailure.
constexpr int kMutexWaitMs = 5000;

// Covers bytes 4 to 4091, so neither stored copy is part of the sum and both can be filled in
// afterwards.
uint32_t BlockCrc(const uint8_t* image) { return Crc32(image + 4, 4088); }

// Widened before the multiplication, because the offset of a block past 2 GiB does not fit 32
// bits.
int64_t BlockOffset(int32_t n) { return kBbxHeaderSize + static_cast<int64_t>(n) * kBbxBlockSize; }

// The block limit of a file system that cannot hold files of 2 GiB.
int32_t LimitFor(const std::string& path) {
  std::error_code error;
  // A bare file name has an empty parent path, so the path is made absolute before its folder is
  // queried.
  std::filesystem::path folder = std::filesystem::absolute(path, error).parent_path();
  errno = 0;
  const long bits = pathconf(folder.c_str(), _PC_FILESIZEBITS);
  // 0 means no limit to ReadBlock and WriteBlock. A failed query gives -1 and so falls into the
  // limited case.
  return bits > 32 ? 0 : kBbxBlockLimit;
}
}  // namespace

// ---- BbxSmartBlock ----

void BbxSmartBlock::SetInt(int offset, int32_t value) { std::memcpy(image_ + offset, &value, 4); }

// The offset counts from the start of the image, so a position in the record area needs kOffArea
// added. Copying the bytes lets a record's stamp lie at an unaligned offset.
int32_t BbxSmartBlock::GetInt(int offset) const {
  int32_t v;
  std::memcpy(&v, image_ + offset, 4);
  return v;
}

int32_t BbxSmartBlock::Count() const { return GetInt(kOffCount); }
int32_t BbxSmartBlock::Used() const { return GetInt(kOffUsed); }
int32_t BbxSmartBlock::LastStamp() const { return GetInt(kOffLast); }
// 0 stands for a block without a record head; Flush likewise takes a 0 in firstStampOfBlock0 as
// "not known yet".
int32_t BbxSmartBlock::FirstStamp() const { return Used() >= kBbxRecordHead ? GetInt(kOffArea) : 0; }

void BbxSmartBlock::Empty(int32_t newIndex) {
  std::memset(image_, 0, sizeof image_);
  index = newIndex;
  cursor = 0;
  mapBuilt_ = false;
}

// Gives the size including the head, or 0 where no whole record can be recognised: the head does
// not fit the used bytes, the kind is 0, there is no length function, or the payload length is not
// positive or runs past the used bytes. After a 0 the start of the next record is unknown, so
// BuildMap and NextDue give up on the rest of the block.
int BbxSmartBlock::RecordSizeAt(int offset) const {
  const int used = std::clamp(Used(), 0, kBbxAreaSize);
  if (offset < 0 || used - offset < kBbxRecordHead) return 0;
  const uint8_t kind = image_[kOffArea + offset + 4];
  if (kind == 0) return 0;
  const int held = used - offset - kBbxRecordHead;
  const int n = length_ ? length_(kind, image_ + kOffArea + offset + kBbxRecordHead, held) : 0;
  if (n <= 0 || n > held) return 0;
  return n + kBbxRecordHead;
}

// Writes at the cursor, which equals the used byte count while a block is being filled. The last
// stamp becomes that of the newest appended record, even if it is older than the one before it.
// The CRCs stay stale until PrepareForWrite.
bool BbxSmartBlock::AppendBytes(const uint8_t* record, int size) {
  if (size <= 0 || size > kBbxAreaSize - cursor) return false;
  std::memcpy(image_ + kOffArea + cursor, record, static_cast<size_t>(size));
  cursor += size;
  SetInt(kOffUsed, cursor);
  SetInt(kOffCount, Count() + 1);
  int32_t stamp;
  std::memcpy(&stamp, record, 4);
  SetInt(kOffLast, stamp);
  mapBuilt_ = false;
  return true;
}

// Builds a record of kind 7 whose payload includes the terminating zero: "abc" takes the head plus
// 4 bytes. Longer texts are cut to kBbxTextLimit bytes.
bool BbxSmartBlock::AppendText(int32_t stamp, const char* text) {
  std::string held(text ? text : "");
  if (held.size() > static_cast<size_t>(kBbxTextLimit)) held.resize(static_cast<size_t>(kBbxTextLimit));
  std::string record(kBbxRecordHead, '\0');
  std::memcpy(record.data(), &stamp, 4);
  record[4] = 7;
  record += held;
  record.push_back('\0');
  return AppendBytes(reinterpret_cast<const uint8_t*>(record.data()), static_cast<int>(record.size()));
}

// The copies sit at opposite ends of the image, so a block written only in part usually shows as
// two different values before the sum is even compared.
bool BbxSmartBlock::CrcValid() const {
  const uint32_t stored = static_cast<uint32_t>(GetInt(kOffCrc));
  return stored == static_cast<uint32_t>(GetInt(kOffCrcCopy)) && stored == BlockCrc(image_);
}

// A bad CRC is logged and returned but does not empty the block. The sum is checked before the
// last stamp is filled in, because that field is among the covered bytes.
bool BbxSmartBlock::CheckAfterRead() {
  cursor = 0;
  mapBuilt_ = false;
  const bool valid = CrcValid();
  if (!valid) LogError("Некорректный блок в черном ящике");
  if (LastStamp() == 0) SetInt(kOffLast, ComputeLastStamp());
  return valid;
}

// The last stamp has to be settled first, since the CRC covers it; any later change to the image
// would make both copies wrong.
void BbxSmartBlock::PrepareForWrite() {
  if (LastStamp() == 0) SetInt(kOffLast, ComputeLastStamp());
  const uint32_t crc = BlockCrc(image_);
  std::memcpy(image_ + kOffCrc, &crc, 4);
  std::memcpy(image_ + kOffCrcCopy, &crc, 4);
}

// Walks from record to record and marks each start with 1 and the end of the used bytes with 2.
// Records of 20 and 30 bytes give a 1 at 0 and 20 and a 2 at 50. An unrecognisable record keeps
// its mark but ends the walk.
void BbxSmartBlock::BuildMap() {
  std::memset(map_, 0, sizeof map_);
  const int used = Used();
  int offset = 0;
  while (offset >= 0 && offset < kBbxAreaSize && !map_[offset]) {
    map_[offset] = 1;
    if (used - offset < kBbxRecordHead) break;
    const int size = RecordSizeAt(offset);
    if (size == 0) break;
    offset += size;
    if (used - offset < kBbxRecordHead) break;
  }
  map_[0] = 1;
  // Set last, so in an empty block the end mark replaces the start mark at 0.
  if (used >= 0 && used < kBbxAreaSize) map_[used] = 2;
  mapBuilt_ = true;
}

// Recovers the stamp from the records when the stored field is 0. Records can only be found from
// the front, so the map is built once and then searched backwards; AppendBytes, Empty and
// CheckAfterRead invalidate it.
int32_t BbxSmartBlock::ComputeLastStamp() {
  const int used = std::clamp(Used(), 0, kBbxAreaSize);
  if (used < kBbxRecordHead) return 0;
  if (!mapBuilt_) BuildMap();
  // The last record start before the end of the used bytes.
  for (int offset = std::min(used, kBbxAreaSize) - 1; offset >= 0; --offset)
    if (map_[offset] == 1 && used - offset >= kBbxRecordHead) return GetInt(kOffArea + offset);
  return GetInt(kOffArea);
}

// ---- BbxFile ----

BbxFile::~BbxFile() { Close(); }

// Writing creates a missing file but does not truncate an existing one, so recording can resume.
// O_DSYNC makes each write wait for the disk, which the order of block and header writes in Flush
// builds on. On failure errno is still that of open, and both callers in BlackBox report it.
bool BbxFile::Open(const std::string& path, bool writing) {
  Close();
  fd_ = writing ? ::open(path.c_str(), O_RDWR | O_CREAT | O_DSYNC | O_CLOEXEC, 0644)
                : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  writing_ = writing;
  limit_ = LimitFor(path);
  DeriveBlockCount();
  return true;
}

bool BbxFile::OpenForWriting(const std::string& path) { return Open(path, true); }
bool BbxFile::OpenForReading(const std::string& path) { return Open(path, false); }

void BbxFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  writing_ = false;
  blockCount_ = 0;
}

// The count comes from the file size, not from the header, and a partial block at the end is left
// out: a header and two and a half blocks give 2. It is derived again after writes because the
// ring can grow or be cut.
void BbxFile::DeriveBlockCount() {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size < kBbxHeaderSize) {
    blockCount_ = 0;
    return;
  }
  const int64_t blocks = (static_cast<int64_t>(st.st_size) - kBbxHeaderSize) / kBbxBlockSize;
  blockCount_ = static_cast<int32_t>(std::min<int64_t>(blocks, INT32_MAX));
}

// True means that the block was read whole, not that it is intact: the result of CheckAfterRead is
// dropped, so callers that need a valid block must ask CrcValid themselves. After a failed read
// the image may be partly overwritten while the index stays the old one.
bool BbxFile::ReadBlock(int32_t n, BbxSmartBlock& block) {
  if (n < 0 || (limit_ != 0 && n >= limit_)) return false;
  std::lock_guard<std::recursive_mutex> g(lock);
  if (fd_ < 0) return false;
  const ssize_t got = ::pread(fd_, block.Image(), kBbxBlockSize, BlockOffset(n));
  if (got != kBbxBlockSize) return false;
  block.index = n;
  block.CheckAfterRead();
  // Flush measures the age of the ring from this stamp, and some callers read block 0 just to have
  // it set.
  if (n == 0) firstStampOfBlock0 = block.FirstStamp();
  return true;
}

// Seals the block with fresh CRCs, so the caller's image changes even if the write then fails. n
// may equal the block count, which lets the file grow by one block. A false at the block limit is
// what makes Flush restart the ring.
bool BbxFile::WriteBlock(int32_t n, BbxSmartBlock& block) {
  if (n < 0 || (limit_ != 0 && n >= limit_)) return false;
  std::lock_guard<std::recursive_mutex> g(lock);
  if (fd_ < 0 || !writing_) return false;
  block.PrepareForWrite();
  const ssize_t put = ::pwrite(fd_, block.Image(), kBbxBlockSize, BlockOffset(n));
  if (put != kBbxBlockSize) return false;
  if (n == 0) firstStampOfBlock0 = block.FirstStamp();
  DeriveBlockCount();
  return true;
}

// Leaves out PrepareForWrite: the image goes out with the CRCs it carries, so a block with a wrong
// sum is not turned into a valid one.
bool BbxFile::WriteBlockAsRead(int32_t n, const BbxSmartBlock& block) {
  if (n < 0 || (limit_ != 0 && n >= limit_)) return false;
  std::lock_guard<std::recursive_mutex> g(lock);
  if (fd_ < 0 || !writing_) return false;
  const ssize_t put = ::pwrite(fd_, block.Image(), kBbxBlockSize, BlockOffset(n));
  if (put != kBbxBlockSize) return false;
  if (n == 0) firstStampOfBlock0 = block.FirstStamp();
  DeriveBlockCount();
  return true;
}

// Fills the caller's header only on success. The position must match its stored complement, for
// example 5 with -6, which exposes a half-written or foreign header.
bool BbxFile::ReadHeader(BbxHeader& header) {
  std::lock_guard<std::recursive_mutex> g(lock);
  uint8_t bytes[kBbxHeaderSize] = {};
  const ssize_t got = fd_ >= 0 ? ::pread(fd_, bytes, sizeof bytes, 0) : -1;
  // Refreshed before the clamp below, since another process may have changed the file's length
  // since the last call.
  DeriveBlockCount();
  if (got != kBbxHeaderSize) return false;
  qz::ByteReader r(bytes, sizeof bytes);
  BbxHeader h{};
  r.Bytes(h.magic, sizeof h.magic);
  h.position = r.I32();
  h.lastStamp = r.I32();
  h.notPosition = r.I32();
  h.period = r.I32();
  const bool magic = std::memcmp(h.magic, kBbxMagic, 17) == 0 || std::memcmp(h.magic, kBbxMagicOld, 17) == 0;
  if (!r.ok() || !magic || h.position != ~h.notPosition || h.position < 0) return false;
  // A position past the end would leave a gap at the next write; clamped to the count, that write
  // appends directly behind the last block.
  if (h.position > blockCount_) h.position = blockCount_;
  header = h;
  return true;
}

// Updates the caller's header even if the write fails. The field order must stay that of
// ReadHeader, and the 17 magic bytes plus four integers must add up to kBbxHeaderSize. A file with
// the old magic gets the current one here.
bool BbxFile::WriteHeader(BbxHeader& header, int32_t position) {
  std::lock_guard<std::recursive_mutex> g(lock);
  std::memcpy(header.magic, kBbxMagic, 17);
  header.position = position;
  header.notPosition = ~position;
  qz::ByteWriter w;
  w.Bytes(header.magic, 17);
  w.I32(header.position);
  w.I32(header.lastStamp);
  w.I32(header.notPosition);
  w.I32(header.period);
  const std::string& bytes = w.Out();
  const bool ok = fd_ >= 0 && writing_ && ::pwrite(fd_, bytes.data(), bytes.size(), 0) == kBbxHeaderSize;
  DeriveBlockCount();
  return ok;
}

// Keeps blocks 0 to blocks - 1; Truncate(1) leaves just block 0.
bool BbxFile::Truncate(int32_t blocks) {
  std::lock_guard<std::recursive_mutex> g(lock);
  if (fd_ < 0 || !writing_) return false;
  const bool ok = ::ftruncate(fd_, BlockOffset(blocks)) == 0;
  DeriveBlockCount();
  return ok;
}

// Replaces block 0 by one text record, which also renews firstStampOfBlock0. The header's last
// stamp changes in memory only; the caller has to write the header.
bool WriteStartBlock(int32_t stamp, BbxFile& file, BbxHeader& header, const char* text, ParcelLengthFn length) {
  BbxSmartBlock block(length);
  block.AppendText(stamp, text);
  if (!file.WriteBlock(0, block)) return false;
  header.lastStamp = block.LastStamp();
  return true;
}

// ---- BlackBox ----

BlackBox::BlackBox(const char* startText, BlackBoxNotifications notifications, ParcelLengthFn length, Clock clock)
    : notifications_(std::move(notifications)), length_(length), clock_(std::move(clock)), block_(length) {
  SetStartText(startText);
}

// Records still in the buffer reach the file only through this flush, which needs the file open.
BlackBox::~BlackBox() {
  Flush();
  file_.Close();
}

void BlackBox::SetStartText(const char* text) { startText_ = text ? text : ""; }

int32_t BlackBox::Now() const { return clock_ ? clock_() : GameClock::Instance().CurrentGameTime(); }

void BlackBox::Message(const std::string& text) {
  if (notifications_.messageLine) notifications_.messageLine(text);
}

// The order is file_.lock first and then this mutex in OpenForWriting, Flush and CutToFirstBlock;
// the first serves the threads sharing this object, the second other users of the same path.
void BlackBox::LockMutex() {
  if (mutex_ && !mutex_->Lock(kMutexWaitMs))
    SystemFailure("Невозможно заблокировать черный ящик для выполнения операции");
}

void BlackBox::UnlockMutex() {
  if (mutex_) mutex_->Unlock();
}

namespace {
std::unique_ptr<plat::NamedMutex> MutexFor(const std::string& path) {
  try {
    return std::make_unique<plat::NamedMutex>(plat::NamedMutex::ForPath(path));
  } catch (const std::exception&) {
    // Nothing is returned after this call, so the function relies on SystemFailure not coming
    // back.
    SystemFailure("Из-за блокировки не открыть черный ящик <" + path + ">");
  }
}
}  // namespace

bool BlackBox::WriteHeaderAt(int32_t position) { return file_.WriteHeader(header_, position); }

bool BlackBox::OpenForWriting(const std::string& path) {
  mutex_ = MutexFor(path);
  if (!file_.OpenForWriting(path)) {
    // Saved before any other call can change errno.
    const int code = errno;
    char text[1024];
    std::snprintf(text, sizeof text, "Не открыть %s.\nФайл %s\nОшибка %d (0x%x) : %s", "ЧерныйЯщик", path.c_str(),
                  code, code, std::strerror(code));
    SystemFailure(text);
  }
  std::lock_guard<std::recursive_mutex> g(file_.lock);
  LockMutex();
  const int32_t now = Now();
  BbxHeader read{};
  // A valid header resumes the ring at its stored position. Otherwise a new ring is started in
  // three steps, header with position 0, block 0, header with position 1, so that position 1 is
  // not on disk before the block in front of it.
  if (file_.ReadHeader(read)) {
    header_ = read;
    position_ = header_.position;
  } else {
    header_ = BbxHeader{};
    header_.lastStamp = 0;
    if (!file_.WriteHeader(header_, 0) || !WriteStartBlock(now, file_, header_, startText_.c_str(), length_) ||
        !file_.WriteHeader(header_, 1)) {
      UnlockMutex();
      SystemFailure("ЧЯ: неудача при создании черного ящика. Файл <" + path + ">");
    }
    position_ = 1;
  }
  block_.lastFlush = now;
  // Read for its first stamp alone; the next line empties the buffer again and prepares it for the
  // block at position_.
  file_.ReadBlock(0, block_);
  block_.Empty(position_);
  UnlockMutex();
  return true;
}

// Takes a finished record with its head. Records do not span blocks: with 30 bytes free, one of 40
// causes a flush and starts the next block. The second test catches a record that still does not
// fit afterwards.
void BlackBox::Append(const uint8_t* record, int size) {
  if (size <= 0 || !record) return;
  if (kBbxAreaSize - block_.cursor < size) Flush();
  if (kBbxAreaSize - block_.cursor < size) {
    LogError("Сбой системы: BBX: запись в %d байт не помещается в блок черного ящика", size);
    return;
  }
  block_.AppendBytes(record, size);
}

void BlackBox::Append(int32_t stamp, uint8_t kind, const uint8_t* payload, int length) {
  // Kind 0 is refused because RecordSizeAt reads it as "no record", which would hide everything
  // behind it in the block.
  if (kind == 0 || length < 0 || (length > 0 && !payload)) return;
  if (length + kBbxRecordHead > kBbxAreaSize) {
    // Flushed first, as any record that does not fit; then said and
    // dropped before a copy of that size is made.
    Flush();
    LogError("Сбой системы: BBX: запись в %d байт не помещается в блок черного ящика", length + kBbxRecordHead);
    return;
  }
  uint8_t record[kBbxRecordHead + kBbxAreaSize];
  std::memcpy(record, &stamp, 4);
  record[4] = kind;
  if (length > 0) std::memcpy(record + kBbxRecordHead, payload, static_cast<size_t>(length));
  Append(record, length + kBbxRecordHead);
}

void BlackBox::AppendText(int32_t stamp, const char* text) {
  std::string held(text ? text : "");
  if (held.size() > static_cast<size_t>(kBbxTextLimit)) held.resize(static_cast<size_t>(kBbxTextLimit));
  // The extra byte is the terminating zero, which belongs to the payload.
  Append(stamp, 7, reinterpret_cast<const uint8_t*>(held.c_str()), static_cast<int>(held.size()) + 1);
}

// Writes the buffer to block position_, then decides whether the ring goes on, wraps or restarts.
// The buffer is written even if it is only partly filled, and the next records begin a new block.
void BlackBox::Flush() {
  if (!file_.IsOpen() || !file_.ForWriting()) return;
  const int32_t now = Now();
  // Set even when nothing is buffered, so an idle recorder is not asked again until the next
  // minute is over.
  block_.lastFlush = now;
  if (block_.cursor == 0) return;
  std::lock_guard<std::recursive_mutex> g(file_.lock);
  LockMutex();
  // Without a known first stamp the comparison with the period would see the whole stamp as the
  // age and wrap at once.
  if (file_.firstStampOfBlock0 == 0) {
    BbxSmartBlock scratch(length_);
    file_.ReadBlock(0, scratch);
  }
  if (file_.WriteBlock(position_, block_)) {
    header_.lastStamp = block_.LastStamp();
    // The ring wraps when this block begins more than a period after block 0. With a period of
    // 604800 and block 0 at 1000000, a block starting at 1604801 wraps.
    if (static_cast<int64_t>(block_.FirstStamp()) - file_.firstStampOfBlock0 > header_.period) {
      // Blocks behind the one just written are leftovers of a longer earlier round. Cutting them
      // keeps the rule that the block at the position, modulo the count, is the oldest.
      if (!file_.Truncate(position_ + 1)) {
        UnlockMutex();
        SystemFailure("ЧЯ: неудача при \"SetEndOfFile\"");
      }
      position_ = 0;
      WriteStartBlock(now, file_, header_, startText_.c_str(), length_);
    }
  } else {
    // The limit or an I/O error: the ring restarts at block 1 behind a
    // new block 0.
    if (!file_.Truncate(position_)) {
      UnlockMutex();
      SystemFailure("ЧЯ: неудача при \"SetEndOfFile\"");
    }
    // Stamped with the first buffered record rather than the current time, so block 0 is not later
    // than the records that follow it in block 1.
    WriteStartBlock(block_.FirstStamp(), file_, header_, startText_.c_str(), length_);
    position_ = 1;
    if (file_.WriteBlock(1, block_)) header_.lastStamp = block_.LastStamp();
  }
  // Serves all three ways out: the normal case moves to the next block, a wrap goes from 0 to 1
  // and a restart from 1 to 2.
  position_ += 1;
  const int32_t lastFlush = block_.lastFlush;
  block_.Empty(position_);
  block_.lastFlush = lastFlush;
  // Written after the block it counts. If the process stops before this, the header on disk still
  // has the old position and the next start resumes there.
  file_.WriteHeader(header_, position_);
  UnlockMutex();
}

void BlackBox::CutToFirstBlock() {
  if (!Recording()) return;
  std::lock_guard<std::recursive_mutex> g(file_.lock);
  LockMutex();
  if (!file_.Truncate(1)) {
    UnlockMutex();
    SystemFailure("ЧЯ: неудача при \"SetEndOfFile\"");
  }
  position_ = 1;
  // Only the index changes: records waiting in the buffer survive the cut and go to block 1 with
  // the next flush.
  block_.index = 1;
  file_.WriteHeader(header_, position_);
  UnlockMutex();
}

// The position is where the next block goes, so that block is the oldest and the one before it the
// newest. With 10 blocks, position 10 gives 0 and 9, position 4 gives 4 and 3. Buffered records
// are not included.
bool BlackBox::TimeRange(int32_t* oldest, int32_t* newest) {
  const int32_t n = file_.BlockCount();
  if (!file_.IsOpen() || n < 2) return false;
  const int32_t p = header_.position;
  BbxSmartBlock scratch(length_);
  if (!file_.ReadBlock(p % n, scratch)) return false;
  const int32_t first = scratch.FirstStamp();
  if (!file_.ReadBlock((p + n - 1) % n, scratch)) return false;
  if (oldest) *oldest = first;
  if (newest) *newest = scratch.LastStamp();
  return true;
}

bool BlackBox::RingBounds(int32_t& lo, int32_t& hi) const {
  const int32_t n = file_.BlockCount();
  lo = hi = 0;
  if (n < 2) return false;
  lo = header_.position % n;
  hi = (header_.position + n - 1) % n;
  return true;
}

// Unlike ReadBlock, also fails on a wrong CRC.
bool BlackBox::ReadBlockChecked(int32_t n, BbxSmartBlock& block) {
  if (!file_.ReadBlock(n, block)) return false;
  return block.CrcValid();
}

// ---- Replay ----

bool BlackBox::OpenForReading(const std::string& path) {
  mutex_ = MutexFor(path);
  if (!file_.OpenForReading(path)) {
    LogError("Ошибка при открытии ЧЯ <%s> = %ld", path.c_str(), static_cast<long>(errno));
    return false;
  }
  LockMutex();
  BbxHeader read{};
  if (!file_.ReadHeader(read)) {
    UnlockMutex();
    file_.Close();
    LogError("Неверный заголовок ЧЯ <%s>", path.c_str());
    Message("Неверный заголовок ЧЯ <" + path + ">");
    return false;
  }
  header_ = read;
  const int32_t n = file_.BlockCount();
  if (n < 1) {
    UnlockMutex();
    file_.Close();
    LogError("В ЧЯ <%s> нет ни одного блока", path.c_str());
    return false;
  }
  // newest_ is one past the last block to replay and stays as it was at opening, so blocks
  // recorded later are not replayed.
  newest_ = header_.position;
  oldest_ = current_ = header_.position % n;
  BbxSmartBlock scratch(length_);
  file_.ReadBlock(0, scratch);
  if (!ReadWithRetry(current_, block_)) {
    UnlockMutex();
    file_.Close();
    LogError("Не читается ЧЯ блок %d", static_cast<int>(current_));
    return false;
  }
  UnlockMutex();
  return true;
}

// A block whose CRC fails, or that cannot be read twice, is not replayed:
// its bytes may be damaged, and a damaged record could set any memory.
bool BlackBox::ReadWithRetry(int32_t n, BbxSmartBlock& block) {
  // Only a failed read is tried again. A wrong CRC empties the block and still returns true, so
  // the replay finds no records in it and moves on.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!file_.ReadBlock(n, block)) continue;
    if (!block.CrcValid()) {
      LogError("Блок %d черного ящика пропущен при просмотре: неверная контрольная сумма", static_cast<int>(n));
      const int32_t keep = block.index;
      block.Empty(keep);
    }
    return true;
  }
  LogError("Блок %d черного ящика не читается и пропущен при просмотре", static_cast<int>(n));
  block.Empty(n);
  return false;
}

// Reports once; NextBlock and SeekTime rearm it when they move to another block.
void BlackBox::EndOfRecording() {
  if (endShown_) return;
  endShown_ = true;
  const std::string text = "Просмотр черного ящика закончен: записи кончились";
  Message(text);
  if (notifications_.box) notifications_.box(text, "Информация");
  if (notifications_.endOfRecording) notifications_.endOfRecording();
}

// Hands out at most one record per call. False means "nothing this time" and not necessarily the
// end: the next record may lie in the future, or a damaged part was just skipped and the next call
// continues behind it.
bool BlackBox::NextDue(BbxRecord& out, int32_t now) {
  if (!file_.IsOpen() || file_.ForWriting() || stopped_) return false;
  const int used = std::clamp(block_.Used(), 0, kBbxAreaSize);
  if (block_.cursor >= used) {
    if (!NextBlock(now)) return false;
    // A skipped (damaged) block holds nothing; the next call moves on.
    if (block_.Used() == 0) return false;
    // A block that ended over 600 seconds ago is not played through. With the clock at 10000 and a
    // last stamp of 9000, the replay jumps to the block for 9400.
    if (static_cast<int64_t>(block_.LastStamp()) + 600 < now) {
      if (!SeekTime(now - 600)) return false;
      block_.cursor = 0;
    }
  }
  const int at = block_.cursor;
  const int usedNow = std::clamp(block_.Used(), 0, kBbxAreaSize);
  if (usedNow - at < kBbxRecordHead) {
    block_.cursor = usedNow;
    return false;
  }
  int32_t stamp;
  std::memcpy(&stamp, block_.Image() + 16 + at, 4);
  // The cursor stays put, so the same record is offered again once its time has come.
  if (stamp > now) return false;
  const int size = block_.RecordSizeAt(at);
  if (size <= 0) {
    // Without a size the next record cannot be located, so the rest of the block is given up.
    block_.cursor = usedNow;
    return false;
  }
  block_.cursor = at + size;
  if (size > kBbxRecordLimit) {
    // Longer than the caller's buffer: skipped whole, so the next record
    // starts where it really starts.
    LogError("Запись черного ящика в %d байт длиннее %d и пропущена", size, kBbxRecordLimit);
    return false;
  }
  std::memcpy(&out, block_.Image() + 16 + at, static_cast<size_t>(size));
  return true;
}

bool BlackBox::NextBlock(int32_t now) {
  if (stopped_) return false;
  // Also holds for a wrapped ring: with position 4 at opening the last block is 3.
  if (newest_ == current_ + 1) {
    EndOfRecording();
    return false;
  }
  LockMutex();
  BbxHeader read{};
  // The file may still be recorded to while it is viewed, so the recorder's current position is
  // fetched again.
  if (file_.ReadHeader(read)) header_ = read;
  const int32_t n = file_.BlockCount();
  if (n < 1) {
    UnlockMutex();
    EndOfRecording();
    return false;
  }
  const int32_t c = current_ % n;
  int32_t e = newest_ % n;
  if (e < c) e += n;
  const int32_t p = header_.position % n;
  // Stops once the recorder has entered the stretch still to be viewed. With 10 blocks, newest_ 10
  // and current_ 3, e goes from 0 to 10, and a recorder position of 5 lies in between.
  if (c <= p && p < e) {
    if (!overwrittenShown_) {
      overwrittenShown_ = true;
      const std::string text = "Просматриваемые записи черного ящика перезаписаны: просмотр остановлен";
      Message(text);
      if (notifications_.box) notifications_.box(text, "Ошибка");
    }
    stopped_ = true;
    UnlockMutex();
    return false;
  }
  // Taken before block_ is replaced, so caughtUp is called only on the step from more than 60
  // seconds behind to 60 or less.
  const bool lagged = static_cast<int64_t>(now) - block_.LastStamp() > 60;
  endShown_ = false;
  current_ = (current_ + 1) % n;
  if (!ReadWithRetry(current_, block_) && newest_ == current_ + 1) {
    UnlockMutex();
    EndOfRecording();
    return false;
  }
  block_.cursor = 0;
  if (lagged && static_cast<int64_t>(now) - block_.LastStamp() <= 60 && notifications_.caughtUp)
    notifications_.caughtUp();
  UnlockMutex();
  return true;
}

// Searches from the current block to the end, so it does not go back in time. Result 4, a time
// after the last record, counts as the end of the recording.
bool BlackBox::SeekTime(int32_t t) {
  const int32_t n = file_.BlockCount();
  if (n < 1) return false;
  int32_t found = -1;
  const int code = FindBlock(current_, (n + newest_ - 1) % n, t, true, found);
  if (code == 0) {
    current_ = found;
    endShown_ = false;
    ReadWithRetry(current_, block_);
    block_.cursor = 0;
    return true;
  }
  if (code == 4) {
    EndOfRecording();
    // Parks on the last block, where NextBlock recognises the end.
    current_ = ((newest_ - 1) % n + n) % n;
    return false;
  }
  Message("Не найден блок черного ящика для заданного времени");
  return false;
}

// Interpolation search over the ring from lo to hi. With start it finds the block to begin reading
// at for time t, otherwise the block with the last record at or before t. Returns 0 with the index
// set, 1 for contradictory stamps, 2 for an unreadable block, 3 if t is before lo and 4 if it is
// after hi.
int BlackBox::FindBlock(int32_t lo, int32_t hi, int32_t t, bool start, int32_t& index) {
  std::lock_guard<std::recursive_mutex> g(file_.lock);
  index = -1;
  const int32_t n = file_.BlockCount();
  if (n < 1) return 2;
  BbxSmartBlock h(length_);
  if (!file_.ReadBlock(lo, h)) return 2;
  int64_t fLo = h.FirstStamp();
  if (t < fLo) return 3;
  if (t == fLo && start) return index = lo, 0;
  if (!file_.ReadBlock(hi, h)) return 2;
  int64_t lHi = h.LastStamp();
  if (lHi < t) return 4;
  if (lHi == t && !start) return index = hi, 0;
  if (lo == hi) return index = lo, 0;
  // At most one pass per block: a damaged ring cannot loop the search.
  for (int32_t guard = 0; guard <= n; ++guard) {
    // Steps from lo forward to hi across the end of the file: with 10 blocks, 7 to 2 is 5.
    const int32_t dist = ((n - lo + hi) % n + n) % n;
    int32_t k = dist / 2;
    if (fLo <= t && t <= lHi && lHi != fLo) {
      // Guesses the block by proportion: stamps 1000 to 2000 over 10 blocks put 1300 at step 3.
      // The limits of 5 and 95 percent keep uneven recordings from shrinking the range one block
      // at a time, and a guess on either end gives way to the middle.
      const double exact = static_cast<double>(dist) * static_cast<double>(t - fLo) / static_cast<double>(lHi - fLo);
      int64_t kk = std::llround(exact);
      const int64_t low = static_cast<int64_t>(0.05 * dist), high = static_cast<int64_t>(0.95 * dist);
      kk = std::clamp(kk, low, std::max(low, high));
      if (kk > 0 && kk < dist) k = static_cast<int32_t>(kk);
    }
    const int32_t at = (lo + k) % n;
    if (!file_.ReadBlock(at, h)) return 2;
    const int64_t fH = h.FirstStamp(), lH = h.LastStamp();
    if (dist > 1) {
      // Equal stamps can span blocks. With start, a block beginning at t sends the search
      // backwards to the earliest such record; without it, a block ending at t sends it forwards
      // to the latest.
      const bool beforeEnd = t < lH || (t == lH && start);
      const bool afterStart = fH < t || (fH == t && !start);
      if (afterStart && beforeEnd) return index = at, 0;
      if (afterStart) {
        lo = at;
        fLo = fH;
      } else if (beforeEnd) {
        hi = at;
        lHi = lH;
      } else {
        LogError("Сбой системы: X: блоки черного ящика противоречат друг другу");
        return 1;
      }
      if (lo == hi) return index = lo, 0;
      continue;
    }
    // At distance 1 the step is 0, so h holds block lo. If lo ends at 90 and hi begins at 110,
    // time 100 gives hi here and lo below.
    if (start) return index = (t > lH ? hi : lo), 0;
    // The block that holds the last record at or before t: hi only once t
    // has reached hi's first record (a time between the blocks is lo's).
    if (!file_.ReadBlock(hi, h)) return 2;
    return index = (t < h.FirstStamp() ? lo : hi), 0;
  }
  LogError("Сбой системы: X: блоки черного ящика противоречат друг другу");
  return 1;
}
