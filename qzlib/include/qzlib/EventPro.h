#pragma once
// The event protocol `system.pro`: a ring file of fixed 22-byte event
// records behind a 36-byte header, bounded by game time rather than by size.
//
// File layout (all integers 32-bit little-endian):
//   0   20  tag "QZ SystemPro", zero-filled (written when the ring is begun)
//   20   4  write index: the slot the next record goes to
//   24   4  last time: game time of the last record written
//   28   4  check: bitwise complement of the write index
//   32   4  time span: seconds after which writing wraps to slot 0
//   36 + 22*i  record i (EventRecord)
// The number of records is (file size - 36) / 22. Slots [write index, end)
// hold the previous pass, slots [0, write index) the current one: a pass
// ends when a record comes more than one time span after the pass's first
// record; the file is then cut at the write index and writing restarts at
// slot 0.
//
// The game time may go back (a new start of the program sets the clock to
// its start time again): records are still kept in the order written. The
// search by time bisects while the ring is in time order and reads the ring
// in order once it is not, so it always finds the first record, oldest
// first, at or after the time asked for.
//
// Damaged files: a header whose check is not the complement of the write
// index, whose write index lies outside the records, or a file whose record
// part is not a whole number of records, is set aside under the name
// "<file>.<yyyymmdd-hhmmss>.bad" and a new ring is begun (with an entry in
// serious.err): a protocol is never a reason not to start. Failed reads,
// writes and seeks of an open file are fatal stops.
//
// The protocol is used on the GUI thread only and takes no lock; the file is
// opened exclusively (a second opener, in this process or another, is
// refused) and a second copy of the program is kept out by AcquirePathMutex.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "qzlib/QZ_TrustMem.h"

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "system.pro records are stored in the machine's byte order, which must be little-endian"
#endif

#pragma pack(push, 1)
struct SystemProHeader {
  char tag[20];
  int32_t writeIndex;
  int32_t lastTime;
  int32_t check;
  int32_t timeSpan;
};

// The 18 bytes of a record after its time: what the writers hand to
// EventPro::Add.
struct EventBody {
  int32_t kind;     // EventKind
  uint8_t station;  // station number, 0 for events of no station
  uint8_t code;     // event code
  uint32_t flags;   // bits 0 and 1 qualify the code; bits 2.. a small value
  int32_t value;    // meaning depends on the code, 0 where unused
  uint32_t object;  // record-store address of the object, 0 when none
};

struct EventRecord {
  int32_t time;  // game seconds
  EventBody body;
};
#pragma pack(pop)
static_assert(sizeof(SystemProHeader) == 36);
static_assert(sizeof(EventBody) == 18);
static_assert(sizeof(EventRecord) == 22);

enum EventKind : int32_t {
  kEventCommand = 0,      // operator command
  kEventStateChange = 1,  // state change of a station object
  kEventSystem = 2,       // system event (program start, channel up/down...)
};

// A body of `kind` and `code`: flags bit 0 set and bit 1 clear, station,
// value and object 0.
EventBody MakeEventBody(int32_t kind, int code);
// Stores a station number in the one-byte station field. Numbers outside
// 0..255 do not fit: the field becomes 0 (no station), the error goes to
// serious.err, and the result is false.
bool SetEventStation(EventBody& body, int stationNumber);

// The ring file of fixed records.
class DiskLoop {
 public:
  static constexpr int kBufferRecords = 186;  // one block of 4092 bytes
  static constexpr int32_t kMinTimeSpan = 86400;
  static constexpr int kHeaderSize = sizeof(SystemProHeader);
  static constexpr int kRecordSize = sizeof(EventRecord);

  DiskLoop();
  ~DiskLoop();  // Close
  DiskLoop(const DiskLoop&) = delete;
  DiskLoop& operator=(const DiskLoop&) = delete;

