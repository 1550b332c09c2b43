#pragma once
// The dispatcher's orders file "gdspr.gpr" (a ring of 2000 fixed records)
// and the order dialog's settings file "dspr.ini" (one raw settings record).
// Their layouts are in vel/Dspr/README.md. Every operation opens its file,
// does its work and closes it again; nothing shows a message, each reports
// its failure to the caller. GUI thread only, but several workstations may
// share one orders folder: every writer holds an exclusive lock on the file's
// bytes from the header check to its last write, every reader a shared one.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#pragma pack(push, 1)
struct DsprOrderRecord {
  int32_t time;          // issue time, game seconds (mktime of the typed date)
  char confirmTime[12];  // "hh:mm" as typed by the dispatcher, zero-terminated
  int32_t number;        // 1..998
  char author[49];       // zero-padded; 49 characters leave no terminator
  uint8_t cancelled;     // 1 once cancelled
  char text[800];        // zero-padded; 800 characters leave no terminator
};
static_assert(sizeof(DsprOrderRecord) == 870);

// The Windows LOGFONT of 60 bytes, kept raw as the settings file holds it.
struct DsprLogFont {
  int32_t height;
  int32_t width;
  int32_t escapement;
  int32_t orientation;
  int32_t weight;
  uint8_t italic;
  uint8_t underline;
  uint8_t strikeOut;
  uint8_t charSet;
  uint8_t outPrecision;
  uint8_t clipPrecision;
  uint8_t quality;
  uint8_t pitchAndFamily;
  char faceName[32];  // zero-terminated within 32 bytes when good
};
static_assert(sizeof(DsprLogFont) == 60);

// Colours are 0x00BBGGRR.
struct DsprSettings {
  char templatePath[260];
  char ordersFolder[260];  // empty: the current folder
  DsprLogFont editorFont;
  DsprLogFont printFont;
  DsprLogFont journalFont;
  uint32_t textColor;
  uint32_t fieldColor;
  uint32_t bracketColor;
  uint32_t markColor;
  uint32_t editorBack;
  uint32_t journalBack;
  uint32_t journalText;
  int32_t nextNumber;
  char dispatcherName[49];  // filled at load, written as zeros
  int32_t printOnIssue;
};
static_assert(sizeof(DsprSettings) == 785);
#pragma pack(pop)

inline constexpr int32_t kDsprRingSlots = 2000;
inline constexpr uint64_t kDsprHeaderSize = 24;
inline constexpr uint64_t kDsprFullFileSize = kDsprHeaderSize + uint64_t{kDsprRingSlots} * sizeof(DsprOrderRecord);
inline constexpr int32_t kDsprMaxOrderNumber = 998;
inline constexpr const char* kOrdersFileName = "gdspr.gpr";
inline constexpr const char* kDsprSettingsFileName = "dspr.ini";
// The registry value (under HKLM "Software\Ambrin\Vel\Paths") naming the
// folder of "dspr.ini".
inline constexpr const char* kDsprSettingsFolderValue = "ДиспРасп";

// A folder from settings (1251, '\' read as '/') and a file name: the bare
// name in the current folder when the folder is empty.
std::filesystem::path DsprFilePath(std::string_view folder1251, const char* name);
// "gdspr.gpr" in the settings' orders folder.
std::filesystem::path OrdersFilePath(const DsprSettings& settings);
// "dspr.ini" in the folder the registry names.
std::filesystem::path DsprSettingsPath();

// An open orders file whose header has been checked, holding its lock; the
// file is closed (and the lock released) with the object.
class OrdersFile {
 public:
  OrdersFile() = default;
  OrdersFile(OrdersFile&& other) noexcept;
  OrdersFile& operator=(OrdersFile&& other) noexcept;
  OrdersFile(const OrdersFile&) = delete;
  OrdersFile& operator=(const OrdersFile&) = delete;
  ~OrdersFile();

  int fd() const { return fd_; }
  int32_t nextSlot() const { return nextSlot_; }
  // Records present: (length - 24) / 870.
  int32_t records() const { return records_; }

 private:
  friend std::optional<OrdersFile> OpenOrdersFile(const std::filesystem::path&, bool, std::string*);
  int fd_ = -1;
  int32_t nextSlot_ = 0;
  int32_t records_ = 0;
};

// Makes a new orders file with its header and `nextSlot` 0. The file appears
// whole or not at all, and an existing file is never truncated (false, with
// `why` saying it exists).
bool CreateOrdersFile(const std::filesystem::path& path, std::string* why = nullptr);

// Opens an existing orders file for reading (shared lock) or writing
// (exclusive lock, waiting for the other writer). None when it cannot be
// opened or locked, when its first 18 bytes are not the header text, when
// `nextSlot` lies outside 0..2000 or, while the ring fills, is not the
// number of records present, or when its
// length is not 24 + 870 * k with k <= 2000. `why` gets the reason.
std::optional<OrdersFile> OpenOrdersFile(const std::filesystem::path& path, bool forWriting,
                                         std::string* why = nullptr);

// Stores one order (cancelled 0) in the ring, making the file when none is
// there. Refuses a zero time or number and a missing author or text. False
// with `why` (the file's problem or the system's reason) on any failure.
bool AppendOrder(const std::filesystem::path& path, int32_t time, const char* confirmTime, int32_t number,
                 const char* author, const char* text, std::string* why = nullptr);

// The orders in issue order, oldest first, kept when: with `timeFrom` set,
// timeFrom <= time and (timeTo <= 0 or time <= timeTo); else numberFrom <=
// number <= numberTo (numberTo 0 means numberFrom). A non-empty `pattern`
// must be found in the author. Empty when both froms are 0, when the file
// cannot be read, or when nothing is kept.
std::vector<DsprOrderRecord> QueryOrders(const std::filesystem::path& path, int32_t timeFrom, int32_t timeTo,
                                         int32_t numberFrom, int32_t numberTo, std::string_view pattern);

// The most recently written record (slot nextSlot - 1, 1999 for 0); none
// when the file cannot be read or has no such record.
std::optional<DsprOrderRecord> ReadLastOrder(const std::filesystem::path& path);
// Overwrites the most recently written record; false when the file cannot
// be opened or written.
bool RewriteLastOrder(const std::filesystem::path& path, const DsprOrderRecord& record, std::string* why = nullptr);

// A record's author and text, bounded by their fields.
std::string OrderAuthor(const DsprOrderRecord& record);
std::string OrderText(const DsprOrderRecord& record);

// The font a font made with no face name, height 0 and weight 400 gives.
DsprLogFont DefaultDsprFont();
// The settings of a missing or short "dspr.ini", for `dispatcherName`.
DsprSettings DefaultDsprSettings(const char* dispatcherName);
// Reads "dspr.ini" (its first 785 bytes when it has at least as many, else
// the defaults), sets the dispatcher's name, and on a good file runs the
// number restart against the game clock.
void LoadDsprSettings(DsprSettings& settings, const char* dispatcherName);
// Zeroes the dispatcher's name in `settings` and writes the 785 bytes to
// "dspr.ini" (through a temporary file). False with `why` when it cannot.
bool SaveDsprSettings(DsprSettings& settings, std::string* why = nullptr);

// Sets `nextNumber` to 1 when this dispatcher's last order numbered
// nextNumber - 1 was issued in an earlier month than the game time's (the
// year counts: December to January restarts).
void CheckOrderNumberRestart(DsprSettings& settings);
void CheckOrderNumberRestartAt(DsprSettings& settings, int32_t gameTime);
