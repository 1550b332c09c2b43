#pragma once
// The object exchange file "object.inf": the live states of one station's
// objects for a program outside the system that reads the file.
//
// Layout (little-endian): station code (int32), n (int16), n entries of 17
// bytes, n again (int16); at H = 17n + 8 the L = end - first state bytes of
// the station's slice in index order; at H + L the heartbeat byte. Entry:
// name (13 bytes: the name without its suffix character, blank-padded to 12
// and zero-ended when shorter), OBJTYPE, HARD_BITS, index - first (int16).
// Both sides take byte-range locks: the writer locks exactly the range it
// writes without waiting, and a refused lock leaves the range marked for
// the next write. The text twin "object.inf_txt" lists the table for people.
// GUI thread only.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ExchangeEntry {
  std::string Name;  // without the suffix character
  uint8_t Type = 0;
  uint8_t Bits = 0;
  int32_t Index = 0;  // model index
};

class ExchangeFile {
 public:
  // Model-index slices end at 0x8000 at most.
  static constexpr int32_t kNoFirst = 0x7FFF, kNoEnd = 0x8000;
  // Without a change the first state byte is rewritten after this many writes.
  static constexpr uint32_t kIdleRewrite = 55000;

  ExchangeFile() = default;
  ExchangeFile(const ExchangeFile&) = delete;
  ExchangeFile& operator=(const ExchangeFile&) = delete;
  ~ExchangeFile();

  // The process-wide file of the station-element model.
  static ExchangeFile& Instance();

  // Start-up: the station of [настройка] "ПередачаСтанции" (its ESR code),
  // its listed objects and the folder of [пути] "ПередачаСтанции"; false
  // (silently) without a setting, a station of that code or a file. The
  // states are written once at the end.
  bool Create();
  // The file of a slice [first, end) of model indexes with its listed
  // entries (index order), in an existing folder; then the text twin (a
  // twin that cannot be written is the fatal stop); the whole slice is
  // marked for the first write. False when the slice is not one or the
  // file cannot be created.
  bool Open(const std::filesystem::path& folder, int32_t code, int32_t first, int32_t end,
            const std::vector<ExchangeEntry>& entries, const std::string& stationName);

  // Widens the changed range to hold `index` when it lies in the slice.
  void MarkChanged(int32_t index);
  // Writes the changed range of the model's live states and the heartbeat
  // (counting while the station is active); 0, or the error of a refused
  // lock (the range stays marked).
  int WriteStates();
  // The same from an image of states by model index (`size` indexes) and
  // the station's activity.
  int WriteStates(const uint8_t* image, size_t size, bool active);

  bool IsOpen() const { return fd_ >= 0; }
  const std::filesystem::path& Path() const { return path_; }
  int32_t HeaderSize() const { return header_; }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
  int32_t code_ = 0;
  int station_ = 0;
  int32_t header_ = 0;
  int32_t first_ = kNoFirst, end_ = kNoEnd;
  uint32_t heartbeat_ = 0;
  uint32_t calls_ = 0;
  int32_t changedStart_ = 0, changedEnd_ = 0;
};

// The redraw pass's update: the process-wide file writes its changed range.
void WriteObjectExchangeFile();