  // Opens `path` (program text, 1251) for reading and writing, creating it
  // when missing, exclusively and with write-through, and attaches it: an
  // existing ring is continued, an empty or short (< 36 bytes) file starts a
  // new one with `tag`, a damaged one is set aside first (see above). The
  // time span becomes the larger of `timeSpan` and 86400, whatever the file
  // held. Returns 0, or the system error code when the file cannot be opened
  // or is held open by another opener (EWOULDBLOCK); the caller decides
  // whether to try again. Fatal when a ring is attached already.
  int Open(const std::string& path, const char* tag, int32_t timeSpan);
  // Flushes, closes the file and drops the buffer. Nothing when not open.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Appends one record stamped `time` to the buffer; returns the number of
  // records now in the buffer. The buffer reaches the file when it is full,
  // when the pass ends, when a reader needs the file, and at Flush.
  int AddRecord(int32_t time, const EventBody& body);
  // Writes the buffered records and then the header.
  void Flush();

  // The reading side. Every read flushes first and reuses the buffer.
  // Next returns the record at the read position and moves on, in ring
  // order (oldest first) up to the newest record; false at the end.
  bool ReadBlock();
  bool Next(int32_t& time, EventBody& body);
  // Places the read position at the first record, oldest first, whose time
  // is t or later; false (position unchanged) when there is none.
  bool SeekTime(int32_t t);

  int32_t WriteIndex() const { return header_.writeIndex; }
  int32_t TimeSpan() const { return header_.timeSpan; }
  int32_t StartTime() const { return startTime_; }
  int32_t RecordCount() const { return records_; }  // records in the file
  int BufferedCount() const { return count_; }
  const std::string& Path() const { return path_; }

 private:
  void Attach(const char* tag, int32_t timeSpan);
  // Why the header read from the file cannot be trusted; null when it can.
  const char* CheckHeader(int64_t size);
  void SetAside(const char* why);
  int OpenFile();
  int32_t TimeAt(int32_t slot);
  // The first slot in [from, to) (a run sorted by time) with time >= t.
  int32_t FirstAtOrAfter(int32_t from, int32_t to, int32_t t);
  int32_t ScanFirstAtOrAfter(int32_t t);
  // Whether the records, oldest first, never go back in time (read once at
  // attach; kept up to date by Flush).
  bool RingInTimeOrder();

  int fd_ = -1;
  std::string path_;
  SystemProHeader header_{};
  int32_t startTime_ = 0;  // game time of slot 0 of the current pass
  int32_t records_ = 0;    // records in the file
  EventRecord buffer_[kBufferRecords]{};
  int32_t base_ = -1;       // slot of buffer_[0]; -1 when none
  int count_ = 0;           // records in the buffer
  bool dirty_ = false;      // records added and not yet written
  bool readBuffer_ = false; // the buffer holds a block read for the reader
  int32_t read_ = -1;       // slot that Next returns next
  // Set when the read position was placed on the oldest slot while it is the
  // write index (the ring is full): that slot is then the first record to
  // return, not the end.
  bool readAtOldest_ = false;
  bool inOrder_ = true;  // the ring is in time order: SeekTime may bisect
};

// The process's event protocol.
class EventPro : public DiskLoop {
 public:
  static EventPro& Instance();
  // Appends one record stamped with the current game time (GameClock).
  int Add(const EventBody& body);

  // The dated lines of all events of `kind` in a period, as a heap block
  // (the caller frees it with HeapFreeBlock): the count is the length of the
  // text, which is followed by a NUL that the count does not include.
  // Period 0: [from, to]. 1: the day shift of every day from the day of
  // `from` up to `to`: 08:00 to 20:00 (the minutes and seconds of `from`
  // kept). 2: the night shift likewise, 20:00 to 08:00. 3: from the day of
  // `from` at 08:00 to the day of `to` at 08:00 (minutes and seconds of each
  // kept), once. Other periods read as 0. The ends belong to the period.
  // With a station (non-zero) only its events, behind a header line with
  // its name. The text stops after the line that takes it past 60000
  // characters, with "...\n" behind; the last line is followed by "\r".
  HeapBlock QueryText(int32_t kind, int32_t from, int32_t to, int period, int station);

  // Appends the line of one record to `buffer` and returns the number of
  // characters appended: the local time "%d/%m %H:%M:%S ", the text of the
  // code, and a "\n" at the end. A code without text (a template code
  // whose template is empty) appends nothing and gives 0; so does code 2,
  // which no writer uses: it is written to serious.err instead.
  static int FormatRecord(std::string& buffer, int32_t time, const EventBody& body);
};

