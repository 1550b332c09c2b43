#pragma once
// The black box's ring file "system.bbx": the header, the CRC blocks with
// their records, the open file with its block limit, and the recorder that
// appends the field parcels, flushes whole blocks and replays them (the
// layout is in vel/BlackBox/README.md).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace plat {
class NamedMutex;
}

#pragma pack(push, 1)
// The file header at offset 0.
struct BbxHeader {
  char magic[17];
  int32_t position;    // index of the block written next (the ring head)
  int32_t lastStamp;   // last stamp of the block written last
  int32_t notPosition; // ~position, the consistency check
  int32_t period;      // storage period in seconds
};
static_assert(sizeof(BbxHeader) == 33);

// One block of the ring, at 33 + n * 4096.
struct BbxBlock {
  uint32_t crc;  // CRC-32 of bytes 4..4091
  int32_t count;
  int32_t used;  // bytes used in the record area
  int32_t lastStamp;
  uint8_t area[4076];
  uint32_t crcCopy;
};
static_assert(sizeof(BbxBlock) == 4096);

// One record as the replay hands it out: stamp, kind, payload.
struct BbxRecord {
  int32_t stamp;
  uint8_t kind;
  uint8_t payload[3072];
};
static_assert(sizeof(BbxRecord) == 3077);
#pragma pack(pop)

inline constexpr int kBbxHeaderSize = 33;
inline constexpr int kBbxBlockSize = 4096;
inline constexpr int kBbxAreaSize = 4076;
inline constexpr int kBbxRecordHead = 5;
inline constexpr int kBbxRecordLimit = static_cast<int>(sizeof(BbxRecord));
inline constexpr int kBbxTextLimit = kBbxAreaSize - kBbxRecordHead - 1;  // 4070 text bytes
inline constexpr int32_t kBbxBlockLimit = 0x7FFFF;
inline constexpr int32_t kBbxCopyPeriod = 31536000;
inline constexpr const char* kBbxMagic = "QZ BlackBox v2.1";
inline constexpr const char* kBbxMagicOld = "QZ BlackBox v2.0";

// The payload length of a parcel of a kind from the bytes held (the channel
// layer's rule; 0 when it cannot be told).
using ParcelLengthFn = int (*)(uint8_t kind, const uint8_t* payload, int available);

// The in-memory working copy of one block.
class BbxSmartBlock {
 public:
  explicit BbxSmartBlock(ParcelLengthFn length) : length_(length) { Empty(0); }

  uint8_t* Image() { return image_; }
  const uint8_t* Image() const { return image_; }
  int32_t Count() const;
  int32_t Used() const;
  int32_t LastStamp() const;
  // The stamp of the record at offset 0 (0 for an empty block).
  int32_t FirstStamp() const;

  // Count, bytes used, last stamp and cursor 0; the block gets `index`.
  void Empty(int32_t index);
  // The size of the record at `offset` (kind 0, or a length that cannot be
  // told within the used bytes, gives 0).
  int RecordSizeAt(int offset) const;
  // Appends a record of `size` bytes (head included) at the cursor; false
  // when it does not fit.
  bool AppendBytes(const uint8_t* record, int size);
  // A kind-7 record of the text (cut to 4070 bytes and its terminator).
  bool AppendText(int32_t stamp, const char* text);
  // After a read: cursor 0, the CRC checked (false when it fails, logged),
  // the last stamp computed when unknown, the map dropped.
  bool CheckAfterRead();
  // Before a write: the last stamp when unknown, the CRC in both fields.
  void PrepareForWrite();
  bool CrcValid() const;
  // The stamp of the last record that starts in the block (start map).
  int32_t ComputeLastStamp();

  int32_t index = 0;
  int cursor = 0;
  int32_t lastFlush = 0;

 private:
  void SetInt(int offset, int32_t value);
  int32_t GetInt(int offset) const;
  void BuildMap();

  ParcelLengthFn length_;
  uint8_t image_[kBbxBlockSize];
  uint8_t map_[kBbxAreaSize];
  bool mapBuilt_ = false;
};

// The open file: its handle, block limit and block count, serialised by
// its own lock.
class BbxFile {
 public:
  BbxFile() = default;
  ~BbxFile();
  BbxFile(const BbxFile&) = delete;
  BbxFile& operator=(const BbxFile&) = delete;