// What the protocol's texts need of the language dictionary and of the
// station model. The program sets `resourceText` where it loads the
// language pack; the station model sets the rest. Unset entries answer "no
// text", "no object", "no name".
struct EventProHooks {
  // The language text of a resource id, as a narrow text of the interface.
  // The texts that FormatRecord passes to printf must have been checked
  // against EventProFormatIds (the language dictionary does that when the
  // ids are registered with it before the pack is loaded).
  std::string (*resourceText)(uint32_t id) = nullptr;
  // The object of a record-store address: its name without the last
  // character, and that character (the suffix). False when there is none.
  // A stale address must not stop the program: the lookup holds -6 and -5
  // (DbSlotPair, qzlib/DbSlots.h) while it makes the record current.
  bool (*objectName)(uint32_t address, std::string& name, char& suffix) = nullptr;
  // The display name of station number n (from its short record); false
  // when the station has none.
  bool (*stationName)(int station, std::string& name) = nullptr;
  // The object list of a route ("1-3-5"); false when the address is not a
  // route.
  bool (*objectChainText)(uint32_t route, std::string& text) = nullptr;
  // The text of the object at a model index for a route's cancel event, by
  // the variant (the event's flag bits 2 and up, signed); false: no text.
  bool (*objectValueText)(int32_t modelIndex, int32_t variant, std::string& text) = nullptr;
  // The text of a button event (code 10) by the button's name and bit 0.
  std::string (*objectKindText)(uint32_t button, bool bit0) = nullptr;
  // The mode text and the state text of a control-mode event (codes 12 to
  // 15) by the object's nature and the code. Unset: both a blank.
  void (*controlModeTexts)(uint32_t object, int code, std::string& mode, std::string& state) = nullptr;
  // The five numbers that a speed-warning event (code 18) shows, from the
  // speed-warning element of the object selected by `element` (the event's
  // station byte); false when there is no such element.
  bool (*speedWarning)(uint32_t object, int element, int32_t numbers[5]) = nullptr;
};
EventProHooks& ProcessEventProHooks();

// The resource ids that FormatRecord passes to printf, with the kinds of
// their arguments in the language dictionary's form ("s d": a text, then an
// integer; "": no argument).
struct EventProFormat {
  uint32_t id;
  const char* signature;
};
std::span<const EventProFormat> EventProFormatIds();

// The event templates of the station data: entries in the order loaded, an
// event code, a second byte, and a text in code page 866 (cut at a NUL).
// The first entry of a code is the text of the state entered, an entry of
// the same code right behind it that of the state left. Setting an empty
// table (the default) means that no table is loaded.
struct EventTextEntry {
  uint8_t code = 0;
  uint8_t second = 0;
  std::string text;
};
void SetEventTextTable(std::vector<EventTextEntry> entries);

// The template of `code` for flag bit 0, in 1251, expanded with `name`:
// "%%" gives "%", "%И" the name, any other "%" stays with the character
// behind it. The template is at most 100 characters before the expansion.
// A code without entry: resource 12393; no table loaded: empty.
std::string EventTemplateText(int code, uint32_t flags, const std::string& name);

// The path of the protocol file: [пути] "Протоколы" of the main settings
// (folder macros expanded, with a trailing '/') followed by "system.pro";
// without a value, "system.pro" in the current folder.
std::string SystemProtocolPath();
// The time span of the protocol: [настройка] "Хранение" hours (default 7,
// at least 2) times 3600. DiskLoop::Open raises it to at least 86400.
int32_t SystemProtocolKeepTime();

// Claims `path` for this process for the rest of its life. False when the
// path was claimed already, by another process or by an earlier call of this
// one. The name is the path itself, so every spelling of one path names one
// claim; `replacement` (the character that stood for ':' and '\' in names of
// the original platform's mutexes) is therefore not needed and is ignored.
// Throws std::system_error when the lock folder cannot be used.
bool AcquirePathMutex(const char* path, char replacement);