  // False with errno kept on failure.
  bool OpenForWriting(const std::string& path);
  bool OpenForReading(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  bool ForWriting() const { return writing_; }

  bool ReadBlock(int32_t n, BbxSmartBlock& block);
  bool WriteBlock(int32_t n, BbxSmartBlock& block);
  // Writes the image as it stands, its check fields untouched (a copied
  // block whose CRC failed keeps its bad CRC).
  bool WriteBlockAsRead(int32_t n, const BbxSmartBlock& block);
  // Reads and validates the header into `header`; false when invalid.
  bool ReadHeader(BbxHeader& header);
  bool WriteHeader(BbxHeader& header, int32_t position);
  bool Truncate(int32_t blocks);
  int32_t BlockCount() const { return blockCount_; }
  int32_t Limit() const { return limit_; }
  // Sets the block limit (0: none); the file system's answer at open.
  void SetLimit(int32_t limit) { limit_ = limit; }

  int32_t firstStampOfBlock0 = 0;
  std::recursive_mutex lock;

 private:
  bool Open(const std::string& path, bool writing);
  void DeriveBlockCount();

  int fd_ = -1;
  bool writing_ = false;
  int32_t limit_ = 0;
  int32_t blockCount_ = 0;
};

// What the recorder tells its owner; each may be empty.
struct BlackBoxNotifications {
  std::function<void()> endOfRecording;
  std::function<void()> caughtUp;
  std::function<void(const std::string&)> messageLine;
  // A top-most box with a caption (the replay's end and overwritten
  // messages); empty: the message line only.
  std::function<void(const std::string& text, const std::string& caption)> box;
};

// The recorder.
class BlackBox {
 public:
  using Clock = std::function<int32_t()>;

  // An unopened recorder; `clock` gives the current game second (the game
  // clock when empty).
  BlackBox(const char* startText, BlackBoxNotifications notifications, ParcelLengthFn length, Clock clock = {});
  ~BlackBox();
  BlackBox(const BlackBox&) = delete;
  BlackBox& operator=(const BlackBox&) = delete;

  void SetStartText(const char* text);
  const std::string& StartText() const { return startText_; }
  // Opens or creates the file for recording; failures are fatal.
  bool OpenForWriting(const std::string& path);
  // Opens an existing file for replay; false (logged) when it cannot.
  bool OpenForReading(const std::string& path);
  bool IsOpen() const { return file_.IsOpen(); }
  bool Recording() const { return file_.IsOpen() && file_.ForWriting(); }

  // Appends a record (stamp, kind, payload; `size` bytes in all); a record
  // larger than a block's area is dropped with a log line.
  void Append(const uint8_t* record, int size);
  void Append(int32_t stamp, uint8_t kind, const uint8_t* payload, int length);
  // The start record of a run at the cursor.
  void AppendText(int32_t stamp, const char* text);
  void Flush();
  int32_t LastFlush() const { return block_.lastFlush; }
  bool TimeRange(int32_t* oldest, int32_t* newest);
  bool RingBounds(int32_t& lo, int32_t& hi) const;
  // Cuts the file to its first block; the ring restarts at block 1.
  void CutToFirstBlock();

  // Replay.
  bool NextDue(BbxRecord& out, int32_t now);
  bool NextBlock(int32_t now);
  bool SeekTime(int32_t t);
  int FindBlock(int32_t lo, int32_t hi, int32_t t, bool start, int32_t& index);
  // Reads block n into `block` (the copy reads the source this way); false
  // on a failed read or a bad CRC.
  bool ReadBlockChecked(int32_t n, BbxSmartBlock& block);

  BbxHeader& Header() { return header_; }
  BbxFile& File() { return file_; }
  int32_t WritePosition() const { return position_; }
  void SetWritePosition(int32_t p) { position_ = p; }
  int32_t Current() const { return current_; }
  ParcelLengthFn LengthRule() const { return length_; }
  // Writes the header with the position (the copy's target).
  bool WriteHeaderAt(int32_t position);

 private:
  int32_t Now() const;
  void Message(const std::string& text);
  void EndOfRecording();
  bool ReadWithRetry(int32_t n, BbxSmartBlock& block);
  void LockMutex();
  void UnlockMutex();

  std::string startText_;
  BlackBoxNotifications notifications_;
  ParcelLengthFn length_;
  Clock clock_;
  std::unique_ptr<plat::NamedMutex> mutex_;
  bool endShown_ = false;
  bool overwrittenShown_ = false;
  bool stopped_ = false;
  int32_t position_ = 0;
  int32_t oldest_ = 0;
  int32_t current_ = 0;
  int32_t newest_ = 0;
  BbxFile file_;
  BbxHeader header_{};
  BbxSmartBlock block_;
};

// Writes at block 0 a block holding one kind-7 record (stamp, text).
bool WriteStartBlock(int32_t stamp, BbxFile& file, BbxHeader& header, const char* text, ParcelLengthFn length);
